/* map.cpp - map set-up, map settings and map backgrounds: fits the window
 * of transform 2 to the current domain, holds the settings the map
 * backgrounds read (map list, default attribute string, latitude/longitude
 * line spacing, colour switch over filled contours), and draws the map list:
 * map databases, images, metafiles and latitude/longitude lines, by pass
 * and by region.  State: those settings, the pass and region state of the
 * draw in progress, and the map database being read. */
#include "core_int.h"
#include "vezere.h"
#include "zem.h"
#include "zemraw.h"
#include "zemimg.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

char map_name[MAP_NAME_LEN] = "";      /* map list, items separated by ',' (MAP_file) */
char format[MAP_FORMAT_LEN] = "";      /* attribute string of unattributed database items */
float latln = 0, lonln = 0;            /* latitude/longitude line spacing; lines when latln > 0 */
int dot = 0;                           /* cross grid spacing at line crossings, 0 none */
int extra = 0;                         /* spacing of labels repeated along a line, 0 none */
int fill_cont = 0;                     /* 1: unattributed items in the colour over filled contours */
int over = 0;                          /* passes of the draw in progress: 1 '-', 2 '+', 4 unmarked items */
int reg_found = 1;                     /* region state: items drawn in 1 and 2 (MAP_draw sets 1) */
int fill = 0;                          /* 1: the database item being drawn fills its segments */
bool gnom_warned = false;              /* the gnomonic warning given in this draw */
char map_path[FILE_NAME_LEN] = "map database";  /* database being read, named in warnings */
std::vector<Gpt> line_pts;             /* the polyline being collected */
std::string item_place;                /* where the items being drawn come from, for messages */

/* Copies a setting into its buffer; a longer text is cut, with a warning. */
void copy_setting(char *dest, int size, const char *src, const char *func)
{
    if (!src) src = "";
    if (std::strlen(src) >= static_cast<size_t>(size))
        MESS_print(M_warn, "%s: text cut to %d characters\n", func, size - 1);
    strntcpy(dest, src, size - 1);
}

} // namespace

int MAP_setup(Domain *domain)
{
    MAP_domain(domain);
    MAP_limits lim;
    MAP_get_limits(&lim);
    Glim win = {lim.x_min, lim.x_max, lim.y_min, lim.y_max};
    gset_win(2, &win);
    gsel_norm_tran(2);
    return 0;
}

int MAP_fill_cont(int value)
{
    fill_cont = value;
    return 0;
}

int MAP_latlon(float lat, float lon, int dt, int ex)
{
    latln = lat;
    lonln = lon;
    dot = dt;
    extra = ex;
    return 0;
}

int MAP_get_latlon(float *lat, float *lon)
{
    if (lat) *lat = latln;
    if (lon) *lon = lonln;
    return 0;
}

int MAP_file(const char *file)
{
    copy_setting(map_name, MAP_NAME_LEN, file, "MAP_file");
    return 0;
}

const char *MAP_get_file(void) { return map_name; }

int MAP_set_format(const char *str)
{
    copy_setting(format, MAP_FORMAT_LEN, str, "MAP_set_format");
    return 0;
}

const char *MAP_get_format(void) { return format; }

int MAP_get_window(Glim *wind)
{
    return GPH_get_win(2, wind);
}

float MAP_get_vert(void)
{
    Glim win;
    GPH_get_win(2, &win);
    return win.y_max - win.y_min;
}

float MAP_get_hor(void)
{
    Glim win;
    GPH_get_win(2, &win);
    return win.x_max - win.x_min;
}

/* ---- Map backgrounds ---- */

namespace {

constexpr float MERC_PERIOD = 400.31555892808814f;   /* 2 pi times the earth radius */
constexpr float DB_JUMP = 20;          /* x jump of a database line taken as the wrap */
constexpr float LINE_JUMP = 50;        /* x jump of a latitude circle taken as the wrap */
constexpr int MAX_LINES = 36000;       /* lines or steps of one kind: a spacing of 0.01 degree */
constexpr int LIST_WORD_LEN = 80;      /* a map list file word, with the terminator */
constexpr size_t LIST_LINE_LEN = 1 << 16;   /* a line of a map list file, of words */
constexpr size_t DB_LINE_LEN = 1 << 16;     /* a line of a text map database, of numbers */
constexpr int IMG_COLOR_LEN = 10;      /* the transparent colour of an image item, with the terminator */
constexpr int TEXT_HEADER = 6;         /* fields of a database header */
constexpr int BIN_HEADER = 22;         /* bytes of a binary header */
constexpr int BIN_POINT = 8;           /* bytes of a binary point */
constexpr long MAX_COUNT = 65535;      /* points of one segment */

bool is_map(int proj) { return proj >= PROJ_pstereo && proj <= PROJ_sat; }

/* The gnomonic projection has no transform: nothing can be placed on it. */
bool gnomonic_refused(const char *func)
{
    if (MAP_get_proj() != PROJ_gnom) return false;
    if (!gnom_warned)
        MESS_print(M_warn, "%s: No map background on a gnomonic domain\n", func);
    gnom_warned = true;
    return true;
}

/* Joins a name to a path resource; a joined name longer than a file name
 * is cut, with a warning. */
void join_path(const char *resrc, const char *name, char *out)
{
    const char *path = RES_get(resrc);
    size_t len = std::strlen(name) + (path ? std::strlen(path) + 1 : 0);
    if (len >= FILE_NAME_LEN && !FILE_fullpath(name))
        MESS_print(M_warn, "MAP_process: file name cut to %d characters: %s\n", FILE_NAME_LEN - 1,
                   FILE_shown_name(name).c_str());
    FILE_add_path(path, name, out);
}

/* The wrap period of a projection at a point's y, for lines that leave
 * the map on one side and come back on the other; 0 where none. */
float period(int proj, float y)
{
    switch (proj) {
    case PROJ_latlon: return 360;
    case PROJ_merc: return MERC_PERIOD;
    case PROJ_lamb: return 1000;
    case PROJ_moll: {
        float r = 1 - (y / 63.713f) * (y / 63.713f);
        return r > 0 ? 254.852f * std::sqrt(r) : 0;
    }
    default: return 0;
    }
}

/* A point placed on the current domain; false when it does not map. */
bool place(float lat, float lon, float *x, float *y)
{
    return MAP_tran(lat, lon, x, y) != 0 && *x != MISSING && std::isfinite(*x) && std::isfinite(*y);
}

void flush_line()
{
    if (line_pts.size() >= 2) {
        int n = static_cast<int>(line_pts.size());
        if (fill) gfill_area(n, line_pts.data());
        else gpolyline(n, line_pts.data());
    }
    line_pts.clear();
}

/* Draws one database segment: a line starts at the first point that maps
 * and breaks at points that do not; a jump of more than DB_JUMP in x is
 * the map's wrap, so the line runs on to the point moved by the period
 * and a new line starts at its true position. */
void draw_segment(const float *pts, long count)
{
    int proj = MAP_get_proj();
    bool prev = false;
    float px = 0;
    line_pts.clear();
    for (long i = 0; i < count; i++) {
        float x, y;
        if (!place(pts[2 * i], pts[2 * i + 1], &x, &y)) {
            flush_line();
            prev = false;
            continue;
        }
        if (prev && (x - px < -DB_JUMP || x - px > DB_JUMP)) {
            float p = period(proj, y);
            line_pts.push_back({x - px < 0 ? x + p : x - p, y});
            flush_line();
        }
        line_pts.push_back({x, y});
        prev = true;
        px = x;
    }
    flush_line();
}

/* ---- Reading a map database ---- */

enum class Seg { ok, end, zero, damaged };

/* Reads a whole stream; map databases are at most a few megabytes.  The
 * first header tells the form, and the text form is then read from the
 * bytes again as a text. */
std::vector<char> read_all(FILE *fp)
{
    std::vector<char> buf;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), fp)) > 0) buf.insert(buf.end(), chunk, chunk + n);
    return buf;
}

/* Words of the first header of a database, which tells its form:
 * whitespace-separated words, line ends included, of the raw bytes (a
 * binary database is no text). */
struct HeaderProbe {
    const char *p, *end;
    int next(std::string_view *tok)
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) p++;
        if (p >= end) return 0;
        const char *b = p;
        while (p < end && !(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) p++;
        *tok = std::string_view(b, static_cast<size_t>(p - b));
        return 1;
    }
};

/* Words of a text database, through its text source: a damaged line (a
 * NUL byte, overlong, the last without its newline) is named by it. */
struct DbWords {
    TextSource &t;
    int next(std::string_view *tok) { return text_word(t, tok); }
};

template <typename T> bool convert(std::string_view tok, T *val)
{
    if (!tok.empty() && tok[0] == '+') tok.remove_prefix(1);
    auto r = std::from_chars(tok.data(), tok.data() + tok.size(), *val);
    return r.ec == std::errc() && r.ptr == tok.data() + tok.size();
}

/* Reads a text header: Seg::end at the end of the file, damaged when it
 * is cut, does not convert (the first header then tells a binary file)
 * or stands on a damaged line (named by the text). */
template <typename Words> Seg text_header(Words *in, long *count, bool *cut, bool *named)
{
    std::string_view tok;
    *cut = *named = false;
    int got = in->next(&tok);
    if (got == 0) return Seg::end;
    float f;
    long n;
    if (got < 0 || !convert(tok, &n)) {
        *named = got < 0;
        return Seg::damaged;
    }
    for (int i = 1; i < TEXT_HEADER; i++) {
        got = in->next(&tok);
        if (got <= 0) {
            *cut = got == 0;
            *named = got < 0;
            return Seg::damaged;
        }
        long off;
        if (i < TEXT_HEADER - 1 ? !convert(tok, &f) : !convert(tok, &off)) return Seg::damaged;
    }
    *count = n;
    return n == 0 ? Seg::zero : Seg::ok;
}

/* Names a damaged segment of a database (of a text one at the line the
 * text stands at) with the file and the run's damaged-input status: what
 * was read before it is drawn, the rest not.  -1. */
int damaged(const char *what, int seg, TextSource *t = nullptr)
{
    const std::string why = std::string(what) + " in segment " + std::to_string(seg) + ", rest of the file not drawn";
    if (t) return text_damaged(*t, why);
    return input_damaged("MAP_map", map_path, 0, why.c_str());
}

int draw_text_map(std::vector<char> &buf)
{
    /* the bytes read as a stream of text, the first header's form known */
    FilePtr mem(buf.empty() ? nullptr : fmemopen(buf.data(), buf.size(), "r"));
    if (!mem) return -1;
    TextSource t;
    text_open(t, mem.get(), map_path, "MAP_map", DB_LINE_LEN);
    DbWords in{t};
    std::vector<float> pts;
    for (int seg = 1;; seg++) {
        long count = 0;
        bool cut, named;
        Seg s = text_header(&in, &count, &cut, &named);
        if (s == Seg::end) return -1;
        if (s == Seg::zero) return 0;
        if (named) return -1;
        if (s == Seg::damaged) return damaged(cut ? "cut header" : "unreadable header", seg, &t);
        if (count < 0 || count > MAX_COUNT) return damaged("point count out of range", seg, &t);
        pts.resize(2 * static_cast<size_t>(count));
        for (size_t i = 0; i < pts.size(); i++) {
            std::string_view tok;
            const int got = in.next(&tok);
            if (got < 0) return -1;
            if (got == 0) return damaged("points past the end of the file", seg, &t);
            if (!convert(tok, &pts[i])) return damaged("unreadable point", seg, &t);
        }
        draw_segment(pts.data(), count);
    }
}

float be_float(const unsigned char *b)
{
    uint32_t v = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    float f;
    std::memcpy(&f, &v, sizeof(f));
    return f;
}

int draw_binary_map(const std::vector<char> &buf)
{
    const unsigned char *b = reinterpret_cast<const unsigned char *>(buf.data());
    size_t size = buf.size(), at = 0;
    std::vector<float> pts;
    for (int seg = 1;; seg++) {
        if (at == size) return -1;
        if (size - at < BIN_HEADER) return damaged("cut header", seg);
        long count = (long{b[at]} << 8) | b[at + 1];
        at += BIN_HEADER;
        if (count == 0) return 0;
        if ((size - at) / BIN_POINT < static_cast<size_t>(count)) return damaged("points past the end of the file", seg);
        pts.resize(2 * static_cast<size_t>(count));
        for (size_t i = 0; i < pts.size(); i++, at += 4) pts[i] = be_float(b + at);
        draw_segment(pts.data(), count);
    }
}

/* ---- Latitude/longitude lines ---- */

/* One end of a drawn piece, for the edge-label tests. */
struct Piece {
    float x0, y0, x1, y1;
};

void text_at(float x, float y, const char *str)
{
    Gpt p = {x, y};
    gtext(&p, str);
}

/* A straight piece of a line. */
void piece(float x0, float y0, float x1, float y1)
{
    Gpt pts[2] = {{x0, y0}, {x1, y1}};
    gpolyline(2, pts);
}

/* The labels repeated every `extra` degrees along a line, centred both
 * ways: along a latitude circle (fixed the latitude) up to and including
 * 180, along a meridian (fixed the longitude) below 90. */
void extra_labels(const char *label, float fixed, int end, float spacing, bool meridian)
{
    GPH_text_align(2, 3);
    float e = static_cast<float>(extra);
    float start = std::trunc((e * static_cast<float>(-end / extra) - e / 2) / spacing) * spacing - spacing / 2;
    /* a huge line spacing puts the start out of any reach */
    if (!((static_cast<float>(end) - start) / e <= MAX_LINES)) return;
    for (int k = 0;; k++) {
        float at = start + e * static_cast<float>(k);
        if (meridian ? at >= 90 : at > 180) break;
        float x, y;
        if (meridian ? place(at, fixed, &x, &y) : place(fixed, at, &x, &y)) text_at(x, y, label);
    }
}

/* A latitude circle, walked from -180 by 5 degrees and then by 2.5; a jump
 * of more than LINE_JUMP in x is the map's wrap: the pair is drawn twice,
 * once to each side.  The last piece drawn for a pair that crosses the
 * left edge carries the label. */
void lat_circle(float lat, const char *label, float P, const MAP_limits &lim, float off, float dlon)
{
    GPH_text_align(1, 3);
    float x0 = 0, y0 = 0;
    bool prev = false;
    for (int k = -1;; k++) {
        float lon = k < 0 ? -180.0f : -175.0f + 2.5f * static_cast<float>(k);
        if (lon > 180) break;
        float x, y;
        bool ok = place(lat, lon, &x, &y);
        if (ok && prev) {
            Piece last = {x0, y0, x, y};
            float d = x - x0;
            if (d < -LINE_JUMP && P != 0) {
                piece(x0, y0, x + P, y);
                last = {x0 - P, y0, x, y};
            } else if (d > LINE_JUMP && P != 0) {
                piece(x0 + P, y0, x, y);
                last = {x0, y0, x - P, y};
            }
            piece(last.x0, last.y0, last.x1, last.y1);
            float t = last.x1 != last.x0 ? (lim.x_min - last.x0) / (last.x1 - last.x0) : -1;
            if (t >= 0 && t < 1) {
                float ly = last.y1 != last.y0 ? last.y0 + t * (last.y1 - last.y0) : last.y0;
                if (ly > lim.y_min && ly < lim.y_max) text_at(lim.x_min + off, ly, label);
            }
        }
        prev = ok;
        x0 = x;
        y0 = y;
    }
    if (extra > 0) {
        extra_labels(label, lat, 179, dlon, false);
        GPH_text_align(1, 3);
    }
}

/* A meridian, walked by the latitude spacing; the piece that crosses the
 * bottom edge carries the label. */
void meridian(float lon, const char *label, float dlat, const MAP_limits &lim, float off)
{
    GPH_text_align(2, 4);
    int proj = MAP_get_proj();
    float first = -90, last = 90;
    if (proj == PROJ_pstereo || proj == PROJ_sat || proj == PROJ_lamb) {
        last = std::trunc(89 / dlat) * dlat;
        first = -last;
    }
    float x0 = 0, y0 = 0;
    bool prev = false;
    for (int k = 0;; k++) {
        float lat = first + dlat * static_cast<float>(k);
        if (lat > last) break;
        float x, y;
        bool ok = place(lat, lon, &x, &y);
        if (ok && prev) {
            piece(x0, y0, x, y);
            float t = y != y0 ? (lim.y_min - y0) / (y - y0) : -1;
            if (t >= 0 && t < 1) {
                float lx = x0 + t * (x - x0);
                if (lx > lim.x_min && lx < lim.x_max) text_at(lx, lim.y_min + off, label);
            }
        }
        prev = ok;
        x0 = x;
        y0 = y;
    }
    if (extra > 0) {
        extra_labels(label, lon, 89, dlat, true);
        GPH_text_align(2, 4);
    }
}

/* Short crosses at every dot degrees, where both ends of a tick map close
 * together. */
void cross_grid()
{
    for (int lat = dot * (-79 / dot); lat < 80; lat += dot)
        for (int lon = dot * (-179 / dot); lon <= 180; lon += dot) {
            float flat = static_cast<float>(lat), flon = static_cast<float>(lon);
            float xa, ya, xb, yb;
            if (place(flat, flon - 0.1f, &xa, &ya) && place(flat, flon + 0.1f, &xb, &yb) && std::fabs(xb - xa) < 5)
                piece(xa, ya, xb, yb);
            if (place(flat - 0.1f, flon, &xa, &ya) && place(flat + 0.1f, flon, &xb, &yb) && std::fabs(xb - xa) < 5)
                piece(xa, ya, xb, yb);
        }
}

int map_lines(float dlat, float dlon)
{
    gsel_norm_tran(2);
    PLT_mess("Map-lalo: %.1f,%.1f", dlat, dlon);
    MAP_limits lim;
    MAP_get_limits(&lim);
    float off = 0.01f * (lim.x_max - lim.x_min);
    int proj = MAP_get_proj();
    float P = proj == PROJ_latlon ? 360 : proj == PROJ_merc ? MERC_PERIOD : proj == PROJ_lamb ? 1000 : 0;
    char label[32];
    for (int k = 0;; k++) {
        float lat = dlat * static_cast<float>(k);
        if (lat >= 90) break;
        if (lat == 0) std::snprintf(label, sizeof(label), "EQ");
        else std::snprintf(label, sizeof(label), "%1.0fN", static_cast<double>(lat));
        lat_circle(lat, label, P, lim, off, dlon);
    }
    for (int k = 1;; k++) {
        float lat = -dlat * static_cast<float>(k);
        if (lat <= -90) break;
        std::snprintf(label, sizeof(label), "%1.0fS", static_cast<double>(-lat));
        lat_circle(lat, label, P, lim, off, dlon);
    }
    for (int k = 0;; k++) {
        float lon = dlon * static_cast<float>(k);
        if (lon > 180) break;
        if (lon == 0) std::snprintf(label, sizeof(label), "PM");
        else if (lon == 180) std::snprintf(label, sizeof(label), "DL");
        else std::snprintf(label, sizeof(label), "%1.0fE", static_cast<double>(lon));
        meridian(lon, label, dlat, lim, off);
    }
    for (int k = 1;; k++) {
        float lon = -dlon * static_cast<float>(k);
        if (lon <= -180) break;
        std::snprintf(label, sizeof(label), "%1.0fW", static_cast<double>(-lon));
        meridian(lon, label, dlat, lim, off);
    }
    if (dot > 0) cross_grid();
    GPH_line_attr(nullptr);
    GPH_text_attr(nullptr, 1);
    return 0;
}

/* Labelled grid lines of a graph or diagram domain, whose centre is the
 * origin and whose spacings are the extents. */
int graph_lines(float dlat, float dlon)
{
    Domain *dom = MAP_get_domain(nullptr);
    int proj = dom->proj;
    float x0 = dom->clat, x1 = dom->clat + dom->dx, y0 = dom->clon, y1 = dom->clon + dom->dy;
    if (dlat < 0) {
        dlat = -dlat;
        x0 = std::trunc(dom->clat / dlat) * dlat;
    }
    if (dlon < 0) {
        dlon = -dlon;
        y0 = std::trunc(dom->clon / dlon) * dlon;
    }
    /* the direction of the horizontal lines: up the graphs, down the
     * pressure axes; any other domain runs the way its extent does */
    float s;
    if (proj == PROJ_xy || proj == PROJ_cat || proj == PROJ_pixel) s = 1;
    else if (proj == PROJ_xlogp || proj == PROJ_stuve) s = -1;
    else s = y1 >= y0 ? 1 : -1;
    if (std::fabs(x1 - x0) / dlat > MAX_LINES || std::fabs(y1 - y0) / dlon > MAX_LINES) {
        MESS_print(M_warn, "MAP_lines: Line spacing %g,%g too small for the domain, no lines\n",
                   static_cast<double>(dlat), static_cast<double>(dlon));
        return -1;
    }
    auto xs = [&](int k) { return x0 + dlat * static_cast<float>(k); };
    auto ys = [&](int k) { return y0 + s * dlon * static_cast<float>(k); };
    float ax, ay, bx, by;
    for (int k = 0; xs(k) <= x1; k++) {
        MAP_tran(xs(k), y0, &ax, &ay);
        MAP_tran(xs(k), y1, &bx, &by);
        piece(ax, ay, bx, by);
    }
    for (int k = 0; s * ys(k) < s * y1; k++) {
        MAP_tran(x0, ys(k), &ax, &ay);
        MAP_tran(x1, ys(k), &bx, &by);
        piece(ax, ay, bx, by);
    }
    gsel_norm_tran(1);
    Glim box;
    PLT_get_view(&box);
    char num[SET_NUM_LEN];
    if (proj != PROJ_cat) {
        GPH_text_align(2, 2);
        for (int k = 0; xs(k) <= x1; k++) {
            MAP_tran(xs(k), y0, &ax, &ay);
            float x = xW_trans(ax, 2, 1);
            if (x >= box.x_min && x <= box.x_max) text_at(x, box.y_min - 0.01f, set_num(num, "2.2.0", xs(k)));
        }
    }
    GPH_text_align(3, 3);
    for (int k = 0; s * ys(k) <= s * y1; k++) {
        MAP_tran(x0, ys(k), &ax, &ay);
        float y = yW_trans(ay, 2, 1);
        if (y >= box.y_min && y <= box.y_max) text_at(box.x_min - 0.01f, y, set_num(num, "2.2.0", ys(k)));
    }
    GPH_line_attr(nullptr);
    GPH_text_attr(nullptr, 1);
    gsel_norm_tran(2);
    return -1;
}

/* Line and text attributes of the latitude/longitude lines, from a
 * "lalo" item's attributes or resource color_line (item is null for the
 * lines of the plot parameters); false when their colour is none. */
bool line_attribs(const char *item, const char *item_attr)
{
    bool map = is_map(MAP_get_proj());
    Gattribs attr;
    ATTRIB_init(&attr);
    if (map || item) attr.style = 4;
    if (item_attr && *item_attr) ATTRIB_parse(item_attr, &attr);
    else ATTRIB_get("color_line", map || item ? "magenta:s4" : "red", &attr);
    if (attr.color == CLR_none) return false;
    GPH_line_attr(&attr);
    GPH_text_attr(&attr, map ? 0.018f * MAP_get_vert() : 0.015f);
    return true;
}

/* ---- Map items ---- */

/* A map item whose numbers are not whole numbers: named, and drawn
 * nothing of.  -1. */
int item_refused(const char *item)
{
    MESS_print(M_warn, "MAP_process: Invalid map item: %s%s\n", shown_word(item).c_str(), item_place.c_str());
    return -1;
}

/* The number at *p, up to the first of stops (or the end), and *p moved
 * past it: 1; 0 when there is no text before the stop; -1 when that
 * text is not one whole finite number ("4O", "1..5"). */
int read_number(const char **p, float *val, const char *stops)
{
    const std::string_view rest = *p;
    const size_t len = std::min(rest.find_first_of(stops), rest.size());
    if (len == 0) return 0;
    if (!token_float(rest.substr(0, len), val)) return -1;
    *p += len;
    return 1;
}

/* A region block: '[' and up to five numbers lat1, lat2, lon1, lon2, size,
 * separated by ',' and ended by ']' or the item's end.  A block whose
 * numbers are not that is refused and matches no map. */
void region_block(const char *item, const char *p)
{
    float v[5] = {0, 0, 0, 0, 1000};
    std::string_view nums(p + 1);
    const int n = token_floats(nums.substr(0, nums.find(']')), ',', v, 5);
    const bool bad = n < 0;
    if (bad) item_refused(item);
    if (reg_found == 2) {
        reg_found = -1;
        return;
    }
    bool match = !bad && n < 4;
    if (!bad && !match) {
        float clat = MAP_get_clat(), clon = MAP_get_clon();
        match = clat >= std::fmin(v[0], v[1]) && clat <= std::fmax(v[0], v[1]) && clon >= std::fmin(v[2], v[3]) &&
                clon <= std::fmax(v[2], v[3]) && MAP_get_vert() <= v[4];
    }
    if (match) reg_found = 2;
    else if (reg_found == 1) reg_found = 0;
}

/* The size conditions in front of a body, tested against the map's
 * vertical extent.  1: drawn, with *body after the conditions; 0: skipped;
 * -1: a condition not followed by ':' (or without its number). */
int size_conditions(const char *item, const char **body)
{
    float v = MAP_get_vert();
    const char *p = item;
    bool skip = false;
    /* the six positions, each "key N [key2 M]" and ':' */
    struct Cond {
        const char *key;
        const char *key2;
        bool below;            /* skip when v < N (else when v > N) */
    };
    static const Cond conds[] = {
        {"s+", nullptr, true}, {">", "<", true}, {"s-", nullptr, false},
        {"<", ">", false},     {"s+", nullptr, true}, {">", nullptr, true},
    };
    for (const Cond &c : conds) {
        size_t len = std::strlen(c.key);
        if (std::strncmp(p, c.key, len) != 0) continue;
        const char *q = p + len;
        float n, m;
        if (read_number(&q, &n, ":<>") != 1) return -1;
        if (c.below ? v < n : v > n) skip = true;
        if (c.key2 && *q == c.key2[0]) {
            q++;
            if (read_number(&q, &m, ":<>") != 1) return -1;
            if (c.below ? v > m : v < m) skip = true;
        }
        /* the number ends at its ':' (or at the second bound's key) */
        if (*q != ':') return -1;
        p = q + 1;
    }
    *body = p;
    return skip ? 0 : 1;
}

bool prefix(const char *s, const char *pre) { return strnicmp(s, pre, static_cast<int>(std::strlen(pre))) == 0; }

/* An image item: file [":" colour [":" x ":" y]]; tran 1 places it in the
 * whole window.  -1 when an offset is not a whole number. */
int image_item(char *body, int tran)
{
    char *fields[4] = {body, nullptr, nullptr, nullptr};
    for (int i = 1; i < 4; i++) {
        char *c = std::strchr(fields[i - 1], ':');
        if (!c) break;
        *c = '\0';
        fields[i] = c + 1;
    }
    char color[IMG_COLOR_LEN] = "";
    if (fields[1]) {
        if (std::strlen(fields[1]) >= IMG_COLOR_LEN)
            MESS_print(M_warn, "MAP_process: image colour cut to %d characters: %s\n", IMG_COLOR_LEN - 1,
                       shown_word(fields[1]).c_str());
        strntcpy(color, fields[1], IMG_COLOR_LEN - 1);
    }
    int x = 0, y = 0;
    if ((fields[2] && !token_int(fields[2], &x)) || (fields[3] && !token_int(fields[3], &y))) return -1;
    char path[FILE_NAME_LEN];
    join_path("image_path", fields[0], path);
    PLT_mess("Map-image: %s", path);
    if (tran == 1) gsel_norm_tran(1);
    goverlay_image_file(path, color[0] ? color : nullptr, x, y);
    if (tran == 1) gsel_norm_tran(2);
    return 0;
}

/* Whether a field of a "lalo" item is meant as its spacing: it begins
 * as a number does.  Such a field must be one whole number. */
bool spacing_field(const char *p)
{
    if (*p == '-' || *p == '+') p++;
    if (*p == '.') p++;
    return std::isdigit(static_cast<unsigned char>(*p)) != 0;
}

/* A "lalo" item: one separator character, then [lat [":" lon]] [":" attributes]. */
int lalo_item(const char *item, const char *body)
{
    const char *p = body + 4;
    if (*p) p++;
    float dlat = 5, dlon;
    bool have = spacing_field(p);
    if (have && read_number(&p, &dlat, ":") != 1) return item_refused(item);
    dlon = dlat;
    if (have && *p == ':' && spacing_field(p + 1)) {
        p++;
        if (read_number(&p, &dlon, ":") != 1) return item_refused(item);
    }
    if (have && *p == ':') p++;
    PLT_mess("Map-lalo: %.1f,%.1f", static_cast<double>(dlat), static_cast<double>(dlon));
    if (line_attribs(body, p)) MAP_lines(dlat, dlon);
    GPH_line_attr(nullptr);
    return 0;
}

/* A map database item: name [":" attributes]. */
int database_item(char *body, const char *whole)
{
    GPH_line_attr(nullptr);
    GPH_fill_attr(nullptr);
    PLT_mess("Map: %s", whole);
    char *colon = std::strchr(body, ':');
    const char *own = nullptr;
    if (colon) {
        *colon = '\0';
        own = colon + 1;
    }
    Gattribs attr;
    ATTRIB_init(&attr);
    if (own && *own) ATTRIB_parse(own, &attr);
    else if (format[0]) ATTRIB_parse(format, &attr);
    else if (fill_cont) ATTRIB_get("color_cmap", "black", &attr);
    else ATTRIB_get("color_map", "red", &attr);
    GPH_line_attr(&attr);
    fill = attr.fill_pat != MISSING;
    if (fill) GPH_fill_attr(&attr);

    char path[FILE_NAME_LEN];
    join_path("file_path", body, path);
    FilePtr fp(std::fopen(path, "rb"));
    if (!fp) {
        MESS_print(M_warn, "MAP_process: Map file not found: %s\n", FILE_shown_name(path).c_str());
        fill = 0;
        return -1;
    }
    if (attr.color != CLR_none) {
        strntcpy(map_path, path, FILE_NAME_LEN - 1);
        MAP_map(fp.get());
    }
    fill = 0;
    GPH_line_attr(nullptr);
    return 0;
}

/* The default map list, chosen at the first draw that has none: the North
 * American database for maps of North America, else the world's. */
void default_list()
{
    float clat = MAP_get_clat(), clon = MAP_get_clon();
    if (clat > 25 && clat < 80 && clon > -160 && clon < -65 && MAP_get_vert() < 75) MAP_file("zem.map");
    else MAP_file("cont.map,country.map");
}

/* Processes the words of a map list file, each named in messages with
 * the file and its line; a damaged line (a NUL byte, overlong, the last
 * without its newline) is named and its words passed over. */
void list_file(const char *item)
{
    char path[FILE_NAME_LEN];
    join_path("file_path", item + 3, path);
    FilePtr fp(std::fopen(path, "r"));
    const std::string shown = FILE_shown_name(path);
    if (!fp) {
        MESS_print(M_warn, "MAP_draw: Unable to open map list file: %s\n", shown.c_str());
        return;
    }
    TextSource t;
    text_open(t, fp.get(), path, "MAP_draw", LIST_LINE_LEN);
    const std::string place = item_place;
    std::string_view got;
    for (int res; (res = text_word(t, &got)) != 0;) {
        if (res < 0) continue;
        std::string word(got);
        if (word.size() >= LIST_WORD_LEN) {
            MESS_print(M_warn, "MAP_draw: map list word cut to %d characters in %s\n", LIST_WORD_LEN - 1, shown.c_str());
            word.resize(LIST_WORD_LEN - 1);
        }
        item_place = " (" + shown + " line " + std::to_string(t.line_no) + ")";
        MAP_process(word.data());
    }
    item_place = place;
}

} // namespace

int MAP_map(FILE *map_file)
{
    if (!map_file || !is_map(MAP_get_proj())) return 1;
    if (gnomonic_refused("MAP_map")) return 1;
    std::vector<char> buf = read_all(map_file);
    /* the first header tells the form of the whole file */
    HeaderProbe probe = {buf.data(), buf.data() + buf.size()};
    long count;
    bool cut, named;
    Seg first = text_header(&probe, &count, &cut, &named);
    if (first == Seg::damaged && !cut) return draw_binary_map(buf);
    return draw_text_map(buf);
}

int MAP_lines(float dlat, float dlon)
{
    int proj = MAP_get_proj();
    if (dlat == MISSING || dlon == MISSING || proj == MISSING) return -1;
    bool map = is_map(proj);
    /* a spacing that never reaches the end of its line would loop forever */
    bool bad = !std::isfinite(dlat) || !std::isfinite(dlon) || dlat == 0 || dlon == 0 ||
               (map && (dlat < 0 || dlon < 0 || 90 / dlat > MAX_LINES || 180 / dlon > MAX_LINES));
    if (bad) {
        MESS_print(M_warn, "MAP_lines: Invalid line spacing %g,%g, no lines\n", static_cast<double>(dlat),
                   static_cast<double>(dlon));
        return -1;
    }
    if (map) {
        if (gnomonic_refused("MAP_lines")) return -1;
        return map_lines(dlat, dlon);
    }
    return graph_lines(dlat, dlon);
}

int MAP_process(char *str)
{
    if (!str || !*str) return -1;
    char *item = str;
    int pass = 4;
    if (*item == '-') pass = 1;
    else if (*item == '+') pass = 2;
    if (!(over & pass)) return -1;
    if (pass != 4) item++;
    if (*item == '[') {
        region_block(str, item);
        return -1;
    }
    if (reg_found <= 0) return -1;
    const char *body_c = item;
    int cond = size_conditions(item, &body_c);
    if (cond < 0) {
        MESS_print(M_warn, "MAP_process: Size condition without ':' or number: %s%s\n", shown_word(str).c_str(),
                   item_place.c_str());
        return -1;
    }
    if (cond == 0) return -1;
    char *body = item + (body_c - item);
    if (prefix(body, "im:") || prefix(body, "if:")) {
        const std::string whole(str);
        return image_item(body + 3, prefix(body, "im:") ? 2 : 1) == 0 ? 0 : item_refused(whole.c_str());
    }
    if (prefix(body, "mf:")) {
        PLT_mess("Map-metafile: %s", body + 3);
        gread_metafile(body + 3);
        return 0;
    }
    if (prefix(body, "rf:")) {
        char name[FILE_NAME_LEN];
        FILE_add_path(RES_get("file_path"), body + 3, name);
        PLT_mess("Map-rawfile: %s", name);
        RAW_plot_file(name, 0);
        return 0;
    }
    if (prefix(body, "lalo")) return gnomonic_refused("MAP_process") ? -1 : lalo_item(str, body);
    if (gnomonic_refused("MAP_process")) return -1;
    std::string whole(body);
    return database_item(body, whole.c_str());
}

int MAP_draw(int flag)
{
    if (!FLAG_getplot(DRAW_map)) return 0;
    over = flag;
    gnom_warned = false;
    gsel_norm_tran(2);
    GPH_line_attr(nullptr);
    GPH_text_font(nullptr);

    const char *res = RES_get("map_file");
    if (res && *res) MAP_file(res);
    else if (!map_name[0]) default_list();
    std::string list(map_name);
    item_place = res && *res ? RES_origin_note("map_file") : "";

    reg_found = 1;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(start, end - start);
        if (prefix(item.c_str(), "fi:")) list_file(item.c_str());
        else if (!item.empty()) MAP_process(item.data());
        start = end + 1;
    }

    item_place.clear();
    if (latln > 0 && line_attribs(nullptr, nullptr)) MAP_lines(latln, lonln);
    GPH_line_attr(nullptr);
    return 0;
}
