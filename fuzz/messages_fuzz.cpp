// Fuzz target of the message resource: the input's first line is the
// resource text (items "fi", "@fi", "+fi", "-fi", "dfi", "page", "nopage",
// "line", the level items), applied as the option or its variable hands it
// over; its second line is the text the messages then carry, and each
// octet after it prints one message (its class and one of a few format
// texts with newlines in them, which paging counts) or asks for a pause.
// A message shown must be of a class the mask lets through.  The message
// files are named relative to a scratch folder, the working folder while
// the input runs, and emptied after it; names that could leave it or run
// a command are refused whole.  Standard input (the pause's Return) is
// empty, standard output and the terminal warnings go nowhere; the
// sanitizers report on a copy of standard error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>
#include "core_int.h"
#include "fuzz_check.h"
#include "fuzz_temp.h"
#include "zem.h"

extern "C" void __sanitizer_set_report_fd(void *fd) __attribute__((weak));

namespace {

constexpr const char *STEM = "zem_messages_fuzz";
constexpr M_type DEFAULT_MASK = 0xFFFFF;

const M_type classes[] = {
    0x1, 0x2, 0x4, 0x8, 0xF, 0x10, 0x20, 0x30, 0x40, 0x80, 0xC0, 0xF0,
    0x100, 0xF00, 0xF000, 0x10000, 0xF0000, 0x100000, 0xF00000, 0xF000000, 0x10000000, 0xF0000000,
};

// A message of the class with one of the format texts, each with its own
// count of newlines: 1 when it was shown.
int print(int format, M_type type, const char *text)
{
    switch (format % 5) {
    case 0: return MESS_print(type, "%s\n", text);
    case 1: return MESS_print(type, "%s", text);
    case 2: return MESS_print(type, "one\n%s\ntwo\n", text);
    case 3: return MESS_print(type, "\n\n\n%s\n\n", text);
    default: return MESS_print(type, "[%s]", text);
    }
}

int null_fd = -1;   // /dev/null, for standard error while an input runs
int stderr_copy = -1;

void setup()
{
    null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    stderr_copy = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    check(null_fd >= 0 && stderr_copy >= 0);
    check(dup2(null_fd, STDIN_FILENO) == STDIN_FILENO && dup2(null_fd, STDOUT_FILENO) == STDOUT_FILENO);
    if (__sanitizer_set_report_fd) __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(stderr_copy)));
    fuzz_scratch_dir(STEM);
}

// Standard error to nowhere while this lives.
struct QuietStderr {
    QuietStderr()
    {
        std::fflush(stderr);
        check(dup2(null_fd, STDERR_FILENO) == STDERR_FILENO);
    }
    QuietStderr(const QuietStderr &) = delete;
    QuietStderr &operator=(const QuietStderr &) = delete;
    ~QuietStderr()
    {
        std::fflush(stderr);
        check(dup2(stderr_copy, STDERR_FILENO) == STDERR_FILENO);
    }
};

// The state an input may change, as a program starts with it.
void reset()
{
    MESS_close_outputs();
    MESS_file_close();
    MESS_set_out(1);
    MESS_set_page(1);
    MESS_set_str("line");
    MESS_set(0, DEFAULT_MASK);
    std::clearerr(stdin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (setup(), true);
    (void)ready;
    const std::vector<std::string> lines = first_lines(data, size, 2);
    const std::string &resource = lines[0];
    // no name outside the scratch folder, no command
    if (resource.find_first_of("/|~") != std::string::npos) return 0;
    const std::string text = lines.size() > 1 ? lines[1] : std::string();
    size_t used = 0;
    for (const std::string &l : lines) used += l.size() + 1;

    {
        QuietStderr quiet;
        FuzzInScratch here(STEM);
        check(here.entered);
        MESS_set_str(resource.c_str());
        check(MESS_get_max_lines() > 0);
        for (size_t k = used; k < size && k < used + 64; k++) {
            const uint8_t op = data[k];
            const M_type type = classes[op % (sizeof classes / sizeof classes[0])];
            if (op >= 0xF0) {
                MESS_hold(type, "Press return to continue\n");
                continue;
            }
            const int shown = print(op / 32, type, text.c_str());
            check(shown == 0 || shown == 1);
            if (shown) check(MESS_check(type) == 1);
        }
        reset();
    }
    fuzz_clear_scratch(STEM);
    return 0;
}
