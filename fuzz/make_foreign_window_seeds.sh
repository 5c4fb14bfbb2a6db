#!/usr/bin/env bash
# Remakes the seed corpus of fuzz/foreign_window_fuzz.cpp from the cases
# of the foreign-window tests: zemwindow, WINDOW and the resource
# "geometry" on the first three lines, then the window-id file.
#     bash fuzz/make_foreign_window_seeds.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
c="$root/fuzz/corpus/foreign_window"
mkdir -p "$c"
seed() {   # seed name, zemwindow, WINDOW, geometry, id file
    printf '%s\n%s\n%s\n%s' "$2" "$3" "$4" "${5-}" > "$c/$1"
}
seed none            ''                        ''                  ''
seed plus_form       '+4194307:4194312:640x512:32' ''              ''
seed plus_two        '+4194307:4194312'        ''                  ''
seed hex_form        '0x1e00007:300x200'       ''                  ''
seed plain_form      '31457287:640x512:5'      ''                  ''
seed pixmap_zero     '0:640x512'               ''                  ''
seed window_var      ''                        '0x400007:320x240'  ''
seed both_vars       '0x400007'                '0x500007'          ''
seed empty_ids       ' '                       ''                  ''
seed longest_ids     "$(printf '1%.0s' $(seq 1 79))"  ''           ''
seed too_long_ids    "$(printf '1%.0s' $(seq 1 80))"  ''           ''
seed id_file_win     'w'                       ''                  ''  $'+4194307:4194312:640x512:32\n'
seed id_file_number  'W1'                      ''                  ''  $'0x1e00007:300x200\n'
seed id_file_missing 'w7'                      ''                  ''
seed id_file_own     'zividev.win'             ''                  ''  $'31457287\n'
seed id_file_damaged 'w'                       ''                  ''  $'+1:2:64\x01x512\n'
seed geometry_size   '0x400007:320x240'        ''                  '200x100+10+10'
seed geometry_big    '0x400007:320x240'        ''                  '9999x9999+5+5'
seed geometry_panel  '0x400007:320x240'        ''                  'P2x2+1+0'
seed geometry_frac   '0x400007:320x240'        ''                  'P0.5x0.5+0.25+0.25'
