#!/usr/bin/env python3
"""The matplotlib side of bench/contour_fills: one filled contour plot
(contourf, levels 4880-5920 by 80) of the grid the library read (GRID:
float32 values, rows from the north, NX x NY), from the grid in memory
either to a closed PostScript file OUT ("ps") or with no output ("none":
the contour set computed and its artist made, nothing drawn or saved).
Prints the seconds the plot took; one plot a process, so that the
process's peak memory is that of one plot.
Usage: contour_fills.py GRID NX NY ps|none OUT"""
import sys
import time

import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

grid, nx, ny, mode, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
z = np.fromfile(grid, dtype=np.float32).reshape(ny, nx)[::-1]   # rows from the south
levels = np.arange(4880, 5921, 80)
x, y = np.arange(nx), np.arange(ny)

t0 = time.perf_counter()
fig = plt.figure(figsize=(11, 8.5))
ax = fig.add_axes([0.05, 0.05, 0.9, 0.9])
ax.contourf(x, y, z, levels=levels)
if mode == "ps":
    fig.savefig(out)
plt.close(fig)
print(f"{time.perf_counter() - t0:.4f}")
