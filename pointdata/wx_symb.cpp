/* wx_symb.cpp - weather symbols and sky cover: named symbols drawn from a
 * symbol file ("wx.smb" by default) of point groups in a unit box, and
 * the station circle filled by its sky cover.  State: the open symbol
 * file and its name, and the index of its symbols (name and the file
 * position of the first group), built on the first symbol drawn after
 * each opening. */
#include "zemraw.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int MAX_GROUP = 20;          /* points of one group */
constexpr size_t WORD_MAX = 80;        /* characters of a word kept; the rest is skipped */
constexpr const char *DEFAULT_FILE = "wx.smb";

struct Symbol {
    std::string name;
    long pos;                          /* file position after the name */
};

FilePtr sym_file;                      /* the open symbol file, or null */
std::string sym_name;                  /* its name as given */
bool indexed = false;                  /* its index is built */
std::vector<Symbol> symbols;

/* The next blank-separated word, at most WORD_MAX characters kept; false
 * at the end of the file. */
bool next_word(FILE *fp, std::string *word)
{
    word->clear();
    int c;
    do c = std::getc(fp);
    while (c != EOF && std::isspace(c));
    if (c == EOF) return false;
    while (c != EOF && !std::isspace(c)) {
        if (word->size() < WORD_MAX) *word += static_cast<char>(c);
        c = std::getc(fp);
    }
    return true;
}

/* A word "x,y" of two finite numbers. */
bool point_word(const std::string &w, Gpt *p)
{
    const char *s = w.c_str();
    char *end = nullptr;
    const double x = std::strtod(s, &end);
    if (end == s || *end != ',') return false;
    const char *s2 = end + 1;
    const double y = std::strtod(s2, &end);
    if (end == s2 || *end || !std::isfinite(x) || !std::isfinite(y)) return false;
    p->x = static_cast<float>(x);
    p->y = static_cast<float>(y);
    return true;
}

/* Skips to the next '$' and the blanks after it. */
void skip_symbol(FILE *fp)
{
    int c;
    while ((c = std::getc(fp)) != EOF && c != '$') {}
    while ((c = std::getc(fp)) != EOF && std::isspace(c)) {}
    if (c != EOF) std::ungetc(c, fp);
}

void build_index()
{
    symbols.clear();
    indexed = true;
    FILE *fp = sym_file.get();
    std::rewind(fp);
    bool cut = false;
    std::string w;
    while (symbols.size() < static_cast<size_t>(WX_MAX_SYMBOLS) && next_word(fp, &w)) {
        if (w.size() > static_cast<size_t>(WX_NAME_LEN)) {
            w.resize(static_cast<size_t>(WX_NAME_LEN));
            cut = true;
        }
        symbols.push_back({w, std::ftell(fp)});
        skip_symbol(fp);
    }
    if (cut) MESS_print(M_warn, "WX_symb: Symbol names of %s cut to %d characters\n", sym_name.c_str(), WX_NAME_LEN);
}

void draw_group(std::vector<Gpt> &pts, bool fill)
{
    if (fill) {
        gset_fill_int_style(GSOLID);
        gfill_area(static_cast<Gint>(pts.size()), pts.data());
    } else {
        gpolyline(static_cast<Gint>(pts.size()), pts.data());
    }
}

/* A sector of the circle between two angles (degrees), through the
 * centre or closed by its chord: its ends and the circle's 30-degree
 * corners between them, so that a fill keeps within the circle's
 * outline. */
std::vector<Gpt> arc_points(float xc, float yc, float rad, int from, int to, bool centre)
{
    std::vector<Gpt> pts;
    auto at = [&](int a) {
        const double r = a * DEG_TO_RAD;
        pts.push_back({xc + rad * static_cast<float>(std::cos(r)), yc + rad * static_cast<float>(std::sin(r))});
    };
    if (centre) pts.push_back({xc, yc});
    at(from);
    for (int a = (from / 30 + 1) * 30; a < to; a += 30)
        if (a > from) at(a);
    at(to);
    pts.push_back(pts.front());
    return pts;
}

void segment(float x1, float y1, float x2, float y2)
{
    Gpt p[2] = {{x1, y1}, {x2, y2}};
    gpolyline(2, p);
}

void fill(const std::vector<Gpt> &pts)
{
    gset_fill_int_style(GSOLID);
    gfill_area(static_cast<Gint>(pts.size()), pts.data());
}

} // namespace

int WX_symb_file(const char *file)
{
    const char *name = file ? file : DEFAULT_FILE;
    if (sym_file && stricmp(sym_name.c_str(), name) == 0) return -1;
    char path[FILE_NAME_LEN] = "";
    if (std::strlen(name) >= sizeof path) {
        MESS_print(M_warn, "WX_symb_file: File name too long: %.40s...\n", name);
        return -1;
    }
    FILE_add_path(RES_get("file_path"), name, path);
    sym_file.reset();
    sym_name.clear();
    indexed = false;
    symbols.clear();
    FILE *fp = FILE_open(path, "r");
    if (!fp) {
        MESS_print(M_warn, "WX_symb_file: Unable to open file: %s\n", path);
        return -1;
    }
    sym_file.reset(fp);
    sym_name = name;
    return 0;
}

int WX_symb(float x, float y, const char *str, float sz)
{
    if (!sym_file) WX_symb_file(nullptr);
    if (!sym_file || !str || !str[0] || str[0] == ' ') return 0;
    if (!indexed) build_index();
    const Symbol *found = nullptr;
    for (const Symbol &s : symbols)
        if (strnicmp(str, s.name.c_str(), static_cast<int>(s.name.size())) == 0 && !s.name.empty()) {
            found = &s;
            break;
        }
    if (!found) return 0;

    /* the box placed by the text alignment */
    int hor = 0, ver = 0;
    GPH_get_text_align(&hor, &ver);
    if (hor == GRIGHT_HOR) x -= sz;
    else if (hor == GCENTER_HOR) x -= 0.5f * sz;
    if (ver == GTOP_VERT || ver == GCAP_VERT) y -= sz;
    else if (ver == GHALF_VERT) y -= 0.5f * sz;

    FILE *fp = sym_file.get();
    std::fseek(fp, found->pos, SEEK_SET);
    std::string w;
    bool more = next_word(fp, &w);
    std::vector<Gpt> pts;
    while (more) {
        pts.clear();
        Gpt p;
        while (more && pts.size() < static_cast<size_t>(MAX_GROUP) && point_word(w, &p)) {
            pts.push_back({x + p.x * sz, y + p.y * sz});
            more = next_word(fp, &w);
        }
        if (pts.empty()) break;
        /* the word after the points ends the group; '$' also the symbol */
        std::string end = more ? w : "$";
        draw_group(pts, end[0] == 'F');
        if (end[0] == '$') break;
        more = next_word(fp, &w);
    }
    return 1;
}

int WX_cloud(float xc, float yc, float rad, char cover)
{
    const std::vector<Gpt> circle = [&] {
        std::vector<Gpt> c;
        for (int a = 0; a <= 360; a += 30) {
            const double r = a * DEG_TO_RAD;
            c.push_back({xc + rad * static_cast<float>(std::cos(r)), yc + rad * static_cast<float>(std::sin(r))});
        }
        return c;
    }();
    const float d = rad * static_cast<float>(std::sqrt(0.5));
    switch (cover) {
    case '0': case 'C': case 'b': case 'o': case 's': case 'x':
        break;
    case '1': case 'F':
        segment(xc, yc + rad, xc, yc - rad);
        break;
    case '2': case 'S':
        fill(arc_points(xc, yc, rad, 0, 90, true));
        break;
    case '3':
        fill(arc_points(xc, yc, rad, 0, 90, true));
        segment(xc, yc, xc, yc - rad);
        break;
    case '4':
        fill(arc_points(xc, yc, rad, -90, 90, false));
        break;
    case '5':
        fill(arc_points(xc, yc, rad, -90, 90, false));
        segment(xc, yc, xc - rad, yc);
        break;
    case '6': case 'B':
        fill(arc_points(xc, yc, rad, -180, 90, true));
        break;
    case '7':
        fill(arc_points(xc, yc, rad, -75, 75, false));
        fill(arc_points(xc, yc, rad, 105, 255, false));
        break;
    case '8': case 'O':
        fill(circle);
        break;
    case '9': case 'X':
        segment(xc + d, yc + d, xc - d, yc - d);
        segment(xc - d, yc + d, xc + d, yc - d);
        break;
    default: {
        Gpt m[5] = {{xc - 0.7f * rad, yc - 0.7f * rad}, {xc - 0.7f * rad, yc + 0.7f * rad}, {xc, yc},
                    {xc + 0.7f * rad, yc + 0.7f * rad}, {xc + 0.7f * rad, yc - 0.7f * rad}};
        gpolyline(5, m);
        break;
    }
    }
    gpolyline(static_cast<Gint>(circle.size()), circle.data());
    return 0;
}
