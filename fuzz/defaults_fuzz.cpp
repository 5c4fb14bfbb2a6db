// Fuzz target of the defaults-file reader and the resource conversions:
// the input is read as a defaults file (every handed-out name and value
// must fit its buffer, names lower-cased), and each of its first lines is
// used as a name pattern and converted by every conversion kind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "fuzz_temp.h"
#include "fuzz_check.h"
#include "zem.h"

namespace {

void read_defaults(const uint8_t *data, size_t size)
{
    static const std::string path = fuzz_scratch_dir("zem_defaults_fuzz") + "/defaults";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    DEF_clr_tag();
    if (DEF_open(path.c_str()) != 0) return;
    Guarded name(DEF_NAME_LEN), value(DEF_VALUE_LEN);
    while (DEF_get(name.get(), value.get()) == 1) {
        name.verify();
        value.verify();
        for (const char *p = name.get(); *p; p++) check(!(*p >= 'A' && *p <= 'Z'));
    }
    DEF_close();
    std::remove(path.c_str());
}

void use_as_text(const std::string &text)
{
    Guarded last(KEY_LEN);
    DEF_parse_name(text.c_str(), last.get());
    last.verify();
    DEF_cmp("time", text.c_str());
    DEF_valid(text.c_str());

    Domain probe{};
    /* a configured domain that is no domain ends the run (the domain
     * target reads those) */
    const bool ends_run = DOM_decode(text.c_str(), &probe) == -1;
    for (int cvt = CV_none; cvt <= CV_help; cvt++) {
        if (cvt == CV_mess) continue;   /* would change where output goes */
        if ((cvt == CV_region || cvt == CV_domain) && ends_run) continue;
        union {
            int i;
            short s;
            long l;
            float f;
            const char *str;
            char *path;
            Domain dom;
        } out{};
        Guarded buf(FILE_NAME_LEN);
        void *dest = cvt == CV_strcpy ? static_cast<void *>(buf.get()) : static_cast<void *>(&out);
        RES_conv_data(text.c_str(), dest, static_cast<DEF_convert>(cvt));
        buf.verify();
        if (cvt == CV_path) std::free(out.path);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = (MESS_set_str("none"), true);
    (void)quiet;
    read_defaults(data, size);

    for (const std::string &line : first_lines(data, size, 4)) use_as_text(line);
    return 0;
}
