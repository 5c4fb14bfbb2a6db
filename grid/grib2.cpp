/* grib2.cpp - GRIB edition 2 sections 1 and 3 to 7: identification, grid
 * definition, product definition, data representation, bit map and data.
 * Keeps the state of the message in hand: reference time and centre, the
 * grid (domain, row order, quasi-regular row lengths), the packing, the bit
 * map and the ensemble state; each decoder reads what earlier ones left. */
#include "grd_seam.h"
#include "grib_labels.h"
#include "core_int.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

/* Originating centre of the last identification section (-1 none yet). */
int source = -1;
/* Reference time of the last identification section. */
Date ref_date = {0, 0, 0, 0, 0, 0, 0, 0};
/* Grid of the last grid definition section; all-missing when undescribed. */
Domain dv;
/* 1 when the winds of that grid run along its x and y axes (component
 * flag of its resolution and component flags), else 0. */
int uv_dv = 0;
/* 1 a grid definition described a grid the data decoder can fill. */
int grid_ok = 0;
/* Grid number of the last grid definition (0 none in this message): the
 * further fields of a message, which carry no grid definition of their
 * own, are on that grid and carry its number. */
int grid_type = 0;
/* Row order: 1 south to north, -1 north to south; xalt 1 alternate rows reversed. */
int ydir = 1;
int xalt = 0;
/* 1 when rows run west (0x80) or columns are stored first (0x20): such
 * grids are described but their values would land mirrored or transposed. */
int scan_unusable = 0;
/* Quasi-regular grid: thin 1 and the points of each stored row. */
int thin = 0;
std::vector<int> thin_rows;

/* Data representation of the current field (section 5). */
struct Packing {
    int valid;              /* 1 a template this module can unpack, fields sane */
    const char *why;        /* reason it cannot be unpacked */
    int broken;             /* 1 when that reason is damage of the section */
    int tmpl;               /* template number */
    long data_pnts;         /* values in the data section */
    float ref, sfac, dscale;
    int num_bits;           /* 5.0, 5.40, 5.200 */
    int num_bits_gref;      /* 5.2, 5.3 */
    int miss_type;
    long num_group;
    int ref_gwidth, num_bits_gwidth;
    long ref_glen;
    int inc_glen;
    long last_glen;
    int num_bits_glen;
    int order, spat_bytes;  /* 5.3; -1 for 5.2 */
    int max_val, num_map;   /* 5.200 */
    std::vector<float> map; /* 5.200 level values */
};
Packing pk;

/* Bit map: none, one in force, one that cannot be used (a predefined map)
 * or one the message contradicts itself about (a reuse without an earlier
 * map, a section too short). */
enum { BM_none, BM_map, BM_bad, BM_broken };
int bm_state = BM_none;
std::vector<unsigned char> bmb;

/* Ensemble state of the last product definition. */
GribEns ens = {0, MISSING, MISSING, MISSING, 0, MISSING, MISSING, MISSING, MISSING};

/* Product number for warnings (-1 when decoding outside a file). */
int prod_num = -1;

/* Parameter table cache: the rows of "grib2_var.lup" and the path read,
 * and the rows sorted by parameter, in table order within a parameter: a
 * file's products look their parameters up without a pass over the table
 * each. */
struct ParamKey {
    int disc, cat, param;
    size_t row;
    /* by parameter alone: the stable sort keeps table order within one */
    bool operator<(const ParamKey &o) const { return std::tie(disc, cat, param) < std::tie(o.disc, o.cat, o.param); }
};
std::string table_path;
std::vector<GribParam> table_rows;
std::vector<ParamKey> table_keys;
int table_read = 0;
/* The file path the table's path was last joined from, and that path. */
std::string param_folders;
std::string param_path;
bool param_path_made = false;

/* Section body buffer of the stream decoders. */
std::vector<unsigned char> sect_buf;

/* A run of points: its first index and its length. */
struct Run {
    long start, count;
};

/* Work arrays of the data decoder, kept from field to field (at the size
 * of the largest field) so that a file's fields do not each allocate and
 * release them. */
struct Work {
    std::vector<float> vals;          /* values of the present points */
    std::vector<float> field;         /* values of every point, storage order */
    std::vector<int64_t> iv;          /* integers of complex packing */
    std::vector<Run> gaps;            /* missing runs of complex packing */
    std::vector<uint32_t> raw;        /* packed integers of a block */
    std::vector<uint32_t> gref, gwidth;
    std::vector<long long> glen;
};
Work work;

/* Column plans of quasi-regular rows spread over nx columns: for a row of
 * L points, column c takes point at[c] and the fraction frac[c] of the way
 * to the next point; between[c] has every bit set where the fraction is
 * above 0.  Formed once per row length and kept from row to row
 * and field to field while the width stays.  The plans of one width hold
 * at most PLAN_ENTRIES columns (16 octets each): past that they start
 * again, so that a grid of many distinct row lengths does not keep four
 * times its own size. */
constexpr long PLAN_ENTRIES = 1L << 22;
struct ColumnPlans {
    long nx = 0;                  /* width the plans are for */
    std::vector<long> first;      /* entry of each row length's plan, -1 none */
    std::vector<int32_t> at;
    std::vector<double> frac;
    std::vector<uint32_t> between;
    std::vector<float> pairs;     /* one row's values at at[c] and after it */
    std::vector<float> c;         /* a row spread before it is reversed */
};
ColumnPlans plans;

/* ---- octet readers: octet n of a section is at sec[n - 1] ---- */

unsigned oct(const unsigned char *s, int n) { return s[n - 1]; }
unsigned u16(const unsigned char *s, int n) { return (s[n - 1] << 8) | s[n]; }
uint32_t u32(const unsigned char *s, int n)
{
    return (uint32_t(s[n - 1]) << 24) | (uint32_t(s[n]) << 16) | (uint32_t(s[n + 1]) << 8) | s[n + 2];
}
int32_t i32(const unsigned char *s, int n) { return static_cast<int32_t>(u32(s, n)); }
/* Sign and magnitude: the top bit is the sign. */
long s32(const unsigned char *s, int n)
{
    const uint32_t v = u32(s, n);
    const long m = v & 0x7FFFFFFFu;
    return (v & 0x80000000u) ? -m : m;
}
/* Sign and magnitude of `bytes` octets (1-4). */
long long smag(const unsigned char *p, int bytes)
{
    unsigned long long v = 0;
    for (int i = 0; i < bytes; i++) v = (v << 8) | p[i];
    const unsigned long long top = 1ULL << (8 * bytes - 1);
    return (v & top) ? -static_cast<long long>(v & (top - 1)) : static_cast<long long>(v);
}
/* Angle in degrees from millionths (sign and magnitude). */
float angle(const unsigned char *s, int n) { return static_cast<float>(s32(s, n) * 1e-6); }
/* Longitude normalised to -180..180. */
float longitude(const unsigned char *s, int n)
{
    float lon = angle(s, n);
    if (lon > 180) lon -= 360;
    return lon;
}

int warn(const char *func, const char *why)
{
    MESS_print(M_warn, "%s: product %d: %s\n", func, prod_num, why);
    return 0;
}

/* A product that contradicts itself (damage, not a form this module does
 * not decode): the file's reader names it and passes it over, or outside a
 * file read it is warned of as the others are; 0. */
int fault(const char *func, const char *why)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s: %s", func, why);
    if (!GRIB_note_fault(text)) warn(func, why);
    return 0;
}

/* ---- bit reading over a section held in memory ---- */

struct Bits {
    const unsigned char *p;   /* section body */
    uint64_t nbits;           /* bits in it (whole octets) */
    uint64_t pos;             /* next bit */

    bool has(uint64_t n) const { return pos <= nbits && nbits - pos >= n; }
    void align() { pos = (pos + 7) & ~uint64_t(7); }
    /* Next n values of w bits (0-31) into out; the caller checked has(n * w). */
    void take(int w, long n, uint32_t *out)
    {
        GRIB_unpack_bits(p, nbits / 8, pos, w, n, out);
        pos += static_cast<uint64_t>(n) * static_cast<uint64_t>(w);
    }
    /* Next value of w bits (0-31); the caller checked has(w). */
    uint32_t get(int w)
    {
        uint32_t v = 0;
        take(w, 1, &v);
        return v;
    }
};

/* ---- identification ---- */

void release_values(GRD_report *grd)
{
    std::free(grd->grid);
    grd->grid = nullptr;
}

} // namespace

int GRIB2_ids(const unsigned char *sec, long len, GRD_report *grd)
{
    if (!sec || !grd || len < 18) return fault("GRIB_IDS", "identification section too short");
    source = static_cast<int>(u16(sec, 6));
    ref_date = Date{static_cast<int>(u16(sec, 13)), static_cast<int>(oct(sec, 15)), static_cast<int>(oct(sec, 16)),
                    0, 0, static_cast<int>(oct(sec, 17)), static_cast<int>(oct(sec, 18)), 0};
    grd->source = source;
    grd->version = 2;
    grd->date = ref_date;
    grd->type = 0;
    grid_type = 0;
    /* a new message: a bit map of the previous one is not reusable */
    bmb.clear();
    bm_state = BM_none;
    return 1;
}

/* ---- grid definition ---- */

namespace {

void row_order(int scan)
{
    /* bit 0x40: rows run south to north */
    ydir = (scan & 0x40) ? 1 : -1;
    MESS_print(0x80000000, "Gridpoint direction: %x : %s\n", scan,
               ydir == 1 ? "south to north" : "north to south");
    if (scan & 0x10) xalt = 1;
    if (scan & (0x80 | 0x20)) scan_unusable = 1;
}

/* Composite grid number in 64 bits; -9999 when it does not fit an int. */
int grid_number(const unsigned char *sec, long len, int tmpl)
{
    const int la_oct = tmpl == 0 ? 47 : 39, lo_oct = tmpl == 0 ? 51 : 43;
    if (len < 63) return MISSING;
    const long lat1 = s32(sec, la_oct), lon1 = s32(sec, lo_oct);
    long long a = std::labs(lat1) / 10000000, b = std::labs(lon1) / 10000000;
    if (lon1 < 0) b = 36 - b;
    if (lat1 < 0) b += 36;
    const long long ni = i32(sec, 31);
    const long long n = ni / 10;
    long long c = 0;
    if (tmpl == 0) {
        const double lo1 = longitude(sec, 51);
        double lo2 = longitude(sec, 60);
        if (lo2 <= lo1) lo2 += 360;
        if (ni != 1) {
            const double cc = 10 * (lo2 - lo1) / static_cast<double>(ni - 1);
            c = std::isfinite(cc) && std::fabs(cc) < 1e15 ? static_cast<long long>(cc) : 0;
        }
    } else {
        c = i32(sec, 56) / 1000000;
    }
    const long long type = static_cast<long long>(tmpl) * 10000000 + a * 1000000 + b * 10000 + n * 100 + c;
    return (type > INT_MAX || type < INT_MIN) ? MISSING : static_cast<int>(type);
}

/* Grid size checks shared by the templates: 1 usable, else a warning. */
int size_ok(long long nx, long long ny, long long max_rows)
{
    if (nx < 1 || ny < 1) return fault("GRIB_GDS", "empty grid");
    if (ny > max_rows) return fault("GRIB_GDS", "too many rows");
    if (nx * ny > GRIB2_MAX_POINTS) return fault("GRIB_GDS", "grid too large");
    return 1;
}

/* Template 3.0, regular and quasi-regular latitude-longitude. */
int gds_latlon(const unsigned char *sec, long len)
{
    MESS_print(0x80000000, "Lat-lon Grid\n");
    if (len < 72) return fault("GRIB_GDS", "grid section shorter than its template");
    long long nx = i32(sec, 31);
    const long long ny = i32(sec, 35);
    if (ny > 10000) return fault("GRIB_GDS", "too many rows");
    if (nx == -1 && ny >= 1) {
        /* quasi-regular: octet 11 gives the octets per row length */
        const int width = static_cast<int>(oct(sec, 11));
        if (width < 1 || width > 4) return fault("GRIB_GDS", "row length list of unusable width");
        if (72 + ny * width > len) return fault("GRIB_GDS", "row length list past the section end");
        thin_rows.assign(static_cast<size_t>(ny), 0);
        long long total = 0, widest = 0;
        for (long long i = 0; i < ny; i++) {
            long long v = 0;
            for (int k = 0; k < width; k++) v = (v << 8) | sec[72 + i * width + k];
            if (v > GRIB2_MAX_POINTS) return fault("GRIB_GDS", "grid too large");
            thin_rows[i] = static_cast<int>(v);
            total += v;
            if (v > widest) widest = v;
        }
        if (total > GRIB2_MAX_POINTS) return fault("GRIB_GDS", "grid too large");
        nx = widest;
        thin = 1;
    }
    if (!size_ok(nx, ny, 10000)) return 0;
    const float la1 = angle(sec, 47), lo1 = longitude(sec, 51), la2 = angle(sec, 56);
    float lo2 = longitude(sec, 60);
    if (lo2 < lo1) lo2 += 360;
    if (nx > 1 && lo2 == lo1) {
        /* a row that ends where it began goes round the circle to its first
         * column again: only the increment Di gives its step */
        const bool given = (oct(sec, 55) & 0x20) && u32(sec, 64) != 0xFFFFFFFFu;
        const float di = given ? std::fabs(angle(sec, 64)) : 0.0f;
        if (!(di > 0)) return fault("GRIB_GDS", "a row that ends where it begins and no increment");
        lo2 = lo1 + di * static_cast<float>(nx - 1);
    }
    MESS_print(0x80000000, "Grid locate: %3.2f N, %3.2f E - %3.2f N %3.2f E %3.2f - %lld %lld\n",
               la1, lo1, la2, lo2, angle(sec, 39), nx, ny);
    dv.proj = PROJ_latlon;
    dv.nx = static_cast<int>(nx);
    dv.ny = static_cast<int>(ny);
    dv.plat = 0;
    dv.plon = dv.clon = (lo1 + lo2) / 2;
    dv.clat = (la1 + la2) / 2;
    /* one column or one row: the increments of the template give the spacing */
    dv.dx = nx > 1 ? std::fabs(lo2 - lo1) / (nx - 1) : std::fabs(angle(sec, 64));
    dv.dy = ny > 1 ? std::fabs(la2 - la1) / (ny - 1) : std::fabs(angle(sec, 68));
    MESS_print(0x80000000, "Grid locate: %3.2f N, %3.2f E\n", dv.clat, dv.clon);
    MESS_print(0x80000000, "Grid size: %3.2fx%3.2f\n", dv.dx, dv.dy);
    row_order(static_cast<int>(oct(sec, 72)));
    DOM_print(M_debug, &dv);
    return 1;
}

/* Template 3.10, Mercator. */
int gds_mercator(const unsigned char *sec, long len)
{
    MESS_print(0x80000000, "Mercator Grid\n");
    if (len < 60) return fault("GRIB_GDS", "grid section shorter than its template");
    const long long nx = i32(sec, 31), ny = i32(sec, 35);
    if (!size_ok(nx, ny, 2000)) return 0;
    const float la1 = angle(sec, 39), lo1 = longitude(sec, 43), la2 = angle(sec, 52);
    float lo2 = longitude(sec, 56);
    /* a grid crossing the date line eastward ends at a smaller longitude */
    if (lo2 < lo1) lo2 += 360;
    dv.proj = PROJ_merc;
    dv.nx = static_cast<int>(nx);
    dv.ny = static_cast<int>(ny);
    dv.plat = 0;
    dv.plon = (lo1 + lo2) / 2;
    MAP_domain(&dv);
    Point p1{0, 0}, p2{0, 0};
    MAP_tran_ep(EarthPoint{la1, lo1}, &p1);
    MAP_tran_ep(EarthPoint{la2, lo2}, &p2);
    const Point mid{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    EarthPoint centre{0, 0};
    MAP_tran_pe(mid, &centre);
    dv.clat = centre.lat;
    dv.clon = centre.lon;
    dv.dx = nx > 1 ? std::fabs(p2.x - p1.x) / (nx - 1) : 0;
    dv.dy = ny > 1 ? std::fabs(p2.y - p1.y) / (ny - 1) : 0;
    MESS_print(0x80000000, "Grid locate: %3.2f N, %3.2f E - %3.2f N %3.2f E - %f %f\n",
               dv.clat, dv.clon, la2, lo2, mid.x, mid.y);
    MESS_print(0x80000000, "Grid size: %3.2fx%3.2f\n", dv.dx, dv.dy);
    row_order(static_cast<int>(oct(sec, 60)));
    return 1;
}

/* Templates 3.20 polar stereographic and 3.30 Lambert conformal. */
int gds_conic(const unsigned char *sec, long len, int tmpl)
{
    const int lambert = tmpl == 30;
    MESS_print(0x80000000, lambert ? "Lambert Conformal Grid\n" : "Polar Stereographic Grid\n");
    if (len < (lambert ? 73 : 65)) return fault("GRIB_GDS", "grid section shorter than its template");
    const long long nx = i32(sec, 31), ny = i32(sec, 35);
    if (!size_ok(nx, ny, 2000)) return 0;
    const float la1 = angle(sec, 39), lo1 = longitude(sec, 43);
    dv.proj = lambert ? PROJ_lamb : PROJ_pstereo;
    dv.nx = static_cast<int>(nx);
    dv.ny = static_cast<int>(ny);
    dv.plon = longitude(sec, 52);
    dv.plat = (oct(sec, 64) & 0x80) ? -90 : 90;
    if (lambert) {
        dv.param[0] = angle(sec, 66);
        dv.param[1] = angle(sec, 70);
        dv.param[2] = 1;
        MESS_print(0x80000000, "Grid parallels: %3.2f N, %3.2f N\n", dv.param[0], dv.param[1]);
    } else {
        dv.param[0] = angle(sec, 48);
    }
    MAP_domain(&dv);
    Point p1{0, 0};
    MAP_tran_ep(EarthPoint{la1, lo1}, &p1);
    dv.dx = static_cast<float>(i32(sec, 56) * 1e-8);
    dv.dy = static_cast<float>(i32(sec, 60) * 1e-8);
    MESS_print(0x80000000, "Grid size: %3.2fx%3.2f\n", dv.dx, dv.dy);
    row_order(static_cast<int>(oct(sec, 65)));
    Point c{0, 0};
    if (lambert) {
        /* whole grid steps: an even row has its centre half a step early */
        c.x = p1.x + dv.dx * static_cast<float>((nx - 1) / 2);
        c.y = p1.y + dv.dy * static_cast<float>((ydir * (ny - 1)) / 2);
    } else {
        c.x = p1.x + (nx - 1) * dv.dx / 2;
        c.y = p1.y + (ny - 1) * ydir * dv.dy / 2;
    }
    EarthPoint centre{0, 0};
    MAP_tran_pe(c, &centre);
    dv.clat = centre.lat;
    dv.clon = centre.lon;
    MESS_print(0x80000000, "Grid locate: %3.2f N, %3.2f E - %3.2f E %f %f\n", la1, lo1, dv.plon, p1.x, p1.y);
    MESS_print(0x80000000, "Grid locate: %3.2f N, %3.2f E\n", dv.clat, dv.clon);
    return 1;
}

/* Whether the number of data points of section 3 is the count its grid
 * definition gives; a fault named when not. */
bool points_agree(const unsigned char *sec)
{
    long long count = static_cast<long long>(dv.nx) * dv.ny;
    if (thin) {
        count = 0;
        for (int l : thin_rows) count += l;
    }
    const long long said = u32(sec, 7);
    if (said == count) return true;
    char why[120];
    std::snprintf(why, sizeof why, "%lld data points, but a grid of %lld", said, count);
    fault("GRIB_GDS", why);
    return false;
}

} // namespace

int GRIB2_gds(const unsigned char *sec, long len, GRD_report *grd)
{
    if (!sec || !grd || len < 14) {
        if (grd) {
            release_values(grd);
            DOM_init(&grd->domain);
            grd->uv_grid = 0;
        }
        return fault("GRIB_GDS", "grid section too short");
    }
    const int tmpl = static_cast<int>(u16(sec, 13));
    DOM_init(&dv);
    MESS_print(0x80000000, "GDS: %d\n", tmpl);
    /* octet of the resolution and component flags of each grid template */
    const int flag_oct = tmpl == 0 ? 55 : tmpl == 10 || tmpl == 20 || tmpl == 30 ? 47 : 0;
    uv_dv = flag_oct && len >= flag_oct && (oct(sec, flag_oct) & 0x08) ? 1 : 0;
    ydir = 1;
    xalt = 0;
    scan_unusable = 0;
    thin = 0;
    thin_rows.clear();
    grid_ok = 0;
    int done = 1;
    {
        /* the projected templates make their grid current to place it */
        const GRD_domain_guard keep;
        switch (tmpl) {
        case 0:  done = gds_latlon(sec, len); break;
        case 10: done = gds_mercator(sec, len); break;
        case 20:
        case 30: done = gds_conic(sec, len, tmpl); break;
        default: break;   /* described by its number only; the data decoder refuses it */
        }
    }
    /* octets 7-10 count the points the template describes (a quasi-regular
     * grid: the sum of its rows); a product at odds with itself would be
     * read as a grid of millions of missing points */
    if (done && dv.proj != MISSING && !points_agree(sec)) done = 0;
    if (!done) {
        DOM_init(&dv);
        uv_dv = 0;
        grid_type = 0;
        thin = 0;
        thin_rows.clear();
        /* a grid that cannot be described is no grid of the record's */
        release_values(grd);
        grd->domain = dv;
        grd->uv_grid = 0;
        return 0;
    }
    grid_ok = dv.proj != MISSING;
    grd->domain = dv;
    grd->uv_grid = uv_dv;
    grd->type = grid_type = grid_number(sec, len, tmpl);
    return 1;
}

int GRIB2_get_thin(const int **rows)
{
    if (rows) *rows = thin ? thin_rows.data() : nullptr;
    return thin;
}

/* ---- parameter table ---- */

int GribParam_init(GribParam *param)
{
    if (!param) return 0;
    param->ind = param->src = param->disc = param->cat = param->param = MISSING;
    param->ver = 0;
    param->name[0] = param->units[0] = param->lname[0] = '\0';
    return 1;
}

namespace {

/* Longest line of the parameter table read: far past its four numbers,
 * name, units and long name of at most 79 characters; a longer one is
 * damaged. */
constexpr size_t PARAM_LINE_LEN = 1024;

/* A parameter table up to this size is read in one piece (the WMO table
 * is some 70 kB); a larger one line by line. */
constexpr long PARAM_TABLE_READ_WHOLE = 4 * 1024 * 1024;

/* Fields of a row: centre, discipline, category, number, name and units,
 * then the long name (the rest of the line). */
constexpr size_t PARAM_WORDS = 6;

/* Copies text into a field of size bytes, cut and terminated. */
void copy_text(char *field, size_t size, std::string_view text)
{
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

/* Reads the line of t in hand into row (its fields into w); false, the
 * damage named, when it is no row: it holds the centre, discipline,
 * category and number, each wholly a number, the name (no number) and the
 * units, each one word no longer than its field, and the long name (the
 * rest of the line).  A number cut or split by a blank ("0 0 1 9 2 vis")
 * would give another parameter. */
bool param_row(TextSource &t, GribParam *row, std::vector<std::string_view> &w)
{
    std::string_view lname;
    if (!text_fields(t, t.line, PARAM_WORDS + 1, PARAM_WORDS, &w, &lname)) return false;
    int *const numbers[] = {&row->src, &row->disc, &row->cat, &row->param};
    for (size_t i = 0; i < 4; i++)
        if (!text_int(t, w[i], numbers[i])) return false;
    int number = 0;
    std::string what;
    if (token_int(w[4], &number)) what = "Name is a number: " + shown_word(w[4]);
    else if (w[4].size() >= sizeof row->name) what = "Name longer than 19 characters: " + shown_word(w[4]);
    else if (w[5].size() >= sizeof row->units) what = "Units longer than 29 characters: " + shown_word(w[5]);
    if (!what.empty()) {
        text_damaged(t, what);
        return false;
    }
    copy_text(row->name, sizeof row->name, w[4]);
    copy_text(row->units, sizeof row->units, w[5]);
    copy_text(row->lname, sizeof row->lname, lname);
    return true;
}

/* The path of "grib2_var.lup" along the file path, asked for every
 * product: joined again only when the file path changes. */
const std::string &param_table_path()
{
    const char *folders = RES_get("file_path");
    if (!folders) folders = "";
    if (!param_path_made || param_folders != folders) {
        char joined[FILE_NAME_LEN] = "";
        FILE_add_path(folders, "grib2_var.lup", joined);
        param_folders = folders;
        param_path = joined;
        param_path_made = true;
    }
    return param_path;
}

/* Reads the table at `path` into the cache; 0 when it cannot be opened.
 * Lines whose first word begins with '#' are comments, blank lines are
 * passed over, and a damaged line is named with the table and its line
 * and passed over.  A table of no row is named too: every product would
 * get a code no request names. */
int load_table(const std::string &path)
{
    if (table_read && path == table_path) return 1;
    table_rows.clear();
    table_keys.clear();
    table_read = 0;
    if (FILE_table_absent(path.c_str())) return 0;
    FilePtr in(FILE_open(path.c_str(), "r"));
    if (!in) {
        FILE_table_missing(nullptr, path.c_str());   /* tried once a run */
        return 0;
    }
    TextSource t;
    text_open(t, in.get(), path.c_str(), "GRIB_get_ver2_param", PARAM_LINE_LEN);
    if (text_read_whole(t, PARAM_TABLE_READ_WHOLE))
        table_rows.reserve(t.whole_lines);
    std::vector<std::string_view> words;   /* a row's, kept from row to row */
    for (int got; (got = text_line(t)) != 0;) {
        if (got < 0) continue;
        /* the line's text without its blanks: none, or a comment */
        std::string_view text;
        text_fields(t.line, 0, &text);
        if (text.empty() || text[0] == '#') continue;
        GribParam row;
        GribParam_init(&row);
        if (param_row(t, &row, words)) table_rows.push_back(row);
    }
    if (table_rows.empty()) input_damaged(t.func.c_str(), t.name.c_str(), 0, "No entries in the table");
    table_keys.reserve(table_rows.size());
    for (size_t i = 0; i < table_rows.size(); i++)
        table_keys.push_back({table_rows[i].disc, table_rows[i].cat, table_rows[i].param, i});
    /* a centre's row and a row of every centre for one parameter keep
     * their order: the first of them in the table answers */
    std::stable_sort(table_keys.begin(), table_keys.end());
    table_path = path;
    table_read = 1;
    return 1;
}

} // namespace

GribParam GRIB_get_ver2_param(int src, int disc, int cat, int param)
{
    GribParam result;
    GribParam_init(&result);
    if (!load_table(param_table_path())) return result;
    MESS_print(0x40000000, "get_ver2_param %d %d %d %d\n", src, disc, cat, param);
    /* the first row of the parameter for any centre or for this one */
    const ParamKey key{disc, cat, param, 0};
    for (auto at = std::lower_bound(table_keys.begin(), table_keys.end(), key);
         at != table_keys.end() && at->disc == disc && at->cat == cat && at->param == param; ++at) {
        const GribParam &row = table_rows[at->row];
        if (row.src == 0 || row.src == src) {
            result = row;
            result.ind = VAR_search_var_num(row.name);
            break;
        }
    }
    /* a name the variable table does not know (0) would give every such
     * parameter the same code: it takes the composite code too, above
     * every code of the variable table and of its ensemble forms, so that
     * it is no other parameter's (its octets each below 256) */
    if (result.ind == MISSING || result.ind == -1 || result.ind == 0) {
        MESS_print(0x40000000, "VER2: %d %d %d %d\n", src, disc, cat, param);
        const bool octets = disc >= 0 && disc <= 255 && cat >= 0 && cat <= 255 && param >= 0 && param <= 255;
        result.ind = octets ? GRIB2_OWN_CODE_BASE + disc * 1000000 + cat * 1000 + param : MISSING;
    }
    MESS_print(0x40000000, "GPARAM: %s %s %d\n", result.name, result.units, result.ind);
    return result;
}

/* ---- product definition ---- */

namespace {

/* Statistical processes and their time-code kinds; others give a range. */
struct StatKind { int process; int kind; };
const StatKind stat_kinds[] = {
    {0, TIME_avg},   /* average */
    {1, TIME_acc},   /* accumulation */
    {2, TIME_max},   /* maximum */
    {3, TIME_min},   /* minimum */
    {4, TIME_dif},   /* difference */
};

int stat_kind(int process)
{
    for (const StatKind &s : stat_kinds)
        if (s.process == process) return s.kind;
    return TIME_rng;
}

/* Scaled value: scale octet f (sign and magnitude) and a 4-octet value;
 * -9999 when the value or the scale is missing. */
double scaled(const unsigned char *sec, int f_oct, int v_oct)
{
    int f = static_cast<int>(oct(sec, f_oct));
    if (f > 128) f = 128 - f;
    if (f == -127 || (oct(sec, v_oct) == 0xFF && oct(sec, v_oct + 1) == 0xFF)) return MISSING;
    double v = static_cast<double>(s32(sec, v_oct));
    if (f != 0) v *= std::pow(10.0, -f);
    /* beyond any level or limit, and beyond what a float holds */
    return std::fabs(v) < 1e30 ? v : MISSING;
}

/* Level formulas of the edition 1 level codes. */
enum { L_pa100, L_pa1000, L_zero, L_int, L_round, L_hm100, L_sig10000, L_sig100, L_cm, L_pv };

/* The value of a surface in the unit of its level code, before it is cut
 * to a whole number. */
double level_value(int formula, double z)
{
    switch (formula) {
    case L_pa100:    return z / 100;
    case L_pa1000:   return z / 1000;
    case L_zero:     return 0;
    case L_round:    return z + 0.5;
    case L_hm100:    return std::trunc(z) / 100;
    case L_sig10000: return z * 10000 + 0.01;
    case L_sig100:
    case L_cm:       return z * 100 + 0.01;
    case L_pv:       return z * 1000000 + (z > 0 ? 0.01 : -0.01);
    default:         return z;
    }
}

double level_part(int formula, double z) { return std::trunc(level_value(formula, z)); }

/* Whether the code holds the surface: a formula that cuts does not cut
 * anything but what the value's rounding leaves (rounding to a whole
 * metre above ground is the code's own). */
bool level_held(int formula, double z)
{
    if (formula == L_round || formula == L_zero) return true;
    double v = level_value(formula, z);
    if (formula == L_sig10000 || formula == L_sig100 || formula == L_cm || formula == L_pv)
        v -= v > 0 ? 0.01 : -0.01;
    if (formula == L_hm100) v = z / 100;
    return std::fabs(v - std::round(v)) <= 1e-6 * std::max(1.0, std::fabs(v));
}

/* Layer codes: the first surface in the thousands (as written), or the
 * smaller or the larger value there (as edition 1 puts the top of an
 * isobaric, eta or isentropic layer there, whatever the order written). */
enum { O_none, O_written, O_smaller, O_larger };

/* Edition 2 surface type to edition 1 level type and formula, for a
 * single surface and for a layer. */
struct LevelRow { int surface; int single_type; int single_f; int layer_type; int layer_f; int order; };
const LevelRow level_rows[] = {
    {100, 100, L_pa100,    101, L_pa1000, O_smaller},   /* isobaric (Pa) */
    {101, 102, L_zero,     102, L_zero,   O_none},      /* mean sea level */
    {102, 103, L_int,      104, L_hm100,  O_written},   /* altitude above sea level (m) */
    {103, 105, L_round,    106, L_hm100,  O_written},   /* height above ground (m) */
    {104, 107, L_sig10000, 108, L_sig100, O_written},   /* sigma */
    {105, 109, L_int,      109, L_int,    O_none},      /* hybrid */
    {106, 111, L_cm,       112, L_cm,     O_written},   /* depth below land surface (m) */
    {107, 113, L_int,      114, L_int,    O_larger},    /* isentropic (K) */
    {108, 115, L_pa100,    116, L_pa100,  O_written},   /* pressure difference from ground (Pa) */
    {109, 117, L_pv,       117, L_pv,     O_none},      /* potential vorticity */
    {111, 119, L_sig10000, 120, L_sig100, O_smaller},   /* eta */
};

/* A value in a label: as short as it is, without a trailing zero. */
std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

/* The level text of a surface (or the layer z1 to z2) whose code cannot
 * hold it, in the words of the level labels; empty where the code's type
 * has no such words. */
std::string true_level(int type, double z1, double z2)
{
    const double lo = std::min(z1, z2), hi = std::max(z1, z2);
    switch (type) {
    case 100: return num(z1 / 100) + " mb";
    case 101: return num(hi / 100) + "-" + num(lo / 100) + " mb";
    case 103: return num(z1) + " m";
    case 104: return num(z2) + "-" + num(z1) + " m";
    case 106: return num(z2) + "-" + num(z1) + " m AG";
    case 107: return num(z1) + " sigma";
    case 108: return num(z2) + "-" + num(z1) + " sigma";
    case 111: return num(z1 * 100) + " cm BG";
    case 112: return num(z2 * 100) + "-" + num(z1 * 100) + " cm BG";
    case 113: return num(z1) + " K";
    case 114: return num(lo) + "-" + num(hi) + " K";
    case 115: return num(z1 / 100) + " mb AG";
    case 116: return num(z2 / 100) + "-" + num(z1 / 100) + " mb AG";
    case 117: return num(z1 * 1000000) + "*10^-6 Km2/kgs";
    case 119: return num(z1) + " Eta";
    case 120: return num(hi) + "-" + num(lo) + " Eta";
    default:  return std::string();
    }
}

void set_level(const unsigned char *sec, GRD_report *grd)
{
    const int t1 = static_cast<int>(oct(sec, 23)), t2 = static_cast<int>(oct(sec, 29));
    const double z1 = scaled(sec, 24, 25);
    /* the second surface has its own scale factor (octet 30) */
    const double z2 = t2 == 255 ? MISSING : scaled(sec, 30, 31);
    MESS_print(0x40000000, "LEV %d %d %f %f\n", t1, t2, z1, z2);
    const bool layer = t2 != 255;
    /* the whole atmosphere, as one surface or as the layer from the
     * ground to the nominal top: no surface of either */
    if ((t1 == 10 && !layer) || (t1 == 1 && t2 == 8)) {
        grd->ltype = 200;
        grd->level = 0;
        return;
    }
    int type = t1, formula = L_int, order = O_none;
    for (const LevelRow &r : level_rows) {
        if (r.surface != t1) continue;
        type = layer ? r.layer_type : r.single_type;
        formula = layer ? r.layer_f : r.single_f;
        order = layer ? r.order : O_none;
        break;
    }
    grd->ltype = type;
    if (formula == L_zero) {
        grd->level = 0;
        return;
    }
    /* a missing surface value gives a missing level, not a scaled -9999 */
    if (z1 == MISSING || (order != O_none && z2 == MISSING)) {
        grd->level = MISSING;
        return;
    }
    double first = z1, second = z2;
    if ((order == O_smaller && z2 < z1) || (order == O_larger && z2 > z1)) std::swap(first, second);
    double level = level_part(formula, first);
    if (order != O_none) level = level * 1000 + level_part(formula, second);
    grd->level = std::fabs(level) < 2147483647.0 ? static_cast<int>(level) : MISSING;
    const bool held = level_held(formula, z1) && (order == O_none || level_held(formula, z2));
    const std::string text = held || grd->level == MISSING ? std::string() : true_level(type, z1, z2);
    if (!text.empty()) {
        char coded[VAR_LABEL_LEN];
        VAR_make_datalevel(0, grd->ltype, grd->level, coded);
        if (!coded[0]) std::snprintf(coded, sizeof coded, "level %d of type %d", grd->level, grd->ltype);
        GRIB_lost_level(text.c_str(), coded);
    }
}

/* Parameters that are, at one level type, a parameter of their own: the
 * net radiation fluxes at the nominal top of the atmosphere (level type
 * 8) are those of the top, not of the surface. */
struct LevelParam { int disc, cat, num, ltype, at_cat, at_num; };
const LevelParam level_params[] = {
    {0, 4, 9, 8, 4, 1},   /* net short-wave radiation flux */
    {0, 5, 5, 8, 5, 1},   /* net long-wave radiation flux */
};

GribParam param_at_level(int src, int disc, int cat, int num, int ltype)
{
    for (const LevelParam &p : level_params) {
        if (p.disc == disc && p.cat == cat && p.num == num && p.ltype == ltype) {
            cat = p.at_cat;
            num = p.at_num;
            break;
        }
    }
    return GRIB_get_ver2_param(src, disc, cat, num);
}

/* Product templates and the octets of their statistical time range:
 * process octet (0: none), the range length follows at +3 with its unit
 * at +2, and the end of the overall interval at `end_oct`. */
struct PdsTemplate { int tmpl; int min_len; int kind; int proc_oct; const char *title; };
enum { P_plain, P_member, P_derived, P_prob };
const PdsTemplate pds_templates[] = {
    {0,  34, P_plain,   0,  "4.0: Analysis or forecast on horizontal level at a fixed time\n"},
    {1,  37, P_member,  0,  "4.1: Individual ensemble member, horizontal level, fixed time\n"},
    {2,  36, P_derived, 0,  "4.2: Derived forecast based on all ensemble members, horizontal level, fixed time\n"},
    {5,  47, P_prob,    0,  "4.5: Probability forecast, horizontal level, fixed time\n"},
    {8,  58, P_plain,   47, "4.8: Average, accumulation or extreme value on horizontal level at a fixed time\n"},
    {9,  71, P_prob,    60, "4.9: Probability forecast, horizontal level/layer, time range\n"},
    {11, 61, P_member,  50, "4.11: Individual ensemble member, horizontal level, time range\n"},
    {12, 60, P_derived, 49, "4.12: Derived forecast based on all ensemble members, horizontal level, time range\n"},
};

/* Probability kinds by generating process and probability type. */
struct ProbKind { int process; int ptype; int kind_fixed; int kind_range; };
const ProbKind prob_kinds[] = {
    {4, 0, 1, 1}, {4, 1, 2, 2}, {4, 2, 3, 3},
    {5, 0, 1, 4}, {5, 1, 2, 5}, {5, 2, 3, 6},
    {2, 0, 1, 4}, {2, 1, 2, 5}, {2, 2, 3, 6},
    {2, 3, MISSING, 7}, {2, 4, MISSING, 8},
};

void set_ensemble(const PdsTemplate &t, const unsigned char *sec, GRD_report *grd, int var)
{
    ens = GribEns{1, MISSING, 0, MISSING, 0, MISSING, MISSING, MISSING, MISSING};
    switch (t.kind) {
    case P_member: {
        const int e = static_cast<int>(oct(sec, 35));
        /* 0 and 1 controls, 2 and 3 perturbed; a member of another type
         * (4 of a multi-model ensemble) has no member code */
        ens.ens_type = (e == 0 || e == 1) ? 1 : (e == 2 || e == 3) ? e : GRIB_ENS_UNCODED + e;
        ens.ens_id = static_cast<int>(oct(sec, 36));
        ens.ens_prod = 1;
        break;
    }
    case P_derived: {
        const int d = static_cast<int>(oct(sec, 35));
        ens.ens_type = 5;
        /* 0 unweighted and 1 weighted mean, 2 spread; the others (3 a
         * normalised spread to 9 the maximum of the members) have no code */
        ens.ens_prod = (d == 0 || d == 1) ? 2 : d == 2 ? 11 : GRIB_ENS_UNCODED + d;
        break;
    }
    case P_prob: {
        ens.ens_type = 5;
        ens.ens_prod = 0;
        ens.ens_prob_var = var;
        grd->var = 191;
        const double lo = scaled(sec, 38, 39), up = scaled(sec, 43, 44);
        ens.ens_prob_low = static_cast<float>(lo);
        ens.ens_prob_up = static_cast<float>(up);
        const int process = static_cast<int>(oct(sec, 12)), ptype = static_cast<int>(oct(sec, 37));
        for (const ProbKind &p : prob_kinds)
            if (p.process == process && p.ptype == ptype)
                ens.ens_prob_type = t.proc_oct ? p.kind_range : p.kind_fixed;
        if (ens.ens_prob_type == MISSING) {
            /* titled without a threshold, it reads no word: no code */
            char note[120];
            std::snprintf(note, sizeof note,
                          "Probability type %d of generating process %d: no probability code holds it (variable "
                          "code missing)", ptype, process);
            GRIB_note_label(note);
        }
        break;
    }
    default:
        ens.ens = 0;
        break;
    }
}

/* Sets the time code; returns the range kind (0 for a forecast time). */
int set_time(const PdsTemplate &t, const unsigned char *sec, GRD_report *grd)
{
    const int unit = static_cast<int>(oct(sec, 18));
    const long long s = i32(sec, 19);
    const GribTime start = GRIB_time(unit, s);
    if (!t.proc_oct) {
        grd->time = GRIB_time_code(0, start, start);
        return 0;
    }
    const int p = static_cast<int>(oct(sec, t.proc_oct));
    int n_unit = static_cast<int>(oct(sec, t.proc_oct + 2));
    long long n = i32(sec, t.proc_oct + 3);
    MESS_print(0x40000000, "TIM %d %lld %lld\n", p, s, n);
    if (t.tmpl == 8 && p == 255 && unit == 1 && n > 250) {
        /* the range as the time from the reference to the end of the interval */
        Date end{static_cast<int>(u16(sec, 35)), static_cast<int>(oct(sec, 37)), static_cast<int>(oct(sec, 38)),
                 0, 0, static_cast<int>(oct(sec, 39)), static_cast<int>(oct(sec, 40)), static_cast<int>(oct(sec, 41))};
        Date first = grd->date;
        n = (DATE_num_sec(&end) - DATE_num_sec(&first)) / 3600 - s;
        n_unit = 1;
    }
    const int kind = stat_kind(p);
    grd->time = GRIB_time_code(kind, start, GRIB_time_add(start, GRIB_time(n_unit, n)));
    return kind;
}

} // namespace

int GRIB2_pds(const unsigned char *sec, long len, int discipline, GRD_report *grd)
{
    if (!sec || !grd || len < 11) return fault("GRIB_PDS", "product section too short");
    grd->version = 2;
    grd->source = source;
    grd->date = ref_date;
    grd->type = grid_type;
    /* the grid in force: a further field of a message has no grid section
     * of its own, and a header read decodes no data section to set it */
    grd->domain = dv;
    grd->uv_grid = uv_dv;
    /* nothing of the previous product is inherited */
    grd->var = grd->ltype = grd->level = grd->time = MISSING;
    grd->model = 0;
    grd->units[0] = '\0';
    grd->info[0] = '\0';
    ens = GribEns{0, MISSING, MISSING, MISSING, 0, MISSING, MISSING, MISSING, MISSING};
    GRIB_clear_lost();
    const int tmpl = static_cast<int>(u16(sec, 8));
    if (tmpl == 50008) {
        MESS_print(0x40000000, "JMA local sect 50008\n");
        if (len < 11) return fault("GRIB_PDS", "product section shorter than its template");
        GribParam row = GRIB_get_ver2_param(grd->source, discipline, oct(sec, 10), oct(sec, 11));
        grd->var = row.ind;
        strntcpy(grd->units, row.units, sizeof grd->units - 1);   /* units cut to 14 */
        grd->ltype = 1;
        grd->level = 0;
        grd->time = 0;
    } else {
        const PdsTemplate *t = nullptr;
        for (const PdsTemplate &row : pds_templates)
            if (row.tmpl == tmpl) t = &row;
        if (!t) {
            MESS_print(0x40000000, "PDS: template 4.%d not decoded\n", tmpl);
        } else if (len < t->min_len) {
            return fault("GRIB_PDS", "product section shorter than its template");
        } else {
            MESS_print(0x40000000, "%s", t->title);
            /* the level first: at some levels a parameter is another */
            set_level(sec, grd);
            GribParam row = param_at_level(grd->source, discipline, oct(sec, 10), oct(sec, 11), grd->ltype);
            grd->var = row.ind;
            strntcpy(grd->units, row.units, sizeof grd->units - 1);   /* units cut to 14 */
            grd->model = static_cast<int>(oct(sec, 14));
            set_ensemble(*t, sec, grd, row.ind);
            if (set_time(*t, sec, grd) == TIME_acc) GRIB_acc_units(grd->units, sizeof grd->units);
        }
    }
    MESS_print(0x40000000, "Source: %d\n", grd->source);
    MESS_print(0x40000000, "Model: %d\n", grd->model);
    MESS_print(0x40000000, "Init time: %d/%d/%d %2.2d:%2.2d\n", grd->date.year, grd->date.month, grd->date.day,
               grd->date.hour, grd->date.min);
    MESS_print(0x40000000, "Grid type: %d\n", grd->type);
    MESS_print(0x40000000, "Grid time: %d\n", grd->time);
    MESS_print(0x40000000, "Level type: %d\n", grd->ltype);
    MESS_print(0x40000000, "Level: %d\n", grd->level);
    MESS_print(0x40000000, "Variable: %d %s\n", grd->var, grd->units);
    /* the variable builder of edition 0/1 makes the codes and labels of
     * plain, ensemble and probability products alike */
    GRIB_set_ens(&ens);
    GRIB_set_var(grd);
    GRIB_datim(grd);
    return 1;
}

int GRIB2_get_ens(GribEns *e)
{
    if (e) *e = ens;
    return ens.ens;
}

/* ---- data representation ---- */

namespace {

/* A packing that cannot be unpacked: one the section contradicts itself
 * about unless `broken` is false (a template not decoded here). */
int bad_packing(const char *why, bool broken = true)
{
    pk.valid = 0;
    pk.why = why;
    pk.broken = broken ? 1 : 0;
    return 1;
}

} // namespace

int GRIB2_drs(const unsigned char *sec, long len, GRD_report *)
{
    pk.valid = 0;
    pk.why = "no data representation";
    pk.broken = 0;
    pk.map.clear();
    if (!sec || len < 11) return fault("GRIB_DRS", "data representation section too short");
    pk.data_pnts = u32(sec, 6);
    pk.tmpl = static_cast<int>(u16(sec, 10));
    pk.order = pk.spat_bytes = -1;
    const int t = pk.tmpl;
    if (t == 0 || t == 2 || t == 3 || t == 40 || t == 40000) {
        if (len < 21) return bad_packing("data representation section shorter than its template");
        pk.ref = GRIB_ieee_float_conv(sec + 11);
        pk.sfac = GRIB_scl_conv(sec + 15);
        int d = static_cast<int>(u16(sec, 18));
        if (d & 0x8000) d = -(d & 0x7FFF);
        pk.dscale = static_cast<float>(std::pow(10.0, -d));
        pk.num_bits = static_cast<int>(oct(sec, 20));
        if (!std::isfinite(pk.ref) || !std::isfinite(pk.sfac) || !std::isfinite(pk.dscale) || pk.dscale == 0)
            return bad_packing("reference value or scale not a finite number");
    }
    if (pk.data_pnts > GRIB2_MAX_POINTS) return bad_packing("more values than any grid holds");
    switch (t) {
    case 0:
        MESS_print(0x40000000, "Grid point - simple packing\n");
        break;
    case 2:
    case 3:
        MESS_print(0x40000000, t == 2 ? "Grid point - complex packing\n"
                                      : "Grid point - complex packing and spatial differencing\n");
        if (len < (t == 3 ? 49 : 47)) return bad_packing("data representation section shorter than its template");
        pk.num_bits_gref = pk.num_bits;
        pk.miss_type = static_cast<int>(oct(sec, 23));
        pk.num_group = u32(sec, 32);
        pk.ref_gwidth = static_cast<int>(oct(sec, 36));
        pk.num_bits_gwidth = static_cast<int>(oct(sec, 37));
        pk.ref_glen = u32(sec, 38);
        pk.inc_glen = static_cast<int>(oct(sec, 42));
        pk.last_glen = u32(sec, 43);
        pk.num_bits_glen = static_cast<int>(oct(sec, 47));
        if (t == 3) {
            pk.order = static_cast<int>(oct(sec, 48));
            pk.spat_bytes = static_cast<int>(oct(sec, 49));
            if (pk.order != 1 && pk.order != 2) return bad_packing("order of spatial differencing not 1 or 2");
            if (pk.spat_bytes < 1 || pk.spat_bytes > 4) return bad_packing("descriptor width not 1 to 4 octets");
        }
        MESS_print(0x40000000, "SPLIT: %d NGRP: %ld - MTYPE: %d\n", static_cast<int>(oct(sec, 22)),
                   pk.num_group, pk.miss_type);
        if (pk.num_bits_gref > 31 || pk.num_bits_gwidth > 31 || pk.num_bits_glen > 31)
            return bad_packing("bit width over 31");
        if (pk.miss_type > 2) return bad_packing("unknown missing value management");
        if (pk.num_group > pk.data_pnts) return bad_packing("more groups than values");
        break;
    case 40:
    case 40000:
        MESS_print(0x40000000, "JPEG2000 data compression\n");
        break;
    case 200: {
        if (len < 17) return bad_packing("data representation section shorter than its template");
        pk.num_bits = static_cast<int>(oct(sec, 12));
        pk.max_val = static_cast<int>(u16(sec, 13));
        pk.num_map = static_cast<int>(u16(sec, 15));
        const int d = static_cast<int>(oct(sec, 17));
        pk.dscale = static_cast<float>(std::pow(10.0, -d));
        MESS_print(0x40000000, "Bits: %d\n", pk.num_bits);
        MESS_print(0x40000000, "Scale: %d %f\n", d, pk.dscale);
        if (17 + 2L * pk.num_map > len) return bad_packing("level list past the section end");
        for (int i = 0; i < pk.num_map; i++) {
            pk.map.push_back(pk.dscale * static_cast<float>(u16(sec, 18 + 2 * i)));
            MESS_print(0x40000000, "  Level: %f\n", pk.map.back());
        }
        break;
    }
    default:
        return bad_packing("packing not supported", false);
    }
    if ((t == 0 || t == 40 || t == 40000 || t == 200) && pk.num_bits > 31) return bad_packing("bit width over 31");
    pk.valid = 1;
    pk.why = "";
    return 1;
}

/* ---- bit map ---- */

int GRIB2_bms(const unsigned char *sec, long len)
{
    if (!sec || len < 6) {
        bm_state = BM_broken;
        return fault("GRIB_BMS", "bit-map section too short");
    }
    const int ind = static_cast<int>(oct(sec, 6));
    if (ind == 254) {
        MESS_print(0x40000000, "BMS reuse: %ld %ld %zu\n", len, pk.data_pnts, bmb.size());
        /* reuse needs a map of an earlier field of this message */
        if (bm_state != BM_map) bm_state = BM_broken;
        return 1;
    }
    bmb.clear();
    if (ind == 255) {
        bm_state = BM_none;
        return 0;
    }
    if (ind != 0) {
        bm_state = BM_bad;   /* a predefined map this module does not know */
        return 1;
    }
    MESS_print(0x40000000, "BMS: %ld %ld %ld\n", len, pk.data_pnts, len - 6);
    bmb.assign(sec + 6, sec + len);
    bm_state = BM_map;
    return 1;
}

/* ---- data ---- */

namespace {

/* Values of the present points in storage order; -9999 for points the
 * missing value management marks. */
using Values = std::vector<float>;

/* The value of a simple-packed integer: one expression for the whole
 * decode and the point reads, so that both give the same float. */
float simple_value(uint32_t raw)
{
    return pk.dscale * (static_cast<float>(raw) * pk.sfac + pk.ref);
}

/* Whether the data section holds the values of simple packing. */
bool simple_fits(long blen)
{
    const Bits bits{nullptr, static_cast<uint64_t>(blen) * 8, 0};
    return bits.has(static_cast<uint64_t>(pk.data_pnts) * pk.num_bits);
}

int unpack_simple(const unsigned char *body, long blen, Values &vals)
{
    Bits bits{body, static_cast<uint64_t>(blen) * 8, 0};
    const long n = pk.data_pnts;
    if (!simple_fits(blen)) return fault("GRIB_DS", "data section too short");
    if (pk.num_bits == 0) {
        /* no bits: every value is the reference, scaled */
        vals.assign(static_cast<size_t>(n), simple_value(0));
        return 1;
    }
    std::vector<uint32_t> &raw = work.raw;
    raw.resize(n);
    bits.take(pk.num_bits, n, raw.data());
    vals.resize(n);
    for (long i = 0; i < n; i++) vals[i] = simple_value(raw[i]);
    return 1;
}

/* The points of a point read from simple packing, as unpack_simple, the
 * bit map spreading and place_regular would place them. */
int simple_points(const unsigned char *body, long blen, bool use_map, GRD_report *grd)
{
    if (!simple_fits(blen)) return fault("GRIB_DS", "data section too short");
    GRD_points *req = GRIB_point_request(&grd->domain);
    if (!req) return warn("GRIB_DS", "no points asked for");
    const long nx = dv.nx, ny = dv.ny;
    for (int k = 0; k < req->n; k++) {
        GRD_point &p = req->pt[k];
        p.value = MISSING;
        if (p.col < 0 || p.col >= nx || p.row < 0 || p.row >= ny) continue;
        /* the stored row and column of the array point */
        const long r = ydir < 0 ? p.row : ny - 1 - p.row;
        const long c = xalt && (r & 1) ? nx - 1 - p.col : p.col;
        const long i = r * nx + c;
        long v = i;
        if (use_map) {
            if (!((bmb[static_cast<size_t>(i >> 3)] >> (7 - (i & 7))) & 1)) continue;
            v = GRIB_bits_before(bmb.data(), i);
        }
        /* values past those of the section are missing */
        if (v >= pk.data_pnts) continue;
        uint32_t raw = 0;
        GRIB_unpack_bits(body, static_cast<uint64_t>(blen), static_cast<uint64_t>(v) * pk.num_bits, pk.num_bits, 1,
                         &raw);
        p.value = simple_value(raw);
    }
    return 1;
}

int unpack_complex(const unsigned char *body, long blen, Values &vals)
{
    const long n = pk.data_pnts, ng = pk.num_group;
    if (pk.num_bits_gref == 0) {
        /* group references of no bits: a constant field, often with no groups */
        vals.assign(n, pk.dscale * pk.ref);
        return 1;
    }
    long long h1 = 0, h2 = 0, hmin = 0;
    long off = 0;
    if (pk.tmpl == 3) {
        const long need = static_cast<long>(pk.spat_bytes) * (pk.order + 1);
        if (need > blen) return fault("GRIB_DS", "data section too short");
        h1 = smag(body, pk.spat_bytes);
        off = pk.spat_bytes;
        if (pk.order == 2) {
            h2 = smag(body + off, pk.spat_bytes);
            off += pk.spat_bytes;
        }
        hmin = smag(body + off, pk.spat_bytes);
        off += pk.spat_bytes;
        MESS_print(0x40000000, "DS1 %lld %lld %lld\n", h1, h2, hmin);
    }
    Bits bits{body + off, static_cast<uint64_t>(blen - off) * 8, 0};
    const uint64_t ung = static_cast<uint64_t>(ng);
    std::vector<uint32_t> &gref = work.gref, &gwidth = work.gwidth;
    std::vector<long long> &glen = work.glen;
    gref.resize(ng);
    gwidth.resize(ng);
    glen.resize(ng);
    if (!bits.has(ung * pk.num_bits_gref)) return fault("GRIB_DS", "data section too short");
    bits.take(pk.num_bits_gref, ng, gref.data());
    bits.align();
    if (!bits.has(ung * pk.num_bits_gwidth)) return fault("GRIB_DS", "data section too short");
    bits.take(pk.num_bits_gwidth, ng, gwidth.data());
    for (long g = 0; g < ng; g++) {
        gwidth[g] += pk.ref_gwidth;
        if (gwidth[g] > 31) return fault("GRIB_DS", "group width over 31 bits");
    }
    bits.align();
    if (!bits.has(ung * pk.num_bits_glen)) return fault("GRIB_DS", "data section too short");
    std::vector<uint32_t> &raw = work.raw;
    raw.resize(std::max<long>(ng, 1));
    bits.take(pk.num_bits_glen, ng, raw.data());
    long long total = 0;
    uint64_t value_bits = 0;
    for (long g = 0; g < ng; g++) {
        glen[g] = pk.ref_glen + static_cast<long long>(raw[g]) * pk.inc_glen;
        if (g == ng - 1) glen[g] = pk.last_glen;
        total += glen[g];
        if (total > n) return fault("GRIB_DS", "group lengths add up to more than the values");
        value_bits += static_cast<uint64_t>(glen[g]) * gwidth[g];
    }
    if (total != n) return fault("GRIB_DS", "group lengths add up to fewer than the values");
    bits.align();
    if (!bits.has(value_bits)) return fault("GRIB_DS", "data section too short");

    /* integers of the present values (m of them), and the runs of points
     * the missing value management marks missing, in point order */
    std::vector<int64_t> &iv = work.iv;
    iv.resize(n);
    int64_t *ivp = iv.data();
    size_t m = 0;
    std::vector<Run> &gaps = work.gaps;
    gaps.clear();
    auto gap = [&](long from, long count) {
        if (!gaps.empty() && gaps.back().start + gaps.back().count == from) gaps.back().count += count;
        else gaps.push_back(Run{from, count});
    };
    const int mt = pk.miss_type;
    const uint32_t gmax = pk.num_bits_gref ? static_cast<uint32_t>((1ULL << pk.num_bits_gref) - 1) : 0;
    long k = 0;
    for (long g = 0; g < ng; g++) {
        const int w = static_cast<int>(gwidth[g]);
        const uint32_t vmax = static_cast<uint32_t>((1ULL << w) - 1);
        const long len = static_cast<long>(glen[g]);
        const int64_t ref = static_cast<int64_t>(gref[g]);
        if (w == 0) {
            const bool missing = (mt >= 1 && gref[g] == gmax) || (mt == 2 && gref[g] == gmax - 1);
            if (missing) {
                gap(k, len);
            } else {
                std::fill(ivp + m, ivp + m + len, ref);
                m += static_cast<size_t>(len);
            }
            k += len;
            continue;
        }
        if (static_cast<long>(raw.size()) < len) raw.resize(len);
        bits.take(w, len, raw.data());
        const uint32_t *x = raw.data();
        /* the whole group as present values, noting in the same pass
         * whether any of them is a missing mark */
        const uint32_t first = mt != 0 ? vmax : 0, second = mt == 2 ? vmax - 1 : first;
        unsigned marked = 0;
        for (long i = 0; i < len; i++) {
            ivp[m + i] = static_cast<int64_t>(x[i]) + ref;
            marked |= (x[i] == first) | (x[i] == second);
        }
        if (mt == 0 || !marked) {
            m += static_cast<size_t>(len);
            k += len;
            continue;
        }
        for (long i = 0; i < len; i++, k++) {
            if (x[i] == first || x[i] == second) gap(k, 1);
            else ivp[m++] = static_cast<int64_t>(x[i]) + ref;
        }
    }
    iv.resize(m);
    /* whether every integer fits 32 bits, where float conversion packs */
    bool narrow = true;
    if (pk.tmpl == 3 && m > 0) {
        /* undo the differencing in wrapping arithmetic: no overflow faults;
         * the two last integers are carried in registers */
        const uint64_t um = static_cast<uint64_t>(hmin);
        uint64_t last = static_cast<uint64_t>(h1), before = 0, wide = 0;
        ivp[0] = h1;
        wide |= last + 0x80000000u;
        if (pk.order == 1) {
            for (size_t i = 1; i < m; i++) {
                last = static_cast<uint64_t>(ivp[i]) + um + last;
                ivp[i] = static_cast<int64_t>(last);
                wide |= last + 0x80000000u;
            }
        } else if (m > 1) {
            before = last;
            last = static_cast<uint64_t>(h2);
            ivp[1] = h2;
            wide |= last + 0x80000000u;
            for (size_t i = 2; i < m; i++) {
                const uint64_t v = static_cast<uint64_t>(ivp[i]) + um + 2 * last - before;
                before = last;
                last = v;
                ivp[i] = static_cast<int64_t>(v);
                wide |= v + 0x80000000u;
            }
        }
        narrow = (wide >> 32) == 0;
    } else {
        uint64_t wide = 0;
        for (size_t i = 0; i < m; i++) wide |= static_cast<uint64_t>(ivp[i]) + 0x80000000u;
        narrow = (wide >> 32) == 0;
    }
    /* the values in point order: the present ones between the gaps; an
     * integer of 32 bits converts to the same float as its 64-bit form */
    vals.resize(n);
    float *out = vals.data();
    const float dscale = pk.dscale, sfac = pk.sfac, ref = pk.ref;
    auto present = [&](long to, const int64_t *from, long count) {
        if (narrow)
            for (long i = 0; i < count; i++)
                out[to + i] = dscale * (static_cast<float>(static_cast<int32_t>(from[i])) * sfac + ref);
        else
            for (long i = 0; i < count; i++) out[to + i] = dscale * (static_cast<float>(from[i]) * sfac + ref);
    };
    long at = 0;
    const int64_t *next = ivp;
    for (const Run &r : gaps) {
        present(at, next, r.start - at);
        next += r.start - at;
        std::fill(out + r.start, out + r.start + r.count, static_cast<float>(MISSING));
        at = r.start + r.count;
    }
    present(at, next, n - at);
    return 1;
}

int unpack_jpeg(const unsigned char *body, long blen, Values &vals)
{
    const long n = pk.data_pnts;
    if (pk.num_bits == 0) {
        /* no stream needed: every value is the reference */
        vals.assign(n, pk.dscale * pk.ref);
        return 1;
    }
    int x0 = 0, y0 = 0, w = 0, h = 0, *samples = nullptr;
    if (JPEG2000_decode(body, blen, n, &x0, &y0, &w, &h, &samples) != 0) {
        MESS_print(M_warn, "jpc_decode error\n");
        return fault("GRIB_DS", "JPEG 2000 code stream not decodable");
    }
    std::unique_ptr<int, void (*)(void *)> own(samples, std::free);
    MESS_print(0x40000000, "JAS %d %d = %d %d = %d %d = %d\n", dv.nx, dv.ny, x0, y0, w, h, w * h);
    if (static_cast<long long>(w) * h != n) return fault("GRIB_DS", "JPEG 2000 image of another size than the values");
    vals.resize(n);
    for (long i = 0; i < n; i++) vals[i] = pk.dscale * (static_cast<float>(samples[i]) * pk.sfac + pk.ref);
    return 1;
}

int unpack_run_length(const unsigned char *body, long blen, Values &vals)
{
    MESS_print(0x40000000, "Template 7.200\n");
    const long n = pk.data_pnts;
    const int b = pk.num_bits;
    if (b < 1) return fault("GRIB_DS", "run-length values of 0 bits");
    const long long range = (1LL << b) - 1 - pk.max_val;   /* digit values per place */
    Bits bits{body, static_cast<uint64_t>(blen) * 8, 0};
    vals.clear();
    vals.reserve(n);
    long long level = -1, run = 0, mult = 1;
    uint64_t level_pos = 0;
    auto flush = [&]() -> int {
        if (level < 0) return 1;
        /* level 0 marks missing points; 1 to the list's length its values */
        if (level > pk.num_map) return fault("GRIB_DS", "run-length level past the level list");
        const float v = level == 0 ? static_cast<float>(MISSING) : pk.map[level - 1];
        if (run > n - static_cast<long long>(vals.size())) {
            /* a last value made of the final octet's padding is not data */
            if (level_pos + 8 > bits.nbits && vals.size() == static_cast<size_t>(n)) return 1;
            return fault("GRIB_DS", "run lengths pass the grid");
        }
        vals.insert(vals.end(), static_cast<size_t>(run), v);
        return 1;
    };
    while (bits.has(b)) {
        const uint64_t pos = bits.pos;
        const long long x = bits.get(b);
        MESS_print(0x80000000, "cnt = %ld new_val = %lld val = %lld\n", static_cast<long>(vals.size()), x, level);
        if (x > pk.max_val) {
            if (level < 0) return fault("GRIB_DS", "run length before any level");
            const long long digit = x - (pk.max_val + 1);
            if (digit && mult > n) return fault("GRIB_DS", "run lengths pass the grid");
            run += digit * mult;
            if (run > n) return fault("GRIB_DS", "run lengths pass the grid");
            if (mult <= n) mult *= range;
            MESS_print(0x80000000, "num = %lld mult = %lld new_val = %lld\n", run, mult, x);
            continue;
        }
        if (!flush()) return 0;
        level = x;
        level_pos = pos;
        run = 1;
        mult = 1;
    }
    if (!flush()) return 0;
    if (static_cast<long>(vals.size()) != n) return fault("GRIB_DS", "run lengths end before the grid");
    return 1;
}

/* Row-by-row placement in the system's order: first row northernmost. */
void place_regular(const float *field, float *grid)
{
    const long nx = dv.nx, ny = dv.ny;
    for (long r = 0; r < ny; r++) {
        const long g = ydir < 0 ? r : ny - 1 - r;
        float *row = grid + g * nx;
        const float *src = field + r * nx;
        if (xalt && (r & 1))
            for (long c = 0; c < nx; c++) row[nx - 1 - c] = src[c];
        else
            std::memcpy(row, src, static_cast<size_t>(nx) * sizeof(float));
    }
}

/* The plan of a row of L points (1 < L < nx) over nx columns: its first
 * entry.  The place of column c is c * (L - 1) / (nx - 1) in double, as
 * the spreading has always formed it, so that each value stays the same
 * to the bit. */
long column_plan(long L, long nx)
{
    auto restart = [&] {
        plans.nx = nx;
        plans.first.assign(static_cast<size_t>(nx) + 1, -1);
        plans.at.clear();
        plans.frac.clear();
        plans.between.clear();
        plans.pairs.resize(2 * static_cast<size_t>(nx));
        plans.c.resize(static_cast<size_t>(nx));
    };
    if (plans.nx != nx) restart();
    /* a row longer than the widest cannot come from the grid section */
    if (L >= static_cast<long>(plans.first.size())) plans.first.resize(static_cast<size_t>(L) + 1, -1);
    if (plans.first[L] >= 0) return plans.first[L];
    if (!plans.at.empty() && static_cast<long>(plans.at.size()) + nx > PLAN_ENTRIES) {
        restart();
        if (L >= static_cast<long>(plans.first.size())) plans.first.resize(static_cast<size_t>(L) + 1, -1);
    }
    const long e = static_cast<long>(plans.at.size());
    plans.at.resize(e + nx);
    plans.frac.resize(e + nx);
    plans.between.resize(e + nx);
    int32_t *at = plans.at.data() + e;
    double *frac = plans.frac.data() + e;
    /* int columns: their conversion to double packs */
    const double span = static_cast<double>(L - 1), last = static_cast<double>(nx - 1);
    const int n = static_cast<int>(nx);
    for (int c = 0; c < n; c++) frac[c] = static_cast<double>(c) * span / last;
    for (int c = 0; c < n; c++) {
        const double pos = frac[c];
        long i0 = static_cast<long>(pos);
        if (i0 > L - 1) i0 = L - 1;
        at[c] = static_cast<int32_t>(i0);
        frac[c] = pos - static_cast<double>(i0);
        plans.between[e + c] = frac[c] > 0 ? ~0u : 0u;
    }
    plans.first[L] = e;
    return e;
}

/* The columns of a row between their neighbours a and b (pairs of
 * values), a fraction f of the way; missing where either is, a alone where
 * `between` is clear (b is then whatever follows a).  The choices are
 * made on the bits (-9999 has one pattern, and a NaN is not it either
 * way), without branches, so that the compiler can vectorise the loop. */
void mix_columns(const float *__restrict ab, const double *__restrict frac, const uint32_t *__restrict between,
                 float *__restrict out, long n)
{
    const uint32_t none = std::bit_cast<uint32_t>(static_cast<float>(MISSING));
    for (long c = 0; c < n; c++) {
        const double f = frac[c];
        const float a = ab[2 * c], b = ab[2 * c + 1];
        const uint32_t mix = std::bit_cast<uint32_t>(static_cast<float>(f * b + (1 - f) * a));
        const uint32_t ua = std::bit_cast<uint32_t>(a), ub = std::bit_cast<uint32_t>(b);
        const uint32_t present = 0u - static_cast<uint32_t>((ua != none) & (ub != none));
        const uint32_t both = (mix & present) | (none & ~present);
        out[c] = std::bit_cast<float>((both & between[c]) | (ua & ~between[c]));
    }
}

/* A field of one value (a packing of no bits) on every point of a
 * regular grid, filled in place with the value its unpacker gives: 1 done,
 * 0 refused, -1 when the field is not of one value. */
int fill_constant(GRD_report *grd)
{
    float value = 0;
    if (pk.tmpl == 0 && pk.num_bits == 0) value = simple_value(0);
    else if ((pk.tmpl == 2 || pk.tmpl == 3) && pk.num_bits_gref == 0) value = pk.dscale * pk.ref;
    else if ((pk.tmpl == 40 || pk.tmpl == 40000) && pk.num_bits == 0) value = pk.dscale * pk.ref;
    else return -1;
    if (!GRD_alloc(grd)) return warn("GRIB_DS", "no memory for the grid");
    std::fill(grd->grid, grd->grid + static_cast<long>(dv.nx) * dv.ny, value);
    return 1;
}

/* Simple packing of every point of a regular grid, each row formed in
 * its place (as unpack_simple and place_regular would put it). */
int simple_in_place(const unsigned char *body, long blen, GRD_report *grd)
{
    if (!simple_fits(blen)) return fault("GRIB_DS", "data section too short");
    const long nx = dv.nx, ny = dv.ny, n = pk.data_pnts;
    std::vector<uint32_t> &raw = work.raw;
    raw.resize(n);
    Bits bits{body, static_cast<uint64_t>(blen) * 8, 0};
    bits.take(pk.num_bits, n, raw.data());
    if (!GRD_alloc(grd)) return warn("GRIB_DS", "no memory for the grid");
    const float dscale = pk.dscale, sfac = pk.sfac, ref = pk.ref;
    for (long r = 0; r < ny; r++) {
        float *row = grd->grid + (ydir < 0 ? r : ny - 1 - r) * nx;
        const uint32_t *src = raw.data() + r * nx;
        if (xalt && (r & 1))
            for (long c = 0; c < nx; c++) row[nx - 1 - c] = dscale * (static_cast<float>(src[c]) * sfac + ref);
        else
            for (long c = 0; c < nx; c++) row[c] = dscale * (static_cast<float>(src[c]) * sfac + ref);
    }
    return 1;
}

/* Quasi-regular rows spread over the widest row: column c lies at point
 * c * (L - 1) / (nx - 1) of a row of L points, between two points linearly,
 * so both end columns hold the row's end points. */
void place_thin(const float *field, float *grid)
{
    const long nx = dv.nx, ny = dv.ny;
    long p = 0;
    for (long r = 0; r < ny; r++) {
        const long g = ydir < 0 ? r : ny - 1 - r;
        const bool back = xalt && (r & 1);
        float *row = grid + g * nx;
        const long L = thin_rows[r];
        const float *v = field + p;
        p += L;
        if (L < 1 || L == 1) {
            std::fill(row, row + nx, L == 1 ? v[0] : static_cast<float>(MISSING));
            continue;
        }
        if (L == nx) {
            /* every column on a point of its own */
            if (back) std::reverse_copy(v, v + nx, row);
            else std::memcpy(row, v, static_cast<size_t>(nx) * sizeof(float));
            continue;
        }
        const long e = column_plan(L, nx);
        const int32_t *at = plans.at.data() + e;
        const double *frac = plans.frac.data() + e;
        const uint32_t *between = plans.between.data() + e;
        /* the two neighbours of every column first, in one load (the
         * field has a value of padding after its last point), then the
         * mixing in one loop without branches, which the compiler can
         * vectorise */
        float *ab = plans.pairs.data();
        for (long c = 0; c < nx; c++) std::memcpy(ab + 2 * c, v + at[c], 2 * sizeof(float));
        if (back) {
            mix_columns(ab, frac, between, plans.c.data(), nx);
            std::reverse_copy(plans.c.data(), plans.c.data() + nx, row);
        } else {
            mix_columns(ab, frac, between, row, nx);
        }
    }
}

} // namespace

int GRIB2_ds(const unsigned char *sec, long len, GRD_report *grd)
{
    if (!grd) return 0;
    release_values(grd);
    grd->domain = dv;
    grd->uv_grid = uv_dv;
    if (!sec || len < 5) return fault("GRIB_DS", "data section too short");
    if (!grid_ok) return warn("GRIB_DS", "grid not described");
    if (scan_unusable) return warn("GRIB_DS", "scanning mode not supported");
    if (!pk.valid) return pk.broken ? fault("GRIB_DS", pk.why) : warn("GRIB_DS", pk.why);
    if (bm_state == BM_bad) return warn("GRIB_DS", "bit map not usable");
    if (bm_state == BM_broken) return fault("GRIB_DS", "bit map not usable");
    long npts = static_cast<long>(dv.nx) * dv.ny;
    if (thin) {
        npts = 0;
        for (int l : thin_rows) npts += l;
    }
    const bool use_map = bm_state == BM_map;
    if (use_map && static_cast<long long>(bmb.size()) * 8 < npts) return fault("GRIB_DS", "bit map shorter than the grid");
    if (pk.data_pnts > npts) return fault("GRIB_DS", "more values than grid points");

    Values &vals = work.vals;
    const unsigned char *body = sec + 5;
    const long blen = len - 5;
    /* a point read of simple packing takes its points alone */
    if (pk.tmpl == 0 && !thin && GRIB_points_wanted()) return simple_points(body, blen, use_map, grd);
    /* a value on every point of a regular grid: straight into place */
    if (!use_map && !thin && pk.data_pnts == npts) {
        const int done = fill_constant(grd);
        if (done >= 0) return done;
        if (pk.tmpl == 0) return simple_in_place(body, blen, grd);
    }
    int ok = 0;
    switch (pk.tmpl) {
    case 0:     ok = unpack_simple(body, blen, vals); break;
    case 2:
    case 3:     ok = unpack_complex(body, blen, vals); break;
    case 40:
    case 40000: ok = unpack_jpeg(body, blen, vals); break;
    case 200:   ok = unpack_run_length(body, blen, vals); break;
    default:    ok = warn("GRIB_DS", "packing not supported"); break;
    }
    if (!ok) return 0;

    /* spread the values over the points the bit map marks present */
    const float *field = vals.data();
    /* quasi-regular rows read a value past their last point: padding */
    const long pad = thin ? 1 : 0;
    if (use_map) {
        work.field.assign(npts + pad, MISSING);
        float *out = work.field.data();
        const size_t nv = vals.size();
        size_t k = 0;
        long i = 0;
        /* whole octets of the map at a time: all points present, or none */
        for (; i + 8 <= npts && k + 8 <= nv; i += 8) {
            const unsigned char m = bmb[i >> 3];
            if (m == 0xFF) {
                std::memcpy(out + i, vals.data() + k, 8 * sizeof(float));
                k += 8;
            } else if (m != 0) {
                for (int b = 0; b < 8; b++)
                    if ((m >> (7 - b)) & 1) out[i + b] = vals[k++];
            }
        }
        for (; i < npts && k < nv; i++)
            if ((bmb[i >> 3] >> (7 - (i & 7))) & 1) out[i] = vals[k++];
        field = out;
    } else {
        vals.resize(npts + pad, MISSING);
        field = vals.data();
    }
    if (!GRD_alloc(grd)) return warn("GRIB_DS", "no memory for the grid");
    if (thin) place_thin(field, grd->grid);
    else place_regular(field, grd->grid);
    return 1;
}

/* ---- the decoders on the slot's stream ---- */

namespace {

/* Reads the section whose header the framing has just read into the
 * module buffer (header octets rebuilt in front): its length, or 0 when
 * the stream ends before the section does. */
long read_section(int grd_fd)
{
    GRD_file *gf = GRD_get_gfile(grd_fd);
    prod_num = gf ? gf->num : -1;
    const long len = GRIB_get_slen();
    if (!gf || !gf->file || len < 5) return 0;
    sect_buf.resize(static_cast<size_t>(len));
    const uint32_t ulen = static_cast<uint32_t>(len);
    sect_buf[0] = static_cast<unsigned char>(ulen >> 24);
    sect_buf[1] = static_cast<unsigned char>(ulen >> 16);
    sect_buf[2] = static_cast<unsigned char>(ulen >> 8);
    sect_buf[3] = static_cast<unsigned char>(ulen);
    sect_buf[4] = static_cast<unsigned char>(GRIB_get_sect());
    const size_t body = static_cast<size_t>(len - 5);
    if (body && std::fread(sect_buf.data() + 5, 1, body, gf->file) != body) return 0;
    return len;
}

} // namespace

/* A section cut short reaches the decoders with length 0: they refuse it. */
int GRIB_IDS(int grd_fd, GRD_report *grd)
{
    const long len = read_section(grd_fd);
    return GRIB2_ids(sect_buf.data(), len, grd);
}

int GRIB_GDS(int grd_fd, GRD_report *grd)
{
    const long len = read_section(grd_fd);
    return GRIB2_gds(sect_buf.data(), len, grd);
}

int GRIB_PDS(int grd_fd, GRD_report *grd)
{
    const long len = read_section(grd_fd);
    return GRIB2_pds(sect_buf.data(), len, GRIB_get_discipline(), grd);
}

int GRIB_DRS(int grd_fd, GRD_report *grd)
{
    const long len = read_section(grd_fd);
    return GRIB2_drs(sect_buf.data(), len, grd);
}

int GRIB_BMS(int grd_fd)
{
    const long len = read_section(grd_fd);
    return GRIB2_bms(sect_buf.data(), len);
}

int GRIB_DS(int grd_fd, GRD_report *grd)
{
    const long len = read_section(grd_fd);
    return GRIB2_ds(sect_buf.data(), len, grd);
}
