/* grib_seen.cpp - products met before: while a caller's test is set, the
 * codes a header read decoded are kept under the octets they came from, so
 * that a later product with the same octets (a copy of the file further on)
 * is put to the test before anything of it is decoded.
 * State: the test and its context, and the codes kept since it was set. */
#include "zemgrd.h"

#include <string>
#include <unordered_map>

namespace {

/* The codes GRD_test looks at. */
struct Codes {
    int var, ltype, level, time, type;
};

/* The caller's test (null: none) and what it is given back. */
GRD_header_test test = nullptr;
void *test_ctx = nullptr;

/* Codes of the products decoded since the test was set, by their octets. */
std::unordered_map<std::string, Codes> seen;

/* A file of many distinct products would make the table grow with it; past
 * this many the rest are decoded as though no test were set. */
constexpr size_t SEEN_MAX = 1 << 14;

/* The record the test is given: only the codes are filled. */
GRD_report codes_rec{};

/* The octets looked up, kept between calls so that a lookup allocates
 * nothing once it has grown. */
std::string lookup;

} // namespace

int GRD_set_header_test(GRD_header_test fn, void *ctx)
{
    test = fn;
    test_ctx = ctx;
    seen.clear();
    return 0;
}

int GRIB_header_tested()
{
    return test != nullptr;
}

int GRIB_pass_over(const unsigned char *key, size_t n)
{
    if (!test || !key) return 0;
    lookup.assign(reinterpret_cast<const char *>(key), n);
    const auto it = seen.find(lookup);
    if (it == seen.end()) return 0;
    const Codes &c = it->second;
    codes_rec.var = c.var;
    codes_rec.ltype = c.ltype;
    codes_rec.level = c.level;
    codes_rec.time = c.time;
    codes_rec.type = c.type;
    return test(&codes_rec, test_ctx) ? 0 : 1;
}

void GRIB_passed_codes(GRD_report *grd)
{
    if (!grd) return;
    grd->var = codes_rec.var;
    grd->ltype = codes_rec.ltype;
    grd->level = codes_rec.level;
    grd->time = codes_rec.time;
    grd->type = codes_rec.type;
}

void GRIB_remember(const unsigned char *key, size_t n, const GRD_report *grd)
{
    if (!test || !key || !grd || seen.size() >= SEEN_MAX) return;
    seen.emplace(std::string(reinterpret_cast<const char *>(key), n),
                 Codes{grd->var, grd->ltype, grd->level, grd->time, grd->type});
}
