// A real-data drawing for the window tests and the benchmark: one level of
// temperatures of eta.grb (93 x 65, j from the south, as grib_get_data
// prints them) drawn as 6045 filled cells in grid-index world
// coordinates, one colour per 5 K bin.
#ifndef ZEM_ETA_LEVEL_H
#define ZEM_ETA_LEVEL_H

#include "vezere.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace eta {

constexpr int NI = 93, NJ = 65;
constexpr int FIRST_COLOUR = 2;        // colour index of the coldest bin
constexpr int NUM_COLOURS = 12;

// Temperatures in grid order (i fastest, j from the south); empty when
// the file cannot be read.
inline std::vector<float> read_level(const std::string &path)
{
    std::vector<float> t;
    FILE *f = fopen(path.c_str(), "r");
    if (!f) return t;
    char line[160];
    if (!fgets(line, sizeof line, f)) {   // header line
        fclose(f);
        return t;
    }
    float lat, lon, v;
    while (fscanf(f, "%f %f %f", &lat, &lon, &v) == 3) t.push_back(v);
    fclose(f);
    if (t.size() != static_cast<size_t>(NI * NJ)) t.clear();
    return t;
}

// The lower edge of the coldest 5 K bin.
inline float base_of(const std::vector<float> &t)
{
    float lo = 1e9f;
    for (float v : t) lo = std::min(lo, v);
    return 5 * std::floor(lo / 5);
}

inline int bin_of(float v, float base) { return static_cast<int>((v - base) / 5); }

// A palette of well separated colours for the bins.
inline void define_colours()
{
    static const float rgb[NUM_COLOURS][3] = {
        {0, 0, 1},    {0, 0.5f, 1}, {0, 1, 1},    {0, 1, 0.5f}, {0, 1, 0},    {0.5f, 1, 0},
        {1, 1, 0},    {1, 0.5f, 0}, {1, 0, 0},    {1, 0, 0.5f}, {1, 0, 1},    {0.5f, 0, 1},
    };
    for (int i = 0; i < NUM_COLOURS; i++) {
        Gcolr_rep c = {rgb[i][0], rgb[i][1], rgb[i][2]};
        gset_colr_rep(1, FIRST_COLOUR + i, &c);
    }
}

// Draws the level on the open workstation in transform 1.
inline void draw(const std::vector<float> &t)
{
    define_colours();
    Glim vp = {0, 1, 0, 0.8f}, win = {0, NI, 0, NJ};
    gset_vp(1, &vp);
    gset_win(1, &win);
    gsel_norm_tran(1);
    gset_fill_int_style(GSOLID);
    float base = base_of(t);
    for (int j = 0; j < NJ; j++)
        for (int i = 0; i < NI; i++) {
            int colour = FIRST_COLOUR + std::min(bin_of(t[static_cast<size_t>(j * NI + i)], base), NUM_COLOURS - 1);
            gset_fill_colr_ind(colour);
            float x = static_cast<float>(i), y = static_cast<float>(j);
            Gpt cell[4] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
            gfill_area(4, cell);
        }
}

} // namespace eta

#endif
