#!/usr/bin/env python3
"""Writes the WMO parameters of the GRIB edition 2 parameter table
grib2_var.lup, and the variable records their names stand for in
variable.lup, from the WMO code table 4.2 and the short names that Debian's
libeccodes-data ships (/usr/share/eccodes/definitions):

    python3 scripts/make_grib2_var.py data data [DEFINITIONS]

The first argument is the folder holding the tables as they are, the second
the folder the two tables are written to, the third the definitions folder
to read (ecCodes' own when not given).  The rows and records written by
hand are kept as they stand, in their place (requests and saved grid files
rely on their names and codes): in grib2_var.lup every line above the
marker of the made rows, in variable.lup every record whose code is below
OWN_CODE_BASE.  The rest is made here:

- one row for every parameter of the WMO table that no row of centre 0
  holds yet: the name, the units in the tables' notation ("kg m-2 s-1" as
  "kg/m^2/s") and the WMO long name;
- its name is the variable table's name of the same quantity in the same
  units when one is there and no other parameter of the WMO table has it
  (as the edition 1 parameters and NCEP's local numbers of the quantity
  do); else ecCodes' short name (by discipline, category and number alone)
  unless it does not fit (RENAMED); else, where ecCodes gives none, a word
  made of the parameter's numbers ("d0c1n100"): the parameter's code
  selects it as well;
- each new name gets a record of its own in variable.lup, coded as the
  grid reader codes a parameter no record names (OWN_CODE_BASE + discipline
  * 1000000 + category * 1000 + number): the code is made from the
  parameter, not handed out in turn, so it never moves when the tables
  grow, and grid files saved before the parameter had a name keep theirs.

Nothing is written unless both tables are made whole: a definitions folder
without the table or the short names, or tables that cannot be read or
written, are refused with a message and status 1, the tables as they were.
Both are written to temporary files beside them and put in place together."""
import os
import re
import sys
import tempfile

DEFINITIONS = "/usr/share/eccodes/definitions"

# The WMO tables of version 30: ecCodes' newest (its boot.def's
# tablesVersionLatestOfficial), which it writes into every message it
# makes and reads unless a message names an older version.  The sample
# files still name version 4, whose tables lack many of the parameters
# here; the tables only ever add numbers and mend wording, so the newest
# one names the parameters of older messages as well.
TABLES_VERSION = 30

# Code of a parameter no variable record named before; grid/zemgrd.h.
OWN_CODE_BASE = 1000000000

# Longest name, units and long name the readers keep: the variable table's
# abbreviation (9), the grid report's units (14) and the parameter table's
# long name (79); a record's description (49).
NAME_MAX = 9
UNITS_MAX = 14
LNAME_MAX = 79
DESC_MAX = 49

# Records the variable table's reader keeps (geo/var_tool.cpp); a record
# past them would be dropped when read, and its parameter titled by a code.
RECORDS_MAX = 1999

# The label maker, whose limit of a title's description and units
# (TITLE_TEXT_MAX: a grid's title keeps them whole after a level text as
# long as "Surface ") every description made here keeps with its units.
LABEL_MAKER = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "geo", "var_tool.cpp"))

# The tables made, in the order they are put in place.
TABLES = ("grib2_var.lup", "variable.lup")

MARKER = "# WMO code table 4.2, version %d: made by scripts/make_grib2_var.py" % TABLES_VERSION
MARKER_START = "# WMO code table 4.2, version "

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
    (0, 20, 52): "volmr",       # vol_mixrat
    (10, 191, 0): "tseco",      # seconds before the reference time; "tsec" is 0/191/0's
    (20, 1, 0): "malcases",     # mal_cases_frac
    (20, 1, 1): "malprot",      # mal_prot_ratio
    (20, 1, 2): "malinoc",      # mal_innoc_rate
    (20, 1, 3): "malhbite",     # mal_hbite_rate
    (20, 1, 4): "malimmun",     # mal_immun_ratio
    (20, 1, 5): "malinfect",    # mal_infect_ratio
    (20, 1, 6): "malinf10",     # mal_infect_d10_ratio
    (20, 1, 7): "malhost",      # mal_host_ratio
    (20, 1, 8): "malvect",      # mal_vect_dens
    (20, 1, 9): "malhab",       # mal_hab_frac
    # ecCodes gives the humidity parameter's name and short name to the
    # soil moisture parameter and the other way round; the WMO table's
    # words (and NCEP's names) have humidity at 20
    (2, 0, 20): "rcq",
    (2, 0, 21): "rcsol",
}

# Long names that do not fit a variable record (nor, with their units, a
# title) even without their closing remarks and with shorter words, in
# fewer words.
SHORTENED = {
    (0, 1, 109): "Liquid water coating on hail, per volume of air",
    (0, 1, 110): "Liquid water coating on hail, per mass moist air",
    (0, 1, 111): "Liquid water coating on hail, per mass dry air",
    (0, 1, 112): "Liquid water on graupel, per volume of air",
    (0, 1, 113): "Liquid water on graupel, per mass of moist air",
    (0, 1, 114): "Liquid water on graupel, per mass of dry air",
    (0, 1, 115): "Liquid water coating on snow, per volume of air",
    (0, 1, 116): "Liquid water coating on snow, per mass moist air",
    (0, 1, 117): "Liquid water coating on snow, per mass dry air",
    (0, 3, 31): "Unbalanced component of log of surface pressure",
    (0, 4, 15): "Upward UV radiation from the Earth's surface",
    (0, 6, 29): "Number of cloud ice particles per mass of air",
    (0, 20, 69): "Col.-integr. in-cloud scav. by large-sc. precip.",
    (0, 20, 70): "Col.-integr. below-cloud scav., large-sc. precip.",
    (0, 20, 71): "Col.-integr. release, evap. large-scale precip.",
    (0, 20, 73): "Col.-integr. below-cloud scav. by conv. precip.",
    (0, 20, 74): "Col.-integr. release, evap. convective precip.",
    (1, 1, 0): "Conditional per cent precip. amount fractile",
    (1, 1, 1): "Per cent precipitation in a sub-period",
    (1, 2, 10): "Shape factor of thermocline temperature profile",
    (3, 1, 98): "Correlation of MPE rain rates, IR and microwave",
    (3, 1, 99): "Standard deviation of MPE rain rates, IR and MW",
    (3, 5, 5): "Estimated standard deviation of sea surface temp.",
    (10, 2, 10): "Zonal comp. of vert. integr. ice internal press.",
    (10, 2, 11): "Merid. comp. of vert. integr. ice internal press.",
    (10, 4, 12): "Shape factor of thermocline temperature profile",
    (20, 1, 2): "Plasmodium falciparum entomological inoc. rate",
}

# Words a long name too long for its record is written with, each the
# word's first letters, tried in this order until the name fits: the
# commonest long words of the table first.
ABBREVIATIONS = (
    ("integrated", "integr."), ("temperature", "temp."), ("precipitation", "precip."),
    ("parameterization", "param."), ("parameterized", "param."), ("component", "comp."),
    ("radiation", "rad."), ("concentration", "conc."), ("coefficient", "coeff."),
    ("equivalent", "equiv."), ("divergence", "div."), ("column", "col."),
    ("specific", "spec."), ("tendency", "tend."), ("vertically", "vert."),
    ("horizontal", "horiz."), ("meridional", "merid."), ("convective", "conv."),
    ("deviation", "dev."), ("probability", "prob."), ("maximum", "max."),
    ("minimum", "min."), ("direction", "dir."), ("velocity", "vel."),
    ("moisture", "moist."), ("deposition", "depos."), ("distribution", "distr."),
    ("diffusion", "diff."), ("frequency", "freq."), ("partition", "part."),
    ("significant", "signif."), ("scavenging", "scav."), ("evaporating", "evap."),
    ("evaporation", "evap."), ("large-scale", "large-sc."), ("reflectivity", "refl."),
    ("fraction", "frac."), ("effective", "eff."), ("standard", "stand."),
    ("northward", "north."), ("eastward", "east."), ("atmosphere", "atm."),
    ("condensate", "cond."), ("mixing", "mix."), ("surface", "surf."),
    ("potential", "pot."), ("dissipation", "dissip."), ("production", "prod."),
    ("destruction", "destr."), ("relaxation", "relax."), ("correction", "corr."),
    ("salinity", "salin."), ("absorption", "absorp."), ("encountering", "enc."),
    ("conditions", "cond."), ("instrument", "instr."), ("pressure", "press."),
    ("internal", "int."), ("vector", "vect."), ("reproductive", "reprod."),
    ("conductance", "conduct."), ("parameter", "param."), ("liquid", "liq."),
    ("content", "cont."), ("unbalanced", "unbal."), ("available", "avail."),
    ("droplets", "drop."), ("density", "dens."), ("chemical", "chem."),
    ("kinematic", "kinem."), ("emission", "emiss."), ("amplitude", "ampl."),
    ("function", "func."), ("envelope", "env."), ("thermocline", "thermocl."),
    ("attenuation", "atten."), ("estimated", "est."), ("correlation", "corr."),
    ("concentration", "conc."), ("time-integrated", "time-integr."),
)

# Unit words of the WMO table in the tables' spelling; a code table's
# values are codes, except the yes/no of code table 4.222, which NCEP's
# rows of the same parameters give as a fraction.
UNIT_WORDS = {
    "Code table 4.222": "fraction", "Proportion": "fraction", "Fraction": "fraction",
    "fraction": "fraction", "Numeric": "-", "numeric": "-", "-": "-", "%": "%",
    "degree true": "deg", "deg": "deg", "deg N": "deg", "deg E": "deg",
    "Joule/m2": "J/m^2", "CCITT IA5": "CCITTIA5", "pH": "pH",
    "Bites per day per person": "/d/person", "Person m-2": "person/m^2",
    "Number m-2": "/m^2", "(m2 s sr eV)-1": "/m^2/s/sr/eV", "(m2 s sr )-1": "/m^2/s/sr",
    "(m2 s sr)-1": "/m^2/s/sr",
    # per energy per nucleon: without its '^', that the units fit a grid's 14
    # characters
    "(m2 s sr eV/nuc)-1": "nuc/m2/s/sr/eV",
}

# Parameters whose table line gives no units: optical thicknesses and the
# Angstrom coefficient are numbers.
NO_UNITS = {(3, 1, 20), (3, 1, 21), (3, 1, 22), (3, 1, 23)}


class Refused(Exception):
    """What stops the tables being made; the message says why."""


def die(text):
    raise Refused(text)


def definitions_file(defs, *parts):
    return os.path.join(defs, "grib2", *parts)


def concept(defs, name):
    """Values of an ecCodes concept file keyed by discipline, category and
    number, for the entries that give no further key."""
    path = definitions_file(defs, name)
    values = {}
    try:
        text = open(path, encoding="utf-8").read()
    except (OSError, UnicodeError) as e:
        die("cannot read ecCodes' %s: %s" % (name, e))
    for m in re.finditer(r"'([^']*)'\s*=\s*\{([^}]*)\}", text):
        keys = dict(re.findall(r"(\w+)\s*=\s*([^;\s]+)\s*;", m.group(2)))
        if set(keys) == {"discipline", "parameterCategory", "parameterNumber"}:
            try:
                key = tuple(int(keys[k]) for k in ("discipline", "parameterCategory", "parameterNumber"))
            except ValueError:
                die("%s: not a parameter's numbers: %s" % (path, m.group(0)))
            values.setdefault(key, m.group(1))
    if not values:
        die("%s names no parameter" % path)
    return values


def table_line(path, line):
    """(number, long name, units text) of a line of table 4.2, or None for
    a comment, a blank, a reserved or the missing number."""
    if line.startswith("#") or not line.strip():
        return None
    words = line.split(None, 2)
    if len(words) < 3 or not words[0].isdigit():
        die("%s: not a parameter: %s" % (path, line.strip()))
    text = words[2].strip()
    if text in ("Reserved", "Missing"):
        return None
    # units in parentheses, in their own too ("((m2 s sr)-1)")
    m = re.fullmatch(r"(.*?)\s*\(((?:[^()]|\([^()]*\))*)\)", text)
    if not m or (m.group(2).startswith("(") and m.group(2) not in UNIT_WORDS):
        m = re.fullmatch(r"(.*?)\s*\(([^()]*)\)", text)
    if not m:
        return int(words[0]), text, None
    # "forest service )": the blank is the table's slip
    return int(words[0]), re.sub(r"\s+\)", ")", m.group(1)), m.group(2)


def wmo_parameters(defs):
    """(discipline, category, number) -> (long name, units text) of every
    parameter of table 4.2."""
    folder = definitions_file(defs, "tables", str(TABLES_VERSION))
    try:
        files = sorted(f for f in os.listdir(folder) if re.fullmatch(r"4\.2\.\d+\.\d+\.table", f))
    except OSError as e:
        die("no WMO code tables of version %d: %s" % (TABLES_VERSION, e))
    params = {}
    for name in files:
        d, c = (int(x) for x in name.split(".")[2:4])
        path = os.path.join(folder, name)
        try:
            lines = open(path, encoding="utf-8").readlines()
        except (OSError, UnicodeError) as e:
            die("cannot read %s: %s" % (path, e))
        for line in lines:
            got = table_line(path, line)
            if got is None:
                continue
            number, lname, units = got
            if units is None:
                if (d, c, number) not in NO_UNITS:
                    die("no units in %s: %s" % (path, line.strip()))
                units = "Numeric"
            params[(d, c, number)] = (lname, units)
    if not params:
        die("no parameter in the WMO code table 4.2 in %s" % folder)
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


def abbreviated(text, long_word, short_word):
    """text with every whole word long_word written short_word, its first
    letter's case kept."""
    def short(m):
        return (short_word[0].upper() if m.group(0)[0].isupper() else short_word[0]) + short_word[1:]
    return re.sub(r"(?<!\w)%s(?!\w)" % re.escape(long_word), short, text, flags=re.IGNORECASE)


def described(key, lname, limit):
    """The description of a parameter's record: its words in SHORTENED, or
    its long name without closing remarks, then with shorter words, until
    it fits."""
    if key in SHORTENED:
        return SHORTENED[key]
    text = fitted(lname, limit)
    for long_word, short_word in ABBREVIATIONS:
        if len(text) <= limit:
            break
        text = abbreviated(text, long_word, short_word)
    return text


def quantity(name):
    """The words of a long name that tell its quantity: two names of one
    quantity are alike but for case, hyphens and "of"."""
    return tuple(w for w in re.findall(r"[a-z0-9]+", name.lower()) if w != "of")


def read_lines(path):
    try:
        return open(path, encoding="ascii").readlines()
    except (OSError, UnicodeError) as e:
        die("cannot read %s: %s" % (path, e))


def read_kept(data):
    """The hand-written lines of both tables and what they name: the kept
    lines of each, the rows (key, name, units) and the records (name ->
    code, description)."""
    grib_path = os.path.join(data, "grib2_var.lup")
    grib_kept, marked = [], False
    for line in read_lines(grib_path):
        if line.startswith(MARKER_START):
            marked = True
            break
        grib_kept.append(line)
    if not marked:
        die("%s: no line begins \"%s\": the made rows cannot be told from the written ones"
            % (grib_path, MARKER_START))
    rows = []
    for line in grib_kept:
        w = line.split(None, 6)
        if line.startswith("#") or not w:
            continue
        if len(w) != 7 or not all(x.isdigit() for x in w[:4]):
            die("%s: not a row: %s" % (grib_path, line.strip()))
        rows.append((tuple(int(x) for x in w[:4]), w[4].lower(), w[5]))
    var_path = os.path.join(data, "variable.lup")
    var_kept, records = [], {}
    for line in read_lines(var_path):
        w = line.split(None, 2)
        if len(w) == 3:
            codes = w[0].split(",")
            if not all(re.fullmatch(r"-?\d+", x) for x in codes):
                die("%s: not a record: %s" % (var_path, line.strip()))
            if int(codes[0]) >= OWN_CODE_BASE:
                continue
            records.setdefault(w[1].lower(), (int(codes[0]), w[2].strip()))
        var_kept.append(line)
    return grib_kept, rows, var_kept, records


def title_text_max():
    """The label maker's TITLE_TEXT_MAX, read where the code defines it."""
    try:
        text = open(LABEL_MAKER, encoding="utf-8").read()
    except (OSError, UnicodeError) as e:
        die("cannot read the label maker: %s" % e)
    m = re.search(r"^constexpr size_t TITLE_TEXT_MAX = (\d+);$", text, re.M)
    if not m:
        die("%s defines no TITLE_TEXT_MAX" % LABEL_MAKER)
    return int(m.group(1))


def own_word(key):
    """The name of a parameter ecCodes gives no short name: its numbers."""
    return "d%dc%dn%d" % key


def make(data, defs):
    """The lines of both tables: (grib2_var.lup, variable.lup)."""
    grib_kept, rows, var_kept, records = read_kept(data)
    held = {key[1:] for key, _, _ in rows if key[0] == 0}
    names = {}   # variable name -> the units of every row naming it
    for _, name, units in rows:
        names.setdefault(name, set()).add(units)
    # a code one WMO parameter has is no other's, under any of its names
    wmo_coded = {records[name][0] for key, name, _ in rows if key[0] == 0 and name in records}
    quantities = [(abbr, code, quantity(desc)) for abbr, (code, desc) in records.items()]
    short = concept(defs, "shortName.def")
    title_max = title_text_max()

    made_rows, made_records, taken = [], [], set(records)
    for key, (lname, units_text) in sorted(wmo_parameters(defs).items()):
        if key in held:
            continue
        units = spelled_units(units_text)
        if len(units) > UNITS_MAX:
            die("%d/%d/%d: units %s longer than %d characters" % (key + (units, UNITS_MAX)))
        # the variable table's own name of the quantity, when it has one
        # in these units that no other WMO parameter has
        what = quantity(lname)
        name = next((abbr for abbr, code, words in quantities
                     if words == what and names.get(abbr, {units}) == {units} and code not in wmo_coded), None)
        if name is None:
            name = RENAMED.get(key, short.get(key, "~"))
            if name == "~":
                name = own_word(key)
            if name.lower() in taken:
                die("%s of %d/%d/%d names another variable: give it a name in RENAMED" % ((name,) + key))
            if len(name) > NAME_MAX or not re.fullmatch(r"[a-z0-9_-]+", name) or name.isdigit():
                die("%s of %d/%d/%d cannot be a variable name: give it one in RENAMED" % ((name,) + key))
            taken.add(name.lower())
            room = min(DESC_MAX, title_max - len(" (%s)" % units))
            desc = described(key, lname, room)
            if len(desc) > room:
                die("%d/%d/%d: long name longer than %d characters: shorten it in SHORTENED"
                    % (key + (room,)))
            code = OWN_CODE_BASE + key[0] * 1000000 + key[1] * 1000 + key[2]
            made_records.append("%d %s %s\n" % (code, name, desc))
        else:
            code = records[name][0]
        wmo_coded.add(code)
        made_rows.append("%-3d %-3d %-3d %-3d %-7s %-10s %s\n" % ((0,) + key + (name, units, fitted(lname, LNAME_MAX))))

    count = sum(1 for line in var_kept if line.split()) + len(made_records)
    if count > RECORDS_MAX:
        die("variable.lup would hold %d records; its reader keeps %d" % (count, RECORDS_MAX))
    grib = grib_kept + [MARKER + "\n",
                        "# (every parameter of the table): the parameters the rows above do not\n"
                        "# hold.  Edit the script, not them.\n"] + made_rows
    return "".join(grib), "".join(var_kept + made_records)


def writable(path):
    """Why a table cannot be put at path, or None."""
    if os.path.lexists(path) and not os.path.isfile(path):
        return "%s is not a file" % path
    if os.path.exists(path) and not os.access(path, os.W_OK):
        return "%s is not writable" % path
    return None


def put_together(folder, texts):
    """Writes every (name, text) to a temporary file in folder, then
    renames them all into place; when a rename fails, the tables already
    renamed are put back as they were."""
    temps = []
    try:
        for name, text in texts:
            fd, temp = tempfile.mkstemp(prefix="." + name + ".", dir=folder)
            temps.append(temp)
            with os.fdopen(fd, "w", encoding="ascii") as out:
                out.write(text)
            target = os.path.join(folder, name)
            os.chmod(temp, os.stat(target).st_mode & 0o7777 if os.path.exists(target) else 0o644)
    except (OSError, UnicodeError) as e:
        for temp in temps:
            os.unlink(temp)
        die("cannot write the tables in %s: %s" % (folder, e))
    done = []
    try:
        for (name, _), temp in zip(texts, temps):
            target = os.path.join(folder, name)
            old = open(target, "rb").read() if os.path.exists(target) else None
            os.replace(temp, target)
            done.append((target, old))
    except OSError as e:
        for target, old in done:
            if old is None:
                os.unlink(target)
            else:
                with open(target, "wb") as out:
                    out.write(old)
        for temp in temps[len(done):]:
            os.unlink(temp)
        die("cannot put the tables in place in %s: %s" % (folder, e))


def main():
    if len(sys.argv) not in (3, 4):
        die("usage: make_grib2_var.py FROM_DIR TO_DIR [DEFINITIONS_DIR]")
    defs = sys.argv[3] if len(sys.argv) == 4 else DEFINITIONS
    # an output that cannot be written is refused before the work
    if not os.path.isdir(sys.argv[2]):
        die("cannot write the tables in %s: not a folder" % sys.argv[2])
    for name in TABLES:
        why = writable(os.path.join(sys.argv[2], name))
        if why:
            die(why)
    grib, variables = make(sys.argv[1], defs)
    put_together(sys.argv[2], list(zip(TABLES, (grib, variables))))


if __name__ == "__main__":
    try:
        main()
    except Refused as e:
        sys.exit("make_grib2_var: %s" % e)
