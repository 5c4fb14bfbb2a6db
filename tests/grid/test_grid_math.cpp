// The grid function evaluator: point functions and reductions, smoothing
// and positions, the operand set-up and the name classifiers, operands it
// must refuse, the derivative, wind and Q-vector functions and the
// thermodynamic functions on small grids; then real fields of eta.grb and
// the GFS example against the independent numpy reference.
#include "math_fixtures.h"

#include <cmath>
#include <memory>

using namespace mathtest;

namespace {

// Short name for the missing-data marker, so the tables below stay readable. In a grid it marks a
// point without a value; as a constant it means the slot has no constant.
constexpr float M = MISSING;

// An operand of a test row: a grid of values, or a constant.
struct Op {
    // An empty list is how Table::add recognises a constant, so a row cannot describe a grid of
    // zero points with this type.
    std::vector<float> grid;
    float constant = M;
    // Left implicit on purpose of use: the tables can write a bare {1, M, 3} where an operand is
    // expected.
    Op(std::initializer_list<float> v) : grid(v) {}
    static Op c(float x)
    {
        Op o({});
        o.constant = x;
        return o;
    }
};

// An operand table with its records: slot 0 the output (slot 1 the second
// output of a vector function), the operands after it.
struct Table {
    // Owns the operand records through pointers, so a record's address stays the same when the
    // vector grows. The slots in grids keep plain pointers to these records.
    std::vector<std::unique_ptr<Rec>> recs;
    // Null in each slot until a test fills it. A slot with neither a record nor a constant counts
    // as empty.
    GRD_report *grids[GRD_MATH_SLOTS] = {};
    // Constants by slot. They are filled with the missing marker in the constructor because 0 is a
    // legitimate constant, as in the division by 0 and the smoothing with weight shape 0.
    float values[GRD_MATH_SLOTS];
    // Only out is put into the table by the constructor. A test of a two-output function must set
    // grids[1] to out2 itself and start its operands at slot 2.
    Rec out, out2;

    Table()
    {
        for (float &v : values) v = M;
        // The slot points into this very object, so a Table has to stay where it was built; copied
        // or moved elsewhere it would still refer to the old output.
        grids[0] = &out.r;
    }

    // A grid of nx by ny values (one row unless ny is given) in slot s.
    GRD_report *grid(int s, const std::vector<float> &v, int ny = 1, int proj = PROJ_pstereo)
    {
        recs.push_back(std::make_unique<Rec>());
        GRD_report *g = &recs.back()->r;
        // The width follows from the count: six values with ny = 2 make a 3 by 2 grid. The count
        // must be a multiple of ny, or the division drops the remainder.
        small_grid(g, proj, static_cast<int>(v.size()) / ny, ny, v);
        g->domain.plat = 90;
        g->domain.plon = -100;
        // K is just a default. Tests that look at units overwrite it, and it also explains a K in
        // the expected units of tests that do not.
        std::strcpy(g->units, "K");
        grids[s] = g;
        // The record is handed back so that a test can still change its variable code, units or
        // domain before running the function.
        return g;
    }

    void add(int s, const Op &o)
    {
        // A constant leaves the slot's record pointer null, so the value in the table is the sole
        // source for that operand.
        if (o.grid.empty())
            values[s] = o.constant;
        else
            grid(s, o.grid);
    }

    // Passes on the status of GRD_math, which the tests expect to be 1 for success and 0 for a
    // refusal.
    int run(const char *func) { return GRD_math(func, grids, values); }
};

// The fatal checks in here end just this helper; the calling test goes on with its next row after
// such a failure.
void expect_values(const std::string &what, const GRD_report &g, const std::vector<float> &want, double tol = 1e-4)
{
    ASSERT_NE(g.grid, nullptr) << what;
    ASSERT_EQ(g.domain.nx * g.domain.ny, static_cast<int>(want.size())) << what;
    for (size_t k = 0; k < want.size(); k++) {
        // A missing point must hold the marker itself, so it is compared exactly and not within
        // the tolerance.
        if (want[k] == M)
            EXPECT_EQ(g.grid[k], M) << what << " point " << k;
        else
            EXPECT_NEAR(g.grid[k], want[k], tol * std::max(1.0f, std::fabs(want[k]))) << what << " point " << k;
    }
}

} // namespace

// ---- Copying, reductions and arithmetic ----

TEST(GridMath, PointFunctionsAndReductions)
{
    use_data_tables();
    // The reductions treat gaps differently. Where one operand is missing, max, min and sum use
    // the others (5 and 3 give 8), while avg gives missing. Where they are all missing, max and
    // min give missing but sum gives 0.
    const struct {
        const char *func;
        // The operands go to slots 1, 2, 3 in this order, and order matters: interp takes its
        // weight second, so 0, 0.5, 10 gives 0 + 0.5 * (10 - 0) = 5. The remainder of mod keeps
        // the dividend's sign, -5 and 3 giving -2.
        std::vector<Op> ops;
        // Results outside a function's range are wanted as missing, not as NaN or infinity:
        // division by 0, the log of 0, asin of 2, a negative base with a fractional exponent, and
        // overflow such as exp of 1000. Angles are in degrees both ways.
        std::vector<float> want;
    } cases[] = {
        {"copy", {{1, M, 3}}, {1, M, 3}},
        {"add", {{1, M, 3}, Op::c(10)}, {11, M, 13}},
        {"max", {{5, M, M, 1}, {M, M, 2, 1}, {3, M, M, 7}}, {5, M, 2, 7}},
        {"min", {{5, M, M, 1}, {M, M, 2, 1}, {3, M, M, 7}}, {3, M, 2, 1}},
        {"sum", {{5, M, M, 1}, {M, M, 2, 1}, {3, M, M, 7}}, {8, 0, 2, 9}},
        {"avg", {{2, 2}, {4, 4}, {M, 6}}, {M, 4}},
        {"interp", {{0, 0, 0}, {0, 1, 0.5f}, {10, 10, 10}}, {0, 10, 5}},
        {"sub", {{5, M}, {3, 1}}, {2, M}},
        {"thick", {{5, 4}, {3, M}}, {2, M}},
        {"mul", {{2, M}, Op::c(3)}, {6, M}},
        {"div", {{1, 1, 0}, {2, 0, 0}}, {0.5f, M, M}},
        {"div", {{1, 2}, Op::c(0)}, {M, M}},
        {"mod", {{5, -5, 5}, {3, 3, 0}}, {2, -2, M}},
        {"pow", {{2, -8, 10}, {3, 0.5f, 100}}, {8, M, M}},
        {"sqrt", {{4, -1}}, {2, M}},
        {"exp", {{0, 1000}}, {1, M}},
        {"log", {{1, 0, -1}}, {0, M, M}},
        {"log10", {{100, 0}}, {2, M}},
        {"abs", {{-3, M}}, {3, M}},
        {"sin", {{90, 30}}, {1, 0.5f}},
        {"cos", {{0, 60}}, {1, 0.5f}},
        {"tan", {{45}}, {1}},
        {"asin", {{1, 2}}, {90, M}},
        {"acos", {{1, -2}}, {0, M}},
        {"atan", {{1}}, {45}},
        {"atan2", {{1, 0, M}, {-1, -1, 1}}, {135, 180, M}},
    };
    for (const auto &c : cases) {
        // Each row needs a new table, because an output that already holds values of another size
        // would make the function refuse.
        Table t;
        // Operand k goes to slot k + 1, since slot 0 is the output.
        for (size_t k = 0; k < c.ops.size(); k++) t.add(static_cast<int>(k) + 1, c.ops[k]);
        ASSERT_EQ(t.run(c.func), 1) << c.func;
        expect_values(c.func, t.out.r, c.want);
    }
}

TEST(GridMath, ResultDescriptionAndInPlaceEvaluation)
{
    use_data_tables();
    // a result variable name gives the catalogue's code; "sub" takes
    // operand 1's units
    Table t;
    t.grid(1, {5, 6});
    t.grid(2, {1, 1});
    // Different units on the two operands make it visible which of them the result took.
    std::strcpy(t.grids[2]->units, "C");
    ASSERT_EQ(t.run("sub-t"), 1);
    EXPECT_EQ(t.out.r.var, 11);
    EXPECT_STREQ(t.out.r.units, "K");
    EXPECT_EQ(t.out.r.domain.nx, 2) << "the output takes operand 1's domain";

    // "copy" of a constant fills an output that has a domain
    Table c;
    // A constant brings no grid size, so the output has to supply it. The same call without a
    // domain on the output is among the refused cases below.
    small_grid(&c.out.r, PROJ_pstereo, 3, 1, {0, 0, 0});
    c.values[1] = 7;
    ASSERT_EQ(c.run("copy"), 1);
    expect_values("copy of a constant", c.out.r, {7, 7, 7});

    // the output may be an operand itself: both are read before writing
    Table in;
    GRD_report *a = in.grid(1, {1, 2, 3});
    in.grid(2, {10, 20, 30});
    // Replaces the table's own output by operand 1's record, so slots 0 and 1 are the same and the
    // sums appear in a.
    in.grids[0] = a;
    ASSERT_EQ(in.run("add"), 1);
    expect_values("in place", *a, {11, 22, 33});

    // an empty record with a constant is that constant
    Table e;
    e.grid(1, {1, 2});
    Rec empty;
    // The record is present but has no values, so the operand falls back to the constant in the
    // same slot: 1 * 5 and 2 * 5.
    e.grids[2] = &empty.r;
    e.values[2] = 5;
    ASSERT_EQ(e.run("mul"), 1);
    expect_values("empty record with a constant", e.out.r, {5, 10});
}

TEST(GridMath, PlotFunctionsAndUnknownNames)
{
    use_data_tables();
    // These names return 1 although no grid is produced, so a caller cannot take success as proof
    // that the output has values. "wind-u" shows that a suffix does not change this.
    for (const char *f : {"wind", "vect", "stream", "strm", "wind-u"}) {
        Table t;
        t.grid(1, {1});
        // The outer check is on the text the call prints, which must be empty; the inner one,
        // inside the lambda, is on the status.
        EXPECT_EQ(captured([&] { EXPECT_EQ(t.run(f), 1) << f; }), "") << f;
        EXPECT_EQ(t.out.r.grid, nullptr) << f << ": nothing computed";
    }
    // The message quotes just the part before the hyphen, so "-t" leaves the name empty. Names are
    // case-sensitive: "Theta" is unknown although "theta" exists.
    const struct {
        const char *text, *message;
    } cases[] = {
        {"nosuch", "GRD_math: Math function not available: nosuch\n"},
        {"Theta", "GRD_math: Math function not available: Theta\n"},
        {"-t", "GRD_math: Math function not available: \n"},
        {"averyverylongname", "GRD_math: Math function not available: averyverylongname\n"},
    };
    for (const auto &c : cases) {
        Table t;
        t.grid(1, {1});
        EXPECT_EQ(captured([&] { EXPECT_EQ(t.run(c.text), 0); }), c.message);
        EXPECT_EQ(t.out.r.grid, nullptr);
    }
}

// Operands a function cannot use are refused with the one message, and
// the outputs stay as they were.
TEST(GridMath, OperandsThatCannotBeUsedAreRefused)
{
    use_data_tables();
    const struct {
        const char *what, *func;
        // Each row prepares its own table, because the cases differ in which slot, record or
        // description is at fault.
        std::function<void(Table &)> build;
    } cases[] = {
        {"an operand missing", "add", [](Table &t) { t.grid(1, {1, 2}); }},
        {"an empty record without a constant", "add",
         [](Table &t) {
             t.grid(1, {1, 2});
             // The table owns the empty record, so it is still alive when the function runs after
             // this lambda has returned.
             t.recs.push_back(std::make_unique<Rec>());
             t.grids[2] = &t.recs.back()->r;
         }},
        {"an operand of another size", "add", [](Table &t) { t.grid(1, {1, 2}); t.grid(2, {1, 2, 3}); }},
        {"an output of another size", "copy", [](Table &t) {
             // An output that already has three values is not resized to fit a two-point operand;
             // the call is refused instead.
             small_grid(&t.out.r, PROJ_pstereo, 3, 1, {0, 0, 0});
             t.grid(1, {1, 2});
         }},
        {"a constant first operand and no output domain", "copy", [](Table &t) { t.values[1] = 3; }},
        {"max with no operand", "max", [](Table &t) { small_grid(&t.out.r, PROJ_pstereo, 2, 1, {0, 0}); }},
        {"sum with no operand", "sum", [](Table &t) { small_grid(&t.out.r, PROJ_pstereo, 2, 1, {0, 0}); }},
        {"smooth of a constant", "smooth", [](Table &t) {
             // The output gets a domain so that the refusal can only come from the constant
             // operand, not from an unknown grid size.
             small_grid(&t.out.r, PROJ_pstereo, 2, 1, {0, 0});
             t.values[1] = 3;
         }},
        {"smooth with a grid weight", "smooth", [](Table &t) { t.grid(1, {1, 2}); t.grid(2, {1, 2}); }},
        {"lat of a constant", "lat", [](Table &t) {
             small_grid(&t.out.r, PROJ_pstereo, 2, 1, {0, 0});
             t.values[1] = 3;
         }},
        {"dx of a constant", "dx", [](Table &t) {
             small_grid(&t.out.r, PROJ_pstereo, 2, 1, {0, 0});
             t.values[1] = 3;
         }},
        {"a second grad output without values", "grad", [](Table &t) {
             // The first output has values and the second has none, which is refused. When both
             // start empty, as in the "grad" test further down, they are filled.
             small_grid(&t.out.r, PROJ_pstereo, 2, 1, {0, 0});
             t.grids[1] = &t.out2.r;
             t.grid(2, {1, 2});
         }},
        {"thetae of T alone", "thetae", [](Table &t) { t.grid(1, {280, 290}); }},
        {"vtemp of T alone", "vtemp", [](Table &t) { t.grid(1, {280, 290}); }},
        {"thetav of T alone", "thetav", [](Table &t) { t.grid(1, {280, 290}); }},
        {"wetblb of T alone", "wetblb", [](Table &t) { t.grid(1, {280, 290}); }},
        {"vapor of T alone", "vapor", [](Table &t) { t.grid(1, {280, 290}); }},
        {"shum of T alone", "shum", [](Table &t) { t.grid(1, {280, 290}); }},
        {"mixrat of T alone", "mixrat", [](Table &t) { t.grid(1, {280, 290}); }},
        {"heat of T alone", "heat", [](Table &t) { t.grid(1, {300, 310}); }},
        {"wchill of T alone", "wchill", [](Table &t) { t.grid(1, {250, 260}); }},
        {"wchill of T and u without v", "wchill2", [](Table &t) {
             t.grid(1, {250, 260});
             // The code 33 marks the operand as a wind component, so a second component is needed.
             // With code 32, a speed, one operand would be enough, as the thermodynamic table
             // shows.
             t.grid(2, {5, 5})->var = 33;
         }},
        {"uq off an isobaric level", "uq", [](Table &t) {
             t.grid(1, {5000, 5010, 5020, 5030}, 2)->ltype = 105;
             t.grid(2, {250, 251, 252, 253}, 2);
             // The Q-vector functions take their pressure from the output's level, and a level of
             // type 105 does not give one.
             t.out.r.ltype = 105;
             t.out.r.level = 2;
         }},
        {"vq at level 0", "vq", [](Table &t) {
             t.grid(1, {5000, 5010, 5020, 5030}, 2);
             t.grid(2, {250, 251, 252, 253}, 2);
             t.out.r.ltype = 100;
             // The pressure is a divisor in the Q-vector formula, so level 0 cannot be used even
             // though its type is right.
             t.out.r.level = 0;
         }},
    };
    for (const auto &c : cases) {
        Table t;
        c.build(t);
        // This copies the record but not the values behind its pointer, so the check on grid below
        // compares addresses. The values are saved separately in the next step to reveal a write
        // in place.
        const GRD_report before = t.out.r;
        const std::vector<float> values = values_of(t.out.r);
        // Starts at a value the function is not expected to return, so a 0 afterwards must come
        // from the call.
        int r = -1;
        EXPECT_EQ(captured([&] { r = t.run(c.func); }), "GRD_math: Invalid grids\n") << c.what;
        EXPECT_EQ(r, 0) << c.what;
        EXPECT_EQ(t.out.r.grid, before.grid) << c.what;
        EXPECT_EQ(t.out.r.domain.nx, before.domain.nx) << c.what;
        EXPECT_EQ(t.out.r.var, before.var) << c.what;
        EXPECT_STREQ(t.out.r.units, before.units) << c.what;
        EXPECT_EQ(values_of(t.out.r), values) << c.what;
        EXPECT_EQ(t.out2.r.grid, nullptr) << c.what;
    }
}

// ---- Smoothing and positions ----

TEST(GridMath, Smoothing)
{
    use_data_tables();
    // Equal values must come back unchanged right up to the edges and beside the gap. That holds
    // only if the sum is divided by the weights really used, not by those of a full window.
    std::vector<float> flat(30, 7.5f);
    flat[12] = M;
    Table t;
    // Slot 2 is left without a constant, so the function works with its own default weight shape.
    t.grid(1, flat, 5);
    ASSERT_EQ(t.run("smooth"), 1);
    std::vector<float> want(30, 7.5f);
    want[12] = M;
    expect_values("flat field with a gap", t.out.r, want);

    // a peak spreads to its neighbours by the weights exp((k^2 + l^2) / s)
    std::vector<float> peak(81, 0.0f);
    // Point 40 is row 4, column 4 of the 9 by 9 grid, the one point whose window of four points
    // each way fits on the grid exactly.
    peak[40] = 1;
    Table p;
    p.grid(1, peak, 9);
    // The weight shape s must be negative for the weights to fall with distance: one point away
    // gives exp(1 / -2), about 0.61.
    p.values[2] = -2;
    ASSERT_EQ(p.run("smooth"), 1);
    // the sum of the weights over the window's points on the grid: all 81
    // around the centre, eight columns of them one point east
    double sw = 0, sw_east = 0;
    for (int l = -4; l <= 4; l++)
        for (int k = -4; k <= 4; k++) {
            sw += std::exp((k * k + l * l) / -2.0);
            // For point 41 the window reaches one column past the east edge, so the terms with k =
            // 4 drop out of the divisor.
            if (k < 4) sw_east += std::exp((k * k + l * l) / -2.0);
        }
    EXPECT_NEAR(p.out.r.grid[40], 1 / sw, 1e-6);
    // The peak lies one point west of point 41 and enters with weight exp(-0.5); the other values
    // in the window are 0.
    EXPECT_NEAR(p.out.r.grid[41], std::exp(-0.5) / sw_east, 1e-6);

    // a weight shape of 0 forms no weights: no value instead of NaN
    Table z;
    z.grid(1, {1, 2, 3, 4});
    z.values[2] = 0;
    ASSERT_EQ(z.run("smooth"), 1);
    expect_values("s = 0", z.out.r, {M, M, M, M});
}

TEST(GridMath, PositionFields)
{
    use_data_tables();
    Table t;
    GRD_report *g = t.grid(1, {1, M, 3, 4, 5, 6}, 2, PROJ_latlon);
    // The centre lies between the two rows, so a latitude of 10.5 puts the first, northern row at
    // 11 and the second at 10. The longitudes run 19, 20, 21 around the middle column.
    g->domain.clat = 10.5f;
    g->domain.clon = 20;
    g->var = 11;
    ASSERT_EQ(t.run("lat"), 1);
    expect_values("lat", t.out.r, {11, M, 11, 10, 10, 10});
    EXPECT_STREQ(t.out.r.info, "Latitude (deg)");
    // The result holds positions, so it must not inherit the variable code 11 set on the operand.
    EXPECT_EQ(t.out.r.var, 0);
    EXPECT_EQ(g->grid[0], 1) << "operand 1 keeps its values";
    EXPECT_NE(t.out.r.grid, g->grid);
    // The second run reuses an output that already holds the latitudes; it is accepted because the
    // size is the same.
    ASSERT_EQ(t.run("lon"), 1);
    expect_values("lon", t.out.r, {19, M, 21, 19, 20, 21});
}

// ---- Operand set-up and the classifiers ----

TEST(GridMath, OperandCountsAndValues)
{
    use_data_tables();
    Table t;
    t.grid(1, {1, 2});
    t.grid(2, {3, 4});
    // A constant counts as an operand just like a grid, which makes three.
    t.values[3] = 9;
    EXPECT_EQ(GRD_find_num_data(t.grids, t.values), 3);
    Table gap;
    gap.grid(2, {1, 2});
    EXPECT_EQ(GRD_find_num_data(gap.grids, gap.values), 0) << "the first empty slot ends the list";
    Table full;
    // Fills each operand slot, so no empty one stops the count and only the size of the table can.
    for (int s = 1; s < GRD_MATH_SLOTS; s++) full.values[s] = static_cast<float>(s);
    EXPECT_EQ(GRD_find_num_data(full.grids, full.values), GRD_MATH_SLOTS - 1) << "never past the table";

    // an empty record counts, but the set-up finds it absent
    Table e;
    Rec empty;
    e.grid(1, {1, 2});
    e.grids[2] = &empty.r;
    EXPECT_EQ(GRD_find_num_data(e.grids, e.values), 2);
    float *ptr[GRD_MATH_SLOTS];
    int nx = 0, ny = 0;
    // Counting and setting up disagree here on purpose: slot 2 counts because it has a record, but
    // with neither values nor a constant the set-up fails and allocates no output.
    EXPECT_EQ(GRD_math_setup(ptr, &nx, &ny, 2, e.grids, e.values, "add", "", nullptr), 0);
    EXPECT_EQ(e.out.r.grid, nullptr);
    e.values[2] = 4;
    ASSERT_EQ(GRD_math_setup(ptr, &nx, &ny, 2, e.grids, e.values, "add", "", nullptr), 1);
    EXPECT_EQ(nx, 2);
    EXPECT_EQ(ny, 1);
    EXPECT_EQ(ptr[0], e.out.r.grid) << "the output got values of its own";
    EXPECT_EQ(ptr[1], e.grids[1]->grid);
    // A null pointer tells the evaluation that the operand is a constant; GRD_get_math_val then
    // takes it from the value table, here 4.
    EXPECT_EQ(ptr[2], nullptr);
    EXPECT_EQ(GRD_get_math_val(2, ptr, e.values), 4);
    EXPECT_EQ(GRD_get_math_val(1, ptr, e.values), 1);

    // an output with values keeps them
    Table k;
    small_grid(&k.out.r, PROJ_pstereo, 2, 1, {8, 9});
    k.grid(1, {1, 2});
    float *const kept = k.out.r.grid;
    // The set-up describes the output but computes nothing, so the old 8 and 9 are still there
    // afterwards. The units passed in replace those of the operand, which are K.
    ASSERT_EQ(GRD_math_setup(ptr, &nx, &ny, 1, k.grids, k.values, "copy", "", "m"), 1);
    EXPECT_EQ(k.out.r.grid, kept);
    EXPECT_EQ(values_of(k.out.r), (std::vector<float>{8, 9}));
    EXPECT_STREQ(k.out.r.units, "m");
}

TEST(GridMath, NameClassifiers)
{
    const char *const listed[] = {
        "copy", "max", "min", "add", "sum", "avg", "interp", "sub", "thick", "mul", "mod", "sqrt", "pow",
        "exp", "log", "log10", "abs", "div", "sin", "cos", "tan", "asin", "acos", "atan", "atan2", "dx",
        "dy", "dewp", "rhum", "wetblb", "show", "wchill", "wchill2", "heat", "theta", "thetae", "vtemp",
        "thetav", "vapor", "shum", "mixrat", "wspd", "spd", "mag", "wdir", "dir", "dot", "cross", "ugeos",
        "vgeos", "uq", "vq", "lapl", "conv", "diverg", "def1", "def2", "vconv", "rvort", "avort", "adv"};
    // Functions such as smooth, lat and grad are evaluated by GRD_math, yet the classifier returns
    // 0 for them. It therefore cannot be used to ask whether a name can be evaluated.
    const char *const unlisted[] = {"smooth", "lat", "lon", "projx", "projy", "grad", "vdiff",
                                    "pr_alt", "ewdir", "uwnd", "uwndg", "vwnd", "vwndg"};
    // The fixed counts reveal a name that was dropped from a list or added to it by accident.
    EXPECT_EQ(std::size(listed), 61u);
    EXPECT_EQ(std::size(unlisted), 13u);
    for (const char *f : listed) {
        EXPECT_EQ(GRD_is_math_func(f), PLOT_grid) << f;
        // A result name after the hyphen must not change the classification.
        EXPECT_EQ(GRD_is_math_func((std::string(f) + "-t").c_str()), PLOT_grid) << f;
    }
    for (const char *f : unlisted) EXPECT_EQ(GRD_is_math_func(f), 0) << f;
    // Plotting names give their own plot type instead of PLOT_grid, and vector functions are known
    // only to GRD_is_vect_func. A short suffix is accepted, but the long one on "theta" makes the
    // word unknown.
    const struct {
        const char *word;
        int math, vect, plot;
    } cases[] = {
        {"wind", PLOT_wind, 0, 1},  {"vect", PLOT_vect, 0, 1},  {"stream", PLOT_strm, 0, 1},
        {"strm", PLOT_strm, 0, 1},  {"strm-u", PLOT_strm, 0, 1}, {"grad", 0, 1, 0},
        {"vdiff-t", 0, 1, 0},       {"Theta", 0, 0, 0},          {"", 0, 0, 0},
        {"theta-abcdefghij", 0, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GRD_is_math_func(c.word), c.math) << c.word;
        EXPECT_EQ(GRD_is_vect_func(c.word), c.vect) << c.word;
        EXPECT_EQ(GRD_is_plot_func(c.word), c.plot) << c.word;
    }
    EXPECT_EQ(GRD_is_math_func(nullptr), 0);
}

// ---- Derivative, kinematic and wind functions ----

TEST(GridMath, DerivativeUnitsAndDescriptions)
{
    use_data_tables();
    const struct {
        // The factor in the unit gives the scale of the stored values: 1e-05 m/m is 1 m per 100
        // km. The Laplacian divides by distance twice, hence 1e-10.
        const char *func, *units_in, *units_out;
    } cases[] = {
        {"dx", "m", "1e-05 m/m"},
        {"dy", "m/s", "1e-05 m/s/m"},
        {"lapl", "m", "1e-10 m/m^2"},
    };
    std::vector<float> z(25);
    // The height is the column squared plus the row, so the derivatives are not zero in either
    // direction.
    for (int k = 0; k < 25; k++) z[static_cast<size_t>(k)] = static_cast<float>((k % 5) * (k % 5) + k / 5);
    for (const auto &c : cases) {
        Table t;
        std::strcpy(t.grid(1, z, 5)->units, c.units_in);
        t.grids[1]->var = 7;
        ASSERT_EQ(t.run(c.func), 1) << c.func;
        EXPECT_STREQ(t.out.r.units, c.units_out) << c.func;
    }

    // "grad": dz/dx and dz/dy, both per 100 km, "Gradient" on the x part
    Table g;
    // For a vector function slot 1 is the second output, so the height moves to slot 2.
    g.grids[1] = &g.out2.r;
    GRD_report *zg = g.grid(2, z, 5);
    std::strcpy(zg->units, "m");
    zg->var = 7;
    ASSERT_EQ(g.run("grad"), 1);
    Rec dx, dy;
    GRD_dx(zg, &dx.r);
    GRD_dy(zg, &dy.r);
    // The records filled by the direct calls are given the operand's domain before values_of reads
    // them.
    dx.r.domain = dy.r.domain = zg->domain;
    // Compared exactly, since "grad" is expected to give the same numbers as the two derivative
    // functions called directly.
    EXPECT_EQ(values_of(g.out.r), values_of(dx.r));
    EXPECT_EQ(values_of(g.out2.r), values_of(dy.r));
    EXPECT_STREQ(g.out.r.units, "1e-05 m/m");
    EXPECT_STREQ(g.out2.r.units, "1e-05 m/m") << "the y part is a derivative too";
    EXPECT_NE(std::string(g.out.r.info).find("Gradient"), std::string::npos) << g.out.r.info;

    // advection per second of the carried quantity
    Table a;
    a.grid(1, std::vector<float>(25, 2.0f), 5);
    a.grid(2, std::vector<float>(25, 1.0f), 5);
    GRD_report *t = a.grid(3, z, 5);
    t->var = 11;
    ASSERT_EQ(a.run("adv"), 1);
    // The unit comes from the third operand, the carried quantity in K: a change per metre times a
    // speed leaves a change per second.
    EXPECT_STREQ(a.out.r.units, "1e-05 K/s");
    EXPECT_NE(std::string(a.out.r.info).find("Advection"), std::string::npos) << a.out.r.info;
}

TEST(GridMath, ConvergenceAndVorticity)
{
    use_data_tables();
    // u = x, v = y on spacing 1: convergence -2, divergence 2; times q = 3
    std::vector<float> u(9), v(9), q(9, 3.0f);
    for (int k = 0; k < 9; k++) {
        u[static_cast<size_t>(k)] = static_cast<float>(k % 3);
        // Row 0 is the northern one, so v has to fall with the row number to grow northward. This
        // makes both du/dx and dv/dy equal to 1, and their sum 2.
        v[static_cast<size_t>(k)] = static_cast<float>(2 - k / 3);
    }
    const struct {
        const char *func;
        bool with_q;
        float want;
        // Null means the description is not checked for that row.
        const char *word;
    } cases[] = {
        {"conv", false, -2, "Convergence"}, {"diverg", false, 2, "Divergence"},
        {"conv", true, -6, "Convergence"},  {"diverg", true, 6, "Divergence"},
        {"vconv", true, -6, nullptr},
    };
    for (const auto &c : cases) {
        Table t;
        t.grid(1, u, 3)->var = 33;
        t.grid(2, v, 3)->var = 34;
        if (c.with_q) t.grid(3, q, 3)->var = 11;
        ASSERT_EQ(t.run(c.func), 1) << c.func;
        // The fields are linear, so the edge points must give the same value as the interior.
        expect_values(c.func, t.out.r, std::vector<float>(9, c.want));
        EXPECT_STREQ(t.out.r.units, "1e-05 K/m") << c.func;
        if (c.word) {
            EXPECT_NE(std::string(t.out.r.info).find(c.word), std::string::npos) << t.out.r.info;
        }
    }

    // absolute vorticity of a wind without shear at 30 N is f
    Table av;
    for (int s : {1, 2}) {
        GRD_report *g = av.grid(s, std::vector<float>(3, 5.0f), 1, PROJ_latlon);
        // At 30 degrees the sine is 0.5, so f = 2 * 7.292e-5 * 0.5, which is 7.292 in units of
        // 1e-5 per second.
        g->domain.clat = 30;
    }
    ASSERT_EQ(av.run("avort"), 1);
    expect_values("avort", av.out.r, {7.292f, 7.292f, 7.292f});
}

TEST(GridMath, WindComponentsSpeedAndDirection)
{
    use_data_tables();
    const struct {
        const char *func;
        // a and b are operands 1 and 2. For the direction functions they are u and v, and the
        // result is where the wind comes from: v = -10 gives 0, a calm wind also 0. For uwnd and
        // vwnd they are direction and speed, so 90 and 10 give u = -10.
        std::vector<float> a, b, want;
    } cases[] = {
        {"wdir", {0, -10, 10, 0, M}, {-10, 0, 0, 0, 1}, {0, 90, 270, 0, M}},
        {"dir", {0, -10}, {-10, 0}, {0, 90}},
        {"uwnd", {90, 0, M}, {10, 10, 1}, {-10, 0, M}},
        {"vwnd", {90, 0}, {10, 10}, {0, -10}},
        {"wspd", {3, M}, {4, 1}, {5, M}},
        {"mag", {3}, {4}, {5}},
    };
    for (const auto &c : cases) {
        Table t;
        std::strcpy(t.grid(1, c.a)->units, "m/s");
        std::strcpy(t.grid(2, c.b)->units, "m/s");
        ASSERT_EQ(t.run(c.func), 1) << c.func;
        expect_values(c.func, t.out.r, c.want);
    }

    Table d;
    d.grid(1, {0});
    d.grid(2, {-10});
    ASSERT_EQ(d.run("dir"), 1);
    EXPECT_EQ(d.out.r.var, 31) << "directions are labelled as wdir";
    Table s;
    s.grid(1, {3})->var = 33;
    s.grid(2, {4});
    ASSERT_EQ(s.run("spd"), 1);
    EXPECT_NE(std::string(s.out.r.info).find("Speed"), std::string::npos) << s.out.r.info;

    // four components at the same point
    for (auto [func, want] : {std::pair{"dot", 0.0f}, std::pair{"cross", 1.0f}}) {
        Table t;
        t.grid(1, {1});
        t.grid(2, {0});
        t.grid(3, {0});
        t.grid(4, {1});
        ASSERT_EQ(t.run(func), 1);
        expect_values(func, t.out.r, {want});
    }
    Table vd;
    vd.grids[1] = &vd.out2.r;
    vd.grid(2, {5, 5});
    // The y part is missing at the second point. Both outputs must then be missing there, although
    // the x parts alone would give 5 - 2 = 3.
    vd.grid(3, {1, M});
    vd.grid(4, {2, 2});
    vd.grid(5, {1, 1});
    ASSERT_EQ(vd.run("vdiff"), 1);
    expect_values("vdiff x", vd.out.r, {3, M});
    expect_values("vdiff y", vd.out2.r, {0, M});
}

TEST(GridMath, DirectionsTurnedByTheProjection)
{
    use_data_tables();
    Domain caller{};
    DOM_init(&caller);
    caller.proj = PROJ_latlon;
    // A latitude none of the operands has, so that a domain left behind by the function would be
    // noticed.
    caller.clat = -33;
    caller.nx = caller.ny = 2;
    caller.dx = caller.dy = 1;

    // on a latitude-longitude grid nothing turns
    const std::vector<float> u = {3, -4, 0}, v = {4, 3, -2};
    for (auto [plain, turned] : {std::pair{"wdir", "ewdir"}, std::pair{"uwnd", "uwndg"}, std::pair{"vwnd", "vwndg"}}) {
        Table a, b;
        for (Table *t : {&a, &b}) {
            t->grid(1, u, 1, PROJ_latlon);
            t->grid(2, v, 1, PROJ_latlon);
        }
        // Set as the current domain before the calls; the turned functions must leave it current
        // when they return.
        MAP_domain(&caller);
        ASSERT_EQ(a.run(plain), 1);
        ASSERT_EQ(b.run(turned), 1);
        EXPECT_EQ(MAP_get_domain(nullptr)->clat, -33) << turned << " puts the caller's domain back";
        for (int k = 0; k < 3; k++) EXPECT_NEAR(a.out.r.grid[k], b.out.r.grid[k], 1e-3) << turned << " " << k;
    }

    // Lambert: the true direction of grid winds, turned back, gives them again
    auto lambert = [](Table &t, int s, const std::vector<float> &vals) {
        GRD_report *g = t.grid(s, vals, 1, PROJ_lamb);
        g->domain.param[0] = g->domain.param[1] = 25;
        g->domain.param[2] = 1;
        // The wide spacing of 10 makes the turning clearly visible even on a row of three points.
        g->domain.dx = g->domain.dy = 10;
        std::strcpy(g->units, "m/s");
        return g;
    };
    Table dir, spd;
    lambert(dir, 1, u);
    lambert(dir, 2, v);
    lambert(spd, 1, u);
    lambert(spd, 2, v);
    ASSERT_EQ(dir.run("ewdir"), 1);
    ASSERT_EQ(spd.run("wspd"), 1);
    Table back;
    // The two results serve directly as operands. They carry the Lambert domain of their own
    // operands, which is what lets uwndg undo the same turning.
    back.grids[1] = &dir.out.r;
    back.grids[2] = &spd.out.r;
    ASSERT_EQ(back.run("uwndg"), 1);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(back.out.r.grid[k], u[static_cast<size_t>(k)], 1e-3) << k;
    // 216.87 is the direction of u = 3, v = 4 without any turning: 180 plus the 36.87 degrees
    // whose tangent is 3 / 4.
    EXPECT_GT(std::fabs(dir.out.r.grid[0] - 216.87f), 1) << "west of the centre the true direction differs";
}

TEST(GridMath, GeostrophicWindAndQVectors)
{
    use_data_tables();
    // heights rising southward by 10 m per 100 km at 45 N: ug = 9.8 / f * 10
    std::vector<float> z(9);
    for (int k = 0; k < 9; k++) z[static_cast<size_t>(k)] = 5000.0f + 10.0f * static_cast<float>(k / 3);
    Table ug;
    GRD_report *zg = ug.grid(1, z, 3, PROJ_latlon);
    zg->domain.clat = 45;
    // One degree of latitude is about 111.195 km, so this spacing in degrees is 100 km.
    zg->domain.dx = zg->domain.dy = 1 / 1.11195f;
    std::strcpy(zg->units, "gpm");
    ASSERT_EQ(ug.run("ugeos"), 1);
    // The Coriolis parameter in units of 1e-5 per second, about 10.31 at 45 degrees. The wanted
    // wind is then 9.8 / 10.31 * 10, roughly 9.5 m/s.
    const float f = static_cast<float>(14.584 * std::sin(45 * DEG_TO_RAD));
    EXPECT_NEAR(ug.out.r.grid[4], 9.8f / f * 10, 1e-3);
    EXPECT_STREQ(ug.out.r.units, "m/s");
    EXPECT_STREQ(zg->units, "m") << "the height was converted in place";

    // Q-vectors: -(287.05 / 100 p) (dug/dx dT/dx + dvg/dx dT/dy) at p = 500
    std::vector<float> zq(25), tq(25);
    for (int r = 0; r < 5; r++)
        for (int i = 0; i < 5; i++) {
            // The height is curved in both directions so that the geostrophic wind varies; with a
            // plane height field its derivatives would not test the formula.
            zq[static_cast<size_t>(r * 5 + i)] = 5500.0f + 3.0f * static_cast<float>(i * i) - 2.0f * static_cast<float>(r * r * i);
            tq[static_cast<size_t>(r * 5 + i)] = 250.0f + static_cast<float>(i) - 0.5f * static_cast<float>(r);
        }
    for (const char *func : {"uq", "vq"}) {
        Table q;
        q.out.r.ltype = 100;
        q.out.r.level = 500;
        q.grid(1, zq, 5);
        q.grid(2, tq, 5);
        ASSERT_EQ(q.run(func), 1) << func;
        // the same from the functions it is made of
        Rec ugr, vgr, a, b, tx, ty;
        for (auto [out, name] : {std::pair{&ugr, "ugeos"}, std::pair{&vgr, "vgeos"}}) {
            Table t;
            t.grid(1, zq, 5);
            ASSERT_EQ(t.run(name), 1);
            GRD_copy(&out->r, &t.out.r);
            // The table gives up its pointer after the copy, so its destruction at the end of the
            // loop body leaves those values alone.
            t.out.r.grid = nullptr;
        }
        // uq takes the derivatives of the geostrophic wind along x, vq those along y. The
        // temperature gradient enters in both directions either way.
        const bool u = func[0] == 'u';
        (u ? GRD_dx : GRD_dy)(&ugr.r, &a.r);
        (u ? GRD_dx : GRD_dy)(&vgr.r, &b.r);
        GRD_dx(q.grids[2], &tx.r);
        GRD_dy(q.grids[2], &ty.r);
        for (int k = 0; k < 25; k++) {
            // 50000 is the output's level of 500 hPa in Pa.
            const double want = -287.05 / 50000.0 * (a.r.grid[k] * tx.r.grid[k] + b.r.grid[k] * ty.r.grid[k]);
            // The fixed part of the tolerance is for points where the wanted value is close to 0
            // and a relative bound would vanish.
            EXPECT_NEAR(q.out.r.grid[k], want, 1e-6 + 1e-5 * std::fabs(want)) << func << " " << k;
        }
    }
}

// ---- Thermodynamic functions ----

TEST(GridMath, ThermodynamicFunctions)
{
    use_data_tables();
    // Looked up by name so that the rows use whatever code the loaded tables give to the dew
    // point.
    const int dewp = VAR_search_var_num("dewp");
    const struct {
        const char *what, *func;
        // Describes the output. On type 100 the level is the pressure and overrides a pressure
        // operand; on the other type a pressure grid is used if there is one, and otherwise 1000
        // hPa.
        int level_type, level;
        // The code decides how an operand is used: the same second slot is read as a dew point, a
        // relative humidity, a pressure or a wind speed. Components 6 and 8 must give the same
        // wind chill as a speed of 10.
        std::vector<std::pair<std::vector<float>, int>> ops;   // values, variable code
        std::vector<float> want;
        double tol = 1e-5;
    } cases[] = {
        {"theta on 500 hPa ignores a pressure", "theta", 100, 500, {{{300, M}, 11}, {{700, 700}, 1}},
         {pot_temp(300, 500), M}},
        {"theta elsewhere at 1000 hPa", "theta", 105, 2, {{{300}, 11}}, {300}},
        {"theta with a pressure grid", "theta", 105, 2, {{{300}, 11}, {{500}, 1}}, {pot_temp(300, 500)}},
        {"thetae from a dew point", "thetae", 100, 850, {{{290, 280}, 11}, {{280, 275}, dewp}},
         {eq_pot_temp(290, 280, 850), eq_pot_temp(280, 275, 850)}},
        {"thetae from humidity", "thetae", 100, 850, {{{290}, 11}, {{50}, 52}},
         {eq_pot_temp(290, dew_temp(290, 50), 850)}},
        {"wetblb elsewhere at 1000 hPa", "wetblb", 105, 2, {{{290}, 11}, {{280}, dewp}}, {wet_bulb(290, 280, 1000)}},
        {"dewp", "dewp", 100, 850, {{{290, M}, 11}, {{50, 50}, 52}}, {dew_temp(290, 50), M}},
        {"rhum", "rhum", 100, 850, {{{290}, 11}, {{280}, dewp}}, {rel_hum(290, 280)}},
        {"mixrat of a dew point on 850 hPa", "mixrat", 100, 850, {{{280}, dewp}}, {mix_ratio(280, 850)}},
        {"mixrat with a pressure grid", "mixrat", 105, 2, {{{280}, dewp}, {{700}, 1}}, {mix_ratio(280, 700)}},
        {"shum of T and humidity", "shum", 100, 700, {{{280}, 11}, {{60}, 52}}, {spec_hum(dew_temp(280, 60), 700)}},
        {"vapor of a dew point", "vapor", 105, 2, {{{280}, dewp}}, {vapor_pr(280)}},
        {"pr_alt of 1013.25 hPa", "pr_alt", 1, 0, {{{1013.25f, 500}, 1}}, {0, 5574.4f}, 1e-2},
        {"wchill of a speed", "wchill", 105, 2, {{{260}, 11}, {{10}, 32}}, {wind_chill_temp(260, 10)}},
        {"wchill of components", "wchill", 105, 2, {{{260}, 11}, {{6}, 33}, {{8}, 34}}, {wind_chill_temp(260, 10)}},
        {"wchill2 of a speed", "wchill2", 105, 2, {{{260}, 11}, {{10}, 32}}, {wind_chill_temp2(260, 10)}},
        {"heat of a dew point", "heat", 105, 2, {{{305}, 11}, {{295}, dewp}}, {heat_index(305, 295)}},
        {"vtemp", "vtemp", 100, 850, {{{290}, 11}, {{280}, dewp}}, {virt_temp(290, 280, 850)}},
        {"thetav", "thetav", 100, 850, {{{290}, 11}, {{280}, dewp}}, {virt_pot_temp(290, 280, 850)}},
    };
    for (const auto &c : cases) {
        Table t;
        // The level must be on the output before the run, because the functions read their
        // pressure from it.
        t.out.r.ltype = c.level_type;
        t.out.r.level = c.level;
        for (size_t k = 0; k < c.ops.size(); k++) {
            GRD_report *g = t.grid(static_cast<int>(k) + 1, c.ops[k].first);
            g->var = c.ops[k].second;
            // The units have to fit the code, since operands may be converted according to them
            // before the formula is applied.
            std::strcpy(g->units, c.ops[k].second == 52 ? "%" : c.ops[k].second == 1 ? "mb" :
                                  c.ops[k].second == 32 || c.ops[k].second == 33 || c.ops[k].second == 34 ? "m/s" : "K");
        }
        ASSERT_EQ(t.run(c.func), 1) << c.what;
        expect_values(c.what, t.out.r, c.want, c.tol);
    }

    // a temperature in C is converted before the formula, and keeps K
    Table tc;
    // 26.85 C is 300 K, and at 1000 hPa the potential temperature equals the temperature, so the
    // result shows the conversion alone.
    GRD_report *g = tc.grid(1, {26.85f});
    std::strcpy(g->units, "C");
    tc.out.r.ltype = 100;
    tc.out.r.level = 1000;
    ASSERT_EQ(tc.run("theta"), 1);
    expect_values("theta of C", tc.out.r, {300});
    EXPECT_STREQ(g->units, "K");
    EXPECT_STREQ(tc.out.r.units, "K");
}

TEST(GridMath, ShowalterIndexFollowsTheRightAdiabat)
{
    use_data_tables();
    const int dewp = VAR_search_var_num("dewp");
    // a moist parcel condenses below 500 hPa, a very dry one above it
    const float t850 = 290, t500 = 260;
    for (float td : {285.0f, 230.0f}) {
        Table t;
        t.grid(1, {t850});
        t.grid(2, {td})->var = dewp;
        t.grid(3, {t500});
        ASSERT_EQ(t.run("show"), 1);
        const float plcl = lcl_pres(t850, td, 850);
        // Lifted from 850 to 500 hPa, a parcel that has not yet condensed keeps its potential
        // temperature. Otherwise it rises dry to the condensation level and follows the saturated
        // adiabat from there.
        const float parcel = plcl < 500 ? temp_on_dryad(pot_temp(t850, 850), 500)
                                        : temp_on_satad(thetae_on_satad(lcl_temp(t850, 850, plcl), plcl), 500);
        // The index is the surrounding temperature minus the parcel's, so it is positive when the
        // lifted parcel is colder than the air around it.
        EXPECT_NEAR(t.out.r.grid[0], t500 - parcel, 1e-3) << td;
        EXPECT_STREQ(t.out.r.units, "dC");
    }
}

// ---- Real fields against the independent reference ----

namespace {

// Reads the products of a level: u, v, height, temperature.
struct LevelGrids {
    Rec u, v, z, t;
    explicit LevelGrids(const Level &l)
    {
        const std::string path = gribtest::examples + l.file;
        // Fatal checks cannot be used in a constructor, so a failed read is reported but does not
        // stop the test. The chain ends at the first failure and leaves the later records unread.
        EXPECT_TRUE(read_product(path, l.u, &u.r) && read_product(path, l.v, &v.r) &&
                    read_product(path, l.z, &z.r) && read_product(path, l.t, &t.r));
    }
};

std::vector<float> evaluate(const char *func, std::initializer_list<GRD_report *> operands)
{
    Table t;
    int s = 1;
    // The records still belong to the caller; the table merely points at them.
    for (GRD_report *g : operands) t.grids[s++] = g;
    // Not a fatal check, because those need a function that returns void.
    EXPECT_EQ(t.run(func), 1) << func;
    // The values are returned as a vector, since the table and its output end with this function.
    return values_of(t.out.r);
}

} // namespace

TEST(GridMathRealData, CalculusAgainstTheIndependentReference)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    const std::string dir = zemtest::enter_scratch_dir();
    for (const Level *l : {&eta500, &eta850, &gfs500, &gfs850}) {
        SCOPED_TRACE(std::string(l->file) + " " + std::to_string(l->pressure));
        LevelGrids g(*l);
        // The reference gets the very values that were read here, so a difference can only come
        // from the calculation and not from the decoding.
        ASSERT_TRUE(write_values(dir + "/values", {&g.u.r, &g.v.r, &g.z.r, &g.t.r}));
        auto ref = reference(calculus_args(*l, dir + "/values"));
        const struct {
            const char *func;
            std::vector<GRD_report *> ops;
        } funcs[] = {
            {"dx", {&g.z.r}},          {"dy", {&g.z.r}},          {"lapl", {&g.z.r}},
            {"rvort", {&g.u.r, &g.v.r}}, {"avort", {&g.u.r, &g.v.r}}, {"diverg", {&g.u.r, &g.v.r}},
            {"def1", {&g.u.r, &g.v.r}}, {"def2", {&g.u.r, &g.v.r}}, {"adv", {&g.u.r, &g.v.r, &g.t.r}},
            {"ugeos", {&g.z.r}},       {"vgeos", {&g.z.r}},
        };
        for (const auto &f : funcs) {
            Table t;
            for (size_t k = 0; k < f.ops.size(); k++) t.grids[k + 1] = f.ops[k];
            ASSERT_EQ(t.run(f.func), 1) << f.func;
            // The results are looked up by function name, so a function added to the list needs an
            // entry of the same name in the reference's output.
            expect_field(f.func, values_of(t.out.r), ref[f.func]);
        }
    }
}

TEST(GridMathRealData, FieldsAtKnownPoints)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    LevelGrids g5(gfs500), g8(gfs850), e5(eta500);
    // The grid has 144 columns 2.5 degrees apart and starts at the north pole: row 20 is 90 - 50 =
    // 40 N, column 102 is 255 E, which is 105 W.
    const int k = 20 * 144 + 102;   // 40 N, 105 W
    EXPECT_NEAR(evaluate("rvort", {&g5.u.r, &g5.v.r})[k], -4.081, 1e-3);
    EXPECT_NEAR(evaluate("avort", {&g5.u.r, &g5.v.r})[k], 5.293, 1e-3);
    EXPECT_NEAR(evaluate("ugeos", {&g5.z.r})[k], 16.28, 1e-2);
    EXPECT_NEAR(evaluate("vgeos", {&g5.z.r})[k], -8.78, 1e-2);
    EXPECT_NEAR(g5.u.r.grid[k], 15.63, 1e-2) << "the model's own wind beside the geostrophic one";
    EXPECT_NEAR(g5.v.r.grid[k], -7.84, 1e-2);
    EXPECT_NEAR(evaluate("diverg", {&g8.u.r, &g8.v.r})[k], 0.888, 1e-3);
    EXPECT_NEAR(evaluate("adv", {&g8.u.r, &g8.v.r, &g8.t.r})[k], -4.971, 1e-3);
    const std::vector<float> rv = evaluate("rvort", {&g5.u.r, &g5.v.r});
    for (int i = 0; i < 144; i++) {
        // At a pole the points of a row coincide and an east-west derivative has no meaning, so
        // missing is wanted there.
        EXPECT_EQ(rv[static_cast<size_t>(i)], M) << "north pole row " << i;
        EXPECT_EQ(rv[static_cast<size_t>(72 * 144 + i)], M) << "south pole row " << i;
    }
    const std::vector<float> ug = evaluate("ugeos", {&g5.z.r});
    // Row 36 is the equator, 90 - 36 * 2.5 = 0. There f is 0 and the geostrophic wind, which
    // divides by it, has no value.
    for (int i = 0; i < 144; i++) EXPECT_EQ(ug[static_cast<size_t>(36 * 144 + i)], M) << "equator " << i;
    // Rows close to the equator divide by a very small f; the results may be large but never
    // infinite or NaN.
    for (float x : ug) EXPECT_TRUE(std::isfinite(x));

    const int c = 32 * 93 + 46;   // eta's centre
    EXPECT_NEAR(evaluate("rvort", {&e5.u.r, &e5.v.r})[c], 2.461, 1e-3);
    EXPECT_NEAR(evaluate("avort", {&e5.u.r, &e5.v.r})[c], 11.953, 1e-3);
}

TEST(GridMathRealData, ThermodynamicsAgainstTheIndependentReference)
{
    if (!have_references()) GTEST_SKIP();
    use_data_tables();
    auto ref850 = reference("thermo " + eta + " 140 141 850");
    auto ref500 = reference("thermo " + eta + " 105 106 500");
    Rec t8, r8, t5;
    // The product numbers must match those in the two reference commands above, or the comparison
    // would be between different fields.
    ASSERT_TRUE(read_product(eta, 140, &t8.r) && read_product(eta, 141, &r8.r) && read_product(eta, 105, &t5.r));
    auto run = [](const char *func, std::initializer_list<GRD_report *> ops, GRD_report *out, int level) {
        Table t;
        t.out.r.ltype = 100;
        // The level on the output is the pressure the formulas use, so it has to agree with the
        // level the operands were read from.
        t.out.r.level = level;
        int s = 1;
        for (GRD_report *g : ops) t.grids[s++] = g;
        EXPECT_EQ(t.run(func), 1) << func;
        GRD_copy(out, &t.out.r);
        t.out.r.grid = nullptr;
    };
    Rec dewp, thetae, thetae2, theta;
    run("dewp", {&t8.r, &r8.r}, &dewp.r, 850);
    run("thetae", {&t8.r, &r8.r}, &thetae.r, 850);
    // Needs the dew points computed two calls earlier as its second operand, so the order of these
    // calls matters.
    run("thetae", {&t8.r, &dewp.r}, &thetae2.r, 850);
    run("theta", {&t5.r}, &theta.r, 500);
    // The tolerance is written as an absolute error over a typical value: 0.01 K at about 288 K.
    // The two following lines do the same for their own ranges.
    expect_field("dewp", values_of(dewp.r), ref850["dewp"], 0.01 / 288);
    expect_field("thetae", values_of(thetae.r), ref850["thetae"], 0.02 / 338);
    expect_field("theta", values_of(theta.r), ref500["theta"], 0.01 / 328);
    // Exact equality is wanted: given the humidity, thetae must arrive at the same dew points as
    // the "dewp" function.
    EXPECT_EQ(values_of(thetae2.r), values_of(thetae.r)) << "from the computed dew points as from the humidity";
    const int c = 32 * 93 + 46;
    EXPECT_NEAR(t8.r.grid[c], 280, 0.5);
    EXPECT_NEAR(r8.r.grid[c], 40, 0.5);
    EXPECT_NEAR(dewp.r.grid[c], 267.327, 0.01);
    EXPECT_NEAR(thetae.r.grid[c], 301.982, 0.02);

    // the GFS point of the issue: dew point and equivalent potential temperature
    Rec gt, gr, gd, ge;
    ASSERT_TRUE(read_product(gfs, gfs850.t, &gt.r) && read_product(gfs, gfs850.rh, &gr.r));
    run("dewp", {&gt.r, &gr.r}, &gd.r, 850);
    run("thetae", {&gt.r, &gr.r}, &ge.r, 850);
    // The same grid point as in the test of known points above, 40 N and 105 W.
    const int k = 20 * 144 + 102;
    EXPECT_NEAR(gd.r.grid[k], 268.263, 0.01);
    EXPECT_NEAR(ge.r.grid[k], 295.965, 0.02);
}
