// Fuzz target of the GRIB edition 2 section decoders: the input is a
// stream of edition 2 messages whose sections are handed, in memory, to
// the identification, grid, product, packing, bit-map and data decoders
// as the grid reader hands them over, with values and without.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "../tests/grib2_builder.h"
#include "zemgrd.h"

static void decode(const std::string &bytes, bool values)
{
    GRD_report grd{};
    DOM_init(&grd.domain);
    g2b::walk(bytes, [&](int disc, int num, const unsigned char *sec, long len) {
        switch (num) {
        case 1: GRIB2_ids(sec, len, &grd); break;
        case 3: GRIB2_gds(sec, len, &grd); break;
        case 4: GRIB2_pds(sec, len, disc, &grd); break;
        case 5: GRIB2_drs(sec, len, &grd); break;
        case 6: GRIB2_bms(sec, len); break;
        case 7:
            if (values) GRIB2_ds(sec, len, &grd);
            break;
        default: break;
        }
    });
    std::free(grd.grid);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // the parameter and variable tables of the source tree, as a program has them
    static const bool tables = [] { RES_put("file_path", ZEM_DATA_DIR); return true; }();
    (void)tables;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    decode(bytes, false);
    decode(bytes, true);
    return 0;
}
