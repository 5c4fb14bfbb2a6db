// Test driver of the grid calculator: one command of words.
//   helper_gridcalc [options] -- WORD...
// Options before "--" (-fp, -gp, -gt, -of, -pf, -pa, -fm, -me, -ba) are
// resources of the run; the words after it are the command.  Exits 0 when
// the command was carried out, else 1.
#include "zemgrd.h"
#include "zemresrc.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const res_type keyed[] = {RES_file_path, RES_grid_path, RES_grid_type, RES_out_file, RES_file_param,
                          RES_parameter, RES_plot_format, RES_message, RES_batch, RES_null};
const res_type positional[] = {RES_null};

} // namespace

int main(int argc, char **argv)
{
    int dd = 1;
    while (dd < argc && std::strcmp(argv[dd], "--") != 0) dd++;
    if (dd >= argc) {
        std::fprintf(stderr, "usage: helper_gridcalc [options] -- WORD...\n");
        return 1;
    }
    std::vector<char *> opts(argv, argv + dd);
    opts.push_back(nullptr);
    RES_init(dd, opts.data(), keyed, positional);
    const int ok = GRD_math_command(argc - dd - 1, argv + dd + 1);
    for (int k = 0; k < GRD_MATH_SLOTS; k++) GRD_free(GRD_get_grid(k));
    return ok == 1 ? 0 : 1;
}
