// The point-data calculator through its test driver helper_rawmath on
// eta.grb's sea-level (A) and surface (B) pressures at 44 airports, each
// result checked against awk on the same files: combinations of two
// files, arithmetic with constants (a division by 0 gives "-", never inf
// or nan), extraction, series, the identifier list (station items and
// conditions), the missing-value replacement, refused commands, inputs
// that do not open and outputs that cannot be written whole.
#include "testutil.h"
#include "zem.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

const std::string HELPER = ZEM_BINARY_DIR "/helper_rawmath";

using Values = std::map<std::string, std::string>;

struct MathRun {
    int status = -1;
    std::string out, err;
};

// The fixtures A and B by their names relative to the scratch folder the
// driver runs in: names with folders, and with the '-' and blanks of the
// checkout's path when it has them.
std::string fixture_a, fixture_b;

// The words of a command or file list with A and B (alone, or before a
// field or format) turned into the fixtures' quoted names; the rest of
// the text as it is.
std::string named(const std::string &words)
{
    std::string out;
    for (size_t i = 0; i < words.size(); i++) {
        const char c = words[i];
        const bool starts = (c == 'A' || c == 'B') && (i == 0 || words[i - 1] == ' ');
        const char next = i + 1 < words.size() ? words[i + 1] : ' ';
        if (starts && (next == ' ' || next == ':' || next == '-'))
            out += zemtest::shell_word(c == 'A' ? fixture_a : fixture_b);
        else
            out += c;
    }
    return out;
}

// Runs the driver in the current directory; a '#' reaches it as it is,
// not as the shell's comment; prefix goes before the driver (a limit).
MathRun rawmath(const std::string &args, const std::string &prefix = "")
{
    MathRun r;
    int raw = -1;
    std::string words;
    for (char c : args) (c == '#' ? words += "\\#" : words += c);
    r.out = zemtest::run(prefix + "zemfile=" + zemtest::shell_word(zemtest::data_path("")) + " " +
                             zemtest::shell_word(HELPER) + " " + named(words) + " 2>err.txt",
                         &raw);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.err = zemtest::read_file("err.txt");
    return r;
}

// The records of a written file, identifier to value text (the header's
// three lines skipped).
Values records(const std::string &file)
{
    Values v;
    std::istringstream in(zemtest::read_file(file));
    std::string line;
    for (int n = 0; std::getline(in, line); n++) {
        if (n < 3) continue;
        std::istringstream w(line);
        std::string id, lat, lon, val;
        if (w >> id >> lat >> lon >> val) v[id] = val.substr(0, val.find(':'));
    }
    return v;
}

// What awk prints as "id value" lines.
Values awk(const std::string &prog, const std::string &files)
{
    Values v;
    std::istringstream in(zemtest::run("awk '" + prog + "' " + named(files)));
    std::string id, val;
    while (in >> id >> val) v[id] = val;
    return v;
}

// Numbers agree to 0.005; "-" only with "-".
void expect_same(const Values &got, const Values &want, const std::string &what)
{
    EXPECT_EQ(got.size(), want.size()) << what;
    for (const auto &[id, w] : want) {
        auto g = got.find(id);
        ASSERT_NE(g, got.end()) << what << " " << id;
        if (w == "-" || g->second == "-") {
            EXPECT_EQ(g->second, w) << what << " " << id;
            continue;
        }
        EXPECT_NEAR(std::stod(g->second), std::stod(w), 0.005) << what << " " << id;
    }
}

// awk's records of the station lines (identifier starting with K).
const std::string REC = "$1 ~ /^K/";

void enter()
{
    const std::string dir = zemtest::enter_scratch_dir();
    fixture_a = std::filesystem::relative(zemtest::fixture("calc/prmsl.raw"), dir).string();
    fixture_b = std::filesystem::relative(zemtest::fixture("calc/sp.raw"), dir).string();
}

bool ready() { return access(HELPER.c_str(), X_OK) == 0 && zemtest::have("awk"); }

}  // namespace

// Two files: arithmetic writes the stations in both only (A - B: KORD
// 21.04, KDEN 192.90, KDFW 17.28); the combinations keep A's stations and
// let B change those it also holds.
TEST(RawMath, TwoFiles)
{
    if (!ready()) GTEST_SKIP();
    enter();
    const std::string both = "NR==FNR && " + REC + " {a[$1]=$4; next} " + REC + " && ($1 in a)";
    const std::string keep = "NR==FNR && " + REC + " {a[$1]=$4; o[n++]=$1; next} " + REC + " && ($1 in a)";
    struct Case {
        const char *cmd;
        std::string prog;
    } cases[] = {
        {"A sub B = out", both + " {printf \"%s %.4f\\n\", $1, a[$1]-$4}"},
        {"A add B = out", both + " {printf \"%s %.4f\\n\", $1, a[$1]+$4}"},
        {"sum A B = out", keep + " {a[$1]+=$4} END {for (k in a) print k, a[k]}"},
        {"max A B = out", keep + " {if ($4>a[$1]) a[$1]=$4} END {for (k in a) print k, a[k]}"},
        {"min A B = out", keep + " {if ($4<a[$1]) a[$1]=$4} END {for (k in a) print k, a[k]}"},
        {"copy A B = out", keep + " {a[$1]=$4} END {for (k in a) print k, a[k]}"},
        {"merge A B = out", keep + " {a[$1]=$4} END {for (k in a) print k, a[k]}"},
    };
    for (const Case &c : cases) {
        std::filesystem::remove("out");
        MathRun r = rawmath(c.cmd);
        EXPECT_EQ(r.status, 0) << c.cmd << "\n" << r.err;
        expect_same(records("out"), awk(c.prog, "A B"), c.cmd);
    }
    MathRun r = rawmath("A sub B = out");
    Values v = records("out");
    EXPECT_NEAR(std::stod(v["KORD"]), 21.04, 0.005);
    EXPECT_NEAR(std::stod(v["KDEN"]), 192.90, 0.005);
    EXPECT_NEAR(std::stod(v["KDFW"]), 17.28, 0.005);
    for (const char *only : {"KLAS", "KRNO", "KBGR", "KALB"}) EXPECT_EQ(v.count(only), 0u) << only;
}

// A file and a constant, either side; "ge" and "le" make values beyond
// the constant "-", a division or remainder by 0 makes every value "-".
TEST(RawMath, Constants)
{
    if (!ready()) GTEST_SKIP();
    enter();
    struct Case {
        const char *cmd, *prog;
    } cases[] = {
        {"A sub #1000 = out", "{printf \"%s %.4f\\n\", $1, $4-1000}"},
        {"#1000 sub A = out", "{printf \"%s %.4f\\n\", $1, 1000-$4}"},
        {"A mul #0.5 = out", "{printf \"%s %.4f\\n\", $1, $4*0.5}"},
        {"A div #4 = out", "{printf \"%s %.4f\\n\", $1, $4/4}"},
        {"#4000 div A = out", "{printf \"%s %.4f\\n\", $1, 4000/$4}"},
        {"A mod #7 = out", "{printf \"%s %.4f\\n\", $1, $4%7}"},
        {"A ge #1010 = out", "{print $1, ($4>1010 ? \"-\" : $4)}"},
        {"A le #1010 = out", "{print $1, ($4<1010 ? \"-\" : $4)}"},
        {"A div #0 = out", "{print $1, \"-\"}"},
        {"A mod #0 = out", "{print $1, \"-\"}"},
    };
    for (const Case &c : cases) {
        std::filesystem::remove("out");
        MathRun r = rawmath(c.cmd);
        EXPECT_EQ(r.status, 0) << c.cmd << "\n" << r.err;
        expect_same(records("out"), awk(REC + " " + c.prog, "A"), c.cmd);
        std::string text = zemtest::read_file("out");
        EXPECT_EQ(text.find("inf"), std::string::npos) << c.cmd;
        EXPECT_EQ(text.find("nan"), std::string::npos) << c.cmd;
    }
    rawmath("A sub #1000 = out");
    EXPECT_NEAR(std::stod(records("out")["KORD"]), 9.94, 0.005);
    rawmath("#1000 sub A = out");
    EXPECT_NEAR(std::stod(records("out")["KORD"]), -9.94, 0.005);
    rawmath("A ge #1010 = out");
    EXPECT_EQ(records("out")["KDEN"], "-");
    // the header words after the output name
    rawmath("A sub #1000 = out Departure '1200Z 10 DEC 04'");
    std::string text = zemtest::read_file("out");
    EXPECT_EQ(text.substr(0, text.find("\nK")), "ZEMRAW\n1200Z 10 DEC 04\nDeparture");
}

// Extraction by field name keeps the field's format unless "noattr";
// a series labels each file's values by its format part, else its
// position; the identifier list keeps only the stations named.
TEST(RawMath, ExtractSeriesAndIdentifiers)
{
    if (!ready()) GTEST_SKIP();
    enter();
    // a field format to extract
    std::string a = zemtest::read_file(fixture_a);
    a.replace(a.find("(hPa):"), 6, "(hPa):%.1f");
    zemtest::write_file("F.raw", a);
    MathRun r = rawmath("ext F.raw-prmsl = out");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string text = zemtest::read_file("out");
    // description and field information, cut to the header's 49 characters
    EXPECT_NE(text.find("\nEta 24 h mean sea-level pressure-Pressure reduced\n"), std::string::npos) << text;
    EXPECT_NE(text.find("KORD  41.98  -87.92 1009.940002:%.1f"), std::string::npos) << text;
    expect_same(records("out"), awk(REC + " {print $1, $4}", "A"), "ext");
    r = rawmath("-pa noattr ext F.raw-prmsl = out");
    EXPECT_EQ(zemtest::read_file("out").find(":%.1f"), std::string::npos);

    r = rawmath("series A:P B = out");
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream in(zemtest::read_file("out"));
    std::string line;
    int p = 0, two = 0;
    while (std::getline(in, line)) {
        p += line.rfind("P ", 0) == 0;
        two += line.rfind("2 ", 0) == 0;
    }
    EXPECT_EQ(p, 42);
    EXPECT_EQ(two, 42);

    r = rawmath("-id KORD,KDEN A sub B = out");
    Values v = records("out");
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v.count("KORD") + v.count("KDEN"), 2u);
}

// The identifier list read as the station database reads it: a station
// item by its identifier (its extra part moves nothing here), a condition
// on the database's record of each station with the file's own position;
// a station the database lacks meets position conditions only.  The
// Texan airports of A are KDFW, KIAH (priority 5) and KELP; within 500 km
// of O'Hare by the files' positions lie KORD, KSTL, KDTW, KDSM, KIND and
// KCVG (KCLE at 508 km does not), by the great circle:
//   awk -v la=41.98 -v lo=-87.92 'function r(d){return d*3.14159265358979/180}
//     NR>6 {a=sin(r($2-la)/2)^2+cos(r(la))*cos(r($2))*sin(r($3-lo)/2)^2;
//      d=2*6371.3*atan2(sqrt(a),sqrt(1-a)); if (d<=600) print $1, d}' tests/fixtures/calc/prmsl.raw
TEST(RawMath, IdentifierConditionsAndStations)
{
    if (!ready()) GTEST_SKIP();
    enter();
    const std::string head = "ZEMRAW\n1200Z  9 DEC 04\nsmall\n";
    zemtest::write_file("X", head + "K 40 -90 1\nN 41 -91 7\n");
    zemtest::write_file("Y", head + "K 40 -90 2\nM 42 -92 5\n");
    using Ids = std::set<std::string>;
    struct Case {
        const char *cmd;
        Ids want;
    } cases[] = {
        {"-id ST=TX A sub B = out", {"KDFW", "KIAH", "KELP"}},
        {"-id 'st=tx:p<3' A sub B = out", {"KDFW", "KELP"}},
        {"-id 'RA<41.98:-87.92:500' A sub B = out", {"KORD", "KSTL", "KDTW", "KDSM", "KIND", "KCVG"}},
        {"-id KATL:33.0:-84.0:Moved_here A sub B = out", {"KATL"}},
        {"-id 'ST=CA,katl:33.0:-84.0:Moved_here' A add #1 = out", {"KLAX", "KSFO", "KATL"}},
        {"-id 'Lat>40.5' sum X Y = out", {"N"}},
        {"-id 'ST=IL,Lat>40.5' -pa miss=0 sum X Y = out", {"N", "M"}},
        {"-id ST=IL sum X Y = out", {}},
    };
    for (const Case &c : cases) {
        std::filesystem::remove("out");
        MathRun r = rawmath(c.cmd);
        EXPECT_EQ(r.status, 0) << c.cmd << "\n" << r.err;
        Ids got;
        for (const auto &[id, value] : records("out")) got.insert(id);
        EXPECT_EQ(got, c.want) << c.cmd;
    }
}

// An output that cannot be written whole, under a file size limit or on
// a full device, fails each kind of command with status 12 and a message
// naming the file and the reason; no part of it is left, and an earlier
// file of that name stays byte for byte.  The input is eta_gh500.raw
// (2855 stations, 100 KB) against a limit of 8 KiB.
TEST(RawMath, OutputNotWrittenWhole)
{
    if (!ready()) GTEST_SKIP();
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string gh =
        zemtest::shell_word(std::filesystem::relative(zemtest::fixture("pointdata/eta_gh500.raw"), dir).string());
    const std::string limit = "ulimit -f 8; ";
    const char *const earlier = "ZEMRAW\nearlier\n";
    struct Case {
        std::string cmd, prefix, out, reason;
    } cases[] = {
        {"sum G G = ", limit, "new.raw", "File too large"},
        {"G add #1 = ", limit, "new.raw", "File too large"},
        {"ext G = ", limit, "kept.raw", "File too large"},
        {"series G G = ", limit, "kept.raw", "File too large"},
        {"G sub #1 = ", "", "/dev/full", "No space left on device"},
    };
    for (const Case &c : cases) {
        zemtest::write_file("kept.raw", earlier);
        std::string cmd = c.cmd;
        for (size_t at; (at = cmd.find('G')) != std::string::npos;) cmd.replace(at, 1, gh);
        MathRun r = rawmath(cmd + c.out, c.prefix);
        EXPECT_EQ(r.status, 12) << cmd << c.out << "\n" << r.err;
        EXPECT_NE(r.err.find(c.out + ": " + c.reason), std::string::npos) << cmd << c.out << "\n" << r.err;
        EXPECT_EQ(zemtest::read_file("kept.raw"), earlier) << cmd << c.out;
        std::set<std::string> left;
        for (const auto &e : std::filesystem::directory_iterator(dir)) left.insert(e.path().filename().string());
        EXPECT_EQ(left, (std::set<std::string>{"err.txt", "kept.raw"})) << cmd << c.out;
    }
}

// The replacement of missing values: stations of one file only start
// from it, values equal to it are left out unless "outmiss".
TEST(RawMath, MissingValueReplacement)
{
    if (!ready()) GTEST_SKIP();
    enter();
    rawmath("-pa miss=0 sum A B = out");
    Values v = records("out");
    EXPECT_EQ(v.size(), 44u);
    EXPECT_NEAR(std::stod(v["KLAS"]), std::stod(awk("$1==\"KLAS\" {print $1, $4}", "B")["KLAS"]), 0.005);
    rawmath("-pa miss=0 A sub A = out");
    EXPECT_TRUE(records("out").empty());
    rawmath("-pa miss=0,outmiss A sub A = out");
    v = records("out");
    EXPECT_EQ(v.size(), 42u);
    EXPECT_EQ(std::stod(v["KORD"]), 0);
}

// Three small files: K holds 1, 2 and 3 and sums to 6; a station's later
// records in one file count not; M, only in the second file, is written
// only when a replacement is set, starting from it, and N's missing value
// in the third file becomes the replacement.  Each file has several
// record lines, read one after another.
TEST(RawMath, SumOfThreeFiles)
{
    if (!ready()) GTEST_SKIP();
    enter();
    const std::string head = "ZEMRAW\n1200Z  9 DEC 04\nsmall\n";
    zemtest::write_file("X", head + "K 40 -90 1\nK 40 -90 100\nN 41 -91 7\n");
    zemtest::write_file("Y", head + "K 40 -90 2\nM 42 -92 5\nK 40 -90 50\n");
    zemtest::write_file("Z", head + "N 41 -91 -\nK 40 -90 3\n");
    struct Case {
        const char *cmd;
        Values want;
    } cases[] = {
        {"sum X Y Z = out", {{"K", "6"}, {"N", "7"}}},
        {"-pa miss=0 sum X Y Z = out", {{"K", "6"}, {"N", "7"}, {"M", "5"}}},
        {"-pa miss=10 sum X Y Z = out", {{"K", "6"}, {"N", "17"}, {"M", "15"}}},
        {"max X Y Z = out", {{"K", "3"}, {"N", "7"}}},
        {"min Z Y X = out", {{"K", "1"}}},
        {"X div Y = out", {{"K", "0.5"}}},
    };
    for (const Case &c : cases) {
        std::filesystem::remove("out");
        MathRun r = rawmath(c.cmd);
        EXPECT_EQ(r.status, 0) << c.cmd << "\n" << r.err;
        expect_same(records("out"), c.want, c.cmd);
    }
    // a division by 0 between two files leaves the station out of the table
    zemtest::write_file("Y", head + "K 40 -90 0\nN 41 -91 2\n");
    rawmath("X div Y = out");
    expect_same(records("out"), {{"N", "3.5"}}, "X div Y by 0");
    // and a constant divided by a 0 value, or its remainder, is "-"
    rawmath("#7 div Y = out");
    expect_same(records("out"), {{"K", "-"}, {"N", "3.5"}}, "#7 div Y");
    rawmath("#7 mod Y = out");
    expect_same(records("out"), {{"K", "-"}, {"N", "1"}}, "#7 mod Y");
}

// An input found damaged ("817.47" garbled to "81x.47" in B's KDEN line)
// fails every command that reads it, wherever it stands: the line is
// named, no output is written from it (an earlier file of the output's
// name stays as it was), and the run ends with the damaged-input status,
// also when a replacement of missing values would have taken the garbled
// value as 0.
TEST(RawMath, DamagedInputWritesNothing)
{
    if (!ready()) GTEST_SKIP();
    enter();
    std::string bad = zemtest::read_file(fixture_b);
    bad.replace(bad.find("817.47"), 6, "81x.47");
    zemtest::write_file("D", bad);
    for (const char *cmd : {"-pa miss=0,outmiss D sub A = out", "D sub A = out", "A sub D = out", "sum D A = out",
                            "-pa miss=0 sum A D = out", "max A A D = out", "D add #1 = out", "#1 sub D = out",
                            "ext D = out", "series A D = out"}) {
        zemtest::write_file("out", "earlier\n");
        MathRun r = rawmath(cmd);
        EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << cmd << "\n" << r.err;
        EXPECT_NE(r.err.find("RAW_read: D: line 8: Not a number: \"81x.47\"\n"), std::string::npos) << cmd << "\n" << r.err;
        EXPECT_EQ(zemtest::read_file("out"), "earlier\n") << cmd;
    }
}

// An input without its header (0 bytes, or A behind an empty line, where
// its records would end before the first) once gave an output of no
// station and status 0: every station silently gone.  It is named, and
// nothing is written from it.  A header alone is a file of no station,
// and its command writes a file of none, as before.
TEST(RawMath, InputWithoutAHeaderWritesNothing)
{
    if (!ready()) GTEST_SKIP();
    enter();
    const std::string a = zemtest::read_file(fixture_a);
    const std::string header = a.substr(0, a.find("$\n") + 2);
    const struct {
        const char *what;
        std::string text;
        const char *named;   // after "RAW_read: X: ", null for none
    } rows[] = {
        {"0 bytes", "", "No header: the file is empty"},
        {"an empty first line", "\n" + a, "line 1: No header: the file begins with a blank line"},
        {"several empty lines", "\n\n\n" + a, "line 1: No header: the file begins with a blank line"},
        {"the header alone", header, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        zemtest::write_file("X", row.text);
        for (const char *cmd : {"X sub #1000 = out", "A sub X = out", "sum X A = out", "ext X = out"}) {
            zemtest::write_file("out", "earlier\n");
            const MathRun r = rawmath(cmd);
            if (!row.named) {
                EXPECT_EQ(r.status, 0) << cmd << "\n" << r.err;
                EXPECT_EQ(r.err, "") << cmd;
                EXPECT_NE(zemtest::read_file("out"), "earlier\n") << cmd;
                EXPECT_TRUE(records("out").empty()) << cmd;
                continue;
            }
            EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << cmd << "\n" << r.err;
            EXPECT_NE(r.err.find(zemtest::cat("RAW_read: X: ", row.named, "\n")), std::string::npos)
                << cmd << "\n" << r.err;
            EXPECT_EQ(zemtest::read_file("out"), "earlier\n") << cmd;
        }
    }
}

// Each kind of damage in B's lines (KBNA's surface pressure 988.45 and
// KDTW's 981.67, KPHX's line) fails the command that reads B: the line
// is named with the file and what is wrong, nothing is written (an
// earlier file of the output's name stays as it was), and the run ends
// with the damaged-input status.  A decimal comma and a letter O for a
// zero are refused as well: the calculator computes with one number per
// value, where they once gave 988 (A - B 22.82 for 22.37) or dropped the
// station.  B whole gives KBNA's 22.37.
TEST(RawMath, EveryKindOfDamageWritesNothing)
{
    if (!ready()) GTEST_SKIP();
    enter();
    const std::string whole = zemtest::read_file(fixture_b);
    const struct {
        const char *what, *from;
        std::string to, named;   // the change; after "RAW_read: D: "
    } rows[] = {
        {"a NUL byte in a number", "988.45", std::string("988\0" "45", 6), "line 23: NUL byte in the line"},
        {"a blank inside a number", "988.45", "988 .45", "line 23: Line of 5 fields, not 4"},
        {"a decimal comma", "988.45", "988,45", "line 23: Not a number: \"988,45\""},
        {"a letter inside a number", "988.45", "98l.45", "line 23: Not a number: \"98l.45\""},
        {"a letter O for a zero", "981.67", "O81.67", "line 24: Not a number: \"O81.67\""},
        {"a line cut before its value", "-112.05 982.80", "-112.05", "line 14: Line of 3 fields, not 4"},
        {"a field more", "988.45", "988.45 7", "line 23: Line of 5 fields, not 4"},
        {"a very long line", "988.45", "988.45" + std::string(400, ' '), "line 23: Line longer than 399 characters"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        std::string bad = whole;
        ASSERT_NE(bad.find(row.from), std::string::npos);
        zemtest::write_file("D", bad.replace(bad.find(row.from), std::strlen(row.from), row.to));
        zemtest::write_file("out", "earlier\n");
        MathRun r = rawmath("A sub D = out");
        EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED) << r.err;
        EXPECT_NE(r.err.find("RAW_read: D: " + row.named + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(zemtest::read_file("out"), "earlier\n");
    }
    MathRun r = rawmath("A sub B = out");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NEAR(std::stod(records("out")["KBNA"]), 22.37, 0.005);
}

// Refused commands end with status 1 and their message.
TEST(RawMath, Refusals)
{
    if (!ready()) GTEST_SKIP();
    enter();
    for (const char *cmd : {"A pow B = out", "A sub B =", "ext A", "ext A =", "sum", "sum A B =", "series A =",
                            "series = out", "A sub", "A sub #x = out", "A sub #1e40 = out"}) {
        MathRun r = rawmath(cmd);
        EXPECT_EQ(r.status, 1) << cmd;
        EXPECT_NE(r.err.find("RAW_math_command: Invalid operation"), std::string::npos) << cmd << "\n" << r.err;
    }
}

// Inputs that do not open end with status 1 and their message; outputs
// go where they are named, and a name too long to hold is refused.
TEST(RawMath, MissingInputsAndOutputNames)
{
    if (!ready()) GTEST_SKIP();
    enter();
    // an input that does not open ("exit" is a file name here, not the
    // end of the program with status 0, with a date suffix too)
    struct Missing {
        const char *cmd, *file;
    } missing[] = {
        {"A sub nosuch = out", "nosuch"},   {"nosuch sub A = out", "nosuch"}, {"sum A B nosuch = out", "nosuch"},
        {"ext nosuch-prmsl = out", "nosuch"}, {"series A nosuch = out", "nosuch"}, {"#1 sub nosuch = out", "nosuch"},
        {"A sub exit = out", "exit"}, {"copy exit#", "exit"}, {"copy EXIT#2024 = out", "EXIT"},
        {"A sub exit#2024031512 = out", "exit"},
    };
    for (const Missing &m : missing) {
        MathRun r = rawmath(m.cmd);
        EXPECT_EQ(r.status, 1) << m.cmd;
        EXPECT_NE(r.err.find(std::string("RAW_file_open: Unable to open file:") + m.file + "\n"), std::string::npos)
            << m.cmd << "\n" << r.err;
    }
    // a file named exit, dated by its suffix, is written and read
    MathRun r = rawmath("copy A = plain");
    ASSERT_EQ(r.status, 0) << r.err;
    const Values plain = records("plain");
    r = rawmath("copy A = exit#2025");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(records("exit"), plain);
    r = rawmath("A sub exit#2024 = out");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(records("out").size(), plain.size());
    // an output in a folder of its own is written there, under its name
    r = rawmath("A sub B = sub/dir/out");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(records("sub/dir/out").size(), 40u);
    // a name too long to hold is not cut to another one
    r = rawmath("A sub B = " + std::string(300, 'x'));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("RAW_file_open: Unable to open file:xxx"), std::string::npos) << r.err;
}

// A station's whole 29-character identifier is its key.
TEST(RawMath, LongIdentifiers)
{
    if (!ready()) GTEST_SKIP();
    enter();
    zemtest::write_file("L", "ZEMRAW\n1200Z  9 DEC 04\nlong\nABCDEFGHIJKLMNOPQRSTUVWXYZ012 10 -90 1\n"
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZ013 11 -91 2\n");
    MathRun r = rawmath("sum L L = out");
    EXPECT_EQ(r.status, 0) << r.err;
    Values v = records("out");
    EXPECT_EQ(v["ABCDEFGHIJKLMNOPQRSTUVWXYZ012"], "2.000000");
    EXPECT_EQ(v["ABCDEFGHIJKLMNOPQRSTUVWXYZ013"], "4.000000");
}
