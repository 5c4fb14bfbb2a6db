/* grib1.cpp - GRIB edition 0/1 products: the product definition block into
 * the report's codes (parameter and unit tables, ensemble codes), the grid
 * description into its domain (predefined grids, thinned rows), the bit map
 * and the simple-packed data into the report's value array.
 * State: the product in hand (grid number, decimal scale, row order, pole
 * rows, ensemble codes, row table, bit map), one product at a time. */
#include "grd_seam.h"
#include "grib_labels.h"

#include <algorithm>
#include <cfloat>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr M_type DEBUG_DUMP = 0x80000000;   /* octet dumps, grid and data traces */
constexpr M_type DEBUG_PDB  = 0x40000000;   /* product definition traces */
/* Octets of a product definition block kept; the decoder reads octets up
 * to 55, a longer block's tail is read and dropped. */
constexpr long PDB_KEEP = 900;
/* Largest grid side decoded; larger grids cannot be decoded. */
constexpr int MAX_SIDE = 2000;
/* A grid description or bit map longer than this is damage, not a grid. */
constexpr long MAX_BLOCK = 1L << 22;

/* ---- the product in hand (set by GRIB_PDB, read by the later blocks) ---- */

/* Grid number of the product (PDB octet 7). */
int grid_id = 0;
/* Flag octet 8 of the product definition: 0x80 grid description, 0x40 bit map. */
int pdb_flag = 0;
/* Level type of the product, for the screen limit of its data. */
int pdb_ltype = MISSING;
/* Parameter table version of the product (PDB octet 4): whose local
 * parameters centre 98's numbers above 128 are. */
int pdb_table = MISSING;
/* 10 to the power -D (edition 1), 1 otherwise. */
double dscale = 1.0;
/* Row order: 1 rows south to north, -1 north to south (grid description). */
int ydir = 1;
/* 1 when the grid has pole rows; lat is the latitude of its first row. */
int pole = 0;
double lat = 0.0;
/* Ensemble state of the product (centre 7, sub-centre 2); ens cleared per product. */
GribEns ens = {0, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING};
/* The probability product titled last (by GRIB_set_var, of either
 * edition): its code and the limit the code is keyed by; MISSING both
 * for any other product. */
struct ProbTitled {
    int code;
    float limit;
};
ProbTitled prob_titled = {MISSING, MISSING};

/* Thinned grid: the points of each row, as the grid description lists them. */
bool thin = false;
std::vector<int> thin_rows;
/* Bit map of the product (one bit a point of the block, 1 present). */
std::vector<unsigned char> bitmap;
/* Edition and octets of the product definition, for a header test. */
std::vector<unsigned char> pdb_key;

/* A product that contradicts itself (damage, not a form this module does
 * not decode): the file's reader names it and passes it over, or outside
 * a file read it is warned of as the others are; 0. */
__attribute__((format(printf, 1, 2))) int fault(const char *format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    vformat_text(text, sizeof text, format, args);
    va_end(args);
    if (!GRIB_note_fault(text)) MESS_print(M_warn, "%s\n", text);
    return 0;
}

/* ---- stream helpers ---- */

FILE *stream_of(int grd_fd)
{
    GRD_file *gf = GRD_get_gfile(grd_fd);
    return gf ? gf->file : nullptr;
}

bool read_exact(FILE *f, unsigned char *buf, size_t n)
{
    return n == 0 || std::fread(buf, 1, n, f) == n;
}

/* Reads and drops n octets; false when the file ends first. */
bool skip_octets(FILE *f, long n)
{
    unsigned char scratch[4096];
    while (n > 0) {
        const size_t k = static_cast<size_t>(n < 4096 ? n : 4096);
        if (std::fread(scratch, 1, k, f) != k) return false;
        n -= static_cast<long>(k);
    }
    return true;
}

/* Reads a whole block of `len` octets (its first `have` already in
 * `out`) into `out`; false when the file ends inside it. */
bool read_block(FILE *f, std::vector<unsigned char> &out, long have, long len)
{
    /* grown as the octets arrive, so a damaged length costs no memory */
    while (have < len) {
        const long k = len - have < 65536 ? len - have : 65536;
        out.resize(static_cast<size_t>(have + k));
        if (!read_exact(f, out.data() + have, static_cast<size_t>(k))) return false;
        have += k;
    }
    return true;
}

/* ---- octet readers on a block addressed from octet 1 (b[n] octet n) ---- */

int u16(const unsigned char *b, int n) { return b[n] * 256 + b[n + 1]; }
long u24(const unsigned char *b, int n) { return (b[n] * 256L + b[n + 1]) * 256L + b[n + 2]; }
/* Sign and magnitude: the top bit makes the rest negative. */
long s24(const unsigned char *b, int n)
{
    const long v = ((b[n] & 0x7F) * 256L + b[n + 1]) * 256L + b[n + 2];
    return (b[n] & 0x80) ? -v : v;
}
double angle(const unsigned char *b, int n) { return s24(b, n) / 1000.0; }

void dump_octets(const unsigned char *b, int n)
{
    for (int i = 0; i < n; i++) {
        MESS_print(DEBUG_DUMP, "[%2.2X]", b[i]);
        if (i % 8 == 7) MESS_print(DEBUG_DUMP, "\n");
    }
}

/* ---- code tables ---- */

/* Centre 98's local parameters (above 128) as standard codes. */
struct LocalParam {
    int param, var;
    const char *units;
    int ltype, level;   /* MISSING: level left alone */
};
const LocalParam ecmwf_params[] = {
    {129,   6, "m^2/s^2", MISSING, MISSING},
    {130,  11, "K",       MISSING, MISSING},
    {131,  33, "m/s",     MISSING, MISSING},
    {132,  34, "m/s",     MISSING, MISSING},
    {134,   1, "Pa",      MISSING, MISSING},
    {135,  39, "Pa/s",    MISSING, MISSING},
    {139,  11, "K",       MISSING, MISSING},
    {146, 122, "W/m^2",   MISSING, MISSING},
    {147, 121, "W/m^2",   MISSING, MISSING},
    {151,   1, "Pa",      102,     MISSING},
    {157,  52, "%",       MISSING, MISSING},
    {164,  71, "%",       200,     0},
    {165,  33, "m/s",     105,     10},
    {166,  34, "m/s",     105,     10},
    {167,  11, "K",       105,     2},
    {168,  17, "K",       105,     2},
    {172,  81, "",        MISSING, MISSING},
    {176, 111, "W/m^2",   MISSING, MISSING},
    {177, 112, "W/m^2",   MISSING, MISSING},
    {180, 326, "N/m^2",   MISSING, MISSING},
    {181, 327, "N/m^2",   MISSING, MISSING},
    {228,  61, "m",       MISSING, MISSING},
};
/* Centre 98's wave parameters (its table 140), whose numbers table 128
 * gives other parameters. */
constexpr int ECMWF_WAVE_TABLE = 140;
const LocalParam ecmwf_wave_params[] = {
    {229, 100, "m",       MISSING, MISSING},   /* significant height of wind waves and swell */
};

/* Edition 0 parameter numbers as standard codes. */
struct OldParam {
    int old, var;
    const char *units;
};
const OldParam old_params[] = {
    { 1,   1, "hPa"},
    { 2,   7, "10 m"},
    { 3,   8, "10 m"},
    { 4,  11, "C"},
    { 5,  15, "C"},
    { 6,  16, "C"},
    { 8,  13, "C"},
    {10,  17, "C"},
    {11,  18, "dC"},
    {12,  51, ".1 g/kg"},
    {13,  52, "%"},
    {14,  53, ".1 g/kg"},
    {15, 131, "dC"},
    {17, 132, "dC"},
    {21,  32, "m/s"},
    {23,  33, "m/s"},
    {24,  34, "m/s"},
    {29,  35, "10^5 m^2/s"},
    {30,  43, "10^-5 /s"},
    {31,  41, "10^-5 /s"},
    {40,  38, "mb/s"},
    {44, 136, "m/s/km"},
    {47,  54, "mm"},
    {48,  63, "mm"},
    {50,  61, "mm"},
    {51,  66, "cm"},
    {55,  62, "mm"},
    {61,  80, ".1 C"},
    {64, 100, ".5 m"},
    {75, 107, "10 deg"},
    {76, 108, "s"},
};

/* Edition 1 units by the variable code modulo 1000: inclusive ranges. */
struct UnitRange {
    int lo, hi;
    const char *units;
};
const UnitRange unit_ranges[] = {
    {  1,   2, "Pa"},
    { 26,  26, "Pa"},
    { 55,  56, "Pa"},
    {128, 130, "Pa"},
    {  3,   3, "Pa/s"},
    { 39,  39, "Pa/s"},
    {  6,   6, "m^2/s^2"},
    { 37,  37, "m^2/s^2"},
    {190, 190, "m^2/s^2"},
    {  7,   9, "m"},
    { 20,  20, "m"},
    { 66,  66, "m"},
    { 83,  83, "m"},
    {100, 100, "m"},
    {221, 221, "m"},
    { 10,  10, "Dobson"},
    { 11,  17, "K"},
    { 80,  80, "K"},
    { 85,  85, "K"},
    {133, 133, "K"},
    { 18,  18, "dK"},
    { 24,  25, "dK"},
    {131, 132, "dK"},
    { 19,  19, "K/m"},
    { 21,  21, "Dbz"},
    { 22,  23, ""},
    { 28,  30, ""},
    { 81,  81, ""},
    { 91,  91, ""},
    {134, 134, ""},
    {140, 144, ""},
    {191, 192, ""},
    {209, 209, ""},
    { 27,  27, "gpm"},
    {222, 222, "gpm"},
    {230, 230, "gpm"},
    { 31,  31, "deg"},
    { 47,  47, "deg"},
    {107, 107, "deg"},
    {571, 571, "deg"},
    { 32,  34, "m/s"},
    { 40,  40, "m/s"},
    { 48,  49, "m/s"},
    {196, 197, "m/s"},
    { 35,  36, "m^2/s"},
    { 38,  38, "/s"},
    { 41,  46, "/s"},
    {136, 136, "/s"},
    { 50,  51, "kg/kg"},
    { 53,  53, "kg/kg"},
    { 76,  76, "kg/kg"},
    {153, 154, "kg/kg"},
    { 52,  52, "%"},
    { 60,  60, "%"},
    { 71,  71, "%"},
    { 84,  84, "%"},
    {193, 195, "%"},
    {201, 201, "%"},
    {207, 207, "%"},
    {213, 213, "%"},
    { 54,  54, "kg/m^2"},
    { 57,  58, "kg/m^2"},
    { 61,  63, "kg/m^2"},
    { 65,  65, "kg/m^2"},
    { 86,  86, "kg/m^2"},
    { 90,  90, "kg/m^2"},
    {223, 223, "kg/m^2"},
    { 59,  59, "kg/m^2/s"},
    {214, 214, "kg/m^2/s"},
    { 77,  77, "kg/m^3"},
    {108, 108, "s"},
    {111, 114, "W/m^2"},
    {121, 122, "W/m^2"},
    {145, 145, "W/m^2"},
    {155, 155, "W/m^2"},
    {160, 168, "W/m^2"},
    {204, 205, "W/m^2"},
    {211, 212, "W/m^2"},
    {124, 125, "N/m^2"},
    {147, 148, "N/m^2"},
    {172, 172, "N/m^2"},
    {226, 227, "N/m^2"},
    {135, 135, "kg/kg/s"},
    {138, 138, "/s^2"},
    {139, 139, "/s/m"},
    {146, 146, "J/kg"},
    {156, 158, "J/kg"},
    {149, 149, "m^2/s/kg"},
    {151, 151, "km/s"},
    {208, 208, "kg-m/m^2-s"},
    {216, 216, "K/s"},
    {491, 491, "dBZ"},
};

/* netCDF unit names by variable code. */
struct CdfUnit {
    int var;
    const char *name;
};
const CdfUnit cdf_units[] = {
    {  1, "hectopascals"},
    {  2, "geopotential dekameters"},
    {  4, "celsius"},
    { 13, "percent"},
    { 15, "celsius"},
    { 23, "meters/second"},
    { 24, "meters/second"},
    { 40, "millibars/second"},
    { 50, "kg/m2"},
    { 61, "0.5 degC"},
    { 62, "degC"},
    { 64, "0.5 meters"},
    { 75, "10 degrees"},
    { 76, "seconds"},
    {101, "pascals"},
    {102, "geopotential meters"},
    {104, "kelvin"},
    {140, "pascals/second"},
    {161, "degK"},
    {164, "meters"},
    {175, "degrees"},
};

/* Predefined grids: projection, size, spacing and centre. */
struct GridRow {
    int id, proj, nx, ny;
    float dx, dy, clat, clon;
};
const GridRow grid_rows[] = {
    { 21, PROJ_latlon,  37,  37, 5.0f,    2.5f,    45.0f,     90.0f},
    { 22, PROJ_latlon,  37,  37, 5.0f,    2.5f,    45.0f,    -90.0f},
    { 23, PROJ_latlon,  37,  37, 5.0f,    2.5f,   -45.0f,     90.0f},
    { 24, PROJ_latlon,  37,  37, 5.0f,    2.5f,   -45.0f,    -90.0f},
    { 25, PROJ_latlon,  73,  19, 5.0f,    5.0f,    45.0f,    180.0f},
    { 26, PROJ_latlon,  73,  19, 5.0f,    5.0f,   -45.0f,    180.0f},
    { 37, PROJ_latlon,  73,  73, 1.5f,    1.5f,    45.0f,     15.0f},
    { 38, PROJ_latlon,  73,  73, 1.5f,    1.5f,    45.0f,    105.0f},
    { 39, PROJ_latlon,  73,  73, 1.5f,    1.5f,    45.0f,   -165.0f},
    { 40, PROJ_latlon,  73,  73, 1.5f,    1.5f,    45.0f,    -75.0f},
    { 41, PROJ_latlon,  73,  73, 1.5f,    1.5f,   -45.0f,     15.0f},
    { 42, PROJ_latlon,  73,  73, 1.5f,    1.5f,   -45.0f,    105.0f},
    { 43, PROJ_latlon,  73,  73, 1.5f,    1.5f,   -45.0f,   -165.0f},
    { 44, PROJ_latlon,  73,  73, 1.5f,    1.5f,   -45.0f,    -75.0f},
    { 50, PROJ_latlon,  36,  33, 2.5f,    1.25f,   40.0f,    -96.25f},
    { 61, PROJ_latlon,  91,  46, 2.0f,    2.0f,    45.0f,     90.0f},
    { 62, PROJ_latlon,  91,  46, 2.0f,    2.0f,    45.0f,    -90.0f},
    { 63, PROJ_latlon,  91,  46, 2.0f,    2.0f,   -45.0f,     90.0f},
    { 64, PROJ_latlon,  91,  46, 2.0f,    2.0f,   -45.0f,    -90.0f},
    {211, PROJ_lamb,    93,  65, 0.8127f, 0.8127f, 40.607f, -100.553f},
    {212, PROJ_lamb,   185, 129, 0.4063f, 0.4063f, 40.606f, -100.554f},
    {215, PROJ_lamb,   369, 257, 0.2032f, 0.2032f, 40.607f, -100.553f},
};

/* Grids with pole rows, and the latitude of their first row. */
struct PoleRow {
    int id;
    float first_lat;
};
const PoleRow pole_rows[] = {
    {21, 0.0f},
    {22, 0.0f},
    {25, 0.0f},
    {61, 0.0f},
    {62, 0.0f},
    {23, -90.0f},
    {24, -90.0f},
    {26, -90.0f},
    {63, -90.0f},
    {64, -90.0f},
};

/* Member prefixes by ensemble kind 1-5. */
const char *const member_prefix[] = {"", "Ens[%d] ", "Ens[-%d] ", "Ens[+%d] ", "Ens[c%d] ", "Ens[w%d] "};

/* ---- product definition ---- */

/* The time code of a range of a TIME_ kind (0: a forecast time `end`) in
 * the product's unit, MISSING when a code cannot hold it.  A reserved or
 * missing unit gives no length at all: not an analysis, but a time the
 * labels count in that unit. */
int time_code(int unit, int kind, long long start, long long end)
{
    if (GRIB_time_ed1(unit, 0).form == GTIME_unknown) return GRIB_time_in_unit(kind, unit, start, end);
    return GRIB_time_code(kind, GRIB_time_ed1(unit, start), GRIB_time_ed1(unit, end));
}

/* The forecast time code of one time in the product's unit (the field of
 * a code: up to 999). */
int time_field(int unit, long long value)
{
    return time_code(unit, 0, value, value);
}

void decode_time(const unsigned char *b, GRD_report *grd)
{
    const int unit = b[18], rp1 = b[19], rp2 = b[20], range = b[21];
    const int n = u16(b, 22);
    switch (range) {
    case 0: grd->time = time_field(unit, rp1); break;
    case 1: grd->time = 0; break;
    case 2: case 3: case 4: case 5: grd->time = time_code(unit, range, rp1, rp2); break;
    case 10: grd->time = time_field(unit, rp1 * 256 + rp2); break;
    case 113: case 118: case 123: {
        /* the first forecast time and the span of the N products */
        const int p1 = range == 123 ? 0 : time_field(unit, rp1), f = time_field(unit, static_cast<long long>(n) * rp2);
        grd->time = p1 == MISSING || f == MISSING ? MISSING : (range - 100) * 1000000 + p1 * 1000 + f;
        break;
    }
    default: break;   /* left as the caller set it */
    }
}

void decode_level(const unsigned char *b, GRD_report *grd)
{
    switch (grd->ltype) {
    case 1: case 4: case 6: case 7: case 102: case 200:
        grd->level = 0;
        break;
    case 5: case 100: case 103: case 105: case 107: case 111: case 113: case 119:
        grd->level = u16(b, 11);
        break;
    case 117: {
        /* 10^-9 K m2/(kg s) in the octets, 10^-6 in the code */
        const int pv = u16(b, 11);
        grd->level = pv / 1000;
        if (pv % 1000) {
            char text[48], coded[48];
            std::snprintf(text, sizeof text, "%g*10^-6 Km2/kgs", pv / 1000.0);
            std::snprintf(coded, sizeof coded, "%d*10^-6 Km2/kgs", grd->level);
            GRIB_lost_level(text, coded);
        }
        break;
    }
    case 114:
        /* 475 K less the potential temperatures of the top and the bottom */
        grd->level = (475 - b[11]) * 1000 + (475 - b[12]);
        break;
    case 101: case 104: case 106: case 108: case 109: case 112: case 116: case 120:
        grd->level = b[11] * 1000 + b[12];
        break;
    default: break;
    }
}

void set_units(GRD_report *grd, const char *units)
{
    std::snprintf(grd->units, sizeof grd->units, "%s", units);
}

/* ---- grid layout of the data block ---- */

/* Points of the block row by row and how each row fills its array row. */
enum RowKind { ROW_FULL, ROW_POLE, ROW_WRAP, ROW_CENTRED, ROW_THIN };
struct BlockRow {
    int dest;     /* array row */
    int count;    /* values of the block */
    RowKind kind;
    int pad;      /* ROW_CENTRED: missing points on each side */
};

/* Rows of the block for the grid in hand; false when the layout does not
 * fit the grid's size. */
bool block_rows(const Domain &dom, std::vector<BlockRow> &rows)
{
    const int nx = dom.nx, ny = dom.ny;
    rows.clear();
    if (grid_id == 50) {
        /* a diamond of rows, southernmost first, of the fixed 36 x 33 grid */
        if (nx != 36 || ny != 33) return false;
        for (int r = 32; r >= 0; r--) {
            const int m = r == 0 ? 0 : (r - 1) / 4;
            rows.push_back({r, 36 - 2 * m, ROW_CENTRED, m});
        }
        return true;
    }
    if (thin) {
        if (static_cast<int>(thin_rows.size()) != ny) return false;
        for (int i = 0; i < ny; i++) rows.push_back({ydir == 1 ? ny - i - 1 : i, thin_rows[i], ROW_THIN, 0});
        return true;
    }
    const bool wrap = grid_id == 25 || grid_id == 26;
    double row_lat = lat;
    const double step = ydir * (MISSING == dom.dy ? 0.0 : dom.dy);
    for (int r = 0; r < ny; r++) {
        const int dest = ydir == 1 ? ny - r - 1 : r;
        if (pole && std::fabs(std::fabs(row_lat) - 90.0) < 1e-3) rows.push_back({dest, 1, ROW_POLE, 0});
        else if (wrap) rows.push_back({dest, nx - 1, ROW_WRAP, 0});
        else rows.push_back({dest, nx, ROW_FULL, 0});
        row_lat += step;
    }
    return true;
}

/* Present points among the first n bits of the bit map (all n without one);
 * -1 when the map is shorter than the points. */
long present_points(long n)
{
    if (bitmap.empty()) return n;
    if (static_cast<long>(bitmap.size()) * 8 < n) return -1;
    long count = 0;
    for (long i = 0; i < n; i++) count += (bitmap[i / 8] >> (7 - i % 8)) & 1;
    return count;
}

/* The value of a packed integer x: one expression for the whole decode
 * and the point reads, so that both give the same float. */
float unpacked(double step, double base, int x)
{
    return static_cast<float>(step * x + base);
}

/* Unpacks the values of the block, row by row, into grd->grid. */
struct Unpacker {
    int grd_fd;
    double step, base;   /* 10^-D * 2^E and 10^-D * R */
    bool has_map;
    bool eof = false;

    float next()
    {
        if (has_map && !GRIB_BMB_read()) return MISSING;
        const int x = GRIB_bit_read(grd_fd);
        if (x < 0) {
            eof = true;
            return MISSING;
        }
        if (GRIB_get_bad() == 1) return MISSING;
        return unpacked(step, base, x);
    }

    /* count values in a row, as count calls of next() give them; without
     * a bit map the packed values are read in one go */
    void row(float *out, int count)
    {
        if (has_map) {
            for (int c = 0; c < count; c++) out[c] = next();
            return;
        }
        packed.resize(static_cast<size_t>(count));
        int done = 0;
        while (done < count) {
            const bool was_bad = GRIB_get_bad() == 1;
            const int got = static_cast<int>(GRIB_bit_read_n(grd_fd, packed.data() + done, count - done));
            for (int c = done; c < done + got; c++)
                out[c] = was_bad ? static_cast<float>(MISSING) : unpacked(step, base, packed[c]);
            done += got;
            if (!was_bad && GRIB_get_bad() == 1) {
                /* the read stopped at the value that failed the screen: it
                 * is missing, as are the later ones */
                out[done - 1] = MISSING;
                continue;
            }
            if (done < count) {
                eof = true;
                for (int c = done; c < count; c++) out[c] = MISSING;
                return;
            }
        }
    }

    std::vector<int> packed;   /* packed values of the row in hand */
};

/* Fills the array row `out` of nx points from the L values of a thinned
 * row, stretched linearly: an empty row is missing, one value fills it. */
void stretch_row(const std::vector<float> &vals, float *out, int nx)
{
    const int n = static_cast<int>(vals.size());
    for (int c = 0; c < nx; c++) {
        if (n == 0) {
            out[c] = MISSING;
            continue;
        }
        if (n == 1 || nx == 1) {
            out[c] = vals[0];
            continue;
        }
        const double pos = static_cast<double>(c) * (n - 1) / (nx - 1);
        int i = static_cast<int>(pos);
        if (i >= n - 1) i = n - 1;
        const double f = pos - i;
        const float a = vals[i];
        if (f <= 0.0) {
            out[c] = a;
            continue;
        }
        const float b = vals[i + 1];
        out[c] = a == MISSING || b == MISSING ? static_cast<float>(MISSING)
                                              : static_cast<float>(f * b + (1.0 - f) * a);
    }
}

void release_product_tables()
{
    bitmap.clear();
    bitmap.shrink_to_fit();
    GRIB_set_bitmap(nullptr, 0);
    GRIB_set_bit_limit(-1);
    thin = false;
    thin_rows.clear();
}

/* ---- grid description by grid type ---- */

/* Half the last place of an angle kept to the millidegree. */
constexpr double ROUNDING = 0.0005;

/* Whether a row of nx columns dlon apart goes round the circle while an
 * increment stored as dx is that spacing rounded. */
bool global_by_corners(int nx, double dlon, double dx)
{
    if (nx < 2 || dlon == MISSING || !(std::fabs(dlon - dx) <= ROUNDING)) return false;
    Domain d;
    DOM_init(&d);
    d.proj = PROJ_latlon;
    d.nx = nx;
    d.dx = static_cast<float>(dlon);
    return GRD_circle_columns(&d) > 0;
}

void latlon_grid(const unsigned char *b, Domain *dom)
{
    MESS_print(DEBUG_DUMP, "Lat-Lon Grid\n");
    dom->proj = PROJ_latlon;
    const double la1 = angle(b, 11), lo1 = angle(b, 14), la2 = angle(b, 18), lo2 = angle(b, 21);
    lat = la1;
    MESS_print(DEBUG_DUMP, "Res/comp flag: %X\n", b[17]);
    MESS_print(DEBUG_DUMP, "Grid locate: %3.2f N, %3.2f E\n", la1, lo1);
    const int nx = dom->nx, ny = dom->ny;
    /* spacing of the longitudes, for grids that give no usable increment;
     * a row of several columns that ends at its first longitude ends a
     * whole turn on (the 360 E column kept as 0, as cdo writes it) */
    const double span = lo2 > lo1 ? lo2 - lo1 : lo2 - lo1 + 360.0;
    const double dlon = nx > 1 ? span / (nx - 1) : MISSING;
    double dx, dy;
    if (b[17] & 0x80) {
        dx = u16(b, 24) / 1000.0;
        dy = u16(b, 26) / 1000.0;
        /* thinned rows give no west-east increment */
        if (u16(b, 24) == 0xFFFF) dx = dlon;
        else if (global_by_corners(nx, dlon, dx)) {
            /* increments kept to the millidegree miss the step by up to half
             * of one, which a global row adds up to more than a step (1080
             * columns of 0.333): such a grid takes its corners' spacing */
            dx = dlon;
            const double dlat = ny > 1 ? std::fabs(la2 - la1) / (ny - 1) : dy;
            if (std::fabs(dlat - dy) <= ROUNDING) dy = dlat;
        }
    } else if (ny > 1) {
        dx = dy = (la2 - la1) * ydir / (ny - 1);
    } else {
        /* one row and no increments: the longitudes give the spacing */
        dx = dy = dlon;
    }
    if (grid_id >= 37 && grid_id <= 44 && dx > 30) dx = 1.25;
    MESS_print(DEBUG_DUMP, "Grid size: %3.2fx%3.2f\n", dx, dy);
    dom->dx = static_cast<float>(dx);
    dom->dy = static_cast<float>(dy);
    if (dx == MISSING) return;
    double clon = lo1 + dx * (nx - 1) / 2;
    if (clon > 180) clon -= 360;
    dom->clon = static_cast<float>(clon);
    dom->clat = static_cast<float>(la1 + dy * ydir * (ny - 1) / 2);
}

/* Centre of a projected grid from the projected corner and the steps. */
void set_centre(Domain *dom, double x, double y)
{
    float clat, clon;
    MAP_untran(static_cast<float>(x), static_cast<float>(y), &clat, &clon);
    dom->clat = clat;
    dom->clon = clon;
    MESS_print(DEBUG_DUMP, "Grid locate: %3.2f N, %3.2f E\n", clat, clon);
}

void mercator_grid(const unsigned char *b, Domain *dom)
{
    MESS_print(DEBUG_DUMP, "Mercator Grid\n");
    dom->proj = PROJ_merc;
    const double la1 = angle(b, 11), lo1 = angle(b, 14), la2 = angle(b, 18), lo2 = angle(b, 21);
    double plon;
    if (lo1 <= lo2) {
        plon = (lo1 + lo2) / 2;
    } else {
        plon = (lo1 - 360 + lo2) / 2;
        if (plon < -180) plon += 360;
    }
    dom->plon = static_cast<float>(plon);
    dom->plat = 0;
    MAP_domain(dom);
    float x1, y1, x2, y2;
    MAP_tran(static_cast<float>(la1), static_cast<float>(lo1), &x1, &y1);
    MAP_tran(static_cast<float>(la2), static_cast<float>(lo2), &x2, &y2);
    /* a single column or row takes the stored increments (metres) */
    const double dx = dom->nx > 1 ? (x2 - x1) / (dom->nx - 1) : u24(b, 29) / 100000.0;
    const double dy = dom->ny > 1 ? (y2 - y1) / (dom->ny - 1) : u24(b, 32) / 100000.0;
    dom->dx = static_cast<float>(dx);
    dom->dy = static_cast<float>(dy);
    MESS_print(DEBUG_DUMP, "Grid size: %3.2fx%3.2f\n", dx, dy);
    set_centre(dom, (static_cast<double>(x1) + x2) / 2, (static_cast<double>(y1) + y2) / 2);
}

double lov_of(const unsigned char *b)
{
    double lov = angle(b, 18);
    if (lov > 180) lov -= 360;
    return lov;
}

void lambert_grid(const unsigned char *b, Domain *dom)
{
    MESS_print(DEBUG_DUMP, "Lambert Conformal Grid\n");
    dom->proj = PROJ_lamb;
    dom->plon = static_cast<float>(lov_of(b));
    dom->plat = (b[27] & 0x80) ? -90.0f : 90.0f;
    const double latin1 = angle(b, 29), latin2 = angle(b, 32);
    MESS_print(DEBUG_DUMP, "Grid parallels: %3.2f N, %3.2f N\n", latin1, latin2);
    dom->param[0] = static_cast<float>(latin1);
    dom->param[1] = static_cast<float>(latin2);
    dom->param[2] = 1;
    MAP_domain(dom);
    float x1, y1;
    MAP_tran(static_cast<float>(angle(b, 11)), static_cast<float>(angle(b, 14)), &x1, &y1);
    const double dx = u24(b, 21) / 100000.0, dy = u24(b, 24) / 100000.0;
    dom->dx = static_cast<float>(dx);
    dom->dy = static_cast<float>(dy);
    MESS_print(DEBUG_DUMP, "Grid size: %3.2fx%3.2f\n", dx, dy);
    /* the centre falls on whole grid steps */
    const int sx = (dom->nx - 1) / 2, sy = (ydir * (dom->ny - 1)) / 2;
    set_centre(dom, x1 + sx * dx, y1 + sy * dy);
}

void polar_grid(const unsigned char *b, Domain *dom, int source)
{
    MESS_print(DEBUG_DUMP, "Polar Stereographic Grid\n");
    dom->proj = PROJ_pstereo;
    const double la1 = angle(b, 11), lo1 = angle(b, 14);
    double lov = lov_of(b);
    if (source == 98 && grid_id == 45) lov = 0;
    dom->plon = static_cast<float>(lov);
    const bool south = b[27] & 0x80;
    dom->plat = south ? -90.0f : 90.0f;
    dom->param[0] = south ? -60.0f : 60.0f;
    MAP_domain(dom);
    float x1, y1;
    MAP_tran(static_cast<float>(la1), static_cast<float>(lo1), &x1, &y1);
    MESS_print(DEBUG_DUMP, "Grid locate: %3.2f N, %3.2f E - %3.2f E %f %f\n", la1, lo1, lov, x1, y1);
    const double dx = u24(b, 21) / 100000.0, dy = u24(b, 24) / 100000.0;
    dom->dx = static_cast<float>(dx);
    dom->dy = static_cast<float>(dy);
    MESS_print(DEBUG_DUMP, "Grid size: %3.2fx%3.2f\n", dx, dy);
    const double x = x1 + (dom->nx - 1) * dx / 2, y = y1 + (dom->ny - 1) * ydir * dy / 2;
    float clat, clon;
    MAP_untran(static_cast<float>(x), static_cast<float>(y), &clat, &clon);
    dom->clat = clat;
    dom->clon = clon;
    MESS_print(DEBUG_DUMP, "Grid locate: %3.2f N, %3.2f E - %3.2f E %f %f\n", clat, clon, lov, x, y);
}

}  // namespace

/* ---- product definition block ---- */

int GRIB_units(GRD_report *grd)
{
    if (!grd) return 0;
    grd->units[0] = '\0';
    const int var = grd->var;
    if (grd->source == 98 && var > 128) {
        const bool wave = pdb_table == ECMWF_WAVE_TABLE;
        for (const LocalParam &row : wave ? std::span<const LocalParam>(ecmwf_wave_params)
                                          : std::span<const LocalParam>(ecmwf_params)) {
            if (row.param != var) continue;
            grd->var = row.var;
            set_units(grd, row.units);
            if (row.ltype != MISSING) grd->ltype = row.ltype;
            if (row.level != MISSING) grd->level = row.level;
            return 0;
        }
        MESS_print(M_warn, "Invalid GRIB variable: %d\n", var);
        return 0;
    }
    if (grd->version == 0) {
        if (grd->source == 98) return 0;
        for (const OldParam &row : old_params) {
            if (row.old != var) continue;
            grd->var = row.var;
            set_units(grd, row.units);
            return 0;
        }
        MESS_print(M_warn, "Invalid GRIB variable: %d\n", var);
        return 0;
    }
    if (grd->version != 1) return 0;
    const int code = var % 1000;
    for (const UnitRange &row : unit_ranges) {
        if (code >= row.lo && code <= row.hi) {
            set_units(grd, row.units);
            return 0;
        }
    }
    set_units(grd, "-");
    return 0;
}

const char *GRIB_cdf_units(int var_id)
{
    for (const CdfUnit &row : cdf_units)
        if (row.var == var_id) return row.name;
    return nullptr;
}

int GRIB_set_domain(int type, Domain *domain)
{
    if (!domain) return 1;
    for (const GridRow &row : grid_rows) {
        if (row.id != type) continue;
        domain->proj = row.proj;
        domain->nx = row.nx;
        domain->ny = row.ny;
        domain->dx = row.dx;
        domain->dy = row.dy;
        domain->clat = row.clat;
        domain->clon = row.clon;
        if (row.proj == PROJ_lamb) {
            domain->plon = -95;
            domain->param[0] = 25;
            domain->param[1] = 25;
            domain->param[2] = 1;
        }
        break;
    }
    return 1;
}

int GRIB_decode_PDB(const unsigned char *b, GRD_report *grd)
{
    if (!b || !grd) return 1;
    GRIB_clear_lost();
    const int table = pdb_table = b[4];
    grd->source = b[5];
    grd->model = b[6];
    grd->type = grid_id = b[7];
    pdb_flag = b[8];

    /* the century octet is not used: two-digit years */
    int year = b[13];
    if (year <= 49) year += 2000;
    if (year <= 199) year += 1900;
    DATE_init(&grd->date);
    grd->date.year = year;
    grd->date.month = b[14];
    grd->date.day = b[15];
    grd->date.hour = b[16];
    grd->date.min = b[17];
    grd->date.sec = 0;
    decode_time(b, grd);
    grd->ltype = pdb_ltype = b[10];

    MESS_print(DEBUG_PDB, "Source: %d\n", grd->source);
    MESS_print(DEBUG_PDB, "Model: %d\n", grd->model);
    MESS_print(DEBUG_PDB, "Init time: %d/%d/%d %2.2d:%2.2d\n", b[13], b[14], b[15], b[16], b[17]);
    MESS_print(DEBUG_PDB, "Grid type: %d\n", grid_id);
    MESS_print(DEBUG_PDB, "Grid time: %d\n", grd->time);
    if (b[21] != 0) {
        MESS_print(DEBUG_PDB, "Time range: %d\n", b[21]);
        MESS_print(DEBUG_PDB, "Time units: %d\n", b[18]);
        MESS_print(DEBUG_PDB, "P1,P2: %d,%d\n", b[19], b[20]);
    }
    MESS_print(DEBUG_PDB, "Level type: %d\n", grd->ltype);
    MESS_print(DEBUG_PDB, "Flag: %X\n", pdb_flag);
    decode_level(b, grd);

    if (table != 129) grd->var = b[9] == 177 ? 571 : b[9];
    else if (b[9] == 212) grd->var = 491;
    GRIB_units(grd);

    dscale = 1.0;
    /* nothing of an earlier product's ensemble state is this one's: a
     * probability without the extension would take its variable, kind
     * and limits */
    ens = GribEns{0, MISSING, MISSING, MISSING, 0, MISSING, MISSING, MISSING, MISSING};
    if (grd->source == 7 && b[26] == 2) {
        ens.ens = 1;
        ens.ens_type = b[42];
        ens.ens_id = b[43];
        ens.ens_prod = b[44];
        ens.ens_smooth = b[45];
        MESS_print(DEBUG_PDB, "Ens: %d %d %d %d\n", ens.ens_type, ens.ens_id, ens.ens_prod, ens.ens_smooth);
        if (grd->var == 191 || grd->var == 192) {
            ens.ens_prob_var = b[46];
            /* the units of the variable the probability is about */
            const int var = grd->var;
            grd->var = ens.ens_prob_var;
            GRIB_units(grd);
            grd->var = var;
            ens.ens_prob_type = b[47];
            ens.ens_prob_low = GRIB_flt_conv(b + 48);
            ens.ens_prob_up = GRIB_flt_conv(b + 52);
            MESS_print(DEBUG_PDB, "%d %d %f %f\n", ens.ens_prob_var, ens.ens_prob_type, ens.ens_prob_low,
                       ens.ens_prob_up);
        }
    }
    if ((grd->var == 191 || grd->var == 192) && ens.ens_prob_type == MISSING) {
        char note[120];
        std::snprintf(note, sizeof note,
                      "Probability %d without its ensemble extension: no probability code holds it (variable code "
                      "missing)", grd->var);
        GRIB_note_label(note);
    }
    /* time range indicator 4: an accumulation, of a rate an amount */
    if (b[21] == 4) GRIB_acc_units(grd->units, sizeof grd->units);
    if (grd->version == 1) {
        if (grd->ltype == 1 && grd->model == 44 && grd->var == 7) grd->var = 161;
        int d = (b[27] & 0x7F) * 256 + b[28];
        if (b[27] & 0x80) d = -d;
        dscale = std::pow(10.0, -d);
    }
    DOM_init(&grd->domain);
    MESS_print(DEBUG_PDB, "Level: [%d %d %d] %d\n", b[10], b[11], b[12], grd->level);
    MESS_print(DEBUG_PDB, "Variable: [%d] %d %s\n", b[9], grd->var, grd->units);

    ydir = 1;
    pole = 0;
    GRIB_set_domain(grid_id, &grd->domain);
    for (const PoleRow &row : pole_rows) {
        if (row.id == grid_id) {
            pole = 1;
            lat = row.first_lat;
        }
    }
    return 1;
}

int GRIB_set_ens(const GribEns *e)
{
    if (e) ens = *e;
    return 0;
}

namespace {

/* Edition 2 derived forecasts that no ensemble code holds, by number. */
struct Uncoded {
    int code;
    const char *text;
};
const Uncoded uncoded_derived[] = {
    {3, "Ens norm std dev"},   {4, "Ens spread"}, {5, "Ens large anomaly index"}, {6, "Ens cluster mean"},
    {7, "Ens interquartile range"}, {8, "Ens min"}, {9, "Ens max"},
};

/* The words of an ensemble product no code holds: its kind and member. */
std::string uncoded_words(const GribEns &e)
{
    char buf[64];
    if (e.ens_prod >= GRIB_ENS_UNCODED) {
        const int d = e.ens_prod - GRIB_ENS_UNCODED;
        for (const Uncoded &u : uncoded_derived)
            if (u.code == d) return u.text;
        std::snprintf(buf, sizeof buf, "Ens product %d", d);
    } else if (e.ens_type - GRIB_ENS_UNCODED == 4) {
        std::snprintf(buf, sizeof buf, "Ens multi-model[%d]", e.ens_id);
    } else {
        std::snprintf(buf, sizeof buf, "Ens type %d[%d]", e.ens_type - GRIB_ENS_UNCODED, e.ens_id);
    }
    return buf;
}

/* Probability kinds of the decoders (edition 1 octet 47; edition 2 from
 * the probability type and the generating process): a plain probability
 * ("Prob (%)") or an ensemble one, the event, and the limit that is its
 * threshold (the lower one, else the upper; a range is keyed by its
 * lower limit). */
struct ProbKind {
    int kind;
    bool plain;
    ProbEvent event;
    bool low;
};
const ProbKind prob_kinds[] = {
    {1, false, PROB_below,   true},
    {2, false, PROB_above,   false},
    {3, false, PROB_between, true},
    {4, true,  PROB_below,   true},
    {5, true,  PROB_above,   false},
    {6, true,  PROB_between, true},
    {7, true,  PROB_above,   true},
    {8, true,  PROB_below,   false},
};

const ProbKind *prob_kind(int kind)
{
    for (const ProbKind &k : prob_kinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

/* The variable text of a label, cut as the label makers cut it. */
std::string var_words(int var, const char *units)
{
    char text[VAR_TEXT_LEN];
    return std::string(VAR_str(text, var, units)).substr(0, 49);
}

} // namespace

std::string GRIB_limit_text(float limit)
{
    if (limit == MISSING) return "(missing)";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(limit));
    return buf;
}

float GRIB_prob_threshold(const GRD_report *grd)
{
    return grd && prob_titled.code != MISSING && grd->var == prob_titled.code ? prob_titled.limit : MISSING;
}

int GRIB_set_var(GRD_report *grd)
{
    if (!grd) return 0;
    prob_titled = {MISSING, MISSING};
    char text[VAR_TEXT_LEN];
    char buf[160];
    std::string info;
    /* the level and time first, as they stand or as the codes lost them */
    auto level_label = [&] {
        info = GRIB_label_time(grd->time) + GRIB_label_level(grd->ltype, grd->level);
        if (!info.empty()) info += ' ';
    };
    const bool prob = grd->var == 191 || grd->var == 192;
    const bool uncoded = ens.ens == 1 && (ens.ens_prod >= GRIB_ENS_UNCODED || ens.ens_type >= GRIB_ENS_UNCODED);
    if (uncoded && !prob) {
        /* titled as what it is, with no code a search could take for the
         * field itself or for another ensemble product */
        level_label();
        const std::string words = uncoded_words(ens);
        info += words + " " + var_words(grd->var, grd->units);
        GRIB_note_label((words + ": no ensemble code holds it (variable code missing)").c_str());
        grd->var = MISSING;
    } else if (ens.ens == 1 && ens.ens_prod == 1 && !prob) {
        level_label();
        std::string member;   /* the member in words, as its title says it */
        if (ens.ens_type >= 1 && ens.ens_type <= 5) {
            std::snprintf(buf, sizeof buf, member_prefix[ens.ens_type], ens.ens_id);
            info += buf;
            member.assign(buf, std::strlen(buf) - 1);
        } else {
            std::snprintf(buf, sizeof buf, "Ens type %d[%d]", ens.ens_type, ens.ens_id);
            member = buf;
        }
        info += VAR_str(text, grd->var, grd->units);
        /* an edition 2 member of unknown kind (-9999) has no member code, nor
         * has a parameter of more than three digits; a plain or garbled code
         * would let requests take it for another field.  A member number
         * past what the code holds would read as another member's (-32 as
         * +12): titled, with no code */
        const long long code = grd->var + 19280000LL + ens.ens_type * 20000LL + ens.ens_id * 1000LL;
        const bool known = grd->var >= 0 && grd->var <= 999 && ens.ens_type >= 0 && ens.ens_id >= 0 &&
                           ens.ens_id < GRIB_MEMBERS_CODED;
        if (ens.ens_id >= GRIB_MEMBERS_CODED)
            GRIB_note_label((member + ": no ensemble code holds it (variable code missing)").c_str());
        grd->var = known && code <= INT_MAX ? static_cast<int>(code) : MISSING;
    } else if (ens.ens == 1 && ens.ens_prod == MISSING && !prob) {
        /* an ensemble product of unknown kind is neither a member, a mean
         * nor the plain field: it gets no variable code */
        VAR_make_datatype(grd->time, grd->ltype, grd->level, grd->var, grd->units, grd->info);
        grd->var = MISSING;
        return 0;
    } else if (ens.ens == 1 && (ens.ens_prod == 2 || ens.ens_prod == 11 || ens.ens_prod == 12) && !prob) {
        level_label();
        const bool mean = ens.ens_prod == 2;
        info += mean ? "Ens mean " : "Ens std dev ";
        info += VAR_str(text, grd->var, grd->units);
        /* the code holds a parameter of three digits */
        if (grd->var >= 0 && grd->var <= 999) {
            grd->var += mean ? 19000000 : 19001000;
        } else {
            if (grd->var != MISSING)
                GRIB_note_label(mean ? "Ens mean: no ensemble code holds it (variable code missing)"
                                     : "Ens std dev: no ensemble code holds it (variable code missing)");
            grd->var = MISSING;
        }
    } else if (!prob) {
        if (!GRIB_labels_lost()) {
            VAR_make_datatype(grd->time, grd->ltype, grd->level, grd->var, grd->units, grd->info);
            return 0;
        }
        const int lt = PLT_get_label_type();
        if (lt >= LAB_simp && lt <= LAB_comp) level_label();
        info += var_words(grd->var, grd->units);
    } else {
        level_label();
        const ProbKind *kind = prob_kind(ens.ens_prob_type);
        std::string title = ens.ens_prob_type < 4 ? (grd->var == 191 ? "Ens prob (%)" : "Ens norm prob (%)")
                                                  : "Prob (%)";
        /* a variable not known (an edition 1 product without its
         * extension) is not named by the missing code */
        if (ens.ens_prob_var != MISSING) title.append(" ").append(VAR_str(text, ens.ens_prob_var, nullptr));
        const float low = ens.ens_prob_low, up = ens.ens_prob_up;
        if (kind && kind->event == PROB_between)
            title += " in " + GRIB_limit_text(low) + "-" + GRIB_limit_text(up);
        else if (kind)
            title += (kind->event == PROB_below ? " below " : " above ") + GRIB_limit_text(kind->low ? low : up);
        if (grd->units[0]) {
            title += ' ';
            title += grd->units;
        }
        info += title;
        set_units(grd, "%");
        /* the code of the word the title reads; none for a product whose
         * threshold is missing or which no code holds apart (a kind or
         * limit another product's code has), named unless its decoder
         * named it already (a kind it does not know) */
        const float limit = kind && kind->low ? low : up;
        const bool limits = limit != MISSING && (!kind || kind->event != PROB_between || up != MISSING);
        const int code = kind && limits ? VAR_prob_code(grd->var, ens.ens_prob_var, kind->plain, kind->event, limit,
                                                        nullptr)
                                        : MISSING;
        if (code == MISSING && ens.ens_prob_type != MISSING)
            GRIB_note_label((title + ": no probability code holds it (variable code missing)").c_str());
        grd->var = code;
        if (code != MISSING) prob_titled = {code, limit};
    }
    /* the label is cut to the record's info text */
    std::snprintf(grd->info, sizeof grd->info, "%s", info.c_str());
    return 0;
}

int GRIB_PDB(int grd_fd, GRD_report *grd, int rep_type)
{
    FILE *f = stream_of(grd_fd);
    if (!f || !grd) return -1;
    /* place 0 is the "G" of the indicator the search left in the buffer */
    unsigned char *start = GRIB_get_data(0);
    const long off = GRIB_get_data_ptr() - start;
    unsigned char *p = GRIB_get_data(off + 8 + PDB_KEEP + 1);
    if (!p) return -1;
    p += off;
    std::memset(p + 8, 0, PDB_KEEP + 1);
    const bool ed1 = p[7] == 1;
    /* some edition 0 products carry four more octets before the block */
    if (!ed1 && p[7] != 2 && p[5] == 0 && p[6] == 0 && !read_exact(f, p + 4, 4)) return -1;
    grd->version = ed1 ? 1 : 0;
    /* b[n] is octet n of the block: the indicator of edition 0 ends after
     * "GRIB", its octets 5-8 being the block's first four */
    unsigned char *b = ed1 ? p + 7 : p + 3;
    long have = 4;   /* octets of the block in the buffer */
    if (ed1) {
        if (!read_exact(f, b + 1, 3)) return -1;
        have = 3;
    }
    /* the block is read exactly: a short one leaves the following octets
     * zero, the tail of a long one beyond what is kept is dropped */
    const long len = u24(b, 1);
    const long keep = (len < PDB_KEEP ? len : PDB_KEEP) - have;
    if (keep > 0 && !read_exact(f, b + 1 + have, static_cast<size_t>(keep))) return -1;
    if (len > PDB_KEEP && !skip_octets(f, len - PDB_KEEP)) return -1;
    GRIB_move_data_ptr(ed1 ? 7 : 3);
    dump_octets(b + 1, 32);
    /* The codes come from the edition and the octets of the block alone
     * (those past its length are zero): a header test may know them. */
    const bool tested = rep_type == 1 && GRIB_header_tested();
    if (tested) {
        const long n = std::clamp(len, 3L, PDB_KEEP);
        pdb_key.assign(b, b + n + 1);
        pdb_key[0] = static_cast<unsigned char>(grd->version);
        if (GRIB_pass_over(pdb_key.data(), pdb_key.size())) return 2;
    }
    /* codes the block may leave unset must not keep the previous product's */
    grd->time = grd->level = grd->var = MISSING;
    GRIB_decode_PDB(b, grd);
    GRIB_set_var(grd);
    if (tested) GRIB_remember(pdb_key.data(), pdb_key.size(), grd);
    GRIB_datim(grd);
    return 1;
}

/* ---- grid description block ---- */

int GRIB_GDB(int grd_fd, GRD_report *grd)
{
    thin = false;
    thin_rows.clear();
    FILE *f = stream_of(grd_fd);
    if (!f || !grd) return -1;
    /* a predefined grid says nothing about its winds: east and north */
    grd->uv_grid = 0;
    if (!(pdb_flag & 0x80)) return 1;
    MESS_print(DEBUG_DUMP, "Grid description block\n");
    std::vector<unsigned char> blk(4);
    if (!read_exact(f, blk.data() + 1, 3)) return -1;
    const long len = u24(blk.data(), 1);
    if (len < 32 || len > MAX_BLOCK) {
        fault("GRIB_GDB: Grid description of %ld octets", len);
        return len < 4 || len > MAX_BLOCK || skip_octets(f, len - 3) ? 0 : -1;
    }
    /* the whole block, so the stream always goes on at its end */
    if (!read_block(f, blk, 4, len + 1)) return -1;
    const unsigned char *b = blk.data();
    dump_octets(b + 1, 32);
    const int gtype = b[6];
    MESS_print(DEBUG_DUMP, "Grid type: %d\n", gtype);

    const int mode = b[28];
    ydir = (mode & 0x02) || (mode & 0x40) ? 1 : -1;
    MESS_print(DEBUG_DUMP, ydir == 1 ? "Gridpoint direction: %x : south to north\n"
                                     : "Gridpoint direction: %x : north to south\n", mode);
    int nx = u16(b, 7);
    const int ny = u16(b, 9);
    if (ny > MAX_SIDE) return fault("GRIB_GDB: Grid of %d rows is too large", ny);
    /* Row counts follow the vertical coordinates (octet 4 of them, 4
     * octets each) from octet 5 on; a block without room for ny counts
     * there holds only the coordinates and is not thinned. */
    if (b[5] != 0 && b[5] != 255) {
        const long pl = b[5] + 4L * b[4];
        if (ny > 0 && pl + 2L * ny - 1 <= len) {
            thin = true;
            MESS_print(DEBUG_DUMP, "Thinning grid\n");
            thin_rows.resize(static_cast<size_t>(ny));
            nx = 0;
            for (int i = 0; i < ny; i++) {
                thin_rows[i] = u16(b, static_cast<int>(pl + 2 * i));
                if (thin_rows[i] > nx) nx = thin_rows[i];
            }
        }
    }
    if (nx > MAX_SIDE || nx == 0 || ny == 0) return fault("GRIB_GDB: Grid of %dx%d points cannot be decoded", nx, ny);
    MESS_print(DEBUG_DUMP, "Number of gridpoints: %dx%d\n", nx, ny);
    Domain *dom = &grd->domain;
    dom->nx = nx;
    dom->ny = ny;
    /* octet 17 of every described grid: resolution and component flags,
     * bit 5 set when u and v run along the grid's x and y */
    if (gtype == 0 || gtype == 1 || gtype == 3 || gtype == 4 || gtype == 5) grd->uv_grid = (b[17] & 0x08) ? 1 : 0;
    const GRD_domain_guard keep;
    switch (gtype) {
    case 0: latlon_grid(b, dom); break;
    case 1:
        if (len < 42) return fault("GRIB_GDB: Grid description of %ld octets", len);
        mercator_grid(b, dom);
        break;
    case 3:
        if (len < 42) return fault("GRIB_GDB: Grid description of %ld octets", len);
        lambert_grid(b, dom);
        break;
    case 5: polar_grid(b, dom, grd->source); break;
    default: break;   /* the predefined domain, if any, with these sizes */
    }
    return 1;
}

/* ---- bit map block ---- */

int GRIB_BMB(int grd_fd, GRD_report *grd)
{
    (void)grd;
    bitmap.clear();
    GRIB_set_bitmap(nullptr, 0);
    FILE *f = stream_of(grd_fd);
    if (!f) return -1;
    if (!(pdb_flag & 0x40)) return 1;
    MESS_print(DEBUG_DUMP, "Bit Map section\n");
    unsigned char h[7];
    if (!read_exact(f, h + 1, 6)) return -1;
    const long len = u24(h, 1);
    if (len <= 6 || len > MAX_BLOCK) return fault("GRIB_BMB: Bit map of %ld octets", len);
    if (u16(h, 5) != 0) {
        /* a map of the centre's own catalogue: not in the product */
        MESS_print(M_warn, "GRIB_BMB: Predefined bit map %d cannot be decoded\n", u16(h, 5));
        return 0;
    }
    std::vector<unsigned char> map;
    if (!read_block(f, map, 0, len - 6)) return -1;
    bitmap.swap(map);
    GRIB_set_bitmap(bitmap.data(), static_cast<long>(bitmap.size()));
    return 1;
}

/* ---- binary data block ---- */

namespace {

/* Reads the points of a point read straight from the block whose data
 * octets begin at the stream's position: 1 done, -1 the stream failed,
 * 2 when the block must be decoded whole instead (rows other than full
 * ones, the bad-value screen on, which judges every value in order, or a
 * stream that does not hold all of the block's values: the whole decode
 * then gives its own warning). */
template <class Prime>
int block_points(FILE *f, GRD_report *grd, const std::vector<BlockRow> &rows, long present, int bits, double step,
                 double base, Prime prime)
{
    if (GRIB_get_max_bad() > 0) return 2;
    for (const BlockRow &r : rows)
        if (r.kind != ROW_FULL) return 2;
    const long start = std::ftell(f);
    const long need = static_cast<long>((static_cast<uint64_t>(present) * static_cast<uint64_t>(bits) + 7) / 8);
    if (start < 0 || need > LONG_MAX - start) return 2;
    const long len = GRD_stream_length(f, start + need);
    if (len < 0 || len - start < need) return 2;
    prime();
    GRD_points *req = GRIB_point_request(&grd->domain);
    if (!req) return 2;
    std::free(grd->grid);
    grd->grid = nullptr;
    const int nx = grd->domain.nx, ny = grd->domain.ny;
    for (int k = 0; k < req->n; k++) {
        GRD_point &p = req->pt[k];
        p.value = MISSING;
        if (p.col < 0 || p.col >= nx || p.row < 0 || p.row >= ny) continue;
        /* the block's row of the array row, as block_rows orders them */
        const long r = ydir == 1 ? ny - 1 - p.row : p.row;
        const long i = r * nx + p.col;
        long v = i;
        if (!bitmap.empty()) {
            if (!((bitmap[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1)) continue;
            v = GRIB_bits_before(bitmap.data(), i);
        }
        uint32_t x = 0;
        if (bits > 0) {
            const uint64_t pos = static_cast<uint64_t>(v) * static_cast<uint64_t>(bits);
            const size_t octets = static_cast<size_t>((pos % 8 + static_cast<uint64_t>(bits) + 7) / 8);
            unsigned char buf[8] = {};
            if (std::fseek(f, start + static_cast<long>(pos / 8), SEEK_SET) != 0 ||
                std::fread(buf, 1, octets, f) != octets) {
                MESS_print(M_warn, "GRIB_BDB: File ends inside the data of grid %d\n", grid_id);
                return -1;
            }
            GRIB_unpack_bits(buf, octets, pos % 8, bits, 1, &x);
        }
        p.value = unpacked(step, base, static_cast<int>(x));
    }
    return 1;
}

} // namespace

int GRIB_BDB(int grd_fd, GRD_report *grd)
{
    FILE *f = stream_of(grd_fd);
    if (!f || !grd) return -1;
    struct Release {
        ~Release() { release_product_tables(); }
    } release;
    GRIB_set_bmoff(0);
    unsigned char h[12];
    if (!read_exact(f, h + 1, 11)) return -1;
    const long len = u24(h, 1);
    const int flag = h[4];
    const double sfac = GRIB_scl_conv(h + 5);
    const double ref = GRIB_flt_conv(h + 7);
    const int bits = h[11];
    MESS_print(DEBUG_DUMP, "Decimal Scale factor: %f\n", dscale);
    MESS_print(DEBUG_DUMP, "Scale factor: %f\n", sfac);
    MESS_print(DEBUG_DUMP, "Reference value: %f\n", ref);
    MESS_print(DEBUG_DUMP, "Bits per value: %d\n", bits);

    /* spherical harmonics, second-order and extended packings */
    if (flag & 0xD0) {
        MESS_print(M_warn, "GRIB_BDB: Packing %X is not simple grid-point packing\n", flag >> 4);
        return 0;
    }
    if (!std::isfinite(sfac) || !std::isfinite(ref) || !std::isfinite(dscale) || bits > 32)
        return fault("GRIB_BDB: Unusable packing: %d bits, scale %g, reference %g", bits, sfac, ref);
    /* a width the format allows, wider than the reader takes */
    if (bits > 31) {
        MESS_print(M_warn, "GRIB_BDB: Values of %d bits cannot be decoded\n", bits);
        return 0;
    }
    /* the largest value the packing can give must be a float */
    const double top = std::fabs(dscale) * (std::fabs(ref) + (std::ldexp(1.0, bits) - 1) * sfac);
    if (!(top < FLT_MAX)) return fault("GRIB_BDB: Packed values beyond float range");
    const Domain &dom = grd->domain;
    const int nx = dom.nx, ny = dom.ny;
    std::vector<BlockRow> rows;
    if (nx < 1 || ny < 1 || nx > MAX_SIDE || ny > MAX_SIDE || !block_rows(dom, rows)) {
        MESS_print(M_warn, "GRIB_BDB: Grid %d of %dx%d points cannot be decoded\n", grid_id, nx, ny);
        return 0;
    }
    long points = 0;
    for (const BlockRow &r : rows) points += r.count;
    const long present = present_points(points);
    if (present < 0) return fault("GRIB_BDB: Bit map shorter than the %ld points", points);
    if (len < 11 || present * bits > (len - 11) * 8)
        return fault("GRIB_BDB: Data block of %ld octets too short for %ld values of %d bits", len, present, bits);

    /* the screen and the reader primed for the block, by either path */
    auto prime = [&] {
        int limit = bits == 0 ? 0 : 1 << (bits - 1);
        if (GRIB_get_bad() == -9 && (pdb_ltype == 6 || pdb_ltype == 7 || pdb_ltype > 89))
            limit = bits >= 31 ? INT_MAX : 1 << bits;
        MESS_print(DEBUG_DUMP, "Bad limit value: %d\n", limit);
        GRIB_screen_start(limit);
        GRIB_set_bpval(bits);
        GRIB_clear_bits();
        GRIB_set_bit_limit(len - 11);
    };
    if (GRIB_points_wanted()) {
        const int r = block_points(f, grd, rows, present, bits, dscale * sfac, dscale * ref, prime);
        if (r != 2) return r;
    }

    const size_t size = static_cast<size_t>(nx) * static_cast<size_t>(ny) * sizeof(float);
    float *vals = static_cast<float *>(std::realloc(grd->grid, size));
    if (!vals) {
        MESS_print(M_warn, "GRIB_BDB: No memory for grid field\n");
        return 0;
    }
    grd->grid = vals;
    prime();

    Unpacker u{grd_fd, dscale * sfac, dscale * ref, !bitmap.empty(), false, {}};
    std::vector<float> tmp;
    for (const BlockRow &r : rows) {
        GRIB_screen_row();
        float *out = vals + static_cast<size_t>(r.dest) * nx;
        switch (r.kind) {
        case ROW_FULL:
            u.row(out, nx);
            break;
        case ROW_POLE: {
            const float v = u.next();
            for (int c = 0; c < nx; c++) out[c] = v;
            break;
        }
        case ROW_WRAP:
            u.row(out, nx - 1);
            out[nx - 1] = out[0];
            break;
        case ROW_CENTRED:
            for (int c = 0; c < r.pad; c++) out[c] = out[nx - 1 - c] = MISSING;
            u.row(out + r.pad, nx - 2 * r.pad);
            break;
        case ROW_THIN:
            tmp.resize(static_cast<size_t>(r.count));
            u.row(tmp.data(), r.count);
            stretch_row(tmp, out, nx);
            break;
        }
        if (u.eof) {
            MESS_print(M_warn, "GRIB_BDB: File ends inside the data of grid %d\n", grid_id);
            return -1;
        }
    }
    return 1;
}

int GRIB1_decode(int grd_fd, GRD_report *grd, int rep_type)
{
    int r = GRIB_PDB(grd_fd, grd, rep_type);
    if (r <= 0 || r == 2) return r;
    if ((r = GRIB_GDB(grd_fd, grd)) <= 0) return r;
    if (rep_type == 1 || rep_type == 2) return 1;
    if ((r = GRIB_BMB(grd_fd, grd)) <= 0) return r;
    return GRIB_BDB(grd_fd, grd);
}
