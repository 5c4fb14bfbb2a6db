/* gks_ps.cpp - the PostScript device: writes the drawing of a PS
 * workstation as PostScript or Encapsulated PostScript to a file, a file
 * appended to, or a pipe to a print command.  Keeps the grey table of
 * every colour index and the grey or colour, width and dash pattern last
 * written, so that a setting is written only when it changes; owns the
 * device options (orientation, EPS, colour, scale, base width, paper). */
#include "zemimg.h"
#include "vezere.h"
#include "zem.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr int NUM_GRAYS = 257;         /* colour indices 0-255 and the background */
constexpr int NAME_LEN = 79;           /* output names and option words */
constexpr int SAMPLES_LINE = 80;       /* image samples per line of hex text */
constexpr size_t LINE_MAX_TEXT = 512;  /* a written line that needs no block of its own */

FILE *out_file = nullptr;              /* the output, null when closed */
int append = 0;                        /* 1 when opened with '+' */
float gray[NUM_GRAYS] = {};            /* grey level per colour index */
float gray_level = 0;                  /* grey last written; -1 after an RGB colour */
int ps_col_ind = -1;                   /* index last written as RGB; -1 none */
float base_width = 1;                  /* multiplier of all line widths */
float line_width = 1;                  /* effective width last written */
int line_type = 1;                     /* dash pattern last written */
int pr_color = 0;                      /* 1 colour output, 0 grey scale */
int pr_rev = 0;                        /* 1 reverses the greys */
int pr_port = 0;                       /* 1 portrait, 0 landscape */
int pr_eps = 0;                        /* 1 Encapsulated PostScript */
float pr_scale = 1;                    /* page scale */
float sx = 11, sy = 8.5f;              /* paper width and height, inches */

/* Paper sizes: landscape width by height in inches. */
struct Paper { const char *word; float w, h; };
const Paper papers[] = {
    {"letter", 11, 8.5f},
    {"legal", 14, 8.5f},
    {"11x17", 17, 11},
    {"a4", 11.69f, 8.26f},
    {"a3", 16.54f, 11.69f},
    {"a2", 23.39f, 16.54f},
    {"a1", 33.11f, 23.39f},
    {"b4", 14.33f, 10.12f},
    {"b3", 20.27f, 14.33f},
    {"b2", 28.66f, 20.27f},
    {"b1", 40.55f, 28.66f},
    {"ansid", 34, 22},
};

/* Dash patterns of line types 1-5; other types write nothing. */
const char *const dash_pattern[] = {
    nullptr, "[] 0 setdash", "[6] 0 setdash", "[3 6] 0 setdash", "[6 6 3 6] 0 setdash",
    "[2] 0 setdash",
};

bool is_printer(int color) { return color >= CLR_pblk && color <= CLR_ptgry; }

/* Grey of a printer colour: 500-502 black, 503-505 white, 506-508 0.7. */
float printer_gray(int color)
{
    if (color <= CLR_ptblk) return 0;
    if (color <= CLR_ptwht) return 1;
    return 0.7f;
}

/* Writes a grey setting when it is not current: black, white and the
 * printer grey by their short forms, a table grey with three decimals.
 * No RGB colour is current afterwards, so the next RGB line writes its
 * colour again. */
void put_gray(float g, bool table = false)
{
    if (g == gray_level) return;
    if (table) gps_printf("%3.3f setgray\n", g);
    else if (g == 0) gps_printf("0 setgray\n");
    else if (g == 1) gps_printf("1 setgray\n");
    else gps_printf(".7 setgray\n");
    gray_level = g;
    ps_col_ind = -1;
}

void put_rgb(int color)
{
    if (color == ps_col_ind) return;
    float r, g, b;
    gget_color_rgb(color, &r, &g, &b);
    gps_printf("%4.2f %4.2f %4.2f setrgbcolor\n", r, g, b);
    ps_col_ind = color;
    gray_level = -1;
}

/* The width every line starts with: base width times 1. */
void put_start_width()
{
    if (base_width == 1) gps_printf("1 dot lw\n");
    else gps_printf("%2.1f dot lw\n", base_width);
}

/* The EPS box: the drawing area carried through the page placement and
 * scale into default user space, widened to whole points.  The drawing
 * reaches from a tenth of a point before the area's first unit to a
 * tenth after its last (the clip's margin); the page ends at 0. */
void put_bounding_box()
{
    int ww = 0, wh = 0, wx = 0, wy = 0;
    gget_win_size(&ww, &wh);
    gget_win_offset(&wx, &wy);
    double s = pr_scale;
    double ax0 = s * (wx - 0.1), ax1 = s * (wx + ww - 0.9);
    double ay0 = s * (wy - 0.1), ay1 = s * (wy + wh - 0.9);
    double x0 = ax0, x1 = ax1, y0 = ay0, y1 = ay1;
    if (!pr_port) {
        double top = 72.0 * sy;   /* the rotated page's y axis runs along x */
        x0 = top - ay1;
        x1 = top - ay0;
        y0 = ax0;
        y1 = ax1;
    }
    /* a page scale past any paper is held at the clamp before it is an int */
    gps_printf("%%%%BoundingBox: %d %d %d %d\n", std::max(0, gdevice_int(std::floor(x0))),
               std::max(0, gdevice_int(std::floor(y0))), gdevice_int(std::ceil(x1)), gdevice_int(std::ceil(y1)));
}

void put_hex_sample(const unsigned char *px)
{
    if (!pr_color) {
        gps_printf("%02X", px ? *px : 0xFF);
        return;
    }
    if (!px) {
        gps_printf("FFFFFF");
        return;
    }
    float r = 1, g = 1, b = 1;
    CLR_get_rgb(*px, &r, &g, &b);
    gps_printf("%02X%02X%02X", static_cast<int>(255 * r) & 0xFF, static_cast<int>(255 * g) & 0xFF,
               static_cast<int>(255 * b) & 0xFF);
}

} // namespace

/* ---- Options ---- */

int gps_paper_size(const char *word, float *w, float *h)
{
    for (const Paper &p : papers)
        if (!stricmp(word, p.word)) {
            *w = p.w;
            *h = p.h;
            return 1;
        }
    if (!strnicmp(word, "sz", 2) && std::strlen(word) > 3) {
        float a = 0, b = 0;
        if (sscanf(word + 3, "%fx%f", &a, &b) == 2 && a > 0.5f && b > 0.5f && a < 1000 && b < 1000) {
            *w = a;
            *h = b;
            return 1;
        }
    }
    return 0;
}

int gps_set_size(float x, float y)
{
    sx = x;
    sy = y;
    return 0;
}

int gps_set_EPS(int val)
{
    pr_eps = val;
    return 1;
}

int gps_set_orient(int val)
{
    pr_port = val;
    return 1;
}

int gps_set_scale(float val)
{
    /* A scale that is no positive number would make an empty page. */
    if (val > 0 && std::isfinite(val)) pr_scale = val;
    return 1;
}

int gps_set_colorPS(int val)
{
    pr_color = val;
    return 1;
}

int gps_get_colorPS() { return pr_color; }

int gps_set_reverse(int val)
{
    pr_rev = val;
    return 1;
}

int gps_set_base_width(float width)
{
    if (width > 0 && std::isfinite(width)) base_width = std::min(width, G_WIDTH_MAX);
    return 0;
}

/* ---- File ---- */

FILE *gfile_open_output(const char *filename, int *appending)
{
    *appending = 0;
    if (!filename) return nullptr;
    FILE *f = nullptr;
    if (filename[0] == '|') {
        MESS_print(M_mess, "Spooling to: %s\n", filename + 1);
        f = FILE_out_open(filename, "w");
    } else if (filename[0] == '+') {
        MESS_print(M_mess, "Appending to: %s\n", filename + 1);
        f = FILE_out_open(filename + 1, "a");
        if (f) *appending = 1;
    } else {
        MESS_print(M_mess, "Creating: %s\n", filename);
        f = FILE_out_open(filename, "w");
    }
    return f;
}

FILE *gps_open_file(const char *filename)
{
    if (!filename) return nullptr;
    out_file = gfile_open_output(filename, &append);
    if (getenv("PSCOLOR")) pr_color = 1;
    return out_file;
}

int gps_init()
{
    gray_level = 0;
    ps_col_ind = -1;
    line_width = 1;
    line_type = 1;
    return 0;
}

namespace {

/* The page placement, start settings and plot title of a page. */
void put_page_setup()
{
    const char *title = gget_win_title();
    if (!pr_port) {
        gps_printf("90 rotate\n");
        if (pr_eps) gps_printf("0. inch -%.2f inch translate\n", sy);
        else gps_printf(".25 inch -%.2f inch translate\n", sy - 0.25f);
    } else if (!pr_eps) {
        gps_printf(".25 inch .25 inch translate\n");
    }
    gps_printf(pr_color ? "0 0 0 setrgbcolor\n" : "0 setgray\n");
    gps_printf("2 setlinejoin\n");
    put_start_width();
    gps_printf("[] 0 setdash\n");
    if (pr_scale != 1) gps_printf("%.2f %.2f scale\n", pr_scale, pr_scale);
    gps_printf("%%%%Begin plot\n");
    gps_printf("%%%%ZEM Plot: %s\n", title);
}

} // namespace

int gps_init_file()
{
    if (!out_file) return -1;
    const char *title = gget_win_title();
    if (append) {
        gps_printf(pr_color ? "0 0 0 setrgbcolor\n" : "0 setgray\n");
        put_start_width();
        gps_printf("[] 0 setdash\n");
        gps_printf("%%%%ZEM Plot: %s\n", title);
        return 0;
    }
    if (pr_eps) {
        gps_printf("%%!PS-Adobe-3.0 EPSF-3.0\n");
        put_bounding_box();
    } else {
        gps_printf("%%!PS-Adobe-1.0\n");
    }
    gps_printf("%%%%Title: ZEM Graphics Display: %s\n", title);
    gps_printf("%%%%Creator: ZEM Postscript Processor-2.0\n");
    time_t now = time(nullptr);
    gps_printf("%%%%CreationDate: %s", ctime(&now));
    gps_printf("%%%%EndComments\n%%%%Postscript initialization\n");
    if (!pr_eps) gps_printf("30 dict begin\n/saveobj save def\n");
    gps_printf("/inch {72 mul} def\n/dot {.33 mul} def\n/mv {moveto} def\n/ln {lineto} def\n"
               "/lw {setlinewidth} def\n/np {newpath} def\n/cp {closepath} def\n");
    put_page_setup();
    return 0;
}

int gps_new_page()
{
    /* an EPS file or a plot appended to another holds one page */
    if (!out_file || pr_eps || append) return -1;
    gps_printf("%%%%End of plot\nshowpage\n");
    put_page_setup();
    /* showpage resets the graphics state: what was written last holds
     * again, since the kernel writes a setting only when it changes */
    if (gray_level >= 0) gps_printf("%3.3f setgray\n", gray_level);
    else if (ps_col_ind >= 0) {
        float r, g, b;
        gget_color_rgb(ps_col_ind, &r, &g, &b);
        gps_printf("%4.2f %4.2f %4.2f setrgbcolor\n", r, g, b);
    }
    gps_printf("%2.1f dot lw\n", base_width * line_width);
    if (line_type >= 1 && line_type <= 5) gps_printf("%s\n", dash_pattern[line_type]);
    return 0;
}


int gps_close_file()
{
    if (!out_file) return -1;
    gps_printf("%%%%End of plot\n");
    if (!append) {
        if (!pr_eps) gps_printf("saveobj restore\n");
        gps_printf("showpage\n");
        if (!pr_eps) gps_printf("end\n");
        gps_printf("%%%%EOF\n");
    }
    int r = FILE_out_close(out_file);
    out_file = nullptr;
    append = 0;
    if (r == 0) MESS_print(M_mess, "Created Postscript file\n");
    return r;
}

int gfile_vprintf(FILE *f, const char *format, va_list args)
{
    if (!f || !format) return 0;
    char line[LINE_MAX_TEXT];
    va_list again;
    va_copy(again, args);
    int n = vformat_text(line, sizeof line, format, args);
    if (n >= 0 && static_cast<size_t>(n) < sizeof line) {
        fwrite(line, 1, static_cast<size_t>(n), f);
    } else if (n > 0) {
        /* a long text (a title, a message) through a block of its size */
        std::string big(static_cast<size_t>(n) + 1, '\0');
        vformat_text(big.data(), big.size(), format, again);
        fwrite(big.data(), 1, static_cast<size_t>(n), f);
    }
    va_end(again);
    return 0;
}

int gfile_point(FILE *f, const char *before, const char *form, float x, const char *between, float y,
                const char *after)
{
    if (!f) return 0;
    /* A float's longest text in the forms the devices use ("%f" of
     * -3.4e38: 47 characters) fits a number's room. */
    constexpr size_t NUMBER_ROOM = 64;
    char line[2 * NUMBER_ROOM + 32];
    size_t nb = std::strlen(before), ns = std::strlen(between), na = std::strlen(after);
    if (nb + ns + na > 32) return 0;
    std::memcpy(line, before, nb);
    size_t n = nb;
    int k = format_value(line + n, NUMBER_ROOM, form, x);
    if (k < 0 || static_cast<size_t>(k) >= NUMBER_ROOM) return 0;
    n += static_cast<size_t>(k);
    std::memcpy(line + n, between, ns);
    n += ns;
    k = format_value(line + n, NUMBER_ROOM, form, y);
    if (k < 0 || static_cast<size_t>(k) >= NUMBER_ROOM) return 0;
    n += static_cast<size_t>(k);
    std::memcpy(line + n, after, na);
    n += na;
    fwrite(line, 1, n, f);
    return 0;
}

int gps_printf(const char *format, ...)
{
    if (!out_file) return 0;
    va_list args;
    va_start(args, format);
    gfile_vprintf(out_file, format, args);
    va_end(args);
    return 0;
}

/* ---- Colours, widths, dashes ---- */

int gps_set_color_rep(int ind, float red, float green, float blue)
{
    if (ind == -1) ind = G_BACK_IND;
    if (ind < 0 || ind >= NUM_GRAYS) return 0;
    float g = (0.9f * red + green + 0.8f * blue) / 2.7f;
    gray[ind] = pr_rev ? 1 - g : g;
    return 0;
}

float gps_get_gray(int ind)
{
    if (ind == -1) ind = G_BACK_IND;
    if (is_printer(ind)) return printer_gray(ind);
    return (ind >= 0 && ind < NUM_GRAYS) ? gray[ind] : 0;
}

int gps_set_color(int color)
{
    if (is_printer(color)) put_gray(printer_gray(color));
    else if (pr_color) put_rgb(color);
    else put_gray(0);
    return 0;
}

int gps_set_fill_color(int color)
{
    /* Printer colours have no RGB: they fill with their grey. */
    if (is_printer(color)) {
        put_gray(printer_gray(color));
    } else if (pr_color) {
        put_rgb(color);
    } else if (gget_fill_print_solid()) {
        gps_printf("0 setgray\n");
        gray_level = 0;
        ps_col_ind = -1;
    } else if (color == -1) {
        put_gray(1);
    } else {
        put_gray(gps_get_gray(color), true);
    }
    return 0;
}

int gps_set_width(int color, float width)
{
    /* the width in dots is an int: a width out of range is held at the
     * widest line */
    width = std::isnan(width) ? 1 : std::clamp(width, 0.0f, G_WIDTH_MAX);
    float eff;
    if (color == CLR_pbblk || color == CLR_pbwht || color == CLR_pbgry) {
        eff = 2 * width;
        if (eff != line_width) gps_printf("%d dot lw\n", static_cast<int>(2 * base_width * width));
    } else if (color == CLR_ptblk || color == CLR_ptwht || color == CLR_ptgry) {
        eff = 4 * width;
        if (eff != line_width) gps_printf("%d dot lw\n", static_cast<int>(4 * base_width * width));
    } else {
        float b = static_cast<float>(gget_line_print_bold());
        eff = b * width;
        if (eff != line_width) gps_printf("%2.1f dot lw\n", base_width * width * b);
    }
    line_width = eff;
    return 0;
}

int gps_set_type(int type)
{
    if (type == line_type) return 0;
    if (type >= 1 && type <= 5) gps_printf("%s\n", dash_pattern[type]);
    line_type = type;
    return 0;
}

/* ---- Paths ---- */

int gps_move(float x, float y) { return gps_move_abs(xW_ps(x), yW_ps(y)); }
int gps_line(float x, float y) { return gps_line_abs(xW_ps(x), yW_ps(y)); }

int gps_move_abs(float x, float y) { return gfile_point(out_file, "", "%3.2f", x, " ", y, " mv\n"); }
int gps_line_abs(float x, float y) { return gfile_point(out_file, "", "%3.2f", x, " ", y, " ln\n"); }

/* ---- Image raster ---- */

int gps_raster(const unsigned char *data, int width, int height, int bytes_line, int x, int y)
{
    if (!out_file || !data || width < 1 || height < 1 || bytes_line < width) return 0;
    /* The viewport in points, y upwards: its lower-left corner carries the
     * raster, whose first row the image matrix puts at the top. */
    Grectangle vp = {0, 0, 0, 0};
    gget_gviewport(&vp);
    int w = vp.width, h = vp.height;
    if (w < 1 || h < 1) return 0;
    gps_printf("gsave\n%d %d translate\n%d %d scale\n/picstr %d string def\n", vp.x, vp.y, w, h, w);
    gps_printf("%d %d 8 [ %d 0 0 %d 0 %d ]\n{ currentfile picstr readhexstring pop }\n", w, h, w, -h, h);
    gps_printf(pr_color ? "false 3 colorimage\n" : "image\n");
    long row = y < 0 ? 0 : y;
    for (int r = 0; r < h; r++) {
        /* -y white rows first, then image rows from max(0, y) */
        bool white_row = (y < 0 && r < -y) || row >= height;
        const unsigned char *line = white_row ? nullptr : data + row * static_cast<long>(bytes_line);
        if (!white_row) row++;
        for (int c = 0; c < w; c++) {
            long col = static_cast<long>(c) + x;
            bool white = !line || col < 0 || col >= width;
            put_hex_sample(white ? nullptr : line + col);
            if (c % SAMPLES_LINE == SAMPLES_LINE - 1 && c + 1 < w) gps_printf("\n");
        }
        gps_printf("\n");
    }
    gps_printf("grestore\n");
    return 0;
}

/* ---- Workstation opening ---- */

int gfile_output_name(int argc, char **argv, const char *const *vars, const char *def, char *name)
{
    const char *pick = (argc > 0 && argv[0][0]) ? argv[0] : nullptr;
    for (; !pick && *vars; vars++)
        if (const char *v = getenv(*vars); v && v[0]) pick = v;
    if (!pick) pick = def;
    /* a longer name would be cut into another file's name */
    if (std::strlen(pick) > NAME_LEN) return 0;
    std::strcpy(name, pick);
    return 1;
}

int gps_open_ws(int argc, char **argv)
{
    gset_cache(0);
    gset_redraw(0);
    gset_win_type(PS);
    char name[NAME_LEN + 1];
    const char *const vars[] = {"zemps_print", "PSPRINT", nullptr};
    if (!gfile_output_name(argc, argv, vars, "zem.ps", name) || !gps_open_file(name)) {
        gerr_printf("gopen_ws", "unable to open postscript file\n");
        return -1;
    }
    float w = 11, h = 8.5f;
    gps_init();

    /* Options: the variable's list first, then the device string's items;
     * a later word overrides an earlier one. */
    int envc = 0;
    char **envv = nullptr;
    parse_string(getenv("zemps_param"), ',', &envc, &envv);
    for (int pass = 0; pass < 2; pass++) {
        int n = pass == 0 ? envc : argc;
        char **words = pass == 0 ? envv : argv;
        for (int i = pass == 0 ? 0 : 1; i < n; i++) {
            const char *o = words[i];
            if (!stricmp(o, "port")) gps_set_orient(1);
            else if (!stricmp(o, "land")) gps_set_orient(0);
            else if (!stricmp(o, "eps")) gps_set_EPS(1);
            else if (!stricmp(o, "noeps")) gps_set_EPS(0);
            else if (!stricmp(o, "color")) {
                gps_set_colorPS(1);
                gset_inverse(1);
            } else if (!stricmp(o, "gray")) gps_set_colorPS(0);
            else if (gps_paper_size(o, &w, &h)) {}
            else if (!strnicmp(o, "scale", 5) && std::strlen(o) > 6) gps_set_scale(static_cast<float>(atof(o + 6)));
            else if (!strnicmp(o, "lwidth", 6) && std::strlen(o) > 7) gps_set_base_width(static_cast<float>(atof(o + 7)));
        }
    }
    free_parsed_array(envc, envv);

    /* Paper sizes are given landscape, longer side first; a portrait page
     * stands the other way up, and a drawing area laid across it would
     * run off its right edge. */
    const float across = pr_port ? h : w, up = pr_port ? w : h;
    gset_xsize(static_cast<int>(72 * (across - 0.5f)), static_cast<int>(72 * (up - 0.5f)));
    gset_xoff(0, 0);
    gps_set_size(w, h);

    const char *geom = RES_get("geometry");
    if (!geom || !geom[0]) geom = getenv("zemps_geometry");
    if (!geom || !geom[0]) geom = getenv("PSGEOMETRY");
    if (geom && geom[0]) {
        if (geom[0] == 'P' || geom[0] == 'p') {
            gpanel_geometry(geom, 1);
        } else {
            int a = 0, b = 0, c = 0, d = 0;
            int n = sscanf(geom, "%dx%d%d%d", &a, &b, &c, &d);
            if (n == 4 && a > 0 && b > 0) {
                gset_xsize(static_cast<int>(a * 0.72), static_cast<int>(b * 0.72));
                gset_xoff(static_cast<int>(c * 0.72), static_cast<int>(d * 0.72));
            } else if (n == 2 && a > 0 && b > 0) {
                gset_xsize(static_cast<int>(a * 0.72), static_cast<int>(b * 0.72));
            } else if (sscanf(geom, "%d%d", &a, &b) == 2) {
                gset_xoff(static_cast<int>(a * 0.72), static_cast<int>(b * 0.72));
            }
        }
    }
    /* The prologue follows the geometry, so an EPS box holds the area. */
    gps_init_file();
    return 0;
}

/* An image record's pixels through the raster writer. */
int gps_image(const IMG_report *image, int x, int y)
{
    if (!image) return 0;
    return gps_raster(image->data, image->width, image->height, image->bytes_line, x, y);
}
