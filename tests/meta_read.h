// The text metafile read back as records: keyword, numbers, points and
// text, with the stage message and transform in force at each; and its
// texts laid out as the rectangles they cover.
#ifndef ZEM_META_READ_H
#define ZEM_META_READ_H

#include "testutil.h"
#include "vezere.h"
#include "zem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace metatest {

// One record of the text metafile.
struct Meta {
    std::string key, text, stage;
    int tran = 0;
    std::vector<float> nums;
    std::vector<std::pair<float, float>> pts;
};

inline std::vector<Meta> read_meta(const std::string &path)
{
    std::vector<Meta> out;
    std::istringstream in(zemtest::read_file(path));
    std::string line, stage;
    int tran = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string w;
        while (words >> w) {
            bool keyword = std::isupper(static_cast<unsigned char>(w[0])) && w.find(',') == std::string::npos;
            if (keyword) {
                out.push_back({w, "", stage, tran, {}, {}});
                if (w == "ME" || w == "TE") {
                    std::string rest;
                    std::getline(words, rest);
                    if (w == "TE") {
                        std::istringstream p(rest);
                        std::string pt;
                        p >> pt;
                        float x = 0, y = 0;
                        sscanf(pt.c_str(), "%f,%f", &x, &y);
                        out.back().pts.push_back({x, y});
                        std::getline(p, rest);
                    }
                    out.back().text = rest.empty() ? rest : rest.substr(1);
                    if (w == "ME") stage = out.back().text;
                }
                continue;
            }
            if (out.empty()) continue;
            float x = 0, y = 0;
            char *end = nullptr;
            if (sscanf(w.c_str(), "%f,%f", &x, &y) == 2) out.back().pts.push_back({x, y});
            else if (float v = std::strtof(w.c_str(), &end); end != w.c_str()) out.back().nums.push_back(v);
            if (out.back().key == "TR" && out.back().nums.size() == 1) tran = static_cast<int>(out.back().nums[0]);
        }
    }
    return out;
}

// Opens a plot to the text metafile `file` in the current directory, with
// the shipped colour table and font linked beside it (file_path is the
// directory, so the maps and lists a test writes there are found too).
inline void open_meta_plot(const char *file, float aspect)
{
    for (const char *n : {"zem.clr", "zem.fnl", "modern.fnt"})
        if (!std::filesystem::exists(n)) std::filesystem::create_symlink(zemtest::data_path(n), n);
    RES_put("file_path", ".");
    RES_put("device", (std::string("m,") + file).c_str());
    FLAG_resetplot(1);
    PLT_open(aspect);
}

inline const Meta *window_of(const std::vector<Meta> &m, int tran)
{
    const Meta *w = nullptr;
    for (const Meta &r : m)
        if (r.key == "WIN" && !r.nums.empty() && r.nums[0] == tran) w = &r;
    return w;
}

// One text of a metafile and the rectangle its glyphs cover, in the world
// coordinates of the transform it was written in, with the room a blank
// takes between two words in its attributes.
struct TextBox {
    std::string text, stage;
    int tran = 0;
    Glim box{};
    float blank = 0;
};

// The texts of a metafile laid out by the kernel with the text attributes
// in force where each was written, in the default font as a metafile plot
// lays them out (the kernel opened for the purpose on a metafile
// workstation writing to the null device, with the shipped fonts; it must
// not be open already).
inline std::vector<TextBox> text_boxes(const std::string &path)
{
    const std::vector<Meta> recs = read_meta(path);
    std::vector<TextBox> out;
    RES_put("file_path", (std::string(ZEM_SOURCE_DIR) + "/data").c_str());
    gopen_gks(nullptr, 0);
    char conn[] = "/dev/null";
    if (gopen_ws(1, conn, META) != 0) {
        gclose_gks();
        return out;
    }
    for (const Meta &r : recs) {
        const float f = r.nums.empty() ? 0 : r.nums[0];
        if (r.key == "TE_HGHT") gset_char_ht(f);
        else if (r.key == "TE_EXP") gset_expan(f);
        else if (r.key == "TE_SPC") gset_space(f);
        else if (r.key == "TE_CSPC") gset_char_space(f);
        else if (r.key == "TE_ALGN" && r.nums.size() == 2) {
            Gtext_align a = {static_cast<Gtext_hor>(r.nums[0]), static_cast<Gtext_ver>(r.nums[1])};
            gset_text_align(&a);
        } else if (r.key == "TE" && !r.pts.empty()) {
            TextBox t{r.text, r.stage, r.tran, {}, 0};
            Glim joined{}, apart{};
            if (ginq_text_extent(0, 0, "ii", &joined) == 0 && ginq_text_extent(0, 0, "i i", &apart) == 0)
                t.blank = (apart.x_max - apart.x_min) - (joined.x_max - joined.x_min);
            if (ginq_text_extent(r.pts[0].first, r.pts[0].second, r.text.c_str(), &t.box) == 0) out.push_back(t);
        }
    }
    gclose_ws(1);
    gclose_gks();
    return out;
}

// Two text boxes meet when they share columns and more than a tenth of
// the lower one's rows (a descender may reach a little into the next row,
// as the plots' text registry allows).
inline bool boxes_meet(const Glim &a, const Glim &b)
{
    const float across = std::min(a.x_max, b.x_max) - std::max(a.x_min, b.x_min);
    const float rows = std::min(a.y_max, b.y_max) - std::max(a.y_min, b.y_min);
    return across > 0 && rows > 0.1f * std::min(a.y_max - a.y_min, b.y_max - b.y_min);
}

// Whether a box (a text's, a sky-cover circle's) would take its place
// beside one drawn, as the plots keep texts apart: side by side a fifth
// of its height between them, one above the other a tenth of the lower
// one's height shared at most.
inline bool too_close(const Glim &a, const Glim &b)
{
    const float ha = a.y_max - a.y_min, hb = b.y_max - b.y_min;
    const float across = std::min(a.x_max, b.x_max) - std::max(a.x_min, b.x_min);
    const float rows = std::min(a.y_max, b.y_max) - std::max(a.y_min, b.y_min);
    return across > -0.2f * ha && rows > 0.1f * std::min(ha, hb);
}

// The room a station's text takes among the others: its box with half a
// blank at either end, so that two of them stand a blank apart at least.
inline Glim spaced(const TextBox &t)
{
    return {t.box.x_min - 0.5f * t.blank, t.box.x_max + 0.5f * t.blank, t.box.y_min, t.box.y_max};
}

// The first pair of texts of one transform whose boxes meet, as
// "text (stage) over text (stage)"; empty when there is none.
inline std::string texts_that_meet(const std::vector<TextBox> &boxes, int tran)
{
    for (size_t i = 0; i < boxes.size(); i++)
        for (size_t j = i + 1; j < boxes.size(); j++)
            if (boxes[i].tran == tran && boxes[j].tran == tran && boxes_meet(boxes[i].box, boxes[j].box))
                return "\"" + boxes[i].text + "\" (" + boxes[i].stage + ") over \"" + boxes[j].text + "\" (" +
                       boxes[j].stage + ")";
    return "";
}

}  // namespace metatest

#endif
