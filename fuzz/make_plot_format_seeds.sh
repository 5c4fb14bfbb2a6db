#!/usr/bin/env bash
# Remakes the seeds of fuzz/plot_format_fuzz.cpp.  Each seed's lines are
# a plot format, plot_param, con_base, con_interval, object_param and a
# file reference (its last line also the values' text).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
c="$root/fuzz/corpus/plot_format"
mkdir -p "$c"
long="$(printf 'q%.0s' $(seq 500))"
printf 'ul:%%5.1f:co=red\nxy=-1:0,skip=3,mark=cld,ybar\n>0,<100\n10\n1,3,2,0.2\nobs.raw-gh:co=red\n' > "$c/station_model"
printf '%%s\ntext=%%s%%n\nnan\nnan\nmiss\nobs.raw:%%n\n' > "$c/printf_items"
printf '%%n:%%d%%d:%%z:%%500f\nskip,text,mark,yba\n>\n\nmiss,nan,inf\n-99999999999\n' > "$c/bad_numbers"
printf 'fm=%%s:sc=nan:sc=0.005:hi=nan:wi=inf:te=-1\nxy=nan:nan\n<nan,>inf\ninf\nnan,nan,nan,nan\nx\n' > "$c/non_finite"
printf '%%z.2f:ta=rb:mk=itri:tx=%%s%%s%%s%%s%%s%%s\ntext=%s\n%s\n%s\n%s\nobs.raw-%s:%s\n' "$long" "$long" "$long" "$long" "$long" "$long" > "$c/long_tokens"
printf 'wbarb:xy=1-1:sf=%s:rs=color_data\nline\n0\n5\n1,3\npost\n' "$long" > "$c/symbols_lines"
printf 'a\n\n\n\n\na\n' > "$c/one_character"
# format numbers garbled, cut or split, and con_base items of the same
printf 'cf:in=2x:cb=1O:mn=0,5:mx=1e999:sc=1..5:sk=3x:fi=9x:xy=1 2 3:xy=:lab=2x\nxy=1:2:3,skip=2x\n>1O,<9x,5,5 5\n1O\n0:1,1O:2,20:3\n' > "$c/garbled_numbers"
