#!/usr/bin/python3
"""The peer of bench/grid_math.cpp's in-memory part: relative vorticity,
divergence and advection of temperature over every level at once with
vectorised numpy, the same centred and one-sided differences, pole rows
and missing values as the grid calculus.

Usage: grid_math_numpy.py FILE LEVELS NY NX CLAT DX DY RUNS
FILE holds LEVELS x 3 x NY x NX float32 values (u, v, t per level, rows
from the north) on a latitude-longitude grid centred at CLAT with spacings
DX, DY in degrees.  Prints the best time in seconds of RUNS runs and the
sum of the results' present values.
"""
import sys
import time

import numpy as np

MISS = -9999.0
KM100_PER_DEG = 1.11195


def diff(q, axis, inv1, inv2):
    """Centred difference along axis (-1 eastward, -2 northward), one-sided
    beside the edge or a missing neighbour."""
    lo = np.empty_like(q)
    hi = np.empty_like(q)
    lo_ok = np.ones(q.shape, bool)
    hi_ok = np.ones(q.shape, bool)
    if axis == -1:
        lo[..., 1:], lo[..., :1] = q[..., :-1], q[..., :1]
        hi[..., :-1], hi[..., -1:] = q[..., 1:], q[..., -1:]
        lo_ok[..., 0] = False
        hi_ok[..., -1] = False
    else:
        lo[..., 1:, :], lo[..., :1, :] = q[..., :-1, :], q[..., :1, :]
        hi[..., :-1, :], hi[..., -1:, :] = q[..., 1:, :], q[..., -1:, :]
        lo_ok[..., 0, :] = False
        hi_ok[..., -1, :] = False
    lo_ok &= lo != MISS
    hi_ok &= hi != MISS
    a = np.where(lo_ok, lo, q)
    b = np.where(hi_ok, hi, q)
    d = (b - a) * np.where(lo_ok & hi_ok, inv2, inv1)
    return d if axis == -1 else -d   # y grows toward the first row


def run(u, v, t, ix1, ix2, iy1, iy2, pole):
    ux, vx, tx = (diff(q, -1, ix1, ix2) for q in (u, v, t))
    uy, vy, ty = (diff(q, -2, iy1, iy2) for q in (u, v, t))
    bad = (u == MISS) | (v == MISS) | pole
    rvort = np.where(bad, MISS, vx - uy)
    diverg = np.where(bad, MISS, ux + vy)
    adv = np.where(bad | (t == MISS), MISS, -u * tx - v * ty)
    return rvort, diverg, adv


def main(argv):
    if len(argv) != 9:
        sys.stderr.write(__doc__)
        return 2
    path, levels, ny, nx = argv[1], int(argv[2]), int(argv[3]), int(argv[4])
    clat, dx, dy, runs = float(argv[5]), float(argv[6]), float(argv[7]), int(argv[8])
    data = np.fromfile(path, dtype=np.float32).reshape(levels, 3, ny, nx)
    u, v, t = (np.ascontiguousarray(data[:, k]) for k in range(3))
    lat = clat + dy * ((ny - 1) / 2 - np.arange(ny))
    sx = KM100_PER_DEG * dx * np.cos(np.radians(lat))
    pole = (np.abs(lat) == 90)[:, None]
    sx = np.where(pole[:, 0], 1.0, sx)[:, None]
    ix1, ix2 = (1 / sx).astype(np.float32), (0.5 / sx).astype(np.float32)
    sy = KM100_PER_DEG * dy
    iy1, iy2 = np.float32(1 / sy), np.float32(0.5 / sy)
    best = 1e30
    for _ in range(runs):
        t0 = time.perf_counter()
        out = run(u, v, t, ix1, ix2, iy1, iy2, pole)
        best = min(best, time.perf_counter() - t0)
    total = sum(float(o[o != MISS].sum()) for o in out)
    print("%.6f %.6g" % (best, total))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
