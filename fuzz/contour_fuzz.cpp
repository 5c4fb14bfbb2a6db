// Fuzz target of contouring.  The input's first four lines are plot
// parameter words, plot format items, a colour list and a contour-level
// file (';' for its line ends, read under the name "fuzz.lev"); the bytes
// after them give a grid of 2-6 x 2-6 points (a byte each for the sizes,
// then two per value: missing, NaN, infinities, huge values or small
// numbers).  The grid is drawn with those settings through the plot frame,
// bar included, onto a text metafile, which must hold only finite numbers;
// then filled with the default colours and levels, and each cell whose
// corners are present must be covered exactly once by its bands' rings.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "fuzz_temp.h"
#include "fuzz_check.h"
#include "vezere.h"
#include "zem.h"
#include "zemgrd.h"

namespace {

float value_of(uint8_t code, uint8_t small)
{
    switch (code % 16) {
    case 0: return MISSING;
    case 1: return NAN;
    case 2: return INFINITY;
    case 3: return -INFINITY;
    case 4: return 1e30f;
    case 5: return -1e30f;
    case 6: return 3e38f;
    case 7: return static_cast<float>(small % 20);   // ties with integer levels
    default: return static_cast<float>(small) / 8.0f - 10;
    }
}

bool present(float v) { return v != MISSING && std::isfinite(v); }

using Ring = std::vector<std::pair<float, float>>;

/* The numbers of the drawing records of a text metafile, and its fills:
 * each a set of rings (a polygon is a set of one) painted as one path,
 * where a ring turning the other way is a hole. */
struct Meta {
    bool finite = true;
    std::vector<std::vector<Ring>> fills;
};

Meta read_meta(const std::string &path)
{
    std::ifstream f(path);
    std::stringstream text;
    text << f.rdbuf();
    Meta m;
    std::string key;
    auto point = [&m](const std::string &tok) {
        float x = 0, y = 0;
        if (std::sscanf(tok.c_str(), "%f,%f", &x, &y) != 2 || !std::isfinite(x) || !std::isfinite(y)) m.finite = false;
        return std::make_pair(x, y);
    };
    while (text >> key) {
        if (key == "PL" || key == "FA" || key == "PM") {
            int n = 0;
            text >> n;
            std::vector<std::pair<float, float>> pts;
            for (int k = 0; k < n; k++) {
                std::string tok;
                text >> tok;
                pts.push_back(point(tok));
            }
            if (key == "FA") m.fills.push_back({pts});
        } else if (key == "FS") {
            int rings = 0;
            text >> rings;
            std::vector<Ring> set;
            for (int r = 0; r < rings && text; r++) {
                int n = 0;
                text >> n;
                Ring ring;
                for (int k = 0; k < n; k++) {
                    std::string tok;
                    text >> tok;
                    ring.push_back(point(tok));
                }
                set.push_back(ring);
            }
            m.fills.push_back(set);
        } else if (key == "TE") {
            std::string tok, rest;
            text >> tok;
            point(tok);
            std::getline(text, rest);
        } else {
            std::string rest;
            std::getline(text, rest);
            for (const char *bad : {"nan", "inf", "NAN", "INF"})
                if (key != "ME" && rest.find(bad) != std::string::npos) m.finite = false;
        }
    }
    return m;
}

using Pt = std::pair<double, double>;

double signed_area(const std::vector<Pt> &p)
{
    double a = 0;
    for (size_t k = 0; k < p.size(); k++) {
        const Pt &u = p[k], &v = p[(k + 1) % p.size()];
        a += u.first * v.second - v.first * u.second;
    }
    return a / 2;
}

/* The signed area of the part of a ring inside the cell [x0, x0+1] x
 * [y0, y0+1]: the ring clipped by each side of the cell in turn, which
 * keeps the area right for rings that are not convex. */
double area_in_cell(const Ring &ring, double x0, double y0)
{
    std::vector<Pt> p;
    for (const auto &q : ring) p.emplace_back(q.first, q.second);
    // each side: which coordinate, its value, and whether inside is above it
    const struct {
        bool y;
        double at;
        bool above;
    } sides[] = {{false, x0, true}, {false, x0 + 1, false}, {true, y0, true}, {true, y0 + 1, false}};
    for (const auto &side : sides) {
        std::vector<Pt> out;
        auto coord = [&](const Pt &q) { return side.y ? q.second : q.first; };
        auto inside = [&](const Pt &q) { return side.above ? coord(q) >= side.at : coord(q) <= side.at; };
        for (size_t k = 0; k < p.size(); k++) {
            const Pt &u = p[k], &v = p[(k + 1) % p.size()];
            if (inside(u)) out.push_back(u);
            if (inside(u) != inside(v)) {
                const double t = (side.at - coord(u)) / (coord(v) - coord(u));
                out.emplace_back(u.first + t * (v.first - u.first), u.second + t * (v.second - u.second));
            }
        }
        p.swap(out);
        if (p.empty()) return 0;
    }
    return signed_area(p);
}

void range_of(const std::vector<float> &v, float *max, float *min)
{
    *max = *min = MISSING;
    for (float x : v)
        if (present(x)) {
            if (*max == MISSING || x > *max) *max = x;
            if (*min == MISSING || x < *min) *min = x;
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> lines = first_lines(data, size, 4);
    lines.resize(4);
    size_t used = 0;
    for (int k = 0; k < 4 && used < size; k++) {
        const void *nl = std::memchr(data + used, '\n', size - used);
        used = nl ? static_cast<size_t>(static_cast<const uint8_t *>(nl) - data) + 1 : size;
    }
    const uint8_t *bytes = data + used;
    size_t nbytes = size - used;
    int nx = nbytes > 0 ? 2 + bytes[0] % 5 : 2, ny = nbytes > 1 ? 2 + bytes[1] % 5 : 2;
    std::vector<float> values(static_cast<size_t>(nx * ny));
    for (size_t k = 0; k < values.size(); k++) {
        size_t at = 2 + 2 * k;
        values[k] = at + 1 < nbytes ? value_of(bytes[at], bytes[at + 1]) : static_cast<float>(k);
    }

    static bool once = false;
    if (!once) {
        once = true;
        MESS_set(0, 0);   // no messages: the fuzzer's output stays readable
    }
    const std::string &work = fuzz_scratch_dir("contour_fuzz");
    std::string levels = lines[3];
    for (char &c : levels)
        if (c == ';') c = '\n';
    {
        std::ofstream lev(work + "/fuzz.lev");
        lev << levels;
    }

    GRD_report grid;
    GRD_init(&grid);
    DOM_init(&grid.domain);
    grid.domain.proj = PROJ_latlon;
    grid.domain.clat = grid.domain.clon = 0;
    grid.domain.dx = grid.domain.dy = 1;
    grid.domain.nx = nx;
    grid.domain.ny = ny;
    grid.grid = values.data();
    float max, min;
    range_of(values, &max, &min);

    // the fuzzed settings, through the plot frame with its bar
    std::string meta = work + "/draw.meta";
    RES_put("file_path", ZEM_DATA_DIR);
    RES_put("plot_param", lines[0].c_str());
    RES_put("device", ("m," + meta).c_str());
    FLAG_resetplot(1);
    PLT_open(DOM_aspect(&grid.domain));
    MESS_set_page(0);   // "page" would stop the next run at a prompt
    MAP_setup(&grid.domain);
    RES_put("file_path", work.c_str());   // where the level file is
    CONT_init();
    CONT_set_format(PLOT_fcont, lines[1].c_str());
    CONT_format_decode_type(lines[1].c_str());
    CONT_param_decode();
    CONT_set_fill_colors(lines[2].c_str(), 1);
    if (CONT_get_type() == MISSING) CONT_set_type(PLOT_bcont);
    CONT_set_range(max, min);
    CONT_set_cont_ext(&grid);
    CONT_draw(&grid);
    gsel_norm_tran(1);
    CONT_draw_bar(1, "K");
    PLT_close();
    check(read_meta(meta).finite);

    // the default colours and levels: every cell with four corners once
    std::string fill = work + "/fill.meta";
    gopen_gks(nullptr, 0);
    std::vector<char> conn(fill.begin(), fill.end());
    conn.push_back('\0');
    if (gopen_ws(1, conn.data(), META) != 0) return 0;
    MAP_setup(&grid.domain);
    RES_put("plot_param", "maxl=-2");
    CONT_init();
    CONT_param_decode();
    CONT_set_cutoff(MISSING, MISSING);
    CONT_set_fill_colors("1-8", 1);
    CONT_set_type(PLOT_fcont);
    CONT_set_range(max, min);
    int levels_ok = CONT_set_cont_ext(&grid);
    CONT_draw_contour(&grid);
    gclose_ws(1);
    gclose_gks();
    Meta m = read_meta(fill);
    check(m.finite);
    std::vector<double> cover(static_cast<size_t>((nx - 1) * (ny - 1)), 0);
    for (const auto &set : m.fills) {
        // outer rings and holes turn opposite ways: the set's whole area
        // tells which way its outer rings turn
        double whole_area = 0;
        for (const Ring &ring : set) {
            std::vector<Pt> p;
            for (const auto &q : ring) p.emplace_back(q.first, q.second);
            whole_area += signed_area(p);
        }
        const double turn = whole_area < 0 ? -1 : 1;
        for (const Ring &ring : set) {
            if (ring.empty()) continue;
            float x_min = ring[0].first, x_max = x_min, y_min = ring[0].second, y_max = y_min;
            for (const auto &q : ring) {
                x_min = std::min(x_min, q.first);
                x_max = std::max(x_max, q.first);
                y_min = std::min(y_min, q.second);
                y_max = std::max(y_max, q.second);
            }
            check(x_min >= -1e-3f && x_max <= nx - 1 + 1e-3f && y_min >= -1e-3f && y_max <= ny - 1 + 1e-3f);
            const int i0 = std::max(0, static_cast<int>(std::floor(x_min))),
                      i1 = std::min(nx - 2, static_cast<int>(std::floor(x_max))),
                      j0 = std::max(0, static_cast<int>(std::floor(y_min))),
                      j1 = std::min(ny - 2, static_cast<int>(std::floor(y_max)));
            for (int j = j0; j <= j1; j++)
                for (int i = i0; i <= i1; i++)
                    cover[static_cast<size_t>(j * (nx - 1) + i)] += turn * area_in_cell(ring, i, j);
        }
    }
    for (int j = 0; j < ny - 1; j++)
        for (int i = 0; i < nx - 1; i++) {
            bool whole = levels_ok == 0;
            float lo = 0, hi = 0;
            for (int k = 0; k < 4; k++) {
                float v = values[static_cast<size_t>((ny - 1 - (j + k / 2)) * nx + i + k % 2)];
                whole = whole && present(v);
                lo = k == 0 ? v : std::fmin(lo, v);
                hi = k == 0 ? v : std::fmax(hi, v);
            }
            whole = whole && std::isfinite(hi - lo);
            check(std::fabs(cover[static_cast<size_t>(j * (nx - 1) + i)] - (whole ? 1 : 0)) < 1e-3);
        }
    return 0;
}
