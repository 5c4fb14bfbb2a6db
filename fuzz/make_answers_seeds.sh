#!/bin/bash
# Seeds of the answers target: the first line names the question asked
# first, the rest is what is typed.  Menu answers that are numbers as a
# menu writes them ("06", "-01") and words that look like numbers ("+6",
# "+2", one a row's answer word), blanks and TABs around answers, answers
# ended by the end of the input instead of a newline, damaged lines (a NUL
# byte, one longer than an answer holds, CR LF), set and exit commands,
# and one answer to every question in turn.
#   bash fuzz/make_answers_seeds.sh
set -e
corpus=$(dirname "$0")/corpus/answers
mkdir -p "$corpus"
long=$(head -c 100 /dev/zero | tr '\0' x)
printf 'time\n+2\n' > "$corpus/time_plus_two"
printf 'time\n+6\n06\n\t3\t\n-01' > "$corpus/time_numbers_and_words"
printf 'menu\n+6\n+2\n06\n 6 \n\t+6\t\n-\n--1\n6.\n99999999999\n?\nPLUS\n-1' > "$corpus/menu_numbers_and_words"
printf 'station\nKORD' > "$corpus/station_at_the_end"
printf 'station\n40.0,-90.0\nh120' > "$corpus/position_then_time_at_the_end"
printf 'station\n\t40.0,-90.0\nh120\n' > "$corpus/position_after_a_tab"
printf 'level\n850mb\n+6\n 500 \n\tsfc' > "$corpus/level_answers"
printf 'region\n+2\nsw\nvar\n\t40\t\n-90' > "$corpus/region_and_centre"
printf 'variable\n+6\nlist\nt500' > "$corpus/variable_answers"
printf 'word\nmain\n%s\nfi\0le\r\nset\nset grid_path = /x\nsetup\nEXIT now\n' "$long" > "$corpus/damaged_and_commands"
printf 'menu\n2\n+6\nmain\noverwrite\n7.5 m\n-42\n24051012\napp\nKPIA\n3\n850mb\nhgt\nhodo\np\nvar\n40\n-90\n2.5\ncf\n' \
    > "$corpus/every_question"
