// Where the diagrams put their lines: the default domains through the
// projection module with a plot box of the diagrams' 1.1 shape, as
// fractions of the box from its lower left (the same on every device and
// window size), and the domains the zoom box gives on each diagram.
#include "testutil.h"
#include "vezere.h"
#include "zem.h"

#include <cmath>
#include <vector>

namespace {

// A plot box of the diagrams' shape (width 1.1 x height 1) in some corner
// of a window: the fractions do not depend on where it is.
const MAP_limits BOX = {0.05f, 0.05f + 1.1f * 0.6f, 0.07f, 0.07f + 0.6f};

void make_current(int plot_type, const MAP_limits &box = BOX)
{
    Domain dom{};
    THERM_default_domain(plot_type, &dom);
    MAP_limits view = box;
    MAP_set_view(&view);
    MAP_domain(&dom);
}

struct Frac {
    float x, y, across, up;
};

Frac place(float t, float p)
{
    float x = 0, y = 0;
    EXPECT_EQ(MAP_tran(t, p, &x, &y), 1);
    MAP_limits lim{};
    MAP_get_limits(&lim);
    return {x, y, (x - lim.x_min) / (lim.x_max - lim.x_min), (y - lim.y_min) / (lim.y_max - lim.y_min)};
}

}  // namespace

TEST(DiagramGeometry, SkewTAt500hPa)
{
    make_current(62);
    // isotherms at 45 degrees: skew = 100 / (1.1 ln 10.5)
    Frac zero = place(0, 500);
    EXPECT_NEAR(zero.y, -6.2146, 1e-4);
    EXPECT_NEAR(zero.up, 0.3155, 1e-4);
    EXPECT_NEAR(zero.x, 28.685, 2e-3);
    EXPECT_NEAR(zero.across, 0.7868, 1e-4);
    Frac top = place(0, 100);
    EXPECT_NEAR((top.x - zero.x) / (top.y - zero.y), 100 / (1.1 * std::log(10.5)), 1e-3);

    float dry = temp_on_dryad(293.15f, 500) - 273.15f;
    EXPECT_NEAR(dry, -32.72, 0.01);
    Frac d = place(dry, 500);
    EXPECT_NEAR(d.x, -4.031, 5e-3);
    EXPECT_NEAR(d.across, 0.4597, 1e-4);

    float thetae = thetae_on_satad(293.15f, 1000);
    EXPECT_NEAR(thetae, 335.38, 0.02);
    float moist = temp_on_satad(thetae, 500) - 273.15f;
    EXPECT_NEAR(moist, -8.77, 0.01);
    Frac m = place(moist, 500);
    EXPECT_NEAR(m.x, 19.92, 0.01);
    EXPECT_NEAR(m.across, 0.6992, 1e-4);

    float w10 = temp_on_mixrat(10, 500) - 273.15f;
    EXPECT_NEAR(w10, 3.62, 0.01);
    Frac w = place(w10, 500);
    EXPECT_NEAR(w.x, 32.30, 0.01);
    EXPECT_NEAR(w.across, 0.8230, 1e-4);
}

TEST(DiagramGeometry, ZeroDegreesAt500hPaOnEachDiagram)
{
    struct Case {
        int type;
        float across, up;
    } cases[] = {
        {62, 0.7868f, 0.3155f}, {63, 0.6667f, 0.3155f}, {61, 0.6667f, 0.3905f},
        {64, 0.7095f, 0.3405f}, {65, 0.6154f, 0.5451f},
    };
    for (const Case &c : cases) {
        make_current(c.type);
        Frac f = place(0, 500);
        EXPECT_NEAR(f.across, c.across, 2e-4) << c.type;
        EXPECT_NEAR(f.up, c.up, 2e-4) << c.type;
        // the same in a box of the same shape elsewhere and of another size
        make_current(c.type, {0.3f, 0.3f + 1.1f * 0.25f, 0.5f, 0.75f});
        Frac g = place(0, 500);
        EXPECT_NEAR(g.across, c.across, 2e-4) << c.type;
        EXPECT_NEAR(g.up, c.up, 2e-4) << c.type;
    }
}

TEST(DiagramGeometry, DefaultDomains)
{
    struct Case {
        int type, proj;
        float clat, clon, dx, dy;
        int nx, ny;
    } cases[] = {
        {61, PROJ_stuve, -80, 1050, 120, -950, 12, 11}, {62, PROJ_skewt, -50, 1050, 100, -950, 12, 11},
        {63, PROJ_ema, -80, 1050, 120, -950, 12, 11},   {64, PROJ_teph, -40, 230, 100, 90, 12, 11},
        {65, PROJ_rteph, -80, 50, 130, 500, 12, 11},    {69, PROJ_polar, -150, -150, 300, 300, 11, 11},
        {12, PROJ_skewt, -50, 1050, 100, -950, 12, 11},   // any other type: the skew-T
    };
    for (const Case &c : cases) {
        Domain d{};
        THERM_default_domain(c.type, &d);
        EXPECT_EQ(d.proj, c.proj);
        EXPECT_EQ(d.clat, c.clat);
        EXPECT_EQ(d.clon, c.clon);
        EXPECT_EQ(d.dx, c.dx);
        EXPECT_EQ(d.dy, c.dy);
        EXPECT_EQ(d.nx, c.nx);
        EXPECT_EQ(d.ny, c.ny);
        EXPECT_EQ(d.plat, MISSING);
        FLAG_set(FL_plot_type, 0);
        THERM_check_domain(&d);
        EXPECT_EQ(FLAG_get(FL_plot_type), c.type == 12 ? 62 : c.type);
    }
}

namespace {

Domain zoomed;
int zoom_calls = 0;
int record_zoom(Domain *dom)
{
    zoomed = *dom;
    zoom_calls++;
    return 0;
}

// Diagram values (T, p; on the hodograph direction, speed) of the corners
// of a box given as fractions of the current limits.
std::vector<float> corners(float f0x, float f0y, float f1x, float f1y)
{
    MAP_limits lim{};
    MAP_get_limits(&lim);
    float w = lim.x_max - lim.x_min, h = lim.y_max - lim.y_min;
    std::vector<float> out;
    for (auto [fx, fy] : {std::pair{f0x, f0y}, std::pair{f1x, f0y}, std::pair{f0x, f1y}, std::pair{f1x, f1y}}) {
        float a = 0, b = 0;
        MAP_untran(lim.x_min + fx * w, lim.y_min + fy * h, &a, &b);
        out.push_back(a);
        out.push_back(b);
    }
    return out;
}

void drag_box(float f0x, float f0y, float f1x, float f1y)
{
    MAP_limits lim{};
    MAP_get_limits(&lim);
    float w = lim.x_max - lim.x_min, h = lim.y_max - lim.y_min;
    PLT_plot_zoom("B1-P-Shft", lim.x_min + f0x * w, lim.y_min + f0y * h);
    PLT_plot_zoom("B1-R-Shft", lim.x_min + f1x * w, lim.y_min + f1y * h);
}

}  // namespace

// A box of the view's shape is shown whole: its corners convert to the
// same diagram values before the zoom and as the corners of the new view.
// On the tephigrams the forward transform takes theta with the exponent
// 0.286 and the inverse with 1/3.5, so pressures agree to 0.2 %.
TEST(DiagramZoom, BoxCornersKeepTheirValues)
{
    PLT_set_zoom_func(record_zoom);
    struct Case {
        int type;
        float tol_t, tol_p;
    } cases[] = {{62, 1e-3f, 1e-4f}, {63, 1e-3f, 1e-4f}, {61, 1e-3f, 1e-4f},
                 {64, 0.02f, 2e-3f}, {65, 0.02f, 2e-3f}, {69, 0.01f, 1e-4f}};
    for (const Case &c : cases) {
        make_current(c.type);
        std::vector<float> before = corners(0.2f, 0.3f, 0.6f, 0.7f);
        zoom_calls = 0;
        drag_box(0.2f, 0.3f, 0.6f, 0.7f);
        ASSERT_EQ(zoom_calls, 1) << c.type;
        MAP_limits view = BOX;
        MAP_set_view(&view);
        MAP_domain(&zoomed);
        std::vector<float> after = corners(0, 0, 1, 1);
        for (size_t i = 0; i < before.size(); i++)
            EXPECT_NEAR(after[i], before[i], i % 2 ? c.tol_p * std::fabs(before[i]) + 1e-3f : c.tol_t)
                << "type " << c.type << " value " << i;
    }
}

TEST(DiagramZoom, SkewTBoxWidthAndPressureRange)
{
    PLT_set_zoom_func(record_zoom);
    make_current(62);
    std::vector<float> c = corners(0.2f, 0.3f, 0.6f, 0.7f);
    drag_box(0.2f, 0.3f, 0.6f, 0.7f);
    MAP_limits lim{};
    MAP_domain(&zoomed);
    make_current(62);
    MAP_get_limits(&lim);
    EXPECT_NEAR(zoomed.dx, 0.4f * (lim.x_max - lim.x_min), 1e-3);
    EXPECT_NEAR(zoomed.dy, c[7] - c[1], 0.05);   // top less bottom: negative
    EXPECT_LT(zoomed.dy, 0);
}

TEST(DiagramZoom, TwoZoomsAndUnzoomRestoreTheDomain)
{
    PLT_set_zoom_func(record_zoom);
    make_current(64);
    Domain first{};
    MAP_get_domain(&first);
    drag_box(0.1f, 0.1f, 0.9f, 0.9f);
    MAP_domain(&zoomed);
    drag_box(0.1f, 0.1f, 0.5f, 0.5f);
    EXPECT_EQ(PLT_get_zoom(), 2);
    MAP_domain(&zoomed);
    PLT_plot_zoom("u-Alt", 0, 0);
    EXPECT_EQ(PLT_get_zoom(), 0);
    EXPECT_EQ(DOM_comp(&zoomed, &first), 1);
    // a box without height is refused and stays open until another event
    make_current(62);
    zoom_calls = 0;
    PLT_plot_zoom("B1-P-Shft", 1, -6);
    EXPECT_EQ(PLT_plot_zoom("B1-R", 2, -6), -1);
    EXPECT_EQ(zoom_calls, 0);
    EXPECT_EQ(PLT_plot_zoom("B1-R", 2, -5), 0);
    EXPECT_EQ(zoom_calls, 1);
}
