#!/usr/bin/env bash
# Remakes the seed corpus of fuzz/window_ids_fuzz.cpp: window-id files of
# every form the opening reads, and damaged ones.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$root/fuzz/corpus/window_ids"
cd "$root/fuzz/corpus/window_ids"
printf '+4194307:4194312:640x512:32 loop window stand-in\n' > plus_form
printf '0x1e00007:300x200\n' > hex_form
printf '\n  \n31457287:640x512\n' > blank_lines_first
printf '+1:2:64\0000x512:3\n' > nul_byte
printf '+1:2:640x512:3' > no_newline
printf '%0100d\n' 1 > long_word
# the longest word the opening keeps (79 characters), and one past it
{ printf 'a%.0s' $(seq 1 79); echo; } > longest_word
{ printf 'a%.0s' $(seq 1 80); echo; } > word_one_too_long
printf '+1:2:640x512:3%0300d\n' 0 > long_line
printf '\x1b[31m+1:2:640x512:3\r\n' > control_bytes
: > empty
