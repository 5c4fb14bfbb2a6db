// Animation frames on a private Xvfb: stepping with and without bounce,
// delays, deletion, the table's bounds, the frame keys and buttons, the
// four real-data levels looping, and the loop-window stand-in driving the
// window's frames with client messages.
#include "xtest.h"   // first: gtest before the X headers
#include "eta_level.h"

#include <cstdlib>
#include <vector>

namespace {

// Looked up on each call instead of being kept in a variable, so the helpers follow whichever
// window the running test has opened.
Display *dpy() { return gget_display(); }
Window win() { return gget_root_window(); }

// Frames 0..n-1, frame k filled with colour index 2 + k.
void make_frames(int n)
{
    // Colours repeat after four frames: frame 0 uses index 2 (red), frame 3 index 5 (yellow), and
    // a frame 4 would be red again. colour() repeats the same 2 + k % 4, so the two must change
    // together.
    const float rgb[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}};
    for (int k = 0; k < n; k++) {
        Gcolr_rep c = {rgb[k % 4][0], rgb[k % 4][1], rgb[k % 4][2]};
        gset_colr_rep(1, 2 + k % 4, &c);
        // ASSERT_EQ expands to a plain return, so the helper has to be void, and a failure leaves
        // only the helper: the calling test goes on with fewer frames.
        ASSERT_EQ(gcreate_frame(k), k);
        gselect_frame(k);
        gset_fill_colr_ind(2 + k % 4);
        // The fill covers the whole unit square, so a single pixel inside it is enough to tell
        // which frame is on the window.
        GPH_frect(0, 0, 1, 1);
    }
}

// The pixel value to expect for frame k. It reads the colour table, so make_frames() must have set
// the index first.
unsigned long colour(int k) { return static_cast<unsigned long>(gget_color_ind(2 + k % 4)); }
// Reads the window itself, not a frame's pixmap, so it proves what is displayed and not just what
// is recorded as current.
unsigned long shown() { return xtest::pixel(win(), 100, 300); }

std::string title_extra()
{
    char extra[80];
    gget_win_title_extra(extra);
    return extra;
}

}  // namespace

TEST(Frames, StepsWithAndWithoutBounce)
{
    OPEN_OR_SKIP();
    make_frames(4);
    struct Row { int direct, current, step, expect, direct_after; };
    // Step 0 follows the loop direction, while 1 and -1 give the direction themselves. Directions
    // 1 and 0 wrap around: 1 at frame 3 goes to 0. Directions 3 and 2 bounce: 3 at frame 3 has no
    // next frame, so it turns into 2 and goes to frame 2, and 2 at frame 0 turns into 3 and goes
    // to 1.
    const Row rows[] = {
        {1, 3, 0, 0, 1}, {3, 3, 0, 2, 2}, {2, 0, 0, 1, 3}, {1, 3, 1, 0, 1},
        {1, 0, -1, 3, 1}, {0, 2, 0, 1, 0}, {1, 1, 0, 2, 1}, {3, 1, 1, 2, 3},
    };
    for (const Row &r : rows) {
        gdisplay_frame(r.current);
        gset_loop_direct(r.direct);
        EXPECT_EQ(ginc_frame(r.step), r.expect) << r.direct << " " << r.current << " " << r.step;
        EXPECT_EQ(gget_loop_direct(), r.direct_after);
    }
    // The frame shown is the one asked for, and its number is in the title.
    gdisplay_frame(2);
    EXPECT_EQ(shown(), colour(2));
    EXPECT_EQ(title_extra(), "[2]");
}

TEST(Frames, OneFrameNeverStepsOff)
{
    OPEN_OR_SKIP();
    make_frames(1);
    // With one frame the first is also the last, so both wrapping and bouncing must land on 0
    // again, never on -1 or 1.
    for (int direct : {1, 0, 2, 3})
        for (int step : {0, 1, -1}) {
            gset_loop_direct(direct);
            EXPECT_EQ(ginc_frame(step), 0) << direct << " " << step;
        }
}

TEST(Frames, DelaysOfNewFramesAndTheirChange)
{
    OPEN_OR_SKIP();
    make_frames(3);
    EXPECT_FLOAT_EQ(gget_frame_delay(0), 0.5f);
    EXPECT_FLOAT_EQ(gget_frame_delay(1), 0.5f);
    // The last frame has a longer delay of its own, so a loop pauses before it starts over.
    EXPECT_FLOAT_EQ(gget_frame_delay(2), 1.0f);
    // Index -1 means the last frame's delay: frame 2 reads 2 afterwards.
    gset_loop_delay(-1, 2);
    EXPECT_FLOAT_EQ(gget_frame_delay(-1), 2);
    // The delay of the other frames goes from 0.5 to 0 and not below it; the last frame keeps its
    // separate 2.
    ginc_loop_delay(-1);
    EXPECT_FLOAT_EQ(gget_loop_delay(), 0);
    EXPECT_FLOAT_EQ(gget_frame_delay(0), 0);
    EXPECT_FLOAT_EQ(gget_frame_delay(1), 0);
    EXPECT_FLOAT_EQ(gget_frame_delay(2), 2);
}

TEST(Frames, DeletingFrames)
{
    OPEN_OR_SKIP();
    make_frames(3);
    gdisplay_frame(1);
    // Deleting from the middle moves the later frames down one place, so the current number stays
    // 1 while the picture changes.
    EXPECT_EQ(gdelete_frame(1), 1);
    EXPECT_EQ(gget_num_images(), 2);
    EXPECT_EQ(shown(), colour(2));   // the former frame 2, now frame 1, shown
    EXPECT_EQ(gget_cur_frame(), 1);

    // The current last frame: the one before it is shown.
    EXPECT_EQ(gdelete_frame(-2), 1);
    EXPECT_EQ(gget_cur_frame(), 0);
    EXPECT_EQ(shown(), colour(0));

    // The only frame: the window is cleared and nothing is current; Alt-d
    // then does nothing.
    EXPECT_EQ(gdelete_frame(-2), 1);
    EXPECT_EQ(gget_num_images(), 0);
    EXPECT_EQ(gget_cur_frame(), -1);
    EXPECT_EQ(shown(), 0ul);
    gset_input_mode(1);
    xtest::key(dpy(), win(), XK_d, Mod1Mask);
    gcheck_event();
    EXPECT_EQ(gget_num_images(), 0);
    EXPECT_EQ(gdelete_frame(0), 0);
    EXPECT_EQ(gdelete_frame(-1), 0);
}

TEST(Frames, NoFramesButtonsAndDeleteKeepTheTableSound)
{
    OPEN_OR_SKIP();
    Window w = win();
    gset_input_mode(1);
    // The events are queued first and handled together by gcheck_event(). With an empty table
    // there is nothing to step to, so the current frame must stay -1.
    xtest::button(dpy(), w, ButtonPress, 1, 10, 10);
    xtest::button(dpy(), w, ButtonPress, 3, 10, 10);
    xtest::key(dpy(), w, XK_bracketright, Mod1Mask);
    gcheck_event();
    EXPECT_EQ(gget_cur_frame(), -1);
    // Deleting from an empty table must not take the count below 0, because the next frame's index
    // comes from that count.
    xtest::key(dpy(), w, XK_d, Mod1Mask);
    gcheck_event();
    EXPECT_EQ(gget_num_images(), 0);
    EXPECT_EQ(gget_cur_frame(), -1);
    // The next frame is frame 0, written into the table.
    EXPECT_EQ(gcreate_frame(-1), 0);
    EXPECT_EQ(gget_num_images(), 1);
    EXPECT_NE(gget_frame_id(0), 0u);
}

TEST(Frames, TheTableBoundsAreKept)
{
    OPEN_OR_SKIP();
    // An index of -1 appends, so the frames are numbered 0 to G_MAX_FRAMES - 1 and index 128 is
    // the first one out of range.
    for (int k = 0; k < G_MAX_FRAMES; k++) ASSERT_EQ(gcreate_frame(-1), k);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gcreate_frame(-1), -1);
    EXPECT_EQ(gcreate_frame(200), -1);
    EXPECT_EQ(gget_num_images(), G_MAX_FRAMES);
    // Taken once the table is full, to show that the refused calls below leave frame 0 untouched.
    Window id0 = gget_frame_id(0);
    gswitch_frame(128, 0);
    gswitch_frame(0, -5);
    gcopy_frame(-4, 0);
    gset_frame_id(128, 1);
    gset_loop_delay(500, 3);
    gselect_frame(-9);
    xtest::client(dpy(), win(), 62, 8, 2);   // a new frame asked by the loop window
    gcheck_event();
    EXPECT_EQ(gget_num_images(), G_MAX_FRAMES);
    EXPECT_EQ(gget_frame_id(128), 0u);
    EXPECT_EQ(gget_frame_id(0), id0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("gcreate_frame: too many frames: 129\n"), std::string::npos) << err;
    EXPECT_NE(err.find("gswitch_frame: invalid frame index: 128\n"), std::string::npos);
    EXPECT_NE(err.find("gswitch_frame: invalid frame index: -5\n"), std::string::npos);
    EXPECT_NE(err.find("gcopy_frame: invalid frame index: -4\n"), std::string::npos);
    EXPECT_NE(err.find("gset_loop_delay: invalid frame index: 500\n"), std::string::npos);

    // Caller data: at most 50 bytes are kept.
    char data[80], back[80];
    // The values 1 to 80 fit a signed char and none is zero. As back is cleared beforehand, a zero
    // at G_FRAME_DATA shows that the copy stopped there.
    for (int i = 0; i < 80; i++) data[i] = static_cast<char>(i + 1);
    std::memset(back, 0, sizeof back);
    gset_image_data(3, data, 80);
    gget_image_data(3, back);
    EXPECT_EQ(std::memcmp(back, data, G_FRAME_DATA), 0);
    EXPECT_EQ(back[G_FRAME_DATA], 0);
}

TEST(Frames, FourLevelsLoopWithTheirNumbers)
{
    OPEN_OR_SKIP();
    MESS_set_str("+out4");
    int k = 0;
    for (int hpa : {850, 700, 500, 300}) {
        std::vector<float> t = eta::read_level(zemtest::fixture("graphics/eta_t" + std::to_string(hpa) + ".txt"));
        ASSERT_EQ(t.size(), 6045u);
        gselect_frame(gcreate_frame(k));
        eta::draw(t);
        gdisplay_frame(k);
        EXPECT_EQ(title_extra(), zemtest::cat("[", std::to_string(k), "]"));
        k++;
    }
    gset_looping(1);
    std::vector<std::string> titles;
    for (int i = 0; i < 5; i++) {
        // Frame 3 was displayed last, so the first step wraps to 0 and the fifth comes round to 0
        // again.
        gdisplay_frame(ginc_frame(0));
        titles.push_back(title_extra());
    }
    std::vector<std::string> expect = {"[0]", "[1]", "[2]", "[3]", "[0]"};
    EXPECT_EQ(titles, expect);
    // 850 and 300 hPa differ on the window.
    gdisplay_frame(0);
    unsigned long low = xtest::pixel(win(), 250, 300);
    gdisplay_frame(3);
    EXPECT_NE(xtest::pixel(win(), 250, 300), low);

    // Looping: Alt-] shortens the delay.
    testing::internal::CaptureStdout();
    gset_input_mode(1);
    xtest::key(dpy(), win(), XK_bracketright, Mod1Mask);
    gcheck_event();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Loop delay decremented to: 0.40\n"), std::string::npos);
}

namespace {
// Queues a Return key press for the window, which ends a running ghold(). Without it the hold
// would wait for a user.
void end_hold() { xtest::key(dpy(), win(), XK_Return); }
}  // namespace

TEST(Frames, HoldLoopsTheFrames)
{
    OPEN_OR_SKIP();
    make_frames(3);
    gset_loop_delay(-4, 0.05f);
    gset_loop_delay(-1, 0.05f);
    gset_looping(1);
    // Has to be set before ghold(), which does not return until the callback has sent its key.
    gset_refresh_callback(1, end_hold);
    ghold(1);
    EXPECT_EQ(gget_num_images(), 3);
    EXPECT_GE(gget_cur_frame(), 0);
    // Timing decides which frame the hold stops on, so the test checks only that the window agrees
    // with the current frame number.
    EXPECT_EQ(shown(), colour(gget_cur_frame()));
}

namespace {
int callbacks = 0;
void count_callback(int, char *, float, float) { callbacks++; }
}  // namespace

TEST(Frames, LoopWindowStandInMakesFramesAndEndsTheHold)
{
    OPEN_OR_SKIP();
    std::string helper = std::string(ZEM_BINARY_DIR) + "/helper_loopwin";
    if (access(helper.c_str(), X_OK) != 0) GTEST_SKIP() << "no stand-in";
    gset_loop_title(0);
    gset_mouse_callback(count_callback);
    const unsigned long pixels[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};
    std::string cmd =
        zemtest::shell_word(helper) + " " + std::to_string(win()) + " " + std::to_string(gget_base_window());
    for (unsigned long p : pixels) cmd += zemtest::cat(" ", std::to_string(p));
    cmd += " end &";
    ASSERT_EQ(system(cmd.c_str()), 0);
    gset_refresh_callback(10, end_hold);   // only when the stand-in fails
    ghold(1);
    EXPECT_EQ(callbacks, 0);
    // An assertion, since the loop below reads the ids of four frames.
    ASSERT_EQ(gget_num_images(), 4);
    for (int k = 0; k < 4; k++) EXPECT_EQ(xtest::pixel(gget_frame_id(k), 10, 10), pixels[k]) << k;
    // The test never switches looping on itself, so the 1 comes from the exchange during the hold.
    EXPECT_EQ(gget_looping(), 1);
}
