#!/usr/bin/python3
"""Independent check of the sounding computations, written from their
formulas in numpy (double precision) apart from the library: condensation
level, CAPE, CIN, LFC and EL of the 100 hPa mixed-layer parcel, lifted
index, Showalter index, K index, total totals, SWEAT and precipitable
water of a sounding file ("p h t td dir spd" lines, '#' comments).

Usage: independent_check.py file.snd...  writes file.expected beside each
file, "name value" lines, which the parcel tests compare with the library.
"""
import sys

import numpy as np

MISS = -9999.0
KELVIN = 273.15


# ---- Formulas (temperatures K, pressures hPa, mixing ratios g/kg) ----

def vapor_pr(t):
    if t < 0:
        return MISS
    if t < 100:
        return 0.0
    log_e = (23.832241 - 5.02808 * np.log10(t) - 1.3816e-7 * 10 ** (11.344 - 0.0303998 * t)
             + 8.132801e-3 * 10 ** (3.49149 - 1302.8844 / t) - 2949.076 / t)
    return 10 ** log_e


def temp_vapor_pr(e):
    if e <= 0:
        return 0.0
    return 10 ** (0.0498646455 * np.log10(e) + 2.4082965) - 7.08475 + 38.9114 * (e ** 0.0915 - 1.2035) ** 2


def mix_ratio(t, p):
    if t == MISS or p == MISS:
        return MISS
    if t <= 0 or p <= 0:
        return 0.0
    e = t if t <= 100 else vapor_pr(t)
    return 622 * e / (p - e)


def spec_hum(t, p):
    e = t if t <= 100 else vapor_pr(t)
    return 622 * e / p


def pot_temp(t, p):
    return t * (1000 / p) ** 0.286


def temp_on_dryad(theta, p):
    return theta * (p / 1000) ** 0.286


def temp_on_mixrat(w, p):
    if w <= 0 or p <= 0:
        return 0.0
    return temp_vapor_pr(w * p / (622 + w))


def thetae_on_satad(t, p):
    return t * (1000 / p) ** 0.286 / np.exp(-2.6518986 * mix_ratio(t, p) / t)


def temp_on_satad(pot, p):
    t, step = 253.16, 120.0
    for _ in range(12):
        diff = pot * np.exp(-2.6518986 * mix_ratio(t, p) / t) - pot_temp(t, p)
        if diff * diff < 2e-5:
            break
        step /= 2
        t += step if diff > 0 else -step
    return t


def lcl_pres(ts, tds, ps):
    w, theta, p = mix_ratio(tds, ps), pot_temp(ts, ps), ps
    diff = temp_on_mixrat(w, p) - temp_on_dryad(theta, p)
    for _ in range(8):
        if diff * diff <= 1e-4:
            break
        p = p * 2 ** (0.02 * diff)
        diff = temp_on_mixrat(w, p) - temp_on_dryad(theta, p)
    return p


def lcl_temp(ts, ps, pl):
    return temp_on_dryad(pot_temp(ts, ps), pl)


def wind_uv(d, s):
    r = np.radians(d)
    return -s * np.sin(r), -s * np.cos(r)


# ---- The sounding and its interpolation in minus ln p ----

class Sounding:
    def __init__(self, rows):
        self.p, self.h, self.t, self.td, self.dir, self.spd = (np.array(c, dtype=float) for c in zip(*rows))
        self.x = -np.log(self.p)

    def at(self, p):
        """Every member at pressure p: linear in -ln p between the levels
        around it, the first level itself within a factor e^0.01 below it,
        nothing below that or above the top; directions the short way."""
        x = -np.log(p)
        if x < self.x[0] - 0.01:
            return None
        if x < self.x[0]:
            return dict(p=self.p[0], h=self.h[0], t=self.t[0], td=self.td[0], dir=self.dir[0], spd=self.spd[0])
        i = int(np.searchsorted(self.x, x, side="left"))
        if i == 0:
            i = 1
        out = dict(p=p)
        for name in ("h", "t", "td", "dir", "spd"):
            col = getattr(self, name)
            if i >= len(self.x):
                out[name] = col[-1] if x == self.x[-1] else MISS
                continue
            if x == self.x[i - 1]:
                out[name] = col[i - 1]
                continue
            f = (x - self.x[i - 1]) / (self.x[i] - self.x[i - 1])
            a, d = col[i - 1], col[i] - col[i - 1]
            if name == "dir" and d > 180:
                v = a + (d - 360) * f
                out[name] = v + 360 if v < 0 else v
            elif name == "dir" and d < -180:
                v = a + (d + 360) * f
                out[name] = v - 360 if v > 360 else v
            else:
                out[name] = a + d * f
        return out

    def index_above(self, p):
        """Index of the first level from 1 up at or above pressure p."""
        x = -np.log(p)
        if x < self.x[0]:
            return 0
        i = 1
        while i < len(self.x) and self.x[i] < x:
            i += 1
        return i


def walk(snd, pb, pt):
    """Pressures of the layer walk from pb to pt: the ends and the levels between."""
    b, s = snd.index_above(pb), snd.index_above(pt)
    pts = [pb] + [snd.p[k] for k in range(b, s) if not (k == b and snd.p[k] == pb)]
    if pt != pts[-1]:
        pts.append(pt)
    return pts


def layer_mean(snd, pb, pt, quantity):
    pts = walk(snd, pb, pt)
    vals = [quantity(snd.at(p)) for p in pts]
    num = den = 0.0
    for a, c, va, vc in zip(pts, pts[1:], vals, vals[1:]):
        w = np.log(a / c)
        num += (va + vc) * w
        den += w
    return num / (2 * den)


# ---- Parcel ----

def start_parcel(snd, p0, thick):
    env = snd.at(p0)
    t, td = env["t"] + KELVIN, env["td"] + KELVIN
    if thick > 0:
        theta = layer_mean(snd, p0, p0 - thick, lambda l: pot_temp(l["t"] + KELVIN, l["p"]))
        w = layer_mean(snd, p0, p0 - thick, lambda l: mix_ratio(l["td"] + KELVIN, l["p"]))
        t, td = temp_on_dryad(theta, env["p"]), temp_on_mixrat(w, env["p"])
    plcl = lcl_pres(t, td, env["p"])
    return env, t, td, plcl, lcl_temp(t, env["p"], plcl)


def energy(tp1, tp2, e1, e2):
    te = (e1["t"] + e2["t"]) / 2
    return (e2["h"] - e1["h"]) * ((tp1 + tp2) / 2 - te) * 9.8 / (te + KELVIN)


def parcel(snd, p0, thick):
    env, t, td, plcl, tlcl = start_parcel(snd, p0, thick)
    theta_p = pot_temp(tlcl, plcl)
    bplus = bminus = 0.0
    e1, tp1 = env, t - KELVIN
    if plcl < env["p"]:
        for p in walk(snd, env["p"], plcl)[1:]:
            e2 = snd.at(p)
            tp2 = temp_on_dryad(theta_p, p) - KELVIN
            e = energy(tp1, tp2, e1, e2)
            if e > 0:
                bplus += e
            else:
                bminus -= e
            e1, tp1 = e2, tp2
    satad = thetae_on_satad(tlcl, plcl)
    lfc, el, state, positive, neg = -1.0, MISS, 0, False, 0.0
    p = plcl - 10
    step = 1
    while p > snd.p[-1]:
        e2 = snd.at(p)
        tp2 = temp_on_satad(satad, p) - KELVIN
        e = energy(tp1, tp2, e1, e2)
        mid = (e1["p"] + p) / 2
        if e >= 0 and state == 0:
            lfc, state = mid, 1
        if e < 0 and state == 0:
            bminus -= e
        if e > 0:
            bplus += e
            positive = True
        if e < 0 and state > 0:
            neg -= e
            # the top of each positive layer: the highest one's is the EL
            if positive:
                el, state = mid, 2
            positive = False
        e1, tp1 = e2, tp2
        step += 1
        p = plcl - 10 * step
    if positive:
        # still warmer than the environment at the top: no EL in the data
        el = MISS
    if lfc == -1:
        # no free convection: no CAPE, and the inhibition is "none" (-1)
        bplus, bminus = 0.0, -1.0
    return dict(plcl=plcl, cape=bplus, cin=bminus, lfc=lfc, el=el)


def lifted_index(snd, p0, thick, ptop):
    env, t, td, plcl, tlcl = start_parcel(snd, p0, thick)
    top = snd.at(ptop)
    if top["p"] > plcl:
        tp = temp_on_dryad(pot_temp(t, env["p"]), top["p"])
    else:
        tp = temp_on_satad(thetae_on_satad(tlcl, plcl), top["p"])
    return top["t"] - (tp - KELVIN)


# ---- Fixed-level indices and precipitable water ----

def indices(snd):
    l850, l700, l500 = snd.at(850), snd.at(700), snd.at(500)
    tt = l850["t"] + l850["td"] - 2 * l500["t"]
    k = l850["td"] + l850["t"] - l500["t"] - (l700["t"] - l700["td"])
    sweat = 12 * l850["td"] if l850["td"] > 0 else 0.0
    if tt > 49:
        sweat += 20 * (tt - 49)
    sweat += 2 * l850["spd"] + l500["spd"]
    turn = l500["dir"] - l850["dir"]
    if (135 <= l850["dir"] <= 250 and 210 <= l500["dir"] <= 310 and turn > 0
            and l850["spd"] >= 15 and l500["spd"] >= 15):
        sweat += 125 * (0.2 + np.sin(np.radians(turn)))
    return dict(tt=tt, k=k, sweat=sweat)


def precip_water(snd):
    q = [spec_hum(td + KELVIN, p) for td, p in zip(snd.td, snd.p)]
    return sum((snd.p[i] - snd.p[i + 1]) * ((q[i] + q[i + 1]) / 2000) / 2.4892 for i in range(len(q) - 1))


def main(files):
    for name in files:
        rows = [tuple(float(v) for v in line.split()) for line in open(name)
                if line.strip() and not line.startswith("#")]
        snd = Sounding(rows)
        ps = snd.p[0]
        out = parcel(snd, ps, 100)
        out["li"] = lifted_index(snd, ps, 100, 500)
        out["si"] = lifted_index(snd, 850, 0, 500)
        out.update(indices(snd))
        out["pw"] = precip_water(snd)
        with open(name.rsplit(".", 1)[0] + ".expected", "w") as f:
            f.write("# from independent_check.py; mixed-layer parcel of 100 hPa at the first level\n")
            for key in ("plcl", "cape", "cin", "lfc", "el", "li", "si", "k", "tt", "sweat", "pw"):
                f.write("%s %.6f\n" % (key, out[key]))


if __name__ == "__main__":
    main(sys.argv[1:])
