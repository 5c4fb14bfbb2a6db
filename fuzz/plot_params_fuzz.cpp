// Fuzz target of the plot parameters and label texts: the input is the
// plot_param words, a line feed, the out_file words, a line feed and the
// label text.  Every decoder reads the words (the frame's, the diagram's,
// the hodograph's and the label types'), the panel decoder reads them
// whole, and the label text is expanded into a heap buffer of exactly the
// frame's size and applied as the label resource, so a read past a word
// or a write past the buffer is reported by the sanitizers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include "zem.h"

namespace {

std::string part(const std::string &input, size_t *from)
{
    size_t end = input.find('\n', *from);
    std::string s = input.substr(*from, end == std::string::npos ? std::string::npos : end - *from);
    *from = end == std::string::npos ? input.size() : end + 1;
    return s.c_str();   // up to an embedded NUL, as a resource holds it
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    size_t at = 0;
    const std::string params = part(input, &at), out_file = part(input, &at), label = part(input, &at);
    RES_put("plot_param", params.c_str());
    RES_put("out_file", out_file.c_str());
    RES_put("label", label.c_str());
    PLT_param_decode();
    THERM_plot_param();
    HODO_plot_param();
    VAR_param_decode();
    PLT_panel_decode(params.c_str());
    MESS_set_page(0);   // "page" would stop the next run at a prompt

    Date date;
    DATE_init(&date);
    date.year = 2011;
    date.month = 1;
    date.day = 15;
    date.hour = 12;
    date.min = 0;
    PLT_label_date(&date);
    PLT_label_for_time(120);
    std::unique_ptr<char[]> buf(new char[PLT_LABEL_FORMAT_LEN]);
    PLT_label_format(label.c_str(), buf.get(), PLT_LABEL_FORMAT_LEN);
    PLT_label_up_left(buf.get());
    PLT_labels();   // the label items; nothing is drawn without a workstation
    char dump[PLT_DUMP_LEN];
    PLT_get_dump(dump);
    PLT_init_labels();
    return 0;
}
