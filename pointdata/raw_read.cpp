/* raw_read.cpp - point-data ("ZEMRAW") files: detection, five slots of
 * open files, the header with its field list, the reader (value by
 * value, by column or by name) with its value-token decoder, and the
 * writer of headers and records.  A line cut or garbled inside a number,
 * and a file with neither a header nor a record, is named and passed
 * over.  State: the five slots, each empty or owning one Slot record:
 * the RAW_file record of the face and all this module keeps of the file
 * beside it (its text source, its current record line). */
#include "zemraw.h"
#include "raw_int.h"
#include "core_int.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr float FMISS = static_cast<float>(MISSING);

/* One open file.  Its readers take the slot, never another slot's state:
 * two files read in turn, value by value, keep their own lines. */
struct Slot {
    RAW_file file{};               /* stream, type, access, counters and fields */
    TextSource src;                /* the text read: name, reader, line number, damage */
    char line[RAW_LINE_LEN + 1] = "";   /* the current record line as a C text */
    /* Where the records begin (offset, and the line before them) once the
     * header is read; -1 before. */
    long data_at = -1;
    long data_line = -1;
    bool cut_warned = false;       /* texts cut in the file were reported once */
    bool numbers_only = false;     /* its values are computed with (RAW_numbers_only) */
    long named_line = -1;          /* the last line named for such a value */
    bool no_header = false;        /* named as holding no header: nothing is read from it */
    /* The first line of a file whose type was detected, read when it was
     * opened to judge it: given to the first read instead of a new line. */
    bool first_kept = false;
    int first_got = 0;
};

std::unique_ptr<Slot> slots[RAW_MAX_FILES];

Slot *slot_of(int fd)
{
    return fd >= 0 && fd < RAW_MAX_FILES ? slots[fd].get() : nullptr;
}

RAW_file *file_of(int fd)
{
    Slot *s = slot_of(fd);
    return s ? &s->file : nullptr;
}

bool headed(const RAW_file *f) { return f->type == 1 || f->type == 2; }
bool is_std(const RAW_file *f) { return f->file == stdin || f->file == stdout; }

void warn_cut(Slot &s, const char *what, const char *func = "RAW_read")
{
    if (s.cut_warned) return;
    s.cut_warned = true;
    MESS_print(M_warn, "%s: %s cut to fit\n", func, what);
}

/* Copies at most size - 1 characters; true when the text was cut. */
bool copy_cut(char *dst, size_t size, const char *src, size_t len)
{
    const bool cut = len > size - 1;
    if (cut) len = size - 1;
    if (len > 0) std::memcpy(dst, src, len);
    dst[len] = '\0';
    return cut;
}

/* The text of the slot's line last read as a C text (a NUL byte, named
 * already, becomes a blank). */
void as_text(const std::string &text, char *buf)
{
    for (size_t i = 0; i < text.size(); i++) buf[i] = text[i] ? text[i] : ' ';
    buf[text.size()] = '\0';
}

/* The next line of the slot's text, as text_line gives it: the first
 * line kept when the file was judged at its opening comes first. */
int next_line(Slot &s)
{
    if (s.first_kept) {
        s.first_kept = false;
        return s.first_got;
    }
    return text_line(s.src);
}

/* How a file of nothing is named, read with or without a header. */
constexpr const char *NO_HEADER_EMPTY = "No header: the file is empty";

/* Field-list lines are read whole up to this length: 75 entries of a
 * name, info and format fit many times over. */
constexpr size_t LIST_LINE_LEN = 1 << 16;

/* Removes trailing blanks, tabs and carriage returns. */
void trim_end(char *s)
{
    size_t n = std::strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r')) s[--n] = '\0';
}

/* The word at pos of the slot's line (blanks skipped first): its start
 * and length; false when the line has no more words. */
bool word_at(const Slot &sl, int pos, int *start, int *len)
{
    const char *line = sl.line;
    const int n = static_cast<int>(std::strlen(line));
    int p = pos < 0 ? 0 : pos > n ? n : pos;
    while (p < n && std::isspace(static_cast<unsigned char>(line[p]))) p++;
    if (p >= n) return false;
    int e = p;
    while (e < n && !std::isspace(static_cast<unsigned char>(line[e]))) e++;
    *start = p;
    *len = e - p;
    return true;
}

std::string word_text(const Slot &sl, int start, int len)
{
    return std::string(sl.line + start, static_cast<size_t>(len));
}

/* A whole word that is a finite number (or "-", the missing value):
 * its value; false for anything else ("0x10", "1e999", "12,5"). */
bool number_word(std::string_view w, float *out)
{
    if (w == "-") {
        *out = FMISS;
        return true;
    }
    return token_float(w, out);
}

/* A value text that begins as a number ('-', a digit or '.') is one
 * number, or two joined by ','; anything else in it is damage ("10%5.91"
 * would read as 10).  "-" alone is the missing value. */
bool whole_value(std::string_view text)
{
    const char c = text.empty() ? '\0' : text[0];
    if (text == "-" || !(c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c)))) return true;
    float v;
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return token_float(text, &v);
    return token_float(text.substr(0, comma), &v) && token_float(text.substr(comma + 1), &v);
}

/* The value text of a token: without its ':' format and its "name=". */
std::string_view value_text(std::string_view token)
{
    std::string_view text = token.substr(0, token.find(':'));
    const size_t eq = text.find('=');
    return eq == std::string_view::npos ? text : text.substr(eq + 1);
}

/* Whether a value token gives its value by name ("t=12:fm"). */
bool by_name(std::string_view token)
{
    return token.substr(0, token.find(':')).find('=') != std::string_view::npos;
}

/* What is damaged in a record line of file f (text, its NUL bytes kept;
 * the current line holds it as a C text), empty when nothing: a NUL
 * byte, a field too few or too many for the field list (a value split by
 * a blank, "1018.58" become "1018 .58", shifts every column after it; a
 * location cut short), a location word that is no number (or "-"), or a
 * value that is not wholly a number where it begins as one.  Values given
 * by name may follow the columns.  A record may end before its last
 * values (they read as missing), but not for a slot whose values are
 * computed with: there a line cut before its value would drop the
 * station without a word.  A file without a field list has neither a
 * fixed location nor a column count. */
std::string line_fault(const Slot &sl, const std::string &text)
{
    const RAW_file *f = &sl.file;
    std::string what;
    const std::vector<std::string_view> words = text_fields(text, SIZE_MAX, nullptr);
    if (f->num_field > 0) {
        const size_t columns = static_cast<size_t>(f->num_field);
        const size_t head = static_cast<size_t>(std::clamp(f->field_off, 1, f->num_field));
        size_t named = 0;
        for (size_t i = columns; i < words.size(); i++)
            if (by_name(words[i])) named++;
        line_fields(text, sl.numbers_only ? columns : head, columns + named, nullptr, &what);
    } else {
        line_fields(text, 0, SIZE_MAX, nullptr, &what);
    }
    if (!what.empty()) return what;
    const size_t places = f->field_off == 3 ? 2 : f->field_off == 2 ? 1 : 0;
    for (size_t k = 1; k <= places && k < words.size(); k++) {
        float v;
        if (!number_word(words[k], &v)) return not_a_number(words[k], false);
    }
    for (size_t k = places + 1; k < words.size(); k++)
        if (!whole_value(value_text(words[k]))) return not_a_number(words[k], false);
    return "";
}

/* The record's head fields from the current line; the position after the
 * location columns. */
int decode_head(Slot &sl, RAW_report *r)
{
    RAW_file *f = &sl.file;
    const char *line = sl.line;
    int s = 0, l = 0;
    r->type = MISSING;
    r->lat = r->lon = r->value[0] = r->value[1] = FMISS;
    r->data[0] = r->format[0] = '\0';
    r->id[0] = '\0';
    if (!word_at(sl, 0, &s, &l)) {
        f->field_ind[0] = f->field_ind[1] = f->field_ind[2] = 0;
        return 0;
    }
    f->field_ind[0] = s;
    copy_cut(r->id, sizeof r->id, line + s, static_cast<size_t>(l));
    if (std::strlen(r->id) > 4) {
        /* leading digits as a number, without overflow */
        long long n = 0;
        const char *p = r->id;
        bool over = false;
        for (; std::isdigit(static_cast<unsigned char>(*p)) && !over; p++) {
            n = n * 10 + (*p - '0');
            over = n > INT_MAX;
        }
        r->wmo = over ? MISSING : static_cast<int>(n);
    }
    int pos = s + l;
    f->field_ind[1] = pos;
    f->field_ind[2] = pos;
    if (f->field_off == 3 || f->field_off == 0) {
        int s1, l1, s2, l2;
        float lat = FMISS, lon = FMISS;
        const bool two = word_at(sl, pos, &s1, &l1) && word_at(sl, s1 + l1, &s2, &l2);
        if (two && number_word(std::string_view(line + s1, static_cast<size_t>(l1)), &lat) &&
            number_word(std::string_view(line + s2, static_cast<size_t>(l2)), &lon)) {
            r->lat = lat;
            r->lon = lon;
            f->field_ind[2] = s2;
            pos = s2 + l2;
        } else if (f->field_off == 3) {
            /* the two location words are there, whatever they hold */
            if (word_at(sl, pos, &s1, &l1)) {
                pos = s1 + l1;
                if (word_at(sl, pos, &s2, &l2)) pos = s2 + l2;
            }
        }
    } else if (f->field_off == 2) {
        int s1, l1;
        float p = FMISS;
        if (word_at(sl, pos, &s1, &l1)) {
            if (number_word(std::string_view(line + s1, static_cast<size_t>(l1)), &p)) r->lat = p;
            pos = s1 + l1;
        }
    }
    return pos;
}

/* The n-th value word from pos; its start and length. */
bool nth_word(const Slot &sl, int pos, int n, int *s, int *l)
{
    for (int i = 0; i <= n; i++) {
        if (!word_at(sl, pos, s, l)) return false;
        pos = *s + *l;
    }
    return true;
}

/* A value of a slot whose values are computed with: one number or "-"
 * (or empty: a token of a format alone).  Text, and two numbers ("988,45"
 * is a pressure written with a decimal comma as often as a pair), cannot
 * be computed with: the line is named damaged, once. */
void need_number(Slot &sl, std::string_view token)
{
    if (!sl.numbers_only) return;
    const std::string_view text = value_text(token);
    float v;
    const char c = text.empty() ? '-' : text[0];
    const bool numeric = c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c));
    if (text.empty() || text == "-" ||
        (numeric && text.find(',') == std::string_view::npos && token_float(text, &v)))
        return;
    if (sl.named_line == sl.src.line_no) return;
    sl.named_line = sl.src.line_no;
    text_damaged(sl.src, not_a_number(token, false));
}

int read_column(int fd, Slot &sl, RAW_report *r, int selector, const char *name, int pos)
{
    RAW_file *f = &sl.file;
    const char *line = sl.line;
    int s = 0, l = 0, index = -1;
    bool found = false, after_eq = false;
    bool value = true;   /* false for the identifier and the location */
    if (!name && selector == 2) {
        found = word_at(sl, f->field_ind[0], &s, &l);
        index = 0;
        value = false;
    } else if (!name) {
        index = f->field_off + selector - 10;
        found = selector >= 10 && nth_word(sl, pos, selector - 10, &s, &l);
    } else {
        int entry = -1;
        for (int i = 0; i < f->num_field && entry < 0; i++)
            if (std::strcmp(f->field[i], name) == 0) entry = i;
        if (entry >= 0) {
            index = entry;
            const int k = entry - f->field_off;
            value = k >= 0;
            if (k >= 0) found = nth_word(sl, pos, k, &s, &l);
            else if (entry < 3) found = word_at(sl, f->field_ind[entry], &s, &l);
        } else if (stricmp(name, "id") == 0) {
            index = 0;
            value = false;
            found = word_at(sl, f->field_ind[0], &s, &l);
        } else {
            const size_t nl = std::strlen(name);
            for (int p = pos; word_at(sl, p, &s, &l); p = s + l) {
                if (static_cast<size_t>(l) > nl && std::strncmp(line + s, name, nl) == 0 && line[s + nl] == '=') {
                    found = after_eq = true;
                    break;
                }
            }
        }
    }
    if (found) {
        std::string tok = word_text(sl, s, l);
        if (after_eq) tok = tok.substr(std::strlen(name) + 1);
        if (value) need_number(sl, tok);
        RAW_dec_line(fd, index, r, tok.c_str());
    }
    return 0;
}

/* Names an append refused before anything is written, as an output that
 * cannot be opened is named: the run ends with the output status. */
void refuse_append(const char *name, const std::string &why)
{
    const std::string shown = FILE_is_stdio(name) ? "standard output" : FILE_shown_name(name);
    MESS_print(M_error, "Unable to append to %s: %s\n", shown.c_str(), why.c_str());
    ZEM_set_status(ZEM_STATUS_OUTPUT);
}

/* Why a file to append to could not be opened for a look into it (the
 * opener's refusal, errno), in the words of what stands at the name: the
 * opener's own words but for what is not a regular file, which is told
 * apart here. */
std::string not_appendable(const char *name, const char *refused, int err)
{
    if (refused && !std::strstr(refused, "not a regular file")) return refused;
    if (FILE_is_fifo(name)) return "it is a named pipe, not a file";
    if (FILE_is_device(name)) return "it is a device, not a file";
    if (FILE_is_dir(name)) return "it is a folder, not a file";
    if (refused) return refused;
    char path[FILE_NAME_LEN * 2] = "";
    struct stat sb;
    if (err == ENOENT && std::strlen(name) < sizeof path && FILE_add_user_path(name, path) == 0 &&
        lstat(path, &sb) == 0 && S_ISLNK(sb.st_mode))
        return "it is a link to no file";
    return std::strerror(err);
}

/* Opens a headed file to add records at its end, through the output
 * opener, so that a failed append is cut back to what the file held.  A
 * file written here ends with an empty line, where reading stops: that
 * line's newline is dropped, in the output's guard, so that the added
 * records are read and every take-back (a failed close, a signal that
 * ends the run) puts it back.  A last line without its newline gets one,
 * so that the first added record starts a line of its own.  A name that
 * no output may take (another user's link or pipe) is refused before the
 * file is looked into; and only a regular file is looked into, opened
 * without waiting: a named pipe would hold the open, and neither it, a
 * device nor an open stream (/dev/stdout) is a headed file that can be
 * added to.  Each refusal is named with its cause. */
FILE *open_append(const char *name)
{
    if (FILE_is_stdio(name)) {
        refuse_append(name, "it is a standard stream, not a file");
        return nullptr;
    }
    if (FILE_out_refused(name) != 0) return nullptr;
    char tail[2] = {0, 0};
    size_t n = 0;   /* the last characters read into tail */
    {
        const char *refused = nullptr;
        errno = 0;
        FILE *in = FILE_open_regular(name, &refused, true);
        if (!in) {
            refuse_append(name, not_appendable(name, refused, errno));
            return nullptr;
        }
        FilePtr guard(in);
        /* only a headed file is added to: its magic's first letter */
        if (std::getc(in) != 'Z') {
            refuse_append(name, "it is no point-data file with a header");
            return nullptr;
        }
        const long size = std::fseek(in, 0, SEEK_END) == 0 ? std::ftell(in) : -1;
        if (size > 0) {
            n = static_cast<size_t>(std::min(size, 2L));
            if (std::fseek(in, size - static_cast<long>(n), SEEK_SET) != 0 || std::fread(tail, 1, n, in) != n) n = 0;
        }
    }
    FILE *fp = FILE_out_open(name, "a");
    if (!fp) return nullptr;
    if (n == 2 && tail[0] == '\n' && tail[1] == '\n' && FILE_out_drop_last(fp, '\n') < 0)
        MESS_print(M_warn, "RAW_open: Unable to drop the end of %s\n", FILE_shown_name(name).c_str());
    if (n > 0 && tail[n - 1] != '\n') std::fputc('\n', fp);
    return fp;
}

} // namespace

namespace {

/* The field list after a '!' description: words up to one beginning
 * with '$' (or the 75th), over lines; the rest of the line that ends it
 * is passed over.  Sets the slot's fields and their offset. */
void read_field_list(Slot &sl)
{
    RAW_file *f = &sl.file;
    TextSource &t = sl.src;
    int n = 0, last = 1;
    bool cut_any = false, closed = false;
    while (!closed && n < RAW_MAX_FIELDS) {
        const int got = text_line(t, LIST_LINE_LEN);
        if (got == 0) break;
        last = got;
        const std::vector<std::string_view> words = text_fields(t.line, SIZE_MAX, nullptr);
        for (size_t i = 0; i < words.size() && !closed && n < RAW_MAX_FIELDS; i++) {
            const std::string_view w = words[i];
            if (w[0] == '$') {
                closed = true;
                break;
            }
            const size_t c1 = w.find(':');
            const std::string_view nm = w.substr(0, c1);
            std::string_view inf, fmt;
            if (c1 != std::string_view::npos) {
                const size_t c2 = w.find(':', c1 + 1);
                inf = w.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
                if (c2 != std::string_view::npos) fmt = w.substr(c2 + 1);
            }
            cut_any |= copy_cut(f->field[n], sizeof f->field[n], nm.data(), nm.size());
            cut_any |= copy_cut(f->field_info[n], sizeof f->field_info[n], inf.data(), inf.size());
            cut_any |= copy_cut(f->field_fmt[n], sizeof f->field_fmt[n], fmt.data(), fmt.size());
            fill_string(f->field_info[n], '_', ' ');
            n++;
        }
    }
    if (cut_any) warn_cut(sl, "A field text");
    /* the list ends at its '$' (or its 75th word); a file that ends before
     * it is cut short, unless its last line was named damaged already */
    if (!closed && n < RAW_MAX_FIELDS && !(last < 0 && std::feof(t.f)))
        text_damaged(t, "The field list ends without its $: the file is cut short");
    f->num_field = n;
    if (n >= 4 && (stricmp(f->field[1], "lat") == 0 || stricmp(f->field[1], "x") == 0)) f->field_off = 3;
    else if (n >= 3 && (stricmp(f->field[1], "p") == 0 || stricmp(f->field[1], "pres") == 0)) f->field_off = 2;
    else f->field_off = 1;
}

/* Judges the start of a file found to have no header: a file of nothing
 * (0 bytes), or one whose first line holds no word and more follows (a
 * header pushed down by a blank line), gives no record, and every
 * station it holds would be silently gone.  Such a file is named damaged
 * and read as holding nothing.  A first line that is a record, or an
 * empty line alone (what a headerless file of no record is written as),
 * reads as ever: the line read here is the first read's. */
void judge_headerless(Slot &sl)
{
    TextSource &t = sl.src;
    const int got = text_line(t);
    if (got == 0 && t.line_no == 0) {
        text_damaged(t, NO_HEADER_EMPTY);
        sl.no_header = true;
        return;
    }
    if (got > 0 && text_fields(t.line, 1, nullptr).empty()) {
        const int next = std::getc(t.f);
        if (next != EOF) {
            std::ungetc(next, t.f);
            text_damaged(t, "No header: the file begins with a blank line");
            sl.no_header = true;
            return;
        }
    }
    sl.first_kept = true;
    sl.first_got = got;
}

} // namespace

int RAW_chktype(const char *filename)
{
    FILE *fp = filename ? FILE_open(filename, "r") : nullptr;
    if (!fp) return -1;
    FilePtr guard(fp);
    /* only the magic's first letter is looked at */
    return std::getc(fp) == 'Z' ? 1 : 99;
}

int RAW_open(const char *filename, int f_access, int *f_type)
{
    int fd = 0;
    while (fd < RAW_MAX_FILES && slots[fd]) fd++;
    if (fd == RAW_MAX_FILES || !f_type) return -1;
    auto sl = std::make_unique<Slot>();
    RAW_file *f = &sl->file;

    const char *name = filename ? filename : "";
    int type = *f_type;
    const bool std_name = !name[0] || std::strcmp(name, "-") == 0 || std::strcmp(name, "std") == 0;
    const bool stdn = std::strcmp(name, "stdn") == 0;
    bool detected = false;
    if (std_name) type = 1;
    else if (stdn) type = 99;
    else if (type == 0) {
        if (f_access != 0) return -1;
        type = RAW_chktype(name);
        if (type == -1) return -1;
        detected = true;
    }
    if (type != 1 && type != 2 && type != 99) return -1;
    const char *mode = nullptr;
    switch (f_access) {
    case 0: mode = "r"; break;
    case 1: mode = "w"; break;
    /* a standard stream is refused by open_append, which names it */
    case 2: mode = "a"; break;
    default: return -1;
    }
    if (f_access == 2) f->file = open_append(name);
    else if (std_name || stdn) f->file = f_access == 0 ? stdin : stdout;
    else f->file = f_access == 0 ? FILE_open(name, mode) : FILE_out_open(name, mode);
    if (!f->file) return -1;
    f->type = type;
    f->access = f_access;
    f->ind = 0;
    *f_type = type;
    text_open(sl->src, f_access == 0 ? f->file : nullptr, std_name || stdn ? "standard input" : name, "RAW_read",
              RAW_LINE_LEN);
    if (detected && type == 99) judge_headerless(*sl);
    slots[fd] = std::move(sl);
    return fd;
}

int RAW_getinfo(int fd, RAW_info *info)
{
    Slot *sl = slot_of(fd);
    if (!sl || !info) return 0;
    RAW_file *f = &sl->file;
    if (!headed(f)) return -1;
    if (f->access != 0) return 0;
    TextSource &t = sl->src;
    if (!is_std(f)) text_seek(t, 0, 0);
    /* a line past the limit keeps one character more */
    char buf[RAW_LINE_LEN + 2];
    /* a header line: its text (a damaged one is named, and kept as far as
     * it goes); 1 a whole line */
    auto header_line = [&]() {
        const int got = text_line(t);
        as_text(t.line, buf);
        trim_end(buf);
        return got;
    };
    /* the magic; an input of nothing has no header (named once) */
    if (header_line() == 0 && t.line_no == 0 && !sl->no_header) {
        text_damaged(t, NO_HEADER_EMPTY);
        sl->no_header = true;
    }
    info->num_stat = MISSING;
    const bool date_read = header_line() == 1;
    copy_cut(info->datim, sizeof info->datim, buf, std::strlen(buf));
    DATE_decode_label(info->datim, &info->date);
    /* a label damaged inside ("l2Z 5 MAR 24", "2,4"), or one longer than
     * the header keeps (its year cut off), would be shown as the data's
     * date */
    const std::string date_damage = date_read ? DATE_line_damage(buf, sizeof info->datim - 1) : "";
    if (!date_damage.empty()) text_damaged(t, date_damage);
    header_line();
    copy_cut(info->info, sizeof info->info, buf, std::strlen(buf));
    f->num_field = 0;
    f->field_off = 0;
    if (info->info[0] == '!') {
        std::memmove(info->info, info->info + 1, std::strlen(info->info));
        read_field_list(*sl);
    }
    sl->data_at = is_std(f) ? -1 : std::ftell(f->file);
    sl->data_line = t.line_no;
    return 0;
}

int RAW_rewind(int fd)
{
    Slot *sl = slot_of(fd);
    if (!sl) return 0;
    RAW_file *f = &sl->file;
    if (!headed(f)) return -1;
    f->num = 0;
    f->ind = 0;
    if (is_std(f) || f->access != 0) return 0;
    if (sl->data_at < 0) {
        /* the records follow the header: read it first */
        RAW_info info{};
        RAW_getinfo(fd, &info);
    }
    if (sl->data_at >= 0) text_seek(sl->src, sl->data_at, sl->data_line);
    return 0;
}

int RAW_dec_line(int fd, int index, RAW_report *r, const char *token)
{
    Slot *sl = slot_of(fd);
    if (!sl || !r || !token) return 0;
    const RAW_file *f = &sl->file;
    r->format[0] = '\0';
    if (index >= 0 && index < f->num_field && f->field_fmt[index][0])
        std::snprintf(r->format, sizeof r->format, "%s", f->field_fmt[index]);
    std::string text(token);
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        const std::string own = text.substr(colon + 1);
        text.resize(colon);
        std::string joined = r->format[0] ? std::string(r->format) + ":" + own : own;
        /* the two formats may not fit the record's 39 characters */
        if (copy_cut(r->format, sizeof r->format, joined.c_str(), joined.size())) warn_cut(*sl, "A value format");
    }
    const size_t eq = text.find('=');
    if (eq != std::string::npos) text = text.substr(eq + 1);
    r->value[0] = r->value[1] = FMISS;
    r->data[0] = '\0';
    if (text == "-") return 0;
    const char c = text.empty() ? '\0' : text[0];
    if (c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
        /* one number, or two joined by ','; each whole and finite, as the
         * record check reads them ("0x10" and "1e999" are none) */
        const std::string_view v = text;
        const size_t comma = v.find(',');
        float a = FMISS, b = FMISS;
        if (token_float(v.substr(0, comma), &a)) r->value[0] = a;
        if (comma != std::string_view::npos && token_float(v.substr(comma + 1), &b)) r->value[1] = b;
    }
    copy_cut(r->data, sizeof r->data, text.c_str(), text.size());
    return 0;
}

static int read_record(int fd, RAW_report *r, int selector, const char *name, int *statnum)
{
    Slot *sl = slot_of(fd);
    if (!sl || !r || !statnum) return -1;
    RAW_file *f = &sl->file;
    if ((f->type != 1 && f->type != 2 && f->type != 99) || sl->no_header) return -1;
    const bool by_value = !name && selector == 1;
    if (!is_std(f)) {
        if (*statnum == 0 || *statnum < f->num) {
            if (!by_value || f->ind == 0) {
                if (headed(f)) RAW_rewind(fd);
                f->num = 0;
            }
        } else {
            f->num++;
        }
        while (f->num < *statnum && next_line(*sl) != 0) f->num++;
    }
    if (by_value && f->ind == -1) {
        /* the one record of a line without values has been given */
        f->ind = 0;
        return 0;
    }
    TextSource &t = sl->src;
    while (!by_value || f->ind == 0) {
        const int got = next_line(*sl);
        if (got == 0) return -1;
        /* a damaged line is named and passed over; a last line without its
         * newline ends the data, its last number perhaps cut ("1018.58"
         * read as "10") */
        if (got < 0) {
            if (std::feof(t.f)) return -1;
            continue;
        }
        if (t.line.empty()) return -1;
        as_text(t.line, sl->line);
        const std::string fault = line_fault(*sl, t.line);
        if (fault.empty()) break;
        text_damaged(t, fault);
    }
    const int pos = decode_head(*sl, r);
    if (!by_value) return read_column(fd, *sl, r, selector, name, pos);

    const int first = f->field_off == 0 ? 0 : f->field_off;
    int s, l;
    if (f->ind == 0) {
        if (!word_at(*sl, pos, &s, &l)) {
            f->ind = -1;
            return 1;
        }
        f->cur_field = first;
    } else {
        if (!word_at(*sl, f->ind, &s, &l)) {
            f->ind = 0;
            return 0;
        }
        f->cur_field++;
    }
    const std::string tok = word_text(*sl, s, l);
    need_number(*sl, tok);
    RAW_dec_line(fd, f->cur_field, r, tok.c_str());
    r->type = f->cur_field;
    f->ind = s + l;
    return 1;
}

int RAW_read(int fd, RAW_report *report, int selector, int *statnum)
{
    return read_record(fd, report, selector, nullptr, statnum);
}

int RAW_read(int fd, RAW_report *report, const char *name, int *statnum)
{
    return read_record(fd, report, 0, name ? name : "", statnum);
}

bool RAW_damaged(int fd)
{
    const Slot *sl = slot_of(fd);
    return sl && sl->src.damaged > 0;
}

const char *RAW_shown_name(int fd)
{
    const Slot *sl = slot_of(fd);
    return sl ? sl->src.name.c_str() : "";
}

void RAW_numbers_only(int fd)
{
    if (Slot *sl = slot_of(fd)) sl->numbers_only = true;
}

int RAW_close(int fd)
{
    RAW_file *f = file_of(fd);
    if (!f) return 0;
    if (f->access == 1) std::fputc('\n', f->file);
    /* a written file is kept only when whole (an appended one is cut
     * back to what it held, its ending empty line put back); the output
     * closer names the file and the reason */
    int result = 0;
    if (is_std(f)) {
        result = f->access != 0 && std::fflush(f->file) != 0 ? -1 : 0;
    } else if (f->access != 0) {
        result = FILE_out_close(f->file);
    } else {
        std::fclose(f->file);
    }
    slots[fd].reset();
    return result;
}

int RAW_get_num_field(int fd)
{
    RAW_file *f = file_of(fd);
    return f ? f->num_field : 0;
}

int RAW_get_field_ind(int fd, int code)
{
    RAW_file *f = file_of(fd);
    if (!f || code == MISSING || code < 7 || code > RAW_MAX_FIELDS) return -1;
    return code - 7;
}

int RAW_get_field_ind(int fd, const char *name)
{
    RAW_file *f = file_of(fd);
    if (!f || !name) return -1;
    for (int i = 0; i < f->num_field; i++)
        if (std::strcmp(f->field[i], name) == 0 || (f->field[i][0] == '-' && std::strcmp(f->field[i] + 1, name) == 0))
            return i;
    return -1;
}

namespace {

template <size_t N> char *entry_of(int fd, int i, char (RAW_file::*member)[RAW_MAX_FIELDS][N])
{
    RAW_file *f = file_of(fd);
    if (!f || i < 0 || i >= f->num_field || !(f->*member)[i][0]) return nullptr;
    return (f->*member)[i];
}

} // namespace

char *RAW_get_field_name(int fd, int code) { return entry_of(fd, RAW_get_field_ind(fd, code), &RAW_file::field); }
char *RAW_get_field_name(int fd, const char *name) { return entry_of(fd, RAW_get_field_ind(fd, name), &RAW_file::field); }
char *RAW_get_field_info(int fd, int code) { return entry_of(fd, RAW_get_field_ind(fd, code), &RAW_file::field_info); }
char *RAW_get_field_info(int fd, const char *name) { return entry_of(fd, RAW_get_field_ind(fd, name), &RAW_file::field_info); }
char *RAW_get_field_fmt(int fd, int code) { return entry_of(fd, RAW_get_field_ind(fd, code), &RAW_file::field_fmt); }
char *RAW_get_field_fmt(int fd, const char *name) { return entry_of(fd, RAW_get_field_ind(fd, name), &RAW_file::field_fmt); }

/* ---- Writing ---- */

namespace {

/* The entry a setter reaches: an existing entry of that name, or the
 * entry of a code; -1 when none. */
int setter_entry(RAW_file *, int code)
{
    if (code == MISSING || code < 7 || code > RAW_MAX_FIELDS) return -1;
    return code - 7;
}

int setter_entry(RAW_file *f, const char *name)
{
    if (!name) return -1;
    for (int i = 0; i < f->num_field; i++)
        if (std::strcmp(f->field[i], name) == 0) return i;
    return -1;
}

/* Stores text in one member of entry i (cut to the member, reported once
 * per file) and extends the field count over it. */
template <size_t N> int set_entry(int fd, int i, char (RAW_file::*member)[RAW_MAX_FIELDS][N], const char *text,
                                  const char *func)
{
    Slot *sl = slot_of(fd);
    if (!sl || i < 0 || i >= RAW_MAX_FIELDS) return 0;
    RAW_file *f = &sl->file;
    const char *t = text ? text : "";
    if (copy_cut((f->*member)[i], N, t, std::strlen(t))) warn_cut(*sl, "A field text", func);
    f->num_field = std::max(f->num_field, i + 1);
    return 1;
}

/* A word of a record or field list: blanks would split it into several
 * words and shift the columns after it, so they are written as '_'. */
std::string one_word(const char *text)
{
    std::string w(text ? text : "");
    for (char &c : w)
        if (std::isspace(static_cast<unsigned char>(c))) c = '_';
    return w;
}

/* A formatted number as one word: the padding of a width is no part of
 * a blank-separated file. */
std::string unpadded(const char *text)
{
    std::string w(text);
    const size_t b = w.find_first_not_of(' '), e = w.find_last_not_of(' ');
    return b == std::string::npos ? "-" : one_word(w.substr(b, e - b + 1).c_str());
}

/* The plot type and number format that the plot_format resource gives
 * the writer: its last plot-type word, and an item beginning with '%'
 * (at most 9 characters) making the type PLOT_value unless a later item
 * names another type. */
struct WriteFormat {
    int type = -1;
    std::string number;
};

WriteFormat write_format()
{
    WriteFormat wf;
    int argc = 0;
    char **argv = nullptr;
    if (parse_string(RES_get("plot_format"), ':', &argc, &argv) != 0) return wf;
    for (int i = 0; i < argc; i++) {
        if (argv[i][0] == '%') {
            wf.number.assign(argv[i], std::min<size_t>(std::strlen(argv[i]), 9));
            wf.type = PLOT_value;
            continue;
        }
        const int t = VAR_dec_type(argv[i]);
        if (t >= 0) wf.type = t;
    }
    free_parsed_array(argc, argv);
    return wf;
}

/* The value text of a record by plot type (missing: "-"). */
std::string value_text(const RAW_report *r, int type, const std::string &number)
{
    char buf[RAW_LINE_LEN + 1];
    const char *fmt = number.empty() ? nullptr : number.c_str();
    switch (type) {
    case PLOT_data: case PLOT_text: case PLOT_mark: case PLOT_cloud: case PLOT_symb:
        return !r->data[0] || r->data[0] == ' ' ? "-" : one_word(r->data);
    case PLOT_value:
        if (r->value[0] == FMISS) return "-";
        RAW_format_value(buf, sizeof buf, fmt, r->value[0], "%f");
        return unpadded(buf);
    case PLOT_int:
        if (r->value[0] == FMISS) return "-";
        RAW_format_value(buf, sizeof buf, fmt, std::trunc(r->value[0]), "%d");
        return unpadded(buf);
    case PLOT_vect: case PLOT_barb: case PLOT_wbarb: case PLOT_cbarb: case PLOT_dbarb: case PLOT_vbarb: {
        if (r->value[0] == FMISS) return "-";
        char second[RAW_LINE_LEN + 1];
        RAW_format_value(buf, sizeof buf, fmt, r->value[0], "%f");
        RAW_format_value(second, sizeof second, fmt, r->value[1], "%f");
        return unpadded(buf) + "," + unpadded(second);
    }
    default:
        /* no text of its own: a value in its column all the same, so that
         * the columns after it keep their places */
        return "-";
    }
}

} // namespace

char *RAW_set_field_name(int fd, int code, const char *text)
{
    RAW_file *f = file_of(fd);
    if (f) set_entry(fd, setter_entry(f, code), &RAW_file::field, text, "RAW_set_field_name");
    return nullptr;
}

char *RAW_set_field_name(int fd, const char *name, const char *text)
{
    RAW_file *f = file_of(fd);
    if (f) set_entry(fd, setter_entry(f, name), &RAW_file::field, text, "RAW_set_field_name");
    return nullptr;
}

int RAW_set_field_info(int fd, int code, const char *text)
{
    RAW_file *f = file_of(fd);
    return f ? set_entry(fd, setter_entry(f, code), &RAW_file::field_info, text, "RAW_set_field_info") : 0;
}

int RAW_set_field_info(int fd, const char *name, const char *text)
{
    RAW_file *f = file_of(fd);
    return f ? set_entry(fd, setter_entry(f, name), &RAW_file::field_info, text, "RAW_set_field_info") : 0;
}

int RAW_set_field_fmt(int fd, int code, const char *text)
{
    RAW_file *f = file_of(fd);
    return f ? set_entry(fd, setter_entry(f, code), &RAW_file::field_fmt, text, "RAW_set_field_fmt") : 0;
}

int RAW_set_field_fmt(int fd, const char *name, const char *text)
{
    RAW_file *f = file_of(fd);
    return f ? set_entry(fd, setter_entry(f, name), &RAW_file::field_fmt, text, "RAW_set_field_fmt") : 0;
}

int RAW_putinfo(int fd, RAW_info *info)
{
    RAW_file *f = file_of(fd);
    if (!f || !info) return 0;
    if (!headed(f)) return -1;
    if (f->num_field == 0) {
        std::fprintf(f->file, "ZEMRAW\n%s\n%s\n", info->datim, info->info);
        return 0;
    }
    std::fprintf(f->file, "ZEMRAW\n%s\n!%s\nid lat lon\n", info->datim, info->info);
    for (int i = 3; i < f->num_field; i++) {
        fill_string(f->field[i], ' ', '_');
        fill_string(f->field_info[i], ' ', '_');
        fill_string(f->field_fmt[i], ' ', '_');
        std::fprintf(f->file, "%s:%s:%s\n", f->field[i], f->field_info[i], f->field_fmt[i]);
    }
    std::fputs("$\n", f->file);
    return 0;
}

int RAW_putheader(int fd, const char *text)
{
    RAW_file *f = file_of(fd);
    if (!f) return 0;
    if (!headed(f)) return -1;
    std::fprintf(f->file, "%s $\n", text ? text : "");
    return 0;
}

int RAW_write(int fd, RAW_report *r, int mode, int *statnum)
{
    (void)statnum;
    RAW_file *f = file_of(fd);
    if (!f || !r || !headed(f) || f->access == 0) return 0;
    if (mode == 1 || mode == 3) {
        /* an identifier that is empty would make the location the
         * identifier */
        std::fputs(r->id[0] ? one_word(r->id).c_str() : "-", f->file);
        /* under a field list every record holds the location columns */
        if (r->lat != FMISS) std::fprintf(f->file, " %6.2f %7.2f", r->lat, r->lon);
        else if (f->num_field > 0) std::fputs(" - -", f->file);
    }
    int wrote = 0;
    if (mode == 1 || mode == 4) {
        const WriteFormat wf = write_format();
        const std::string text = value_text(r, wf.type >= 0 ? wf.type : r->type, wf.number);
        std::fprintf(f->file, " %s", text.c_str());
        if (r->format[0]) std::fprintf(f->file, ":%s", one_word(r->format).c_str());
        wrote = 1;
    }
    if (mode == 1 || mode == 5) std::fputc('\n', f->file);
    return wrote;
}
