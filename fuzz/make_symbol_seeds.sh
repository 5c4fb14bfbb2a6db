#!/usr/bin/env bash
# Remakes the seed corpus of fuzz/symbol_file_fuzz.cpp: the shipped
# symbol files and symbol files the reader must refuse or cut.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root/fuzz/corpus/symbol_file"
cp "$root/data/wx.smb" shipped_wx
cp "$root/data/cloud.smb" shipped_cloud
# a group of 21 points (the 21st taken for its end word) and one of 20
printf 'a %s L 0,0 1,1 $\n' "$(for i in $(seq 0 20); do printf '0.%02d,0.5 ' "$i"; done)" > group_21
printf 'ww61 %s F $\n' "$(for i in $(seq 0 19); do printf '0.%02d,0.5 ' "$i"; done)" > group_20_fill
# 150 symbols, past the 100 indexed
for i in $(seq 1000 1149); do printf 's%d 0,0 1,1 L $\n' "$i"; done > symbols_150
printf 'a nan,nan inf,-inf 1e39,1e39 0,0 F $\nww61 nan,nan $\n' > nan_points
printf '%s 0,0 1,1 L $\n' "$(printf 'q%.0s' $(seq 500))" > long_name
printf 'a 0,0 1,1 L\nab 0,1 1,0 L' > no_dollar
printf 'a 0,0, ,1 1,,1 ,,, L $ $ $ $\n' > odd_points
printf '$\n$\n$ a 0,0 1,1 $\n' > empty_symbols
printf '0123456789OXBSFCMbosx' > covers
# points garbled, cut or split, a damaged line holding a symbol's '$', and
# an end word without points: each symbol is named and draws nothing
printf 'a 0,0 1,1 L $\nb 0, 5 1,1 L $\nc 0,5,0 0,O 0,,0 0,0x L $\nd 0,0 1\0,1 L $\ne 0,0 L L $\nf 0,0 1' > garbled_points
