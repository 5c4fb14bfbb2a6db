// Fuzz target of the text helpers and line readers: the input is both a
// text (up to its first NUL) for the splitters, editors, number formatter
// and identifier reader, and a stream for the line readers.  Every split
// must hand back argc words that lie inside its one copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "fuzz_check.h"
#include "zem.h"

namespace {

/* The words of a split all lie in the copy that argv[0] starts. */
void check_split(int ret, int argc, char **argv, size_t text_len, bool null_ended)
{
    if (ret != 0) {
        check(argc == 0);
        return;
    }
    check(argc >= 1 && argv);
    const char *copy = argv[0];
    for (int i = 0; i < argc; i++) {
        check(argv[i] >= copy && argv[i] <= copy + text_len);
        check(argv[i] + std::strlen(argv[i]) <= copy + text_len);
    }
    if (null_ended) check(argv[argc] == nullptr);
    free_parsed_array(argc, argv);
}

template <typename F> void edit_copy(const std::string &text, F edit)
{
    std::string buf = text;
    edit(buf.data());
    check(std::strlen(buf.c_str()) <= text.size());
}

void read_lines(const uint8_t *data, size_t size)
{
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!f) return;
    char line[FGETLINE_LEN + 1];
    char small[8];
    for (int round = 0; round < 4096; round++) {
        int n;
        switch (round % 5) {
        case 0: n = fgetline(f, line); check(n <= FGETLINE_LEN); break;
        case 1: n = fgetnline(f, small, 7); check(n <= 7); break;
        case 2: n = fget_rawstring(f, small, 7); break;
        case 3: n = fget_cutline(f, small, 7); check(n <= 7); break;
        default: n = fskipline(f); break;
        }
        if (n < 0 && std::feof(f)) break;
    }
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
    const size_t len = text.size();
    int argc = 0;
    char **argv = nullptr;

    int ret = parse_string(text.c_str(), len ? text[0] : ',', &argc, &argv);
    check_split(ret, argc, argv, len, false);
    ret = parse_command(text.c_str(), &argc, &argv);
    check_split(ret, argc, argv, len, true);
    ret = parse_command_line("cmd", text.c_str(), &argc, &argv);
    check_split(ret, argc, argv, len + 4, true);

    edit_copy(text, strip_spaces);
    edit_copy(text, strip_escape);
    edit_copy(text, wstrim_string);
    edit_copy(text, [](char *s) { return clean_line(reinterpret_cast<unsigned char *>(s)); });
    edit_copy(text, [&](char *s) { return shift_string(s, static_cast<int>(len % 7) - 3); });
    check(stricmp(text.c_str(), text.c_str()) == 0);
    check(strnicmp(text.c_str(), text.c_str(), static_cast<int>(len)) == 0);

    int wmo = 0;
    if (id_to_wmo(text.c_str(), &wmo) == 0) {
        char id[12];
        wmo_to_id(id, wmo);
        check(std::strlen(id) < sizeof id);
    }

    float x = 0.0f;
    if (size >= sizeof x) std::memcpy(&x, data + size - sizeof x, sizeof x);
    char num[SET_NUM_LEN];
    set_num(num, text.c_str(), x);
    check(std::strlen(num) < SET_NUM_LEN);
    float2int(x);

    read_lines(data, size);
    return 0;
}
