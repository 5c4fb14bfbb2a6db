#!/usr/bin/env bash
# Remakes the seed corpus of fuzz/messages_fuzz.cpp from the cases of the
# message tests: a message resource text, a message text, then one octet
# per message (its class, its format text; 0xF0 and up a pause).
#     bash fuzz/make_messages_seeds.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
c="$root/fuzz/corpus/messages"
mkdir -p "$c"
# every class once with the first format, then each format once
ops='\000\001\002\003\004\005\006\007\010\011\012\013\014\015\016\017\020\021\022\023\024\025\040\100\140\200\360\366'
seed() {   # seed name, resource text, message text
    { printf '%s\n%s\n' "$2" "$3"; printf "$ops"; } > "$c/$1"
}
seed defaults          ''                     'shown'
seed levels            'out1,-out1,+debug'    'level'
seed letter_filter     'warnc'                'warn c'
seed none              'none'                 'hidden'
seed unknown_item      'loud,+loud,-loud'     'nothing'
seed page_default      'page'                 'paged'
seed page_short        'line=2,page'          'paged'
seed line_zero         'line=0,page'          'paged'
seed line_bad          'line=x9,page'         'paged'
seed nopage            'nopage'               'unpaged'
seed file_append       'fi=f.txt'             'to the file'
seed file_dated        '@fi=d.txt'            'dated'
seed file_both         '+fi=f.txt,+fi=other.txt'  'both'
seed file_rewrite      '-fi=f.txt'            'rewritten'
seed file_each         'dfi=p.txt,out4'       'per message'
seed file_stdout       '+fi=stdout'           'to standard output'
seed file_unopened     'fi=.'     'silenced'
seed file_empty_name   'fi=,+fi,@fi=,dfi='    'no name'
seed file_short_items  'f,fi,+f,dfi'          'short'
seed mixed_case        'FI=Up.txt,PAGE,Line=3,WARND' 'case'
seed many_items        "$(printf 'mess,%.0s' $(seq 1 40))"  'many'
seed long_text         'print'                "$(printf 'x%.0s' $(seq 1 600))"
