#!/usr/bin/env bash
# Remakes the seed corpus of fuzz/metafile_read_fuzz.cpp, one file a line.
# card.meta is the test card's text metafile as the test
# Metafile.CardReplayedOntoPostScriptDrawsTheSame writes it in its scratch
# directory (tests/graphics/test_card.h: card::make(META, "card.meta")).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/corpus/metafile_read"
printf 'ZEMMETA\nTE 0.5,0.5 hello  big world\nTE_UP 1,0\nTE_ALGN 2 3\nTE 0.2,0.2 up the side\nTE_FNT 3 2\nTE_UP 0,0\n' > text.meta
printf 'ZEMMETA\nPL 3 0,0 1,1\nPM -1\nFA 2000000000 0,0\n' > counts.meta
printf 'ZEMMETA\nWIN 2 0 0 0 0\nVP 9 0 0 1 1\nTR 7\nWIN 1 -1e30 -1e30 1e30 1e30\nTR 1\nPL 2 -1e30,0 1e30,1\nCLR 1 300 2 -1 0.5\nCLR 1 -1 0.5 0.5 0.5\nFA_CLR 500\nFA 3 0,0 1,0 1,1\n' > ranges.meta
printf 'ZEMMETA\nWS_VP 1 0 0 1 1\nCLR_REG 0 0 1 1\nSEG_CR 2\nME a b c\nWS_WIN 1 0 0 1\nPL_LW nan\n' > skipped.meta
printf 'ZEMMETA\nTE_ALGN 22 30\nFA_INT 6\nTE_ALGN 3 5\nFA_INT 3\n' > enums.meta
printf 'ZEMMETA\nPM_TYPE 4\nPM_SIZE 3\nPM_WDTH 0\nPM 5 0.1,0.1 0.2,0.2 0.3,0.3 0.4,0.4 \n   0.5,0.5 \nFA_INT 2\nFA_ST 25\nFA 4 0,0 1,0 1,1 0,1 \n   PL_TYPE 9\nPL 2 0,0 1,1\n' > markers.meta
