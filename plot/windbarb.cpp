/* windbarb.cpp - the wind glyphs: the barb with pennants, barbs and half
 * barbs, the wind arrow and the storm track, each a few polylines (and
 * filled pennants) in the caller's current transform, sizes in its world
 * units.  No state. */
#include "vezere.h"
#include "zem.h"

#include <cmath>

namespace {

constexpr float MAX_BARB_SPEED = 300;  /* faster winds are drawn as this */
constexpr float STEP = 0.12f;          /* staff fraction between barbs and pennants */

/* A wind that can be drawn: present, finite, not negative.  A negative
 * speed would give negative barb counts (four barbs and a half for -5). */
bool drawable_wind(float dir, float spd)
{
    return dir != MISSING && spd != MISSING && std::isfinite(dir) && std::isfinite(spd) && dir >= 0 &&
           spd >= 0;
}

/* The staff of a barb: unit vector (a, b) towards where the wind comes
 * from, and (b, -a) the side of the barbs. */
struct Staff {
    float x, y, size, a, b;
    Gpt at(float f, float out = 0) const
    {
        return {x + f * size * a + out * size * b, y + f * size * b - out * size * a};
    }
};

void line(Gpt p, Gpt q)
{
    Gpt pts[2] = {p, q};
    gpolyline(2, pts);
}

/* The two lines of an arrow head at tip (tx, ty) along (u, v), reach h. */
void arrow_head(float tx, float ty, float u, float v, float h)
{
    line({tx, ty}, {tx - h * u + h * v, ty - h * v - h * u});
    line({tx, ty}, {tx - h * u - h * v, ty - h * v + h * u});
}

/* A turned direction brought back into 0 .. 360. */
float wrap_dir(float dir)
{
    float d = std::fmod(dir, 360.0f);
    return d < 0 ? d + 360 : d;
}

} // namespace

int WIND_barb(float x, float y, float dir, float spd, float size, float offset)
{
    if (!drawable_wind(dir, spd) || spd == 0) return -1;
    if (spd > MAX_BARB_SPEED) spd = MAX_BARB_SPEED;
    gset_fill_int_style(GSOLID);
    Staff s = {x, y, size, 0, 0};
    polar2vect(dir, 1, &s.a, &s.b);
    line({x + offset * s.a, y + offset * s.b}, s.at(1));

    /* Whole knots to the nearest 5: 3 knots or more of a remainder count
     * as the next 5. */
    double v = spd + 0.01;
    int np = static_cast<int>(std::floor((v + 2) / 50));
    double r = v - 50.0 * np;
    int half = static_cast<int>(std::floor((r + 2) / 5)) % 2;
    int nb = static_cast<int>(std::floor((r + 2) / 10));
    if (half == 1 && nb == 0 && np == 0) {
        line(s.at(0.88f), s.at(0.94f, 0.25f));
        return 0;
    }
    for (int k = 0; k < np; k++) {
        Gpt tri[4] = {s.at(1 - STEP * k), s.at(1 - STEP * k, 0.5f), s.at(0.88f - STEP * k),
                      s.at(1 - STEP * k)};
        gfill_area(4, tri);
        gpolyline(4, tri);
    }
    /* without a pennant the first barb starts at the tip */
    float f = np > 0 ? static_cast<float>(np) : -1.0f;
    for (int k = 0; k < nb; k++) {
        float g = STEP * (k + f);
        line(s.at(0.88f - g), s.at(1 - g, 0.5f));
    }
    if (half == 1) {
        float g = STEP * (nb + f);
        line(s.at(0.88f - g), s.at(0.94f - g, 0.25f));
    }
    return 0;
}

int WIND_barb_map(float x, float y, float dir, float spd, float size, float offset)
{
    if (!drawable_wind(dir, spd)) return -1;
    return WIND_barb(x, y, wrap_dir(MAP_dir_adj(dir, x, y)), spd, size, offset);
}

int WIND_vect(float x, float y, float dir, float spd, float size, float arrow)
{
    if (!drawable_wind(dir, spd) || spd == 0) return -1;
    float u, v;
    wind2vect(dir, spd, &u, &v);
    float tx = x + size * u, ty = y + size * v;
    line({x, y}, {tx, ty});
    if (arrow > 0) arrow_head(tx, ty, u, v, 0.2f * arrow * size);
    return 0;
}

int WIND_vect_map(float x, float y, float dir, float spd, float size, float arrow)
{
    if (!drawable_wind(dir, spd)) return -1;
    return WIND_vect(x, y, wrap_dir(MAP_dir_adj(dir, x, y)), spd, size, arrow);
}

int WIND_track(float x, float y, float dir, float spd, float arrow, int maj, int)
{
    if (!drawable_wind(dir, spd) || spd == 0) return -1;
    float u, v;
    wind2vect(dir, 1, &u, &v);
    float e = 0.2f * arrow;
    float ex = x + spd * u, ey = y + spd * v;
    line({x, y}, {ex, ey});
    if (maj > 0) {
        float d = spd / maj;
        for (int i = 0; i < maj; i++) {
            float qx = x + i * d * u, qy = y + i * d * v;
            line({qx - e * v, qy + e * u}, {qx + e * v, qy - e * u});
        }
    }
    if (arrow > 0) arrow_head(ex, ey, u, v, e);
    return 0;
}
