// Test driver of batch mode's background process: draws the 500 hPa
// temperatures of eta.grb in the own window, puts itself in the
// background (the parent ends with status 0 at once) and holds the window
// until Return.
//   helper_batch <title>
#include "graphics/eta_level.h"
#include "zem.h"

int main(int argc, char **argv)
{
    RES_put("file_path", ZEM_SOURCE_DIR "/data/");
    gset_win_title(argc > 1 ? argv[1] : "zem_batch");
    gopen_gks(nullptr, 0);
    if (gopen_ws(1, nullptr, WIN) != 0) return 4;
    std::vector<float> t = eta::read_level(ZEM_FIXTURES "/graphics/eta_t500.txt");
    if (t.empty()) return 3;
    eta::draw(t);
    gupdate_window();
    if (!ZEM_back_proc()) return 1;
    ghold(1);
    gclose_ws(1);
    gclose_gks();
    return 0;
}
