// Test driver of whole-file grid reading: reads one grid chosen by a file
// name with a selection text, remaps it onto a domain string when one is
// given, prints its statistics and saves it when out_file names a type.
//   helper_gridread [options] -- NAME [DOMAIN]
// Options before "--" (-fp, -gp, -gt, -in, -of, -pf, -me, -ba, -mo, -gn)
// are resources of the run, read before the grid input set-up.  Prints
// "maxmin %f %f" and "avgnum %f %f" at the print level; exits 0 when
// everything worked, else 1.
#include "zemgrd.h"
#include "zemresrc.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const res_type keyed[] = {RES_batch,    RES_message,    RES_file_path, RES_grid_path, RES_name_conv,
                          RES_in_file,  RES_out_file,   RES_file_param, RES_model,    RES_grid_num,
                          RES_grid_type, RES_null};
const res_type positional[] = {RES_null};

} // namespace

int main(int argc, char **argv)
{
    int dd = 1;
    while (dd < argc && std::strcmp(argv[dd], "--") != 0) dd++;
    if (dd + 1 >= argc) {
        std::fprintf(stderr, "usage: helper_gridread [options] -- NAME [DOMAIN]\n");
        return 1;
    }
    std::vector<char *> opts(argv, argv + dd);
    opts.push_back(nullptr);
    RES_init(dd, opts.data(), keyed, positional);
    GRD_in_file();

    // the name whole: the library refuses one too long for its buffers
    std::string name = argv[dd + 1];
    GRD_report grid{};
    std::memset(&grid, 0, sizeof grid);
    GRD_init(&grid);
    DOM_init(&grid.domain);
    GRD_info info{};
    std::memset(&info, 0, sizeof info);
    DATE_init(&info.date);
    int type = 0;
    if (GRD_read_file(name.data(), &grid, &info, &type) != 1) return 1;

    if (dd + 2 < argc) {
        Domain dom{};
        DOM_init(&dom);
        if (DOM_decode(argv[dd + 2], &dom) < 1) {
            GRD_free(&grid);
            return 1;
        }
        GRD_report out{};
        std::memset(&out, 0, sizeof out);
        const int r = GRD_remap(&out, &dom, &grid);
        GRD_free(&grid);
        if (r != 0) return 1;
        grid = out;
    }

    float v[2];
    GRD_stats("maxmin", &grid, v);
    MESS_print(M_print, "maxmin %f %f\n", v[0], v[1]);
    GRD_stats("avgnum", &grid, v);
    MESS_print(M_print, "avgnum %f %f\n", v[0], v[1]);

    int status = 0;
    const int out_type = GRD_out_file(0);
    if (out_type != 0) {
        char key[FILE_KEY_LEN];
        std::snprintf(key, sizeof key, "%d", grid.time);
        FILE_set_key('f', key);
        std::snprintf(key, sizeof key, "%d", grid.level);
        FILE_set_key('l', key);
        char abbr[VAR_TEXT_LEN] = "";
        VAR_abbr(abbr, grid.var);
        FILE_set_key('v', abbr);
        char out[FILE_NAME_LEN] = "";
        FILE_set_date(&info.date, out);
        if (GRD_save_file(out, &grid, &info, out_type) != 1) status = 1;
    }
    GRD_free(&grid);
    return status;
}
