// Test driver of the grid plot driver: no program of the system plots a
// variable request of grids, so this one stands in for it, with no logic
// of its own.  It chooses and dates the grid file as dravik does, takes
// the plot domain from plot_domain or the file's first grid, and runs the
// time and variable prompts and the driver.
//   helper_gridplot [options] FILE
// e.g. helper_gridplot -ba -ft h12,h24 -va 'pwat[:cf:in=10]' -de p,pw.ps safrica.grib2
#include "zemdata.h"
#include "zemresrc.h"

#include <cstdio>

namespace {

const res_type keyed[] = {
    RES_batch,        RES_message,     RES_file_path,   RES_grid_path,    RES_in_file,     RES_grid_num,
    RES_grid_type,    RES_model,       RES_input,       RES_out_file,     RES_time,        RES_variable,
    RES_device,       RES_draw,        RES_geometry,    RES_title,        RES_label,       RES_plot_type,
    RES_plot_param,   RES_plot_format, RES_plot_scale,  RES_plot_domain,  RES_con_interval, RES_con_base,
    RES_color_fill,   RES_color_cont,  RES_color_label, RES_color_clabel, RES_color_text,  RES_color_table,
    RES_color_map,    RES_color_cmap,  RES_color_wind,  RES_map_file,     RES_background,  RES_file_param,
    RES_image_path,   RES_name_conv,   RES_null,
};
const res_type positional[] = {RES_filename, RES_null};

} // namespace

int main(int argc, char **argv)
{
    RES_init(argc, argv, keyed, positional);
    GRD_in_file();
    char file[FILE_NAME_LEN] = "";
    FILE_get_file("Enter the grid filename: ", file);
    Date file_date{};
    FILE_get_date(&file_date);
    GRD_set_date(&file_date);
    Domain domain{};
    DOM_init(&domain);
    RES_getval("plot_domain", &domain, CV_domain);
    if (domain.proj == MISSING && GRD_get_file_domain(file, &domain) != 1) {
        MESS_print(M_error, "helper_gridplot: no grid domain in %s\n", file);
        return 1;
    }
    GRD_prompt_time();
    GRD_prompt_variable();
    GRD_plot(&domain);
    return 0;
}
