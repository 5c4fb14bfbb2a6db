// Grid input set-up (model table, built-in models, input words, mosaic
// pieces) and the station and forecast-time prompts, driven by resources
// or by answers on standard input.
#include "testutil.h"
#include "core/child_run.h"

#include "zemgrd.h"
#include "zemresrc.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using zemtest::run_in_child;

// A run named "dravik" with the tables under dir (and no name_conv there,
// so a selected convention name stands as the file-name template).
void start_run(const std::string &dir)
{
    static const char *args[] = {"dravik", nullptr};   // the store keeps the pointer
    RES_setCL(1, const_cast<char **>(args));
    RES_put("file_path", (dir + "/").c_str());
    FLAG_reset(MISSING);
}

// The file-name template now selected.
std::string current_template()
{
    char conv[2 * FILE_NAME_LEN + 16];
    FILE_get_name_conv(conv);
    char tmpl[FILE_NAME_LEN] = "";
    int late = 0;
    sscanf(conv, "%d %159s", &late, tmpl);
    return tmpl;
}

struct InFileCase {
    const char *table;     // model.lup text, null for no file
    const char *model_res; // model resource, null when unset
    const char *in_file;   // in_file resource, null when unset
    const char *input;     // input resource, null when unset
    const char *conv;      // selected convention
    int fl_model;          // FL_model afterwards
    int nspec;
    int format;            // FL_grid_format afterwards
    const char *model;     // the catalogue's model text afterwards
};

const InFileCase in_file_cases[] = {
    // no table, no model: the built-in default
    {nullptr,              nullptr, nullptr,      nullptr, "grib_ngm",   2,       0, MISSING, "ngm"},
    // the table's first word is the default, its entries are not searched
    {"eta 1x1 a\neta 2x1 a,b\n", nullptr, nullptr,      nullptr, "grib_eta",   3,       0, MISSING, "eta"},
    // even a comment word serves as the default model name
    {"#x\n",               nullptr, nullptr,      nullptr, "grib_#x",    MISSING, 0, MISSING, "#x"},
    // a model resource found neither in the table nor in the list
    {"ngm 1x1 n\n",        "gfs",   nullptr,      nullptr, "grib_gfs",   MISSING, 0, MISSING, "gfs"},
    {nullptr,              "ECMWF", nullptr,      nullptr, "grib_ecmwf", 20,      0, MISSING, "ECMWF"},
    // format words: the last of each kind wins
    {nullptr,              nullptr, "cdf,grib",   nullptr, "grib_ngm",   2,       0, 23, "ngm"},
    {nullptr,              nullptr, "ZEMgrid",    nullptr, "grib_ngm",   2,       0, 3, "ngm"},
    {nullptr,              nullptr, "cdfx",       nullptr, "grib_ngm",   2,       0, 12, "ngm"},
    {nullptr,              nullptr, "my_conv",    nullptr, "my_conv",    2,       0, MISSING, "ngm"},
    {nullptr,              nullptr, nullptr,      "cdf",   "grib_ngm",   2,       0, 12, "ngm"},
    // input takes whole words only
    {nullptr,              nullptr, nullptr,      "cdfx",  "grib_ngm",   2,       0, MISSING, "ngm"},
    // comments skip their line; an entry is three words wherever the
    // lines break
    {"ngm 1x1 n # eta 1x1 e\nmos 2x1 p,q\n", "mos", nullptr, nullptr, "p", MISSING, 2, MISSING, "mos"},
    {"ngm 1x1\nn mos\n2x1\np,q\n", "MOS", nullptr, nullptr, "p", MISSING, 2, MISSING, "MOS"},
    {"gfs\n1x1 grib_gfs\n", nullptr, nullptr, nullptr, "grib_gfs", MISSING, 0, MISSING, "gfs"},
    {"gfs\n1x1 grib_gfs\n", "gfs", nullptr, nullptr, "grib_gfs", MISSING, 1, MISSING, "gfs"},
    // a damaged first line names no default model
    {"eta 1 x1 a\nmos 1x1 m\n", nullptr, nullptr, nullptr, "grib_ngm", 2, 0, MISSING, "ngm"},
};

TEST(GridInputSetup, ModelTableBuiltinModelsAndInputWords)
{
    for (const InFileCase &c : in_file_cases) {
        std::string where = std::string("table ") + (c.table ? c.table : "(none)") + " model "
                            + (c.model_res ? c.model_res : "-") + " in_file " + (c.in_file ? c.in_file : "-");
        auto r = run_in_child("", [&]() {
            std::string dir = zemtest::enter_scratch_dir();
            start_run(dir);
            if (c.table) zemtest::write_file(dir + "/model.lup", c.table);
            if (c.model_res) RES_put("model", c.model_res);
            if (c.in_file) RES_put("in_file", c.in_file);
            if (c.input) RES_put("input", c.input);
            GRD_in_file();
            int nspec = -1;
            GRD_get_spec(&nspec, nullptr, nullptr);
            return current_template() + " " + std::to_string(FLAG_get(FL_model)) + " " + std::to_string(nspec)
                   + " " + std::to_string(FLAG_get(FL_grid_format)) + " " + VAR_get_model_str();
        });
        EXPECT_EQ(r.result, std::string(c.conv) + " " + std::to_string(c.fl_model) + " " + std::to_string(c.nspec)
                                + " " + std::to_string(c.format) + " " + c.model)
            << where;
    }
}

TEST(GridInputSetup, MosaicPiecesTakePositionsTypesAndInFileName)
{
    auto r = run_in_child("", []() {
        std::string dir = zemtest::enter_scratch_dir();
        start_run(dir);
        zemtest::write_file(dir + "/model.lup", "ngm 1x1 n\nquad 2x2 a,b#212,c,d\n");
        RES_put("model", "quad");
        RES_put("grid_type", "5");
        RES_put("in_file", "repl");
        RES_put("grid_num", "g3");
        GRD_in_file();
        int n = 0, nx = 0, ny = 0;
        const GRD_spec *s = GRD_get_spec(&n, &nx, &ny);
        std::string out = std::to_string(n) + " " + std::to_string(nx) + "x" + std::to_string(ny);
        for (int k = 0; k < n; k++)
            out += zemtest::cat(" ", s[k].name, "(", std::to_string(s[k].x), ",", std::to_string(s[k].y), ")",
                                std::to_string(s[k].type));
        return out + " " + current_template() + " " + FILE_get_ext_info();
    });
    EXPECT_EQ(r.result, "4 2x2 repl(0,0)5 b(1,0)212 c(0,1)5 d(1,1)5 repl g3");
}

TEST(GridInputSetup, OverlongTablesAreCutWithWarnings)
{
    auto r = run_in_child("", []() {
        std::string dir = zemtest::enter_scratch_dir();
        start_run(dir);
        // 13 pieces in one column, one name of 25 characters
        zemtest::write_file(dir + "/model.lup",
                            "ngm 1x1 n\nbig 1x13 p0123456789abcdefghijklmn,b,c,d,e,f,g,h,i,j,k,l,m\n");
        RES_put("model", "big");
        GRD_in_file();
        int n = 0, nx = 0, ny = 0;
        const GRD_spec *s = GRD_get_spec(&n, &nx, &ny);
        return std::to_string(n) + " " + std::to_string(nx) + "x" + std::to_string(ny) + " " + s[0].name + " "
               + std::to_string(s[11].x) + "," + std::to_string(s[11].y) + " " + s[11].name;
    });
    // every piece is a row of its own
    EXPECT_EQ(r.result, "12 1x13 p0123456789abcdefgh 0,11 l");
    EXPECT_NE(r.err.find("only the first 12 of 13 pieces"), std::string::npos);
    EXPECT_NE(r.err.find("Piece name cut to 19 characters"), std::string::npos);
}

// An entry of the model table is three words wherever the lines break,
// its mosaic size two whole numbers above 0 joined by 'x' and each grid
// type of its pieces wholly a number.  A line with a NUL byte or longer
// than any of a table, an entry whose size or piece list is cut or
// garbled, an entry cut by the end of the table is named with the table
// and the line of its first word each time the table is read, and passed
// over (its model is not a mosaic); the entries go on from the next line,
// so those of the lines after a word put in or lost still serve, and the
// run ends with the damaged-input status.  The shipped table reads with
// no message.
TEST(GridInputSetup, DamagedModelTableLinesAreNamed)
{
    const std::string nul(1, '\0'), mos = "mos: 2 p 5\n", no_quad = "quad: 0 grib_quad 0\n";
    const struct {
        std::string lines;   // between "gfs 1x1 g" and "mos 2x1 p,q#5"
        const char *named;   // after "line "; null for a whole table
        std::string out;     // quad's and mos's pieces
    } rows[] = {
        {"quad 2x2 a,b#212,c,d", nullptr, "quad: 4 a 212\n" + mos},
        {"quad 2x2 a,b#212,c,d # the pieces", nullptr, "quad: 4 a 212\n" + mos},
        {"quad\n  2x2\n\na,b#212,c,d", nullptr, "quad: 4 a 212\n" + mos},
        {"quad 2x" + nul + "2 a,b#212,c,d", "2: NUL byte in the line", no_quad + mos},
        {"quad 2x2 a,b#212,c,d" + std::string(1020, ' ') + "x", "2: Line longer than 1024 characters", no_quad + mos},
        {"quad 2 x2 a,b#212,c,d", "2: Bad mosaic size: 2", no_quad + mos},
        {"quad 2,5x2 a,b#212,c,d", "2: Bad mosaic size: 2,5x2", no_quad + mos},
        {"quad 2xZ a,b#212,c,d", "2: Bad mosaic size: 2xZ", no_quad + mos},
        {"quad 0x2 a,b#212,c,d", "2: Bad mosaic size: 0x2", no_quad + mos},
        {"quad 2x2 a,b#2l2,c,d", "2: Bad piece list: a,b#2l2,c,d", no_quad + mos},
        {"quad 2x2 a,b#,c,d", "2: Bad piece list: a,b#,c,d", no_quad + mos},
        {"quad 2x2 a,b#212,", "2: Bad piece list: a,b#212,", no_quad + mos},
        // a blank put into a piece list, a word too many: the entry that
        // takes the next line's first words is named, that line still serves
        {"quad 2x2 a,b#21 2,c,d", "2: Bad mosaic size: mos", "quad: 2 a 21\n" + mos},
        {"quad 2x2 a,b#212,c,d extra", "2: Bad mosaic size: mos", "quad: 4 a 212\n" + mos},
        // a line cut: its model takes the next entry's name as its piece,
        // and the table ends inside an entry
        {"quad 2x2", "3: Entry cut short: 2x1 p,q#5", "quad: 1 mos 0\nmos: 0 grib_mos 0\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.lines);
        const std::string dir = zemtest::enter_scratch_dir();
        zemtest::write_file(dir + "/model.lup", "gfs 1x1 g\n" + row.lines + "\nmos 2x1 p,q#5\n");
        zemtest::write_file(dir + "/name_conv", "# no conventions: a name is its own template\n");
        auto r = run_in_child("", [&dir]() -> std::string {
            for (const char *model : {"quad", "mos"}) {
                start_run(dir);
                RES_put("model", model);
                GRD_in_file();
                int n = 0;
                const GRD_spec *s = GRD_get_spec(&n, nullptr, nullptr);
                std::printf("%s: %d %s %d\n", model, n, current_template().c_str(), n > 1 ? s[1].type : 0);
            }
            ZEM_exit(0);
        });
        EXPECT_EQ(r.out, row.out);
        char path[FILE_NAME_LEN];
        FILE_add_path((dir + "/").c_str(), "model.lup", path);
        const std::string named = row.named ? zemtest::cat("GRD_in_file: ", path, ": line ", row.named, "\n") : "";
        EXPECT_EQ(r.err, named + named);
        EXPECT_EQ(r.status, row.named ? ZEM_STATUS_DAMAGED : 0);
    }

    auto r = run_in_child("", []() -> std::string {
        start_run(zemtest::data_path(""));
        GRD_in_file();
        std::printf("%s %s\n", VAR_get_model_str(), current_template().c_str());
        ZEM_exit(0);
    });
    EXPECT_EQ(r.out, "gfs %G/%e_%y%m%d%h.grb\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// ---- Station prompt ----

struct IdCase {
    const char *identifier;
    int result;
    float lat, lon;
    const char *id;   // the station text kept
};

const IdCase id_cases[] = {
    {"40.5,-89.9",      2, 40.5f, -89.9f, "40.5,-89.9"},
    {"-90,360",         2, -90.f, 360.f,  "-90,360"},
    {"KPIA",            1, 40.67f, -89.68f, "KPIA"},
    {"peoria",          1, 40.67f, -89.68f, "peoria"},
    {"72530",           1, 41.98f, -87.90f, "72530"},    // a lone number is a WMO number
    {"NOSUCH",          0, 0, 0, "NOSUCH"},
    // a position is two whole numbers and one ',': anything else is a
    // station text, not leading digits read as another place
    {"40.0,-9O.0",      0, 0, 0, "40.0,-9O.0"},
    {"40,0,-90.0",      0, 0, 0, "40,0,-90.0"},
    {"40.0,-90x",       0, 0, 0, "40.0,-90x"},
    {"40.0,",           0, 0, 0, "40.0,"},
    {",-90",            0, 0, 0, ",-90"},
    {"40.0,,-90",       0, 0, 0, "40.0,,-90"},
    {"nan,0",           0, 0, 0, "nan,0"},
    {"10,inf",          0, 0, 0, "10,inf"},
    {"1e999,0",         0, 0, 0, "1e999,0"},
    // no position on the earth: said so (-1), rather than looked up
    {"90.5,0",          -1, 0, 0, "90.5,0"},
    {"0,-360.5",        -1, 0, 0, "0,-360.5"},
    // the position is read from the whole text, the kept text is cut
    {"40.1234567890123456,-90.25", 2, 40.1234567890123456f, -90.25f, "40.1234567890123456"},
};

TEST(StationPrompt, IdentifierResourceTable)
{
    for (const IdCase &c : id_cases) {
        auto r = run_in_child("", [&]() {
            start_run(zemtest::fixture("cty"));
            RES_put("city_file", "stations.cty");
            RES_put("identifier", c.identifier);
            char id[GRD_ID_LEN] = "";
            float lat = 0, lon = 0;
            int res = GRD_prompt_id(id, &lat, &lon);
            char out[120];
            snprintf(out, sizeof out, "%d %.4f %.4f %s", res, res ? lat : 0.f, res ? lon : 0.f, id);
            char key[FILE_KEY_LEN] = "";
            FILE_get_key('i', key);
            return std::string(out) + "|" + key;
        });
        char want[120];
        snprintf(want, sizeof want, "%d %.4f %.4f %s|%s", c.result, c.lat, c.lon, c.id, c.id);
        EXPECT_EQ(r.result, want) << c.identifier;
        // a position never reads the station database
        if (c.result == 2 || c.result == -1) {
            EXPECT_EQ(r.out.find("Searching the city database"), std::string::npos) << c.identifier;
        }
        EXPECT_EQ(r.err.find(std::string("Latitude or longitude out of range: ") + c.identifier) != std::string::npos,
                  c.result == -1) << c.identifier << "\n" << r.err;
        EXPECT_EQ(r.err.find(std::string("Station not found: ") + c.identifier + "\n") != std::string::npos,
                  c.result == 0) << c.identifier << "\n" << r.err;
        EXPECT_EQ(r.err.find("cut to 19") != std::string::npos, strlen(c.identifier) > 19) << c.identifier;
    }
}

TEST(StationPrompt, AnswersAskAgainOnEmptyLinesAndEndOnExit)
{
    auto r = run_in_child("\n   \n40,-90\n", []() {
        start_run(zemtest::fixture("cty"));
        char id[GRD_ID_LEN] = "";
        float lat = 0, lon = 0;
        int res = GRD_prompt_id(id, &lat, &lon);
        return std::to_string(res) + " " + id;
    });
    EXPECT_EQ(r.result, "2 40,-90");
    size_t first = r.out.find("Enter a station or lat,lon: ");
    ASSERT_NE(first, std::string::npos);
    // three prompts for two empty answers and one position
    size_t second = r.out.find("Enter a station or lat,lon: ", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(r.out.find("Enter a station or lat,lon: ", second + 1), std::string::npos);

    // a typed text not found is named as typed at the prompt
    auto n = run_in_child("40.0,-9O.0\n", []() {
        start_run(zemtest::fixture("cty"));
        RES_put("city_file", "stations.cty");
        char id[GRD_ID_LEN] = "";
        float lat = 0, lon = 0;
        return std::to_string(GRD_prompt_id(id, &lat, &lon));
    });
    EXPECT_EQ(n.result, "0");
    EXPECT_NE(n.err.find("Station not found: 40.0,-9O.0 (prompt)\n"), std::string::npos) << n.err;

    auto e = run_in_child("EXIT\n", []() {
        char id[GRD_ID_LEN] = "";
        float lat = 0, lon = 0;
        GRD_prompt_id(id, &lat, &lon);
        return std::string("returned");
    });
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.result, "");
}

// ---- Forecast-time prompt ----

// Runs the time prompt twice and reports both results, FL_time and the
// chosen words.
std::string two_prompts()
{
    int first = GRD_prompt_time();
    int time = FLAG_get(FL_time);
    int n = 0;
    char **words = GRD_get_times(&n);
    std::string out = std::to_string(first) + " " + std::to_string(time) + " " + std::to_string(n);
    for (int k = 0; k < n; k++) out += std::string(" ") + words[k];
    return out + " / " + std::to_string(GRD_prompt_time());
}

struct TimeResourceCase {
    const char *time;
    const char *expect;
};

const TimeResourceCase time_resource_cases[] = {
    {"h12,h24,h36", "1 12 3 h12 h24 h36 / 0"},
    {"init",        "1 0 1 init / 0"},
    {"Initialized", "1 0 1 Initialized / 0"},
    {"10 day",      "1 240 1 10 day / 0"},     // a built-in row by its shown text
    {"d0",          "1 240 1 d0 / 0"},
    {"e3",          "1 84 1 e3 / 0"},
    {"miss",        "1 -9999 1 miss / 0"},      // the explicit any-time
    // hour and day words as the time menu reads them
    {"120 hour",    "1 120 1 120 hour / 0"},
    {"120hrs",      "1 120 1 120hrs / 0"},
    {"5 Days",      "1 120 1 5 Days / 0"},
    {"1d",          "1 24 1 1d / 0"},
    {"bogus",       "0 -9999 0 / 0"},           // no time: the loop ends
    {"",            "0 -9999 0 / 0"},
};

TEST(TimePrompt, TimeResourceAnswersOnce)
{
    for (const TimeResourceCase &c : time_resource_cases) {
        auto r = run_in_child("", [&]() {
            start_run(zemtest::enter_scratch_dir());
            FLAG_set(FL_time, MISSING);
            RES_put("time", c.time);
            return two_prompts();
        });
        EXPECT_EQ(r.result, c.expect) << c.time << r.err;
    }
}

// A time resource that names no time is named with where it came from.
TEST(TimePrompt, RefusedTimeResourceSaysWhereItCameFrom)
{
    const struct {
        const char *cfg, *env;
        const char *err;
    } cases[] = {
        {"dravik.time 24w\n", nullptr, "Not a forecast time: 24w (./zem.cfg line 1)\n"},
        {"# times\ndravik.time 12mo\n", nullptr, "Not a forecast time: 12mo (./zem.cfg line 2)\n"},
        {nullptr, "90min", "Not a forecast time: 90min (environment variable zemtime)\n"},
    };
    for (const auto &c : cases) {
        auto r = run_in_child("", [&c]() {
            const std::string dir = zemtest::enter_scratch_dir();
            if (c.cfg) zemtest::write_file(dir + "/zem.cfg", c.cfg);
            if (c.env) setenv("zemtime", c.env, 1);
            // dravik's configuration: the defaults path begins with "."
            static const char *args[] = {"dravik", nullptr};
            RES_init(1, const_cast<char **>(args), RES_dravik_keyed, RES_dravik_positional);
            RES_put("file_path", (dir + "/").c_str());
            return std::to_string(GRD_prompt_time());
        });
        EXPECT_EQ(r.result, "0");
        EXPECT_EQ(r.err, c.err);
    }
}

struct TimeAnswerCase {
    const char *answers;
    const char *expect;
};

const TimeAnswerCase time_answer_cases[] = {
    {"2\n",           "1 6 1 h06"},     // hidden rows h03 and h09 take no number
    {"3\n",           "1 12 1 h12"},
    {"1\n",           "1 0 1 init"},
    {"12\n",          "1 84 1 e3"},
    {"25\n",          "1 240 1 d0"},    // the last shown row, "10 day"
    {"30\n",          "1 30 1 30"},     // beyond the shown rows: a time in hours
    {"h15\n",         "1 15 1 h15"},
    // an answer of several words is read whole, as the time resource reads
    // it: "1 d" is a day, not 1 hour
    {"120 hour\n",    "1 120 1 120 hour"},
    {"1 d\n",         "1 24 1 1 d"},
    {"120hours\n",    "1 120 1 120hours"},
    {"5days\n",       "1 120 1 5days"},
    {"D0\n",          "1 240 1 d0"},
    {"miss\n",        "1 -9999 1 miss"},
    {"h12,h24\n",     "1 12 2 h12 h24"},
    {"bogus\n\nh06\n", "1 6 1 h06"},   // no time and empty answers ask again
    {"0\n",           "0"},
    {"back\n",        "0"},
    // a menu number is an optional '-' and digits, blanks around it are
    // none of it, and the last answer needs no newline
    {"06\n",          "1 30 1 h30"},
    {" \t3\t\n",       "1 12 1 h12"},
    {"+2\nh06\n",     "1 6 1 h06"},    // a word no row has, and no time: asked again
    {"h12",           "1 12 1 h12"},
    {"\t5",           "1 24 1 h24"},
};

TEST(TimePrompt, MenuAnswersFromStandardInput)
{
    for (const TimeAnswerCase &c : time_answer_cases) {
        auto r = run_in_child(c.answers, []() {
            start_run(zemtest::enter_scratch_dir());
            int res = GRD_prompt_time();
            if (!res) return std::string("0");
            int n = 0;
            char **words = GRD_get_times(&n);
            std::string out = "1 " + std::to_string(FLAG_get(FL_time)) + " " + std::to_string(n);
            for (int k = 0; k < n; k++) out += std::string(" ") + words[k];
            return out;
        });
        EXPECT_EQ(r.result, c.expect) << c.answers;
        EXPECT_NE(r.out.find("        Forecast Time Menu\n"), std::string::npos);
    }
    // "+2" and "+6" are words no row has: named and asked again
    auto plus = run_in_child("+2\n+6\n0", []() {
        start_run(zemtest::enter_scratch_dir());
        return std::to_string(GRD_prompt_time());
    });
    EXPECT_EQ(plus.result, "0");
    EXPECT_EQ(plus.err, "Not a forecast time: +2\nNot a forecast time: +6\n");
    // the exit row and an "exit" answer end the program with status 0
    for (const char *answers : {"-1\n", "exit\n", "-01", "\t-1"}) {
        auto r = run_in_child(answers, []() {
            start_run(zemtest::enter_scratch_dir());
            GRD_prompt_time();
            return std::string("returned");
        });
        EXPECT_EQ(r.status, 0) << answers;
        EXPECT_EQ(r.result, "") << answers;
    }
}

TEST(TimePrompt, MenuFileRowsAndDisplayRules)
{
    struct Case {
        const char *file;
        const char *answers;
        const char *expect;   // result, FL_time
        const char *shown;    // a text the menu shows, or null
        const char *hidden;   // a text it must not show, or null
    };
    const Case cases[] = {
        // file rows are decoded by their answer word; '_' shows as a blank
        {"h05 Five_hours 1\nh07 Seven 1\n", "2\n", "1 7", "Five hours", nullptr},
        // rule 0 hides a row, and the next shown row takes its place
        {"h05 Five 0\nh07 Seven 1\n", "1\n", "1 7", "Seven", "Five"},
        // the model rule shows rows of the current model only
        {"h05 Five mo=ngm\nh07 Seven mo=eta\n", "1\n", "1 5", "Five", "Seven"},
        // model rules are display patterns: alternatives and negation
        {"h05 Five mo=x|n*\nh07 Seven mo=~ngm\n", "1\n", "1 5", "Five", "Seven"},
        // every row hidden: the back row alone
        {"h05 Five 0\nh07 Seven 0\n", "1\n", "1 1", nullptr, "Five"},
    };
    for (const Case &c : cases) {
        auto r = run_in_child(c.answers, [&]() {
            std::string dir = zemtest::enter_scratch_dir();
            start_run(dir);
            zemtest::write_file(dir + "/dravik.tim", c.file);
            GRD_in_file();
            int res = GRD_prompt_time();
            return std::to_string(res) + " " + std::to_string(FLAG_get(FL_time));
        });
        EXPECT_EQ(r.result, c.expect) << c.file;
        if (c.shown) {
            EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.file;
        }
        if (c.hidden) {
            EXPECT_EQ(r.out.find(c.hidden), std::string::npos) << c.file;
        }
    }
}

TEST(TimePrompt, MenuFileOfFiftyRowsKeepsThirtyEight)
{
    auto r = run_in_child("38\n39\n", []() {
        std::string dir = zemtest::enter_scratch_dir();
        start_run(dir);
        std::string text;
        for (int k = 1; k <= 50; k++) text += zemtest::cat("h", std::to_string(k), " Row_", std::to_string(k), " 1\n");
        zemtest::write_file(dir + "/dravik.tim", text);
        EXPECT_EQ(GRD_read_time_menu(), 1);
        GRD_prompt_time();
        int first = FLAG_get(FL_time);
        GRD_prompt_time();
        return std::to_string(first) + " " + std::to_string(FLAG_get(FL_time));
    });
    // row 38 is the last; 39 matches no row and is read as hours
    EXPECT_EQ(r.result, "38 39");
    EXPECT_EQ(r.out.find("Row 39"), std::string::npos);
}

} // namespace

// ---- Variable prompt ----

namespace {

// Runs the variable prompt twice with a variable file "dravik.var" and
// reports both results, the request text and the parsed entries.
std::string variable_prompts(const char *resource)
{
    std::string dir = zemtest::enter_scratch_dir();
    start_run(dir);
    zemtest::write_file(dir + "/dravik.var", "t500 Temp_500 1 t\nt850 Temp_850 mo=eta t\nhgt Height 1 gh\n");
    if (resource) RES_put("variable", resource);
    GRD_in_file();
    int first = GRD_prompt_variable();
    std::string out = std::to_string(first) + " [" + GRD_get_variable() + "] " + std::to_string(VAR_get_num());
    if (VAR_get_num() > 0) out += std::string(" ") + VAR_get_name(0);
    return out;
}

} // namespace

TEST(VariablePrompt, ResourceAnswersOnceAndMenuAnswers)
{
    struct Case {
        const char *resource;   // variable resource, null to answer the menu
        const char *answers;
        const char *expect;
    };
    const Case cases[] = {
        {"t",     "",          "1 [t] 1 t"},
        // the answer word of a file row is a macro of its request
        {nullptr, "1\n",       "1 [t500] 1 t"},
        // rows whose rule does not hold for the model take no number
        {nullptr, "2\n",       "1 [hgt] 1 gh"},
        {nullptr, "\n\nt\n",   "-9999 [t] 1 t"},   // empty answers ask again
        {nullptr, "0\n",       "0 [0] 0"},
    };
    for (const Case &c : cases) {
        auto r = run_in_child(c.answers, [&]() { return variable_prompts(c.resource); });
        EXPECT_EQ(r.result, c.expect) << (c.resource ? c.resource : c.answers) << r.err;
    }

    // the resource is used once
    auto once = run_in_child("", []() {
        variable_prompts("t");
        return std::to_string(GRD_prompt_variable());
    });
    EXPECT_EQ(once.result, "0");

    // the exit row ends the program with status 0
    auto e = run_in_child("-1\n", []() { return variable_prompts(nullptr); });
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(e.result, "");
}

TEST(VariablePrompt, AColourBarInUseIsSetToTheContourBar)
{
    const int rows[][2] = {{0, 0}, {1, 2}, {-2, 2}, {2, 2}};
    for (const auto &r : rows) {
        auto c = run_in_child("", [&]() {
            CONT_set_bar(r[0]);
            variable_prompts("t");
            return std::to_string(CONT_get_bar());
        });
        EXPECT_EQ(c.result, std::to_string(r[1])) << r[0];
    }
}

TEST(VariablePrompt, LongRequestIsCutWithAWarning)
{
    std::string request = "t";
    while (request.size() < 250) request += ",t";
    auto r = run_in_child("", [&]() { return variable_prompts(request.c_str()); });
    EXPECT_EQ(r.result.substr(0, 2), "1 ");
    EXPECT_NE(r.err.find("Variable request cut to 199 characters"), std::string::npos);
}
