// Every GRIB edition 2 parameter of NCEP's example files by its own name:
// titles and short names from the variable table, one code per parameter,
// the short names ecCodes gives the same fields, and selection and saving
// by name.  Every field of the sample files that ecCodes names, and every
// row of the parameter table, titled by name in the units ecCodes gives;
// the level and the units of accumulations in TIGGE's titles.  Every
// parameter of the WMO table titled by its name, in ecCodes' words and
// units (the table's where ecCodes names none) but for the differences
// listed, coded alone and selected by its short name.
#include <gtest/gtest.h>
#include "grid/grid_files.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace gridtest;

const char *const ncep_files[] = {"eta.grb", "gfs.grb", "ngm.grb", "safrica.grib2",
                                  "gfs.t12z.pgrbf120.2p5deg.grib2"};

bool have_examples()
{
    for (const char *f : ncep_files)
        if (!std::ifstream(examples + f).good()) return false;
    return gribtest::have_tool("grib_get");
}

using Param = std::tuple<int, int, int>;   // discipline, category, number

// ecCodes' parameter and short name of every field of a file, in order.
struct EcField {
    Param param;
    std::string name;
};

std::vector<EcField> ecc_fields(const std::string &path)
{
    std::istringstream in(gribtest::run("grib_get -p discipline,parameterCategory,parameterNumber,shortName " +
                                        zemtest::shell_word(path) + " 2>/dev/null"));
    std::vector<EcField> out;
    int d, c, n;
    std::string name;
    while (in >> d >> c >> n >> name) out.push_back({{d, c, n}, name});
    return out;
}

// What a header scan gives of each product: code, short name, units and
// title.  The file's kind is told by its octets, or given (GFILE_grib).
struct Product {
    int var;
    std::string abbr, units, info;
};

std::vector<Product> header_scan(const std::string &path, int kind = 0)
{
    std::vector<Product> out;
    int type = kind;
    const int fd = GRD_open(path.c_str(), 0, &type);
    if (fd < 0) return out;
    GRD_info info{};
    DATE_init(&info.date);
    GRD_getinfo(fd, &info);
    Rec r;
    for (int n = 0;; n++) {
        int k = n;
        if (GRD_read(fd, &r.r, 1, &k) == -1) break;
        char abbr[VAR_TEXT_LEN];
        VAR_abbr(abbr, r.r.var);
        out.push_back({r.r.var, abbr, r.r.units, r.r.info});
    }
    GRD_close(fd);
    return out;
}

// ecCodes names the pressure vertical velocity "w", which the variable
// table (after GRIB edition 1's table) gives the geometric one (code 40):
// the only short name of these files the tables hold with another meaning.
const std::set<std::string> other_meaning = {"w"};

} // namespace

TEST(GribNames, EveryParameterOfNcepFilesIsNamedAndCodedAlone)
{
    if (!have_examples()) GTEST_SKIP() << "python-grib-doc examples or ecCodes tools missing";
    use_tables(examples);
    std::map<Param, int> code_of;
    std::map<int, Param> param_of;
    int compared = 0, fields = 0;
    for (const char *file : ncep_files) {
        const std::vector<EcField> ec = ecc_fields(examples + file);
        const std::vector<Product> ours = header_scan(examples + file);
        ASSERT_EQ(ours.size(), ec.size()) << file;
        for (size_t i = 0; i < ours.size(); i++) {
            const Product &p = ours[i];
            SCOPED_TRACE(std::string(file) + " product " + std::to_string(i) + " (" + ec[i].name + "): " + p.info);
            fields++;
            // titled by the table: a short name, and the description in
            // the title (never a "v" and a number)
            char desc[VAR_TEXT_LEN];
            VAR_str(desc, p.var, nullptr);
            EXPECT_FALSE(p.abbr.empty());
            EXPECT_FALSE(desc[0] == 'v' && std::isdigit(static_cast<unsigned char>(desc[1]))) << desc;
            EXPECT_NE(p.info.find(desc), std::string::npos) << desc;
            // one code per parameter, one parameter per code
            const auto [c, fresh_param] = code_of.emplace(ec[i].param, p.var);
            EXPECT_EQ(c->second, p.var);
            const auto [q, fresh_code] = param_of.emplace(p.var, ec[i].param);
            EXPECT_EQ(q->second, ec[i].param) << "code " << p.var << " stands for two parameters";
            // ecCodes' short name, where the tables hold it, is this field's
            const int held = VAR_search_var_num(ec[i].name.c_str());
            if (held != 0 && !other_meaning.count(ec[i].name)) {
                EXPECT_EQ(held, p.var) << ec[i].name;
                compared++;
            }
        }
    }
    EXPECT_EQ(fields, 948);
    // t, u, v, pres, cape, crain ... (the others ecCodes names otherwise:
    // gh, r, 2t, 10u ...)
    EXPECT_GE(compared, 500);
    EXPECT_EQ(param_of.size(), code_of.size());
}

TEST(GribNames, TitlesOfTheParametersOnceTakenForOthers)
{
    if (!have_examples()) GTEST_SKIP() << "python-grib-doc examples or ecCodes tools missing";
    use_tables(examples);
    const std::vector<Product> eta = header_scan(examples + "eta.grb");
    ASSERT_EQ(eta.size(), 181u);
    const struct {
        size_t product;
        const char *abbr, *info;
    } cases[] = {
        {0,  "mslet", "Sea level MSL pressure (Eta model reduction) (Pa)"},
        {18, "crain", "Surface Categorical rain (fraction)"},
        {19, "cape",  "Surface Convective available potential energy (J/kg)"},
        {20, "cin",   "Surface Convective inhibition (J/kg)"},
        {22, "hlcy",  "0-3000 m AG Storm relative helicity (m^2/s^2)"},
        {42, "4lftx", "0-180 mb AG Best (4-layer) lifted index (K)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(eta[c.product].abbr, c.abbr) << c.product;
        EXPECT_EQ(eta[c.product].info, c.info) << c.product;
    }
    // a parameter no table names has a code of its own, titled by it
    const int own = GRIB_get_ver2_param(7, 0, 0, 192).ind;   // a local number
    EXPECT_EQ(own, GRIB2_OWN_CODE_BASE + 192);
    EXPECT_NE(GRIB_get_ver2_param(7, 0, 1, 192).ind, own);
    EXPECT_NE(GRIB_get_ver2_param(7, 2, 0, 192).ind, own);
    char text[VAR_TEXT_LEN];
    EXPECT_STREQ(VAR_str(text, own, "K"), "v1000000192 (K)");
    // the old composite codes of saved files are no longer read as the
    // parameter their last digits name
    EXPECT_STREQ(VAR_str(text, 7006, nullptr), "v7006");
    EXPECT_STREQ(VAR_str(text, 19000000 + 626, nullptr), "Convective available potential energy");
}

struct Selection {
    const char *name;   // file name and selection text
    int var;
    const char *abbr;
};

// Request words name the parameters, also the names with a digit first or
// a '-' inside.
TEST(GribNames, SelectedByName)
{
    if (!have_examples()) GTEST_SKIP() << "python-grib-doc examples or ecCodes tools missing";
    const Selection cases[] = {
        {"eta.grb+h24:sfc:cape", 626, "cape"},
        {"eta.grb+h24:sfc:cin", 627, "cin"},
        {"eta.grb+h24:sfc:crain", 604, "crain"},
        {"eta.grb+h24:sl:mslet", 614, "mslet"},
        {"gfs.t12z.pgrbf120.2p5deg.grib2+h120:sfc:4lftx", 630, "4lftx"},
        {"gfs.t12z.pgrbf120.2p5deg.grib2+h120:p500:5wavh", 615, "5wavh"},
        {"gfs.t12z.pgrbf120.2p5deg.grib2+h120-6avg:sfc:u-gwd", 616, "u-gwd"},
        {"gfs.t12z.pgrbf120.2p5deg.grib2+h120:p500:clwmr", 601, "clwmr"},
    };
    for (const Selection &c : cases) {
        Rec g;
        std::string messages = captured([&] { EXPECT_EQ(read_example(c.name, &g.r), 1) << c.name; });
        EXPECT_EQ(g.r.var, c.var) << c.name << messages;
        char abbr[VAR_TEXT_LEN];
        EXPECT_STREQ(VAR_abbr(abbr, g.r.var), c.abbr);
    }
    // the word alone, as the request parser hands it over
    VAR_data d{};
    VAR_data_init(&d);
    EXPECT_EQ(VAR_dec_var("4lftx", &d), 630);
    EXPECT_EQ(VAR_dec_var("+u-gwd", &d), 616);
    EXPECT_EQ(VAR_dec_var("ensmean[]cape", &d), 19000000 + 626);
    EXPECT_EQ(VAR_dec_var("4", &d), 4);   // a number still names its code
}

// A search that saves names the file by the short name.
TEST(GribNames, SavedUnderTheShortName)
{
    if (!have_examples()) GTEST_SKIP() << "python-grib-doc examples or ecCodes tools missing";
    const std::string dir = zemtest::enter_scratch_dir();
    use_tables(dir);
    FLAG_set(FL_plot_type, 15);
    VAR_setup(nullptr, "24:sfc:cape");
    RES_put("out_file", "zem");
    char name[FILE_NAME_LEN];
    std::snprintf(name, sizeof name, "%seta.grb", examples.c_str());
    captured([&] { EXPECT_EQ(GRD_search_file(name), 1); });
    EXPECT_STREQ(name, "04120812_cape_0_24.grd");
    EXPECT_TRUE(std::filesystem::exists(dir + "/04120812_cape_0_24.grd"));
    EXPECT_EQ(GRD_get_grid(0)->var, 626);
    GRD_free(GRD_get_grid(0));
}

namespace {

// The GRIB files of python-grib-doc's examples and of the fixtures (not
// those of the own grid formats in fixtures/grib), in a fixed order.
std::vector<std::string> sample_files()
{
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(examples)) out.push_back(e.path().string());
    for (const char *dir : {"grib1", "grib2", "grib_labels", "grid", "model"}) {
        for (const auto &e : fs::directory_iterator(zemtest::fixture(dir))) {
            const std::string ext = e.path().extension().string();
            if (ext == ".grib1" || ext == ".grib2" || ext == ".grb") out.push_back(e.path().string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// One key of every field of a file as ecCodes gives it, a line each.
std::vector<std::string> ecc_key(const std::string &key, const std::string &path)
{
    std::istringstream in(gribtest::run("grib_get -p " + key + " " + zemtest::shell_word(path) + " 2>/dev/null"));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// ecCodes' units in the spelling of the tables (one word): "kg m**-2
// s**-1" as "kg/m^2/s", "s**-1" as "/s", "K m**2" as "K*m^2", "m**2/3" as
// "m^(2/3)"; the words that differ by a table.  A code table's values are
// codes ("code"), but for the yes or no of code table 4.222, a fraction.
std::string units_spelled(const std::string &ec)
{
    const struct {
        const char *ec, *ours;
    } words[] = {
        {"(0 - 1)", "fraction"}, {"(Code table 4.222)", "fraction"}, {"Proportion", "fraction"},
        {"Fraction", "fraction"}, {"Degree true", "deg"},            {"~", "-"},
        {"Numeric", "-"},         {"dimensionless", "-"},            {"day", "d"},
        {"Degree", "deg"},        {"Degree N", "deg"},               {"Degree E", "deg"},
        {"Number m**-2", "/m^2"}, {"Person m**-2", "person/m^2"},   {"Bites per day per person", "/d/person"},
    };
    for (const auto &w : words)
        if (ec == w.ec) return w.ours;
    std::string lower = ec;
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("code table") != std::string::npos) return "code";
    std::istringstream in(ec);
    std::string num, den;
    for (std::string tok; in >> tok;) {
        const size_t pow = tok.find("**");
        if (pow == std::string::npos) {
            num += (num.empty() ? "" : "*") + tok;
            continue;
        }
        const std::string base = tok.substr(0, pow);
        if (tok.find('/', pow) != std::string::npos) {
            num += (num.empty() ? "" : "*") + base + "^(" + tok.substr(pow + 2) + ")";
            continue;
        }
        const int n = std::stoi(tok.substr(pow + 2));
        const int mag = n < 0 ? -n : n;
        const std::string term = base + (mag == 1 ? "" : "^" + std::to_string(mag));
        if (n < 0) den += "/" + term;
        else num += (num.empty() ? "" : "*") + term;
    }
    return num + den;
}

// Our units say what ecCodes' say: spelled alike, or a geopotential metre
// for a metre (orography as the geopotential height of the ground, the
// metres edition 1's table gives geopotential height), or left unsaid
// (edition 1's unit table leaves some codes without: "" or "-").  An
// accumulation of a rate is an amount, where ecCodes gives the rate's
// units (edition 1's table units).
bool same_units(const std::string &ours, const std::string &ec, const std::string &step_type)
{
    std::string theirs = units_spelled(ec);
    if (step_type == "accum") {
        if (theirs == "W/m^2") theirs = "J/m^2";
        if (theirs == "kg/m^2/s") theirs = "kg/m^2";
    }
    return ours == theirs || ours.empty() || ours == "-" || (ours == "gpm" && theirs == "m") ||
           (ours == "m" && theirs == "gpm");
}

// The code whose short name and description an ensemble or probability
// code shows.
int described(int var)
{
    if (var >= 19000000 && var < 20000000) return var % 1000;
    return var >= 1910000000 ? var / 10000 % 1000 : var;
}

// A title that names its parameter by number ("v1000019000", "v229").
bool titled_by_number(const std::string &info)
{
    std::istringstream in(info);
    for (std::string w; in >> w;) {
        if (w.size() > 1 && w[0] == 'v' &&
            w.find_first_not_of("0123456789", w[1] == '-' ? 2 : 1) == std::string::npos)
            return true;
    }
    return false;
}

} // namespace

// Over every field of the sample files that ecCodes names: ours is named
// by the tables (title and short name, never a number), in the units
// ecCodes gives it.
TEST(GribNames, EveryNamedFieldOfTheSampleFilesIsTitledByNameInItsUnits)
{
    if (!have_examples()) GTEST_SKIP() << "python-grib-doc examples or ecCodes tools missing";
    use_tables(examples);
    int named = 0;
    for (const std::string &path : sample_files()) {
        // one run of grib_get a file: the units (which hold blanks) last
        std::vector<std::string> names, steps, units;
        for (const std::string &line : ecc_key("shortName,stepType,units", path)) {
            std::istringstream in(line);
            std::string name, step, unit;
            in >> name >> step >> std::ws;
            std::getline(in, unit);
            names.push_back(name);
            steps.push_back(step);
            units.push_back(unit);
        }
        std::vector<Product> ours;
        captured([&] { ours = header_scan(path, GFILE_grib); });
        ASSERT_EQ(ours.size(), names.size()) << path;
        for (size_t i = 0; i < ours.size(); i++) {
            if (names[i] == "unknown") continue;
            const Product &f = ours[i];
            SCOPED_TRACE(path + " product " + std::to_string(i) + " (" + names[i] + ", " + units[i] + ", " + steps[i] +
                         "): " + f.info);
            named++;
            EXPECT_FALSE(titled_by_number(f.info));
            if (f.var != MISSING) {
                char abbr[VAR_TEXT_LEN];
                EXPECT_NE(VAR_abbr(abbr, described(f.var))[0], '\0') << f.var;
            }
            // a probability is in percent; its title ends with the units of
            // its parameter, which ecCodes gives
            const std::string theirs = zemtest::cat(" ", units_spelled(units[i]));
            if (f.units == "%" && f.info.find("rob (%) ") != std::string::npos)
                EXPECT_EQ(f.info.compare(f.info.size() - std::min(f.info.size(), theirs.size()), theirs.size(), theirs), 0);
            else
                EXPECT_TRUE(same_units(f.units, units[i], steps[i])) << f.units;
        }
    }
    EXPECT_GE(named, 1200);
}

namespace {

// One message for every parameter of the WMO code table 4.2 (version 30),
// at 500 hPa (fixtures/grib_params/make_wmo_params.sh).
const std::string wmo_params = "wmo_params.grib2";

// A name in words alike but for case and hyphens ("U component of wind"
// and "u-component of wind").
std::string plain_words(const std::string &s)
{
    std::string out;
    for (char c : s) {
        const char l = c == '-' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (l == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += l;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// What our titles say where ecCodes says otherwise.
struct Differs {
    Param param;
    const char *ours, *ecc;
};

// Names (the description of the parameter's variable record) that are
// not ecCodes' in other words.
const Differs name_differs[] = {
    // the variable table's names, kept: those of edition 1's table 2 and
    // of NCEP's numbers of the same quantity
    {{0, 0, 10}, "Latent heat flux", "Latent heat net flux"},
    {{0, 1, 9}, "Large scale precipitation", "Large scale precipitation (non-convective)"},
    {{0, 1, 10}, "Convective precipitation", "Convective precipitation (water)"},
    {{0, 1, 13}, "Water equivalent of accumulated snow depth",
     "Water equivalent of accumulated snow depth (deprecated)"},
    {{0, 2, 8}, "Pressure vertical velocity", "Vertical velocity"},
    {{0, 2, 12}, "Relative vorticity", "Vorticity (relative)"},
    {{0, 2, 13}, "Relative divergence", "Divergence"},
    {{0, 2, 27}, "U-component of storm motion", "U-component storm motion"},
    {{0, 2, 28}, "V-component of storm motion", "V-component storm motion"},
    {{0, 3, 1}, "Pressure reduced to mean sea level", "Pressure reduced to MSL"},
    {{0, 3, 6}, "Geometric height", "Geometrical height"},
    {{0, 3, 18}, "Planetary boundary layer height", "Boundary layer height"},
    {{0, 4, 1}, "Net short-wave radiation flux (top)", "Net short-wave radiation flux (top of atmosphere)"},
    {{0, 5, 1}, "Net long-wave radiation flux (top)", "Net long wave radiation flux (top of atmosphere)"},
    {{0, 7, 0}, "Parcel lifted index (to 500 mb)", "Parcel lifted index (to 500 hPa)"},
    {{0, 7, 1}, "Best lifted index (to 500 mb)", "Best lifted index (to 500 hPa)"},
    {{0, 14, 1}, "Ozone mixing ratio", "Ozone mass mixing ratio"},
    {{2, 0, 5}, "Water run-off", "Water runoff"},
    {{2, 0, 22}, "Soil moisture content", "Soil moisture"},
    {{10, 0, 3}, "Significant height of wind waves and swell", "Significant height of combined wind waves and swell"},
    {{10, 1, 0}, "Direction of current", "Current direction"},
    {{10, 1, 1}, "Speed of current", "Current speed"},
    // the WMO table's words, where ecCodes has its own
    {{0, 0, 14}, "Minimum dewpoint depression", "Minimum dew point depression"},
    {{0, 1, 39}, "Per cent frozen precipitation", "Percent frozen precipitation"},
    {{0, 15, 3}, "Vertically integrated liquid water (VIL)", "Vertically-integrated liquid"},
    {{0, 19, 22}, "Clear air turbulence (CAT)", "Relative clear air turbulence (RCAT)"},
    {{0, 19, 23}, "Supercooled large droplet probability", "Supercooled large droplet probability (see Note 4)"},
    {{0, 20, 0}, "Mass density (concentration)", "Mass density"},
    {{0, 20, 1}, "Column-integrated mass density", "Total column vertically-integrated mass density"},
    {{0, 20, 2}, "Mass mixing ratio (mass fraction in air)", "Mass mixing ratio"},
    {{0, 20, 6}, "Surface dry deposition mass flux", "Dry deposition mass flux"},
    {{0, 20, 7}, "Surface wet deposition mass flux", "Wet deposition mass flux"},
    {{1, 0, 4}, "Snow water equivalent per cent of normal", "Snow water equivalent percent of normal"},
    {{2, 0, 14}, "Blackadar's mixing length scale", "Blackadar mixing length scale"},
    {{2, 0, 19}, "Temperature parameter in canopy", "Temperature parameter in canopy conductance"},
    {{2, 0, 34}, "Surface water runoff", "Surface runoff"},
    {{2, 0, 38}, "Soil volumetric ice content (water equivalent)", "Volumetric soil ice"},
    {{2, 3, 23}, "Liquid water in snow pack", "Liquid water content in snow pack"},
    {{2, 3, 28}, "Snow temperature", "Temperature of snow layer"},
    {{2, 5, 0}, "Glacier cover", "Glacier mask"},
    {{2, 6, 4}, "Vertical-to-horizontal area fraction", "Vertical-to-horizontal area ratio"},
    {{10, 0, 14}, "Mean direction of combined wind waves and swell", "Mean wave direction"},
    {{10, 0, 15}, "Mean period of combined wind waves and swell", "Mean wave period"},
    {{20, 1, 8}, "Anopheles vector number", "Anopheles vector density"},
    // ecCodes has the two the other way round
    {{2, 0, 20}, "Humidity parameter in canopy conductance", "Soil moisture parameter in canopy conductance"},
    {{2, 0, 21}, "Soil moisture parameter in canopy conductance", "Humidity parameter in canopy conductance"},
    // the WMO table's words in the 49 characters of a variable record:
    // the closing remark left out, or fewer words
    {{0, 3, 31}, "Unbalanced component of log of surface pressure",
     "Unbalanced component of logarithm of surface pressure"},
    {{0, 18, 6}, "Time-integr. air conc. of caesium pollutant",
     "Time-integrated air concentration of caesium pollutant"},
    {{0, 18, 7}, "Time-integr. air conc. of iodine pollutant", "Time-integrated air concentration of iodine pollutant"},
    {{0, 18, 8}, "Time-integr. air conc. of radioactive pollutant",
     "Time-integrated air concentration of radioactive pollutant"},
    {{0, 20, 9}, "Wet deposition by large-scale precip. mass flux",
     "Wet deposition mass flux by large-scale precipitation"},
    {{0, 20, 10}, "Wet deposition by convective precip. mass flux",
     "Wet deposition mass flux by convective precipitation"},
    {{1, 0, 0}, "Flash flood guidance",
     "Flash flood guidance (Encoded as an accumulation over a floating subinterval of time between the ref"},
    {{1, 0, 1}, "Flash flood runoff", "Flash flood runoff (Encoded as an accumulation over a floating subinterval of time)"},
    {{1, 1, 0}, "Conditional per cent precip. amount fractile",
     "Conditional percent precipitation amount fractile for an overall period (Encoded as an accumulation)"},
    {{1, 1, 1}, "Per cent precipitation in a sub-period",
     "Percent precipitation in a sub-period of an overall period (Encoded as per cent accumulation over th"},
    {{1, 2, 10}, "Shape factor of thermocline temperature profile", "Lake shape factor"},
    {{2, 3, 11}, "Volumetric transpiration stress-onset", "Volumetric transpiration stress-onset (soil moisture)"},
    {{2, 3, 13}, "Volumetric direct evaporation cease", "Volumetric direct evaporation cease (soil moisture)"},
    {{2, 4, 5}, "Forest Fire Weather Index", "Forest fire weather index (as defined by the Canadian Forest Service)"},
    {{2, 4, 6}, "Fine Fuel Moisture Code", "Fine fuel moisture code (as defined by the Canadian Forest Service)"},
    {{2, 4, 7}, "Duff Moisture Code", "Duff moisture code (as defined by the Canadian Forest Service)"},
    {{2, 4, 8}, "Drought Code", "Drought code (as defined by the Canadian Forest Service)"},
    {{2, 4, 9}, "Initial Fire Spread Index", "Initial fire spread index (as defined by the Canadian Forest Service)"},
    {{2, 4, 10}, "Fire Buildup Index", "Fire buildup index (as defined by the Canadian Forest Service)"},
    {{2, 4, 11}, "Fire Daily Severity Rating", "Fire daily severity rating (as defined by the Canadian Forest Service)"},
    {{2, 4, 13}, "Drought factor", "Drought factor (as defined by the Australian forest service)"},
    {{2, 4, 14}, "Rate of spread", "Rate of spread (as defined by the Australian forest service)"},
    {{2, 4, 15}, "Fire danger index", "Fire danger index (as defined by the Australian forest service)"},
    {{2, 4, 16}, "Spread component",
     "Spread component (as defined by the U.S Forest Service National Fire-Danger Rating System)"},
    {{2, 4, 17}, "Burning index", "Burning index (as defined by the U.S Forest Service National Fire-Danger Rating System)"},
    {{2, 4, 18}, "Ignition component",
     "Ignition component (as defined by the U.S Forest Service National Fire-Danger Rating System)"},
    {{2, 4, 19}, "Energy release component",
     "Energy release component (as defined by the U.S Forest Service National Fire-Danger Rating System)"},
};

// Units in the tables' spelling that are not ecCodes' units spelled so:
// the WMO table's where ecCodes gives none, another or a slip (liquid
// water per metre).
const Differs units_differ[] = {
    {{0, 6, 32}, "-", "(0 - 1)"},
    {{0, 15, 3}, "kg/m^2", "kg m**-1"},
    {{2, 3, 0}, "code", "~"},
    {{2, 3, 24}, "K/day", "K"},
    {{0, 191, 3}, "d", "Integer"},   // the days the WMO table counts
};

// The listed difference of a parameter, or null.
template <size_t N>
const Differs *listed(const Differs (&table)[N], const Param &p)
{
    for (const Differs &x : table)
        if (x.param == p) return &x;
    return nullptr;
}

// The WMO table ecCodes ships, the one the tables are made from: the
// parameter's words and units as its line gives them ("Specific number
// concentration of rain (kg-1)").
struct WmoParam {
    std::string name, units;
};

std::map<Param, WmoParam> wmo_table()
{
    namespace fs = std::filesystem;
    std::map<Param, WmoParam> out;
    const std::string folder = "/usr/share/eccodes/definitions/grib2/tables/30";
    for (const auto &e : fs::directory_iterator(folder)) {
        // "4.2.<discipline>.<category>.table"
        const std::string file = e.path().filename().string();
        const size_t dot = file.find('.', 4);
        if (file.rfind("4.2.", 0) != 0 || dot == std::string::npos || file.find(".table", dot + 1) == std::string::npos)
            continue;
        const int d = std::stoi(file.substr(4, dot - 4)), c = std::stoi(file.substr(dot + 1));
        std::istringstream in(zemtest::read_file(e.path().string()));
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            int n = -1, again = -1;
            std::string text;
            if (line.empty() || line[0] == '#' || !(words >> n >> again)) continue;
            std::getline(words >> std::ws, text);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            if (text == "Reserved" || text == "Missing") continue;
            // the units: the last parenthesis, its own ones inside it
            WmoParam p{text, ""};
            if (!text.empty() && text.back() == ')') {
                int depth = 0;
                for (size_t i = text.size(); i-- > 0;) {
                    depth += text[i] == ')' ? 1 : text[i] == '(' ? -1 : 0;
                    if (depth == 0) {
                        p.units = text.substr(i + 1, text.size() - i - 2);
                        p.name = text.substr(0, i);
                        while (!p.name.empty() && p.name.back() == ' ') p.name.pop_back();
                        break;
                    }
                }
            }
            out[{d, c, n}] = p;
        }
    }
    return out;
}

// A name without its closing remarks ("Drought code (as defined by the
// Canadian Forest Service)"), one at a time: every form it may be cut to.
std::vector<std::string> cut_forms(std::string name)
{
    std::vector<std::string> out{name};
    while (!name.empty() && name.back() == ')') {
        // the parenthesis the last one closes, its own ones inside it
        size_t open = name.size() - 1;
        for (int depth = 0; open-- > 0;) {
            if (name[open] == ')') depth++;
            if (name[open] == '(' && depth-- == 0) break;
        }
        if (open == std::string::npos) break;
        name.erase(open);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        out.push_back(name);
    }
    return out;
}

// The WMO table's units as ecCodes writes units ("kg m-2 s-1" as
// "kg m**-2 s**-1", "J/kg" as "J kg**-1", "m2/3 s-1" as "m**2/3 s**-1"),
// so that they are spelled as ecCodes' are.
std::string ecc_notation(const std::string &wmo)
{
    std::string out;
    std::istringstream in(wmo);
    auto add = [&](const std::string &atom, const std::string &power) {
        out += (out.empty() ? "" : " ") + atom + (power.empty() || power == "1" ? "" : "**" + power);
    };
    for (std::string token; in >> token;) {
        size_t at = 0;
        for (bool below = false; at <= token.size(); below = true) {
            size_t slash = token.find('/', at);
            std::string part = token.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
            const size_t digit = part.find_first_of("-0123456789");
            std::string atom = part.substr(0, digit), power = digit == std::string::npos ? "" : part.substr(digit);
            // a fraction of a power: "m2/3"
            if (!below && slash != std::string::npos && !power.empty() && slash + 1 < token.size() &&
                std::isdigit(static_cast<unsigned char>(token[slash + 1]))) {
                power += token.substr(slash);
                slash = std::string::npos;
            }
            if (below) power = power.empty() ? "-1" : power[0] == '-' ? power.substr(1) : "-" + power;
            if (!atom.empty()) add(atom, power);
            if (slash == std::string::npos) break;
            at = slash + 1;
        }
    }
    return out;
}

// Unit texts of the WMO table that are words, in the tables' spelling,
// where ecCodes names no parameter that has them.
const struct {
    const char *wmo, *ours;
} wmo_unit_words[] = {
    {"Numeric", "-"},
    {"numeric", "-"},
    {"Proportion", "fraction"},
    {"Code table 4.222", "fraction"},   // yes or no, as NCEP's rows give it
    {"%", "%"},
    {"-", "-"},
    {"deg", "deg"},
    {"deg N", "deg"},   // latitude and longitude: degrees
    {"deg E", "deg"},
    {"degree true", "deg"},
    {"pH", "pH"},
    {"CCITT IA5", "CCITTIA5"},                // a text's characters, as ecCodes writes it
    {"Bites per day per person", "/d/person"},
    {"Person m-2", "person/m^2"},
    {"Number m-2", "/m^2"},
    {"(m2 s sr eV)-1", "/m^2/s/sr/eV"},
    {"(m2 s sr )-1", "/m^2/s/sr"},
    {"(m2 s sr)-1", "/m^2/s/sr"},
    // per energy per nucleon, without the '^' that would not leave the
    // units within the 14 characters a grid keeps
    {"(m2 s sr eV/nuc)-1", "nuc/m2/s/sr/eV"},
};

// The WMO table's units in the tables' spelling.
std::string wmo_units_spelled(const std::string &wmo)
{
    for (const auto &w : wmo_unit_words)
        if (wmo == w.wmo) return w.ours;
    if (wmo.rfind("Code table", 0) == 0) return "code";
    return units_spelled(ecc_notation(wmo));
}

// Parameters ecCodes names none of whose line gives no units: optical
// thicknesses and the Angstrom coefficient, which are numbers.
const std::set<Param> wmo_without_units = {{3, 1, 20}, {3, 1, 21}, {3, 1, 22}, {3, 1, 23}};

// The words of a name, and its commas, parentheses and hyphens, each a
// token of its own; a word cut short keeps its full stop ("temp.").
std::vector<std::string> name_tokens(const std::string &name)
{
    std::vector<std::string> out;
    std::string word;
    auto flush = [&] {
        if (!word.empty()) out.push_back(word);
        word.clear();
    };
    for (char ch : name) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (c == ' ') {
            flush();
        } else if (c == ',' || c == '(' || c == ')' || c == '-') {
            flush();
            out.emplace_back(1, c);
        } else {
            word += c;
            if (c == '.') flush();
        }
    }
    flush();
    return out;
}

// A name made of another's words with some cut to their first letters and
// a full stop ("Col.-integr. release rate from evap. precip."), in order,
// none left out.
bool cut_words_of(const std::string &ours, const std::string &full)
{
    const std::vector<std::string> a = name_tokens(ours), b = name_tokens(full);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == b[i]) continue;
        const std::string stem = a[i].substr(0, a[i].size() - 1);
        if (a[i].back() != '.' || stem.empty() || b[i].size() <= stem.size() || b[i].compare(0, stem.size(), stem) != 0)
            return false;
    }
    return true;
}

// A title's name from a reference name, as the tables may write it to fit
// a variable record and a title: the name, without its closing remarks,
// its long words cut.
bool fitted_from(const std::string &ours, const std::string &reference)
{
    for (const std::string &form : cut_forms(reference))
        if (plain_words(form) == plain_words(ours) || cut_words_of(ours, form)) return true;
    return false;
}

// Names of parameters ecCodes names none of that are not the WMO table's
// words (the second text), even fitted.
const Differs wmo_name_differs[] = {
    // the variable table's names, kept: those of edition 1's table 2
    {{0, 0, 7}, "Dew point depression", "Dewpoint depression (or deficit)"},
    {{0, 0, 11}, "Sensible heat flux", "Sensible heat net flux"},
    {{2, 0, 0}, "Land cover (land 1, sea 0)", "Land cover (0 = sea, 1 = land)"},
    {{10, 2, 0}, "Ice cover (ice 1, no ice 0)", "Ice cover"},
    // fewer words, to fit the 49 characters of a variable record and, with
    // the units, a title
    {{0, 1, 109}, "Liquid water coating on hail, per volume of air", ""},
    {{0, 1, 110}, "Liquid water coating on hail, per mass moist air", ""},
    {{0, 1, 111}, "Liquid water coating on hail, per mass dry air", ""},
    {{0, 1, 112}, "Liquid water on graupel, per volume of air", ""},
    {{0, 1, 113}, "Liquid water on graupel, per mass of moist air", ""},
    {{0, 1, 114}, "Liquid water on graupel, per mass of dry air", ""},
    {{0, 1, 115}, "Liquid water coating on snow, per volume of air", ""},
    {{0, 1, 116}, "Liquid water coating on snow, per mass moist air", ""},
    {{0, 1, 117}, "Liquid water coating on snow, per mass dry air", ""},
    {{0, 4, 15}, "Upward UV radiation from the Earth's surface", ""},
    {{0, 6, 29}, "Number of cloud ice particles per mass of air", ""},
    {{0, 20, 69}, "Col.-integr. in-cloud scav. by large-sc. precip.", ""},
    {{0, 20, 70}, "Col.-integr. below-cloud scav., large-sc. precip.", ""},
    {{0, 20, 71}, "Col.-integr. release, evap. large-scale precip.", ""},
    {{0, 20, 73}, "Col.-integr. below-cloud scav. by conv. precip.", ""},
    {{0, 20, 74}, "Col.-integr. release, evap. convective precip.", ""},
    {{3, 1, 98}, "Correlation of MPE rain rates, IR and microwave", ""},
    {{3, 1, 99}, "Standard deviation of MPE rain rates, IR and MW", ""},
    {{3, 5, 5}, "Estimated standard deviation of sea surface temp.", ""},
    {{10, 2, 10}, "Zonal comp. of vert. integr. ice internal press.", ""},
    {{10, 2, 11}, "Merid. comp. of vert. integr. ice internal press.", ""},
    {{10, 4, 12}, "Shape factor of thermocline temperature profile", ""},
};

} // namespace

// Every row of the edition 2 parameter table, a product made of it with
// grib_filter: ours names it by the row's name (never a number), in the
// units ecCodes gives the parameter where it names it.
TEST(GribNames, EveryParameterTableRowIsNamedInEcCodesUnits)
{
    if (!have_examples() || !gribtest::have_tool("grib_filter"))
        GTEST_SKIP() << "python-grib-doc examples or ecCodes tools missing";
    struct Row {
        int src, disc, cat, num;
        std::string name;
    };
    std::vector<Row> rows;
    std::ifstream table(ZEM_SOURCE_DIR "/data/grib2_var.lup");
    for (std::string line; std::getline(table, line);) {
        std::istringstream in(line);
        Row r;
        if (line.empty() || line[0] == '#' || !(in >> r.src >> r.disc >> r.cat >> r.num >> r.name)) continue;
        rows.push_back(r);
    }
    ASSERT_GE(rows.size(), 150u);
    const std::string dir = zemtest::enter_scratch_dir(), out = dir + "/rows.grib2";
    std::ostringstream rules;
    for (const Row &r : rows) {
        // a row of any centre as the example's (98) gives it
        rules << "set centre=" << (r.src ? r.src : 98) << "; set discipline=" << r.disc
              << "; set parameterCategory=" << r.cat << "; set parameterNumber=" << r.num << "; write \"" << out
              << "\";\n";
    }
    zemtest::write_file(dir + "/rules", rules.str());
    gribtest::run("grib_filter " + zemtest::shell_word(dir + "/rules") + " " +
                  zemtest::shell_word(examples + "regular_latlon_surface.grib2"));
    const std::vector<std::string> names = ecc_key("shortName", out), units = ecc_key("units", out);
    ASSERT_EQ(names.size(), rows.size());
    use_tables(dir);
    std::vector<Product> ours;
    captured([&] { ours = header_scan(out, GFILE_grib); });
    ASSERT_EQ(ours.size(), rows.size());
    int compared = 0;
    for (size_t i = 0; i < rows.size(); i++) {
        const Row &r = rows[i];
        SCOPED_TRACE(std::to_string(r.src) + " " + std::to_string(r.disc) + " " + std::to_string(r.cat) + " " +
                     std::to_string(r.num) + " " + r.name + " (" + names[i] + ", " + units[i] + "): " + ours[i].info);
        EXPECT_EQ(ours[i].var, VAR_search_var_num(r.name.c_str()));
        EXPECT_FALSE(titled_by_number(ours[i].info));
        char desc[VAR_TEXT_LEN];
        EXPECT_NE(ours[i].info.find(VAR_str(desc, ours[i].var, nullptr)), std::string::npos) << desc;
        if (names[i] == "unknown") continue;
        const Differs *unit = r.src == 0 ? listed(units_differ, {r.disc, r.cat, r.num}) : nullptr;
        EXPECT_EQ(ours[i].units, unit ? unit->ours : units_spelled(units[i]));
        compared++;
    }
    EXPECT_GE(compared, 130);
}

// The TIGGE control forecast: its accumulated fluxes are amounts (J/m^2)
// and its accumulated precipitation and snowfall rates amounts (kg/m^2),
// its top-of-atmosphere flux is the top's, and its fields of the whole
// atmosphere (the layer from the ground to the nominal top) say so.
TEST(GribNames, TiggeTitlesSayTheLevelAndTheUnitsOfTheProcessing)
{
    if (!have_examples() || !std::ifstream(examples + "ecmwf_tigge.grb").good())
        GTEST_SKIP() << "python-grib-doc examples or ecCodes tools missing";
    use_tables(examples);
    const std::string path = examples + "ecmwf_tigge.grb";
    const std::vector<std::string> ec = ecc_key("shortName,typeOfLevel,stepType,units", path);
    std::vector<Product> ours;
    captured([&] { ours = header_scan(path, GFILE_grib); });
    ASSERT_EQ(ours.size(), 25u);
    ASSERT_EQ(ec.size(), 25u);
    const struct {
        size_t product;
        const char *ecc;   // shortName, typeOfLevel, stepType and units
        const char *info, *units;
    } cases[] = {
        {4,  "cape entireAtmosphere instant J kg**-1",
         "Whole atms Ens[0] Convective available potential energy (J/kg)", "J/kg"},
        {6,  "mn2t6 heightAboveGround min K", "6 hour min 2 m AG Ens[0] Temperature (K)", "K"},
        {11, "sf surface accum kg m**-2",
         "120 hour acc Surface Ens[0] Total snowfall rate water equivalent (kg/m^2)", "kg/m^2"},
        {13, "slhf surface accum J m**-2", "120 hour acc Surface Ens[0] Latent heat flux (J/m^2)", "J/m^2"},
        {16, "sshf surface accum J m**-2", "120 hour acc Surface Ens[0] Sensible heat flux (J/m^2)", "J/m^2"},
        {17, "ssr surface accum J m**-2", "120 hour acc Surface Ens[0] Net short-wave radiation flux (J/m^2)",
         "J/m^2"},
        {19, "str surface accum J m**-2", "120 hour acc Surface Ens[0] Net long-wave radiation flux (J/m^2)",
         "J/m^2"},
        // the WMO table's sunshine, a number, that ecCodes takes for its
        // duration where it is summed up at the ground
        {20, "sund surface accum s", "120 hour acc Surface Ens[0] Sunshine (-)", "-"},
        {21, "tcc entireAtmosphere instant %", "Whole atms Ens[0] Total cloud cover (%)", "%"},
        {22, "tcw entireAtmosphere instant kg m**-2", "Whole atms Ens[0] Total column water (kg/m^2)", "kg/m^2"},
        {23, "tp surface accum kg m**-2", "120 hour acc Surface Ens[0] Total precipitation rate (kg/m^2)",
         "kg/m^2"},
        {24, "ttr nominalTop accum J m**-2",
         "120 hour acc Top Ens[0] Net long-wave radiation flux (top) (J/m^2)", "J/m^2"},
    };
    // a title longer than the report's text is cut to it
    const size_t held = sizeof(GRD_report{}.info) - 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.product);
        EXPECT_EQ(ec[c.product], c.ecc);
        EXPECT_EQ(ours[c.product].info, std::string(c.info).substr(0, held));
        EXPECT_EQ(ours[c.product].units, c.units);
    }
}

// Over every parameter of the WMO table: ours is titled by its name (never
// a number, never cut), in ecCodes' words and units (where ecCodes names
// none, the table's) but for the differences listed; its short name
// selects it, and no other parameter has its code.  A name may be the
// reference's fitted to a variable record and a title (fitted_from).
TEST(GribNames, EveryWmoParameterIsTitledByItsNameInItsUnits)
{
    if (!gribtest::have_tool("grib_get")) GTEST_SKIP() << "ecCodes tools missing";
    const std::map<Param, WmoParam> table = wmo_table();
    if (table.empty()) GTEST_SKIP() << "ecCodes' definitions missing";
    const std::string path = zemtest::fixture("grib_params/" + wmo_params);
    use_tables(zemtest::fixture("grib_params"));
    // three runs of grib_get over the file: names and units hold blanks
    const std::vector<std::string> params = ecc_key("discipline,parameterCategory,parameterNumber", path),
                                   names = ecc_key("name", path), units = ecc_key("units", path);
    std::vector<Product> ours;
    captured([&] { ours = header_scan(path, GFILE_grib); });
    ASSERT_EQ(params.size(), 1052u);
    ASSERT_EQ(params.size(), table.size());
    ASSERT_EQ(names.size(), params.size());
    ASSERT_EQ(units.size(), params.size());
    ASSERT_EQ(ours.size(), params.size());
    std::map<int, Param> param_of;
    int names_differ = 0, units_differ_seen = 0, shortened = 0, unnamed = 0, fitted = 0;
    for (size_t i = 0; i < ours.size(); i++) {
        std::istringstream in(params[i]);
        int d = -1, c = -1, n = -1;
        in >> d >> c >> n;
        const Param p{d, c, n};
        const Product &f = ours[i];
        SCOPED_TRACE(params[i] + " (" + names[i] + ", " + units[i] + "): " + f.info);
        EXPECT_FALSE(titled_by_number(f.info));
        char desc[VAR_TEXT_LEN];
        VAR_str(desc, f.var, nullptr);
        // the level, the whole name and the units; name and units leave a
        // grid's title room for a level as long as "Surface "
        const std::string named = std::string(desc) + " (" + f.units + ")";
        EXPECT_EQ(f.info, "500 mb " + named);
        EXPECT_LE(std::strlen("Surface ") + named.size(), sizeof(GRD_report{}.info) - 1);
        const auto wmo = table.find(p);
        ASSERT_NE(wmo, table.end());
        if (names[i] == "unknown") {
            // the WMO table's words, their closing remark left out, or fewer
            unnamed++;
            const bool table_words = fitted_from(desc, wmo->second.name);
            if (const Differs *cut = listed(wmo_name_differs, p)) {
                EXPECT_STREQ(desc, cut->ours) << wmo->second.name;
                if (*cut->ecc) {
                    EXPECT_EQ(wmo->second.name, cut->ecc);
                }
                EXPECT_FALSE(table_words);
                shortened++;
            } else {
                EXPECT_TRUE(table_words) << wmo->second.name;
            }
            EXPECT_EQ(units[i], "unknown");
            if (wmo_without_units.count(p)) EXPECT_EQ(f.units, "-");
            else EXPECT_EQ(f.units, wmo_units_spelled(wmo->second.units)) << wmo->second.units;
        } else {
            if (const Differs *named = listed(name_differs, p)) {
                EXPECT_STREQ(desc, named->ours);
                EXPECT_EQ(names[i], named->ecc);
                names_differ++;
            } else if (plain_words(desc) != plain_words(names[i])) {
                EXPECT_TRUE(fitted_from(desc, names[i]) || fitted_from(desc, wmo->second.name)) << desc;
                fitted++;
            }
            if (const Differs *unit = listed(units_differ, p)) {
                EXPECT_EQ(f.units, unit->ours);
                EXPECT_EQ(units[i], unit->ecc);
                units_differ_seen++;
            } else {
                EXPECT_EQ(f.units, units_spelled(units[i]));
            }
        }
        // the short name selects this parameter's code, which is its alone
        EXPECT_NE(VAR_abbr(desc, f.var)[0], '\0');
        EXPECT_EQ(VAR_search_var_num(desc), f.var) << desc;
        const auto [other, alone] = param_of.emplace(f.var, p);
        EXPECT_TRUE(alone) << "code " << f.var << " is also " << std::get<0>(other->second) << "/"
                           << std::get<1>(other->second) << "/" << std::get<2>(other->second) << "'s";
    }
    // every listed difference is one of the file's
    EXPECT_EQ(names_differ, static_cast<int>(std::size(name_differs)));
    EXPECT_EQ(units_differ_seen, static_cast<int>(std::size(units_differ)));
    EXPECT_EQ(shortened, static_cast<int>(std::size(wmo_name_differs)));
    EXPECT_EQ(unnamed, 586);
    EXPECT_GT(fitted, 0);
}

// Every WMO parameter's title ends with its units whole: at the surface
// with its whole name (the table's descriptions are made for a level text
// that long), and at the longest level and time text the label maker
// writes for a product, with its name shortened to its first words.
TEST(GribNames, EveryWmoTitleEndsWithItsUnits)
{
    use_tables(zemtest::fixture("grib_params"));
    std::vector<Product> ours;
    captured([&] { ours = header_scan(zemtest::fixture("grib_params/" + wmo_params), GFILE_grib); });
    ASSERT_EQ(ours.size(), 1052u);
    // the longest level and time text: every level type at its widest
    // codes, after the widest time text of a range
    struct Level {
        int time, ltype, level;
        std::string text;
    } longest{0, 0, 0, ""};
    for (int time : {0, 4000120, 23000999})
        for (int ltype = 0; ltype < 256; ltype++)
            for (int level : {0, 2003, 85100, 199199, 995999, 9999999}) {
                char text[VAR_LABEL_LEN];
                captured([&] { VAR_make_datalevel(time, ltype, level, text); });
                if (std::strlen(text) > longest.text.size()) longest = {time, ltype, level, text};
            }
    ASSERT_GE(longest.text.size(), std::strlen("Deep Conv cld bot lvl"));
    const size_t held = sizeof(GRD_report{}.info) - 1;
    int shortened = 0;
    for (const Product &f : ours) {
        char desc[VAR_TEXT_LEN], info[VAR_LABEL_LEN];
        VAR_str(desc, f.var, nullptr);
        const std::string units = " (" + f.units + ")";
        SCOPED_TRACE(std::string(desc) + units);
        ASSERT_FALSE(f.units.empty());
        VAR_make_datatype(0, 1, 0, f.var, f.units.c_str(), info);
        EXPECT_EQ(info, "Surface " + std::string(desc) + units);
        VAR_make_datatype(longest.time, longest.ltype, longest.level, f.var, f.units.c_str(), info);
        const std::string title = info;
        SCOPED_TRACE(title);
        ASSERT_LE(title.size(), held);
        ASSERT_GT(title.size(), longest.text.size() + 1 + units.size());
        EXPECT_EQ(title.compare(title.size() - units.size(), units.size(), units), 0);
        EXPECT_EQ(title.rfind(longest.text + " ", 0), 0u);
        // the name, or its first words
        const std::string name = title.substr(longest.text.size() + 1, title.size() - longest.text.size() - 1 - units.size());
        EXPECT_EQ(std::string(desc).rfind(name, 0), 0u);
        shortened += name != desc;
    }
    EXPECT_GT(shortened, 0);
}

// The parameters once titled by their codes ("500 mb v1000001033"): by
// name in titles, and selected by their names; a quantity the variable
// table named before keeps its code (NCEP's categorical rain and storm
// motion, edition 1's wave spectra).  Two parameters once given one code,
// both in the file, each selected by its own word: the code stays the
// parameter's it first named.  A parameter ecCodes names none of is
// selected by the word made of its numbers, or by its code.
TEST(GribNames, WmoParametersSelectedAndTitledByName)
{
    const struct {
        const char *word;
        int var;
        const char *info;
        const char *abbr = nullptr;   // null: the word
    } cases[] = {
        {"crain", 604, "500 mb Categorical rain (fraction)"},                        // 0 1 33
        {"csnow", 607, "500 mb Categorical snow (fraction)"},                        // 0 1 36
        {"ustm", 612, "500 mb U-component of storm motion (m/s)"},                   // 0 2 27
        {"ugust", 1000002023, "500 mb u-component of wind (gust) (m/s)"},            // 0 2 23
        {"hpbl", 618, "500 mb Planetary boundary layer height (m)"},                 // 0 3 18
        {"tke", 1000019011, "500 mb Turbulent kinetic energy (J/kg)"},               // 0 19 11
        {"dis", 1001000007, "500 mb Discharge from rivers or streams (m^3/s)"},      // 1 0 7
        {"ssw", 1002000003, "500 mb Soil moisture content (kg/m^2)"},                // 2 0 3
        {"wvsp1", 28, "500 mb Wave spectra (1) (-)"},                                // 10 0 0
        {"clwc", 1000001083, "500 mb Specific cloud liquid water content (kg/kg)"},  // 0 1 83
        {"cswc", 1000001086, "500 mb Specific snow water content (kg/kg)"},          // 0 1 86
        {"uvi", 1000004051, "500 mb UV index (-)"},                                  // 0 4 51
        {"utci", 1020000000, "500 mb Universal thermal climate index (K)"},          // 20 0 0
        {"mrt", 1020000001, "500 mb Mean radiant temperature (K)"},                  // 20 0 1
        {"wbgt", 1020000002, "500 mb Wet-bulb globe temperature (K)"},               // 20 0 2
        {"nswrs", 111, "500 mb Net short-wave radiation flux (surface) (W/m^2)"},    // 0 4 0
        {"nswrf", 639, "500 mb Net short-wave radiation flux (W/m^2)"},              // 0 4 9
        {"nlwrs", 112, "500 mb Net long-wave radiation flux (surface) (W/m^2)"},     // 0 5 0
        {"nlwrf", 640, "500 mb Net long-wave radiation flux (W/m^2)"},               // 0 5 5
        {"srweq", 64, "500 mb Snowfall rate water equivalent (kg/m^2/s)"},           // 0 1 12
        {"tsrwe", 641, "500 mb Total snowfall rate water equivalent (kg/m^2/s)"},    // 0 1 53
        {"weasd", 65, "500 mb Water equivalent of accumulated snow depth (kg/m^2)"},   // 0 1 13
        {"sd", 643, "500 mb Snow depth water equivalent (kg/m^2)"},                  // 0 1 60
        {"suns", 642, "500 mb Sunshine (-)"},                                        // 0 6 24
        {"sunsd", 625, "500 mb Sunshine duration (s)"},                              // 0 6 33
        {"tsoil", 85, "500 mb Soil temperature (K)"},                                // 2 0 2
        {"sot", 1002003018, "500 mb Soil temperature (K)"},                          // 2 3 18
        {"d0c1n100", 1000001100, "500 mb Specific number concentration of rain (/kg)"},
        {"1000001100", 1000001100, "500 mb Specific number concentration of rain (/kg)", "d0c1n100"},
        {"d4c4n4", 1004004004, "500 mb Heavy ion flux (differential) (nuc/m2/s/sr/eV)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        use_tables(zemtest::fixture("grib_params"));
        char name[FILE_NAME_LEN];
        std::snprintf(name, sizeof name, "%s+h0:p500:%s", wmo_params.c_str(), c.word);
        Rec g;
        GRD_info info{};
        int type = 0;
        std::string messages = captured([&] { EXPECT_EQ(GRD_read_file(name, &g.r, &info, &type), 1); });
        EXPECT_EQ(g.r.var, c.var) << messages;
        EXPECT_STREQ(g.r.info, c.info);
        char abbr[VAR_TEXT_LEN];
        EXPECT_STREQ(VAR_abbr(abbr, g.r.var), c.abbr ? c.abbr : c.word);
    }
}
