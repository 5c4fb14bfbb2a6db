#!/usr/bin/env python3
"""The peer of bench_data_plots: matplotlib draws eta.grb's 24 h 500 hPa
plot of the benchmark to PostScript from a netCDF copy of the four fields
(cdo -f nc copy): the temperature in degrees C filled every 2 with a
colour bar, the heights in lines every 60 m with labels, and the winds as
barbs in knots on every third grid point, in grid-index space.  Prints the
median wall time of the drawing and saving, in seconds, over REPEAT runs
(the fields are read once with cdo, outside the timing).

Usage: python3 bench/data_plots.py FIELDS.nc OUT.ps [REPEAT]
Needs python3-matplotlib (scripts/deps.sh bench) and cdo.
"""
import subprocess
import sys
import time

import matplotlib

matplotlib.use("ps")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

NX, NY = 93, 65
KT = 1.943844


def field(nc, name):
    out = subprocess.run(["cdo", "-s", "outputf,%.6g,1", "-selname," + name, nc], check=True,
                         capture_output=True, text=True).stdout.split()
    return np.array(out, dtype=float).reshape(NY, NX)


def draw(t, z, u, v, out):
    fig, ax = plt.subplots(figsize=(11, 8.5))
    x, y = np.arange(NX), np.arange(NY)
    levels = np.arange(np.floor(t.min() / 2) * 2, t.max() + 2, 2)
    cf = ax.contourf(x, y, t, levels=levels, cmap="viridis")
    fig.colorbar(cf, ax=ax, orientation="horizontal")
    cs = ax.contour(x, y, z, levels=np.arange(np.floor(z.min() / 60) * 60, z.max() + 60, 60), colors="black")
    ax.clabel(cs, fmt="%d")
    s = slice(None, None, 3)
    ax.barbs(x[s], y[s], u[s, s] * KT, v[s, s] * KT, length=5)
    ax.set_xlim(0, NX - 1)
    ax.set_ylim(0, NY - 1)
    fig.savefig(out)
    plt.close(fig)


def main():
    nc, out = sys.argv[1:3]
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    t = field(nc, "t") - 273.15
    z = field(nc, "gh")
    u, v = field(nc, "u"), field(nc, "v")
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        draw(t, z, u, v, out)
        times.append(time.perf_counter() - t0)
    print("%.4f" % sorted(times)[len(times) // 2])


if __name__ == "__main__":
    main()
