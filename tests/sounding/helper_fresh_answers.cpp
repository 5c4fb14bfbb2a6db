// Fresh answers of soundings for the shared-work tests: every sounding of
// the file ([int32 count][count levels] each) is answered in this process,
// which computes nothing else, every question on a copy of the levels with
// the kept work dropped before it (UPA_new_sounding).  The soundings are
// answered twice, first to last and last to first: an answer that depended
// on work kept from the sounding before would differ between the two
// passes, so a reset that left something behind cannot pass for fresh.
//   helper_fresh_answers FILE
// Prints "K name=hex" a line per question of sounding K (from 0); ends 1,
// naming the first such question on standard error, when the passes differ.
#include "sounding/sharing_questions.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Answers = std::vector<std::vector<std::pair<std::string, std::string>>>;

// Answers of the soundings in the given order of their indices.
Answers answer(const std::vector<sharing::Levels> &soundings, const std::vector<size_t> &order)
{
    Answers out(soundings.size());
    for (size_t k : order)
        for (auto &q : sharing::questions()) {
            sharing::Levels copy = soundings[k];
            UPA_new_sounding();
            out[k].push_back({q.first, q.second(copy)});
        }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: helper_fresh_answers FILE\n");
        return 2;
    }
    FILE *f = std::fopen(argv[1], "rb");
    if (!f) return 255;
    std::vector<sharing::Levels> soundings;
    std::int32_t n;
    while (std::fread(&n, sizeof n, 1, f) == 1 && n >= 0 && n <= UPA_MAX_LEVELS) {
        sharing::Levels s(static_cast<size_t>(n));
        if (std::fread(s.data(), sizeof(UPA_level), s.size(), f) != s.size()) break;
        soundings.push_back(s);
    }
    std::fclose(f);
    MESS_set(0, 0);

    std::vector<size_t> forward, backward;
    for (size_t k = 0; k < soundings.size(); k++) forward.push_back(k);
    backward.assign(forward.rbegin(), forward.rend());
    Answers first = answer(soundings, forward), second = answer(soundings, backward);
    for (size_t k = 0; k < soundings.size(); k++)
        for (size_t i = 0; i < first[k].size(); i++)
            if (first[k][i] != second[k][i]) {
                std::fprintf(stderr, "helper_fresh_answers: sounding %zu, %s: the answer depends on the soundings "
                             "answered before it\n", k, first[k][i].first.c_str());
                return 1;
            }
    for (size_t k = 0; k < soundings.size(); k++)
        for (auto &[name, b] : first[k]) {
            std::printf("%zu %s=", k, name.c_str());
            for (unsigned char c : b) std::printf("%02x", c);
            std::printf("\n");
        }
    return 0;
}
