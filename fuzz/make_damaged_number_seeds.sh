#!/bin/bash
# Seeds of damaged numbers in the text readers: a NUL byte inside a number,
# a value split by a blank, a number garbled or cut, a line with a field
# too few or too many.  One seed per target that reads such text.
#   bash fuzz/make_damaged_number_seeds.sh
set -e
corpus=$(dirname "$0")/corpus
fixtures=$(dirname "$0")/../tests/fixtures
# own text grid: "259.9" with a NUL byte, "10363" split, a descriptor of
# seven codes, a projection line of seven numbers
printf 'ZEMGRID\n12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1\nLL 0 0 1 1 2 2\n5\n25\0.9\n103 3\n6\n12Z 10 JAN 11\n2-B\n7 2 96 1 100 500 0\nLL 0 0 1 1 2 1 1\n5\n6\n' \
    > "$corpus/grid/damaged_numbers"
# point data: a NUL byte for the point of a latitude, a latitude garbled to
# a pair, a value split by a blank, a record without its longitude
printf 'ZEMRAW\n1200Z  9 DEC 04\n!pressures\nid lat lon\np:Pressure_(hPa):%%.1f\n$\nKDTW  42\00023  -83.33 1014.23\nKBIL  45.,2 -108.55 1009.11\nKSFO  37.62 -122.37 1025 .91\nKXYZ 40\nKORD  41.98  -87.92 1009.94\n' \
    > "$corpus/raw_read/damaged_numbers"
# the calculator on an input with a pressure garbled ("817.47" to "81x.47")
printf 'A sub B = out\n miss=0,outmiss\nZEMRAW\n1200Z  9 DEC 04\n!pressures\nid lat lon\np:Pressure_(hPa):%%.1f\n$\nKORD  41.98  -87.92 1009.94\nKDEN  39.87 -104.67 81x.47\n%%%%\nZEMRAW\n1200Z  9 DEC 04\nsurface\nKORD 41.98 -87.92 988.90\nKDEN 39.87 -104.67 1010.37\n' \
    > "$corpus/raw_math/damaged_input"
# upper-air form 4: a wind group with a NUL byte in place of a digit
python3 -c 'import sys; t = open(sys.argv[1], "rb").read(); sys.stdout.buffer.write(t.replace(b"30513", b"305\x003", 1))' \
    "$fixtures/upa/ats.upa4" > "$corpus/upa_read/nul_group"
# the calculator on inputs it cannot compute with: a decimal comma, a
# letter O for a zero, a station without its value, a line past 399
# characters
printf 'A sub B = out\n\nZEMRAW\n1200Z  9 DEC 04\n!pressures\nid lat lon\np:Pressure_(hPa):\n$\nKBNA  36.12  -86.68 1010.82\nKDTW  42.23  -83.33 1014.23\nKPHX  33.43 -112.05 1023.43\n%%%%\nZEMRAW\n1200Z  9 DEC 04\n!surface\nid lat lon\nsp:Surface_pressure_(hPa):\n$\nKBNA  36.12  -86.68 988,45\nKDTW  42.23  -83.33 O81.67\nKPHX  33.43 -112.05\nKORD  41.98  -87.92 988.90%0400d\n' 0 \
    > "$corpus/raw_math/uncomputable_values"
# own text grid: a NUL byte in a date line, a line of values far too long
printf 'ZEMGRID\n12Z 10\0JAN 11\n2-A\n7 2 96 1 100 500 0 1\nLL 0 0 1 1 2 1\n5\n6\n12Z 10 JAN 11\n2-B\n7 2 96 1 100 500 0 1\nLL 0 0 1 1 2 1\n%s\n6\n' \
    "$(printf '5 %.0s' $(seq 3000))" > "$corpus/grid/damaged_lines"
# upper-air short form: a NUL byte in the date line, a group more
printf '12Z  5\0MAR 24\nATS 99999 99999 99999 99999 99999 99999 70317 12075 33015 50601 08780 30516 12345\n' \
    > "$corpus/upa_read/damaged_lines"
# station database: a longitude cut to "-89", a blank become "8", a NUL
# byte for a point, a priority of two digits, then a whole line
printf 'P<9\nMadison              WI US KMSN      6      43.13   -89\nMadison              WI US KMSN      6   8  43.13   -89.33   264 72641     5\nMadison              WI US KMSN      6      43\00013   -89.33   264 72641     5\nMadison              WI US KMSN      58     43.13   -89.33   264 72641     5\nToronto              ON CA CYYZ      3      43.68   -79.63   173 71624     8\n' \
    > "$corpus/cty/damaged_numbers"
# unit table: a conversion split by a blank, one garbled, an entry of two
# words, a NUL byte in a unit name, then a whole entry
printf 'K C -27 3.15\nF C *0.5555556x-17.777778\ntoo short\nK\0 C -273.15\nC F *1.8+32\n' > "$corpus/units/damaged_entries"
# region file: a line cut before its domain string, a blank in a
# description, a display number garbled, then a whole line
printf 'us\nus    Contiguous_US          1\nne    New England            1 ps:-76,42,-76,25,17,0.9,0.9\nat    Atlantic               1x ps:-82,37,-82,25,17,0.9,0.9\nse    Southeastern           1 ps:-88,31,-88,25,17,1.1,1.1\n' \
    > "$corpus/domain/damaged_regions"
# variable, centre and model tables (the target reads the input as each):
# a NUL byte in a code, codes split by a blank, a record cut before its
# description, a model number garbled or split, a centre number garbled,
# then whole lines of each
printf '11 t Temperature\n1\0002 vtemp Virtual temperature\n1 2 vtemp Virtual temperature\n12 vtemp\n7:8x4 MESO\n7: 84 MESO\n8x NWSTG\n7:96 GFS\n98 ECMWF\n7 z Geopotential height\n' \
    > "$corpus/var_files/damaged_lines"
# domain strings whose numbers are not whole items: a letter for a digit,
# two points, an eighth item that shifts the rest, a blank in a number
printf 'ps:-9O,43,-93,25,17,1.1,1.1\nps:-93,43,-93,25,17,1..1,1.1\nps:-93,43,-93,25,17,1.1,1.1,1.1\n40,-100,1 .2\nmw Midwestern 1 ps:-9O,43,-93,25,17,1.1,1.1\n' \
    > "$corpus/domain/whole_numbers"
# unit table: a line longer than any entry, a conversion with an exponent
# and an offset, a comment after an entry, an entry cut
printf 'K C -273.15 # kelvin\nP Q *1e-2-1\nK F *1.8-459.67%0300d\nK\n' 0 > "$corpus/units/long_and_cut"
# variable table: a record whose description is on the next lines (past a
# blank one), a line longer than any record, a record cut by the end
printf '11 t Temperature\n990 myvar\n\nMy own variable (units)\n12 vtemp %01100d\n7 z' 0 > "$corpus/var_files/next_line_description"
# station database: a line longer than any station line
printf 'Madison              WI US KMSN      6      43.13   -89.33   264 72641     5%01000d\nToronto              ON CA CYYZ      3      43.68   -79.63   173 71624     8\n' 0 \
    > "$corpus/cty/long_line"
# model, parameter and naming tables: an entry spread over lines, one
# with a blank in its size, one cut by the end; a parameter number with a
# decimal comma; a minimum size garbled
mkdir -p "$corpus/lookup_tables"
printf 'gfs\n1x1 grib_gfs\nquad 2 x2 a,b#212,c,d\nmos 2x1 p,q#5\n0 0 2,5 2 u m/s u wind\ngrib_ %%e_%%y.grb - 1O0\nquad 2x2' \
    > "$corpus/lookup_tables/damaged_lines"
# own text grid: a Lambert token with an empty parameter before the others
# (refused, not read as plon alone), then a whole record
printf 'ZEMGRID\n12Z 10 JAN 11\n2-A\n7 2 96 1 100 500 0 1\nLC:25::-95:25:25:1 40 -100 0.8 0.8 2 1\n5\n6\n12Z 10 JAN 11\n2-B\n7 2 96 1 100 500 0 1\nLC:25:-95:25:25:1 40 -100 0.8 0.8 2 1\n5\n6\n' \
    > "$corpus/grid/lambert_empty_parameter"
