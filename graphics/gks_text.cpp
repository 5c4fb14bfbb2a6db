/* gks_text.cpp - text: stroke fonts scaled, stretched, rotated and aligned
 * about the text point and drawn as stroke runs, or X server fonts ('#'
 * names) drawn unscaled on the window.  Owns the stroke-font file format
 * and the font list (resource font_list, a "fi:" list file or zem.fnl).
 * State: the text attributes, the drop shadow, the loaded font (glyph
 * store, index, widths) and the font list. */
#include "gks_xlib.h"   /* first: Xlib, through its loader */
#include "core_int.h"
#include "vezere.h"
#include "zem.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int NUM_CODES = 256;         /* character codes 0-255 */
constexpr int RUN_POINTS = 30;         /* a stroke run reaches the device in one call */
constexpr int ABBR_LEN = 9;            /* font-list abbreviation */
constexpr int NAME_LEN = 99;           /* font-list font name */
constexpr int LIST_LEN = 79;           /* font list set by the program */
constexpr int PATH_LEN = 79;           /* joined font file name */
constexpr int FILE_LIST_MAX = 10;      /* entries of a "fi:" list file */
constexpr int SPACE_WIDTH = 40;        /* width of the space, font units */
/* The longest line of a font file and of a font list: the shipped fonts'
 * glyph lines reach 432 characters, a list line an abbreviation and a
 * name. */
constexpr size_t FONT_LINE_LEN = 4096;
constexpr size_t LIST_LINE_LEN = 255;
constexpr float FONT_UNITS = 105;      /* base line to cap line */

struct FontEntry { char abbr[ABBR_LEN + 1]; char name[NAME_LEN + 1]; };

int text_color = 1;                    /* colour index */
float text_width = 1;                  /* stroke line width */
float text_height = 0.01f;             /* height in world units (105 font units) */
float text_expan = 1;                  /* expansion of widths and advances */
float text_space = 0.25f;              /* gap: 100 x this font units */
float text_char_space = 0;             /* fixed pitch when above 0 */
int horiz_align = GNORMAL_HOR;         /* Gtext_hor */
int vert_align = GNORMAL_VERT;         /* Gtext_ver */
float upx = 0, upy = 1;                /* up vector, length 1 */
int font_ind = 1;                      /* current font, 1-based into the list */
int drop_shadow = 0;                   /* shadow copies of text and markers */

int font_type = 0;                     /* 0 none, 1 stroke font, 2 X server font */
unsigned char font_db[G_FONT_STORE];   /* glyph store of the stroke font */
int font_len = 0;                      /* bytes in use in font_db */
int font_index[NUM_CODES];             /* glyph offset per code, -1 none */
unsigned char font_size[NUM_CODES];    /* width per code, font units */
XFontStruct *font_info = nullptr;      /* the loaded X server font */
FontEntry fonts[G_MAX_FONTS];          /* the font list */
int num_fonts = 0;                     /* entries in use */
char font_list[LIST_LEN + 1] = "";     /* font list set by the program */
GC text_gc = nullptr;                  /* context of text on the window or pixmap */

Display *text_display()
{
    Display *dpy = gget_display();
    return (gtype_is_WIN_PIX() && dpy && text_gc) ? dpy : nullptr;
}

void clear_index()
{
    for (int i = 0; i < NUM_CODES; i++) {
        font_index[i] = -1;
        font_size[i] = 0;
    }
}

/* The next word of a font file, across its lines: false at a damaged
 * line (named) or at the end of the file, which is named as a file that
 * ends before what it was to hold. */
bool font_word(TextSource &t, std::string_view *w, const char *what)
{
    const int got = text_word(t, w);
    if (got == 0) text_damaged(t, std::string("File ends before ") + what);
    return got > 0;
}

/* The next word as a whole number; false, named, when it is none. */
bool font_int(TextSource &t, int *v, const char *what)
{
    std::string_view w;
    return font_word(t, &w, what) && text_int(t, w, v);
}

/* Reads a stroke-font file into the store and index; false when it
 * breaks the format, named as damage (the caller then empties the
 * index): a font with one number garbled, cut or split draws other
 * glyphs than its own. */
bool parse_font(TextSource &t)
{
    std::string_view w;
    int v = 0;
    if (!font_int(t, &v, "its form mark")) return false;
    font_len = 0;
    bool labels = v != 255;
    if (labels) {
        if (!font_word(t, &w, "its name")) return false;
    } else {
        font_db[font_len++] = 255;   /* offset 0: an empty glyph */
    }
    for (;;) {
        if (!font_int(t, &v, "the end of its glyphs (254)")) return false;
        if (v != 254 && (v < 0 || v > 255)) {
            text_damaged(t, "Not a glyph byte: " + std::to_string(v));
            return false;
        }
        if (font_len >= G_FONT_STORE) {
            text_damaged(t, "More than " + std::to_string(G_FONT_STORE) + " bytes of glyphs");
            return false;
        }
        font_db[font_len++] = 255;    /* 254 ends the data, stored as an end byte */
        if (v == 254) break;
        font_db[font_len - 1] = static_cast<unsigned char>(v);
        if (v == 255 && labels && !font_word(t, &w, "a glyph's label")) return false;
    }
    for (int c = 0; c < NUM_CODES; c++) {
        if (!font_int(t, &v, "its 256 glyph offsets")) return false;
        if (v < -1 || v >= font_len) {
            text_damaged(t, "Not a glyph offset: " + std::to_string(v));
            return false;
        }
        font_index[c] = v;
    }
    /* a number split in two pushes the last offset past the table */
    const int more = text_word(t, &w);
    if (more > 0) text_damaged(t, "More than 256 glyph offsets");
    return more == 0;
}

/* Width of a glyph: the largest x of its pairs, within the store. */
int glyph_width(int off)
{
    int w = 0;
    for (int p = off; p + 1 < font_len && font_db[p] != 255; p += 2) {
        int x = font_db[p] >= 128 ? font_db[p] - 128 : font_db[p];
        if (font_db[p] != 254 && x > w) w = x;
    }
    return w;
}

/* The lowest and highest y of the glyphs of a string, in font units of
 * the cell; false when it has no glyph (blanks only). */
bool glyph_rows(const unsigned char *string, size_t n, int *lo, int *hi)
{
    bool any = false;
    for (size_t i = 0; i < n; i++) {
        int off = font_index[string[i]];
        if (off < 0) continue;
        for (int p = off; p + 1 < font_len && font_db[p] != 255; p += 2) {
            if (font_db[p] == 254) continue;
            int y = font_db[p + 1];
            if (!any || y < *lo) *lo = y;
            if (!any || y > *hi) *hi = y;
            any = true;
        }
    }
    return any;
}

int char_width(unsigned char c) { return font_index[c] >= 0 ? font_size[c] : (c == ' ' ? SPACE_WIDTH : 0); }

/* A font-unit offset as an integer, truncated; a huge expansion or pitch
 * is held inside the int range instead of overflowing the conversion. */
int font_units(float v)
{
    constexpr float LIMIT = 1e9f;
    if (!(v > -LIMIT)) return -static_cast<int>(LIMIT);
    if (v > LIMIT) return static_cast<int>(LIMIT);
    return static_cast<int>(v);
}

/* Advance of one character in font units before the expansion. */
float advance(int width)
{
    if (text_char_space > 0) return text_char_space * (100 * text_space + 100);
    return static_cast<float>(width) + 100 * text_space;
}

/* Where a string of len font units starts and where its cell's bottom
 * lies, in font units from the text point, by the current alignment. */
void align_offsets(float len, int *hoff, int *voff)
{
    *hoff = 0;
    *voff = 0;
    switch (horiz_align) {
    case GCENTER_HOR: *hoff = -(font_units(len) / 2); break;
    case GRIGHT_HOR: *hoff = -font_units(len); break;
    default: break;
    }
    switch (vert_align) {
    case GNORMAL_VERT: case GBASE_VERT: *voff = -35; break;
    case GTOP_VERT: *voff = -160; break;
    case GCAP_VERT: *voff = -140; break;
    case GHALF_VERT: *voff = -85; break;
    default: break;
    }
}

/* A run whose points all round to one pixel (the dot of '.', ':' or ';'
 * in small text) is a zero-length line, which X draws as nothing with a
 * thin pen: its pixel is set directly.  A wider pen still draws its
 * projecting square around it, and longer runs are drawn as before. */
void flush_run(XPoint *run, int j)
{
    Display *dpy = text_display();
    Window win = gget_draw_window();
    if (!dpy || !win) return;
    int k = 1;
    while (k < j && run[k].x == run[0].x && run[k].y == run[0].y) k++;
    if (k == j) XDrawPoint(dpy, win, text_gc, run[0].x, run[0].y);
    XDrawLines(dpy, win, text_gc, run, j, CoordModeOrigin);
}

void add_font(const char *abbr, const char *name)
{
    if (num_fonts >= G_MAX_FONTS) return;
    strntcpy(fonts[num_fonts].abbr, abbr, ABBR_LEN);
    strntcpy(fonts[num_fonts].name, name, NAME_LEN);
    num_fonts++;
}

/* A "fi:" list file: pairs of words, an abbreviation and a font name,
 * across lines.  A damaged line drops the pair it holds a part of. */
void read_list_file(const char *name)
{
    char path[FILE_NAME_LEN];
    FILE_add_path(RES_get("file_path"), name, path);
    FilePtr f(FILE_open(path, "r"));
    if (!f) {
        MESS_print(M_warn, "gsetup_fonts: unable to load font list file: %s\n", FILE_shown_name(path).c_str());
        return;
    }
    TextSource t;
    text_open(t, f.get(), path, "gsetup_fonts", LIST_LINE_LEN);
    std::string abbr;
    bool have_abbr = false;
    std::string_view w;
    for (int got; num_fonts < FILE_LIST_MAX && (got = text_word(t, &w)) != 0;) {
        if (got < 0) {
            have_abbr = false;
        } else if (!have_abbr) {
            abbr = w;
            have_abbr = true;
        } else {
            add_font(abbr.c_str(), std::string(w).c_str());
            have_abbr = false;
        }
    }
}

/* The default list "zem.fnl": an abbreviation and the rest of the line
 * as the font name, one entry a line. */
void read_default_list()
{
    char path[FILE_NAME_LEN];
    FILE_add_path(RES_get("file_path"), "zem.fnl", path);
    FilePtr f(FILE_open(path, "r"));
    if (!f) return;
    TextSource t;
    text_open(t, f.get(), path, "gsetup_fonts", LIST_LINE_LEN);
    std::vector<std::string_view> words;
    std::string_view rest;
    for (int got; num_fonts < G_MAX_FONTS && (got = text_line(t)) != 0;) {
        if (got < 0 || !text_fields(t, t.line, 2, 1, &words, &rest) || words.empty()) continue;
        char name[NAME_LEN + 1];
        strntcpy(name, std::string(rest).c_str(), NAME_LEN);
        add_font(std::string(words[0]).c_str(), name);
    }
}

} // namespace

int read_font(const char *name)
{
    if (!gchk_graphics() || !name) return -1;
    clear_index();
    if (name[0] == '#') {
        Display *dpy = gget_display();
        XFontStruct *fs = dpy ? XLoadQueryFont(dpy, name + 1) : nullptr;
        if (!fs) {
            MESS_print(M_warn, "read_font: unable to load font: %s\n", shown_word(name + 1).c_str());
            return -1;
        }
        if (font_info) XFreeFont(dpy, font_info);
        font_info = fs;
        if (text_gc) XSetFont(dpy, text_gc, fs->fid);
        font_type = 2;
        return 0;
    }
    char full[FILE_NAME_LEN], path[PATH_LEN + 1];
    FILE_add_path(RES_get("file_path"), name, full);
    strntcpy(path, full, PATH_LEN);
    return gload_stroke_font(path);
}

int gload_stroke_font(const char *path)
{
    clear_index();
    FilePtr f(FILE_open(path, "r"));
    /* a device (/dev/zero) is a line that never ends: no font */
    struct stat sb;
    if (f && fstat(fileno(f.get()), &sb) == 0 && (S_ISCHR(sb.st_mode) || S_ISBLK(sb.st_mode))) f.reset();
    TextSource t;
    if (f) text_open(t, f.get(), path, "read_font", FONT_LINE_LEN);
    if (!f || !parse_font(t)) {
        clear_index();
        font_len = 0;
        MESS_print(M_warn, "read_font: unable to load font file: %s\n", FILE_shown_name(path).c_str());
        return -1;
    }
    font_type = 1;
    for (int c = 0; c < NUM_CODES; c++)
        if (font_index[c] >= 0) font_size[c] = static_cast<unsigned char>(glyph_width(font_index[c]));
    font_size[static_cast<unsigned char>(' ')] = SPACE_WIDTH;
    return 0;
}

int gsetup_fonts()
{
    num_fonts = 0;
    const char *list = font_list[0] ? font_list : RES_get("font_list");
    Display *dpy = gget_display();
    if ((!list || !list[0]) && dpy) list = XGetDefault(dpy, gget_prog_name(), "font_list");
    if (list && list[0]) {
        if (!strnicmp(list, "fi:", 3)) {
            read_list_file(list + 3);
        } else {
            int argc = 0;
            char **argv = nullptr;
            parse_string(list, ',', &argc, &argv);
            for (int i = 0; i < argc; i++) add_font("", argv[i]);
            free_parsed_array(argc, argv);
        }
    } else {
        read_default_list();
    }
    if (num_fonts > 0) {
        int f = (font_ind >= 1 && font_ind <= num_fonts) ? font_ind : 1;
        return read_font(fonts[f - 1].name);
    }
    return read_font("modern.fnt");
}

int gget_font_index(const char *str)
{
    if (!str) return 1;
    if (std::isdigit(static_cast<unsigned char>(str[0]))) {
        long v = strtol(str, nullptr, 10);   /* saturates instead of overflowing */
        return v > INT_MAX ? INT_MAX : static_cast<int>(v);
    }
    for (int i = 0; i < num_fonts; i++)
        if (!stricmp(fonts[i].abbr, str)) return i + 1;
    return 1;
}

int gset_font_list(const char *list)
{
    strntcpy(font_list, list ? list : "", LIST_LEN);
    return 1;
}

int gget_num_fonts() { return num_fonts; }

const char *gget_font_name(int ind)
{
    return (ind >= 1 && ind <= num_fonts) ? fonts[ind - 1].name : nullptr;
}


int gget_font_width(int c) { return (c >= 0 && c < NUM_CODES) ? char_width(static_cast<unsigned char>(c)) : 0; }

int gget_font_type() { return font_type; }

/* Length of a text in font units, expansion included, as it is laid out. */
static float text_length(const unsigned char *string, size_t n)
{
    float p = text_char_space;
    float len = 0;
    for (size_t i = 0; i < n; i++) {
        int w = char_width(string[i]);
        if (i + 1 < n)
            len += advance(w);
        else
            len += p > 0 ? 100 * p : static_cast<float>(w);
    }
    return len * text_expan;
}

float gtext_width(const char *string, float height)
{
    if (!string) return 0;
    const auto *s = reinterpret_cast<const unsigned char *>(string);
    return text_length(s, std::strlen(string)) * height / FONT_UNITS;
}

int ginq_text_extent(Gfloat x, Gfloat y, const char *string, Glim *box)
{
    if (!string || !box) return -1;
    const auto *s = reinterpret_cast<const unsigned char *>(string);
    int hoff = 0, voff = 0;
    align_offsets(text_length(s, std::strlen(string)), &hoff, &voff);
    /* the rows its glyphs take, else from the base line (35 font units up
     * the cell) to the cap line; the up vector is taken as upright */
    int lo = 35, hi = 35 + static_cast<int>(FONT_UNITS);
    glyph_rows(s, std::strlen(string), &lo, &hi);
    float k = text_height / FONT_UNITS;
    const float left = x + k * static_cast<float>(hoff);
    *box = {left, left + gtext_width(string, text_height), y + k * static_cast<float>(voff + lo),
            y + k * static_cast<float>(voff + hi)};
    return 0;
}

int text(float ox, float oy, const unsigned char *string)
{
    if (!string) return 0;
    size_t n = std::strlen(reinterpret_cast<const char *>(string));
    float len = text_length(string, n);
    int hoff = 0, voff = 0;
    align_offsets(len, &hoff, &voff);
    bool ps = gtype_is_PS(), hpgl = gtype_is_HPGL();
    if (ps) {
        gps_printf("%%%%TE:%f %f %s\n", ox, oy, reinterpret_cast<const char *>(string));
        gps_set_width(text_color, text_width);
        gps_set_color(text_color);
        gps_set_type(1);
    } else if (hpgl) {
        ghpgl_set_width(text_color, text_width);
        ghpgl_set_color(text_color);
        ghpgl_set_type(1);
    } else if (gtype_is_META()) {
        gcgm_set_width(text_color, text_width);
        gcgm_set_color(text_color);
        gcgm_set_type(1);
    }
    float k = text_height / FONT_UNITS;
    XPoint run[RUN_POINTS];
    for (size_t i = 0; i < n; i++) {
        unsigned char c = string[i];
        int off = font_index[c];
        if (off < 0) {
            if (c == ' ') hoff = font_units(static_cast<float>(hoff) + text_expan * advance(SPACE_WIDTH));
            continue;
        }
        if (ps) gps_printf("np\n");
        int j = 0;
        /* the walk never passes the stored bytes */
        for (int q = off; q + 1 < font_len && font_db[q] != 255; q += 2) {
            int gx = font_db[q], gy = font_db[q + 1];
            bool up = gx >= 128;
            float g = static_cast<float>(up ? gx - 128 : gx);
            float xx = k * (g * text_expan + static_cast<float>(hoff));
            float yy = k * static_cast<float>(gy + voff);
            float x = ox + upy * xx + upx * yy;
            float y = oy - upx * xx + upy * yy;
            if (ps || hpgl) {
                /* the file devices take world points and runs of 30 */
                if (up) {
                    if (j > 1 && ps) gps_printf("stroke\nnp\n");
                    if (ps) gps_move(x, y);
                    else ghpgl_move(x, y);
                    j = 1;
                } else {
                    if (ps) gps_line(x, y);
                    else ghpgl_line(x, y);
                    if (++j == RUN_POINTS) {
                        if (ps) {
                            gps_printf("stroke\nnp\n");
                            gps_move(x, y);
                        } else {
                            ghpgl_printf("\n");
                        }
                        j = 1;
                    }
                }
                continue;
            }
            Gpt wp = {x, y};
            XPoint pt;
            gconv_pixels(1, &wp, &pt, nullptr);
            if (up) {
                if (j > 1) flush_run(run, j);
                run[0] = pt;
                j = 1;
            } else {
                run[j++] = pt;
                if (j == RUN_POINTS) {
                    flush_run(run, j);
                    run[0] = pt;
                    j = 1;
                }
            }
        }
        hoff = font_units(static_cast<float>(hoff) + text_expan * advance(font_size[c]));
        if (j > 1) {
            if (ps) gps_printf("stroke\n");
            else if (hpgl) ghpgl_printf("\n");
            else flush_run(run, j);
        }
    }
    return 0;
}

Gint gtext(const Gpt *text_pos, const Gchar *char_string)
{
    if (!gcheck_open("gtext")) return -1;
    if (!text_pos || !char_string || !char_string[0]) return 0;
    if (gtype_is_META() && gmeta_get_type() == 0) {
        gmeta_printf("TE %f,%f %s\n", text_pos->x, text_pos->y, char_string);
        return 0;
    }
    size_t len = std::strlen(char_string);
    int size = static_cast<int>(sizeof(Gpt) + len + 1);
    auto *rec = static_cast<unsigned char *>(gnew_obj(50, 1, size, nullptr));
    if (rec && gget_redraw()) {
        std::memcpy(rec, text_pos, sizeof(Gpt));
        std::memcpy(rec + sizeof(Gpt), char_string, len + 1);
    }
    float x = text_pos->x, y = text_pos->y;
    const auto *str = reinterpret_cast<const unsigned char *>(char_string);
    /* A shadow switches the context's colour: only with a display. */
    Display *dpy = text_display();
    if (font_type == 1) {
        if (drop_shadow > 0 && dpy) {
            float px = xW_p(x + 1) - xW_p(x), py = yW_p(y + 1) - yW_p(y);
            float dx = px != 0 ? 1 / px : 0, dy = py != 0 ? 1 / py : 0;
            XSetForeground(dpy, text_gc, BlackPixel(dpy, gget_screen()));
            for (int k = 0; k < drop_shadow; k++)
                text(x + static_cast<float>(k) * dx, y + static_cast<float>(k) * dy, str);
            XSetForeground(dpy, text_gc, static_cast<unsigned long>(gget_color_ind(text_color)));
        }
        text(x, y, str);
    } else if (font_type == 2 && dpy && font_info && gget_draw_window()) {
        int px = static_cast<int>(xW_p(x) + 0.5f), py = static_cast<int>(yW_p(y) + 0.5f);
        int n = static_cast<int>(len);
        int w = XTextWidth(font_info, char_string, n);
        int h = 0, v = 0;
        if (horiz_align == GCENTER_HOR) h = -(w / 2);
        else if (horiz_align == GRIGHT_HOR) h = -w;
        if (vert_align == GTOP_VERT || vert_align == GCAP_VERT) v = font_info->ascent;
        else if (vert_align == GHALF_VERT) v = font_info->ascent / 2;
        else if (vert_align == GBOTTOM_VERT) v = -font_info->descent;
        Window win = gget_draw_window();
        if (drop_shadow > 0) {
            XSetForeground(dpy, text_gc, BlackPixel(dpy, gget_screen()));
            for (int k = 0; k < drop_shadow; k++)
                XDrawString(dpy, win, text_gc, px + h + k, py + v + k, char_string, n);
            XSetForeground(dpy, text_gc, static_cast<unsigned long>(gget_color_ind(text_color)));
        }
        XDrawString(dpy, win, text_gc, px + h, py + v, char_string, n);
    }
    return 0;
}

Gint gset_fontprec(const Gfontprec *fontprec)
{
    if (!fontprec) return -1;
    if (fontprec->font == font_ind) return 0;
    font_ind = fontprec->font;
    if (gtype_is_META()) return gmeta_printf("TE_FNT %d %d\n", fontprec->font, fontprec->prec);
    gnew_obj(59, 1, sizeof(Gfontprec), fontprec);
    if (num_fonts > 0) {
        if (font_ind < 1 || font_ind > num_fonts) {
            MESS_print(M_warn, "gset_fontprec: invalid font id: %d\n", font_ind);
            return -1;
        }
        read_font(fonts[font_ind - 1].name);
    }
    return 0;
}

Gint gset_text_colr_ind(Gint text_colr_ind)
{
    if (!gcheck_open("gset_text_colr_ind")) return -1;
    int ind = text_colr_ind;
    if (gcheck_attr_colr("gset_text_colr_ind", &ind) < 0) return -1;
    if (ind == text_color) return 0;
    text_color = ind;
    if (gtype_is_META()) return gmeta_printf("TE_CLR %d\n", ind);
    gnew_obj(56, ind, 0, nullptr);
    if (Display *dpy = text_display())
        XSetForeground(dpy, text_gc, static_cast<unsigned long>(gget_color_ind(ind)));
    return 0;
}

/* The float setters: refuse negatives and NaN, skip the current value,
 * store and record. */
static int set_float(const char *func, const char *mess, float value, float *state, int kind,
                     bool refuse_negative, const char *meta_key)
{
    if (!std::isfinite(value) || (refuse_negative && value < 0)) {
        gerr_printf(func, mess, value);
        return -1;
    }
    if (value == *state) return 0;
    *state = value;
    if (gtype_is_META()) return gmeta_printf("%s %f\n", meta_key, value);
    gnew_obj(kind, 1, sizeof(float), state);
    return 0;
}

Gint gset_char_ht(Gfloat char_ht)
{
    return set_float("gset_char_ht", "invalid character height: %f\n", char_ht, &text_height, 57, true, "TE_HGHT");
}

Gint gset_expan(Gfloat expansion)
{
    return set_float("gset_expan", "invalid expansion factor: %f\n", expansion, &text_expan, 55, true, "TE_EXP");
}

Gint gset_text_width(Gfloat textwidth)
{
    if (gtype_is_PS() && textwidth == 0) textwidth = 1;
    if (textwidth > G_WIDTH_MAX) textwidth = G_WIDTH_MAX;
    int r = set_float("gset_text_width", "invalid text width: %f\n", textwidth, &text_width, 61, true, "TE_WDTH");
    if (r == 0)
        if (Display *dpy = text_display()) {
            XGCValues v;
            v.line_width = static_cast<int>(text_width);
            XChangeGC(dpy, text_gc, GCLineWidth, &v);
        }
    return r;
}

Gint gset_space(Gfloat space)
{
    return set_float("gset_space", "invalid character gap: %f\n", space, &text_space, 53, false, "TE_SPC");
}

Gint gset_char_space(Gfloat space)
{
    return set_float("gset_char_space", "invalid character spacing: %f\n", space, &text_char_space, 54,
                     false, "TE_CSPC");
}

Gint gset_char_up_vec(const Gpt *char_up_vec)
{
    if (!char_up_vec) return -1;
    float vx = char_up_vec->x, vy = char_up_vec->y;
    double len = std::sqrt(double(vx) * vx + double(vy) * vy);
    /* A zero or non-finite vector has no direction to draw along. */
    if (!std::isfinite(len) || len == 0) {
        gerr_printf("gset_char_up_vec", "invalid up vector: %f,%f\n", vx, vy);
        return -1;
    }
    if (vx == upx && vy == upy) return 0;
    /* the metafile records the vector as given and keeps the stored one */
    if (gtype_is_META()) return gmeta_printf("TE_UP %f,%f\n", vx, vy);
    gnew_obj(58, 1, sizeof(Gpt), char_up_vec);
    upx = static_cast<float>(vx / len);
    upy = static_cast<float>(vy / len);
    return 0;
}

Gint gset_text_align(const Gtext_align *text_align)
{
    if (!text_align) return -1;
    if (text_align->hor == horiz_align && text_align->ver == vert_align) return 0;
    horiz_align = text_align->hor;
    vert_align = text_align->ver;
    if (gtype_is_META()) return gmeta_printf("TE_ALGN %d %d\n", horiz_align, vert_align);
    gnew_obj(60, 1, sizeof(Gtext_align), text_align);
    return 0;
}

Gint ginq_text_align(Gint *err, Gtext_align *text_align)
{
    *err = 0;
    text_align->hor = static_cast<Gtext_hor>(horiz_align);
    text_align->ver = static_cast<Gtext_ver>(vert_align);
    return 0;
}

Gint gset_text_path(Gtext_path) { return 0; }

int gset_font_drop(int ind)
{
    drop_shadow = ind;
    return 0;
}

int gget_font_drop() { return drop_shadow; }
int gget_text_colr() { return text_color; }
GC gget_text_gc() { return text_gc; }

int ginit_text(int type)
{
    Display *dpy = gget_display();
    if (!dpy) return 0;
    if (type == -1 || type == 0) {
        if (text_gc) XFreeGC(dpy, text_gc);
        text_gc = nullptr;
    }
    if (type == 0 && gget_root_window()) {
        text_gc = XCreateGC(dpy, gget_root_window(), 0, nullptr);
        if (font_info) XSetFont(dpy, text_gc, font_info->fid);
    }
    if ((type == 0 || type == 1) && text_gc) {
        greset_gc(text_gc);
        XSetLineAttributes(dpy, text_gc, 1, LineSolid, CapProjecting, JoinBevel);
    }
    return 0;
}

int greset_text()
{
    text_color = 1;
    text_width = 1;
    text_height = 0.01f;
    text_expan = 1;
    text_space = 0.25f;
    text_char_space = 0;
    horiz_align = GNORMAL_HOR;
    vert_align = GNORMAL_VERT;
    upx = 0;
    upy = 1;
    font_ind = 1;
    return 0;
}
