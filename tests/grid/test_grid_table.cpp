// Grid records and the grid table: copies that share, hand over or
// describe a value array, the 60-slot table with its first-use emptying,
// slot domains refined by the grid factor, and the data date.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "testutil.h"
#include "zemgrd.h"

namespace {

GRD_report described_record()
{
    GRD_report g{};
    std::memset(&g, 0, sizeof g);
    GRD_init(&g);
    DOM_init(&g.domain);
    std::strcpy(g.datim, "12Z 10 JAN 11");
    std::strcpy(g.info, "500 MB HGT");
    std::strcpy(g.units, "m");
    g.date.year = 2011;
    g.source = 7;
    g.version = 2;
    g.model = 7096;
    g.type = 3;
    g.ltype = 100;
    g.level = 500;
    g.time = 12;
    g.var = 7;
    g.domain.proj = PROJ_latlon;
    g.domain.nx = 4;
    g.domain.ny = 3;
    return g;
}

TEST(GridRecord, AllocRefusesUnusableSizes)
{
    struct Row { int nx, ny, result; };
    const Row rows[] = {{4, 3, 1}, {1, 1, 1}, {0, 3, 0}, {4, 0, 0}, {-9999, 3, 0}, {3, -1, 0}, {65536, 65536, 0}};
    for (const Row &r : rows) {
        GRD_report g = described_record();
        g.domain.nx = r.nx;
        g.domain.ny = r.ny;
        testing::internal::CaptureStderr();
        EXPECT_EQ(GRD_alloc(&g), r.result) << r.nx << " by " << r.ny;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(g.grid != nullptr, r.result == 1) << r.nx << " by " << r.ny;
        GRD_free(&g);
    }
}

// A record set up by GRD_init alone is written as it stands: no text or
// code of it may be what the memory held before.
TEST(GridRecord, InitEmptiesAllButDateAndDomain)
{
    GRD_report g{};
    std::memset(&g, 0xC4, sizeof g);
    g.date.year = 2011;
    g.domain.nx = 4;
    GRD_init(&g);
    EXPECT_EQ(g.grid, nullptr);
    EXPECT_STREQ(g.datim, "");
    EXPECT_STREQ(g.info, "");
    EXPECT_STREQ(g.units, "");
    EXPECT_EQ(g.version, 0);
    EXPECT_EQ(g.source, 0);
    EXPECT_EQ(g.model, 0);
    EXPECT_EQ(g.type, 0);
    for (int code : {g.time, g.ltype, g.level, g.var}) EXPECT_EQ(code, MISSING);
    EXPECT_EQ(g.date.year, 2011);
    EXPECT_EQ(g.domain.nx, 4);
}

TEST(GridRecord, CopyMoveAndDescription)
{
    GRD_report b = described_record();
    ASSERT_EQ(GRD_alloc(&b), 1);
    b.grid[0] = 42;

    // GRD_copy shares the array.
    GRD_report a{};
    GRD_copy(&a, &b);
    EXPECT_EQ(a.grid, b.grid);
    EXPECT_EQ(a.var, 7);

    // GRD_move hands it over and empties the source.
    GRD_report c = described_record();
    GRD_move(&c, &b);
    EXPECT_EQ(c.grid, a.grid);
    EXPECT_FLOAT_EQ(c.grid[0], 42);
    EXPECT_EQ(b.grid, nullptr);
    EXPECT_EQ(b.type, 0);
    EXPECT_EQ(b.source, 0);
    EXPECT_EQ(b.var, MISSING);
    // moving a record onto itself keeps its array
    GRD_move(&c, &c);
    EXPECT_EQ(c.grid, a.grid);

    // GRD_copy_info: description and domain, no array; info and codes kept.
    GRD_report d{};
    std::memset(&d, 0, sizeof d);
    GRD_init(&d);
    std::strcpy(d.info, "mine");
    d.ltype = 105;
    d.level = 2;
    d.time = 24;
    d.var = 11;
    GRD_copy_info(&d, &c);
    EXPECT_EQ(d.grid, nullptr);
    EXPECT_STREQ(d.datim, "12Z 10 JAN 11");
    EXPECT_STREQ(d.units, "m");
    EXPECT_EQ(d.date.year, 2011);
    EXPECT_EQ(d.domain.nx, 4);
    EXPECT_EQ(d.domain.proj, PROJ_latlon);
    EXPECT_EQ(d.source, 7);
    EXPECT_EQ(d.version, 2);
    EXPECT_EQ(d.model, 7096);
    EXPECT_EQ(d.type, 3);
    EXPECT_STREQ(d.info, "mine");
    EXPECT_EQ(d.ltype, 105);
    EXPECT_EQ(d.level, 2);
    EXPECT_EQ(d.time, 24);
    EXPECT_EQ(d.var, 11);

    GRD_free(&c);
    EXPECT_EQ(c.grid, nullptr);
    EXPECT_EQ(c.source, 0);
    EXPECT_EQ(c.domain.proj, MISSING);

    // Freeing a record without values only empties it.
    GRD_report e = described_record();
    GRD_free(&e);
    EXPECT_EQ(e.source, 0);
    EXPECT_EQ(e.domain.nx, MISSING);
    EXPECT_EQ(e.var, 7);
}

TEST(GridRecord, FileHeaderForANewFile)
{
    GRD_info info{};
    std::strcpy(info.datim, "kept");
    info.grid_type = 1;
    Date date = {2011, 1, 10, 10, 1, 12, 0, 0};
    Domain dom{};
    DOM_init(&dom);
    dom.nx = 144;
    dom.ny = 73;
    GRD_set_info(&info, &date, &dom);
    EXPECT_EQ(info.grid_type, 0);
    EXPECT_EQ(info.max_x, 144);
    EXPECT_EQ(info.max_y, 73);
    EXPECT_EQ(info.date.hour, 12);
    EXPECT_STREQ(info.datim, "kept");
}

TEST(GridTable, FreshTableIsEmpty)
{
    GRD_report *g = GRD_get_grid(5);
    EXPECT_EQ(g->source, 0);
    EXPECT_EQ(g->type, 0);
    EXPECT_EQ(g->var, MISSING);
    EXPECT_EQ(g->grid, nullptr);
    EXPECT_EQ(GRD_get_grids()[0].type, 0);
    EXPECT_EQ(GRD_get_grids() + 5, g);
    EXPECT_EQ(GRD_get_grid(GRD_TABLE_SIZE - 1)->var, MISSING);
}

TEST(GridTable, SlotsKeptWhateverSlotZeroHolds)
{
    // A slot described before the first read of the table stays; a slot
    // 0 whose type is -9999 does not make the next read empty the table.
    GRD_set_grid_info(3, "before first use");
    EXPECT_STREQ(GRD_get_grid_info(3), "before first use");
    GRD_get_grid(0)->type = MISSING;
    GRD_set_grid_info(4, "after");
    EXPECT_STREQ(GRD_get_grid(4)->info, "after");
    EXPECT_STREQ(GRD_get_grid(3)->info, "before first use");
    EXPECT_EQ(GRD_get_grid(0)->type, MISSING);
}

TEST(GridTable, SlotSettersAndEmptying)
{
    GRD_report b = described_record();
    ASSERT_EQ(GRD_alloc(&b), 1);
    GRD_set_grid(2, &b);
    EXPECT_EQ(GRD_get_grid(2)->grid, b.grid);   // shared
    EXPECT_EQ(GRD_get_grid(2)->var, 7);

    // info is cut to 69 characters, the date label to 49
    const std::string long_text(100, 'x');
    GRD_set_grid_info(2, long_text.c_str());
    EXPECT_EQ(std::string(GRD_get_grid_info(2)), long_text.substr(0, 69));
    Date date = {2024, 5, 10, 131, 5, 6, 0, 0};
    GRD_set_grid_date(2, &date, long_text.c_str());
    EXPECT_EQ(std::string(GRD_get_grid(2)->datim), long_text.substr(0, 49));
    EXPECT_EQ(GRD_get_grid(2)->date.year, 2024);
    // without a date only the label changes
    GRD_set_grid_date(2, nullptr, "06Z 10 MAY 24");
    EXPECT_STREQ(GRD_get_grid(2)->datim, "06Z 10 MAY 24");
    EXPECT_EQ(GRD_get_grid(2)->date.hour, 6);

    // emptying forgets the array without releasing it
    GRD_init_grids();
    EXPECT_EQ(GRD_get_grid(2)->grid, nullptr);
    EXPECT_EQ(GRD_get_grid(2)->source, 0);
    EXPECT_EQ(GRD_get_grid(2)->var, MISSING);
    EXPECT_NE(b.grid, nullptr);
    GRD_free(&b);

    // a slot with a domain gets values; an unusable domain gets none
    Domain dom{};
    DOM_init(&dom);
    dom.nx = 3;
    dom.ny = 2;
    GRD_set_grid_domain(6, &dom);
    EXPECT_EQ(GRD_alloc_grid(6), 0);
    EXPECT_NE(GRD_get_grid(6)->grid, nullptr);
    GRD_free(GRD_get_grid(6));
    dom.nx = 0;
    GRD_set_grid_domain(7, &dom);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GRD_alloc_grid(7), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(GRD_get_grid(7)->grid, nullptr);
}

TEST(GridTable, SlotDescribedByItsRequestEntry)
{
    const std::string dir = zemtest::enter_scratch_dir();
    RES_put("file_path", dir.c_str());
    zemtest::write_file(dir + "/variable.lup", "11 t Temperature\n7 z Geopotential_height\n");
    FLAG_reset(MISSING);
    ASSERT_EQ(VAR_setup(nullptr, "12:p500:t:C:ln"), 1);
    GRD_set_var(0);
    const GRD_report *g = GRD_get_grid(0);
    EXPECT_EQ(g->time, 12);
    EXPECT_EQ(g->ltype, 100);
    EXPECT_EQ(g->level, 500);
    EXPECT_EQ(g->var, 11);
    EXPECT_STREQ(g->units, "C");
    // a slot past the request's entries keeps its description
    GRD_set_var(1);
    EXPECT_EQ(GRD_get_grid(1)->var, MISSING);
    EXPECT_EQ(GRD_get_grid(1)->units[0], '\0');
}

TEST(GridTable, DomainRefinedByTheFactor)
{
    struct Row { int factor; int nx, ny; float dx, dy; int want_nx, want_ny; float want_dx, want_dy; };
    const Row rows[] = {
        {1, 11, 6, 1.0f, 0.5f, 11, 6, 1.0f, 0.5f},
        {2, 11, 6, 1.0f, 0.5f, 21, 11, 0.5f, 0.25f},
        {3, 2, 2, 3.0f, 3.0f, 4, 4, 1.0f, 1.0f},
        {0, 11, 6, 1.0f, 0.5f, 31, 16, 1.0f / 3, 0.5f / 3},    // 0 keeps the factor 3
        {-2, 11, 6, 1.0f, 0.5f, 31, 16, 1.0f / 3, 0.5f / 3},   // so does a negative one
        {2, MISSING, 6, MISSING, 0.5f, MISSING, 11, MISSING, 0.25f},   // unset parts stay unset
        {2, 1500000000, 2, 1.0f, 1.0f, 1500000000, 3, 0.5f, 0.5f},     // no int overflow
    };
    for (const Row &r : rows) {
        GRD_set_grid_factor(r.factor);
        Domain dom{};
        DOM_init(&dom);
        dom.nx = r.nx;
        dom.ny = r.ny;
        dom.dx = r.dx;
        dom.dy = r.dy;
        GRD_get_grid(1)->source = 5;
        GRD_get_grid(1)->version = 3;
        GRD_set_grid_domain(1, &dom);
        Domain got{};
        GRD_get_grid_domain(1, &got);
        SCOPED_TRACE(r.factor);
        EXPECT_EQ(got.nx, r.want_nx);
        EXPECT_EQ(got.ny, r.want_ny);
        EXPECT_FLOAT_EQ(got.dx, r.want_dx);
        EXPECT_FLOAT_EQ(got.dy, r.want_dy);
        EXPECT_EQ(GRD_get_grid(1)->source, 0);
        EXPECT_EQ(GRD_get_grid(1)->version, 0);
    }
    EXPECT_EQ(GRD_get_grid_factor(), 2);
}

TEST(GridTable, DataDate)
{
    Date got{};
    GRD_get_date(&got);
    EXPECT_EQ(got.year, 0);
    EXPECT_EQ(got.hour, 0);
    Date date = {2011, 1, 10, 10, 1, 12, 0, 0};
    GRD_set_date(&date);
    GRD_get_date(&got);
    EXPECT_EQ(got.year, 2011);
    EXPECT_EQ(got.hour, 12);
    // null: the date of the last file name
    GRD_set_date(nullptr);
    Date from_name{};
    FILE_get_date(&from_name);
    GRD_get_date(&got);
    EXPECT_EQ(got.year, from_name.year);
    EXPECT_EQ(got.hour, from_name.hour);
}

} // namespace
