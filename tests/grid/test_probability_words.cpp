// Probability products and the words that select them: every product a
// file titles as a probability is selected by the word its title reads
// ("Prob (%) Temperature above 5.00 K" by ensprob[>5]t), or has no code
// and is named; no code is shared by products of different titles.  A
// word answers the ensemble probability wherever a file holds one, and
// products whose limits share a code are told apart by the word's
// threshold.  A limit or variable that is missing is never titled as a
// number.
#include <gtest/gtest.h>
#include "grid/grid_files.h"
#include "grib2_builder.h"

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

namespace {

// The messages of a GRIB file of one edition, whole.
std::vector<std::string> messages(const std::string &path)
{
    const std::string file = zemtest::read_file(path);
    std::vector<std::string> out;
    for (size_t at = 0; at + 16 <= file.size();) {
        const auto *p = reinterpret_cast<const unsigned char *>(file.data() + at);
        size_t len = 0;
        if (p[7] == 1) {
            len = (size_t(p[4]) << 16) | (size_t(p[5]) << 8) | p[6];
        } else {
            for (int k = 8; k < 16; k++) len = (len << 8) | p[k];
        }
        if (len < 16 || at + len > file.size()) break;
        out.push_back(file.substr(at, len));
        at += len;
    }
    return out;
}

// The probability fixtures of both editions (make_prob_words.sh and
// make_prob_words.py), the same products at the same places; edition 1
// has a 17th, a plain probability of parameter 192.
struct Edition {
    const char *name;
    const char *fixture;
};
const Edition editions[] = {{"grib1", "grib1/prob_words.grib1"}, {"grib2", "grib2/prob_words.grib2"}};

enum Msg {
    plain_below_5, ens_below_5, plain_above_5, ens_above_5, ens_in_5_10, ens_below_273_15, ens_below_273_1,
    ens_above_273_15, ens_above_274_1, ens_above_278_15, ens_below_m273_15, ens_below_m273_1, ens_in_273_15_280,
    ens_in_273_1_280, plain_below_273_15, plain_below_273_1, plain192_below_5
};

// What reading a file of these products with a word gave: the
// probability part of the title read, and what was said.
struct Answer {
    int result;
    std::string title;
    std::string said;
};

Answer answer(const Edition &e, const std::vector<Msg> &products, const std::string &word)
{
    const std::vector<std::string> all = messages(zemtest::fixture(e.fixture));
    const std::string dir = zemtest::enter_scratch_dir();
    std::string file;
    for (Msg p : products) file += all.at(static_cast<size_t>(p));
    zemtest::write_file(dir + "/probs", file);
    use_tables(dir);
    Answer a;
    Rec r;
    a.said = captured([&] {
        char name[FILE_NAME_LEN];
        std::snprintf(name, sizeof name, "probs+::%s", word.c_str());
        GRD_info info{};
        int type = 0;
        a.result = GRD_read_file(name, &r.r, &info, &type);
    });
    a.title = a.result == 1 ? prob_title(r.r.info) : "";
    return a;
}

} // namespace

// The word of one event answers the ensemble probability wherever the
// file holds one, before or after the plain one ("Prob (%)") of the same
// title, and the plain one where there is no ensemble one; of the plain
// ones, that of parameter 191 before 192's.
TEST(ProbabilityWords, TheEnsembleProbabilityAnswersWhereverTheFileHoldsOne)
{
    const std::string ens_below = "Ens prob (%) Temperature below 5.00 K", plain_below = "Prob (%) Temperature below 5.00 K";
    const std::string ens_above = "Ens prob (%) Temperature above 5.00 K", plain_above = "Prob (%) Temperature above 5.00 K";
    const struct {
        std::vector<Msg> file;
        const char *word;
        std::string title;
        bool grib1_only;
    } rows[] = {
        {{plain_below_5, ens_below_5}, "ensprob[<5]t", ens_below, false},
        {{ens_below_5, plain_below_5}, "ensprob[<5]t", ens_below, false},
        {{plain_below_5}, "ensprob[<5]t", plain_below, false},
        {{ens_below_5}, "ensprob[<5]t", ens_below, false},
        {{plain_above_5, ens_above_5}, "ensprob[>5]t", ens_above, false},
        {{ens_above_5, plain_above_5}, "ensprob[>5]t", ens_above, false},
        {{plain_above_5}, "ensprob[>5]t", plain_above, false},
        // other events of the file are no answer
        {{plain_above_5, plain_below_5, ens_above_5}, "ensprob[<5]t", plain_below, false},
        {{plain_below_5, ens_in_5_10, ens_above_5}, "ensprob[^5]t", "Ens prob (%) Temperature in 5.00-10.00 K", false},
        {{plain192_below_5, plain_below_5}, "ensprob[<5]t", plain_below, true},
        {{plain192_below_5, plain_below_5, ens_below_5}, "ensprob[<5]t", ens_below, true},
        {{plain192_below_5}, "ensprob[<5]t", plain_below, true},
    };
    for (const Edition &e : editions) {
        for (const auto &row : rows) {
            if (row.grib1_only && std::string(e.name) != "grib1") continue;
            std::string order;
            for (Msg p : row.file) order += std::to_string(p) + " ";
            SCOPED_TRACE(std::string(e.name) + ": products " + order + row.word);
            const Answer a = answer(e, row.file, row.word);
            EXPECT_EQ(a.result, 1) << a.said;
            EXPECT_EQ(a.title, row.title);
        }
    }
}

// Limits that share a threshold key (273.1, 273.15, 274.1 and 278.15)
// share a code.  A product alone in the file with its code answers every
// word of the key; where products of different limits hold the word's
// code, the one whose limit prints as the word's threshold answers, and
// where none does the word is refused, naming the limits.  Both signs,
// both orders, every event.
TEST(ProbabilityWords, LimitsSharingAKeyAreToldApartByTheWordsThreshold)
{
    const struct {
        std::vector<Msg> file;
        const char *word;
        const char *title;   // the answer, or null: refused with
        const char *said;    // this message after "GRD_search: "
    } rows[] = {
        // one product of the key: every word of the key
        {{ens_below_273_15}, "ensprob[<273]t", "Ens prob (%) Temperature below 273.15 K", nullptr},
        {{ens_below_273_15}, "ensprob[<273.1]t", "Ens prob (%) Temperature below 273.15 K", nullptr},
        {{ens_above_278_15}, "ensprob[>273.15]t", "Ens prob (%) Temperature above 278.15 K", nullptr},
        // several: the word's own limit
        {{ens_below_273_15, ens_below_273_1}, "ensprob[<273.1]t", "Ens prob (%) Temperature below 273.10 K", nullptr},
        {{ens_below_273_1, ens_below_273_15}, "ensprob[<273.1]t", "Ens prob (%) Temperature below 273.10 K", nullptr},
        {{ens_below_273_1, ens_below_273_15}, "ensprob[<273.15]t", "Ens prob (%) Temperature below 273.15 K", nullptr},
        {{ens_below_273_15, ens_below_273_1}, "ensprob[<273.10]t", "Ens prob (%) Temperature below 273.10 K", nullptr},
        {{ens_above_278_15, ens_above_273_15}, "ensprob[>273.15]t", "Ens prob (%) Temperature above 273.15 K", nullptr},
        {{ens_above_278_15, ens_above_273_15}, "ensprob[>278.15]t", "Ens prob (%) Temperature above 278.15 K", nullptr},
        {{ens_above_273_15, ens_above_274_1, ens_above_278_15}, "ensprob[>274.1]t",
         "Ens prob (%) Temperature above 274.10 K", nullptr},
        {{ens_below_m273_15, ens_below_m273_1}, "ensprob[<-273.1]t", "Ens prob (%) Temperature below -273.10 K",
         nullptr},
        {{ens_below_m273_1, ens_below_m273_15}, "ensprob[<-273.15]t", "Ens prob (%) Temperature below -273.15 K",
         nullptr},
        {{ens_in_273_15_280, ens_in_273_1_280}, "ensprob[^273.1]t", "Ens prob (%) Temperature in 273.10-280.00 K",
         nullptr},
        {{plain_below_273_15, plain_below_273_1}, "ensprob[<273.1]t", "Prob (%) Temperature below 273.10 K", nullptr},
        // products of other events, and a lone one of another code, do not count
        {{ens_above_273_15, ens_below_273_15, ens_above_278_15}, "ensprob[<273]t",
         "Ens prob (%) Temperature below 273.15 K", nullptr},
        {{ens_below_273_15, plain_below_273_1}, "ensprob[<273.1]t", "Ens prob (%) Temperature below 273.15 K",
         nullptr},
        // none, or a threshold of none of them: refused, the limits named
        {{ens_below_273_15, ens_below_273_1}, "ensprob[<273]t", nullptr,
         "ensprob[<273]t: products of the limits 273.15 and 273.10 share its code; none of them is 273.00"},
        {{ens_above_278_15, ens_above_273_15}, "ensprob[>274.1]t", nullptr,
         "ensprob[>274.1]t: products of the limits 278.15 and 273.15 share its code; none of them is 274.10"},
        {{ens_above_273_15, ens_above_274_1, ens_above_278_15}, "ensprob[>278]t", nullptr,
         "ensprob[>278]t: products of the limits 273.15, 274.10 and 278.15 share its code; none of them is 278.00"},
        {{ens_below_m273_15, ens_below_m273_1}, "ensprob[<-273]t", nullptr,
         "ensprob[<-273]t: products of the limits -273.15 and -273.10 share its code; none of them is -273.00"},
        {{ens_in_273_1_280, ens_in_273_15_280}, "ensprob[^274]t", nullptr,
         "ensprob[^274]t: products of the limits 273.10 and 273.15 share its code; none of them is 274.00"},
    };
    for (const Edition &e : editions) {
        for (const auto &row : rows) {
            std::string order;
            for (Msg p : row.file) order += std::to_string(p) + " ";
            SCOPED_TRACE(std::string(e.name) + ": products " + order + row.word);
            const Answer a = answer(e, row.file, row.word);
            if (row.title) {
                EXPECT_EQ(a.result, 1) << a.said;
                EXPECT_EQ(a.title, row.title);
                EXPECT_EQ(a.said.find("share its code"), std::string::npos) << a.said;
                continue;
            }
            EXPECT_NE(a.result, 1);
            EXPECT_NE(a.said.find(std::string("GRD_search: ") + row.said + "\n"), std::string::npos) << a.said;
            EXPECT_NE(a.said.find("Grid not found"), std::string::npos) << a.said;
        }
    }
}

namespace {

// A product definition of template 4.5 or 4.9 of temperature: the
// probability octets 35-47 with the limits given, a missing one as the
// format writes it (every octet 0xFF).
g2b::Bytes prob_section(int tmpl, int process, int ptype, bool low_missing, int low, bool up_missing, int up)
{
    g2b::Product p;
    p.tmpl = tmpl;
    p.process = process;
    g2b::Bytes extra("\x01\x0A", 2);
    g2b::put(extra, ptype, 1);
    g2b::put(extra, low_missing ? 0xFF : 0, 1);
    if (low_missing) g2b::put(extra, 0xFFFFFFFF, 4);
    else g2b::put_sm(extra, low, 4);
    g2b::put(extra, up_missing ? 0xFF : 0, 1);
    if (up_missing) g2b::put(extra, 0xFFFFFFFF, 4);
    else g2b::put_sm(extra, up, 4);
    p.extra = extra;
    return g2b::pds(p);
}

} // namespace

// A limit or a variable that a probability product lacks is said to be
// missing, or left out, never titled as the missing-value number; such a
// product has no code, and the message saying so stays.
TEST(ProbabilityWords, MissingLimitsAndVariablesAreNotTitledAsNumbers)
{
    use_tables(".");
    const struct {
        const char *what;
        g2b::Bytes sec;
        const char *title;
    } rows[] = {
        {"4.5 below a missing limit", prob_section(5, 4, 0, true, 0, false, 10),
         "Ens prob (%) Temperature below (missing) K"},
        {"4.5 above a missing limit", prob_section(5, 4, 1, false, 5, true, 0),
         "Ens prob (%) Temperature above (missing) K"},
        {"4.9 plain, in 5 to a missing limit", prob_section(9, 2, 2, false, 5, true, 0),
         "Prob (%) Temperature in 5.00-(missing) K"},
        {"4.5 in a missing limit to 10", prob_section(5, 4, 2, true, 0, false, 10),
         "Ens prob (%) Temperature in (missing)-10.00 K"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        GRD_report rep{};
        DOM_init(&rep.domain);
        GRD_init(&rep);
        const std::string said = captured([&] {
            GRIB2_pds(reinterpret_cast<const unsigned char *>(row.sec.data()), static_cast<long>(row.sec.size()), 0,
                      &rep);
        });
        EXPECT_EQ(prob_title(rep.info), row.title);
        EXPECT_EQ(std::string(rep.info).find("9999"), std::string::npos) << rep.info;
        EXPECT_EQ(rep.var, MISSING);
        EXPECT_NE(said.find(std::string(row.title) + ": no probability code holds it (variable code missing)"),
                  std::string::npos)
            << said;
    }

    // an edition 1 probability without its ensemble extension (of another
    // sub-centre): its variable, kind and limits are unknown
    for (int param : {191, 192}) {
        SCOPED_TRACE(param);
        unsigned char pdb[64] = {};
        const int octets[][2] = {{3, 28}, {4, 2},   {5, 7},  {6, 81}, {7, 255}, {8, 0x80}, {9, param},
                                 {10, 1}, {13, 24}, {14, 1}, {15, 2}, {16, 12}, {18, 1},   {26, 1}};
        for (const auto &o : octets) pdb[o[0]] = static_cast<unsigned char>(o[1]);
        GRD_report rep{};
        DOM_init(&rep.domain);
        GRD_init(&rep);
        rep.version = 1;
        const std::string said = captured([&] {
            GRIB_decode_PDB(pdb, &rep);
            GRIB_set_var(&rep);
        });
        EXPECT_EQ(prob_title(rep.info), param == 191 ? "Ens prob (%)" : "Ens norm prob (%)");
        EXPECT_EQ(std::string(rep.info).find("9999"), std::string::npos) << rep.info;
        EXPECT_EQ(rep.var, MISSING);
        EXPECT_NE(said.find("Probability " + std::to_string(param) +
                            " without its ensemble extension: no probability code holds it"),
                  std::string::npos)
            << said;
    }
}
