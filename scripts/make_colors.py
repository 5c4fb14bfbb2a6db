#!/usr/bin/env python3
"""Writes the default colour table data/zem.clr to standard output.

The table starts with the fixed colours the plots rely on by index (black 0,
white 1, the primaries, brown, gray and the contour palette's light and dark
shades), then adds the one-word, digit-free colour names of X11's rgb.txt
(Debian's x11-common package) in file order: names of at most 19 characters,
no name twice in any letter case, until the table holds 256 entries.
Components are the 0-255 values divided by 255, with four decimals.

    python3 scripts/make_colors.py > data/zem.clr
"""
import sys

RGB_FILES = ["/usr/share/X11/rgb.txt", "/etc/X11/rgb.txt"]
MAX_ENTRIES = 256
MAX_NAME = 19
# Names Debian adds to rgb.txt that X servers' built-in colour databases
# (Xvfb's among them) do not know: the table keeps to names a server parses.
NOT_IN_SERVERS = {"debianred"}

# Fixed entries: name and 0-255 components, one row a line.
FIXED = [
    ("black",    0,   0,   0),
    ("white",    255, 255, 255),
    ("red",      255, 0,   0),
    ("green",    0,   255, 0),
    ("blue",     0,   0,   255),
    ("yellow",   255, 255, 0),
    ("cyan",     0,   255, 255),
    ("magenta",  255, 0,   255),
    ("brown",    165, 42,  42),
    ("gray",     190, 190, 190),
    ("LMagenta", 255, 128, 255),
    ("LBlue",    128, 128, 255),
    ("LCyan",    128, 255, 255),
    ("LGreen",   128, 255, 128),
    ("LRed",     255, 128, 128),
    ("DGray",    96,  96,  96),
    ("LGray",    211, 211, 211),
]


def read_rgb():
    for path in RGB_FILES:
        try:
            with open(path, encoding="latin-1") as f:
                return path, f.read().splitlines()
        except OSError:
            continue
    sys.exit("make_colors: rgb.txt not found (install x11-common)")


def main():
    path, lines = read_rgb()
    out = ["# Colour table: name and red, green, blue from 0 to 1.",
           "# Made by scripts/make_colors.py from %s." % path]
    seen = set()
    entries = []
    for name, r, g, b in FIXED:
        entries.append((name, r, g, b))
        seen.add(name.lower())
    for line in lines:
        if not line.strip() or line.startswith("!"):
            continue
        parts = line.split()
        if len(parts) != 4:
            continue          # names of several words
        r, g, b, name = int(parts[0]), int(parts[1]), int(parts[2]), parts[3]
        if any(c.isdigit() for c in name) or len(name) > MAX_NAME or name.lower() in seen \
                or name.lower() in NOT_IN_SERVERS:
            continue
        if len(entries) >= MAX_ENTRIES:
            break
        seen.add(name.lower())
        entries.append((name, r, g, b))
    for name, r, g, b in entries:
        for v in (r, g, b):
            if not 0 <= v <= 255:
                sys.exit("make_colors: component out of range for %s" % name)
        out.append("%-19s %.4f %.4f %.4f" % (name, r / 255, g / 255, b / 255))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
