// Ensemble members by their variable codes: a request word and the GRIB
// decoders give a member of number 0-19 the same code, one of its own; a
// member past 19, whose code would be another member's, gets none from the
// decoders and its word is refused, so no read answers with another member.
#include <gtest/gtest.h>
#include "grid/grid_files.h"

#include <set>
#include <string>

namespace {

using namespace gridtest;

const std::string FIXTURES = ZEM_SOURCE_DIR "/tests/fixtures/grib2/";

// The code a request word gives, and what was said.
int word_code(const std::string &word, std::string *said = nullptr)
{
    VAR_data d{};
    VAR_data_init(&d);
    int code = 0;
    const std::string out = captured([&] { code = VAR_dec_var(word.c_str(), &d); });
    if (said) *said = out;
    return code;
}

// The code the decoders give a member product of a kind and number of
// parameter 11, and what was said.
int member_code(int kind, int number, std::string *said = nullptr)
{
    const GribEns member{1, kind, number, 1, 0, MISSING, MISSING, MISSING, MISSING};
    const GribEns none{0, MISSING, MISSING, MISSING, 0, MISSING, MISSING, MISSING, MISSING};
    GRD_report r{};
    GRD_init(&r);
    r.var = 11;
    GRIB_set_ens(&member);
    const std::string out = captured([&] { GRIB_set_var(&r); });
    GRIB_set_ens(&none);
    if (said) *said = out;
    return r.var;
}

} // namespace

TEST(EnsembleMembers, WordsAndDecodersGiveEachMemberACodeOfItsOwn)
{
    use_tables(FIXTURES);
    const struct {
        char sign;
        int kind;
    } kinds[] = {{'-', 2}, {'+', 3}};
    std::set<int> codes = {member_code(1, 0)};
    EXPECT_EQ(word_code("ens[c0]t"), member_code(1, 0));
    for (const auto &k : kinds) {
        for (int n = 0; n < 20; n++) {
            const std::string word = "ens[" + std::string(1, k.sign) + std::to_string(n) + "]t";
            SCOPED_TRACE(word);
            const int code = member_code(k.kind, n);
            EXPECT_EQ(code, 19280000 + k.kind * 20000 + n * 1000 + 11);
            EXPECT_EQ(word_code(word), code);
            EXPECT_TRUE(codes.insert(code).second) << "code of another member";
        }
    }

    // past 19: no code, said in words, and no word for it
    const struct {
        int kind, number;
        const char *word, *title;
    } past[] = {
        {2, 32, "ens[-32]t", "Ens[-32]"},  {3, 20, "ens[+20]t", "Ens[+20]"},
        {1, 20, "ens[c20]t", "Ens[20]"},   {3, 255, "ens[+255]t", "Ens[+255]"},
    };
    for (const auto &p : past) {
        SCOPED_TRACE(p.word);
        std::string said;
        EXPECT_EQ(member_code(p.kind, p.number, &said), MISSING);
        EXPECT_NE(said.find(std::string(p.title) + ": no ensemble code holds it (variable code missing)"),
                  std::string::npos) << said;
        EXPECT_EQ(word_code(p.word, &said), 0);
        EXPECT_NE(said.find("VAR_dec_var: Member " + std::to_string(p.number) +
                            ": no member code holds numbers past 19"),
                  std::string::npos) << said;
    }
}

// members.grib2 holds -32, control 20, +12 and -0 in that order, each
// value raised by kind * 100 + number over the 2 m temperature's maximum
// (grib_ls -p max: 311.099).
TEST(EnsembleMembers, AReadAnswersWithTheMemberNamedOrNothing)
{
    const struct {
        const char *name;
        float max;             // 0: nothing read
        const char *message;   // said when nothing is read
    } rows[] = {
        {"members.grib2+:a2:ens[+12]t", 311.099f + 312, nullptr},
        {"members.grib2+::ens[+12]2t", 311.099f + 312, nullptr},
        {"members.grib2+:a2:ens[-0]t", 311.099f + 200, nullptr},
        // members the file does not hold
        {"members.grib2+:a2:ens[-12]t", 0, "GRD_read_file: Grid not found in file\n"},
        {"members.grib2+:a2:ens[c0]t", 0, "GRD_read_file: Grid not found in file\n"},
        // members past 19: refused, not read as the member their code was
        {"members.grib2+:a2:ens[-32]t", 0, "no member code holds numbers past 19"},
        {"members.grib2+:a2:ens[c20]t", 0, "no member code holds numbers past 19"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        use_tables(FIXTURES);
        Rec g;
        GRD_info info{};
        int type = 0, result = 9;
        char buf[FILE_NAME_LEN];
        std::snprintf(buf, sizeof buf, "%s", r.name);
        const std::string said = captured([&] { result = GRD_read_file(buf, &g.r, &info, &type); });
        if (r.max == 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(g.r.grid, nullptr);
            EXPECT_NE(said.find(r.message), std::string::npos) << said;
            continue;
        }
        ASSERT_EQ(result, 1) << said;
        float v[2];
        GRD_stats("maxmin", &g.r, v);
        EXPECT_NEAR(v[0], r.max, 0.01f);
    }

    // a member past 19 is still read by its product number, titled as
    // what it is, with no code
    use_tables(FIXTURES);
    Rec g;
    GRD_info info{};
    int type = 0, result = 9;
    char buf[FILE_NAME_LEN] = "members.grib2#0";
    const std::string said = captured([&] { result = GRD_read_file(buf, &g.r, &info, &type); });
    ASSERT_EQ(result, 1) << said;
    EXPECT_EQ(g.r.var, MISSING);
    EXPECT_NE(std::string(g.r.info).find("Ens[-32] "), std::string::npos) << g.r.info;
    EXPECT_NE(said.find("product 0: Ens[-32]: no ensemble code holds it (variable code missing)"), std::string::npos)
        << said;
}
