// Fuzz target of the command-line and environment resources: each line of
// the input is a word of the command line, except a line "zem...=value",
// which sets that variable for the configuration read.  The configuration
// is read with a table of every conversion kind, then each declared
// resource is converted into variables by every kind a module asks for.
// Left out, so that the target touches nothing of the machine: the
// message resource (its file items write files and run commands) and the
// defaults path (options beginning with 'd', the variable zemdefault),
// which could name a loop window or a file that blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "fuzz_check.h"
#include "zemresrc.h"

namespace {

const res_type keyed[] = {
    RES_help,       RES_batch,        RES_file_path,  RES_hour,       RES_file_param, RES_plot_type,
    RES_draw,       RES_grid_type,    RES_plot_scale, RES_con_interval, RES_stat_prior, RES_icon,
    RES_device,     RES_time,         RES_identifier, RES_model,      RES_window_num, RES_plot_domain,
    RES_null,
};
const res_type positional[] = {RES_filenames, RES_null};

// Whether a command-line word names the defaults path (or may: any option
// word beginning with 'd' after its dashes).
bool names_defaults(const std::string &word)
{
    const size_t at = word.find_first_not_of('-');
    return at > 0 && at != std::string::npos && (word[at] == 'd' || word[at] == 'D');
}

void convert_every_kind(const char *name)
{
    int i = 7;
    short s = 7;
    long l = 7;
    float f = 7;
    RES_getval(name, &i, CV_int);
    RES_getval(name, &s, CV_short);
    RES_getval(name, &l, CV_long);
    RES_getval(name, &f, CV_float);
    RES_getval(name, &l, CV_color);
    RES_getval(name, &i, CV_bool);
    Guarded copy(FILE_NAME_LEN);
    RES_getval(name, copy.get(), CV_strcpy);
    copy.verify();
    char *path = nullptr;
    if (RES_getval(name, &path, CV_path) && path) std::free(path);
    const char *device = nullptr;
    RES_getval(name, &device, CV_device);
    for (DEF_convert cvt : {CV_hour, CV_draw, CV_plot_type, CV_file_param}) RES_getval(name, &i, cvt);
    int count = 0;
    char **words = nullptr;
    RES_getvals(name, &count, &words);
    for (int w = 0; w < count; w++) check(words[w] != nullptr);
    free_parsed_array(count, words);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = (MESS_set(0, 0), true);
    (void)quiet;
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find('\0'));

    std::vector<std::string> words = {"fuzz"};
    std::vector<std::string> set;
    for (size_t start = 0; start <= text.size();) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(start, nl - start);
        start = nl + 1;
        const size_t eq = line.find('=');
        if (line.rfind("zem", 0) == 0 && eq != std::string::npos && eq > 3) {
            const std::string var = line.substr(0, eq);
            if (var == "zemdefault" || var.find('\0') != std::string::npos) continue;
            setenv(var.c_str(), line.c_str() + eq + 1, 1);
            set.push_back(var);
        } else if (!names_defaults(line)) {
            words.push_back(line);
        }
    }
    /* no defaults file of the working folder or the built-in path */
    setenv("zemdefault", "/nonexistent/zem_resources_fuzz", 1);

    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    RES_init(static_cast<int>(words.size()), argv.data(), keyed, positional);
    for (const res_type *r = keyed; *r != RES_null; r++) {
        RES_defobj row{};
        RES_enter(&row, *r);
        if (*r != RES_plot_domain) convert_every_kind(row.def);
    }
    convert_every_kind("filename");
    for (const std::string &var : set) unsetenv(var.c_str());
    return 0;
}
