#!/usr/bin/env python3
"""Writes the symbol files data/wx.smb and data/cloud.smb.

    python3 scripts/make_symbols.py data

wx.smb holds the 100 present-weather symbols of WMO code table 4677,
named "ww00" to "ww99"; cloud.smb the low, middle and high cloud types
("cl1"-"cl9", "cm1"-"cm9", "ch1"-"ch9"), past weather ("pw3"-"pw9"; codes
0-2 have no symbol) and the pressure tendency ("pt0"-"pt8").

The drizzle comma, rain dot, snow star, hail triangle, thunderstorm, sand
S, haze and freezing wave are glyphs of the public-domain Hershey
meteorology font (Debian's hershey-fonts-data, read with make_fonts.py's
reader); everything else is drawn here from lines, arcs and triangles.
Symbols are put together in the unit box: (0, 0) the lower-left and
(1, 1) the upper-right corner, y upwards.

Symbol file: a name word, then groups of at most 20 points "x,y" each
ended by a word, "F" filling the polygon and "L" drawing a polyline, and
"$" after the symbol's last group.  The script refuses a file the reader
would misread: more than 100 symbols, a name over 14 characters or one
that is the beginning of a later name (the reader takes the first name a
request begins with, so the later symbol could never be drawn), a
coordinate outside 0-1, a group over 20 points."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_fonts import read_jhf  # noqa: E402

METEO = "/usr/share/hershey-fonts/meteorology.jhf"
MAX_SYMBOLS = 100
MAX_NAME = 14
MAX_GROUP = 20


class Misfit(Exception):
    pass


# ---- Groups: ("L" polyline or "F" fill, [(x, y), ...]) ----

def box_of(groups):
    xs = [x for _, pts in groups for x, _ in pts]
    ys = [y for _, pts in groups for _, y in pts]
    return min(xs), min(ys), max(xs), max(ys)


def fit(groups, x0, y0, x1, y1):
    """Scales groups uniformly into the box, centred in it."""
    bx0, by0, bx1, by1 = box_of(groups)
    w, h = bx1 - bx0, by1 - by0
    s = min((x1 - x0) / w if w > 0 else 1e9, (y1 - y0) / h if h > 0 else 1e9)
    if s == 1e9:
        s = 1.0
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    mx, my = (bx0 + bx1) / 2, (by0 + by1) / 2
    return [(k, [(cx + (x - mx) * s, cy + (y - my) * s) for x, y in pts]) for k, pts in groups]


def place(groups, x0, y0, x1, y1):
    """A drawing of the unit box scaled into a square box centred in the
    given one."""
    side = min(x1 - x0, y1 - y0)
    ox, oy = (x0 + x1 - side) / 2, (y0 + y1 - side) / 2
    return [(k, [(ox + x * side, oy + y * side) for x, y in pts]) for k, pts in groups]


def at(groups, cx, cy, size):
    """Groups fitted into a square of side size centred on (cx, cy); a dot
    is kept smaller than the other elements of the same size."""
    if groups is DOT:
        size *= DOT_SCALE
    return fit(groups, cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2)


def line(*pts):
    return [("L", list(pts))]


def arc(cx, cy, r, a0, a1, n=8, ry=None):
    ry = r if ry is None else ry
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
             cy + ry * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


def circle(cx, cy, r, n=12):
    return [("L", arc(cx, cy, r, 0, 360, n))]


# ---- Hershey glyphs ----

GLYPHS = read_jhf(METEO)


def runs(n):
    out = []
    for up, x, y in GLYPHS[n]:
        if up or not out:
            out.append([])
        out[-1].append((float(x), float(-y)))     # Hershey y points down
    return out


def hershey(n):
    return [("L", r) for r in runs(n)]


def hershey_dot(n, ring):
    """A Hershey dot drawn as rings of strokes, filled instead: the outer
    ring (its first `ring` points) becomes a fill, the rest of that stroke
    (a comma's tail) stays a line."""
    first = runs(n)[0]
    out = [("F", first[:ring])]
    if len(first) > ring:
        out.append(("L", first[ring - 1:]))
    return out


DOT = hershey_dot(2, 9)
DOT_SCALE = 0.75
COMMA = hershey_dot(1, 8)
STAR = hershey(3)
HAIL = hershey(4)
THUNDER = hershey(92)
SAND = hershey(62)
HAZE = hershey(63)
WAVE = hershey(64)        # the freezing wave
SQUALL = hershey(8)


# ---- Drawn elements ----

def fog(lines, broken=(), bar=None, width=0.8):
    """Horizontal lines from the top; the indices in broken have a gap in
    the middle; bar 'l' or 'r' adds a vertical stroke at that side."""
    out = []
    x0, x1 = 0.5 - width / 2, 0.5 + width / 2
    ys = [0.5 + 0.18 * (lines - 1) / 2 - 0.18 * i for i in range(lines)]
    for i, y in enumerate(ys):
        if i in broken:
            out += line((x0, y), (0.45, y)) + line((0.55, y), (x1, y))
        else:
            out += line((x0, y), (x1, y))
    if bar:
        x = x0 - 0.06 if bar == "l" else x1 + 0.06
        out += line((x, ys[0] + 0.08), (x, ys[-1] - 0.08))
    return out


def bracket(x=0.92):
    return line((x - 0.08, 0.15), (x, 0.15), (x, 0.85), (x - 0.08, 0.85))


def paren(side, x, h=0.35):
    a0, a1 = (110, 250) if side == "(" else (-70, 70)
    cx = x + 0.12 if side == "(" else x - 0.12
    return [("L", arc(cx, 0.5, 0.14, a0, a1, 6, ry=h / math.sin(math.radians(70))))]


def shower_triangle():
    return line((0.28, 0.42), (0.72, 0.42), (0.5, 0.04), (0.28, 0.42))


def hollow_triangle():
    return line((0.2, 0.15), (0.8, 0.15), (0.5, 0.75), (0.2, 0.15))


def filled_triangle():
    return [("F", [(0.2, 0.15), (0.8, 0.15), (0.5, 0.75), (0.2, 0.15)])]


def arrow(x0, x1, y, head=0.08):
    return line((x0, y), (x1, y)) + line((x1 - head, y + head * 0.6), (x1, y), (x1 - head, y - head * 0.6))


# Placements of one to four precipitation elements: side by side
# ("continuous slight"), stacked (intermittent), a triangle (continuous
# moderate) and a diamond (continuous heavy), as the code table draws them.
LAYOUTS = {
    "1": [(0.5, 0.5)],
    "2h": [(0.3, 0.5), (0.7, 0.5)],
    "2v": [(0.5, 0.28), (0.5, 0.72)],
    "3t": [(0.28, 0.3), (0.72, 0.3), (0.5, 0.72)],
    "3v": [(0.5, 0.15), (0.5, 0.5), (0.5, 0.85)],
    "4d": [(0.5, 0.15), (0.2, 0.5), (0.8, 0.5), (0.5, 0.85)],
}


def many(elem, layout, size):
    out = []
    for cx, cy in LAYOUTS[layout]:
        out += at(elem, cx, cy, size)
    return out


def stacked(top, bottom, size=0.3):
    return at(top, 0.5, 0.72, size) + at(bottom, 0.5, 0.28, size)


def freezing(elem, n):
    """The freezing wave with one or two precipitation elements over it."""
    out = fit(WAVE, 0.1, 0.2, 0.9, 0.5)
    for cx in ([0.5] if n == 1 else [0.32, 0.68]):
        out += at(elem, cx, 0.75, 0.24)
    return out


def past_hour(body):
    """Weather of the past hour, not at observation time: the body and a
    closing bracket."""
    return place(body, 0.02, 0.12, 0.78, 0.88) + bracket()


def shower(body):
    return place(body, 0.22, 0.44, 0.78, 1.0) + shower_triangle()


def thunder_past(body):
    """Thunderstorm in the past hour with precipitation now."""
    return fit(THUNDER, 0.0, 0.15, 0.46, 0.85) + bracket(0.56) + place(body, 0.6, 0.2, 1.0, 0.8)


def thunder_now(body, heavy=False):
    out = fit(THUNDER, 0.18, 0.0, 0.82, 0.66)
    if heavy:
        out += line((0.25, 0.69), (0.75, 0.69))
    return out + place(body, 0.25, 0.68, 0.75, 1.0)


def duststorm(change, severe):
    """Sand S with the wind arrow; change 'd' decreased (bar left), 's'
    unchanged, 'i' increased (bar right); severe doubles the arrow."""
    out = fit(SAND, 0.25, 0.1, 0.75, 0.9) + arrow(0.1, 0.9, 0.5)
    if severe:
        out += line((0.1, 0.58), (0.82, 0.58))
    if change == "d":
        out += line((0.04, 0.15), (0.04, 0.85))
    elif change == "i":
        out += line((0.96, 0.15), (0.96, 0.85))
    return out


def drifting(high, heavy):
    """Drifting (low) or blowing (high) snow: the arrow above or below a
    snow star's level."""
    y = 0.7 if high else 0.3
    out = arrow(0.1, 0.9, y) + at(STAR, 0.5, 0.5 if high else 0.62, 0.22)
    if heavy:
        out += line((0.1, y + (0.1 if not high else -0.1)), (0.82, y + (0.1 if not high else -0.1)))
    return out


def fog_change(bar, sky_visible):
    return fog(3, broken=(0,) if sky_visible else (), bar=bar)


def present_weather():
    dot, comma, star = DOT, COMMA, STAR
    s = {}
    # 00-19: no precipitation at the station
    s[0] = circle(0.5, 0.5, 0.3)
    s[1] = circle(0.5, 0.6, 0.25) + line((0.5, 0.35), (0.5, 0.05))
    s[2] = circle(0.5, 0.5, 0.25) + line((0.1, 0.5), (0.9, 0.5))
    s[3] = circle(0.5, 0.4, 0.25) + line((0.5, 0.65), (0.5, 0.95))
    s[4] = line((0.3, 0.1), (0.3, 0.6)) + fit(WAVE, 0.3, 0.55, 0.9, 0.85)
    s[5] = fit(HAZE, 0.05, 0.25, 0.95, 0.75)
    s[6] = fit(SAND, 0.25, 0.05, 0.75, 0.95)
    s[7] = fit(SAND, 0.25, 0.05, 0.75, 0.95) + line((0.5, 0.0), (0.5, 1.0))
    s[8] = fit(HAZE, 0.05, 0.2, 0.95, 0.6) + line((0.5, 0.6), (0.5, 0.95))
    s[9] = fit(SAND, 0.3, 0.1, 0.7, 0.9) + paren("(", 0.05) + paren(")", 0.95)
    s[10] = fog(2)
    s[11] = fog(2, broken=(0, 1))
    s[12] = fog(2, broken=(0,))
    s[13] = fit(THUNDER[1:], 0.2, 0.1, 0.8, 0.9)
    s[14] = at(dot, 0.5, 0.75, 0.22) + [("L", arc(0.5, 0.45, 0.25, 200, 340, 6))]
    s[15] = at(dot, 0.5, 0.5, 0.22) + paren(")", 0.2) + paren("(", 0.8)
    s[16] = at(dot, 0.5, 0.5, 0.22) + paren("(", 0.2) + paren(")", 0.8)
    s[17] = fit(THUNDER, 0.15, 0.05, 0.85, 0.95)
    s[18] = fit(SQUALL, 0.2, 0.2, 0.8, 0.8) + line((0.5, 0.2), (0.5, 0.75))
    s[19] = paren(")", 0.4, 0.4) + paren("(", 0.6, 0.4)
    # 20-29: precipitation, fog or thunderstorm in the past hour
    s[20] = past_hour(at(comma, 0.5, 0.5, 0.4))
    s[21] = past_hour(at(dot, 0.5, 0.5, 0.3))
    s[22] = past_hour(at(star, 0.5, 0.5, 0.4))
    s[23] = past_hour(stacked(dot, star))
    s[24] = past_hour(freezing(dot, 1))
    s[25] = past_hour(shower(at(dot, 0.5, 0.5, 0.4)))
    s[26] = past_hour(shower(at(star, 0.5, 0.5, 0.6)))
    s[27] = past_hour(shower(at(HAIL, 0.5, 0.5, 0.7)))
    s[28] = past_hour(fog(3))
    s[29] = past_hour(fit(THUNDER, 0.1, 0.05, 0.9, 0.95))
    # 30-39: duststorm, sandstorm, drifting and blowing snow
    for i, ch in enumerate("dsi"):
        s[30 + i] = duststorm(ch, False)
        s[33 + i] = duststorm(ch, True)
    s[36] = drifting(False, False)
    s[37] = drifting(False, True)
    s[38] = drifting(True, False)
    s[39] = drifting(True, True)
    # 40-49: fog at the time of observation
    s[40] = fit(fog(3), 0.22, 0.2, 0.78, 0.8) + paren("(", 0.05) + paren(")", 0.95)
    s[41] = fog(3, broken=(0, 1, 2))
    s[42] = fog_change("l", True)
    s[43] = fog_change("l", False)
    s[44] = fog_change(None, True)
    s[45] = fog_change(None, False)
    s[46] = fog_change("r", True)
    s[47] = fog_change("r", False)
    s[48] = fog(3, broken=(0,)) + line((0.4, 0.9), (0.5, 0.75), (0.6, 0.9))
    s[49] = fog(3) + line((0.4, 0.9), (0.5, 0.75), (0.6, 0.9))
    # 50-79: drizzle, rain and snow by the intensity layouts
    for base, elem, size in ((50, comma, 0.3), (60, dot, 0.27), (70, star, 0.28)):
        s[base + 0] = many(elem, "1", size * 1.2)
        s[base + 1] = many(elem, "2h", size)
        s[base + 2] = many(elem, "2v", size)
        s[base + 3] = many(elem, "3t", size)
        s[base + 4] = many(elem, "3v", size * 0.9)
        s[base + 5] = many(elem, "4d", size * 0.9)
    s[56] = freezing(comma, 1)
    s[57] = freezing(comma, 2)
    s[58] = stacked(comma, dot)
    s[59] = at(comma, 0.3, 0.72, 0.26) + at(comma, 0.7, 0.72, 0.26) + at(dot, 0.3, 0.28, 0.2) + at(dot, 0.7, 0.28, 0.2)
    s[66] = freezing(dot, 1)
    s[67] = freezing(dot, 2)
    s[68] = stacked(dot, star)
    s[69] = at(dot, 0.3, 0.72, 0.2) + at(dot, 0.7, 0.72, 0.2) + at(star, 0.3, 0.28, 0.28) + at(star, 0.7, 0.28, 0.28)
    s[76] = line((0.1, 0.5), (0.9, 0.5)) + line((0.2, 0.6), (0.1, 0.5), (0.2, 0.4)) + line((0.8, 0.6), (0.9, 0.5), (0.8, 0.4))
    s[77] = hollow_triangle() + line((0.1, 0.45), (0.9, 0.45))
    s[78] = at(star, 0.5, 0.5, 0.4) + line((0.05, 0.5), (0.25, 0.5)) + line((0.75, 0.5), (0.95, 0.5))
    s[79] = hollow_triangle() + at(dot, 0.5, 0.36, 0.14)
    # 80-90: showers
    s[80] = shower(at(dot, 0.5, 0.5, 0.4))
    s[81] = shower(many(dot, "2v", 0.3))
    s[82] = shower(many(dot, "3v", 0.26))
    s[83] = shower(stacked(dot, star))
    s[84] = shower(many(dot, "2h", 0.28) + at(star, 0.5, 0.2, 0.34))
    s[85] = shower(at(star, 0.5, 0.5, 0.6))
    s[86] = shower(many(star, "2v", 0.36))
    s[87] = shower(hollow_triangle())
    s[88] = shower(hollow_triangle() + line((0.1, 0.06), (0.9, 0.06)))
    s[89] = shower(at(HAIL, 0.5, 0.5, 0.8))
    s[90] = shower(fit(HAIL + line((-5.0, -2.0), (5.0, -2.0)), 0.1, 0.1, 0.9, 0.9))
    # 91-99: thunderstorm
    s[91] = thunder_past(at(dot, 0.5, 0.5, 0.4))
    s[92] = thunder_past(many(dot, "2v", 0.3))
    s[93] = thunder_past(at(star, 0.5, 0.5, 0.5))
    s[94] = thunder_past(many(star, "2v", 0.4))
    s[95] = thunder_now(many(dot, "2h", 0.3))
    s[96] = thunder_now(at(HAIL, 0.5, 0.5, 0.7))
    s[97] = thunder_now(many(dot, "2h", 0.3), heavy=True)
    s[98] = thunder_now(at(SAND, 0.5, 0.5, 0.7))
    s[99] = thunder_now(at(HAIL, 0.5, 0.5, 0.7), heavy=True)
    return [("ww%02d" % k, s[k]) for k in range(100)]


# ---- Clouds, past weather, tendency ----

def dome(cx, cy, r):
    return [("L", arc(cx, cy, r, 0, 180, 8) + [(cx + r, cy)])]


def cup(cx, cy, r):
    return [("L", arc(cx, cy, r, 180, 360, 8))]


def cloud_types():
    s = []
    base = line((0.1, 0.3), (0.9, 0.3))
    # low clouds
    s.append(("cl1", dome(0.5, 0.3, 0.3)))
    s.append(("cl2", dome(0.5, 0.25, 0.3) + [("L", [(0.35, 0.51)] + arc(0.5, 0.51, 0.15, 180, 0, 6)[1:-1] + [(0.65, 0.51)])]))
    s.append(("cl3", dome(0.5, 0.2, 0.3) + line((0.38, 0.48), (0.25, 0.8), (0.75, 0.8), (0.62, 0.48))))
    s.append(("cl4", base + [("L", arc(0.5, 0.45, 0.18, 180, 360, 6))] + line((0.5, 0.27), (0.5, 0.1))))
    s.append(("cl5", line((0.1, 0.4), (0.32, 0.4)) + [("L", arc(0.5, 0.4, 0.18, 180, 0, 6))] + line((0.68, 0.4), (0.9, 0.4))))
    s.append(("cl6", line((0.1, 0.5), (0.9, 0.5))))
    s.append(("cl7", line((0.05, 0.5), (0.3, 0.5)) + line((0.38, 0.5), (0.62, 0.5)) + line((0.7, 0.5), (0.95, 0.5))))
    s.append(("cl8", line((0.1, 0.25), (0.9, 0.25)) + dome(0.5, 0.45, 0.25)))
    s.append(("cl9", dome(0.5, 0.15, 0.3) + line((0.38, 0.42), (0.3, 0.85), (0.85, 0.85)) + line((0.62, 0.42), (0.55, 0.7), (0.85, 0.7))))
    # middle clouds
    s.append(("cm1", line((0.9, 0.3), (0.1, 0.3), (0.8, 0.75))))
    s.append(("cm2", line((0.9, 0.3), (0.1, 0.3), (0.8, 0.75)) + line((0.25, 0.3), (0.85, 0.64))))
    s.append(("cm3", cup(0.5, 0.55, 0.3)))
    s.append(("cm4", cup(0.5, 0.6, 0.28) + line((0.5, 0.32), (0.5, 0.05))))
    s.append(("cm5", cup(0.55, 0.6, 0.28) + line((0.05, 0.2), (0.27, 0.6))))
    s.append(("cm6", cup(0.5, 0.5, 0.3) + dome(0.5, 0.5, 0.12)))
    s.append(("cm7", cup(0.5, 0.72, 0.22) + cup(0.5, 0.38, 0.22)))
    s.append(("cm8", cup(0.5, 0.6, 0.3) + line((0.38, 0.32), (0.38, 0.8)) + line((0.62, 0.32), (0.62, 0.8))))
    s.append(("cm9", cup(0.5, 0.6, 0.3) + [("L", arc(0.5, 0.3, 0.15, 90, 450, 10))]))
    # high clouds
    hook = [("L", [(0.1, 0.4), (0.75, 0.4)] + arc(0.75, 0.55, 0.15, 270, 450, 6)[1:])]
    s.append(("ch1", hook))
    s.append(("ch2", hook + [("L", arc(0.25, 0.55, 0.15, 270, 90, 6))]))
    s.append(("ch3", line((0.1, 0.3), (0.9, 0.3)) + line((0.5, 0.3), (0.5, 0.75)) + line((0.3, 0.75), (0.7, 0.75))))
    s.append(("ch4", hook + line((0.1, 0.2), (0.6, 0.2))))
    s.append(("ch5", [("L", [(0.9, 0.3), (0.3, 0.3)] + arc(0.3, 0.5, 0.2, 270, 90, 6)[1:] + [(0.9, 0.7)])]))
    s.append(("ch6", [("L", [(0.9, 0.2), (0.3, 0.2)] + arc(0.3, 0.5, 0.3, 270, 90, 8)[1:] + [(0.9, 0.8)])]))
    s.append(("ch7", line((0.1, 0.3), (0.9, 0.3)) + [("L", arc(0.5, 0.3, 0.4, 180, 0, 8))]))
    s.append(("ch8", line((0.1, 0.3), (0.9, 0.3)) + [("L", arc(0.3, 0.3, 0.2, 180, 0, 6))]))
    s.append(("ch9", [("L", arc(0.3, 0.5, 0.15, 0, 330, 10))] + [("L", arc(0.7, 0.5, 0.15, 180, 510, 10))]))
    # past weather (codes 3-9)
    s.append(("pw3", fit(SAND, 0.25, 0.1, 0.75, 0.9) + arrow(0.1, 0.9, 0.5)))
    s.append(("pw4", fog(3)))
    s.append(("pw5", at(COMMA, 0.5, 0.5, 0.4)))
    s.append(("pw6", at(DOT, 0.5, 0.5, 0.3)))
    s.append(("pw7", at(STAR, 0.5, 0.5, 0.5)))
    s.append(("pw8", shower_triangle() + at(DOT, 0.5, 0.75, 0.3)))
    s.append(("pw9", fit(THUNDER, 0.15, 0.05, 0.85, 0.95)))
    # pressure tendency (code 0-8), drawn as the barograph trace
    trace = {
        0: [(0.1, 0.2), (0.5, 0.8), (0.9, 0.5)],
        1: [(0.1, 0.2), (0.5, 0.8), (0.9, 0.8)],
        2: [(0.1, 0.2), (0.9, 0.8)],
        3: [(0.1, 0.3), (0.45, 0.3), (0.9, 0.8)],
        4: [(0.1, 0.5), (0.9, 0.5)],
        5: [(0.1, 0.8), (0.5, 0.2), (0.9, 0.5)],
        6: [(0.1, 0.8), (0.5, 0.2), (0.9, 0.2)],
        7: [(0.1, 0.8), (0.9, 0.2)],
        8: [(0.1, 0.7), (0.45, 0.7), (0.9, 0.2)],
    }
    for k in range(9):
        s.append(("pt%d" % k, line(*trace[k])))
    return s


# ---- Writing and checking ----

def num(v):
    t = "%.3f" % v
    t = t.rstrip("0").rstrip(".")
    return "0" if t in ("", "-0") else t


def chunks(kind, pts):
    """A polyline of more than 20 points goes out as several groups that
    share their joining points; a fill must fit one group."""
    if len(pts) <= MAX_GROUP:
        return [(kind, pts)]
    if kind == "F":
        raise Misfit("a fill of %d points" % len(pts))
    out, i = [], 0
    while i < len(pts) - 1:
        out.append((kind, pts[i:i + MAX_GROUP]))
        i += MAX_GROUP - 1
    return out


def write_file(path, symbols):
    if len(symbols) > MAX_SYMBOLS:
        raise Misfit("%s: %d symbols, more than %d" % (path, len(symbols), MAX_SYMBOLS))
    names = [n for n, _ in symbols]
    for i, n in enumerate(names):
        if len(n) > MAX_NAME or not n or n[0] == "$":
            raise Misfit("%s: bad symbol name %r" % (path, n))
        for later in names[i + 1:]:
            if later.lower().startswith(n.lower()):
                raise Misfit("%s: %s hides the later %s" % (path, n, later))
    lines = []
    for name, groups in symbols:
        lines.append(name)
        for kind, pts in groups:
            for k, part in chunks(kind, pts):
                if len(part) > MAX_GROUP:
                    raise Misfit("%s: a group of %d points" % (name, len(part)))
                for x, y in part:
                    if not (-1e-9 <= x <= 1 + 1e-9 and -1e-9 <= y <= 1 + 1e-9):
                        raise Misfit("%s: point (%.3f, %.3f) outside the box" % (name, x, y))
                lines.append(" " + " ".join("%s,%s" % (num(x), num(y)) for x, y in part) + " " + k)
        lines.append("$")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "data"
    if not os.path.isfile(METEO):
        sys.exit("make_symbols: %s not found (install hershey-fonts-data)" % METEO)
    try:
        write_file(os.path.join(out, "wx.smb"), present_weather())
        write_file(os.path.join(out, "cloud.smb"), cloud_types())
    except Misfit as e:
        sys.exit("make_symbols: %s" % e)


if __name__ == "__main__":
    main()
