// Fuzz target of unit conversion: the input is the unit table
// "units.lup" (found through file_path in a scratch directory), and each
// of its first lines also serves as unit texts: the whole line and its
// first two words are converted into each other, taken as a unit to
// scale, and as a "name (units)" label to split and change.  Every text
// written must fit its buffer.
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

/* The scratch folder, which file_path names. */
const std::string &table_dir() { return fuzz_scratch_dir("zem_units_fuzz"); }

std::string word(const std::string &line, int n)
{
    size_t at = 0;
    for (int k = 0;; k++) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) return "";
        const size_t end = line.find_first_of(" \t", at);
        if (k == n) return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (end == std::string::npos) return "";
        at = end;
    }
}

void use_line(const std::string &line)
{
    const std::string a = word(line, 0), b = word(line, 1);
    for (float value : {300.0f, -9999.0f, 0.0f, 1e30f}) {
        UNIT_cvt(value, a.c_str(), b.c_str());
        UNIT_cvt(value, b.c_str(), a.c_str());
        UNIT_cvt(value, line.c_str(), b.c_str());
        UNIT_cvt(value, a.c_str(), line.c_str());
    }

    Guarded out(UNIT_LABEL_LEN);
    UNIT_scale(line.c_str(), 1e-5f, "/s", out.get());
    out.verify();

    Guarded var(UNIT_NAME_LEN), units(UNIT_LEN);
    UNIT_parse(line.c_str(), var.get(), units.get());
    var.verify();
    units.verify();

    Guarded label(UNIT_LABEL_LEN);
    std::snprintf(label.get(), UNIT_LABEL_LEN, "%s", line.c_str());
    UNIT_change(label.get(), b.c_str());
    label.verify();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (MESS_set_str("none"), RES_put("file_path", table_dir().c_str()), true);
    (void)ready;

    const std::string table = table_dir() + "/units.lup";
    FILE *f = std::fopen(table.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    for (const std::string &line : first_lines(data, size, 4)) use_line(line);
    std::remove(table.c_str());
    return 0;
}
