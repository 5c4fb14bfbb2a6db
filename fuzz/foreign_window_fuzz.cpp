// Fuzz target of the foreign window's ids as the environment hands them
// to the opening of a window or pixmap of another process: the input's
// first line is zemwindow, its second WINDOW (each unset when empty), its
// third the resource "geometry", and the rest the window-id file that a
// 'w' form names (zividev.win and zividev.1, under file_path, a scratch
// folder; an id file of another name is refused when its name could leave
// it).  The workstation is opened on the X display and closed again.  Ids
// that name nothing end in X errors, which the target ignores in place of
// the kernel's handler: that one ends the process at the 25th, which the
// inputs of a second reach.  Without a display the target does nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "fuzz_check.h"
#include "fuzz_temp.h"
#include "gks_xlib.h"
#include "vezere.h"
#include "zem.h"

namespace {

constexpr const char *STEM = "zem_foreign_window_fuzz";

bool have_display = false;

// Xlib's own XSetErrorHandler, and the kernel's calls of it through its
// pointer: every X error is ignored.
decltype(gxlib_XSetErrorHandler) xlib_set_error_handler = nullptr;

int ignore_x_error(Display *, XErrorEvent *)
{
    return 0;
}

XErrorHandler ignore_x_errors(XErrorHandler)
{
    return xlib_set_error_handler(ignore_x_error);
}

void setup()
{
    MESS_set_str("none");
    const char *name = std::getenv("DISPLAY");
    if (!name || !name[0] || gxlib_load() != 0) return;
    xlib_set_error_handler = gxlib_XSetErrorHandler;
    gxlib_XSetErrorHandler = ignore_x_errors;
    Display *d = XOpenDisplay(nullptr);
    if (!d) return;
    XCloseDisplay(d);
    have_display = true;
    RES_put("file_path", fuzz_scratch_dir(STEM).c_str());
    gopen_gks(nullptr, 0);
}

void write_file(const std::string &name, const std::string &text)
{
    FILE *f = std::fopen((fuzz_scratch_dir(STEM) + "/" + name).c_str(), "w");
    check(f != nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    check(std::fclose(f) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (setup(), true);
    (void)ready;
    if (!have_display) return 0;
    std::vector<std::string> lines = first_lines(data, size, 3);
    for (const std::string &l : lines)
        if (l.find_first_of("/|~") != std::string::npos) return 0;
    size_t used = 0;
    for (const std::string &l : lines) used += l.size() + 1;
    lines.resize(3);
    const std::string file(reinterpret_cast<const char *>(data) + std::min(used, size), size - std::min(used, size));
    write_file("zividev.win", file);
    write_file("zividev.1", file);
    const char *const vars[] = {"zemwindow", "WINDOW"};
    for (int v = 0; v < 2; v++) {
        if (lines[static_cast<size_t>(v)].empty()) unsetenv(vars[v]);
        else setenv(vars[v], lines[static_cast<size_t>(v)].c_str(), 1);
    }
    RES_put("geometry", lines[2].c_str());
    char conn[] = "";
    if (gopen_ws(1, conn, PIX) == 0) {
        gclose_ws(1);
    }
    for (const char *v : vars) unsetenv(v);
    RES_put("geometry", "");
    return 0;
}
