// Test driver of the contour plot: no program of the system contours a
// grid, so this one stands in for it, with no logic of its own.  It takes
// the resources contouring reads and a grid file name, reads the grid that
// grid_num selects (the file's first when unset) and plots it on
// plot_domain (the grid's own when unset).
//   helper_contour [options] FILE
// e.g. helper_contour -ba -pl cf -in 70 -de p,gh.ps -gn '#104' eta.grb
// Exits 1 when the grid cannot be read, else 0 (in batch mode the parent
// returns once the output is whole).
#include "zemgrd.h"
#include "zemresrc.h"

#include <string>

namespace {

const res_type keyed[] = {
    RES_batch,        RES_message,     RES_file_path,   RES_grid_path,   RES_in_file,    RES_grid_num,
    RES_grid_type,    RES_model,       RES_device,      RES_draw,        RES_geometry,   RES_title,
    RES_label,        RES_plot_type,   RES_plot_param,  RES_plot_format, RES_plot_scale, RES_plot_domain,
    RES_con_interval, RES_con_base,    RES_color_fill,  RES_color_cont,  RES_color_label, RES_color_clabel,
    RES_color_text,   RES_color_table, RES_background,  RES_file_param,  RES_image_path, RES_map_file,
    RES_color_map,    RES_color_cmap,  RES_null,
};
const res_type positional[] = {RES_filename, RES_null};

} // namespace

int main(int argc, char **argv)
{
    RES_init(argc, argv, keyed, positional);
    GRD_in_file();
    // the name whole: the library refuses one too long for its buffers
    const char *file = RES_get("filename");
    std::string name = file ? file : "";
    GRD_report grid{};
    GRD_init(&grid);
    GRD_info info{};
    int type = 0;
    if (name.empty() || GRD_read_file(name.data(), &grid, &info, &type) != 1) {
        MESS_print(M_error, "helper_contour: no grid read from %s\n", name.c_str());
        return 1;
    }
    Domain domain{};
    DOM_init(&domain);
    RES_getval("plot_domain", &domain, CV_domain);
    CONT_plot_grid(&grid, &domain, CONT_callback);
    GRD_free(&grid);
    return 0;
}
