// Fuzz target of the variable catalogue's files: the input is written as
// "variable.lup", "source.lup", "mod_name.lup" and a program variable file
// in turn, and each is read by its own readers: the variable table with
// its lookups and labels, the centre and model names, and the variable
// menu, listing, name search and macros, whose first line is then parsed
// as a request.  Nothing may crash or write past its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "fuzz_temp.h"
#include "zem.h"

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

// The scratch folder of the files, which file_path names.
const std::string &scratch_dir()
{
    static const std::string dir = [] {
        const std::string &d = fuzz_scratch_dir("zem_var_files_fuzz");
        RES_put("file_path", d.c_str());
        return d;
    }();
    return dir;
}

bool write_file(const std::string &name, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen((scratch_dir() + "/" + name).c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    return ok;
}

// The first line of the input, without NULs.
std::string first_line(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find('\0'));
    return text.substr(0, text.find('\n'));
}

void read_variable_table(const uint8_t *data, size_t size, const std::string &word)
{
    if (!write_file("variable.lup", data, size)) return;
    VAR_read_varfile();
    VAR_search_var_num(word.c_str());
    VAR_search_var_num("t");
    VAR_data entry;
    VAR_data_init(&entry);
    VAR_dec_var(word.c_str(), &entry);
    char text[VAR_TEXT_LEN], label[VAR_LABEL_LEN];
    text[VAR_TEXT_LEN - 1] = 'z';
    for (int code : {0, 1, 7, 11, 33, 19000011, entry.var[0]}) {
        VAR_str(text, code, "K");
        VAR_abbr(text, code);
        VAR_make_datatype(12, 100, 500, code, "K", label);
    }
    check(text[VAR_TEXT_LEN - 1] == 'z' || text[VAR_TEXT_LEN - 1] == '\0');
}

void read_name_tables(const uint8_t *data, size_t size)
{
    char name[VAR_SOURCE_LEN + 1];
    name[VAR_SOURCE_LEN] = 'z';
    if (write_file("source.lup", data, size))
        for (int centre : {0, 7, 98, 255}) VAR_source(name, centre);
    check(name[VAR_SOURCE_LEN] == 'z');
    char model[VAR_MODEL_LEN + 1];
    model[VAR_MODEL_LEN] = 'z';
    if (write_file("mod_name.lup", data, size))
        for (int code : {96, 7096, 7089, 89, 98001}) VAR_model(model, code);
    check(model[VAR_MODEL_LEN] == 'z');
}

void read_variable_file(const uint8_t *data, size_t size, const std::string &word)
{
    if (!write_file("fuzz.var", data, size) || !VAR_open_file("fuzz.var")) return;
    VAR_set_model_str("gfs");
    VAR_read_menu();
    VAR_print_file();
    std::string answer = word.substr(0, word.find(' '));
    char name[VAR_MENU_NAME_LEN + 1];
    name[VAR_MENU_NAME_LEN] = 'z';
    VAR_search_name_file(answer.c_str(), name);
    check(name[VAR_MENU_NAME_LEN] == 'z');
    char def[VAR_MACRO_MAX + 2];
    def[VAR_MACRO_MAX + 1] = 'z';
    VAR_lookup(answer.c_str(), def);
    check(def[VAR_MACRO_MAX + 1] == 'z');
    /* the answer word expands as a macro of the open file */
    VAR_setup(nullptr, answer.c_str());
    check(VAR_get_num() >= 0 && VAR_get_num() <= VAR_MAX_ENTRIES);
    char label[VAR_FORM_LABEL_LEN];
    for (int i = 0; i < VAR_get_num(); i++) VAR_make_var_form_datatype(i, label);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = (MESS_set_str("none"), true);
    (void)quiet;
    scratch_dir();
    std::string word = first_line(data, size).substr(0, 200);
    read_variable_table(data, size, word);
    read_name_tables(data, size);
    read_variable_file(data, size, word);
    return 0;
}
