/* gks_evnt.cpp - window events: X events of the own window become the
 * named events of the one plot callback; the kernel's own keys and
 * buttons (end of hold, frames, looping, zoom, metafile), rubber bands
 * drawn in XOR while a button is dragged, repaint after exposure, window
 * resizes, and the loop-window client messages.  State: the callback, the
 * input mode of the hold, the rubber band and the expose and map flags. */
#include "gks_xlib.h"   /* first: Xlib, through its loader */
#include "vezere.h"
#include "zem.h"
#include "zemimg.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int NOT_SET = -9999;
constexpr int KEY_TEXT = 80;           /* key text buffer: 79 characters */
/* Event name: the key text and every modifier suffix. */
constexpr int NAME_LEN = KEY_TEXT + sizeof("-Alt-Shft-Cntrl");
constexpr int BAND_POINTS = 5;

Gmouse_callback mouse_CB = nullptr;    /* the plot's event callback */
int input_mode = 0;                    /* 0 not holding, 1 holding, 2 after a key, 3 ended */
int user_event = 0;                    /* last event was a key press or button release */
int mapped = 0;                        /* window mapped */
int Expose_cnt = 0;                    /* 1 after the first expose of a run */
int rubber_band = 0;                   /* 0 none, 1 line, 2 box, 3 segments */
int rubber_band_con = 0;               /* segments: 1 keeps x, 2 keeps y */
int rubber_band_num = 0;               /* anchor points given */
XPoint rubber_band_lim[2] = {{NOT_SET, NOT_SET}, {NOT_SET, NOT_SET}};  /* pixel limits */
XPoint pts[BAND_POINTS] = {};          /* band points in window pixels */
bool band_drawn = false;               /* the band is on the window (XOR) */
int pt_ind = 0;                        /* 1 once a button was pressed or released */

/* World coordinates of a window pixel, through the pixel zoom. */
float world_x(int px) { return xp_W(xZ_p(static_cast<float>(px))); }
float world_y(int py) { return yp_W(yZ_p(static_cast<float>(py))); }

void append_modifiers(char *name, unsigned int state)
{
    if (state & Mod1Mask) std::strcat(name, "-Alt");
    if (state & ShiftMask) std::strcat(name, "-Shft");
    if (state & ControlMask) std::strcat(name, "-Cntrl");
}

/* Calls the plot callback under the pointer cursor. */
void call_back(int type, char *name, float x, float y)
{
    if (!mouse_CB) return;
    int old = gset_cursor(1);
    mouse_CB(type, name, x, y);
    gset_cursor(old);
}

/* Shorter delay while looping, else the next frame (Alt-], button 3). */
void frame_faster()
{
    if (gget_looping()) {
        float delay = gget_loop_delay();
        ginc_loop_delay(delay <= 0.11f ? -0.05f : -0.1f);
    } else if (gget_num_images() > 0) {
        gdisplay_frame(ginc_frame(1));
    }
}

/* Longer delay while looping, else the previous frame (Alt-[, button 1). */
void frame_slower()
{
    if (gget_looping()) {
        float delay = gget_loop_delay();
        ginc_loop_delay(delay < 0.09f ? 0.05f : 0.1f);
    } else if (gget_num_images() > 0) {
        gdisplay_frame(ginc_frame(-1));
    }
}

/* Draws the current band on the window with the line context. */
void draw_band()
{
    Window win = gget_root_window();
    switch (rubber_band) {
    case 1: gxline(win, &pts[0], &pts[1]); break;
    case 2: gxrect(win, &pts[0], &pts[1]); break;
    case 3:
        gxline(win, &pts[0], &pts[1]);
        if (rubber_band_num > 2) gxline(win, &pts[0], &pts[2]);
        break;
    default: break;
    }
    band_drawn = true;
}

/* Moves the band's moving point to a pixel, the limits applied. */
void move_band(int x, int y)
{
    if (rubber_band_lim[0].x != NOT_SET) {
        /* Pixel rows grow downwards, so each limit pair is ordered here. */
        x = std::clamp<int>(x, std::min(rubber_band_lim[0].x, rubber_band_lim[1].x),
                            std::max(rubber_band_lim[0].x, rubber_band_lim[1].x));
        y = std::clamp<int>(y, std::min(rubber_band_lim[0].y, rubber_band_lim[1].y),
                            std::max(rubber_band_lim[0].y, rubber_band_lim[1].y));
    }
    auto sx = static_cast<short>(x), sy = static_cast<short>(y);
    if (rubber_band == 3) {
        if (rubber_band_con != 1) pts[0].x = sx;
        if (rubber_band_con != 2) pts[0].y = sy;
    } else {
        pts[1].x = sx;
        pts[1].y = sy;
    }
}

void erase_band()
{
    if (band_drawn) draw_band();
    band_drawn = false;
}

void resized(const XEvent *)
{
    if (!gresize_window(-1, -1)) return;
    ginit_plot(1);
    int w = 0, h = 0;
    gget_win_size(&w, &h);
    char name[] = "size";
    call_back(EV_key, name, static_cast<float>(w), static_cast<float>(h));
}

/* A loop-window message: a new frame for the drawing process, or the end
 * of the hold.  Messages of another type or format are not ours. */
void client_message(const XClientMessageEvent *ev)
{
    if (ev->message_type != static_cast<Atom>(G_LOOP_MESSAGE) || ev->format != 8) return;
    if (ev->data.b[0] == G_MSG_END_HOLD) {
        input_mode = 3;
    } else if (ev->data.b[0] == G_MSG_NEW_FRAME) {
        gset_win_title_extra("+");
        int n = gget_num_images();
        if (n >= 1) {
            if (gcreate_frame(-1) == n) {
                gcopy_frame(n, n - 1);
                gswitch_frame(n, n - 1);
                gclear_frame(n);
            }
            gsync();
        } else {
            gcreate_frame(0);
            gset_looping(1);
            gswitch_frame(0, -3);
        }
    }
    gset_win_title_extra("");
}

void key_press(XKeyEvent *ev)
{
    user_event = 1;
    if (input_mode != 1 && input_mode != 2) return;
    input_mode = 2;
    char name[NAME_LEN] = "";
    KeySym key = NoSymbol;
    int len = XLookupString(ev, name, KEY_TEXT - 1, &key, nullptr);
    name[std::clamp(len, 0, KEY_TEXT - 1)] = '\0';
    bool pass = true;
    if (key == XK_Return) {
        std::strcpy(name, "Ret");
        input_mode = 3;
    } else if (ev->state & Mod1Mask) {
        switch (key) {
        case XK_q: input_mode = 3; break;
        case XK_d: gdelete_frame(-2); break;
        case XK_z: gzoom(-2, ev->x, ev->y, -2, 0); break;
        case XK_u:
            if (gget_zoom() > 1) {
                gunzoom();
                pass = false;
            }
            break;
        case XK_m: {
            int old = gset_cursor(8);
            gobj_print_meta();
            gset_cursor(old);
            break;
        }
        case XK_g: gdump_window_key('g'); break;
        case XK_x: gdump_window_key('x'); break;
        case XK_l: gtoggle_loop(-1); break;
        case XK_bracketright: frame_faster(); break;
        case XK_bracketleft: frame_slower(); break;
        default: break;
        }
    }
    Window root, child;
    int rx = 0, ry = 0, wx = ev->x, wy = ev->y;
    unsigned int mask = 0;
    if (!XQueryPointer(gget_display(), gget_root_window(), &root, &child, &rx, &ry, &wx, &wy, &mask)) {
        wx = ev->x;
        wy = ev->y;
    }
    append_modifiers(name, ev->state);
    if (pass) call_back(EV_key, name, world_x(wx), world_y(wy));
}

void button_name(char *name, const XButtonEvent *ev, char action)
{
    snprintf(name, NAME_LEN, "B%u-%c", ev->button, action);
    append_modifiers(name, ev->state);
}

void button_press(XButtonEvent *ev)
{
    if (!(ev->state & Mod1Mask)) {
        switch (ev->button) {
        case 1: frame_slower(); break;
        case 2: gtoggle_loop(-1); break;
        case 3: frame_faster(); break;
        default: break;    /* other buttons (wheels) have no frame action */
        }
    }
    /* event positions come as 16-bit values over the wire */
    pts[0].x = static_cast<short>(ev->x);
    pts[0].y = static_cast<short>(ev->y);
    pts[1].x = pts[1].y = NOT_SET;
    band_drawn = false;
    pt_ind = 1;
    char name[NAME_LEN];
    button_name(name, ev, 'P');
    call_back(EV_button, name, world_x(ev->x), world_y(ev->y));
}

void motion(XEvent *ev)
{
    Display *dpy = gget_display();
    while (XCheckTypedEvent(dpy, MotionNotify, ev)) {}
    if (!rubber_band || pt_ind <= 0) return;
    if (gget_line_gc_func() == GXcopy) gset_line_gc_func(GXxor);
    erase_band();
    move_band(ev->xmotion.x, ev->xmotion.y);
    draw_band();
    gsync();
}

void button_release(XButtonEvent *ev)
{
    user_event = 1;
    pt_ind = 1;
    char name[NAME_LEN];
    button_name(name, ev, 'R');
    float x = world_x(ev->x), y = world_y(ev->y);
    if (rubber_band) {
        if (gget_line_gc_func() == GXcopy) gset_line_gc_func(GXxor);
        erase_band();
        gset_line_gc_func(GXcopy);
        move_band(ev->x, ev->y);
        draw_band();
        if (rubber_band == 3) {
            x = world_x(pts[0].x);
            y = world_y(pts[0].y);
        }
        rubber_band = 0;
        band_drawn = false;
        rubber_band_lim[0].x = NOT_SET;
        gsync();
    }
    call_back(EV_button, name, x, y);
}

bool window_events_ok()
{
    return gtype_is_WIN() && gget_cache() && gget_display();
}

/* The events that may be served inside a drawing. */
Bool drawing_safe(Display *, XEvent *ev, XPointer)
{
    return ev->type == Expose || ev->type == MapNotify || ev->type == UnmapNotify;
}

} // namespace

int gset_mouse_callback(Gmouse_callback func)
{
    mouse_CB = func;
    return 1;
}

int ginit_event(int type)
{
    rubber_band = 0;
    rubber_band_con = 0;
    rubber_band_num = 0;
    rubber_band_lim[0].x = NOT_SET;
    band_drawn = false;
    if (type == 0) input_mode = 0;
    return 1;
}

int gis_mapped() { return mapped; }

int gset_input_mode(int val)
{
    input_mode = val == 1 ? 1 : 0;
    return 0;
}

int gget_input_mode() { return input_mode != 3; }

int gset_rubber_band(int val)
{
    rubber_band = val;
    return 1;
}

int gset_rubber_band_points(const Gpt *array_pt, int num_pt, int constraint)
{
    if (!array_pt || num_pt < 0) return 1;
    num_pt = std::min(num_pt, BAND_POINTS);
    gconv_pixels(num_pt, array_pt, pts, nullptr);
    rubber_band_num = num_pt;
    rubber_band_con = constraint;
    return 1;
}

int gset_rubber_band_limits(const Gpt *array_pt)
{
    if (!array_pt) return 1;
    gconv_pixels(2, array_pt, rubber_band_lim, nullptr);
    return 1;
}

int gprocess_x11_event(XEvent *event)
{
    if (!event || !window_events_ok()) return 0;
    user_event = 0;
    if (event->type != Expose && event->type != ConfigureNotify) Expose_cnt = 0;
    /* The window destroyed or closed through the window manager: the
     * hold ends, as nothing more will come from that window. */
    if (gwindow_closed(event)) {
        input_mode = 3;
        return 0;
    }
    switch (event->type) {
    case Expose:
        if (!Expose_cnt) {
            Expose_cnt = 1;
            gupdate_window();
        }
        break;
    case UnmapNotify: mapped = 0; break;
    case MapNotify: mapped = 1; break;
    case ConfigureNotify:
        if (event->xconfigure.window == gget_root_window()) resized(event);
        break;
    case ClientMessage: client_message(&event->xclient); break;
    case KeyPress: key_press(&event->xkey); break;
    case ButtonPress: button_press(&event->xbutton); break;
    case MotionNotify: motion(event); break;
    case ButtonRelease: button_release(&event->xbutton); break;
    default: break;
    }
    return 0;
}

int gcheck_event()
{
    if (!window_events_ok()) return 0;
    Display *dpy = gget_display();
    int count = 0;
    XEvent event;
    /* A callback may end the workstation; the loop stops with it. */
    while (window_events_ok() && XPending(dpy)) {
        XNextEvent(dpy, &event);
        gprocess_x11_event(&event);
        count += user_event;
    }
    return count;
}

int gcheck_draw_event()
{
    if (!window_events_ok()) return 0;
    Display *dpy = gget_display();
    XEvent event;
    while (window_events_ok() && XCheckIfEvent(dpy, &event, drawing_safe, nullptr))
        gprocess_x11_event(&event);
    return 0;
}

int gwait_event()
{
    if (!window_events_ok()) return 0;
    XEvent event;
    XNextEvent(gget_display(), &event);
    gprocess_x11_event(&event);
    int count = user_event;
    return count + gcheck_event();
}

int gprint_event()
{
    Display *dpy = gget_display();
    if (!dpy) return 0;
    XEvent event;
    for (;;) XNextEvent(dpy, &event);
}
