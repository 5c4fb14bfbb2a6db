#!/usr/bin/env python3
"""Makes the three map databases of data/ from Debian's r-cran-rnaturalearthdata
(Natural Earth 1:50m vectors, public domain):

  cont.map     binary: every piece of the 50m coastline as it stands;
  country.map  text:   the land borders, the edges shared by two country
                       polygons, each once, chained along the rings;
  zem.map      binary: North America in detail: the outlines of the states
                       and provinces of the USA and Canada (coasts, Great
                       Lakes, borders, state lines), each edge once, and the
                       edges of every other country ring with a point in
                       5-85 N, 180-40 W except those shared with the USA or
                       Canada; edges along the 180 degree meridian (polygon
                       cuts) are dropped.

A segment is a header (point count, maximum and minimum latitude and
longitude, byte offset of the segment) and its points, latitude first; a
header with count 0 ends the file.  Binary files are big-endian (2-byte
count, 4-byte floats, 4-byte offset); the text file has one header or point
a line.

Usage: python3 scripts/make_maps.py [OUTDIR]      (default: data/)
Needs Rscript with the packages sp and rnaturalearthdata (scripts/deps.sh maps).
The output is the same byte for byte on every run.
"""
import os
import struct
import subprocess
import sys
import tempfile

R_DUMP = r'''
suppressMessages(library(sp))
suppressMessages(library(rnaturalearthdata))
out <- commandArgs(TRUE)[1]
dump_lines <- function(sp, file) {
  con <- file(file, "w")
  for (f in seq_along(sp@lines)) for (p in seq_along(sp@lines[[f]]@Lines)) {
    xy <- sp@lines[[f]]@Lines[[p]]@coords
    writeLines(sprintf("P %d %d", f, p), con)
    writeLines(sprintf("%.6f %.6f", xy[, 1], xy[, 2]), con)
  }
  close(con)
}
dump_polys <- function(sp, file) {
  con <- file(file, "w")
  admin <- as.character(sp@data$admin)
  for (f in seq_along(sp@polygons)) for (p in seq_along(sp@polygons[[f]]@Polygons)) {
    xy <- sp@polygons[[f]]@Polygons[[p]]@coords
    writeLines(sprintf("P %d %d %s", f, p, admin[f]), con)
    writeLines(sprintf("%.6f %.6f", xy[, 1], xy[, 2]), con)
  }
  close(con)
}
dump_lines(coastline50, file.path(out, "coastline50.txt"))
dump_polys(countries50, file.path(out, "countries50.txt"))
dump_polys(states50, file.path(out, "states50.txt"))
writeLines(as.character(packageVersion("rnaturalearthdata")), file.path(out, "version.txt"))
'''

USA_CAN = ("United States of America", "Canada")


def read_pieces(path):
    """[(admin, [(lat, lon), ...]), ...] in the order R wrote them."""
    pieces = []
    with open(path) as f:
        for line in f:
            if line.startswith("P "):
                parts = line.rstrip("\n").split(" ", 3)
                pieces.append((parts[3] if len(parts) > 3 else "", []))
            else:
                lon, lat = line.split()
                pieces[-1][1].append((float(lat), float(lon)))
    return pieces


def edge_key(a, b):
    return (a, b) if a <= b else (b, a)


def chain(rings, take, done=None):
    """Walks the rings in order and chains the edges that take() accepts
    (each once, also across calls sharing done) into pieces of
    consecutive points."""
    done = set() if done is None else done
    pieces = []
    for pts in rings:
        cur = None
        for a, b in zip(pts, pts[1:]):
            k = edge_key(a, b)
            if a == b:             # a repeated point is no edge
                continue
            if k in done or not take(k):
                cur = None
                continue
            done.add(k)
            if cur is None or cur[-1] != a:
                cur = [a]
                pieces.append(cur)
            cur.append(b)
    return pieces


def count_edges(rings):
    counts = {}
    for pts in rings:
        for a, b in zip(pts, pts[1:]):
            k = edge_key(a, b)
            counts[k] = counts.get(k, 0) + 1
    return counts


def bounds(pts):
    lats = [p[0] for p in pts]
    lons = [p[1] for p in pts]
    return max(lats), min(lats), max(lons), min(lons)


def write_binary(path, pieces):
    out = bytearray()
    for pts in pieces:
        mxa, mna, mxo, mno = bounds(pts)
        out += struct.pack(">H4fi", len(pts), mxa, mna, mxo, mno, len(out))
        for lat, lon in pts:
            out += struct.pack(">2f", lat, lon)
    out += struct.pack(">H4fi", 0, 0, 0, 0, 0, len(out))
    with open(path, "wb") as f:
        f.write(out)


def write_text(path, pieces):
    lines = []
    offset = 0
    for pts in pieces:
        mxa, mna, mxo, mno = bounds(pts)
        head = "%d %.4f %.4f %.4f %.4f %d\n" % (len(pts), mxa, mna, mxo, mno, offset)
        body = "".join("%.4f %.4f\n" % p for p in pts)
        lines.append(head + body)
        offset += len(head) + len(body)
    lines.append("0 0 0 0 0 %d\n" % offset)
    with open(path, "w") as f:
        f.write("".join(lines))


def report(name, pieces):
    npts = sum(len(p) for p in pieces)
    print("%-12s %6d pieces %7d points %7d edges" % (name, len(pieces), npts, npts - len(pieces)))


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data")
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["Rscript", "-e", R_DUMP, tmp], check=True)
        coast = read_pieces(os.path.join(tmp, "coastline50.txt"))
        countries = read_pieces(os.path.join(tmp, "countries50.txt"))
        states = read_pieces(os.path.join(tmp, "states50.txt"))
        with open(os.path.join(tmp, "version.txt")) as f:
            version = f.read().strip()
    print("rnaturalearthdata", version)

    cont = [pts for _, pts in coast]
    write_binary(os.path.join(outdir, "cont.map"), cont)
    report("cont.map", cont)

    rings = [pts for _, pts in countries]
    shared = count_edges(rings)
    country = chain(rings, lambda k: shared[k] >= 2)
    write_text(os.path.join(outdir, "country.map"), country)
    report("country.map", country)

    na_states = [pts for admin, pts in states if admin in USA_CAN]
    usa_can = count_edges([pts for admin, pts in countries if admin in USA_CAN])

    def near_america(pts):
        return any(5 <= lat <= 85 and -180 <= lon <= -40 for lat, lon in pts)

    others = [pts for admin, pts in countries if admin not in USA_CAN and near_america(pts)]

    def on_cut(k):
        # both ends on the meridian, to within 0.001 degree: Natural Earth
        # cuts Chukotka at -180 and at -179.999951
        return abs(k[0][1]) > 179.999 and abs(k[1][1]) > 179.999

    done = set()
    zem = chain(na_states, lambda k: not on_cut(k), done)
    zem += chain(others, lambda k: not on_cut(k) and k not in usa_can, done)
    write_binary(os.path.join(outdir, "zem.map"), zem)
    report("zem.map", zem)


if __name__ == "__main__":
    main()
