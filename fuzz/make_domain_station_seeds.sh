#!/bin/bash
# Seeds of domains out of range and of station records over lines: domain
# strings whose items are numbers but whose domain is none (a centre
# latitude of 95, a spacing of 0, a negative point count, an empty centre
# item, a projection string one item short, a map of no window: a negative
# spacing, a centre off its projection, extents past any float), region
# and station files named by a domain string that are no regular files;
# station records
# spread over lines, one with a field too many on its second line, one cut
# across lines, CR line ends and a last line without its newline.
#   bash fuzz/make_domain_station_seeds.sh
set -e
corpus=$(dirname "$0")/corpus
printf 'ps,95,-93,25,17,1,1\nps:-93,43,-93,25,17,0,0\nps:-93,43,-93,-25,17,1.1,1.1\nps:-93,,-93,25,17,1.1,1.1\nmw Midwestern 1 ps:-93,43,-93,25,17,1.1\n' \
    > "$corpus/domain/out_of_range"
printf 'fi:/dev/zero\nid:/dev/zero:KORD\n/dev/zero:us\nfi:/dev/stdin\n' > "$corpus/domain/device_files"
printf 'ps,40,-90,25,17,-1.2,1.2\nlamb:90:-95:25:25,40,-100,25,17,0.8,-0.8\north:0:0,0,180,25,17,1,1\nsat:0:0:421.64,0,180\nps,40,-90,25,17,1e38,1e38\nskewt,-40,1050,25,17,90,-950\nmw Midwestern 1 ll,43,-93,25,17,-1,1\n' \
    > "$corpus/domain/no_window"
printf 'P<9,KMSN\nMadison  WI US KMSN  6\n   43.13   -89.33   264 72641     5\nMadison WI US\nKMSN 6 43.13\n-89.33 264 72641 5\nPartial  IL US KPAR  4\n  40.25 -88.00 100 72998 1 7\nCut  IL US KCUT  4\n  40.25\nToronto              ON CA CYYZ      3      43.68   -79.63   173 71624     8\r\nLast                 ON CA CLST      3      43.68   -79.63   173 71625     9' \
    > "$corpus/cty/over_lines"
