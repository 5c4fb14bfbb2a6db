// The analysis and its tables on soundings taken from real model files
// (Debian's python-grib-doc examples, found where the grid tests find
// them): the equilibrium level at the top of the highest positive layer,
// no missing marks or non-numbers, no dew point above its temperature and
// no wet bulb outside the two in any table line, the wet-bulb zero aloft
// over a cold surface, and no lifted index at a station above 500 hPa.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include "grid/grib_examples.h"
#include "testutil.h"
#include "zemgrd.h"
#include "zemupa.h"

namespace {

constexpr float M = static_cast<float>(MISSING);

// A point of a model file and what it shows.
struct ModelPoint {
    const char *file;
    int hour;
    float lat, lon;
    const char *shows;
};

const ModelPoint points[] = {
    {"eta.grb", 24, 25.1802f, -96.2104f, "3230 J/kg of CAPE over a shallow first positive layer"},
    {"eta.grb", 24, 32.11026f, -95.00016f, "saturated surface air, its LCL a hair under the ground"},
    {"eta.grb", 24, 39.929f, -99.598f, "a wet bulb below 0 C at the surface under a warm nose"},
    {"eta.grb", 24, 24, -78, "saturated levels at 100 % humidity"},
    {"eta.grb", 24, 20, -88, "two positive layers"},
    {"eta.grb", 24, 40, -110, "mountains, levels below ground"},
    {"gfs.t12z.pgrbf120.2p5deg.grib2", 120, 30, 85, "a surface at 499 hPa under levels below ground"},
};

// The sounding of a point, handed over with the parcel word par, and the
// text its tables print at "out3" in batch mode; false when the file is
// not installed or has no sounding there.
bool analyse(const ModelPoint &pt, const char *par, std::vector<UPA_level> &levels, std::string &text)
{
    const std::string path = gribtest::examples + pt.file;
    if (!std::ifstream(path)) return false;
    RES_put("file_path", zemtest::data_path("").c_str());
    RES_put("plot_param", par);
    FLAG_set(FL_time, pt.hour);
    FLAG_set_batch(1);
    MESS_set(0, 0xFFF0FF);   /* "out3" without the progress messages */
    levels.assign(UPA_MAX_LEVELS, UPA_level{});
    int type = 0, num = 0;
    float sfcp = M;
    const int fd = GRD_open(path.c_str(), 0, &type);
    if (fd < 0) return false;
    GRD_info info{};
    GRD_getinfo(fd, &info);
    const int got = GRD_get_sound(fd, pt.lat, pt.lon, levels.data(), &num, &sfcp);
    GRD_close(fd);
    if (got != 1) return false;
    levels.resize(static_cast<size_t>(num));
    testing::internal::CaptureStdout();
    THERM_set_data(sfcp, levels.data(), num, levels.data(), num);
    THERM_print_sounding(pt.shows, pt.lat, pt.lon);
    std::fflush(stdout);
    text = testing::internal::GetCapturedStdout();
    return true;
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        out.push_back(text.substr(from, end - from));
    return out;
}

// The parcel's temperature (C) at p: the dry adiabat below its
// condensation level, its saturated adiabat above.
float parcel_t(const PARCEL_params &pp, const UPA_level &start, float p)
{
    if (p > pp.plcl) return temp_on_dryad(pot_temp(start.t + 273.15f, start.p), p) - 273.15f;
    return temp_on_satad(pp.Satad, p) - 273.15f;
}

// Whether a table line holds a missing or non-finite number: -9999, or
// the word nan or inf in any case.
bool no_number(const std::string &line)
{
    if (line.find("-9999") != std::string::npos) return true;
    std::string low(line);
    for (char &c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (const char *word : {"nan", "inf"})
        for (size_t at = low.find(word); at != std::string::npos; at = low.find(word, at + 1)) {
            const size_t end = at + 3;
            if ((at == 0 || !word_char(low[at - 1])) && (end == low.size() || !word_char(low[end]))) return true;
        }
    return false;
}

// A row of the level table with temperature and dew point: label (SFC or
// a number), pressure, height, T, Td (each to a tenth), RH, depression,
// wet bulb (to a tenth, M when the row has none), ...; false for any
// other line.
bool level_row(const std::string &line, float *t, float *td, std::string *depression, float *wb)
{
    std::istringstream in(line);
    const std::vector<std::string> w{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
    auto digits = [](const std::string &s, size_t from, size_t to) {
        return from < to && std::all_of(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(to),
                                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    };
    auto whole = [&](const std::string &s, bool sign) {
        const size_t from = sign && !s.empty() && s[0] == '-' ? 1 : 0;
        return digits(s, from, s.size());
    };
    auto tenths = [&](const std::string &s) {
        const size_t from = !s.empty() && s[0] == '-' ? 1 : 0, dot = s.find('.');
        return dot != std::string::npos && dot + 2 == s.size() && digits(s, from, dot) && digits(s, dot + 1, s.size());
    };
    if (w.size() < 7 || !(w[0] == "SFC" || whole(w[0], true)) || !whole(w[1], false) || !whole(w[2], true) ||
        !tenths(w[3]) || !tenths(w[4]) || !whole(w[5], false))
        return false;
    *t = std::stof(w[3]);
    *td = std::stof(w[4]);
    *depression = w[6];
    *wb = w.size() > 7 && tenths(w[7]) ? std::stof(w[7]) : M;
    return true;
}

} // namespace

TEST(ModelSoundings, TablesAndEquilibriumLevels)
{
    int analysed = 0;
    for (const ModelPoint &pt : points)
        for (const char *par : {"nopage", "nopage,par=sfc"}) {
            SCOPED_TRACE(std::string(pt.file) + " " + std::to_string(pt.lat) + "," + std::to_string(pt.lon) + " "
                         + par + ": " + pt.shows);
            std::vector<UPA_level> s;
            std::string text;
            if (!analyse(pt, par, s, text)) continue;
            analysed++;
            int rows = 0, wet_bulbs = 0;
            for (const std::string &line : lines_of(text)) {
                EXPECT_FALSE(no_number(line)) << line;
                float t, td, wb;
                std::string depression;
                if (!level_row(line, &t, &td, &depression, &wb)) continue;
                rows++;
                EXPECT_LE(td, t) << "dew point above the temperature: " << line;
                EXPECT_NE(depression, "-0.0") << line;
                if (wb == M) continue;
                wet_bulbs++;
                EXPECT_LE(wb, t) << "wet bulb above the temperature: " << line;
                EXPECT_GE(wb, td) << "wet bulb below the dew point: " << line;
            }
            EXPECT_GE(rows, 10) << text;
            EXPECT_EQ(wet_bulbs, rows) << text;
            for (const UPA_level &l : s) {
                if (l.t != M && l.td != M) {
                    EXPECT_LE(l.td, l.t) << l.p << " hPa";
                }
            }

            const THERM_values *v = THERM_get_values();
            const PARCEL_params &pp = v->parcel;
            const UPA_level &start = *THERM_get_parcel();
            if (!(pp.Bplus > 0)) continue;
            ASSERT_NE(pp.el, M) << "CAPE " << pp.Bplus;
            EXPECT_LT(pp.el, pp.lfc) << "the equilibrium level lies above the free convection";
            if (pp.mpl != M) {
                EXPECT_LE(pp.mpl, pp.el) << "sought from the equilibrium level up";
            }
            // Warmer than the environment somewhere between the free
            // convection and the equilibrium level, and nowhere above the
            // step of the equilibrium level (a tenth of a degree allowed
            // for the 10 hPa steps of the ascent).
            bool warmer = false;
            for (const UPA_level &l : s) {
                if (l.t == M || l.p == M || l.p >= pp.lfc) continue;
                const float excess = parcel_t(pp, start, l.p) - l.t;
                if (l.p > pp.el && excess > 0) warmer = true;
                if (l.p < pp.el - 10) {
                    EXPECT_LE(excess, 0.1f) << l.p << " hPa, above the EL at " << pp.el;
                }
            }
            EXPECT_TRUE(warmer) << "a positive layer under the EL at " << pp.el;
        }
    if (analysed == 0) GTEST_SKIP() << "python-grib-doc's examples are not installed";
    EXPECT_EQ(analysed, 2 * static_cast<int>(std::size(points)));
}

// What the named points print: the equilibrium level high in the
// troposphere over the deep positive area (MetPy's top EL is 166.5 hPa
// there, with the virtual temperature this analysis leaves out), the
// surface as the LCL of saturated surface air with the surface
// temperature, that air's wet bulb equal to its temperature, the wet-bulb
// zero aloft, and no lifted index at 300 hPa over a station above 500 hPa.
TEST(ModelSoundings, NamedPoints)
{
    std::vector<UPA_level> s;
    std::string text;
    if (!analyse(points[0], "nopage,par=sfc", s, text)) GTEST_SKIP() << "eta.grb is not installed";
    const PARCEL_params &pp = THERM_get_values()->parcel;
    EXPECT_NEAR(pp.Bplus, 3229.66f, 0.01f);
    EXPECT_NEAR(pp.el, 166.5f, 5) << text;

    ASSERT_TRUE(analyse(points[1], "nopage", s, text));
    const UPA_level &sfc = *THERM_get_sfc();
    char want[120];
    std::snprintf(want, sizeof want, "Sfc-Lift cond lev (LCL): %6.2f mb = %8.2f m = %8.2f ft T: %7.2f C\n", sfc.p,
                  sfc.h, sfc.h * 3.2808f, sfc.t);
    EXPECT_NE(text.find(want), std::string::npos) << want << text;
    // its wet bulb is its temperature, not a tenth above it
    EXPECT_NE(text.find("SFC  996   118  11.8  11.8 100  0.0  11.8 "), std::string::npos) << text;

    ASSERT_TRUE(analyse(points[2], "nopage", s, text));
    EXPECT_NE(text.find("Wetbulb zero:        Surface below freezing\n"
                        "Wetbulb zero:            914.93 mb ="),
              std::string::npos)
        << text;

    if (!analyse(points[6], "nopage", s, text)) GTEST_SKIP() << "gfs.t12z.pgrbf120.2p5deg.grib2 is not installed";
    EXPECT_NEAR(THERM_get_sfc()->p, 498.8f, 0.1f);
    for (const char *line : {"Lifted Index", "Precipitable water", "Showalter"})
        EXPECT_EQ(text.find(line), std::string::npos) << line;
}
