#!/usr/bin/env python3
"""Writes the seeds of fuzz/corpus/grid_math: a function text, a command
line for the calculator and the bytes of an operand table (see
fuzz/grid_math_fuzz.cpp: a slot count, then per slot a kind byte and
either a palette index for a constant or the size, projection and
palette indices of a grid's values).

    python3 fuzz/make_grid_math_seeds.py
"""
import os

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "corpus", "grid_math")

# Palette indices of the target: 0 0, 1 1, 2 -1, 3 273.15, 4 5000, 5 -9999,
# 6 1e38, 7 -1e38, 8 0.5, 9 90, 10 1013.25, 11 2.  Projections: 0 latitude-
# longitude, 1 Lambert, 2 polar stereographic, 3 Mercator, 4 none.
def grid(nx, ny, proj, values, kind=2):
    vals = [values[i % len(values)] for i in range(nx * ny + 1)]
    return bytes([kind, nx - 1, ny - 1, proj] + vals)


def constant(index):
    return bytes([5, index])


def empty(with_constant=None):
    return bytes([11, with_constant]) if with_constant is not None else bytes([1])


def table(*slots):
    # slots after the output; the count byte says how many
    return bytes([len(slots) - 1]) + b"".join(slots)


def output(nx=3, ny=2, proj=2, values=(0,), kind=3):
    return grid(nx, ny, proj, list(values), kind)


seeds = {
    "add_constant": ("add", "a.grd add #2 = sum.grd",
                     table(output(), grid(3, 2, 2, [3, 5, 0, 1]), constant(11))),
    "div_by_zero": ("div", "a.grd div #0 = q.grd",
                    table(output(), grid(3, 2, 2, [1, 2]), grid(3, 2, 2, [0, 5]))),
    "sizes_differ": ("sub", "a.grd sub b.grd = d.grd",
                     table(output(), grid(3, 2, 2, [3]), grid(2, 3, 2, [4]))),
    "counted_max": ("max-t", "max a.grd a.grd = m.grd",
                    table(output(), grid(2, 2, 0, [5, 6]), constant(6), grid(2, 2, 0, [7]), constant(5))),
    "sqrt_log": ("sqrt", "log a.grd = l.grd", table(output(), grid(4, 1, 0, [2, 5, 0, 1]))),
    "pow_huge": ("pow", "pow a.grd #1e38 = p.grd", table(output(), grid(2, 2, 1, [6, 4]), constant(4))),
    "smooth_zero": ("smooth", "smooth a.grd #0 = s.grd", table(output(), grid(6, 6, 1, [3, 5]), constant(0))),
    "smooth_grid_weight": ("smooth", "smooth a.grd b.grd = s.grd",
                           table(output(), grid(3, 3, 2, [3]), grid(3, 3, 2, [1]))),
    "rvort_pole": ("rvort", "rvort a.grd a.grd = r.grd",
                   table(output(kind=7), grid(4, 3, 0, [1, 2, 5]), grid(4, 3, 0, [2, 3]))),
    "ugeos_equator": ("ugeos", "ugeos a.grd = u.grd", table(output(kind=2), grid(3, 5, 0, [4, 3]))),
    "grad_vector": ("grad", "grad a.grd a.grd = g.grd",
                    table(output(kind=2), output(kind=2), grid(3, 3, 1, [4, 0, 11]))),
    "grad_second_empty": ("grad-z", "grad a.grd = g.grd",
                          table(output(kind=8), output(kind=2), grid(3, 3, 1, [4]))),
    "vdiff_missing": ("vdiff", "vdiff a.grd b.grd a.grd = v.grd",
                      table(output(kind=2), output(kind=2), grid(2, 2, 2, [1]), grid(2, 2, 2, [5]),
                            grid(2, 2, 2, [3]), grid(2, 2, 2, [11]))),
    "thetae_alone": ("thetae", "thetae a.grd = e.grd", table(output(kind=2), grid(2, 2, 2, [3]))),
    "thetae_dewpoint": ("thetae", "thetae a.grd a.grd #850 = e.grd",
                        table(output(kind=2), grid(2, 2, 2, [3, 5]), grid(2, 2, 2, [3], kind=64 + 3))),
    "wchill_u_only": ("wchill", "wchill a.grd a.grd = w.grd",
                      table(output(kind=2), grid(2, 1, 2, [3]), grid(2, 1, 2, [11]))),
    "uq_level0": ("uq", "uq a.grd a.grd = q.grd",
                  table(output(kind=32 + 2), grid(4, 4, 1, [4, 9]), grid(4, 4, 1, [3, 8]))),
    "position_constant": ("lat", "lat a.grd = l.grd", table(output(), constant(9))),
    "empty_records": ("add", "add a.grd = x.grd", table(output(), empty(), empty(3))),
    "no_domain_constant": ("copy", "copy #3 = c.grd", table(output(kind=6), constant(3))),
    "ewdir_lambert": ("ewdir", "ewdir a.grd a.grd = e.grd",
                      table(output(kind=2), grid(3, 3, 1, [2, 1, 0]), grid(3, 3, 1, [1, 11]))),
    "unknown_name": ("averyverylongfunction-x", "nosuch a.grd = n.grd", table(output(), grid(1, 1, 2, [1]))),
    "calculator_forms": ("avg", "piece 2x1 a.grd a.grd = mos.grd", table(output(), grid(2, 2, 2, [1]))),
    "calculator_stats": ("min", "maxmin a.grd =", table(output(), grid(2, 2, 2, [1]))),
    "calculator_readout": ("copy", "val a.grd 1,1 ll=40,-100 id 40,-100", table(output(), grid(2, 2, 2, [1]))),
    "calculator_four": ("dot", "dot a.grd a.grd a.grd a.grd = d.grd",
                        table(output(), grid(1, 1, 2, [1]), grid(1, 1, 2, [1]), grid(1, 1, 2, [1]),
                              grid(1, 1, 2, [1]))),
    "calculator_cutoff": ("abs", "cutoff b.grd higher 252 0 = c.grd", table(output(), grid(1, 1, 2, [2]))),
    "calculator_files": ("sum", "avg a.grd b.grd a.grd missing.grd = a3.grd", table(output(), grid(1, 1, 2, [2]))),
    # an output name taken as given (".x" is "./x"): written in the working folder
    "dot_output_name": ("lat", "lat a.grd = .lgrd", b""),
    # outputs named by a folder's code: "%G+" is the file "+" in the grid
    # folder, "%D+" in the data folder, never a file beside either
    "path_code_output": ("lat", "lat a.grd = %G+", b""),
    "path_codes_output": ("lat", "lat %Ga.grd = %D%3Tx", b""),
}

os.makedirs(out, exist_ok=True)
for name, (func, command, recipe) in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(func.encode() + b"\n" + command.encode() + b"\n" + recipe)
