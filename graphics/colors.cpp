/* colors.cpp - the named colour table and the attribute strings: colour
 * words to colour indices, colour-table files ("zem.clr"), the line-style,
 * fill-pattern and marker words, and ':'-separated attribute strings that
 * fill a Gattribs bundle.  Owns the RGB records; state: the table, its
 * entry count and its fill-colour count. */
#include "core_int.h"
#include "vezere.h"
#include "zem.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int LINE_LEN = 100;          /* the longest line of a table */
constexpr int KEPT_ENTRIES = 16;       /* entries that keep their names over a re-read */

RGB colors[CLR_MAX] = {};              /* the table, indices 0-255 */
int num_colors = 0;                    /* entries in use */
int num_fill = 0;                      /* leading entries used as fill colours */

/* Words with fixed numbers. */
struct Word { const char *word; int value; };

const Word printer_words[] = {
    {"pblk", CLR_pblk}, {"pbblk", CLR_pbblk}, {"ptblk", CLR_ptblk},
    {"pwht", CLR_pwht}, {"pbwht", CLR_pbwht}, {"ptwht", CLR_ptwht},
    {"pgry", CLR_pgry}, {"pbgry", CLR_pbgry}, {"ptgry", CLR_ptgry},
};

const Word style_words[] = {
    {"sol", 1}, {"dsh", 2}, {"lsdsh", 3}, {"llsdsh", 4}, {"dot", 5},
};

const Word fill_words[] = {
    {"sol", 0}, {"st", 1},  {"ost", 2}, {"rst", 3}, {"lst", 4},
    {"vln", 5}, {"||", 5},  {"dlr", 6}, {"\\\\", 6}, {"drl", 7},
    {"//", 7},  {"hln", 8}, {"--", 8},  {"hat", 9}, {"XX", 9},
    {"clr", 10}, {"0%", 10}, {"1%", 11}, {"2%", 12}, {"3%", 13},
    {"4%", 14}, {"5%", 15}, {"6%", 16}, {"7%", 17}, {"8%", 18},
    {"9%", 19},
};

/* Marker words match as prefixes of the text, in this order. */
const Word marker_words[] = {
    {"pnt", 1},  {".", 1},      {"plus", 2}, {"+", 2}, {"star", 3},
    {"*", 3},    {"crcl", 4},   {"circle", 4}, {"o", 4}, {"x", 5},
    {"sqr", 6},  {"square", 6}, {"#", 6},    {"tri", 7}, {"^", 7},
    {"itri", 9}, {"v", 9},      {"dot", 8},
};

/* The leading integer of a text (optional sign, digits), 0 when there is
 * none; values past the int range saturate. */
int lead_int(const char *s)
{
    if (!s) return 0;
    while (*s == ' ') s++;
    long long v = 0;
    bool neg = false;
    if (*s == '-' || *s == '+') neg = *s++ == '-';
    for (; std::isdigit(static_cast<unsigned char>(*s)); s++) {
        v = v * 10 + (*s - '0');
        if (v > INT_MAX) return neg ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(neg ? -v : v);
}

/* A decimal value; false for a non-finite one (the member stays as it
 * was); text that is no number reads as 0. */
bool decimal(const char *s, float *out)
{
    float v = std::strtof(s, nullptr);
    if (!std::isfinite(v)) return false;
    *out = v;
    return true;
}

int match_whole(const Word *table, size_t n, const char *str)
{
    if (!str) return 0;
    for (size_t i = 0; i < n; i++)
        if (!stricmp(table[i].word, str)) return table[i].value;
    return lead_int(str);
}

float clamp01(float v)
{
    if (!(v > 0)) return 0;
    return v > 1 ? 1 : v;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/* "#rrggbb" in hexadecimal; false when a digit is not hexadecimal. */
bool parse_hex(const char *s, float rgb[3])
{
    if (std::strlen(s) != 7 || s[0] != '#') return false;
    for (int c = 0; c < 3; c++) {
        int hi = hex_digit(s[1 + 2 * c]), lo = hex_digit(s[2 + 2 * c]);
        if (hi < 0 || lo < 0) return false;
        rgb[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return true;
}

/* "#rrrgggbbb" in decimal; false for other digits or a component above 255. */
bool parse_dec(const char *s, float rgb[3])
{
    if (std::strlen(s) != 10 || s[0] != '#') return false;
    for (int c = 0; c < 3; c++) {
        int v = 0;
        for (int d = 0; d < 3; d++) {
            char ch = s[1 + 3 * c + d];
            if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
            v = v * 10 + (ch - '0');
        }
        if (v > 255) return false;
        rgb[c] = static_cast<float>(v) / 255.0f;
    }
    return true;
}

void set_entry(int ind, const char *name, float r, float g, float b)
{
    strntcpy(colors[ind].name, name, CLR_NAME_LEN - 1);
    colors[ind].red = clamp01(r);
    colors[ind].grn = clamp01(g);
    colors[ind].blu = clamp01(b);
}

/* One defining line at index *index of the file (base added); the index
 * advances past the line, or the line is skipped when its own number is
 * negative or past the table.  A line of either form with a number that
 * is not one, a colour word that is not one, or fields too few or too
 * many for either form is damage: named, it takes its place and defines
 * nothing.  A name alone (or nothing) is a black entry, as the format
 * allows. */
void define_line(TextSource &t, int base, int *index)
{
    const std::vector<std::string_view> w = text_fields(t.line, SIZE_MAX, nullptr);
    size_t first = 0;
    int ind = *index;
    int n = 0;
    if (w.size() >= 2 && token_int(w[0], &n)) {
        /* a number before the table or past its end names no entry */
        if (n < 0 || n > CLR_MAX - 1 - base) return;
        ind = n;
        first = 1;
    }
    const size_t rest = w.size() - first;
    float rgb[3] = {0, 0, 0};
    bool defined = true;
    if (rest == 4) {
        for (int c = 0; c < 3 && defined; c++) defined = text_float(t, w[first + 1 + c], &rgb[c]);
    } else if (rest == 2) {
        defined = parse_hex(std::string(w[first + 1]).c_str(), rgb);
        if (!defined) text_damaged(t, "Not a colour: " + quoted_word(w[first + 1]));
    } else if (rest > 1) {
        defined = false;
        text_damaged(t, "Line of " + std::to_string(w.size()) + " fields, not " + std::to_string(first + 2) +
                            " or " + std::to_string(first + 4));
    } else {
        /* neither form: the line's first word names a black entry */
        ind = *index;
        first = 0;
    }
    if (defined) set_entry(base + ind, w.empty() ? "" : std::string(w[first]).c_str(), rgb[0], rgb[1], rgb[2]);
    *index = ind + 1;
}

/* Reads one table file from base; the highest position reached is kept
 * in *highest.  False when the file cannot be opened, or when it holds
 * no colour line (none but comments, END and blank lines): such a file
 * is named, and changes nothing, as one that is not there. */
bool read_file(const char *name, int base, bool first_file, int *highest, int *end_index)
{
    char path[FILE_NAME_LEN];
    FILE_add_path(RES_get("file_path"), name, path);
    FilePtr f(FILE_open(path, "r"));
    if (!f) return false;
    TextSource t;
    text_open(t, f.get(), path, "CLR_read_table", LINE_LEN);
    const int highest_before = *highest;
    const std::vector<RGB> before(colors, colors + CLR_MAX);
    bool any = false;   /* a colour line or a damaged line met */
    int index = 0;
    for (int got; (got = text_line(t)) != 0;) {
        any = any || got < 0;
        int pos = base + index;
        if (pos > CLR_MAX - 1) continue;
        if (pos > *highest) *highest = pos;
        /* a damaged line, named, still takes its place: the lines after
         * it keep theirs */
        if (got < 0) {
            index++;
            continue;
        }
        std::string_view line = t.line;
        line.remove_suffix(line.size() - (line.find_last_not_of(" \t") + 1));
        if (!line.empty() && line[0] == '#') continue;
        if (line.size() == 3 && !strnicmp(line.data(), "END", 3)) {
            if (first_file) *end_index = index;
            continue;
        }
        any = any || !line.empty();
        define_line(t, base, &index);
    }
    if (!any) {
        input_damaged(t.func.c_str(), t.name.c_str(), 0, "No entries in the table");
        *highest = highest_before;
        std::copy(before.begin(), before.end(), colors);   /* its blank lines defined nothing */
    }
    return any;
}

int nearest_entry(float r, float g, float b)
{
    int best = 0;
    float dist = -1;
    for (int i = 0; i < num_colors; i++) {
        float d = std::fabs(r - colors[i].red) + std::fabs(g - colors[i].grn) + std::fabs(b - colors[i].blu);
        if (dist < 0 || d < dist) {
            dist = d;
            best = i;
        }
    }
    return best;
}

} // namespace

int CLR_read_table(const char *filename)
{
    const char *res = RES_get("color_table");
    const char *list = filename;
    bool from_resource = false;
    if (!list || !list[0]) {
        from_resource = res != nullptr;
        list = (res && res[0]) ? res : "zem.clr";
    }
    int argc = 0;
    char **argv = nullptr;
    parse_string(list, ',', &argc, &argv);
    for (int i = KEPT_ENTRIES; i < CLR_MAX; i++) colors[i].name[0] = '\0';
    int base = 0, highest = 0;
    for (int i = 0; i < argc; i++) {
        int end_index = -1;
        if (!read_file(argv[i], base, i == 0, &highest, &end_index)) continue;
        num_colors = highest + 1;
        base = num_colors;
        if (i == 0 && from_resource) num_fill = end_index >= 0 ? end_index : highest;
    }
    free_parsed_array(argc, argv);
    return 0;
}

int CLR_add(const char *name, float red, float grn, float blu)
{
    /* A full table answers with its nearest entry instead of growing. */
    if (num_colors >= CLR_MAX) return nearest_entry(clamp01(red), clamp01(grn), clamp01(blu));
    int ind = num_colors++;
    set_entry(ind, name ? name : "", red, grn, blu);
    GPH_set_color(ind, colors[ind].red, colors[ind].grn, colors[ind].blu);
    return ind;
}

int CLR_clear_table()
{
    num_colors = 0;
    return 0;
}

int CLR_get_num() { return num_colors; }
int CLR_get_num_fill() { return num_fill; }

int CLR_get_ind(const char *name)
{
    if (!name || !name[0]) return CLR_none;
    if (!stricmp(name, "end")) return CLR_end;
    if (!stricmp(name, "none") || !stricmp(name, "off") || !stricmp(name, "back")) return CLR_none;
    for (const Word &w : printer_words)
        if (!stricmp(w.word, name)) return w.value;
    for (int i = 0; i < num_colors; i++)
        if (colors[i].name[0] && !stricmp(colors[i].name, name)) return i;
    if (name[0] == '#') {
        float rgb[3];
        if (parse_hex(name, rgb) || parse_dec(name, rgb)) return CLR_add(name, rgb[0], rgb[1], rgb[2]);
        return CLR_none;
    }
    if (std::isdigit(static_cast<unsigned char>(name[0]))) return lead_int(name);
    return CLR_none;
}

const char *CLR_get_name(int ind)
{
    if (num_colors == 0 || ind < 0) return "";
    if (ind >= num_colors) ind = num_colors - 1;
    return colors[ind].name;
}

int CLR_get_rgb(int ind, float *red, float *grn, float *blu)
{
    if (num_colors == 0 || ind < 0) {
        *red = *grn = *blu = 0;
        return 0;
    }
    if (ind >= num_colors) ind = num_colors - 1;
    *red = colors[ind].red;
    *grn = colors[ind].grn;
    *blu = colors[ind].blu;
    return 0;
}

int ATTR_parse_style(const char *str)
{
    return match_whole(style_words, sizeof(style_words) / sizeof(style_words[0]), str);
}

int ATTR_parse_fill_pat(const char *str)
{
    return match_whole(fill_words, sizeof(fill_words) / sizeof(fill_words[0]), str);
}

int ATTR_parse_marker(const char *str)
{
    if (!str) return 0;
    for (const Word &w : marker_words)
        if (!strnicmp(str, w.word, static_cast<int>(std::strlen(w.word)))) return w.value;
    return lead_int(str);
}

int ATTRIB_init(Gattribs *attrib)
{
    attrib->color = MISSING;
    attrib->width = MISSING;
    attrib->height = MISSING;
    attrib->expan = MISSING;
    attrib->style = MISSING;
    attrib->fill_pat = MISSING;
    attrib->font = MISSING;
    return 0;
}

int ATTRIB_update(Gattribs *attr1, const Gattribs *attr2)
{
    if (!attr1 || !attr2) return 0;
    if (attr2->color != MISSING) attr1->color = attr2->color;
    if (attr2->width != MISSING) attr1->width = attr2->width;
    if (attr2->height != MISSING) attr1->height = attr2->height;
    if (attr2->expan != MISSING) attr1->expan = attr2->expan;
    if (attr2->style != MISSING) attr1->style = attr2->style;
    if (attr2->fill_pat != MISSING) attr1->fill_pat = attr2->fill_pat;
    if (attr2->font != MISSING) attr1->font = attr2->font;
    return 0;
}

/* One item other than the leading colour word. */
static void parse_item(const char *item, Gattribs *a)
{
    const char *v = item + 3;
    bool keyed = std::strlen(item) >= 3;
    if (keyed && !strnicmp(item, "co=", 3)) a->color = CLR_get_ind(v);
    else if (keyed && !strnicmp(item, "wi=", 3)) decimal(v, &a->width);
    else if (keyed && !strnicmp(item, "st=", 3)) a->style = ATTR_parse_style(v);
    else if (keyed && !strnicmp(item, "fo=", 3)) a->font = gget_font_index(v);
    else if (keyed && (!strnicmp(item, "fi=", 3) || !strnicmp(item, "fp=", 3))) a->fill_pat = ATTR_parse_fill_pat(v);
    else if (keyed && (!strnicmp(item, "sc=", 3) || !strnicmp(item, "hi=", 3))) decimal(v, &a->height);
    else if (keyed && !strnicmp(item, "te=", 3)) decimal(v, &a->expan);
    else {
        v = item + 1;
        switch (item[0]) {
        case 'w': decimal(v, &a->width); break;
        case 's': a->style = lead_int(v); break;
        case 't': a->font = lead_int(v); break;
        case 'f': a->fill_pat = v[0] == 'M' ? MISSING : lead_int(v); break;
        case 'h': decimal(v, &a->height); break;
        case 'e': decimal(v, &a->expan); break;
        default: break;
        }
    }
}

int ATTRIB_parse(const char *str, Gattribs *attrib)
{
    if (!str || !str[0] || !attrib) return 0;
    std::string s(str);
    size_t start = 0;
    for (int n = 0;; n++) {
        size_t end = s.find(':', start);
        std::string item = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!item.empty()) {
            if (n == 0 && item.find('=') == std::string::npos)
                attrib->color = CLR_get_ind(item.c_str());
            else
                parse_item(item.c_str(), attrib);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return 0;
}

int ATTRIB_get(const char *resrc, const char *def, Gattribs *attrib)
{
    ATTRIB_parse(def, attrib);
    const char *val = resrc ? RES_get(resrc) : nullptr;
    if (!val) return 0;
    ATTRIB_parse(val, attrib);
    return 1;
}

int ATTRIB_print(const Gattribs *a)
{
    MESS_print(M_print, "Color: %d\n", a->color);
    MESS_print(M_print, "Style: %d\n", a->style);
    MESS_print(M_print, "Height: %5.2f\n", a->height);
    MESS_print(M_print, "Width: %5.2f\n", a->width);
    MESS_print(M_print, "Expansion: %5.2f\n", a->expan);
    MESS_print(M_print, "Fill: %d\n", a->fill_pat);
    MESS_print(M_print, "Font: %d\n", a->font);
    return 0;
}
