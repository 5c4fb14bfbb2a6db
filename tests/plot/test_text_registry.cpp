// The text registry of one drawing, on the text metafile: a text is
// written only when it clears the texts written before it, the inquiry
// answers the same without writing, with a gap it is asked for (half of
// it between rows), and refuses a text that reaches past a frame; a new
// drawing (PLT_reset) starts with none.
#include "meta_read.h"
#include "vezere.h"

#include <string>
#include <vector>

TEST(TextRegistry, KeepsTextsApartAndInsideTheFrame)
{
    zemtest::enter_scratch_dir();
    metatest::open_meta_plot("reg.meta", 1.25f);
    gsel_norm_tran(1);
    GPH_text_align(GCENTER_HOR, GHALF_VERT);
    gset_char_ht(0.02f);
    const Glim frame = {0.2f, 0.8f, 0.2f, 0.6f};
    EXPECT_EQ(PLT_text_put(0.5f, 0.4f, "5100"), 1);

    // side by side a wider gap asked for: a text's width and a half away
    // is clear by half a height, not by two heights
    const float beside = 0.5f + 1.5f * gtext_width("5160", 0.02f);
    struct Row {
        const char *name;
        float x, y;
        bool framed;
        float gap;
        int fits;
    };
    const Row rows[] = {
        {"over the first", 0.5f, 0.4f, false, 0, 0},
        {"half a text beside it", 0.52f, 0.4f, false, 0, 0},
        {"a row above it", 0.5f, 0.43f, false, 0, 1},
        {"a row above it, kept 0.3 heights apart", 0.5f, 0.43f, false, 0.6f, 1},
        {"just above it", 0.5f, 0.423f, false, 0, 1},
        {"just above it, kept 0.3 heights apart", 0.5f, 0.423f, false, 0.6f, 0},
        {"half a width beside it, kept half a height apart", beside, 0.4f, false, 0.5f, 1},
        {"half a width beside it, kept two heights apart", beside, 0.4f, false, 2, 0},
        {"clear of it, inside the frame", 0.5f, 0.3f, true, 0, 1},
        {"across the frame's left side", 0.21f, 0.3f, true, 0, 0},
        {"the same without a frame", 0.21f, 0.3f, false, 0, 1},
        {"across the frame's top", 0.5f, 0.595f, true, 0, 0},
    };
    for (const Row &r : rows)
        EXPECT_EQ(PLT_text_fits(r.x, r.y, "5160", r.framed ? &frame : nullptr, r.gap), r.fits) << r.name;
    // the inquiry registered nothing
    EXPECT_EQ(PLT_text_put(0.5f, 0.43f, "5160"), 1);
    EXPECT_EQ(PLT_text_put(0.5f, 0.43f, "5220"), 0);
    // the next drawing does not see this one's texts
    PLT_reset(1.25f);
    gsel_norm_tran(1);
    GPH_text_align(GCENTER_HOR, GHALF_VERT);
    gset_char_ht(0.02f);
    EXPECT_EQ(PLT_text_fits(0.5f, 0.4f, "5100", nullptr, 0), 1);
    EXPECT_EQ(PLT_text_put(0.5f, 0.4f, "5100"), 1);
    PLT_close();

    std::vector<std::string> written;
    for (const metatest::Meta &m : metatest::read_meta("reg.meta"))
        if (m.key == "TE") written.push_back(m.text);
    EXPECT_EQ(written, (std::vector<std::string>{"5100", "5160", "5100"}));
}
