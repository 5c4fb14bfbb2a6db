/* raw_plt.cpp - station-plot attributes, the plot-format language,
 * station models and the station thinning.  A plot sets up its attribute
 * record once from the caller's bundle and the resources plot_param,
 * plot_format, con_base and con_interval; each value drawn starts from a
 * copy of it, takes its own attributes and plot format, and is drawn at
 * its station as a number, text, marker, sky cover, barb, arrow, track,
 * symbol or line, its texts and sky-cover circles kept clear of the
 * drawing's other texts.
 * Plot formats and texts come from users and files: number formats go
 * through the checked formatting of raw_format.cpp, fixed texts are drawn
 * as they are, and every text is bounded by its member.  State: the plot
 * record, the current record, the station-to-station polyline, the
 * pending "post" line and whether kept station models are being drawn. */
#include "core_int.h"
#include "zemraw.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float FMISS = static_cast<float>(MISSING);

RAW_attribs defaults()
{
    RAW_attribs a;
    RAW_init_attrib(&a);
    return a;
}

RAW_attribs plot_rec = defaults();   /* set up once per plot */
RAW_attribs cur = plot_rec;          /* the value being drawn */

/* The latest station position first, the one before it second. */
Gpt pts[2] = {{FMISS, FMISS}, {FMISS, FMISS}};
bool post_pending = false;

/* True while RAW_plot_stations draws the models it kept: their texts and
 * circles hold their places already, and are drawn as they are. */
bool placed = false;

/* Messages about plot formats, once per distinct text (a file repeats the
 * same format for every record); a long run of bad texts stops adding. */
std::set<std::string> reported;

void warn_once(const char *what, const char *text)
{
    const std::string key = std::string(what) + '\n' + text;
    if (reported.size() >= 200 || !reported.insert(key).second) return;
    MESS_print(M_warn, "RAW_parse_format: %s: %s\n", what, shown_word(text).c_str());
}

/* A text into a member of size bytes, cut with a message. */
void set_text(char *dst, size_t size, const char *src, const char *what)
{
    if (std::strlen(src) >= size) warn_once(what, src);
    strntcpy(dst, src, static_cast<int>(size - 1));
}

/* The leading number of a text: false when there is none or it is not
 * finite (such values count as out of range). */
bool number(const char *text, float *out)
{
    char *end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

bool is_set(float v) { return v != FMISS; }
bool present(const Gpt &p) { return p.x != FMISS && p.y != FMISS; }

/* Horizontal text alignment. */
constexpr int H_LEFT = 1, H_CENTRE = 2, H_RIGHT = 3;
constexpr int V_HALF = 3;

struct Place {
    const char *word;
    float x, y;
    int hor;
};

const Place places[] = {
    {"ul", -0.012f, 0.02f, H_RIGHT},   {"uc", 0, 0.02f, H_CENTRE},   {"ur", 0.012f, 0.02f, H_LEFT},
    {"tl", -0.012f, 0.012f, H_RIGHT},  {"tc", 0, 0.012f, H_CENTRE},  {"tr", 0.012f, 0.012f, H_LEFT},
    {"cl", -0.012f, 0, H_RIGHT},       {"cc", 0, 0, H_CENTRE},       {"cr", 0.012f, 0, H_LEFT},
    {"bl", -0.012f, -0.012f, H_RIGHT}, {"bc", 0, -0.012f, H_CENTRE}, {"br", 0.012f, -0.012f, H_LEFT},
    {"ll", -0.012f, -0.02f, H_RIGHT},  {"lc", 0, -0.02f, H_CENTRE},  {"lr", 0.012f, -0.02f, H_LEFT},
};

const Place *place_of(const char *word)
{
    for (const Place &p : places)
        if (!stricmp(word, p.word)) return &p;
    return nullptr;
}

struct Word {
    const char *word;
    int value;
};

/* Marker words of the "mk=" item and of PLOT_mark values (the short
 * signs only there), compared by the word's own length. */
const Word marker_words[] = {
    {"dot", 8}, {"pnt", 1}, {"plus", 2}, {"star", 3}, {"crcl", 4}, {"circle", 4}, {"x", 5},
    {"sqr", 6}, {"square", 6}, {"tri", 7}, {"itri", 9},
};
const Word marker_signs[] = {
    {".", 1}, {"+", 2}, {"*", 3}, {"o", 4}, {"#", 6}, {"^", 7}, {"v", 9},
};

int marker_of(const char *text, bool signs)
{
    for (const Word &w : marker_words)
        if (!strnicmp(text, w.word, static_cast<int>(std::strlen(w.word)))) return w.value;
    if (signs)
        for (const Word &w : marker_signs)
            if (!strnicmp(text, w.word, static_cast<int>(std::strlen(w.word)))) return w.value;
    return std::atoi(text);
}

/* The number format in force: the record's, else the default. */
const char *format_of(const RAW_attribs &a, const char *def) { return a.format[0] ? a.format : def; }

/* A value printed in a format whose second character is 'z': the format
 * from its third character on after a '%', and the leading zero (also one
 * after a '-') left out: 0.25 ".25", -0.25 "-.25". */
void zero_dropped(char *out, int size, const char *format, float value)
{
    const std::string fmt = std::string("%") + (format + 2);
    RAW_format_value(out, size, fmt.c_str(), value, "%1.0f");
    char *p = out;
    while (*p == ' ') p++;
    if (*p == '-') p++;
    if (p[0] == '0' && p[1] == '.') std::memmove(p, p + 1, std::strlen(p + 1) + 1);
}

/* A number in the record's format (def when it has none), a 'z' format
 * with its leading zero left out. */
void number_text(char *out, int size, const RAW_attribs &a, float value, const char *def)
{
    if (a.format[0] == '%' && (a.format[1] == 'z' || a.format[1] == 'Z')) zero_dropped(out, size, a.format, value);
    else RAW_format_value(out, size, format_of(a, def), value, def);
}

bool wind_type(int type)
{
    return type == PLOT_vect || type == PLOT_barb || type == PLOT_strm || type == PLOT_wbarb ||
           type == PLOT_cbarb || type == PLOT_dbarb || type == PLOT_vbarb;
}

void segment(const Gpt &a, const Gpt &b)
{
    if (present(a) && present(b)) GPH_line(a.x, a.y, b.x, b.y);
}

/* The items of plot_param over the plot record. */
void param_item(const char *w)
{
    const size_t len = std::strlen(w);
    /* a keyword's value from the sixth character on; a bare keyword has
     * none (read as an empty value) */
    const char *value = len > 5 ? w + 5 : "";
    float v;
    if (!strnicmp(w, "skip", 4)) {
        if (number(value, &v) && v >= 1 && v <= 1e6f) plot_rec.skip = static_cast<int>(v);
        else warn_once("skip must be a count from 1", w);
    } else if (!strnicmp(w, "text", 4)) {
        set_text(plot_rec.text, sizeof plot_rec.text, value, "text cut to 9 characters");
    } else if (!strnicmp(w, "mark", 4)) {
        plot_rec.marker = !stricmp(value, "cld") ? 1001 : ATTR_parse_marker(value);
    } else if (!stricmp(w, "line")) {
        plot_rec.line = 1;
    } else if (!strnicmp(w, "yba", 3)) {
        /* "ybar" alone is the zero line; "ybar=N" or "ybaN" a base line */
        const char *eq = std::strchr(w, '=');
        const char *b = eq ? eq + 1 : len > 4 ? w + 4 : "";
        plot_rec.bar = 0;
        if (*b && number(b, &v) && std::fabs(v) < 1e9f) plot_rec.bar = static_cast<int>(v);
        else if (*b) warn_once("invalid bar base", w);
    } else if (!strnicmp(w, "xy=", 3)) {
        float xy[2];
        if (PLT_read_numbers(w + 3, xy, 2) == 2) {
            plot_rec.x = 0.012f * xy[0];
            plot_rec.y = 0.02f * xy[1];
        } else {
            warn_once("invalid offset", w);
        }
    } else if (const Place *p = place_of(w)) {
        plot_rec.x = !stricmp(w, "cl") ? -0.015f : !stricmp(w, "cr") ? 0.015f : p->x;
        plot_rec.y = p->y;
    }
}

/* The two letters of a "ta=" item. */
void text_align(RAW_attribs *attr, const char *v)
{
    if (!v[0]) return;
    const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(v[0])));
    attr->hor = h == 'l' ? H_LEFT : h == 'r' ? H_RIGHT : H_CENTRE;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(v[1])));
    attr->vert = c == 't' ? 1 : c == 'c' ? 2 : c == 's' ? 4 : c == 'b' ? 5 : V_HALF;
}

/* One item of a plot format; the plot type it names, else 0. */
int format_item(RAW_attribs *attr, const char *item)
{
    float v;
    const char *val = item + 3;
    if (item[0] == '%') {
        set_text(attr->format, sizeof attr->format, item, "number format cut to 59 characters");
        return PLOT_value;
    }
    const int type = VAR_dec_type(item);
    if (type > 0) return type;
    if (const Place *p = place_of(item)) {
        attr->x = p->x;
        attr->y = p->y;
        attr->hor = p->hor;
        attr->vert = V_HALF;
        return 0;
    }
    if (std::strlen(item) < 3 || item[2] != '=') return 0;
    if (!strnicmp(item, "xy=", 3)) {
        float x = 0, y = 0;
        if (std::sscanf(val, "%f%f", &x, &y) < 1 || !std::isfinite(x) || !std::isfinite(y)) {
            warn_once("invalid offset", item);
            return 0;
        }
        attr->x = 0.012f * x;
        attr->y = 0.02f * y;
        attr->vert = V_HALF;
        attr->hor = attr->x < 0 ? H_RIGHT : attr->x != 0 ? H_LEFT : H_CENTRE;
    } else if (!strnicmp(item, "rs=", 3)) {
        if (val[0] && RES_get(val)) {
            Gattribs a;
            ATTRIB_init(&a);
            ATTRIB_get(val, "green", &a);
            ATTRIB_update(&attr->attrib, &a);
        }
    } else if (!strnicmp(item, "co=", 3)) {
        attr->attrib.color = CLR_get_ind(val);
    } else if (!strnicmp(item, "fm=", 3)) {
        set_text(attr->format, sizeof attr->format, val, "number format cut to 59 characters");
        return PLOT_value;
    } else if (!strnicmp(item, "hi=", 3)) {
        if (number(val, &v) && v > 0 && v < 1e6f) attr->attrib.height = v;
        else warn_once("invalid height", item);
    } else if (!strnicmp(item, "sc=", 3)) {
        attr->scale = number(val, &v) && v >= 0.01f && v <= 1000 ? v : 1;
    } else if (!strnicmp(item, "wi=", 3)) {
        if (number(val, &v) && v >= 0 && v < 1e6f) attr->attrib.width = v;
        else warn_once("invalid width", item);
    } else if (!strnicmp(item, "fo=", 3)) {
        attr->attrib.font = gget_font_index(val);
    } else if (!strnicmp(item, "te=", 3)) {
        if (number(val, &v) && v > 0 && v < 1e6f) attr->attrib.expan = v;
        else warn_once("invalid text expansion", item);
    } else if (!strnicmp(item, "tx=", 3)) {
        set_text(attr->text, sizeof attr->text, val, "text cut to 9 characters");
    } else if (!strnicmp(item, "ta=", 3)) {
        text_align(attr, val);
    } else if (!strnicmp(item, "mk=", 3)) {
        attr->marker = marker_of(val, false);
    } else if (!strnicmp(item, "sf=", 3) || !strnicmp(item, "wf=", 3)) {
        set_text(attr->symbol, sizeof attr->symbol, val, "symbol file name cut to 39 characters");
    } else if (!strnicmp(item, "mn=", 3) || !strnicmp(item, "mx=", 3)) {
        if (number(val, &v)) (std::tolower(static_cast<unsigned char>(item[1])) == 'n' ? attr->min : attr->max) = v;
        else warn_once("invalid limit", item);
    } else if (!strnicmp(item, "sk=", 3)) {
        if (number(val, &v) && v >= 1 && v <= 1e6f) attr->skip = static_cast<int>(v);
        else warn_once("skip must be a count from 1", item);
    }
    return 0;
}

/* The con_base items over the plot record, handed to the contouring. */
void decode_con_base()
{
    int argc = 0;
    char **argv = nullptr;
    if (RES_getvals("con_base", &argc, &argv) <= 0) return;
    for (int i = 0; i < argc; i++) {
        const char *w = argv[i];
        const bool above = w[0] == '>', below = w[0] == '<';
        float v;
        if (!number(above || below ? w + 1 : w, &v)) {
            MESS_print(M_warn, "RAW_plot_init: Invalid con_base item: %s\n", shown_word(w).c_str());
            continue;
        }
        if (above) plot_rec.min = plot_rec.base = v;
        else if (below) plot_rec.max = v;
        else plot_rec.base = v;
    }
    free_parsed_array(argc, argv);
    CONT_set_base(plot_rec.base);
    CONT_set_cutoff(plot_rec.max, plot_rec.min);
}

} // namespace

int RAW_init_attrib(RAW_attribs *attr)
{
    if (!attr) return 0;
    ATTRIB_init(&attr->attrib);
    attr->intrvl = FMISS;
    attr->scale = 1;
    attr->base = 0;
    attr->min = attr->max = FMISS;
    attr->type = PLOT_data;
    attr->symbol[0] = attr->text[0] = attr->format[0] = '\0';
    attr->bar = MISSING;
    attr->marker = 0;
    attr->hor = H_CENTRE;
    attr->vert = V_HALF;
    attr->x = attr->y = 0;
    attr->line = 0;
    attr->skip = 1;
    return 0;
}

RAW_attribs *RAW_get_plot_attrib() { return &plot_rec; }

int RAW_plot_init(Gattribs *attrib, float scale)
{
    if (!FLAG_getplot(DRAW_all) || FLAG_get(FL_plot_type) == PLOT_none) return -1;
    RAW_init_attrib(&plot_rec);
    plot_rec.scale = std::isfinite(scale) && scale > 0 ? scale : 1;
    if (attrib) plot_rec.attrib = *attrib;
    RAW_plot_param();

    GPH_text_attr(nullptr, 0);
    GPH_line_attr(nullptr);
    GPH_mark_attr(nullptr, 0);
    GPH_fill_attr(nullptr);
    gsel_norm_tran(2);

    CONT_init();
    CONT_set_fill_colors(nullptr, 0);
    if (CONT_get_type() == MISSING) CONT_set_type(PLOT_fcont);

    if (const char *fmt = RES_get("plot_format")) {
        const int type = RAW_parse_format(&plot_rec, fmt);
        if (type > 0) plot_rec.type = type;
    }
    decode_con_base();
    /* a word that is no number would leave the interval as memory held it */
    if (const char *text = RES_get("con_interval")) {
        float intrvl = FMISS;
        if (number(text, &intrvl)) {
            plot_rec.intrvl = intrvl;
            CONT_set_intrvl(intrvl);
        } else {
            MESS_print(M_warn, "RAW_plot_init: Invalid con_interval: %s\n", shown_word(text).c_str());
        }
    }
    RAW_set_attribs(&plot_rec);
    plot_rec.hor = plot_rec.x < 0 ? H_RIGHT : plot_rec.x > 0 ? H_LEFT : H_CENTRE;
    GPH_text_align(plot_rec.hor, plot_rec.vert);
    cur = plot_rec;
    return 0;
}

int RAW_plot_param()
{
    int argc = 0;
    char **argv = nullptr;
    if (RES_getvals("plot_param", &argc, &argv) <= 0) return 0;
    for (int i = 0; i < argc; i++) param_item(argv[i]);
    free_parsed_array(argc, argv);
    return 0;
}

int RAW_parse_format(RAW_attribs *attr, const char *fmt)
{
    if (!attr || !fmt || !fmt[0]) return 0;
    int argc = 0;
    char **argv = nullptr;
    if (parse_string(fmt, ':', &argc, &argv) != 0) return 0;
    int result = 0;
    for (int i = 0; i < argc; i++) {
        const int type = format_item(attr, argv[i]);
        if (type > 0) result = type;
    }
    free_parsed_array(argc, argv);
    return result;
}

int RAW_set_attribs(RAW_attribs *attr)
{
    if (!attr) return 0;
    if (attr->attrib.color == MISSING) ATTRIB_get("color_data", "green", &attr->attrib);
    const float vert = MAP_get_vert();
    GPH_text_attr(nullptr, 0);
    GPH_text_attr(&attr->attrib, vert * attr->scale * 0.018f);
    GPH_text_align(attr->hor, attr->vert);
    GPH_line_attr(nullptr);
    GPH_line_attr(&attr->attrib);
    GPH_mark_attr(nullptr, 0);
    GPH_mark_attr(&attr->attrib, attr->scale);
    GPH_fill_attr(nullptr);
    GPH_fill_attr(&attr->attrib);
    if (attr->symbol[0]) WX_symb_file(attr->symbol);
    return 0;
}

int RAW_data_to_string(char *str, const RAW_data *data, int size)
{
    if (!str || !data || size < 1) return 0;
    const float v = data->value[0];
    switch (data->type) {
    case PLOT_data:
        if (data->data[0] || v == FMISS) strntcpy(str, data->data, size - 1);
        else number_text(str, size, cur, v, "%1.0f");
        break;
    case PLOT_text: case PLOT_mark: case PLOT_cloud: case PLOT_symb:
        strntcpy(str, data->data, size - 1);
        break;
    case PLOT_value:
        if (v != FMISS) number_text(str, size, cur, v, "%1.0f");
        break;
    case PLOT_int:
        RAW_format_value(str, size, format_of(cur, "%d"), std::trunc(v), "%d");
        break;
    case PLOT_vect: case PLOT_barb: case PLOT_wbarb: case PLOT_cbarb: case PLOT_dbarb: case PLOT_vbarb:
        std::snprintf(str, static_cast<size_t>(size), "%1.0f-%1.0f", static_cast<double>(v),
                      static_cast<double>(data->value[1]));
        break;
    default:
        break;
    }
    return 0;
}

int RAW_set_intrvl(float v)
{
    plot_rec.intrvl = v;
    return 0;
}

float RAW_get_intrvl() { return plot_rec.intrvl; }

int RAW_set_range(float mx, float mn)
{
    plot_rec.max = mx;
    plot_rec.min = mn;
    return 0;
}

int RAW_get_range(float *mx, float *mn)
{
    if (mx) *mx = plot_rec.max;
    if (mn) *mn = plot_rec.min;
    return 0;
}

int RAW_set_marker(int m)
{
    plot_rec.marker = m;
    return 0;
}

int RAW_set_scale(float v)
{
    cur.scale = v;
    return 0;
}

float RAW_get_scale() { return cur.scale; }

int RAW_set_off(float xoff, float yoff)
{
    cur.x = xoff;
    cur.y = yoff;
    return 0;
}

int RAW_set_format(const char *str)
{
    set_text(cur.format, sizeof cur.format, str ? str : "", "number format cut to 59 characters");
    return 0;
}

const char *RAW_get_format() { return cur.format; }

int RAW_set_attr(const Gattribs *attr)
{
    if (attr) ATTRIB_update(&cur.attrib, attr);
    return 0;
}

int RAW_reset_line()
{
    pts[0] = {FMISS, FMISS};
    return 0;
}

RAW_data *RAW_set(RAW_data *data, float x, float y, int type, const char *format, const char *text,
                  const float value[2])
{
    if (!data) return data;
    RAW_data_init(data);
    data->x = x;
    data->y = y;
    data->type = type;
    if (format) strntcpy(data->format, format, sizeof data->format - 1);
    if (text) strntcpy(data->data, text, sizeof data->data - 1);
    if (value) {
        data->value[0] = value[0];
        data->value[1] = value[1];
    }
    return data;
}

int RAW_print(M_type level, const RAW_data *data)
{
    if (!data) return 0;
    MESS_print(level, "Location: %f %f\n", static_cast<double>(data->x), static_cast<double>(data->y));
    MESS_print(level, "Type: %d\n", data->type);
    MESS_print(level, "Format: %s\n", shown_word(data->format, SHOWN_WHOLE).c_str());
    MESS_print(level, "Data: %s\n", shown_word(data->data, SHOWN_WHOLE).c_str());
    MESS_print(level, "Value: %f\n", static_cast<double>(data->value[0]));
    return 0;
}

namespace {

/* The current attributes of one value: the plot record, the value's
 * attributes, its contour band and its plot format, applied to the
 * kernel; *type the plot type it is drawn as.  False when the value lies
 * outside the limits (nothing is drawn). */
bool value_attribs(const RAW_data &data, int *type)
{
    cur = plot_rec;
    ATTRIB_update(&cur.attrib, &data.attr);

    /* colour by contour band; a missing value has no band */
    float levels[300];
    const float band = wind_type(data.type) ? data.value[1] : data.value[0];
    if ((CONT_get_values(levels) > 0 || is_set(cur.intrvl)) && band != FMISS && std::isfinite(band)) {
        Gattribs fill;
        ATTRIB_init(&fill);
        CONT_get_fill_attrib(band, &fill);
        ATTRIB_update(&cur.attrib, &fill);
    }

    const float v0 = data.value[0];
    if ((is_set(cur.min) && v0 != FMISS && v0 < cur.min) || (is_set(cur.max) && v0 != FMISS && v0 > cur.max))
        return false;

    const int named = RAW_parse_format(&cur, data.format);
    *type = named > 0 ? named : data.type;
    RAW_set_attribs(&cur);
    return true;
}

/* Where a value is drawn: its station moved by the current offset. */
Gpt value_point(const RAW_data &data)
{
    const float vert = MAP_get_vert();
    return {data.x + cur.scale * cur.x * vert, data.y + cur.scale * cur.y * vert};
}

/* The text a value drawn as type is written as, under the current
 * attributes; false when it draws no text (a marker, a line, a barb or
 * a value without anything to write). */
bool value_text(const RAW_data &data, int type, char *text, int size)
{
    const float v0 = data.value[0];
    text[0] = '\0';
    if (cur.text[0]) {
        strntcpy(text, cur.text, size - 1);
    } else if ((cur.marker && (data.data[0] || v0 != FMISS)) || cur.line || cur.bar != MISSING) {
        return false;
    } else if (type == PLOT_data || type == PLOT_text || (type == PLOT_value && v0 == FMISS)) {
        strntcpy(text, data.data, size - 1);
    } else if (type == PLOT_value) {
        number_text(text, size, cur, v0, "%1.0f");
    } else if (type == PLOT_int && v0 != FMISS) {
        RAW_format_value(text, size, format_of(cur, "%d"), std::trunc(v0), "%d");
    }
    return text[0] != '\0';
}

/* The sky-cover circle a value drawn as type draws, as the drawing
 * chooses it (a fixed text, a marker other than the station circle, a
 * line or a bar comes first): its cover code and radius; false when it
 * draws none. */
bool value_circle(const RAW_data &data, int type, char *cover, float *rad)
{
    *rad = MAP_get_vert() * cur.scale * 0.01f;
    if (cur.text[0]) return false;
    if (cur.marker && (data.data[0] || data.value[0] != FMISS)) {
        *cover = '0';
        return cur.marker == 1001;
    }
    *cover = data.data[0];
    return !cur.line && cur.bar == MISSING && type == PLOT_cloud;
}

/* The place a circle takes among the texts (PLT_box_hold): 1 taken. */
int hold_circle(Gpt at, float rad)
{
    const Glim box = {at.x - rad, at.x + rad, at.y - rad, at.y + rad};
    return PLT_box_hold(&box);
}

/* The room a blank takes between two words of a text in the current
 * text attributes, in world units. */
float blank_width()
{
    Glim joined, apart;
    if (ginq_text_extent(0, 0, "ii", &joined) != 0 || ginq_text_extent(0, 0, "i i", &apart) != 0) return 0;
    const float w = (apart.x_max - apart.x_min) - (joined.x_max - joined.x_min);
    return std::isfinite(w) ? std::fabs(w) : 0;
}

/* The place a text of a station takes among the texts, when it lies
 * inside the frame and clear of them: its box with half a blank added at
 * either end, so that two stations' texts side by side stand a blank
 * apart at least, as two words do; a letter's gap apart they would read
 * as one ("CWCO" and "KGTB" as "CWCOKGTB").  1 taken. */
int hold_text(Gpt at, const char *text, const Glim &frame)
{
    Glim box;
    if (!PLT_text_fits(at.x, at.y, text, &frame, 0) || ginq_text_extent(at.x, at.y, text, &box) != 0) return 0;
    const float half = 0.5f * blank_width();
    box.x_min -= half;
    box.x_max += half;
    return PLT_box_hold(&box);
}

/* Whether every text of a station's values takes its place inside the
 * frame, clear of the texts drawn before and of each other, and every
 * sky-cover circle clear of them too (a circle over a neighbour's number
 * hides it as a text would): their places are taken (hold_text,
 * hold_circle), and given back when one does not fit. */
bool model_fits(const std::vector<const RAW_data *> &model)
{
    Glim frame;
    PLT_get_view(&frame);
    const int mark = PLT_text_count();
    for (const RAW_data *v : model) {
        int type;
        char text[RAW_TEXT_LEN], cover;
        float rad;
        if (!value_attribs(*v, &type)) continue;
        const Gpt p = value_point(*v);
        bool fits = true;
        if (value_text(*v, type, text, sizeof text))
            fits = hold_text(p, text, frame);
        else if (value_circle(*v, type, &cover, &rad))
            fits = hold_circle(p, rad);
        if (!fits) {
            PLT_text_drop(mark);
            return false;
        }
    }
    return true;
}

bool drawing_values() { return FLAG_getplot(DRAW_data) && FLAG_get(FL_plot_type) != PLOT_none; }

/* The stations in the order they claim their places: best priority first
 * (a station without one after every one with), the earlier among
 * equals. */
std::vector<int> claim_order(int num, const int *prior)
{
    auto rank = [prior](int i) { return !prior || prior[i] == MISSING ? INT_MAX : prior[i]; };
    std::vector<int> order(static_cast<size_t>(num));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&rank](int a, int b) { return rank(a) < rank(b); });
    return order;
}

} // namespace

int RAW_plot_data(RAW_data *data)
{
    if (!data || !drawing_values()) return -1;

    if (data->x != pts[0].x || data->y != pts[0].y) {
        pts[1] = pts[0];
        pts[0] = {data->x, data->y};
    }
    if (post_pending) {
        segment(pts[1], pts[0]);
        post_pending = false;
    }

    int type;
    if (!value_attribs(*data, &type)) return -1;
    data->type = type;

    const float vert = MAP_get_vert();
    const float s = vert * cur.scale;
    const Gpt at = value_point(*data);
    const float xp = at.x, yp = at.y;
    const float v0 = data->value[0], v1 = data->value[1];
    MESS_print(M_debug, "PLOT: %8.3f %8.3f %-5s %-10s %-10s %8.3f\n", static_cast<double>(xp),
               static_cast<double>(yp), VAR_print_type(data->type), data->format, data->data,
               static_cast<double>(v0));

    /* texts go through the drawing's text registry: one that would cover
     * a text already drawn (another station's label or value) is left
     * out, and so is one the frame would cut; a sky-cover circle is drawn
     * and takes its place there when it is clear, so that later texts
     * keep off it */
    char text[RAW_TEXT_LEN] = "", cover;
    float rad;
    if (value_text(*data, type, text, sizeof text)) {
        if (placed) {
            GPH_pprint(&at, text);
        } else {
            Glim frame;
            PLT_get_view(&frame);
            if (hold_text(at, text, frame)) GPH_pprint(&at, text);
        }
        if (type == PLOT_value && v0 != FMISS && !cur.text[0] && cur.format[0] == '%' &&
            (cur.format[1] == 'z' || cur.format[1] == 'Z'))
            strntcpy(data->data, text, sizeof data->data - 1);
    } else if (value_circle(*data, type, &cover, &rad)) {
        WX_cloud(xp, yp, rad, cover);
        if (!placed) hold_circle(at, rad);
    } else if (cur.marker && (data->data[0] || v0 != FMISS)) {
        gset_marker_type(cur.marker);
        GPH_mark(xp, yp);
    } else if (cur.line) {
        segment(pts[1], pts[0]);
    } else if (cur.bar != MISSING) {
        GPH_line(xp, yp, xp, static_cast<float>(cur.bar));
    } else {
        switch (data->type) {
        case PLOT_mark: {
            const int m = marker_of(data->data, true);
            if (m > 0) {
                gset_marker_type(m);
                GPH_mark(xp, yp);
            }
            break;
        }
        case PLOT_cbarb:
            if (v1 == 0) WX_cloud(xp, yp, s * 0.013f, '0');
            else if (v0 >= 0) WIND_barb_map(xp, yp, v0, v1, s * 0.05f, s * 0.01f);
            break;
        case PLOT_dbarb:
            WX_cloud(xp, yp, s * 0.003f, '0');
            if (v1 == 0) WX_cloud(xp, yp, s * 0.006f, '0');
            else if (v0 >= 0) WIND_barb_map(xp, yp, v0, v1, s * 0.05f, s * 0.003f);
            break;
        case PLOT_wbarb:
            if (v1 == 0) WX_cloud(xp, yp, s * 0.003f, '0');
            else if (v0 >= 0) WIND_barb_map(xp, yp, v0, v1, s * 0.05f, 0);
            break;
        case PLOT_vbarb:
            if (v1 > 0) WIND_vect_map(xp, yp, v0, v1 * 1.852f / 100, cur.scale, 1);
            break;
        case PLOT_strm:
            if (v1 > 0) {
                Domain dom;
                MAP_get_domain(&dom);
                const float f = MAP_factor(dom.clat, dom.clon);
                if (std::isfinite(f) && f > 0) WIND_track(xp, yp, v0, f * v1 * 1.852f * 2 / 100, s * 0.1f, 4, 0);
            }
            break;
        case PLOT_symb:
            WX_symb(xp, yp, data->data, s * 0.03f);
            break;
        case PLOT_line:
            if (!stricmp(data->data, "pre")) {
                segment(pts[1], pts[0]);
            } else if (!stricmp(data->data, "post")) {
                post_pending = true;
            } else if (v0 != FMISS && v1 != FMISS) {
                float ex, ey;
                MAP_tran(v0, v1, &ex, &ey);
                segment({data->x, data->y}, {ex, ey});
            } else {
                segment(pts[1], pts[0]);
            }
            break;
        default:
            break;
        }
    }
    return 0;
}

int RAW_plot_model(RAW_data *values, int num)
{
    if (!values || num <= 0 || !drawing_values()) return -1;
    std::vector<const RAW_data *> model;
    for (int i = 0; i < num; i++) model.push_back(&values[i]);
    if (!model_fits(model)) return -1;
    /* drawn on the places the check took */
    placed = true;
    for (int i = 0; i < num; i++) RAW_plot_data(&values[i]);
    placed = false;
    return 0;
}

int RAW_thin_stations(int num, const float *x, const float *y, const int *prior, int *keep)
{
    if (num <= 0 || !x || !y || !keep) return 0;
    /* cells are claimed best priority first, so a cell keeps its most
     * important station whatever order the stations came in */
    MAP_plot_grid_init();
    int kept = 0;
    for (int i : claim_order(num, prior)) {
        keep[i] = MAP_plot_grid(x[i], y[i]);
        kept += keep[i];
    }
    return kept;
}

int RAW_plot_stations(int nval, RAW_data *values, const int *of, int num, const float *x, const float *y,
                      const int *prior)
{
    return RAW_plot_stations(nval, values, of, num, x, y, prior, nullptr);
}

int RAW_plot_stations(int nval, RAW_data *values, const int *of, int num, const float *x, const float *y,
                      const int *prior, int *keep)
{
    if (keep)
        for (int k = 0; k < num; k++) keep[k] = 0;
    if (!values || !of || !x || !y || nval <= 0 || num <= 0 || !drawing_values()) return 0;
    std::vector<std::vector<const RAW_data *>> models(static_cast<size_t>(num));
    for (int i = 0; i < nval; i++)
        if (of[i] >= 0 && of[i] < num) models[static_cast<size_t>(of[i])].push_back(&values[i]);
    /* the models claim their places in the thinning's order, and a model
     * claims its thinning cell only once its texts and circles have their
     * places: a station crowded out leaves its cell to the next of that
     * cell that fits, not empty.  A model whose cell is taken gives its
     * places back.  The kept ones are then drawn in the values' order,
     * which station-to-station lines follow, on the places they hold. */
    std::vector<int> kept(static_cast<size_t>(num), 0);
    MAP_plot_grid_init();
    int drawn = 0;
    for (int k : claim_order(num, prior)) {
        const int before = PLT_text_count();
        if (!model_fits(models[static_cast<size_t>(k)])) continue;
        if (!MAP_plot_grid(x[k], y[k])) {
            PLT_text_drop(before);
            continue;
        }
        kept[static_cast<size_t>(k)] = 1;
        drawn++;
    }
    placed = true;
    for (int i = 0; i < nval; i++)
        if (of[i] >= 0 && of[i] < num && kept[static_cast<size_t>(of[i])]) RAW_plot_data(&values[i]);
    placed = false;
    if (keep) std::copy(kept.begin(), kept.end(), keep);
    return drawn;
}

int RAW_set_var_string(const VAR_data *var, const RAW_data *data, char *str, int size)
{
    if (!str || !var || !data || size < 1) return 0;
    if (str[0] && var->flag > 4) return 0;
    char text[RAW_TEXT_LEN] = "";
    RAW_data_to_string(text, data);
    if (var->flag > 4 || std::strlen(str) >= 110) {
        strntcpy(str, text, size - 1);
        return 0;
    }
    const size_t nlen = std::strlen(var->name);
    if (nlen && !std::strncmp(str, var->name, nlen)) str[0] = '\0';
    const std::string add = std::string(var->name) + "=" + text + " ";
    const size_t have = std::strlen(str);
    if (have + 1 < static_cast<size_t>(size)) strntcpy(str + have, add.c_str(), size - 1 - static_cast<int>(have));
    return 0;
}
