#!/usr/bin/env bash
# Remakes the seed corpus of fuzz/grid_select_fuzz.cpp, one file a line:
# a selection text, a selection after the grid file's name, out_file
# words, a domain string to remap onto and a cutoff word.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/corpus/grid_select"
printf '#3:m\n#0:C\ncdf\nll,40,-100,5,4,1,1\nlower\n' > numbers
printf '#\n#x\nzemb\nll,40,-100,0,4,1,1\nmiddle\n' > no_number
printf '#-5\n#99999\ngif,cdf:my%%v.nc\nll,40,-100,-9999,4,1,1\nhigher\n' > out_of_range
printf -- '-0\n-00p5hh\nnone\nll,40,-100,5,4,0,1\n\n' > short_forms
printf -- '+h24:500:hh:K:212:9\n+120:500:st:C\ngrib,plain.grb\nll,40,-100,5,4,-1,-1\nLOWER\n' > six_words
printf -- '+h24:500:%s\n:%s\nzem=%s\nskewt\nmiddle\n' "$(printf 'v%.0s' $(seq 200))" \
    "$(printf 'u%.0s' $(seq 40))" "$(printf 'x%.0s' $(seq 200))" > long_words
printf -- '-12p5st:C\n:K\npng,zem\nsize,640,480\nlower\n' > size_form
printf -- '+::st\n+120:500:st::1\n,,,\nll,40,-100,2,1,1,1\nhigher\n' > empty_words
printf -- ':K\n-12p5st\nzem:%%v.grd\nlc:25:25,40,-100,7,5,1,1\nlower\n' > lambert
printf -- '+h24:p850:10u\n+24min:500:st\nnone\nll,40,-100,5,4,1,1\nlower\n' > own_levels_units
printf -- '+120:10 m_ag:t\n+:850 mb -:st\nnone\nll,40,-100,5,4,1,1\nlower\n' > blank_levels
printf -- '+::ensprob[>-5]t\n+120: 500 mb :ensprob[>1e12]t\nnone\nll,40,-100,5,4,1,1\nlower\n' > probabilities
