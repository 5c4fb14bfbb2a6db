// The seam of GRIB 1 global grids in the readout and the remap, against
// cdo's bilinear values (tests/fixtures/readout/make_fixtures.sh): points
// exactly at 0 E, 360 E, 180 W, 180 E and a hair west of 0 E on grids of
// 2/3 degree from 0 E and from 180 W and of 1 degree, and a grid of 2/3
// degree whose repeated 360 E column is kept as longitude 0, placed where
// ecCodes places it.
#include "grid/grid_files.h"
#include "grid/math_fixtures.h"
#include "grd_seam.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using gridtest::domain_of;

constexpr float M = MISSING;

// The values are packed to 1/64 m (binary scale -6, 16 bits): half a step
// covers what single and double precision make of the same bilinear sum.
constexpr float PACKING = 1.0f / 128;

// One point of a cdo table, its longitude and latitude as cdo printed them.
struct TabPoint {
    std::string lon, lat;
    float value;
};

std::vector<TabPoint> read_points(const std::string &path)
{
    std::vector<TabPoint> pts;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        TabPoint p{};
        if (!line.empty() && line[0] != '#' && words >> p.lon >> p.lat >> p.value) pts.push_back(p);
    }
    return pts;
}

// The fixture grids: the file and the columns that go round the circle.
struct SeamGrid {
    const char *file;
    int turn;
};
const SeamGrid seam_grids[] = {
    {"z_r540.grib1", 540},
    {"z_r540w.grib1", 540},
    {"z_r360.grib1", 360},
    {"z_r541.grib1", 540},
};

std::string stem(const std::string &file) { return file.substr(0, file.find('.')); }

// Runs the grid calculator's "val" on the height of a fixture at the
// points, in a scratch directory that links the fixtures; the printed
// values, or the output when it is not one number a point.
std::vector<float> calc_values(const std::string &file, const std::vector<TabPoint> &pts, std::string *out)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string link = dir + "/" + file;
    if (access(link.c_str(), F_OK) != 0) {
        EXPECT_EQ(symlink(zemtest::fixture("readout/" + file).c_str(), link.c_str()), 0) << file;
    }
    std::string cmd = zemtest::shell_word(ZEM_BINARY_DIR "/helper_gridcalc") + " -fp " +
                      zemtest::shell_word(zemtest::data_path("")) + " -gp " + zemtest::shell_word(dir) +
                      " -ba -- val " + zemtest::shell_word(file + "+h72:500:z");
    for (const TabPoint &p : pts) {
        // appended in steps: a literal + a temporary trips GCC's -Wrestrict
        cmd += ' ';
        cmd += zemtest::shell_word("ll=" + p.lat + "," + p.lon);
    }
    *out = zemtest::run(cmd + " 2>&1");
    std::vector<float> got;
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream word(line);
        float v = 0;
        std::string rest;
        if (!(word >> v) || word >> rest) return {};
        got.push_back(v);
    }
    return got;
}

} // namespace

// Every readout point of every grid reads cdo's value within the packing.
// 0 E, 360 E and the pole at 0 E read -9999 on the grid of 2/3 degree
// from 0 E (and 180 W and 180 E on the one from 180 W; 1e-5 west of 0 E on
// every grid): a column coordinate a hair west of the first column became
// a whole turn on, one column past the last, when the turn was added in
// single precision.  On the grid whose 360 E column is kept as 0 the
// south pole read 4808.66 at 0 E and 4809.50 at 200.3 E for the stored
// 4809.125, and 60 S 0.2 E read 5159.52 for 5156.60: its rows were spaced
// by the increment 0.667, which put the south row at -90.09.
TEST(SeamReadout, PointsOfTheSeamAndThePolesReadCdosValues)
{
    for (const SeamGrid &g : seam_grids) {
        SCOPED_TRACE(g.file);
        const std::vector<TabPoint> pts = read_points(zemtest::fixture("readout/" + stem(g.file) + "_points.txt"));
        ASSERT_GE(pts.size(), 13u);
        std::string out;
        const std::vector<float> got = calc_values(g.file, pts, &out);
        ASSERT_EQ(got.size(), pts.size()) << out;
        for (size_t k = 0; k < pts.size(); k++)
            EXPECT_NEAR(got[k], pts[k].value, PACKING) << "at " << pts[k].lat << "," << pts[k].lon;
    }
}

// A remap onto 0-360 E by 5 degrees holds the 0 E and the 360 E columns:
// both, and every other point, are cdo's values within the packing.  They
// were -9999 from the grid of 2/3 degree from 0 E (and 180 E from the one
// from 180 W), by the same turn in single precision.
TEST(SeamReadout, RemapOntoBothEndsOfTheCircleIsCdos)
{
    mathtest::use_data_tables();
    Domain target = domain_of("ll,65,180,73,10,5,5");
    for (const SeamGrid &g : seam_grids) {
        SCOPED_TRACE(g.file);
        cdftest::Rec in, out;
        ASSERT_TRUE(mathtest::read_product(zemtest::fixture(std::string("readout/") + g.file), 0, &in.r));
        ASSERT_EQ(GRD_circle_columns(&in.r.domain), g.turn);
        ASSERT_EQ(GRD_remap(&out.r, &target, &in.r), 0);
        const std::vector<TabPoint> pts = read_points(zemtest::fixture("readout/" + stem(g.file) + "_remap.txt"));
        const int nx = target.nx, ny = target.ny;
        ASSERT_EQ(pts.size(), static_cast<size_t>(nx * ny));
        int within = 0, shown = 0;
        for (int r = 0; r < ny; r++)
            for (int i = 0; i < nx; i++) {
                // cdo's rows run from the south
                const float ours = out.r.grid[(ny - 1 - r) * nx + i];
                const TabPoint &p = pts[static_cast<size_t>(r * nx + i)];
                if (std::fabs(ours - p.value) <= PACKING) within++;
                else if (shown++ < 5) ADD_FAILURE() << "at " << p.lat << "," << p.lon << ": " << ours << " for " << p.value;
            }
        EXPECT_EQ(within, nx * ny);
    }
}

// On global rows of 360 to 43200 columns, with and without the 360 E
// column repeated, a point a hair west of the first column, at a whole
// turn and a hair short of it reads the smooth field there: the value at
// 0 E, between the last column and the first when west of it.  A turn
// added in single precision made -1e-5 (and at 43200 columns -1e-3) a
// column past the last, read as -9999.
TEST(SeamReadout, AHairWestOfTheFirstColumnIsReadAcrossTheSeam)
{
    const float offsets[] = {-1e-9f, -1e-7f, -1e-5f, -3e-5f, -1e-4f, -1e-3f, -0.25f};
    for (int turn : {360, 540, 1080, 1440, 4320, 43200}) {
        for (int repeat : {0, 1}) {
            SCOPED_TRACE(std::to_string(turn) + " columns" + (repeat ? " and the repeat" : ""));
            const int nx = turn + repeat, ny = 3;
            const double step = 360.0 / turn;
            cdftest::Rec g;
            GRD_init(&g.r);
            DOM_init(&g.r.domain);
            g.r.domain.proj = PROJ_latlon;
            g.r.domain.nx = nx;
            g.r.domain.ny = ny;
            g.r.domain.dx = static_cast<float>(step);
            g.r.domain.dy = 1;
            g.r.domain.clat = 0;
            g.r.domain.clon = static_cast<float>(step * (nx - 1) / 2);
            ASSERT_EQ(GRD_alloc(&g.r), 1);
            auto field = [&](double col, int row) { return 100 * std::sin(2 * M_PI * col / turn) + row; };
            for (int r = 0; r < ny; r++)
                for (int i = 0; i < nx; i++) g.r.grid[r * nx + i] = static_cast<float>(field(i, r));
            ASSERT_EQ(GRD_circle_columns(&g.r.domain), turn);
            for (float off : offsets) {
                // a quarter step is linear between the columns: the sine's
                // curvature over it is below 0.01
                const double want = off < -0.1f ? 0.25 * field(turn - 1, 1) + 0.75 * field(0, 1) : field(off, 1);
                EXPECT_NEAR(GRD_get_value_seam(&g.r, off, 1), want, 0.01) << "at " << off;
            }
            for (double gx : {static_cast<double>(turn), turn + 1e-5, turn - 1e-5})
                EXPECT_NEAR(GRD_get_value_seam(&g.r, static_cast<float>(gx), 1), field(gx, 1), 0.01)
                    << "at " << gx;
            EXPECT_EQ(GRD_get_value_seam(&g.r, M, 1), M);
        }
    }
}

// A grid of 541 columns of 2/3 degree from the north pole to the south
// pole whose last longitude is kept as 0, as its first: its columns are
// 360/540 degree apart and its rows 180/270, so the last column is 360 E
// and the last row the south pole, where ecCodes puts them.  ecCodes
// steps the other rows by the increment kept to the millidegree (0.667)
// and so lies within half a millidegree a row of them; its columns and
// values are these.  The grid was spaced 0.667 by 0.667: the south row
// at -90.09 was no pole, so the calculus computed on it.
TEST(SeamReadout, RepeatedColumnKeptAsZeroIsSpacedByItsCorners)
{
    mathtest::use_data_tables();
    const std::string path = zemtest::fixture("readout/z_r541.grib1");
    cdftest::Rec g;
    ASSERT_TRUE(mathtest::read_product(path, 0, &g.r));
    const Domain &d = g.r.domain;
    ASSERT_EQ(d.nx, 541);
    ASSERT_EQ(d.ny, 271);
    EXPECT_EQ(GRD_circle_columns(&d), 540);
    EXPECT_NEAR(d.dx, 360.0 / 540, 1e-6);
    EXPECT_NEAR(d.dy, 180.0 / 270, 1e-6);
    EXPECT_EQ(GRD_row_lat(&d, 0), 90);
    EXPECT_EQ(GRD_row_lat(&d, 270), -90);

    // the calculus leaves the pole rows out
    cdftest::Rec lapl;
    ASSERT_EQ(GRD_laplacian(&g.r, &lapl.r), 0);
    for (int row : {0, 270})
        for (int i = 0; i < d.nx; i += 45) EXPECT_EQ(lapl.r.grid[row * d.nx + i], M) << "row " << row << " column " << i;

    if (!zemtest::have("grib_get_data")) GTEST_SKIP() << "ecCodes' tools missing";
    std::istringstream lines(zemtest::run("grib_get_data -L '%.7f %.7f' -F '%.6f' " + zemtest::shell_word(path)));
    std::string header;
    std::getline(lines, header);
    const double west = d.clon - d.dx * (d.nx - 1) / 2.0;
    size_t k = 0;
    int lon_off = 0, lat_off = 0, value_off = 0;
    double lat = 0, lon = 0, value = 0;
    while (lines >> lat >> lon >> value) {
        const int row = static_cast<int>(k / 541), col = static_cast<int>(k % 541);
        const double our_lon = std::fmod(west + col * static_cast<double>(d.dx) + 720, 360);
        const double dlon = std::fabs(our_lon - lon);
        const double slack = row == 0 || row == 270 ? 1e-6 : 0.5e-3 * row;
        lon_off += std::min(dlon, 360 - dlon) > 1e-4;
        lat_off += std::fabs(GRD_row_lat(&d, row) - lat) > slack;
        value_off += std::fabs(g.r.grid[k] - value) > 1e-3;
        k++;
    }
    EXPECT_EQ(k, 541u * 271u);
    EXPECT_EQ(lon_off, 0) << "points off ecCodes' longitude";
    EXPECT_EQ(lat_off, 0) << "points off ecCodes' latitude";
    EXPECT_EQ(value_off, 0) << "values not ecCodes'";
}
