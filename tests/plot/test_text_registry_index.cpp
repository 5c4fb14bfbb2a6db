// The text registry with thousands of texts: seeded random texts of many
// sizes, turned or not, inside and beyond the plot, with gaps from none to
// wider than the plot (and one that is no number), get the same answers
// from PLT_text_fits and PLT_text_put as a comparison with every text
// written before.
#include "meta_read.h"
#include "vezere.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The box of a text as the registry sees it: in transform 0.
bool box_of(float x, float y, const char *text, Glim *ndc)
{
    Glim b{};
    if (ginq_text_extent(x, y, text, &b) != 0) return false;
    *ndc = {xW_trans(b.x_min, 1, 0), xW_trans(b.x_max, 1, 0), yW_trans(b.y_min, 1, 0), yW_trans(b.y_max, 1, 0)};
    if (ndc->x_min > ndc->x_max) std::swap(ndc->x_min, ndc->x_max);
    if (ndc->y_min > ndc->y_max) std::swap(ndc->y_min, ndc->y_max);
    return true;
}

// Whether a box clears every box written, looked at one by one.
bool clears_every(const std::vector<Glim> &written, const Glim &n, float gap_fact)
{
    const float height = n.y_max - n.y_min, gap = gap_fact * height;
    const float row_gap = gap_fact > 0.2f ? 0.5f * gap : 0;
    for (const Glim &b : written) {
        const float rows = std::min(n.y_max, b.y_max) - std::max(n.y_min, b.y_min);
        const bool apart_rows = row_gap > 0 ? rows <= -row_gap : rows <= 0.1f * std::min(height, b.y_max - b.y_min);
        if (n.x_min < b.x_max + gap && b.x_min < n.x_max + gap && !apart_rows) return false;
    }
    return true;
}

}  // namespace

TEST(TextRegistryIndex, ThousandsOfTextsAnsweredAsOneByOne)
{
    zemtest::enter_scratch_dir();
    metatest::open_meta_plot("many.meta", 1.25f);
    gsel_norm_tran(1);
    GPH_text_align(GCENTER_HOR, GHALF_VERT);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const char *texts[] = {"H", "L", "5100", "-2.0", "1013", "288", "KDEN 31", "a much longer station text"};
    const float heights[] = {0.004f, 0.008f, 0.012f, 0.02f, 0.05f, 0.3f};
    const float gaps[] = {0, 0.2f, 0.5f, 1, 3, 40, nan};
    const Gpt ups[] = {{0, 1}, {1, 0}, {-0.6f, 0.8f}};
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> place(-0.3f, 1.3f);
    std::uniform_int_distribution<int> pick(0, 1000);
    std::vector<Glim> written;
    int fits = 0, refused = 0;
    for (int n = 0; n < 6000; n++) {
        const char *text = texts[pick(rng) % std::size(texts)];
        gset_char_ht(heights[pick(rng) % std::size(heights)]);
        gset_char_up_vec(&ups[pick(rng) % 5 == 0 ? 1 + pick(rng) % 2 : 0]);
        float x = place(rng), y = place(rng);
        if (pick(rng) < 4) (pick(rng) % 2 ? x : y) = pick(rng) % 2 ? nan : inf;
        const float gap = gaps[pick(rng) % std::size(gaps)];
        Glim box{};
        const bool boxed = box_of(x, y, text, &box);
        if (pick(rng) % 3 == 0) {
            const int want = boxed && clears_every(written, box, 0.2f);
            ASSERT_EQ(PLT_text_put(x, y, text), want) << "text " << n << " " << text << " at " << x << ", " << y;
            if (want) written.push_back(box);
        } else {
            const int want = boxed && clears_every(written, box, std::max(gap, 0.2f));
            ASSERT_EQ(PLT_text_fits(x, y, text, nullptr, gap), want)
                << "query " << n << " " << text << " at " << x << ", " << y << " gap " << gap;
            (want ? fits : refused)++;
        }
    }
    PLT_close();
    // crowded and sparse places both met
    EXPECT_GT(written.size(), 300u);
    EXPECT_GT(fits, 300);
    EXPECT_GT(refused, 1000);
}
