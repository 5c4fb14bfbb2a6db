#!/usr/bin/python3
"""Independent check of the grid calculus and the thermodynamic grid
functions, written in numpy from their definitions apart from the library.
Fields come from ecCodes (grib_get_data, grib_get), their values taken
in single precision as a grid holds them; the results go to
standard output as "name v0 v1 ..." lines, the values in rows from the
northernmost, west to east, -9999 where a value cannot be formed.

Usage:
  math_check.py calculus FILE U V Z T [VALUES]   products (counted from 0)
        of the wind components, a height and a temperature at one level:
        dx, dy, lapl of z; rvort, avort, diverg, def1, def2 of u, v; adv
        of t by u, v; ugeos, vgeos of z; lat, lon; f (the Coriolis
        parameter)
  math_check.py thermo FILE T RH P [VALUES]      temperature and relative
        humidity at the pressure P (hPa): dewp, thetae, theta
VALUES, when given, is a file of the products' values as float32 in the
same order (rows from the north) that replace the decoded ones: a grid
reader's single-precision decoding may differ from ecCodes' in the last
place, which differences over a short spacing near the poles magnify.
Positions and spacings always come from ecCodes.

Distances are in units of 100 km (1.11195 per degree of latitude), so a
derivative of a wind in m/s is in 1e-5 s^-1, the unit of the Coriolis
parameter 14.584 sin(lat).  On latitude-longitude grids the x spacing is
1.11195 dx cos(lat) per row and a pole row (one within the rounding of
a stored latitude of the pole) has none; on map projections
the spacing is the grid length of the file.  Along the rows of a
latitude-longitude grid whose columns go round the circle (Ni steps make
360 degrees, or Ni - 1 with the first column repeated) the differences
are periodic (np.roll): the first and last columns are no edges.
"""
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "sounding"))
import independent_check as thermo  # noqa: E402  (formulas written from their definitions)

MISS = -9999.0
KM100_PER_DEG = 1.11195
TWO_OMEGA = 14.584


# ---- Reading fields with ecCodes ----

def grib_get(path, prod, keys):
    out = subprocess.run(["grib_get", "-w", "count=%d" % (prod + 1), "-p", ",".join(keys), path],
                         check=True, capture_output=True, text=True).stdout.split()
    return dict(zip(keys, out))


def field(path, prod):
    """Latitudes, longitudes and values of a product as (ny, nx) arrays,
    the first row the northernmost."""
    info = grib_get(path, prod, ["Ni", "Nj"])
    nx, ny = int(info["Ni"]), int(info["Nj"])
    text = subprocess.run(["grib_get_data", "-L", "%.8f %.8f", "-m", "-9999", "-w", "count=%d" % (prod + 1), path],
                          check=True, capture_output=True, text=True).stdout.splitlines()
    data = np.array([[float(w) for w in line.split()[:3]] for line in text[1:] if line.strip()])
    lat, lon, val = (data[:, k].reshape(ny, nx) for k in range(3))
    # the values as a reader of single-precision grids holds them
    val = val.astype(np.float32).astype(np.float64)
    if lat[0, 0] < lat[-1, 0]:   # stored from the south
        lat, lon, val = lat[::-1], lon[::-1], val[::-1]
    if grib_get(path, prod, ["gridType"])["gridType"] == "regular_ll" and ny > 1:
        # rows evenly spaced between the first and the last: an increment
        # kept to the millidegree (0.833 for 5/6 degree) puts the rows
        # between off by up to a tenth of a degree
        lat = np.linspace(lat[0, 0], lat[-1, 0], ny)[:, None] * np.ones((1, nx))
    return lat, lon, val


def pole_rows(row_lat, dlat):
    """The rows at a pole: within the rounding of a stored latitude of it.
    GRIB 1 keeps the millidegree (half of one off); a far pole derived
    from an increment kept to the microdegree is off by half a microdegree
    a step, over up to the 21600 steps of a 1/120 degree grid; yet no row
    a quarter of a step off is at it (cell centres lie half a step off)."""
    tol = min(0.5e-3 + 21600 * 0.5e-6, 0.25 * dlat)
    return np.abs(90 - np.abs(row_lat)) <= tol


def spacing(path, prod, lat):
    """x spacing per row (ny, 1), the y spacing, in 100 km, and the
    columns that go round the circle (0: the rows have edges); the rows
    without an x spacing (the poles) are NaN."""
    kind = grib_get(path, prod, ["gridType"])["gridType"]
    if kind == "regular_ll":
        # the spacings from the first and last points: a stored increment
        # may be rounded (or, with the first column repeated at 360 E, the
        # longitudes alone may not tell the span); a row spans the circle
        # when its steps come within half a step of 360 degrees
        g = grib_get(path, prod, ["longitudeOfFirstGridPointInDegrees", "longitudeOfLastGridPointInDegrees", "Ni",
                                  "jDirectionIncrementInDegrees"])
        ni = int(g["Ni"])
        lo1, lo2 = float(g["longitudeOfFirstGridPointInDegrees"]), float(g["longitudeOfLastGridPointInDegrees"])
        if lo2 <= lo1:
            lo2 += 360
        dlon = (lo2 - lo1) / (ni - 1)
        dlat = abs(lat[0, 0] - lat[-1, 0]) / (lat.shape[0] - 1) if lat.shape[0] > 1 else \
            float(g["jDirectionIncrementInDegrees"])
        turn = ni if abs(ni * dlon - 360) < 0.5 * dlon else ni - 1 if abs((ni - 1) * dlon - 360) < 0.5 * dlon else 0
        row_lat = lat[:, :1]
        sx = KM100_PER_DEG * dlon * np.cos(np.radians(row_lat))
        sx[pole_rows(row_lat, dlat)] = np.nan
        return sx, KM100_PER_DEG * dlat, turn
    g = grib_get(path, prod, ["DxInMetres", "DyInMetres"])
    ny = lat.shape[0]
    return np.full((ny, 1), float(g["DxInMetres"]) / 1e5), float(g["DyInMetres"]) / 1e5, 0


# ---- Differences ----

def neighbour(q, axis, d, turn):
    """The value d steps along an axis from each point (axis 1 eastward,
    axis 0 toward the rows after), NaN past an edge.  Along rows whose
    columns go round the circle (turn of them) np.roll takes the
    neighbours across the seam; a repeated last column is the first."""
    if axis == 1 and turn:
        ring = np.roll(q[:, :turn], -d, axis=1)
        return np.concatenate([ring, ring[:, :q.shape[1] - turn]], axis=1)
    out = np.full(q.shape, np.nan)
    n = q.shape[axis]
    src = [slice(None)] * 2
    dst = [slice(None)] * 2
    if d > 0:
        src[axis], dst[axis] = slice(d, n), slice(0, max(n - d, 0))
    else:
        src[axis], dst[axis] = slice(0, max(n + d, 0)), slice(-d, n)
    out[tuple(dst)] = q[tuple(src)]
    return out


def present(v):
    return ~np.isnan(v) & (v != MISS)


def first_diff(q, axis, step, turn=0):
    """Centred difference along an axis, one-sided where a neighbour is off
    the grid or missing, 0 where neither neighbour can be used: x (axis 1)
    grows eastward, y (axis 0) northward, toward the first row.  step: the
    spacing (a number or an array of the grid's shape)."""
    before = neighbour(q, axis, -1, turn)   # west, or north
    after = neighbour(q, axis, 1, turn)     # east, or south
    b_ok, a_ok = present(before), present(after)
    b = np.where(b_ok, before, q)
    a = np.where(a_ok, after, q)
    div = np.where(b_ok & a_ok, 2.0, 1.0) * step
    return (a - b) / div if axis == 1 else (b - a) / div


def second_diff(q, axis, step, turn=0):
    """Second difference along an axis: centred, or one-sided toward the
    side whose two points exist and are present; NaN where none can be
    formed.  Axis 0 runs along the rows (first row the north)."""
    b1, b2 = neighbour(q, axis, -1, turn), neighbour(q, axis, -2, turn)
    a1, a2 = neighbour(q, axis, 1, turn), neighbour(q, axis, 2, turn)
    after_bad, before_bad = ~present(a1), ~present(b1)
    toward_before = np.where(present(b1) & present(b2), q + b2 - 2 * b1, np.nan)
    toward_after = np.where(present(a1) & present(a2), q + a2 - 2 * a1, np.nan)
    out = np.where(after_bad, toward_before, np.where(before_bad, toward_after, b1 + a1 - 2 * q))
    return out / step ** 2


def finish(v, missing_mask):
    v = np.where(missing_mask | ~np.isfinite(v), MISS, v)
    return v


def fields(path, prods, values):
    """Latitudes, longitudes and the values of several products (each
    product decoded once; only the first when the values are given)."""
    decoded = {}
    for p in prods[:1] if values else prods:
        if p not in decoded:
            decoded[p] = field(path, p)
    lat, lon = decoded[prods[0]][0], decoded[prods[0]][1]
    if values:
        given = np.fromfile(values, dtype=np.float32).astype(np.float64)
        vals = list(given.reshape(len(prods), *lat.shape))
    else:
        vals = [decoded[p][2] for p in prods]
    return lat, lon, vals


def calculus(path, pu, pv, pz, pt, values=None):
    lat, lon, (u, v, z, t) = fields(path, (pu, pv, pz, pt), values)
    sx, sy, turn = spacing(path, pu, lat)
    pole = np.isnan(sx) | np.zeros(u.shape, bool)
    sxf = np.where(np.isnan(sx), 1.0, sx) * np.ones(u.shape)

    def dx(q):
        return first_diff(q, 1, sxf, turn)

    def dy(q):
        return first_diff(q, 0, sy)

    f = TWO_OMEGA * np.sin(np.radians(lat))
    mu, mv, mz, mt = (q == MISS for q in (u, v, z, t))
    uv = mu | mv
    rvort = dx(v) - dy(u)
    out = {
        "dx": finish(dx(z), mz | pole),
        "dy": finish(dy(z), mz),
        "lapl": finish(second_diff(z, 0, sy) + second_diff(z, 1, sxf, turn), mz | pole),
        "rvort": finish(rvort, uv | pole),
        "avort": finish(rvort + f, uv | pole),
        "diverg": finish(dx(u) + dy(v), uv | pole),
        "def1": finish(dx(u) - dy(v), uv | pole),
        "def2": finish(-(dy(u) + dx(v)), uv | pole),
        "adv": finish(-u * dx(t) - v * dy(t), uv | mt | pole),
        "ugeos": finish(-9.8 * dy(z) / np.where(f == 0, np.nan, f), mz),
        "vgeos": finish(9.8 * dx(z) / np.where(f == 0, np.nan, f), mz | pole),
        "lat": lat,
        "lon": np.where(lon > 180, lon - 360, lon),
        "f": f,
    }
    return out


# ---- Thermodynamics (K, hPa, %) ----

def dew_temp(t, rh):
    rh = min(max(rh, 2.0), 100.0)
    # never above the temperature: the inverse of the vapour curve is not exact
    return min(thermo.temp_vapor_pr(thermo.vapor_pr(t) * rh / 100), t)


def eq_pot_temp(t, td, p):
    pl = thermo.lcl_pres(t, td, p)
    return thermo.thetae_on_satad(thermo.lcl_temp(t, p, pl), pl)


def thermodynamics(path, pt, prh, p, values=None):
    _, _, (t, rh) = fields(path, (pt, prh), values)
    td = np.vectorize(dew_temp)(t, rh)
    return {
        "dewp": td,
        "thetae": np.vectorize(eq_pot_temp)(t, td, p),
        "theta": t * (1000.0 / p) ** 0.286,
    }


def main(argv):
    if len(argv) in (7, 8) and argv[1] == "calculus":
        out = calculus(argv[2], *(int(a) for a in argv[3:7]), *argv[7:])
    elif len(argv) in (6, 7) and argv[1] == "thermo":
        out = thermodynamics(argv[2], int(argv[3]), int(argv[4]), float(argv[5]), *argv[6:])
    else:
        sys.stderr.write(__doc__)
        return 2
    for name, v in out.items():
        print(name, " ".join("%.9g" % x for x in v.ravel()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
