// The test card: the same kernel calls on every device.  A frame round
// the largest view, every line type and three widths, the printer colours
// 500-508, grey and colour fills, the nine markers, stroke text, and a
// second viewport with its own world window.  Also the helpers that open
// a file workstation on the card's fonts and read what it wrote.
#ifndef ZEM_TEST_CARD_H
#define ZEM_TEST_CARD_H

#include "../shell.h"
#include "vezere.h"
#include "zem.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace card {

// Colour indices of the card: 1 black, 2 red, 3 green, 4 blue, 5 mid grey,
// 6 light grey.
struct Colour { int ind; float r, g, b; };
inline const Colour colours[] = {
    {0, 1, 1, 1}, {1, 0, 0, 0}, {2, 1, 0, 0}, {3, 0, 1, 0}, {4, 0, 0, 1}, {5, 0.5f, 0.5f, 0.5f},
    {6, 0.8f, 0.8f, 0.8f},
};

// Opens the kernel and a workstation of the type on the connection text
// (null: the device's defaults), with the shipped stroke fonts.
inline int open(Gint type, const char *conn)
{
    RES_put("file_path", ZEM_DATA_DIR);   /* the shipped stroke fonts */
    gopen_gks(nullptr, 0);
    char buf[G_CONN_LEN] = "";
    if (conn) snprintf(buf, sizeof(buf), "%s", conn);
    return gopen_ws(1, conn ? buf : nullptr, type);
}

inline void line(float x1, float y1, float x2, float y2)
{
    Gpt p[] = {{x1, y1}, {x2, y2}};
    gpolyline(2, p);
}

inline void box(float x1, float y1, float x2, float y2, bool fill)
{
    Gpt p[] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    if (fill) gfill_area(5, p);
    else gpolyline(5, p);
}

// The largest view of the open workstation, as the plot layer takes it.
inline Glim view(Gint type)
{
    float xvp = 1, yvp = 1;
    ginq_maxview(type, &xvp, &yvp);
    return {0, xvp, 0, yvp};
}

// Section 1: everything in transform 1 (the whole view).
inline void draw_view_section(const Glim &v)
{
    gsel_norm_tran(1);
    gset_line_colr_ind(1);
    box(v.x_min, v.y_min, v.x_max, v.y_max, false);   // the frame
    float w = v.x_max, h = v.y_max;
    for (int type = 1; type <= 5; type++)
        for (int wi = 1; wi <= 3; wi++) {
            gset_linetype(type);
            gset_linewidth(static_cast<float>(wi));
            float y = h * (0.95f - 0.03f * static_cast<float>((type - 1) * 3 + wi - 1));
            line(0.05f * w, y, 0.45f * w, y);
        }
    gset_linetype(1);
    gset_linewidth(1);
    for (int c = CLR_pblk; c <= CLR_ptgry; c++) {
        gset_line_colr_ind(c);
        float x = w * (0.05f + 0.04f * static_cast<float>(c - CLR_pblk));
        line(x, 0.30f * h, x, 0.45f * h);
    }
    gset_line_colr_ind(1);
    // grey and colour fills
    gset_fill_int_style(GSOLID);
    for (int c = 2; c <= 6; c++) {
        gset_fill_colr_ind(c);
        float x = w * (0.50f + 0.08f * static_cast<float>(c - 2));
        box(x, 0.80f * h, x + 0.06f * w, 0.92f * h, true);
    }
    gset_fill_colr_ind(1);
    // nine markers
    gset_marker_size(1);
    for (int m = 1; m <= 9; m++) {
        gset_marker_type(m);
        Gpt p = {w * (0.50f + 0.045f * static_cast<float>(m - 1)), 0.70f * h};
        gpolymarker(1, &p);
    }
    // stroke text
    gset_text_colr_ind(1);
    gset_char_ht(0.03f * h);
    Gtext_align a = {GLEFT_HOR, GBASE_VERT};
    gset_text_align(&a);
    Gpt t = {0.05f * w, 0.15f * h};
    gtext(&t, "ZEM test card 0123 +-=/");
}

// Section 2: a second viewport with a world window of its own.
inline void draw_world_section(const Glim &v)
{
    Glim vp = {v.x_min + 0.55f * v.x_max, v.x_min + 0.95f * v.x_max, 0.10f * v.y_max, 0.55f * v.y_max};
    Glim win = {-10, 10, 0, 100};
    gset_vp(2, &vp);
    gset_win(2, &win);
    gsel_norm_tran(2);
    gset_line_colr_ind(4);
    box(-10, 0, 10, 100, false);
    std::vector<Gpt> curve;
    for (int i = 0; i <= 40; i++) {
        float x = -10 + 0.5f * static_cast<float>(i);
        curve.push_back({x, 50 + 40 * std::sin(x / 3)});
    }
    gpolyline(static_cast<int>(curve.size()), curve.data());
    gset_fill_colr_ind(2);
    box(-8, 5, -2, 25, true);
    // a line leaving the window (not the drawing area) is clipped to the
    // viewport
    gset_line_colr_ind(3);
    line(0, 50, 12, 110);
    gsel_norm_tran(1);
}

// The whole card on the open workstation of the given type, on its
// largest view or on the given one.
inline void draw(Gint type, const Glim *given = nullptr)
{
    Glim v = given ? *given : view(type);
    gset_ws_win(1, &v);
    gset_vp(1, &v);
    gset_win(1, &v);
    for (const Colour &c : colours) {
        Gcolr_rep rep = {c.r, c.g, c.b};
        gset_colr_rep(1, c.ind, &rep);
    }
    draw_view_section(v);
    draw_world_section(v);
}

// Draws the card on a new workstation and closes it.
inline bool make(Gint type, const char *conn)
{
    if (open(type, conn) != 0) return false;
    draw(type);
    gclose_ws(1);
    return true;
}

using zemtest::have;
using zemtest::run;

// The open workstation's drawing area: size and offset in device units.
struct Area {
    int w, h, x, y;
    bool operator==(const Area &) const = default;
};
inline std::ostream &operator<<(std::ostream &out, const Area &a)
{
    return out << a.w << "x" << a.h << "+" << a.x << "+" << a.y;
}
inline Area area()
{
    Area a{};
    gget_win_size(&a.w, &a.h);
    gget_win_offset(&a.x, &a.y);
    return a;
}

inline bool contains(const std::string &s, const std::string &part) { return s.find(part) != std::string::npos; }

inline int count(const std::string &s, const std::string &part)
{
    int n = 0;
    for (size_t p = s.find(part); p != std::string::npos; p = s.find(part, p + part.size())) n++;
    return n;
}

} // namespace card

#endif
