// Fuzz target of the answers typed at the prompts: the input's first line
// names the question asked first ("menu", "word", "text", "float", "int",
// "file", "overwrite", "station", "time", "level", "variable", "plot",
// "device", "region", "contour"; another names the first), the rest is
// standard input.  The questions are then asked in that order, round after
// round, until the input ends.  The end of the input, an "exit" answer and
// a menu's exit row end the program, as they must: the program's end
// (exit) is taken over while an input runs and thrown back to the target,
// which unwinds what the questions held and stops (abort) when the status
// is none the program ends with.  Everything runs in the fuzzer's own
// process, so that it sees the coverage and its leak check sees each
// input's leaks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include "fuzz_check.h"
#include "fuzz_temp.h"
#include "vezere.h"
#include "zemgrd.h"
#include "zemupa.h"

namespace {

/* The statuses the program ends with ("exit" and the end of the input
 * among them: 0). */
constexpr int PROGRAM_STATUSES[] = {0, 4, 7, 10, 12, 13, 31, 43, 255};

bool program_status(int status)
{
    for (int s : PROGRAM_STATUSES)
        if (s == status) return true;
    return false;
}

/* The program's end while an input runs, thrown from exit to the target. */
struct ProgramEnd {
    int status;
};
bool asking = false;

} // namespace

/* exit of this process: while an input runs, the program's end thrown
 * back to the target, its handlers not run; at any other time the C
 * library's exit.  A definition of its own name (not the C library's
 * declaration, which may throw nothing) that the library's calls reach. */
extern "C" [[noreturn]] void fuzz_answers_exit(int status) __asm__("exit");
extern "C" [[noreturn]] void fuzz_answers_exit(int status)
{
    if (asking) {
        asking = false;
        throw ProgramEnd{status};
    }
    using Exit = void (*)(int);
    static const Exit libc_exit = reinterpret_cast<Exit>(dlsym(RTLD_NEXT, "exit"));
    if (libc_exit) libc_exit(status);
    std::fflush(nullptr);
    _exit(status);
}

namespace {

// A menu with a row whose answer word is "+6" behind six numbered rows.
const MENU_item plus_menu[] = {
    {"Return to main menu", "back", 50, {1}},
    {"Row 1", "r1", 101, {1}}, {"Row 2", "r2", 102, {1}}, {"Row 3", "r3", 103, {1}},
    {"Row 4", "r4", 104, {1}}, {"Row 5", "r5", 105, {1}}, {"Row 6", "r6", 106, {0, 1}},
    {"Plus", "+6", 7, {1, 1}},
    {nullptr, nullptr, 0, {0}},
};

const std::string &setup();

// The questions, by the name that asks one first.
const std::vector<std::pair<const char *, std::function<void()>>> &questions()
{
    static const std::vector<std::pair<const char *, std::function<void()>>> list = {
        {"menu", [] {
             char word[PROMPT_LEN] = "";
             for (int variant : {0, 1}) {
                 const int index = MENU_process("Menu", plus_menu, variant, "? ", word, MENU_BACK | MENU_EXIT);
                 check(index == MISSING || (index >= -1 && index <= 106));
                 check(std::strlen(word) < 20);
             }
         }},
        {"word", [] {
             char word[PROMPT_LEN] = "";
             check(ZEM_promptl("? ", word) == word && std::strlen(word) <= 19);
         }},
        {"text", [] {
             Guarded text(10);
             text.get()[0] = '\0';
             ZEM_prompts("? ", text.get(), 10);
             text.verify();
             check(std::strlen(text.get()) <= 9);
         }},
        {"float", [] { ZEM_promptf("? "); }},
        {"int", [] { ZEM_promptd("? "); }},
        {"file", [] {
             char tmpl[] = "@%y%m%d%h.grb";
             FILE_set_name(tmpl);
             FILE_get_file_only("Enter the grid filename: ", nullptr);
         }},
        {"overwrite", [] {
             const int got = FILE_overwrite((setup() + "/out.ps").c_str(), 2);
             check(got == FP_over || got == FP_app || got == FP_use);
         }},
        {"station", [] {
             char id[GRD_ID_LEN] = "";
             float lat = 0, lon = 0;
             GRD_prompt_id(id, &lat, &lon);
             check(std::strlen(id) < GRD_ID_LEN);
         }},
        {"time", [] {
             GRD_set_prompt_time(1);
             GRD_prompt_time();
             int n = 0;
             char **times = GRD_get_times(&n);
             for (int i = 0; i < n; i++) check(times[i] != nullptr);
         }},
        {"level", [] {
             UPA_set_prompt_level(1);
             UPA_prompt_level();
         }},
        {"variable", [] {
             GRD_set_prompt_variable(1);
             GRD_prompt_variable();
         }},
        {"plot", [] {
             FLAG_set(FL_plot_type, MISSING);
             THERM_prompt_plot_type();
         }},
        {"device", [] {
             int type = 0;
             GPH_device_prompt(&type);
             check(type == WIN || type == PS);
         }},
        {"region", [] {
             DOM_set_prompt_region(1);
             Domain d{};
             DOM_init(&d);
             DOM_prompt_region(&d, 1);
         }},
        {"contour", [] {
             CONT_prompt_intrvl();
             CONT_set_type(MISSING);
             CONT_prompt_type();
         }},
    };
    return list;
}

// The scratch folder with the tables the questions look up, made once;
// standard input becomes a memory file that each input refills.
const std::string &setup()
{
    static const std::string *dir = [] {
        static char prog[] = "fuzz";
        static char *argv[] = {prog, nullptr};
        MESS_set_str("none");
        RES_setCL(1, argv);
        const std::string &scratch = fuzz_scratch_dir("zem_answers_fuzz");
        RES_put("file_path", (scratch + "/").c_str());
        RES_put("grid_path", scratch.c_str());
        auto write = [&scratch](const char *name, const char *text) {
            FILE *f = std::fopen((scratch + "/" + name).c_str(), "w");
            check(f != nullptr);
            std::fputs(text, f);
            check(std::fclose(f) == 0);
        };
        write("sao.cty", "Chicago_O'Hare       IL US KORD      3      41.98   -87.90   205 72530     1\n"
                         "Peoria               IL US KPIA      3*     40.67   -89.68  9999 72532     3\n");
        write("fuzz.var", "t500 Temp_500 1 t\nhgt Height 1 gh\n+6 Plus_six 1 t\n");
        write("fuzz.tim", "h06 Six 1\n+6 Plus_six 1\nh120 Five_days 1\n");
        write("24051012.grb", "GRIB");
        const int input = memfd_create("answers", MFD_CLOEXEC);
        check(input >= 0 && dup2(input, STDIN_FILENO) == STDIN_FILENO);
        close(input);
        return new std::string(scratch);
    }();
    return *dir;
}

// Standard input from the start, holding answers and nothing else.
void refill_input(const std::string &answers)
{
    check(ftruncate(STDIN_FILENO, 0) == 0);
    check(pwrite(STDIN_FILENO, answers.data(), answers.size(), 0) == static_cast<ssize_t>(answers.size()));
    // the stream's buffer and end mark go, its place goes to the start
    std::rewind(stdin);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &dir = setup();
    const std::string text(reinterpret_cast<const char *>(data), size);
    const size_t nl = text.find('\n');
    const std::string first = text.substr(0, nl);
    refill_input(nl == std::string::npos ? std::string() : text.substr(nl + 1));
    // the file the overwrite question asks about, whatever the last input did with it
    FILE *out = std::fopen((dir + "/out.ps").c_str(), "w");
    check(out != nullptr);
    std::fputc('x', out);
    check(std::fclose(out) == 0);

    const auto &list = questions();
    size_t at = 0;
    while (at < list.size() && first != list[at].first) at++;
    if (at == list.size()) at = 0;
    asking = true;
    try {
        /* rounds enough for the longest input, bounded all the same */
        for (size_t asked = 0; asked < 20 * list.size(); asked++) list[(at + asked) % list.size()].second();
        asking = false;
    } catch (const ProgramEnd &end) {
        check(program_status(end.status));
    }
    return 0;
}
