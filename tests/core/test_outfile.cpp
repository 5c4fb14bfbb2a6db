// Output files written whole or reported: a file made or replaced appears
// only when every write and the close succeeded; a failed one is removed,
// an appended one cut back to its earlier content, a good earlier file
// kept; an output that cannot be written beside its final name, or whose
// file is write-protected, is refused before the file is touched; a
// signal that ends the run leaves no temporary file; the message names
// the file and the reason, and the run ends with the output-failure
// status.  A full disk is a file size limit here (RLIMIT_FSIZE, as "ulimit
// -f" sets it), and a folder that takes no new file is one the user may
// not write (root runs those cases as nobody), so the tests need no mounts.
#include "core/child_run.h"
#include "grid/grid_files.h"
#include "testutil.h"
#include "core_int.h"
#include "zem.h"
#include "vezere.h"
#include "zemcty.h"
#include "zemgrd.h"
#include "zemraw.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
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
// child's status is the status the run would end with.  Once the output
// is open, the file `replacing` (unless empty) is renamed over its name.
zemtest::ChildResult write_output(const std::string &name, const char *access, size_t bytes, rlim_t limit = 0,
                                  const std::string &replacing = "")
{
    return zemtest::run_in_child("", [&]() -> std::string {
        if (limit) {
            struct rlimit rl = {limit, limit};
            setrlimit(RLIMIT_FSIZE, &rl);
        }
        FILE *f = FILE_out_open(name.c_str(), access);
        if (!f) ZEM_exit(0);
        if (!replacing.empty() && rename(replacing.c_str(), name.c_str()) != 0) _exit(94);
        std::string chunk(1000, 'x');
        for (size_t done = 0; done < bytes; done += chunk.size())
            std::fwrite(chunk.data(), 1, std::min(chunk.size(), bytes - done), f);
        FILE_out_close(f);
        ZEM_exit(0);
    });
}

// The user and group "nobody", whom root becomes where permissions are
// what a case tries.
constexpr uid_t NOBODY = 65534;

// In a child: root gives up its power over permissions.
void become_nobody()
{
    if (geteuid() != 0) return;
    if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(99);
}

// A folder that takes no new file, holding `earlier` (unless null) as a
// file its user may write: the runner's own, or nobody's when root.
void folder_without_room(const std::string &dir, const char *earlier)
{
    chmod(fs::path(dir).parent_path().c_str(), 0755);
    fs::create_directory(dir);
    if (earlier) {
        zemtest::write_file(dir + "/plot.ps", earlier);
        if (geteuid() == 0) {
            EXPECT_EQ(chown((dir + "/plot.ps").c_str(), NOBODY, NOBODY), 0);
        }
    }
    chmod(dir.c_str(), 0555);
}

struct Case {
    const char *what;
    const char *earlier;   // content before the run, or null for no file
    const char *access;
    size_t bytes;
    rlim_t limit;
    bool good;             // the output is made
    const char *after;     // the content after a failed run, or null for no file
    const char *replacing = nullptr;   // a file put at the name once it is open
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
        {"appended to no file, disk full", nullptr, "a", 5000, 4096, false, nullptr},
        // the file the append made is not at its name any more: the other
        // file there is left alone
        {"appended to no file, replaced meanwhile, disk full", nullptr, "a", 5000, 4096, false, "another file\n",
         "another file\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = zemtest::enter_scratch_dir();
        std::string name = dir + "/out/plot.ps";   // the folder is made on the way
        if (c.earlier) {
            fs::create_directory(dir + "/out");
            zemtest::write_file(name, c.earlier);
        }
        const std::string replacing = c.replacing ? dir + "/replacing" : "";
        if (c.replacing) zemtest::write_file(replacing, c.replacing);
        zemtest::ChildResult r = write_output(name, c.access, c.bytes, c.limit, replacing);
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

// A writer that writes its file by name (a netCDF grid) and fails on a
// disk that fills is named with the cause its file tells, the file size
// limit, not with what its library's later calls (a close) left in
// errno; no file is left.
TEST(OutFile, NameWrittenOutputsNameTheirCause)
{
    gridtest::Rec g;
    ASSERT_EQ(gridtest::read_example("eta.grb#105", &g.r), 1);
    const std::string dir = zemtest::enter_scratch_dir();
    gridtest::use_tables(dir);
    zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
        struct rlimit rl = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &rl);
        GRD_info info{};
        DATE_init(&info.date);
        info.date = g.r.date;
        GRD_save_file("x.nc", &g.r, &info, GFILE_cdf);
        ZEM_exit(0);
    });
    EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
    EXPECT_NE(r.err.find("Unable to write " + dir + "/x.nc: File too large; no file is made\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(listing(dir), std::vector<std::string>{});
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

// An output that cannot be written beside its final name (its folder
// takes no new file) or whose file is write-protected is refused before
// anything is written: the earlier file stays byte for byte, nothing is
// left beside it, and the message says why.  Writing the file in place
// instead would lose it to a failed write.  A write-protected file is
// one the user may not write or whose mode lets nobody write it, so that
// root, whom permissions do not stop, keeps it too.
TEST(OutFile, RefusedBeforeTheEarlierFileIsTouched)
{
    const std::string earlier = "a good earlier plot\n";
    const std::string no_room = "Permission denied (no new file can be made in its folder)";
    const std::string protected_file = "Permission denied (the file is write-protected)";
    enum Writer { STREAM, APPEND, NETCDF };
    const struct {
        const char *what;
        bool room;           // the folder takes new files
        bool has_earlier;
        Writer writer;
        rlim_t limit;        // file size limit of the run, 0 none
        const std::string &why;
    } cases[] = {
        {"no room, earlier file", false, true, STREAM, 0, no_room},
        {"no room, earlier file, disk full", false, true, STREAM, 2048, no_room},
        {"no room, no file", false, false, STREAM, 0, no_room},
        {"no room, netCDF grid over an earlier file", false, true, NETCDF, 0, no_room},
        {"write-protected", true, true, STREAM, 0, protected_file},
        {"write-protected, appended", true, true, APPEND, 0, protected_file},
        {"write-protected netCDF grid", true, true, NETCDF, 0, protected_file},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = zemtest::enter_scratch_dir() + "/out";
        const std::string name = dir + "/plot.ps";
        if (c.room) {
            fs::create_directory(dir);
            zemtest::write_file(name, earlier);
            chmod(name.c_str(), 0444);
        } else {
            folder_without_room(dir, c.has_earlier ? earlier.c_str() : nullptr);
        }
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            if (!c.room) become_nobody();
            if (c.limit) {
                struct rlimit rl = {c.limit, c.limit};
                setrlimit(RLIMIT_FSIZE, &rl);
            }
            if (c.writer == NETCDF) {
                int type = GFILE_cdf;
                const int fd = GRD_open(name.c_str(), 1, &type);
                if (fd >= 0) GRD_close(fd);
                ZEM_exit(0);
            }
            FILE *f = FILE_out_open(name.c_str(), c.writer == APPEND ? "a" : "w");
            if (!f) ZEM_exit(0);
            std::fputs(std::string(5000, 'x').c_str(), f);
            FILE_out_close(f);
            ZEM_exit(0);
        });
        EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
        EXPECT_NE(r.err.find("Unable to create " + name + ": " + c.why + (c.has_earlier ? "; the earlier file is kept\n"
                                                                                          : "\n")),
                  std::string::npos) << r.err;
        EXPECT_EQ(listing(dir), c.has_earlier ? std::vector<std::string>{"plot.ps"} : std::vector<std::string>{});
        if (c.has_earlier) {
            EXPECT_EQ(zemtest::read_file(name), earlier);
        }
        chmod(dir.c_str(), 0755);
    }
}

namespace {

// Whether a name in dir begins with the output's name and ".part", the
// temporary file written beside it.
bool has_temp(const std::string &dir)
{
    for (const std::string &n : listing(dir))
        if (n.rfind("plot.ps.part", 0) == 0) return true;
    return false;
}

}  // namespace

namespace {

// The signals' actions as the library left them when it was loaded: the
// library's constructors run before this program's, and this before any
// test, whatever the order the tests run in.
struct ActionsAtLoad {
    struct sigaction alarm {}, term {}, pipe {};
    ActionsAtLoad()
    {
        sigaction(SIGALRM, nullptr, &alarm);
        sigaction(SIGTERM, nullptr, &term);
        sigaction(SIGPIPE, nullptr, &pipe);
    }
};
const ActionsAtLoad actions_at_load;

}  // namespace

// Loading the library takes the signals a write raises (a closed pipe at
// any program's standard output), but none that ends the run: a program
// that gives a timer's alarm a handler of its own only where it finds the
// default action (as a fuzzing driver does) must find it.  The ending
// signals are taken with the first output or message.
TEST(OutFile, LoadingTheLibraryLeavesTheEndingSignalsToTheProgram)
{
    EXPECT_TRUE(actions_at_load.alarm.sa_handler == SIG_DFL);
    EXPECT_TRUE(actions_at_load.term.sa_handler == SIG_DFL);
    EXPECT_TRUE(actions_at_load.pipe.sa_handler != SIG_DFL && actions_at_load.pipe.sa_handler != SIG_IGN);
}

// A run ended by a signal while it writes (an interrupt, a kill, a closed
// terminal, a quit, a timer, a user's signal) leaves no partial output:
// no temporary file, an appended file cut back to what it held, a file
// the append made removed; the final name holds the earlier file as it
// was, or nothing.  The child writes, then stops until it is signalled,
// and ends by that signal.  A name-opened writer (netCDF) writes the same
// way.
// What is taken back is the signalled process's own: a child that the
// writer forked and that a signal ends leaves the writer's output to it,
// which the writer then ends whole; and a file the append made that was
// replaced at its name meanwhile is another file, left as it is.
TEST(OutFile, SignalsLeaveNoPartialOutput)
{
    enum Writer { REPLACE, APPEND, BY_NAME };
    enum Variant {
        WRITER_SIGNALLED,   // the writer itself ends by the signal
        CHILD_SIGNALLED,    // a child the writer forked ends by it; the writer ends well
        REPLACED,           // the file is replaced at its name before the signal
    };
    const std::string chunk(100000, 'x');
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1}) {
        for (Writer w : {REPLACE, APPEND, BY_NAME}) {
            for (bool earlier : {false, true}) {
                for (Variant v : {WRITER_SIGNALLED, CHILD_SIGNALLED, REPLACED}) {
                    // a file the append made is what a signal removes
                    if (v == REPLACED && (w != APPEND || earlier)) continue;
                    SCOPED_TRACE(zemtest::cat(strsignal(sig), ", writer ", std::to_string(static_cast<int>(w)),
                                              earlier ? ", earlier file" : "", ", variant ",
                                              std::to_string(static_cast<int>(v))));
                    const std::string dir = zemtest::enter_scratch_dir();
                    const std::string name = dir + "/plot.ps", other = dir + "/other";
                    if (earlier) zemtest::write_file(name, "earlier\n");
                    if (v == REPLACED) zemtest::write_file(other, "another file\n");
                    zemtest::SignalStop stop;
                    std::fflush(nullptr);
                    const pid_t pid = fork();
                    ASSERT_GE(pid, 0);
                    if (pid == 0) {
                        zemtest::SignalStop::take_default(sig);
                        FILE *f = nullptr;
                        const char *temp = nullptr;
                        if (w == BY_NAME) {
                            temp = FILE_out_begin(name.c_str());
                            f = temp ? std::fopen(temp, "w") : nullptr;
                        } else {
                            f = FILE_out_open(name.c_str(), w == APPEND ? "a" : "w");
                        }
                        if (!f || std::fputs(chunk.c_str(), f) < 0 || std::fflush(f) != 0) _exit(95);
                        if (v == REPLACED && rename(other.c_str(), name.c_str()) != 0) _exit(94);
                        std::fflush(nullptr);
                        const pid_t signalled = v == CHILD_SIGNALLED ? fork() : 0;
                        if (signalled < 0) _exit(93);
                        if (signalled == 0) stop.stop_here();
                        // the writer: its child is gone, its output is ended
                        int wstatus = 0;
                        if (waitpid(signalled, &wstatus, 0) != signalled || !WIFSIGNALED(wstatus) ||
                            WTERMSIG(wstatus) != sig)
                            _exit(92);
                        if (w == BY_NAME) {
                            const bool closed = std::fclose(f) == 0;
                            _exit(FILE_out_end(temp, closed ? 0 : EIO) == 0 ? 0 : 91);
                        }
                        _exit(FILE_out_close(f) == 0 ? 0 : 91);
                    }
                    stop.signal_stopped(sig);
                    int wstatus = 0;
                    waitpid(pid, &wstatus, 0);
                    if (v == CHILD_SIGNALLED) {
                        EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
                        EXPECT_EQ(listing(dir), std::vector<std::string>{"plot.ps"});
                        EXPECT_TRUE(zemtest::read_file(name) == (earlier && w == APPEND ? "earlier\n" : "") + chunk);
                        continue;
                    }
                    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == sig) << wstatus;
                    const bool stays = earlier || v == REPLACED;
                    EXPECT_EQ(listing(dir), stays ? std::vector<std::string>{"plot.ps"} : std::vector<std::string>{});
                    if (stays) {
                        EXPECT_EQ(zemtest::read_file(name), v == REPLACED ? "another file\n" : "earlier\n");
                    }
                }
            }
        }
    }
}

// A run that went into the background (its parent ended) removes the
// temporary files of the outputs it took over when it is killed.
TEST(OutFile, BackgroundRunRemovesItsTemporaryFileWhenKilled)
{
    const std::string dir = zemtest::enter_scratch_dir();
    const std::string name = dir + "/plot.ps";
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
        close(gate[1]);
        FILE *f = FILE_out_open(name.c_str(), "w");
        std::fputs(std::string(100000, 'x').c_str(), f);
        std::fflush(f);
        if (!ZEM_back_proc()) _exit(1);
        zemtest::write_file(dir + "/pid", std::to_string(getpid()));
        char c;
        ssize_t got = read(gate[0], &c, 1);   // blocks until the signal
        _exit(got == 0 ? 98 : 97);
    });
    close(gate[0]);
    EXPECT_EQ(r.status, 0);   // the parent ends at once
    ASSERT_TRUE(zemtest::wait_until([&] { return zemtest::read_file(dir + "/pid").size() > 0; }));
    EXPECT_TRUE(has_temp(dir));
    const pid_t pid = std::stoi(zemtest::read_file(dir + "/pid"));
    kill(pid, SIGTERM);
    EXPECT_TRUE(zemtest::wait_until([&] { return !has_temp(dir); }));
    close(gate[1]);
    EXPECT_EQ(listing(dir), std::vector<std::string>{"pid"});
}

// A good output goes to standard output, a pipe and a link's target; a
// replaced file keeps its permissions.
TEST(OutFile, StreamsPipesLinksAndModes)
{
    std::string dir = zemtest::enter_scratch_dir();
    zemtest::ChildResult r = write_output("-", "w", 1500);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(1500, 'x'));

    r = write_output("/dev/stdout", "a", 1200);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(1200, 'x'));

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

namespace {

// How a run's stream is opened: as the shell opens a file for ">>" or
// for ">", or a pipe that the test reads.
enum class Sink { appended, replaced, pipe };

struct StreamRun {
    int status = -1;
    std::string got;         // what the stream's file or pipe holds after the run
    bool same_file = false;  // the stream's file is the one it was, not one renamed over it
};

// Runs body in a child whose descriptor fd goes to the sink (the file
// log.txt, which holds "earlier\n" before, or a pipe), its other standard
// streams to the null device.  A descriptor past the standard ones is
// given to the child as a program started with it open finds it: the
// child's descriptors are the streams of its run.
StreamRun run_onto(Sink sink, int fd, const std::function<void()> &body)
{
    const std::string log = zemtest::enter_scratch_dir() + "/log.txt";
    zemtest::write_file(log, "earlier\n");
    StreamRun r;
    struct stat before = {};
    int p[2] = {-1, -1};
    if (stat(log.c_str(), &before) != 0 || (sink == Sink::pipe && pipe(p) != 0)) return r;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        const int to = sink == Sink::pipe ? p[1]
                                          : open(log.c_str(), O_WRONLY | (sink == Sink::appended ? O_APPEND : O_TRUNC));
        if (null < 0 || to < 0) _exit(90);
        for (int s : {0, 1, 2})
            if (dup2(s == fd ? to : null, s) < 0) _exit(90);
        if (fd > 2 && dup2(to, fd) < 0) _exit(90);
        for (int d : {null, to, p[0]})
            if (d > 2 && d != fd) close(d);
        FILE_out_note_streams();
        body();
        _exit(91);
    }
    if (sink == Sink::pipe) {
        close(p[1]);
        char buf[4096];
        for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) r.got.append(buf, static_cast<size_t>(n));
        close(p[0]);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    struct stat after = {};
    if (sink == Sink::pipe) {
        r.same_file = zemtest::read_file(log) == "earlier\n";
    } else {
        r.got = zemtest::read_file(log);
        r.same_file = stat(log.c_str(), &after) == 0 && after.st_dev == before.st_dev && after.st_ino == before.st_ino;
    }
    return r;
}

}  // namespace

// An output named as one of the run's open streams is written to that
// stream, as "-" is to standard output: after what the run printed there,
// at the end of a file the stream appends to, and into a pipe; the file
// behind the stream is the same file after the run, with nothing of it
// lost.  So for every opener: an output rewritten or appended, and a
// program's output (ZEM_set_outfile); for the standard streams and a
// descriptor the run was given beside them, by each of their names.
TEST(OutFile, OpenStreamNamesAreWrittenToTheStream)
{
    const struct {
        const char *name;
        int fd;   // the descriptor it names
    } names[] = {
        {"/dev/stdout", 1},
        {"/dev/stderr", 2},
        {"/dev/fd/1", 1},
        {"/proc/self/fd/1", 1},
        {"/proc/thread-self/fd/1", 1},
        {"/dev/fd/5", 5},
        {"/proc/self/fd/5", 5},
    };
    enum Opener { REWRITE, APPEND, PROGRAM };
    for (const auto &n : names) {
        for (Sink sink : {Sink::appended, Sink::replaced, Sink::pipe}) {
            for (Opener o : {REWRITE, APPEND, PROGRAM}) {
                SCOPED_TRACE(zemtest::cat(n.name, ", sink ", std::to_string(static_cast<int>(sink)), ", opener ",
                                          std::to_string(static_cast<int>(o))));
                const StreamRun r = run_onto(sink, n.fd, [&] {
                    // what the run printed on the stream before
                    if (write(n.fd, "tables\n", 7) != 7) _exit(92);
                    if (o == PROGRAM) {
                        ZEM_set_outfile(n.name);
                        const char *const argv[] = {"echo", "output", nullptr};
                        ZEM_exit(ZEM_run("echo", argv, environ, 0));
                    }
                    FILE *f = FILE_out_open(n.name, o == APPEND ? "a" : "w");
                    if (!f) ZEM_exit(0);
                    std::fputs("output\n", f);
                    FILE_out_close(f);
                    ZEM_exit(0);
                });
                EXPECT_EQ(r.status, 0);
                EXPECT_TRUE(r.same_file);
                EXPECT_EQ(r.got, zemtest::cat(sink == Sink::appended ? "earlier\n" : "", "tables\noutput\n"));
            }
        }
    }
}

// An open stream that cannot take an output is refused and named, and
// the file behind it is not touched: one open for reading only (standard
// input from a file), a descriptor not open; a writer that opens its file
// by name (netCDF) would open the file behind the stream anew, and a
// point-data append would mend it in place, so both refuse the name.  A
// descriptor that the program opened itself (7 here, a file of its own,
// as its window's connection or a message file would be) is no stream the
// run was given, whichever name leads to it: it is refused and takes
// nothing.  The kernel names descriptors without leading zeros, so
// /proc/self/fd/01 names no stream, and no file either.
TEST(OutFile, OpenStreamsThatTakeNoOutput)
{
    // a point-data file as written, as an append would find it
    const std::string earlier = "ZEMRAW\n\n\nX 1 1 5\n\n";
    enum Opener { STREAM, BY_NAME, RAW_APPEND };
    const struct {
        const char *name;
        Opener opener;
        const char *says;   // on standard error
    } cases[] = {
        {"/dev/stdin", STREAM, "Unable to create /dev/stdin: Bad file descriptor (the stream is open for reading only)\n"},
        {"/dev/fd/9", STREAM, "Unable to create /dev/fd/9: Bad file descriptor (no such stream is open)\n"},
        {"/dev/stdout", BY_NAME, "Unable to create /dev/stdout: not a file name\n"},
        {"/dev/fd/1", BY_NAME, "Unable to create /dev/fd/1: not a file name\n"},
        {"/dev/stdout", RAW_APPEND, "Unable to append to /dev/stdout: it is an open stream, not a file\n"},
        {"/proc/self/fd/1", RAW_APPEND, "Unable to append to /proc/self/fd/1: it is an open stream, not a file\n"},
        {"/dev/fd/7", STREAM, "Unable to create /dev/fd/7: Bad file descriptor (the run was not given that stream)\n"},
        {"/proc/self/fd/7", STREAM,
         "Unable to create /proc/self/fd/7: Bad file descriptor (the run was not given that stream)\n"},
        {"/proc/thread-self/fd/7", STREAM,
         "Unable to create /proc/thread-self/fd/7: Bad file descriptor (the run was not given that stream)\n"},
        {"link", STREAM, "Unable to create link: Bad file descriptor (the run was not given that stream)\n"},
        {"/dev/fd/7", BY_NAME, "Unable to create /dev/fd/7: Bad file descriptor (the run was not given that stream)\n"},
        {"/proc/self/fd/01", STREAM, "Unable to create /proc/self/fd/01: No such file or directory\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(zemtest::cat(c.name, ", opener ", std::to_string(static_cast<int>(c.opener))));
        const std::string dir = zemtest::enter_scratch_dir();
        fs::create_symlink("/dev/fd/7", dir + "/link");
        const zemtest::ChildResult r = zemtest::run_in_child(earlier, [&]() -> std::string {
            // the run starts without 7 and 9; 7 is then a file the
            // program opened
            close(7);
            close(9);
            FILE_out_note_streams();
            const int own = open((dir + "/own.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (own < 0 || dup2(own, 7) != 7) _exit(94);
            if (own != 7) close(own);
            if (write(STDOUT_FILENO, earlier.data(), earlier.size()) != static_cast<ssize_t>(earlier.size())) _exit(92);
            if (c.opener == STREAM) {
                FILE *f = FILE_out_open(c.name, "w");
                if (f) FILE_out_close(f);
                ZEM_exit(f ? 93 : 0);
            }
            if (c.opener == BY_NAME) {
                const char *temp = FILE_out_begin(c.name);
                ZEM_exit(temp ? 93 : 0);
            }
            int type = 1;
            const int raw = RAW_open(c.name, 2, &type);
            if (raw >= 0) RAW_close(raw);
            ZEM_exit(raw >= 0 ? 93 : 0);
        });
        EXPECT_EQ(r.status, *c.says ? ZEM_STATUS_OUTPUT : 0) << r.err;
        EXPECT_EQ(r.err, c.says);
        EXPECT_EQ(r.out, earlier);
        EXPECT_EQ(zemtest::read_file(dir + "/own.txt"), "");
    }
}

// A point-data append judges its name before it opens it, and opens it
// without waiting: a named pipe, of the runner's or of another user in a
// sticky folder that anyone may write, is no headed file to add to and
// does not hold the run (the child's alarm is a safety net only: a run
// held by the pipe ends by it and fails the case).  Another user's pipe
// is refused as every output refuses it; the runner's own is refused as
// no file to add to.  Both are named, with the output status.
TEST(OutFile, PointDataAppendDoesNotWaitOnANamedPipe)
{
    const std::string refused = "Permission denied (a named pipe or device of another user in a sticky folder "
                                "that anyone may write)";
    for (bool others : {false, true}) {
        if (others && geteuid() != 0) continue;   // another user's pipe is root's to make
        SCOPED_TRACE(others ? "another user's pipe" : "the runner's pipe");
        const std::string dir = zemtest::enter_scratch_dir();
        const std::string shared = dir + "/shared", name = shared + "/points.raw";
        fs::create_directory(shared);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        ASSERT_EQ(mkfifo(name.c_str(), 0666), 0);
        if (others) {
            ASSERT_EQ(chown(name.c_str(), NOBODY, NOBODY), 0);
        }
        const zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            alarm(50);   // both cases within the test's time bound
            int type = 1;
            const int raw = RAW_open(name.c_str(), 2, &type);
            if (raw >= 0) RAW_close(raw);
            ZEM_exit(raw >= 0 ? 93 : 0);
        });
        EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
        EXPECT_EQ(r.err, others ? zemtest::cat("Unable to create ", name, ": ", refused, "\n")
                                : zemtest::cat("Unable to append to ", name, ": it is a named pipe, not a file\n"));
        EXPECT_EQ(listing(shared), std::vector<std::string>{"points.raw"});
    }
}

// A link whose target does not exist yet is written like any other
// output: beside the target, renamed into place when whole, so a full
// disk leaves nothing at the target and the link still points there.  A
// relative target is taken from the link's folder, and a link to a link
// is followed to the end.
TEST(OutFile, DanglingLinkIsWrittenBesideItsTarget)
{
    const struct {
        const char *what;
        const char *target;   // of the link in the scratch folder; "DIR" stands for the scratch folder
        rlim_t limit;
    } cases[] = {
        {"absolute target", "DIR/out/plot.ps", 0},
        {"absolute target, disk full", "DIR/out/plot.ps", 4096},
        {"relative target", "out/plot.ps", 0},
        {"relative target, disk full", "out/plot.ps", 4096},
        {"link to a link, disk full", "hop.ps", 4096},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = zemtest::enter_scratch_dir();
        fs::create_directory(dir + "/out");
        std::string target = c.target;
        if (target.rfind("DIR", 0) == 0) target.replace(0, 3, dir);
        fs::create_symlink(target, dir + "/dang.ps");
        if (target == "hop.ps") fs::create_symlink("out/plot.ps", dir + "/hop.ps");
        zemtest::ChildResult r = write_output(dir + "/dang.ps", "w", 5000, c.limit);
        EXPECT_TRUE(fs::is_symlink(dir + "/dang.ps"));
        if (c.limit) {
            EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT);
            EXPECT_NE(r.err.find("Unable to write " + dir + "/dang.ps: File too large; no file is made\n"),
                      std::string::npos) << r.err;
            EXPECT_TRUE(listing(dir + "/out").empty());
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(listing(dir + "/out"), std::vector<std::string>{"plot.ps"});
            EXPECT_EQ(zemtest::read_file(dir + "/out/plot.ps"), std::string(5000, 'x'));
        }
    }
}

// In a sticky folder that anyone may write, a link is followed only when
// it belongs to the runner or to the folder's owner, as the kernel does
// for the links it follows: else another user could send root's output
// over any file of root's.  Refused, the output names the file and the
// reason, fails the run and touches nothing; each link of a chain is
// judged.  Links of other users need root, who alone can give one away.
TEST(OutFile, LinksInSharedStickyFoldersFollowTheKernelsRule)
{
    if (geteuid() != 0) GTEST_SKIP() << "links of another user can only be made by root";
    const std::string earlier = "a file of root's\n";
    const struct {
        const char *what;
        mode_t dir_mode;
        uid_t dir_owner;
        uid_t link_owner;
        uid_t hop_owner;    // owner of a second link the first points at, or 0 for none
        bool followed;
    } cases[] = {
        {"another user's link", 01777, 0, NOBODY, 0, false},
        {"the runner's link", 01777, 0, 0, 0, true},
        {"the folder owner's link", 01777, NOBODY, NOBODY, 0, true},
        {"another user's link, folder not sticky", 0777, 0, NOBODY, 0, true},
        {"the runner's link to another user's link", 01777, 0, 0, NOBODY, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = zemtest::enter_scratch_dir();
        const std::string shared = dir + "/shared";
        const std::string secret = dir + "/secret";
        zemtest::write_file(secret, earlier);
        fs::create_directory(shared);
        ASSERT_EQ(chmod(shared.c_str(), c.dir_mode), 0);
        ASSERT_EQ(chown(shared.c_str(), c.dir_owner, c.dir_owner), 0);
        const std::string name = shared + "/out.ps";
        if (c.hop_owner) {
            fs::create_symlink(secret, shared + "/hop");
            ASSERT_EQ(lchown((shared + "/hop").c_str(), c.hop_owner, c.hop_owner), 0);
            fs::create_symlink("hop", name);
        } else {
            fs::create_symlink(secret, name);
        }
        ASSERT_EQ(lchown(name.c_str(), c.link_owner, c.link_owner), 0);
        zemtest::ChildResult r = write_output(name, "w", 100);
        EXPECT_TRUE(fs::is_symlink(name));
        if (c.followed) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(zemtest::read_file(secret), std::string(100, 'x'));
        } else {
            EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT);
            EXPECT_NE(r.err.find("Unable to create " + name + ": Permission denied (a link of another user "
                                 "in a sticky folder that anyone may write)"), std::string::npos) << r.err;
            EXPECT_EQ(zemtest::read_file(secret), earlier);
        }
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"secret", "shared"}));
    }
}

// Writers that look into their file before writing it, or keep a stream
// of their own (a point-data file appended to, a station database
// written, the graphics kernel's error stream), keep the same rule: the
// file behind another user's link in a shared sticky folder is neither
// opened nor touched (not even cut and mended again), while the runner's
// own link is written through.
TEST(OutFile, WritersWithStreamsOfTheirOwnKeepTheLinkRule)
{
    if (geteuid() != 0) GTEST_SKIP() << "links of another user can only be made by root";
    enum Writer { RAW_APPEND, STATION_BASE, KERNEL_ERRORS };
    // a point-data file as written: it ends with an empty line, which an
    // append drops first
    const std::string earlier = "ZEMRAW\n\n\nX 1 1 5\n\n";
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    for (Writer w : {RAW_APPEND, STATION_BASE, KERNEL_ERRORS}) {
        for (uid_t link_owner : {NOBODY, uid_t{0}}) {
            SCOPED_TRACE("writer " + std::to_string(static_cast<int>(w)) + ", link of " + std::to_string(link_owner));
            const std::string dir = zemtest::enter_scratch_dir();
            const std::string shared = dir + "/shared", secret = dir + "/secret", name = shared + "/out";
            zemtest::write_file(secret, earlier);
            ASSERT_EQ(utimensat(AT_FDCWD, secret.c_str(), past, 0), 0);
            fs::create_directory(shared);
            ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
            fs::create_symlink(secret, name);
            ASSERT_EQ(lchown(name.c_str(), link_owner, link_owner), 0);
            zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
                if (w == RAW_APPEND) {
                    int type = 1;
                    const int fd = RAW_open(name.c_str(), 2, &type);
                    if (fd >= 0) RAW_close(fd);
                } else if (w == STATION_BASE) {
                    const int fd = CTY_open(name.c_str(), 1, 0);
                    if (fd >= 0) CTY_close(fd);
                } else if (gopen_gks(name.c_str(), 0) == 0) {
                    gclose_gks();
                }
                ZEM_exit(0);
            });
            EXPECT_TRUE(fs::is_symlink(name));
            struct stat sb;
            ASSERT_EQ(stat(secret.c_str(), &sb), 0);
            if (link_owner == NOBODY) {
                EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
                EXPECT_NE(r.err.find("Unable to create " + name + ": Permission denied (a link of another user "
                                     "in a sticky folder that anyone may write)"), std::string::npos) << r.err;
                EXPECT_EQ(zemtest::read_file(secret), earlier);
                EXPECT_EQ(sb.st_mtim.tv_sec, past[1].tv_sec);
                EXPECT_EQ(sb.st_mtim.tv_nsec, 0);
            } else {
                EXPECT_EQ(r.status, 0) << r.err;
                // appended to (with nothing), the file reads as before;
                // the others are made anew, empty
                EXPECT_EQ(zemtest::read_file(secret).substr(0, w == RAW_APPEND ? 12 : 0),
                          w == RAW_APPEND ? earlier.substr(0, 12) : "");
                if (w != RAW_APPEND) {
                    EXPECT_EQ(sb.st_size, 0);
                }
            }
            EXPECT_EQ(listing(shared), std::vector<std::string>{"out"});
        }
    }
}

// In a sticky folder that anyone may write, a file of another user takes
// no output, appended or replaced, as the kernel refuses it to an open
// that may create it: else that user reads the plot or the tables
// appended to a file planted there for them, or holds the replaced file.
// Refused, the output is named with the reason, fails the run and leaves
// the file as it was; a point-data append does not even cut it and mend
// it again.  The runner's own file there, the folder owner's, one in a
// folder that is not sticky and a new file are written.
TEST(OutFile, AnotherUsersFileInASharedStickyFolderTakesNoOutput)
{
    if (geteuid() != 0) GTEST_SKIP() << "a file of another user can only be made by root";
    constexpr uid_t NO_FILE = static_cast<uid_t>(-1);
    enum Writer { REPLACE, APPEND, RAW_APPEND };
    // a point-data file as written, so that the point-data append takes it
    const std::string earlier = "ZEMRAW\n\n\nX 1 1 5\n\n";
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    const struct {
        const char *what;
        mode_t dir_mode;
        uid_t dir_owner;
        uid_t file_owner;   // NO_FILE: none there yet
        bool written;
    } cases[] = {
        {"another user's file", 01777, 0, NOBODY, false},
        {"the runner's file", 01777, 0, 0, true},
        {"the folder owner's file", 01777, NOBODY, NOBODY, true},
        {"another user's file, folder not sticky", 0777, 0, NOBODY, true},
        {"no file yet, another user's folder", 01777, NOBODY, NO_FILE, true},
    };
    for (const auto &c : cases) {
        for (Writer w : {REPLACE, APPEND, RAW_APPEND}) {
            if (w == RAW_APPEND && c.file_owner == NO_FILE) continue;   // a point-data append needs its file
            SCOPED_TRACE(zemtest::cat(c.what, ", writer ", std::to_string(static_cast<int>(w))));
            const std::string dir = zemtest::enter_scratch_dir();
            const std::string shared = dir + "/shared", name = shared + "/planted";
            fs::create_directory(shared);
            ASSERT_EQ(chmod(shared.c_str(), c.dir_mode), 0);
            ASSERT_EQ(chown(shared.c_str(), c.dir_owner, c.dir_owner), 0);
            if (c.file_owner != NO_FILE) {
                zemtest::write_file(name, earlier);
                ASSERT_EQ(chmod(name.c_str(), 0666), 0);
                ASSERT_EQ(chown(name.c_str(), c.file_owner, c.file_owner), 0);
                ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), past, 0), 0);
            }
            zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
                if (w == RAW_APPEND) {
                    int type = 1;
                    const int fd = RAW_open(name.c_str(), 2, &type);
                    if (fd >= 0) RAW_close(fd);
                    ZEM_exit(0);
                }
                FILE *f = FILE_out_open(name.c_str(), w == APPEND ? "a" : "w");
                if (!f) ZEM_exit(0);
                std::fputs(std::string(100, 'x').c_str(), f);
                FILE_out_close(f);
                ZEM_exit(0);
            });
            EXPECT_EQ(listing(shared), std::vector<std::string>{"planted"});
            const std::string now = zemtest::read_file(name);
            if (!c.written) {
                EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
                EXPECT_EQ(r.err, "Unable to create " + name + ": Permission denied (a file of another user in a "
                                 "sticky folder that anyone may write); the earlier file is kept\n");
                EXPECT_EQ(now, earlier);
                struct stat sb;
                ASSERT_EQ(stat(name.c_str(), &sb), 0);
                EXPECT_EQ(sb.st_mtim.tv_sec, past[1].tv_sec);
                EXPECT_EQ(sb.st_mtim.tv_nsec, 0);
                continue;
            }
            EXPECT_EQ(r.status, 0) << r.err;
            const std::string before = c.file_owner == NO_FILE ? "" : earlier;
            if (w == REPLACE) {
                EXPECT_EQ(now, std::string(100, 'x'));
            } else if (w == APPEND) {
                EXPECT_EQ(now, before + std::string(100, 'x'));
            } else {
                // appended to with nothing, the file reads as before
                EXPECT_EQ(now.substr(0, 12), earlier.substr(0, 12));
            }
        }
    }
}

// A named pipe or device standing at an output's name is written as it
// is, but opened without waiting: a pipe that no one reads fails the run
// instead of holding it.  As the kernel rules for a file it would create,
// one of another user in a sticky folder that anyone may write is
// refused (that user would take the whole output), whether or not anyone
// reads it; one of the runner's, or of the folder's owner, is written.
// Pipes of other users need root, who makes them and gives them away;
// the runner is then root, or nobody for a third user's pipe.  The test
// holds the reading end open without waiting; it takes what was written.
TEST(OutFile, NamedPipesAndDevicesAtTheName)
{
    constexpr uid_t RUNNER = static_cast<uid_t>(-1);   // whoever runs the tests
    constexpr uid_t THIRD = 4321;                        // a user with no account
    const std::string refused = "Permission denied (a named pipe or device of another user in a sticky folder "
                                "that anyone may write)";
    const std::string no_reader = "No such device or address (no reader)";
    const struct {
        const char *what;
        bool device;          // a device of its own (a copy of /dev/null), else a named pipe
        mode_t dir_mode;
        uid_t dir_owner;
        uid_t owner;
        bool as_nobody;       // the run is nobody's (when the tests run as root)
        bool reader;
        const std::string *why;   // null: written
    } cases[] = {
        {"another user's pipe, read", false, 01777, RUNNER, NOBODY, false, true, &refused},
        {"another user's pipe, no reader", false, 01777, RUNNER, NOBODY, false, false, &refused},
        {"a third user's pipe, run by nobody", false, 01777, RUNNER, THIRD, true, true, &refused},
        {"another user's device", true, 01777, RUNNER, NOBODY, false, false, &refused},
        {"the runner's pipe, read", false, 01777, RUNNER, RUNNER, false, true, nullptr},
        {"the runner's pipe, no reader", false, 01777, RUNNER, RUNNER, false, false, &no_reader},
        {"the folder owner's pipe", false, 01777, NOBODY, NOBODY, false, true, nullptr},
        {"another user's pipe, folder not sticky", false, 0777, RUNNER, NOBODY, false, true, nullptr},
        {"the runner's device", true, 01777, RUNNER, RUNNER, false, false, nullptr},
    };
    const bool root = geteuid() == 0;
    bool skipped = false;
    for (const auto &c : cases) {
        for (const char *access : {"w", "a"}) {
            SCOPED_TRACE(zemtest::cat(c.what, ", ", access));
            const bool others = c.owner != RUNNER || c.dir_owner != RUNNER || c.as_nobody;
            if ((others || c.device) && !root) {
                skipped = true;   // files of other users and devices are root's to make
                continue;
            }
            const std::string dir = zemtest::enter_scratch_dir();
            ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
            const std::string shared = dir + "/shared", name = shared + "/plot.ps";
            fs::create_directory(shared);
            ASSERT_EQ(chmod(shared.c_str(), c.dir_mode), 0);
            const uid_t dir_owner = c.dir_owner == RUNNER ? geteuid() : c.dir_owner;
            ASSERT_EQ(chown(shared.c_str(), dir_owner, dir_owner), 0);
            if (c.device) {
                ASSERT_EQ(mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << std::strerror(errno);
            } else {
                ASSERT_EQ(mkfifo(name.c_str(), 0666), 0);
            }
            ASSERT_EQ(chmod(name.c_str(), 0666), 0);
            const uid_t owner = c.owner == RUNNER ? (c.as_nobody ? NOBODY : geteuid()) : c.owner;
            ASSERT_EQ(chown(name.c_str(), owner, owner), 0);
            const int reader = c.reader ? open(name.c_str(), O_RDONLY | O_NONBLOCK) : -1;
            zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
                alarm(120);   // a safety net only: a run held by the pipe ends here and fails the case
                if (c.as_nobody) become_nobody();
                FILE *f = FILE_out_open(name.c_str(), access);
                if (!f) ZEM_exit(0);
                std::fputs(std::string(100, 'x').c_str(), f);
                FILE_out_close(f);
                ZEM_exit(0);
            });
            std::string got;
            if (reader >= 0) {
                char buf[512];
                for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
                close(reader);
            }
            if (c.why) {
                EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
                EXPECT_EQ(r.err, "Unable to create " + name + ": " + *c.why + "\n");
                EXPECT_EQ(got, "");
            } else {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(got, c.reader ? std::string(100, 'x') : "");
            }
            struct stat sb;
            ASSERT_EQ(lstat(name.c_str(), &sb), 0);
            EXPECT_TRUE(c.device ? S_ISCHR(sb.st_mode) : S_ISFIFO(sb.st_mode));
            EXPECT_EQ(listing(shared), std::vector<std::string>{"plot.ps"});
        }
    }
    if (skipped) GTEST_SKIP() << "the cases of other users' files and of devices need the tests to run as root";
}

// An output name holding a line break is refused as an input name is,
// for every kind of output: nothing is made and the run fails.  The
// message shows the line break as "\n", so that it stays one line.  A
// point-data file appended to, which the append looks into and cuts
// before it opens the output, is refused before it is touched.
TEST(OutFile, NamesWithALineBreakAreRefused)
{
    enum Opener { STREAM, APPEND, BY_NAME, RAW_APPEND };
    // a point-data file as written: it ends with an empty line, which an
    // append drops first
    const std::string earlier = "ZEMRAW\n\n\nX 1 1 5\n\n";
    const struct {
        const char *name;     // in the scratch folder unless a command
        Opener opener;
        bool exists;          // a point-data file is there (earlier)
    } cases[] = {
        {"new\nline.ps", STREAM, false},
        {"new\nline.ps", APPEND, false},
        {"new\nline.nc", BY_NAME, false},
        {"|cat > made\ntouch made2", STREAM, false},
        {"old\nline.raw", RAW_APPEND, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(FILE_shown_name(c.name));
        const std::string dir = zemtest::enter_scratch_dir();
        const std::string name = c.name[0] == '|' ? c.name : dir + "/" + c.name;
        if (c.exists) zemtest::write_file(name, earlier);
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            if (c.opener == BY_NAME) {
                const char *temp = FILE_out_begin(name.c_str());
                if (temp) FILE_out_end(temp, 0);
                ZEM_exit(0);
            }
            if (c.opener == RAW_APPEND) {
                int type = 1;
                const int fd = RAW_open(name.c_str(), 2, &type);
                if (fd >= 0) RAW_close(fd);
                ZEM_exit(0);
            }
            FILE *f = FILE_out_open(name.c_str(), c.opener == APPEND ? "a" : "w");
            if (f) FILE_out_close(f);
            ZEM_exit(0);
        });
        EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT);
        EXPECT_EQ(r.err, "Unable to create " + FILE_shown_name(name.c_str()) +
                             ": Invalid argument (the name holds a line break)\n");
        if (c.exists) {
            EXPECT_EQ(listing(dir), std::vector<std::string>{c.name});
            EXPECT_EQ(zemtest::read_file(name), earlier);
        } else {
            EXPECT_EQ(listing(dir), std::vector<std::string>{});
        }
    }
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
