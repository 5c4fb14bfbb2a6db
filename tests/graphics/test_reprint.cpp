// Reprints of the window's display list into files (a private Xvfb): the
// PostScript reprint and its file name variables, the metafile reprint
// and its replay, and the reprints of an empty list.
#include "xtest.h"   // first: gtest before the X headers
#include "test_card.h"

TEST(Reprint, WindowDrawingToPostScript)
{
    OPEN_OR_SKIP();
    zemtest::enter_scratch_dir();
    card::draw(WIN);
    int w, h;
    gget_win_size(&w, &h);
    setenv("PSPRINT", "psprint.ps", 1);
    ASSERT_EQ(gobj_print_plot(), 0);
    // PSPRINT is still set at this point, so finding the second reprint in zemps.ps shows that
    // zemps_print takes precedence over it.
    setenv("zemps_print", "zemps.ps", 1);
    ASSERT_EQ(gobj_print_plot(), 0);
    // the window is as it was
    EXPECT_EQ(gget_win_type(), WIN);
    int w2, h2;
    gget_win_size(&w2, &h2);
    EXPECT_EQ(w2, w);
    EXPECT_EQ(h2, h);
    EXPECT_EQ(gget_redraw(), 1);
    std::string a = zemtest::read_file("psprint.ps"), b = zemtest::read_file("zemps.ps");
    // Equal counts mean the first reprint neither used up the display list nor added to it.
    EXPECT_EQ(card::count(a, "%%PL:"), card::count(b, "%%PL:"));
    EXPECT_GT(card::count(a, "%%PL:"), 20);
    EXPECT_EQ(card::count(a, "%%FA:"), 6);
    EXPECT_EQ(card::count(a, "%%PM:"), 9);
    EXPECT_EQ(card::count(a, "%%TE:"), 1);
    EXPECT_TRUE(a.ends_with("showpage\nend\n%%EOF\n"));
    if (card::have("gs")) {
        // The bbox device reports on stderr, which is why the box is read from bbox.txt and not
        // from out.txt.
        EXPECT_EQ(system("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox psprint.ps >out.txt 2>bbox.txt"), 0);
        // the 757 x 577 area on the default landscape page
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::string box = zemtest::read_file("bbox.txt");
        size_t p = box.find("%%HiResBoundingBox:");
        ASSERT_NE(p, std::string::npos);
        // 19 is the length of "%%HiResBoundingBox:", so the scan starts right behind the colon.
        sscanf(box.c_str() + p + 19, "%lf %lf %lf %lf", &x0, &y0, &x1, &y1);
        EXPECT_NEAR(x0, 18, 1);
        EXPECT_NEAR(y0, 18, 1);
        // The long side runs up the page: margin 18 plus 757 gives 775.
        EXPECT_LE(y1, 775);
    }
    // drawing goes on on the window afterwards
    Gpt p2[] = {{0.1f, 0.1f}, {0.2f, 0.2f}};
    EXPECT_EQ(gpolyline(2, p2), 0);
}

TEST(Reprint, WindowDrawingToMetafileReplaysTheSame)
{
    OPEN_OR_SKIP();
    zemtest::enter_scratch_dir();
    card::draw(WIN);
    setenv("METAOUT", "win.meta", 1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(gobj_print_meta(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Creating metafile: win.meta\nCreated metafile\n");
    std::string m = zemtest::read_file("win.meta");
    // rfind with position 0 can match only at index 0, which makes this a test for how the file
    // starts.
    EXPECT_EQ(m.rfind("ZEMMETA\n", 0), 0u);
    EXPECT_TRUE(card::contains(m, "\nWS_WIN 1 "));
    EXPECT_EQ(card::count(m, "\nPM 1 "), 9);
    EXPECT_TRUE(card::contains(m, "\nTE 0.050000,"));
    EXPECT_TRUE(card::contains(m, " ZEM test card 0123 +-=/\n"));
    // a CGM opened before does not turn the reprint into a CGM
    gmeta_set_type(1);
    ASSERT_EQ(gobj_print_meta(), 0);
    EXPECT_EQ(zemtest::read_file("win.meta").rfind("ZEMMETA\n", 0), 0u);
    // The reprint picks its own format for the file and leaves the caller's metafile type as it
    // was set.
    EXPECT_EQ(gmeta_get_type(), 1);
}

TEST(Reprint, EmptyListWritesOnlyTheFrameOfTheFile)
{
    OPEN_OR_SKIP();
    zemtest::enter_scratch_dir();
    // Recording goes off before the card is drawn; in the other order the list would hold the card
    // and neither message would appear.
    gset_redraw(0);
    card::draw(WIN);
    setenv("METAOUT", "empty.meta", 1);
    setenv("PSPRINT", "empty.ps", 1);
    testing::internal::CaptureStderr();
    // An empty list is reported on stderr but still counts as success, and a file is written.
    EXPECT_EQ(gobj_print_meta(), 0);
    EXPECT_EQ(gobj_print_plot(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(card::contains(err, "gobj_print_meta: No redraw data to make metafile from\n")) << err;
    EXPECT_TRUE(card::contains(err, "gobj_print_plot: No redraw data to make Postscript file from\n")) << err;
    std::string m = zemtest::read_file("empty.meta");
    // The date line must be the last one: its newline, counted from the line's start, ends the
    // text. With a tail of "#CreationDate: X\n" the newline is at 16, and 16 + 1 equals the 17
    // characters left.
    EXPECT_EQ(m.substr(m.find("#CreationDate: ")).find('\n') + 1, m.size() - m.find("#CreationDate: "));
    EXPECT_EQ(card::count(zemtest::read_file("empty.ps"), "%%PL:"), 0);

    // /dev/null is no directory, so this open fails whatever rights the user has.
    setenv("PSPRINT", "/dev/null/x.ps", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gobj_print_plot(), -1);
    EXPECT_TRUE(card::contains(testing::internal::GetCapturedStderr(), "gprint_plot: unable to open postscript file"));
    // The failed open must also hand the output back to the window.
    EXPECT_EQ(gget_win_type(), WIN);
}

TEST(Reprint, FramesOfTheWindowOutliveAReprint)
{
    OPEN_OR_SKIP();
    zemtest::enter_scratch_dir();
    ASSERT_EQ(gcreate_frame(0), 0);
    ASSERT_EQ(gcreate_frame(1), 1);
    ASSERT_EQ(gget_num_images(), 2);
    card::draw(WIN);
    setenv("PSPRINT", "f.ps", 1);
    setenv("METAOUT", "f.meta", 1);
    ASSERT_EQ(gobj_print_plot(), 0);
    ASSERT_EQ(gobj_print_meta(), 0);
    // Checked after both kinds of reprint, since each switches the output away from the window and
    // back.
    EXPECT_EQ(gget_num_images(), 2);
    EXPECT_NE(gget_frame_id(1), 0u);
}
