// Sounding text fixtures (tests/fixtures/sounding/*.snd): rows
// "p h t td dir spd", '#' lines are comments.  Shared by the tests and the
// sounding benchmark; no test framework needed.
#ifndef ZEM_SND_FILE_H
#define ZEM_SND_FILE_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "zemupa.h"

namespace sndfile {

inline std::vector<UPA_level> read(const std::string &path)
{
    std::vector<UPA_level> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        UPA_level l{};
        if (row >> l.p >> l.h >> l.t >> l.td >> l.dir >> l.spd) out.push_back(l);
    }
    return out;
}

} // namespace sndfile

#endif
