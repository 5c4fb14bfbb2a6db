// Output files written whole or reported: a file made or replaced appears
// only when every write and the close succeeded; a failed one is removed,
// an appended one cut back to its earlier content, a good earlier file
// kept; the message names the file and the reason, and the run ends with
// the output-failure status.  A full disk is a file size limit here
// (RLIMIT_FSIZE, as "ulimit -f" sets it), so the tests need no mounts.
#include "core/child_run.h"
#include "testutil.h"
#include "zem.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The names in a directory, sorted.
std::vector<std::string> listing(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes `bytes` octets to `name` through the output opener with `access`,
// in a child whose files may grow to `limit` octets (0: no limit); the
// child's status is the status the run would end with.
zemtest::ChildResult write_output(const std::string &name, const char *access, size_t bytes, rlim_t limit = 0)
{
    return zemtest::run_in_child("", [&]() -> std::string {
        if (limit) {
            struct rlimit rl = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &rl);
        }
        FILE *f = FILE_out_open(name.c_str(), access);
        if (!f) ZEM_exit(0);
        std::string chunk(1000, 'x');
        for (size_t done = 0; done < bytes; done += chunk.size())
            std::fwrite(chunk.data(), 1, std::min(chunk.size(), bytes - done), f);
        FILE_out_close(f);
        ZEM_exit(0);
    });
}

struct Case {
    const char *what;
    const char *earlier;   // content before the run, or null for no file
    const char *access;
    size_t bytes;
    rlim_t limit;
    bool good;             // the output is made
    const char *after;     // the content after a failed run, or null for no file
};

TEST(OutFile, WholeOrReportedUnderAFullDisk)
{
    const Case cases[] = {
        {"new file", nullptr, "w", 5000, 0, true, nullptr},
        {"new file, disk full", nullptr, "w", 5000, 4096, false, nullptr},
        {"good earlier file, disk full", "earlier plot\n", "w", 5000, 4096, false, "earlier plot\n"},
        {"replaced", "earlier plot\n", "w", 3000, 4096, true, nullptr},
        {"appended", "earlier plot\n", "a", 3000, 0, true, nullptr},
        {"appended, disk full", "earlier plot\n", "a", 5000, 4096, false, "earlier plot\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = zemtest::enter_scratch_dir();
        std::string name = dir + "/out/plot.ps";   // the folder is made on the way
        if (c.earlier) {
            fs::create_directory(dir + "/out");
            zemtest::write_file(name, c.earlier);
        }
        zemtest::ChildResult r = write_output(name, c.access, c.bytes, c.limit);
        if (c.good) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            std::string want = std::string(c.access[0] == 'a' ? c.earlier : "") + std::string(c.bytes, 'x');
            EXPECT_EQ(zemtest::read_file(name), want);
        } else {
            EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT);
            EXPECT_NE(r.err.find(name + ": File too large"), std::string::npos) << r.err;
            EXPECT_EQ(fs::exists(name), c.after != nullptr);
            if (c.after) {
                EXPECT_EQ(zemtest::read_file(name), c.after);
            }
        }
        // nothing is left beside it
        EXPECT_EQ(listing(dir + "/out"), c.good || c.after ? std::vector<std::string>{"plot.ps"}
                                                           : std::vector<std::string>{});
    }
}

// Outputs that cannot take the file: a device that is full, a folder that
// takes no files, a pipe to a command that fails.
TEST(OutFile, FailedDevicesFoldersAndCommands)
{
    struct Row {
        std::string name;
        std::string message;   // what the error says
    };
    std::string dir = zemtest::enter_scratch_dir();
    const Row rows[] = {
        {"/dev/full", "Unable to write /dev/full: No space left on device after 0 bytes"},
        {"/proc/zem_out/plot.ps", "Unable to create /proc/zem_out/plot.ps: "},
        {dir, "Unable to create " + dir + ": Is a directory"},
        {"|exit 3", "The command exit 3 ended with status 3"},
        {"|cat > /dev/full", "The command cat > /dev/full ended with status 1 after 5000 bytes"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        zemtest::ChildResult r = write_output(row.name, "w", 5000);
        EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT);
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(listing(dir), std::vector<std::string>{});
}

// A good output goes to standard output, a pipe and a link's target; a
// replaced file keeps its permissions.
TEST(OutFile, StreamsPipesLinksAndModes)
{
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::ChildResult r = write_output("-", "w", 1500);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(1500, 'x'));

    r = write_output("|cat > " + dir + "/piped", "w", 2500);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(zemtest::read_file(dir + "/piped"), std::string(2500, 'x'));

    zemtest::write_file(dir + "/target", "old");
    chmod((dir + "/target").c_str(), 0640);
    fs::create_symlink(dir + "/target", dir + "/link");
    r = write_output(dir + "/link", "w", 10);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir + "/link"));
    EXPECT_EQ(zemtest::read_file(dir + "/target"), std::string(10, 'x'));
    struct stat sb;
    ASSERT_EQ(stat((dir + "/target").c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0640u);
}

// A writer that gives up leaves nothing and fails the run; an output the
// program never finished is not kept when it ends.
TEST(OutFile, AbandonedOutputsAreNotKept)
{
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::write_file(dir + "/kept.ps", "earlier");
    zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
        FILE *f = FILE_out_open((dir + "/kept.ps").c_str(), "w");
        std::fputs("half a plot", f);
        FILE_out_abort(f);
        f = FILE_out_open((dir + "/unfinished.ps").c_str(), "w");
        std::fputs("half a plot", f);
        ZEM_exit(0);
    });
    EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT);
    EXPECT_NE(r.err.find(dir + "/unfinished.ps was not finished"), std::string::npos) << r.err;
    EXPECT_EQ(listing(dir), std::vector<std::string>{"kept.ps"});
    EXPECT_EQ(zemtest::read_file(dir + "/kept.ps"), "earlier");
}

// The first failure recorded is the status the run ends with; an explicit
// status of its own still wins.
TEST(OutFile, RunStatusKeepsTheFirstFailure)
{
    zemtest::ChildResult r = zemtest::run_in_child("", []() -> std::string {
        ZEM_set_status(ZEM_STATUS_DAMAGED);
        ZEM_set_status(ZEM_STATUS_OUTPUT);
        ZEM_exit(0);
    });
    EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
    r = zemtest::run_in_child("", []() -> std::string {
        ZEM_set_status(ZEM_STATUS_OUTPUT);
        ZEM_exit(31);
    });
    EXPECT_EQ(r.status, 31);
}

}  // namespace
