#!/usr/bin/env python3
"""Writes the WMO parameters of the GRIB edition 2 parameter table
grib2_var.lup, and the variable records their names stand for in
variable.lup, from the WMO code table 4.2 and the short names that Debian's
libeccodes-data ships (/usr/share/eccodes/definitions/grib2):

    python3 scripts/make_grib2_var.py data data

The first argument is the folder holding the tables as they are, the second
the folder the two tables are written to.  The rows and records written by
hand are kept as they stand, in their place (requests and saved grid files
rely on their names and codes): in grib2_var.lup every line above the
marker of the made rows, in variable.lup every record whose code is below
OWN_CODE_BASE.  The rest is made here:

- one row for each parameter of disciplines 0, 1, 2 and 10, categories 0-22
  and numbers 0-40 of the WMO table that ecCodes gives a short name (by
  discipline, category and number alone) and that no row of centre 0 holds
  yet: the name, the units in the table's notation ("kg m-2 s-1" as
  "kg/m^2/s") and the WMO long name;
- its name is ecCodes' short name, unless that name is already the
  variable table's name of the same quantity in the same units (then the
  row names that variable, as the edition 1 parameters and NCEP's local
  numbers of the quantity do), or does not fit (RENAMED);
- each new name gets a record of its own in variable.lup, coded as the
  grid reader codes a parameter no record names (OWN_CODE_BASE + discipline
  * 1000000 + category * 1000 + number): the code is made from the
  parameter, not handed out in turn, so it never moves when the tables
  grow, and grid files saved before the parameter had a name keep
  theirs."""
import os
import re
import sys

ECCODES = "/usr/share/eccodes/definitions/grib2"

# The WMO tables of version 30: ecCodes' newest (its boot.def's
# tablesVersionLatestOfficial), which it writes into every message it
# makes and reads unless a message names an older version.  The sample
# files still name version 4, whose tables lack 96 of the 357 parameters
# ecCodes names here (most of them hydrology, land surface and fire
# weather); the tables only ever add numbers and mend wording, so the
# newest one names the parameters of older messages as well.
TABLES_VERSION = 30
DISCIPLINES = (0, 1, 2, 10)
MAX_CATEGORY = 22
MAX_NUMBER = 40

# Code of a parameter no variable record named before; grid/zemgrd.h.
OWN_CODE_BASE = 1000000000

# Longest name, units and long name the readers keep: the variable table's
# abbreviation (9), the grid report's units (14) and the parameter table's
# long name (79); a record's description (49).
NAME_MAX = 9
UNITS_MAX = 14
LNAME_MAX = 79
DESC_MAX = 49

MARKER = "# WMO code table 4.2, version %d: made by scripts/make_grib2_var.py" % TABLES_VERSION

# Parameters whose short name cannot serve: ecCodes gives none ("~"), the
# same one to two parameters, one longer than NAME_MAX, or another
# parameter's.
RENAMED = {
    (0, 1, 21): "cond",         # condensate; "tcond" is the total condensate's
    (0, 6, 8): "cdcty",         # cloud type; "cdct" is the cloud top's
    (0, 6, 25): "cbhe",         # horizontal extent of cumulonimbus
    (0, 19, 20): "icip",        # icing (per cent)
    (0, 19, 21): "ictb",        # in-cloud turbulence
    (0, 19, 23): "sldp",        # supercooled large droplet probability
    (0, 20, 2): "massmr",       # mass_mixrat
    (0, 20, 6): "ddmflx",       # drydep_mflx
    (0, 20, 7): "wdmflx",       # wetdep_mflx
    (0, 20, 9): "wdmflxlsp",    # wetdep_mflx_lsp
    (0, 20, 10): "wdmflxcp",    # wetdep_mflx_cp
    (0, 20, 15): "ddvel",       # drydep_vel
    # ecCodes gives the humidity parameter's name and short name to the
    # soil moisture parameter and the other way round; the WMO table's
    # words (and NCEP's names) have humidity at 20
    (2, 0, 20): "rcq",
    (2, 0, 21): "rcsol",
}

# Long names that do not fit a variable record even without their closing
# remark, in fewer words.
SHORTENED = {
    (0, 3, 31): "Unbalanced component of log of surface pressure",
    (0, 18, 6): "Time-integr. air conc. of caesium pollutant",
    (0, 18, 7): "Time-integr. air conc. of iodine pollutant",
    (0, 18, 8): "Time-integr. air conc. of radioactive pollutant",
    (0, 20, 9): "Wet deposition by large-scale precip. mass flux",
    (0, 20, 10): "Wet deposition by convective precip. mass flux",
    (1, 1, 0): "Conditional per cent precip. amount fractile",
    (1, 1, 1): "Per cent precipitation in a sub-period",
    (1, 2, 10): "Shape factor of thermocline temperature profile",
}

# Unit words of the WMO table in the tables' spelling; a code table's
# values are codes, except the yes/no of code table 4.222, which NCEP's
# rows of the same parameters give as a fraction.
UNIT_WORDS = {
    "Code table 4.222": "fraction", "Proportion": "fraction", "Numeric": "-",
    "-": "-", "%": "%", "degree true": "deg", "Joule/m2": "J/m^2",
}


def die(text):
    sys.exit("make_grib2_var: " + text)


def concept(name):
    """Values of an ecCodes concept file keyed by discipline, category and
    number, for the entries that give no further key."""
    values = {}
    text = open(os.path.join(ECCODES, name), encoding="utf-8").read()
    for m in re.finditer(r"'([^']*)'\s*=\s*\{([^}]*)\}", text):
        keys = dict(re.findall(r"(\w+)\s*=\s*([^;\s]+)\s*;", m.group(2)))
        if set(keys) == {"discipline", "parameterCategory", "parameterNumber"}:
            key = tuple(int(keys[k]) for k in ("discipline", "parameterCategory", "parameterNumber"))
            values.setdefault(key, m.group(1))
    return values


def wmo_parameters():
    """(discipline, category, number) -> (long name, units text) of table 4.2."""
    params = {}
    for d in DISCIPLINES:
        for c in range(MAX_CATEGORY + 1):
            path = os.path.join(ECCODES, "tables", str(TABLES_VERSION), "4.2.%d.%d.table" % (d, c))
            if not os.path.exists(path):
                continue
            for line in open(path, encoding="utf-8"):
                if line.startswith("#") or not line.strip():
                    continue
                code, _, text = line.split(None, 2)
                if int(code) > MAX_NUMBER or text.strip() in ("Reserved", "Missing"):
                    continue
                m = re.fullmatch(r"(.*?)\s*\(([^()]*)\)", text.strip())
                if not m:
                    die("no units in %s: %s" % (path, line.strip()))
                # "forest service )": the blank is the table's slip
                params[(d, c, int(code))] = (re.sub(r"\s+\)", ")", m.group(1)), m.group(2))
    return params


def term(atom, power):
    """One unit with its power ("m", 2 -> "m^2")."""
    return atom if power == "1" else "%s^%s" % (atom, power)


def spelled_units(text):
    """A unit text of the WMO table in the tables' notation: one word,
    factors joined by '*', each negative power a '/' ("kg m-2 s-1" is
    "kg/m^2/s", "K m2 kg-1 s-1" "K*m^2/kg/s", "m2/3 s-1" "m^(2/3)/s")."""
    if text in UNIT_WORDS:
        return UNIT_WORDS[text]
    if text.startswith("Code table"):
        return "code"
    num, den = [], []
    for token in text.split():
        frac = re.fullmatch(r"([A-Za-z]+)(\d+)/(\d+)", token)
        if frac:
            num.append("%s^(%s/%s)" % frac.groups())
            continue
        parts = token.split("/")
        for i, part in enumerate(parts):
            if not part:
                continue
            m = re.fullmatch(r"([A-Za-z]+)(-?\d+)?", part)
            if not m:
                die("unit not understood: " + text)
            power = m.group(2) or "1"
            below = (i > 0) != power.startswith("-")
            (den if below else num).append(term(m.group(1), power.lstrip("-")))
    return "*".join(num) + "".join("/" + t for t in den)


def without_remark(text):
    """A long name without its closing remark in parentheses."""
    return re.sub(r"\s*\([^()]*\)$", "", text)


def fitted(text, limit):
    while len(text) > limit and without_remark(text) != text:
        text = without_remark(text)
    return text


def same_quantity(a, b):
    """Two long names of one quantity: alike but for case, hyphens and "of"."""
    def words(s):
        return [w for w in re.findall(r"[a-z0-9]+", s.lower()) if w != "of"]
    return words(a) == words(b)


def read_kept(data):
    """The hand-written lines of both tables and what they name."""
    grib_kept = []
    for line in open(os.path.join(data, "grib2_var.lup"), encoding="ascii"):
        if line.rstrip("\n") == MARKER:
            break
        grib_kept.append(line)
    rows = []
    for line in grib_kept:
        w = line.split(None, 6)
        if len(w) == 7 and not line.startswith("#"):
            rows.append((tuple(int(x) for x in w[:4]), w[4].lower(), w[5]))
    var_kept, records = [], {}
    for line in open(os.path.join(data, "variable.lup"), encoding="ascii"):
        w = line.split(None, 2)
        if len(w) == 3 and int(w[0].split(",")[0]) >= OWN_CODE_BASE:
            continue
        var_kept.append(line)
        if len(w) == 3:
            records.setdefault(w[1].lower(), w[2].strip())
    return grib_kept, rows, var_kept, records


def main():
    if len(sys.argv) != 3:
        die("usage: make_grib2_var.py FROM_DIR TO_DIR")
    grib_kept, rows, var_kept, records = read_kept(sys.argv[1])
    held = {key[1:] for key, _, _ in rows if key[0] == 0}
    names = {}   # variable name -> the units of every row naming it
    for _, name, units in rows:
        names.setdefault(name, set()).add(units)
    short = concept("shortName.def")

    made_rows, made_records, taken = [], [], set(records)
    for key, (lname, units_text) in sorted(wmo_parameters().items()):
        if key in held or key not in short:
            continue
        units = spelled_units(units_text)
        # the variable table's own name of the quantity, when it has one
        # in these units: by ecCodes' short name or by the long name
        name = next((abbr for abbr, desc in records.items()
                     if same_quantity(desc, lname) and names.get(abbr, {units}) == {units}), None)
        if name is None:
            name = RENAMED.get(key, short[key])
            if name.lower() in taken:
                die("%s of %d/%d/%d names another variable: give it a name in RENAMED" % ((name,) + key))
            if len(name) > NAME_MAX or not re.fullmatch(r"[a-z0-9_-]+", name) or name.isdigit():
                die("%s of %d/%d/%d cannot be a variable name: give it one in RENAMED" % ((name,) + key))
            taken.add(name.lower())
            desc = SHORTENED.get(key, fitted(lname, DESC_MAX))
            if len(desc) > DESC_MAX:
                die("%d/%d/%d: long name longer than %d characters: shorten it in SHORTENED" % (key + (DESC_MAX,)))
            code = OWN_CODE_BASE + key[0] * 1000000 + key[1] * 1000 + key[2]
            made_records.append("%d %s %s\n" % (code, name, desc))
        if len(units) > UNITS_MAX:
            die("%d/%d/%d: units %s longer than %d characters" % (key + (units, UNITS_MAX)))
        made_rows.append("%-3d %-3d %-3d %-3d %-7s %-10s %s\n" % ((0,) + key + (name, units, fitted(lname, LNAME_MAX))))

    with open(os.path.join(sys.argv[2], "grib2_var.lup"), "w", encoding="ascii") as out:
        out.writelines(grib_kept)
        out.write(MARKER + "\n")
        out.write("# (disciplines 0, 1, 2, 10, categories 0-22, numbers 0-40): the parameters\n"
                  "# ecCodes names that the rows above do not hold.  Edit the script, not them.\n")
        out.writelines(made_rows)
    with open(os.path.join(sys.argv[2], "variable.lup"), "w", encoding="ascii") as out:
        out.writelines(var_kept)
        out.writelines(made_records)


if __name__ == "__main__":
    main()
