// The high-level graphics layer on a private Xvfb: the plot panel and its
// refusals, the attribute appliers and shapes as the display list records
// them, the device prompt and batch opening, the hold and the end, and
// the bounded device readers.
#include "xtest.h"   // first: gtest before the X headers

#include <cmath>
#include <limits>

namespace {

// The last record of a kind in the display list, or null.
const drawobj *last_of(int type)
{
    const drawobj *found = nullptr;
    for (const drawobj *o = gget_first_obj(); o; o = o->next)
        if (o->type == type) found = o;
    return found;
}

// Opens a 641 x 513 window, whose largest view is 1 by 0.8 exactly.
bool open_641()
{
    gset_geometry("641x513+0+0");
    return xtest::open_window();
}

}  // namespace

TEST(Layer, PanelFitsTheBox)
{
    if (!open_641()) GTEST_SKIP() << "no X server";
    Gint ws = 1, type = WIN;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Row { float asp; Glim expect; };
    const Row rows[] = {
        {1, {0.18f, 0.82f, 0.08f, 0.72f}},    // a centred square
        {0, {0.1f, 0.9f, 0.08f, 0.72f}},      // the panel's own aspect
        {nan, {0.1f, 0.9f, 0.08f, 0.72f}},
        {-2, {0.1f, 0.9f, 0.08f, 0.72f}},
        {inf, {0.1f, 0.9f, 0.08f, 0.72f}},
        {2, {0.1f, 0.9f, 0.2f, 0.6f}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.asp);
        Glim box = {0.1f, 0.1f, 0.1f, 0.1f};
        ASSERT_EQ(GPH_reset(&ws, &type, r.asp, &box), 0);
        EXPECT_FLOAT_EQ(GPH_get_vert_win_size(), 0.8f);
        Glim view{}, win{};
        GPH_get_view(2, &view);
        GPH_get_win(3, &win);
        for (const Glim &g : {box, view, win}) {
            EXPECT_NEAR(g.x_min, r.expect.x_min, 1e-5);
            EXPECT_NEAR(g.x_max, r.expect.x_max, 1e-5);
            EXPECT_NEAR(g.y_min, r.expect.y_min, 1e-5);
            EXPECT_NEAR(g.y_max, r.expect.y_max, 1e-5);
        }
    }

    // Margins that leave no box are refused; the transforms stay.
    testing::internal::CaptureStderr();
    for (Glim margins : {Glim{0.6f, 0.6f, 0.1f, 0.1f}, Glim{0.1f, 0.1f, nan, 0.1f}}) {
        EXPECT_EQ(GPH_panel(&ws, &type, 1, &margins), -1);
        Glim view{};
        GPH_get_view(2, &view);
        EXPECT_NEAR(view.y_min, 0.2f, 1e-5);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "GPH_panel: margins leave no room for the plot\nGPH_panel: margins leave no room for the plot\n");
}

TEST(Layer, AttributesAndShapesAsRecorded)
{
    OPEN_OR_SKIP();
    Gattribs a{};
    ATTRIB_init(&a);
    GPH_text_attr(&a, 0.02f);
    ASSERT_NE(last_of(57), nullptr);
    EXPECT_FLOAT_EQ(*static_cast<float *>(last_of(57)->data), 0.02f);
    a.height = 1.5f;
    GPH_text_attr(&a, 0.02f);
    EXPECT_FLOAT_EQ(*static_cast<float *>(last_of(57)->data), 0.03f);
    // a gap of 0.25 between characters (the start value, so no record) and
    // no fixed pitch, which would set every character 31 font units on
    EXPECT_EQ(last_of(53), nullptr);
    EXPECT_EQ(last_of(54), nullptr);

    Gcolr_rep red = {1, 0, 0};
    gset_colr_rep(1, 3, &red);
    a.color = 3;
    GPH_line_attr(&a);
    EXPECT_EQ(gget_line_colr(), 3);
    a.color = CLR_none;
    GPH_line_attr(&a);
    EXPECT_EQ(gget_line_colr(), 3);

    GPH_circle(0.5f, 0.5f, 0.25f);
    const drawobj *circle = last_of(30);
    ASSERT_NE(circle, nullptr);
    ASSERT_EQ(circle->values, 37);
    const Gpt *p = static_cast<const Gpt *>(circle->data);
    EXPECT_FLOAT_EQ(p[0].x, p[36].x);
    EXPECT_NEAR(p[0].y, p[36].y, 1e-6);
    EXPECT_FLOAT_EQ(p[9].y, 0.75f);

    a.fill_pat = 9;
    GPH_fill_attr(&a);
    EXPECT_EQ(last_of(73)->values, GPAT);
    EXPECT_EQ(last_of(74)->values, 9);
    GPH_frect(0.1f, 0.1f, 0.2f, 0.2f);
    EXPECT_EQ(last_of(70)->values, 5);
}

TEST(Layer, DeviceIsAskedAgainForTheNextPlot)
{
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    RES_put("file_path", zemtest::data_path("").c_str());
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/answers", "d\ndisplay\n");
    ASSERT_NE(freopen((dir + "/answers").c_str(), "r", stdin), nullptr);
    FLAG_set(FL_device, 0);
    for (int plot = 0; plot < 2; plot++) {
        testing::internal::CaptureStdout();
        Gint ws = 0, type = 0;
        Glim margins = {0.1f, 0.1f, 0.1f, 0.1f};
        ASSERT_EQ(GPH_setup(&ws, &type, 0, &margins), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Display (D) or Postscript (P): ");
        EXPECT_EQ(type, WIN);
        EXPECT_EQ(FLAG_get(FL_device), WIN);
        EXPECT_NE(gget_root_window(), 0u);
        GPH_end(ws);
        EXPECT_EQ(FLAG_get(FL_device), 0);
        EXPECT_EQ(gget_root_window(), 0u);
    }
}

namespace {
void end_hold() { xtest::key(gget_display(), gget_root_window(), XK_Return); }
}  // namespace

TEST(Layer, BatchOpensTheWindowAndHoldsIt)
{
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    RES_put("file_path", zemtest::data_path("").c_str());
    RES_put("title", "batch_plot");
    FLAG_set(FL_batch, 1);
    FLAG_set(FL_device, MISSING);
    testing::internal::CaptureStdout();
    Gint ws = 0, type = 0;
    Glim margins = {0.1f, 0.1f, 0.1f, 0.1f};
    ASSERT_EQ(GPH_setup(&ws, &type, 1, &margins), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(type, WIN);
    EXPECT_STREQ(gget_win_title(), "batch plot");
    GPH_border(&margins);
    gset_refresh_callback(1, end_hold);
    EXPECT_EQ(GPH_hold(ws), 0);
    EXPECT_EQ(gget_input_mode(), 1);   // not holding any more, not ended
    GPH_end(ws);
    EXPECT_EQ(FLAG_get(FL_device), WIN);
}

TEST(Layer, DeviceReadersAreBounded)
{
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/answers", std::string(300, 'x') + "\npostscript\n\n");
    ASSERT_NE(freopen((dir + "/answers").c_str(), "r", stdin), nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int type = 0;
    GPH_device_prompt(&type);   // the over-long answer is named, the question asked again
    EXPECT_EQ(type, PS);
    type = 0;
    GPH_device_prompt(&type);   // an empty answer: the display
    EXPECT_EQ(type, WIN);
    type = 5;
    GPH_device_prompt(&type);   // a type given: nothing asked
    EXPECT_EQ(type, 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Display (D) or Postscript (P): Display (D) or Postscript (P): Display (D) or Postscript (P): ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ZEM_prompts: standard input: line 1: Line longer than 79 characters\n");

    struct Row { std::string in; int type; std::string conn; };
    const Row rows[] = {
        {"p,zem.ps,land", PS, "zem.ps,land"},
        {"h", HPGL, ""},
        {"m,out meta", META, "out"},
        {std::string(300, 'w') + "," + std::string(300, 'c'), PIX, std::string(G_CONN_LEN - 1, 'c')},
    };
    for (const Row &r : rows) {
        char conn[G_CONN_LEN];
        EXPECT_EQ(gdevice_setup(r.in.c_str(), conn), r.type) << r.in;
        EXPECT_EQ(conn, r.conn);
    }
}
