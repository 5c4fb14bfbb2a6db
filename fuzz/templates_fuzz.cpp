// Fuzz target of the file-name templates: the input is a template, a line
// feed, a typed name, a line feed, then bytes for a date and forced date
// parts.  Names are built, header names built, the typed name matched and
// its extra information split; every result must fit its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "zem.h"

namespace {

/* Next small signed value from the tail bytes, 0 when they run out. */
int next_value(const std::string &bytes, size_t &pos)
{
    if (pos >= bytes.size()) return 0;
    return static_cast<signed char>(bytes[pos++]);
}

void check_fits(const char *text)
{
    if (std::strlen(text) >= static_cast<size_t>(FILE_NAME_LEN)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t cut1 = input.find('\n');
    if (cut1 == std::string::npos) return 0;
    const size_t cut2 = input.find('\n', cut1 + 1);
    if (cut2 == std::string::npos) return 0;
    const std::string tmpl = input.substr(0, cut1).c_str();
    const std::string typed = input.substr(cut1 + 1, cut2 - cut1 - 1).c_str();
    const std::string tail = input.substr(cut2 + 1);

    /* Requests of current and latest files and "exit" leave the template
     * language: they are other targets' business. */
    if (typed[0] == '#' || strnicmp(typed.c_str(), "cu", 2) == 0 ||
        strnicmp(typed.c_str(), "la", 2) == 0 || stricmp(typed.c_str(), "exit") == 0)
        return 0;

    size_t pos = 0;
    Date date = {2000 + next_value(tail, pos), next_value(tail, pos), next_value(tail, pos),
                 MISSING, MISSING, next_value(tail, pos), next_value(tail, pos), 0};
    int fy = next_value(tail, pos), fh = next_value(tail, pos) * 7, fn = next_value(tail, pos) * 3;
    Date forced = {fy > 100 ? MISSING : fy + 1990, MISSING, MISSING, MISSING, MISSING,
                   fh == 0 ? MISSING : fh, fn == 0 ? MISSING : fn, 0};
    FILE_set_time(&forced);
    FILE_set_type(next_value(tail, pos) & 1);
    FILE_set_key('x', typed.c_str());

    std::string at = "@" + tmpl;
    std::vector<char> name(at.begin(), at.end());
    name.push_back('\0');
    FILE_set_name(name.data());
    FILE_set_name_conv(("3600 x " + tmpl).c_str());
    FILE_set_name(name.data());

    char out[FILE_NAME_LEN];
    FILE_set_date(&date, out);
    check_fits(out);
    FILE_hdr_set_date(&date, out);
    check_fits(out);
    FILE_set_filename(typed.c_str());
    FILE_set_date(&date, out);
    check_fits(out);
    FILE_set_file(typed.c_str(), out);
    check_fits(out);
    check_fits(FILE_get_filename(nullptr));
    FILE_set_date(nullptr, out);
    check_fits(out);

    std::vector<char> copy(typed.begin(), typed.end());
    copy.push_back('\0');
    FILE_extract_extra_info(copy.data());
    if (std::strlen(FILE_get_ext_info()) >= static_cast<size_t>(FILE_EXT_INFO_LEN)) std::abort();
    return 0;
}
