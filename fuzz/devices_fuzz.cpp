// Fuzz target of the file devices' opening: the options and geometries
// that reach it from the device string, the resource "geometry" and the
// environment.  The input's lines are:
//   1. the device letter (p PostScript, h HP-GL, m metafile; another
//      letter PostScript) and the rest of the device string after it,
//      output name first ("p,port,a4" takes the name from the variables);
//   2. the resource "geometry";
//   3. the device's option variable (zemps_param, zemhp_param);
//   4. its geometry variable (zemps_geometry, zemhp_geometry);
//   5. PSGEOMETRY;
//   6. its output-name variable (zemps_print, zemhp_out, METAOUT);
//   7. zemprint (HPGL turns PostScript into HP-GL).
// The workstation is opened, a line and a text are drawn across it, and
// it is closed.  The outputs are named relative to a scratch folder (the
// working folder while the input runs) and removed after it; an input
// with a name that could leave it or run a command is refused whole.
// The device options that outlast an opening are set back before each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "fuzz_check.h"
#include "fuzz_temp.h"
#include "vezere.h"
#include "zem.h"

namespace {

constexpr const char *STEM = "zem_devices_fuzz";

// The environment an input sets, in the order of its lines 3 to 7, per device.
const char *const ps_vars[] = {"zemps_param", "zemps_geometry", "PSGEOMETRY", "zemps_print", "zemprint"};
const char *const hpgl_vars[] = {"zemhp_param", "zemhp_geometry", "PSGEOMETRY", "zemhp_out", "zemprint"};
const char *const meta_vars[] = {"zemps_param", "zemps_geometry", "PSGEOMETRY", "METAOUT", "zemprint"};

void setup()
{
    MESS_set_str("none");
    RES_put("file_path", ZEM_DATA_DIR);
    gopen_gks(nullptr, 0);
    fuzz_scratch_dir(STEM);
}

// What a PostScript or HP-GL opening keeps from the one before.
void device_defaults()
{
    gps_set_orient(0);
    gps_set_EPS(0);
    gps_set_colorPS(0);
    gps_set_scale(1);
    gps_set_base_width(1);
    gset_inverse(0);
    ghpgl_set_rotate(0);
    ghpgl_set_scale(1);
    ghpgl_set_base_width(0.2f);
    gmeta_set_type(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (setup(), true);
    (void)ready;
    std::vector<std::string> lines = first_lines(data, size, 7);
    for (const std::string &l : lines)
        if (l.find_first_of("/|~") != std::string::npos) return 0;
    lines.resize(7);
    const char letter = lines[0].empty() ? 'p' : lines[0][0];
    const int type = letter == 'h' ? HPGL : letter == 'm' ? META : PS;
    const char *const *vars = type == HPGL ? hpgl_vars : type == META ? meta_vars : ps_vars;
    std::string conn = lines[0].empty() ? std::string() : lines[0].substr(1);
    RES_put("geometry", lines[1].c_str());
    for (int v = 0; v < 5; v++) {
        if (lines[static_cast<size_t>(v) + 2].empty()) unsetenv(vars[v]);
        else setenv(vars[v], lines[static_cast<size_t>(v) + 2].c_str(), 1);
    }
    device_defaults();
    {
        FuzzInScratch here(STEM);
        check(here.entered);
        if (gopen_ws(1, conn.data(), type) == 0) {
            const Gpt line[2] = {{0, 0}, {1, 1}};
            gpolyline(2, line);
            const Gpt at = {0.5f, 0.5f};
            char text[] = "Zem";
            gtext(&at, text);
            gclose_ws(1);
        }
    }
    for (int v = 0; v < 5; v++) unsetenv(vars[v]);
    RES_put("geometry", "");
    fuzz_clear_scratch(STEM);
    return 0;
}
