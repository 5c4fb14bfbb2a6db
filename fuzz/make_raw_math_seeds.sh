#!/bin/bash
# Seeds of the calculator's fuzz target (fuzz/raw_math_fuzz.cpp): line 1
# the command's words, line 2 the identifier list and, after a blank, the
# parameter words, then the files A and B split at a line "%%".
#   bash fuzz/make_raw_math_seeds.sh
set -e
out=$(dirname "$0")/corpus/raw_math
mkdir -p "$out"
A='ZEMRAW
1200Z  9 DEC 04
!pressures
id lat lon
p:Pressure_(hPa):%.1f
$
KORD  41.98  -87.92 1009.94
KDEN  39.87 -104.67 1010.37
KDEN  39.87 -104.67 1000
KDFW  32.90  -97.03 -'
B='ZEMRAW
1200Z  9 DEC 04
surface
KORD 41.98 -87.92 988.90
KDEN 39.87 -104.67 0
KLAS 36.08 -115.15 930.2'
seed() { printf '%s\n%s\n%s\n%%%%\n%s\n' "$2" "$3" "$A" "$B" > "$out/$1"; }
seed ext_short      'ext a'                 ''
seed ext_field      'ext A-p = out'         ''
seed sub_no_output  'A sub B ='             ''
seed div_zero       'A div #0 = out'        ''
seed div_files      'A div B = out D'       ''
seed pmod_zero      '#5 mod B = out'        ''
seed sum_series     'sum A B A = out x y'   'KORD,KDEN'
seed series         'series A:lab B = out'  ''
seed long_ids       'merge A B = out'       'ABCDEFGHIJKLMNOPQRSTUVWXYZ012,ABCDEFGHIJKLMNOPQRSTUVWXYZ013'
seed id_position    'copy A B = out'        'KORD:91:-999:x,XYZ:45,nan:nan'
seed out_items      'A ge #1010 = cdf='     'cdf=,zem=,zemb='
seed exit_name      'A sub exit = out'      ''
seed exit_date      'copy exit#'            ''
seed exit_upper     'copy EXIT#2024 = out'  ''
seed series_stdout  'series A B'            ''
seed overflow       'A mul #1e38 = out'     ''
seed miss_overflow  'sum A B A = out'       'KORD,KDEN,KLAS miss=3e38,outmiss,noattr'
# outputs named by a folder's code: "%D+" is the file "+" in the data
# folder, "%R%Dx" two folders in a row; written in the scratch folder
seed path_code_out  'A sub B = %D+'         ''
seed path_codes_out 'copy A = %R%Dx %3Gy'   ''
printf 'A sub B = out\n\n%s\nABCDEFGHIJKLMNOPQRSTUVWXYZ012 10 -90 1\nABCDEFGHIJKLMNOPQRSTUVWXYZ013 11 -91 nan\n%%%%\n%s\nABCDEFGHIJKLMNOPQRSTUVWXYZ012 10 -90 inf\n' \
  "$(printf 'ZEMRAW\n1200Z  9 DEC 04\nlong')" "$(printf 'ZEMRAW\n1200Z  9 DEC 04\nlong')" > "$out/long_id_values"
