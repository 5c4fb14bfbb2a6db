// Drawing into another process's window (a private Xvfb): a stand-in for
// the loop-window program holds a window and writes its ids; the kernel
// attaches through the id file, the '+' form and the plain forms, draws
// into the owner's pixmap, asks the owner for a new frame and ends its
// hold; and the window ids that are refused.
#include "xtest.h"   // first: gtest before the X headers
#include "loop_window_standin.h"

namespace {

// Attaches to the stand-in's window through the id file "zividev.3".
struct Attached {
    std::string dir = zemtest::enter_scratch_dir();
    std::string id_file = dir + "/zividev.3";
    zemtest::LoopWindowStandin owner{id_file};
    bool ok = false;
    explicit Attached(const char *conn = ",w3")
    {
        if (!zemtest::LoopWindowStandin::wait_for(id_file)) return;
        RES_put("file_path", zemtest::data_path("").c_str());
        gopen_gks(nullptr, 0);
        // the id file's path, with the font the opening loads from it
        std::filesystem::copy_file(zemtest::data_path("modern.fnt"), dir + "/modern.fnt");
        RES_put("file_path", dir.c_str());
        char buf[G_CONN_LEN];
        snprintf(buf, sizeof buf, "%s", conn);
        ok = gopen_ws(1, buf, PIX) == 0;
    }
};

std::string first_word(const std::string &file)
{
    std::string s = zemtest::read_file(file);
    return s.substr(0, s.find(' '));
}

}  // namespace

TEST(ForeignWindow, AttachesThroughTheIdFileAndDrawsIntoThePixmap)
{
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    Attached a;
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(gget_win_type(), PIX);
    // the owner's title, without the frame extra
    EXPECT_STREQ(gget_win_title(), "Loop Window");
    int w, h;
    gget_win_size(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 512);
    std::string ids = first_word(a.id_file);
    unsigned long win = 0, pix = 0;
    ASSERT_EQ(sscanf(ids.c_str(), "+%lu:%lu", &win, &pix), 2);
    EXPECT_EQ(gget_root_window(), win);
    EXPECT_EQ(gget_draw_window(), pix);
    EXPECT_EQ(gget_user_cmap(), gget_def_cmap());   // the five-field form brings the colormap

    Gcolr_rep red = {1, 0, 0};
    gset_colr_rep(1, 2, &red);
    gset_fill_colr_ind(2);
    Gpt box[] = {{0.1f, 0.1f}, {0.5f, 0.1f}, {0.5f, 0.5f}, {0.1f, 0.5f}};
    gfill_area(4, box);
    gsync();
    // a pixel of the box, read back from the owner's pixmap
    unsigned long p = xtest::pixel(pix, static_cast<int>(xW_p(0.3f)), static_cast<int>(yW_p(0.3f)));
    EXPECT_EQ(p, static_cast<unsigned long>(gget_color_ind(2)));
    EXPECT_EQ(gget_num_objs(), 0);   // no display list on another's window
    gclose_ws(1);
}

TEST(ForeignWindow, NewFrameAndEndOfTheOwnersHold)
{
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    gset_pix_mode(2);
    testing::internal::CaptureStderr();
    Attached a;
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(err.find("no answer"), std::string::npos) << err;
    // the owner shows '+' while it makes the frame, then clears it (the
    // opening may have looked before the owner took the message)
    char extra[80] = "+";
    zemtest::wait_until([&] {
        gget_win_title_extra(extra);
        return extra[0] == '\0';
    });
    EXPECT_STREQ(extra, "");
    gset_pix_mode(9);
    gclose_ws(1);
    EXPECT_TRUE(a.owner.ended());
}

TEST(ForeignWindow, WindowIdForms)
{
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::LoopWindowStandin owner(dir + "/zividev.win");
    ASSERT_TRUE(zemtest::LoopWindowStandin::wait_for(dir + "/zividev.win"));
    unsigned long win = 0, pix = 0;
    ASSERT_EQ(sscanf(first_word(dir + "/zividev.win").c_str(), "+%lu:%lu", &win, &pix), 2);
    zemtest::write_file(dir + "/ids", zemtest::cat("+", std::to_string(win), ":", std::to_string(pix), ":300x200\n"));
    std::filesystem::copy_file(zemtest::data_path("modern.fnt"), dir + "/modern.fnt");   // the file path's font
    gopen_gks(nullptr, 0);
    RES_put("file_path", dir.c_str());
    char hex[40];
    snprintf(hex, sizeof hex, ",0x%lx:320x240", pix);
    struct Row { std::string conn; unsigned long root, draw; int w, h; };
    const Row rows[] = {
        {",W", win, pix, 640, 512},                                    // zividev.win
        {",ids", win, pix, 300, 200},                                  // a named id file
        {hex, pix, pix, 320, 240},                                     // hexadecimal pixmap
        {zemtest::cat(",", std::to_string(pix), ":100x80"), pix, pix, 100, 80},
        {zemtest::cat(",", std::to_string(pix)), pix, pix, 640, 512},               // the size stays 640 x 512
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.conn);
        // a pixmap without its window is never asked for a name or sent a
        // message (the owner keeps its hold for the later rows)
        gset_pix_mode(r.root == r.draw ? 9 : 0);
        char buf[G_CONN_LEN];
        snprintf(buf, sizeof buf, "%s", r.conn.c_str());
        testing::internal::CaptureStderr();
        ASSERT_EQ(gopen_ws(1, buf, PIX), 0);
        EXPECT_EQ(gget_root_window(), r.root);
        EXPECT_EQ(gget_draw_window(), r.draw);
        int w, h;
        gget_win_size(&w, &h);
        EXPECT_EQ(w, r.w);
        EXPECT_EQ(h, r.h);
        gclose_ws(1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    gset_pix_mode(0);
    // the panel form on a window counts from the top
    RES_put("geometry", "P2x2+1+0");
    char w3[] = ",W";
    ASSERT_EQ(gopen_ws(1, w3, PIX), 0);
    int x, y;
    gget_win_offset(&x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 0);
    gclose_ws(1);
}

TEST(ForeignWindow, RefusedWindowIds)
{
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/zero", "0:640x512\n");
    zemtest::write_file(dir + "/long", std::string(100, '1') + "\n");
    zemtest::write_file(dir + "/empty", "");
    gopen_gks(nullptr, 0);
    RES_put("file_path", dir.c_str());
    unsetenv("zemwindow");
    unsetenv("WINDOW");
    struct Row { const char *conn; const char *message; };
    const std::string long_spec = zemtest::cat(",", std::string(80, '1'));
    const Row rows[] = {
        {nullptr, "gopen_ws: window parameters not specified\n"},
        {",0:640x512", "gopen_ws: window id not specified\n"},
        {",0x0:10x10", "gopen_ws: window id not specified\n"},
        {",+5", "gopen_ws: window id not specified\n"},
        {",zero", "gopen_ws: window id not specified\n"},
        {",long", "gopen_ws: window id not specified\n"},
        {",empty", "gopen_ws: window id not specified\n"},
        {long_spec.c_str(), "gopen_ws: window id not specified\n"},
        {",w7", "gopen_ws: unable to open window id file\n"},
        {",nofile", "gopen_ws: unable to open window id file\n"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.conn ? r.conn : "(none)");
        char buf[G_CONN_LEN] = "";
        if (r.conn) snprintf(buf, sizeof buf, "%s", r.conn);
        testing::internal::CaptureStderr();
        EXPECT_EQ(gopen_ws(1, r.conn ? buf : nullptr, PIX), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.message);
        EXPECT_EQ(gchk_graphics(), 0);
    }
    // the variables stand in for item 1
    setenv("WINDOW", "0:1x1", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gopen_ws(1, nullptr, PIX), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gopen_ws: window id not specified\n");
}

TEST(ForeignWindow, ClearModeStartsFromTheBackground)
{
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    Attached a;
    ASSERT_TRUE(a.ok);
    Gcolr_rep red = {1, 0, 0};
    gset_colr_rep(1, 2, &red);
    gset_fill_colr_ind(2);
    Gpt box[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    gfill_area(4, box);
    int x = static_cast<int>(xW_p(0.5f)), y = static_cast<int>(yW_p(0.5f));
    Pixmap pix = gget_draw_window();
    gclose_ws(1);
    EXPECT_EQ(xtest::pixel(pix, x, y), static_cast<unsigned long>(gget_color_ind(2)));
    gset_pix_mode(1);
    char conn[] = ",w3";
    ASSERT_EQ(gopen_ws(1, conn, PIX), 0);
    EXPECT_EQ(xtest::pixel(pix, x, y), static_cast<unsigned long>(gget_back_color()));
    gclose_ws(1);
}
