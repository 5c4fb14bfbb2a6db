// Fuzz target of the answers typed at the prompts: the input's first line
// names the question asked first ("menu", "word", "text", "float", "int",
// "file", "overwrite", "station", "time", "level", "variable", "plot",
// "device", "region", "contour"; another names the first), the rest is
// standard input.  The questions are then asked in that order, round after
// round, until the input ends.  The end of the input, an "exit" answer and
// a menu's exit row end the program, as they must: each input runs in a
// child process, and the target stops (abort) when the child ended other
// than with one of the program's exit statuses: by a signal, a sanitizer's
// report (status 1, which no question gives) or a leak.  The child's end
// goes past the fuzzer's exit handler, which would take every end of the
// program for a finding.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include "fuzz_check.h"
#include "vezere.h"
#include "zemgrd.h"
#include "zemupa.h"

/* The leak check of a build with sanitizers, absent from another. */
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {

/* The statuses the program ends with ("exit" and the end of the input
 * among them: 0); the sanitizers end a process with 1 after a report. */
constexpr int PROGRAM_STATUSES[] = {0, 4, 7, 10, 12, 13, 31, 43, 255};
constexpr int SANITIZER_STATUS = 1;

bool program_status(int status)
{
    for (int s : PROGRAM_STATUSES)
        if (s == status) return true;
    return false;
}

/* Ends the child with the status the program ended with, or the
 * sanitizers' one when it leaked: the first exit handler to run, so that
 * no later one (the fuzzer's) takes the end for a finding. */
void end_child(int status, void *)
{
    std::fflush(nullptr);
    const bool leaked = __lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check() != 0;
    _exit(leaked ? SANITIZER_STATUS : status);
}

// A menu with a row whose answer word is "+6" behind six numbered rows.
const MENU_item plus_menu[] = {
    {"Return to main menu", "back", 50, {1}},
    {"Row 1", "r1", 101, {1}}, {"Row 2", "r2", 102, {1}}, {"Row 3", "r3", 103, {1}},
    {"Row 4", "r4", 104, {1}}, {"Row 5", "r5", 105, {1}}, {"Row 6", "r6", 106, {0, 1}},
    {"Plus", "+6", 7, {1, 1}},
    {nullptr, nullptr, 0, {0}},
};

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
             const int got = FILE_overwrite("out.ps", 2);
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

// In the child: the tables the questions look up, in dir.
void setup(const std::string &dir)
{
    static char prog[] = "fuzz";
    static char *argv[] = {prog, nullptr};
    MESS_set_str("none");
    RES_setCL(1, argv);
    RES_put("file_path", (dir + "/").c_str());
    RES_put("grid_path", dir.c_str());
    auto write = [&dir](const char *name, const char *text) {
        FILE *f = std::fopen((dir + "/" + name).c_str(), "w");
        if (!f) return;
        std::fputs(text, f);
        std::fclose(f);
    };
    write("sao.cty", "Chicago_O'Hare       IL US KORD      3      41.98   -87.90   205 72530     1\n"
                     "Peoria               IL US KPIA      3*     40.67   -89.68  9999 72532     3\n");
    write("fuzz.var", "t500 Temp_500 1 t\nhgt Height 1 gh\n+6 Plus_six 1 t\n");
    write("fuzz.tim", "h06 Six 1\n+6 Plus_six 1\nh120 Five_days 1\n");
    write("24051012.grb", "GRIB");
    write("out.ps", "x");
}

// The child: the questions, from the one named first, until the input ends.
[[noreturn]] void ask(const std::string &first, int input, const std::string &dir)
{
    const int null = open("/dev/null", O_WRONLY);
    if (dup2(input, 0) < 0 || null < 0 || dup2(null, 1) < 0 || chdir(dir.c_str()) != 0) _exit(0);
    on_exit(end_child, nullptr);
    setup(dir);
    const auto &list = questions();
    size_t at = 0;
    while (at < list.size() && first != list[at].first) at++;
    if (at == list.size()) at = 0;
    /* rounds enough for the longest input, bounded all the same */
    for (size_t asked = 0; asked < 20 * list.size(); asked++) list[(at + asked) % list.size()].second();
    std::exit(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const size_t nl = text.find('\n');
    const std::string first = text.substr(0, nl);
    const std::string answers = nl == std::string::npos ? std::string() : text.substr(nl + 1);

    const int input = memfd_create("answers", 0);
    if (input < 0) return 0;
    if (write(input, answers.data(), answers.size()) != static_cast<ssize_t>(answers.size()) ||
        lseek(input, 0, SEEK_SET) != 0) {
        close(input);
        return 0;
    }
    char templ[] = "/tmp/zem_answers_fuzz.XXXXXX";
    if (!mkdtemp(templ)) {
        close(input);
        return 0;
    }
    const std::string dir = templ;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) ask(first, input, dir);
    close(input);
    int status = 0;
    /* the fuzzer's timers interrupt the wait */
    pid_t got = -1;
    if (pid > 0)
        do got = waitpid(pid, &status, 0);
        while (got < 0 && errno == EINTR);
    const bool waited = pid > 0 && got == pid;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    check(pid < 0 || (waited && WIFEXITED(status) && program_status(WEXITSTATUS(status))));
    return 0;
}
