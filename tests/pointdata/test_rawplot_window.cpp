// The point-data plot (helper_rawplot): eta_gh500.raw gridded and filled
// with one colour bar however many files it contours, and, holding its
// window on a private Xvfb, "s-Alt" writing the last gridding's grid file
// again (every wait a bounded poll).
#include "graphics/xtest.h"   // first: gtest before the X headers
#include "held.h"
#include "meta_read.h"

#include <filesystem>

using metatest::Meta;
using metatest::read_meta;

namespace {

const std::string HELPER = zemtest::shell_word(ZEM_BINARY_DIR "/helper_rawplot");
const std::string ETA = "'lamb:90:-95:25:25,40.6058,-100.5546,93,65,0.81271,0.81271'";

std::string gh500() { return zemtest::shell_word(zemtest::fixture("pointdata/eta_gh500.raw")); }

std::string args()
{
    return " -fp " + zemtest::shell_word(zemtest::data_path("")) + " -pd " + ETA + " -pl cf -in 20 -pp bar ";
}

// Boxes of the bar: fill areas in the whole view.
int bar_boxes(const std::string &meta)
{
    int boxes = 0;
    for (const Meta &r : read_meta(meta)) boxes += r.key == "FA" && r.tran == 1;
    return boxes;
}

using zemtest::window_of;

bool appears(const std::string &path)
{
    return zemtest::wait_until(
        [&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0; }, 60, 50);
}

}  // namespace

TEST(RawPlot, ContoursEachFileWithOneBar)
{
    zemtest::enter_scratch_dir();
    int status = -1;
    zemtest::run(HELPER + " -ba -de m,one.meta" + args() + gh500() + " 2>err.txt", &status);
    ASSERT_EQ(status, 0) << zemtest::read_file("err.txt");
    const int boxes = bar_boxes("one.meta");
    EXPECT_GT(boxes, 5);
    // the bands' fills (a set of rings each) with their points
    size_t fill_points = 0;
    for (const Meta &r : read_meta("one.meta"))
        if ((r.key == "FA" || r.key == "FS") && r.tran != 1) fill_points += r.pts.size();
    EXPECT_GT(fill_points, 100u);
    zemtest::run(HELPER + " -ba -de m,two.meta" + args() + gh500() + " " + gh500() + " 2>err.txt", &status);
    ASSERT_EQ(status, 0) << zemtest::read_file("err.txt");
    EXPECT_EQ(bar_boxes("two.meta"), boxes);
    // a file that does not open draws nothing, and nothing of the one before
    zemtest::run(HELPER + " -ba -de m,gone.meta" + args() + " none.raw 2>err.txt", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(zemtest::read_file("err.txt").find("RAW_file_open: Unable to open file:none.raw"), std::string::npos);
    int drawn = 0;
    for (const Meta &r : read_meta("gone.meta")) drawn += r.key == "FA" || r.key == "FS";
    EXPECT_EQ(drawn, 0);
}

TEST(RawPlot, SaveKeyWritesTheGridAgain)
{
    if (!xtest::server().ok() || !zemtest::have("xdotool")) GTEST_SKIP() << "no X server or xdotool";
    const std::string dir = zemtest::enter_scratch_dir();
    zemtest::Held h(dir, "env DISPLAY=" + xtest::server().name() + " ASAN_OPTIONS=detect_leaks=0 " + HELPER +
                             " -me 0xff0f -title rawheld -de d -of zem" + args() + gh500());
    const std::string win = window_of("rawheld");
    ASSERT_FALSE(win.empty()) << zemtest::read_file(dir + "/err");
    ASSERT_TRUE(appears("raw_grd_zem"));
    const std::string first = zemtest::read_file("raw_grd_zem");
    std::filesystem::remove("raw_grd_zem");
    // a key pressed before the window serves its events may be lost on a
    // loaded machine: it is pressed again until the file is there
    bool saved = false;
    for (int tries = 0; tries < 6 && !saved; tries++) {
        system(("xdotool key --window " + win + " alt+s >/dev/null 2>&1").c_str());
        saved = zemtest::wait_until(
            [&] {
                return std::filesystem::exists("raw_grd_zem") &&
                       zemtest::read_file("raw_grd_zem").size() == first.size();
            },
            10, 50);
    }
    ASSERT_TRUE(saved) << zemtest::read_file(dir + "/err");
    EXPECT_EQ(zemtest::read_file("raw_grd_zem"), first);
}
