// The shipped GRIB edition 2 parameter table and variable table as the
// readers see them: every parameter by a code of its own, every record
// read; and the script that makes their WMO rows, which refuses a
// definitions folder or an output it cannot use and then writes nothing.
#include <gtest/gtest.h>
#include "grid/grid_files.h"

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace gridtest;

using Param = std::tuple<int, int, int>;   // discipline, category, number

struct Row {
    int src = 0;
    Param param{};
    std::string name;
};

// The rows of the shipped parameter table, as its lines give them.
std::vector<Row> table_rows()
{
    std::vector<Row> rows;
    std::istringstream in(zemtest::read_file(zemtest::data_path("grib2_var.lup")));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Row r;
        int d = -1, c = -1, n = -1;
        if (line.empty() || line[0] == '#' || !(words >> r.src >> d >> c >> n >> r.name)) continue;
        r.param = {d, c, n};
        rows.push_back(r);
    }
    return rows;
}

struct Record {
    int code = 0;
    std::string abbr, desc;
};

// The records of the shipped variable table, as its lines give them.
std::vector<Record> table_records()
{
    std::vector<Record> records;
    std::istringstream in(zemtest::read_file(zemtest::data_path("variable.lup")));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string codes;
        Record r;
        if (!(words >> codes >> r.abbr)) continue;
        r.code = std::stoi(codes.substr(0, codes.find(',')));
        std::getline(words >> std::ws, r.desc);
        records.push_back(r);
    }
    return records;
}

std::string param_text(const Param &p)
{
    return std::to_string(std::get<0>(p)) + "/" + std::to_string(std::get<1>(p)) + "/" + std::to_string(std::get<2>(p));
}

} // namespace

// Every record of the variable table is read: its abbreviation finds its
// code, and its code its description (a table longer than the reader
// keeps would lose its last parameters' names).
TEST(ParamTables, EveryRecordOfTheVariableTableIsRead)
{
    use_tables(zemtest::enter_scratch_dir());
    const std::vector<Record> records = table_records();
    ASSERT_GE(records.size(), 1000u);
    std::set<std::string> seen;
    for (const Record &r : records) {
        std::string lower = r.abbr;
        for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!seen.insert(lower).second) continue;   // a later alias is not searched by name
        SCOPED_TRACE(std::to_string(r.code) + " " + r.abbr);
        EXPECT_EQ(VAR_search_var_num(r.abbr.c_str()), r.code);
        EXPECT_LE(r.desc.size(), 49u);
    }
    // the last record, the one a short read loses first
    char desc[VAR_TEXT_LEN];
    EXPECT_EQ(std::string(VAR_str(desc, records.back().code, nullptr)), records.back().desc);
}

// No two WMO parameters share a code, nor two local numbers of a centre;
// a centre's local number shares one only with the WMO parameter the
// table later gave the same quantity (NCEP's files write it by either
// number), named alike.  Every row's name is a record that selects
// its code and names it.
TEST(ParamTables, EveryParameterHasACodeOfItsOwn)
{
    use_tables(zemtest::enter_scratch_dir());
    const std::vector<Row> rows = table_rows();
    ASSERT_GE(rows.size(), 1052u);
    std::map<int, Param> wmo_of;                  // code -> the WMO parameter
    std::map<std::pair<int, int>, Param> local_of;   // centre, code -> its local number
    std::vector<std::pair<Row, int>> locals;
    for (const Row &r : rows) {
        const Param &p = r.param;
        const int code = GRIB_get_ver2_param(r.src, std::get<0>(p), std::get<1>(p), std::get<2>(p)).ind;
        SCOPED_TRACE(std::to_string(r.src) + " " + param_text(p) + " " + r.name + ": " + std::to_string(code));
        EXPECT_EQ(code, VAR_search_var_num(r.name.c_str()));
        char abbr[VAR_TEXT_LEN];
        EXPECT_NE(VAR_abbr(abbr, code)[0], '\0');
        if (r.src == 0) {
            const auto [at, fresh] = wmo_of.emplace(code, p);
            EXPECT_TRUE(fresh) << "code " << code << " is also " << param_text(at->second) << "'s";
        } else {
            const auto [at, fresh] = local_of.emplace(std::make_pair(r.src, code), p);
            EXPECT_TRUE(fresh) << "code " << code << " is also " << param_text(at->second) << "'s";
            locals.emplace_back(r, code);
        }
    }
    EXPECT_EQ(wmo_of.size(), 1052u);
    int shared = 0;
    for (const auto &[r, code] : locals) {
        const auto wmo = wmo_of.find(code);
        if (wmo == wmo_of.end()) continue;
        shared++;
        // the WMO row of the same name: one quantity
        const auto same = std::find_if(rows.begin(), rows.end(),
                                       [&](const Row &w) { return w.src == 0 && w.param == wmo->second; });
        ASSERT_NE(same, rows.end());
        EXPECT_EQ(same->name, r.name) << param_text(r.param) << " and " << param_text(wmo->second);
    }
    // categorical precipitation, storm motion, the radiation fluxes ...
    EXPECT_GE(shared, 20);
}

namespace {

const std::string definitions = "/usr/share/eccodes/definitions";

bool have_generator()
{
    return zemtest::have("python3") && fs::is_directory(definitions + "/grib2/tables/30");
}

// What a run of the script gives: its status and what it printed.
struct Ran {
    int status = -1;
    std::string said;
};

Ran make_tables(const std::string &from, const std::string &to, const std::string &defs)
{
    Ran r;
    int st = 0;
    r.said = zemtest::run("python3 " + zemtest::shell_word(zemtest::source_path("scripts/make_grib2_var.py")) + " " +
                              zemtest::shell_word(from) + " " + zemtest::shell_word(to) + " " +
                              zemtest::shell_word(defs) + " 2>&1",
                          &st);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The names of a folder's entries.
std::set<std::string> entries(const std::string &dir)
{
    std::set<std::string> out;
    for (const auto &e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// A definitions folder of the two things the script reads, each a link
// to ecCodes' own: its short names and its tables of version 30.
void link_definitions(const std::string &defs)
{
    fs::create_directories(defs + "/grib2/tables");
    fs::create_symlink(definitions + "/grib2/shortName.def", defs + "/grib2/shortName.def");
    fs::create_directory_symlink(definitions + "/grib2/tables/30", defs + "/grib2/tables/30");
}

} // namespace

// The script on a definitions folder or an output it cannot use: a
// message, status 1, and both tables as they were, with no file left
// beside them; on a whole folder it writes the shipped tables.
TEST(MakeGrib2Var, RefusesWhatItCannotUseAndWritesNothing)
{
    if (!have_generator()) GTEST_SKIP() << "python3 or ecCodes' definitions missing";
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string grib = zemtest::read_file(zemtest::data_path("grib2_var.lup"));
    const std::string vars = zemtest::read_file(zemtest::data_path("variable.lup"));
    const struct {
        const char *what;
        void (*spoil)(const std::string &defs, const std::string &out);
        const char *message;   // empty: made
    } cases[] = {
        {"whole", [](const std::string &, const std::string &) {}, ""},
        {"no tables of version 30",
         [](const std::string &defs, const std::string &) { fs::remove(defs + "/grib2/tables/30"); },
         "make_grib2_var: no WMO code tables of version 30: "},
        {"no table 4.2 among them",
         [](const std::string &defs, const std::string &) {
             fs::remove(defs + "/grib2/tables/30");
             fs::create_directory(defs + "/grib2/tables/30");
             fs::create_symlink(definitions + "/grib2/tables/30/4.4.table", defs + "/grib2/tables/30/4.4.table");
         },
         "make_grib2_var: no parameter in the WMO code table 4.2 in "},
        {"no short names",
         [](const std::string &defs, const std::string &) { fs::remove(defs + "/grib2/shortName.def"); },
         "make_grib2_var: cannot read ecCodes' shortName.def: "},
        {"short names of nothing",
         [](const std::string &defs, const std::string &) {
             fs::remove(defs + "/grib2/shortName.def");
             zemtest::write_file(defs + "/grib2/shortName.def", "# emptied\n");
         },
         "shortName.def names no parameter"},
        {"variable table not a file",
         [](const std::string &, const std::string &out) {
             fs::remove(out + "/variable.lup");
             fs::create_directory(out + "/variable.lup");
         },
         "variable.lup is not a file"},
        {"parameter table not a file",
         [](const std::string &, const std::string &out) {
             fs::remove(out + "/grib2_var.lup");
             fs::create_directory(out + "/grib2_var.lup");
         },
         "grib2_var.lup is not a file"},
        {"no output folder", [](const std::string &, const std::string &out) { fs::remove_all(out); },
         "make_grib2_var: cannot write the tables in "},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string defs = dir + "/defs" + std::to_string(n), out = dir + "/out" + std::to_string(n);
        n++;
        link_definitions(defs);
        fs::create_directory(out);
        zemtest::write_file(out + "/grib2_var.lup", "old parameter table\n");
        zemtest::write_file(out + "/variable.lup", "old variable table\n");
        c.spoil(defs, out);
        const std::set<std::string> before = fs::exists(out) ? entries(out) : std::set<std::string>{};
        const Ran r = make_tables(zemtest::data_path(""), out, defs);
        if (!*c.message) {
            EXPECT_EQ(r.status, 0) << r.said;
            EXPECT_EQ(r.said, "");
            EXPECT_TRUE(zemtest::read_file(out + "/grib2_var.lup") == grib);
            EXPECT_TRUE(zemtest::read_file(out + "/variable.lup") == vars);
            EXPECT_EQ(entries(out), before);
            continue;
        }
        EXPECT_EQ(r.status, 1) << r.said;
        EXPECT_NE(r.said.find(c.message), std::string::npos) << r.said;
        EXPECT_EQ(r.said.find("Traceback"), std::string::npos) << r.said;
        EXPECT_EQ(std::count(r.said.begin(), r.said.end(), '\n'), 1) << r.said;
        if (!fs::exists(out)) continue;
        EXPECT_EQ(entries(out), before);   // no temporary left beside them
        for (const char *table : {"grib2_var.lup", "variable.lup"}) {
            const std::string path = out + "/" + table;
            if (!fs::is_regular_file(path)) continue;
            EXPECT_EQ(zemtest::read_file(path),
                      std::string(table[0] == 'g' ? "old parameter table\n" : "old variable table\n"));
        }
    }
}

// Tables the script cannot read are refused the same way: the marker of
// the made rows missing, a record whose codes are no numbers, a table
// not there.
TEST(MakeGrib2Var, RefusesTablesItCannotRead)
{
    if (!have_generator()) GTEST_SKIP() << "python3 or ecCodes' definitions missing";
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string grib = zemtest::read_file(zemtest::data_path("grib2_var.lup"));
    const std::string vars = zemtest::read_file(zemtest::data_path("variable.lup"));
    const std::string marker = "# WMO code table 4.2, version ";
    const size_t made = grib.find(marker);
    ASSERT_NE(made, std::string::npos);
    const struct {
        const char *what;
        std::string grib, vars;
        const char *message;
    } cases[] = {
        {"no marker", grib.substr(0, made), vars, "grib2_var.lup: no line begins \"# WMO code table 4.2, version \""},
        {"codes not numbers", grib, "1:2 p Pressure\n" + vars, "variable.lup: not a record: 1:2 p Pressure"},
        {"row cut", "0 0 0 0 t\n" + grib, vars, "grib2_var.lup: not a row: 0 0 0 0 t"},
        {"no variable table", grib, "", "cannot read "},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string from = dir + "/from" + std::to_string(n), out = dir + "/out" + std::to_string(n);
        n++;
        fs::create_directory(from);
        fs::create_directory(out);
        zemtest::write_file(from + "/grib2_var.lup", c.grib);
        if (!c.vars.empty()) zemtest::write_file(from + "/variable.lup", c.vars);
        zemtest::write_file(out + "/grib2_var.lup", "old\n");
        zemtest::write_file(out + "/variable.lup", "old\n");
        const Ran r = make_tables(from, out, definitions);
        EXPECT_EQ(r.status, 1) << r.said;
        EXPECT_NE(r.said.find(c.message), std::string::npos) << r.said;
        EXPECT_EQ(r.said.find("Traceback"), std::string::npos) << r.said;
        EXPECT_EQ(entries(out), (std::set<std::string>{"grib2_var.lup", "variable.lup"}));
        EXPECT_EQ(zemtest::read_file(out + "/grib2_var.lup"), "old\n");
        EXPECT_EQ(zemtest::read_file(out + "/variable.lup"), "old\n");
    }
}
