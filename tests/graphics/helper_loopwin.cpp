// Test-only stand-in of the loop-window program's drawing side: an X
// client that asks the owner of a window for new frames with client
// messages and fills the owner's drawing pixmap after each, as a drawing
// process would, then may end the owner's hold.
//   helper_loopwin <window> <pixmap> <pixel>... [end]
// Before each request it shows the extra "+" in the owner's title itself
// (polling could otherwise run ahead of the owner) and waits, bounded,
// until the owner has emptied it.  Exit 0, or 1 when the owner does not
// answer.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr long LOOP_MESSAGE = 62;

std::string window_name(Display *dpy, Window win)
{
    char *name = nullptr;
    std::string out;
    if (XFetchName(dpy, win, &name) && name) out = name;
    if (name) XFree(name);
    return out;
}

void send(Display *dpy, Window win, int byte0)
{
    XEvent ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.xclient.type = ClientMessage;
    ev.xclient.window = win;
    ev.xclient.message_type = static_cast<Atom>(LOOP_MESSAGE);
    ev.xclient.format = 8;
    ev.xclient.data.b[0] = static_cast<char>(byte0);
    XSendEvent(dpy, win, True, 0, &ev);
    XSync(dpy, False);
}

// Waits until the title no longer carries the extra "+" (a minute at the
// most: a loaded machine may be slow to answer).
bool wait_for_owner(Display *dpy, Window win, const std::string &title)
{
    for (int i = 0; i < 6000; i++) {
        if (window_name(dpy, win) != title + " +") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s window pixmap pixel... [end]\n", argv[0]);
        return 2;
    }
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) return 1;
    Window win = strtoul(argv[1], nullptr, 0);
    Pixmap pix = strtoul(argv[2], nullptr, 0);
    Window root;
    int x, y;
    unsigned int w, h, border, depth;
    if (!XGetGeometry(dpy, pix, &root, &x, &y, &w, &h, &border, &depth)) return 1;
    GC gc = XCreateGC(dpy, pix, 0, nullptr);
    std::string title = window_name(dpy, win);
    for (int i = 3; i < argc; i++) {
        if (!std::strcmp(argv[i], "end")) {
            send(dpy, win, 9);
            continue;
        }
        XStoreName(dpy, win, (title + " +").c_str());
        send(dpy, win, 2);
        if (!wait_for_owner(dpy, win, title)) {
            XCloseDisplay(dpy);
            return 1;
        }
        XSetForeground(dpy, gc, strtoul(argv[i], nullptr, 0));
        XFillRectangle(dpy, pix, gc, 0, 0, w, h);
        XSync(dpy, False);
    }
    XFreeGC(dpy, gc);
    XCloseDisplay(dpy);
    return 0;
}
