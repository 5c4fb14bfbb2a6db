// Window events on a private Xvfb: event names and the kernel's keys,
// exposes, resizes, rubber bands with limits, loop-window messages, the
// hold loop with its refresh callback and a window that goes away under
// it, and a seeded stream of random events against a holding window.
#include "xtest.h"   // first: gtest before the X headers

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <random>
#include <vector>

namespace {

struct Seen {
    int type;
    std::string name;
    float x, y;
};
std::vector<Seen> seen;
void record(int type, char *name, float x, float y) { seen.push_back({type, name, x, y}); }

std::vector<std::string> names()
{
    std::vector<std::string> out;
    for (const Seen &s : seen) out.push_back(s.name);
    return out;
}

Display *dpy() { return gget_display(); }
Window win() { return gget_root_window(); }

// A key of a table row.
struct Step {
    KeySym key;
    unsigned int state;
};

}  // namespace

TEST(Events, KeysAndButtonsAsTheCallbackSeesThem)
{
    OPEN_OR_SKIP();
    // the dump keys write the window's image into the working folder
    zemtest::enter_scratch_dir();
    gset_mouse_callback(record);
    struct Row {
        const char *what;
        std::vector<Step> keys;
        std::vector<std::string> expect;
        bool hold_ends;
    };
    const Row rows[] = {
        {"Return", {{XK_Return, 0}}, {"Ret"}, true},
        {"Shift-Return", {{XK_Return, ShiftMask}}, {"Ret-Shft"}, true},
        {"q", {{XK_q, 0}}, {"q"}, false},
        {"Alt-q", {{XK_q, Mod1Mask}}, {"q-Alt"}, true},
        {"Alt-u unzoomed", {{XK_u, Mod1Mask}}, {"u-Alt"}, false},
        {"Alt-u zoomed", {{XK_z, Mod1Mask}, {XK_u, Mod1Mask}}, {"z-Alt"}, false},
        {"all modifiers", {{XK_b, Mod1Mask | ShiftMask | ControlMask}}, {"\x02-Alt-Shft-Cntrl"}, false},
        {"dump keys", {{XK_g, Mod1Mask}, {XK_x, Mod1Mask}}, {"g-Alt", "x-Alt"}, false},
        {"keys after the end", {{XK_Return, 0}, {XK_a, 0}}, {"Ret"}, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        seen.clear();
        gset_input_mode(1);
        for (const Step &s : r.keys) xtest::key(dpy(), win(), s.key, s.state, 100, 100);
        gcheck_event();
        EXPECT_EQ(names(), r.expect);
        EXPECT_EQ(gget_input_mode() == 0, r.hold_ends);
        EXPECT_EQ(gget_zoom(), 1);
        for (const Seen &s : seen) EXPECT_EQ(s.type, EV_key);
    }

    // Keys while not holding are ignored.
    seen.clear();
    gset_input_mode(0);
    xtest::key(dpy(), win(), XK_a);
    gcheck_event();
    EXPECT_TRUE(seen.empty());
}

TEST(Events, ButtonNamesAndPositions)
{
    OPEN_OR_SKIP();
    gset_mouse_callback(record);
    Window w = win();
    xtest::button(dpy(), w, ButtonPress, 3, 320, 100, ShiftMask);
    xtest::button(dpy(), w, ButtonRelease, 3, 320, 100, ShiftMask);
    xtest::button(dpy(), w, ButtonPress, 3, 10, 10, Mod1Mask | ShiftMask);
    xtest::button(dpy(), w, ButtonPress, 4, 10, 10);
    xtest::button(dpy(), w, ButtonRelease, 5, 10, 10, ControlMask);
    xtest::button(dpy(), w, ButtonPress, 255, 10, 10);
    unsigned long before = xtest::pixel(gget_base_window(), 320, 100);
    EXPECT_EQ(gcheck_event(), 2);   // the two releases
    std::vector<std::string> expect = {"B3-P-Shft", "B3-R-Shft", "B3-P-Alt-Shft", "B4-P", "B5-R-Cntrl", "B255-P"};
    EXPECT_EQ(names(), expect);
    // No frames: button 3 changes nothing on the window.
    EXPECT_EQ(gget_cur_frame(), -1);
    EXPECT_EQ(gget_num_images(), 0);
    EXPECT_EQ(xtest::pixel(gget_base_window(), 320, 100), before);
    // World coordinates of the unit square on the 511-pixel drawing.
    EXPECT_NEAR(seen[0].x, 320 / 511.0, 1.0 / 511);
    EXPECT_NEAR(seen[0].y, (511 - 100) / 511.0, 1.0 / 511);
    EXPECT_EQ(seen[0].type, EV_button);
}

TEST(Events, LongKeyTextsFitTheName)
{
    OPEN_OR_SKIP();
    gset_mouse_callback(record);
    // A key bound to 79 characters of text, with Alt held: past the 80
    // characters of the key text already.
    std::string text(79, 'k');
    KeySym mods[] = {XK_Alt_L};
    // Loads the keyboard map first: rebinding would load it with the
    // display locked, and libX11 deadlocks there.
    XkbKeysymToModifiers(dpy(), XK_Alt_L);
    XRebindKeysym(dpy(), XK_k, mods, 1, reinterpret_cast<const unsigned char *>(text.c_str()), 79);
    gset_input_mode(1);
    xtest::key(dpy(), win(), XK_k, Mod1Mask);
    gcheck_event();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, text + "-Alt");
}

TEST(Events, ExposesRepaintOnceARun)
{
    OPEN_OR_SKIP();
    unsigned long back = static_cast<unsigned long>(gget_back_color());
    GPH_line(0.2f, 0.5f, 0.8f, 0.5f);   // into the backing pixmap only
    int y = 511 - 255;
    ASSERT_EQ(xtest::pixel(win(), 255, y), back);
    xtest::expose(dpy(), win());
    gcheck_event();
    EXPECT_NE(xtest::pixel(win(), 255, y), back);

    // More exposes of the same run do nothing; one after a key does.
    GPH_line(0.5f, 0.2f, 0.5f, 0.8f);
    int x = 256, y2 = 511 - 180;
    xtest::expose(dpy(), win());
    xtest::expose(dpy(), win());
    gcheck_event();
    EXPECT_EQ(xtest::pixel(win(), x, y2), back);
    xtest::key(dpy(), win(), XK_a);
    xtest::expose(dpy(), win());
    gcheck_event();
    EXPECT_NE(xtest::pixel(win(), x, y2), back);
}

TEST(Events, ResizesPassTheNewSize)
{
    OPEN_OR_SKIP();
    gset_mouse_callback(record);
    // The same size: nothing.
    XEvent ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.xconfigure.type = ConfigureNotify;
    ev.xconfigure.window = ev.xconfigure.event = win();
    ev.xconfigure.width = 640;
    ev.xconfigure.height = 512;
    xtest::send(dpy(), win(), ev, StructureNotifyMask);
    gcheck_event();
    EXPECT_TRUE(seen.empty());

    XResizeWindow(dpy(), win(), 800, 600);
    XSync(dpy(), False);
    gcheck_event();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "size");
    EXPECT_EQ(seen[0].type, EV_key);
    EXPECT_EQ(seen[0].x, 800);
    EXPECT_EQ(seen[0].y, 600);
    int w, h;
    gget_win_size(&w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
}

namespace {
int band = 2;
bool limit = false;
void start_band(int, char *name, float x, float y)
{
    seen.push_back({EV_button, name, x, y});
    if (std::string(name) != "B1-P") return;
    gset_rubber_band(band);
    if (limit) {
        Gpt lim[2] = {{0.1f, 0.1f}, {0.5f, 0.5f}};
        gset_rubber_band_limits(lim);
    }
}
}  // namespace

TEST(Events, BoxBandLeavesTheOriginalAndTheFinalBox)
{
    OPEN_OR_SKIP();
    gset_mouse_callback(start_band);
    GPH_line(0, 0, 1, 1);
    gupdate_window();
    XImage *before = XGetImage(dpy(), win(), 0, 0, 640, 512, AllPlanes, ZPixmap);
    Window w = win();
    xtest::button(dpy(), w, ButtonPress, 1, 100, 100);
    xtest::motion(dpy(), w, 150, 140);
    gcheck_event();
    xtest::motion(dpy(), w, 400, 300);
    gcheck_event();
    xtest::motion(dpy(), w, 300, 250);
    xtest::button(dpy(), w, ButtonRelease, 1, 300, 250);
    gcheck_event();
    XImage *after = XGetImage(dpy(), win(), 0, 0, 640, 512, AllPlanes, ZPixmap);
    unsigned long white = WhitePixel(dpy(), gget_screen());
    long changed = 0;
    for (int y = 0; y < 512; y++)
        for (int x = 0; x < 640; x++) {
            bool edge = ((x == 100 || x == 300) && y >= 100 && y <= 250) ||
                        ((y == 100 || y == 250) && x >= 100 && x <= 300);
            unsigned long p = XGetPixel(after, x, y);
            if (edge) EXPECT_EQ(p, white) << x << "," << y;
            else if (p != XGetPixel(before, x, y)) changed++;
        }
    EXPECT_EQ(changed, 0);
    XDestroyImage(before);
    XDestroyImage(after);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].name, "B1-R");
}

TEST(Events, BandLimitsClampTheMovingPoint)
{
    OPEN_OR_SKIP();
    limit = true;
    gset_mouse_callback(start_band);
    Window w = win();
    // Limits 0.1-0.5 are pixels 51-256 (y 256-460); the release beyond them.
    xtest::button(dpy(), w, ButtonPress, 1, 100, 400);
    xtest::motion(dpy(), w, 600, 20);
    xtest::button(dpy(), w, ButtonRelease, 1, 600, 20);
    gcheck_event();
    XImage *img = XGetImage(dpy(), win(), 0, 0, 640, 512, AllPlanes, ZPixmap);
    unsigned long white = WhitePixel(dpy(), gget_screen());
    EXPECT_EQ(XGetPixel(img, 256, 300), white);   // right edge at the upper x limit
    EXPECT_EQ(XGetPixel(img, 150, 256), white);   // top edge at the upper y limit
    EXPECT_NE(XGetPixel(img, 300, 256), white);   // nothing past the limit
    XDestroyImage(img);
    // The callback gets the unlimited release position.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[1].x, 600 / 511.0, 1.0 / 511);
    EXPECT_NEAR(seen[1].y, (511 - 20) / 511.0, 1.0 / 511);
}

TEST(Events, SegmentsBandMovesItsPointWithTheConstraint)
{
    OPEN_OR_SKIP();
    band = 3;
    gset_mouse_callback(start_band);
    Gpt anchors[3] = {{0.5f, 0.5f}, {0.2f, 0.5f}, {0.8f, 0.5f}};
    Window w = win();
    xtest::button(dpy(), w, ButtonPress, 1, 255, 256);
    gcheck_event();
    gset_rubber_band_points(anchors, 3, 1);   // x kept
    xtest::motion(dpy(), w, 400, 100);
    xtest::button(dpy(), w, ButtonRelease, 1, 400, 100);
    gcheck_event();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[1].x, 0.5f, 1.5 / 511);   // the moved point, x kept
    EXPECT_NEAR(seen[1].y, (511 - 100) / 511.0, 1.5 / 511);
}

TEST(Events, LoopWindowMessagesOfOtherTypesAreIgnored)
{
    OPEN_OR_SKIP();
    gset_mouse_callback(record);
    gset_input_mode(1);
    xtest::client(dpy(), win(), 63, 8, 9);
    xtest::client(dpy(), win(), 62, 16, 9);
    xtest::client(dpy(), win(), 62, 32, 2);
    xtest::client(dpy(), win(), 1, 8, 2);
    gcheck_event();
    EXPECT_EQ(gget_input_mode(), 1);
    EXPECT_EQ(gget_num_images(), 0);
    xtest::client(dpy(), win(), 62, 8, 9);
    gcheck_event();
    EXPECT_EQ(gget_input_mode(), 0);
    EXPECT_TRUE(seen.empty());
}

namespace {
int ticks = 0;
// The refresh callback of the hold: a key, then a key already typed
// before the hold was ignored, then Return.
void refresh_keys()
{
    ticks++;
    xtest::key(dpy(), win(), XK_x);
    xtest::key(dpy(), win(), XK_Return);
}
void refresh_end_message()
{
    ticks++;
    xtest::client(dpy(), win(), 62, 8, 9);
}
}  // namespace

TEST(Events, HoldEndsOnReturnFromTheRefreshCallback)
{
    OPEN_OR_SKIP();
    gset_mouse_callback(record);
    xtest::key(dpy(), win(), XK_p);   // pending when the hold starts: ignored
    gset_refresh_callback(1, refresh_keys);
    EXPECT_EQ(ghold(1), 0);
    EXPECT_EQ(ticks, 1);
    std::vector<std::string> expect = {"x", "Ret"};
    EXPECT_EQ(names(), expect);
    EXPECT_EQ(gget_cursor_type(), 0);
}

TEST(Events, HoldEndsOnTheEndMessageWithoutCallback)
{
    OPEN_OR_SKIP();
    gset_mouse_callback(record);
    gset_refresh_callback(1, refresh_end_message);
    EXPECT_EQ(ghold(1), 0);
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(seen.empty());
}

namespace {
// Another client of the server: it destroys the window, or sends the
// window manager's request to close it.
Display *other = nullptr;
Window held_window = 0;
bool destroy_it = true;
void window_goes_away()
{
    if (destroy_it) XDestroyWindow(other, held_window);
    else xtest::delete_request(other, held_window);
    XSync(other, False);
}
bool window_exists(Window w)
{
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    bool found = false;
    if (XQueryTree(other, DefaultRootWindow(other), &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n; i++) found = found || children[i] == w;
        XFree(children);
    }
    return found;
}
}  // namespace

// The window goes away under the hold: destroyed by another client, or
// closed through the window manager, before the hold waits for events or
// while frames loop.  The hold ends at once with -1 and one message, and
// nothing more is asked of the window: no X error follows.
TEST(Events, HoldEndsWhenTheWindowGoesAway)
{
    struct Row {
        const char *what;
        bool destroy;
        int frames;
        bool in_hold;   // sent by the hold's refresh callback
    };
    const Row rows[] = {
        {"destroyed, one frame", true, 0, false},
        {"destroyed while frames loop", true, 3, true},
        {"closed by the window manager, one frame", false, 0, false},
        {"closed by the window manager while frames loop", false, 3, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        OPEN_OR_SKIP();
        other = XOpenDisplay(xtest::server().name().c_str());
        ASSERT_NE(other, nullptr);
        held_window = win();
        destroy_it = r.destroy;
        // the window manager asks before it closes the window
        Atom *protocols = nullptr;
        int n = 0;
        ASSERT_NE(XGetWMProtocols(other, held_window, &protocols, &n), 0);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(protocols[0], XInternAtom(other, "WM_DELETE_WINDOW", False));
        XFree(protocols);
        for (int k = 0; k < r.frames; k++) ASSERT_EQ(gcreate_frame(k), k);
        if (r.frames) {
            gset_loop_delay(-4, 0.05f);
            gset_loop_delay(-1, 0.05f);
            gset_looping(1);
        }
        gset_refresh_callback(r.in_hold ? 1 : 0, r.in_hold ? window_goes_away : nullptr);
        if (!r.in_hold) window_goes_away();
        testing::internal::CaptureStderr();
        EXPECT_EQ(ghold(1), -1);
        EXPECT_EQ(gget_root_window() == 0, r.destroy);
        gclose_ws(1);
        gclose_gks();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "ghold: the window was closed\n");
        EXPECT_FALSE(window_exists(held_window));
        gset_refresh_callback(0, nullptr);
        gset_looping(0);
        XCloseDisplay(other);
    }
}

TEST(Events, SeededRandomEventsLeaveAWorkingHold)
{
    OPEN_OR_SKIP();
    // the dump keys write the window's image into the working folder
    zemtest::enter_scratch_dir();
    gset_mouse_callback(record);
    GPH_line(0, 0, 1, 1);
    Display *d = dpy();
    Window w = win();
    std::mt19937 rng(1357);
    auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const KeySym keys[] = {XK_q, XK_d, XK_z, XK_u, XK_m, XK_g, XK_x, XK_l, XK_bracketleft,
                           XK_bracketright, XK_a, XK_space, XK_F1, XK_Escape};
    const unsigned int mods[] = {0, Mod1Mask, ShiftMask, ControlMask, Mod1Mask | ShiftMask,
                                 Mod1Mask | ControlMask | ShiftMask};
    for (int n = 0; n < 600; n++) {
        gset_input_mode(1);
        switch (any(0, 5)) {
        case 0: {
            KeySym k = keys[any(0, 13)];
            unsigned int m = mods[any(0, 5)];
            if (k == XK_q && (m & Mod1Mask)) m = 0;   // the hold is ended only at the end
            xtest::key(d, w, k, m, any(-50, 700), any(-50, 600));
            break;
        }
        case 1:
            xtest::button(d, w, any(0, 1) ? ButtonPress : ButtonRelease, static_cast<unsigned>(any(1, 255)),
                          any(-100, 2000), any(-100, 2000), mods[any(0, 5)]);
            if (any(0, 3) == 0) gset_rubber_band(any(0, 4));
            break;
        case 2: xtest::motion(d, w, any(-3000, 3000), any(-3000, 3000)); break;
        case 3: {
            int b = any(0, 1) ? 2 : any(0, 255);
            if (b == 9) b = 2;
            xtest::client(d, w, any(0, 1) ? 62 : any(0, 100), 8 << any(0, 2), b);
            break;
        }
        case 4:
            if (any(0, 10) == 0) {
                XResizeWindow(d, w, static_cast<unsigned>(any(1, 4000)), static_cast<unsigned>(any(1, 4000)));
                XSync(d, False);
            }
            break;
        default: xtest::expose(d, w); break;
        }
        gcheck_event();
    }
    gset_input_mode(1);
    seen.clear();
    xtest::key(d, w, XK_Return);
    gcheck_event();
    EXPECT_EQ(gget_input_mode(), 0);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().name, "Ret");
    EXPECT_GE(gget_num_images(), 0);
    EXPECT_LE(gget_num_images(), G_MAX_FRAMES);
    EXPECT_GE(gget_cur_frame(), -1);
    EXPECT_LT(gget_cur_frame(), gget_num_images());
}
