#!/usr/bin/env python3
"""Writes the built seeds of fuzz/corpus/grib1: small edition 1 products
with thinned rows, pole rows, grid 50 rows, a bit map and a Lambert grid,
and damaged forms of the latitude-longitude example (cut, bad lengths, no
end marker).  The other seeds there are copies of small fixtures.

    python3 fuzz/make_grib1_seeds.py
"""
import os

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "corpus", "grib1")


def be(v, n):
    return v.to_bytes(n, "big")


def pdb(grid=255, flag=0x80, length=28, param=11, ltype=100, d=0):
    b = be(length, 3) + bytes([2, 7, 89, grid, flag, param, ltype, 1, 244, 10, 5, 24, 0, 0, 1, 0, 0, 0])
    b += be(0, 2) + bytes([0, 21, 0]) + be(d if d >= 0 else 0x8000 | -d, 2)
    return (b + bytes(max(length - len(b), 0)))[:length]


def latlon(nx, ny, pv=255, nv=0, tail=b""):
    b = bytes([nv, pv, 0]) + be(nx, 2) + be(ny, 2) + be(60000, 3) + be(0, 3) + b"\x80"
    b += be(56000, 3) + be(6000, 3) + be(2000, 2) + be(2000, 2) + b"\x00" + bytes(4)
    return be(3 + len(b) + len(tail), 3) + b + tail


def bds(values, bits=8, e=0, flag=0):
    acc, held, packed = 0, 0, bytearray()
    for v in values:
        acc = (acc << bits) | (v & ((1 << bits) - 1))
        held += bits
        while held >= 8:
            packed.append((acc >> (held - 8)) & 0xFF)
            held -= 8
    if held:
        packed.append((acc << (8 - held)) & 0xFF)
    if (11 + len(packed)) % 2:
        packed.append(0)
    return be(11 + len(packed), 3) + bytes([flag]) + be(e, 2) + b"\x42\x64\x00\x00" + bytes([bits]) + bytes(packed)


def product(body):
    return b"GRIB" + be(8 + len(body) + 4, 3) + b"\x01" + body + b"7777"


rows = [4, 7, 1, 0]
thinned = product(pdb() + latlon(0xFFFF, 4, pv=33, tail=b"".join(be(n, 2) for n in rows)) + bds(list(range(12))))
vertical = product(pdb() + latlon(4, 3, pv=33, nv=3, tail=bytes(12)) + bds(list(range(12))))
pole21 = product(pdb(grid=21, flag=0) + bds([i % 4096 for i in range(36 * 37 + 1)], bits=12))
grid50 = product(pdb(grid=50, flag=0) + bds(list(range(1000)), bits=10))
bitmap = product(pdb(flag=0xC0) + latlon(4, 3) + be(8, 3) + b"\x04\x00\x00\xB7\x30" + bds(list(range(7))))
base = open(os.path.join(out, "latlon"), "rb").read()
seeds = {
    "built_thinned": thinned,
    "built_vertical": vertical,
    "built_pole21": pole21,
    "built_grid50": grid50,
    "built_bitmap": bitmap,
    "cut_50": base[:50],
    "cut_100": base[:100],
    "cut_600": base[:600],
    "length_0": base[:4] + be(0, 3) + base[7:],
    "length_7": base[:4] + be(7, 3) + base[7:],
    "length_huge": base[:4] + be(2000001, 3) + base[7:],
    "no_end": base[:-4],
    "pdb_10": product(pdb(length=10) + latlon(4, 3) + bds(list(range(12)))),
    "pdb_451": product(pdb(length=451) + latlon(4, 3) + bds(list(range(12)))),
    "gds_10": product(pdb() + be(10, 3) + bytes(7) + bds(list(range(12)))),
    "bits_32": product(pdb() + latlon(4, 3) + bds(list(range(12)), bits=32)),
    "scale_max": product(pdb(d=-32767) + latlon(4, 3) + bds(list(range(12)), e=32767)),
}
for name, blob in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(blob)
