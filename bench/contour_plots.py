#!/usr/bin/env python3
"""The matplotlib side of bench/contour_plots: the grid the library read
(GRID: float32 values, rows from the north, NX x NY) contoured with the
same levels as lines (contour) and fills (contourf), each from the grid in
memory to a closed PostScript file, ROUNDS times (default 5).  Prints the
median, fastest and slowest seconds of the lines, then of the fills.
Usage: contour_plots.py GRID NX NY OUTDIR [ROUNDS]"""
import statistics
import sys
import time

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

grid, nx, ny, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
rounds = int(sys.argv[5]) if len(sys.argv) > 5 else 5
z = np.fromfile(grid, dtype=np.float32).reshape(ny, nx)[::-1]   # rows from the south
levels = np.arange(4880, 5921, 80)
x, y = np.arange(nx), np.arange(ny)

def spread(draw, name):
    times = []
    for _ in range(rounds):
        t0 = time.perf_counter()
        fig = plt.figure(figsize=(11, 8.5))
        ax = fig.add_axes([0.05, 0.05, 0.9, 0.9])
        draw(ax)
        fig.savefig(f"{out}/{name}.ps")
        plt.close(fig)
        times.append(time.perf_counter() - t0)
    return f"{statistics.median(times):.4f} {min(times):.4f} {max(times):.4f}"

lines = spread(lambda ax: ax.contour(x, y, z, levels=levels, colors="k", linewidths=0.5), "mpl_lines")
fills = spread(lambda ax: ax.contourf(x, y, z, levels=levels), "mpl_fills")
print(lines, fills)
