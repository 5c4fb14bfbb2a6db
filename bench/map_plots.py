#!/usr/bin/env python3
"""The peer of bench_map_plots: matplotlib draws the global GFS 500 hPa map
of the benchmark to PostScript: the pieces of cont.map and country.map as one
LineCollection, 30-degree latitude/longitude lines, and the winds as quiver
arrows or as streamplot streamlines (density 2).  Prints the best wall time of
the drawing and saving, in seconds, over REPEAT runs (the data are read once,
outside the timing).

Usage: python3 bench/map_plots.py arrows|streamlines GFS_GRIB2 DATA_DIR OUT.ps [REPEAT]
Needs python3-matplotlib (scripts/deps.sh bench) and grib_get_data.
"""
import struct
import subprocess
import sys
import time

import matplotlib

matplotlib.use("ps")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.collections import LineCollection  # noqa: E402

CLON = 178.75   # the grid's centre longitude: x = longitude - CLON, folded


def binary_pieces(path):
    b = open(path, "rb").read()
    at, out = 0, []
    while at + 22 <= len(b):
        n, = struct.unpack_from(">H", b, at)
        at += 22
        if n == 0:
            break
        pts = np.frombuffer(b, dtype=">f4", count=2 * n, offset=at).reshape(n, 2)
        at += 8 * n
        out.append(pts[:, ::-1].astype(float))   # lon, lat
    return out


def text_pieces(path):
    words = open(path).read().split()
    at, out = 0, []
    while at + 6 <= len(words):
        n = int(words[at])
        at += 6
        if n == 0:
            break
        pts = np.array(words[at:at + 2 * n], dtype=float).reshape(n, 2)
        at += 2 * n
        out.append(pts[:, ::-1])
    return out


def to_plot(pieces):
    """Longitudes relative to the centre, pieces split where they wrap."""
    segs = []
    for p in pieces:
        x = (p[:, 0] - CLON + 180) % 360 - 180
        cut = np.where(np.abs(np.diff(x)) > 20)[0] + 1
        for s in np.split(np.column_stack([x, p[:, 1]]), cut):
            if len(s) >= 2:
                segs.append(s)
    return segs


def winds(grib):
    def values(count):
        out = subprocess.run(["grib_get_data", "-w", "count=%d" % count, grib], check=True,
                             capture_output=True, text=True).stdout.split("\n", 1)[1]
        return np.array(out.split(), dtype=float).reshape(-1, 3)[:, 2].reshape(73, 144)

    # rows from the north: flipped so that rows count up from the south
    return values(104)[::-1], values(105)[::-1]


def draw(kind, segs, u, v, out):
    fig, ax = plt.subplots(figsize=(11, 8.5))
    ax.add_collection(LineCollection(segs, colors="red", linewidths=0.5))
    for lat in range(-60, 90, 30):
        ax.axhline(lat, color="magenta", linestyle="--", linewidth=0.5)
    for lon in range(-150, 181, 30):
        ax.axvline(lon, color="magenta", linestyle="--", linewidth=0.5)
    x = np.arange(144) * 2.5 - CLON
    y = np.arange(73) * 2.5 - 90
    if kind == "arrows":
        ax.quiver(x, y, u, v)
    else:
        ax.streamplot(x, y, u, v, density=2)
    ax.set_xlim(x[0], x[-1])
    ax.set_ylim(-90, 90)
    fig.savefig(out)
    plt.close(fig)


def main():
    kind, grib, data, out = sys.argv[1:5]
    repeat = int(sys.argv[5]) if len(sys.argv) > 5 else 3
    segs = to_plot(binary_pieces(data + "/cont.map") + text_pieces(data + "/country.map"))
    u, v = winds(grib)
    best = None
    for _ in range(repeat):
        t0 = time.perf_counter()
        draw(kind, segs, u, v, out)
        t = time.perf_counter() - t0
        best = t if best is None or t < best else best
    print("%.4f" % best)


if __name__ == "__main__":
    main()
