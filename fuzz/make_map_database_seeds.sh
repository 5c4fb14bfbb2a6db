#!/usr/bin/env bash
# Remakes the seed corpus of fuzz/map_database_fuzz.cpp: pieces of the
# shipped databases, text forms, damaged headers and points, odd values,
# and map lists with every kind of item.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root/fuzz/corpus/map_database"
# the first segments of the binary databases, with and without the end
head -c 2000 "$root/data/zem.map" > zem_head.map
head -c 4000 "$root/data/cont.map" > cont_cut.map
printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' >> cont_cut.map
head -c 3000 "$root/data/country.map" > country_head.map
printf '3 41 40 -99 -101 0\n40 -101\n41 -100\n40.5 -99\n0 0 0 0 0 0\n' > text.map
printf '3 41 40 -99 -101 0\n40 -101\n41 -100\n2 0 0' > text_cut_header.map
printf '3 41 40 -99 -101 0\n40 -101\n41' > text_cut_points.map
printf -- '-1 0 0 0 0 0\n40 -101\n' > text_count_negative.map
printf '70000 0 0 0 0 0\n40 -101\n' > text_count_large.map
printf '4 0 0 0 0 0\nnan -100\ninf -100\n40 1e30\n95 -100\n2 0 zero 0 0 0\n1 2\n' > text_odd_values.map
printf '\0\3\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x42\x20\0\0\xc2\xc8\0\0\x7f\xc0\0\0\xc2\xc8\0\0\x42\xbe\0\0\x7f\x80\0\0' > binary_nan_inf.map
printf '\0\5\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x42\x20\0\0' > binary_cut_points.map
printf '\0\5\0\0\0\0\0\0' > binary_cut_header.map
: > empty.map
printf 'lalo,[,s+30zem.map,-cont.map:blue:fp=2,+country.map,[30:50:-110:-90],lalo=5:0,lalo=5:-5,lalo=0.001,rf:x,map' > list_items
printf '[30,50,-110,-90] zem.map [] cont.map s+30:>50:zem.map s-50:s+30:cont.map:red >10<60:country.map <80>5:zem.map\nlalo:10:20:green fi:nested\n' > list_file
printf '%0300d lalo=10 [1e30,nan,inf,-inf,5] zem.map:nonecolor\n' 0 > long_words
# damage the text of a list file or a text database names with its line:
# a NUL byte, a last line without its newline, a line past the limit, and
# words with control bytes for the messages to mask
printf '[30,50,-110,-90] lalo=10\nla\0lo=5 zem.map\ncont.map' > list_nul_no_newline
printf '[30,50,-110,-90] \033[31mlalo=1O\033[0m\n\033]0;x\007.map\n' > list_control_bytes
printf 'lalo=5%070000d\n' 0 > list_long_line
printf '3 41 40 -99 -101 0\n40 -101\n41 -1\00000\n40.5 -99\n0 0 0 0 0 0\n' > text_nul.map
printf '2 41 40 -99 -101 0\n40 -101\r\n41 -100\r\n0 0 0 0 0 0' > text_crlf_no_newline.map
