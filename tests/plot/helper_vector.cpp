// Test driver of the vector plot: reads dravik's options, reads the u and
// v grids of a grid file (grid_num "SELU,SELV" chooses them by selection
// texts, else the file's first two grids) and draws them on the plot
// domain, else on the u grid's own.
//   helper_vector [options] FILE
// e.g. helper_vector -ba -de p,gfs.ps -gn '#103,#104' -pl vect gfs.t12z.pgrbf120.2p5deg.grib2
#include "zem.h"
#include "zemgrd.h"
#include "zemresrc.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

/* One grid of the file, chosen by a selection text. */
bool read_grid(const std::string &file, const std::string &sel, GRD_report *grid)
{
    // the name whole: the library refuses one too long for its buffers
    std::string name = file + sel;
    GRD_info info{};
    int type = 0;
    DOM_init(&grid->domain);
    if (GRD_read_file(name.data(), grid, &info, &type) != 1 || !grid->grid) {
        std::fprintf(stderr, "helper_vector: no grid %s in %s\n", sel.c_str(), file.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    RES_init(argc, argv, RES_dravik_keyed, RES_dravik_positional);
    if (FLAG_help()) {
        RES_help_print(nullptr, RES_dravik_keyed, RES_dravik_positional);
        return 0;
    }
    int n = 0;
    char **words = nullptr;
    RES_getvals("filename", &n, &words);
    if (n < 1) {
        std::fprintf(stderr, "helper_vector: a grid file is required\n");
        return 2;
    }
    std::string file = words[0];
    free_parsed_array(n, words);

    std::string sel_u = "#0", sel_v = "#1";
    if (const char *gn = RES_get("grid_num"); gn && *gn) {
        std::string s = gn;
        size_t comma = s.find(',');
        if (comma == std::string::npos) {
            std::fprintf(stderr, "helper_vector: grid_num must name two grids: SELU,SELV\n");
            return 2;
        }
        sel_u = s.substr(0, comma);
        sel_v = s.substr(comma + 1);
        RES_put("grid_num", "");
        FILE_set_ext_info("");
    }
    GRD_report u{}, v{};
    if (!read_grid(file, sel_u, &u) || !read_grid(file, sel_v, &v)) return 3;

    const char *form = RES_get("plot_format");
    VECT_set_format(FLAG_get(FL_plot_type), form ? form : "");
    Domain dom{};
    DOM_init(&dom);
    RES_getval("plot_domain", &dom, CV_domain);
    if (dom.proj == MISSING) dom = u.domain;
    VECT_plot_grid(&u, &v, &dom, nullptr);
    GRD_free(&u);
    GRD_free(&v);
    return 0;
}
