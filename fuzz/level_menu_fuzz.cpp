// Fuzz target of the vertical-level menu file: the input is the program's
// ".lev" file, read from file_path into the level menu.  The first word
// of its first line is also the model text the display rules test, and
// that of its second line the level the "level" resource names, which the
// prompt then decodes (the resource keeps the prompt from reading the
// terminal).
#include "fuzz_menu_file.h"
#include "zemupa.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> words;
    const std::string path = write_menu_file(data, size, ".lev", &words);
    if (path.empty()) return 0;
    VAR_set_model_str(words[0].c_str());
    RES_put("level", words[1].c_str());
    UPA_set_prompt_level(1);
    UPA_prompt_level();
    std::remove(path.c_str());
    return 0;
}
