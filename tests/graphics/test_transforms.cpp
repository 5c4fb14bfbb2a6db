// Normalization transforms, coordinate conversion and the kernel's error
// printer, on a 640 x 512 drawing area without a display.
#include "testutil.h"

#include <X11/Xlib.h>   // before the kernel's header: gget_xviewport's record

#include "vezere.h"
#include "zem.h"

#include <cmath>
#include <limits>

namespace {

// Pixel positions run from 0, so this area spans 639 x 511 units; the expected values below come
// from those two numbers and not from 640 and 512.
void start_640x512()
{
    gopen_gks(nullptr, 0);
    gset_win_size(640, 512);
    ginit_tran(0);
}

}  // namespace

TEST(Transforms, WorkstationWindowMapsOntoWindowPixels)
{
    start_640x512();
    // Unit workstation window: a 511 x 511 square at the left edge.
    EXPECT_FLOAT_EQ(xNDC_p(0), 0);
    EXPECT_FLOAT_EQ(xNDC_p(1), 511);
    EXPECT_FLOAT_EQ(yNDC_p(1), 0);
    EXPECT_FLOAT_EQ(yNDC_p(0), 511);

    // One scale serves both axes, the smaller of 639 / 1 and 511 / 0.8 = 638.75. Height therefore
    // decides: x = 1 lands on 638.75 and y = 0.8 on row 0.
    Glim ws = {0, 1, 0, 0.8f};
    ASSERT_EQ(gset_ws_win(1, &ws), 0);
    ASSERT_EQ(gset_vp(0, &ws), 0);
    EXPECT_FLOAT_EQ(xNDC_p(0), 0);
    EXPECT_FLOAT_EQ(yNDC_p(0), 511);
    EXPECT_FLOAT_EQ(xNDC_p(1), 638.75f);
    EXPECT_NEAR(yNDC_p(0.8f), 0, 1e-3);
    XRectangle clip;
    gget_xviewport(&clip);
    EXPECT_EQ(clip.x, 0);
    EXPECT_EQ(clip.y, 0);
    // The clip counts pixels rather than distance, so the 511 unit height takes 512 rows.
    EXPECT_EQ(clip.width, 640);
    EXPECT_EQ(clip.height, 512);
    // File-device units run upwards from the same corner.
    EXPECT_FLOAT_EQ(yNDC_ps(0), 0);
    EXPECT_NEAR(yNDC_ps(0.8f), 511, 1e-3);
}

TEST(Transforms, WorldConversionsRoundTripAndClamp)
{
    start_640x512();
    Glim win = {-10, 30, 100, 300};
    Glim vp = {0.1f, 0.9f, 0.2f, 0.7f};
    gset_win(2, &win);
    gset_vp(2, &vp);
    gsel_norm_tran(2);
    for (float x : {-10.0f, 0.0f, 12.5f, 30.0f}) EXPECT_NEAR(xp_W(xW_p(x)), x, 1e-3);
    for (float y : {100.0f, 180.0f, 300.0f}) EXPECT_NEAR(yp_W(yW_p(y)), y, 1e-3);
    // 10 is halfway from -10 to 30, and halfway from 0.1 to 0.9 is 0.5.
    EXPECT_NEAR(xW_NDC(10), 0.5f, 1e-6);

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Columns are the input, the pixel limit and the file-device limit. NaN compares false with
    // everything, so it needs a defined result too: the upper limit. The pixel limit of 30000
    // stays inside the 16-bit coordinates of X.
    const struct { float in, px, ps; } rows[] = {
        {1e9f, 30000, 100000}, {-1e9f, -30000, -100000}, {inf, 30000, 100000},
        {-inf, -30000, -100000}, {nan, 30000, 100000},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(xW_p(r.in), r.px) << r.in;
        EXPECT_EQ(xW_ps(r.in), r.ps) << r.in;
        EXPECT_EQ(xNDC_p(r.in), r.px) << r.in;
    }
    EXPECT_EQ(yW_p(-1e9f), 30000);   // rows count downwards

    // Between transforms: world of 2 to world of 0 (the unit square).
    EXPECT_NEAR(xW_trans(10, 2, 0), 0.5f, 1e-6);
    // 300 is the top of window 2 and so maps to the top of its viewport, 0.7, which the unit
    // square of transform 0 leaves unchanged.
    EXPECT_NEAR(yW_trans(300, 2, 0), 0.7f, 1e-6);
}

TEST(Transforms, BadNumbersAndZeroExtentsAreRefused)
{
    start_640x512();
    testing::internal::CaptureStderr();
    Glim ok = {0, 2, 0, 2};
    // x_min equals x_max here; a scale computed from this extent would divide by zero.
    Glim flat = {0, 0, 0, 1};
    Glim bad_nan = {0, std::numeric_limits<float>::quiet_NaN(), 0, 1};
    EXPECT_EQ(gsel_norm_tran(6), -1);
    EXPECT_EQ(gsel_norm_tran(-1), -1);
    EXPECT_EQ(gset_win(6, &ok), -1);
    EXPECT_EQ(gset_vp(-1, &ok), -1);
    // The result is a plain coordinate with no room for an error code, so a bad transform number
    // on either side gives the input back unchanged.
    EXPECT_EQ(xW_trans(0.25f, 0, 9), 0.25f);
    EXPECT_EQ(yW_trans(0.25f, -2, 0), 0.25f);
    EXPECT_EQ(gset_win(1, &flat), -1);
    EXPECT_EQ(gset_vp(1, &bad_nan), -1);
    EXPECT_EQ(gset_ws_win(1, &flat), -1);
    EXPECT_EQ(gset_ws_vp(1, &flat), -1);
    Gint err = 0;
    Gtran tran{};
    EXPECT_EQ(ginq_norm_tran(6, &err, &tran), -1);
    std::string err_text = testing::internal::GetCapturedStderr();
    EXPECT_NE(err_text.find("gsel_norm_tran: invalid transformation number: 6\n"), std::string::npos);
    EXPECT_NE(err_text.find("gset_win: invalid transformation number: 6\n"), std::string::npos);
    EXPECT_NE(err_text.find("xW_trans: invalid transformation number: 9\n"), std::string::npos);

    // Nothing changed: transform 1 is still the unit square, the mapping too.
    ASSERT_EQ(ginq_norm_tran(1, &err, &tran), 0);
    EXPECT_EQ(tran.win.x_max, 1);
    EXPECT_EQ(tran.vp.y_max, 1);
    EXPECT_FLOAT_EQ(xNDC_p(1), 511);
    Gint cur = -1;
    // The refused selections of 6 and -1 must leave transform 0 current.
    ginq_cur_norm_tran_num(&err, &cur);
    EXPECT_EQ(cur, 0);
}

TEST(Transforms, SizeChangeKeepsTransformsAndOpeningResetsThem)
{
    start_640x512();
    Glim win = {5, 15, 5, 15};
    Glim ws = {0, 1, 0, 0.5f};
    gset_win(3, &win);
    gset_ws_win(1, &ws);
    gsel_norm_tran(3);
    gset_win_size(1000, 400);   // kind 10
    Gint err, cur;
    Gtran tran{};
    ginq_cur_norm_tran_num(&err, &cur);
    EXPECT_EQ(cur, 3);
    ginq_norm_tran(3, &err, &tran);
    EXPECT_EQ(tran.win.x_min, 5);
    // The scale is the smaller of 999 / 1 and 399 / 0.5 = 798.
    EXPECT_FLOAT_EQ(xNDC_p(1), 798);   // the half-high window now fits 999 x 399 by its height
    EXPECT_FLOAT_EQ(yNDC_p(0), 399);

    // Unlike the size change above, this call drops the selection and the windows: transform 3
    // loses its 5 to 15 range.
    ginit_tran(1);
    ginq_cur_norm_tran_num(&err, &cur);
    EXPECT_EQ(cur, 0);
    ginq_norm_tran(3, &err, &tran);
    EXPECT_EQ(tran.win.x_min, 0);

    Gdsp_size size{};
    ginq_disp_space_size(WIN, &err, &size);
    // The raster size counts pixels (1000), while the coordinate size is the largest position (400
    // - 1 = 399).
    EXPECT_EQ(size.ras_size.x_coord, 1000);
    EXPECT_EQ(size.coord_size.y, 399);
}

TEST(Transforms, PointsInWindow)
{
    start_640x512();
    const Gpt crossing[] = {{-1, 0.5f}, {2, 0.5f}};
    const Gpt left[] = {{-2, 0.5f}, {-1, 0.7f}};
    const Gpt touching[] = {{1, 1}, {2, 2}};
    // Neither point lies in the unit window, but the line between them crosses it, so testing the
    // points one by one would not be enough.
    EXPECT_EQ(gpts_in_win(2, crossing), 1);
    EXPECT_EQ(gpts_in_win(2, left), 0);
    // The corner (1, 1) belongs to the window: its edges count as inside.
    EXPECT_EQ(gpts_in_win(2, touching), 1);
    EXPECT_EQ(gpts_in_win(0, left), 0);
}

TEST(Transforms, FileDeviceViewportInDeviceUnits)
{
    start_640x512();
    Glim vp = {0.25f, 0.75f, 0.5f, 1};
    gset_vp(0, &vp);
    gset_win_type(PS);
    // Filled with -1 so that a field left unwritten cannot pass for a result.
    Grectangle r = {-1, -1, -1, -1};
    gget_gviewport(&r);
    EXPECT_EQ(r.x, 127);            // trunc(0.25 * 511)
    EXPECT_EQ(r.width, 257);        // trunc(383.25 - 127 + 1.5)
    // y runs upwards here, so this is the lower edge: trunc(0.5 * 511) = 255. The height follows
    // as trunc(511 - 255 + 1.5) = 257.
    EXPECT_EQ(r.y, 255);
    EXPECT_EQ(r.height, 257);
    gset_win_type(META);            // other devices: unchanged
    Grectangle keep = {1, 2, 3, 4};
    gget_gviewport(&keep);
    // For META the caller's record is not written, so callers have to fill it beforehand.
    EXPECT_EQ(keep.width, 3);
}

TEST(KernelErrors, SilentBeforeOpeningThenReported)
{
    // This half needs a process in which the kernel has not been opened yet, because one opening
    // is enough to turn the messages on, even after closing.
    testing::internal::CaptureStderr();
    gerr_printf("gpolyline", "GKS not opened\n");
    // The null array does no harm, as the call is refused before any point is read.
    EXPECT_EQ(gpolyline(2, nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    gopen_gks(nullptr, 0);
    gclose_gks();
    testing::internal::CaptureStderr();
    Gpt pts[] = {{0, 0}, {1, 1}};
    EXPECT_EQ(gpolyline(2, pts), -1);
    EXPECT_EQ(gclose_ws(1), -1);
    // Both calls fail, but only gpolyline is named in the output.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gpolyline: GKS not opened\n\n");
}
