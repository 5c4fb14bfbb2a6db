#!/usr/bin/env bash
# Remakes the seed corpus of fuzz/plot_params_fuzz.cpp, one file a line:
# plot_param words, a line feed, out_file words, a line feed, label text.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/corpus/plot_params"
printf 'tz\n\n' > bare_tz
printf 'nopage,vp_size\n\n' > bare_vp_size
printf 'font\n\n' > bare_font
printf 'tline=1:2,min_pr\n\n' > bare_min_pr
printf 'hline=3,tline\n\n' > bare_tline
printf 'data1,hline\n\n' > bare_hline
printf 'over,lalo,gridx,loc_pr,grdfmt,max_bad,plt_off,plt_skip,min_size,shadow,bar,gif,png,img,xwd,tz=\n\n' > bare_all
printf 'tline=0\n\n' > tline_zero
printf 'tline=0:0:0:0:0,hline=0:0\n\n' > spacings_zero
printf 'hline=-5:-1e40\n\n' > hline_negative
printf 'over=0:99\n\n' > over_past
printf 'over=0:-9,over=99:99\n\n' > over_negative
printf 'vp_size=0x0+0+0\n\n' > vp_size_zero
printf '0x0+0+0\n\n' > panel_zero
printf 'vp_size=3x2+2+1,vp_size=1e39x-1e39+nan+inf\n\n' > vp_size_odd
printf "gif=%s\npng=%s\n" "$(printf 'n%.0s' $(seq 300))" "$(printf 'p%.0s' $(seq 300))" > gif_names
printf 'GIF=loop%%i.gif,gif_trans,gif\ngif,png\n' > gif_words
printf 'tzone,tz=EST:-5,labsimp,labcomp\n\nul:%%h%%nZ_%%d_%%b,ur1:x,ll9:y,lr:\n' > labels_items
printf '\n\n%s\n' "$(printf '%%D%.0s' $(seq 150))" > label_dates
printf '\n\n%s\n' "$(printf '%%V%%W%%f%%F%.0s' $(seq 80))" > label_codes
printf '\n\n%s%%\n' "$(printf 'abc%%q_%.0s' $(seq 60))" > label_plain
# numbers garbled, cut or split after their keywords: each word is refused
printf 'tline=100:1O,min_pr=1O0,lalo=5::6,over=1:3x,shadow=2.5,gridx4x,loc_pr=-inf,bar=10:2O,vp_size=2x2+1+0x\n\n' > garbled_numbers
printf 'conmin=1O,conmax=9.5.1,lab=2x,lab=1.2.3.4.5,maxl=5x,labsimp,strm_sc=2x,wv_skip=2:x3,hline=1 0:5\n\n' > garbled_contour_words
