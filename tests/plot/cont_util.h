// Helpers of the contour tests: grids made in memory (values given from
// the south-west, as x = i, y = j are drawn), a text-metafile workstation
// and the records it wrote (polylines, fills and texts with the
// transform and colours in force), and polygon geometry; the real data
// of python-grib-doc read as the library reads it and plotted by the
// helper programs.
#ifndef ZEM_CONT_UTIL_H
#define ZEM_CONT_UTIL_H

#include "testutil.h"
#include "vezere.h"
#include "zem.h"
#include "zemgrd.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <string>
#include <vector>

namespace conttest {

constexpr float M = MISSING;

// A grid record that owns its values.  Values are listed row by row from
// the southern row up; the record stores the northern row first.
struct Grid {
    GRD_report rep{};
    std::vector<float> values;

    Grid(int nx, int ny, const std::vector<float> &south_first, int proj = PROJ_latlon)
        : values(static_cast<size_t>(nx) * ny, M)
    {
        GRD_init(&rep);
        DOM_init(&rep.domain);
        rep.domain.proj = proj;
        rep.domain.clat = 0;
        rep.domain.clon = 0;
        rep.domain.dx = rep.domain.dy = 1;
        rep.domain.nx = nx;
        rep.domain.ny = ny;
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++)
                if (static_cast<size_t>(j * nx + i) < south_first.size())
                    values[static_cast<size_t>((ny - 1 - j) * nx + i)] = south_first[static_cast<size_t>(j * nx + i)];
        rep.grid = values.data();
    }
    Grid(const Grid &) = delete;
    Grid &operator=(const Grid &) = delete;
    GRD_report *get() { return &rep; }
    float at(int i, int j) const { return values[static_cast<size_t>((rep.domain.ny - 1 - j) * rep.domain.nx + i)]; }
};

// One drawing record of the text metafile.
struct Rec {
    char kind;                 // 'L' polyline, 'F' fill area or set, 'T' text
    int tran;                  // transform in force
    int color;                 // line colour (L), fill colour (F) or text colour (T)
    int line_type;
    std::vector<Gpt> pts;
    std::string text;
    std::vector<int> rings;    // a fill area set's ring sizes (empty: one polygon)
};

inline std::vector<Gpt> read_points(std::istringstream &in, int n)
{
    std::vector<Gpt> pts;
    for (int k = 0; k < n; k++) {
        std::string tok;
        in >> tok;
        Gpt p = {0, 0};
        std::sscanf(tok.c_str(), "%f,%f", &p.x, &p.y);
        pts.push_back(p);
    }
    return pts;
}

// The drawing records of a text metafile.
inline std::vector<Rec> read_meta(const std::string &path)
{
    std::istringstream in(zemtest::read_file(path));
    std::vector<Rec> out;
    int tran = 0, pl_clr = 1, fa_clr = 1, te_clr = 1, pl_type = 1;
    std::string key;
    while (in >> key) {
        if (key == "PL" || key == "FA" || key == "PM") {
            int n = 0;
            in >> n;
            std::vector<Gpt> pts = read_points(in, n);
            if (key == "PL") out.push_back({'L', tran, pl_clr, pl_type, pts, "", {}});
            if (key == "FA") out.push_back({'F', tran, fa_clr, 0, pts, "", {}});
        } else if (key == "FS") {
            int rings = 0;
            in >> rings;
            Rec r = {'F', tran, fa_clr, 0, {}, "", {}};
            for (int k = 0; k < rings; k++) {
                int n = 0;
                in >> n;
                std::vector<Gpt> pts = read_points(in, n);
                r.rings.push_back(n);
                r.pts.insert(r.pts.end(), pts.begin(), pts.end());
            }
            out.push_back(r);
        } else if (key == "TE") {
            std::string pos, text;
            in >> pos;
            in.get();
            std::getline(in, text);
            Gpt p = {0, 0};
            std::sscanf(pos.c_str(), "%f,%f", &p.x, &p.y);
            out.push_back({'T', tran, te_clr, 0, {p}, text, {}});
        } else if (key == "TR") {
            in >> tran;
        } else if (key == "PL_CLR") {
            in >> pl_clr;
        } else if (key == "FA_CLR") {
            in >> fa_clr;
        } else if (key == "TE_CLR") {
            in >> te_clr;
        } else if (key == "PL_TYPE") {
            in >> pl_type;
        } else {
            std::string rest;
            std::getline(in, rest);
        }
    }
    return out;
}

inline std::vector<Rec> of_kind(const std::vector<Rec> &all, char kind, int tran = -1)
{
    std::vector<Rec> out;
    for (const Rec &r : all)
        if (r.kind == kind && (tran < 0 || r.tran == tran)) out.push_back(r);
    return out;
}

inline std::vector<std::string> texts(const std::vector<Rec> &all, int tran = -1)
{
    std::vector<std::string> out;
    for (const Rec &r : of_kind(all, 'T', tran)) out.push_back(r.text);
    return out;
}

// Opens the kernel on a text metafile in a scratch directory, with the
// shipped colour table and fonts, and the grid's domain current (its own
// index space is then drawn in transform 3).
class MetaPlot {
public:
    explicit MetaPlot(const Domain *dom = nullptr, const std::string &name = "cont.meta") : path_(name)
    {
        zemtest::enter_scratch_dir();
        RES_put("file_path", zemtest::data_path("").c_str());
        CLR_read_table(nullptr);
        gopen_gks(nullptr, 0);
        char conn[G_CONN_LEN];
        std::snprintf(conn, sizeof(conn), "%s", name.c_str());
        ok_ = gopen_ws(1, conn, META) == 0;
        FLAG_resetplot(1);
        PLT_text_clear();   // a drawing of its own, as PLT_open begins one
        if (dom) {
            Domain d = *dom;
            MAP_setup(&d);
        }
    }
    bool ok() const { return ok_; }
    // Closes the workstation and reads what was written.
    std::vector<Rec> records()
    {
        if (ok_) {
            gclose_ws(1);
            gclose_gks();
            ok_ = false;
        }
        return read_meta(path_);
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
    bool ok_ = false;
};

// Signed area of a polygon (the closing point repeated or not).
inline double area(const std::vector<Gpt> &p)
{
    double a = 0;
    for (size_t k = 0; k + 1 < p.size(); k++) a += double(p[k].x) * p[k + 1].y - double(p[k + 1].x) * p[k].y;
    if (!p.empty()) a += double(p.back().x) * p.front().y - double(p.front().x) * p.back().y;
    return a / 2;
}

// The polygons of a fill record: its rings, or its one polygon.
inline std::vector<std::vector<Gpt>> rings_of(const Rec &r)
{
    if (r.rings.empty()) return {r.pts};
    std::vector<std::vector<Gpt>> out;
    size_t at = 0;
    for (int n : r.rings) {
        out.emplace_back(r.pts.begin() + static_cast<long>(at), r.pts.begin() + static_cast<long>(at + n));
        at += static_cast<size_t>(n);
    }
    return out;
}

// The area a fill record paints: a polygon's whatever way it turns, a
// set's rings signed (holes turn the other way).
inline double painted_area(const Rec &r)
{
    if (r.rings.empty()) return std::fabs(area(r.pts));
    double a = 0;
    for (const auto &ring : rings_of(r)) a += area(ring);
    return std::fabs(a);
}

// Even-odd test of a point strictly inside a polygon.
inline bool inside(const std::vector<Gpt> &p, double x, double y)
{
    bool in = false;
    for (size_t k = 0, m = p.size() - 1; k < p.size(); m = k++) {
        double xi = p[k].x, yi = p[k].y, xj = p[m].x, yj = p[m].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// A point painted by a fill record: inside its polygon, or with a
// non-zero winding of its rings.
inline bool covers(const Rec &r, double x, double y)
{
    if (r.rings.empty()) return inside(r.pts, x, y);
    int wind = 0;
    for (const auto &p : rings_of(r))
        for (size_t k = 0, m = p.size() - 1; k < p.size(); m = k++) {
            double xi = p[k].x, yi = p[k].y, xj = p[m].x, yj = p[m].y;
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) wind += yj < yi ? 1 : -1;
        }
    return wind != 0;
}

inline Gpt centre(const std::vector<Gpt> &p)
{
    double x = 0, y = 0;
    for (const Gpt &q : p) {
        x += q.x;
        y += q.y;
    }
    return {static_cast<float>(x / p.size()), static_cast<float>(y / p.size())};
}


// ---- Real data: Debian's python-grib-doc examples through the helpers ----

inline const std::string EXAMPLES = "/usr/share/doc/python-grib-doc/examples/";
inline const std::string ETA = EXAMPLES + "eta.grb", GFS = EXAMPLES + "gfs.t12z.pgrbf120.2p5deg.grib2";
inline const std::string HELPER = ZEM_BINARY_DIR "/helper_contour";

#define EXAMPLES_OR_SKIP() \
    if (!zemtest::have("grib_ls") || !std::ifstream(conttest::ETA)) GTEST_SKIP() << "python-grib-doc not installed"

// The default band colours, in the order of the bands.
inline const char *const PALETTE[15] = {"Magenta", "LMagenta", "Blue", "LBlue", "Cyan",  "LCyan", "Green", "LGreen",
                                        "Brown",   "Yellow",   "Red",  "LRed",  "DGray", "LGray", "White"};

struct HelperRun {
    int status;
    std::string out, err;
};

// A helper program (helper_contour unless named) in the scratch directory
// with the shipped tables.
inline HelperRun contour(const std::string &args, const std::string &helper = HELPER)
{
    std::string cmd = "zemfile=" + zemtest::shell_word(zemtest::data_path("")) + " ASAN_OPTIONS=detect_leaks=0 " +
                      zemtest::shell_word(helper) + " " + args + " 2>err.txt";
    int st = 0;
    std::string out = zemtest::run(cmd, &st);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out, zemtest::read_file("err.txt")};
}

// The grid as the library reads it: values at (i, j), j from the south.
struct Field {
    int nx = 0, ny = 0;
    std::vector<float> v;
    float at(int i, int j) const { return v[static_cast<size_t>((ny - 1 - j) * nx + i)]; }
};

inline Field read_field(const std::string &file, int product)
{
    Field f;
    int type = 0, fd = GRD_open(file.c_str(), 0, &type);
    GRD_info info{};
    GRD_report g{};
    GRD_init(&g);
    int num = product;
    if (fd < 0 || GRD_getinfo(fd, &info) != 0 || GRD_read(fd, &g, 0, &num) != 0 || !g.grid) return f;
    f.nx = g.domain.nx;
    f.ny = g.domain.ny;
    f.v.assign(g.grid, g.grid + static_cast<size_t>(f.nx) * f.ny);
    GRD_free(&g);
    GRD_close(fd);
    return f;
}

// The value on a cell side where a segment ends (NaN off every side).
inline float edge_value(const Field &f, Gpt p)
{
    int i = static_cast<int>(std::floor(p.x)), j = static_cast<int>(std::floor(p.y));
    float u = p.x - static_cast<float>(i), v = p.y - static_cast<float>(j);
    if (i == f.nx - 1) i--, u = 1;
    if (j == f.ny - 1) j--, v = 1;
    if (v == 0 || v == 1) {
        int jj = j + static_cast<int>(v);
        return f.at(i, jj) + u * (f.at(i + 1, jj) - f.at(i, jj));
    }
    if (u == 0 || u == 1) {
        int ii = i + static_cast<int>(u);
        return f.at(ii, j) + v * (f.at(ii, j + 1) - f.at(ii, j));
    }
    return NAN;
}

// Texts drawn in the plot (transform 3): marks "H"/"L" with the value
// below them.
struct Mark {
    std::string kind, value;
    Gpt at{};
};
inline std::vector<Mark> marks(const std::vector<Rec> &recs)
{
    std::vector<Rec> t = of_kind(recs, 'T', 3);
    std::vector<Mark> out;
    for (size_t k = 0; k + 1 < t.size(); k++)
        if (t[k].text == "H" || t[k].text == "L") out.push_back({t[k].text, t[k + 1].text, t[k].pts[0]});
    return out;
}

// A text of a text metafile with the rectangle its glyphs cover in
// normalized device coordinates and the plot box (the viewport of its
// transform) it stands in.
struct TextBox {
    std::string text;
    int tran;
    Glim box{}, frame{};
};

// Every text of a text metafile, laid out by the kernel with the
// transforms and text attributes in force where it was written.  The
// kernel must be open (a MetaPlot): the attributes are set on it.
inline std::vector<TextBox> meta_text_boxes(const std::string &path)
{
    std::vector<TextBox> out;
    std::istringstream in(zemtest::read_file(path));
    std::string line;
    int tran = 0;
    Glim vp[4] = {{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
    auto ndc = [](float v, int t, bool x) { return x ? xW_trans(v, t, 0) : yW_trans(v, t, 0); };
    while (std::getline(in, line)) {
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key == "WIN" || key == "VP") {
            int t;
            Glim l{};
            w >> t >> l.x_min >> l.y_min >> l.x_max >> l.y_max;
            if (t < 0 || t > 3) continue;
            if (key == "WIN") gset_win(t, &l);
            else gset_vp(t, &l), vp[t] = l;
        } else if (key == "TR") {
            w >> tran;
            gsel_norm_tran(tran);
        } else if (key == "TE_HGHT") {
            float h;
            w >> h;
            gset_char_ht(h);
        } else if (key == "TE_ALGN") {
            int h, v;
            w >> h >> v;
            Gtext_align a = {static_cast<Gtext_hor>(h), static_cast<Gtext_ver>(v)};
            gset_text_align(&a);
        } else if (key == "TE_FNT") {
            Gfontprec f{};
            w >> f.font >> f.prec;
            gset_fontprec(&f);
        } else if (key == "TE_EXP" || key == "TE_SPC" || key == "TE_CSPC") {
            float v;
            w >> v;
            (key == "TE_EXP" ? gset_expan : key == "TE_SPC" ? gset_space : gset_char_space)(v);
        } else if (key == "TE") {
            std::string pos, text;
            w >> pos;
            std::getline(w, text);
            if (!text.empty()) text.erase(0, 1);
            Gpt p = {0, 0};
            std::sscanf(pos.c_str(), "%f,%f", &p.x, &p.y);
            Glim b{};
            if (ginq_text_extent(p.x, p.y, text.c_str(), &b) != 0) continue;
            Glim box = {ndc(b.x_min, tran, true), ndc(b.x_max, tran, true), ndc(b.y_min, tran, false),
                        ndc(b.y_max, tran, false)};
            out.push_back({text, tran, box, tran >= 0 && tran <= 3 ? vp[tran] : vp[0]});
        }
    }
    return out;
}

// Whether two boxes share more than an edge.
inline bool overlap(const Glim &a, const Glim &b)
{
    return a.x_min < b.x_max && b.x_min < a.x_max && a.y_min < b.y_max && b.y_min < a.y_max;
}

inline bool inside(const Glim &box, const Glim &frame)
{
    const float e = 1e-5f;
    return box.x_min >= frame.x_min - e && box.x_max <= frame.x_max + e && box.y_min >= frame.y_min - e &&
           box.y_max <= frame.y_max + e;
}

}  // namespace conttest

#endif
