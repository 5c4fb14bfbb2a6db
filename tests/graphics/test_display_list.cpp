// The display list on the own window (a private Xvfb): recording and its
// switches, replay of the real-data drawing, segments, function records,
// allocation failures, and which events the 500-call check serves inside
// a drawing.
#include "xtest.h"   // first: gtest before the X headers
#include "eta_level.h"

#include <cstdlib>
#include <map>
#include <vector>

namespace {

std::vector<float> level(int hpa)
{
    return eta::read_level(zemtest::fixture("graphics/eta_t" + std::to_string(hpa) + ".txt"));
}

// Pixel counts of the bin colours in the backing pixmap.
std::map<int, long> colour_counts()
{
    int w, h;
    gget_root_size(&w, &h);
    XImage *img = XGetImage(gget_display(), gget_base_window(), 0, 0, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
    std::map<unsigned long, int> bin_of_pixel;
    for (int k = 0; k < eta::NUM_COLOURS; k++)
        bin_of_pixel[static_cast<unsigned long>(gget_color_ind(eta::FIRST_COLOUR + k))] = k;
    std::map<int, long> counts;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            auto it = bin_of_pixel.find(XGetPixel(img, x, y));
            if (it != bin_of_pixel.end()) counts[it->second]++;
        }
    XDestroyImage(img);
    return counts;
}

int calls = 0;
char *seen_data = nullptr;
void count_call(char *data)
{
    calls++;
    seen_data = data;
}

}  // namespace

TEST(DisplayList, RealDataReplayEqualsTheDrawing)
{
    OPEN_OR_SKIP();
    if (!xtest::have_tools()) GTEST_SKIP() << "xwd or ImageMagick missing";
    std::vector<float> t = level(500);
    ASSERT_EQ(t.size(), 6045u);
    EXPECT_EQ(eta::base_of(t), 235);
    eta::draw(t);
    gupdate_window();
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_TRUE(xtest::capture(gget_root_window(), dir + "/first.xwd"));

    // The pixel shares of the bins stand as the cell counts of the bins.
    const long cells[] = {194, 1006, 831, 611, 664, 1396, 1343};
    std::map<int, long> counts = colour_counts();
    long total = 0;
    for (auto &c : counts) total += c.second;
    ASSERT_GT(total, 0);
    for (int k = 0; k < 7; k++) {
        double share = static_cast<double>(counts[k]) / static_cast<double>(total);
        EXPECT_NEAR(share, cells[k] / 6045.0, 0.02 * cells[k] / 6045.0) << "bin " << k;
    }

    // Replayed over a zoomed picture, the drawing comes back exactly.
    gzoom(-2, 100, 100, -2, 0);
    ASSERT_EQ(gobj_redraw_plot(), 0);
    ASSERT_TRUE(xtest::capture(gget_root_window(), dir + "/replay.xwd"));
    EXPECT_EQ(xtest::ae(dir + "/first.xwd", dir + "/replay.xwd"), 0);
    EXPECT_GT(gget_num_objs(), 6045);   // a record a cell, and the colour changes
}

namespace {

// Recording switched off one way: drawing adds nothing and the replay
// refuses.  The variable, the X resource and "noredraw" (set before the
// plot opens) keep it off for the next window; what the frame selection
// switches off lasts for its window only.
void check_recording_off(const std::string &what, bool reopen_records)
{
    if (what == "zemredraw") setenv("zemredraw", "No", 1);
    if (what == "resource") {
        if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
        xtest::set_resources("D11_Udaza.redraw: NO\n");
    }
    if (what == "noredraw") gset_redraw(0);
    if (!xtest::open_window()) GTEST_SKIP() << "no X server";
    EXPECT_EQ(gget_redraw(), what == "frame" ? 1 : 0);
    if (what == "frame") gselect_frame(gcreate_frame(0));
    EXPECT_EQ(gget_redraw(), 0);
    GPH_line(0, 0, 1, 1);
    EXPECT_EQ(gget_num_objs(), 0);
    EXPECT_EQ(gobj_redraw_plot(), -1);
    gclose_ws(1);
    gopen_ws(1, nullptr, WIN);
    EXPECT_EQ(gget_redraw(), reopen_records ? 1 : 0);
    gclose_ws(1);
}

}  // namespace

TEST(DisplayList, RecordingOffByVariable) { check_recording_off("zemredraw", false); }
TEST(DisplayList, RecordingOffByXResource) { check_recording_off("resource", false); }
TEST(DisplayList, RecordingOffByNoredraw) { check_recording_off("noredraw", false); }
TEST(DisplayList, RecordingOffByFrameSelectionForThisWindowOnly) { check_recording_off("frame", true); }

TEST(DisplayList, RecordingStartsOnAndRestores)
{
    EXPECT_EQ(gget_redraw(), 1);
    EXPECT_EQ(gset_redraw(0), 1);
    EXPECT_EQ(gset_redraw(1), 0);
}

TEST(DisplayList, SegmentsAndFunctionRecords)
{
    OPEN_OR_SKIP();
    const Gpt a[] = {{0, 0}, {1, 1}}, b[] = {{0, 1}, {1, 0}};
    gcreate_seg(7);
    gpolyline(2, a);
    gclose_seg(7);
    gpolyline(2, b);
    gcreate_seg(8);
    gpolyline(2, a);
    gclose_seg(8);
    ASSERT_EQ(gget_num_objs(), 7);

    gdel_seg(99);   // not in the list: nothing changes
    EXPECT_EQ(gget_num_objs(), 7);
    gdel_seg(7);
    ASSERT_EQ(gget_num_objs(), 4);
    EXPECT_EQ(gget_first_obj()->type, 30);
    EXPECT_EQ(static_cast<const Gpt *>(gget_first_obj()->data)[0].y, 1);   // line b

    // The last segment goes; new records append after what is left.
    gdel_seg(8);
    ASSERT_EQ(gget_num_objs(), 1);
    char *block = static_cast<char *>(malloc(16));
    gset_redraw_func(count_call, block);
    gpolyline(2, a);
    ASSERT_EQ(gget_num_objs(), 3);
    EXPECT_EQ(gget_first_obj()->next->type, 999);

    // A function record calls its function once per replay.
    gobj_redraw_plot();
    gobj_redraw_plot();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen_data, block);

    // An unterminated segment runs to the end of the list.
    gcreate_seg(9);
    gpolyline(2, b);
    gdel_seg(9);
    EXPECT_EQ(gget_num_objs(), 3);
    gpolyline(2, b);
    EXPECT_EQ(gget_num_objs(), 4);

    // With recording off segments are not removed.
    gset_redraw(0);
    EXPECT_EQ(gdel_seg_objs(7), -1);
    gset_redraw(1);
    gclose_ws(1);   // frees the list with the function's block (no leak)
}

namespace {
int fail_size = -1;   // allocations of this size fail; -2 fails all
void *failing_alloc(size_t n)
{
    if (fail_size == -2 || static_cast<int>(n) == fail_size) return nullptr;
    return malloc(n);
}
}  // namespace

TEST(DisplayList, FailedAllocationsDropTheRecord)
{
    OPEN_OR_SKIP();
    gset_obj_alloc(failing_alloc);
    const Gpt pts[] = {{0.1f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}};
    testing::internal::CaptureStderr();

    // A data block that cannot be had: no record, recording goes on.
    fail_size = 3 * sizeof(Gpt);
    gpolyline(3, pts);
    EXPECT_EQ(gget_num_objs(), 0);
    gpolyline(2, pts);
    EXPECT_EQ(gget_num_objs(), 1);
    EXPECT_EQ(gobj_redraw_plot(), 0);

    // A record that cannot be had stops recording until the next list.
    fail_size = -2;
    gpolyline(2, pts);
    fail_size = -1;
    gpolyline(2, pts);
    EXPECT_EQ(gget_num_objs(), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("newobj: data malloc error\n"), std::string::npos) << err;
    EXPECT_NE(err.find("newobj: malloc error\n"), std::string::npos) << err;
    gclear_ws(1, GALWAYS);
    gpolyline(2, pts);
    EXPECT_EQ(gget_num_objs(), 1);
    gset_obj_alloc(nullptr);
}

// A fill area set on the window: the rings filled as one path (a ring
// turning the other way is a hole), kept as one record, replayed the same
// and reprinted as one PostScript path.
TEST(DisplayList, FillAreaSetIsDrawnRecordedAndReplayed)
{
    OPEN_OR_SKIP();
    Gcolr_rep red = {1, 0, 0};
    gset_colr_rep(1, 2, &red);
    gset_fill_colr_ind(2);
    const Gpt pts[] = {{0.1f, 0.1f}, {0.5f, 0.1f}, {0.5f, 0.5f}, {0.1f, 0.5f},
                       {0.2f, 0.2f}, {0.2f, 0.4f}, {0.4f, 0.4f}, {0.4f, 0.2f},
                       {0.6f, 0.1f}, {0.8f, 0.1f}, {0.8f, 0.3f}};
    const Gint rings[] = {4, 4, 3};
    ASSERT_EQ(gfill_area_set(3, rings, pts), 0);
    gupdate_window();
    auto red_at = [](float x, float y) {
        XImage *img = XGetImage(gget_display(), gget_base_window(), static_cast<int>(xW_p(x)),
                                static_cast<int>(yW_p(y)), 1, 1, AllPlanes, ZPixmap);
        bool r = XGetPixel(img, 0, 0) == static_cast<unsigned long>(gget_color_ind(2));
        XDestroyImage(img);
        return r;
    };
    auto check = [&red_at]() {
        EXPECT_TRUE(red_at(0.15f, 0.3f));
        EXPECT_FALSE(red_at(0.3f, 0.3f));
        EXPECT_TRUE(red_at(0.75f, 0.15f));
        EXPECT_FALSE(red_at(0.65f, 0.25f));
    };
    check();
    const drawobj *last = nullptr;
    for (const drawobj *o = gget_first_obj(); o; o = o->next) last = o;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->type, 71);
    EXPECT_EQ(last->values, 3);
    gzoom(-2, 100, 100, -2, 0);
    ASSERT_EQ(gobj_redraw_plot(), 0);
    check();
    std::string dir = zemtest::enter_scratch_dir();
    setenv("zemps_print", (dir + "/set.ps").c_str(), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(gobj_print_plot(), 0);
    testing::internal::GetCapturedStdout();
    unsetenv("zemps_print");
    std::string ps = zemtest::read_file(dir + "/set.ps");
    EXPECT_NE(ps.find("%%FS:3\nnp\n"), std::string::npos);
}

namespace {
std::vector<std::string> events;
bool drawing = false;
void record_event(int, char *name, float, float)
{
    events.push_back(std::string(drawing ? "during:" : "after:") + name);
}
}  // namespace

TEST(DisplayList, DrawingServesExposesAndKeepsTheRest)
{
    OPEN_OR_SKIP();
    gset_mouse_callback(record_event);
    Display *dpy = gget_display();
    Window win = gget_root_window();
    // Queued before the drawing: a press, a resize and an expose.
    xtest::button(dpy, win, ButtonPress, 1, 50, 50);
    XResizeWindow(dpy, win, 700, 560);
    xtest::expose(dpy, win);
    XSync(dpy, False);

    drawing = true;
    eta::draw(level(850));
    drawing = false;

    // The expose showed the partial drawing; the resize waited, so the
    // whole drawing has the transform it started with.
    int w, h;
    gget_win_size(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_TRUE(events.empty());
    unsigned long back = static_cast<unsigned long>(gget_back_color());
    EXPECT_NE(xtest::pixel(win, 3, 508), back);        // the first row, shown during the drawing
    EXPECT_EQ(xtest::pixel(win, 3, 105), back);        // the last row, not yet shown
    EXPECT_NE(xtest::pixel(gget_base_window(), 3, 105), back);

    // The next processing outside the drawing takes them in order.
    gcheck_event();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "after:B1-P");
    EXPECT_EQ(events[1], "after:size");
    gget_win_size(&w, &h);
    EXPECT_EQ(w, 700);
}
