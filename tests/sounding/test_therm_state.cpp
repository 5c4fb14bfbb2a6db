// The current sounding: identifier, date label and level accessors, the
// hand-over with its surface level, mean wind and storm motion, the
// plot-parameter words, the wind fill, and what the analysis keeps.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>
#include "core/child_run.h"
#include "therm_sample.h"

using namespace thermtest;

namespace {

// The "Parcel:" line of the indices of the current sounding.
std::string parcel_line()
{
    THERM_calc();
    capture();
    THERM_indices();
    std::vector<std::string> l = lines_with(captured(), "Parcel:");
    return l.empty() ? "" : l[0];
}

bool all_missing(const UPA_level &l)
{
    return l.p == M && l.h == M && l.t == M && l.td == M && l.dir == M && l.spd == M;
}

} // namespace

TEST(ThermState, IdentifierAndDateLabelAreCut)
{
    THERM_set_id("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 72520);
    EXPECT_STREQ(THERM_get_id(), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(THERM_get_wmo(), 72520);
    char key[FILE_KEY_LEN];
    FILE_get_key('i', key);
    EXPECT_STREQ(key, "ABCDEFGHIJKLMNOPQRS");

    // every label a grid holds (49 characters) fits whole; longer ones are cut
    const std::string eta = "24 hour MESO-ETA valid 12Z THU  9 DEC 04";
    UPA_set_datim(eta.c_str());
    EXPECT_EQ(std::string(UPA_get_datim()), eta);
    std::string label60(60, 'x');
    label60.replace(0, 5, "12Z 1");
    UPA_set_datim(label60.c_str());
    EXPECT_EQ(std::string(UPA_get_datim()), label60.substr(0, 49));
    UPA_set_datim(nullptr);
    EXPECT_STREQ(UPA_get_datim(), "");
}

TEST(ThermState, UnsetLevelsAreMissingAndSettersCopy)
{
    EXPECT_TRUE(all_missing(*THERM_get_trop()));
    EXPECT_TRUE(all_missing(*THERM_get_mwnd()));
    EXPECT_TRUE(all_missing(*THERM_get_sfc()));
    EXPECT_TRUE(all_missing(*THERM_get_parcel()));
    UPA_level trop = {200, 11980, -53, -63, 270, 75};
    THERM_set_trop(&trop);
    trop.p = 1;
    EXPECT_EQ(THERM_get_trop()->p, 200);
    THERM_set_mwnd(&trop);
    EXPECT_EQ(THERM_get_mwnd()->p, 1);
    WIND w = {250, 20};
    THERM_set_storm(&w);
    EXPECT_EQ(THERM_get_storm().dir, 250);
    EXPECT_EQ(THERM_get_storm().spd, 20);
}

TEST(ThermState, SurfaceLevelByCoordinate)
{
    std::vector<UPA_level> s = sample();
    THERM_set_data(1000, s.data(), static_cast<int>(s.size()), s.data(), static_cast<int>(s.size()));
    struct Row {
        int ltype;
        float want;
    } rows[] = {
        {100, 1000}, {1, 1000}, {103, 110}, {104, 110}, {113, pot_temp(301.15f, 1000)}, {114, pot_temp(301.15f, 1000)},
    };
    for (const Row &r : rows) EXPECT_FLOAT_EQ(THERM_get_sfc_level(r.ltype), r.want) << r.ltype;

    s[0].t = M;
    THERM_set_data(1000, s.data(), static_cast<int>(s.size()), s.data(), static_cast<int>(s.size()));
    EXPECT_EQ(THERM_get_sfc_level(113), M);
    EXPECT_EQ(THERM_get_sfc_level(100), 1000);
}

TEST(ThermState, HandOverKeepsArraysAndInterpolatesTheSurface)
{
    std::vector<UPA_level> s = sample();
    int n = static_cast<int>(s.size());
    THERM_set_id("X", 123);
    THERM_set_data(975, s.data(), n, s.data(), n);
    EXPECT_EQ(THERM_get_SM(), s.data());
    EXPECT_EQ(THERM_get_SM_num(), n);
    EXPECT_EQ(THERM_get_WM(), s.data());
    EXPECT_EQ(THERM_get_WM_num(), n);
    EXPECT_EQ(THERM_get_wmo(), MISSING);
    const UPA_level *sfc = THERM_get_sfc();
    EXPECT_FLOAT_EQ(sfc->p, 975);
    EXPECT_GT(sfc->h, 110);
    EXPECT_LT(sfc->h, 560);
    EXPECT_GT(sfc->t, 24);
    EXPECT_LT(sfc->t, 28);

    // Below the lowest level: missing throughout.
    THERM_set_data(1050, s.data(), n, s.data(), n);
    EXPECT_TRUE(all_missing(*THERM_get_sfc()));
    THERM_values *v = THERM_get_values();
    const float reset[] = {v->lat, v->lon, v->elev, v->plcl, v->precip, v->thick, v->li, v->si, v->tt, v->k, v->sweat};
    for (float r : reset) EXPECT_EQ(r, M);
}

TEST(ThermState, StormMotionRightOfTheMeanWind)
{
    struct Row {
        WIND mean{}, storm{};
    } rows[] = {
        {{335, 40}, {5, 30}}, {{330, 40}, {360, 30}}, {{340, 20}, {10, 15}}, {{0, 10}, {30, 7.5f}},
        {{180, 0}, {210, 0}}, {{M, 10}, {M, M}},      {{200, M}, {M, M}},
    };
    for (const Row &r : rows) {
        WIND s = THERM_storm_from_mean(r.mean);
        EXPECT_FLOAT_EQ(s.dir, r.storm.dir) << r.mean.dir << "/" << r.mean.spd;
        EXPECT_FLOAT_EQ(s.spd, r.storm.spd) << r.mean.dir << "/" << r.mean.spd;
    }
}

TEST(ThermState, HandOverTakesTheStormFromTheSixKilometreMean)
{
    std::vector<UPA_level> s = sample();
    for (UPA_level &l : s) l.dir = 335, l.spd = 40;
    int n = static_cast<int>(s.size());
    THERM_set_data(1000, s.data(), n, s.data(), n);
    EXPECT_NEAR(THERM_get_storm().dir, 5, 0.01);
    EXPECT_NEAR(THERM_get_storm().spd, 30, 0.01);

    // No winds: the storm motion is missing, not the previous sounding's.
    for (UPA_level &l : s) l.dir = l.spd = M;
    THERM_set_data(1000, s.data(), n, s.data(), n);
    EXPECT_EQ(THERM_get_storm().dir, M);
    EXPECT_EQ(THERM_get_storm().spd, M);
    capture();
    THERM_calc();
    THERM_wind();
    std::string out = captured();
    EXPECT_EQ(out.find("Storm direction"), std::string::npos);
    EXPECT_EQ(out.find("Mean winds"), std::string::npos);

    // THERM_calc_storm recomputes from the held levels after an edit.
    for (UPA_level &l : s) l.dir = 330, l.spd = 20;
    THERM_calc_storm();
    EXPECT_NEAR(THERM_get_storm().dir, 360, 0.01);
    EXPECT_NEAR(THERM_get_storm().spd, 15, 0.01);
}

TEST(ThermState, ParcelWordsAreReadAtEveryHandOver)
{
    std::vector<UPA_level> s = sample();
    int n = static_cast<int>(s.size());
    MESS_set(0, 0xFFFFF);
    FLAG_set_batch(1);
    struct Row {
        const char *param;
        const char *line;
    } rows[] = {
        {nullptr, "Parcel: using 100 mb layer"},
        {"par=850:25:18", "Parcel: using P: 850 T: 25.0 TD: 18.0"},
        {"par=700", "Parcel: using P: 700 T: 8.0 TD: -2.0"},
        {"PAR=SFC", "Parcel: using surface"},
        {"par=maxt", "Parcel: using max temp"},
        {"par=layer:50", "Parcel: using 50 mb layer"},
        {"par=:20:10", "Parcel: using surface"},
        {"par", "Parcel: using surface"},
        {"page,par=sfc,par=900::15", "Parcel: using P: 900 T: 21.0 TD: 15.0"},
        {"par=850:25:18,dummy", "Parcel: using P: 850 T: 25.0 TD: 18.0"},
        {"", "Parcel: using 100 mb layer"},
        {"par=layer", "Parcel: using surface"},     // no depth: the surface parcel
        {"par=layer:0", "Parcel: using surface"},
        {"par=a_word_far_longer_than_nineteen_characters:1:2", "Parcel: using P: 0 T: 1.0 TD: 2.0"},
    };
    for (const Row &r : rows) {
        RES_put("plot_param", r.param ? r.param : "");
        THERM_set_data(1000, s.data(), n, s.data(), n);
        EXPECT_EQ(parcel_line(), r.line) << (r.param ? r.param : "(none)");
    }
}

// A given level the sounding has no air at is named for what it is, never
// with missing marks: under the ground (the levels below a 900 hPa surface
// have no temperature, as a model's under a mountain), also with a
// temperature and dew point given, above the top, or a level whose dew
// point alone is missing; the table then holds nothing, and a parcel
// under the ground has no index at all.  One at the surface is lifted.
TEST(ThermState, ParcelLevelWithoutAirIsNamed)
{
    std::vector<UPA_level> s = sample();
    s[0].t = s[0].td = s[1].t = s[1].td = M;
    s[12].td = s[13].td = M;   // no dew point at the top
    int n = static_cast<int>(s.size());
    MESS_set(0, 0xFFFFF);
    FLAG_set_batch(1);
    struct Row {
        const char *param, *line;
        bool table;
    } rows[] = {
        {"par=950", "Parcel: 950 mb is below the ground (surface at 900 mb)", false},
        {"par=950:25", "Parcel: 950 mb is below the ground (surface at 900 mb)", false},
        {"par=950:25:18", "Parcel: 950 mb is below the ground (surface at 900 mb)", false},
        {"par=900:25:18", "Parcel: using P: 900 T: 25.0 TD: 18.0", true},
        {"par=50", "Parcel: 50 mb is above the top of the sounding", false},
        {"par=abc", "Parcel: 0 mb is above the top of the sounding", false},
        {"par=100", "Parcel: using P: 100 T: -62.0 TD: none", false},
        {"par=850", "Parcel: using P: 850 T: 18.0 TD: 12.0", true},
    };
    for (const Row &r : rows) {
        RES_put("plot_param", r.param);
        THERM_set_data(900, s.data(), n, s.data(), n);
        EXPECT_EQ(parcel_line(), r.line) << r.param;
        capture();
        THERM_indices();
        const std::string out = captured();
        EXPECT_EQ(out.find("-9999"), std::string::npos) << r.param << "\n" << out;
        EXPECT_EQ(out.find("CAPE (B+):") != std::string::npos, r.table) << r.param << "\n" << out;
        if (std::string(r.line).find("below the ground") == std::string::npos) continue;
        const PARCEL_params &pp = THERM_get_values()->parcel;
        for (float v : {pp.Satad, pp.plcl, pp.tlcl, pp.cap, pp.lfc, pp.el, pp.mpl, pp.Bel, pp.Bmpl, pp.Bplus,
                        pp.Bminus, pp.wmax})
            EXPECT_EQ(v, M) << r.param;
        EXPECT_EQ(out.substr(out.find("\nParcel Indices\n")), "\nParcel Indices\n" + std::string(r.line) + "\n");
    }
}

// The same words read at the next hand-over set the same again, whatever
// was changed in between: the given level's air is the new sounding's, the
// pause mode the words'.
TEST(ThermState, TheSameWordsAtTheNextHandOverSetTheSameAgain)
{
    std::vector<UPA_level> s = sample(), warm = sample();
    for (UPA_level &l : warm) l.t += 3;
    int n = static_cast<int>(s.size());
    FLAG_set_batch(1);
    RES_put("plot_param", "nopage,par=850");
    for (auto *levels : {&s, &warm, &s}) {
        MESS_set_page(1);
        THERM_set_data(1000, levels->data(), n, levels->data(), n);
        EXPECT_EQ(MESS_get_page(), 0);
        EXPECT_EQ(THERM_get_parcel()->t, M);
        THERM_calc();
        EXPECT_FLOAT_EQ(THERM_get_parcel()->t, (*levels)[3].t);
    }
    // words without a parcel leave the level the analysis used
    RES_put("plot_param", "page");
    for (int round = 0; round < 2; round++) {
        MESS_set_page(0);
        THERM_set_data(1000, s.data(), n, s.data(), n);
        EXPECT_EQ(MESS_get_page(), 1);
        EXPECT_FLOAT_EQ(THERM_get_parcel()->p, round == 0 ? 850 : 1000);
        THERM_calc();
    }
    RES_put("plot_param", "");
}

TEST(ThermState, ParcelStartLevels)
{
    std::vector<UPA_level> s = sample();
    int n = static_cast<int>(s.size());
    FLAG_set_batch(1);

    // Given level without values: the sounding's own 850 hPa air.
    RES_put("plot_param", "par=850");
    THERM_set_data(1000, s.data(), n, s.data(), n);
    THERM_calc();
    EXPECT_FLOAT_EQ(THERM_get_parcel()->p, 850);
    EXPECT_FLOAT_EQ(THERM_get_parcel()->t, 18);
    EXPECT_FLOAT_EQ(THERM_get_parcel()->td, 12);
    EXPECT_NE(THERM_get_values()->parcel.Bplus, M);

    // A second analysis starts from the level the first one used.
    s[3].t = 30;
    THERM_calc();
    EXPECT_FLOAT_EQ(THERM_get_parcel()->t, 18);

    // Maximum temperature at the surface dew point.
    s = sample();
    RES_put("plot_param", "par=maxt");
    THERM_set_data(1000, s.data(), n, s.data(), n);
    THERM_calc();
    EXPECT_FLOAT_EQ(THERM_get_parcel()->p, 1000);
    EXPECT_FLOAT_EQ(THERM_get_parcel()->t, THERM_get_values()->max_t);
    EXPECT_FLOAT_EQ(THERM_get_parcel()->td, 20);

    // Surface and mixed-layer parcels leave the chosen start level.
    RES_put("plot_param", "par=sfc");
    THERM_set_data(1000, s.data(), n, s.data(), n);
    THERM_calc();
    EXPECT_FLOAT_EQ(THERM_get_parcel()->p, 1000);
    EXPECT_FLOAT_EQ(THERM_get_parcel()->t, 28);
    RES_put("plot_param", "");
    THERM_set_data(1000, s.data(), n, s.data(), n);
    THERM_calc();
    EXPECT_FLOAT_EQ(THERM_get_parcel()->p, 1000);
    EXPECT_LT(THERM_get_parcel()->td, 20);
    EXPECT_GT(THERM_get_parcel()->td, 15);

    // A given level outside the sounding is no parcel at all, not the
    // surface layer's.
    RES_put("plot_param", "par=1200");
    THERM_set_data(1000, s.data(), n, s.data(), n);
    THERM_calc();
    EXPECT_EQ(THERM_get_parcel()->p, 1200);
    EXPECT_EQ(THERM_get_values()->parcel.Bplus, M);
    EXPECT_EQ(THERM_get_values()->parcel.plcl, M);
}

TEST(ThermState, PageWordsSetThePauseMode)
{
    std::vector<UPA_level> s = sample();
    int n = static_cast<int>(s.size());
    zemtest::enter_scratch_dir();
    answer_pauses();
    FLAG_set_batch(0);
    MESS_set(0, 0xFFFFF);
    struct Row {
        const char *param;
        bool pauses;
    } rows[] = {{"nopage", false}, {"page", true}, {"NOPAGE,par=sfc", false}, {"nopage,Page", true}};
    for (const Row &r : rows) {
        RES_put("plot_param", r.param);
        THERM_set_data(1000, s.data(), n, s.data(), n);
        capture();
        THERM_wind();
        std::string out = captured();
        EXPECT_EQ(out.find("Press return to continue\n") != std::string::npos, r.pauses) << r.param;
    }
}

TEST(ThermState, WindFillFromTheWindLevels)
{
    std::vector<UPA_level> w = {{1000, 0, M, M, 180, 10}, {500, 5500, M, M, 270, 50}};
    std::vector<UPA_level> t = {
        {1000, 0, 20, 10, 90, 5}, {700, 3000, 5, 0, M, 33}, {300, 9000, -30, -40, M, M}, {M, M, M, M, M, M}};
    UPA_calc_wind(t.data(), 4, w.data(), 2);
    EXPECT_EQ(t[0].dir, 90);
    EXPECT_EQ(t[0].spd, 5);
    UPA_level at700{};
    UPA_interp(w.data(), 2, 100, 700, &at700);
    EXPECT_FLOAT_EQ(t[1].dir, at700.dir);
    EXPECT_FLOAT_EQ(t[1].spd, at700.spd);
    EXPECT_NE(t[1].spd, 33);
    EXPECT_EQ(t[2].dir, M);
    EXPECT_EQ(t[3].dir, M);
}

TEST(ThermState, AnalysisReplacesEveryFilledMember)
{
    std::vector<UPA_level> s = sample();
    int n = static_cast<int>(s.size());
    FLAG_set_batch(1);
    RES_put("plot_param", "");
    THERM_set_data(1000, s.data(), n, s.data(), n);
    THERM_calc();
    THERM_values first = *THERM_get_values();
    EXPECT_NE(first.helicity.tot_hel, M);
    EXPECT_NE(first.shear.pos_shr, M);
    EXPECT_NE(first.plcl, M);
    EXPECT_FLOAT_EQ(first.plcl, lcl_pres(301.15f, 293.15f, 1000));
    EXPECT_FLOAT_EQ(first.tlcl, lcl_temp(301.15f, 1000, first.plcl));
    EXPECT_FLOAT_EQ(first.li, lifted_index(s.data(), n, 100, 1000, 100, 500));
    EXPECT_FLOAT_EQ(first.si, lifted_index(s.data(), n, 100, 850, 0, 500));
    EXPECT_FLOAT_EQ(first.max_t, max_temperature(s.data(), n, 100, 1000, 150) - 273.15f);
    EXPECT_FLOAT_EQ(first.lapse57, 1000 * lapse_rate(s.data(), n, 100, 700, 500));
    ASSERT_GT(first.ccl, 0);
    EXPECT_FLOAT_EQ(first.ct, conv_temp(first.wbar, first.ccl, 1000));

    // Winds removed: nothing of the first winds stays.
    for (UPA_level &l : s) l.dir = l.spd = M;
    THERM_set_data(1000, s.data(), n, s.data(), n);
    THERM_calc();
    const THERM_values *v = THERM_get_values();
    EXPECT_EQ(v->shear.pos_shr, M);
    EXPECT_EQ(v->helicity.tot_hel, M);
    EXPECT_EQ(v->ehi, M);

    // An empty sounding gives missing results, never a NaN.
    THERM_set_data(1000, nullptr, 0, nullptr, 0);
    THERM_calc();
    v = THERM_get_values();
    const float members[] = {v->thick, v->plcl, v->tlcl, v->precip, v->mean_rh, v->max_t, v->li, v->cap, v->si,
                             v->tt,    v->k,    v->sweat, v->ei,    v->parcel.Bplus, v->parcel.plcl, v->brn, v->ehi};
    for (float m : members) EXPECT_FALSE(std::isnan(m));
    EXPECT_EQ(v->plcl, M);
    EXPECT_EQ(v->parcel.Bplus, M);
}

// The sounding saved as a point-data file (Alt-s): a whole file, or on a
// full disk (a file size limit) or the full device no file and a failed
// run, a good earlier file kept.
TEST(ThermState, SavedPointDataFileIsWholeOrReported)
{
    struct Case {
        const char *what;
        const char *name;    // the file, in the scratch folder unless absolute
        rlim_t limit;        // 0: none
        bool earlier;        // a good file of the name is there before
        bool good;
    } cases[] = {
        {"made", "snd.raw", 0, false, true},
        {"replaced", "snd.raw", 0, true, true},
        {"full disk", "snd.raw", 512, false, false},
        {"full disk, earlier file", "snd.raw", 512, true, false},
        {"full device", "/dev/full", 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = zemtest::enter_scratch_dir();
        std::string path = c.name[0] == '/' ? c.name : dir + "/" + c.name;
        if (c.earlier) zemtest::write_file(path, "earlier sounding\n");
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            std::vector<UPA_level> s = sample();
            THERM_set_id("KTEST", MISSING);
            THERM_set_data(1000, s.data(), static_cast<int>(s.size()), s.data(), static_cast<int>(s.size()));
            THERM_calc();
            RES_put("out_file", path.c_str());
            if (c.limit) {
                struct rlimit rl = {c.limit, c.limit};
                setrlimit(RLIMIT_FSIZE, &rl);
            }
            int made = THERM_out_raw();
            ZEM_exit(made == 1 ? 0 : 99);
        });
        if (c.good) {
            EXPECT_EQ(r.status, 0) << r.err;
            std::string text = zemtest::read_file(path);
            EXPECT_EQ(text.rfind("ZEMRAW\n", 0), 0u) << text;
            EXPECT_NE(text.find("!KTEST Sounding\n"), std::string::npos) << text;
            EXPECT_EQ(text.back(), '\n');
        } else {
            EXPECT_EQ(r.status, 99);
            EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
            if (c.name[0] != '/') {
                EXPECT_EQ(zemtest::run("ls -A " + dir), c.earlier ? std::string(c.name) + "\n" : "");
                if (c.earlier) {
                    EXPECT_EQ(zemtest::read_file(path), "earlier sounding\n");
                }
            }
        }
    }
}
