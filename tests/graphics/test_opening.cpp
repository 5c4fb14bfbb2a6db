// Opening the kernel and the own window on a private Xvfb: position,
// size, border and title as xwininfo reports them, the geometry sources
// in their order, inverse video, the failures that end the program with
// status 4 (no server, 25 X errors, a server that dies under the hold),
// and batch mode's background process holding the window after its
// parent has ended.
#include "xtest.h"   // first: gtest before the X headers
#include "eta_level.h"

#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

namespace {

struct Placement { int x, y, w, h, border; std::string title; };

// The own window as xwininfo reports it.
Placement placement()
{
    std::string out = xtest::run("xwininfo -id " + std::to_string(gget_root_window()));
    Placement p = {-1, -1, -1, -1, -1, ""};
    auto field = [&](const std::string &key) {
        size_t pos = out.find(key);
        return pos == std::string::npos ? -1 : std::stoi(out.substr(pos + key.size()));
    };
    p.x = field("Absolute upper-left X:");
    p.y = field("Absolute upper-left Y:");
    p.w = field("Width:");
    p.h = field("Height:");
    p.border = field("Border width:");
    size_t q = out.find('"');
    if (q != std::string::npos) p.title = out.substr(q + 1, out.find('"', q + 1) - q - 1);
    return p;
}

bool have_xwininfo() { return system("command -v xwininfo >/dev/null") == 0; }

// Opens with the geometry sources given (empty: not set) and checks the
// placement.
void check_geometry(const std::string &x_resource, const std::string &resource, const std::string &set,
                    Placement expect)
{
    if (!have_xwininfo()) GTEST_SKIP() << "no xwininfo";
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    if (!x_resource.empty()) xtest::set_resources("D11_Udaza.geometry: " + x_resource + "\n");
    if (!resource.empty()) RES_put("geometry", resource.c_str());
    if (!set.empty()) gset_geometry(set.c_str());
    ASSERT_TRUE(xtest::open_window());
    Placement p = placement();
    EXPECT_EQ(p.x, expect.x);
    EXPECT_EQ(p.y, expect.y);
    EXPECT_EQ(p.w, expect.w);
    EXPECT_EQ(p.h, expect.h);
    EXPECT_EQ(p.border, 5);
}

}  // namespace

TEST(Opening, DefaultPlacementAndTitle)
{
    gset_win_title("zem_open__test");
    check_geometry("", "", "", {100, 100, 640, 512, 5, ""});
    EXPECT_EQ(placement().title, "zem open  test");
}

TEST(Opening, NegativePositionCountsFromTheScreenEdge)
{
    check_geometry("", "-10-10", "", {630, 502, 640, 512, 5, ""});
}

TEST(Opening, SetGeometryBeatsTheResource)
{
    check_geometry("500x400+60+70", "320x240+5+6", "400x300+40+50", {40, 50, 400, 300, 5, ""});
}

TEST(Opening, ResourceBeatsTheXResource)
{
    check_geometry("500x400+60+70", "320x240+5+6", "", {5, 6, 320, 240, 5, ""});
}

TEST(Opening, XResourceWhenNothingElse)
{
    check_geometry("500x400+60+70", "", "", {60, 70, 500, 400, 5, ""});
}

TEST(Opening, InverseVideoGivesAWhiteBackground)
{
    setenv("zeminverse", "", 1);
    OPEN_OR_SKIP();
    unsetenv("zeminverse");
    EXPECT_EQ(xtest::pixel(gget_base_window(), 5, 5), WhitePixel(gget_display(), gget_screen()));
    EXPECT_EQ(xtest::pixel(gget_root_window(), 5, 5), WhitePixel(gget_display(), gget_screen()));
}

TEST(OpeningDeath, NoServerEndsWithStatus4)
{
    setenv("DISPLAY", ":4093", 1);
    Gint ws = 0, type = WIN;
    EXPECT_EXIT(GPH_begin(&ws, nullptr, &type), testing::ExitedWithCode(4),
                "gopen_ws: unable to connect to display\nGPH_begin: Error opening workstation\n");
}

TEST(OpeningDeath, TwentyFiveXErrorsEndWithStatus4)
{
    OPEN_OR_SKIP();
    Display *dpy = gget_display();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 24; i++) XFreePixmap(dpy, 0x7fffff);
    XSync(dpy, False);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("X11 error: BadPixmap"), std::string::npos) << err;
    // The 25th.
    EXPECT_EXIT(({ XFreePixmap(dpy, 0x7fffff); XSync(dpy, False); }), testing::ExitedWithCode(4),
                "X11 error: too many errors\n");
}

TEST(OpeningDeath, ServerDeathUnderTheHoldEndsWithStatus4)
{
    EXPECT_EXIT(
        {
            if (!xtest::open_window()) exit(9);
            GPH_line(0, 0, 1, 1);
            xtest::stop_server();
            ghold(1);
        },
        testing::ExitedWithCode(4), "Fatal X11 Error\n");
}

namespace {

int ignore_x_errors(Display *, XErrorEvent *) { return 0; }

Window find_window(Display *dpy, const std::string &title)
{
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; i++) {
        char *name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name && title == name) found = children[i];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

TEST(Background, ParentEndsAtOnceAndTheChildHoldsTheDrawing)
{
    std::string helper = std::string(ZEM_BINARY_DIR) + "/helper_batch";
    if (access(helper.c_str(), X_OK) != 0) GTEST_SKIP() << "no driver";
    OPEN_OR_SKIP();
    if (!xtest::have_tools()) GTEST_SKIP() << "xwd or ImageMagick missing";
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::string dir = zemtest::enter_scratch_dir();

    // The drawing the child should hold, made here.
    eta::draw(eta::read_level(zemtest::fixture("graphics/eta_t500.txt")));
    gupdate_window();
    ASSERT_TRUE(xtest::capture(gget_root_window(), dir + "/expect.xwd"));

    pid_t pid = fork();
    if (pid == 0) {
        execl(helper.c_str(), helper.c_str(), "zem_batch_test", static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The child's window, found by its title once it is mapped, and its
    // picture once the drawing is there.
    Display *dpy = gget_display();
    Window child_win = 0;
    ASSERT_TRUE(zemtest::wait_until([&] {
        child_win = find_window(dpy, "zem batch test");
        XWindowAttributes attr;
        return child_win && XGetWindowAttributes(dpy, child_win, &attr) && attr.map_state == IsViewable;
    }));
    EXPECT_TRUE(zemtest::wait_until([&] {
        return xtest::capture(child_win, dir + "/child.xwd") && xtest::ae(dir + "/expect.xwd", dir + "/child.xwd") == 0;
    }));

    // Return ends its hold (keys before the hold started are ignored, so
    // it is sent until the child ends; once the child closes its window a
    // key finds none, which is no error here); the orphan is ours to reap.
    pid_t child = 0;
    XErrorHandler kernel_handler = XSetErrorHandler(ignore_x_errors);
    bool ended = zemtest::wait_until(
        [&] {
            xtest::key(dpy, child_win, XK_Return);
            child = waitpid(-1, &status, WNOHANG);
            return child > 0;
        },
        60, 50);
    XSetErrorHandler(kernel_handler);
    if (!ended) {
        xtest::stop_server();   // ends a leftover child with status 4
        child = waitpid(-1, &status, 0);
    }
    ASSERT_GT(child, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
