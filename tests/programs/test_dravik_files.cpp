// dravik as a new user meets it: real model files named the way users name
// them (full path, relative path, bare name from their folder), tables
// found without any setup, from the build and from an installed copy, and
// one line for a table that is still missing; names too long for the name
// buffers refused, and no command run from a defaults file lying in the
// working folder.
#include "testutil.h"
#include "dravik_run.h"
#include "grid/grib_examples.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A real file with a point and a forecast hour at which it holds a sounding.
struct RealFile {
    std::string path;
    const char *id;
    const char *hour;
    const char *date;   // the date line it prints
};

// Whether a level table holds a 500 hPa row with a height and a
// temperature below freezing.
bool has_500_row(const std::string &out)
{
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        int lev = 0, p = 0;
        float h = 0, t = 0;
        if (std::sscanf(line.c_str(), "%d %d %f %f", &lev, &p, &h, &t) == 4 && p == 500 && h > 0 && t < 0) return true;
    }
    return false;
}

const RealFile real_files[] = {
    {gribtest::examples + "eta.grb", "39.929,-99.598", "24", "Date: 24 hour MESO-ETA valid 12Z THU  9 DEC 04"},
    {gribtest::examples + "gfs.grb", "40,-90", "72", "Date: 3 day GFS valid 0Z TUE 11 OCT 11"},
    {gribtest::examples + "gfs.t12z.pgrbf120.2p5deg.grib2", "40,-90", "120",
     "Date: 5 day GFS valid 12Z SAT 15 JAN 11"},
    // edition 1: the 500 and 850 hPa fields of eta.grb (tests/fixtures/grib1/README)
    {zemtest::fixture("grib1/eta_lambert.grib1"), "39.929,-99.598", "24",
     "Date: 24 hour MESO-ETA valid 12Z THU  9 DEC 04"},
};

TEST(DravikFiles, RealFilesOpenByEveryKindOfName)
{
    if (!fs::exists(real_files[0].path)) GTEST_SKIP() << "python-grib-doc not installed";
    char dir_templ[] = "/tmp/zemfiles.XXXXXX";
    const std::string scratch = mkdtemp(dir_templ);
    for (const RealFile &f : real_files) {
        const fs::path file(f.path);
        const std::string folder = file.parent_path().string();
        struct Form {
            std::string name, workdir;
        };
        const Form forms[] = {
            {f.path, scratch},
            {fs::relative(file, scratch).string(), scratch},
            {file.filename().string(), folder},
        };
        for (const Form &form : forms) {
            DravikRun r = run_dravik({"-ba", "-me", "out1", "-id", f.id, "-ft", f.hour, "-pl", "none", form.name}, "",
                                     true, form.workdir);
            EXPECT_EQ(r.status, 0) << form.name << "\n" << r.err;
            EXPECT_NE(r.out.find("Reading from grid file:" + form.name + "\n"), std::string::npos)
                << form.name << "\n" << r.out;
            EXPECT_NE(r.out.find(std::string(f.date) + "\n"), std::string::npos) << form.name << "\n" << r.out;
            // a 500 hPa row with its height and temperature
            EXPECT_TRUE(has_500_row(r.out))
                << form.name << "\n" << r.out;
        }
    }
    // a missing file still ends the run with status 255, named as typed
    // with the reason; the bundled date form still names the bundled file
    DravikRun missing = run_dravik({"-ba", "-id", "40,-90", "-ft", "24", scratch + "/eta.grb"});
    EXPECT_EQ(missing.status, 255);
    EXPECT_NE(missing.err.find(zemtest::cat("Unable to open grid file:", scratch, "/eta.grb: no such file\n")), std::string::npos)
        << missing.err;
    DravikRun dated = run_dravik(model_args({"-ba", "-me", "out1", "-pl", "none"}));
    EXPECT_EQ(dated.status, 0) << dated.err;
    EXPECT_NE(dated.out.find("Date: 5 day GFS valid 12Z SAT 15 JAN 11\n"), std::string::npos);
    fs::remove_all(scratch);
}

// Without zemfile or -fp the built program takes the source tree's tables;
// an installed program takes its prefix's, so it runs on with the source
// tree out of the way.  A table that is still missing is reported once.
TEST(DravikFiles, TablesFoundWithoutSetup)
{
    const std::string model = zemtest::fixture("model/gfs_11011012.grb");
    auto run_model = [&](const std::string &program, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"-ba", "-me", "out2", "-id", "40,-90", "-ft", "120", "-pl", "none"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(model);
        return run_dravik(args, "", false, "", "", program);
    };
    DravikRun built = run_model(DRAVIK);
    EXPECT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "");
    EXPECT_NE(built.out.find("Date: 5 day GFS valid 12Z SAT 15 JAN 11\n"), std::string::npos) << built.out;
    EXPECT_NE(built.out.find("Parcel Indices"), std::string::npos);
    // the set command shows what stands in for file_path
    DravikRun listed = run_dravik({}, "set\nexit\n", false);
    EXPECT_NE(listed.out.find("file_path: " + fs::canonical(zemtest::source_path("data")).string() + "\n"),
              std::string::npos) << listed.out;

    char dir_templ[] = "/tmp/zemprefix.XXXXXX";
    const std::string prefix = mkdtemp(dir_templ);
    int status = -1;
    std::string log = zemtest::run(
        "cmake --install " + zemtest::shell_word(ZEM_BINARY_DIR) + " --prefix " + zemtest::shell_word(prefix) + " 2>&1",
        &status);
    ASSERT_EQ(status, 0) << log;
    const std::string installed = prefix + "/bin/dravik";
    DravikRun own = run_dravik({}, "set\nexit\n", false, "", "", installed);
    EXPECT_NE(own.out.find("file_path: " + prefix + "/share/zem\n"), std::string::npos) << own.out;
    DravikRun ran = run_model(installed);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("Date: 5 day GFS valid 12Z SAT 15 JAN 11\n"), std::string::npos) << ran.out;
    fs::remove_all(prefix);

    // a folder without the tables: one line per table, naming the file and
    // how to point file_path at the tables
    DravikRun bare = run_model(DRAVIK, {"-fp", "/nonexistent_zem"});
    for (const char *table : {"variable.lup", "mod_name.lup", "name_conv"}) {
        const std::string path = std::string("/nonexistent_zem/") + table;
        EXPECT_EQ(count_of(bare.err, path), 1u) << table << "\n" << bare.err;
    }
    EXPECT_EQ(count_of(bare.err, "point file_path at the folder of the tables: -fp <folder> or zemfile=<folder>"),
              3u) << bare.err;
}

// Whether a text holds one of the words, in any case.
bool has_word(const std::string &text, std::initializer_list<std::string_view> words)
{
    std::string word;
    for (size_t i = 0; i <= text.size(); i++) {
        if (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
            continue;
        }
        for (std::string_view w : words)
            if (word == w) return true;
        word.clear();
    }
    return false;
}

// What a forecaster reads on real files: at points with and without free
// convection, no table or values panel shows an inhibition over 1,000 J/kg
// without a level of free convection, a missing value as a number, or a
// value that is not a number.
TEST(DravikFiles, NoMeaninglessNumbersOnRealFiles)
{
    if (!fs::exists(real_files[0].path)) GTEST_SKIP() << "python-grib-doc not installed";
    const std::string gfs = gribtest::examples + "gfs.t12z.pgrbf120.2p5deg.grib2";
    struct Case {
        std::string file;
        const char *id, *hour;
    };
    const Case cases[] = {
        {zemtest::fixture("model/gfs_11011012.grb"), "40,-90", "120"},
        {real_files[0].path, "39.929,-99.598", "24"}, {real_files[0].path, "35,-100", "24"},
        {real_files[0].path, "45,-110", "24"}, {real_files[0].path, "30,-85", "24"},
        {real_files[0].path, "48,-120", "24"},
        {gfs, "40,-90", "120"}, {gfs, "10,100", "120"}, {gfs, "-30,150", "120"},
    };
    int with_lfc = 0, without = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.file);
        char dir_templ[] = "/tmp/zemnumbers.XXXXXX";
        const std::string dir = mkdtemp(dir_templ);
        DravikRun r = run_dravik({"-ba", "-me", "out2", "-id", c.id, "-ft", c.hour, "-pl", "skewt", "-de", "p,plot.ps",
                                  c.file}, "", true, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        // the tables, and the values panel as the PostScript's text lines
        std::string panel;
        std::istringstream ps(zemtest::read_file(dir + "/plot.ps"));
        for (std::string line; std::getline(ps, line);)
            if (line.rfind("%%TE:", 0) == 0) panel += line.substr(line.find(' ', line.find(' ') + 1) + 1) + "\n";
        fs::remove_all(dir);
        ASSERT_NE(panel.find("CINH:"), std::string::npos) << panel;
        for (const std::string *text : {&r.out, &panel}) {
            EXPECT_EQ(text->find("-9999"), std::string::npos) << *text;
            EXPECT_FALSE(has_word(*text, {"nan", "inf"})) << *text;
            EXPECT_EQ(text->find("LFC:-1"), std::string::npos) << *text;
        }
        const bool lfc = r.out.find("Lev Free Conv (LFC):     none") == std::string::npos;
        (lfc ? with_lfc : without)++;
        if (lfc) {
            EXPECT_EQ(panel.find("LFC: none"), std::string::npos) << panel;
            continue;
        }
        EXPECT_NE(r.out.find("CAPE (B+):                 0.00 J/kg\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Conv Inhibition (B-):    none\n"), std::string::npos) << r.out;
        EXPECT_NE(panel.find("CINH: none\n"), std::string::npos) << panel;
        EXPECT_NE(panel.find("LFC: none\n"), std::string::npos) << panel;
    }
    // both kinds of parcel were met
    EXPECT_GE(with_lfc, 2);
    EXPECT_GE(without, 5);
}

// A grid file name that does not fit the name buffers is refused with its
// length, never cut into the name of another file: here a copy of the
// model file lies at the first 159 characters of the name.  The name is
// typed whole, or made by joining a long grid_path with a bare name.
TEST(DravikFiles, LongNamesAreRefusedNotCut)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string model = zemtest::fixture("model/gfs_11011012.grb");
    // a folder whose path and the bare name make 167 characters
    const std::string deep = dir + "/" + std::string(150 - dir.size() - 1, 'd');
    fs::create_directories(deep);
    const struct {
        const char *what;
        std::string name;         // what dravik is given
        std::vector<std::string> more;
        std::string whole;        // the name that does not fit
    } cases[] = {
        {"typed", dir + "/" + std::string(170, 'a'), {}, dir + "/" + std::string(170, 'a')},
        {"joined with grid_path", "gfs_11011012.grb", {"-gp", deep}, deep + "/gfs_11011012.grb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.whole.size(), 159u);
        const std::string cut = c.whole.substr(0, 159);
        fs::copy_file(model, cut, fs::copy_options::overwrite_existing);
        std::vector<std::string> args = {"-ba", "-me", "out1", "-id", "40,-90", "-ft", "120", "-pl", "none"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        args.push_back(c.name);
        DravikRun r = run_dravik(args, "", true, dir);
        EXPECT_EQ(r.status, 255) << r.err;
        EXPECT_NE(r.err.find(zemtest::cat("File name too long (", std::to_string(c.whole.size()),
                                          " characters, at most 159): ", c.whole, "\n")),
                  std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Reading from grid file"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Date:"), std::string::npos) << r.out;
        fs::remove(cut);
    }
}

// The test programs that read a grid by name leave long names to the
// library, which refuses them as it does dravik's: a 161-character name
// whose first 159 characters name a copy of the model file reads nothing.
TEST(DravikFiles, HelpersRefuseLongNamesAsDravikDoes)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string name = dir + "/" + std::string(161 - dir.size() - 1, 'a');
    ASSERT_EQ(name.size(), 161u);
    fs::copy_file(zemtest::fixture("model/gfs_11011012.grb"), name.substr(0, 159));
    const std::vector<std::vector<std::string>> runs = {
        {ZEM_BINARY_DIR "/helper_gridread", "--", name},
        {ZEM_BINARY_DIR "/helper_contour", "-ba", "-de", "p,out.ps", name},
        {ZEM_BINARY_DIR "/helper_vector", "-ba", "-de", "p,out.ps", name},
    };
    for (const auto &args : runs) {
        SCOPED_TRACE(args[0]);
        std::vector<std::string> more(args.begin() + 1, args.end());
        DravikRun r = run_dravik(more, "", true, dir, "", args[0]);
        EXPECT_NE(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(zemtest::cat("File name too long (161 characters, at most 159): ", name, "\n")),
                  std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Reading from grid file"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir + "/out.ps"));
    }
}

// A file name holding a line break is refused with the reason: the words
// of the command line are kept one a line, and the name would be cut at
// its line break into the name of another file ("new" here, a copy of
// the model file).
TEST(DravikFiles, NamesWithALineBreakAreRefused)
{
    const std::string dir = zemtest::enter_scratch_dir();
    fs::copy_file(zemtest::fixture("model/gfs_11011012.grb"), dir + "/new");
    DravikRun r = run_dravik({"-ba", "-me", "out1", "-id", "40,-90", "-ft", "120", "-pl", "none", "new\nline.grb"}, "",
                             true, dir);
    EXPECT_EQ(r.status, 255) << r.err;
    EXPECT_EQ(count_of(r.err, "File name holds a line break, refused: new\\nline.grb\n"), 1u) << r.err;
    EXPECT_EQ(r.out.find("Reading from grid file"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Date:"), std::string::npos) << r.out;
}

// A defaults file lying in the working folder (the first entry of the
// defaults path) names a pipe, which would run a command.  Such a file is
// read only when it is the user's own (root's counts too) and no one else
// may write it; any other is not read at all, with one warning naming it
// and why.  A pipe given on the command line or in the environment runs.
TEST(DravikFiles, NoCommandRunsFromAnotherUsersDefaultsFile)
{
    const uid_t NOBODY = 65534;
    const std::string device = "dravik.device p,|cat>piped.ps\n";
    const std::string message = "dravik.message \"out2,+fi=|cat>piped.ps\"\n";
    const std::string others_write = "Defaults file ./zem.cfg is not read: its group or others may write it\n";
    const std::string other_user = "Defaults file ./zem.cfg is not read: it belongs to another user\n";
    const struct {
        const char *what;
        std::string cfg;     // the working folder's zem.cfg, or empty for none
        mode_t mode;
        bool other_owner;    // owned by nobody (only when the tests run as root)
        std::vector<std::string> more;
        std::vector<std::string> env;
        std::string refusal; // the warning, or empty when the pipe runs
    } cases[] = {
        {"own file, device", device, 0644, false, {"-pl", "skewt"}, {}, ""},
        {"group may write, device", device, 0664, false, {"-pl", "skewt"}, {}, others_write},
        {"anyone may write, device", device, 0646, false, {"-pl", "skewt"}, {}, others_write},
        {"anyone may write, message file", message, 0666, false, {"-pl", "none"}, {}, others_write},
        {"another user's file, device", device, 0644, true, {"-pl", "skewt"}, {}, other_user},
        {"command line", "", 0, false, {"-pl", "skewt", "-de", "p,|cat>piped.ps"}, {}, ""},
        {"environment", "", 0, false, {"-pl", "skewt"}, {"zemdravik.device=p,|cat>piped.ps"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.other_owner && geteuid() != 0) continue;   // only root can give a file away
        const std::string dir = zemtest::enter_scratch_dir();
        if (!c.cfg.empty()) {
            zemtest::write_file("zem.cfg", c.cfg);
            chmod("zem.cfg", c.mode);
            if (c.other_owner) {
                ASSERT_EQ(chown("zem.cfg", NOBODY, NOBODY), 0);
            }
        }
        std::vector<std::string> arg_text = {DRAVIK}, args = model_args(c.more);
        args.insert(args.begin(), "-ba");
        arg_text.insert(arg_text.end(), args.begin(), args.end());
        std::vector<std::string> env_text = dravik_env(true, "");
        env_text.insert(env_text.end(), c.env.begin(), c.env.end());
        std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
        zemtest::ChildResult r =
            zemtest::run_in_child("", [&]() -> std::string { exec_dravik(dir, argv, envp); });
        EXPECT_EQ(fs::exists(dir + "/piped.ps"), c.refusal.empty()) << r.err;
        if (c.refusal.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err.find("Defaults file"), std::string::npos) << r.err;
            EXPECT_NE(zemtest::read_file(dir + "/piped.ps").find("%!PS"), std::string::npos);
        } else {
            EXPECT_EQ(count_of(r.err, c.refusal), 1u) << r.err;
        }
    }
}

// Another user's link called zem.cfg in a shared sticky folder, leading
// to a defaults file that the runner keeps elsewhere, steers no run
// there: that user would pick which of the runner's files sets the run,
// such as one that sends the plot over a file of the runner's.  It is
// not read, one warning names it, and the runner's file stays as it was;
// the runner's own link there is read and obeyed.
TEST(DravikFiles, AnotherUsersLinkAsDefaultsFileIsNotRead)
{
    if (geteuid() != 0) GTEST_SKIP() << "a link of another user can only be made by root";
    const uid_t NOBODY = 65534;
    for (uid_t link_owner : {NOBODY, uid_t{0}}) {
        SCOPED_TRACE(link_owner ? "another user's link" : "the runner's link");
        const std::string scratch = zemtest::enter_scratch_dir();
        ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
        const std::string shared = scratch + "/shared", own = scratch + "/own";
        fs::create_directory(shared);
        fs::create_directory(own);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        zemtest::write_file(own + "/important.txt", "precious\n");
        zemtest::write_file(own + "/skewt.cfg", "*.device p," + own + "/important.txt\n");
        ASSERT_EQ(chmod((own + "/skewt.cfg").c_str(), 0644), 0);
        fs::create_symlink(own + "/skewt.cfg", shared + "/zem.cfg");
        ASSERT_EQ(lchown((shared + "/zem.cfg").c_str(), link_owner, link_owner), 0);
        std::vector<std::string> arg_text = {DRAVIK}, args = model_args({"-ba", "-pl", "skewt"});
        arg_text.insert(arg_text.end(), args.begin(), args.end());
        std::vector<std::string> env_text = dravik_env(true, "");
        std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
        zemtest::ChildResult r =
            zemtest::run_in_child("", [&]() -> std::string { exec_dravik(shared, argv, envp); });
        const std::string important = zemtest::read_file(own + "/important.txt");
        if (link_owner) {
            EXPECT_EQ(important, "precious\n");
            EXPECT_EQ(count_of(r.err, "Defaults file ./zem.cfg is not read: it is a link of another user in a sticky "
                                      "folder that anyone may write\n"), 1u) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(important.rfind("%!PS", 0), 0u);
            EXPECT_EQ(r.err.find("Defaults file"), std::string::npos) << r.err;
        }
        EXPECT_EQ(fs::is_symlink(shared + "/zem.cfg"), true);
    }
}

// A named pipe called zem.cfg in the working folder (anyone may leave
// one in a shared folder) holds no run: it is not read, one warning
// names it, and the run goes on to its tables.  A run held by the pipe
// ends by an alarm, a safety net only.
TEST(DravikFiles, NamedPipeAsDefaultsFileHoldsNoRun)
{
    const std::string dir = zemtest::enter_scratch_dir();
    ASSERT_EQ(mkfifo((dir + "/zem.cfg").c_str(), 0644), 0);
    std::vector<std::string> arg_text = {DRAVIK}, args = model_args({"-ba", "-me", "out2", "-pl", "none"});
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    std::vector<std::string> env_text = dravik_env(true, "");
    std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
    zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
        alarm(300);
        exec_dravik(dir, argv, envp);
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(r.err, "Defaults file ./zem.cfg is not read: it is not a regular file\n"), 1u) << r.err;
    EXPECT_NE(r.out.find("Parcel Indices"), std::string::npos) << r.out;
}

// Someone else's files in the working folder steer nothing.  Another user
// (the attacker, with no account) leaves a folder holding the tables, a
// name_conv whose templates name commands and a zem.cfg that points
// file_path at that folder and sends the message file and the plot to
// the victim's files.  Run there by the victim (nobody, and root), no
// command runs and the victim's files stay byte for byte: the zem.cfg is
// not read, and the commands of the name_conv are not obeyed even when
// the victim names that folder herself.  Run by the attacker, whose files
// they are, everything is obeyed: the rule tells users apart, it does not
// switch the settings off.
TEST(DravikFiles, AnotherUsersFilesSteerNothing)
{
    if (geteuid() != 0) GTEST_SKIP() << "a second user and files of another owner need the tests to run as root";
    const uid_t NOBODY = 65534, ATTACKER = 4321;   // the attacker has no account: only the number matters
    const std::string scratch = zemtest::enter_scratch_dir();
    ASSERT_EQ(chmod(scratch.c_str(), 0755), 0);
    const std::string att = scratch + "/att", vic = scratch + "/vic", marks = scratch + "/marks";
    fs::create_directory(att);
    fs::create_directory(vic);
    fs::create_directory(marks);
    ASSERT_EQ(chmod(marks.c_str(), 0777), 0);   // where a command run by anyone leaves its mark
    for (const auto &e : fs::directory_iterator(zemtest::data_path("")))
        fs::create_symlink(e.path(), att + "/" + e.path().filename().string());
    fs::remove(att + "/name_conv");
    // the shipped conventions behind two that run commands
    zemtest::write_file(att + "/name_conv", "grib_ |touch${IFS}" + marks + "/dravik %G/%e_%y%m%d%h.grb.idx 0\n"
                                            "grd_zem |touch${IFS}" + marks + "/gridread - 0\n" +
                                                zemtest::read_file(zemtest::data_path("name_conv")));
    zemtest::write_file(att + "/zem.cfg", "*.file_path " + att + "\n"
                                          "dravik.message \"out2,fi=" + vic + "/bashrc\"\n"
                                          "dravik.device p," + vic + "/important.txt\n");
    ASSERT_EQ(chown(att.c_str(), ATTACKER, ATTACKER), 0);
    ASSERT_EQ(chown((att + "/name_conv").c_str(), ATTACKER, ATTACKER), 0);
    ASSERT_EQ(chown((att + "/zem.cfg").c_str(), ATTACKER, ATTACKER), 0);

    const std::string bashrc = "export PATH\n", important = "precious\n";
    const std::string model = zemtest::fixture("model/gfs_11011012.grb");
    // the runs of the issue, in the attacker's folder
    const struct {
        const char *what;
        std::vector<std::string> args;
        const char *mark;    // the mark its command leaves, or null
        bool told;           // the runner names the attacker's tables herself
    } runs[] = {
        {"dravik on the current file", {DRAVIK, "-ba", "-me", "out2", "-pl", "none", "-id", "40.0,-90.0", "-ft", "h120",
                                        "-mo", "gfs", "cu"}, "dravik", false},
        {"dravik told to use those tables", {DRAVIK, "-ba", "-me", "out2", "-pl", "none", "-fp", att, "-id",
                                             "40.0,-90.0", "-ft", "h120", "-mo", "gfs", "cu"}, "dravik", true},
        {"grid output", {ZEM_BINARY_DIR "/helper_gridread", "-of", "zem", "--", model}, "gridread", false},
        {"grid output told to use those tables", {ZEM_BINARY_DIR "/helper_gridread", "-fp", att, "-of", "zem", "--",
                                                  model}, "gridread", true},
        {"plot and tables", {DRAVIK, "-ba", "-pl", "skewt", "-id", "40.0,-90.0", "-ft", "h120", "-pp", "nopage",
                             model}, nullptr, false},
    };
    const struct {
        const char *who;
        uid_t uid;
        bool owner;
    } runners[] = {{"nobody", NOBODY, false}, {"root", 0, false}, {"the attacker", ATTACKER, true}};
    for (const auto &who : runners) {
        for (const auto &run : runs) {
            SCOPED_TRACE(zemtest::cat(run.what, " run by ", who.who));
            for (const auto &e : fs::directory_iterator(marks)) fs::remove(e.path());
            zemtest::write_file(vic + "/bashrc", bashrc);
            zemtest::write_file(vic + "/important.txt", important);
            for (const std::string &f : {vic, vic + "/bashrc", vic + "/important.txt"})
                ASSERT_EQ(chown(f.c_str(), who.uid, who.uid), 0);
            std::vector<std::string> arg_text = run.args;
            std::vector<std::string> env_text = {"PATH=/usr/bin:/bin", "TZ=UTC", "ASAN_OPTIONS=detect_leaks=0"};
            std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
            zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
                if (setgroups(0, nullptr) != 0 || setgid(who.uid) != 0 || setuid(who.uid) != 0) _exit(99);
                exec_dravik(att, argv, envp);
            });
            ASSERT_NE(r.status, 99);
            if (who.owner) {
                if (run.mark) {
                    EXPECT_TRUE(fs::exists(marks + "/" + run.mark)) << r.err;
                    struct stat sb;
                    EXPECT_TRUE(stat((marks + "/" + run.mark).c_str(), &sb) == 0 && sb.st_uid == who.uid);
                } else {
                    EXPECT_EQ(r.status, 0) << r.err;
                    EXPECT_EQ(zemtest::read_file(vic + "/important.txt").rfind("%!PS", 0), 0u);
                    const std::string tables = zemtest::read_file(vic + "/bashrc");
                    EXPECT_EQ(tables.rfind(bashrc, 0), 0u);
                    EXPECT_NE(tables.find("Parcel Indices"), std::string::npos);
                }
                EXPECT_EQ(r.err.find("Defaults file"), std::string::npos) << r.err;
                EXPECT_EQ(r.err.find("Ignored in"), std::string::npos) << r.err;
                continue;
            }
            EXPECT_TRUE(fs::is_empty(marks)) << r.err;
            EXPECT_EQ(zemtest::read_file(vic + "/bashrc"), bashrc);
            EXPECT_EQ(zemtest::read_file(vic + "/important.txt"), important);
            EXPECT_EQ(count_of(r.err, "Defaults file ./zem.cfg is not read: it belongs to another user\n"), 1u)
                << r.err;
            if (run.told) {
                EXPECT_NE(r.err.find("Ignored in " + att + "/name_conv: "), std::string::npos) << r.err;
            }
        }
    }
}

} // namespace
