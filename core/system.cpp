/* Process service: ending the program, background mode, child processes,
 * timing and libraries loaded when first needed.  Owns the
 * background-process table (10 tracked children), the input/output
 * redirection names given to external programs, the start of the
 * elapsed-time clock and the status a run ends with; also holds the
 * fixed version text. */
#include "zem.h"
#include "core_int.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

/* One tracked background child. */
struct proc_item {
    int index;     /* not maintained; kept for the record's layout */
    char name[15]; /* program name, cut to 14 characters */
    int id;        /* process id; -1 marks a free entry */
    FILE *out;     /* its output (ZEM_set_outfile), ended with it; or null */
};

/* The background-process table.  Every entry starts free so that the
 * first background runs find room; entries are filled by ZEM_add_proc
 * and freed by ZEM_clr_proc, a failed ZEM_chk_proc or a reaping wait. */
proc_item procs[ZEM_MAX_PROC] = {
    {0, "", -1, nullptr}, {0, "", -1, nullptr}, {0, "", -1, nullptr}, {0, "", -1, nullptr},
    {0, "", -1, nullptr}, {0, "", -1, nullptr}, {0, "", -1, nullptr}, {0, "", -1, nullptr},
    {0, "", -1, nullptr}, {0, "", -1, nullptr},
};

/* One more than the highest entry index ever filled; never decreases. */
int num_proc = 0;

/* Redirections for later runs of external programs, set by
 * ZEM_set_infile / ZEM_set_outfile; empty means none. */
std::string in_file;
std::string out_file;

/* Start of the elapsed-time clock: program load until ZEM_init_time. */
std::chrono::steady_clock::time_point clock_start = std::chrono::steady_clock::now();

/* The system's version number and platform, shown in banners and help;
 * the number is the project version the build sets (CMakeLists.txt). */
constexpr const char *version_text = ZEM_VERSION " Linux";

/* The status a run that otherwise ends well ends with: 0, or the first
 * failure recorded on the way (ZEM_set_status), so that an output not
 * written whole or a damaged input is not reported as a success. */
int run_status = 0;

/* Buffered text written before a fork would otherwise be written twice,
 * once by each process.  Standard output and the message files go first,
 * where a failed write is caught with its reason. */
void flush_all()
{
    MESS_flush_outputs();
    fflush(nullptr);
}

bool valid_proc(int proc) { return proc >= 0 && proc < ZEM_MAX_PROC; }

/* Exit status as a shell reports it: a child killed by a signal gives
 * 128 + the signal number rather than looking like a success. */
int exit_status(int wstatus)
{
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return 0;
}

/* Ends the output of a program that ended with status: kept whole when
 * the program ended well, else taken back as every failed output is (the
 * earlier file kept), since what it wrote may stop anywhere. */
void end_output(FILE *out, const char *program, int status)
{
    if (!out) return;
    if (status == 0) {
        FILE_out_close(out);
        return;
    }
    MESS_print(M_error, "%s ended with status %d: its output is not kept\n", FILE_shown_name(program).c_str(), status);
    FILE_out_abort(out);
}

/* Frees a table entry, its output ended as the program did: with its
 * status when known, else (known false) not kept. */
void end_proc(int proc, bool known, int status)
{
    FILE *out = procs[proc].out;
    procs[proc].out = nullptr;
    if (out) end_output(out, procs[proc].name, known ? status : -1);
    procs[proc].id = -1;
    procs[proc].name[0] = '\0';
}

/* Waits until child pid has ended; tracked children reaped meanwhile
 * have their entries freed.  Returns the child's exit status. */
int wait_child(pid_t pid)
{
    for (;;) {
        int wstatus = 0;
        pid_t got = waitpid(-1, &wstatus, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            MESS_print(M_error, "Waiting for process %d: %s\n", static_cast<int>(pid), strerror(errno));
            return -1;
        }
        if (got == pid) return exit_status(wstatus);
        int proc = ZEM_proc(got);
        if (proc >= 0) end_proc(proc, true, exit_status(wstatus));
    }
}

/* Replaces descriptor target by the file name opened with flags, or by
 * the descriptor fd when it is one; false when it cannot be done. */
bool redirect(int target, const char *name, int flags, int fd = -1)
{
    if (fd < 0) fd = open(name, flags);
    if (fd < 0) return false;
    if (fd != target) {
        if (dup2(fd, target) < 0) return false;
        close(fd);
    }
    return true;
}

/* The child side of ZEM_run; never returns.  out_fd: the descriptor of
 * its output, or -1 for none. */
[[noreturn]] void run_child(const char *filename, const char *const argv[], const char *const env[], int flag,
                            int out_fd)
{
    signal(SIGINT, SIG_DFL);
    if (flag & ZEM_RUN_BACK) {
        const char *in = in_file.empty() ? "/dev/null" : in_file.c_str();
        if (!redirect(STDIN_FILENO, in, O_RDONLY)) _exit(1);
        setpgid(0, 0);
    } else if (!in_file.empty() && !redirect(STDIN_FILENO, in_file.c_str(), O_RDONLY)) {
        _exit(1);
    }
    if (out_fd >= 0 && !redirect(STDOUT_FILENO, nullptr, 0, out_fd)) _exit(1);
    if (flag & ZEM_RUN_CHDIR) {
        /* The program's own directory; a failed change is ignored. */
        std::string dir = filename;
        size_t slash = dir.rfind('/');
        if (slash != std::string::npos) {
            int failed = chdir(slash == 0 ? "/" : dir.substr(0, slash).c_str());
            (void)failed;
        }
    }
    /* The program is searched along the PATH of its new environment. */
    if (env) environ = const_cast<char **>(env);
    execvp(filename, const_cast<char *const *>(argv));
    fprintf(stderr, "Running %s: %s\n", filename, strerror(errno));
    _exit(2);
}

} // namespace

const char *ZEM_version()
{
    return version_text;
}

void ZEM_exit(int status)
{
    /* what standard output and the message files still hold goes out
     * while a failure can still change the status */
    MESS_close_outputs();
    /* a file still open now is dropped unfinished: no success then */
    if (FILE_out_unfinished() > 0) ZEM_set_status(ZEM_STATUS_OUTPUT);
    exit(status == 0 ? run_status : status);
}

int ZEM_set_status(int status)
{
    if (run_status == 0) run_status = status;
    return run_status;
}

int ZEM_get_status()
{
    return run_status;
}

int ZEM_get_pid()
{
    return static_cast<int>(getpid());
}

int ZEM_back_proc()
{
    flush_all();
    pid_t pid = fork();
    if (pid < 0) {
        /* No child: going on in the foreground would be a false success. */
        MESS_print(M_error, "Background: cannot fork: %s\n", strerror(errno));
        return 0;
    }
    if (pid > 0) {
        /* the child finishes what is open; the parent ends with what the
         * run met before */
        FILE_out_forget();
        ZEM_exit(0);
    }

    FILE_out_adopt();
    /* interruptible again, the outputs taken over still taken back */
    FILE_out_signal_default(SIGINT);
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
    int fd = open("/dev/null", O_RDWR);
    if (fd < 0) return 0;
    for (int target : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (fd != target && dup2(fd, target) < 0) return 0;
    if (fd > STDERR_FILENO) close(fd);
    setpgid(0, 0);
    return 1;
}

int ZEM_run(const char *filename, const char *const argv[], const char *const env[], int flag)
{
    if (!filename || !argv) return -1;
    bool back = (flag & ZEM_RUN_BACK) != 0;
    /* A background child with no free entry would run untracked. */
    if (back) {
        bool room = false;
        for (const proc_item &p : procs) room = room || p.id == -1;
        if (!room) return -2;
    }
    /* The output is opened here, as every output is: a name refused
     * (another user's link or file in a sticky folder, a folder) starts
     * nothing, as an output that cannot be opened ends the child with 1;
     * the program writes beside the final name, which the file becomes
     * when the program ends well. */
    FILE *out = nullptr;
    if (!out_file.empty() && !(out = FILE_out_open(out_file.c_str(), "w"))) return back ? -1 : 1;
    flush_all();
    pid_t pid = fork();
    if (pid < 0) {
        MESS_print(M_error, "Running %s: cannot fork: %s\n", FILE_shown_name(filename).c_str(), strerror(errno));
        if (out) FILE_out_abort(out);
        return -1;
    }
    if (pid == 0) run_child(filename, argv, env, flag, out ? FILE_out_fileno(out) : -1);
    const char *program = argv[0] ? argv[0] : filename;
    if (back) {
        const int proc = ZEM_add_proc(static_cast<int>(pid), program);
        if (proc >= 0) procs[proc].out = out;
        return proc;
    }
    const int status = wait_child(pid);
    end_output(out, program, status);
    return status;
}

int ZEM_run_func(int (*func)(int), int arg)
{
    if (!func) return -1;
    flush_all();
    pid_t pid = fork();
    if (pid < 0) {
        MESS_print(M_error, "Running function: cannot fork: %s\n", strerror(errno));
        return -1;
    }
    if (pid == 0) {
        FILE_out_signal_default(SIGINT);
        int result = func(arg);
        flush_all();
        _exit(result & 0xFF);
    }
    return wait_child(pid);
}

int ZEM_set_infile(const char *name)
{
    in_file = name ? name : "";
    return 1;
}

int ZEM_set_outfile(const char *name)
{
    out_file = name ? name : "";
    return 1;
}

int ZEM_numproc()
{
    return num_proc;
}

int ZEM_proc(int pid)
{
    for (int i = 0; i < ZEM_MAX_PROC; i++)
        if (procs[i].id == pid) return i;
    return -1;
}

int ZEM_proc_id(int proc)
{
    return valid_proc(proc) ? procs[proc].id : -1;
}

const char *ZEM_proc_name(int proc)
{
    return valid_proc(proc) ? procs[proc].name : "";
}

int ZEM_set_proc(int proc, int value)
{
    if (!valid_proc(proc)) return -1;
    procs[proc].id = value;
    return 0;
}

int ZEM_clr_proc(int proc)
{
    if (!valid_proc(proc)) return -1;
    end_proc(proc, false, 0);
    return 0;
}

int ZEM_chk_proc(int proc)
{
    if (!valid_proc(proc) || procs[proc].id < 0) return 0;
    pid_t id = procs[proc].id;
    /* An ended child of ours stays a zombie, which the probe would take
     * for a running process: reap it first. */
    int wstatus = 0;
    if (id > 0 && waitpid(id, &wstatus, WNOHANG) == id) {
        end_proc(proc, true, exit_status(wstatus));
        return 0;
    }
    if (kill(id, 0) == 0) return 1;
    end_proc(proc, false, 0);
    return 0;
}

int ZEM_add_proc(int pid, const char *name)
{
    for (int i = 0; i < ZEM_MAX_PROC; i++) {
        if (procs[i].id != -1) continue;
        procs[i].id = pid;
        snprintf(procs[i].name, sizeof procs[i].name, "%s", name ? name : "");
        if (i >= num_proc) num_proc = i + 1;
        return i;
    }
    return -1;
}

int ZEM_sleep(float secs)
{
    if (!(secs > 0)) return -1;
    /* Sleeps beyond a year are cut to keep the microsecond count in range. */
    double usec = std::min(static_cast<double>(secs), 3.2e7) * 1e6;
    long long whole = static_cast<long long>(usec);
    struct timespec req;
    req.tv_sec = static_cast<time_t>(whole / 1000000);
    req.tv_nsec = static_cast<long>(whole % 1000000) * 1000;
    /* A signal ends the sleep early, so a waiting loop sees its flag. */
    nanosleep(&req, nullptr);
    return 0;
}

int ZEM_init_time()
{
    clock_start = std::chrono::steady_clock::now();
    return 0;
}

float ZEM_elapse_time()
{
    std::chrono::duration<double> span = std::chrono::steady_clock::now() - clock_start;
    return static_cast<float>(span.count());
}

int ZEM_get_virt_mem()
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", ZEM_get_pid());
    FILE *fp = fopen(path, "r");
    if (!fp) return 0;
    char line[1024];
    bool got = fgets(line, sizeof line, fp) != nullptr;
    fclose(fp);
    if (!got) return 0;
    /* The program name (field 2) is in parentheses and may hold blanks:
     * count from the last ')' on, where field 3 begins. */
    const char *p = strrchr(line, ')');
    if (!p) return 0;
    p++;
    for (int field = 3; field < 23; field++) {
        while (*p == ' ') p++;
        while (*p && *p != ' ') p++;
    }
    char *end = nullptr;
    unsigned long long size = strtoull(p, &end, 10);
    if (end == p) return 0;
    /* Sizes of 2 GiB or more do not fit the int result: report the largest. */
    return size > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

int ZEM_load_library(const char *soname, const char *what, const char *(*bind)(void *lib))
{
    std::string why;
    /* bound at once: a library that lacks a function is refused here,
     * not in the middle of the work that needs it */
    void *lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char *err = dlerror();
        why = err ? err : soname;
    } else if (const char *missing = bind(lib)) {
        why = std::string("no ") + missing + " in " + soname;
        dlclose(lib);
    }
    if (why.empty()) return 0;
    MESS_print(M_warn, "The %s library cannot be loaded: %s\n", what, why.c_str());
    return -1;
}
