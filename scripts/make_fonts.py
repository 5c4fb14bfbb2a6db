#!/usr/bin/env python3
"""Converts Hershey fonts (Debian's hershey-fonts-data) into stroke fonts.

Writes data/<name>.fnt for each font of FONTS, the font list data/zem.fnl
("modern" first) and data/HERSHEY-FONTS.txt, the acknowledgement the
Hershey licence asks to travel with the font data.

    python3 scripts/make_fonts.py data

Stroke-font file, new form: the form mark 1 and the font name, the glyph
bytes with a label after each glyph-ending 255, the closing 254, then the
store offsets of codes 0-255 (-1 none).  A glyph is (x, y) byte pairs, a
pen-up pair with x + 128, ended by 255.  Coordinates: Hershey units times
5, x from the glyph's leftmost ink (the renderer adds the gap between
characters), y = 80 - 5 * hy, so the base line is 35, the cap line 140,
the top 160 and the bottom 0.  The byte rules are checked and break the
run: stroke x 0-127, pen-up x 0-125 (254 and 255 are reserved), y 0-253,
at most 15000 bytes.  A font that does not fit is left out with a note.
"""
import os
import sys

SRC = "/usr/share/hershey-fonts"
SCALE = 5
STORE_MAX = 15000
FIRST_CODE = 32          # the .jhf glyphs are codes 32-126 in order

# Output name, list abbreviation, Hershey source: one row a line; modern first.
FONTS = [
    ("modern",  "modern",  "rowmans.jhf"),
    ("roman",   "roman",   "rowmand.jhf"),
    ("romant",  "romant",  "rowmant.jhf"),
    ("futura",  "futura",  "futural.jhf"),
    ("futuram", "futuram", "futuram.jhf"),
    ("times",   "times",   "timesr.jhf"),
    ("timesi",  "timesi",  "timesi.jhf"),
    ("timesb",  "timesb",  "timesrb.jhf"),
    ("script",  "script",  "scripts.jhf"),
    ("greek",   "greek",   "greeks.jhf"),
]

ACK = """The stroke fonts *.fnt in this directory are converted from the Hershey
fonts of Debian's hershey-fonts-data package by scripts/make_fonts.py, and
the weather glyphs of the symbol files wx.smb and cloud.smb from its
meteorology font by scripts/make_symbols.py.
Their distribution terms ask that these acknowledgements go with the data:

- The Hershey Fonts were originally created by Dr. A. V. Hershey while
  working at the U. S. National Bureau of Standards.
- The format of the Font data in this distribution was originally created by
      James Hurt
      Cognition, Inc.
      900 Technology Park Drive
      Billerica, MA 01821
      (mit-eddie!ci-dandelion!hurt)
"""


class Misfit(Exception):
    pass


def read_jhf(path):
    """Glyphs of a .jhf file as lists of (pen_up, x, y) in Hershey units."""
    text = open(path, encoding="latin-1").read().replace("\r", "")
    glyphs, i = [], 0
    while i < len(text):
        if text[i] == "\n":
            i += 1
            continue
        count = int(text[i + 5:i + 8])
        i += 8
        chars = []
        while len(chars) < 2 * count:
            if text[i] != "\n":
                chars.append(text[i])
            i += 1
        pairs = [(chars[k], chars[k + 1]) for k in range(0, len(chars), 2)]
        verts, pen_up = [], True
        for a, b in pairs[1:]:          # the first pair holds the bounds
            if a == " " and b == "R":
                pen_up = True
                continue
            verts.append((pen_up, ord(a) - ord("R"), ord(b) - ord("R")))
            pen_up = False
        glyphs.append(verts)
    return glyphs


def glyph_bytes(verts):
    left = min(x for _, x, _ in verts)
    out = []
    for up, hx, hy in verts:
        x, y = SCALE * (hx - left), 80 - SCALE * hy
        if not 0 <= y <= 253 or x < 0 or x > (125 if up else 127):
            raise Misfit("coordinate (%d, %d) outside the byte rules" % (x, y))
        out += [x + 128 if up else x, y]
    out.append(255)
    return out


def convert(name, src):
    glyphs = read_jhf(os.path.join(SRC, src))
    store, labels, offsets = [], [], [-1] * 256
    for n, verts in enumerate(glyphs):
        code = FIRST_CODE + n
        if code > 126 or not verts:
            continue                    # the space has no ink: the renderer spaces it
        offsets[code] = len(store)
        store += glyph_bytes(verts)
        labels.append("c%d" % code)
    if len(store) + 1 > STORE_MAX:
        raise Misfit("%d bytes, more than %d" % (len(store) + 1, STORE_MAX))
    lines, k, line = ["1 %s" % name], 0, []
    for b in store:
        line.append(str(b))
        if b == 255:
            lines.append(" ".join(line) + " " + labels[k])
            k, line = k + 1, []
    lines.append("254")
    for r in range(0, 256, 16):
        lines.append(" ".join(str(o) for o in offsets[r:r + 16]))
    return "\n".join(lines) + "\n"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "data"
    if not os.path.isdir(SRC):
        sys.exit("make_fonts: %s not found (install hershey-fonts-data)" % SRC)
    written = []
    for name, abbr, src in FONTS:
        try:
            data = convert(name, src)
        except Misfit as e:
            print("make_fonts: %s (%s) left out: %s" % (name, src, e), file=sys.stderr)
            continue
        with open(os.path.join(out, name + ".fnt"), "w") as f:
            f.write(data)
        written.append((abbr, name))
    if not written or written[0][1] != "modern":
        sys.exit("make_fonts: the fallback font modern was not made")
    with open(os.path.join(out, "zem.fnl"), "w") as f:
        for abbr, name in written:
            f.write("%s %s.fnt\n" % (abbr, name))
    with open(os.path.join(out, "HERSHEY-FONTS.txt"), "w") as f:
        f.write(ACK)


if __name__ == "__main__":
    main()
