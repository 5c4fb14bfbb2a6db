// Helpers of the contour tests: grids made in memory (values given from
// the south-west, as x = i, y = j are drawn), a text-metafile workstation
// and the records it wrote (polylines, fills and texts with the
// transform and colours in force), and polygon geometry.
#ifndef ZEM_CONT_UTIL_H
#define ZEM_CONT_UTIL_H

#include "testutil.h"
#include "vezere.h"
#include "zem.h"
#include "zemgrd.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace conttest {

constexpr float M = MISSING;

// A grid record that owns its values.  Values are listed row by row from
// the southern row up; the record stores the northern row first.
struct Grid {
    GRD_report rep;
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
    char kind;                 // 'L' polyline, 'F' fill area, 'T' text
    int tran;                  // transform in force
    int color;                 // line colour (L), fill colour (F) or text colour (T)
    int line_type;
    std::vector<Gpt> pts;
    std::string text;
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
            if (key == "PL") out.push_back({'L', tran, pl_clr, pl_type, pts, ""});
            if (key == "FA") out.push_back({'F', tran, fa_clr, 0, pts, ""});
        } else if (key == "TE") {
            std::string pos, text;
            in >> pos;
            in.get();
            std::getline(in, text);
            Gpt p = {0, 0};
            std::sscanf(pos.c_str(), "%f,%f", &p.x, &p.y);
            out.push_back({'T', tran, te_clr, 0, {p}, text});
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

inline Gpt centre(const std::vector<Gpt> &p)
{
    double x = 0, y = 0;
    for (const Gpt &q : p) {
        x += q.x;
        y += q.y;
    }
    return {static_cast<float>(x / p.size()), static_cast<float>(y / p.size())};
}

}  // namespace conttest

#endif
