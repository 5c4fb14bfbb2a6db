// X helpers of the window tests: a private Xvfb per test process (its
// display number from -displayfd, stopped by its process id), synthetic
// events sent to a window, window captures with xwd and their comparison
// with ImageMagick.
#ifndef ZEM_XTEST_H
#define ZEM_XTEST_H

#include "testutil.h"

// Xlib before the kernel's header: it declares its calls on Xlib's records
// where Xlib came first.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "vezere.h"
#include "zem.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xtest {

// The screens of the private server: a TrueColor screen 0, and a
// PseudoColor screen 1 for the colour-cell tests.
inline const std::string default_screens = "-screen 0 1280x1024x24 -screen 1 1024x768x8";

// A private X server for one test process.  The kernel keeps its
// connection for the life of the process, so the server outlives the
// test body and is stopped when the process ends.
class Server {
public:
    explicit Server(const std::string &screens = default_screens)
    {
        if (system("command -v Xvfb >/dev/null 2>&1") != 0) return;
        // Servers starting at the same time can race for a display
        // number; the loser exits, and is started again.
        for (int attempt = 0; attempt < 10 && display_.empty(); attempt++) start(screens);
        if (!display_.empty()) setenv("DISPLAY", display_.c_str(), 1);
    }
    ~Server() { stop(); }
    void stop()
    {
        if (pid_ > 0 && getpid() == owner_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    bool ok() const { return !display_.empty(); }
    const std::string &name() const { return display_; }

private:
    void start(const std::string &screens)
    {
        int fd[2];
        if (pipe(fd) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // A test process that is killed takes its server with it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fd[0]);
            std::string cmd = "exec Xvfb -displayfd " + std::to_string(fd[1]) + " " + screens +
                              " -noreset -nolisten tcp 2>/dev/null >/dev/null";
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fd[1]);
        // The server writes its number and the newline separately: read up
        // to the newline, or it dies writing into a closed pipe.
        char buf[32] = "";
        ssize_t n = 0;
        while (n < static_cast<ssize_t>(sizeof(buf)) - 1 && read(fd[0], buf + n, 1) == 1 && buf[n] != '\n')
            n++;
        close(fd[0]);
        if (n <= 0) {
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return;
        }
        buf[n] = '\0';
        std::string name = zemtest::cat(":", std::string(buf).substr(0, std::string(buf).find('\n')));
        // The number must be this server's: one that lost a race for it
        // may report it and exit.
        Display *dpy = XOpenDisplay(name.c_str());
        if (dpy && waitpid(pid_, nullptr, WNOHANG) == 0) {
            XCloseDisplay(dpy);
            display_ = name;
            return;
        }
        if (dpy) XCloseDisplay(dpy);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    pid_t owner_ = getpid();   // forked children never stop it
    std::string display_;
};

// One server per test process, started on first use and stopped when
// the process ends.
inline Server &server(const std::string &screens = default_screens)
{
    static Server s(screens);
    return s;
}

inline void stop_server() { server().stop(); }

// Sets the X resources of the server (its RESOURCE_MANAGER) from a
// separate connection; the kernel reads them when it connects.
inline void set_resources(const std::string &text)
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) return;
    XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(text.c_str()), static_cast<int>(text.size()));
    XCloseDisplay(dpy);
}

// Opens the kernel and its own window on the private server; a screen
// suffix (".1") opens it on that screen.
inline bool open_window(const std::string &screen = "")
{
    if (!server().ok()) return false;
    RES_put("file_path", zemtest::data_path("").c_str());
    gopen_gks(nullptr, 0);
    if (screen.empty()) return gopen_ws(1, nullptr, WIN) == 0;
    std::string conn = server().name() + screen;
    return gopen_ws(1, conn.data(), WIN) == 0;
}

#define OPEN_OR_SKIP(...) \
    if (!xtest::open_window(__VA_ARGS__)) GTEST_SKIP() << "no X server"

inline void send(Display *dpy, Window win, XEvent &ev, long mask)
{
    XSendEvent(dpy, win, False, mask, &ev);
    XSync(dpy, False);
}

inline void warp(Display *dpy, Window win, int x, int y)
{
    XWarpPointer(dpy, None, win, 0, 0, 0, 0, x, y);
    XSync(dpy, False);
}

// A key press of a keysym with modifier state, the pointer at (x, y).
inline void key(Display *dpy, Window win, KeySym sym, unsigned int state = 0, int x = 10, int y = 10)
{
    XEvent ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.xkey.type = KeyPress;
    ev.xkey.display = dpy;
    ev.xkey.window = win;
    ev.xkey.root = DefaultRootWindow(dpy);
    ev.xkey.keycode = XKeysymToKeycode(dpy, sym);
    ev.xkey.state = state;
    ev.xkey.x = x;
    ev.xkey.y = y;
    ev.xkey.same_screen = True;
    send(dpy, win, ev, KeyPressMask);
}

inline void button(Display *dpy, Window win, int type, unsigned int b, int x, int y, unsigned int state = 0)
{
    XEvent ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.xbutton.type = type;
    ev.xbutton.display = dpy;
    ev.xbutton.window = win;
    ev.xbutton.root = DefaultRootWindow(dpy);
    ev.xbutton.button = b;
    ev.xbutton.state = state;
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.same_screen = True;
    send(dpy, win, ev, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
}

inline void motion(Display *dpy, Window win, int x, int y)
{
    XEvent ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.xmotion.type = MotionNotify;
    ev.xmotion.display = dpy;
    ev.xmotion.window = win;
    ev.xmotion.x = x;
    ev.xmotion.y = y;
    ev.xmotion.same_screen = True;
    send(dpy, win, ev, ButtonMotionMask);
}

inline void expose(Display *dpy, Window win)
{
    XEvent ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.xexpose.type = Expose;
    ev.xexpose.display = dpy;
    ev.xexpose.window = win;
    ev.xexpose.width = 10;
    ev.xexpose.height = 10;
    send(dpy, win, ev, ExposureMask);
}

// A client message of a type and format, its data still empty.
inline XEvent client_event(Display *dpy, Window win, Atom type, int format)
{
    XEvent ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.xclient.type = ClientMessage;
    ev.xclient.display = dpy;
    ev.xclient.window = win;
    ev.xclient.message_type = type;
    ev.xclient.format = format;
    return ev;
}

// A client message of a type and format whose first data byte is b0.
inline void client(Display *dpy, Window win, long type, int format, int b0)
{
    XEvent ev = client_event(dpy, win, static_cast<Atom>(type), format);
    ev.xclient.data.b[0] = static_cast<char>(b0);
    send(dpy, win, ev, 0);
}

// The window manager's request to close a window, as it sends it.
inline void delete_request(Display *dpy, Window win)
{
    XEvent ev = client_event(dpy, win, XInternAtom(dpy, "WM_PROTOCOLS", False), 32);
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    send(dpy, win, ev, NoEventMask);
}

using zemtest::run;

inline bool have_tools() { return system("command -v xwd >/dev/null && command -v compare >/dev/null") == 0; }

// Writes the window's picture (without border) with xwd.
inline bool capture(Window win, const std::string &path)
{
    XSync(gget_display(), False);
    std::string cmd = "xwd -silent -nobdrs -id " + std::to_string(win) + " -out " + path;
    return system(cmd.c_str()) == 0;
}

// Number of differing pixels of two images (ImageMagick's AE metric).
inline long ae(const std::string &a, const std::string &b)
{
    std::string out = run("compare -metric AE " + a + " " + b + " null: 2>&1");
    return out.empty() ? -1 : std::stol(out);
}

// The pixel value of an image read back from a drawable.
inline unsigned long pixel(Drawable d, int x, int y)
{
    XImage *img = XGetImage(gget_display(), d, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return ~0ul;
    unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return p;
}

} // namespace xtest

#endif
