/* gks_tool.cpp - the high-level graphics layer between the plot modules
 * and the kernel: opening (device, title, colour table, draw switches),
 * reset, hold and end of a plot; the panel that places the plot box; the
 * appliers of the attribute bundle Gattribs; simple shapes and formatted
 * text.  State: whether the layer is open, the device types, the largest
 * view, the panel and the default font name. */
#include "vezere.h"
#include "zem.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int FONT_NAME_LEN = 19;
constexpr int DEVICE_ANSWER = 10;      /* device prompt: one word of 9 characters */
constexpr int PROMPT_LINE = 80;        /* a device text */

int ws_open = 0;                       /* 1 while kernel and workstation are open */
int wk_type = 0;                       /* workstation type in use */
int wk_itype = 0;                      /* type given at opening (0: asked), restored at the end */
float xvp = 1, yvp = 1;                /* largest view in NDC */
// The panel settings outlive a plot. GPH_panel and GPH_get_view_size multiply them by xvp and yvp,
// so a panel of size 0.5 at offset 0.5 covers the upper half of the axis.
float sizex = 1, sizey = 1;            /* panel size, fractions of the largest view */
float offx = 0, offy = 0;              /* panel offset */
char font_name[FONT_NAME_LEN + 1] = "";  /* default stroke font */

// MISSING marks an attribute the caller left out. The appliers below then leave the kernel's
// present setting alone.
bool is_set(float v) { return v != MISSING; }
bool is_set(int v) { return v != MISSING; }

/* The five corners of a closed rectangle. */
void rect_points(Gpt *pts, float x1, float y1, float x2, float y2)
{
    pts[0] = {x1, y1};
    pts[1] = {x2, y1};
    pts[2] = {x2, y2};
    pts[3] = {x1, y2};
    pts[4] = {x1, y1};
}

constexpr int CIRCLE_POINTS = 37;      /* every 10 degrees, closed */

// The last index, 36, gives 360 degrees and so returns to the start point; the outline needs no
// separate closing step.
void circle_points(Gpt *pts, float x, float y, float rad)
{
    for (int i = 0; i < CIRCLE_POINTS; i++) {
        double a = 10.0 * i * M_PI / 180.0;
        pts[i] = {x + rad * static_cast<float>(std::cos(a)), y + rad * static_cast<float>(std::sin(a))};
    }
}

} // namespace

/* ---- Opening and closing ---- */

int GPH_set_win_title()
{
    char prog[KEY_LEN + 1];
    const char *name = RES_get("name");
    RES_get_progname(prog);
    // The program name keeps a leading '+' of the resource; only the window title below drops it.
    gset_prog_name(name && name[0] ? name : prog);
    const char *title = RES_get("title");
    if (!title || !title[0]) {
        // The '+' is skipped only when no title is given. A name of just "+" becomes empty here,
        // and the title falls back to the program name.
        if (name && name[0] == '+') name++;
        title = name && name[0] ? name : prog;
    }
    gset_win_title(title);
    return 0;
}

// Opens kernel and workstation once. A further call while they are open skips both openings and
// only activates the workstation again. A failed opening ends the program, so callers get no error
// code back.
int GPH_begin(Gint *ws_id, Gconn_id conn_id, Gint *ws_type)
{
    FILE_delete("vezere.err");
    *ws_id = 1;
    // Saved before the prompt can replace it, so that GPH_end puts 0 back into FL_device and the
    // type is asked for again at the next opening.
    wk_itype = *ws_type;
    if (*ws_type == 0) {
        char answer[DEVICE_ANSWER];
        ZEM_prompts("Display (D) or Postscript (P): ", answer, DEVICE_ANSWER);
        *ws_type = RES_set_device(answer);
        FLAG_set(FL_device, *ws_type);
    }
    wk_type = *ws_type;
    if (!ws_open) {
        if (gopen_gks(nullptr, 10000) != 0) {
            MESS_print(M_error, "GPH_begin: Error opening Kernel System\n");
            gemergency_close_gks();
            ZEM_exit(4);
        }
        if (gopen_ws(1, conn_id, *ws_type) != 0) {
            MESS_print(M_error, "GPH_begin: Error opening workstation\n");
            ZEM_exit(4);
        }
    }
    ws_open = 1;
    gactivate_ws(*ws_id);
    return 0;
}

// Settles the device type first, then loads the colour table, opens the workstation and resets it.
// The table must be read before GPH_reset, which copies its entries to the workstation. GPH_begin
// may replace a type of 0 by the answer to its prompt, and GPH_reset gets the replaced value.
int GPH_setup(Gint *ws_id, Gint *ws_type, float asp_ratio, Glim *offset)
{
    const char *conn = nullptr;
    RES_getval("device", &conn, CV_device);
    int device = FLAG_get(FL_device);
    *ws_type = device >= 1 ? device : (FLAG_batch() ? WIN : 0);
    GPH_set_win_title();
    CLR_read_table(nullptr);
    int unused = 0;
    RES_getval("draw", &unused, CV_draw);
    char conn_id[G_CONN_LEN] = "";
    if (conn) strntcpy(conn_id, conn, G_CONN_LEN - 1);
    GPH_begin(ws_id, conn ? conn_id : nullptr, ws_type);
    GPH_reset(ws_id, ws_type, asp_ratio, offset);
    return 0;
}

// Clears the workstation and rebuilds all that depends on its size. On entry offset holds the
// margins, on return the fitted plot box, as GPH_panel leaves it.
int GPH_reset(Gint *ws_id, Gint *ws_type, float asp_ratio, Glim *offset)
{
    gclear_ws(*ws_id, GALWAYS);
    // Must come before GPH_panel, which scales the margins by xvp and yvp.
    ginq_maxview(*ws_type, &xvp, &yvp);
    Glim view = {0, xvp, 0, yvp};
    // Transform 1 gets the same window and viewport, so its world coordinates equal NDC over the
    // whole drawing area.
    gset_ws_win(*ws_id, &view);
    gset_vp(1, &view);
    gset_win(1, &view);
    GPH_panel(ws_id, ws_type, asp_ratio, offset);
    for (int i = 0; i < CLR_get_num(); i++) {
        Gcolr_rep rep;
        CLR_get_rgb(i, &rep.red, &rep.green, &rep.blue);
        gset_colr_rep(*ws_id, i, &rep);
    }
    // Null selects the name kept by GPH_set_def_font, so a default font set earlier takes effect
    // at each reset.
    GPH_text_font(nullptr);
    return 0;
}

// Places the plot box inside the panel. The offset is overwritten with the fitted box, so a caller
// must fill in the margins again before another call. With a full panel, xvp 1, yvp 0.75 and
// margins of 0.1, the box is 0.1 to 0.9 by 0.075 to 0.675; an aspect of 1 then narrows x to 0.2 to
// 0.8.
int GPH_panel(Gint *, Gint *, float asp_ratio, Glim *offset)
{
    // Margins are fractions of the panel, not of the view: with size 0.5, offset 0.5, xvp 1 and
    // margins of 0.1, x runs from 0.55 to 0.95.
    Glim box = {xvp * (offx + offset->x_min * sizex), xvp * (offx + sizex - offset->x_max * sizex),
                yvp * (offy + offset->y_min * sizey), yvp * (offy + sizey - offset->y_max * sizey)};
    /* Margins that leave no box would make empty or NaN transforms. */
    if (!(box.x_max > box.x_min) || !(box.y_max > box.y_min) || !std::isfinite(box.x_max - box.x_min) ||
        !std::isfinite(box.y_max - box.y_min)) {
        // Leaving here keeps transforms 2 and 3, the attributes and the caller's offset as they
        // were.
        MESS_print(M_warn, "GPH_panel: margins leave no room for the plot\n");
        return -1;
    }
    /* An aspect that is no positive number takes the panel's own. */
    Gaspect asp = {sizex * xvp, sizey * yvp};
    // The ratio is width over height, so 2 asks for a box twice as wide as high. NaN fails the
    // first test.
    if (asp_ratio > 0 && std::isfinite(asp_ratio)) asp = {asp_ratio, 1};
    Glim fitted;
    gset_aspect(&box, &fitted, asp, {2, 2});
    // Window and viewport start out equal, so both transforms work in NDC until GPH_win gives them
    // world limits.
    for (int tran : {2, 3}) {
        gset_vp(tran, &fitted);
        gset_win(tran, &fitted);
    }
    GPH_line_attr(nullptr);
    GPH_fill_attr(nullptr);
    GPH_mark_attr(nullptr, 1);
    GPH_text_attr(nullptr, 1);
    *offset = fitted;
    return 0;
}

// Brings the window up to date first, and waits in ghold only when the type in use is WIN; other
// types return 0 at once.
int GPH_hold(Gint ws_id)
{
    gupdate_window();
    return wk_type == WIN ? ghold(ws_id) : 0;
}

// Undoes GPH_begin in reverse order: workstation first, kernel last. Clearing ws_open lets the
// next GPH_begin open both again.
int GPH_end(Gint ws_id)
{
    gdeactivate_ws(ws_id);
    gclose_ws(ws_id);
    gclose_gks();
    ws_open = 0;
    FLAG_set(FL_device, wk_itype);
    return 0;
}

// Asks only when the type is still 0. An answer that does not begin with P or p, an empty one
// included, selects WIN.
int GPH_device_prompt(int *ws_type)
{
    if (*ws_type != 0) return 0;
    char word[DEVICE_ANSWER] = "";
    ZEM_prompts("Display (D) or Postscript (P): ", word, DEVICE_ANSWER);
    *ws_type = (word[0] == 'P' || word[0] == 'p') ? PS : WIN;
    return 0;
}

// Splits "device, connection" at the first comma. The text "abc, out.x" gives device "abc" and
// connection "out.x". The caller's conn_id must have room for G_CONN_LEN characters; it is left
// empty when there is no comma.
int gdevice_setup(const char *str, char *conn_id)
{
    char device[PROMPT_LINE] = "";
    conn_id[0] = '\0';
    if (!str) return RES_set_device(nullptr);
    // Without a comma n is the whole length, so str[n] is the terminator and the connection part
    // is skipped.
    size_t n = std::strcspn(str, ",");
    strntcpy(device, str, static_cast<int>(std::min(n, sizeof(device) - 1)));
    if (str[n] == ',') {
        const char *rest = str + n + 1;
        rest += std::strspn(rest, " \t");
        // The connection ends at the first white space, so a further comma stays part of it.
        size_t m = std::strcspn(rest, " \t\r\n");
        strntcpy(conn_id, rest, static_cast<int>(std::min(m, static_cast<size_t>(G_CONN_LEN - 1))));
    }
    return RES_set_device(device);
}

/* ---- Views and transforms ---- */

int ginq_maxview(Gint ws_type, Gfloat *x, Gfloat *y)
{
    Gint err = 0;
    Gdsp_size dsp;
    // The size comes from the current window less one unit each way, whatever ws_type is.
    ginq_disp_space_size(ws_type, &err, &dsp);
    *x = *y = 1;
    if (err) return err;
    float w = dsp.coord_size.x, h = dsp.coord_size.y;
    // A window one unit wide or high reports a zero size; both limits then stay 1 and no division
    // by zero follows.
    if (!(w > 0) || !(h > 0)) return 0;
    // The longer side becomes 1 and the other its fraction: an 800 by 600 window reports 799 by
    // 599, so y is about 0.75.
    if (w > h) *y = h / w;
    else *x = w / h;
    return 0;
}

// Finds the largest rectangle of shape asp.x to asp.y that fits in vin. The extents of vin and
// both parts of asp must not be zero, since they are divisors; GPH_panel rejects an empty box
// before calling.
int gset_aspect(const Glim *vin, Glim *vout, Gaspect asp, Gcenter center)
{
    float dx = vin->x_max - vin->x_min, dy = vin->y_max - vin->y_min;
    float w = dx, h = dy;
    // True when the height is the tighter limit. For a box 4 by 2 and a square aspect, 1/2 exceeds
    // 1/4, so the height stays 2 and the width shrinks to 2.
    if (asp.y / dy > asp.x / dx) w = asp.x * dy / asp.y;
    else h = asp.y * dx / asp.x;
    auto place = [](int how, float lo, float hi, float size) {
        // Centred: half of the spare room goes before the box, so size 2 between 1 and 5 starts at
        // 2.
        if (how == 2) return lo + (hi - lo - size) / 2;
        if (how == 3) return hi - size;
        return 0.0f;
    };
    vout->x_min = place(center.x, vin->x_min, vin->x_max, w);
    vout->x_max = vout->x_min + w;
    vout->y_min = place(center.y, vin->y_min, vin->y_max, h);
    vout->y_max = vout->y_min + h;
    return 0;
}

// Only stores the values; the transforms change at the next GPH_panel or GPH_reset.
int GPH_set_view_size(float sx, float sy, float ox, float oy)
{
    sizex = sx;
    sizey = sy;
    offx = ox;
    offy = oy;
    return 0;
}

// Gives the whole panel in NDC, before margins and aspect are applied. It relies on the xvp and
// yvp found by the last GPH_reset.
int GPH_get_view_size(Glim *limit)
{
    *limit = {offx * xvp, (offx + sizex) * xvp, offy * yvp, (offy + sizey) * yvp};
    return 0;
}

float GPH_get_vert_win_size() { return yvp; }
int GPH_trans(int trans) { return gsel_norm_tran(trans); }
int GPH_view(int tran, const Glim *view) { return gset_vp(tran, view); }
int GPH_win(int tran, const Glim *win) { return gset_win(tran, win); }

int GPH_get_view(int tran, Glim *view)
{
    Gint err = 0;
    Gtran t;
    ginq_norm_tran(tran, &err, &t);
    *view = t.vp;
    return err;
}

int GPH_get_win(int tran, Glim *win)
{
    Gint err = 0;
    Gtran t;
    ginq_norm_tran(tran, &err, &t);
    *win = t.win;
    return err;
}

int GPH_print_view(const Glim *view)
{
    MESS_print(M_print, "%5.2f %5.2f %5.2f %5.2f\n", static_cast<double>(view->x_min),
               static_cast<double>(view->x_max), static_cast<double>(view->y_min),
               static_cast<double>(view->y_max));
    return 0;
}

/* ---- Attributes ---- */

int GPH_line_attr(const Gattribs *attrib)
{
    // Null restores the plain line type and width but leaves the colour as it is.
    if (!attrib) {
        gset_linetype(1);
        gset_linewidth(0);
        return 0;
    }
    // Any negative colour means "leave unchanged", whereas style and width are tested against
    // MISSING.
    if (attrib->color >= 0) gset_line_colr_ind(attrib->color);
    if (is_set(attrib->style)) gset_linetype(attrib->style);
    if (is_set(attrib->width)) gset_linewidth(attrib->width);
    return 0;
}

int GPH_fill_attr(const Gattribs *attrib)
{
    if (!attrib) {
        gset_fill_int_style(GSOLID);
        return 0;
    }
    if (attrib->color >= 0) gset_fill_colr_ind(attrib->color);
    // Pattern 0 means solid and a missing pattern keeps the present fill style; other values
    // select that pattern.
    if (attrib->fill_pat == 0) {
        gset_fill_int_style(GSOLID);
    } else if (is_set(attrib->fill_pat)) {
        gset_fill_int_style(GPAT);
        gset_fill_style_ind(attrib->fill_pat);
    }
    return 0;
}

int GPH_mark_attr(const Gattribs *attrib, float scale)
{
    if (!attrib) {
        gset_marker_width(0);
        return 0;
    }
    if (attrib->color >= 0) gset_marker_colr_ind(attrib->color);
    if (is_set(attrib->style)) gset_marker_type(attrib->style);
    // Height is a multiple of scale. Without a height the scale itself becomes the marker size,
    // unless it is zero or negative.
    if (is_set(attrib->height)) gset_marker_size(attrib->height * scale);
    else if (scale > 0) gset_marker_size(scale);
    if (is_set(attrib->width)) gset_marker_width(attrib->width);
    return 0;
}

int GPH_text_attr(const Gattribs *attrib, float scale)
{
    // Null returns -1 after restoring width and expansion; GPH_panel ignores that result.
    if (!attrib) {
        gset_text_width(0);
        gset_expan(1);
        return -1;
    }
    if (attrib->color >= 0) gset_text_colr_ind(attrib->color);
    // The height is set on each call with a bundle: 1.5 at scale 0.02 gives 0.03, and a missing
    // height gives 0.02.
    gset_char_ht(is_set(attrib->height) ? attrib->height * scale : scale);
    if (is_set(attrib->width)) gset_text_width(attrib->width);
    if (is_set(attrib->expan)) gset_expan(attrib->expan);
    if (is_set(attrib->font)) {
        Gfontprec fp = {attrib->font, GSTROKE_PREC};
        gset_fontprec(&fp);
    }
    gset_space(0.25f);   /* the gap between characters; the pitch stays proportional */
    return 0;
}

// Acts on workstation 1, the number GPH_begin hands out.
int GPH_set_color(int ind, float red, float grn, float blu)
{
    Gcolr_rep rep = {red, grn, blu};
    return gset_colr_rep(1, ind, &rep);
}

int GPH_text_font(const char *str)
{
    Gfontprec fp = {gget_font_index(str ? str : font_name), GSTROKE_PREC};
    return gset_fontprec(&fp);
}

// Takes effect only when GPH_text_font is next called with null. Names are cut to FONT_NAME_LEN
// characters.
int GPH_set_def_font(const char *str)
{
    strntcpy(font_name, str ? str : "", FONT_NAME_LEN);
    return 0;
}

int GPH_text_align(int x, int y)
{
    Gtext_align align = {static_cast<Gtext_hor>(x), static_cast<Gtext_ver>(y)};
    return gset_text_align(&align);
}

int GPH_get_text_align(int *x, int *y)
{
    Gint err = 0;
    Gtext_align align;
    ginq_text_align(&err, &align);
    *x = align.hor;
    *y = align.ver;
    return err;
}

// Turns the character up vector clockwise by rot degrees: 0 gives (0, 1), upright text, and 90
// gives (1, 0), text that reads downwards.
int GPH_text_rotate(float rot)
{
    double r = rot * M_PI / 180.0;
    Gpt up = {static_cast<float>(std::sin(r)), static_cast<float>(std::cos(r))};
    return gset_char_up_vec(&up);
}

/* ---- Shapes and text ---- */

int GPH_line(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2)
{
    Gpt pts[2] = {{x1, y1}, {x2, y2}};
    return gpolyline(2, pts);
}

int GPH_mark(Gfloat x1, Gfloat y1)
{
    Gpt pt = {x1, y1};
    return gpolymarker(1, &pt);
}

int GPH_border(const Glim *limit)
{
    return GPH_rect(limit->x_min, limit->y_min, limit->x_max, limit->y_max);
}

int GPH_rect(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2)
{
    Gpt pts[5];
    rect_points(pts, x1, y1, x2, y2);
    return gpolyline(5, pts);
}

int GPH_frect(Gfloat x1, Gfloat y1, Gfloat x2, Gfloat y2)
{
    Gpt pts[5];
    rect_points(pts, x1, y1, x2, y2);
    return gfill_area(5, pts);
}

// The radius counts in world units on both axes, so a transform with unequal scales draws an
// ellipse.
int GPH_circle(float x, float y, float rad)
{
    Gpt pts[CIRCLE_POINTS];
    circle_points(pts, x, y, rad);
    return gpolyline(CIRCLE_POINTS, pts);
}

int GPH_fcircle(float x, float y, float rad)
{
    Gpt pts[CIRCLE_POINTS];
    circle_points(pts, x, y, rad);
    return gfill_area(CIRCLE_POINTS, pts);
}

int GPH_pprint(const Gpt *pt, const char *str) { return gtext(pt, str); }

int GPH_pprintf(const Gpt *pt, const char *format, ...)
{
    // Formatted text is cut to 59 characters.
    char text[60];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return gtext(pt, text);
}

int GPH_printf(Gfloat x1, Gfloat y1, const char *format, ...)
{
    // Holds more than GPH_pprintf does: text is cut at 99 characters.
    char text[100];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Gpt pt = {x1, y1};
    return gtext(&pt, text);
}
