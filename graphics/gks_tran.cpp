/* gks_tran.cpp - normalization transforms and coordinate conversion.
 * Holds the six world windows and NDC viewports, the workstation window
 * (NDC) and viewport (device units), fits the one onto the other keeping
 * the aspect ratio, converts between world, NDC, window pixels and
 * file-device units, and clips every device to the current viewport.
 * Record Gcoords; state: the transforms and the cached scales. */
#include "gks_xlib.h"   /* first: Xlib, through its loader */
#include "vezere.h"
#include "zem.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int NUM_TRANS = 6;           /* normalization transforms 0-5 */

/* A rectangle with its extents (negative when given reversed). */
struct Gcoords { float x_min, y_min, x_max, y_max, x_ext, y_ext; };
/* A pair of scale factors. */
struct Gtransform { float x, y; };

constexpr Gcoords UNIT = {0, 0, 1, 1, 1, 1};

Gcoords wn[NUM_TRANS] = {UNIT, UNIT, UNIT, UNIT, UNIT, UNIT};  /* world windows */
Gcoords vp[NUM_TRANS] = {UNIT, UNIT, UNIT, UNIT, UNIT, UNIT};  /* NDC viewports */
int cur_trans = 0;                     /* the current transform */
Gcoords cur_wn = UNIT;                 /* copy of its window */
Gcoords cur_vp = UNIT;                 /* copy of its viewport */
Gcoords wkwn = UNIT;                   /* workstation window, NDC */
Gcoords wkvp = {0, 0, 639, 511, 639, 511};  /* workstation viewport, device units */
Gcoords plt = {0, 0, 511, 511, 511, 511};   /* device rectangle the window maps onto */
Gtransform wn_vp = {1, 1};             /* world to NDC scale, current transform */
Gtransform wkwn_plt = {511, 511};      /* NDC to device scale */

Gcoords to_coords(const Glim *lim)
{
    return {lim->x_min, lim->y_min, lim->x_max, lim->y_max, lim->x_max - lim->x_min,
            lim->y_max - lim->y_min};
}

/* A rectangle the scales can divide by: finite, with extents not zero. */
bool usable(const Glim *lim)
{
    if (!lim) return false;
    float v[4] = {lim->x_min, lim->x_max, lim->y_min, lim->y_max};
    for (float f : v)
        if (!std::isfinite(f)) return false;
    float xe = lim->x_max - lim->x_min, ye = lim->y_max - lim->y_min;
    return xe != 0 && ye != 0 && std::isfinite(xe) && std::isfinite(ye);
}

bool valid_tran(int t) { return t >= 0 && t < NUM_TRANS; }

/* Clamps a converted coordinate; a non-finite one goes to the edge of its
 * sign (NaN to the positive edge) so no integer conversion sees it. */
float clamp(float v, float lim)
{
    if (std::isnan(v)) return lim;
    if (v > lim) return lim;
    if (v < -lim) return -lim;
    return v;
}

void scale_wn_vp()
{
    wn_vp.x = cur_vp.x_ext / cur_wn.x_ext;
    wn_vp.y = cur_vp.y_ext / cur_wn.y_ext;
}

/* Fits the workstation window onto the viewport, keeping equal scales; the
 * mapped area starts at the viewport's minimum corner. */
void fit()
{
    int ox = 0, oy = 0;
    gget_win_offset(&ox, &oy);
    if (wkvp.x_ext / wkwn.x_ext > wkvp.y_ext / wkwn.y_ext) {
        plt.x_ext = wkwn.x_ext * wkvp.y_ext / wkwn.y_ext;
        plt.y_ext = wkvp.y_ext;
        plt.x_max = plt.x_ext + wkvp.x_min;
        plt.y_max = wkvp.y_max;
    } else {
        plt.x_ext = wkvp.x_ext;
        plt.y_ext = wkwn.y_ext * wkvp.x_ext / wkwn.x_ext;
        plt.x_max = wkvp.x_max;
        plt.y_max = plt.y_ext + wkvp.y_min;
    }
    plt.x_min = static_cast<float>(ox) + wkvp.x_min;
    plt.y_min = static_cast<float>(oy) + wkvp.y_min;
    wkwn_plt.x = plt.x_ext / wkwn.x_ext;
    wkwn_plt.y = plt.y_ext / wkwn.y_ext;
    scale_wn_vp();
}

void compute_clip(XRectangle *rect)
{
    int x = static_cast<int>(0.5f + xNDC_p(cur_vp.x_min));
    int w = static_cast<int>(xNDC_p(cur_vp.x_max) - static_cast<float>(x) + 1.5f);
    int y = static_cast<int>(0.5f + yNDC_p(cur_vp.y_max));
    int h = static_cast<int>(yNDC_p(cur_vp.y_min) - static_cast<float>(y) + 1.5f);
    rect->x = static_cast<short>(x);
    rect->y = static_cast<short>(y);
    rect->width = static_cast<unsigned short>(w > 0 ? w : 0);
    rect->height = static_cast<unsigned short>(h > 0 ? h : 0);
}

/* The clip of the file devices: the viewport in device units, widened by
 * a tenth of a unit so that lines on its edge stay whole. */
void set_file_clip()
{
    float x0 = xNDC_ps(cur_vp.x_min), x1 = xNDC_ps(cur_vp.x_max);
    float y0 = yNDC_ps(cur_vp.y_min), y1 = yNDC_ps(cur_vp.y_max);
    if (gtype_is_PS()) {
        gps_printf("initclip\nnp\n");
        gps_move_abs(x0 - 0.1f, y0 - 0.1f);
        gps_line_abs(x0 - 0.1f, y1 + 0.1f);
        gps_line_abs(x1 + 0.1f, y1 + 0.1f);
        gps_line_abs(x1 + 0.1f, y0 - 0.1f);
        gps_printf("cp\nclip\n");
    } else if (gtype_is_HPGL()) {
        ghpgl_printf("IW %.0f,%.0f,%.0f,%.0f;\n", x0 - 0.1f, y0 - 0.1f, x1 + 0.1f, y1 + 0.1f);
    } else if (gtype_is_META() && gmeta_get_type() == 1) {
        gcgm_control(3, 5, 8, 0);
        gcgm_ps_point(x0, y0);
        gcgm_ps_point(x1, y1);
    }
}

/* Clips the current device to the current viewport. */
void set_clip()
{
    Display *dpy = gget_display();
    if (gtype_is_WIN_PIX() && dpy) {
        XRectangle clip_rect;
        compute_clip(&clip_rect);
        GC gcs[] = {gget_line_gc(), gget_marker_gc(), gget_fill_gc(), gget_text_gc()};
        for (GC gc : gcs)
            if (gc) XSetClipRectangles(dpy, gc, 0, 0, &clip_rect, 1, Unsorted);
    }
    set_file_clip();
}

/* The text metafile record of a transform setting. */
void meta_rect(const char *key, int num, const Glim *lim)
{
    gmeta_printf("%s %d %f %f %f %f\n", key, num, lim->x_min, lim->y_min, lim->x_max, lim->y_max);
}

} // namespace

int gdevice_int(double v)
{
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -static_cast<double>(G_DEVICE_CLAMP), static_cast<double>(G_DEVICE_CLAMP)));
}

int ginit_tran(int type)
{
    int w = 0, h = 0;
    gget_win_size(&w, &h);
    /* A drawing area of one unit or less would give a zero extent. */
    if (w < 2) w = 2;
    if (h < 2) h = 2;
    if (type != 10) wkwn = UNIT;
    wkvp = {0, 0, static_cast<float>(w - 1), static_cast<float>(h - 1), static_cast<float>(w - 1),
            static_cast<float>(h - 1)};
    if (type != 10) {
        for (int i = 0; i < NUM_TRANS; i++) wn[i] = vp[i] = UNIT;
        cur_trans = 0;
        cur_wn = wn[0];
        cur_vp = vp[0];
    }
    fit();
    /* the window's contexts take their clip from their own initialisers */
    if (type >= 2 && type <= 4) set_file_clip();
    return 0;
}

Gint gset_ws_win(Gint ws_id, const Glim *ws_win_lim)
{
    if (!usable(ws_win_lim)) {
        gerr_printf("gset_ws_win", "invalid workstation window\n");
        return -1;
    }
    meta_rect("WS_WIN", ws_id, ws_win_lim);
    gnew_obj(11, ws_id, sizeof(Glim), ws_win_lim);
    wkwn = to_coords(ws_win_lim);
    fit();
    set_clip();
    return 0;
}

Gint gset_ws_vp(Gint ws_id, const Glim *ws_vp_lim)
{
    if (!usable(ws_vp_lim)) {
        gerr_printf("gset_ws_vp", "invalid workstation viewport\n");
        return -1;
    }
    meta_rect("WS_VP", ws_id, ws_vp_lim);
    gnew_obj(10, ws_id, sizeof(Glim), ws_vp_lim);
    wkvp = to_coords(ws_vp_lim);
    fit();
    set_clip();
    return 0;
}

Gint gset_win(Gint tran_num, const Glim *win_lim)
{
    if (!valid_tran(tran_num)) {
        gerr_printf("gset_win", "invalid transformation number: %d\n", tran_num);
        return -1;
    }
    if (!usable(win_lim)) {
        gerr_printf("gset_win", "invalid window\n");
        return -1;
    }
    meta_rect("WIN", tran_num, win_lim);
    gnew_obj(17, tran_num, sizeof(Glim), win_lim);
    wn[tran_num] = to_coords(win_lim);
    if (tran_num == cur_trans) {
        cur_wn = wn[tran_num];
        scale_wn_vp();
    }
    return 0;
}

Gint gset_vp(Gint tran_num, const Glim *vp_lim)
{
    if (!valid_tran(tran_num)) {
        gerr_printf("gset_vp", "invalid transformation number: %d\n", tran_num);
        return -1;
    }
    if (!usable(vp_lim)) {
        gerr_printf("gset_vp", "invalid viewport\n");
        return -1;
    }
    meta_rect("VP", tran_num, vp_lim);
    gnew_obj(16, tran_num, sizeof(Glim), vp_lim);
    vp[tran_num] = to_coords(vp_lim);
    if (tran_num == cur_trans) {
        cur_vp = vp[tran_num];
        scale_wn_vp();
        set_clip();
    }
    return 0;
}

Gint gsel_norm_tran(Gint tran_num)
{
    if (!valid_tran(tran_num)) {
        gerr_printf("gsel_norm_tran", "invalid transformation number: %d\n", tran_num);
        return -1;
    }
    if (tran_num == cur_trans) return 0;
    gmeta_printf("TR %d\n", tran_num);
    gnew_obj(15, tran_num, 0, nullptr);
    cur_trans = tran_num;
    cur_wn = wn[tran_num];
    cur_vp = vp[tran_num];
    scale_wn_vp();
    set_clip();
    return 0;
}

Gint gpts_in_win(Gint num_pt, const Gpt *array_pt)
{
    if (num_pt < 1 || !array_pt) return 0;
    float xmin = array_pt[0].x, xmax = xmin, ymin = array_pt[0].y, ymax = ymin;
    for (int i = 1; i < num_pt; i++) {
        xmin = std::fmin(xmin, array_pt[i].x);
        xmax = std::fmax(xmax, array_pt[i].x);
        ymin = std::fmin(ymin, array_pt[i].y);
        ymax = std::fmax(ymax, array_pt[i].y);
    }
    if (xmax < cur_wn.x_min || xmin > cur_wn.x_max || ymax < cur_wn.y_min || ymin > cur_wn.y_max)
        return 0;
    return 1;
}

Gint ginq_norm_tran(Gint norm_tran, Gint *err_ind, Gtran *tran)
{
    if (!valid_tran(norm_tran)) return -1;
    const Gcoords &w = wn[norm_tran], &v = vp[norm_tran];
    tran->win = {w.x_min, w.x_max, w.y_min, w.y_max};
    tran->vp = {v.x_min, v.x_max, v.y_min, v.y_max};
    *err_ind = 0;
    return 0;
}

Gint ginq_cur_norm_tran_num(Gint *err_ind, Gint *norm_tran)
{
    *norm_tran = cur_trans;
    *err_ind = 0;
    return 0;
}

Gint ginq_disp_space_size(Gint, Gint *err_ind, Gdsp_size *dsp_size)
{
    int w = 0, h = 0;
    gget_win_size(&w, &h);
    dsp_size->coord_units = GOTHER_UNIT;
    dsp_size->coord_size = {static_cast<float>(w - 1), static_cast<float>(h - 1)};
    dsp_size->ras_size = {w, h};
    *err_ind = 0;
    return 0;
}

int gget_xviewport(XRectangle *rect)
{
    compute_clip(rect);
    return 0;
}

int gget_gviewport(Grectangle *rect)
{
    if (gtype_is_WIN_PIX()) {
        XRectangle r;
        compute_clip(&r);
        *rect = {r.x, r.y, r.width, r.height};
    } else if (gtype_is_PS() || gtype_is_HPGL()) {
        float x0 = xNDC_ps(cur_vp.x_min), x1 = xNDC_ps(cur_vp.x_max);
        float y0 = yNDC_ps(cur_vp.y_min), y1 = yNDC_ps(cur_vp.y_max);
        rect->x = static_cast<int>(x0);
        rect->width = static_cast<int>(x1 - static_cast<float>(rect->x) + 1.5f);
        rect->y = static_cast<int>(y0);
        rect->height = static_cast<int>(y1 - static_cast<float>(rect->y) + 1.5f);
    }
    return 0;
}

int greset_gc(GC gc)
{
    Display *dpy = gget_display();
    if (!dpy || !gc) return 0;
    XRectangle clip;
    compute_clip(&clip);
    XSetClipRectangles(dpy, gc, 0, 0, &clip, 1, Unsorted);
    XSetForeground(dpy, gc, WhitePixel(dpy, gget_screen()));
    XSetBackground(dpy, gc, BlackPixel(dpy, gget_screen()));
    return 0;
}

int greset_clip() { return 0; }

int gprint_win()
{
    printf("C-%d: %7.3f %7.3f %7.3f %7.3f\n", cur_trans, cur_wn.x_min, cur_wn.x_max, cur_wn.y_min,
           cur_wn.y_max);
    for (int i = 0; i < 4; i++)
        printf("W-%d: %7.3f %7.3f %7.3f %7.3f\n", i, wn[i].x_min, wn[i].x_max, wn[i].y_min,
               wn[i].y_max);
    return 0;
}

/* ---- Conversions ---- */

float xW_NDC(float x) { return cur_vp.x_min + (x - cur_wn.x_min) * wn_vp.x; }
float yW_NDC(float y) { return cur_vp.y_min + (y - cur_wn.y_min) * wn_vp.y; }

float xNDC_p(float x) { return clamp(plt.x_min + (x - wkwn.x_min) * wkwn_plt.x, G_PIXEL_CLAMP); }
float yNDC_p(float y) { return clamp(plt.y_min + (wkwn.y_max - y) * wkwn_plt.y, G_PIXEL_CLAMP); }
float xNDC_ps(float x) { return clamp(plt.x_min + (x - wkwn.x_min) * wkwn_plt.x, G_DEVICE_CLAMP); }
float yNDC_ps(float y) { return clamp(plt.y_min + (y - wkwn.y_min) * wkwn_plt.y, G_DEVICE_CLAMP); }

float xW_p(float x) { return xNDC_p(xW_NDC(x)); }
float yW_p(float y) { return yNDC_p(yW_NDC(y)); }
float xW_ps(float x) { return xNDC_ps(xW_NDC(x)); }
float yW_ps(float y) { return yNDC_ps(yW_NDC(y)); }

float xp_W(float x)
{
    return cur_wn.x_min + (wkwn.x_min + (x - plt.x_min) / wkwn_plt.x - cur_vp.x_min) / wn_vp.x;
}

float yp_W(float y)
{
    return cur_wn.y_min + (wkwn.y_max - (y - plt.y_min) / wkwn_plt.y - cur_vp.y_min) / wn_vp.y;
}

int gconv_pixels(int num_pt, const Gpt *pts, XPoint *out, Gpt *record)
{
    for (int i = 0; i < num_pt; i++) {
        out[i].x = static_cast<short>(static_cast<int>(0.5f + xW_p(pts[i].x)));
        out[i].y = static_cast<short>(static_cast<int>(0.5f + yW_p(pts[i].y)));
        if (record) record[i] = pts[i];
    }
    return 0;
}

float xW_trans(float x, int t1, int t2)
{
    if (!valid_tran(t1) || !valid_tran(t2)) {
        gerr_printf("xW_trans", "invalid transformation number: %d\n", valid_tran(t1) ? t2 : t1);
        return x;
    }
    return wn[t2].x_min + (vp[t1].x_min + vp[t1].x_ext * (x - wn[t1].x_min) / wn[t1].x_ext -
                           vp[t2].x_min) / vp[t2].x_ext * wn[t2].x_ext;
}

float yW_trans(float y, int t1, int t2)
{
    if (!valid_tran(t1) || !valid_tran(t2)) {
        gerr_printf("yW_trans", "invalid transformation number: %d\n", valid_tran(t1) ? t2 : t1);
        return y;
    }
    return wn[t2].y_min + (vp[t1].y_min + vp[t1].y_ext * (y - wn[t1].y_min) / wn[t1].y_ext -
                           vp[t2].y_min) / vp[t2].y_ext * wn[t2].y_ext;
}
