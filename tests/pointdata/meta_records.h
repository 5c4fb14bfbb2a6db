// The point-data drawing tests draw into a text metafile, whose records
// keep world coordinates, and read the records back: polylines, fills,
// markers and texts with the colour in force for each.
#ifndef ZEM_META_RECORDS_H
#define ZEM_META_RECORDS_H

#include "testutil.h"
#include "zem.h"
#include "vezere.h"

#include <sstream>
#include <string>
#include <vector>

namespace metatest {

struct Rec {
    std::string kind;          // "PL", "FA", "PM" or "TE"
    std::vector<Gpt> pts;
    std::string text;          // TE only
    int color;                 // line, fill, marker or text colour in force
    int hor = 0, ver = 0;      // TE only: the text alignment in force
    float height = 0;          // TE only: the character height in force
};

// Opens the kernel and a metafile workstation with the shipped fonts and
// makes transform 2 the given world window over the unit square (by
// default one round every drawing of the tests: points wholly outside
// the window are not written).
inline bool open(const char *file, Glim world = {-50, 250, -50, 250})
{
    RES_put("file_path", ZEM_SOURCE_DIR "/data");
    gopen_gks(nullptr, 0);
    char conn[G_CONN_LEN];
    std::snprintf(conn, sizeof conn, "%s", file);
    if (gopen_ws(1, conn, META) != 0) return false;
    Glim vp = {0, 1, 0, 1};
    gset_vp(2, &vp);
    gset_win(2, &world);
    gsel_norm_tran(2);
    return true;
}

inline void close()
{
    gclose_ws(1);
    gclose_gks();
}

inline std::vector<Rec> read(const std::string &file)
{
    std::vector<Rec> out;
    std::istringstream in(zemtest::read_file(file));
    std::string word;
    int pl = 1, fa = 1, pm = 1, te = 1, hor = 0, ver = 0;
    float height = 0;
    while (in >> word) {
        if (word == "TE_ALGN") in >> hor >> ver;
        else if (word == "TE_HGHT") in >> height;
        else if (word == "PL_CLR") in >> pl;
        else if (word == "FA_CLR") in >> fa;
        else if (word == "PM_CLR") in >> pm;
        else if (word == "TE_CLR") in >> te;
        else if (word == "PL" || word == "FA" || word == "PM") {
            int n = 0;
            in >> n;
            Rec r{word, {}, "", word == "PL" ? pl : word == "FA" ? fa : pm};
            for (int i = 0; i < n; i++) {
                std::string p;
                in >> p;
                Gpt g{0, 0};
                std::sscanf(p.c_str(), "%f,%f", &g.x, &g.y);
                r.pts.push_back(g);
            }
            out.push_back(r);
        } else if (word == "TE") {
            std::string p, text;
            in >> p;
            std::getline(in, text);
            Gpt g{0, 0};
            std::sscanf(p.c_str(), "%f,%f", &g.x, &g.y);
            out.push_back({"TE", {g}, text.empty() ? text : text.substr(1), te, hor, ver, height});
        }
    }
    return out;
}

inline std::vector<Rec> of(const std::vector<Rec> &all, const std::string &kind)
{
    std::vector<Rec> out;
    for (const Rec &r : all)
        if (r.kind == kind) out.push_back(r);
    return out;
}

// The bounding box of every point of the records.
inline Glim bounds(const std::vector<Rec> &recs)
{
    Glim b = {1e30f, -1e30f, 1e30f, -1e30f};
    for (const Rec &r : recs)
        for (const Gpt &p : r.pts) {
            b.x_min = std::min(b.x_min, p.x);
            b.x_max = std::max(b.x_max, p.x);
            b.y_min = std::min(b.y_min, p.y);
            b.y_max = std::max(b.y_max, p.y);
        }
    return b;
}

} // namespace metatest

#endif
