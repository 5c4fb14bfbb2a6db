// Objective-analysis speed: the 2855 stations of eta_gh500.raw analysed
// onto eta.grb's 93 x 65 grid (filter 1, radius 3) in one and in two
// passes, best of 5, beside cdo remapdis of the same stations onto the
// same grid (process start included, as a user runs it), and that less
// cdo's start-up (remapdis of one value onto one point).  Target: a tenth
// of cdo's time.
// Usage: bench_object_analysis (needs python-grib-doc, ecCodes and cdo)
#include "bench_time.h"
#include "zemraw.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const eta = "/usr/share/doc/python-grib-doc/examples/eta.grb";
const std::string fixture = std::string(ZEM_DATA_DIR) + "/../tests/fixtures/pointdata/eta_gh500.raw";

// Parallel arrays: index i in each is one station, with x and y in grid coordinates of the
// analysis domain and z the first value of its record.
struct Stations {
    std::vector<float> x, y, z;
};

// Takes the domain from the first grid of the GRIB file, then projects the stations onto it; false
// when that grid cannot be read or the station file cannot be opened.
bool load(Domain *dom, Stations *st)
{
    RES_put("file_path", ZEM_DATA_DIR);
    int gtype = 0, num = 0;
    const int gfd = GRD_open(eta, 0, &gtype);
    GRD_report head{};
    GRD_init(&head);
    GRD_info info{};
    if (gfd < 0 || GRD_getinfo(gfd, &info) != 0 || GRD_read(gfd, &head, 1, &num) != 0) return false;
    *dom = head.domain;
    GRD_close(gfd);
    std::free(head.grid);
    // Must come before the station loop, since MAP_tran and MAP_in_grid_domain work on the current
    // domain.
    MAP_domain(dom);
    int type = 0;
    const int fd = RAW_open(fixture.c_str(), 0, &type);
    if (fd < 0) return false;
    RAW_info rinfo;
    RAW_getinfo(fd, &rinfo);
    RAW_report r;
    for (int n = 0; RAW_read(fd, &r, 10, &n) != -1; n++) {
        float x, y;
        // Stations that do not project or fall outside the grid are dropped, so the count printed
        // by main is of those kept.
        if (!MAP_tran(r.lat, r.lon, &x, &y) || !MAP_in_grid_domain(x, y)) continue;
        st->x.push_back(x);
        st->y.push_back(y);
        st->z.push_back(r.value[0]);
    }
    RAW_close(fd);
    return true;
}

double analyse(const Domain &dom, const Stations &st, const char *param)
{
    RES_put("object_param", param);
    double best = 1e30;
    for (int i = 0; i < 5; i++) {
        // A fresh copy for each run, made before the clock starts: OBJ_analyze gets writable
        // pointers, and every run must begin from the same input.
        Stations s = st;
        GRD_report grid[RAW_OA_FIELDS] = {};
        for (GRD_report &g : grid) GRD_init(&g);
        grid[0].domain = dom;
        GRD_alloc(&grid[0]);
        // Only the first field has data; the remaining pointers are null, and only grid[0] is
        // allocated to match.
        float *z[RAW_OA_FIELDS] = {s.z.data()};
        const auto t0 = std::chrono::steady_clock::now();
        OBJ_analyze(s.x.data(), s.y.data(), z, static_cast<int>(s.x.size()), 1, grid);
        best = std::min(best, seconds_since(t0));
        GRD_free(&grid[0]);
    }
    return best;
}

} // namespace

int main()
{
    MESS_set(0, M_warn);
    Domain dom;
    Stations st;
    if (!load(&dom, &st)) {
        std::printf("bench_object_analysis: cannot read %s or %s\n", eta, fixture.c_str());
        return 1;
    }
    char dir[] = "/tmp/bench_oa.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string d = dir;
    // The first awk prints before it tests for the $ line, so output starts on the line after it.
    // Fields 2, 3 and 4 become latitude, longitude and value: "41.9 -87.9 5600" gives xvals -87.9,
    // yvals 41.9 and the value 5600.
    const std::string prep = "cd " + d + " && grib_copy -w shortName=gh,level=500 " + eta +
                             " gh.grb && awk 'f{print $2, $3, $4} /^\\$/{f=1}' " + fixture +
                             " > st.txt && awk '{x = x \" \" $2; y = y \" \" $1} END {print \"gridtype = unstructured\\n"
                             "gridsize = \" NR \"\\nxvals =\" x \"\\nyvals =\" y}' st.txt > grid.txt && "
                             "awk '{print $3}' st.txt | cdo -s -f nc input,grid.txt st.nc";
    if (std::system(prep.c_str()) != 0) {
        std::printf("bench_object_analysis: preparing cdo's input failed\n");
        return 1;
    }
    const double t_cdo = best_of_5("cd " + d + " && cdo -s -f nc remapdis,gh.grb st.nc dis.nc");
    // A start-up time of -1 tells peer_ratios that none was measured.
    const double t_start = cdo_one_value(d + "/one.nc")
                               ? best_of_5("cd " + d + " && cdo -s -f nc remapdis,r1x1 one.nc one_dis.nc")
                               : -1;
    // Both parameter strings share filter 1 and radius 3; the third number is the pass count.
    const double t1 = analyse(dom, st, "1,3,1"), t2 = analyse(dom, st, "1,3,2,0.2");
    std::printf("stations %zu, grid %d x %d\n", st.x.size(), dom.nx, dom.ny);
    std::printf("cdo remapdis          %8.4f s\n", t_cdo);
    std::printf("OBJ_analyze, 1 pass   %8.4f s   %s (target 0.1)\n", t1, peer_ratios(t1, t_cdo, t_start).c_str());
    std::printf("OBJ_analyze, 2 passes %8.4f s   %s (target 0.1)\n", t2, peer_ratios(t2, t_cdo, t_start).c_str());
    std::system(("rm -rf " + d).c_str());
    return 0;
}
