/* cont.cpp - contour settings and levels: the settings every contour,
 * vector, map and station plot shares (type, interval, base, range,
 * cut-offs, explicit levels and their texts, band attributes, label and
 * value layout, the colour bar), the automatic interval, the level range
 * of a grid and the band of a value; the band colours from colour lists,
 * level files, the colour table or the default palette; the contour words
 * of the plot parameters and of plot formats; the interval and type
 * prompts.  State: the settings (cont_int.h), kept for the run. */
#include "cont_int.h"
#include "core_int.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace cont {

Settings st;


bool resource_number(const char *func, const char *name, float *val)
{
    const char *text = RES_get(name);
    if (!text || !text[0]) return false;
    /* "1O", "nan" and numbers past the float range reach no level */
    if (!token_float(text, val)) {
        MESS_print(M_warn, "%s: Invalid %s: %s%s\n", func, name, shown_word(text).c_str(), RES_origin_note(name).c_str());
        return false;
    }
    return true;
}

std::vector<BaseItem> con_base_items(const char *func)
{
    std::vector<BaseItem> items;
    int argc = 0;
    char **argv = nullptr;
    RES_getvals("con_base", &argc, &argv);
    for (int i = 0; i < argc; i++) {
        const char *w = argv[i];
        BaseItem item{};
        item.kind = w[0] == '>' || w[0] == '<' ? w[0] : '\0';
        if (token_float(item.kind ? w + 1 : w, &item.value))
            items.push_back(item);
        else
            MESS_print(M_warn, "%s: Invalid con_base: %s%s\n", func, shown_word(w).c_str(),
                       RES_origin_note("con_base").c_str());
    }
    free_parsed_array(argc, argv);
    return items;
}

float automatic_interval(float max, float min)
{
    int num = st.color_num > 1 ? st.color_num - 1 : 1;
    st.num_cont = num;
    /* a range given upside down still asks for a positive interval */
    return CONT_calc_intrvl(std::max(max, min), std::min(max, min), num);
}

int lattice(float max, float min, float base, float intrvl, Lattice *out)
{
    float b = base == MISSING ? 0.0f : base;
    float I = intrvl;
    if (!(I > 0) || !std::isfinite(I)) return LAT_BAD;
    float conlo, conhi;
    if (max >= min) {
        /* quotients in single precision, floors and products in double */
        float q1 = (min - b) / I, q2 = (max - b) / I;
        conlo = static_cast<float>(b + static_cast<double>(I) * std::floor(static_cast<double>(q1)));
        conhi = static_cast<float>(b + static_cast<double>(I) * std::floor(1.0 + static_cast<double>(q2)));
        if (max - b == conhi) conhi += I;
    } else {
        conlo = max;
        conhi = min;
    }
    /* The tolerance was 0.01 whatever the interval: below an interval of 1
     * it counted levels that are not there (0.0003 to 0.0127 by 0.001 gave
     * 23 for 13), so it is a hundredth of the interval there. */
    float tol = I < 1 ? 0.01f * I : 0.01f;
    float n = (conhi - conlo + tol) / I;
    if (!std::isfinite(conlo) || !std::isfinite(conhi) || !(n >= 0)) return LAT_BAD;
    if (n > MAX_CELL_LEVELS) return LAT_MANY;
    if (max >= min && (n < 1 || conlo > min + I / 2 || conhi < max - I / 2)) return LAT_BAD;
    out->conlo = conlo;
    out->conhi = conhi;
    out->num = static_cast<int>(n);
    return LAT_OK;
}

/* The place of the band of level lo among the spread bands (0 the
 * lowest), with the band rule's hundredth of an interval. */
static double spread_index(float lo, float I)
{
    double k = std::floor(static_cast<double>((lo - st.spread_lo) / I) + 0.01);
    return std::isfinite(k) ? k : 0;
}

/* Band k of n takes colour k * colours / n: in order, each colour for one
 * run of neighbouring bands; bands beyond either end take the end's. */
static int spread_color(double k)
{
    const int n = st.spread_num;
    const long place = static_cast<long>(std::clamp(k, 0.0, static_cast<double>(n - 1)));
    return static_cast<int>(place * st.color_num / n);
}

int band_of(float lo, float b, float I)
{
    if (st.spread_num > 0) return spread_color(spread_index(lo, I));
    int num = st.color_num > 0 ? st.color_num : 1;
    float q = (lo - b) / I;
    double k = std::floor(static_cast<double>(q) + 0.01);
    if (!std::isfinite(k)) return 0;
    /* reduced before the conversion: a huge quotient fits no int */
    double m = std::fmod(k, static_cast<double>(num));
    if (m < 0) m += num;
    return std::clamp(static_cast<int>(m), 0, num - 1);
}

int band_entry(float lo, int k)
{
    if (st.spread_num > 0) return spread_color(spread_index(lo, st.intrvl) + k);
    int num = st.color_num > 0 ? st.color_num : 1;
    return (band_of(lo, st.cbase, st.intrvl) + k % num) % num;
}

} // namespace cont

using namespace cont;

namespace {

constexpr int LEVEL_LINE_LEN = 80;     /* a level-file line */
constexpr const char *LEVEL_READER = "CONT_set_fill_colors";
const char *const fill_name[] = {
    "Magenta", "LMagenta", "Blue", "LBlue", "Cyan", "LCyan", "Green", "LGreen",
    "Brown", "Yellow", "Red", "LRed", "DGray", "LGray", "White",
};

int num_items = 0;                     /* items of the colour list being decoded */
bool items_cut = false;                /* the list had more than MAX_LEVELS items */

/* The value of a word from position pos, or null when the word ends
 * before it: a bare keyword is never read past its end. */
const char *value_at(const char *word, size_t pos)
{
    return std::strlen(word) > pos ? word + pos : nullptr;
}

/* Up to max integers separated by sep, each a whole token: the count;
 * -1 when one is not (an empty one included) or there are more.  Values
 * are held well inside the int range. */
int read_ints(std::string_view text, char sep, int *vals, int max)
{
    const int n = token_ints(text, sep, vals, max);
    for (int i = 0; i < n; i++) vals[i] = std::clamp(vals[i], -1000000, 1000000);
    return n;
}

/* Whether the start of a word is that of a number (a digit, or a sign or
 * point before one, or the words a number reader takes for one), so that
 * the word must be a whole number: "1O" is a level with a letter for a
 * digit, not colour 1 at level 1. */
bool number_start(std::string_view w)
{
    if (!w.empty() && (w[0] == '-' || w[0] == '+')) w.remove_prefix(1);
    if (!w.empty() && w[0] == '.') w.remove_prefix(1);
    if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0]))) return true;
    const std::string word(w);
    return !stricmp(word.c_str(), "nan") || !stricmp(word.c_str(), "inf") || !stricmp(word.c_str(), "infinity");
}

/* A finite number that is the whole text; false when it is not one. */
bool whole_number(const char *text, float *val)
{
    return text && token_float(text, val);
}

/* The place of the format being decoded, for its messages: where the
 * resource plot_format came from, or empty. */
std::string format_note;

bool item_refused(const char *item)
{
    MESS_print(M_warn, "CONT_format_decode_type: Invalid format item: %s%s\n", shown_word(item).c_str(),
               format_note.c_str());
    ZEM_set_status(ZEM_STATUS_DAMAGED);
    return false;
}

/* The label settings of "lab" and "lab=": skip and radius, then the
 * spacings.  A negative skip would step the labels backwards for ever and
 * a negative radius marks every point: both count as 0. */
void label_settings(const int *v, int n)
{
    if (n < 1) return;
    if (n == 1) {
        st.label_skip = v[0] / 10;
        st.ext_radius = v[0] % 10;
    } else {
        st.label_skip = v[0];
        st.ext_radius = v[1];
    }
    st.label_skip = std::max(st.label_skip, 0);
    st.ext_radius = std::max(st.ext_radius, 0);
    if (n >= 3) st.x_label_space = st.y_label_space = v[2];
    if (n >= 4) st.y_label_space = v[3];
}

/* ---- Band colours ---- */

void clear_label(int k) { st.cont_label[k][0] = '\0'; }

/* Stores item k: its attributes, value and text. */
void store_item(const Gattribs &attr, float value, const std::string &label)
{
    if (num_items >= MAX_LEVELS) {
        items_cut = true;
        return;
    }
    st.fill_attrib[num_items] = attr;
    st.cont_value[num_items] = value;
    strntcpy(st.cont_label[num_items], label.c_str(), LABEL_LEN - 1);
    num_items++;
}

/* Cuts ":la=text" out of an item; the text, or an empty one. */
std::string take_label(std::string *item, bool *given)
{
    size_t p = item->find(":la=");
    *given = p != std::string::npos;
    if (!*given) return "";
    size_t end = item->find(':', p + 4);
    std::string label = item->substr(p + 4, end == std::string::npos ? std::string::npos : end - p - 4);
    item->erase(p, end == std::string::npos ? std::string::npos : end - p);
    return label;
}

Gattribs new_entry()
{
    Gattribs a;
    ATTRIB_init(&a);
    return a;
}

/* The default choice: the colour table's fill colours, else the palette. */
void default_colors();

void finish_list(int n);

std::string decode_item(const char *str);

/* Reads a contour-level file: one item a line.  A damaged line (a NUL,
 * longer than a line holds, the last without its newline, an item that
 * is not one) is named with its line and left out. */
bool read_level_file(const char *name)
{
    char path[FILE_NAME_LEN];
    FILE_add_path(RES_get("file_path"), name, path);
    FilePtr f(FILE_open(path, "r"));
    if (!f) {
        MESS_print(M_warn, "CONT_set_fill_colors: Unable to read contour level file: %s\n", FILE_shown_name(path).c_str());
        return false;
    }
    TextSource t;
    text_open(t, f.get(), path, LEVEL_READER, LEVEL_LINE_LEN);
    for (int got; !items_cut && (got = text_line(t)) != 0;) {
        if (got < 0 || t.line.empty() || t.line[0] == '@' || t.line[0] == '#') continue;
        std::string item = t.line;
        item.erase(item.find_last_not_of(" \t") + 1);
        const std::string why = decode_item(item.c_str());
        if (!why.empty()) text_damaged(t, why);
    }
    return true;
}

/* Levels of items without a value between valued ones, by item index;
 * after the last valued item the step of the last two (or 1) goes on. */
void fill_levels(int n)
{
    int b = 0;
    for (int i = 1; i < n; i++) {
        if (st.cont_value[i] != MISSING) {
            b = i;
            continue;
        }
        int e = i + 1;
        while (e < n && st.cont_value[e] == MISSING) e++;
        float lb = st.cont_value[b];
        if (e < n) {
            float le = st.cont_value[e];
            for (int k = i; k < e; k++)
                st.cont_value[k] = lb + static_cast<float>(k - b) * (le - lb) / static_cast<float>(e - b);
        } else {
            int a = b - 1;
            while (a >= 0 && st.cont_value[a] == MISSING) a--;
            float step = a >= 0 ? (lb - st.cont_value[a]) / static_cast<float>(b - a) : 1.0f;
            for (int k = i; k < n; k++) st.cont_value[k] = lb + static_cast<float>(k - b) * step;
        }
        i = e - 1;
    }
}

/* Explicit levels that do not rise make empty or overlapping bands. */
bool levels_rise(int n)
{
    for (int i = 1; i < n; i++)
        if (!(st.cont_value[i] > st.cont_value[i - 1]) || !std::isfinite(st.cont_value[i])) {
            MESS_print(M_warn, "CONT_set_fill_colors: contour levels must rise: %g after %g\n",
                       static_cast<double>(st.cont_value[i]), static_cast<double>(st.cont_value[i - 1]));
            return false;
        }
    return true;
}

void finish_list(int n)
{
    if (items_cut)
        MESS_print(M_warn, "CONT_set_fill_colors: more than %d colours or levels: the rest ignored\n", MAX_LEVELS);
    /* no band at all would leave the colour cycle empty, a divisor */
    if (n < 1) {
        default_colors();
        return;
    }
    bool levels = st.cont_value[0] != MISSING;
    if (levels) {
        fill_levels(n);
        if (!levels_rise(n)) {
            default_colors();
            return;
        }
    }
    st.fill_attrib[n] = new_entry();
    st.fill_attrib[n].color = CLR_end;
    st.cont_value[n] = MISSING;
    st.color_num = st.num_cont = n;
    st.levels_state = 0;
    if (levels) {
        st.intrvl = n >= 2 ? st.cont_value[1] - st.cont_value[0] : MISSING;
        st.grid_min = st.cont_value[0];
        st.grid_max = st.cont_value[n - 1];
    }
}

void default_colors()
{
    num_items = 0;
    items_cut = false;
    int n = std::min(CLR_get_num_fill(), MAX_LEVELS);
    if (n > 0) {
        for (int k = 0; k < n; k++) {
            st.fill_attrib[k] = new_entry();
            st.fill_attrib[k].color = k;
            clear_label(k);
        }
        st.fill_attrib[n] = new_entry();
        st.fill_attrib[n].color = CLR_end;
        st.color_num = st.num_cont = n;
        st.cont_value[0] = MISSING;
        st.levels_state = 0;
        return;
    }
    for (const char *name : fill_name) CONT_decode_fill_color(name);
    int count = num_items;
    st.cont_value[0] = MISSING;
    finish_list(count);
}

/* Whether a word is the name of a colour-table entry, which a colour
 * word finds before it reads digits ("3dgray" may be a name). */
bool colour_name(const std::string &w)
{
    for (int i = 0; i < CLR_get_num(); i++)
        if (!stricmp(CLR_get_name(i), w.c_str())) return true;
    return false;
}

/* A colour run's half whose colour word is a number ("1O-4"): a whole one. */
bool run_half_ok(const std::string &half, std::string *why)
{
    const std::string colour = half.substr(0, half.find(':'));
    int v = 0;
    if (!number_start(colour) || token_int(colour, &v) || colour_name(colour)) return true;
    *why = not_a_number(colour, true);
    return false;
}

/* Decodes one item into the next band entry (or entries, for a run):
 * empty, or why it is not an item (it is then left out).  The number
 * that begins an item is its whole first field: "1O:red" or "5red" is
 * no level, where the number read up to the letter used to be taken. */
std::string decode_item(const char *str)
{
    while (*str == ' ' || *str == '\t') str++;
    std::string item = str;
    bool labelled = false;
    std::string label = take_label(&item, &labelled);
    const size_t colon = item.find(':');
    const std::string head = item.substr(0, colon);
    float value = MISSING;
    const bool valued = whole_number(head.c_str(), &value);
    const size_t dash = item.find('-');
    const bool run = !valued && !item.empty() && item[0] != '-' && dash != std::string::npos;
    if (!valued && !run && number_start(head) && !colour_name(head)) return not_a_number(head, false);
    /* a blank inside an item splits a number or joins two items */
    if (item.find_first_of(" \t") != std::string::npos) return "Not one item: " + quoted_word(item);
    Gattribs attr = new_entry();
    if (valued && colon != std::string::npos) {
        /* level item: the number, ':' and the attribute string */
        if (!labelled) label = head;
        ATTRIB_parse(item.c_str() + colon + 1, &attr);
        store_item(attr, value, label);
        return "";
    }
    if (run) {
        /* colour run: one item per colour index from the first to the last */
        const std::string first = item.substr(0, dash), second = item.substr(dash + 1);
        std::string why;
        if (!run_half_ok(first, &why) || !run_half_ok(second, &why)) return why;
        Gattribs last = new_entry();
        ATTRIB_parse(first.c_str(), &attr);
        ATTRIB_parse(second.c_str(), &last);
        int c1 = attr.color, c2 = last.color;
        int step = c2 >= c1 ? 1 : -1;
        for (long c = c1; !items_cut; c += step) {
            Gattribs e = attr;
            e.color = static_cast<int>(c);
            store_item(e, MISSING, "");
            if (c == c2) break;
        }
        return "";
    }
    ATTRIB_parse(item.c_str(), &attr);
    store_item(attr, value, label);
    return "";
}

/* A '%' format item: one e, f or g conversion with flags, width and
 * precision among literal text; anything else ("%s", "%n", a second
 * conversion) would read or write what printf was not given. */
bool valid_num_form(const char *form)
{
    int conversions = 0;
    for (const char *p = form; *p; p++) {
        if (*p != '%') continue;
        p++;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) p++;
        while (std::isdigit(static_cast<unsigned char>(*p))) p++;
        if (*p == '.') {
            p++;
            while (std::isdigit(static_cast<unsigned char>(*p))) p++;
        }
        if (!*p || !std::strchr("eEfFgG", *p)) return false;
        conversions++;
    }
    return conversions == 1;
}

/* ---- Format items ---- */

struct FormatItem {
    const char *key;
    int len;                           /* 0: the whole item */
    void (*act)(const char *item, int *type);
};

void set_num_form(const char *item)
{
    if (std::strlen(item) >= NUM_FORM_LEN || !valid_num_form(item)) {
        MESS_print(M_warn, "CONT_format_decode_type: invalid number format %s\n", shown_word(item).c_str());
        return;
    }
    strntcpy(st.num_form, item, NUM_FORM_LEN - 1);
}

/* "xy=x y": one or two numbers separated by blanks; the second stays
 * as it was when only one is given. */
void set_offset(const char *item)
{
    float v[2] = {st.x_off, st.y_off};
    const std::vector<std::string_view> w = text_fields(item + 3, 3, nullptr);
    if (w.empty() || w.size() > 2 || !token_float(w[0], &v[0]) || (w.size() == 2 && !token_float(w[1], &v[1]))) {
        item_refused(item);
        return;
    }
    st.x_off = v[0] * 0.012f;
    st.y_off = v[1] * 0.02f;
}

void set_skips(const char *item)
{
    int v[2];
    int n = read_ints(item + 3, ':', v, 2);
    if (n < 1) item_refused(item);
    else CONT_set_skip(v[0], n == 2 ? v[1] : v[0]);
}

void set_fill_pat(const char *item)
{
    int v = 0;
    if (read_ints(item + 3, ':', &v, 1) == 1) st.fill_pat = v;
    else item_refused(item);
}

void set_float(const char *item, float *dest)
{
    float v;
    if (whole_number(std::strchr(item, '=') + 1, &v)) *dest = v;
    else item_refused(item);
}

const FormatItem format_items[] = {
    {"value",  0, [](const char *, int *t) { *t = PLOT_gvalue; }},
    {"gvalue", 0, [](const char *, int *t) { *t = PLOT_gvalue; }},
    {"cf",     0, [](const char *, int *t) { *t = PLOT_fcont; }},
    {"lcf",    0, [](const char *, int *t) { *t = PLOT_bcont; }},
    {"ln",     0, [](const char *, int *t) { *t = PLOT_lcont; }},
    {"dln",    0, [](const char *, int *t) { *t = PLOT_lcont; st.dash = 1; }},
    {"ndln",   0, [](const char *, int *t) { *t = PLOT_lcont; st.dash = -1; }},
    {"nolr",   0, [](const char *, int *) { FLAG_setplot(DRAW_text_lr, 0); }},
    {"bar",    0, [](const char *, int *) { st.plt_bar = 3; }},
    {"nobar",  0, [](const char *, int *) { st.plt_bar = -2; }},
    {"rlab",   4, [](const char *, int *) { st.rot_label = 1; }},
    {"hlab",   4, [](const char *, int *) { st.rot_label = 0; }},
    {"labs",   4, [](const char *, int *) { PLT_set_label_type(LAB_simp); }},
    {"in=",    3, [](const char *i, int *) { set_float(i, &st.intrvl); st.levels_state = 0; }},
    {"cb=",    3, [](const char *i, int *) { set_float(i, &st.base); st.levels_state = 0; }},
    {"mn=",    3, [](const char *i, int *) { set_float(i, &st.min_cut); }},
    {"mx=",    3, [](const char *i, int *) { set_float(i, &st.max_cut); }},
    {"sc=",    3, [](const char *i, int *) { set_float(i, &st.scale); }},
    {"xy=",    3, [](const char *i, int *) { set_offset(i); }},
    {"sk=",    3, [](const char *i, int *) { set_skips(i); }},
    {"cof=",   4, [](const char *i, int *) { CONT_set_fill_colors(i + 4, 1); }},
    {"fi=",    3, [](const char *i, int *) { set_fill_pat(i); }},
    {"%",      1, [](const char *i, int *) { set_num_form(i); }},
    {"lab=",   4, [](const char *i, int *) {
         int v[4];
         const int n = read_ints(i + 4, '.', v, 4);
         if (n < 0) item_refused(i);
         label_settings(v, n);
     }},
};

/* ---- Plot-parameter words ---- */

struct ParamWord {
    const char *key;
    int len;                           /* 0: the whole word */
    void (*act)(const char *word);
};

/* Names a plot-parameter word whose value is not the whole numbers it
 * was meant to be, as PLT_param_numbers judges it (no numbers asked
 * for, so any value is refused: one without a digit is another
 * decoder's word, and passes quietly). */
void param_not_numbers(const char *w, const char *value)
{
    PLT_param_numbers(w, value, nullptr, 0);
}

/* "lab=s:r:x:y", or its numbers separated by '.': a value that is no
 * number is another decoder's word ("labsimp") and does nothing. */
void param_lab(const char *w)
{
    const char *v = value_at(w, 4);
    if (!v) return;
    int vals[4];
    int n = read_ints(v, ':', vals, 4);
    if (n <= 1) {
        const int dotted = read_ints(v, '.', vals, 4);
        if (dotted >= 1 || n < 0) n = dotted;
    }
    if (n < 0) {
        param_not_numbers(w, v);
        return;
    }
    label_settings(vals, n);
}

void param_cut(const char *w, float *dest)
{
    float v;
    if (PLT_param_numbers(w, value_at(w, 7), &v, 1) == 1) *dest = v;
}

const ParamWord param_words[] = {
    {"fill",   4, [](const char *w) { if (const char *v = value_at(w, 5)) st.fill_pat = ATTR_parse_fill_pat(v); }},
    {"lab",    3, param_lab},
    {"rlab",   4, [](const char *) { st.rot_label = 1; }},
    {"hlab",   4, [](const char *) { st.rot_label = 0; }},
    {"maxl",   4, [](const char *w) {
         int v;
         const char *t = value_at(w, 5);
         const int n = t ? read_ints(t, ':', &v, 1) : 0;
         if (n == 1) st.max_line_fact = v;
         else if (n < 0) param_not_numbers(w, t);
     }},
    {"conmin", 6, [](const char *w) { param_cut(w, &st.min_cut); }},
    {"conmax", 6, [](const char *w) { param_cut(w, &st.max_cut); }},
    {"grid",   0, [](const char *) { CONT_draw_grid(1); }},
    {"mapcon", 0, [](const char *) { st.mapcon = 1; }},
    {"conmap", 0, [](const char *) { st.mapcon = 0; }},
};

template <class Row>
bool row_matches(const Row &r, const char *word)
{
    return r.len == 0 ? stricmp(word, r.key) == 0 : strnicmp(word, r.key, r.len) == 0;
}

} // namespace

/* ---- Settings ---- */

int CONT_init(void)
{
    st.cont_type = MISSING;
    st.dash = 0;
    st.intrvl = st.base = MISSING;
    st.grid_min = st.grid_max = MISSING;
    st.min_cut = st.max_cut = MISSING;
    st.cont_value[0] = MISSING;
    for (int k = 0; k < MAX_LEVELS; k++) clear_label(k);
    st.color_fill_set = 0;
    st.fill_pat = MISSING;
    st.scale = 1;
    st.label_skip = 2;
    st.ext_radius = 2;
    st.x_label_space = st.y_label_space = MISSING;
    st.over = 0;
    st.x_skip = st.y_skip = 1;
    st.num_form[0] = '\0';
    st.format[0] = '\0';
    st.levels_state = 0;
    st.spread_num = 0;
    return 0;
}

int CONT_grid(float *grx, float *gry)
{
    if (st.own_xy) {
        std::free(st.grdx);
        std::free(st.grdy);
    }
    st.grdx = grx;
    st.grdy = gry;
    st.own_xy = false;
    return 0;
}

int CONT_draw_grid(int value)
{
    st.draw_grid = value;
    return 0;
}

int CONT_set_bar(int value)
{
    st.plt_bar = value;
    return 0;
}

int CONT_get_bar(void) { return st.plt_bar; }

int CONT_set_scale(float value)
{
    if (std::isfinite(value)) st.scale = value;
    return 0;
}

/* Skips are divisors and loop steps: 0 or less counts as 1. */
int CONT_set_skip(int x, int y)
{
    st.x_skip = std::max(x, 1);
    st.y_skip = std::max(y, 1);
    return 0;
}

int CONT_get_skip(int *x, int *y)
{
    if (x) *x = st.x_skip;
    if (y) *y = st.y_skip;
    return 0;
}

int CONT_set_plot_offset(float x, float y)
{
    if (std::isfinite(x) && std::isfinite(y)) {
        st.x_off = x;
        st.y_off = y;
    }
    return 0;
}

int CONT_get_plot_offset(float *x, float *y)
{
    if (x) *x = st.x_off;
    if (y) *y = st.y_off;
    return 0;
}

int CONT_set_fill_attribs(const Gattribs *attrib)
{
    int n = 0;
    while (attrib && n < MAX_LEVELS && attrib[n].color >= -1) {
        st.fill_attrib[n] = attrib[n];
        n++;
    }
    if (n == 0) {
        st.fill_attrib[0] = new_entry();
        st.fill_attrib[0].color = 1;
        n = 1;
    }
    st.fill_attrib[n] = new_entry();
    st.fill_attrib[n].color = CLR_end;
    st.color_num = n;
    return 0;
}

int CONT_set_fill_pat(int value)
{
    st.fill_pat = value;
    return 0;
}

int CONT_get_fill_pat(void) { return st.fill_pat; }

int CONT_reset_fill_set(void)
{
    st.color_fill_set = 0;
    return 0;
}

int CONT_set_values(const float *values, int num)
{
    if (st.color_fill_set == 1) return -1;
    int n = 0;
    while (values && n < num && n < MAX_LEVELS && present(values[n])) {
        st.cont_value[n] = values[n];
        n++;
    }
    if (values && n == MAX_LEVELS && num > MAX_LEVELS && present(values[n]))
        MESS_print(M_warn, "CONT_set_values: more than %d levels: the rest ignored\n", MAX_LEVELS);
    /* no level: nothing is changed (an empty list once read values[-1]) */
    if (n == 0) return -1;
    st.cont_value[n] = MISSING;
    st.num_cont = n;
    st.intrvl = n >= 2 ? st.cont_value[1] - st.cont_value[0] : MISSING;
    st.grid_min = st.cont_value[0];
    st.grid_max = st.cont_value[n - 1];
    st.levels_state = 0;
    return 0;
}

int CONT_reset_values(void)
{
    if (explicit_levels()) {
        st.intrvl = st.grid_min = st.grid_max = MISSING;
        st.cont_value[0] = MISSING;
        st.levels_state = 0;
    }
    return 0;
}

int CONT_get_values(float *values)
{
    if (!explicit_levels()) return 0;
    if (values) std::copy(st.cont_value, st.cont_value + st.num_cont, values);
    return st.num_cont;
}

int CONT_get_num_cont(void) { return st.num_cont; }

int CONT_set_dash(int value)
{
    st.dash = value;
    return 0;
}

int CONT_set_intrvl(float value)
{
    st.intrvl = value;
    st.levels_state = 0;
    return 0;
}

float CONT_get_intrvl(void) { return st.intrvl; }

int CONT_set_range(float max, float min)
{
    st.grid_max = present(max) ? max : MISSING;
    st.grid_min = present(min) ? min : MISSING;
    st.levels_state = 0;
    return 0;
}

int CONT_set_bar_range(float max, float min)
{
    st.bar_max = max;
    st.bar_min = min;
    return 0;
}

int CONT_get_bar_range(float *max, float *min)
{
    if (max) *max = st.bar_max;
    if (min) *min = st.bar_min;
    return 0;
}

int CONT_set_cutoff(float max, float min)
{
    if (min != MISSING && std::isfinite(min)) st.min_cut = min;
    if (max != MISSING && std::isfinite(max)) st.max_cut = max;
    return 0;
}

int CONT_set_type(int value)
{
    st.cont_type = value == 52 ? PLOT_fcont : value;
    return 0;
}

int CONT_get_type(void) { return st.cont_type; }

int CONT_set_label_type(int skip, int rad)
{
    st.label_skip = std::max(skip, 0);
    st.ext_radius = std::max(rad, 0);
    return 0;
}

int CONT_set_format(int type, const char *form)
{
    if (form && std::strlen(form) >= static_cast<size_t>(FORMAT_LEN))
        MESS_print(M_warn, "CONT_set_format: format cut to %d characters\n", FORMAT_LEN - 1);
    strntcpy(st.format, form ? form : "", FORMAT_LEN - 1);
    switch (type) {
    case PLOT_lcont: case PLOT_fcont: case PLOT_bcont: case PLOT_gvalue: st.cont_type = type; break;
    case PLOT_dln: st.cont_type = PLOT_lcont; st.dash = 1; break;
    case PLOT_ndln: st.cont_type = PLOT_lcont; st.dash = -1; break;
    default: break;
    }
    return 0;
}

int CONT_set_over(int value)
{
    st.over = value;
    return 0;
}

int CONT_set_label_space(int x, int y)
{
    st.x_label_space = x;
    st.y_label_space = y;
    return 0;
}

int CONT_set_base(float value)
{
    st.base = value;
    st.levels_state = 0;
    return 0;
}

float CONT_get_base(void) { return st.base; }

/* ---- Levels ---- */

float CONT_calc_intrvl(float max, float min, int num)
{
    if (num == 0) num = 1;
    float d = (max - min) / static_cast<float>(num);
    /* up to one significant digit */
    if (d >= 1000) d = std::ceil(d / 1000) * 1000;
    else if (d >= 100) d = std::ceil(d / 100) * 100;
    else if (d >= 10) d = std::ceil(d / 10) * 10;
    else if (d >= 1) d = std::ceil(d);
    else if (d >= 0.1f) d = std::ceil(10 * d) / 10;
    else if (d >= 0.01f) d = std::ceil(100 * d) / 100;
    else if (d >= 0.001f) d = std::ceil(1000 * d) / 1000;
    else if (d >= 0.0001f) d = std::ceil(10000 * d) / 10000;
    else if (d == 0) d = 1;
    return d;
}

int CONT_set_cont_ext(GRD_report *grid)
{
    st.spread_num = 0;
    if (explicit_levels()) {
        st.conlo = st.cont_value[0];
        st.cbase = st.base != MISSING ? st.base : st.conlo;
        st.levels_state = 1;
        return 0;
    }
    if (st.grid_max == MISSING && grid) {
        float max = MISSING, min = MISSING;
        GRD_maxmin(grid, &max, &min);
        st.grid_max = max;
        st.grid_min = min;
    }
    if (st.grid_max == MISSING) {
        /* none to draw: the previous plot's levels must not stand for this one's */
        st.conlo = st.conhi = MISSING;
        st.num_cont = 0;
        st.levels_state = -1;
        MESS_print(M_warn, "CONT_set_cont_ext: No data to contour\n");
        return -1;
    }
    if (st.intrvl == MISSING) resource_number("CONT_set_cont_ext", "con_interval", &st.intrvl);
    if (st.intrvl == MISSING && st.cont_type != PLOT_gvalue) st.intrvl = 0;
    if (st.intrvl == MISSING) {
        /* printed values need no levels */
        st.cbase = st.base;
        st.levels_state = 1;
        return 0;
    }
    if (st.intrvl <= 0) st.intrvl = automatic_interval(st.grid_max, st.grid_min);
    Lattice lat;
    int ok = lattice(st.grid_max, st.grid_min, st.base, st.intrvl, &lat);
    if (ok == LAT_MANY) {
        /* an interval so small that a cell would walk its levels for ever */
        float autom = automatic_interval(st.grid_max, st.grid_min);
        MESS_print(M_warn, "CONT_set_cont_ext: interval %g gives more than %d levels: interval %g taken\n",
                   static_cast<double>(st.intrvl), MAX_CELL_LEVELS, static_cast<double>(autom));
        st.intrvl = autom;
        ok = lattice(st.grid_max, st.grid_min, st.base, st.intrvl, &lat);
    }
    if (ok != LAT_OK) {
        st.conlo = st.conhi = MISSING;
        st.num_cont = 0;
        st.levels_state = -1;
        MESS_print(M_warn, "CONT_set_cont_ext: No usable levels from %g to %g (base %g, interval %g)\n",
                   static_cast<double>(st.grid_min), static_cast<double>(st.grid_max),
                   static_cast<double>(st.base), static_cast<double>(st.intrvl));
        return -1;
    }
    st.conlo = lat.conlo;
    st.conhi = lat.conhi;
    st.num_cont = lat.num;
    st.cbase = st.base != MISSING ? st.base : st.conlo;
    /* Cycling the colours again painted a warm band in a cold band's
     * colour: more bands than colours share them in order instead. */
    if (st.color_num >= 1 && lat.num > st.color_num) {
        st.spread_num = lat.num;
        st.spread_lo = lat.conlo;
    }
    st.levels_state = 1;
    return 0;
}

int CONT_get_fill_attrib_ind(int ind, Gattribs *attrib)
{
    if (!attrib) return -1;
    if (ind < 0 || ind > MAX_LEVELS) {
        *attrib = new_entry();
        return -1;
    }
    *attrib = st.fill_attrib[ind];
    return 0;
}

int CONT_get_fill_attrib(float value, Gattribs *attrib)
{
    if (!attrib) return 0;
    Gattribs none = new_entry();
    none.color = CLR_none;
    if (!present(value) || (st.min_cut != MISSING && value < st.min_cut) ||
        (st.max_cut != MISSING && value > st.max_cut)) {
        *attrib = none;
        return 0;
    }
    if (st.cbase == MISSING) st.cbase = st.base;
    if (explicit_levels()) {
        int n = std::clamp(st.num_cont, 1, MAX_LEVELS);
        if (value < st.cont_value[0]) {
            *attrib = none;
            return 0;
        }
        int k = n - 1;
        for (int i = 0; i < n - 1; i++)
            if (st.cont_value[i] <= value && value < st.cont_value[i + 1]) {
                k = i;
                break;
            }
        *attrib = st.fill_attrib[k];
        return 0;
    }
    /* an interval of 0 (con_interval=0 in station plots) or none at all
     * gives no band: the bundle stays unset */
    if (!(st.intrvl > 0) || !std::isfinite(st.intrvl) || st.color_num < 1) {
        *attrib = new_entry();
        return 0;
    }
    *attrib = st.fill_attrib[band_of(value, st.cbase, st.intrvl)];
    return 0;
}

/* ---- Band colours ---- */

int CONT_fill_attrib_init(Gattribs *attrib)
{
    if (!attrib) return 0;
    int color = attrib->color;
    ATTRIB_init(attrib);
    attrib->color = color;
    return 0;
}

int CONT_decode_fill_color(const char *str)
{
    if (!str) return 0;
    const std::string why = decode_item(str);
    if (!why.empty()) MESS_print(M_warn, "CONT_decode_fill_color: %s\n", why.c_str());
    return 0;
}

int CONT_set_fill_colors(const char *string, int flag)
{
    if (st.color_fill_set) return 0;
    std::string text = string ? string : "";
    /* where a refused item came from: the resource, or the format whose
     * "cof=" item this is */
    std::string note = format_note;
    if (flag == 0) {
        const char *res = RES_get("color_fill");
        if (res && res[0] && stricmp(res, "miss") != 0 && strnicmp(res, "def", 3) != 0) {
            text = res;
            note = RES_origin_note("color_fill");
        }
    }
    st.color_fill_set = 1;
    num_items = 0;
    items_cut = false;
    if (text.empty()) {
        default_colors();
        return 0;
    }
    int argc = 0;
    char **argv = nullptr;
    parse_string(text.c_str(), ',', &argc, &argv);
    if (argc == 1 && !std::strchr(argv[0], '-')) {
        /* one word: a contour-level file */
        std::string name = argv[0];
        free_parsed_array(argc, argv);
        bool had = st.color_num >= 1;
        /* the levels of the file are stored over the previous ones */
        Gattribs saved_attr[MAX_LEVELS + 1];
        float saved_value[MAX_LEVELS + 1];
        std::copy(st.fill_attrib, st.fill_attrib + MAX_LEVELS + 1, saved_attr);
        std::copy(st.cont_value, st.cont_value + MAX_LEVELS + 1, saved_value);
        if (read_level_file(name.c_str())) {
            finish_list(num_items);
        } else if (!had) {
            /* no earlier choice to keep: the colour cycle must not stay empty */
            default_colors();
        } else {
            std::copy(saved_attr, saved_attr + MAX_LEVELS + 1, st.fill_attrib);
            std::copy(saved_value, saved_value + MAX_LEVELS + 1, st.cont_value);
        }
        return 0;
    }
    for (int i = 0; i < argc && !items_cut; i++) {
        const std::string why = decode_item(argv[i]);
        if (!why.empty())
            MESS_print(M_warn, "CONT_set_fill_colors: %s in colour list %s%s\n", why.c_str(), shown_word(text).c_str(),
                       note.c_str());
    }
    free_parsed_array(argc, argv);
    finish_list(num_items);
    return 0;
}

/* ---- Plot parameters, formats and prompts ---- */

int CONT_param_decode(void)
{
    int argc = 0;
    char **argv = nullptr;
    if (RES_getvals("plot_param", &argc, &argv) <= 0) return 0;
    for (int i = 0; i < argc; i++)
        for (const ParamWord &p : param_words)
            if (row_matches(p, argv[i])) {
                p.act(argv[i]);
                break;
            }
    free_parsed_array(argc, argv);
    return 0;
}

int CONT_format_decode_type(const char *format)
{
    return format_decode(format, "");
}

int cont::format_decode(const char *format, const std::string &note)
{
    if (!format) return 0;
    int argc = 0;
    char **argv = nullptr;
    parse_string(format, ':', &argc, &argv);
    int type = MISSING;
    format_note = note;
    for (int i = 0; i < argc; i++)
        for (const FormatItem &f : format_items)
            if (row_matches(f, argv[i])) {
                f.act(argv[i], &type);
                break;
            }
    format_note.clear();
    free_parsed_array(argc, argv);
    if (type != MISSING) CONT_set_type(type);
    return 0;
}

int CONT_format_decode_attrib(Gattribs *attr)
{
    if (!attr) return 0;
    int argc = 0;
    char **argv = nullptr;
    parse_string(st.format, ':', &argc, &argv);
    for (int i = 0; i < argc; i++) {
        const char *item = argv[i];
        const char *v = item + 3;
        if (std::strlen(item) < 3) continue;
        if (!strnicmp(item, "co=", 3)) attr->color = CLR_get_ind(v);
        /* asked at every band and label pass: a value that is not a
         * whole number leaves the member as it was, quietly */
        else if (!strnicmp(item, "wi=", 3)) {
            float w;
            if (whole_number(v, &w)) attr->width = w;
        } else if (!strnicmp(item, "st=", 3)) {
            int style = 0;
            if (read_ints(v, ':', &style, 1) == 1) attr->style = style;
        } else if (!strnicmp(item, "fp=", 3)) attr->fill_pat = ATTR_parse_fill_pat(v);
    }
    free_parsed_array(argc, argv);
    return 0;
}

float CONT_prompt_intrvl(void)
{
    float value = 0;
    if (!resource_number("CONT_prompt_intrvl", "con_interval", &value) && !RES_get("con_interval") &&
        !FLAG_batch())
        value = ZEM_promptf("Enter the contour interval: ");
    if (value < 0) value = 0;
    CONT_set_intrvl(value);
    return value;
}

int CONT_prompt_type(void)
{
    int type = st.cont_type;
    if (type == MISSING) {
        int flag = FLAG_get(FL_plot_type);
        if (flag > 0) {
            type = flag;
            if (flag == PLOT_dln) type = PLOT_lcont, st.dash = 1;
            if (flag == PLOT_ndln) type = PLOT_lcont, st.dash = -1;
        } else if (FLAG_batch()) {
            type = PLOT_fcont;
        } else {
            struct Answer { const char *word; int type, dash; };
            static const Answer answers[] = {
                {"none", PLOT_none, 0},    {"value", PLOT_gvalue, 0}, {"gvalue", PLOT_gvalue, 0},
                {"cf", PLOT_fcont, 0},     {"lcf", PLOT_bcont, 0},    {"ln", PLOT_lcont, 0},
                {"dln", PLOT_lcont, 1},    {"ndln", PLOT_lcont, -1},
            };
            char word[10] = "";
            ZEM_prompts("Color fill (C) or Line (L) contours: ", word, sizeof(word));
            type = (word[0] && std::strchr("cCyY", word[0])) ? PLOT_fcont : PLOT_lcont;
            for (const Answer &a : answers)
                if (!stricmp(word, a.word)) {
                    type = a.type;
                    if (a.dash) st.dash = a.dash;
                    break;
                }
        }
    }
    CONT_set_type(type);
    return st.cont_type;
}
