// Fuzz target of the grid input's tables: the input is written as the
// model table "model.lup", the GRIB edition 2 parameter table
// "grib2_var.lup" and the naming conventions "name_conv" in turn (found
// through file_path in a scratch directory), and each is read by its own
// reader: the grid input set-up with a model the table may hold, the
// parameter lookup, and the choice of a convention.  The piece table
// stays within its rows and every name within its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "fuzz_temp.h"
#include "fuzz_check.h"
#include "zemgrd.h"

namespace {

/* Each input's tables are written to a folder of their own in the
 * scratch folder, since the parameter table is read once for each
 * folder. */
const char *const tables[] = {"model.lup", "grib2_var.lup", "name_conv"};

/* The folder of this input's tables, named by file_path. */
std::string table_dir;

/* Writes the input as one table and leaves the others empty. */
bool write_table(const char *name, const uint8_t *data, size_t size)
{
    for (const char *t : tables) {
        FILE *f = std::fopen((table_dir + "/" + t).c_str(), "wb");
        if (!f) return false;
        const bool ok = std::strcmp(t, name) != 0 || std::fwrite(data, 1, size, f) == size;
        std::fclose(f);
        if (!ok) return false;
    }
    return true;
}

/* The first word of the input, a model the table may name. */
std::string first_word(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find_first_of(std::string(" \t\r\n\0", 5)));
    return text.substr(0, 40);
}

void read_model_table(const uint8_t *data, size_t size)
{
    if (!write_table("model.lup", data, size)) return;
    for (const std::string &model : {first_word(data, size), std::string("mos")}) {
        RES_put("model", model.c_str());
        GRD_in_file();
        int n = -1, nx = 0, ny = 0;
        const GRD_spec *spec = GRD_get_spec(&n, &nx, &ny);
        check(n >= 0 && n <= GRD_SPEC_MAX);
        for (int i = 0; i < n; i++) check(std::memchr(spec[i].name, '\0', sizeof spec[i].name) != nullptr);
    }
}

void read_parameter_table(const uint8_t *data, size_t size)
{
    if (!write_table("grib2_var.lup", data, size)) return;
    for (int centre : {0, 7, 98}) {
        const GribParam p = GRIB_get_ver2_param(centre, 0, 2, 2);
        check(std::memchr(p.name, '\0', sizeof p.name) && std::memchr(p.units, '\0', sizeof p.units) &&
              std::memchr(p.lname, '\0', sizeof p.lname));
    }
}

void read_conventions(const uint8_t *data, size_t size)
{
    if (!write_table("name_conv", data, size)) return;
    for (std::string name : {std::string("grib_gfs"), first_word(data, size)}) {
        char type[FILE_NAME_LEN];
        std::snprintf(type, sizeof type, "%s", name.c_str());
        FILE_set_name(type);
        char conv[2 * FILE_NAME_LEN + 16];
        FILE_get_name_conv(conv);
        check(std::strlen(conv) < sizeof conv);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = (MESS_set_str("none"), true);
    (void)quiet;
    static long inputs = 0;
    table_dir = fuzz_scratch_dir("zem_lookup_tables_fuzz") + "/" + std::to_string(++inputs);
    if (mkdir(table_dir.c_str(), 0700) != 0) return 0;
    RES_put("file_path", table_dir.c_str());
    read_model_table(data, size);
    read_parameter_table(data, size);
    read_conventions(data, size);
    for (const char *t : tables) unlink((table_dir + "/" + t).c_str());
    rmdir(table_dir.c_str());
    return 0;
}
