// The questions of the analysis that share work kept for an array of
// levels (single levels, parcels and their ascents, step walks), each
// answer as its bytes; and the fresh answers of soundings, formed by
// helper_fresh_answers in a process that computes nothing else, with the
// kept work dropped before every question and the soundings answered in
// two orders that must agree, so that nothing kept for one can reach
// another's reference.
#ifndef ZEM_SHARING_QUESTIONS_H
#define ZEM_SHARING_QUESTIONS_H

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "shell.h"
#include "zemupa.h"

namespace sharing {

constexpr int PRES = 100, HGHT = 103, THETA = 113;

using Levels = std::vector<UPA_level>;
// One question of a sounding: its answer as bytes.
using Question = std::function<std::string(Levels &)>;

template <typename T> std::string bytes(const T &v) { return std::string(reinterpret_cast<const char *>(&v), sizeof v); }

inline int count(const Levels &s) { return static_cast<int>(s.size()); }

// The questions in the analysis's order, named; the levels' own first
// pressure and height are the surface.  "theta layer" fills the levels'
// temperatures in place.
inline std::vector<std::pair<std::string, Question>> questions()
{
    static const WIND storm = {240, 25};
    auto wind_layer = [](Levels &s, float depth, bool hel) {
        if (hel) {
            HELICITY_params hp{};
            int r = helicity(s.data(), count(s), HGHT, s[0].h, s[0].h + depth, &storm, &hp);
            return bytes(hp) + bytes(r);
        }
        SHEAR_params sp{};
        int r = shear_layer(s.data(), count(s), HGHT, s[0].h, s[0].h + depth, nullptr, &sp);
        return bytes(sp) + bytes(r);
    };
    auto parcel = [](Levels &s, float thick) {
        UPA_level start{};
        UPA_level_init(&start);
        PARCEL_params pp{};
        parcel_calc(s.data(), count(s), &start, PRES, s[0].p, thick, &pp);
        return bytes(pp) + bytes(start);
    };
    return {
        {"thickness", [](Levels &s) { return bytes(thickness(s.data(), count(s), PRES, 1000, 500)); }},
        {"max temperature", [](Levels &s) { return bytes(max_temperature(s.data(), count(s), PRES, s[0].p, 150)); }},
        {"lapse rate", [](Levels &s) { return bytes(lapse_rate(s.data(), count(s), PRES, 700, 500)); }},
        {"lifted index", [](Levels &s) { return bytes(lifted_index(s.data(), count(s), PRES, s[0].p, 100, 500)); }},
        {"showalter", [](Levels &s) { return bytes(lifted_index(s.data(), count(s), PRES, 850, 0, 500)); }},
        {"totals", [](Levels &s) {
             return bytes(std::array<float, 3>{total_totals(s.data(), count(s)), vertical_totals(s.data(), count(s)),
                                               cross_totals(s.data(), count(s))});
         }},
        {"k sweat energy", [](Levels &s) {
             return bytes(std::array<float, 3>{k_index(s.data(), count(s)), sweat_index(s.data(), count(s)),
                                               energy_index(s.data(), count(s))});
         }},
        {"layer parcel", [parcel](Levels &s) { return parcel(s, 100); }},
        {"surface parcel", [parcel](Levels &s) { return parcel(s, 0); }},
        {"cap", [](Levels &s) { return bytes(cap_strength(s.data(), count(s), PRES, s[0].p, 100)); }},
        {"surface cap", [](Levels &s) { return bytes(cap_strength(s.data(), count(s), PRES, s[0].p, 0)); }},
        {"lifted index 300 700", [](Levels &s) {
             return bytes(std::array<float, 2>{lifted_index(s.data(), count(s), PRES, s[0].p, 100, 300),
                                               lifted_index(s.data(), count(s), PRES, s[0].p, 100, 700)});
         }},
        {"shear", [](Levels &s) {
             SHEAR_params sp{};
             int r = shear_layer(s.data(), count(s), HGHT, s[0].h, s[0].h + 3000, nullptr, &sp);
             return bytes(sp) + bytes(r);
         }},
        {"helicity", [](Levels &s) {
             HELICITY_params hp{};
             int r = helicity(s.data(), count(s), HGHT, s[0].h, s[0].h + 3000, &storm, &hp);
             return bytes(hp) + bytes(r);
         }},
        {"bulk richardson", [](Levels &s) {
             float brn, shear;
             int r = bulk_richardson(s.data(), count(s), PRES, s[0].p, 1500, &brn, &shear);
             return bytes(brn) + bytes(shear) + bytes(r);
         }},
        {"energy helicity",
         [](Levels &s) { return bytes(energy_helicity(s.data(), count(s), PRES, s[0].p, &storm, 1500)); }},
        {"theta lapse rates", [](Levels &s) {
             return bytes(std::array<float, 3>{theta_lapse_rate(s.data(), count(s), PRES, 850, 500),
                                               theta_pres_lapse_rate(s.data(), count(s), PRES, 850, 500),
                                               static_stability(s.data(), count(s), PRES, 700)});
         }},
        {"height layers", [](Levels &s) {
             return bytes(std::array<float, 2>{thickness(s.data(), count(s), HGHT, s[0].h, s[0].h + 3000),
                                               lapse_rate(s.data(), count(s), HGHT, s[0].h + 500, s[0].h + 3000)});
         }},
        {"theta layer", [](Levels &s) { return bytes(thickness(s.data(), count(s), THETA, 300, 320)); }},
        // the storm table's deeper and shallower layers
        {"helicity 6000", [wind_layer](Levels &s) { return wind_layer(s, 6000, true); }},
        {"shear 1000", [wind_layer](Levels &s) { return wind_layer(s, 1000, false); }},
        {"shear 6000", [wind_layer](Levels &s) { return wind_layer(s, 6000, false); }},
        {"helicity 1000", [wind_layer](Levels &s) { return wind_layer(s, 1000, true); }},
    };
}

using Answers = std::map<std::string, std::string>;

#ifdef ZEM_BINARY_DIR
// The soundings' fresh answers: the soundings go to a file in the current
// directory ([count][levels] each), helper_fresh_answers answers them a
// line each ("K name=hex"); none when its two orders disagree.
inline std::vector<Answers> fresh_answers(const std::vector<Levels> &soundings)
{
    std::vector<Answers> out(soundings.size());
    FILE *f = std::fopen("fresh_levels.bin", "wb");
    if (!f) return out;
    for (const Levels &s : soundings) {
        std::int32_t n = count(s);
        std::fwrite(&n, sizeof n, 1, f);
        std::fwrite(s.data(), sizeof(UPA_level), s.size(), f);
    }
    std::fclose(f);
    FILE *p = popen((zemtest::shell_word(ZEM_BINARY_DIR "/helper_fresh_answers") + " fresh_levels.bin").c_str(), "r");
    if (!p) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        unsigned k = 0;
        char name[64], hex[2048];
        if (std::sscanf(line, "%u %63[^=]=%2047s", &k, name, hex) != 3 || k >= out.size()) continue;
        std::string b;
        for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
            unsigned v = 0;
            std::sscanf(hex + i, "%2x", &v);
            b.push_back(static_cast<char>(v));
        }
        out[k][name] = b;
    }
    pclose(p);
    return out;
}
#endif

} // namespace sharing

#endif
