// Every GRIB edition 2 parameter of NCEP's example files by its own name:
// titles and short names from the variable table, one code per parameter,
// the short names ecCodes gives the same fields, and selection and saving
// by name.
#include <gtest/gtest.h>
#include "grid/grid_files.h"

#include <cctype>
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

// What a header scan gives of each product: code, short name and title.
struct Product {
    int var;
    std::string abbr, info;
};

std::vector<Product> header_scan(const std::string &path)
{
    std::vector<Product> out;
    int type = 0;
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
        out.push_back({r.r.var, abbr, r.r.info});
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
    const int own = GRIB_get_ver2_param(7, 0, 0, 1).ind;   // virtual temperature
    EXPECT_EQ(own, GRIB2_OWN_CODE_BASE + 1);
    EXPECT_NE(GRIB_get_ver2_param(7, 0, 1, 1).ind, own);
    EXPECT_NE(GRIB_get_ver2_param(7, 2, 0, 1).ind, own);
    char text[VAR_TEXT_LEN];
    EXPECT_STREQ(VAR_str(text, own, "K"), "v1000000001 (K)");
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
    VAR_data d;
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
