// Configuration at start-up: the sources of RES_init, their precedence,
// the option syntax of the command line and the loop-window entries.
// Tests run in a scrubbed environment and a scratch directory, since "."
// is on the defaults path; each configuration of a table runs in a child
// process of its own, as RES_init runs once per program.
#include <gtest/gtest.h>
#include "loop_window_server.h"
#include "testutil.h"
#include "zemresrc.h"
#include "core_int.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Runs RES_init for dravik with these words after the program name.  The
// words live as long as the process, as a program's argv does.
void init_dravik(const std::vector<std::string> &args)
{
    static std::vector<std::string> words;
    static std::vector<char *> argv;
    words.assign(1, "dravik");
    words.insert(words.end(), args.begin(), args.end());
    argv.clear();
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    RES_init(static_cast<int>(words.size()), argv.data(), RES_dravik_keyed, RES_dravik_positional);
}

// What a check key reads after the configuration: "#N" the flag slot N,
// "@mess" the message mask in hex, any other key the resource's text
// ("(null)" when it is not stored).
std::string probe(const std::string &key)
{
    if (key[0] == '#') return std::to_string(FLAG_get(std::atoi(key.c_str() + 1)));
    if (key.rfind("@origin:", 0) == 0) return RES_origin(key.c_str() + 8);
    // "%int:name", "%float:name": the resource converted into a variable
    // that held 7 (a refused value leaves it)
    if (key.rfind("%int:", 0) == 0) {
        int v = 7;
        RES_getval(key.c_str() + 5, &v, CV_int);
        return std::to_string(v);
    }
    if (key.rfind("%float:", 0) == 0) {
        float v = 7;
        RES_getval(key.c_str() + 7, &v, CV_float);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    if (key == "@hour") {
        Date d{};
        FILE_get_time(&d);
        return std::to_string(d.hour) + ":" + std::to_string(d.min);
    }
    if (key == "@lines") return std::to_string(MESS_get_max_lines());
    if (key == "@status") return std::to_string(ZEM_get_status());
    if (key == "@mess") {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(MESS_get()));
        return buf;
    }
    const char *text = RES_get(key.c_str());
    return text ? text : "(null)";
}

// Configures dravik in a child process with the given variables and
// words, and returns what the keys read there.
Pairs configure(const Pairs &env, const std::vector<std::string> &args, const std::vector<std::string> &keys)
{
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        for (const auto &[name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        init_dravik(args);
        std::string out;
        for (const std::string &key : keys) out += probe(key) + '\0';
        if (write(fds[1], out.data(), out.size()) < 0) _exit(2);
        std::fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    waitpid(pid, nullptr, 0);

    Pairs got;
    size_t start = 0;
    for (const std::string &key : keys) {
        size_t end = out.find('\0', start);
        if (end == std::string::npos) break;
        got.emplace_back(key, out.substr(start, end - start));
        start = end + 1;
    }
    return got;
}

std::vector<std::string> keys_of(const Pairs &checks)
{
    std::vector<std::string> keys;
    for (const auto &check : checks) keys.push_back(check.first);
    return keys;
}

std::string describe(const std::vector<std::string> &args)
{
    std::string text;
    for (const std::string &a : args) text += "[" + a + "]";
    return text;
}

class Config : public testing::Test {
protected:
    void SetUp() override
    {
        zemtest::scrub_environment();
        dir = zemtest::enter_scratch_dir();
        ASSERT_FALSE(dir.empty());
    }
    std::string dir;
};

} // namespace

TEST_F(Config, OptionSyntax)
{
    struct Case {
        std::vector<std::string> args;
        Pairs checks;
    } cases[] = {
        {{"-co", "x"},             {{"con_path", "x"}}},
        {{"--time", "12"},         {{"time", "12"}}},
        {{"--", "-ft", "12"},      {{"time", "12"}, {"filename", "(null)"}}},
        {{"-h", "f.grb"},          {{"#20", "1"}, {"help", ""}, {"filename", "f.grb"}}},
        {{"a.grb", "b.grb"},       {{"filename", "a.grb\nb.grb"}}},
        {{"-ft", "-6"},            {{"time", "-6"}}},
        {{"-zz=5"},                {{"zz", "5"}}},
        {{"-zz"},                  {{"zz", ""}}},
        {{"-ba", "no"},            {{"#19", "1"}, {"batch", ""}, {"filename", "no"}, {"@mess", "ff"}}},
        {{"-me", "out1"},          {{"message", "out1"}, {"filename", "(null)"}}},
        {{"-5"},                   {{"filename", "-5"}}},
        {{"-", "x"},               {{"filename", "-\nx"}}},
        {{"-GP", "/g"},            {{"grid_path", "/g"}}},
        {{"-Grid_Path=/g"},        {{"grid_path", "/g"}}},
        {{"-t", "9"},              {{"text_path", "9"}, {"time", "(null)"}}},
        {{"-ft=12=3"},             {{"time", "12=3"}}},
        {{"-ic", "yes"},           {{"icon", ""}, {"filename", "yes"}}},
        {{"-na", "skew", "-ft", "3"}, {{"name", "skew"}, {"time", "3"}, {"filename", "(null)"}}},
        {{"-NA", "skew"},          {{"name", "(null)"}, {"NA", "(null)"}, {"filename", "(null)"}}},
        {{"--df=x.def", "-ft", "1"}, {{"default", "(null)"}, {"df", "(null)"}, {"time", "1"}}},
        {{"-pl", "skewt", "-pf", "app", "-dr", "map"}, {{"#11", "62"}, {"#15", "2"}}},
        {{},                       {{"#2", "-9999"}, {"#19", "-9999"}, {"@mess", "fffff"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(configure({}, c.args, keys_of(c.checks)), c.checks) << describe(c.args);
}

TEST_F(Config, LaterSourcesOverrideEarlierOnes)
{
    zemtest::write_file(".zemdef", "dravik.time 06\n*path /p\n");
    zemtest::write_file("other.def", "dravik.time 02\n");
    zemtest::write_file("third.def", "dravik.time 03\n");
    struct Case {
        Pairs env;
        std::vector<std::string> args;
        const char *time;
    } cases[] = {
        {{{"zemtime", "12"}},                              {"-ft", "18"},           "18"},
        {{{"zemtime", "12"}},                              {},                      "12"},
        {{},                                               {},                      "06"},
        {{{"zemdravik.time", "07"}, {"zemtime", "12"}},    {},                      "07"},
        {{{"zemtime", "12"}, {"zemdravik.time", "07"}},    {"--ft", "19"},          "19"},
        {{{"zemdefault", "third.def"}},                    {},                      "03"},
        {{{"zemdefault", "third.def"}},                    {"-df", "other.def"},    "02"},
        {{{"zemdefault", "third.def"}},                    {"-default=other.def"},  "02"},
        {{{"zemdefault", ""}},                             {},                      "06"},
        {{},                                               {"-df", "nothere:."},    "06"},
        {{},                                               {"-df", "/nonexistent"}, "(null)"},
    };
    for (const Case &c : cases) {
        Pairs got = configure(c.env, c.args, {"time"});
        EXPECT_EQ(got, (Pairs{{"time", c.time}})) << describe(c.args) << " env " << c.env.size();
    }
}

// A refused value is named with where it came from: each source stores
// its values with their origin, the later source's origin with its value.
TEST_F(Config, ValuesKeepTheirOrigin)
{
    zemtest::write_file("zem.cfg", "# times\n\ndravik.time 06\ndravik.identifier 40,-90\ndravik.plot_param tline=5\n");
    struct Case {
        Pairs env;
        std::vector<std::string> args;
        Pairs checks;
    } cases[] = {
        {{}, {}, {{"@origin:time", "./zem.cfg line 3"}, {"@origin:identifier", "./zem.cfg line 4"},
                  {"@origin:plot_param", "./zem.cfg line 5"}, {"@origin:device", ""}}},
        {{{"zemtime", "12"}}, {}, {{"@origin:time", "environment variable zemtime"}}},
        {{{"zemtime", "12"}}, {"-ft", "18", "-pd", "x"}, {{"@origin:time", "the command line"},
                                                          {"@origin:plot_domain", "the command line"},
                                                          {"@origin:identifier", "./zem.cfg line 4"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(configure(c.env, c.args, keys_of(c.checks)), c.checks) << describe(c.args);
}

TEST_F(Config, WildcardLineSetsEveryPathResource)
{
    zemtest::write_file(".zemdef", "*path /p\n");
    Pairs checks;
    for (const char *name : {"file_path", "data_path", "con_path", "grid_path", "raw_path", "image_path",
                             "watch_path", "text_path", "model_path", "sat_path"})
        checks.emplace_back(name, "/p");
    checks.emplace_back("time", "(null)");
    checks.emplace_back("path", "(null)");
    EXPECT_EQ(configure({}, {}, keys_of(checks)), checks);
}

TEST_F(Config, DefaultsFileLines)
{
    struct Case {
        const char *file;
        Pairs env;
        std::vector<std::string> args;
        Pairs checks;
    } cases[] = {
        // Lines naming no row: free resources of this program only.
        {"dravik.foo 3\nother.bar 1\nbare 2\n", {}, {}, {{"foo", "3"}, {"bar", "(null)"}, {"bare", "(null)"}}},
        // Positional words replace what the file held.
        {"dravik.filename old.grb\n", {}, {"a", "b"}, {{"filename", "a\nb"}}},
        {"dravik.filename old.grb\n", {}, {}, {{"filename", "old.grb"}}},
        // A program title takes the program name's place.
        {"skew.time 09\ndravik.time 01\n", {}, {"-na", "skew"}, {{"time", "09"}}},
        {"dravik.skew.time 08\n", {}, {"-na=+skew"}, {{"time", "08"}}},
        // Tags from the path select branches.
        {"IF a\ndravik.time 1\nELIF b\ndravik.time 2\nELSE\ndravik.time 3\nEND\n",
         {{"zemdefault", "+b:."}}, {}, {{"time", "2"}}},
        {"IF a\ndravik.time 1\nELIF b\ndravik.time 2\nELSE\ndravik.time 3\nEND\n",
         {{"zemdefault", "+a:+b:."}}, {}, {{"time", "1"}}},
        {"IF a\ndravik.time 1\nELIF b\ndravik.time 2\nELSE\ndravik.time 3\nEND\n",
         {}, {}, {{"time", "3"}}},
        // State kinds are converted once everything is read.
        {"dravik.batch yes\ndravik.plot_type hodo\n", {}, {}, {{"#19", "1"}, {"#11", "69"}}},
        {"dravik.message none\n", {{"zembatch", "1"}}, {}, {{"#19", "1"}, {"@mess", "0"}}},
    };
    for (const Case &c : cases) {
        zemtest::write_file(".zemdef", c.file);
        EXPECT_EQ(configure(c.env, c.args, keys_of(c.checks)), c.checks) << c.file;
    }
}

// An option that matches no row and a plot type that is no plot-type word
// are still taken (a resource of that name; the flag left as it was), and
// named on standard error once the message setting is in force; every
// plot-type word and every abbreviation, name or name beginning of a row
// passes without a word.
TEST_F(Config, MistypedOptionsAndPlotTypesAreNamed)
{
    struct Case {
        Pairs env;
        std::vector<std::string> args;
        Pairs checks;
        const char *warning;   // "" for none
    } cases[] = {
        {{}, {"-idd", "KORD"}, {{"idd", "KORD"}, {"identifier", "(null)"}},
         "Unknown option -idd: kept as the resource \"idd\"\n"},
        {{}, {"--zz=5", "-ft", "6"}, {{"zz", "5"}, {"time", "6"}}, "Unknown option --zz: kept as the resource \"zz\"\n"},
        {{}, {"-pl", "emagram"}, {{"plot_type", "emagram"}, {"#11", "-9999"}},
         "Unknown plot type: emagram (the command line), the default is used\n"},
        {{}, {"-pl", "xyz"}, {{"#11", "-9999"}}, "Unknown plot type: xyz (the command line), the default is used\n"},
        {{{"zemplot", "skew"}}, {}, {{"#11", "-9999"}},
         "Unknown plot type: skew (environment variable zemplot), the default is used\n"},
        // batch mode shows warnings; a message setting without them hides these
        {{}, {"-ba", "-pl", "xyz"}, {{"#19", "1"}}, "Unknown plot type: xyz (the command line), the default is used\n"},
        {{}, {"-pl", "xyz", "-idd", "K", "-me", "error"}, {{"#11", "-9999"}, {"idd", "K"}}, ""},
        {{}, {"-id", "KORD", "-ide", "KATL", "-Identifier", "KBOS", "-pl", "EMA"}, {{"identifier", "KBOS"}, {"#11", "63"}},
         ""},
        {{}, {"-pl"}, {{"plot_type", ""}, {"#11", "-9999"}}, ""},
    };
    for (const Case &c : cases) {
        CaptureStderr();
        Pairs got = configure(c.env, c.args, keys_of(c.checks));
        std::string err = GetCapturedStderr();
        EXPECT_EQ(got, c.checks) << describe(c.args);
        EXPECT_EQ(err, c.warning) << describe(c.args);
    }
    for (const char *word : {"raw", "none", "value", "gvalue", "cf", "lcf", "ln", "dln", "ndln", "vect", "barb",
                             "strm", "stream", "an", "number", "pm", "skewt", "ema", "teph", "rteph", "stuve",
                             "hodo"}) {
        CaptureStderr();
        configure({}, {"-pl", word}, {});
        EXPECT_EQ(GetCapturedStderr(), "") << word;
    }
}

// A number of the configuration is wholly one: the whole word, finite,
// one the setting holds.  Any other word (a letter for a digit, a decimal
// comma, a blank inside, trailing characters, a doubled point, "nan",
// "1e999") is refused, named with the resource and where its value came
// from (the command line, the defaults file and its line, the variable),
// and the run ends with the damaged-input status; the setting keeps what
// it held.  The forms each setting allows read with no word.  A defaults
// line ended by CR LF is the line: its value does not hold the CR.
TEST_F(Config, NumbersAreWholeAndRefusalsNameTheirOrigin)
{
    const struct {
        const char *where;        // "cmd", "cfg" (zem.cfg line 2) or an environment variable
        const char *resource;     // as the defaults file names it
        const char *option;
        const char *value;
        const char *key;          // probe of the converted value
        const char *read;         // what it reads
        const char *named;        // the warning after "func: resource: ", or null for none
    } cases[] = {
        {"cmd", "plot_scale", "-sc", "1.5", "%float:plot_scale", "1.5", nullptr},
        {"cmd", "plot_scale", "-sc", "+2e-1", "%float:plot_scale", "0.2", nullptr},
        {"cmd", "plot_scale", "-sc", "1O", "%float:plot_scale", "7", "Not a number: \"1O\" (the command line)"},
        {"cmd", "plot_scale", "-sc", "1,5", "%float:plot_scale", "7", "Not a number: \"1,5\" (the command line)"},
        {"cmd", "plot_scale", "-sc", "1 5", "%float:plot_scale", "7", "Not a number: \"1 5\" (the command line)"},
        {"cmd", "plot_scale", "-sc", "1..5", "%float:plot_scale", "7", "Not a number: \"1..5\" (the command line)"},
        {"cmd", "plot_scale", "-sc", "3km", "%float:plot_scale", "7", "Not a number: \"3km\" (the command line)"},
        {"cmd", "plot_scale", "-sc", "nan", "%float:plot_scale", "7", "Not a number: \"nan\" (the command line)"},
        {"cmd", "plot_scale", "-sc", "1e999", "%float:plot_scale", "7", "Not a number: \"1e999\" (the command line)"},
        {"cfg", "plot_scale", nullptr, "2,5", "%float:plot_scale", "7", "Not a number: \"2,5\" (./zem.cfg line 2)"},
        {"zemscale", "plot_scale", nullptr, "inf", "%float:plot_scale", "7",
         "Not a number: \"inf\" (environment variable zemscale)"},
        {"cmd", "grid_type", "-gt", "0x1F", "%int:grid_type", "31", nullptr},
        {"cmd", "grid_type", "-gt", "-12", "%int:grid_type", "-12", nullptr},
        {"cmd", "grid_type", "-gt", "42abc", "%int:grid_type", "7", "Not a whole number: \"42abc\" (the command line)"},
        {"cmd", "grid_type", "-gt", "4.0", "%int:grid_type", "7", "Not a whole number: \"4.0\" (the command line)"},
        {"cmd", "grid_type", "-gt", "99999999999", "%int:grid_type", "7",
         "Not a whole number: \"99999999999\" (the command line)"},
        {"cfg", "grid_type", nullptr, "l2", "%int:grid_type", "7", "Not a whole number: \"l2\" (./zem.cfg line 2)"},
        {"cmd", "hour", "-ho", "3d12:30", "@hour", "12:30", nullptr},
        {"cmd", "hour", "-ho", "-0:30", "@hour", "-9999:-30", nullptr},
        {"cmd", "hour", "-ho", "12x", "@hour", "-9999:-9999", "Not a time: \"12x\" (the command line)"},
        {"cmd", "hour", "-ho", "1:3O", "@hour", "-9999:-9999", "Not a time: \"1:3O\" (the command line)"},
        {"cfg", "hour", nullptr, "12:", "@hour", "-9999:-9999", "Not a time: \"12:\" (./zem.cfg line 2)"},
        {"cmd", "message", "-me", "page,line=30", "@lines", "30", nullptr},
        {"cmd", "message", "-me", "page,line=3O", "@lines", "22", "Not a whole number: \"3O\" (the command line)"},
        {"zemmess", "message", nullptr, "page,line=2x", "@lines", "22",
         "Not a whole number: \"2x\" (environment variable zemmess)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(zemtest::cat(c.where, " ", c.resource, " ", c.value));
        zemtest::write_file("zem.cfg", "# the line before\n");
        Pairs env;
        std::vector<std::string> args;
        if (std::string(c.where) == "cmd") {
            args = {c.option, c.value};
        } else if (std::string(c.where) == "cfg") {
            zemtest::write_file("zem.cfg", zemtest::cat("# the line before\ndravik.", c.resource, " ", c.value, "\n"));
        } else {
            env.emplace_back(c.where, c.value);
        }
        CaptureStderr();
        const Pairs got = configure(env, args, {c.key, "@status"});
        const std::string err = GetCapturedStderr();
        const char *func = std::string(c.resource) == "plot_scale" || std::string(c.resource) == "grid_type"
                               ? "RES_getval" : "RES_init";
        EXPECT_EQ(got, (Pairs{{c.key, c.read}, {"@status", c.named ? "13" : "0"}}));
        EXPECT_EQ(err, c.named ? zemtest::cat(func, ": ", c.resource, ": ", c.named, "\n") : "");
    }

    // a loop window of the defaults path: "#3x" is no window 3
    CaptureStderr();
    EXPECT_EQ(configure({{"zemdefault", "#3x:."}}, {}, {"@status"}), (Pairs{{"@status", "13"}}));
    EXPECT_EQ(GetCapturedStderr(),
              "RES_init: default: Not a whole number: \"3x\" (environment variable zemdefault)\n");

    // a defaults file written with CR LF line ends
    zemtest::write_file("zem.cfg", "dravik.plot_type none\r\ndravik.plot_scale 2\r\n");
    CaptureStderr();
    EXPECT_EQ(configure({}, {}, {"#11", "%float:plot_scale", "@status"}),
              (Pairs{{"#11", "99"}, {"%float:plot_scale", "2"}, {"@status", "0"}}));
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(Config, DirectoryEntriesAndLongValues)
{
    std::filesystem::create_directories("etc");
    zemtest::write_file("etc/.zemdef", "dravik.time 21\n");
    std::string longval(300, 'x');
    Pairs got = configure({{"zemdefault", dir + "/etc"}, {"zemmodel", longval}}, {}, {"time", "model"});
    EXPECT_EQ(got, (Pairs{{"time", "21"}, {"model", std::string(DEF_VALUE_LEN - 1, 'x')}}));

    std::string longopt = zemtest::cat("-", std::string(80, 'q'), "=v");
    got = configure({}, {longopt}, {std::string(49, 'q')});
    EXPECT_EQ(got, (Pairs{{std::string(49, 'q'), "v"}}));
}

TEST_F(Config, TableBeyondItsRowsDropsTheRestWithAWarning)
{
    // Every value in one keyed list: more rows than the table holds.
    std::vector<res_type> all;
    for (int v = RES_age; v <= RES_sat_path; v++) all.push_back(static_cast<res_type>(v));
    all.push_back(RES_null);
    res_type none[] = {RES_null};
    setenv("zemback", "black", 1);
    setenv("zemsat", "/sat", 1);
    char prog[] = "dravik";
    char *argv[] = {prog, nullptr};
    CaptureStderr();
    testing::internal::CaptureStdout();
    RES_init(1, argv, all.data(), none);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("RES_init: more than 74 resources, 75 ignored\n"), std::string::npos) << err;
    EXPECT_EQ(out.substr(0, 2), "1\n");   // RES_age has no row
    EXPECT_STREQ(RES_get("background"), "black");
    EXPECT_EQ(RES_get("sat_path"), nullptr);
}

TEST_F(Config, EnvironmentTimeZoneIsApplied)
{
    // The display time zone shows in every date label.
    Date d{};
    DATE_init(&d);
    d.year = 2024;
    d.month = 1;
    d.day = 5;
    d.hour = 12;
    d.min = 0;
    setenv("zemtz", "-EST:-5", 1);
    init_dravik({});
    char label[DATE_LABEL_LEN];
    DATE_make_label(&d, label);
    EXPECT_STREQ(label, "7:00 AM EST [1200Z]  5 JAN 24");
}

// ---- Loop windows on the defaults path ----

namespace {

// Window number of the test servers; the key offset is per process.
constexpr int WINDOW = 3;

class LoopConfig : public Config {
protected:
    void SetUp() override
    {
        Config::SetUp();
        MQ_offset(zemtest::loop_queue_offset());
    }
};

} // namespace

TEST_F(LoopConfig, WindowValuesOverrideEarlierEntriesAndReceiveTheRest)
{
    zemtest::write_file(".zemdef", "dravik.model eta\ndravik.time 06\n");
    zemtest::LoopWindowServer server(WINDOW, zemtest::loop_values({{"time", "15"}, {"label", "loop"}}));
    ASSERT_TRUE(server.ok());
    setenv("zemdefault", (".:#" + std::to_string(WINDOW)).c_str(), 1);
    init_dravik({"-ft", "18"});

    EXPECT_STREQ(RES_get("label"), "loop");
    EXPECT_STREQ(RES_get("model"), "eta");
    EXPECT_STREQ(RES_get("time"), "18");

    std::string log = server.log();
    EXPECT_NE(log.find("connect "), std::string::npos) << log;
    EXPECT_NE(log.find(": query res time\n"), std::string::npos) << log;
    // What the window lacks and the program holds is handed to it.
    EXPECT_NE(log.find(": set res model eta\n"), std::string::npos) << log;
    size_t set = log.find(": set res time 18\n");
    size_t quit = log.find(": quit\n");
    ASSERT_NE(set, std::string::npos) << log;
    ASSERT_NE(quit, std::string::npos) << log;
    EXPECT_LT(set, quit);
}

TEST_F(LoopConfig, LaterPathEntriesOverrideTheWindow)
{
    zemtest::write_file("after.def", "dravik.time 09\n");
    zemtest::LoopWindowServer server(WINDOW, zemtest::loop_values({{"time", "15"}}));
    ASSERT_TRUE(server.ok());
    setenv("zemdefault", zemtest::cat("#", std::to_string(WINDOW), ":after.def").c_str(), 1);
    init_dravik({});
    EXPECT_STREQ(RES_get("time"), "09");
}

TEST_F(LoopConfig, WindowReportingItsProgramGoneIsWarned)
{
    zemtest::LoopWindowServer server(WINDOW, [](const std::string &request) {
        if (request == "query res time") return std::vector<zemtest::LoopReply>{{-3, ""}};
        return std::vector<zemtest::LoopReply>{{1, ""}};
    });
    ASSERT_TRUE(server.ok());
    setenv("zemdefault", zemtest::cat("#", std::to_string(WINDOW)).c_str(), 1);
    setenv("zemtime", "12", 1);
    CaptureStderr();
    init_dravik({"-ft", "18"});
    EXPECT_EQ(GetCapturedStderr(), "ZIVidev not running!\n");
    // Nothing more is sent to it, and the configuration goes on.
    EXPECT_STREQ(RES_get("time"), "18");
    std::string log = server.log();
    EXPECT_EQ(log.find("set res"), std::string::npos) << log;
    EXPECT_EQ(log.find("quit"), std::string::npos) << log;
}

TEST_F(LoopConfig, MissingWindowIsReportedAndConfigurationGoesOn)
{
    setenv("zemdefault", "#7:.", 1);
    setenv("zemtime", "12", 1);
    zemtest::write_file(".zemdef", "dravik.model gfs\n");
    CaptureStderr();
    init_dravik({"-ft", "18"});
    EXPECT_EQ(GetCapturedStderr(), "ZIVidev window: 7 not running or no message queue exists\n");
    EXPECT_STREQ(RES_get("time"), "18");
    EXPECT_STREQ(RES_get("model"), "gfs");
}

TEST_F(LoopConfig, SilentWindowEndsTheProgramWithStatus7)
{
    zemtest::LoopWindowServer server(WINDOW, [](const std::string &) { return std::vector<zemtest::LoopReply>{}; });
    ASSERT_TRUE(server.ok());
    MQ_timeout(1);
    setenv("zemdefault", zemtest::cat("#", std::to_string(WINDOW)).c_str(), 1);
    EXPECT_EXIT(init_dravik({}), testing::ExitedWithCode(7), "Queue not responding!!");
}
