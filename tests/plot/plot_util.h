// Helpers of the plot tests: a sounding made current, the diagram drawn
// into an open window (the redraw path, so nothing holds), and the
// drawing read back from the display list with its transform, stage and
// line colour.
#ifndef ZEM_PLOT_UTIL_H
#define ZEM_PLOT_UTIL_H

#include "graphics/xtest.h"   // first: gtest before the X headers
#include "sounding/therm_sample.h"
#include "zemgrd.h"
#include "zemupa.h"

#include <cmath>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

namespace plottest {

// The sounding tests' warm, moist sounding veering with height (heights
// in m above sea level), and their missing value.
using thermtest::M;
using thermtest::sample;

// The levels live as long as the test program: the sounding module keeps
// the pointer.
inline std::vector<UPA_level> &levels()
{
    static std::vector<UPA_level> lev;
    return lev;
}

inline void set_sounding(const std::vector<UPA_level> &lev, const char *id = "TEST", int wmo = MISSING)
{
    levels() = lev;
    levels().reserve(300);
    THERM_set_data(lev.empty() ? M : lev[0].p, levels().data(), static_cast<int>(lev.size()), levels().data(),
                   static_cast<int>(lev.size()));
    THERM_set_id(id, wmo);   // after the hand-over, which starts a new analysis record
    THERM_calc();
}

// Opens the window and makes it the plot's: later THERM_plot calls take
// the redraw path and return without holding.
inline bool open_plot()
{
    if (!xtest::open_window()) return false;
    FLAG_set(FL_device, WIN);
    FLAG_resetplot(1);         // every draw switch on, as the "draw" resource leaves them
    CLR_read_table(nullptr);
    return true;
}

inline void draw(int type, const char *params = "")
{
    RES_put("plot_param", params);
    THERM_plot_param();
    HODO_plot_param();
    FLAG_set(FL_plot_type, type);
    Domain dom{};
    DOM_init(&dom);
    THERM_plot(&dom);
}

// A point of a model file and its forecast hour.
struct ModelPoint {
    std::string file;
    int hour;
    float lat, lon;
};

// Makes the sounding of a model file at a point current, as dravik hands
// it over; false when the file is not installed or has none there.
inline bool model_sounding(const ModelPoint &pt)
{
    if (!std::ifstream(pt.file)) return false;
    FLAG_set(FL_time, pt.hour);
    std::vector<UPA_level> lev(UPA_MAX_LEVELS, UPA_level{});
    int type = 0, num = 0;
    float sfcp = M;
    const int fd = GRD_open(pt.file.c_str(), 0, &type);
    if (fd < 0) return false;
    GRD_info info{};
    GRD_getinfo(fd, &info);
    const int got = GRD_get_sound(fd, pt.lat, pt.lon, lev.data(), &num, &sfcp);
    GRD_close(fd);
    if (got != 1 || num <= 0) return false;
    lev.resize(static_cast<size_t>(num));
    levels() = lev;
    THERM_set_data(sfcp, levels().data(), num, levels().data(), num);
    THERM_calc();
    return true;
}

struct Rec {
    int type;                  // display-list kind: 30 polyline, 40 marker, 50 text, 70 fill
    int tran;                  // transform in force
    std::string stage;         // last stage message
    int color;                 // line colour in force
    std::vector<Gpt> pts;
    std::string text;
};

inline std::vector<Rec> records()
{
    std::vector<Rec> out;
    int tran = 0, color = 1;
    std::string stage;
    for (const drawobj *o = gget_first_obj(); o; o = o->next) {
        switch (o->type) {
        case 15: tran = o->values; break;
        case 35: color = o->values; break;
        case 5: stage = static_cast<const char *>(o->data); break;
        case 30: case 40: case 70: {
            const Gpt *p = static_cast<const Gpt *>(o->data);
            out.push_back({o->type, tran, stage, color, std::vector<Gpt>(p, p + o->values), ""});
            break;
        }
        case 50: {
            const Gpt *p = static_cast<const Gpt *>(o->data);
            const char *t = reinterpret_cast<const char *>(p + 1);
            out.push_back({50, tran, stage, color, {*p}, t});
            break;
        }
        default: break;
        }
    }
    return out;
}

inline std::vector<Rec> of(const std::vector<Rec> &all, int type, const std::string &stage)
{
    std::vector<Rec> out;
    for (const Rec &r : all)
        if (r.type == type && r.stage == stage) out.push_back(r);
    return out;
}

inline std::vector<std::string> texts(const std::vector<Rec> &all, const std::string &stage)
{
    std::vector<std::string> out;
    for (const Rec &r : of(all, 50, stage)) out.push_back(r.text);
    return out;
}

// Every text of the display list with the rectangle its glyphs cover in
// normalized device coordinates, laid out by the kernel with the
// transform and text attributes in force where it was written (replayed
// with recording off).
struct TextBox {
    std::string text, stage;
    Glim box{};
};

inline std::vector<TextBox> text_boxes()
{
    struct Item {
        int type, values;
        std::vector<char> data;
        std::string stage;
    };
    std::vector<Item> items;
    std::string stage;
    for (const drawobj *o = gget_first_obj(); o; o = o->next) {
        size_t n = 0;
        switch (o->type) {
        case 5: stage = static_cast<const char *>(o->data); continue;
        case 53: case 54: case 55: case 57: n = sizeof(float); break;
        case 59: n = sizeof(Gfontprec); break;
        case 60: n = sizeof(Gtext_align); break;
        case 50: n = sizeof(Gpt) + std::strlen(static_cast<const char *>(o->data) + sizeof(Gpt)) + 1; break;
        case 15: break;
        default: continue;
        }
        const char *d = static_cast<const char *>(o->data);
        items.push_back({o->type, o->values, std::vector<char>(d, d + n), stage});
    }
    std::vector<TextBox> out;
    int redraw = gget_redraw();
    gset_redraw(0);
    int tran = 0;
    for (const Item &it : items) {
        const float f = it.data.size() >= sizeof(float) ? *reinterpret_cast<const float *>(it.data.data()) : 0;
        switch (it.type) {
        case 15: tran = it.values; gsel_norm_tran(tran); break;
        case 53: gset_space(f); break;
        case 54: gset_char_space(f); break;
        case 55: gset_expan(f); break;
        case 57: gset_char_ht(f); break;
        case 59: gset_fontprec(reinterpret_cast<const Gfontprec *>(it.data.data())); break;
        case 60: gset_text_align(reinterpret_cast<const Gtext_align *>(it.data.data())); break;
        case 50: {
            const Gpt *p = reinterpret_cast<const Gpt *>(it.data.data());
            const char *t = it.data.data() + sizeof(Gpt);
            Glim b{};
            if (ginq_text_extent(p->x, p->y, t, &b) != 0) break;
            Glim ndc = {xW_trans(b.x_min, tran, 0), xW_trans(b.x_max, tran, 0), yW_trans(b.y_min, tran, 0),
                        yW_trans(b.y_max, tran, 0)};
            out.push_back({t, it.stage, ndc});
            break;
        }
        default: break;
        }
    }
    gset_redraw(redraw);
    return out;
}

inline bool all_points_sane(const std::vector<Rec> &all)
{
    for (const Rec &r : all)
        for (const Gpt &p : r.pts)
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x == M || p.y == M || std::fabs(p.x) > 1e5f)
                return false;
    return true;
}

}  // namespace plottest

#endif
