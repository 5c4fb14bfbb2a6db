// The contour plot on the window of a private Xvfb: eta's filled 500 hPa
// heights dumped as PNG fill the plot box with the bands in their area
// shares; a held plot redraws the same picture on "r-Alt" and after a
// resize (driven with xdotool, every wait a bounded poll); on the 8-bit
// screen "f-Alt" over a bar box blinks its band's colour cell, elsewhere
// nothing; "s-Alt" saves the grid.
#include "graphics/xtest.h"   // first: gtest before the X headers
#include "cont_util.h"
#include "cont_int.h"
#include "graphics/image_util.h"
#include "held.h"

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

using namespace conttest;

namespace {

bool tools() { return zemtest::have("xdotool") && zemtest::have("pngtopnm") && std::ifstream(ETA).good(); }

std::string env(const std::string &display)
{
    return "DISPLAY=" + display + " zemfile=" + zemtest::shell_word(zemtest::data_path("")) +
           " ASAN_OPTIONS=detect_leaks=0 ";
}

// The palette's colours as 8-bit RGB, band by band.
std::vector<std::array<int, 3>> band_rgb(int bands)
{
    static const char *const palette[] = {"Magenta", "LMagenta", "Blue", "LBlue", "Cyan", "LCyan", "Green",
                                          "LGreen", "Brown", "Yellow", "Red", "LRed", "DGray", "LGray"};
    RES_put("file_path", zemtest::data_path("").c_str());
    CLR_read_table(nullptr);
    std::vector<std::array<int, 3>> out;
    for (int k = 0; k < bands; k++) {
        float r, g, b;
        CLR_get_rgb(CLR_get_ind(palette[k]), &r, &g, &b);
        out.push_back({static_cast<int>(std::lround(r * 255)), static_cast<int>(std::lround(g * 255)),
                       static_cast<int>(std::lround(b * 255))});
    }
    return out;
}

std::vector<double> reference_areas()
{
    std::vector<double> a;
    std::istringstream in(zemtest::read_file(zemtest::fixture("contour/reference.txt")));
    std::string key;
    double lo, hi, area;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream w(line);
        if (w >> key >> lo >> hi >> area && key == "eta_area") a.push_back(area);
    }
    return a;
}

}  // namespace

TEST(ContWindow, FillShares)
{
    if (!xtest::server().ok() || !tools()) GTEST_SKIP() << "no X server, xdotool, netpbm or examples";
    zemtest::enter_scratch_dir();
    int st = 0;
    xtest::run(env(xtest::server().name()) + zemtest::shell_word(HELPER) +
                   " -ba -pl cf -in 70 -de d -dr data -pp lab=0,png=eta.png -gn '#104' " + ETA + " 2>err.txt",
               &st);
    ASSERT_EQ(st, 0) << zemtest::read_file("err.txt");
    imgtest::Rgb img = imgtest::parse_pnm(xtest::run("pngtopnm eta.png"));
    ASSERT_GT(img.width, 100);
    // only the fill is drawn: its extent is the plot box
    int x0 = img.width, x1 = -1, y0 = img.height, y1 = -1;
    auto background = [&](int x, int y) { return img.at(x, y, 0) == 0 && img.at(x, y, 1) == 0 && img.at(x, y, 2) == 0; };
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++)
            if (!background(x, y)) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    ASSERT_GT(x1 - x0, 100);
    std::vector<std::array<int, 3>> rgb = band_rgb(14);
    std::vector<double> count(14, 0);
    long holes = 0, total = 0;
    for (int y = y0 + 1; y < y1; y++)
        for (int x = x0 + 1; x < x1; x++) {
            total++;
            if (background(x, y)) holes++;
            for (size_t k = 0; k < rgb.size(); k++)
                if (img.at(x, y, 0) == rgb[k][0] && img.at(x, y, 1) == rgb[k][1] && img.at(x, y, 2) == rgb[k][2])
                    count[k]++;
        }
    EXPECT_EQ(holes, 0);
    std::vector<double> areas = reference_areas();
    ASSERT_EQ(areas.size(), 14u);
    for (size_t k = 0; k < 14; k++)
        EXPECT_NEAR(100 * count[k] / total, 100 * areas[k] / (92.0 * 64.0), 0.5) << "band " << 4970 + 70 * k;
}

namespace {

// helper_contour holding its window; ended when the test ends.
class Held : public zemtest::Held {
public:
    explicit Held(const std::string &dir)
        : zemtest::Held(dir, "env " + env(xtest::server().name()) + zemtest::shell_word(HELPER) +
                                 " -pl cf -in 70 -de d -me 0xff0f -title etaheld -gn '#104' " + ETA)
    {
    }
};

using zemtest::window_of;

// A capture of another process's window (xtest::capture syncs the
// kernel's own connection, which this test does not open).
bool capture(const std::string &win, const std::string &path)
{
    return system(("xwd -silent -nobdrs -id " + win + " -out " + path).c_str()) == 0;
}

void xdo(const std::string &cmd) { EXPECT_EQ(system(("xdotool " + cmd + " >/dev/null 2>&1").c_str()), 0) << cmd; }

// A readout key after the others: once it has printed, every event
// before it has been served.  A key pressed before the window serves its
// events may be lost on a loaded machine: it is pressed again until the
// readout answers.
void settle(const Held &h, const std::string &win)
{
    size_t from = h.output().size();
    bool answered = false;
    for (int tries = 0; tries < 6 && !answered; tries++) {
        xdo("mousemove --window " + win + " 200 200");
        xdo("key --window " + win + " alt+v");
        answered = h.wait_for("Lat:", from, 10000);
    }
    EXPECT_TRUE(answered);
}

}  // namespace

TEST(ContWindow, RedrawAndResizeGiveTheSamePicture)
{
    if (!xtest::server().ok() || !tools() || !xtest::have_tools()) GTEST_SKIP() << "no X server or tools";
    std::string dir = zemtest::enter_scratch_dir();
    Held h(dir);
    std::string win = window_of("etaheld");
    ASSERT_FALSE(win.empty()) << zemtest::read_file(dir + "/err");
    settle(h, win);
    ASSERT_TRUE(capture(win, "first.xwd"));
    // the plot holds its grid's bands: most of the window is filled
    imgtest::Rgb first = imgtest::parse_pnm(xtest::run("xwdtopnm first.xwd 2>/dev/null"));
    long filled = 0;
    for (int y = 0; y < first.height; y++)
        for (int x = 0; x < first.width; x++) filled += first.at(x, y, 0) + first.at(x, y, 1) + first.at(x, y, 2) > 0;
    EXPECT_GT(filled, static_cast<long>(first.width) * first.height / 2);
    xdo("key --window " + win + " alt+r");
    settle(h, win);
    ASSERT_TRUE(capture(win, "redrawn.xwd"));
    EXPECT_EQ(xtest::ae("first.xwd", "redrawn.xwd"), 0);
    std::string geometry = xtest::run("xdotool getwindowgeometry " + win);
    int w = 0, hgt = 0;
    std::sscanf(geometry.c_str() + geometry.find("Geometry:"), "Geometry: %dx%d", &w, &hgt);
    ASSERT_GT(w, 0);
    xdo("windowsize " + win + " " + std::to_string(w / 2) + " " + std::to_string(hgt / 2));
    settle(h, win);
    xdo("windowsize " + win + " " + std::to_string(w) + " " + std::to_string(hgt));
    settle(h, win);
    ASSERT_TRUE(capture(win, "resized.xwd"));
    EXPECT_EQ(xtest::ae("first.xwd", "resized.xwd"), 0);

    // "s-Alt" saves the plotted grid as an own text grid file
    xdo("key --window " + win + " alt+s");
    settle(h, win);
    int type = 0, fd = GRD_open("output.grd", 0, &type);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(type, GFILE_text);
    GRD_info info{};
    GRD_getinfo(fd, &info);
    GRD_report g{};
    GRD_init(&g);
    int num = 0;
    ASSERT_EQ(GRD_read(fd, &g, 0, &num), 0);
    EXPECT_EQ(g.domain.nx, 93);
    EXPECT_EQ(g.domain.ny, 65);
    float max = 0, min = 0;
    GRD_maxmin(&g, &max, &min);
    EXPECT_FLOAT_EQ(max, 5915);
    EXPECT_FLOAT_EQ(min, 5017);
    GRD_free(&g);
    GRD_close(fd);
}

// In the test's own process on the 8-bit screen: the plot drawn into the
// open window, then "f-Alt" over a bar box and away from the bar.
TEST(ContWindow, FlashBlinksTheBand)
{
    if (!std::ifstream(ETA)) GTEST_SKIP() << "python-grib-doc not installed";
    zemtest::enter_scratch_dir();
    RES_put("file_path", zemtest::data_path("").c_str());
    gset_rw_colors(1);
    OPEN_OR_SKIP(".1");
    FLAG_set(FL_device, WIN);
    FLAG_resetplot(1);
    CLR_read_table(nullptr);
    FLAG_set(FL_plot_type, PLOT_fcont);
    FLAG_set_batch(1);
    RES_put("con_interval", "70");
    RES_put("plot_param", "bar");
    PLT_param_decode();
    int type = 0, fd = GRD_open(ETA.c_str(), 0, &type);
    GRD_info info{};
    GRD_getinfo(fd, &info);
    GRD_report grid{};
    GRD_init(&grid);
    int num = 104;
    ASSERT_EQ(GRD_read(fd, &grid, 0, &num), 0);
    CONT_plot_grid(&grid, &grid.domain, CONT_callback);
    gupdate_window();

    int boxes = CONT_get_num_cont();
    ASSERT_EQ(boxes, 14);
    // the third box of the bar (5110 to 5180) and a point of the plot, in
    // the plot's world coordinates as the events give them
    const Glim &bar = cont::st.bar_lim;
    ASSERT_GT(cont::st.bar_inc, 0);
    float mid_x = xW_trans(bar.x_min + 2.5f * cont::st.bar_inc, 1, 2);
    float mid_y = yW_trans((bar.y_min + bar.y_max) / 2, 1, 2);
    Glim box{};
    PLT_get_view(&box);

    auto colour_records = []() {
        std::vector<std::pair<int, Gcolr_rep>> out;
        for (const drawobj *o = gget_first_obj(); o; o = o->next)
            if (o->type == 20) out.push_back({o->values, *static_cast<const Gcolr_rep *>(o->data)});
        return out;
    };
    size_t before = colour_records().size();
    char away[] = "f-Alt";
    CONT_callback(EV_key, away, xW_trans(box.x_max - 0.01f, 1, 2), yW_trans(box.y_max - 0.01f, 1, 2));
    EXPECT_EQ(colour_records().size(), before);

    Gattribs band{};
    CONT_get_fill_attrib(5110, &band);
    ASSERT_EQ(band.color, CLR_get_ind("Blue"));
    char key[] = "f-Alt";
    CONT_callback(EV_key, key, mid_x, mid_y);
    std::vector<std::pair<int, Gcolr_rep>> recs = colour_records();
    ASSERT_EQ(recs.size(), before + 8);
    float r, g, b;
    CLR_get_rgb(band.color, &r, &g, &b);
    for (size_t k = before; k < recs.size(); k++) {
        EXPECT_EQ(recs[k].first, band.color);
        bool dark = (k - before) % 2 == 0;
        EXPECT_FLOAT_EQ(recs[k].second.red, dark ? 0 : r);
        EXPECT_FLOAT_EQ(recs[k].second.blue, dark ? 0 : b);
    }
    // the band's pixels are the colour's own cell: redefining it is what
    // shows on the screen
    Display *dpy = gget_display();
    XColor xc;
    xc.pixel = static_cast<unsigned long>(gget_color_ind(band.color));
    GPH_set_color(band.color, 0, 0, 0);
    XQueryColor(dpy, gget_colormap(), &xc);
    EXPECT_EQ(xc.blue, 0);
    GPH_set_color(band.color, r, g, b);
    XQueryColor(dpy, gget_colormap(), &xc);
    EXPECT_GT(xc.blue, 60000);
    GRD_free(&grid);
    GRD_close(fd);
}
