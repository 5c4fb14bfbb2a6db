// dravik's outputs named as one of its open streams (/dev/stdout,
// /dev/stderr, /dev/fd/1, /proc/self/fd/1) go to that stream as "-" goes
// to standard output: after what the run printed there, at the end where
// the stream appends, into a pipe as into a file; the file behind the
// stream is never replaced.  And a run whose writes meet a closed pipe or
// the file size limit (SIGPIPE, SIGXFSZ) is not ended by the signal: the
// write fails, is named, and the run ends with the output-failure status,
// leaving no temporary file and every earlier output as it was.  An
// output named as a descriptor the run was not given is refused, and a
// per-message log is taken back when a signal ends the run.
#include "graphics/xtest.h"   // first: gtest before the X headers
#include "dravik_run.h"
#include "zem.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> listing(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// How the run's stream is opened: as the shell opens a file for ">>" or
// for ">", or a pipe that the test reads.
enum class Sink { appended, replaced, pipe };

const char *sink_name(Sink s)
{
    return s == Sink::appended ? "appended file" : s == Sink::replaced ? "replaced file" : "pipe";
}

struct StreamRun {
    int status = -1;
    std::string stream;      // what the stream took (after "EARLIER\n" for an appended file)
    std::string other;       // the other standard stream
    bool same_file = false;  // the stream's file is the one it was, not one renamed over it
};

// Runs dravik with args in dir, its descriptor fd (1 or 2) going to the
// sink (the file log.txt, which holds "EARLIER\n" before) and the other
// standard stream to other.txt.
StreamRun run_onto(const std::string &dir, Sink sink, int fd, const std::vector<std::string> &args)
{
    const std::string log = dir + "/log.txt", other = dir + "/other.txt";
    zemtest::write_file(log, "EARLIER\n");
    struct stat before = {};
    StreamRun r;
    int p[2] = {-1, -1};
    if (stat(log.c_str(), &before) != 0 || (sink == Sink::pipe && pipe(p) != 0)) return r;
    std::vector<std::string> arg_text = {DRAVIK}, env_text = dravik_env(true, "");
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int to = sink == Sink::pipe ? p[1]
                                          : open(log.c_str(), O_WRONLY | (sink == Sink::appended ? O_APPEND : O_TRUNC));
        const int rest = open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (to < 0 || rest < 0 || in < 0 || dup2(in, 0) < 0 || dup2(to, fd) < 0 || dup2(rest, 3 - fd) < 0) _exit(90);
        for (int d : {to, rest, in, p[0]})
            if (d > 2) close(d);
        exec_dravik(dir, argv, envp);
    }
    if (sink == Sink::pipe) {
        close(p[1]);
        char buf[4096];
        for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) r.stream.append(buf, static_cast<size_t>(n));
        close(p[0]);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.other = zemtest::read_file(other);
    struct stat after = {};
    if (sink == Sink::pipe) {
        r.same_file = zemtest::read_file(log) == "EARLIER\n";
    } else {
        r.stream = zemtest::read_file(log);
        r.same_file = stat(log.c_str(), &after) == 0 && after.st_dev == before.st_dev && after.st_ino == before.st_ino;
    }
    return r;
}

// The PostScript page in text, from its header to its trailer, without
// the line that dates it; empty when there is none.
std::string page_of(const std::string &text)
{
    const size_t from = text.find("%!PS-Adobe"), to = text.find("%%EOF\n");
    if (from == std::string::npos || to == std::string::npos || to < from) return "";
    std::string page = text.substr(from, to + 6 - from);
    const size_t date = page.find("%%CreationDate:");
    if (date != std::string::npos) page.erase(date, page.find('\n', date) + 1 - date);
    return page;
}

// The skew-T page of the run's sounding, written to a file of its own.
const std::string &reference_page()
{
    static const std::string page = [] {
        const std::string dir = zemtest::enter_scratch_dir();
        run_dravik(model_args({"-ba", "-me", "out2", "-pl", "skewt", "-de", "p," + dir + "/ref.ps"}), "", true, dir);
        return page_of(zemtest::read_file(dir + "/ref.ps"));
    }();
    return page;
}

struct StreamName {
    const char *name;
    int fd;   // the descriptor it names
};

const StreamName stream_names[] = {
    {"/dev/stdout", 1},
    {"/dev/stderr", 2},
    {"/dev/fd/1", 1},
    {"/proc/self/fd/1", 1},
};

class DravikStreamName : public testing::TestWithParam<StreamName>
{
};

std::string stream_case_name(const testing::TestParamInfo<StreamName> &info)
{
    std::string name;
    for (const char *c = info.param.name + 1; *c; c++) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

void PrintTo(const StreamName &s, std::ostream *os) { *os << s.name; }

const std::string TABLES = "Parcel Indices";

}  // namespace

INSTANTIATE_TEST_SUITE_P(Names, DravikStreamName, testing::ValuesIn(stream_names), stream_case_name);

// The plot and the message file named as the stream, into a file the
// stream appends to, one it rewrote and a pipe: the stream takes the
// tables and the whole page after whatever it held, and its file is the
// same file after the run, holding the earlier line where it appends.
// Messages copied to a message file on standard output reach it twice.
TEST_P(DravikStreamName, OutputsGoToTheStreamItself)
{
    const StreamName &s = GetParam();
    const std::string page = reference_page();
    ASSERT_NE(page, "");
    for (Sink sink : {Sink::appended, Sink::replaced, Sink::pipe}) {
        for (bool plot : {true, false}) {
            SCOPED_TRACE(zemtest::cat(sink_name(sink), plot ? ", plot" : ", message file"));
            const std::string dir = zemtest::enter_scratch_dir();
            const std::vector<std::string> more =
                plot ? std::vector<std::string>{"-ba", "-me", "out2", "-pl", "skewt", "-de", zemtest::cat("p,", s.name)}
                     : std::vector<std::string>{"-ba", "-me", zemtest::cat("out2,-fi=", s.name), "-pl", "none"};
            const StreamRun r = run_onto(dir, sink, s.fd, model_args(more));
            EXPECT_EQ(r.status, 0) << r.other;
            EXPECT_TRUE(r.same_file);
            EXPECT_EQ(listing(dir), (std::vector<std::string>{"log.txt", "other.txt"}));
            const std::string earlier = sink == Sink::appended ? "EARLIER\n" : "";
            EXPECT_EQ(r.stream.substr(0, earlier.size() + 1), earlier + (s.fd == 1 || !plot ? " " : "%"));
            EXPECT_EQ(r.stream.find("EARLIER", earlier.size()), std::string::npos);
            if (plot) {
                EXPECT_EQ(page_of(r.stream), page);
                EXPECT_EQ(count_of(s.fd == 1 ? r.stream : r.other, TABLES), 1u);
            } else {
                EXPECT_EQ(count_of(r.stream, TABLES), s.fd == 1 ? 2u : 1u);
                EXPECT_EQ(count_of(r.other, TABLES), s.fd == 1 ? 0u : 1u);
            }
        }
    }
}

namespace {

// What ends a write of the run: a standard output whose reader is gone,
// or the file size limit (2 KiB, below the tables and the page) on every
// file, standard output's too.
enum class Stop { closed_pipe, size_limit };

constexpr rlim_t LIMIT = 2048;

struct StoppedRun {
    int status = -1;
    std::string err;
};

// Runs dravik (or another program of the system) with args in dir, its
// standard output a pipe whose reading end is closed or, under the file
// size limit, the file out.txt, and its standard error in err.txt.  The
// signals have their default actions, as at a shell, whatever the test
// runner set.
StoppedRun run_stopped(const std::string &dir, Stop stop, const std::vector<std::string> &args,
                       const std::string &program = DRAVIK)
{
    StoppedRun r;
    int p[2] = {-1, -1};
    if (pipe(p) != 0) return r;
    close(p[0]);
    std::vector<std::string> arg_text = {program}, env_text = dravik_env(true, "");
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
    const std::string err = dir + "/err.txt";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        const int out = stop == Stop::closed_pipe ? p[1] : open((dir + "/out.txt").c_str(), O_WRONLY | O_CREAT, 0644);
        const int errs = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || errs < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(errs, 2) < 0) _exit(90);
        for (int d : {out, errs, in, p[1]})
            if (d > 2) close(d);
        if (stop == Stop::size_limit) {
            const struct rlimit rl = {LIMIT, LIMIT};
            setrlimit(RLIMIT_FSIZE, &rl);
        }
        exec_dravik(dir, argv, envp);
    }
    close(p[1]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.err = zemtest::read_file(err);
    return r;
}

}  // namespace

// Message files (rewritten, appended, dated) and a plot file, each over
// an earlier file and (under the size limit) as a new one, and a plot on
// standard output beside the tables.  A closed
// standard output is named once and fails the run, while the file is
// written whole: the rewritten message file holds the run's tables, an
// appended one holds them after its earlier line, the plot its page.
// Under the size limit standard output and the file are named, and the
// file leaves the earlier one as it was, or none.  No temporary file is
// left either way.
TEST(DravikStreams, AClosedPipeOrTheSizeLimitFailsTheWriteNotTheRun)
{
    const struct {
        const char *what;
        const char *file;
        std::vector<std::string> more;
        const char *whole_starts;   // how the file written whole begins
    } outputs[] = {
        {"rewritten message file", "m.txt", {"-me", "out2,-fi=m.txt", "-pl", "none"}, " "},
        {"appended message file", "m.txt", {"-me", "out2,+fi=m.txt", "-pl", "none"}, "EARLIER\n "},
        {"dated message file", "m.txt", {"-me", "out2,@fi=m.txt", "-pl", "none"}, "EARLIER\n"},
        {"plot file", "x.ps", {"-me", "out2", "-pl", "skewt", "-de", "p,x.ps"}, "%!PS-Adobe"},
        // the plot shares standard output with the tables: one stream,
        // named once
        {"plot on standard output", nullptr, {"-me", "out2", "-pl", "skewt", "-de", "p,-"}, nullptr},
        {"plot on /dev/stdout", nullptr, {"-me", "out2", "-pl", "skewt", "-de", "p,/dev/stdout"}, nullptr},
    };
    for (const auto &o : outputs) {
        for (Stop stop : {Stop::closed_pipe, Stop::size_limit}) {
            for (bool earlier : {true, false}) {
                if (stop == Stop::closed_pipe && !earlier) continue;   // the file is made whole either way
                if (!o.file && earlier) continue;                       // no file of its own
                SCOPED_TRACE(zemtest::cat(o.what, stop == Stop::closed_pipe ? ", closed pipe" : ", size limit",
                                          earlier ? ", earlier file" : ""));
                const std::string dir = zemtest::enter_scratch_dir();
                std::vector<std::string> more = {"-ba"};
                more.insert(more.end(), o.more.begin(), o.more.end());
                if (!o.file) {
                    const StoppedRun r = run_stopped(dir, stop, model_args(more));
                    EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
                    EXPECT_EQ(r.err, stop == Stop::closed_pipe ? "Unable to write standard output: Broken pipe\n"
                                                               : "Unable to write standard output: File too large\n");
                    continue;
                }
                const std::string file = dir + "/" + o.file;
                if (earlier) zemtest::write_file(file, "EARLIER\n");
                const StoppedRun r = run_stopped(dir, stop, model_args(more));
                EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
                const std::string now = zemtest::read_file(file);
                if (stop == Stop::closed_pipe) {
                    EXPECT_EQ(count_of(r.err, "Unable to write standard output: Broken pipe\n"), 1u) << r.err;
                    EXPECT_EQ(listing(dir), (std::vector<std::string>{"err.txt", o.file}));
                    EXPECT_EQ(now.rfind(o.whole_starts, 0), 0u) << now.substr(0, 40);
                    if (o.file == std::string("x.ps")) {
                        EXPECT_EQ(now.size() - now.rfind("%%EOF\n"), 6u);
                    } else {
                        EXPECT_EQ(count_of(now, TABLES), 1u);
                    }
                } else {
                    const std::string says = o.file == std::string("x.ps")
                                                 ? "Unable to write x.ps: File too large"
                                                 : "Unable to write the message file m.txt: File too large\n";
                    EXPECT_EQ(count_of(r.err, says), 1u) << r.err;
                    EXPECT_EQ(count_of(r.err, "Unable to write standard output: File too large\n"), 1u) << r.err;
                    std::vector<std::string> left = {"err.txt", "out.txt"};
                    if (earlier) left.insert(o.file[0] == 'm' ? left.begin() + 1 : left.end(), o.file);
                    EXPECT_EQ(listing(dir), left);
                    EXPECT_EQ(now, earlier ? "EARLIER\n" : "");
                }
            }
        }
    }
}

namespace {

// Every output kind a run may name as a stream: the file devices, the
// image dumps of the window and the message file items.  NAME stands for
// the output's name.
struct OutKind {
    const char *what;
    std::vector<std::string> args;
    bool window;       // drawn in the window (under the virtual display)
    bool message;      // a message file item
    int refused;       // the status when the name is refused
    const char *magic; // how the output begins
};

const OutKind out_kinds[] = {
    {"ps", {"-me", "out2,+fi=m.txt", "-de", "p,NAME"}, false, false, 4, "%!PS-Adobe"},
    {"meta", {"-me", "out2,+fi=m.txt", "-de", "m,NAME"}, false, false, 4, "ZEMMETA"},
    {"hpgl", {"-me", "out2,+fi=m.txt", "-de", "h,NAME"}, false, false, 4, "\x1b"},
    {"png", {"-me", "out2,+fi=m.txt", "-de", "d", "-pp", "nopage,png=NAME"}, true, false, 12, "\x89PNG"},
    {"gif", {"-me", "out2,+fi=m.txt", "-de", "d", "-pp", "nopage,gif=NAME"}, true, false, 12, "GIF8"},
    {"xwd", {"-me", "out2,+fi=m.txt", "-de", "d", "-pp", "nopage,xwd=NAME"}, true, false, 12, ""},
    {"img", {"-me", "out2,+fi=m.txt", "-de", "d", "-pp", "nopage,img=NAME"}, true, false, 12, "ZEMIMG"},
    {"fi", {"-me", "out2,fi=NAME", "-de", "p,x.ps"}, false, true, 12, " "},
    {"plus_fi", {"-me", "out2,+fi=NAME", "-de", "p,x.ps"}, false, true, 12, " "},
    {"minus_fi", {"-me", "out2,-fi=NAME", "-de", "p,x.ps"}, false, true, 12, " "},
    {"at_fi", {"-me", "out2,@fi=NAME", "-de", "p,x.ps"}, false, true, 12, ""},
    {"dfi", {"-me", "out2,dfi=NAME", "-de", "p,x.ps"}, false, true, 12, " "},
};

class DravikGivenStream : public testing::TestWithParam<OutKind>
{
protected:
    void SetUp() override
    {
        if (GetParam().window && !xtest::server().ok()) GTEST_SKIP() << "no X server";
    }
};

std::string out_kind_name(const testing::TestParamInfo<OutKind> &info) { return info.param.what; }

void PrintTo(const OutKind &k, std::ostream *os) { *os << k.what; }

// A batch skew-T run in dir naming the output `name`, descriptor 5 open
// onto given.out when `give` (as a shell's "5>given.out" gives it).  The
// alarm ends a run that hangs.
DravikRun run_named(const std::string &dir, const OutKind &k, const std::string &name, bool give)
{
    std::vector<std::string> more = {"-ba", "-pl", "skewt"};
    for (std::string a : k.args) {
        const size_t at = a.find("NAME");
        if (at != std::string::npos) a.replace(at, 4, name);
        more.push_back(a);
    }
    std::vector<std::string> arg_text = {DRAVIK}, args = model_args(more);
    arg_text.insert(arg_text.end(), args.begin(), args.end());
    std::vector<std::string> env_text = dravik_env(true, k.window ? xtest::server().name() : "");
    std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
    const zemtest::ChildResult c = zemtest::run_in_child("", [&]() -> std::string {
        for (int fd = 3; fd < 10; fd++) close(fd);
        if (give) {
            const int fd = open((dir + "/given.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || (fd != 5 && (dup2(fd, 5) != 5 || close(fd) != 0))) _exit(90);
        }
        alarm(300);
        exec_dravik(dir, argv, envp);
    });
    return {c.status, c.out, c.err};
}

// Whether text holds the first bytes of another kind's output: what a
// descriptor of the program's own would hold had an output been written
// into it.
bool holds_an_output(const std::string &text)
{
    for (const char *magic : {"%!PS", "ZEMMETA", "\x1b%", "\x89PNG", "GIF8", "ZEMIMG"})
        if (text.find(magic) != std::string::npos) return true;
    return text.find('\0') != std::string::npos;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, DravikGivenStream, testing::ValuesIn(out_kinds), out_kind_name);

// An output named as a descriptor the run was not given (/dev/fd/3 and
// /dev/fd/4 here, which the run opens for its message file, its plot or
// its window's connection) is refused, named with the reason, and takes
// nothing: the run ends with 12, or 4 where a file device refused at its
// opening ends it, and the program's own files hold nothing of it.  A
// descriptor the run was given (5, opened before it starts) takes the
// output as a stream, whole.
TEST_P(DravikGivenStream, OnlyGivenDescriptorsTakeOutputs)
{
    const OutKind &k = GetParam();
    for (int fd : {3, 4, 5}) {
        SCOPED_TRACE(zemtest::cat("/dev/fd/", std::to_string(fd)));
        const std::string dir = zemtest::enter_scratch_dir();
        const std::string name = zemtest::cat("/dev/fd/", std::to_string(fd));
        const DravikRun r = run_named(dir, k, name, fd == 5);
        // the run's other output: its message file, or its plot
        const std::string own = zemtest::read_file(dir + (k.message ? "/x.ps" : "/m.txt"));
        if (fd == 5) {
            EXPECT_EQ(r.status, 0) << r.err;
            const std::string got = zemtest::read_file(dir + "/given.out");
            EXPECT_EQ(got.rfind(k.magic, 0), 0u) << got.substr(0, 40);
            EXPECT_GT(got.size(), 1000u);
        } else {
            EXPECT_EQ(r.status, k.refused) << r.err;
            // a message file is opened before the run opens anything: the
            // descriptor is then not open at all
            const std::string says =
                k.message ? zemtest::cat("Cannot open message file ", name, ": Bad file descriptor (")
                          : zemtest::cat("Unable to create ", name, ": Bad file descriptor (the run was not given that stream)\n");
            EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
        }
        if (k.message) {
            EXPECT_EQ(own.rfind("%!PS-Adobe", 0), 0u);
            EXPECT_EQ(own.size() - own.rfind("%%EOF\n"), 6u);
            EXPECT_EQ(count_of(own, TABLES), 0u);
        } else {
            EXPECT_EQ(count_of(own, TABLES), 1u);
            EXPECT_FALSE(holds_an_output(own));
        }
    }
}

// A per-message log (dfi) holds nothing of a run that a signal ends (an
// interrupt, a kill, a closed terminal, a quit, a timer, a user's
// signal): it is as it was before the run, or not there.  The run is
// signalled once the log holds its station prompt, where it waits for
// the answer on a pipe that the test holds open; it ends by the signal.
TEST(DravikStreams, APerMessageLogIsTakenBackWhenASignalEndsTheRun)
{
    const std::string prompt = "Enter a station or lat,lon: ";
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1}) {
        for (bool earlier : {false, true}) {
            SCOPED_TRACE(zemtest::cat(strsignal(sig), earlier ? ", earlier log" : ", no log"));
            const std::string dir = zemtest::enter_scratch_dir();
            const std::string log = dir + "/log.txt";
            if (earlier) zemtest::write_file(log, "EARLIER\n");
            std::vector<std::string> arg_text = {DRAVIK,       "-me", "out2,dfi=log.txt", "-gp", MODEL,
                                                 "-pp", "nopage", "#2011011012"};
            std::vector<std::string> env_text = dravik_env(true, "");
            std::vector<char *> argv = exec_array(arg_text), envp = exec_array(env_text);
            int answers[2];
            ASSERT_EQ(pipe(answers), 0);
            std::fflush(nullptr);
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                const int null = open("/dev/null", O_WRONLY);
                if (null < 0 || dup2(answers[0], 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(90);
                close(answers[1]);
                zemtest::SignalStop::take_default(sig);
                exec_dravik(dir, argv, envp);
            }
            close(answers[0]);
            const bool asked = zemtest::wait_until([&] { return zemtest::read_file(log).find(prompt) != std::string::npos; });
            EXPECT_TRUE(asked) << zemtest::read_file(log);
            kill(pid, asked ? sig : SIGKILL);
            int wstatus = 0;
            waitpid(pid, &wstatus, 0);
            close(answers[1]);
            EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == sig) << wstatus;
            EXPECT_EQ(listing(dir), earlier ? std::vector<std::string>{"log.txt"} : std::vector<std::string>{});
            if (earlier) {
                EXPECT_EQ(zemtest::read_file(log), "EARLIER\n");
            }
        }
    }
}

// Every program's standard output is written as the outputs are: a
// point-data file written to "-" (the calculator's driver, which writes
// standard output itself) whose reader is gone fails its write, is named
// once, and the run ends with the output-failure status, not by the
// signal a closed pipe raises.  So is the same file named /dev/stdout.
TEST(ProgramStreams, StandardOutputOfAnyProgramTakesTheOutputsPath)
{
    const std::string helper = ZEM_BINARY_DIR "/helper_rawmath";
    const std::string a = zemtest::fixture("calc/prmsl.raw"), b = zemtest::fixture("calc/sp.raw");
    const struct {
        const char *out;
        Stop stop;
        const char *says;
    } rows[] = {
        {"-", Stop::closed_pipe, "Unable to write standard output: Broken pipe\n"},
        {"/dev/stdout", Stop::closed_pipe, "Unable to write /dev/stdout: Broken pipe after 0 bytes\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(zemtest::cat(row.out, row.stop == Stop::closed_pipe ? ", closed pipe" : ", size limit"));
        const std::string dir = zemtest::enter_scratch_dir();
        const StoppedRun r = run_stopped(dir, row.stop, {a, "sub", b, "=", row.out}, helper);
        EXPECT_EQ(r.status, ZEM_STATUS_OUTPUT) << r.err;
        EXPECT_EQ(r.err, row.says);
    }
}
