// Fuzz target of the vocabulary decoders: every input line is decoded as
// a time word, a level word and a variable word, and each code found is
// written back as labels and short words into buffers of the sizes the
// header gives, so any overrun is the decoders' or the label makers'.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include "zem.h"
#include "zemgrd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    /* tables are absent here: keep their warnings off the output */
    static const int quiet = MESS_set(0, M_error);
    (void)quiet;
    std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
    std::string word;
    for (int lines = 0; lines < 64 && std::getline(in, word); lines++) {
        const char *w = word.c_str();
        int time = 0, ltype = 0, level = 0;
        VAR_dec_time(w, &time);
        VAR_dec_level(w, &ltype, &level);
        float l1, l2;
        VAR_get_level(ltype, level, &l1, &l2);

        VAR_data entry{};
        entry.type = MISSING;
        entry.flag = static_cast<int>(word.size() % 10);
        VAR_dec_var(w, &entry);
        VAR_dec_units(w, &entry);
        VAR_dec_format(w, &entry);
        GRD_is_math_func(w);
        GRD_is_vect_func(w);
        GRD_is_plot_func(w);

        char label[VAR_LABEL_LEN], text[VAR_TEXT_LEN], short_word[VAR_WORD_LEN];
        char form[VAR_FORM_LABEL_LEN];
        VAR_make_datatype(time, ltype, level, entry.var[0], entry.units, label);
        VAR_make_devtype(time, ltype, level, w, w, label);
        VAR_str(text, entry.var[0], w);
        VAR_time(short_word, time);
        short_word[0] = '\0';
        VAR_level(short_word, ltype, level);
        entry.time = time;
        entry.ltype = ltype;
        entry.level = level;
        VAR_make_vardata_form_datatype(&entry, form);
    }
    return 0;
}
