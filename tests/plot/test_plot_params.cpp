// The general plot parameters and the out_file dump words: each word in
// its table's order, values after their keyword, bare keywords that take
// nothing from past their end, and the panel layouts of "vp_size".
#include "core/child_run.h"
#include "testutil.h"
#include "vezere.h"
#include "zem.h"
#include "zemgrd.h"
#include "zemresrc.h"

#include <string>
#include <vector>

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

// A value is read as whole numbers: a word whose value is numbers
// garbled, cut or split is refused whole, named, and changes nothing (it
// once took the number up to the fault: "lalo=5:1O" drew lines every 5
// and 1 degrees).  A value with no number at all is another decoder's
// word or asks for the keyword's default, as before.
TEST(PlotParams, NumbersAreWholeOrTheWordIsRefused)
{
    struct Row {
        const char *word;
        bool refused;
    } rows[] = {
        {"lalo=5:1O", true},        {"lalo=5::6", true},        {"lalo=5:6:1:2:3", true},
        {"lalo=5 :6", true},        {"lalo=nan", true},         {"over=1:3x", true},
        {"plt_skip=2x", true},       {"plt_off=0..5", true},     {"shadow=4x", true},
        {"shadow=2.5", true},       {"max_bad=1O", true},       {"min_size=1e999", true},
        {"gridx4x", true},          {"loc_pr=-inf", true},      {"plt_grid=3x", true},
        {"bar=10:2O", true},        {"vp_size=2x2+1+0x", true}, {"vp_size=2x2+1", true},
        {"conmin=1O", true},        {"conmax=9.5.1", true},       {"lab=2x", true},
        {"maxl=5x", true},          {"strm_sc=2x", true},       {"wv_skip=2:x3", true},
        // whole values, and values without a number
        {"lalo=5:6", false},        {"plt_off=-0.5:+1e-1", false}, {"labsimp", false},
        {"shadow", false},          {"bar=lo:hi", false},       {"lab=2.3.4.5", false},
        {"overlay", false},
    };
    for (const Row &r : rows) {
        MAP_latlon(10, 10, 0, 0);
        PLT_set_overlay_base(0);
        CONT_set_skip(1, 1);
        CONT_set_plot_offset(0, 0);
        gset_font_drop(2);
        GRIB_set_max_bad(5);
        FILE_set_min_size(0);
        GRD_set_grid_factor(1);
        CONT_set_bar(0);
        GPH_set_view_size(0.5f, 0.5f, 0.25f, 0.25f);
        RES_put("plot_param", r.word);
        testing::internal::CaptureStderr();
        PLT_param_decode();
        CONT_param_decode();
        VECT_param_decode();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, r.refused ? zemtest::cat("Invalid plot parameter: ", r.word, "\n") : "") << r.word;
        if (!r.refused) continue;
        float lat = 0, lon = 0, x = 0, y = 0;
        MAP_get_latlon(&lat, &lon);
        EXPECT_EQ(lat, 10) << r.word;
        EXPECT_EQ(lon, 10) << r.word;
        EXPECT_EQ(PLT_get_overlay_base(), 0) << r.word;
        int sx = 0, sy = 0;
        CONT_get_skip(&sx, &sy);
        EXPECT_EQ(sx, 1) << r.word;
        CONT_get_plot_offset(&x, &y);
        EXPECT_EQ(x, 0) << r.word;
        EXPECT_EQ(gget_font_drop(), 2) << r.word;
        EXPECT_EQ(GRIB_get_max_bad(), 5) << r.word;
        EXPECT_EQ(FILE_get_min_size(), 0) << r.word;
        EXPECT_EQ(GRD_get_grid_factor(), 1) << r.word;
        EXPECT_EQ(CONT_get_bar(), 0) << r.word;
        EXPECT_NEAR(panel().x_min, 0.25f, 1e-6) << r.word;
    }
}

// The refusal names where the word came from: the command line, or the
// defaults file and its line.
TEST(PlotParams, RefusalNamesWhereTheWordCameFrom)
{
    zemtest::enter_scratch_dir();
    zemtest::write_file("zem.cfg", "# plots\ndravik.plot_param min_size=1O0\n");
    struct Case {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"-pp", "lalo=5:1O"}, "Invalid plot parameter: lalo=5:1O (the command line)\n"},
        {{}, "Invalid plot parameter: min_size=1O0 (./zem.cfg line 2)\n"},
    };
    for (const Case &c : cases) {
        zemtest::ChildResult r = zemtest::run_in_child("", [&c]() -> std::string {
            static std::vector<std::string> words;
            static std::vector<char *> argv;
            words.assign(1, "dravik");
            words.insert(words.end(), c.args.begin(), c.args.end());
            for (std::string &w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            RES_init(static_cast<int>(words.size()), argv.data(), RES_dravik_keyed, RES_dravik_positional);
            PLT_param_decode();
            ZEM_exit(0);
        });
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
    }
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
