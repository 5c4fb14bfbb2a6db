// Fuzz target of the forecast-time menu file: the input is the program's
// ".tim" file, read from file_path into the time menu.  The first word
// of its first line is also the model text the display rules test, and
// that of its second line the time the "time" resource names, which the
// prompt then looks up in the menu and decodes (the resource keeps the
// prompt from reading the terminal).
#include "fuzz_menu_file.h"
#include "zemgrd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> words;
    const std::string path = write_menu_file(data, size, ".tim", &words);
    if (path.empty()) return 0;
    VAR_set_model_str(words[0].c_str());
    RES_put("time", words[1].c_str());
    GRD_read_time_menu();
    GRD_set_prompt_time(1);
    GRD_prompt_time();
    int n = 0;
    char **times = GRD_get_times(&n);
    for (int i = 0; i < n; i++) check(times[i] != nullptr);
    std::remove(path.c_str());
    return 0;
}
