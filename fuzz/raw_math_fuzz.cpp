// Fuzz target of the point-data calculator: the input's first line is a
// command's words, its second the identifier list and, after a blank, the
// calculator's parameter words, and the rest, split at
// a line "%%", the point-data files A and B in a scratch directory.  The
// command runs on them in that directory, which is also every folder its
// words' path codes name; every file it writes holds no "nan" or "inf".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "fuzz_paths.h"
#include "fuzz_temp.h"
#include "fuzz_check.h"
#include "zemraw.h"

namespace {

constexpr const char *STEM = "zem_raw_math_fuzz";

std::vector<std::string> split_lines(const std::string &text, size_t max)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (out.size() + 1 < max && std::getline(in, line)) out.push_back(line);
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.push_back(rest);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096) return 0;
    const std::string input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> parts = split_lines(input, 3);
    parts.resize(3);
    const std::string files = parts[2];
    const size_t cut = files.find("\n%%\n");
    // A keeps the end of its last line: a line cut short is damage of its own
    const std::string a = cut == std::string::npos ? files : files.substr(0, cut + 1),
                      b = cut == std::string::npos ? "" : files.substr(cut + 4);

    const std::string &dir = fuzz_scratch_dir(STEM);
    std::ofstream(dir + "/A", std::ios::binary) << a;
    std::ofstream(dir + "/B", std::ios::binary) << b;

    /* words naming places outside the scratch directory are dropped: the
     * tables' folder, whose code it keeps, and a resource's text among them */
    std::vector<std::string> words;
    std::istringstream w(parts[0]);
    for (std::string word; w >> word && words.size() < 20;)
        if (word.find('/') == std::string::npos && word[0] != '.' && word[0] != '~' && !fuzz_word_leaves(word, "F"))
            words.push_back(word);
    /* exactly as many word pointers as words: a read past the list is an
     * overflow the sanitizer reports */
    std::unique_ptr<char *[]> argv(words.empty() ? nullptr : new char *[words.size()]);
    for (size_t i = 0; i < words.size(); i++) argv[i] = words[i].data();

    static const bool quiet = [] {
        /* the standard streams ("-", "std") read nothing and keep no output */
        return std::freopen("/dev/null", "r", stdin) && std::freopen("/dev/null", "w", stdout);
    }();
    (void)quiet;
    MESS_set(0, 0);
    fuzz_paths_to(dir, "F");
    const size_t blank = parts[1].find(' ');
    RES_put("identifier", parts[1].substr(0, blank).c_str());
    RES_put("parameter", blank == std::string::npos ? "" : parts[1].substr(blank + 1).c_str());
    {
        // a bare name, or one a path code makes ("%D+" is ".+" when the
        // folder is the working one), is written in the scratch directory
        FuzzInScratch here(STEM);
        if (!here.entered) return 0;
        RAW_math_command(static_cast<int>(words.size()), argv.get());
    }

    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename();
        if (name == "A" || name == "B") continue;
        /* the value of every record after the three header lines */
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        for (int n = 0; std::getline(in, line); n++) {
            std::istringstream rec(line);
            std::string id, lat, lon, value;
            if (n < 3 || !(rec >> id >> lat >> lon >> value)) continue;
            value = value.substr(0, value.find(':'));
            for (char &c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            check(value.find("nan") == std::string::npos && value.find("inf") == std::string::npos);
        }
    }
    // each input meets an empty folder
    fuzz_clear_scratch(STEM);
    return 0;
}
