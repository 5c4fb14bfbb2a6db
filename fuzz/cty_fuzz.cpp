// Fuzz target of the station database reader and the selection items: the
// input is a comma-separated selection list, a line feed, and the text of
// a database file, which is read record by record and tested against the
// list.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include "fuzz_temp.h"
#include "zemcty.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t cut = input.find('\n');
    if (cut == std::string::npos) return 0;
    const std::string list = input.substr(0, cut).c_str();

    std::string path_name = fuzz_temp_template("cty_fuzz");
    char *path = path_name.data();
    int fd = mkstemp(path);
    if (fd == -1) return 0;
    const std::string body = input.substr(cut + 1);
    bool written = write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size());
    close(fd);

    int numid = 0;
    char **ids = nullptr;
    parse_string(list.c_str(), ',', &numid, &ids);
    if (written && CTY_open(path, 0, 0) != -1) {
        CTY_data rec;
        CTY_data_init(&rec);
        for (int n = 0; n < 10000 && CTY_read(0, &rec) > 0; n++) {
            CTY_data_cmp(numid, ids, &rec);
            CTY_ids_cmp(numid, ids, rec.id);
        }
        CTY_close(0);
    }
    free_parsed_array(numid, ids);
    unlink(path);
    return 0;
}
