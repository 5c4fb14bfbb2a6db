#!/usr/bin/env bash
# Remakes the seed corpus of fuzz/devices_fuzz.cpp from the cases of the
# device tests: lines of the device string (letter first), the resource
# "geometry", then the variables: options, geometry, PSGEOMETRY, output
# name, zemprint.
#     bash fuzz/make_devices_seeds.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
c="$root/fuzz/corpus/devices"
mkdir -p "$c"
seed() {   # seed name, then the seven lines
    local name="$1"
    shift
    printf '%s\n' "$@" > "$c/$name"
}
seed ps_default        'p'
seed ps_port_a4        'pout.ps,port,a4'
seed ps_all_words      'p,port,land,eps,noeps,color,gray,letter,legal,11x17,a4,a3,a2,a1,b4,b3,b2,b1,ansid'
seed ps_scale_width    'p,scale=0.5,lwidth=3,sz=5x4'
seed ps_env_options    'p' '' 'port,eps,a3'
seed ps_env_geometry   'p' '' '' '500x400+100+50'
seed ps_psgeometry     'p' '' '' '' '300x200-10-10'
seed ps_offset_only    'p' '250-30'
seed ps_panel          'p' 'P2x2+1+0'
seed ps_panel_fraction 'p' 'P0.5x0.5+0.25+0.25'
seed ps_panel_big      'p' 'P99x-3+40+-7'
seed ps_env_name       'p' '' '' '' '' 'env.ps'
seed ps_append         'p+app.ps,color'
seed ps_to_hpgl        'p' '' '' '' '' '' 'hpgl'
seed hpgl_default      'h'
seed hpgl_options      'hout.hpgl,nopcl,lj,port,rot=45,scale=2,lwidth=1,sz=8x6'
seed hpgl_env_roll     'h,pcl' '' 'roll=36,a1'
seed hpgl_geometry     'h' '400x300+20+20'
seed hpgl_env_geometry 'h' '' '' '+50+50'
seed hpgl_panel        'h' 'P3x1+2+0'
seed hpgl_env_name     'h' '' '' '' '' 'env.hpgl'
seed meta_default      'm'
seed meta_cgm          'mout.cgm,cgm'
seed meta_geometry     'm,zem' '8x6+1+1'
seed meta_offset       'm' '2-1'
seed meta_env_name     'm,cgm' '' '' '' '' 'env.cgm'
seed long_name         "p$(printf 'n%.0s' $(seq 1 90)).ps"
seed bad_numbers       'p,scale=1e40,lwidth=-1e40,sz=1e30x1e30' '99999999999x9+9+9'
