#!/usr/bin/env python3
"""Writes the station database data/sao.cty from the public-domain station
list of Debian's weather-util-data package (stations.gz, NOAA-derived ICAO
stations) and the country and subdivision codes of Debian's iso-codes.

    python3 scripts/make_sao_cty.py > data/sao.cty

One station a line, ten blank-separated fields: name (blanks become '_',
at most 20 characters), state or province code ("--" when none), country
code, identifier, plot priority, latitude, longitude (degrees, west
negative), elevation (9999: not in the source), WMO number (99999: not in
the source) and a running station number.  Stations without a position
are left out."""
import gzip
import json
import re
import sys
import unicodedata

STATIONS = "/usr/share/weather-util/stations.gz"
ISO_COUNTRIES = "/usr/share/iso-codes/json/iso_3166-1.json"
ISO_SUBDIVISIONS = "/usr/share/iso-codes/json/iso_3166-2.json"

# Country names of the source that the ISO tables spell otherwise.
COUNTRY_ALIASES = {
    "united states": "US", "russia": "RU", "turkey": "TR", "korea, south": "KR",
    "korea, north": "KP", "serbia and montenegro": "RS", "swaziland": "SZ",
    "micronesia, federated states of": "FM", "congo, democratic republic of the": "CD",
    "congo, republic of the": "CG", "bahamas, the": "BS", "gambia, the": "GM",
    "netherlands antilles": "CW", "cote d'ivoire": "CI", "iran": "IR", "syria": "SY",
    "vietnam": "VN", "laos": "LA", "bolivia": "BO", "venezuela": "VE", "tanzania": "TZ",
    "moldova": "MD", "macedonia": "MK", "taiwan": "TW", "brunei": "BN",
    "cape verde": "CV", "czech republic": "CZ", "burma": "MM", "east timor": "TL",
}

# Province words of the source that are not ISO subdivision names.
STATE_ALIASES = {"ALTA": "AB", "PEI": "PE", "MAN": "MB", "SASK": "SK", "NFLD": "NL"}

# Words that say what kind of place a station is, not where it is; dropped
# so that the name keeps the town within its 20 characters.
NOISE_WORDS = {"international", "intl", "int'l", "airport", "aerodrome", "regional", "municipal"}

# Plot priority: the larger airports first when a map has little room.
PRIOR_INTERNATIONAL = 3
PRIOR_OTHER = 5

MISSING_ELEV = 9999
MISSING_WMO = 99999


def ascii_text(text):
    return unicodedata.normalize("NFKD", text).encode("ascii", "ignore").decode()


def load_countries():
    codes = {}
    for c in json.load(open(ISO_COUNTRIES))["3166-1"]:
        for key in ("name", "official_name", "common_name"):
            if key in c:
                codes[ascii_text(c[key]).lower()] = c["alpha_2"]
    codes.update(COUNTRY_ALIASES)
    return codes


def load_subdivisions():
    subs = {}
    for s in json.load(open(ISO_SUBDIVISIONS))["3166-2"]:
        country, _, code = s["code"].partition("-")
        if len(code) == 2:
            subs[(country, ascii_text(s["name"]).lower())] = code
    return subs


def read_stations():
    stations, cur = [], None
    with gzip.open(STATIONS, "rt", encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.match(r"\[(\w+)\]$", line)
            if m:
                cur = {"id": m.group(1).upper()}
                stations.append(cur)
            elif cur is not None and " = " in line:
                key, value = line.split(" = ", 1)
                cur[key] = value
    return stations


def country_of(parts, countries):
    """Country code and the number of trailing parts it took."""
    last = parts[-1]
    if re.fullmatch(r"[A-Z]{2}", last):
        return last, 1
    if len(parts) > 2:
        two = (parts[-2] + ", " + last).lower()
        if two in countries:
            return countries[two], 2
    return countries.get(ascii_text(last).lower(), "--"), 1


def state_of(word, country, subs):
    word = ascii_text(word.strip())
    if re.fullmatch(r"[A-Z]{2}", word):
        return word
    if word.upper() in STATE_ALIASES:
        return STATE_ALIASES[word.upper()]
    return subs.get((country, word.lower()), "--")


def station_name(text):
    text = ascii_text(text)
    text = re.sub(r"\([^)]*\)", " ", text)
    text = re.sub(r"\s*/\s*", "/", text)
    words = [w for w in text.split() if w.lower().strip(".") not in NOISE_WORDS]
    name = "_".join(words) if words else "_".join(text.split())
    return name[:20] or "unknown"


def main():
    countries, subs = load_countries(), load_subdivisions()
    out = sys.stdout
    num = 0
    for st in read_stations():
        loc = re.match(r"\(([-\d.]+), ([-\d.]+)\)", st.get("location", ""))
        desc = st.get("description", "")
        if not loc or desc.startswith("unknown station"):
            continue
        parts = [p.strip() for p in desc.split(", ")]
        country, taken = country_of(parts, countries)
        rest = parts[:-taken] if len(parts) > taken else parts
        state = "--"
        if len(rest) >= 3 and country in ("US", "CA"):
            state = state_of(rest[-1], country, subs)
        elif len(rest) == 2 and country in ("US", "CA"):
            state = state_of(rest[1], country, subs)
        lat = float(loc.group(1)) * 57.295779513082195
        lon = float(loc.group(2)) * 57.295779513082195
        big = re.search(r"\bint(ernational|'l|l)\b", desc, re.IGNORECASE)
        prior = PRIOR_INTERNATIONAL if big else PRIOR_OTHER
        num += 1
        out.write("%-20s %-2s %-2s %-9s %-4d %8.3f %9.3f %5d %5d %5d\n" % (
            station_name(rest[0]), state, country, st["id"], prior, lat, lon,
            MISSING_ELEV, MISSING_WMO, num))


if __name__ == "__main__":
    main()
