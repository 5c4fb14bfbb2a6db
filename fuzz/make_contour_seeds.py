#!/usr/bin/env python3
"""Seeds of the contour fuzz target (fuzz/contour_fuzz.cpp): four text
lines (plot parameters, format items, colour list, level file with ';'
for its line ends), then the grid: a byte for nx - 2 and for ny - 2, and
two bytes per value, a kind code and a small number:
0 missing, 1 NaN, 2 inf, 3 -inf, 4 1e30, 5 -1e30, 6 3e38,
7 the number modulo 20, 8 and above the number / 8 - 10."""
import base64
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "contour")

def grid(nx, ny, cells):
    b = bytes([nx - 2, ny - 2])
    for code, small in cells:
        b += bytes([code, small])
    return b

def numbers(nx, ny, f):
    return grid(nx, ny, [(8, f(i, j)) for j in range(ny) for i in range(nx)])

SEEDS = {
    "levels_and_labels": (b"lab=23,fill=hat\ncf:in=2:mn=0\n0:blue,green,20:red\n\n",
                          numbers(4, 4, lambda i, j: 60 + 10 * i + 5 * j)),
    "level_file": (b"lab=-25,plt_skip=0\nlcf:%s:bar\nfuzz.lev\n0:red;# comment;@ note;;5:green:la=five;10:blue\n",
                   numbers(5, 3, lambda i, j: 80 + 9 * i)),
    "specials": (b"maxl=5,conmin=nan\nvalue:%500f:sk=0\n1-4\n\n",
                 grid(3, 3, [(0, 0), (1, 0), (2, 0), (3, 0), (7, 5), (4, 0), (5, 0), (7, 10), (6, 0)])),
    "tiny_interval_far_base": (b"rlab,grid,mapcon\ndln:in=1e-9:cb=1e20\n0:red,0:blue,10:green\n\n",
                               numbers(6, 6, lambda i, j: (i * j * 7) % 256)),
    "bare_words_all_missing": (b"fill,lab,maxl,conmin,conmax\nlcf:xy=1 2:nobar\nred\n\n",
                               grid(4, 2, [(0, 0)] * 8)),
    "constant": (b"lab=2:3:4\ncf:bar\n\n\n", grid(3, 4, [(7, 3)] * 12)),
    "ties_and_saddles": (b"\nln:in=1\n1-8\n\n", grid(3, 3, [(7, v) for v in (10, 0, 10, 0, 5, 0, 10, 0, 10)])),
    "many_levels": (b"lab=1\nlcf:in=nan\nfuzz.lev\n" + b";".join(b"%d:%d" % (k, k % 9) for k in range(300)) + b"\n",
                    numbers(4, 3, lambda i, j: 100 + 20 * i + 30 * j)),
    "garbled_levels": (b"conmin=1O,lab=2x,maxl=5x\ncf:in=2x:xy=1 2 3:sk=3x\nfuzz.lev\n"
                       b"0:1;1O:2;1 0:3;nan:4;10:2 15:3;20:5;1e999:6\n",
                       numbers(3, 3, lambda i, j: 10 * i + 5 * j)),
    "garbled_list": (b"lab=1.2.3.4.5\nlcf:mn=0,5\n0:1,1O:2,1O-4,5red,20:3\n\n",
                     numbers(3, 3, lambda i, j: 10 * i + 5 * j)),
    "huge_values": (b"\nndln:cb=5:%n\n4-1\n\n",
                    grid(3, 3, [(4, 0), (5, 0), (7, 3), (8, 200), (4, 0), (7, 1), (5, 0), (8, 1), (7, 19)])),
}

# Found by the fuzzer: corners 1e30, -10, 14, -1e30 in one cell, where a
# level just below -10 gave sides fractions rounded to 1; and 1e30, 0,
# -2.75, 1e30, where a crossing rounded onto a corner was taken for a tie.
FOUND = {
    "rounded_onto_a_corner": base64.b64decode("Z2xhsSxicmlkLG1hcGNvbgpkbG46aW49MGUtOTpjYj0xZTIwCjA6cmxhYixncmlkLG1hcGNvbgpkbG465OTkAAduCmRsbjrk5OQABwAIOAhUCHAIjAgACCMYRghpCIwIrw=="),
    "huge_range_rounding": base64.b64decode(
        "cmxhYixncmlkLG1hcGNvbgpkbG46aW49MWUtOTpjYj1uOmluPTEKMS04CjoBATFlMjAKMDpyZWQsMDpibHVlLDEwOmdyZWVuCmlsZQoE"
        "BAgACAAIAAAICAAIAAgACAcIDggVCBwIIwgACA4IHAgqCDgIRggACBUIKgg/CFQIaQgACBwIOAhUCHAIjAgACCMIRgj/CIwIrw=="),
}

os.makedirs(OUT, exist_ok=True)
for name, (text, tail) in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(text + tail)
for name, raw in FOUND.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(raw)
