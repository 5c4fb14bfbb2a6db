#!/usr/bin/env python3
# Writes the seeds of the time_menu, level_menu and resources targets:
# menu files with display rules, damaged lines (a NUL byte, CR line ends,
# too few words, a continued definition, a cut last line), and command
# lines and variables with whole, damaged and odd values.
# Usage: python3 fuzz/make_menu_resource_seeds.py   (from the source tree)
import os

rows = ''.join('h%d Hour_%d 1\n' % (i, i) for i in range(60))
seeds = {
    'time_menu/rules': b'gfs Model_gfs mo=gfs\n12 Twelve_hour mo=gfs\n00 Analysis 1\n06 6_hour_forecast mo=gfs\n'
                       b'hidden Never 0\n18 Eighteen mo=eta,mo=gfs\n24 Day_one mo=e*|g?s\n48 Two_days 1 extra words\n',
    'time_menu/damaged': b'eta Model 1\nh12-h36 Range 1\n00 Analysis 1\r\n06 Six_h\x00ours 1\n09 Cut_to_two\n'
                         b'12 Twelve 1 \\\n  continued\n15 Fifteen_hours_with_a_name_longer_than_thirty 1\n'
                         b'toolongword x 1\n36 Cut_in_the_last_li',
    'time_menu/full_table': ('gfs Model 1\nh6,h12,h18 Times 1\n' + rows + 'x ' * 3000 + '\n').encode(),
    'level_menu/rules': b'gfs Model_gfs mo=gfs\n500 500_mb mo=gfs&ft=12\n850 850_mb 1\n700 700_mb mo=gfs,mo=eta\n'
                        b'sfc Surface mo=g*&le=500\nwind Max_wind 1\ntrop Tropopause 0\n300 300_mb ~eta\n',
    'level_menu/damaged': b'nam Model 1\nwind Max 1\n1000 1000_mb 1\r\n925 9\x0025 1\n850\n'
                          b'700 Seven_hundred 1 extra \\\n  more\n5OO Bad_level 1\n250 Cut_in_the_last',
    'level_menu/levels': b'gfs x 1\n500-700 Layer 1\n500-700 Layer 1\nmwnd Max 1\n1.5 Odd 1\n-5 Negative 1\n'
                         b'99999999999 Huge 1\n',
    'resources/options': b'-ba\n-pl\nskewt\n-sc=1.5\n--grid_type\n0x1F\n-ft\nh120\n-id\n40.0,-90.0\n-dr\n'
                         b'map,-text\n-pf\napp\nfile.grb\nsecond.grb\n',
    'resources/environment': b'zemscale=2.5\nzemgridtype=-12\nzemhour=3d12:30\nzemplot=hodo\nzemdravik.time=h24\n'
                             b'zemidentifier=KORD\n-ft\nh12\n',
    'resources/damaged_numbers': b'-sc\n1O\n-gt\n42abc\n-pr\n1,5\n-in\nnan\n-wn\n99999999999\nzemscale=1e999\n'
                                 b'-ho\n12x\n--hour=1:3O\n',
    'resources/hours': b'-ho\n#202401051230\n-ho=-0:30\nzemhour=:30\n-ho\n010512\n-ho\n3d\n-ho\n#2024O1\n',
    'resources/odd_words': b'--\n-\n-5\n-=x\n--=\n-na\n+skew\n-ic\nyes\n-h\nf.grb\n-zz=5\n-' + b'x' * 80 + b'=y\n',
}
for name, data in seeds.items():
    path = os.path.join('fuzz', 'corpus', name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
