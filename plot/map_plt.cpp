/* map_plt.cpp - the map plot: a map background in two passes around what
 * the file-name words ask for (corner labels, texts, marks and range
 * circles at given positions, metafiles, point-data files plotted or
 * analysed onto the grid and contoured, the map items again) and the
 * colour bar when it is on, redrawn for the new domain on zoom and
 * resize; and the range circle the data
 * plots also draw.  No state of its own: every call reads the words again. */
#include "core_int.h"
#include "vezere.h"
#include "zem.h"
#include "zemdata.h"
#include "zemraw.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float KM_PER_NMI = 1.852f;
constexpr int CIRCLE_POINTS = 49;      /* every 7.5 degrees, the last closing on the first */

/* The marker words of "mark:" items, tested in order as prefixes of the
 * given length; any other word gives the number it begins with. */
struct MarkWord {
    const char *word;
    int len;
    int type;
};
const MarkWord mark_words[] = {
    {"dot", 3, 8},  {"pnt", 3, 1},    {".", 1, 1},   {"plus", 4, 2}, {"+", 1, 2},      {"star", 4, 3},
    {"*", 1, 3},    {"crcl", 4, 4},   {"circle", 6, 4}, {"o", 1, 4}, {"x", 1, 5},      {"sqr", 3, 6},
    {"square", 6, 6}, {"#", 1, 6},    {"tri", 3, 7}, {"^", 1, 7},    {"itri", 4, 9},   {"v", 1, 9},
};

/* The marker of a word: -1 when it begins as a number does but is not
 * one whole number ("7x"); a word that is neither gives 0. */
int marker_type(const char *word)
{
    for (const MarkWord &m : mark_words)
        if (!strnicmp(word, m.word, m.len)) return m.type;
    const char *p = word + (*word == '-' || *word == '+');
    if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    int n = 0;
    return token_int(word, &n) ? n : -1;
}

/* The view offsets and aspect of a new plot by projection: diagram
 * domains leave room for their axis labels. */
struct ViewRow {
    int proj;
    float xn, xx, yn, yx;
    float aspect;              /* 0: the domain's */
};
const ViewRow view_rows[] = {
    {PROJ_stuve, 0.05f, 0.04f, 0.05f, 0.04f, 1.1f},
    {PROJ_skewt, 0.05f, 0.04f, 0.05f, 0.04f, 1.1f},
    {PROJ_xlogp, 0.06f, 0.05f, 0.05f, 0.035f, 1.5f},
    {PROJ_cat, 0.06f, 0.05f, 0.05f, 0.035f, 0},
};

/* Splits "a:b:rest" into its first n - 1 fields and the rest; false when
 * there are fewer than n fields. */
bool fields(const char *s, int n, std::vector<std::string> *out)
{
    out->clear();
    std::string str(s);
    size_t start = 0;
    for (int i = 0; i < n - 1; i++) {
        size_t c = str.find(':', start);
        if (c == std::string::npos) return false;
        out->push_back(str.substr(start, c - start));
        start = c + 1;
    }
    out->push_back(str.substr(start));
    return true;
}

bool read_float(const std::string &s, float *v)
{
    return token_float(s, v);
}

/* A word of the file-name list whose numbers are not whole numbers, named
 * with where the list came from; false. */
bool word_refused(const char *what, const char *word)
{
    MESS_print(M_warn, "MAP_plot: Invalid %s in %s%s\n", what, shown_word(word).c_str(), RES_origin_note("filename").c_str());
    ZEM_set_status(ZEM_STATUS_DAMAGED);
    return false;
}

/* A position item "lat:lon:rest" placed on the map; false when it is
 * malformed or does not map. */
bool place_item(const char *word, const char *body, float *x, float *y, std::string *rest)
{
    std::vector<std::string> f;
    float lat, lon;
    if (!fields(body, 3, &f) || !read_float(f[0], &lat) || !read_float(f[1], &lon))
        return word_refused("position", word);
    *rest = f[2];
    return MAP_tran(lat, lon, x, y) != 0 && *x != MISSING;
}

void text_item(const char *word, const char *body, bool at_latlon, const Gattribs &attr, float scale)
{
    float x, y;
    std::string text;
    if (at_latlon) {
        if (!place_item(word, body, &x, &y, &text)) return;
    } else {
        std::vector<std::string> f;
        if (!fields(body, 3, &f) || !read_float(f[0], &x) || !read_float(f[1], &y)) {
            word_refused("position", word);
            return;
        }
        text = f[2];
    }
    GPH_text_attr(&attr, 0.018f * MAP_get_vert() * scale);
    GPH_printf(x, y, "%s", text.c_str());
}

void mark_item(const char *word, const char *body, const Gattribs &attr)
{
    float x, y;
    std::string marker;
    if (!place_item(word, body, &x, &y, &marker)) return;
    Gattribs m = attr;
    m.style = marker_type(marker.c_str());
    if (m.style < 0) {
        word_refused("marker", word);
        return;
    }
    GPH_mark_attr(&m, 1);
    Gpt p = {x, y};
    gpolymarker(1, &p);
}

void range_item(const char *word, const char *body, const Gattribs &attr)
{
    float x, y;
    std::string radius;
    if (!place_item(word, body, &x, &y, &radius)) return;
    float r = MISSING;
    if (!read_float(radius, &r)) {
        word_refused("radius", word);
        return;
    }
    GPH_line_attr(&attr);
    MAP_draw_circle(x, y, r == MISSING ? MISSING : KM_PER_NMI * r);
}

/* The corner-label items: position and setter. */
struct LabelWord {
    const char *key;
    int (*set)(const char *);
};
const LabelWord label_words[] = {
    {"ul:", PLT_label_up_left},  {"uc:", PLT_label_up_center},  {"ur:", PLT_label_up_right},
    {"ll:", PLT_label_low_left}, {"lc:", PLT_label_low_center}, {"lr:", PLT_label_low_right},
};

const LabelWord *label_word(const char *word)
{
    for (const LabelWord &l : label_words)
        if (!strnicmp(word, l.key, 3)) return &l;
    return nullptr;
}

/* A data file: metafiles are replayed, anything else is plotted as point
 * data. */
void data_file(const char *word)
{
    char name[FILE_NAME_LEN];
    const char *path = RES_get("raw_path");
    if (std::strlen(word) + (path ? std::strlen(path) + 1 : 0) >= FILE_NAME_LEN && !FILE_fullpath(word))
        MESS_print(M_warn, "MAP_plot: file name cut to %d characters: %s\n", FILE_NAME_LEN - 1,
                   FILE_shown_name(word).c_str());
    FILE_add_path(path, word, name);
    /* the file's type by the name a field and format may follow */
    const int type = FILE_is_stdio(name) ? FTYPE_raw : FILE_type(name);
    if (type == FTYPE_meta) {
        gread_metafile(name);
        return;
    }
    if (type != FTYPE_raw) MESS_print(M_warn, "File may not be in raw format, trying anyway!\n");
    RAW_plot_file(name, 1);
}

/* The colour bar once, in the whole view, when the setting asks for it. */
void bar_once(bool *drawn)
{
    if (*drawn || CONT_get_bar() <= 0) return;
    gsel_norm_tran(1);
    CONT_draw_bar(1, "");
    gsel_norm_tran(2);
    *drawn = true;
}

/* The words in order; true when the colour bar was drawn after one. */
bool plot_words(Domain *domain)
{
    int argc = 0;
    char **argv = nullptr;
    RES_getvals("filename", &argc, &argv);
    bool only_labels = true;
    for (int i = 0; i < argc; i++) only_labels = only_labels && label_word(argv[i]);
    const char *prior = RES_get("stat_prior"), *ident = RES_get("identifier");
    if (only_labels && ((prior && *prior) || (ident && *ident))) CTY_plot();

    Gattribs attr;
    ATTRIB_init(&attr);
    ATTRIB_get("color_data", "green", &attr);
    float scale = 1;
    RES_getval("plot_scale", &scale, CV_float);
    int type = FLAG_get(FL_plot_type);
    bool bar = false;
    for (int i = 0; i < argc; i++) {
        const char *w = argv[i];
        if (const LabelWord *l = label_word(w)) {
            char label[PLT_LABEL_FORMAT_LEN];
            PLT_label_format(w + 3, label);
            l->set(label);
        } else if (!strnicmp(w, "xy:", 3)) {
            text_item(w, w + 3, false, attr, scale);
        } else if (!strnicmp(w, "text:", 5)) {
            text_item(w, w + 5, true, attr, scale);
        } else if (!strnicmp(w, "mark:", 5)) {
            mark_item(w, w + 5, attr);
        } else if (!strnicmp(w, "range:", 6)) {
            range_item(w, w + 6, attr);
        } else if (!stricmp(w, "map")) {
            MAP_draw(4);
        } else if (type < 10 || type > 23) {
            data_file(w);
        } else {
            RAW_contour_file(w, domain);
        }
        float max = MISSING, min = MISSING;
        RAW_get_range(&max, &min);
        CONT_set_range(max, min);
        bar_once(&bar);
    }
    free_parsed_array(argc, argv);
    GPH_line_attr(nullptr);
    return bar;
}

} // namespace

int MAP_draw_circle(float x, float y, float rad)
{
    /* a radius that is missing, negative or no number has no circle */
    if (rad == MISSING || !(rad >= 0) || !std::isfinite(rad)) {
        MESS_print(M_warn, "MAP_draw_circle: Invalid radius, no circle\n");
        return 0;
    }
    std::vector<Gpt> pts;
    auto flush = [&] {
        if (pts.size() >= 2) gpolyline(static_cast<int>(pts.size()), pts.data());
        pts.clear();
    };
    for (int i = 0; i < CIRCLE_POINTS; i++) {
        float px, py;
        if (MAP_offset(x, y, 7.5f * static_cast<float>(i), rad, &px, &py) == 0 || px == MISSING) flush();
        else pts.push_back({px, py});
    }
    flush();
    return 0;
}

void MAP_callback(int, char *str, float x, float y)
{
    PLT_print_values(str, x, y);
    PLT_plot_zoom(str, x, y);
    PLT_plot_resize(str, x, y);
}

int MAP_plot(Domain *domain)
{
    if (!domain) return 0;
    bool opened = false;
    if (gchk_graphics()) {
        PLT_reset(DOM_aspect(domain));
    } else {
        float aspect = DOM_aspect(domain);
        for (const ViewRow &r : view_rows)
            if (r.proj == domain->proj) {
                PLT_set_view_offsets(r.xn, r.xx, r.yn, r.yx);
                if (r.aspect > 0) aspect = r.aspect;
            }
        PLT_open(aspect);
        PLT_set_callback(MAP_callback);
        PLT_set_zoom_func(MAP_plot);
        PLT_set_resize_func(MAP_plot);
        opened = true;
    }
    MAP_setup(domain);
    MAP_limits lim;
    MAP_get_limits(&lim);
    struct Corner {
        const char *name;
        float x, y;
    } corners[] = {{"Up  Left", lim.x_min, lim.y_max},
                   {"Up  Rght", lim.x_max, lim.y_max},
                   {"Low Left", lim.x_min, lim.y_min},
                   {"Low Rght", lim.x_max, lim.y_min}};
    for (const Corner &c : corners) {
        float lat = MISSING, lon = MISSING;
        MAP_untran(c.x, c.y, &lat, &lon);
        MESS_print(M_out4, "%s: %8.3f,%8.3f Lat: %8.3f Lon: %8.3f\n", c.name, c.x, c.y, lat, lon);
    }
    MAP_draw(5);
    bool bar = plot_words(domain);
    MAP_draw(2);
    PLT_labels();
    if (!bar && CONT_get_bar() > 0) {
        /* the bar of the band colours, filled */
        CONT_set_type(PLOT_fcont);
        CONT_set_fill_colors(nullptr, 0);
        bar_once(&bar);
    }
    PLT_dump(0);
    if (opened) PLT_close();
    return 0;
}
