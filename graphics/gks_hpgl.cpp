/* gks_hpgl.cpp - the HPGL device: writes the drawing of an HPGL
 * workstation as HP-GL/2 for a pen plotter or, wrapped in PCL 5 escapes,
 * for a laser printer; to a file, a file appended to, or a pipe.  Lines
 * are black, white or 30 % grey; fills are shaded by the PostScript
 * device's grey table.  Keeps the grey, fill shade, pen width and line
 * type last written, and the device options (PCL, rotation, pen width). */
#include "vezere.h"
#include "zem.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

constexpr int NUM_GRAYS = 257;         /* colour indices 0-255 and the background */
constexpr int NAME_LEN = 79;           /* output names */
constexpr float UNITS_INCH = 1015;     /* plotter units to the inch */
constexpr float ROLL_HEIGHT = 23.5f;   /* height of a roll of paper, inches */

FILE *out_file = nullptr;              /* the output, null when closed */
int append = 0;                        /* 1 when opened with '+' */
int pcl = 1;                           /* 1 PCL 5 wrapper, 0 plain HP-GL/2, 2 wrapper rotated */
float gray_level = 0;                  /* line grey last written */
float fill_level = 0;                  /* fill grey last written */
float base_width = 0.2f;               /* pen width of width 1, millimetres */
float line_width = 1;                  /* effective width last written */
int line_type = 1;                     /* line type last written */
int pr_rot = 0;                        /* rotation, degrees */
float pr_scale = 1;                    /* recorded only */
int pr_color = 0;                      /* colour switch; no output depends on it */
int pr_rev = 0;                        /* reverse switch; no output depends on it */
float gray[NUM_GRAYS] = {};            /* own grey table; no output depends on it */

/* HP-GL/2 line types 1-5; other types write nothing. */
const char *const line_command[] = {
    nullptr, "LT;", "LT2,5,1;", "LT5,8,1;", "LT6,10,1;", "LT2,1,1;",
};

void put_gray(float g, const char *command)
{
    if (g == gray_level) return;
    ghpgl_printf("%s\n", command);
    gray_level = g;
}

} // namespace

FILE *ghpgl_open_file(const char *filename)
{
    if (!filename) return nullptr;
    out_file = gfile_open_output(filename, &append);
    if (getenv("PSCOLOR")) pr_color = 1;
    return out_file;
}

int ghpgl_init()
{
    pcl = 1;
    gray_level = 0;
    /* A new file starts with the plotter's own fill state: a fill grey kept
     * from the last file would leave the first fill without its shade. */
    fill_level = 0;
    line_width = 1;
    line_type = 1;
    return 0;
}

int ghpgl_set_pcl(int value)
{
    pcl = value;
    return 0;
}

int ghpgl_set_rotate(int value)
{
    pr_rot = value;
    return 0;
}

int ghpgl_set_scale(float value)
{
    pr_scale = value;
    return 0;
}

int ghpgl_set_base_width(float width)
{
    if (width > 0 && std::isfinite(width)) base_width = std::min(width, G_WIDTH_MAX);
    return 0;
}

int ghpgl_set_colorPS(int val)
{
    pr_color = val;
    return 1;
}

int ghpgl_get_colorPS() { return pr_color; }

int ghpgl_set_reverse(int val)
{
    pr_rev = val;
    return 1;
}

int ghpgl_set_color_rep(int ind, float red, float green, float blue)
{
    if (ind == -1) ind = G_BACK_IND;
    if (ind < 0 || ind >= NUM_GRAYS) return 0;
    float g = (0.9f * red + green + 0.8f * blue) / 2.7f;
    gray[ind] = pr_rev ? 1 - g : g;
    return 0;
}

int ghpgl_init_file()
{
    if (!out_file) return -1;
    if (!append) {
        if (pcl) ghpgl_printf("\033E\033%%1B\033&l1O\n");
        ghpgl_printf("IN;SP1;PA;\n");
        if (pcl == 2) ghpgl_printf("RO90;\n");
        if (pr_rot == 90 || pr_rot == 180 || pr_rot == 270) ghpgl_printf("RO%d;\n", pr_rot);
    }
    ghpgl_printf("PW%.1f;SV;LT;\n", base_width);
    return 0;
}

int ghpgl_close_file()
{
    if (!out_file) return -1;
    if (!append) {
        ghpgl_printf("SP;PG;\n");
        if (pcl) ghpgl_printf("\033%%0A\033E");
    }
    int r = FILE_out_close(out_file);
    out_file = nullptr;
    append = 0;
    if (r == 0) MESS_print(M_mess, "Created HPGL file\n");
    return r;
}

int ghpgl_printf(const char *format, ...)
{
    if (!out_file) return 0;
    va_list args;
    va_start(args, format);
    gfile_vprintf(out_file, format, args);
    va_end(args);
    return 0;
}

int ghpgl_set_color(int color)
{
    if (color >= CLR_pwht && color <= CLR_ptwht) put_gray(1, "SV1,0;");
    else if (color >= CLR_pgry && color <= CLR_ptgry) put_gray(0.7f, "SV1,30;");
    else put_gray(0, "SV;");
    return 0;
}

int ghpgl_set_fill_color(int color)
{
    if (gget_fill_print_solid()) {
        ghpgl_printf("FT1;\n");
        fill_level = 0;
    } else if (color == -1) {
        if (fill_level != 1) ghpgl_printf("FT10,0;\n");
        fill_level = 1;
    } else {
        float g = gps_get_gray(color);
        if (g != fill_level) {
            ghpgl_printf("FT10,%.0f;\n", 100 - 100 * g);
            fill_level = g;
        }
    }
    return 0;
}

int ghpgl_set_width(int color, float width)
{
    if (width == 0) width = 1;
    float eff, mm;
    if (color == CLR_pbblk || color == CLR_pbwht || color == CLR_pbgry) {
        eff = 2 * width;
        mm = width * 2 * base_width;
    } else if (color == CLR_ptblk || color == CLR_ptwht || color == CLR_ptgry) {
        eff = 4 * width;
        mm = width * 4 * base_width;
    } else {
        float b = static_cast<float>(gget_line_print_bold());
        eff = b * width;
        mm = base_width * b * width;
    }
    if (eff != line_width) {
        ghpgl_printf("PW%.1f;\n", mm);
        line_width = eff;
    }
    return 0;
}

int ghpgl_set_type(int type)
{
    if (type == line_type) return 0;
    if (type >= 1 && type <= 5) ghpgl_printf("%s\n", line_command[type]);
    line_type = type;
    return 0;
}

int ghpgl_move(float x, float y) { return ghpgl_move_abs(xW_ps(x), yW_ps(y)); }
int ghpgl_line(float x, float y) { return ghpgl_line_abs(xW_ps(x), yW_ps(y)); }

int ghpgl_move_abs(float x, float y) { return gfile_point(out_file, "PU", "%.0f", x, ",", y, ";"); }
int ghpgl_line_abs(float x, float y) { return gfile_point(out_file, "PD", "%.0f", x, ",", y, ";"); }

/* ---- Workstation opening ---- */

namespace {

/* Applies one option word; the roll only from the variable's list. */
void hpgl_option(const char *o, bool from_env, float *w, float *h)
{
    if (!stricmp(o, "pcl")) ghpgl_set_pcl(1);
    else if (!stricmp(o, "nopcl")) ghpgl_set_pcl(0);
    else if (!stricmp(o, "lj")) ghpgl_set_pcl(2);
    else if (!stricmp(o, "port")) ghpgl_set_rotate(90);
    else if (!stricmp(o, "land")) ghpgl_set_rotate(0);
    else if (gps_paper_size(o, w, h)) {}
    else if (!strnicmp(o, "scale", 5) && std::strlen(o) > 6) ghpgl_set_scale(static_cast<float>(atof(o + 6)));
    else if (!strnicmp(o, "lwidth", 6) && std::strlen(o) > 7) ghpgl_set_base_width(static_cast<float>(atof(o + 7)));
    else if (!strnicmp(o, "rot", 3) && std::strlen(o) > 4) ghpgl_set_rotate(atoi(o + 4));
    else if (!strnicmp(o, "roll", 4) && from_env && std::strlen(o) > 5) {
        float a = static_cast<float>(atof(o + 5));
        if (a > 0.5f && a < 1000) {
            *w = a;
            *h = ROLL_HEIGHT;
        }
    }
}

int units(int hundredths) { return gdevice_int(hundredths * (UNITS_INCH / 100.0)); }

} // namespace

int ghpgl_open_ws(int argc, char **argv)
{
    gset_cache(0);
    gset_redraw(0);
    gset_win_type(HPGL);
    char name[NAME_LEN + 1];
    const char *const vars[] = {"zemhp_out", nullptr};
    if (!gfile_output_name(argc, argv, vars, "zem.hpgl", name) || !ghpgl_open_file(name)) {
        gerr_printf("gopen_ws", "unable to open HPGL file\n");
        return -1;
    }
    float w = 10.5f, h = 8;
    ghpgl_init();
    int envc = 0;
    char **envv = nullptr;
    parse_string(getenv("zemhp_param"), ',', &envc, &envv);
    for (int i = 0; i < envc; i++) hpgl_option(envv[i], true, &w, &h);
    free_parsed_array(envc, envv);
    for (int i = 1; i < argc; i++) hpgl_option(argv[i], false, &w, &h);

    gset_xsize(static_cast<int>(UNITS_INCH * (w - 0.5f)), static_cast<int>(UNITS_INCH * (h - 0.5f)));
    gset_xoff(10, 10);

    const char *geom = RES_get("geometry");
    if (!geom || !geom[0]) geom = getenv("zemhp_geometry");
    if (geom && geom[0]) {
        int a = 0, b = 0, c = 0, d = 0;
        if (geom[0] == 'P' || geom[0] == 'p') {
            gpanel_geometry(geom, 1);
        } else {
            int n = sscanf(geom, "%dx%d+%d+%d", &a, &b, &c, &d);
            if (n >= 2 && a > 0 && b > 0) gset_xsize(units(a), units(b));
            if (n == 4) gset_xoff(10 + units(c), 10 + units(d));
            else if (n < 2 && sscanf(geom, "+%d+%d", &c, &d) == 2) gset_xoff(10 + units(c), 10 + units(d));
        }
    }
    ghpgl_init_file();
    return 0;
}
