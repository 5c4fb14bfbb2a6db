// Probability products and the words that select them: every product a
// file titles as a probability is selected by the word its title reads
// ("Prob (%) Temperature above 5.00 K" by ensprob[>5]t), or has no code
// and is named; no code is shared by products of different titles.
#include <gtest/gtest.h>
#include "grid/grid_files.h"

#include <cstdio>
#include <map>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace gridtest;

// What a header scan gives of a product, and what was said of it.
struct Product {
    GRD_report rep{};
    std::string title;   // the probability part of its title: "Prob (%) ... K"
    std::string word;    // the word that title reads, empty for none
};

// The word a title reads: its comparison and threshold, of temperature.
std::string title_word(const std::string &title)
{
    const struct {
        const char *text;
        char c;
    } forms[] = {{" Temperature below ", '<'}, {" Temperature above ", '>'}, {" Temperature in ", '^'}};
    for (const auto &f : forms) {
        const size_t at = title.find(f.text);
        if (at == std::string::npos) continue;
        return std::string("ensprob[") + f.c + std::to_string(std::stoi(title.substr(at + std::strlen(f.text)))) +
               "]t";
    }
    return "";
}

// The probability part of a title, from "Ens prob (%)", "Ens norm prob
// (%)" or "Prob (%)" on.
std::string prob_title(const std::string &info)
{
    for (const char *start : {"Ens prob (%)", "Ens norm prob (%)", "Prob (%)"}) {
        const size_t at = info.find(start);
        if (at != std::string::npos) return info.substr(at);
    }
    return "";
}

std::vector<Product> scan(const std::string &path, std::string *said)
{
    std::vector<Product> out;
    *said = captured([&] {
        int type = 0;
        const int fd = GRD_open(path.c_str(), 0, &type);
        ASSERT_GE(fd, 0);
        for (int n = 0;; n++) {
            Product p;
            int k = n;
            Rec r;
            if (GRD_read(fd, &r.r, 1, &k) == -1) break;
            p.rep = r.r;
            p.rep.grid = nullptr;
            p.title = prob_title(r.r.info);
            out.push_back(p);
        }
        GRD_close(fd);
    });
    return out;
}

// What a product of the fixture is (make_probabilities.sh): the title it
// must have, or the message that names it as having no code.
struct Expected {
    std::string title;
    std::string refusal;   // empty: it has a code
};

Expected expected(int n)
{
    const bool range = n / 72 == 1;   // template 4.9, else 4.5
    const int process = (int[]){0, 2, 4, 5}[n / 18 % 4];
    const int ptype = n / 2 % 9;
    const bool negative = n % 2;
    const double low = negative ? -10 : 5, up = negative ? -5 : 10;
    // the kinds of the two templates, by process and probability type:
    // 1-3 ensemble probabilities below, above and between; 4-8 plain
    // ones below, above, between, above the lower and below the upper limit
    int kind = 0;
    if (ptype <= 2 && (process == 4 || process == 5 || process == 2)) kind = 1 + ptype + (range && process != 4 ? 3 : 0);
    if (range && process == 2 && (ptype == 3 || ptype == 4)) kind = ptype + 4;
    char buf[120];
    if (kind == 0) {
        std::snprintf(buf, sizeof buf, "Probability type %d of generating process %d: no probability code holds it",
                      ptype, process);
        return {"", buf};
    }
    const char *prefix = kind <= 3 ? "Ens prob (%) Temperature" : "Prob (%) Temperature";
    switch (kind) {
    case 1: case 4: std::snprintf(buf, sizeof buf, "%s below %.2f K", prefix, low); break;
    case 2: case 5: std::snprintf(buf, sizeof buf, "%s above %.2f K", prefix, up); break;
    case 7: std::snprintf(buf, sizeof buf, "%s above %.2f K", prefix, low); break;
    case 8: std::snprintf(buf, sizeof buf, "%s below %.2f K", prefix, up); break;
    default: std::snprintf(buf, sizeof buf, "%s in %.2f-%.2f K", prefix, low, up); break;
    }
    // a plain probability between two limits: no kind digit is left for it
    return {buf, kind == 6 ? "no probability code holds it" : ""};
}

} // namespace

TEST(ProbabilityWords, EveryTitledProductIsSelectedByItsTitlesWordOrNamed)
{
    use_tables(".");
    std::string said;
    const std::vector<Product> products = scan(zemtest::fixture("grib2/probabilities.grib2"), &said);
    ASSERT_EQ(products.size(), 144u) << said;

    std::map<int, std::string> title_of_code;
    int selected = 0;
    for (size_t n = 0; n < products.size(); n++) {
        const Product &p = products[n];
        const Expected e = expected(static_cast<int>(n));
        SCOPED_TRACE("product " + std::to_string(n) + ": " + std::string(p.rep.info));
        if (!e.refusal.empty()) {
            EXPECT_EQ(p.rep.var, MISSING);
            const std::string note = ": product " + std::to_string(n) + ": ";
            const size_t at = said.find(note);
            ASSERT_NE(at, std::string::npos) << said;
            const size_t line_end = said.find('\n', at);
            EXPECT_NE(said.substr(at, line_end - at).find(e.refusal), std::string::npos) << said.substr(at, 200);
            continue;
        }
        EXPECT_EQ(p.title, e.title);
        EXPECT_STREQ(p.rep.units, "%");
        ASSERT_NE(p.rep.var, MISSING);
        // one title to a code
        const auto [it, fresh] = title_of_code.emplace(p.rep.var, p.title);
        EXPECT_EQ(it->second, p.title) << "code " << p.rep.var;

        // the title's word selects it, and only products of that word
        const std::string word = title_word(p.title);
        ASSERT_FALSE(word.empty());
        VAR_data key{};
        int type = MISSING;
        const std::string selection = "+::" + word;
        ASSERT_EQ(GRD_parse_params(selection.c_str(), &key, &type), -1) << word;
        for (size_t m = 0; m < products.size(); m++) {
            const Product &o = products[m];
            if (o.rep.var == MISSING) continue;
            EXPECT_EQ(GRD_test(&o.rep, &key, MISSING) == 1, title_word(o.title) == word)
                << word << " and product " << m << ": " << o.rep.info;
        }
        selected++;
    }
    // 4.5: processes 2, 4 and 5 of types 0-2; 4.9: process 4 of types 0-2,
    // processes 2 and 5 of types 0 and 1, process 2 of types 3 and 4; each
    // with both signs
    EXPECT_EQ(selected, 2 * (9 + 3 + 4 + 2));
}
