/* gks_meta.cpp - the metafile device: records the drawing of a META
 * workstation as the text metafile "ZEMMETA" (one record per kernel call,
 * in world coordinates, replayable on any workstation; a fill area set
 * is one "FS" record of its rings) or as a binary CGM
 * subset (polylines and clip rectangles in device units); and the text
 * metafile's reader, which replays a file through the kernel.
 * State: the output stream, the metafile type and the append switch. */
#include "core_int.h"
#include "vezere.h"
#include "zem.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int NAME_LEN = 79;           /* output names */
constexpr int CGM_MAX_POINTS = 8191;   /* points of one long-form POLYLINE (4 x n < 32768) */
constexpr int CGM_MIN = -32768;        /* CGM points are 16-bit integers */
constexpr int CGM_MAX = 32767;
constexpr int KEY_MAX = 9;             /* record keywords */
constexpr int TEXT_MAX = 100;          /* text of a TE record */
/* Points of one record the reader accepts: far more than any plot writes
 * (a whole map outline is a few ten thousand), far less than memory. */
constexpr int READ_MAX_POINTS = 1000000;

FILE *out_file = nullptr;              /* the output, null when closed */
int append = 0;                        /* 1 when opened with '+' */
int meta_type = 0;                     /* 0 text metafile, 1 CGM */

void put_word(int v)
{
    unsigned char b[2] = {static_cast<unsigned char>((v >> 8) & 0xFF), static_cast<unsigned char>(v & 0xFF)};
    fwrite(b, 1, 2, out_file);
}

int clamp16(float v)
{
    if (std::isnan(v)) return 0;
    if (v < CGM_MIN) return CGM_MIN;
    if (v > CGM_MAX) return CGM_MAX;
    return static_cast<int>(v);
}

bool cgm_open() { return out_file && meta_type == 1; }

} // namespace

int gmeta_set_type(int type)
{
    meta_type = type ? 1 : 0;
    return 0;
}

int gmeta_get_type() { return meta_type; }

int gmeta_is_open(int type) { return out_file && meta_type == type; }

FILE *gmeta_open_file(const char *filename)
{
    if (!filename) return nullptr;
    MESS_print(M_mess, "Creating metafile: %s\n", filename);
    append = 0;
    FILE *f = nullptr;
    if (filename[0] == '+') {
        f = FILE_out_open(filename + 1, meta_type ? "ab" : "a");
        if (f) append = 1;
    } else {
        f = FILE_out_open(filename, meta_type ? "wb" : "w");
    }
    out_file = f;
    return f;
}

int gmeta_init_file()
{
    if (!out_file) return -1;
    if (meta_type == 0) {
        time_t now = time(nullptr);
        gmeta_printf("ZEMMETA\n#Title: ZEM Graphics Display: %s\n", gget_win_title());
        gmeta_printf("#Creator: ZEM Metafile Processor-1.0\n#CreationDate: %s", ctime(&now));
        return 0;
    }
    gcgm_control(0, 1, 0, 0);                  /* BEGIN METAFILE */
    gcgm_control(1, 1, 2, 1);                  /* METAFILE VERSION 1 */
    gcgm_control(1, 2, 11, 0);                 /* METAFILE DESCRIPTION */
    fputc(10, out_file);
    fwrite("ZEMCGM-1.0", 1, 10, out_file);
    fputc(0, out_file);
    gcgm_control(1, 11, 6, 1);                 /* METAFILE ELEMENT LIST: 1 pair */
    put_word(-1);
    put_word(1);
    gcgm_control(1, 9, 1, 0);                  /* MAXIMUM COLOUR INDEX 255 */
    fputc(255, out_file);
    fputc(0, out_file);
    gcgm_control(0, 3, 0, 0);                  /* BEGIN PICTURE */
    /* VDC EXTENT: the drawing area, so that the points fill the picture. */
    int ww = 0, wh = 0, wx = 0, wy = 0;
    gget_win_size(&ww, &wh);
    gget_win_offset(&wx, &wy);
    gcgm_control(2, 6, 8, 0);
    gcgm_ps_point(0, 0);
    gcgm_ps_point(static_cast<float>(wx + ww), static_cast<float>(wy + wh));
    gcgm_control(0, 4, 0, 0);                  /* BEGIN PICTURE BODY */
    return 0;
}

int gmeta_printf(const char *format, ...)
{
    if (!out_file || meta_type != 0) return 0;
    va_list args;
    va_start(args, format);
    gfile_vprintf(out_file, format, args);
    va_end(args);
    return 0;
}

int gmeta_points(const char *key, int num_pt, const Gpt *pts)
{
    if (!gmeta_is_open(0)) return 0;
    bool pl = !std::strcmp(key, "PL");
    gmeta_printf("%s %d ", key, num_pt);
    for (int i = 0; i < num_pt; i++) {
        gfile_point(out_file, "", "%f", pts[i].x, ",", pts[i].y, " ");
        if ((i + 1) % 4 == 0 && (!pl || i + 1 < num_pt)) gmeta_printf("\n   ");
    }
    if (pl || num_pt % 4 != 0) gmeta_printf("\n");
    return 0;
}

int gmeta_rings(int num_rings, const Gint *ring_pts, const Gpt *pts)
{
    if (!gmeta_is_open(0)) return 0;
    gmeta_printf("FS %d\n", num_rings);
    for (int r = 0; r < num_rings; r++) {
        int n = ring_pts[r];
        gmeta_printf("   %d", n);
        for (int i = 0; i < n; i++) {
            gfile_point(out_file, " ", "%f", pts[i].x, ",", pts[i].y, "");
            if ((i + 1) % 4 == 0 && i + 1 < n) gmeta_printf("\n     ");
        }
        gmeta_printf("\n");
        pts += n;
    }
    return 0;
}

int gmeta_close_file()
{
    if (!out_file) return -1;
    if (meta_type == 1 && !append) {
        gcgm_control(0, 5, 0, 0);              /* END PICTURE */
        gcgm_control(0, 2, 0, 0);              /* END METAFILE */
    }
    int r = FILE_out_close(out_file);
    out_file = nullptr;
    append = 0;
    if (r == 0) MESS_print(M_mess, "Created metafile\n");
    return r;
}

/* ---- CGM elements ---- */

int gcgm_control(int maj, int min, int len, int param)
{
    if (!cgm_open()) return -1;
    put_word(maj * 4096 + min * 32 + (len > 31 ? 31 : len));
    if (param > 0 || len == 31) put_word(param);
    return 0;
}

int gcgm_point(float x, float y) { return gcgm_ps_point(xW_ps(x), yW_ps(y)); }

int gcgm_ps_point(float x, float y)
{
    if (!cgm_open()) return -1;
    put_word(clamp16(x));
    put_word(clamp16(y));
    return 0;
}

int gcgm_polyline(int num_pt, const Gpt *pts)
{
    if (!cgm_open()) return -1;
    /* One long-form element holds 8191 points; a longer line goes on in a
     * further element from the last point written. */
    int start = 0;
    while (start < num_pt - 1) {
        int n = std::min(num_pt - start, CGM_MAX_POINTS);
        gcgm_control(4, 1, 31, 4 * n);
        for (int i = 0; i < n; i++) gcgm_point(pts[start + i].x, pts[start + i].y);
        start += n - 1;
    }
    return 0;
}

int gcgm_set_color(int) { return 0; }
int gcgm_set_fill_color(int) { return 0; }
int gcgm_set_width(int, float) { return 0; }
int gcgm_set_type(int) { return 0; }

/* ---- Reader ---- */

namespace {

/* A cursor over the file's text. */
struct Reader {
    std::string text;
    size_t pos = 0;

    void skip_space()
    {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) pos++;
    }
    bool word(std::string *w)
    {
        skip_space();
        size_t s = pos;
        while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) pos++;
        *w = text.substr(s, pos - s);
        return pos > s;
    }
    void skip_line()
    {
        while (pos < text.size() && text[pos] != '\n') pos++;
        if (pos < text.size()) pos++;
    }
    /* A finite number, ending at a blank, a line end, ',' or the end. */
    bool number(double *v)
    {
        skip_space();
        if (pos >= text.size()) return false;
        const char *b = text.c_str() + pos;
        char *e = nullptr;
        errno = 0;
        *v = std::strtod(b, &e);
        if (e == b || errno == ERANGE || !std::isfinite(*v)) return false;
        if (*e && *e != ',' && !std::isspace(static_cast<unsigned char>(*e))) return false;
        pos += static_cast<size_t>(e - b);
        return true;
    }
    bool real(float *f)
    {
        double v;
        if (!number(&v) || std::fabs(v) > 3.0e38) return false;
        *f = static_cast<float>(v);
        return true;
    }
    bool integer(int *i)
    {
        double v;
        if (!number(&v) || v != std::floor(v) || v < -2147483647.0 || v > 2147483647.0) return false;
        *i = static_cast<int>(v);
        return true;
    }
    bool comma()
    {
        if (pos < text.size() && text[pos] == ',') {
            pos++;
            return true;
        }
        return false;
    }
    bool point(Gpt *p) { return real(&p->x) && comma() && real(&p->y); }
    bool rect(Glim *r) { return real(&r->x_min) && real(&r->y_min) && real(&r->x_max) && real(&r->y_max); }
};

/* Integer-valued records: keyword and the setter they replay through. */
struct IntRecord { const char *key; Gint (*set)(Gint); };
const IntRecord int_records[] = {
    {"TR", gsel_norm_tran},
    {"PL_CLR", gset_line_colr_ind},
    {"PL_TYPE", gset_linetype},
    {"PM_CLR", gset_marker_colr_ind},
    {"PM_TYPE", gset_marker_type},
    {"FA_CLR", gset_fill_colr_ind},
    {"FA_ST", gset_fill_style_ind},
    {"TE_CLR", gset_text_colr_ind},
};

Gint set_int_style(Gint v) { return gset_fill_int_style(static_cast<Gfill_int_style>(v)); }

/* Float-valued records. */
struct FloatRecord { const char *key; Gint (*set)(Gfloat); };
const FloatRecord float_records[] = {
    {"PL_LW", gset_linewidth},
    {"PM_SIZE", gset_marker_size},
    {"PM_WDTH", gset_marker_width},
    {"TE_HGHT", gset_char_ht},
    {"TE_EXP", gset_expan},
    {"TE_WDTH", gset_text_width},
    {"TE_SPC", gset_space},
    {"TE_CSPC", gset_char_space},
};

/* Replays one record; false when its fields are missing or malformed. */
bool replay(Reader &r, const std::string &key)
{
    for (const IntRecord &rec : int_records)
        if (key == rec.key) {
            int v;
            if (!r.integer(&v)) return false;
            rec.set(v);
            return true;
        }
    for (const FloatRecord &rec : float_records)
        if (key == rec.key) {
            float v;
            if (!r.real(&v)) return false;
            rec.set(v);
            return true;
        }
    if (key == "PL" || key == "PM" || key == "FA") {
        int n;
        if (!r.integer(&n) || n < 1 || n > READ_MAX_POINTS) return false;
        std::vector<Gpt> pts(static_cast<size_t>(n));
        for (Gpt &p : pts)
            if (!r.point(&p)) return false;
        if (key == "PL") gpolyline(n, pts.data());
        else if (key == "PM") gpolymarker(n, pts.data());
        else gfill_area(n, pts.data());
        return true;
    }
    if (key == "FS") {
        /* the points are read as they come: a count cannot claim memory
         * that the file does not hold */
        int rings;
        if (!r.integer(&rings) || rings < 1 || rings > READ_MAX_POINTS) return false;
        std::vector<Gint> counts;
        std::vector<Gpt> pts;
        for (int k = 0; k < rings; k++) {
            int n;
            if (!r.integer(&n) || n < 1 || static_cast<long>(pts.size()) + n > G_SET_MAX_POINTS) return false;
            counts.push_back(n);
            for (int i = 0; i < n; i++) {
                Gpt p;
                if (!r.point(&p)) return false;
                pts.push_back(p);
            }
        }
        gfill_area_set(rings, counts.data(), pts.data());
        return true;
    }
    if (key == "TE") {
        Gpt p;
        if (!r.point(&p)) return false;
        /* the text runs from after one blank to the end of the line */
        if (r.pos < r.text.size() && r.text[r.pos] == ' ') r.pos++;
        size_t end = r.text.find('\n', r.pos);
        if (end == std::string::npos) end = r.text.size();
        std::string s = r.text.substr(r.pos, std::min(end - r.pos, static_cast<size_t>(TEXT_MAX)));
        r.pos = end;
        gtext(&p, s.c_str());
        return true;
    }
    if (key == "CLR") {
        int ws, ind;
        Gcolr_rep c;
        if (!r.integer(&ws) || !r.integer(&ind) || !r.real(&c.red) || !r.real(&c.green) || !r.real(&c.blue))
            return false;
        gset_colr_rep(1, ind, &c);
        return true;
    }
    if (key == "WIN" || key == "VP") {
        int t;
        Glim l;
        if (!r.integer(&t) || !r.rect(&l)) return false;
        if (key == "WIN") gset_win(t, &l);
        else gset_vp(t, &l);
        return true;
    }
    if (key == "WS_WIN") {
        int ws;
        Glim l;
        return r.integer(&ws) && r.rect(&l);
    }
    if (key == "FA_INT") {
        int v;
        if (!r.integer(&v) || v < GHOLLOW || v > GHATCH) return false;
        set_int_style(v);
        return true;
    }
    if (key == "TE_UP") {
        Gpt p;
        if (!r.point(&p)) return false;
        gset_char_up_vec(&p);
        return true;
    }
    if (key == "TE_ALGN") {
        int h, v;
        /* only the alignments the kernel knows */
        if (!r.integer(&h) || !r.integer(&v) || h < GNORMAL_HOR || h > GRIGHT_HOR || v < GNORMAL_VERT ||
            v > GBOTTOM_VERT)
            return false;
        Gtext_align a = {static_cast<Gtext_hor>(h), static_cast<Gtext_ver>(v)};
        gset_text_align(&a);
        return true;
    }
    if (key == "TE_FNT") {
        Gfontprec f;
        if (!r.integer(&f.font) || !r.integer(&f.prec)) return false;
        gset_fontprec(&f);
        return true;
    }
    /* WS_VP, CLR_REG, ME, the segment records and unknown words */
    r.skip_line();
    return true;
}

} // namespace

int gread_metafile(const char *filename)
{
    FilePtr f(filename ? FILE_open(filename, "r") : nullptr);
    if (!f) {
        MESS_print(M_warn, "gread_metafile: Unable to open image file: %s\n", FILE_shown_name(filename).c_str());
        return -1;
    }
    Reader r;
    char buf[65536];
    size_t got;
    while ((got = fread(buf, 1, sizeof(buf), f.get())) > 0) r.text.append(buf, got);
    r.skip_line();   /* the magic line */
    std::string key;
    while (r.word(&key)) {
        if (key.size() > KEY_MAX) {
            r.skip_line();
            continue;
        }
        if (!replay(r, key)) {
            MESS_print(M_warn, "gread_metafile: malformed %s record in %s\n", shown_word(key).c_str(),
                       FILE_shown_name(filename).c_str());
            return -1;
        }
    }
    return 0;
}

/* ---- Workstation opening ---- */

int gmeta_open_ws(int argc, char **argv)
{
    gset_cache(0);
    gset_redraw(0);
    for (int i = 1; i < argc; i++) {
        if (!stricmp(argv[i], "cgm")) gmeta_set_type(1);
        else if (!stricmp(argv[i], "zem")) gmeta_set_type(0);
    }
    gset_xsize(1000, 800);
    gset_xoff(0, 0);
    gset_win_type(META);
    const char *geom = RES_get("geometry");
    if (geom && geom[0]) {
        int a = 0, b = 0, c = 0, d = 0;
        if (geom[0] == 'P' || geom[0] == 'p') {
            gpanel_geometry(geom, 1);
        } else {
            int n = sscanf(geom, "%dx%d%d%d", &a, &b, &c, &d);
            if (n >= 2 && a > 0 && b > 0 && a <= 300 && b <= 300) gset_xsize(100 * a, 100 * b);
            /* an offset is held at the clamp before it is an int */
            if (n == 4) gset_xoff(gdevice_int(100.0 * c), gdevice_int(100.0 * d));
            else if (n < 2 && sscanf(geom, "%d%d", &c, &d) == 2)
                gset_xoff(gdevice_int(100.0 * c), gdevice_int(100.0 * d));
        }
    }
    char name[NAME_LEN + 1];
    const char *const vars[] = {"zemmeta_out", nullptr};
    if (!gfile_output_name(argc, argv, vars, meta_type ? "zem.cgm" : "zem.meta", name) ||
        !gmeta_open_file(name)) {
        gerr_printf("gopen_ws", "unable to open metafile\n");
        return -1;
    }
    gmeta_init_file();
    return 0;
}
