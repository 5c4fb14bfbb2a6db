// Fuzz target of the stroke-font and font-list readers, the colour-table
// reader, the colour words and the attribute strings.  The input is
// written once into a scratch directory as "zem.fnl" and read as a stroke
// font (then rendered: the renderer must stay inside the stored glyphs),
// as the default font list, as a "fi:" list file and as a colour table;
// then each of its lines is a colour word and an attribute string.
#include "fuzz_temp.h"
#include "vezere.h"
#include "zem.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Every character code once, for the renderer.
const unsigned char *all_codes()
{
    static unsigned char codes[256];
    for (int i = 0; i < 255; i++) codes[i] = static_cast<unsigned char>(i + 1);
    codes[255] = 0;
    return codes;
}

void lines_as_words(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        line = line.c_str();    // up to an embedded zero, as C callers see it
        CLR_get_ind(line.c_str());
        Gattribs a;
        ATTRIB_init(&a);
        ATTRIB_parse(line.c_str(), &a);
        ATTR_parse_marker(line.c_str());
        ATTR_parse_fill_pat(line.c_str());
        ATTR_parse_style(line.c_str());
        gget_font_index(line.c_str());
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string dir_name = fuzz_temp_template("zem_fonts_colors");
    char *dir = dir_name.data();
    if (!mkdtemp(dir)) return 0;
    std::string file = std::string(dir) + "/zem.fnl";
    FILE *f = fopen(file.c_str(), "wb");
    if (f) {
        fwrite(data, 1, size, f);
        fclose(f);
        RES_put("file_path", dir);

        if (gload_stroke_font(file.c_str()) == 0) text(0.5f, 0.5f, all_codes());
        gset_font_list("");
        gsetup_fonts();
        gset_font_list("fi:zem.fnl");
        gsetup_fonts();

        CLR_clear_table();
        CLR_read_table(file.c_str());
        // Every entry, and one on each side of the table, is readable.
        volatile size_t sink = 0;
        for (int i = -1; i <= CLR_get_num(); i++) {
            float r, g, b;
            CLR_get_rgb(i, &r, &g, &b);
            sink = sink + std::strlen(CLR_get_name(i));
        }
        lines_as_words(data, size);
    }
    remove(file.c_str());
    rmdir(dir);
    return 0;
}
