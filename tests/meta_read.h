// The text metafile read back as records: keyword, numbers, points and
// text, with the stage message and transform in force at each.
#ifndef ZEM_META_READ_H
#define ZEM_META_READ_H

#include "testutil.h"
#include "zem.h"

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

}  // namespace metatest

#endif
