// Fuzz target of the current sounding: hand-over with a plot-parameter
// word, the analysis and the five text tables.  Input: 8 control bytes
// (parcel word, surface pressure choice, storm motion, tropopause level)
// then levels of six little-endian 16-bit values (p in 0.1 hPa, h in m, t
// and td in 0.01 C, dir in 0.02 degrees, spd in 0.01 kt; -32768 missing),
// the layout of the sounding computations' corpus.  Traps when a member
// of the analysis record is not a finite number or a table prints one.
#include <unistd.h>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include "fuzz_temp.h"
#include "fuzz_levels.h"
#include "zemupa.h"

namespace {

constexpr float M = static_cast<float>(MISSING);

const char *const PARCEL_WORDS[] = {
    "", "par=sfc", "par=maxt", "par=layer:50", "par=700", "par=850:25:18", "par=layer", "par=1200",
};

void trap(const char *what)
{
    std::fprintf(stderr, "therm_tables_fuzz: %s\n", what);
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8) return 0;
    const uint8_t *ctl = data;
    /* The module keeps the pointers: the levels live as long as the run. */
    static std::vector<UPA_level> lev;
    fuzz_levels(data + 8, size - 8, lev);
    int n = static_cast<int>(lev.size());

    static bool ready = false;
    static std::string out_name;
    if (!ready) {
        FLAG_set_batch(1);
        MESS_set_str("out3");
        MESS_set_out(0);
        out_name = fuzz_scratch_dir("therm_tables_fuzz") + "/tables.txt";
        ready = true;
    }
    MESS_file(out_name.c_str(), "w");

    RES_put("plot_param", PARCEL_WORDS[ctl[0] % 8]);
    float p0 = n > 0 ? lev[0].p : M;
    float psfc = ctl[1] % 4 == 0 ? p0 : ctl[1] % 4 == 1 ? M : ctl[1] % 4 == 2 ? p0 + 5 : ctl[1] * 4.0f;
    THERM_set_data(psfc, lev.data(), n, lev.data(), n);
    if (ctl[2] & 1) {
        WIND storm = {static_cast<float>(ctl[3]) * 2, static_cast<float>(ctl[2] >> 1)};
        THERM_set_storm(&storm);
    }
    UPA_level trop = n > 0 ? lev[ctl[4] % n] : UPA_level{M, M, M, M, M, M};
    THERM_set_trop(&trop);

    THERM_sig_table();
    THERM_calc();
    THERM_indices();
    THERM_wind_table();
    THERM_wind();
    THERM_storm_table();
    MESS_file(nullptr, nullptr);

    const THERM_values *v = THERM_get_values();
    const float *members = &v->lat;
    size_t count = (sizeof(THERM_values) - offsetof(THERM_values, lat)) / sizeof(float);
    for (size_t i = 0; i < count; i++)
        if (!std::isfinite(members[i])) trap("analysis member not finite");

    FILE *f = std::fopen(out_name.c_str(), "r");
    if (!f) return 0;
    std::string text;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
    std::fclose(f);
    for (const char *bad : {"nan", "inf"})
        if (text.find(bad) != std::string::npos) trap("a table printed a non-number");
    return 0;
}
