// Wind and vector conversions.
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "zem.h"

namespace {

constexpr float MISS = static_cast<float>(MISSING);

// The components of speed spd toward direction dir through the library's
// sine and cosine; sign -1 for the wind sense.
std::pair<float, float> library_components(float dir, float spd, double sign)
{
    double rad = dir * DEG_TO_RAD;
    return {static_cast<float>(sign * spd * std::sin(rad)), static_cast<float>(sign * spd * std::cos(rad))};
}

} // namespace

TEST(Vect, WindAndPolarComponents)
{
    struct Row {
        const char *what;
        int (*fn)(float, float, float *, float *);
        float dir, spd, u, v;
    } rows[] = {
        {"west wind blows east", wind2vect, 270, 10, 10, 0},
        {"north wind blows south", wind2vect, 0, 10, 0, -10},
        {"south-west wind", wind2vect, 225, 2, 1.41421f, 1.41421f},
        {"polar east", polar2vect, 90, 5, 5, 0},
        {"polar south-west", polar2vect, 225, 2, -1.41421f, -1.41421f},
    };
    for (const Row &r : rows) {
        float u = 0, v = 0;
        EXPECT_EQ(r.fn(r.dir, r.spd, &u, &v), 0) << r.what;
        EXPECT_NEAR(u, r.u, 1e-4) << r.what;
        EXPECT_NEAR(v, r.v, 1e-4) << r.what;
    }
}

// The components to the bit what sin and cos of the library give, over
// a spread of directions (100,000 from -1000 to 2000 degrees, tenths,
// halves and whole degrees, tiny and huge ones) and speeds, calm
// included, for both senses.
TEST(Vect, ComponentsEqualLibrarySineToTheBit)
{
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    auto check = [&](float dir) {
        for (float spd : {0.0f, 1e-3f, 0.5f, 3.7f, 25.3f, 150.0f, 1e6f})
            for (double sign : {1.0, -1.0}) {
                float u, v;
                (sign < 0 ? wind2vect : polar2vect)(dir, spd, &u, &v);
                auto [want_u, want_v] = library_components(dir, spd, sign);
                if (!same(u, want_u) || !same(v, want_v)) return false;
            }
        return true;
    };
    for (int i = 0; i < 100000; i++) {
        float d = -1000.0f + static_cast<float>(i) * 0.0300073f;
        ASSERT_TRUE(check(d)) << d;
    }
    for (int k = -7200; k <= 7200; k++)
        for (float d : {k * 0.1f, k * 0.5f, static_cast<float>(k)}) ASSERT_TRUE(check(d)) << d;
    for (float d = 1e-30f; d < 1e9f; d *= 1.07f) {
        ASSERT_TRUE(check(d)) << d;
        ASSERT_TRUE(check(-d)) << -d;
    }
}

// Negative speeds, -0 and the neighbours of the missing value among them,
// take the general way: still to the bit what the library gives, in both
// senses, over directions of a turn and beyond; the missing value itself
// gives missing components at every direction.
TEST(Vect, ComponentsOfNegativeSpeedsEqualLibraryToTheBit)
{
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const float speeds[] = {-0.0f, -0x1p-70f, -1e-3f, -0.5f, -3.7f, -25.3f, -1e6f, -0x1p70f,
                            std::nextafter(MISS, 0.0f), std::nextafter(MISS, -1e9f)};
    for (float spd : speeds)
        for (int i = -400; i < 4000; i++) {
            const float dir = static_cast<float>(i) * 0.1237f;
            for (double sign : {1.0, -1.0}) {
                float u, v;
                ASSERT_EQ((sign < 0 ? wind2vect : polar2vect)(dir, spd, &u, &v), 0);
                auto [want_u, want_v] = library_components(dir, spd, sign);
                ASSERT_TRUE(same(u, want_u)) << dir << " " << spd;
                ASSERT_TRUE(same(v, want_v)) << dir << " " << spd;
            }
        }
    for (int i = -400; i < 4000; i++) {
        const float dir = static_cast<float>(i) * 0.1237f;
        for (auto fn : {wind2vect, polar2vect}) {
            float u = 0, v = 0;
            ASSERT_EQ(fn(dir, MISS, &u, &v), -1) << dir;
            ASSERT_EQ(u, MISS) << dir;
            ASSERT_EQ(v, MISS) << dir;
        }
    }
}

// The components of every direction of a turn to the bit what the
// library gives: a million random directions from 0 to 360 degrees with
// speeds from 2^-70 to 2^70 (about the bounds of the table's range too),
// and the directions within a few floats of each of the table's 256 points
// and of 1e-6 radians from the quarter turns, where the near sines change
// form.
TEST(Vect, ComponentsOfEveryDirectionOfATurnEqualLibraryToTheBit)
{
    auto bits_of = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    auto from_bits = [](std::uint32_t b) { return std::bit_cast<float>(b); };
    auto mismatch = [&](float dir, float spd) {
        for (double sign : {1.0, -1.0}) {
            float u, v;
            (sign < 0 ? wind2vect : polar2vect)(dir, spd, &u, &v);
            auto [want_u, want_v] = library_components(dir, spd, sign);
            if (bits_of(u) != bits_of(want_u) || bits_of(v) != bits_of(want_v))
                return std::to_string(dir) + " at " + std::to_string(spd) + (sign < 0 ? " wind" : " polar");
        }
        return std::string();
    };
    std::vector<float> speeds = {0.0f, -0.0f, 0x1p-70f, 0x1p-60f, 0x1.000002p-60f, 0x1.fffffep-61f, 7e-3f, 0.43f,
                                 1.0f, 12.5f, 87.1f, 0x1.fffffep63f, 0x1p64f, 0x1p70f, -3.5f};
    std::vector<float> dirs;
    for (int j = 0; j <= 256; j++) {
        float a = static_cast<float>(j * 360.0 / 256);
        for (int k = -4; k <= 4; k++) dirs.push_back(from_bits(bits_of(a) + k));
    }
    for (int q = 0; q <= 4; q++)
        for (double off : {-1e-6, 1e-6})
            for (int k = -4; k <= 4; k++) {
                float a = static_cast<float>((q * 0.5 * M_PI + off) * RAD_TO_DEG);
                dirs.push_back(from_bits(bits_of(a) + k));
            }
    for (float d : dirs) {
        if (!(d >= 0 && d <= 360)) continue;
        for (float spd : speeds) ASSERT_EQ(mismatch(d, spd), "");
    }
    std::uint64_t state = 0x2545F4914F6CDD1Du;
    auto next = [&state] {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Du;
    };
    for (int i = 0; i < 1000000; i++) {
        std::uint64_t r = next();
        float dir = from_bits(static_cast<std::uint32_t>(r % (bits_of(360.0f) + 1)));
        float spd = speeds[(r >> 32) % speeds.size()];
        if (i % 2) spd = from_bits(static_cast<std::uint32_t>(((r >> 40) & 0x7FFFFF) | ((57u + (r >> 32) % 141u) << 23)));
        ASSERT_EQ(mismatch(dir, spd), "");
    }
}

TEST(Vect, DirectionAndSpeedFromComponents)
{
    struct Row {
        const char *what;
        int (*fn)(float, float, float *, float *);
        float u, v, dir, spd;
    } rows[] = {
        {"wind toward the east is from 270", vect2wind, 10, 0, 270, 10},
        {"wind toward the south is from 0", vect2wind, 0, -10, 0, 10},
        {"wind toward the north-east is from 225", vect2wind, 1, 1, 225, 1.41421f},
        {"calm wind has direction 0", vect2wind, 0.005f, 0.005f, 0, 0.00707107f},
        {"polar south-west stays negative", vect2polar, -1, -1, -135, 1.41421f},
        {"polar east", vect2polar, 3, 0, 90, 3},
        {"calm polar vector has direction 0", vect2polar, -0.005f, -0.005f, 0, 0.00707107f},
    };
    for (const Row &r : rows) {
        float dir = -1, spd = -1;
        EXPECT_EQ(r.fn(r.u, r.v, &dir, &spd), 0) << r.what;
        EXPECT_NEAR(dir, r.dir, 1e-3) << r.what;
        EXPECT_NEAR(spd, r.spd, 1e-5) << r.what;
    }
    // Wind directions round-trip through components in 0-360.
    for (float d = 5; d < 360; d += 10) {
        float u, v, dir, spd;
        wind2vect(d, 20, &u, &v);
        vect2wind(u, v, &dir, &spd);
        EXPECT_NEAR(dir, d, 1e-3);
        EXPECT_NEAR(spd, 20, 1e-4);
    }
}

TEST(Vect, MissingInputsGiveMissingOutputs)
{
    int (*to_comp[])(float, float, float *, float *) = {wind2vect, polar2vect};
    int (*from_comp[])(float, float, float *, float *) = {vect2wind, vect2polar};
    for (auto fn : to_comp)
        for (auto args : {std::pair{MISS, 5.0f}, std::pair{90.0f, MISS}}) {
            float a = 1, b = 1;
            EXPECT_EQ(fn(args.first, args.second, &a, &b), -1);
            EXPECT_EQ(a, MISS);
            EXPECT_EQ(b, MISS);
        }
    for (auto fn : from_comp)
        for (auto args : {std::pair{MISS, 5.0f}, std::pair{3.0f, MISS}}) {
            float a = 1, b = 1;
            EXPECT_EQ(fn(args.first, args.second, &a, &b), -1);
            EXPECT_EQ(a, MISS);
            EXPECT_EQ(b, MISS);
        }
}

TEST(Vect, DotAndCrossProducts)
{
    VECT x{1, 0, 0}, y{0, 1, 0}, w{};
    EXPECT_EQ(dot_product(x, y), 0);
    EXPECT_EQ(dot_product(VECT{1, 2, 3}, VECT{4, -5, 6}), 12);
    ASSERT_EQ(cross_product(x, y, &w), 0);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    EXPECT_EQ(w.z, 1);
    ASSERT_EQ(cross_product(VECT{1, 2, 3}, VECT{4, 5, 6}, &w), 0);
    EXPECT_EQ(w.x, -3);
    EXPECT_EQ(w.y, 6);
    EXPECT_EQ(w.z, -3);

    // Only the x component marks a missing vector.
    EXPECT_EQ(dot_product(VECT{MISS, 1, 1}, y), MISS);
    EXPECT_EQ(dot_product(y, VECT{MISS, 1, 1}), MISS);
    EXPECT_EQ(dot_product(VECT{1, MISS, 0}, x), 1);
    EXPECT_EQ(cross_product(x, VECT{MISS, 0, 0}, &w), -1);
    EXPECT_EQ(w.x, MISS);
    EXPECT_EQ(w.y, MISS);
    EXPECT_EQ(w.z, MISS);
}

namespace {

// The plain form of the direction and speed: the library's atan2.
void plain_from_components(float u, float v, double sign, float *dir, float *spd)
{
    double s = std::sqrt(static_cast<double>(u) * u + static_cast<double>(v) * v);
    double d = 0;
    if (s >= 0.01) {
        d = std::atan2(sign * u, sign * v) * RAD_TO_DEG;
        if (sign < 0 && d < 0) d += 360;
    }
    *spd = static_cast<float>(s);
    *dir = static_cast<float>(d);
}

// Each pair (u, v) through vect2wind and vect2polar against the plain
// form; the first pair that differs in a bit, as text, or "".
std::string first_direction_mismatch(const std::vector<std::pair<float, float>> &pairs)
{
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const auto &[u, v] : pairs)
        for (double sign : {1.0, -1.0}) {
            float dir, spd, want_dir, want_spd;
            (sign < 0 ? vect2wind : vect2polar)(u, v, &dir, &spd);
            plain_from_components(u, v, sign, &want_dir, &want_spd);
            if (!same(dir, want_dir) || !same(spd, want_spd))
                return std::to_string(u) + "," + std::to_string(v) + (sign < 0 ? " wind " : " polar ")
                       + std::to_string(dir) + " against " + std::to_string(want_dir);
        }
    return "";
}

} // namespace

// The direction to the bit what the library's atan2 gives: components
// on and about the axes and diagonals, every octant, signed zeros, calm
// and tiny to huge magnitudes, the components of winds every few
// hundredths of a degree, and a million pairs of random bits.
TEST(Vect, DirectionEqualsLibraryArcTangentToTheBit)
{
    std::vector<float> mags = {0.0f, 1e-45f, 1e-38f, 1e-30f, 1e-7f, 0.003f, 0.00707f, 0.01f, 0.5f, 1.0f, 1.0001f,
                               2.5f, 7.0f, 10.0f, 33.3f, 100.0f, 1e4f, 1e20f, 3e38f};
    std::vector<float> vals;
    for (float m : mags) {
        vals.push_back(m);
        vals.push_back(-m);
    }
    std::vector<std::pair<float, float>> pairs;
    for (float u : vals)
        for (float v : vals) pairs.push_back({u, v});
    // about the diagonals and the ratios where the arc tangent changes form
    for (float r : {0.4375f, 0.6875f, 1.0f, 1.1875f, 2.4375f})
        for (float k : {-3.0f, -1.0f, 0.0f, 1.0f, 3.0f})
            for (float m : {0.02f, 1.0f, 17.0f}) {
                float a = m * r * (1 + k * 6e-8f);
                pairs.push_back({a, m});
                pairs.push_back({m, -a});
                pairs.push_back({-a, -m});
            }
    for (int i = 0; i < 200000; i++) {
        float d = static_cast<float>(i) * 0.0018f, s = 0.3f + static_cast<float>(i % 97) * 1.7f;
        float u, v;
        wind2vect(d, s, &u, &v);
        pairs.push_back({u, v});
    }
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state] {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    };
    for (int i = 0; i < 1000000; i++) {
        std::uint64_t r = next();
        // random signs and mantissas, exponents from 2^-20 to 2^20
        auto pick = [](std::uint32_t b) {
            std::uint32_t bits = (b & 0x807FFFFFu) | ((107u + (b >> 23) % 41u) << 23);
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        };
        pairs.push_back({pick(static_cast<std::uint32_t>(r)), pick(static_cast<std::uint32_t>(r >> 32))});
    }
    EXPECT_EQ(first_direction_mismatch(pairs), "");
}

// Pairs whose direction lies within a few units of double's last place of
// a midpoint between floats, where a near arc tangent alone rounds to the
// other float (found by searches over billions of random pairs, the last
// six for arc tangents from tables): the test of the midpoint must send
// them to the library.
TEST(Vect, DirectionsBesideAFloatMidpointComeFromTheLibrary)
{
    std::vector<std::pair<float, float>> pairs = {
        {-0x1.b8b8ccp-17f, 0x1.8a8e04p+6f}, {0x1.37831ap+15f, 0x1.557366p+18f}, {-0x1.8130eep-9f, -0x1.ac8a52p+7f},
        {-0x1.792e26p+11f, 0x1.de2504p+0f}, {0x1.b2e29ep-13f, 0x1.92aae4p-2f}, {0x1.87b7cap-3f, 0x1.af875cp+17f},
        {-0x1.cf895ep+6f, -0x1.49b992p-3f}, {0x1.09689cp-7f, -0x1.3877a6p-6f}, {0x1.d8528p-4f, -0x1.eb4decp+3f},
        {-0x1.7589c6p+7f, 0x1.76a8a4p+2f}, {-0x1.e2514cp-4f, -0x1.cd825cp+3f}, {-0x1.af7bbep-2f, 0x1.b4f496p+5f},
        {0x1.9f0864p-7f, 0x1.a7b1cap+0f},
    };
    EXPECT_EQ(first_direction_mismatch(pairs), "");
}

// Winds whose components lie within a few units of double's last place
// of a midpoint between floats, where the near sine alone rounds to the
// other float: one beyond a turn (found by a search over six billion
// random winds), the others within it, for the sines of the turn's table
// (found among a few billion).
TEST(Vect, ComponentsBesideAFloatMidpointComeFromTheLibrary)
{
    const std::pair<float, float> winds[] = {{0x1.f22956p+10f, 0x1.152ea8p+9f}, {0x1.0579e8p+1f, 0x1.2a7708p-5f},
                                             {0x1.650acep-1f, 0x1.a47aacp+1f}, {0x1.b7b5bep+4f, 0x1.d91c2cp+8f}};
    for (auto [dir, spd] : winds)
        for (double sign : {1.0, -1.0}) {
            float u, v;
            (sign < 0 ? wind2vect : polar2vect)(dir, spd, &u, &v);
            auto [want_u, want_v] = library_components(dir, spd, sign);
            EXPECT_EQ(u, want_u) << dir << " " << sign;
            EXPECT_EQ(v, want_v) << dir << " " << sign;
        }
}
