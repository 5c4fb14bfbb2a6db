/* Output files written whole or reported: every file the system writes
 * goes through here.  A file that is made or replaced is written beside
 * its final name and renamed into place once every write and the close
 * succeeded, so an existing good file is never left half-overwritten; an
 * output that cannot be written that way (its folder takes no new file,
 * the file is write-protected), or that the kernel's rules for sticky
 * folders keep from the runner (another user's file, pipe or link
 * there), is refused before the old file is touched;
 * a failed output is removed (an appended file cut back to its earlier
 * length, a pipe or device reported with what it took before), named in
 * a message with the reason, and the run's status records the failure.
 * A name of one of the process's open streams (/dev/stdout) is written to
 * the stream, never to the file behind it, when the run was given that
 * stream; standard output itself is written the way outputs are.  Keeps
 * the table of outputs open now, the streams the run was given, and the
 * fixed table of what a signal that ends the run takes back (temporary
 * files, appended files, the marks of files opened for each piece). */
#include "zem.h"
#include "core_int.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

/* How an output reaches its final place. */
enum class Kind {
    replace,   /* a temporary file beside the final name, renamed at the end */
    append,    /* the final file, written at its end; cut back on failure */
    pipe,      /* a shell command reading the output */
    stream,    /* standard output or a device: nothing to remove */
};

/* What an output's name leads to, once judged. */
enum class Found {
    refused,   /* not to be opened: errno set, the refusal noted */
    stdio,     /* standard output */
    stream,    /* another open stream of the process (/dev/stderr) */
    command,   /* a shell command after the '|' */
    nothing,   /* no file yet at the path */
    file,      /* a regular file */
    special,   /* a device or named pipe, written as it is */
};

/* Longest base name a folder holds: the temporary name adds a suffix. */
constexpr size_t BASE_MAX = NAME_MAX;
constexpr const char *TEMP_SUFFIX = ".partXXXXXX";

struct Output {
    FILE *fp = nullptr;          /* the stream handed to the writer; null for a named one */
    FILE *cmd = nullptr;         /* the command's stream of a pipe (closed by pclose) */
    int fd = -1;                 /* the descriptor the writes go to */
    Kind kind = Kind::replace;
    std::string name;            /* the name as given, for messages */
    std::string path;            /* the final file */
    std::string temp;            /* the file written meanwhile (replace) */
    int guard = -1;              /* its slot in the signal table; -1 none */
    bool existed = false;        /* the final file was there before */
    dev_t dev = 0;               /* append: the file written, which a failure */
    ino_t ino = 0;               /* removes again when the output made it */
    bool magic = false;          /* the name is a link of /proc to an open file */
    int stream_fd = -1;          /* the descriptor of the process it names (/dev/stdout) */
    bool quiet = false;          /* its caller reports its failures */
    const char *refusal = nullptr;  /* why the output was refused at its start */
    off_t start = 0;             /* append: the length before */
    int put_back = -1;           /* append: its last byte, dropped (FILE_out_drop_last); -1 none */
    long long written = 0;       /* bytes the output took */
    int err = 0;                 /* errno of the first failed write; 0 none */
    pid_t owner = 0;             /* process that opened it */
    /* A writer opening the file by name writes past us: a file size limit
     * is a failed write while it works, not the end of the program. */
    bool size_signal_held = false;
    struct sigaction size_signal = {};
};

/* ---- the streams the run was given ---- */

/* The descriptors that were open when the run started (when the library
 * was loaded, before the program opened anything): the streams its
 * caller gave it, sorted.  Only these may an output name (/dev/fd/5,
 * /dev/stdout): any other descriptor is one the program opened itself
 * (its window's connection, a message file, a plot), and writing an
 * output into it would corrupt that. */
std::vector<int> &given_streams()
{
    static std::vector<int> fds;
    return fds;
}

/* Descriptors probed when the descriptor folder of /proc cannot be read. */
constexpr int PROBED_FDS = 1024;

/* Notes the descriptors open now as the run's streams.  A standard
 * stream that is not open is held by the null device, opened the wrong
 * way round, so that its writes (and reads) fail as on a closed stream
 * while nothing the program opens later takes its number: printed
 * tables would otherwise go into a plot file or the window's
 * connection. */
void note_given_streams()
{
    std::vector<int> &fds = given_streams();
    fds.clear();
    if (DIR *d = opendir("/proc/self/fd")) {
        const int own = dirfd(d);
        while (const struct dirent *e = readdir(d)) {
            int fd = -1;
            const char *last = e->d_name + std::strlen(e->d_name);
            const auto [end, ec] = std::from_chars(e->d_name, last, fd);
            if (ec == std::errc() && end == last && fd != own) fds.push_back(fd);
        }
        closedir(d);
    } else {
        for (int fd = 0; fd < PROBED_FDS; fd++)
            if (fcntl(fd, F_GETFD) >= 0) fds.push_back(fd);
    }
    std::sort(fds.begin(), fds.end());
    for (int std_fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(std_fd, F_GETFD) >= 0) continue;
        /* the lower standard streams are open by now: the lowest free
         * number is this one */
        const int held = open("/dev/null", std_fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != std_fd) close(held);
    }
}

bool given_stream(int fd)
{
    const std::vector<int> &fds = given_streams();
    return std::binary_search(fds.begin(), fds.end(), fd);
}

/* The outputs open now, in the order they were opened. */
std::vector<std::unique_ptr<Output>> outputs;
bool cleanup_registered = false;

/* ---- what a signal that ends the run takes back ---- */

/* Signals whose default action ends the program, and that may come while
 * it writes: from the terminal, a kill, a closed terminal, a timer or a
 * limit of the shell, or a fault of the program itself.  Their handler
 * takes back what the outputs left (see take_back_on_signal) and ends
 * the program as the signal would. */
constexpr int ENDING_SIGNALS[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF,
    SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGSYS,  SIGTRAP,
};

/* Signals that a write itself raises: a pipe whose reader is gone, a file
 * past the size limit.  Caught, they end nothing: the write fails with
 * EPIPE or EFBIG, and its writer reports the output as not written. */
constexpr int WRITE_SIGNALS[] = {SIGPIPE, SIGXFSZ};

/* Outputs open at once are a plot, its image dump, a message file and a
 * few grid or point files; an output beyond the table is still taken back
 * by every ordinary ending, only not by a signal. */
constexpr int GUARD_SLOTS = 32;

/* What the handler takes back of one output: a fixed table of lock-free
 * atomics, so the handler neither allocates nor locks.  The name points
 * into the Output's temp or path, which does not change while the slot
 * holds it. */
struct Guard {
    std::atomic<const char *> name{nullptr};   /* null: a free slot */
    std::atomic<pid_t> owner{0};               /* the process that takes it back */
    std::atomic<int> fd{-1};                   /* TEMP_FILE: name is a temporary file, removed; */
    std::atomic<long long> start{0};           /* else the appended file written by fd (or, BY_MARK, */
    std::atomic<bool> made{false};             /* the file dev/ino at name), cut back to start, or */
    std::atomic<unsigned long long> dev{0};    /* removed when the output made it */
    std::atomic<unsigned long long> ino{0};
    std::atomic<int> put_back{-1};             /* the appended file's last byte, dropped: put back */
};
static_assert(std::atomic<const char *>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free &&
              std::atomic<int>::is_always_lock_free && std::atomic<long long>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free && std::atomic<unsigned long long>::is_always_lock_free);
Guard guards[GUARD_SLOTS];

/* What a slot's fd says beside a descriptor: the name is a temporary
 * file, or an appended file that no descriptor holds (a file opened for
 * each piece, kept by its mark), found again by its name. */
constexpr int TEMP_FILE = -1;
constexpr int BY_MARK = -2;

/* The names of the marks held (FILE_out_hold_mark), one per slot: the
 * handler may not allocate, so each is copied when it is held and freed
 * when it is let go. */
char *mark_names[GUARD_SLOTS];

/* Takes back the pieces appended since a mark to the file at name, with
 * calls that are safe in a signal handler: the file is cut back to start,
 * or removed when the pieces made it; another file put at the name meanwhile
 * is left alone. */
void take_back_mark(const char *name, const Guard &g)
{
    const int fd = open(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat sb;
    if (fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && static_cast<unsigned long long>(sb.st_dev) == g.dev.load() &&
        static_cast<unsigned long long>(sb.st_ino) == g.ino.load()) {
        if (!g.made.load()) {
            if (ftruncate(fd, static_cast<off_t>(g.start.load())) != 0) {
                /* nothing more can be done in a handler */
            }
        } else {
            struct stat there;
            if (lstat(name, &there) == 0 && there.st_dev == sb.st_dev && there.st_ino == sb.st_ino) unlink(name);
        }
    }
    close(fd);
}

/* Cuts an appended file, open as fd for appending, back to what it held:
 * to its earlier length start, or, when its last byte was dropped, to
 * the length without it and that byte appended again.  Safe in a signal
 * handler. */
bool cut_back(int fd, off_t start, int put_back)
{
    if (put_back < 0) return ftruncate(fd, start) == 0;
    const char byte = static_cast<char>(put_back);
    return ftruncate(fd, start - 1) == 0 && write(fd, &byte, 1) == 1;
}

/* Takes back what this process's outputs left, with calls that are safe
 * in a signal handler: a temporary file is removed, an appended file is
 * cut back to its earlier length, or removed when the output made it and
 * it still stands at its name. */
void take_back_on_signal()
{
    const pid_t me = getpid();
    for (Guard &g : guards) {
        const char *name = g.name.load();
        if (!name || g.owner.load() != me) continue;
        const int fd = g.fd.load();
        if (fd == BY_MARK) {
            take_back_mark(name, g);
        } else if (fd < 0) {
            unlink(name);
        } else if (!g.made.load()) {
            if (!cut_back(fd, static_cast<off_t>(g.start.load()), g.put_back.load())) {
                /* nothing more can be done in a handler */
            }
        } else {
            struct stat written, there;
            if (fstat(fd, &written) == 0 && lstat(name, &there) == 0 && written.st_dev == there.st_dev &&
                written.st_ino == there.st_ino)
                unlink(name);
        }
    }
}

/* Takes the outputs back, then ends the program by the signal's own
 * default action (so the caller sees it ended by that signal). */
void end_on_signal(int sig)
{
    take_back_on_signal();
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigaction(sig, &dfl, nullptr);
    raise(sig);   /* blocked until the handler returns, then fatal */
}

/* A write that raised it fails with its errno; nothing else to do. */
void fail_the_write(int) {}

/* Gives signal s the handler with, when it has its default action now:
 * an ignored one (a background job's interrupt) stays ignored, and a
 * handler of the program's own (or of a sanitizer) is left alone. */
void take_signal(int s, const struct sigaction &with)
{
    struct sigaction old = {};
    if (sigaction(s, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL)
        sigaction(s, &with, nullptr);
}

/* Installs the handlers for the signals a write raises.  Done when the
 * library is loaded: every program's standard output may meet a closed
 * pipe or the size limit, whether or not it opens an output. */
void install_write_handlers()
{
    struct sigaction soft = {};
    soft.sa_handler = fail_the_write;
    soft.sa_flags = SA_RESTART;
    sigemptyset(&soft.sa_mask);
    for (int s : WRITE_SIGNALS) take_signal(s, soft);
}

/* Installs the handlers for the signals that end the run, and those a
 * write raises, where they have their default action now.  Done at every
 * output and message, as the program may have given a signal its default
 * action meanwhile; not when the library is loaded, where it would come
 * before a program's own handlers (a timer's alarm of the program's,
 * which it would then find taken and leave to this one to end the run).
 * Handlers, unlike an ignored signal, end with an exec: the programs the
 * system starts get the default actions. */
void install_handlers()
{
    struct sigaction sa = {};
    sa.sa_handler = end_on_signal;
    sigemptyset(&sa.sa_mask);
    for (int s : ENDING_SIGNALS) sigaddset(&sa.sa_mask, s);
    for (int s : ENDING_SIGNALS) take_signal(s, sa);
    install_write_handlers();
}

/* The signals that end the run held off while an output's file and its
 * slot change together, so that no signal falls between the two. */
class SignalsHeld
{
public:
    SignalsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : ENDING_SIGNALS) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t old_;
};

/* Gives the output a slot: its temporary file (fd -1), or its appended
 * file written by fd. */
void guard_output(Output &out, const std::string &name, int fd)
{
    for (int i = 0; i < GUARD_SLOTS; i++) {
        if (guards[i].name.load()) continue;
        guards[i].owner.store(out.owner);
        guards[i].fd.store(fd);
        guards[i].start.store(static_cast<long long>(out.start));
        guards[i].made.store(!out.existed);
        guards[i].put_back.store(out.put_back);
        guards[i].name.store(name.c_str());
        out.guard = i;
        return;
    }
}

void unguard_output(Output &out)
{
    if (out.guard < 0) return;
    guards[out.guard].name.store(nullptr);
    out.guard = -1;
}

Output *find_stream(FILE *fp)
{
    for (auto &o : outputs)
        if (o->fp == fp) return o.get();
    return nullptr;
}

Output *find_temp(const char *temp)
{
    for (auto &o : outputs)
        if (!o->fp && o->temp == temp) return o.get();
    return nullptr;
}

void drop(Output *out)
{
    for (auto it = outputs.begin(); it != outputs.end(); ++it)
        if (it->get() == out) {
            outputs.erase(it);
            return;
        }
}

/* ---- the stream the writers see ---- */

/* Writes size bytes to fd whole: the errno of a write that failed (or
 * EIO for one that took nothing), else 0; *done: the bytes written.  A
 * command that ended early (SIGPIPE) or a file size limit (SIGXFSZ) would
 * end the program; they are failed writes instead. */
int write_whole(int fd, const char *buf, size_t size, size_t *done)
{
    struct sigaction ign = {}, old_pipe = {}, old_size = {};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, &old_pipe);
    sigaction(SIGXFSZ, &ign, &old_size);
    int err = 0;
    *done = 0;
    while (*done < size) {
        ssize_t n = write(fd, buf + *done, size - *done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        *done += static_cast<size_t>(n);
    }
    sigaction(SIGPIPE, &old_pipe, nullptr);
    sigaction(SIGXFSZ, &old_size, nullptr);
    return err;
}

ssize_t cookie_write(void *cookie, const char *buf, size_t size)
{
    Output *out = static_cast<Output *>(cookie);
    /* after a failure nothing more goes out: the output is lost anyway */
    if (out->err) return 0;
    size_t done = 0;
    out->err = write_whole(out->fd, buf, size, &done);
    out->written += static_cast<long long>(done);
    return out->err ? 0 : static_cast<ssize_t>(size);
}

int cookie_seek(void *cookie, off64_t *offset, int whence)
{
    Output *out = static_cast<Output *>(cookie);
    if (out->kind == Kind::pipe || out->kind == Kind::stream) return -1;
    off_t at = lseek(out->fd, static_cast<off_t>(*offset), whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

/* The descriptor stays open until the output is judged. */
int cookie_close(void *) { return 0; }

/* ---- standard output ---- */

/* A program that ends without ZEM_exit (returning from main) still has
 * standard output checked at its end: a failed write there is named. */
void check_stdout_at_exit()
{
    MESS_flush_stdout();
}

/* All taken when the library is loaded, before the program's own code
 * runs: the streams it was given, the signals a write raises, so that no
 * write of any program of the system to a closed pipe ends it unnamed,
 * and the check of standard output at the program's end. */
[[maybe_unused]] const bool started =
    (note_given_streams(), install_write_handlers(), std::atexit(check_stdout_at_exit), true);

/* ---- opening ---- */

mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

/* Home-directory expansion; false when the expanded name does not fit
 * the file service's buffers. */
bool expanded(const char *file, std::string &path)
{
    if (file[0] != '~') {
        path = file;
        return true;
    }
    if (std::strlen(file) >= static_cast<size_t>(FILE_NAME_LEN)) return false;
    char buf[FILE_NAME_LEN];
    FILE_add_user_path(file, buf);
    path = buf;
    return path.size() < static_cast<size_t>(FILE_NAME_LEN) - 1;
}

/* The folder of a path with its '/', or the empty text for none. */
std::string folder_part(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

/* Creates the temporary file beside path; its descriptor or -1. */
int make_temp(Output &out)
{
    const std::string dir = folder_part(out.path);
    std::string base = out.path.substr(dir.size());
    /* a long name would make the temporary one too long for the folder */
    if (base.size() + std::strlen(TEMP_SUFFIX) > BASE_MAX) base = ".zem";
    std::string templ = dir + base + TEMP_SUFFIX;
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    SignalsHeld held;
    int fd = mkstemp(buf.data());
    if (fd < 0) return -1;
    out.temp = buf.data();
    guard_output(out, out.temp, TEMP_FILE);
    struct stat sb;
    mode_t mode = out.existed && stat(out.path.c_str(), &sb) == 0 ? (sb.st_mode & 07777) : new_file_mode();
    fchmod(fd, mode);
    return fd;
}

/* Why an existing file may not be written, or 0: the system's reason
 * (EROFS for a file system mounted read-only, whatever the file's mode
 * says), or EACCES when the file is write-protected: the user may not
 * write it (fopen and the shell refuse it), or its mode grants writing
 * to nobody, which a check of the user's access passes for root. */
int unwritable(const std::string &path, const struct stat &sb)
{
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno == EPERM || errno == 0 ? EACCES : errno;
    return (sb.st_mode & 0222) == 0 ? EACCES : 0;
}

/* Links followed in a row before the name counts as a loop, as the
 * kernel counts them. */
constexpr int MAX_LINKS = 40;

/* Whether the kernel's rule for sticky folders that anyone may write
 * keeps the runner from an entry of `owner` in folder dir (a path with
 * its '/', or empty for the working folder): the entry belongs to
 * neither the runner nor the folder's owner.  -1 with errno set when the
 * folder cannot be examined. */
int kept_by_sticky_rule(const std::string &dir, uid_t owner)
{
    struct stat dsb;
    if (stat(dir.empty() ? "." : dir.c_str(), &dsb) != 0) return -1;
    const bool shared = (dsb.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return shared && owner != geteuid() && owner != dsb.st_uid ? 1 : 0;
}

/* The descriptor of this process that a path names, an entry of its own
 * descriptor folder (/proc/self/fd/1, which /dev/stdout and /dev/fd/1
 * lead to, or /proc/<its id>/fd/1), or -1 for any other path. */
int own_descriptor(const std::string &path)
{
    const std::string dir = folder_part(path);
    const char *first = path.data() + dir.size(), *last = path.data() + path.size();
    int fd = -1;
    const auto [end, ec] = std::from_chars(first, last, fd);
    /* the kernel names descriptors without leading zeros */
    if (first == last || ec != std::errc() || end != last || fd < 0 || (*first == '0' && last - first > 1))
        return -1;
    struct stat at;
    if (stat(dir.empty() ? "." : dir.c_str(), &at) != 0) return -1;
    /* a thread's own folder is another folder of the same descriptors */
    for (const char *own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        struct stat sb;
        if (stat(own, &sb) == 0 && sb.st_dev == at.st_dev && sb.st_ino == at.st_ino) return fd;
    }
    return -1;
}

/* Follows the links that the final name path is, to the file they lead
 * to, also one that does not exist yet.  An output's file is renamed
 * over its name, which never follows a link; so the kernel's rule for
 * links in sticky folders that anyone may write (a link there is
 * followed only when it belongs to the runner or to the folder's owner)
 * is applied here, to each link of a chain.  The folders on the way are
 * the kernel's to follow.  magic: the path became a descriptor's link of
 * /proc that names no path.  *stream_fd (unless null): the descriptor of
 * this process that the path names, where the chain ends there, else -1.
 * False with errno set (and *kept set when that rule refused a link) when
 * a link is not to be followed. */
bool follow_links(std::string &path, bool &magic, bool *kept, int *stream_fd)
{
    if (stream_fd) *stream_fd = -1;
    for (int hops = 0;; hops++) {
        /* its link leads to the file behind the stream, which is not the
         * stream: a file written there would replace what the stream
         * holds, and an appending stream would not append */
        const int own = own_descriptor(path);
        if (own >= 0 && stream_fd) {
            *stream_fd = own;
            return true;
        }
        struct stat lsb;
        if (lstat(path.c_str(), &lsb) != 0 || !S_ISLNK(lsb.st_mode)) return true;
        if (hops == MAX_LINKS) {
            errno = ELOOP;
            return false;
        }
        const std::string dir = folder_part(path);
        const int refused = kept_by_sticky_rule(dir, lsb.st_uid);
        if (refused < 0) return false;
        if (refused) {
            if (kept) *kept = true;
            errno = EACCES;
            return false;
        }
        std::vector<char> target(PATH_MAX);
        const ssize_t n = readlink(path.c_str(), target.data(), target.size() - 1);
        if (n < 0) return false;
        const std::string to(target.data(), static_cast<size_t>(n));
        /* a descriptor's link (/dev/stdout leads to one) to a pipe or
         * socket names no path: only opening the link reaches it */
        if (dir.rfind("/proc/", 0) == 0 && (to.empty() || to[0] != '/')) {
            magic = true;
            return true;
        }
        path = !to.empty() && to[0] == '/' ? to : dir + to;
    }
}

/* Whether the kernel's rule for sticky folders that anyone may write
 * keeps the runner from the file sb at the output's path, as it refuses
 * another user's file there to an open that may create it: that user
 * would take the whole output (a named pipe), read what is appended or
 * hold the file replaced.  True with errno set (and the refusal noted
 * when the rule refuses it). */
bool kept_from(Output &out, const struct stat &sb)
{
    const int kept = kept_by_sticky_rule(folder_part(out.path), sb.st_uid);
    if (kept > 0) {
        out.refusal = S_ISREG(sb.st_mode)
                          ? "a file of another user in a sticky folder that anyone may write"
                          : "a named pipe or device of another user in a sticky folder that anyone may write";
        errno = EACCES;
    }
    return kept != 0;
}

/* Whether the descriptor fd, opened without waiting, is the file sb
 * described (for a null sb, a regular file that the sticky-folder rule
 * leaves to the runner: one put at the name meanwhile is judged too): its
 * waiting is then turned back on.  Else it is closed, with errno set and
 * the refusal noted. */
bool still_the_same(Output &out, int fd, const struct stat *sb)
{
    struct stat now;
    const bool same = fstat(fd, &now) == 0 &&
                      (sb ? now.st_dev == sb->st_dev && now.st_ino == sb->st_ino &&
                                (now.st_mode & S_IFMT) == (sb->st_mode & S_IFMT)
                          : S_ISREG(now.st_mode));
    if (!same) {
        close(fd);
        out.refusal = "the file changed while it was opened";
        errno = EAGAIN;
        return false;
    }
    /* a file of another user put at the name meanwhile is judged as one
     * found there; one of the runner's may be the file just made */
    if (!sb && now.st_uid != geteuid() && kept_from(out, now)) {
        const int why = errno;
        close(fd);
        errno = why;
        return false;
    }
    out.dev = now.st_dev;
    out.ino = now.st_ino;
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return true;
}

/* Opens the device or named pipe that stands at the output's name, as it
 * is (check_name has let it through).  Opened without waiting, a pipe
 * that no one reads is an error, not a run that hangs. */
int open_special(Output &out, const struct stat &sb, bool append)
{
    const int fd = open(out.path.c_str(), O_WRONLY | O_NONBLOCK | (out.magic ? 0 : O_NOFOLLOW) | (append ? O_APPEND : 0));
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(sb.st_mode)) out.refusal = "no reader";
        return -1;
    }
    return still_the_same(out, fd, &sb) ? fd : -1;
}

/* Whether the process's descriptor fd is a stream an output may be
 * written to: one the run was given, open for writing.  Else false with
 * errno set and the refusal noted. */
bool writable_stream(Output &out, int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) out.refusal = "no such stream is open";
    else if (!given_stream(fd)) out.refusal = "the run was not given that stream";
    else if ((flags & O_ACCMODE) == O_RDONLY) out.refusal = "the stream is open for reading only";
    else return true;
    errno = EBADF;
    return false;
}

/* What stands at an output's final name, its links followed, once the
 * checks that keep the name from being opened are passed (sb describes
 * what is there); refused with errno set (and the refusal noted) for a
 * folder, a write-protected file, or a file, device or named pipe of
 * another user in a sticky folder that anyone may write. */
Found check_name(Output &out, struct stat &sb)
{
    bool kept = false;
    if (!follow_links(out.path, out.magic, &kept, &out.stream_fd)) {
        if (kept) out.refusal = "a link of another user in a sticky folder that anyone may write";
        return Found::refused;
    }
    if (out.stream_fd >= 0) {
        if (!writable_stream(out, out.stream_fd)) return Found::refused;
        out.kind = Kind::stream;
        return Found::stream;
    }
    const bool exists = (out.magic ? stat(out.path.c_str(), &sb) : lstat(out.path.c_str(), &sb)) == 0;
    if (!exists) return Found::nothing;
    if (S_ISDIR(sb.st_mode)) {
        errno = EISDIR;
        return Found::refused;
    }
    out.existed = true;
    const bool special = out.magic || !S_ISREG(sb.st_mode);
    if (special) {
        out.kind = Kind::stream;
    } else if (const int why = unwritable(out.path, sb)) {
        if (why == EACCES) out.refusal = "the file is write-protected";
        errno = why;
        return Found::refused;
    }
    if (kept_from(out, sb)) return Found::refused;
    return special ? Found::special : Found::file;
}

/* Judges the name of an output, for every opener and for a writer that
 * asks before it opens, in one place: a standard-stream name and a
 * '|' command are taken as they are, any other name is expanded and
 * what stands there judged (folders: its missing folders are made first,
 * as an opening makes them).  The path and what it found go into out. */
Found judge_name(Output &out, const char *file, bool folders, struct stat &sb)
{
    out.name = file ? file : "";
    if (!file) {
        errno = EINVAL;
        return Found::refused;
    }
    /* a name holding a line break would be another name wherever names
     * are kept one a line, as inputs refuse it; a command's would run
     * a second command */
    if (std::strchr(file, '\n')) {
        out.refusal = "the name holds a line break";
        errno = EINVAL;
        return Found::refused;
    }
    if (FILE_is_stdio(file)) return writable_stream(out, STDOUT_FILENO) ? Found::stdio : Found::refused;
    if (file[0] == '|') return Found::command;
    if (!expanded(file, out.path)) {
        errno = ENAMETOOLONG;
        return Found::refused;
    }
    if (folders) {
        std::vector<char> dir(out.path.begin(), out.path.end());
        dir.push_back('\0');
        FILE_make_dir(dir.data(), 1);
    }
    return check_name(out, sb);
}

/* Opens the file of a new or replaced output, found there (sb) or not:
 * the descriptor, or -1 with errno set (and the refusal noted) before
 * the final file is touched. */
int open_file(Output &out, const struct stat &sb, bool exists, bool append)
{
    if (append) {
        out.kind = Kind::append;
        out.start = exists ? sb.st_size : 0;
        /* without waiting: a named pipe put in the file's place meanwhile
         * is refused below, not waited on */
        SignalsHeld held;
        const int fd = open(out.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK,
                            new_file_mode());
        if (fd < 0 || !still_the_same(out, fd, exists ? &sb : nullptr)) return -1;
        guard_output(out, out.path, fd);
        return fd;
    }
    out.kind = Kind::replace;
    int fd = make_temp(out);
    /* writing the file itself instead would lose it to a failed write;
     * a folder that is not there needs no more words */
    if (fd < 0 && errno != ENOENT && errno != ENOTDIR) out.refusal = "no new file can be made in its folder";
    return fd;
}

void register_cleanup();

/* Opens an output by name; false with errno set (and the refusal noted)
 * when it cannot be made. */
bool start(Output &out, const char *file, bool append)
{
    out.owner = getpid();
    struct stat sb;
    const Found found = judge_name(out, file, true, sb);
    switch (found) {
    case Found::refused: return false;
    case Found::stdio:
    case Found::stream:
        /* written where the stream stands, as "-" is: after what the
         * tables put there, and at the end where the stream appends */
        MESS_flush_outputs();
        out.kind = Kind::stream;
        if (found == Found::stdio) out.stream_fd = STDOUT_FILENO;
        out.fd = dup(out.stream_fd);
        break;
    case Found::command:
        MESS_flush_outputs();
        std::fflush(nullptr);
        out.kind = Kind::pipe;
        out.cmd = popen(file + 1, "w");
        if (!out.cmd) return false;
        out.fd = fileno(out.cmd);
        break;
    /* the links are followed: a link put in their place meanwhile is not */
    case Found::special: out.fd = open_special(out, sb, append); break;
    case Found::nothing:
    case Found::file: out.fd = open_file(out, sb, found == Found::file, append); break;
    }
    return out.fd >= 0;
}

/* ---- ending ---- */

void fail_message(const Output &out, int why)
{
    const char *reason = std::strerror(why);
    switch (out.kind) {
    case Kind::replace:
        MESS_print(M_error, "Unable to write %s: %s; %s\n", FILE_shown_name(out.name.c_str()).c_str(), reason,
                   out.existed ? "the earlier file is kept" : "no file is made");
        break;
    case Kind::append:
        if (out.existed)
            MESS_print(M_error, "Unable to append to %s: %s; its earlier %lld bytes are kept\n",
                       FILE_shown_name(out.name.c_str()).c_str(),
                       reason, static_cast<long long>(out.start));
        else
            MESS_print(M_error, "Unable to append to %s: %s; no file is made\n", FILE_shown_name(out.name.c_str()).c_str(),
                       reason);
        break;
    case Kind::pipe:
        MESS_print(M_error, "Unable to write to the command %s: %s after %lld bytes\n",
                   FILE_shown_name(out.name.c_str() + 1).c_str(),
                   reason, out.written);
        break;
    case Kind::stream:
        /* standard output is named once, by whichever of its writers
         * meets the failure first (the tables or an output of its own) */
        if (out.stream_fd == STDOUT_FILENO && !MESS_stdout_failure(why)) break;
        MESS_print(M_error, "Unable to write %s: %s after %lld bytes\n",
                   FILE_is_stdio(out.name.c_str()) ? "standard output" : FILE_shown_name(out.name.c_str()).c_str(), reason,
                   out.written);
        break;
    }
}

/* Removes the temporary file of an output; a failure to remove it is
 * reported, as the file then stays beside the final one. */
void remove_temp(Output &out)
{
    if (out.guard < 0 && out.temp.empty()) return;
    if (unlink(out.temp.c_str()) != 0 && errno != ENOENT)
        MESS_print(M_error, "Unable to remove the temporary file %s: %s\n", FILE_shown_name(out.temp.c_str()).c_str(),
                   std::strerror(errno));
    unguard_output(out);
}

/* Cuts an appended file whose last byte was dropped back to what it
 * held, that byte put back: the file at the output's path, as long as it
 * is the one written.  False with errno set when it cannot be done. */
bool put_back_end(const Output &out)
{
    const int fd = open(out.path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK);
    struct stat sb;
    bool done = false;
    if (fd >= 0 && fstat(fd, &sb) == 0) {
        done = sb.st_dev == out.dev && sb.st_ino == out.ino ? cut_back(fd, out.start, out.put_back) : true;
    }
    const int why = errno;
    if (fd >= 0) close(fd);
    errno = why;
    return done;
}

/* Takes back what a failed output left: the temporary file or the
 * appended end. */
void undo(Output &out)
{
    switch (out.kind) {
    case Kind::replace: remove_temp(out); break;
    case Kind::append:
        if (!out.existed) {
            /* the file the output made goes, unless another took its name */
            struct stat sb;
            if (lstat(out.path.c_str(), &sb) == 0 && sb.st_dev == out.dev && sb.st_ino == out.ino &&
                unlink(out.path.c_str()) != 0)
                MESS_print(M_error, "Unable to remove %s: %s\n", FILE_shown_name(out.name.c_str()).c_str(),
                           std::strerror(errno));
        } else if (out.put_back >= 0 ? !put_back_end(out) : truncate(out.path.c_str(), out.start) != 0) {
            MESS_print(M_error, "Unable to cut %s back to its earlier %lld bytes: %s\n",
                       FILE_shown_name(out.name.c_str()).c_str(),
                       static_cast<long long>(out.start), std::strerror(errno));
        }
        break;
    default: break;
    }
}

/* Holds the signals that end the run while an output's file is settled
 * (closed, renamed or taken back, its slot freed), so that a signal finds
 * it either in its slot or settled.  A pipe's command is waited for with
 * the signals free, as it may take its time. */
void hold_while_settled(const Output &out, std::optional<SignalsHeld> &held)
{
    if (out.kind == Kind::replace || out.kind == Kind::append) held.emplace();
}

/* Closes what the output holds open; the errno of a failed close, else 0. */
int close_all(Output &out, int &cmd_status)
{
    int why = 0;
    cmd_status = 0;
    if (out.kind == Kind::pipe) {
        int st = pclose(out.cmd);
        out.cmd = nullptr;
        if (st < 0) why = errno;
        else if (WIFEXITED(st)) cmd_status = WEXITSTATUS(st);
        else if (WIFSIGNALED(st)) cmd_status = 128 + WTERMSIG(st);
    } else if (out.fd >= 0 && close(out.fd) != 0) {
        why = errno;
    }
    out.fd = -1;
    return why;
}

/* Ends an output: committed when ok and every write and the close went
 * well, else taken back and reported.  0 or -1. */
int finish(Output *out, bool ok, bool report_other)
{
    if (out->size_signal_held) sigaction(SIGXFSZ, &out->size_signal, nullptr);
    std::optional<SignalsHeld> held;
    hold_while_settled(*out, held);
    int cmd_status = 0;
    int why = close_all(*out, cmd_status);
    if (out->err) why = out->err;
    bool good = ok && why == 0 && cmd_status == 0;
    if (good && out->kind == Kind::replace && rename(out->temp.c_str(), out->path.c_str()) != 0) {
        why = errno;
        good = false;
    }
    if (!good) undo(*out);
    unguard_output(*out);
    held.reset();
    if (!good) {
        /* a command that failed says more than the broken pipe it left */
        if (out->quiet) {
            /* its caller reports it */
        } else if (cmd_status) {
            MESS_print(M_error, "The command %s ended with status %d after %lld bytes\n",
                       FILE_shown_name(out->name.c_str() + 1).c_str(),
                       cmd_status, out->written);
        } else if (why) {
            fail_message(*out, why);
        } else if (report_other) {
            fail_message(*out, EIO);
        }
        ZEM_set_status(ZEM_STATUS_OUTPUT);
    }
    drop(out);
    if (good) return 0;
    errno = why ? why : EIO;
    return -1;
}

/* Outputs still open when the program ends were never finished: their
 * partial files go, and the message says so. */
void cleanup_at_exit()
{
    pid_t me = getpid();
    while (!outputs.empty()) {
        Output *out = outputs.back().get();
        if (out->owner != me) {
            /* another process's output: its slot goes with the record */
            unguard_output(*out);
            outputs.pop_back();
            continue;
        }
        if (out->fp) {
            std::fclose(out->fp);
            out->fp = nullptr;
        }
        if (out->kind != Kind::stream && out->kind != Kind::pipe)
            MESS_print(M_error, "%s was not finished when the program ended; it is not kept\n",
                       FILE_shown_name(out->name.c_str()).c_str());
        std::optional<SignalsHeld> held;
        hold_while_settled(*out, held);
        int cmd_status = 0;
        close_all(*out, cmd_status);
        undo(*out);
        unguard_output(*out);
        held.reset();
        drop(out);
    }
}

void register_cleanup()
{
    if (cleanup_registered) return;
    cleanup_registered = true;
    std::atexit(cleanup_at_exit);
}

/* Reports an output that cannot be made. */
void report_refusal(const char *file, const Output &out, int why)
{
    std::string note;
    if (out.refusal) note = std::string(" (") + out.refusal + ")";
    if (out.existed && out.kind != Kind::stream) note += "; the earlier file is kept";
    MESS_print(M_error, "Unable to create %s: %s%s\n", FILE_shown_name(file).c_str(), std::strerror(why),
               note.c_str());
}

/* Opens an output; null with errno set (and, unless quiet, reported)
 * when it cannot be made.  refusal: where a quiet caller learns why
 * beyond errno (null for nothing more), or null. */
Output *open_output(const char *file, bool append, bool quiet = false, const char **refusal = nullptr)
{
    if (!file) {
        errno = EINVAL;
        return nullptr;
    }
    install_handlers();
    auto out = std::make_unique<Output>();
    out->quiet = quiet;
    if (!start(*out, file, append)) {
        const int why = errno;
        if (refusal) *refusal = out->refusal;
        if (!quiet) report_refusal(file, *out, why);
        ZEM_set_status(ZEM_STATUS_OUTPUT);
        errno = why;
        return nullptr;
    }
    register_cleanup();
    outputs.push_back(std::move(out));
    return outputs.back().get();
}

FILE *open_stream(const char *file, const char *access, bool quiet, const char **refusal)
{
    bool append = access && access[0] == 'a';
    Output *out = open_output(file, append, quiet, refusal);
    if (!out) return nullptr;
    cookie_io_functions_t io = {nullptr, cookie_write, cookie_seek, cookie_close};
    out->fp = fopencookie(out, "w", io);
    if (!out->fp) {
        const int why = errno;
        finish(out, false, true);
        errno = why;
        return nullptr;
    }
    return out->fp;
}

/* Lets go of an output that another process opened and ends (the parent
 * of a background run leaves its outputs to it): it is neither kept nor
 * taken back here.  A pipe's command is that process's to wait for. */
void let_go(Output *out)
{
    if (out->fp) std::fclose(out->fp);
    out->fp = nullptr;
    if (out->kind != Kind::pipe && out->fd >= 0) close(out->fd);
    unguard_output(*out);
    drop(out);
}

} // namespace

void FILE_out_note_streams()
{
    note_given_streams();
}

void FILE_out_guard_signals()
{
    install_handlers();
}

void FILE_out_signal_default(int sig)
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int s : ENDING_SIGNALS) {
        sigaddset(&sa.sa_mask, s);
        if (s == sig) sa.sa_handler = end_on_signal;
    }
    sigaction(sig, &sa, nullptr);
}

FILE *FILE_out_open(const char *file, const char *access)
{
    return open_stream(file, access, false, nullptr);
}

FILE *FILE_out_open_quiet(const char *file, const char *access, const char **refusal)
{
    return open_stream(file, access, true, refusal);
}

int FILE_out_close(FILE *fp)
{
    Output *out = find_stream(fp);
    if (!out) return fp && std::fclose(fp) == 0 ? 0 : -1;
    if (out->owner != getpid()) {
        let_go(out);
        return 0;
    }
    bool flushed = !std::ferror(fp) && std::fflush(fp) == 0;
    std::fclose(fp);
    out->fp = nullptr;
    return finish(out, flushed, true);
}

int FILE_out_abort(FILE *fp)
{
    Output *out = find_stream(fp);
    if (!out) {
        if (fp) std::fclose(fp);
        return -1;
    }
    if (out->owner != getpid()) {
        let_go(out);
        return -1;
    }
    std::fflush(fp);
    std::fclose(fp);
    out->fp = nullptr;
    return finish(out, false, false);
}

const char *FILE_out_begin(const char *file)
{
    const auto not_a_file = [file]() -> const char * {
        MESS_print(M_error, "Unable to create %s: %s\n", file ? FILE_shown_name(file).c_str() : "", "not a file name");
        ZEM_set_status(ZEM_STATUS_OUTPUT);
        return nullptr;
    };
    if (!file || FILE_is_stdio(file) || file[0] == '|') return not_a_file();
    Output *out = open_output(file, false);
    if (!out) return nullptr;
    /* the writer would open the file behind the stream anew */
    if (out->stream_fd >= 0) {
        close(out->fd);
        drop(out);
        return not_a_file();
    }
    struct sigaction ign = {};
    ign.sa_handler = SIG_IGN;
    out->size_signal_held = sigaction(SIGXFSZ, &ign, &out->size_signal) == 0;
    if (out->kind != Kind::replace) {
        /* the writer opens the file by name itself: a device is named as
         * it is */
        out->temp = out->path;
    }
    return out->temp.c_str();
}

int FILE_out_end(const char *temp, int err)
{
    Output *out = temp ? find_temp(temp) : nullptr;
    if (!out) return -1;
    /* the writer's library may have made other calls since its write
     * failed (a close): the file itself tells a full disk or the limit */
    if (err && out->fd >= 0) {
        const int cause = FILE_out_write_cause(out->fd);
        if (cause) err = cause;
    }
    if (err) out->err = err;
    return finish(out, err == 0, true);
}

int FILE_out_refused(const char *file)
{
    Output out;
    struct stat sb;
    if (judge_name(out, file, false, sb) != Found::refused) return 0;
    const int why = errno;
    report_refusal(file ? file : "", out, why);
    ZEM_set_status(ZEM_STATUS_OUTPUT);
    errno = why;
    return -1;
}

int FILE_follow_links(const char *file, std::string *path, bool *magic)
{
    *magic = false;
    if (!file || !expanded(file, *path)) {
        errno = file ? ENAMETOOLONG : EINVAL;
        return -1;
    }
    bool kept = false;
    int stream_fd = -1;
    if (!follow_links(*path, *magic, &kept, &stream_fd)) return kept ? 1 : -1;
    /* an open stream is reached by its own link only */
    if (stream_fd >= 0) {
        *path = "/proc/self/fd/" + std::to_string(stream_fd);
        *magic = true;
    }
    return 0;
}

bool FILE_out_mark(FILE *fp, OutMark *mark)
{
    const Output *out = find_stream(fp);
    if (!mark || !out || out->kind != Kind::append) return false;
    mark->path = out->path;
    mark->existed = out->existed;
    mark->start = static_cast<long long>(out->start);
    mark->dev = static_cast<unsigned long long>(out->dev);
    mark->ino = static_cast<unsigned long long>(out->ino);
    return true;
}

int FILE_out_take_back(const OutMark &mark, const char *name)
{
    if (mark.path.empty()) return 0;
    struct stat sb;
    /* another file at the name meanwhile is not the output's to touch */
    const auto same = [&mark](const struct stat &s) {
        return static_cast<unsigned long long>(s.st_dev) == mark.dev &&
               static_cast<unsigned long long>(s.st_ino) == mark.ino && S_ISREG(s.st_mode);
    };
    if (lstat(mark.path.c_str(), &sb) != 0 || !same(sb)) return 0;
    if (!mark.existed) {
        if (unlink(mark.path.c_str()) == 0) return 0;
        MESS_print(M_error, "Unable to remove %s: %s\n", FILE_shown_name(name).c_str(), std::strerror(errno));
        return -1;
    }
    const int fd = open(mark.path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
    const bool cut = fd >= 0 && fstat(fd, &sb) == 0 && same(sb) && ftruncate(fd, static_cast<off_t>(mark.start)) == 0;
    const int why = errno;
    if (fd >= 0) close(fd);
    if (cut) return 0;
    MESS_print(M_error, "Unable to cut %s back to its earlier %lld bytes: %s\n", FILE_shown_name(name).c_str(), mark.start,
               std::strerror(why));
    return -1;
}

int FILE_out_write_cause(int fd)
{
    struct stat sb;
    if (fd < 0 || fstat(fd, &sb) != 0) return 0;
    if (S_ISFIFO(sb.st_mode) || S_ISSOCK(sb.st_mode)) {
        struct pollfd p = {fd, POLLOUT, 0};
        return poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) ? EPIPE : 0;
    }
    if (!S_ISREG(sb.st_mode)) return 0;
    struct rlimit rl;
    if (getrlimit(RLIMIT_FSIZE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
        static_cast<unsigned long long>(sb.st_size) >= static_cast<unsigned long long>(rl.rlim_cur))
        return EFBIG;
    struct statvfs vb;
    if (fstatvfs(fd, &vb) == 0 && (geteuid() == 0 ? vb.f_bfree : vb.f_bavail) == 0) return ENOSPC;
    return 0;
}

int FILE_out_hold_mark(const OutMark &mark)
{
    if (mark.path.empty()) return -1;
    install_handlers();
    for (int i = 0; i < GUARD_SLOTS; i++) {
        if (guards[i].name.load()) continue;
        char *name = strdup(mark.path.c_str());
        if (!name) return -1;
        mark_names[i] = name;
        guards[i].owner.store(getpid());
        guards[i].fd.store(BY_MARK);
        guards[i].start.store(mark.start);
        guards[i].made.store(!mark.existed);
        guards[i].dev.store(mark.dev);
        guards[i].ino.store(mark.ino);
        guards[i].put_back.store(-1);
        guards[i].name.store(name);
        return i;
    }
    return -1;
}

void FILE_out_release_mark(int slot)
{
    if (slot < 0 || slot >= GUARD_SLOTS || !mark_names[slot]) return;
    guards[slot].name.store(nullptr);
    std::free(mark_names[slot]);
    mark_names[slot] = nullptr;
}

int FILE_out_stream_of(FILE *fp)
{
    const Output *out = find_stream(fp);
    return out ? out->stream_fd : -1;
}

int FILE_out_fileno(FILE *fp)
{
    const Output *out = find_stream(fp);
    return out ? out->fd : -1;
}

/* Outputs of this process still being written; a run ending with one
 * did not write it whole (the exit cleanup drops it). */
int FILE_out_unfinished()
{
    const pid_t me = getpid();
    int n = 0;
    for (const auto &o : outputs)
        if (o->owner == me && o->kind != Kind::stream && o->kind != Kind::pipe) n++;
    return n;
}

void FILE_out_forget()
{
    for (auto &o : outputs) {
        o->owner = 0;
        if (o->guard >= 0) guards[o->guard].owner.store(0);
    }
}

void FILE_out_adopt()
{
    const pid_t me = getpid();
    for (auto &o : outputs) {
        o->owner = me;
        if (o->guard >= 0) guards[o->guard].owner.store(me);
    }
}

/* ---- an appended output that takes the place of its file's last byte ---- */

int FILE_out_drop_last(FILE *fp, char last)
{
    Output *out = find_stream(fp);
    if (!out || out->kind != Kind::append || !out->existed || out->start <= 0 || out->put_back >= 0) return 0;
    if (std::fflush(fp) != 0 || out->written > 0) return 0;
    /* the byte of the file the output holds, unchanged since it opened */
    char byte = 0;
    struct stat sb;
    const int rfd = open(out->path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    const bool read = rfd >= 0 && fstat(rfd, &sb) == 0 && sb.st_dev == out->dev && sb.st_ino == out->ino &&
                      sb.st_size == out->start && pread(rfd, &byte, 1, out->start - 1) == 1;
    if (rfd >= 0) close(rfd);
    if (!read || byte != last) return 0;
    /* noted before the cut, so that a signal coming between the two puts
     * back a byte that is still there, which changes nothing */
    const auto note = [out](int value) {
        out->put_back = value;
        if (out->guard >= 0) guards[out->guard].put_back.store(value);
    };
    note(static_cast<unsigned char>(byte));
    if (ftruncate(out->fd, out->start - 1) != 0) {
        const int why = errno;
        note(-1);
        errno = why;
        return -1;
    }
    return 1;
}
