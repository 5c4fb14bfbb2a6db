// The grid math of a variable request: nodes evaluated from the deepest
// level up with the operands gathered after them, constants, two-result
// functions, nodes that cannot be evaluated, and a request on eta.grb
// filled through the dated file search.
#include "math_fixtures.h"

#include <cmath>

using namespace mathtest;

namespace {

constexpr float M = MISSING;

// The shipped tables, flags unset, and a parsed request.
void parse(const char *request, int plot_type = MISSING)
{
    use_data_tables();
    FLAG_reset(MISSING);
    FLAG_set(FL_plot_type, plot_type);
    GRD_init_grids();
    ASSERT_EQ(VAR_setup(nullptr, request), 1) << request;
}

// Fills slot k with a small grid of the given values, as a search would.
void fill(int k, const std::vector<float> &v, const char *units = "K")
{
    GRD_report *g = GRD_get_grid(k);
    GRD_set_var(k);
    small_grid(g, PROJ_pstereo, static_cast<int>(v.size()), 1, v);
    g->domain.plat = 90;
    g->domain.plon = -100;
    GRD_set_var(k);
    std::strcpy(g->units, units);
}

void release_table()
{
    for (int k = 0; k < GRD_TABLE_SIZE; k++) GRD_free(GRD_get_grid(k));
}

} // namespace

TEST(GridMathTree, GatheringOperands)
{
    // f(g(a), b): f's operands are g's slot and b, not a
    parse("sub(mul(t,#2.5),t)");
    ASSERT_EQ(VAR_get_num(), 5);
    GRD_report *grds[8];
    float values[8];
    for (float &v : values) v = M;
    EXPECT_EQ(GRD_find_param_grids(1, -1, 1, grds, values), 5);
    EXPECT_EQ(grds[0], GRD_get_grid(1));
    EXPECT_EQ(grds[1], GRD_get_grid(4));
    EXPECT_EQ(grds[2], nullptr);

    // a constant: a null pointer and its value, or its slot without values
    EXPECT_EQ(GRD_find_param_grids(2, -1, 2, grds, values), 4) << "stops at the shallower t";
    EXPECT_EQ(grds[0], GRD_get_grid(2));
    EXPECT_EQ(grds[1], nullptr);
    EXPECT_FLOAT_EQ(values[1], 2.5f);
    EXPECT_EQ(GRD_find_param_grids(2, -1, 2, grds, nullptr), 4);
    EXPECT_EQ(grds[1], GRD_get_grid(3));

    // with a count the scan stops at the last operand taken
    parse("wind(u,v),t");
    EXPECT_EQ(GRD_find_param_grids(0, 2, 1, grds, nullptr), 2);
    EXPECT_EQ(grds[0], GRD_get_grid(1));
    EXPECT_EQ(grds[1], GRD_get_grid(2));
    EXPECT_EQ(grds[2], nullptr);
}

TEST(GridMathTree, NodesFromTheDeepestLevelUp)
{
    parse("sub(mul(t,#2.5),t)[C]");
    fill(2, {300, 280, M});
    fill(4, {300, 280, M});
    std::string trace = captured([] {
        MESS_set(1, 0x40000000);   // the node trace
        EXPECT_EQ(GRD_calc_var(), 1);
        MESS_set(9, 0x40000000);
    });
    EXPECT_LT(trace.find("GRIDMATH: 1 12 mul"), trace.find("GRIDMATH: 0 2 sub")) << trace;
    EXPECT_NE(trace.find("Performing grid math: mul\n"), std::string::npos) << trace;
    const GRD_report *mul = GRD_get_grid(1), *sub = GRD_get_grid(0);
    ASSERT_NE(mul->grid, nullptr);
    ASSERT_NE(sub->grid, nullptr);
    EXPECT_FLOAT_EQ(mul->grid[0], 750);
    EXPECT_FLOAT_EQ(mul->grid[2], M);
    // 2.5 t - t = 1.5 t, converted to the entry's units
    EXPECT_NEAR(sub->grid[0], 450 - 273.15, 1e-3);
    EXPECT_NEAR(sub->grid[1], 420 - 273.15, 1e-3);
    EXPECT_EQ(sub->grid[2], M);
    EXPECT_STREQ(sub->units, "C");
    EXPECT_NE(std::string(sub->datim), "") << "a date label for the forecast time";
    release_table();

    // a request without functions computes nothing
    parse("t,u");
    fill(0, {1});
    EXPECT_EQ(GRD_calc_var(), 1);
    EXPECT_EQ(GRD_get_grid(1)->grid, nullptr);
    release_table();
}

// The operands of a two-result function are grad's two outputs, which
// stay as grad made them.
TEST(GridMathTree, TwoResultOperandKeepsItsSlots)
{
    parse("mag(grad(z))");
    ASSERT_EQ(VAR_get_num(), 4);
    std::vector<float> z(25);
    for (int k = 0; k < 25; k++) z[static_cast<size_t>(k)] = static_cast<float>((k % 5) * (k % 5) + 3 * (k / 5));
    GRD_report *zg = GRD_get_grid(3);
    GRD_set_var(3);
    small_grid(zg, PROJ_pstereo, 5, 5, z);
    zg->domain.plat = 90;
    std::strcpy(zg->units, "m");
    EXPECT_EQ(GRD_calc_var(), 1);
    const GRD_report *x = GRD_get_grid(1), *y = GRD_get_grid(2), *m = GRD_get_grid(0);
    ASSERT_NE(x->grid, nullptr);
    ASSERT_NE(y->grid, nullptr);
    ASSERT_NE(m->grid, nullptr);
    Rec dx, dy;
    GRD_dx(zg, &dx.r);
    GRD_dy(zg, &dy.r);
    for (int k = 0; k < 25; k++) {
        EXPECT_EQ(x->grid[k], dx.r.grid[k]) << k;
        EXPECT_EQ(y->grid[k], dy.r.grid[k]) << k;
        EXPECT_NEAR(m->grid[k], std::hypot(dx.r.grid[k], dy.r.grid[k]), 1e-4) << k;
    }
    EXPECT_STREQ(x->units, "1e-05 m/m");
    EXPECT_STREQ(y->units, "1e-05 m/m");
    release_table();
}

TEST(GridMathTree, NodesThatCannotBeEvaluated)
{
    // 18 operands fit the operand table, 19 do not
    std::string ok = "max(t", over = "max(t";
    for (int k = 1; k < 18; k++) ok += ",t";
    for (int k = 1; k < 19; k++) over += ",t";
    ok += ")";
    over += ")";
    parse(ok.c_str());
    for (int k = 1; k <= 18; k++) fill(k, {static_cast<float>(k)});
    EXPECT_EQ(GRD_calc_var(), 1);
    ASSERT_NE(GRD_get_grid(0)->grid, nullptr);
    EXPECT_EQ(GRD_get_grid(0)->grid[0], 18);
    release_table();

    parse(over.c_str());
    for (int k = 1; k <= 19; k++) fill(k, {static_cast<float>(k)});
    EXPECT_EQ(captured([] { EXPECT_EQ(GRD_calc_var(), 1); }), "GRD_calc_var: Too many operands for max: 19\n");
    EXPECT_EQ(GRD_get_grid(0)->grid, nullptr);
    release_table();

    // a function with no operands of its own takes none of the next one's
    parse("sub(),add(t,t)");
    ASSERT_EQ(VAR_get_num(), 4);
    fill(2, {1});
    fill(3, {2});
    std::string out = captured([] { EXPECT_EQ(GRD_calc_var(), 1); });
    EXPECT_NE(out.find("GRD_calc_var: No operands for sub\n"), std::string::npos) << out;
    EXPECT_EQ(GRD_get_grid(0)->grid, nullptr);
    ASSERT_NE(GRD_get_grid(1)->grid, nullptr);
    EXPECT_EQ(GRD_get_grid(1)->grid[0], 3);
    release_table();

    // a refused function leaves its slot without values
    parse("thetae(t)");
    fill(1, {280});
    out = captured([] { EXPECT_EQ(GRD_calc_var(), 1); });
    EXPECT_NE(out.find("GRD_math: Invalid grids\n"), std::string::npos) << out;
    EXPECT_EQ(GRD_get_grid(0)->grid, nullptr);
    release_table();
}

// The Coriolis parameter as the difference of absolute and relative
// vorticity of eta's 500 hPa winds, found in the file by the dated search.
TEST(GridMathTree, RequestOnAFileThroughTheDatedSearch)
{
    if (!have_references()) GTEST_SKIP();
    for (int plot_type : {MISSING, static_cast<int>(PLOT_fcont)}) {
        SCOPED_TRACE(plot_type);
        parse("24:p500:sub(avort(u,v),rvort(u,v))", plot_type);
        std::string conv = "@" + eta;
        FILE_set_name(conv.data());
        Date date{};
        DATE_init(&date);
        ASSERT_EQ(GRD_search_file_date(&date), 1);
        const GRD_report *f = GRD_get_grid(0);
        ASSERT_NE(f->grid, nullptr);
        Rec lat;
        ASSERT_TRUE(read_product(eta, eta500.u, &lat.r));
        ASSERT_EQ(GRD_point_locate(&lat.r, "lat"), 0);
        double worst = 0;
        for (int k = 0; k < f->domain.nx * f->domain.ny; k++)
            worst = std::max(worst, std::fabs(f->grid[k] - 14.584 * std::sin(lat.r.grid[k] * DEG_TO_RAD)));
        EXPECT_LT(worst, 1e-3);
        release_table();
    }
}
