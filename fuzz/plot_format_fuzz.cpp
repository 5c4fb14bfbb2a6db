// Fuzz target of the plot-format language: the input's lines are a plot
// format, plot_param, con_base, con_interval, object_param and a file
// reference.  The plot is set up from them, the formats parsed, the
// analysis parameters decoded, values of every kind turned into text and
// drawn at a station onto a metafile writing to the null device, and the
// reference split by RAW_file_open (its directory does not exist).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "zemraw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool open = false;
    if (!open) {
        RES_put("file_path", ZEM_DATA_DIR);
        RES_put("raw_path", "/nonexistent/plot_format_fuzz");
        gopen_gks(nullptr, 0);
        char conn[] = "/dev/null";
        open = gopen_ws(1, conn, META) == 0;
        Glim vp = {0, 1, 0, 1}, win = {0, 100, 0, 100};
        gset_vp(2, &vp);
        gset_win(2, &win);
        gsel_norm_tran(2);
        FLAG_resetplot(1);
    }
    if (!open) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string whole = text.substr(0, text.find('\0'));
    std::vector<std::string> part;
    size_t from = 0;
    for (int k = 0; k < 6; k++) {
        const size_t nl = whole.find('\n', from);
        part.push_back(from <= whole.size() ? whole.substr(from, nl == std::string::npos ? nl : nl - from) : "");
        from = nl == std::string::npos ? whole.size() + 1 : nl + 1;
    }

    RES_put("plot_format", part[0].c_str());
    RES_put("plot_param", part[1].c_str());
    RES_put("con_base", part[2].c_str());
    RES_put("con_interval", part[3].c_str());
    RES_put("object_param", part[4].c_str());
    RAW_plot_init(nullptr, 1);
    OBJ_decode_params();
    OBJ_decode_format(part[0].c_str());
    RAW_attribs attr;
    RAW_init_attrib(&attr);
    RAW_parse_format(&attr, whole.c_str());

    const int types[] = {PLOT_data,  PLOT_value, PLOT_text,  PLOT_mark,  PLOT_int,  PLOT_vect, PLOT_barb,
                         PLOT_strm,  PLOT_cloud, PLOT_wbarb, PLOT_cbarb, PLOT_dbarb, PLOT_vbarb, PLOT_symb,
                         PLOT_line, 0, 99};
    const float values[][2] = {{0.25f, 10}, {-9999, -9999}, {270, 0}, {-1e30f, 1e30f}};
    RAW_reset_line();
    PLT_text_clear();   /* each input a drawing of its own: its texts meet only each other */
    for (int type : types)
        for (const auto &v : values) {
            RAW_data d;
            RAW_set(&d, 50, 50, type, part[0].c_str(), part[5].c_str(), v);
            char str[RAW_TEXT_LEN] = "";
            RAW_data_to_string(str, &d);
            RAW_plot_data(&d);
            RAW_set_format(part[0].c_str());
            RAW_data_to_string(str, &d, 8);
        }

    std::vector<char> ref(part[5].begin(), part[5].end());
    ref.push_back('\0');
    int ind = 0;
    char *name = nullptr, *fmt = nullptr;
    const int fd = RAW_file_open(ref.data(), &ind, &name, &fmt, 0);
    if (fd >= 0) RAW_close(fd);
    return 0;
}
