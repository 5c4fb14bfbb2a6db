// Fresh answers of soundings for the shared-work tests: every sounding of
// the file ([int32 count][count levels] each) is answered in a child
// process forked from this one, which never computes anything itself, so
// no answer can come from work kept for another sounding; every question
// on a copy of the levels with the kept work dropped before it.
//   helper_fresh_answers FILE
// Prints "K name=hex" a line per question of sounding K (from 0).
#include "sounding/sharing_questions.h"

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstdint>
#include <vector>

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
    std::fflush(stdout);
    for (size_t k = 0; k < soundings.size(); k++) {
        pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) {
            for (auto &q : sharing::questions()) {
                sharing::Levels copy = soundings[k];
                UPA_new_sounding();
                std::string b = q.second(copy);
                std::printf("%zu %s=", k, q.first.c_str());
                for (unsigned char c : b) std::printf("%02x", c);
                std::printf("\n");
            }
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    return 0;
}
