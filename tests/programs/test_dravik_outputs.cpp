// dravik's outputs when they cannot be written whole: every file device
// and image dump, on a disk that fills (a file size limit of 2 KiB, as
// "ulimit -f" sets it), on the full device, in a folder that takes no
// files or no new file, and over a write-protected file.  The run ends
// with a status that is not 0, the message names the file, no partial
// file is left, and a good earlier file or the earlier content of an
// appended file is kept whole.  Its tables on a full standard output or
// message file fail the run too.
#include "graphics/xtest.h"   // first: gtest before the X headers
#include "dravik_run.h"
#include "core_int.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Smaller than every output of the skew-T, larger than what a batch run
// prints on its standard streams (their files are under the limit too).
constexpr rlim_t LIMIT = 2048;

struct Kind {
    const char *what;
    const char *file;
    std::vector<std::string> args;   // "PATH" stands for the output's name
    bool dump;                       // an image dump of the window
};

const Kind kinds[] = {
    {"PostScript", "x.ps", {"-de", "p,PATH"}, false},
    {"EPS", "x.eps", {"-de", "p,PATH,eps"}, false},
    {"HPGL", "x.hpgl", {"-de", "h,PATH"}, false},
    {"text metafile", "x.meta", {"-de", "m,PATH"}, false},
    {"CGM", "x.cgm", {"-de", "m,PATH,cgm"}, false},
    {"GIF", "x.gif", {"-de", "d", "-pp", "nopage,gif=PATH"}, true},
    {"PNG", "x.png", {"-de", "d", "-pp", "nopage,png=PATH"}, true},
    {"X window dump", "x.xwd", {"-de", "d", "-pp", "nopage,xwd=PATH"}, true},
    {"own image", "x.img", {"-de", "d", "-pp", "nopage,img=PATH"}, true},
};

// The user and group "nobody", whom root becomes where permissions are
// what a case tries.
constexpr uid_t NOBODY = 65534;

// A batch run of the bundled model's skew-T into `path`, its files limited
// to `limit` octets (0: none), in the current directory; run as nobody
// when `nobody` and the tests run as root.
DravikRun run_output(const Kind &k, const std::string &path, rlim_t limit = 0, bool nobody = false)
{
    std::vector<std::string> more = {"-ba", "-pl", "skewt"};
    for (std::string a : k.args) {
        size_t at = a.find("PATH");
        if (at != std::string::npos) a.replace(at, 4, path);
        more.push_back(a);
    }
    std::vector<std::string> arg_text = {DRAVIK}, args = model_args(more);
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    std::vector<std::string> env_text = dravik_env(true, k.dump ? xtest::server().name() : "");
    std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
    const std::string here = fs::current_path().string();
    zemtest::ChildResult c = zemtest::run_in_child("", [&]() -> std::string {
        if (limit) {
            struct rlimit rl = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &rl);
        }
        if (nobody && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
            _exit(99);
        exec_dravik(here, argv, envp);
    });
    return {c.status, c.out, c.err};
}

std::vector<std::string> listing(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool skip(const Kind &k) { return k.dump && !xtest::server().ok(); }

// One output kind a test: each case runs dravik once or twice, so a
// loaded machine stays within one test's time bound.
class DravikOutput : public testing::TestWithParam<Kind>
{
protected:
    void SetUp() override
    {
        if (skip(GetParam())) GTEST_SKIP() << "no X server";
    }
};

// The file devices, which also append to a file ('+' before its name);
// an image dump always writes a file of its own.
class DravikFileOutput : public DravikOutput
{
};

std::vector<Kind> file_devices()
{
    std::vector<Kind> devices;
    std::copy_if(std::begin(kinds), std::end(kinds), std::back_inserter(devices), [](const Kind &k) { return !k.dump; });
    return devices;
}

// A case is named by its output's extension, and its parameter printed by
// the output's name: both the same in every build.
std::string kind_name(const testing::TestParamInfo<Kind> &info)
{
    std::string name = info.param.file;
    return name.substr(name.find('.') + 1);
}

void PrintTo(const Kind &k, std::ostream *os) { *os << k.what; }

}  // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, DravikOutput, testing::ValuesIn(kinds), kind_name);
INSTANTIATE_TEST_SUITE_P(Kinds, DravikFileOutput, testing::ValuesIn(file_devices()), kind_name);

TEST_P(DravikOutput, IsWrittenWhole)
{
    const Kind &k = GetParam();
    std::string dir = zemtest::enter_scratch_dir();
    DravikRun r = run_output(k, dir + "/" + k.file);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(dir), std::vector<std::string>{k.file});
    EXPECT_GT(fs::file_size(dir + "/" + k.file), LIMIT);
}

namespace {

// On a full disk nothing of the output is left, and a good earlier file
// of that name stays as it was.
void full_disk(const Kind &k, bool earlier)
{
    std::string dir = zemtest::enter_scratch_dir();
    std::string path = dir + "/" + k.file;
    if (earlier) zemtest::write_file(path, "a good earlier output\n");
    DravikRun r = run_output(k, path, LIMIT);
    EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
    EXPECT_NE(r.err.find(path + ": File too large"), std::string::npos) << r.err;
    EXPECT_EQ(listing(dir), earlier ? std::vector<std::string>{k.file} : std::vector<std::string>{});
    if (earlier) {
        EXPECT_EQ(zemtest::read_file(path), "a good earlier output\n");
    }
}

}  // namespace

TEST_P(DravikOutput, FullDiskLeavesNoPartialFile) { full_disk(GetParam(), false); }
TEST_P(DravikOutput, FullDiskKeepsAGoodEarlierFile) { full_disk(GetParam(), true); }

namespace {

// An output that cannot be made at all: a file device then fails to open
// its workstation (status 4), an image dump fails the run at its end.
void no_room(const Kind &k, const std::string &where, int device_status)
{
    zemtest::enter_scratch_dir();
    std::string path = where == "/dev/full" ? where : where + k.file;
    DravikRun r = run_output(k, path);
    EXPECT_EQ(r.status, k.dump ? ZEM_STATUS_OUTPUT : device_status) << path << "\n" << r.err;
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Created "), std::string::npos) << r.err;
}

}  // namespace

TEST_P(DravikOutput, FullDeviceFailsTheRun) { no_room(GetParam(), "/dev/full", ZEM_STATUS_OUTPUT); }
TEST_P(DravikOutput, FolderThatTakesNoFilesFailsTheRun) { no_room(GetParam(), "/proc/zem_outputs/", 4); }

// An output that cannot be written beside its final name (its folder
// takes no new file: root runs as nobody) or over a write-protected file
// is refused before the file is touched: the earlier file stays byte for
// byte and nothing is left beside it.  A file device then fails to open
// its workstation (status 4), an image dump fails the run at its end.
TEST_P(DravikOutput, RefusedOutputKeepsTheEarlierFile)
{
    const Kind &k = GetParam();
    const std::string earlier = "a good earlier output\n";
    for (bool no_room : {true, false}) {
        SCOPED_TRACE(no_room ? "folder without room" : "write-protected file");
        const std::string scratch = zemtest::enter_scratch_dir();
        chmod(scratch.c_str(), 0755);
        const std::string dir = scratch + "/out";
        const std::string path = dir + "/" + k.file;
        fs::create_directory(dir);
        zemtest::write_file(path, earlier);
        if (no_room) {
            if (geteuid() == 0) {
                ASSERT_EQ(chown(path.c_str(), NOBODY, NOBODY), 0);
            }
            chmod(dir.c_str(), 0555);
        } else {
            chmod(path.c_str(), 0444);
        }
        DravikRun r = run_output(k, path, 0, no_room);
        chmod(dir.c_str(), 0755);
        EXPECT_EQ(r.status, k.dump ? ZEM_STATUS_OUTPUT : 4) << r.err;
        const std::string why = no_room ? "no new file can be made in its folder" : "the file is write-protected";
        EXPECT_NE(r.err.find("Unable to create " + path + ": Permission denied (" + why + "); the earlier file is kept"),
                  std::string::npos) << r.err;
        EXPECT_EQ(listing(dir), std::vector<std::string>{k.file});
        EXPECT_EQ(zemtest::read_file(path), earlier);
    }
}

// An output named through a link whose target does not exist yet is
// written like any other: beside the target, renamed when whole, so a
// full disk leaves nothing there (the link still points at it) and the
// run fails; the message names the output as given.
TEST_P(DravikOutput, DanglingLinkLeavesNoPartialFile)
{
    const Kind &k = GetParam();
    const std::string dir = zemtest::enter_scratch_dir();
    fs::create_directory(dir + "/target");
    const std::string link = dir + "/dang" + std::string(k.file).substr(1);
    fs::create_symlink(dir + "/target/" + k.file, link);
    DravikRun r = run_output(k, link, LIMIT);
    EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
    EXPECT_NE(r.err.find(link + ": File too large"), std::string::npos) << r.err;
    EXPECT_TRUE(listing(dir + "/target").empty());
    EXPECT_TRUE(fs::is_symlink(link));
}

// '+' before the name appends to a file: a failed plot takes nothing of
// what the file held, a good one follows it.
TEST_P(DravikFileOutput, AppendedFileKeepsItsEarlierContent)
{
    const Kind &k = GetParam();
    for (rlim_t limit : {LIMIT, rlim_t{0}}) {
        std::string dir = zemtest::enter_scratch_dir();
        std::string path = dir + "/" + k.file;
        zemtest::write_file(path, "earlier plots\n");
        DravikRun r = run_output(k, "+" + path, limit);
        std::string now = zemtest::read_file(path);
        if (limit) {
            EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
            EXPECT_NE(r.err.find("Unable to append to " + path), std::string::npos) << r.err;
            EXPECT_EQ(now, "earlier plots\n");
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_GT(now.size(), LIMIT);
            EXPECT_EQ(now.rfind("earlier plots\n", 0), 0u);
        }
    }
}

// A dump name longer than the dump's buffers is not cut into another
// file's name: nothing is written and the run fails.
TEST(DravikOutputs, OverlongDumpNameFailsTheRun)
{
    const Kind png = kinds[6];
    if (skip(png)) GTEST_SKIP() << "no X server";
    std::string dir = zemtest::enter_scratch_dir();
    for (size_t len : {205u, 300u}) {
        std::string name = dir + "/" + std::string(len - dir.size() - 5, 'n') + ".png";
        DravikRun r = run_output(png, name);
        EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
        EXPECT_NE(r.err.find("PLT_dump: Unable to write PNG file"), std::string::npos) << r.err;
        EXPECT_TRUE(listing(dir).empty());
    }
}

// A message file that cannot be opened is no quiet success: the tables
// stay on the terminal, the file is named with the reason, and the run
// ends with the output-failure status.  A write-protected file is refused
// also to root, as every other output refuses it, and stays as it was.
TEST(DravikOutputs, MessageFileThatCannotBeOpenedFailsTheRun)
{
    const struct {
        const char *what;
        const char *file;     // in the scratch folder unless a full path
        bool protect;         // an earlier file of mode 0444
        bool nobody;          // run as nobody (when the tests run as root)
        const char *reason;
    } cases[] = {
        {"folder that does not exist", "/proc/x/msg.txt", false, false, "No such file or directory"},
        {"write-protected file", "msg.txt", true, false, "Permission denied (the file is write-protected)"},
        {"write-protected file, not root", "msg.txt", true, true, "Permission denied (the file is write-protected)"},
        {"name with a line break", "msg\nline.txt", false, false, "Invalid argument (the name holds a line break)"},
    };
    for (const auto &c : cases) {
        for (const char *item : {"fi", "+fi", "-fi", "@fi"}) {
            SCOPED_TRACE(zemtest::cat(c.what, ", ", item));
            const std::string here = zemtest::enter_scratch_dir();
            chmod(here.c_str(), 0755);
            const std::string file = c.file[0] == '/' ? c.file : here + "/" + c.file;
            if (c.protect) {
                zemtest::write_file(file, "earlier messages\n");
                chmod(file.c_str(), 0444);
            }
            std::vector<std::string> arg_text = {DRAVIK},
                                     args = model_args({"-ba", "-me", zemtest::cat("out2,", item, "=", file),
                                                        "-pl", "none"});
            arg_text.insert(arg_text.end(), args.begin(), args.end());
            std::vector<std::string> env_text = dravik_env(true, "");
            std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
            zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
                if (c.nobody && geteuid() == 0 &&
                    (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
                    _exit(99);
                exec_dravik(here, argv, envp);
            });
            EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
            EXPECT_EQ(count_of(r.err, zemtest::cat("Cannot open message file ", FILE_shown_name(file.c_str()), ": ",
                                                   c.reason, "\n")), 1u)
                << r.err;
            if (!c.protect && c.file[0] != '/') {
                EXPECT_EQ(listing(here), std::vector<std::string>{});
            }
            EXPECT_NE(r.out.find("Parcel Indices"), std::string::npos) << r.out;
            if (c.protect) {
                EXPECT_EQ(zemtest::read_file(file), "earlier messages\n");
            }
        }
    }
}

// The tables on a standard output or in a message file that fills are no
// quiet success: the output is named with the reason, once, and the run
// ends with the output-failure status.
TEST(DravikOutputs, TablesOnAFullOutputFailTheRun)
{
    const struct {
        const char *what;
        const char *message;   // the message resource
        bool stdout_full;
        const char *says;
    } cases[] = {
        {"standard output", "out2", true, "Unable to write standard output: No space left on device\n"},
        {"message file", "out2,+fi=/dev/full", false,
         "Unable to write the message file /dev/full: No space left on device\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arg_text = {DRAVIK}, args = model_args({"-ba", "-me", c.message, "-pl", "none"});
        arg_text.insert(arg_text.end(), args.begin(), args.end());
        std::vector<std::string> env_text = dravik_env(true, "");
        std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
        const std::string here = zemtest::enter_scratch_dir();
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            if (c.stdout_full) dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
            exec_dravik(here, argv, envp);
        });
        EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
        EXPECT_EQ(count_of(r.err, c.says), 1u) << r.err;
        if (!c.stdout_full) {
            // the terminal still has the tables whole
            EXPECT_NE(r.out.find("Parcel Indices"), std::string::npos) << r.out;
        }
    }
}

// Another user's named pipe, link or file at an output's name in a
// sticky folder that anyone may write takes none of dravik's outputs,
// replaced or appended, as the kernel refuses them to an open that may
// create the file: else that user receives the whole plot or the tables,
// sends them over a file of the runner's, or reads them in a file planted
// for them.  Refused, the output is named with the reason and the run
// fails; nothing reaches the pipe's reader (the test, holding its
// reading end open without waiting), and the linked or planted file
// stays as it was.  A run held by a pipe ends by an alarm, a safety net
// only.
TEST(DravikOutputs, AnotherUsersFilePipeOrLinkInASharedFolderTakesNoOutput)
{
    if (geteuid() != 0) GTEST_SKIP() << "a file, pipe or link of another user can only be made by root";
    const std::string pipe_refused = "Permission denied (a named pipe or device of another user in a sticky folder "
                                     "that anyone may write)\n";
    const std::string link_refused = "Permission denied (a link of another user in a sticky folder that anyone may "
                                     "write)\n";
    const std::string file_refused = "Permission denied (a file of another user in a sticky folder that anyone may "
                                     "write)";
    enum Planted { PIPE, LINK, REGULAR };   // a link leads to the runner's file
    const struct {
        const char *what;
        Planted planted;
        std::vector<std::string> more;   // "NAME" stands for the planted name
        int status;
        std::string says;                // before the reason; the name follows
        std::string reason;
    } cases[] = {
        {"plot to a pipe", PIPE, {"-pl", "skewt", "-de", "p,NAME"}, 4, "Unable to create ", pipe_refused},
        {"appended plot to a pipe", PIPE, {"-pl", "skewt", "-de", "p,+NAME"}, 4, "Unable to create ", pipe_refused},
        {"message file to a pipe", PIPE, {"-pl", "none", "-me", "out2,fi=NAME"}, ZEM_STATUS_OUTPUT,
         "Cannot open message file ", pipe_refused},
        {"rewritten message file through a link", LINK, {"-pl", "none", "-me", "out2,-fi=NAME"}, ZEM_STATUS_OUTPUT,
         "Cannot open message file ", link_refused},
        {"appended message file through a link", LINK, {"-pl", "none", "-me", "out2,fi=NAME"}, ZEM_STATUS_OUTPUT,
         "Cannot open message file ", link_refused},
        {"plot over a file", REGULAR, {"-pl", "skewt", "-de", "p,NAME"}, 4, "Unable to create ",
         file_refused + "; the earlier file is kept\n"},
        {"appended plot to a file", REGULAR, {"-pl", "skewt", "-de", "p,+NAME"}, 4, "Unable to create ",
         file_refused + "; the earlier file is kept\n"},
        {"appended message file to a file", REGULAR, {"-pl", "none", "-me", "out2,fi=NAME"}, ZEM_STATUS_OUTPUT,
         "Cannot open message file ", file_refused + "\n"},
    };
    const std::string earlier = "export PATH\n", planted = "left for the runner\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = zemtest::enter_scratch_dir();
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        const std::string shared = dir + "/shared", victim = dir + "/bashrc", name = shared + "/planted";
        zemtest::write_file(victim, earlier);
        fs::create_directory(shared);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        if (c.planted == PIPE) {
            ASSERT_EQ(mkfifo(name.c_str(), 0666), 0);
        } else if (c.planted == REGULAR) {
            zemtest::write_file(name, planted);
        } else {
            fs::create_symlink(victim, name);
        }
        if (c.planted != LINK) {
            ASSERT_EQ(chmod(name.c_str(), 0666), 0);
        }
        ASSERT_EQ(lchown(name.c_str(), NOBODY, NOBODY), 0);
        const int reader = c.planted == PIPE ? open(name.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        std::vector<std::string> more = {"-ba"};
        for (std::string a : c.more) {
            const size_t at = a.find("NAME");
            if (at != std::string::npos) a.replace(at, 4, name);
            more.push_back(a);
        }
        std::vector<std::string> arg_text = {DRAVIK}, args = model_args(more);
        arg_text.insert(arg_text.end(), args.begin(), args.end());
        std::vector<std::string> env_text = dravik_env(true, "");
        std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            alarm(300);
            exec_dravik(dir, argv, envp);
        });
        std::string got;
        if (reader >= 0) {
            char buf[4096];
            for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
            close(reader);
        }
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(count_of(r.err, c.says + name + ": " + c.reason), 1u) << r.err;
        EXPECT_EQ(got, "");
        EXPECT_EQ(zemtest::read_file(victim), earlier);
        if (c.planted == REGULAR) {
            EXPECT_EQ(zemtest::read_file(name), planted);
        }
        EXPECT_EQ(listing(shared), std::vector<std::string>{"planted"});
    }
}

