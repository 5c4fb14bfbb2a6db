/* gks_x11.cpp - the kernel's one workstation: opening the kernel and the
 * own X window, the X error handlers, the attribute (re)initialisation,
 * the workstation services (sizes, closing, clearing, segments, titles,
 * type tests, cursors, the error printer, accessors to the X objects) and
 * the hold loop that keeps the window up until the user ends it.
 * All workstation state lives here; the other kernel modules read it
 * through the accessors. */
#include "gks_xlib.h"   /* first: Xlib, through its loader */
#include "gks_int.h"
#include "vezere.h"
#include "zem.h"
#include "core_int.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int DEF_WIDTH = 640;         /* own window size when none is set */
constexpr int DEF_HEIGHT = 512;
constexpr int NUM_CURSORS = 9;         /* cursor types 0-8 */
constexpr int MAX_X_ERRORS = 25;       /* reported X errors that end the run */
constexpr int ICON_SIZE = 48;          /* icon bitmap is 48 x 48, one bit deep */
constexpr int ICON_BYTES = ICON_SIZE * ICON_SIZE / 8;
constexpr int PROG_LEN = 19;           /* X resource name */
constexpr int TITLE_LEN = 59;          /* window title */
constexpr int TITLE_EXTRA_LEN = 79;    /* title with its extra text */
constexpr int GEOM_LEN = 39;           /* geometry set by the program */

/* The icon: a framed box with a rising diagonal, made once at start. */
constexpr std::array<unsigned char, ICON_BYTES> make_icon()
{
    std::array<unsigned char, ICON_BYTES> bits{};
    for (int y = 0; y < ICON_SIZE; y++)
        for (int x = 0; x < ICON_SIZE; x++) {
            bool on = x < 2 || y < 2 || x >= ICON_SIZE - 2 || y >= ICON_SIZE - 2 ||
                      x + y == ICON_SIZE - 1 || x + y == ICON_SIZE;
            if (on) bits[y * 6 + x / 8] |= static_cast<unsigned char>(1 << (x % 8));
        }
    return bits;
}

Display *display = nullptr;            /* the X connection; stays open after a close */
int screen = 0;                        /* default screen of the connection */
Visual *visual = nullptr;              /* root visual of that screen */
int depth = 0;                         /* root depth (10 on file devices) */
Window root_window = 0;                /* the window shown */
Pixmap base_window = 0;                /* backing pixmap with the finished drawing */
Window draw_window = 0;                /* where primitives draw (a frame or base_window) */
GC root_gc = nullptr;                  /* default context for clearing and copying */
Cursor cursors[NUM_CURSORS] = {};      /* cursors of types 0-8, made at opening */
int cursor = 0;                        /* the cursor type last set */
unsigned long fore_colr = 0;           /* foreground pixel of the window */
unsigned long back_colr = 0;           /* background pixel of the window */
int red_mask = 0, grn_mask = 0, blu_mask = 0;  /* colour masks of the visual */
int win_type = 0;                      /* Gws_type of the workstation; 0 none yet */
int root_width = DEF_WIDTH, root_height = DEF_HEIGHT;  /* X window size */
int win_width = DEF_WIDTH, win_height = DEF_HEIGHT;    /* drawing area, device units */
int win_x = 0, win_y = 0;              /* offset of the drawing area */
int fixed_size = 0;                    /* next window gets a fixed size */
int icon = 0;                          /* next window opens iconic */
int pix_mode = 0;                      /* handshake with a foreign window's owner */
FILE *err_file = nullptr;              /* error stream; null: the printer is silent */
int Xerror = 0;                        /* set by the X error handler */
int Xerror_print = 1;                  /* 0 while errors are only recorded */
int num_error = 0;                     /* X errors reported so far */
int open_graphics = 0;                 /* 1 while a workstation is open */
/* Recording as it stood before the opening: what a device, the frames or
 * the redraw variable switch off lasts until that workstation closes. */
int redraw_at_open = 1;
char geometry[GEOM_LEN + 1] = "";      /* geometry set by the program */
char prog_name[PROG_LEN + 1] = "D11_Udaza";   /* X resource name */
char win_title[TITLE_LEN + 1] = "D11_Udaza";  /* window title */
std::array<unsigned char, ICON_BYTES> zem_bits = make_icon();  /* icon bitmap */
Atom wm_protocols = None;              /* the window manager's protocol messages */
Atom wm_delete = None;                 /* its request to close the window */
int win_gone = 0;                      /* the own window was destroyed or closed */
Window lost_window = 0;                /* the own window another client destroyed */
int refresh = 0;                       /* hold-loop refresh interval, seconds */
void (*refresh_CB)() = nullptr;        /* hold-loop refresh function */

/* Cursor-font glyphs of cursor types 0-8. */
const unsigned int cursor_glyphs[NUM_CURSORS] = {
    XC_X_cursor, XC_left_ptr, XC_fleur, XC_exchange, XC_dot,
    XC_pencil, XC_tcross, XC_xterm, XC_watch,
};

/* The window's two pixels: white on black, or black on white when
 * inverse. */
void set_fore_back()
{
    bool inv = gget_inverse() != 0;
    back_colr = inv ? WhitePixel(display, screen) : BlackPixel(display, screen);
    fore_colr = inv ? BlackPixel(display, screen) : WhitePixel(display, screen);
}

void set_masks(const Visual *vis)
{
    if (!vis) return;
    red_mask = static_cast<int>(vis->red_mask);
    grn_mask = static_cast<int>(vis->green_mask);
    blu_mask = static_cast<int>(vis->blue_mask);
}

/* Fills a rectangle of a drawable with one pixel; the default context
 * then draws in the window's foreground again. */
void fill_pixel(Drawable d, unsigned long pixel, int x, int y, int w, int h)
{
    XSetForeground(display, root_gc, pixel);
    XFillRectangle(display, d, root_gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSetForeground(display, root_gc, fore_colr);
}

/* The same with the background of the colour table (entry 256). */
void fill_background(Drawable d, int x, int y, int w, int h)
{
    fill_pixel(d, static_cast<unsigned long>(gget_back_color()), x, y, w, h);
}

/* The window's size hints and geometry (steps 2-4 of the opening). */
void window_hints(XSizeHints *hints)
{
    std::memset(hints, 0, sizeof(*hints));
    hints->flags = PPosition | PSize;
    hints->x = 100;
    hints->y = 100;
    hints->width = win_width > 0 ? win_width : DEF_WIDTH;
    hints->height = win_height > 0 ? win_height : DEF_HEIGHT;

    const char *geom = RES_get("geometry");
    if (geometry[0]) geom = geometry;
    if (!geom || !geom[0]) geom = XGetDefault(display, prog_name, "geometry");
    if (geom && geom[0]) {
        int x = 0, y = 0;
        unsigned int w = 0, h = 0;
        int mask = XParseGeometry(geom, &x, &y, &w, &h);
        if ((mask & WidthValue) && (mask & HeightValue) && w > 0 && h > 0) {
            hints->width = static_cast<int>(w);
            hints->height = static_cast<int>(h);
            hints->flags |= USSize;
        }
        if ((mask & XValue) && (mask & YValue)) {
            if (mask & XNegative) x += DisplayWidth(display, screen) - hints->width;
            if (mask & YNegative) y += DisplayHeight(display, screen) - hints->height;
            hints->x = x;
            hints->y = y;
            hints->flags |= USPosition;
        }
    }
    if (fixed_size) {
        hints->min_width = hints->max_width = hints->width;
        hints->min_height = hints->max_height = hints->height;
        hints->flags |= PMinSize | PMaxSize;
    }
}

/* Opening of the own window; -1 with its message when it fails. */
int open_own_window()
{
    win_type = WIN;
    gset_cache(1);
    XSizeHints hints;
    window_hints(&hints);
    if (getenv("zeminverse")) gset_inverse(1);
    set_fore_back();

    Xerror_print = 0;
    Xerror = 0;
    XSetWindowAttributes attr;
    attr.background_pixel = back_colr;
    attr.border_pixel = fore_colr;
    attr.backing_store = Always;
    attr.colormap = DefaultColormap(display, screen);
    attr.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                      EnterWindowMask | LeaveWindowMask | ButtonMotionMask | ExposureMask |
                      StructureNotifyMask | FocusChangeMask;
    root_window = XCreateWindow(display, RootWindow(display, screen), hints.x, hints.y,
                                static_cast<unsigned>(hints.width), static_cast<unsigned>(hints.height),
                                5, depth, InputOutput, visual,
                                CWBackPixel | CWBorderPixel | CWBackingStore | CWColormap | CWEventMask,
                                &attr);
    XSync(display, False);
    if (Xerror || !root_window) {
        Xerror_print = 1;
        root_window = 0;
        MESS_print(M_warn, "gopen_ws: unable to open window\n");
        return -1;
    }
    Xerror_print = 1;

    /* The title keeps its blanks, so the title extras show the same. */
    fill_string(win_title, '_', ' ');
    XSetStandardProperties(display, root_window, win_title, win_title, None, nullptr, 0, &hints);

    XWMHints wm;
    std::memset(&wm, 0, sizeof(wm));
    wm.flags = InputHint | StateHint | IconPixmapHint;
    wm.input = True;
    const char *iconic = XGetDefault(display, prog_name, "iconic");
    int res_icon = 0;
    if (RES_getval("icon", &res_icon, CV_bool) && res_icon) icon = 1;
    wm.initial_state = ((iconic && !stricmp(iconic, "on")) || icon) ? IconicState : NormalState;
    wm.icon_pixmap = XCreatePixmapFromBitmapData(
        display, root_window, reinterpret_cast<char *>(zem_bits.data()), ICON_SIZE, ICON_SIZE,
        BlackPixel(display, screen), WhitePixel(display, screen), 1);
    XSetWMHints(display, root_window, &wm);

    root_gc = XCreateGC(display, root_window, 0, nullptr);
    /* Copies from pixmaps never need exposures: no NoExpose events. */
    XSetGraphicsExposures(display, root_gc, False);
    XClassHint class_hint;
    class_hint.res_name = prog_name;
    char class_name[] = "Zem";
    class_hint.res_class = class_name;
    XSetClassHint(display, root_window, &class_hint);
    /* The window manager's close asks first (a client message) rather
     * than cutting the connection. */
    wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (wm_delete != None) XSetWMProtocols(display, root_window, &wm_delete, 1);
    win_gone = 0;
    lost_window = 0;
    base_window = XCreatePixmap(display, root_window, static_cast<unsigned>(hints.width),
                                static_cast<unsigned>(hints.height), static_cast<unsigned>(depth));
    draw_window = base_window;

    XMapWindow(display, root_window);
    XSync(display, False);
    XEvent event;
    XWindowEvent(display, root_window, ExposureMask | StructureNotifyMask, &event);
    /* The map taken here marks the window mapped for the frame loop. */
    if (event.type == MapNotify) gprocess_x11_event(&event);

    ginit_xcolr();
    XWindowAttributes wattr;
    XGetWindowAttributes(display, root_window, &wattr);
    win_width = root_width = wattr.width;
    win_height = root_height = wattr.height;
    set_masks(wattr.visual);

    XClearWindow(display, root_window);
    fill_pixel(base_window, back_colr, 0, 0, root_width, root_height);

    for (int i = 0; i < NUM_CURSORS; i++) cursors[i] = XCreateFontCursor(display, cursor_glyphs[i]);
    XSync(display, False);
    return 0;
}

/* ---- A window or pixmap of another process ---- */

constexpr int WINDOW_IDS_LEN = G_WINDOW_IDS_LEN;
constexpr size_t ID_LINE_LEN = 255;    /* a line of a window-id file */
constexpr float OWNER_POLL = 0.2f;     /* seconds between looks at the owner's title */
constexpr int OWNER_POLLS = 100;       /* 20 s, then the wait gives up */

/* A loop-window message to the owner of the foreign window. */
void send_owner(int what)
{
    XEvent ev;
    std::memset(&ev, 0, sizeof(ev));
    ev.xclient.type = ClientMessage;
    ev.xclient.display = display;
    ev.xclient.window = root_window;
    ev.xclient.message_type = static_cast<Atom>(G_LOOP_MESSAGE);
    ev.xclient.format = 8;
    ev.xclient.data.b[0] = static_cast<char>(what);
    XSendEvent(display, root_window, True, 0, &ev);
}

/* Attaching a window or pixmap of another process (PIX); -1 with its
 * message when the window ids are missing or unusable. */
int open_foreign_window(int argc, char **argv)
{
    win_type = PIX;
    gset_cache(0);
    gset_redraw(0);
    const char *given = argc > 1 ? argv[1] : nullptr;
    if (!given) given = getenv("zemwindow");
    if (!given) given = getenv("WINDOW");
    if (!given) {
        MESS_print(M_warn, "gopen_ws: window parameters not specified\n");
        return -1;
    }
    /* An over-long text holds no ids this opening can keep. */
    if (!given[0] || std::strlen(given) > WINDOW_IDS_LEN) {
        MESS_print(M_warn, "gopen_ws: window id not specified\n");
        return -1;
    }
    char ids[WINDOW_IDS_LEN + 1];
    strntcpy(ids, given, WINDOW_IDS_LEN);
    win_width = DEF_WIDTH;
    win_height = DEF_HEIGHT;
    if (!std::isdigit(static_cast<unsigned char>(ids[0])) && ids[0] != '+' && !gread_window_id_file(given, ids))
        return -1;

    unsigned long win = 0, pix = 0, cmap = 0;
    int w = win_width, h = win_height, n = 0;
    if (ids[0] == '+') {
        n = sscanf(ids + 1, "%lu:%lu:%dx%d:%lu", &win, &pix, &w, &h, &cmap);
    } else if (ids[0] == '0' && (ids[1] == 'x' || ids[1] == 'X')) {
        n = sscanf(ids + 2, "%lx:%dx%d", &pix, &w, &h);
    } else {
        n = sscanf(ids, "%lu:%dx%d", &pix, &w, &h);
    }
    if (n < 1 || pix == 0 || (ids[0] == '+' && n < 2)) {
        MESS_print(M_warn, "gopen_ws: window id not specified\n");
        return -1;
    }
    if (w > 0 && h > 0) {
        win_width = w;
        win_height = h;
    }
    root_width = win_width;
    root_height = win_height;
    base_window = draw_window = pix;
    root_window = win ? win : pix;
    if (ids[0] == '+' && n == 5) gset_user_cmap(cmap);

    /* A pixmap has no name and takes no messages: only a window given in
     * the '+' form is asked (an X error otherwise). */
    char *name = nullptr;
    if (win && XFetchName(display, root_window, &name) && name) {
        char *cut = std::strstr(name, " [");
        if (cut) *cut = '\0';
        strntcpy(win_title, name, TITLE_LEN);
        XFree(name);
    }
    root_gc = XCreateGC(display, root_window, 0, nullptr);
    XSetGraphicsExposures(display, root_gc, False);
    set_fore_back();
    XSetForeground(display, root_gc, fore_colr);
    set_masks(visual);

    if (pix_mode == 2 && win) {
        send_owner(G_MSG_NEW_FRAME);
        XSync(display, False);
        /* The owner shows '+' after its title while it makes the frame. */
        char extra[TITLE_EXTRA_LEN + 1];
        int polls = 0;
        for (; polls < OWNER_POLLS; polls++) {
            gget_win_title_extra(extra);
            if (extra[0] != '+') break;
            ZEM_sleep(OWNER_POLL);
        }
        if (polls == OWNER_POLLS) MESS_print(M_warn, "gopen_ws: no answer from the window's owner\n");
    }

    ginit_xcolr();
    const char *geom = RES_get("geometry");
    if (geometry[0]) geom = geometry;
    if (geom && geom[0]) {
        if (geom[0] == 'P' || geom[0] == 'p') {
            gpanel_geometry(geom, 0);
        } else {
            int gw = 0, gh = 0, gx = 0, gy = 0;
            int m = sscanf(geom, "%dx%d+%d+%d", &gw, &gh, &gx, &gy);
            if (m >= 2 && gw > 0 && gh > 0) {
                win_width = std::min(gw, root_width);
                win_height = std::min(gh, root_height);
            }
            if (m == 4) {
                win_x = gx;
                win_y = gy;
            }
        }
    }
    return 0;
}

} // namespace

bool gread_window_id_file(const char *given, char *word)
{
    char name[FILE_NAME_LEN];
    if ((given[0] == 'w' || given[0] == 'W') && std::isdigit(static_cast<unsigned char>(given[1])))
        snprintf(name, sizeof(name), "zividev.%d", atoi(given + 1));
    else if (given[0] == 'w' || given[0] == 'W')
        snprintf(name, sizeof(name), "zividev.win");
    else
        snprintf(name, sizeof(name), "%s", given);
    char path[FILE_NAME_LEN];
    FILE_add_path(RES_get("file_path"), name, path);
    FilePtr f(FILE_open(path, "r"));
    if (!f) {
        MESS_print(M_warn, "gopen_ws: unable to open window id file\n");
        return false;
    }
    TextSource t;
    text_open(t, f.get(), path, "gopen_ws", ID_LINE_LEN);
    std::string_view ids;
    const int got = text_word(t, &ids);
    if (got < 0) return false;
    if (got == 0 || ids.size() > static_cast<size_t>(WINDOW_IDS_LEN)) {
        MESS_print(M_warn, "gopen_ws: window id not specified\n");
        return false;
    }
    ids.copy(word, ids.size());
    word[ids.size()] = '\0';
    return true;
}

/* ---- X error handlers ---- */

int Xerror_handler(Display *dpy, XErrorEvent *error)
{
    Xerror = 1;
    if (!Xerror_print) return 0;
    /* A request that reached the own window after another client had
     * destroyed it (sent before its DestroyNotify was taken): the window
     * is gone, and nothing more is asked of it. */
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && win_type == WIN &&
        error->resourceid != 0 && (error->resourceid == root_window || error->resourceid == lost_window)) {
        lost_window = static_cast<Window>(error->resourceid);
        root_window = 0;
        win_gone = 1;
        return 0;
    }
    char text[80] = "";
    char request[60] = "";
    char key[16];
    XGetErrorText(dpy, error->error_code, text, sizeof(text));
    snprintf(key, sizeof(key), "%d", error->request_code);
    XGetErrorDatabaseText(dpy, "XRequest", key, "", request, sizeof(request));
    MESS_print(M_warn, "X11 error: %s in %s\n", text, request);
    /* No X request may be made inside Xlib's handlers (and none reaches a
     * dead connection): the frames' pixmaps are left to the server. */
    if (++num_error >= MAX_X_ERRORS) {
        MESS_print(M_error, "X11 error: too many errors\n");
        exit(4);
    }
    return 0;
}

int XerrorIO_handler(Display *)
{
    MESS_print(M_error, "Fatal X11 Error\n");
    exit(4);
    return 0;
}

/* ---- Kernel opening and closing ---- */

namespace {

/* Ends an error stream that gopen_gks opened. */
void end_err_file()
{
    if (err_file && err_file != stderr && err_file != stdout) FILE_out_close(err_file);
    err_file = nullptr;
}

} // namespace

Gint gopen_gks(const Gchar *err_f, Gint)
{
    if (!err_f) {
        err_file = stderr;
        return 0;
    }
    /* the error stream is an output as any other: never written through
     * another user's link or pipe, kept whole at the close */
    FILE *file = FILE_out_open(err_f, "w");
    if (!file) return 1;
    end_err_file();
    err_file = file;
    return 0;
}

Gint gclose_gks()
{
    /* The printer keeps reporting after a close: the stream falls back to
     * standard error. */
    end_err_file();
    err_file = stderr;
    return 0;
}

Gint gemergency_close_gks() { return 0; }

int ginit_plot(int type)
{
    if (type == -1) return -1;
    greset_text();
    greset_line();
    greset_marker();
    greset_fill();
    ginit_loop();
    ginit_tran(type);
    ginit_text(type);
    ginit_line(type);
    ginit_marker(type);
    ginit_fill(type);
    if (type == 0) {
        Xerror = 0;
        Xerror_print = 1;
        if (gtype_is_PIX()) gset_rw_colors(0);
    }
    if (type == 0 || type == 1) ginit_event(type);
    if ((type == 0 || type == 1) && display) {
        XGCValues values;
        values.line_width = 0;
        values.line_style = LineSolid;
        values.join_style = JoinBevel;
        const unsigned long mask = GCLineWidth | GCLineStyle | GCJoinStyle;
        GC gcs[] = {gget_line_gc(), gget_marker_gc(), gget_text_gc(), gget_fill_gc()};
        for (GC gc : gcs)
            if (gc) XChangeGC(display, gc, mask, &values);
        XSync(display, False);
    }
    return 0;
}

/* The window part of the opening: the X connection (kept for the life of
 * the process), then the own or the foreign window; -1 with its message. */
static int open_x_ws(int ws_type, int argc, char **argv)
{
    XSetErrorHandler(Xerror_handler);
    XSetIOErrorHandler(XerrorIO_handler);
    const char *name = (argc > 0 && argv[0][0]) ? argv[0] : nullptr;
    if (!display) display = XOpenDisplay(name);
    if (!display) {
        MESS_print(M_warn, "gopen_ws: unable to connect to display\n");
        return -1;
    }
    screen = DefaultScreen(display);
    depth = DefaultDepth(display, screen);
    visual = DefaultVisual(display, screen);
    gset_def_cmap(DefaultColormap(display, screen));
    return ws_type == PIX ? open_foreign_window(argc, argv) : open_own_window();
}

Gint gopen_ws(Gint, Gconn_id conn_id, Gint ws_type)
{
    redraw_at_open = gget_redraw();
    int argc = 0;
    char **argv = nullptr;
    parse_string(conn_id, ',', &argc, &argv);
    const char *print = getenv("zemprint");
    if (ws_type == PS && print && !stricmp(print, "hpgl")) ws_type = HPGL;

    /* The file devices open with their own modules.  They and the foreign
     * window switch recording and events off; a failed opening leaves both
     * as they were. */
    int recording = gget_redraw(), events = gget_cache();
    int kind = 0;   /* device kind of the transforms and attributes: 0 a window */
    switch (ws_type) {
    case WIN: case PIX: break;
    case PS: kind = 2; break;
    case HPGL: kind = 3; break;
    case META: kind = 4; break;
    default:
        MESS_print(M_warn, "gopen_ws: workstation type %d is not available\n", ws_type);
        free_parsed_array(argc, argv);
        return -1;
    }
    int r;
    if (kind) {
        depth = 10;
        r = ws_type == PS ? gps_open_ws(argc, argv)
            : ws_type == HPGL ? ghpgl_open_ws(argc, argv) : gmeta_open_ws(argc, argv);
    } else {
        r = open_x_ws(ws_type, argc, argv);
    }
    free_parsed_array(argc, argv);
    if (r < 0) {
        gset_redraw(recording);
        gset_cache(events);
        return -1;
    }

    open_graphics = 1;
    ginit_objs();
    ginit_plot(kind);
    gsetup_fonts();
    ginit_background();
    /* "clear": the owner's pixmap starts from the background (the frame
     * functions serve the own window only) */
    if (ws_type == PIX && pix_mode == 1) fill_background(base_window, 0, 0, root_width, root_height);
    gsync();
    gcheck_event();
    gset_cursor(8);
    return 0;
}

/* ---- Closing and clearing ---- */

Gint gactivate_ws(Gint) { return 0; }
Gint gdeactivate_ws(Gint) { return 0; }

Gint gclose_ws(Gint)
{
    if (!open_graphics) return -1;
    if (gtype_is_WIN() && display) {
        gdelete_all_frames();
        greset_zoom();
        if (root_window) {
            XUnmapWindow(display, root_window);
            XDestroyWindow(display, root_window);
        }
        if (base_window) XFreePixmap(display, base_window);
        root_window = base_window = draw_window = 0;
    }
    if (gtype_is_WIN_PIX() && display) {
        /* kind -1 frees each module's graphics context */
        ginit_line(-1);
        ginit_marker(-1);
        ginit_fill(-1);
        ginit_text(-1);
        gdel_fill_pat();
        if (root_gc) XFreeGC(display, root_gc);
        root_gc = nullptr;
        if (gtype_is_WIN() && gget_user_cmap()) {
            XFreeColormap(display, gget_user_cmap());
            gset_user_cmap(0);
        }
        XSync(display, False);
    }
    if (gtype_is_PIX() && display && pix_mode == 9 && root_window != base_window) {
        send_owner(G_MSG_END_HOLD);
        XSync(display, False);
    }
    win_width = win_height = 0;
    if (gtype_is_WIN()) gclear_objs();
    /* a file output that could not be written whole fails the close */
    int written = 0;
    if (gtype_is_PS()) written = gps_close_file();
    if (gtype_is_HPGL()) written = ghpgl_close_file();
    if (gtype_is_META()) written = gmeta_close_file();
    if (gtype_is_PIX()) root_window = base_window = draw_window = 0;
    open_graphics = 0;
    gset_redraw(redraw_at_open);
    return written < 0 ? -1 : 0;
}

Gint gclear_ws(Gint, Gclear_flag)
{
    if (!gtype_is_WIN() || !display || !base_window) return 0;
    fill_background(base_window, 0, 0, root_width, root_height);
    gclear_objs();
    return 0;
}

int gclear_region(const Glim *lim)
{
    if (!lim) return 0;
    if (gtype_is_META()) {
        gmeta_printf("CLR_REG %f %f %f %f\n", lim->x_min, lim->y_min, lim->x_max, lim->y_max);
        return 0;
    }
    gnew_obj(25, 1, sizeof(Glim), lim);
    if (gtype_is_PS()) {
        gps_printf("%%%%CLR\nnp\n");
        gps_move(lim->x_min, lim->y_min);
        gps_line(lim->x_min, lim->y_max);
        gps_line(lim->x_max, lim->y_max);
        gps_line(lim->x_max, lim->y_min);
        gps_line(lim->x_min, lim->y_min);
        gps_printf("cp\n");
        gps_set_fill_color(-1);
        gps_printf("fill\n");
    }
    if (gtype_is_WIN_PIX() && display && draw_window) {
        float x0 = xW_p(lim->x_min), x1 = xW_p(lim->x_max);
        float y0 = yW_p(lim->y_max), y1 = yW_p(lim->y_min);
        int ix = static_cast<int>(x0 + 0.5f), iy = static_cast<int>(y0 + 0.5f);
        int w = static_cast<int>(x1 - x0 + 0.5f), h = static_cast<int>(y1 - y0 + 0.5f);
        if (w > 0 && h > 0) fill_background(draw_window, ix, iy, w, h);
    }
    return 0;
}

Gint gmessage(Gint, const char *message)
{
    if (!message) return 0;
    gnew_obj(5, 1, static_cast<int>(std::strlen(message)) + 1, message);
    gmeta_printf("ME %s\n", message);
    if (gtype_is_PS()) gps_printf("%%%%Message: %s\n", message);
    return 0;
}

/* Segments mark groups of display-list records; a metafile has none and
 * takes only the call's record. */
static bool seg_on_meta(const char *key, Gint seg_name)
{
    if (!gtype_is_META()) return false;
    gmeta_printf("%s %d\n", key, seg_name);
    return true;
}

Gint gcreate_seg(Gint seg_name)
{
    if (seg_on_meta("SEG_CR", seg_name)) return -1;
    gnew_obj(81, seg_name, 0, nullptr);
    return 0;
}

Gint gclose_seg(Gint seg_name)
{
    if (seg_on_meta("SEG_CL", seg_name)) return -1;
    gnew_obj(82, seg_name, 0, nullptr);
    return 0;
}

Gint gdel_seg(Gint seg_name)
{
    if (seg_on_meta("SEG_DE", seg_name)) return -1;
    gdel_seg_objs(seg_name);
    return 0;
}

/* ---- Sizes ---- */

int gget_win_depth() { return depth; }

int gset_win_size(int width, int height)
{
    win_width = width;
    win_height = height;
    ginit_tran(10);
    return 0;
}

int gget_root_size(int *width, int *height)
{
    *width = root_width;
    *height = root_height;
    return 0;
}

int gget_win_size(int *width, int *height)
{
    *width = win_width;
    *height = win_height;
    return 0;
}

int gget_win_offset(int *x, int *y)
{
    *x = win_x;
    *y = win_y;
    return 0;
}

int gset_xsize(int x, int y)
{
    win_width = x;
    win_height = y;
    if (display && root_window && x > 0 && y > 0) {
        XResizeWindow(display, root_window, static_cast<unsigned>(x), static_cast<unsigned>(y));
        XSync(display, False);
    }
    return 0;
}

int gset_xoff(int x, int y)
{
    win_x = x;
    win_y = y;
    return 0;
}

int gget_window_width() { return win_width; }
int gget_window_height() { return win_height; }

/* Replaces the backing pixmap by one of w x h holding the old one's top-left
 * cw x ch. */
static void renew_pixmap(int w, int h, int cw, int ch)
{
    Pixmap pix = XCreatePixmap(display, root_window, static_cast<unsigned>(w),
                               static_cast<unsigned>(h), static_cast<unsigned>(depth));
    fill_background(pix, 0, 0, w, h);
    if (base_window && cw > 0 && ch > 0)
        XCopyArea(display, base_window, pix, root_gc, 0, 0, static_cast<unsigned>(cw),
                  static_cast<unsigned>(ch), 0, 0);
    if (base_window) XFreePixmap(display, base_window);
    base_window = draw_window = pix;
}

int gresize_window(int width, int height)
{
    if (!display || !root_window) return 0;
    if (width > 0 && height > 0) {
        XClearWindow(display, root_window);
        win_width = root_width = width;
        win_height = root_height = height;
        XResizeWindow(display, root_window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        renew_pixmap(width, height, width, height);
    } else {
        XWindowAttributes wattr;
        XGetWindowAttributes(display, root_window, &wattr);
        if (wattr.width == win_width && wattr.height == win_height) return 0;
        XClearWindow(display, root_window);
        if (width == -1) renew_pixmap(wattr.width, wattr.height, win_width, win_height);
        win_width = root_width = wattr.width;
        win_height = root_height = wattr.height;
    }
    greset_zoom();
    gdelete_all_frames();
    return 1;
}

/* ---- Names and titles ---- */

int gset_prog_name(const char *str)
{
    if (str) strntcpy(prog_name, str, PROG_LEN);
    return 0;
}

char *gget_prog_name() { return prog_name; }

int gset_win_title(const char *str)
{
    if (str) strntcpy(win_title, str, TITLE_LEN);
    if (!display || !root_window) return -1;
    XStoreName(display, root_window, win_title);
    XSetIconName(display, root_window, win_title);
    XSync(display, False);
    return 0;
}

char *gget_win_title() { return win_title; }

int gset_win_title_extra(const char *str)
{
    if (!display || !root_window) return -1;
    char name[TITLE_EXTRA_LEN + 1];
    if (!str || !str[0])
        snprintf(name, sizeof(name), "%s", win_title);
    else
        snprintf(name, sizeof(name), "%s %s", win_title, str);
    XStoreName(display, root_window, name);
    XSync(display, False);
    return 0;
}

int gget_win_title_extra(char *str)
{
    str[0] = '\0';
    if (!display || !root_window) return -1;
    char *name = nullptr;
    if (!XFetchName(display, root_window, &name) || !name) return -1;
    size_t tlen = std::strlen(win_title);
    if (std::strlen(name) > tlen + 1) strntcpy(str, name + tlen + 1, TITLE_EXTRA_LEN);
    XFree(name);
    return 0;
}

/* ---- Workstation type ---- */

int gset_win_type(int val)
{
    win_type = val;
    return 0;
}

int gget_win_type() { return win_type; }
int gtype_is_WIN() { return win_type == WIN; }
int gtype_is_PIX() { return win_type == PIX; }
int gtype_is_WIN_PIX() { return win_type == WIN || win_type == PIX; }
int gtype_is_PS() { return win_type == PS; }
int gtype_is_HPGL() { return win_type == HPGL; }
int gtype_is_META() { return win_type == META; }
int gget_ws_id() { return 1; }

int gset_pix_mode(int mode)
{
    pix_mode = mode;
    return 0;
}

int gchk_graphics() { return open_graphics; }

int gcheck_open(const char *func)
{
    if (open_graphics) return 1;
    gerr_printf(func, "GKS not opened\n");
    return 0;
}

/* ---- Settings for the next opening ---- */

int gset_geometry(const char *geom)
{
    if (geom) strntcpy(geometry, geom, GEOM_LEN);
    return 1;
}

int gset_iconic(int iconic)
{
    icon = iconic;
    return 1;
}

int gset_fixed_size()
{
    fixed_size = 1;
    return 1;
}

int gset_icon_bitmap(const unsigned char *bits)
{
    if (bits) std::memcpy(zem_bits.data(), bits, ICON_BYTES);
    return 0;
}

/* ---- Drawing surface and X objects ---- */

int gupdate_window()
{
    if (!display || !root_window || !base_window) return -1;
    XCopyArea(display, base_window, root_window, root_gc, 0, 0, static_cast<unsigned>(root_width),
              static_cast<unsigned>(root_height), 0, 0);
    gsync();
    return 0;
}

/* Copies a rectangle of the drawing (world coordinates of the current
 * transform) to the window: a partial redraw leaves what else the window
 * shows, such as the lines of a finished rubber band. */
int gupdate_region(const Glim *lim)
{
    if (!lim || !display || !root_window || !base_window) return -1;
    int x0 = static_cast<int>(std::floor(std::min(xW_p(lim->x_min), xW_p(lim->x_max))));
    int x1 = static_cast<int>(std::ceil(std::max(xW_p(lim->x_min), xW_p(lim->x_max))));
    int y0 = static_cast<int>(std::floor(std::min(yW_p(lim->y_min), yW_p(lim->y_max))));
    int y1 = static_cast<int>(std::ceil(std::max(yW_p(lim->y_min), yW_p(lim->y_max))));
    x0 = std::clamp(x0, 0, root_width);
    x1 = std::clamp(x1, 0, root_width);
    y0 = std::clamp(y0, 0, root_height);
    y1 = std::clamp(y1, 0, root_height);
    if (x1 <= x0 || y1 <= y0) return 0;
    XCopyArea(display, base_window, root_window, root_gc, x0, y0, static_cast<unsigned>(x1 - x0),
              static_cast<unsigned>(y1 - y0), x0, y0);
    gsync();
    return 0;
}

int gsync()
{
    if (gtype_is_WIN_PIX() && display) XSync(display, False);
    return 0;
}

int gbell(int len)
{
    if (gtype_is_WIN_PIX() && display) {
        XBell(display, len ? len : 50);
        XSync(display, False);
    }
    return 0;
}

Display *gget_display() { return display; }
int gget_screen() { return screen; }
Window gget_root_window() { return root_window; }
Window gget_base_window() { return base_window; }

int gset_base_window(Pixmap win)
{
    base_window = win;
    return 0;
}

int gset_draw_window(Window win)
{
    draw_window = win ? win : base_window;
    return 0;
}

Window gget_draw_window() { return draw_window; }
int gget_red_mask() { return red_mask; }
int gget_grn_mask() { return grn_mask; }
int gget_blu_mask() { return blu_mask; }
GC gget_root_gc() { return root_gc; }
Visual *gget_visual() { return visual; }

int gwindow_closed(const XEvent *event)
{
    if (!event || !gtype_is_WIN() || !display || !root_window) return 0;
    if (event->type == DestroyNotify && event->xdestroywindow.window == root_window) {
        /* no request may reach the destroyed window: every use of it
         * tests root_window */
        lost_window = root_window;
        root_window = 0;
    } else if (!(event->type == ClientMessage && event->xclient.window == root_window && wm_delete != None &&
                 event->xclient.message_type == wm_protocols && event->xclient.format == 32 &&
                 static_cast<Atom>(event->xclient.data.l[0]) == wm_delete)) {
        return 0;
    }
    win_gone = 1;
    return 1;
}

/* ---- Cursors ---- */

int gset_cursor_type(int type)
{
    int old = cursor;
    if (type >= 0 && type < NUM_CURSORS && display && root_window && cursors[type])
        XDefineCursor(display, root_window, cursors[type]);
    cursor = type;
    return old;
}

int gset_cursor(int type)
{
    if (!gtype_is_WIN_PIX()) return 0;
    int old = gset_cursor_type(type);
    gsync();
    return old;
}

int gget_cursor_type() { return cursor; }

/* ---- Errors and callbacks ---- */

int gerr_printf(const char *func, const char *mess, ...)
{
    if (!err_file) return 0;
    char text[80];
    va_list args;
    va_start(args, mess);
    vsnprintf(text, sizeof(text), mess, args);
    va_end(args);
    MESS_print(M_warn, "%s: ", func);
    MESS_print(M_warn, "%s\n", text);
    return 0;
}

int gset_refresh_callback(int val, void (*func)())
{
    refresh = val;
    refresh_CB = func;
    return 0;
}

int gpanel_geometry(const char *geom, int file)
{
    float nx = 1, ny = 1, ix = 0, iy = 0;
    if (!geom || (geom[0] != 'P' && geom[0] != 'p')) return -1;
    sscanf(geom + 1, "%fx%f+%f+%f", &nx, &ny, &ix, &iy);
    /* A panel of no size, or a fraction that is no number, leaves no
     * drawing area: the page or window stays whole. */
    if (!(nx > 0) || !(ny > 0) || !std::isfinite(nx) || !std::isfinite(ny) || !std::isfinite(ix) ||
        !std::isfinite(iy)) {
        MESS_print(M_warn, "gopen_ws: invalid panel geometry: %s\n", shown_word(geom).c_str());
        return -1;
    }
    float sizex, sizey, offx, offy;
    if (nx > 1) {
        nx = std::min(std::floor(nx), 8.0f);
        ny = std::clamp(std::floor(ny), 1.0f, 8.0f);
        sizex = 1 / nx;
        sizey = 1 / ny;
        offx = ix / nx;
        offy = file ? 1 - (1 + iy) / ny : iy / ny;
    } else if (file) {
        sizex = nx;
        sizey = ny;
        offx = ix;
        offy = iy;
    } else {
        /* On a window a fraction and its offset, counted from the top
         * left, are kept inside the window. */
        sizex = std::min(nx, 1.0f);
        sizey = std::min(ny, 1.0f);
        offx = std::clamp(ix, 0.0f, 1 - sizex);
        offy = std::clamp(iy, 0.0f, 1 - sizey);
    }
    win_x = gdevice_int(offx * static_cast<float>(win_width));
    win_y = gdevice_int(offy * static_cast<float>(win_height));
    win_width = gdevice_int(static_cast<float>(win_width) * sizex);
    win_height = gdevice_int(static_cast<float>(win_height) * sizey);
    return 0;
}

/* ---- The hold loop ---- */

namespace {

constexpr float IDLE_SHORT = 0.1f;     /* polling sleep for the first rounds */
constexpr float IDLE_LONG = 0.5f;      /* and after IDLE_ROUNDS rounds without input */
constexpr int IDLE_ROUNDS = 50;

} // namespace

Gint ghold(Gint)
{
    if (!gtype_is_WIN()) return 0;
    gcheck_event();
    gsync();
    if (gget_looping()) ZEM_init_time();
    gset_input_mode(1);
    time_t due = time(nullptr) + refresh;
    int idle = 0;
    while (gget_input_mode() && open_graphics && !win_gone) {
        int frames = gget_num_images();
        if (frames >= 2 && gget_looping()) {
            gset_cursor(3);
            gloop_sleep();
            if (gis_mapped()) gdisplay_frame(ginc_frame(0));
            ZEM_init_time();
            gcheck_event();
            idle = 0;
        } else if (refresh > 0) {
            gset_cursor(frames >= 2 ? 4 : 6);
            ZEM_sleep(idle < IDLE_ROUNDS ? IDLE_SHORT : IDLE_LONG);
            if (idle < IDLE_ROUNDS) idle++;
            if (gcheck_event() > 0) idle = 0;
        } else {
            gset_cursor(frames >= 2 ? 4 : 6);
            gwait_event();
        }
        if (win_gone) break;
        if (refresh > 0 && refresh_CB && time(nullptr) > due) {
            refresh_CB();
            due += refresh;
        }
    }
    gset_input_mode(0);
    if (win_gone) {
        MESS_print(M_warn, "ghold: the window was closed\n");
        return -1;
    }
    gbell(50);
    gset_cursor(0);
    gsync();
    return 0;
}
