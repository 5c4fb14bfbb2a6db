#!/usr/bin/env python3
"""Byte-flipped grid files through dravik: each damaged product must end the
run with a status other than 0 and a message naming the file.

    python3 tests/grid/flip_products.py DRAVIK [FLIPS_PER_FILE] [WORKDIR] [JOBS]

For every source file (GRIB 1, GRIB 2, netCDF) it writes FLIPS_PER_FILE
copies (500 by default) with one byte changed, each chosen by a seeded
generator so that every run makes the same set, plus the file cut to 4
bytes, and runs dravik in batch mode at 40N 90W for the 120-hour forecast
on each.  It lists the copies whose run ended 0 although it printed a
warning that does not name the file, and those that ended by a signal or
ran past 60 s.  Exits 1 when there is any.
"""
import concurrent.futures
import os
import random
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCES = [
    os.path.join(ROOT, "tests/fixtures/model/gfs_11011012.grb"),
    "/usr/share/doc/python-grib-doc/examples/gfs.t12z.pgrbf120.2p5deg.grib2",
    os.path.join(ROOT, "tests/fixtures/cdf/gfs_foreign.nc"),
]


def flips(data, count, seed):
    rng = random.Random(seed)
    for k in range(count):
        at = rng.randrange(len(data))
        mask = rng.randrange(1, 256)
        out = bytearray(data)
        out[at] ^= mask
        yield "flip%03d_at%d_x%02x" % (k, at, mask), bytes(out)
    yield "cut4", data[:4]


def run(dravik, path, workdir):
    env = dict(os.environ, TZ="UTC", zemfile=os.path.join(ROOT, "data") + "/",
               ASAN_OPTIONS="detect_leaks=0")
    env.pop("DISPLAY", None)
    cmd = [dravik, "-ba", "-me", "out2", "-pl", "none", "-id", "40.0,-90.0", "-ft", "h120", path]
    try:
        p = subprocess.run(cmd, cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return None, ""
    return p.returncode, p.stderr.decode("latin-1")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    dravik = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    workdir = os.path.abspath(sys.argv[3] if len(sys.argv) > 3 else "flipped")
    os.makedirs(workdir, exist_ok=True)
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    cases = []
    for src in SOURCES:
        if not os.path.exists(src):
            print("skipped, not installed:", src)
            continue
        data = open(src, "rb").read()
        base = os.path.basename(src)
        for name, body in flips(data, count, base):
            path = os.path.join(workdir, base + "." + name)
            with open(path, "wb") as f:
                f.write(body)
            cases.append(path)
    bad = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for path, (status, err) in zip(cases, pool.map(lambda p: run(dravik, p, workdir), cases)):
            why = ""
            if status is None:
                why = "ran past 60 s"
            elif status < 0:
                why = "ended by signal %d" % -status
            elif status == 0 and err.strip() and os.path.basename(path) not in err:
                why = "status 0 after a message without the file's name"
            if why:
                bad += 1
                first = err.strip().splitlines()[:3]
                print("%s: %s: %s" % (path, why, " | ".join(first)), flush=True)
            else:
                os.remove(path)
    print("%d runs of concern" % bad)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
