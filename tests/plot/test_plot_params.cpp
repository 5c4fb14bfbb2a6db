// The general plot parameters and the out_file dump words: each word in
// its table's order, values after their keyword, bare keywords that take
// nothing from past their end, and the panel layouts of "vp_size".
#include "testutil.h"
#include "vezere.h"
#include "zem.h"
#include "zemgrd.h"

#include <string>

namespace {

void decode(const std::string &words)
{
    RES_put("plot_param", words.c_str());
    PLT_param_decode();
}

std::string dump_name(int *kind)
{
    char name[PLT_DUMP_LEN];
    *kind = PLT_get_dump(name);
    return name;
}

Glim panel()
{
    Glim lim{};
    GPH_get_view_size(&lim);
    return lim;
}

}  // namespace

TEST(PlotParams, ValuesReachTheirModules)
{
    decode("plt_off=0.5,plt_skip=3,lalo=10,over=1:3,shadow=2,gridx4,loc_pr=7,min_size=20");
    float x = 0, y = 0;
    CONT_get_plot_offset(&x, &y);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.5f);
    int sx = 0, sy = 0;
    CONT_get_skip(&sx, &sy);
    EXPECT_EQ(sx, 3);
    EXPECT_EQ(sy, 3);
    float lat = 0, lon = 0;
    MAP_get_latlon(&lat, &lon);
    EXPECT_EQ(lat, 10);
    EXPECT_EQ(lon, 10);
    EXPECT_EQ(PLT_get_overlay_base(), 1);
    EXPECT_EQ(PLT_get_num_over(), 3);
    EXPECT_EQ(gget_font_drop(), 2);
    EXPECT_EQ(GRD_get_grid_factor(), 4);
    EXPECT_EQ(DOM_get_loc_prior(), 7);
    EXPECT_EQ(FILE_get_min_size(), 20);
}

TEST(PlotParams, DefaultsOfBareAndBadValues)
{
    decode("shadow,min_size=-1,bar");
    EXPECT_EQ(gget_font_drop(), 4);
    EXPECT_EQ(FILE_get_min_size(), 0);
    EXPECT_EQ(CONT_get_bar(), 2);
    decode("shadow=0,bar=10:20");
    EXPECT_EQ(gget_font_drop(), 4);
    float max = 0, min = 0;
    CONT_get_bar_range(&max, &min);
    EXPECT_EQ(max, 20);
    EXPECT_EQ(min, 10);
    decode("nobar");
    EXPECT_EQ(CONT_get_bar(), -2);
}

TEST(PlotParams, OverlayCountIsHeldToTheStore)
{
    decode("over=0:99");
    EXPECT_EQ(PLT_get_num_over(), 6);
    decode("over=0:-9");
    EXPECT_EQ(PLT_get_num_over(), 6);
}

// Each bare keyword is the last word, so a read past its end leaves the
// decoder's copy of the text (AddressSanitizer reports it).
TEST(PlotParams, BareKeywordsTakeNoValue)
{
    const char *bare[] = {"tz", "tz=", "vp_size", "vp_size=", "font", "font=", "over", "lalo", "gridx",
                          "loc_pr", "grdfmt", "max_bad", "plt_off", "plt_skip", "min_size", "shadow",
                          "bar"};
    const char *tz_before = DATE_get_tz_str();
    std::string tz = tz_before ? tz_before : "";
    for (const char *w : bare) {
        decode(w);
        EXPECT_EQ(DATE_get_tz_str() ? std::string(DATE_get_tz_str()) : "", tz) << w;
        Glim p = panel();
        EXPECT_EQ(p.x_max - p.x_min, 1.0f) << w;
        EXPECT_EQ(PLT_get_overlay_base(), 0) << w;
    }
}

// "tz" is tested by its first two letters, so "tzone" is a time zone too;
// its value starts after the separator place, as in 'tz=EST:-5'.
TEST(PlotParams, TimeZoneWordIsReadAfterItsThirdCharacter)
{
    decode("tzone");
    EXPECT_STREQ(DATE_get_tz_str(), " ne");
    decode("tz=EST:-5");
    EXPECT_STREQ(DATE_get_tz_str(), " EST");
    EXPECT_EQ(DATE_get_tz_off(), -5 * 3600);
}

TEST(PlotParams, DumpWords)
{
    struct Case {
        const char *words, *out_file;
        int kind;
        const char *name;
    } cases[] = {
        {"gif",              nullptr,      DUMP_gif,  "zem.gif"},
        {"GIF=loop%i.gif",   nullptr,      DUMP_gif,  "loop%i.gif"},
        {"png",              nullptr,      DUMP_png,  "zem.png"},
        {"img",              nullptr,      DUMP_img,  "zem.xwd"},
        {"xwd=win.xwd",      nullptr,      DUMP_xwd,  "win.xwd"},
        {"gif_trans",        nullptr,      DUMP_none, ""},
        {"nopage",           "png=a.png",  DUMP_png,  "a.png"},
        {"nopage",           "raw,gif",    DUMP_gif,  "zem.gif"},
    };
    for (const Case &c : cases) {
        PLT_set_dump(DUMP_none, "");
        if (c.out_file) RES_put("out_file", c.out_file);
        decode(c.words);
        int kind = -1;
        std::string name = dump_name(&kind);
        EXPECT_EQ(kind, c.kind) << c.words;
        if (c.kind != DUMP_none) {
            EXPECT_EQ(name, c.name) << c.words;
        }
    }
}

TEST(PlotParams, DumpNamesAreBounded)
{
    std::string longname = "gif=" + std::string(300, 'n');
    decode(longname);
    int kind = 0;
    EXPECT_EQ(dump_name(&kind).size(), static_cast<size_t>(PLT_DUMP_LEN - 1));
    EXPECT_EQ(kind, DUMP_gif);
}

TEST(PlotParams, FullMarginsAndLabelsInside)
{
    PLT_set_view_offsets(0.05f, 0.15f, 0.05f, 0.04f);
    decode("full");
    Glim m{};
    PLT_get_view_offsets(&m);
    EXPECT_EQ(m.x_min, 0);
    EXPECT_EQ(m.x_max, 0);
    EXPECT_EQ(m.y_min, 0);
    EXPECT_EQ(m.y_max, 0);
    EXPECT_EQ(PLT_get_full_lab(), 0);
    decode("fullab");
    EXPECT_EQ(PLT_get_full_lab(), 1);
}

TEST(PanelLayout, Cases)
{
    struct Case {
        const char *text;
        Glim want{}; // x_min, x_max, y_min, y_max before any opening (largest view 1 x 1)
    } cases[] = {
        {"3x2+2+1",             {2.0f / 3, 1, 0, 0.5f}},
        {"2x2+1+0",             {0.5f, 1, 0.5f, 1}},
        {"0.5x0.5+0.25+0.25",   {0.25f, 0.75f, 0.25f, 0.75f}},
        {"2x2",                 {0.25f, 0.75f, 0.25f, 0.75f}},   // two numbers change nothing
        {"0x0+0+0",             {0.25f, 0.75f, 0.25f, 0.75f}},   // no extent: refused
        {"-1x0.5+0+0",          {0.25f, 0.75f, 0.25f, 0.75f}},
    };
    for (const Case &c : cases) {
        decode(std::string("vp_size=") + c.text);
        Glim p = panel();
        EXPECT_NEAR(p.x_min, c.want.x_min, 1e-6) << c.text;
        EXPECT_NEAR(p.x_max, c.want.x_max, 1e-6) << c.text;
        EXPECT_NEAR(p.y_min, c.want.y_min, 1e-6) << c.text;
        EXPECT_NEAR(p.y_max, c.want.y_max, 1e-6) << c.text;
    }
}

TEST(MapSettings, TextsAreCutToTheirBuffers)
{
    std::string list(400, 'm');
    MAP_file(list.c_str());
    EXPECT_EQ(std::string(MAP_get_file()), std::string(MAP_NAME_LEN - 1, 'm'));
    MAP_set_format(std::string(100, 'f').c_str());
    EXPECT_EQ(std::string(MAP_get_format()).size(), static_cast<size_t>(MAP_FORMAT_LEN - 1));
    MAP_latlon(0, 5, 1, 2);
    float lat = 1, lon = 1;
    MAP_get_latlon(&lat, &lon);
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(lon, 5);
}
