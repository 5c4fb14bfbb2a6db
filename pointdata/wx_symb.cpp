/* wx_symb.cpp - weather symbols and sky cover: named symbols drawn from a
 * symbol file ("wx.smb" by default) of point groups in a unit box, and
 * the station circle filled by its sky cover.  State: the open symbol
 * file and its name, and the index of its symbols (each name with its
 * groups of points), read whole on the first symbol drawn after each
 * opening. */
#include "core_int.h"
#include "zemraw.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t MAX_GROUP = 20;       /* points of one group */
/* The longest line of a symbol file: a group of 20 points is about 300
 * characters. */
constexpr size_t LINE_LEN = 1024;
constexpr const char *DEFAULT_FILE = "wx.smb";

struct Group {
    std::vector<Gpt> pts;              /* in units of the symbol size */
    bool fill = false;                 /* ended by a word beginning 'F' */
};

struct Symbol {
    std::string name;
    std::vector<Group> groups;
    bool damaged = false;              /* named as damage: drawn as nothing */
};

FilePtr sym_file;                      /* the open symbol file, or null */
std::string sym_name;                  /* its name as given */
std::string sym_path;                  /* and as opened, for messages */
bool indexed = false;                  /* its index is built */
std::vector<Symbol> symbols;

/* Whether a word was meant as a point: it holds the ',' of one or begins
 * as a number does.  Such a word must be a point, "x,y" of two whole
 * finite numbers: an end word is a word of letters ("L", "F"). */
bool point_like(std::string_view w)
{
    if (w.find(',') != std::string_view::npos) return true;
    if (!w.empty() && (w[0] == '-' || w[0] == '+' || w[0] == '.')) w.remove_prefix(1);
    return !w.empty() && (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '.');
}

/* A word "x,y" of two whole finite numbers. */
bool point_word(std::string_view w, Gpt *p)
{
    const size_t comma = w.find(',');
    return comma != std::string_view::npos && token_float(w.substr(0, comma), &p->x) &&
           token_float(w.substr(comma + 1), &p->y);
}

/* Whether a damaged line held a symbol's end ('$'), so that the word
 * after it is the next symbol's name. */
bool holds_end(const std::string &line)
{
    for (const std::string_view w : text_fields(line, SIZE_MAX, nullptr))
        if (w[0] == '$') return true;
    return false;
}

/* Reads the symbol file whole: up to WX_MAX_SYMBOLS symbols, each a name
 * and its groups up to its '$'.  A symbol with a point that is not one, a
 * group of more than 20 points, an end word without points, a damaged
 * line, or no '$' before the end of the file is named as damage and
 * draws nothing. */
void build_index()
{
    symbols.clear();
    indexed = true;
    FILE *fp = sym_file.get();
    std::rewind(fp);
    TextSource t;
    text_open(t, fp, sym_path.c_str(), "WX_symb", LINE_LEN);
    bool cut = false, in_symbol = false;
    Group group;
    std::string_view w;
    auto damage = [&](const std::string &what) {
        if (!symbols.back().damaged) text_damaged(t, what);
        symbols.back().damaged = true;
    };
    for (int got; (got = text_word(t, &w)) != 0;) {
        if (got < 0) {
            /* the symbol the line is part of is lost; a '$' on it ends it */
            if (in_symbol) symbols.back().damaged = true;
            if (holds_end(t.line)) {
                in_symbol = false;
                if (symbols.size() >= static_cast<size_t>(WX_MAX_SYMBOLS)) break;
            } else if (!in_symbol) {
                symbols.push_back({"", {}, true});
                in_symbol = true;
            }
            group = Group{};
            continue;
        }
        if (!in_symbol) {
            if (symbols.size() >= static_cast<size_t>(WX_MAX_SYMBOLS)) break;
            std::string name(w);
            if (name.size() > static_cast<size_t>(WX_NAME_LEN)) {
                name.resize(static_cast<size_t>(WX_NAME_LEN));
                cut = true;
            }
            symbols.push_back({name, {}, false});
            in_symbol = true;
            group = Group{};
            continue;
        }
        Symbol &sym = symbols.back();
        Gpt p{};
        if (w[0] == '$') {
            /* the '$' also ends the last group, drawn as a polyline */
            if (!group.pts.empty()) sym.groups.push_back(group);
            in_symbol = false;
        } else if (sym.damaged) {
            /* passed over up to the next '$' */
        } else if (point_like(w)) {
            if (!point_word(w, &p)) damage("Not a point: " + quoted_word(w));
            else if (group.pts.size() >= MAX_GROUP) damage("More than 20 points in a group");
            else group.pts.push_back(p);
        } else if (group.pts.empty()) {
            damage("End word without points: " + quoted_word(w));
        } else {
            group.fill = w[0] == 'F';
            sym.groups.push_back(group);
            group = Group{};
        }
    }
    if (in_symbol && !symbols.back().damaged) {
        text_damaged(t, "File ends inside symbol " + shown_word(symbols.back().name));
        symbols.back().damaged = true;
    }
    if (cut)
        MESS_print(M_warn, "WX_symb: Symbol names of %s cut to %d characters\n", FILE_shown_name(sym_name.c_str()).c_str(),
                   WX_NAME_LEN);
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
        MESS_print(M_warn, "WX_symb_file: File name too long: %s\n", shown_word(name).c_str());
        return -1;
    }
    FILE_add_path(RES_get("file_path"), name, path);
    sym_file.reset();
    sym_name.clear();
    sym_path.clear();
    indexed = false;
    symbols.clear();
    FILE *fp = FILE_open(path, "r");
    if (!fp) {
        MESS_print(M_warn, "WX_symb_file: Unable to open file: %s\n", FILE_shown_name(path).c_str());
        return -1;
    }
    sym_file.reset(fp);
    sym_name = name;
    sym_path = path;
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

    if (found->damaged) return 0;
    for (const Group &g : found->groups) {
        std::vector<Gpt> pts;
        for (const Gpt &p : g.pts) pts.push_back({x + p.x * sz, y + p.y * sz});
        draw_group(pts, g.fill);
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
