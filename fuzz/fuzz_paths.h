// The folders a file-name word's path codes stand for ("%D", "%3G", ...),
// for fuzz targets whose calculators write the files their words name.  A
// code's folder is put in the name as it is, with no '/' of its own, so a
// folder resource of "/tmp/x" makes "%D+" the file "/tmp/x+" beside it: the
// targets set each folder with its ending '/' and drop the words whose
// codes name folders they cannot move.
#ifndef ZEM_FUZZ_PATHS_H
#define ZEM_FUZZ_PATHS_H

#include <cctype>
#include <cstring>
#include <string>
#include "zem.h"

// The codes of the folder resources, and the resources.
inline constexpr struct {
    char code;
    const char *resource;
} FUZZ_PATH_CODES[] = {
    {'C', "con_path"},   {'D', "data_path"},  {'F', "file_path"},  {'R', "raw_path"},
    {'G', "grid_path"},  {'W', "watch_path"}, {'I', "image_path"}, {'T', "text_path"},
    {'M', "model_path"}, {'S', "sat_path"},
};

// Every folder resource but those whose codes are in `keep` is `dir` with
// its ending '/'.
inline void fuzz_paths_to(const std::string &dir, const char *keep = "")
{
    const std::string folder = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    for (const auto &p : FUZZ_PATH_CODES)
        if (!std::strchr(keep, p.code)) RES_put(p.resource, folder.c_str());
}

// Does the word hold a code among `codes` ("%F", "%2F"), or a resource's
// text ("%{name}"), whose folder or text may lead out of the scratch
// folder?
inline bool fuzz_word_leaves(const std::string &word, const char *codes)
{
    for (size_t i = 0; i < word.size(); i++) {
        if (word[i] != '%') continue;
        size_t k = i + 1;
        while (k < word.size() && std::isdigit(static_cast<unsigned char>(word[k]))) k++;
        if (k == word.size()) return false;
        if (word[k] == '{' || (word[k] != '\0' && std::strchr(codes, word[k]))) return true;
        // "%%" is a '%' of the name
        i = word[k] == '%' ? k : i;
    }
    return false;
}

#endif
