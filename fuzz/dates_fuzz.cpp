// Fuzz target of the date texts: the input's first four lines are a date
// label (as grid, point-data and image headers store one), a display time
// zone, a decode_hour window and a current-or-latest file request; the
// bytes after the fourth line give time codes.  Every label written from
// what was read must fit its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "fuzz_check.h"
#include "zem.h"

namespace {

/* Next time code from the tail bytes: a hour count, a day or month code,
 * or a coded kind with two times. */
int next_code(const std::string &tail, size_t &pos)
{
    if (pos + 2 > tail.size()) return 12;
    const int a = static_cast<unsigned char>(tail[pos]);
    const int b = static_cast<unsigned char>(tail[pos + 1]);
    pos += 2;
    switch (a % 4) {
    case 0: return b - 128;
    case 1: return 800 + b % 200;
    case 2: return (a % 25) * 1000000 + b * 4 * 1000 + b;
    default: return a == 255 ? MISSING : a * 3;
    }
}

void write_labels(Date date, int code, const char *format)
{
    Guarded label(DATE_LABEL_LEN), seq(DATE_SEQ_LEN), fh(DATE_FHOUR_LEN);
    Guarded flabel(DATE_FLABEL_LEN), formatted(DATE_FORMAT_LEN);
    DATE_make_label(&date, label.get());
    label.verify();
    DATE_fhour_label(fh.get(), code, date.hour == MISSING);
    fh.verify();
    DATE_format_label(formatted.get(), format, code, "ETA", &date);
    formatted.verify();
    DATE_make_label_for_time_mod(code, "ETA", &date, flabel.get());
    flabel.verify();
    DATE_make_label_for_time(code, 7083, &date, flabel.get());
    flabel.verify();
    DATE_make_label_valid_time(code, &date, flabel.get());
    flabel.verify();
    Date copy = date;
    DATE_make_label_for(code, 7083, DATE_num_sec(&copy), flabel.get());
    flabel.verify();
    DATE_make_seq(&date, seq.get());
    seq.verify();
    Date back;
    DATE_init(&back);
    DATE_decode_seq(seq.get(), &back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        MESS_set_str("none");
        /* A fixed clock, so a request gives the same names every run. */
        setenv("zemcurtime", "#2024051014", 1);
        char tmpl[] = "@/nonexistent_zem_fuzz/%y%m%d%3h.grb";
        FILE_set_name(tmpl);
        return true;
    }();
    (void)ready;

    const std::string input(reinterpret_cast<const char *>(data), size);
    std::string lines[4];
    size_t start = 0;
    for (std::string &line : lines) {
        if (start > input.size()) break;
        const size_t nl = input.find('\n', start);
        line = input.substr(start, nl == std::string::npos ? std::string::npos : nl - start).c_str();
        start = nl == std::string::npos ? input.size() + 1 : nl + 1;
    }
    const std::string tail = start < input.size() ? input.substr(start) : std::string();
    size_t pos = 0;

    Date date;
    DATE_decode_label(lines[0].c_str(), &date);
    write_labels(date, next_code(tail, pos), lines[0].c_str());

    DATE_set_TZ(lines[1].c_str());
    write_labels(date, next_code(tail, pos), lines[1].c_str());

    RES_put("decode_hour", lines[2].c_str());
    Date base = {2024, 1, 5, MISSING, MISSING, 1, 30, 0};
    DATE_set_datim(&base);
    for (int hhmm : {0, 59, 100, 1230, 2359, next_code(tail, pos)}) DATE_chk_range(hhmm);

    /* A latest-file request counts at most 9999 candidates: bounded work. */
    Guarded name(FILE_NAME_LEN);
    FILE_set_current(lines[3].c_str(), name.get());
    name.verify();
    check(std::strlen(name.get()) < static_cast<size_t>(FILE_NAME_LEN));
    return 0;
}
