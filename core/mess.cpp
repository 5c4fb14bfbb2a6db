/* Message service: every terminal output of the system passes here.  A
 * message is shown when its class mask meets the current mask, copied to
 * the message files, sent to standard output or standard error and counted
 * for paging.  A failed write of standard output or of a message file is
 * reported once on standard error and fails the run.  Keeps the mask, the
 * output mode, the paging state, the two message files (the resource's
 * file and the extra copy file) and which outputs failed. */
#include "zem.h"
#include "core_int.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

/* Current class mask; print through out2 until the configuration or a
 * caller changes it. */
M_type mess_level = 0xFFFFF;

/* Number of explicit settings made (message resource, MESS_set with an
 * operation of 4 or less); a default of batch mode yields to them. */
int mess_set = 0;

/* Where shown messages go: 1 terminal, 0 the message file only, -1 the
 * terminal and a dated copy in the message file, 2 the terminal and a file
 * opened and closed for every message.  Set by the file items. */
int mess_out = 1;

/* Paging: 0 never pause, 1 pause only in MESS_hold, 2 also when the page
 * is full.  Set by the page items and MESS_set_page. */
int page = 1;

/* Page length and the newlines counted since the last pause. */
constexpr int DEFAULT_LINES = 22;
int max_lines = DEFAULT_LINES;
int lines = 0;

/* Message file of the file items, and its name for a failure message.
 * Message files are outputs (FILE_out_open_quiet), ended by close_file. */
FILE *pfile = nullptr;
std::string pfile_name;

/* Name of the per-message file of the item "dfi", kept whole, whether
 * a failed open of it was already reported (one warning, not one per
 * message), and where the run's first message went in it: a failure
 * takes every message of the run back, so that the file is the earlier
 * one or none, never one with a gap. */
std::string filename;
bool dfi_warned = false;
OutMark dfi_start;
bool dfi_started = false;

/* Between its messages no output holds the per-message file: its mark is
 * held instead, so that a signal that ends the run takes the run's
 * messages back as a failure does.  The slot of the mark, or -1. */
int dfi_guard = -1;

/* Lets the mark of the per-message file go: the run's messages there are
 * kept, or were taken back. */
void release_dfi()
{
    FILE_out_release_mark(dfi_guard);
    dfi_guard = -1;
}

/* Extra copy file of MESS_file, and its name. */
FILE *ofile = nullptr;
std::string ofile_name;

/* True while a message file is opened or ended: a message said meanwhile
 * (by the output service) reaches no message file, which could be the
 * one in question. */
bool in_file_io = false;

/* Whether the message files are ended at the program's end. */
bool exit_close_registered = false;

/* The first failure of each output (an errno, 0 while it writes well):
 * each is reported once, the first time it is seen. */
int stdout_failed = 0;
int pfile_failed = 0;
int ofile_failed = 0;

/* Class words of the level items, in the order they are tried. */
struct LevelWord {
    const char *word;
    M_type mask;
};
const LevelWord level_words[] = {
    {"none",  0},
    {"print", M_print},
    {"error", M_error},
    {"warn",  M_warn},
    {"mess",  M_mess},
    {"out1",  M_out1},
    {"out2",  M_out2},
    {"out3",  M_out3},
    {"out4",  M_out4},
    {"debug", M_debug},
};

/* A final letter keeps one bit of each group of four bits of the class. */
struct LetterFilter {
    char letter;
    M_type mask;
};
const LetterFilter letter_filters[] = {
    {'a', 0x11111111},
    {'b', 0x22222222},
    {'c', 0x44444444},
    {'d', 0x88888888},
};

/* The mask with every bit below its highest set bit also set. */
M_type up_to(M_type level)
{
    if (level == 0) return 0;
    M_type high = 1u << 31;
    while (!(level & high)) high >>= 1;
    return high | (high - 1);
}

/* Why the last message file could not be opened: its errno, and a note
 * beyond it or null. */
int unopened_errno = 0;
const char *unopened_note = nullptr;

void close_at_exit();

/* Message files take every name form of the file service: '~', the
 * standard-stream names and '|' pipes.  They are outputs like every
 * other, under the same rules for links, write-protected files, named
 * pipes and devices: a rewritten file replaces the earlier one only when
 * it is whole, an appended one is cut back when a write fails. */
FILE *open_message_file(const char *name, const char *access)
{
    unopened_note = nullptr;
    in_file_io = true;
    FILE *f = FILE_out_open_quiet(name, access[0] == 'w' ? "w" : "a", &unopened_note);
    unopened_errno = f ? 0 : errno;
    in_file_io = false;
    if (f && !exit_close_registered) {
        /* after the output service's own: this one runs first */
        exit_close_registered = true;
        std::atexit(close_at_exit);
    }
    return f;
}

/* One line on standard error, whatever the mask: the user asked for a
 * file and must learn that the output stays on the terminal; the run then
 * ends with the output-failure status, as for any output not written. */
void warn_unopened(const char *name)
{
    std::fprintf(stderr, "Cannot open message file %s: %s%s%s%s\n", FILE_shown_name(name).c_str(),
                 std::strerror(unopened_errno ? unopened_errno : EIO), unopened_note ? " (" : "",
                 unopened_note ? unopened_note : "", unopened_note ? ")" : "");
    ZEM_set_status(ZEM_STATUS_OUTPUT);
}

/* Notes a failed write or flush of an output: reported once on standard
 * error (not through the messages, whose own file may be what failed),
 * and the run then ends with the output-failure status.  why: the errno
 * of the failed call, 0 when it is not known. */
void output_failed(const char *what, const char *name, int why, int *failed, bool on_stdout = false)
{
    if (*failed) return;
    *failed = why ? why : EIO;
    ZEM_set_status(ZEM_STATUS_OUTPUT);
    /* a message file on standard output is standard output: named once */
    if (on_stdout && !MESS_stdout_failure(*failed)) return;
    if (name) std::fprintf(stderr, "Unable to write %s %s: %s\n", what, name, std::strerror(*failed));
    else std::fprintf(stderr, "Unable to write %s: %s\n", what, std::strerror(*failed));
}

/* Checks standard output after a write or flush; errno is the call's.
 * A write that failed in a flush made elsewhere left no errno: the
 * stream itself then tells why, where it can. */
void check_stdout()
{
    if (!std::ferror(stdout) || stdout_failed) return;
    const int why = errno ? errno : FILE_out_write_cause(STDOUT_FILENO);
    output_failed("standard output", nullptr, why, &stdout_failed);
}

void flush_stdout()
{
    errno = 0;
    std::fflush(stdout);
    check_stdout();
}

/* Checks a message file after a write, a flush or its close. */
void check_file(FILE *f, const std::string &name, int *failed)
{
    if (f && std::ferror(f))
        output_failed("the message file", name.c_str(), errno, failed, FILE_out_stream_of(f) == STDOUT_FILENO);
}

void flush_file(FILE *f, const std::string &name, int *failed)
{
    if (!f) return;
    errno = 0;
    std::fflush(f);
    check_file(f, name, failed);
}

/* Ends a message file; what its buffer still held is checked.  A file
 * that failed is taken back (see open_message_file). */
void close_file(FILE *&f, const std::string &name, int *failed)
{
    if (!f) return;
    flush_file(f, name, failed);
    FILE *raw = f;
    f = nullptr;
    in_file_io = true;
    const bool on_stdout = FILE_out_stream_of(raw) == STDOUT_FILENO;
    if (FILE_out_close(raw) != 0) output_failed("the message file", name.c_str(), errno, failed, on_stdout);
    in_file_io = false;
}

/* The text of an item from position `from` on, or the empty text when the
 * item is shorter. */
const char *item_rest(const char *item, size_t from)
{
    return std::strlen(item) >= from ? item + from : "";
}

/* Opens the message file of a file item; the earlier file is closed first.
 * When the new file cannot be opened the messages stay on the terminal. */
void open_item_file(const char *name, const char *access, int out)
{
    close_file(pfile, pfile_name, &pfile_failed);
    pfile = open_message_file(name, access);
    pfile_name = name;
    pfile_failed = 0;
    if (pfile) {
        mess_out = out;
    } else {
        warn_unopened(name);
        mess_out = 1;
    }
}

/* A level item: optional sign, class word, optional letter filter.  An item
 * that names no class leaves the mask as it is. */
void apply_level_item(const char *item)
{
    char sign = *item == '+' || *item == '-' ? *item : '\0';
    const char *word = sign ? item + 1 : item;
    const LevelWord *found = nullptr;
    for (const LevelWord &lw : level_words)
        if (strnicmp(word, lw.word, static_cast<int>(std::strlen(lw.word))) == 0) {
            found = &lw;
            break;
        }
    if (!found) return;

    M_type bits = found->mask;
    size_t len = std::strlen(item);
    char last = static_cast<char>(std::tolower(static_cast<unsigned char>(item[len - 1])));
    for (const LetterFilter &lf : letter_filters)
        if (last == lf.letter) bits &= lf.mask;

    if (sign == '+') mess_level |= bits;
    else if (sign == '-') mess_level &= ~bits;
    else mess_level = up_to(bits);
}

/* Applies one item of the message resource; what it refuses (a page
 * length that is not wholly a number), or the empty text. */
std::string apply_item(const char *item)
{
    if (strnicmp(item, "@fi", 3) == 0) {
        open_item_file(item_rest(item, 4), "a", -1);
    } else if (strnicmp(item, "+fi", 3) == 0) {
        open_item_file(item_rest(item, 4), "a", 1);
    } else if (strnicmp(item, "-fi", 3) == 0) {
        open_item_file(item_rest(item, 4), "w", 1);
    } else if (strnicmp(item, "dfi", 3) == 0) {
        close_file(pfile, pfile_name, &pfile_failed);
        filename = item_rest(item, 4);
        pfile_name = filename;
        pfile_failed = 0;
        dfi_warned = false;
        release_dfi();
        dfi_start = OutMark{};
        dfi_started = false;
        mess_out = 2;
    } else if (strnicmp(item, "fi", 2) == 0) {
        open_item_file(item_rest(item, 3), "a", 0);
    } else if (stricmp(item, "nopage") == 0) {
        page = 0;
    } else if (stricmp(item, "page") == 0) {
        page = 2;
    } else if (strnicmp(item, "line", 4) == 0) {
        const char *count = item_rest(item, 5);
        int n = 0;
        if (*count && !token_int(count, &n)) return not_a_number(count, true);
        max_lines = n > 0 ? n : DEFAULT_LINES;
    } else if (*item) {
        apply_level_item(item);
    }
    return std::string();
}

/* A program that ends without ZEM_exit still ends its message files
 * whole, before the output service takes unfinished outputs back. */
void close_at_exit()
{
    MESS_close_outputs();
}

int count_newlines(const char *text)
{
    int n = 0;
    for (const char *p = text; *p; p++)
        if (*p == '\n') n++;
    return n;
}

/* A message formatted once for every output it goes to.  Short texts
 * stay on the stack; each message has its own, as a message file's
 * opening may print one of its own in between.  A plain "%s" message
 * points at its argument, which outlives the message. */
struct Text {
    char small[512];
    std::string large;
    const char *data = small;
    size_t size = 0;

    Text(const char *mess, va_list args)
    {
        /* A table row comes whole as "%s": its text is the message, with
         * nothing to format or copy. */
        if (mess[0] == '%' && mess[1] == 's' && mess[2] == '\0') {
            va_list copy;
            va_copy(copy, args);
            const char *s = va_arg(copy, const char *);
            va_end(copy);
            data = s ? s : "(null)";
            size = std::strlen(data);
            return;
        }
        va_list copy;
        va_copy(copy, args);
        const int len = vformat_text(small, sizeof small, mess, copy);
        va_end(copy);
        if (len < 0) {
            small[0] = '\0';
            return;
        }
        size = static_cast<size_t>(len);
        if (size < sizeof small) return;
        large.resize(size);
        va_copy(copy, args);
        vformat_text(large.data(), size + 1, mess, copy);
        va_end(copy);
        data = large.c_str();
    }
    bool ends_line() const { return size > 0 && data[size - 1] == '\n'; }
    void put(FILE *out) const
    {
        errno = 0;
        std::fwrite(data, 1, size, out);
    }
};

/* Copies the message to the message file of the file items.  A file
 * that failed takes no more: what it kept would have a gap. */
void copy_to_message_file(const Text &text)
{
    if (pfile_failed) return;
    if (mess_out == 2) {
        pfile = open_message_file(filename.c_str(), "a");
        if (!pfile && !dfi_warned) {
            warn_unopened(filename.c_str());
            dfi_warned = true;
        }
        if (pfile && !dfi_started) {
            if (FILE_out_mark(pfile, &dfi_start)) dfi_guard = FILE_out_hold_mark(dfi_start);
            dfi_started = true;
        }
    }
    if (pfile) {
        if (mess_out == -1) {
            char date[DATE_CURRENT_LEN];
            DATE_get_current_str(date);
            errno = 0;
            std::fprintf(pfile, "%s -- ", date);
            /* a failure here has its reason now, not after the message */
            check_file(pfile, pfile_name, &pfile_failed);
        }
        text.put(pfile);
        check_file(pfile, pfile_name, &pfile_failed);
    }
    if (mess_out == 2) {
        close_file(pfile, pfile_name, &pfile_failed);
        /* the failed message is taken back by its close; the earlier
         * ones of the run go with it */
        if (pfile_failed) {
            release_dfi();
            in_file_io = true;
            FILE_out_take_back(dfi_start, FILE_shown_name(filename.c_str()).c_str());
            in_file_io = false;
        }
    }
}

} // namespace

int MESS_flush_stdout()
{
    flush_stdout();
    return stdout_failed ? -1 : 0;
}

bool MESS_stdout_failure(int why)
{
    ZEM_set_status(ZEM_STATUS_OUTPUT);
    if (stdout_failed) return false;
    stdout_failed = why ? why : EIO;
    return true;
}

int MESS_print(M_type type, const char *mess, ...)
{
    if (!(type & mess_level) || !mess) return 0;
    /* a reader of the terminal output that is gone (a closed pipe) is a
     * failed write of standard output, not the end of the run */
    FILE_out_guard_signals();
    va_list args;
    va_start(args, mess);
    const Text text(mess, args);
    va_end(args);
    if (ofile && !ofile_failed && !in_file_io) {
        text.put(ofile);
        check_file(ofile, ofile_name, &ofile_failed);
    }
    if (!in_file_io) copy_to_message_file(text);
    if (mess_out == 0) return 0;
    FILE *out = type & (M_error | M_warn) ? stderr : stdout;
    /* Lines on standard output wait in its buffer: a warning shows after
     * what was printed before it, and a prompt (text that does not end a
     * line) shows before the input is read. */
    if (out == stderr) flush_stdout();
    text.put(out);
    if (out == stdout) {
        check_stdout();
        if (!text.ends_line()) flush_stdout();
    }

    if (page == 2) {
        lines += count_newlines(mess);
        if (lines > max_lines) MESS_hold(type, "Press return to continue\n");
    }
    return 1;
}

int MESS_check(M_type level)
{
    return level & mess_level ? 1 : 0;
}

M_type MESS_get()
{
    return mess_level;
}

int MESS_check_set()
{
    return mess_set;
}

int MESS_set(int oper, M_type level)
{
    if (oper <= 4) mess_set++;
    if (oper >= 16 && mess_set > 0) return 0;
    switch (oper) {
    case 0: case 10: case 20:
        mess_level = up_to(level);
        break;
    case 1: case 11: case 21:
        mess_level |= level;
        break;
    case 9: case 19: case -1:
        mess_level &= ~level;
        break;
    default:
        break;
    }
    return 0;
}

std::string MESS_apply(const char *str)
{
    mess_set++;
    int argc = 0;
    char **argv = nullptr;
    std::string refused;
    if (parse_string(str, ',', &argc, &argv) != 0) return refused;
    for (int i = 0; i < argc; i++) {
        std::string why = apply_item(argv[i]);
        if (refused.empty()) refused = std::move(why);
    }
    free_parsed_array(argc, argv);
    return refused;
}

int MESS_set_str(const char *str)
{
    const std::string refused = MESS_apply(str);
    if (!refused.empty()) {
        MESS_print(M_warn, "MESS_set_str: %s\n", refused.c_str());
        ZEM_set_status(ZEM_STATUS_DAMAGED);
    }
    return 0;
}

int MESS_set_page(int val)
{
    page = val;
    return 0;
}

int MESS_get_page() { return page; }

int MESS_flush_input()
{
    if (!isatty(STDIN_FILENO)) return 0;
    return tcflush(STDIN_FILENO, TCIFLUSH) == 0 ? 1 : 0;
}

int MESS_get_max_lines()
{
    return max_lines;
}

int MESS_hold(M_type type, const char *mess)
{
    /* A pause closes a table: what it printed shows now, pausing or not. */
    flush_stdout();
    if (!(type & mess_level) || mess_out == 0 || FLAG_batch() || page == 0) return 0;
    bool both = (type & M_error) && (type & M_warn);
    FILE *out = both ? stderr : stdout;
    if (mess) std::fputs(mess, out);
    if (out == stdout) flush_stdout();
    else std::fflush(out);
    /* The whole typed line is the answer: leave none of it for the next
     * prompt. */
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') {}
    lines = 0;
    return 0;
}

int MESS_print_prog(const char *string)
{
    MESS_print(M_mess, "      %s (Ver %s)\n\n", string ? string : "", ZEM_version());
    return 0;
}

int MESS_file(const char *name, const char *access)
{
    close_file(ofile, ofile_name, &ofile_failed);
    if (!name || !access) return 0;
    ofile = open_message_file(name, access);
    ofile_name = name;
    ofile_failed = 0;
    if (!ofile) warn_unopened(name);
    return 0;
}

int MESS_file_close()
{
    close_file(ofile, ofile_name, &ofile_failed);
    return 0;
}

int MESS_flush_outputs()
{
    flush_stdout();
    flush_file(pfile, pfile_name, &pfile_failed);
    flush_file(ofile, ofile_name, &ofile_failed);
    return stdout_failed || pfile_failed || ofile_failed ? -1 : 0;
}

int MESS_close_outputs()
{
    flush_stdout();
    close_file(pfile, pfile_name, &pfile_failed);
    close_file(ofile, ofile_name, &ofile_failed);
    /* the run's messages are whole: the per-message file keeps them */
    release_dfi();
    return stdout_failed || pfile_failed || ofile_failed ? -1 : 0;
}

int MESS_set_out(int val)
{
    mess_out = val;
    return 0;
}
