#!/usr/bin/env bash
# Seed corpora of the upper-air and point-data fuzz targets (upa_groups,
# upa_read, upa_cdf, raw_read), made from the upper-air fixtures, small
# damaged texts and netCDF files written by ncgen (netcdf-bin):
#     bash fuzz/make_upa_seeds.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fx="$root/tests/fixtures/upa"
c="$root/fuzz/corpus"
# upa_groups/depression_50 was found by fuzzing (a depression just under
# 50 degrees coded as 100) and is kept as found.
mkdir -p "$c/upa_groups" "$c/upa_read" "$c/upa_cdf" "$c/raw_read"

printf '00550\n-7350\n85abc\n85\nXXXXX\n99999\n27300\n36550\n+9\n-\n%s\n' "$(printf '9%.0s' {1..40})" > "$c/upa_groups/tokens"
printf '\x00\x00\x7a\x44\x00\x00\xc8\x42\x00\xc0\x79\xc4\x00\x40\x1c\x46\xff\xff\xff\x7f\x00\x00\x80\x7f\x00\x00\x80\xff\x00\x00\xc0\x7f' > "$c/upa_groups/floats"

for f in ats.short ats.long ats.upa3 ats.upa4 ats.upa5; do cp "$fx/$f" "$c/upa_read/$f"; done
head -c 400 "$fx/ats.upa4" > "$c/upa_read/cut_record"
head -c 150 "$fx/ats.upa3" > "$c/upa_read/cut_form3"
printf 'ZEMUPA+\n12Z  5 MAR 24\nA 85abc 1 2 -7350 X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X X\n-7350 20000 36550 -5 -4 -3 -2 -1 88250 25356 27135 77300 27135\n850 25356 7.5 12345 X\n00 27135 99 99999 $\nB X\n$\n' > "$c/upa_read/odd_groups"
{ printf 'ZEMUPAx\n12Z  5 MAR 24\n'; printf '%0200d:%0100d:1e999:nan X\n' 7 8; } > "$c/upa_read/long_tokens"
printf 'ZEMUPA\n12Z  5 MAR 24\nNODOLLAR 1 2 3\n' > "$c/upa_read/no_dollar"
printf '12Z  5 MAR 24\nST\x00 00100 20000 27010\n99 845 21468\n\x00\x00\n' > "$c/upa_read/nul_bytes"
printf '12Z  5 MAR 24 a very long date line that goes on past the thirty nine characters of the label\nS 1 2 3\n21\n' > "$c/upa_read/long_date"

cdl() {   # name, record dimension, mant_level size, string_len, num_mant declaration and value, extra globals
    cat > "$c/upa_cdf/$1.cdl" <<CDL
netcdf s {
dimensions:
 $2 ;
 mant_level = $3 ;
 sigt_level = 200 ;
 sigw_level = 100 ;
 string_len = $4 ;
variables:
 char id(station, string_len) ;
 int idn(station) ;
 float lat(station) ;
 float lon(station) ;
 $5 num_mant(station) ;
 int num_sigt(station) ;
 int num_sigw(station) ;
 float p_man(station, mant_level) ;
 float z_man(station, mant_level) ;
 float spd_man(station, mant_level) ;
 float p_sigt(station, sigt_level) ;
 float z_sigw(station, sigw_level) ;
 :filetime = "$7" ;
data:
 id = "ABCDEFGHIJKLMN" ;
 idn = 72201 ;
 lat = 40 ;
 lon = NaN ;
 num_mant = $6 ;
 num_sigt = 300 ;
 num_sigw = -5 ;
 p_man = 1000, 850, 700 ;
}
CDL
    # ncgen 4.9 crashes on a partial array or an over-long text of a
    # fixed-size record: none there
    case "$2" in *UNLIMITED*) ;; *) sed -i '/p_man = /d; s/ABCDEFGHIJKLMN/ABC/' "$c/upa_cdf/$1.cdl" ;; esac
    ncgen -o "$c/upa_cdf/$1" "$c/upa_cdf/$1.cdl"
    rm "$c/upa_cdf/$1.cdl"
}
cdl num_mant_30 "station = UNLIMITED" 25 11 int 30 "12Z  5 MAR 24"
cdl num_mant_neg "station = UNLIMITED" 25 11 int -1 "12Z  5 MAR 24"
cdl num_mant_float "station = UNLIMITED" 25 11 float 3.5 "12Z  5 MAR 24"
cdl mant_level_10 "station = UNLIMITED" 10 11 int 25 "12Z  5 MAR 24"
cdl string_len_4 "station = UNLIMITED" 25 4 int 25 "12Z  5 MAR 24"
cdl no_record "station = 1" 25 11 int 25 "12Z  5 MAR 24"
cdl long_filetime "station = UNLIMITED" 25 11 int 25 "$(printf 'T%.0s' {1..100})"
head -c 600 "$c/upa_cdf/num_mant_30" > "$c/upa_cdf/cut_header"
head -c 2000 "$c/upa_cdf/num_mant_30" > "$c/upa_cdf/cut_data"

cat > "$c/raw_read/sounding" <<RAW
ZEMRAW
12Z 10 JAN 11
!KDEN Sounding
 Lev   P     H     T     Td    Dir Spd \$
 SFC  843  1551   -1.4  -4.9  265   7
   1  800  1976    5.1  -9.9  282   9
   2  700     -      -    -      -   - 
WIND  843  1551   -1.4  -4.9  265   7
TROP  200 11967  -63.3 -63.4  298  64
MWND  250 10561  -52.2 -52.5  296  55

RAW
printf 'ZEMRAW\nd\n!x\nid lat lon v:i:%%3.0f w $\nA nan -inf 1e999 t=5:%s\nB 1 2 3,4 +x\n%s\r\n\r\nC 1 2 3\n' "$(printf 'f%.0s' {1..60})" "$(printf 'L%.0s' {1..500})" > "$c/raw_read/odd_tokens"
printf 'ZEMRAW\nd\nno description mark\n99999999999999 1 2 3\n7777777777777777777777777 1 2 3\nX word 5\n' > "$c/raw_read/no_fields"
printf 'ZEMRAW\nd\n!S\n Lev P H T $\n 5 - 3 4\nWIND 800 1 2\nMWND\n' > "$c/raw_read/value_first"
