// A header read of a GRIB product gives the header a read with values
// gives: codes, labels, grid and wind axes, for every product of the
// python-grib-doc examples, into a record last used for another product or
// another file, with the files read in turn.
#include <gtest/gtest.h>
#include "testutil.h"
#include "zemgrd.h"
#include "grid/cdf_helpers.h"
#include "grid/grib_examples.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cdftest::Rec;
using gribtest::examples;

int open_grib(const std::string &path)
{
    int type = GFILE_grib;   // also the example whose products begin past its first octets
    const int fd = GRD_open(path.c_str(), 0, &type);
    GRD_info info{};
    DATE_init(&info.date);
    if (fd >= 0) GRD_getinfo(fd, &info);
    return fd;
}

int read(int fd, GRD_report *rep, int rep_type, int n)
{
    int k = n;
    return GRD_read(fd, rep, rep_type, &k);
}

// Everything a header says, in a form to compare and print.
std::string header_text(const GRD_report &r)
{
    std::ostringstream s;
    const Domain &d = r.domain;
    s << r.source << " " << r.model << " " << r.version << " " << r.type << " " << r.var << " "
      << r.ltype << " " << r.level << " " << r.time << " [" << r.units << "] [" << r.info << "] [" << r.datim
      << "] " << r.date.year << "-" << r.date.month << "-" << r.date.day << " " << r.date.hour << ":" << r.date.min
      << " | " << d.proj << " " << d.nx << "x" << d.ny << " " << d.dx << " " << d.dy << " " << d.clat << " " << d.clon
      << " " << d.plat << " " << d.plon << " " << d.param[0] << " " << d.param[1] << " " << d.param[2] << " "
      << d.ellipse << " uv " << r.uv_grid;
    return s.str();
}

std::vector<std::string> example_files()
{
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(examples, ec))
        if (e.is_regular_file()) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// gfs.grb's product 4, the v wind of a message whose first field is u:
// the header of a fresh record, and of one last used for eta.grb.
TEST(GribHeaderRead, FurtherFieldOfAMessageHasItsGrid)
{
    if (!std::ifstream(examples + "gfs.grb").good() || !std::ifstream(examples + "eta.grb").good())
        GTEST_SKIP() << "python-grib-doc examples missing";
    RES_put("file_path", ZEM_SOURCE_DIR "/data");
    const int gfs = open_grib(examples + "gfs.grb"), eta = open_grib(examples + "eta.grb");
    ASSERT_GE(gfs, 0);
    ASSERT_GE(eta, 0);
    Rec fresh, used;
    ASSERT_EQ(read(gfs, &fresh.r, 1, 4), 0);
    EXPECT_EQ(fresh.r.var, 34);
    EXPECT_EQ(fresh.r.domain.proj, PROJ_latlon);
    EXPECT_EQ(fresh.r.domain.nx, 144);
    EXPECT_EQ(fresh.r.domain.ny, 73);
    ASSERT_EQ(read(eta, &used.r, 0, 0), 0);
    ASSERT_NE(used.r.grid, nullptr);
    ASSERT_EQ(read(gfs, &used.r, 1, 4), 0);
    EXPECT_EQ(used.r.domain.nx, 144);
    EXPECT_EQ(used.r.domain.ny, 73);
    EXPECT_EQ(used.r.domain.proj, PROJ_latlon);
    EXPECT_EQ(used.r.grid, nullptr);   // no values of eta's grid beside gfs's header
    EXPECT_EQ(header_text(used.r), header_text(fresh.r));
    GRD_close(gfs);
    GRD_close(eta);
}

// Every product of every example: its header read into a record last used
// for another file (the file before it, then the file after it) equals
// what the read with values gives, while the two files are read in turn.
TEST(GribHeaderRead, EveryExampleProductAsAReadWithValues)
{
    const std::vector<std::string> files = example_files();
    if (files.size() < 10) GTEST_SKIP() << "python-grib-doc examples missing";
    RES_put("file_path", ZEM_SOURCE_DIR "/data");
    Rec shared;
    int products = 0;
    for (size_t k = 0; k < files.size(); k++) {
        const std::string &file = files[k];
        const std::string &before = files[(k + files.size() - 1) % files.size()];
        const std::string &after = files[(k + 1) % files.size()];
        const int fd = open_grib(file), fb = open_grib(before), fa = open_grib(after);
        ASSERT_GE(fd, 0) << file;
        ASSERT_GE(fb, 0) << before;
        ASSERT_GE(fa, 0) << after;
        // the other file's values are in the record at the start
        read(fb, &shared.r, 0, 0);
        for (int n = 0;; n++) {
            Rec full;
            const int rf = read(fd, &full.r, 0, n);
            if (rf == -1) break;
            products++;
            // the other files' next products, headers only
            read(n % 2 ? fa : fb, &shared.r, 1, n);
            const int rh = read(fd, &shared.r, 1, n);
            // damage found in a data section only a read with values sees
            // (1: named and passed over); its header stands all the same
            EXPECT_EQ(header_text(shared.r), header_text(full.r)) << file << " product " << n;
            if (rf != 1) {
                EXPECT_EQ(rh, rf) << file << " product " << n;
            }
            EXPECT_EQ(shared.r.grid, nullptr) << file << " product " << n;
        }
        GRD_close(fd);
        GRD_close(fb);
        GRD_close(fa);
    }
    EXPECT_EQ(products, 1036);   // as many as grib_count finds
}
