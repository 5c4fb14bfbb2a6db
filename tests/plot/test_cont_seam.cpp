// Contours of a global grid across its seam: gfs.grb's 500 hPa heights
// (columns 0 to 357.5 E) drawn by helper_contour on maps that hold the
// seam (the polar stereographic map of western Europe, a
// latitude-longitude map around Greenwich) and on a world map whose edge
// it is.  Lines run on through the cells between 357.5 E and 360 E, on
// their levels; the bands' fills cover every point of the map once, and
// Ghostscript paints every pixel of the plot.  Fills of global grids of
// every step reach the pole.
#include "cont_util.h"
#include "graphics/image_util.h"

#include <fstream>
#include <sstream>

using namespace conttest;

namespace {

const std::string GFS_GRB = EXAMPLES + "gfs.grb";
const std::string GH500 = "#99";   // gfs.grb's 500 hPa heights, counted from 0
constexpr float INTERVAL = 20;
// Band colours without white: an unpainted pixel shows
const char *const COLOURS = "Red,Blue,Green,Yellow,Magenta,Cyan,Brown,LBlue";

struct Map {
    const char *what;
    const char *domain;
    bool seam_inside;   // the seam crosses the map, not its edge
};
const Map maps[] = {
    {"polar stereographic over western Europe", "ps:0,50,0,25,17,1.2,1.2", true},
    {"latitude-longitude around Greenwich", "ll,50,0,41,21,0.5,0.5", true},
    {"world map whose edge is the seam", "ll,0,180,145,61,2.5,2.5", false},
};

// The window of transform 2 (the map) as the metafile set it last.
Glim map_window(const std::string &path)
{
    Glim w = {0, 0, 0, 0};
    std::istringstream in(zemtest::read_file(path));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        int t = -1;
        Glim l{};
        if (words >> key >> t >> l.x_min >> l.y_min >> l.x_max >> l.y_max && key == "WIN" && t == 2) w = l;
    }
    return w;
}

bool inside(const Glim &w, float x, float y, float margin = 0)
{
    float mx = margin * (w.x_max - w.x_min), my = margin * (w.y_max - w.y_min);
    return x > w.x_min + mx && x < w.x_max - mx && y > w.y_min + my && y < w.y_max - my;
}

// The map's domain current, for positions of latitudes and longitudes.
void use_map(const char *domain)
{
    RES_put("file_path", zemtest::data_path("").c_str());
    Domain d{};
    ASSERT_EQ(DOM_decode(domain, &d), 1) << domain;
    MAP_domain(&d);
}

// gfs.grb's 500 hPa heights as the library reads them.
struct Heights {
    GRD_report g{};
    Heights()
    {
        RES_put("file_path", zemtest::data_path("").c_str());
        GRD_init(&g);
        int type = 0, fd = GRD_open(GFS_GRB.c_str(), 0, &type);
        GRD_info info{};
        int num = 99;
        if (fd >= 0 && GRD_getinfo(fd, &info) == 0) GRD_read(fd, &g, 0, &num);
        if (fd >= 0) GRD_close(fd);
    }
    ~Heights() { GRD_free(&g); }
    bool ok() const { return g.grid && g.var == 7 && g.level == 500 && GRD_circle_columns(&g.domain) == 144; }
    // The value at a map point, read across the seam; the map's domain
    // is current again afterwards.
    float at(float x, float y) const
    {
        Domain map{};
        MAP_get_domain(&map);
        float lat, lon, gx = MISSING, gy = MISSING;
        MAP_untran(x, y, &lat, &lon);
        Domain own = g.domain;
        MAP_domain(&own);
        float px, py;
        MAP_tran(lat, lon, &px, &py);
        MAP_grid_untran(px, py, &gx, &gy);
        MAP_domain(&map);
        return GRD_get_value_seam(&g, gx, gy);
    }
};

// The fills of a plot as rings with their extents: a point outside a
// ring's extent has no winding about it, so only the rings around it are
// walked (a world's fills hold tens of thousands of points).
struct Fills {
    struct Ring {
        std::vector<Gpt> pts;
        Glim box{};
    };
    std::vector<std::vector<Ring>> sets;   // a fill's rings

    explicit Fills(const std::vector<Rec> &recs)
    {
        for (const Rec &r : recs) {
            sets.emplace_back();
            for (auto &pts : rings_of(r)) {
                Glim b = {pts[0].x, pts[0].x, pts[0].y, pts[0].y};
                for (const Gpt &p : pts) {
                    b.x_min = std::min(b.x_min, p.x);
                    b.x_max = std::max(b.x_max, p.x);
                    b.y_min = std::min(b.y_min, p.y);
                    b.y_max = std::max(b.y_max, p.y);
                }
                sets.back().push_back({std::move(pts), b});
            }
        }
    }
    bool empty() const { return sets.empty(); }
    // How many fills paint the point (non-zero winding of their rings).
    int count(float x, float y) const
    {
        int n = 0;
        for (const auto &set : sets) {
            int wind = 0;
            for (const Ring &ring : set) {
                if (x < ring.box.x_min || x > ring.box.x_max || y < ring.box.y_min || y > ring.box.y_max) continue;
                const std::vector<Gpt> &p = ring.pts;
                for (size_t k = 0, m = p.size() - 1; k < p.size(); m = k++) {
                    double xi = p[k].x, yi = p[k].y, xj = p[m].x, yj = p[m].y;
                    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) wind += yj < yi ? 1 : -1;
                }
            }
            n += wind != 0;
        }
        return n;
    }
};

// Longitude of a map point, -180 to 180.
float lon_of(float x, float y)
{
    float lat = MISSING, lon = MISSING;
    MAP_untran(x, y, &lat, &lon);
    return lon > 180 ? lon - 360 : lon;
}

} // namespace

// Every line that comes into the map goes on through the strip between
// 357.5 E and 360 E: none ends inside a map that holds the seam (each
// height contour of the globe closes on itself), and the points in the
// strip lie on their levels.  Before, every one of them stopped at
// 357.5 E and began again at 0 E.
TEST(ContSeam, LinesRunOnAcrossTheSeam)
{
    EXAMPLES_OR_SKIP();
    if (!std::ifstream(GFS_GRB)) GTEST_SKIP() << "gfs.grb not installed";
    zemtest::enter_scratch_dir();
    Heights h;
    ASSERT_TRUE(h.ok());
    for (const Map &m : maps) {
        SCOPED_TRACE(m.what);
        HelperRun r = contour("-ba -pl ln -in 20 -dr data -pp lab=0 -de m,lines.meta -gn '" + GH500 + "' -pd '" +
                              m.domain + "' " + GFS_GRB);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const Glim w = map_window("lines.meta");
        ASSERT_LT(w.x_min, w.x_max);
        use_map(m.domain);
        std::vector<Rec> lines = of_kind(read_meta("lines.meta"), 'L', 2);
        ASSERT_GT(lines.size(), 5u);
        // segments of the seam's cells: both ends between 357.5 E and
        // 360 E, one nearer each; on their levels but for the bow of a
        // parallel between two points on a polar stereographic map
        // (0.4 m here), which a cell side drawn straight leaves out
        auto in_strip = [](float lon) { return lon > -2.501f && lon < 0.001f; };
        int open_ends = 0, across = 0, off_level = 0;
        for (const Rec &l : lines) {
            const Gpt &a = l.pts.front(), &b = l.pts.back();
            const bool closed = a.x == b.x && a.y == b.y;
            for (const Gpt *end : {&a, &b})
                if (!closed && inside(w, end->x, end->y, 0.01f)) open_ends++;
            for (size_t k = 0; k + 1 < l.pts.size(); k++) {
                const Gpt &p = l.pts[k], &q = l.pts[k + 1];
                if (!inside(w, p.x, p.y) || !inside(w, q.x, q.y)) continue;
                const float lp = lon_of(p.x, p.y), lq = lon_of(q.x, q.y);
                if (!in_strip(lp) || !in_strip(lq) || std::min(lp, lq) > -1.25f || std::max(lp, lq) < -1.25f) continue;
                across++;
                for (const Gpt *e : {&p, &q}) {
                    const float v = h.at(e->x, e->y);
                    off_level += !(std::fabs(v - INTERVAL * std::round(v / INTERVAL)) < 1);
                }
            }
        }
        // (where the seam is the map's edge lines end at the frame: the
        // strip's line length is measured against the strip mid-map below)
        if (m.seam_inside) {
            EXPECT_EQ(open_ends, 0);
        }
        EXPECT_GT(across, 10);
        EXPECT_EQ(off_level, 0);
    }
}

namespace {

// Length of the lines' parts inside the box, each segment cut to it.
double length_inside(const std::vector<Rec> &lines, const Glim &box)
{
    double total = 0;
    for (const Rec &l : lines)
        for (size_t k = 0; k + 1 < l.pts.size(); k++) {
            const double x0 = l.pts[k].x, y0 = l.pts[k].y, dx = l.pts[k + 1].x - x0, dy = l.pts[k + 1].y - y0;
            // the part t0..t1 of the segment inside the box (Liang-Barsky)
            double t0 = 0, t1 = 1;
            const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - box.x_min, box.x_max - x0, y0 - box.y_min, box.y_max - y0};
            bool out = false;
            for (int e = 0; e < 4 && !out; e++) {
                if (p[e] == 0) {
                    out = q[e] < 0;
                } else if (p[e] < 0) {
                    t0 = std::max(t0, q[e] / p[e]);
                } else {
                    t1 = std::min(t1, q[e] / p[e]);
                }
            }
            if (!out && t1 > t0) total += (t1 - t0) * std::hypot(dx, dy);
        }
    return total;
}

} // namespace

// On a world map whose edge is the seam the strip between 357.5 E and
// 360 E, at the right edge, holds as much line as the same strip drawn
// mid-map (a world map centred on Greenwich), labels on or off: a
// crossing in the seam's cells lands just off the left edge and is drawn
// a turn over too.  49 of 255 degrees of line were missing there, in 29
// pieces that stopped short of the right frame.  With labels on, each
// label written near the seam stands on its level.
TEST(ContSeam, StripAtTheMapsEdgeHoldsTheLinesOfTheStripMidMap)
{
    EXAMPLES_OR_SKIP();
    if (!std::ifstream(GFS_GRB)) GTEST_SKIP() << "gfs.grb not installed";
    zemtest::enter_scratch_dir();
    Heights h;
    ASSERT_TRUE(h.ok());
    // the strip in each map's x (degrees east of its centre), 75 S to 75 N
    const struct {
        const char *what;
        const char *domain;
        Glim strip{};
    } views[] = {
        {"at the edge", maps[2].domain, {177.5f, 180, -75, 75}},
        {"mid-map", "ll,0,0,145,61,2.5,2.5", {-2.5f, 0, -75, 75}},
    };
    for (const char *labels : {"lab=0", "lab=10.0.1"}) {
        SCOPED_TRACE(labels);
        double length[2] = {};
        for (int v = 0; v < 2; v++) {
            SCOPED_TRACE(views[v].what);
            HelperRun r = contour("-ba -pl ln -in 20 -dr data -pp " + std::string(labels) +
                                  " -de m,strip.meta -gn '" + GH500 + "' -pd '" + views[v].domain + "' " + GFS_GRB);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::vector<Rec> recs = read_meta("strip.meta");
            length[v] = length_inside(of_kind(recs, 'L', 2), views[v].strip);
            if (std::string(labels) == "lab=0") continue;
            use_map(views[v].domain);
            const std::vector<Rec> written = of_kind(recs, 'T', 2);
            int near = 0, off_level = 0;
            for (const Rec &t : written) {
                const Gpt &p = t.pts[0];
                if (std::fabs(lon_of(p.x, p.y)) > 5 || std::fabs(p.y) > 75) continue;
                near++;
                off_level += !(std::fabs(h.at(p.x, p.y) - std::strtof(t.text.c_str(), nullptr)) < INTERVAL / 2);
            }
            EXPECT_GT(written.size(), 20u);
            // beside the frame a label has no room
            if (v == 1) {
                EXPECT_GT(near, 3);
            }
            EXPECT_EQ(off_level, 0);
        }
        EXPECT_GT(length[1], 200);
        EXPECT_NEAR(length[0], length[1], 0.002 * length[1]);
    }
}

// The bands' fills cover every point of the map exactly once, the strip
// between 357.5 E and 360 E included, where none was painted before.
TEST(ContSeam, FillsCoverTheMapOnce)
{
    EXAMPLES_OR_SKIP();
    if (!std::ifstream(GFS_GRB)) GTEST_SKIP() << "gfs.grb not installed";
    zemtest::enter_scratch_dir();
    for (const Map &m : maps) {
        SCOPED_TRACE(m.what);
        HelperRun r = contour("-ba -pl cf -in 20 -pp lab=0 -cof " + std::string(COLOURS) + " -de m,fills.meta -gn '" +
                              GH500 + "' -pd '" + m.domain + "' " + GFS_GRB);
        ASSERT_EQ(r.status, 0) << r.err;
        const Glim w = map_window("fills.meta");
        ASSERT_LT(w.x_min, w.x_max);
        use_map(m.domain);
        const Fills fills(of_kind(read_meta("fills.meta"), 'F', 2));
        ASSERT_FALSE(fills.empty());
        // a lattice over the map, off its edges and off the grid's rows
        // and columns, and one along the strip
        std::vector<Gpt> pts;
        constexpr int N = 41;
        for (int a = 0; a < N; a++)
            for (int b = 0; b < N; b++)
                pts.push_back({w.x_min + (w.x_max - w.x_min) * (a + 0.37f) / N,
                               w.y_min + (w.y_max - w.y_min) * (b + 0.61f) / N});
        int strip = 0;
        for (float lat = -69.9f; lat < 70; lat += 0.73f)
            for (float lon : {-2.3f, -1.7f, -1.1f, -0.4f}) {
                float x, y;
                if (MAP_tran(lat, lon, &x, &y) == 1 && inside(w, x, y)) {
                    pts.push_back({x, y});
                    strip++;
                }
            }
        if (m.seam_inside) {
            EXPECT_GT(strip, 20);
        }
        int bare = 0, twice = 0;
        for (const Gpt &p : pts) {
            const int n = fills.count(p.x, p.y);
            bare += n == 0;
            twice += n > 1;
        }
        EXPECT_EQ(bare, 0);
        EXPECT_EQ(twice, 0);
    }
}

// Ghostscript paints every pixel of the plot of the filled heights on
// the map: drawn alone (no map, no labels), the fill's extent is
// the plot box and no pixel in it is left white.
TEST(ContSeam, EveryPixelOfTheFilledMapPainted)
{
    EXAMPLES_OR_SKIP();
    if (!std::ifstream(GFS_GRB)) GTEST_SKIP() << "gfs.grb not installed";
    if (!zemtest::have("gs")) GTEST_SKIP() << "no Ghostscript";
    zemtest::enter_scratch_dir();
    HelperRun r = contour("-ba -pl cf -in 20 -dr data -pp lab=0 -cof " + std::string(COLOURS) +
                          " -de p,fill.ps,color -gn '" + GH500 + "' -pd '" + maps[0].domain + "' " + GFS_GRB);
    ASSERT_EQ(r.status, 0) << r.err;
    imgtest::Rgb img = imgtest::netpbm("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r100 -dTextAlphaBits=1 "
                                       "-dGraphicsAlphaBits=1 -sOutputFile=-",
                                       "fill.ps");
    ASSERT_GT(img.width, 500);
    auto white = [&](int x, int y) { return img.at(x, y, 0) == 255 && img.at(x, y, 1) == 255 && img.at(x, y, 2) == 255; };
    int x0 = img.width, x1 = -1, y0 = img.height, y1 = -1;
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            if (!white(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GT(x1 - x0, img.width / 2);
    ASSERT_GT(y1 - y0, img.height / 2);
    long bare = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) bare += white(x, y);
    EXPECT_EQ(bare, 0) << "white pixels in the plot box " << x0 << "," << y0 << " to " << x1 << "," << y1;
}

namespace {

// A grid of 12 x 4 points going round the globe (columns at 15, 45, ...,
// 345 E, rows at 30 S to 60 N) drawn on a latitude-longitude world map
// centred on Greenwich: its seam's cells (345 E to 15 E) lie mid-map,
// and the cells from 165 E to 195 E cross the map's edge.
constexpr int GX = 12, GY = 4;

std::vector<Rec> draw_globe(int type, Grid &g)
{
    g.rep.domain.dx = 30;
    g.rep.domain.dy = 30;
    g.rep.domain.clat = 15;
    g.rep.domain.clon = 180;
    Domain map{};
    DOM_init(&map);
    map.proj = PROJ_latlon;
    map.clat = 15;
    map.clon = 0;
    map.nx = 13;
    map.ny = 4;
    map.dx = map.dy = 30;
    MetaPlot plot(&map);
    if (!plot.ok()) return {};
    CONT_init();
    CONT_set_fill_colors("1-8", 1);
    CONT_set_type(type);
    CONT_set_intrvl(5);
    CONT_set_range(40, -10);
    CONT_set_cont_ext(g.get());
    CONT_draw_contour(g.get());
    return plot.records();
}

// 10 j + 0.7 + 4 cos(longitude): every level of 5 crosses the seam's
// column between two rows, and no value lies on a level.
std::vector<float> globe_values()
{
    std::vector<float> v;
    for (int j = 0; j < GY; j++)
        for (int i = 0; i < GX; i++)
            v.push_back(10.0f * j + 0.7f + 4 * std::cos((15 + 30 * i) * static_cast<float>(DEG_TO_RAD)));
    return v;
}

} // namespace

// Every cell of the globe is filled once, the seam's included; a cell
// with a missing corner, on either side of the seam, not at all.  Each
// level's line runs through the seam's cells on into the cells on both
// sides.
TEST(ContSeam, SmallGlobeOnAWorldMap)
{
    std::vector<float> gap = globe_values();
    gap[GX] = M;   // 15 E on the equator
    const struct {
        const char *what;
        std::vector<float> values;
    } cases[] = {{"every point present", globe_values()}, {"a missing point at 15 E", gap}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Grid g(GX, GY, c.values);
        const Fills fills(of_kind(draw_globe(PLOT_fcont, g), 'F', 2));
        ASSERT_EQ(GRD_circle_columns(&g.rep.domain), GX);
        ASSERT_FALSE(fills.empty());
        int wrong = 0, bare = 0;
        for (int i = 0; i < GX; i++)
            for (int j = 0; j < GY - 1; j++) {
                // cell (i, j) from 15 + 30 i E and 30 (j - 1) N
                bool present = true;
                for (int k = 0; k < 4; k++)
                    present = present && c.values[static_cast<size_t>((j + k / 2) * GX + (i + k % 2) % GX)] != M;
                bare += !present;
                for (float a : {0.13f, 0.5f, 0.87f})
                    for (float b : {0.11f, 0.5f, 0.89f}) {
                        float lon = 15 + 30 * (i + a), lat = 30.0f * (j - 1 + b), x, y;
                        ASSERT_EQ(MAP_tran(lat, lon, &x, &y), 1);
                        wrong += fills.count(x, y) != (present ? 1 : 0);
                    }
            }
        EXPECT_EQ(bare, c.values == gap ? 4 : 0);
        EXPECT_EQ(wrong, 0);
    }

    Grid l(GX, GY, globe_values());
    std::vector<Rec> lines = of_kind(draw_globe(PLOT_lcont, l), 'L', 2);
    int through = 0;
    for (const Rec &r : lines) {
        // a segment of the seam's cells, from 345 E to 15 E
        bool seam = false, west = false, east = false;
        for (size_t k = 0; k + 1 < r.pts.size(); k++) {
            const float a = std::min(r.pts[k].x, r.pts[k + 1].x), b = std::max(r.pts[k].x, r.pts[k + 1].x);
            seam = seam || (a > -15.1f && a < -14.9f && b > 14.9f && b < 15.1f);
        }
        for (const Gpt &p : r.pts) {
            west = west || p.x < -16;
            east = east || p.x > 16;
        }
        if (!seam) continue;
        through++;
        EXPECT_TRUE(west && east) << "a line ends at the seam";
    }
    EXPECT_EQ(through, 6) << "the levels 5 to 30";
}

// The cap round the north pole on the polar stereographic map,
// filled from global grids whose rows run from pole to pole by 1/3, 1/4,
// 5/6 and 1/12 degree, their step kept in single precision as a reader
// keeps it (180 / 540 as 0.33333334); 12 columns of 30 degrees stand for
// a whole row, values only north of 85 N.  Every point within 0.6 of the
// pole is filled once.  Before, the north rows of the 1/3 and the 1/12
// degree grids fell past the pole (at 90.0000076), where they have no
// position: white discs of radius 0.346 and 0.087 were left round it.
TEST(ContSeam, CapRoundThePoleFilled)
{
    for (int ny : {541, 721, 217, 2161}) {
        SCOPED_TRACE(std::to_string(ny) + " rows");
        std::vector<float> v;
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < GX; i++) {
                const double lat = -90 + 180.0 * j / (ny - 1), lon = 30.0 * i;
                v.push_back(lat < 85 ? M : static_cast<float>(5000 + 3 * lat + std::cos(lon * DEG_TO_RAD)));
            }
        Grid g(GX, ny, v);
        g.rep.domain.dx = 30;
        g.rep.domain.dy = 180.0f / static_cast<float>(ny - 1);
        g.rep.domain.clat = 0;
        g.rep.domain.clon = 165;
        Domain map{};
        ASSERT_EQ(DOM_decode("ps:0,90,0,41,41,0.05,0.05", &map), 1);
        MetaPlot plot(&map);
        ASSERT_TRUE(plot.ok());
        CONT_init();
        CONT_set_fill_colors("1-8", 1);
        CONT_set_type(PLOT_fcont);
        CONT_set_intrvl(1);
        CONT_set_range(5271, 5254);
        CONT_set_cont_ext(g.get());
        CONT_draw_contour(g.get());
        const Fills fills(of_kind(plot.records(), 'F', 2));
        ASSERT_FALSE(fills.empty());
        int bare = 0, twice = 0, n = 0;
        for (float x = -0.6f; x <= 0.6f; x += 0.0173f)
            for (float y = -0.6f; y <= 0.6f; y += 0.0191f) {
                if (x * x + y * y > 0.36f) continue;
                const int c = fills.count(x, y);
                bare += c == 0;
                twice += c > 1;
                n++;
            }
        EXPECT_GT(n, 3000);
        EXPECT_EQ(bare, 0);
        EXPECT_EQ(twice, 0);
    }
}
