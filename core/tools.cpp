/* Small tools of the file readers and writers: line readers over standard
 * I/O streams; whole-token numbers, the fields of a table's line and the
 * naming of damaged text input; the text source (TextSource), through
 * which a reader takes the lines, fields and numbers of one piece of
 * outside text, and the one quoting of outside text in messages
 * (shown_word, quoted_word); the byte-order switch of the binary formats
 * with its swappers and swapping readers and writers; linear
 * interpolation, the packing of a float into a two-digit code, and the
 * WMO-number table of pseudo station identifiers.  The one state kept here
 * is the byte-order switch: a text's place, line and damage count live in
 * its reader's TextSource record, and the WMO table is constant. */
#include "zem.h"
#include "core_int.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

/* 1 while binary values are byte-swapped.  On from the start of the
 * program (the own binary formats are big-endian and the usual host is
 * little-endian) until swap_setup chooses for the data at hand. */
unsigned int swap = 1;

/* Reads up to width characters of the current line into string, stopping
 * before the newline.  Returns the number read, or -1 at end of file with
 * nothing read.  The string is written only when something was read. */
int read_part(FILE *ifile, char *string, int width)
{
    int n = 0;
    int c = EOF;
    while (n < width && (c = std::getc(ifile)) != EOF && c != '\n') string[n++] = static_cast<char>(c);
    if (c == '\n') std::ungetc(c, ifile);
    if (n == 0 && c == EOF) return -1;
    if (n > 0) string[n] = '\0';
    return n;
}

/* One line of at most width characters, its newline left in the stream;
 * the newline left by the previous call is stepped over first, so one
 * empty line gives 0 and an empty line before text is skipped.  Returns
 * the characters read, 0 for an empty line, -1 at end of file. */
int read_line(FILE *ifile, char *string, int width)
{
    if (!ifile || !string || width < 1) return -1;
    int n = read_part(ifile, string, width);
    if (n != 0) return n;
    std::getc(ifile); /* the newline the stream stands at */
    n = read_part(ifile, string, width);
    if (n == 0) string[0] = '\0';
    return n;
}

/* Reverses the bytes of one value in place. */
void reverse_bytes(unsigned char *ptr, int size)
{
    for (int i = 0, j = size - 1; i < j; i++, j--) std::swap(ptr[i], ptr[j]);
}

int swap_values(unsigned char *ptr, int size, int num)
{
    if (!swap) return -1;
    for (int i = 0; i < num; i++) reverse_bytes(ptr + static_cast<size_t>(i) * size, size);
    return 0;
}

int fread_swap(unsigned char *data, int size, FILE *ifile)
{
    if (!data || !ifile) return 0;
    int n = static_cast<int>(std::fread(data, static_cast<size_t>(size), 1, ifile));
    if (n == 1) swap_values(data, size, 1);
    return n;
}

int fwrite_swap(unsigned char *data, int size, FILE *ofile)
{
    if (!data || !ofile) return 0;
    swap_values(data, size, 1);
    return static_cast<int>(std::fwrite(data, static_cast<size_t>(size), 1, ofile));
}

/* WMO number ranges and the prefix of their pseudo identifiers, in
 * ascending order.  Most prefixes are ICAO nationality letters; a
 * two-character prefix stands before the last three digits, a one-letter
 * prefix before the last four. */
struct WmoRange {
    int lo, hi;
    const char *prefix;
};
const WmoRange wmo_ranges[] = {
    { 1000,  1499, "EN"},
    { 2000,  2699, "ES"},
    { 2800,  2999, "EF"},
    { 3000,  3949, "EG"},
    { 3950,  3999, "EI"},
    { 4000,  4099, "BI"},
    { 4100,  4399, "BG"},
    { 6000,  6199, "EK"},
    { 6200,  6399, "EH"},
    { 6400,  6499, "EB"},
    { 6500,  6599, "EL"},
    { 6600,  6799, "LS"},
    { 7000,  7999, "LF"},
    { 8000,  8499, "LE"},
    { 8500,  8579, "LP"},
    {10000, 10999, "ED"},
    {11000, 11399, "LO"},
    {11400, 11999, "LK"},
    {12100, 12699, "EP"},
    {12700, 12999, "LH"},
    {13000, 13599, "LY"},
    {13600, 13699, "LA"},
    {14000, 14299, "LJ"},
    {15000, 15499, "LR"},
    {15500, 15999, "LB"},
    {16000, 16599, "LI"},
    {16600, 16999, "LG"},
    {17000, 17599, "LT"},
    {17600, 17699, "LC"},
    {20000, 29999, "U"},
    {30000, 39999, "X"},
    {40000, 40099, "OS"},
    {40100, 40149, "OL"},
    {40150, 40199, "LL"},
    {40250, 40349, "OJ"},
    {40350, 40499, "OE"},
    {40500, 40599, "OK"},
    {40600, 40699, "OR"},
    {40700, 40899, "OI"},
    {40900, 40999, "OA"},
    {41000, 41149, "OE"},
    {41150, 41159, "OB"},
    {41160, 41179, "OE"},
    {41180, 41239, "OT"},
    {41240, 41319, "OM"},
    {41320, 41409, "OY"},
    {41410, 41499, "OD"},
    {41500, 41799, "OP"},
    {41800, 41999, "VG"},
    {42000, 42999, "VI"},
    {43000, 43999, "VO"},
    {44000, 44399, "ZM"},
    {44400, 44499, "VN"},
    {45000, 45099, "VH"},
    {46000, 46999, "RC"},
    {47000, 47079, "ZK"},
    {47080, 47199, "RK"},
    {47400, 47999, "RJ"},
    {48000, 48199, "VB"},
    {48300, 48599, "VT"},
    {48600, 48689, "WM"},
    {48690, 48699, "WS"},
    {48800, 48929, "VV"},
    {48930, 48959, "VL"},
    {48960, 48999, "VD"},
    {50000, 59999, "Z"},
    {60000, 60049, "GC"},
    {60050, 60319, "GM"},
    {60320, 60339, "GE"},
    {60350, 60699, "DA"},
    {60700, 60799, "DT"},
    {61000, 61099, "DR"},
    {61100, 61299, "GA"},
    {61400, 61499, "GQ"},
    {61600, 61699, "GO"},
    {61700, 61749, "GB"},
    {61750, 61799, "GG"},
    {61800, 61849, "GU"},
    {61850, 61899, "GF"},
    {62000, 62299, "HL"},
    {62300, 62499, "HE"},
    {62600, 62999, "HS"},
    {63000, 63099, "HA"},
    {63100, 63149, "HF"},
    {63150, 63299, "HC"},
    {63300, 63499, "HA"},
    {63600, 63979, "HK"},
    {63980, 63999, "FS"},
    {64000, 64360, "FZ"},
    {64380, 64389, "HR"},
    {64390, 64399, "HB"},
    {64400, 64499, "FC"},
    {64500, 64599, "FO"},
    {64600, 64699, "FE"},
    {64700, 64799, "FT"},
    {64800, 64849, "FG"},
    {64850, 64999, "FK"},
    {65000, 65299, "DN"},
    {65300, 65349, "DB"},
    {65350, 65399, "DX"},
    {65400, 65499, "DG"},
    {65500, 65524, "DF"},
    {65525, 65599, "DI"},
    {65600, 65699, "GL"},
    {66000, 66999, "FN"},
    {67000, 67199, "FM"},
    {67200, 67399, "FQ"},
    {67400, 67753, "FL"},
    {67755, 67789, "FV"},
    {67790, 67799, "FW"},
    {67800, 67999, "FV"},
    {68000, 68999, "FA"},
    {69000, 69999, "KQ"},
    {70000, 70999, "PA"},
    {71000, 71999, "CY"},
    {72000, 72999, "K2"},
    {74000, 74999, "K4"},
    {76000, 76999, "MM"},
    {78000, 78199, "MY"},
    {78200, 78379, "MU"},
    {78380, 78384, "MW"},
    {78385, 78399, "MK"},
    {78400, 78449, "MT"},
    {78450, 78499, "MD"},
    {78500, 78519, "MH"},
    {78520, 78534, "TJ"},
    {78535, 78550, "TI"},
    {78580, 78599, "MZ"},
    {78600, 78649, "MG"},
    {78650, 78699, "MS"},
    {78700, 78729, "MH"},
    {78730, 78759, "MN"},
    {78760, 78789, "MR"},
    {78790, 78819, "MP"},
    {78840, 78864, "TK"},
    {78865, 78889, "TN"},
    {78890, 78899, "TF"},
    {78900, 78919, "TD"},
    {78920, 78939, "TF"},
    {78940, 78959, "TL"},
    {78960, 78979, "TT"},
    {78980, 78999, "TN"},
    {80000, 80399, "SK"},
    {80400, 80999, "SV"},
    {81000, 81199, "SY"},
    {81200, 81399, "SM"},
    {81400, 81599, "SO"},
    {82000, 82999, "SB"},
    {83000, 83999, "SZ"},
    {84000, 84299, "SE"},
    {84300, 84999, "SP"},
    {85000, 85399, "SL"},
    {85400, 85999, "SC"},
    {86000, 86299, "SG"},
    {86300, 86599, "SU"},
    {87000, 87999, "SA"},
    {88000, 88999, "SF"},
    {91000, 91199, "PH"},
    {91250, 91259, "PK"},
    {91260, 91299, "PH"},
    {91300, 91359, "PT"},
    {91360, 91379, "PK"},
    {91380, 91399, "PL"},
    {91400, 91449, "PT"},
    {91450, 91499, "PL"},
    {91500, 91549, "AG"},
    {91550, 91569, "NV"},
    {91570, 91599, "NW"},
    {91600, 91649, "NG"},
    {91650, 91699, "NF"},
    {91700, 91749, "N1"},
    {91750, 91759, "NL"},
    {91760, 91769, "NS"},
    {91770, 91799, "NF"},
    {91800, 91849, "NC"},
    {91900, 91959, "NT"},
    {92000, 92999, "AY"},
    {93000, 93999, "NZ"},
    {94100, 95999, "Y"},
    {96000, 96999, "WI"},
    {97000, 97999, "WA"},
    {98000, 98999, "RP"},
};

const WmoRange *find_range(int wmo)
{
    for (const WmoRange &r : wmo_ranges)
        if (wmo >= r.lo && wmo <= r.hi) return &r;
    return nullptr;
}

/* The thousand a two-character prefix stands for, or -1 when it is none
 * of the table's.  OE spans two thousands and is decided by the digits. */
int prefix_block(const char *id, int digits)
{
    if (id[0] == 'O' && id[1] == 'E') return digits > 300 ? 40000 : digits < 300 ? 41000 : 0;
    for (const WmoRange &r : wmo_ranges)
        if (r.prefix[1] && r.prefix[0] == id[0] && r.prefix[1] == id[1]) return r.lo - r.lo % 1000;
    return -1;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

/* ---- Line readers ---- */

int fgetline(FILE *ifile, char *string)
{
    int n = read_line(ifile, string, FGETLINE_LEN);
    return n > 0 ? static_cast<int>(std::strlen(string)) : n;
}

int fgetnline(FILE *ifile, char *string, int len)
{
    return read_line(ifile, string, len);
}

int fgetstring(FILE *ifile, char *string, int len)
{
    int n = read_line(ifile, string, len);
    return n > 0 ? 1 : n;
}

int fget_rawstring(FILE *ifile, char *string, int len)
{
    int res = fgetstring(ifile, string, len);
    if (res <= 0) return res;
    /* Walking backwards, a carriage return ends the text there; every
     * other byte outside 33-127 becomes a blank. */
    for (size_t i = std::strlen(string); i-- > 0;) {
        unsigned char c = static_cast<unsigned char>(string[i]);
        if (c == '\r') string[i] = '\0';
        else if (c < 33 || c > 127) string[i] = ' ';
    }
    return res;
}

int fget_cutline(FILE *ifile, char *string, int len)
{
    if (!ifile || !string || len < 0) return -1;
    int c = std::getc(ifile);
    if (c == EOF) return -1;
    int n = 0;
    for (; c != EOF && c != '\n'; c = std::getc(ifile))
        if (n < len) string[n++] = static_cast<char>(c);
    string[n] = '\0';
    return n;
}

int fskipline(FILE *ifile)
{
    if (!ifile) return -1;
    int c = std::getc(ifile);
    if (c == EOF) return -1;
    if (c == '\n') {
        /* Standing at a newline: nothing is discarded. */
        std::ungetc(c, ifile);
        return 0;
    }
    while ((c = std::getc(ifile)) != EOF && c != '\n') {}
    return 0;
}

/* ---- Whole-token numbers and damaged text input ---- */

namespace {

/* from_chars takes a '-' but no '+': a number written with '+' is read
 * without it ("+-5" stays, and is no number). */
std::string_view unsigned_plus(std::string_view text)
{
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

} // namespace

namespace {

/* A whole token as a float: 1 a finite number, 0 a number no float
 * holds (NaN, infinity, out of range), -1 no number at all. */
int token_value(std::string_view text, float *value)
{
    text = unsigned_plus(text);
    if (text.empty()) return -1;
    const char *end = text.data() + text.size();
    float v = 0;
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (p != end) return -1;
    if (ec == std::errc::result_out_of_range) {
        /* one too small for a float is (nearly) 0, one too large is none
         * a float holds */
        const double d = std::strtod(std::string(text).c_str(), nullptr);
        if (std::fabs(d) >= 1) return 0;
        *value = static_cast<float>(d);
        return 1;
    }
    if (ec != std::errc()) return -1;
    if (!std::isfinite(v)) return 0;
    *value = v;
    return 1;
}

} // namespace

bool token_float(std::string_view text, float *value)
{
    float v = 0;
    if (!value || token_value(text, &v) != 1) return false;
    *value = v;
    return true;
}

bool token_int(std::string_view text, int *value)
{
    text = unsigned_plus(text);
    if (text.empty() || !value) return false;
    const char *end = text.data() + text.size();
    int v = 0;
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end) return false;
    *value = v;
    return true;
}

namespace {

/* Up to max numbers of text separated by sep, each taken by take. */
template <typename T, typename Take>
int token_list(std::string_view text, char sep, T *vals, int max, Take take)
{
    if (text.empty()) return 0;
    int n = 0;
    for (size_t at = 0;;) {
        const size_t end = std::min(text.find(sep, at), text.size());
        if (n >= max || !take(text.substr(at, end - at), &vals[n])) return -1;
        n++;
        if (end == text.size()) return n;
        at = end + 1;
    }
}

} // namespace

int token_floats(std::string_view text, char sep, float *vals, int max)
{
    return token_list(text, sep, vals, max, token_float);
}

int token_ints(std::string_view text, char sep, int *vals, int max)
{
    return token_list(text, sep, vals, max, token_int);
}

namespace {

/* What separates the words of a line of outside text. */
constexpr std::string_view blanks = " \t\r\v\f";

/* Which characters are blanks, by their code: every character of every
 * table line is tested (a search of blanks for each is several times the
 * cost). */
constexpr std::array<bool, 256> blank_codes = [] {
    std::array<bool, 256> codes{};
    for (char c : blanks) codes[static_cast<unsigned char>(c)] = true;
    return codes;
}();

bool is_blank(char c) { return blank_codes[static_cast<unsigned char>(c)]; }

/* Where the first character from at that is (or is not) a blank stands in
 * line; its size when there is none. */
size_t next_blank(std::string_view line, size_t at, bool blank)
{
    while (at < line.size() && is_blank(line[at]) != blank) at++;
    return at;
}

/* text_fields into words, whose storage is kept: a reader that keeps its
 * words from line to line allocates none for each. */
void fields_into(std::string_view line, size_t most, std::string_view *rest, std::vector<std::string_view> &words)
{
    words.clear();
    /* one allocation for the fields of a table's line */
    if (words.capacity() == 0) words.reserve(std::min<size_t>(most, 8));
    size_t at = next_blank(line, 0, false);
    while (at < line.size() && words.size() < most) {
        const size_t end = next_blank(line, at, true);
        words.push_back(line.substr(at, end - at));
        at = next_blank(line, end, false);
    }
    if (rest) {
        size_t end = line.size();
        while (end > at && is_blank(line[end - 1])) end--;
        *rest = at < end ? line.substr(at, end - at) : std::string_view();
    }
}

/* Why line_fields finds a line of count words (and the rest, when
 * given) damaged, or empty. */
std::string fields_damage(std::string_view line, size_t longest, size_t least, size_t most,
                          const std::string_view *rest, size_t count)
{
    /* the free text after most words is one field more */
    const size_t got = count + (rest && !rest->empty() ? 1 : 0);
    const size_t upto = rest ? std::max(least, most) : most;
    if (line.find('\0') != std::string_view::npos) return "NUL byte in the line";
    /* before the fields: those the cut lost are not the line's fault */
    if (line.size() > longest) return "Line longer than " + std::to_string(longest) + " characters";
    if (got > 0 && (got < least || (!rest && got > most))) {
        std::string why = "Line of " + std::to_string(got) + (got == 1 ? " field, not " : " fields, not ") +
                          std::to_string(least);
        if (upto != least) why += upto == SIZE_MAX ? " or more" : " to " + std::to_string(upto);
        return why;
    }
    return std::string();
}

} // namespace

std::vector<std::string_view> text_fields(std::string_view line, size_t most, std::string_view *rest)
{
    std::vector<std::string_view> words;
    fields_into(line, most, rest, words);
    return words;
}

std::vector<std::string_view> line_fields(std::string_view line, size_t longest, size_t least, size_t most,
                                          std::string_view *rest, std::string *what)
{
    std::vector<std::string_view> words = text_fields(line, rest ? most : SIZE_MAX, rest);
    std::string why = fields_damage(line, longest, least, most, rest, words.size());
    if (what) *what = std::move(why);
    return words;
}

std::vector<std::string_view> line_fields(std::string_view line, size_t least, size_t most, std::string_view *rest,
                                          std::string *what)
{
    return line_fields(line, SIZE_MAX, least, most, rest, what);
}

bool fget_textline(FILE *f, std::string &line, size_t longest)
{
    line.clear();
    if (!f) return false;
    int c = std::getc(f);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::getc(f))
        if (line.size() <= longest) line.push_back(static_cast<char>(c));
    return true;
}

std::string_view uncommented(std::string_view line)
{
    for (size_t at = line.find('#'); at != std::string_view::npos; at = line.find('#', at + 1))
        if (at == 0 || blanks.find(line[at - 1]) != std::string_view::npos) return line.substr(0, at);
    return line;
}

long fline_number(FILE *f, long offset)
{
    if (!f || offset < 0) return 0;
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_SET) != 0) return 0;
    long line = 1;
    for (long i = 0; i < offset; i++) {
        const int c = std::getc(f);
        if (c == EOF) break;
        if (c == '\n') line++;
    }
    /* the caller's position comes back, its end-of-file mark cleared */
    std::clearerr(f);
    if (std::fseek(f, here, SEEK_SET) != 0) return 0;
    return line;
}

namespace {

/* A control byte (below the blank, and DEL): shown as '?' wherever
 * outside text goes into a message. */
bool control_byte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u < ' ' || u == 0x7f;
}

/* Text as a message shows it: its control bytes as '?'. */
std::string masked(std::string_view text)
{
    std::string m(text);
    std::replace_if(m.begin(), m.end(), control_byte, '?');
    return m;
}

} // namespace

int input_damaged(const char *func, const char *name, long line, const char *what)
{
    /* the callers quote the words of the text in what: a control byte
     * left in it or in the name still never reaches the terminal */
    const std::string shown = FILE_shown_name(name), why = masked(what ? what : "");
    if (line > 0)
        MESS_print(M_warn, "%s: %s: line %ld: %s\n", func ? func : "", shown.c_str(), line, why.c_str());
    else
        MESS_print(M_warn, "%s: %s: %s\n", func ? func : "", shown.c_str(), why.c_str());
    ZEM_set_status(ZEM_STATUS_DAMAGED);
    return -1;
}

/* ---- One piece of outside text ---- */

void text_open(TextSource &t, FILE *f, const char *name, const char *func, size_t longest)
{
    t = TextSource{};
    t.f = f;
    t.name = FILE_shown_name(name ? name : "");
    t.func = func ? func : "";
    t.longest = longest;
}

void text_close(TextSource &t)
{
    t.f = nullptr;
    t.read_whole = false;
    t.whole.clear();
    t.word_at = t.line.size();
}

void text_reader(TextSource &t, const char *func)
{
    t.func = func ? func : "";
}

int text_damaged(TextSource &t, const std::string &what)
{
    if (t.holding) {
        t.held = what;
        return -1;
    }
    t.damaged++;
    return input_damaged(t.func.c_str(), t.name.c_str(), t.line_no, what.c_str());
}

namespace {

/* What text_line gives of the line in t.line: damaged (named) when it
 * holds a NUL byte, is longer than t.longest or ends the text without its
 * newline (the text may have been cut inside it), else whole. */
int judged_line(TextSource &t, bool nul, bool cut_short)
{
    if (nul) return text_damaged(t, "NUL byte in the line");
    if (t.line.size() > t.longest) return text_damaged(t, "Line longer than " + std::to_string(t.longest) + " characters");
    /* the text may have been cut inside the line */
    if (cut_short && !t.open_end) return text_damaged(t, "Last line without its newline");
    return 1;
}

/* The next line of a text read whole (text_read_whole), as text_line
 * reads one from the stream. */
int whole_line(TextSource &t)
{
    if (t.whole_at >= t.whole.size()) return 0;
    t.line_no++;
    const char *start = t.whole.data() + t.whole_at;
    const size_t left = t.whole.size() - t.whole_at;
    const char *end = static_cast<const char *>(std::memchr(start, '\n', left));
    size_t len = end ? static_cast<size_t>(end - start) : left;
    t.whole_at += end ? len + 1 : len;
    /* a line ended by CR LF is the line */
    if (end && len > 0 && start[len - 1] == '\r') len--;
    t.line.assign(start, std::min(len, t.longest + 1));
    return judged_line(t, std::memchr(start, '\0', len) != nullptr, !end);
}

} // namespace

bool text_read_whole(TextSource &t, long most_bytes)
{
    if (!t.f || std::fseek(t.f, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(t.f);
    std::rewind(t.f);
    if (size < 0 || size > most_bytes) return false;
    std::string text(static_cast<size_t>(size), '\0');
    if (std::fread(text.data(), 1, text.size(), t.f) != text.size() || std::fgetc(t.f) != EOF) {
        /* changed while read, or unreadable: read by line, which names it */
        std::clearerr(t.f);
        std::rewind(t.f);
        return false;
    }
    t.whole_lines = 0;
    for (const char *at = text.data(), *end = at + text.size();
         (at = static_cast<const char *>(std::memchr(at, '\n', static_cast<size_t>(end - at)))); at++)
        t.whole_lines++;
    t.whole = std::move(text);
    t.whole_at = 0;
    t.read_whole = true;
    return true;
}

int text_damaged_at(TextSource &t, long line, const std::string &what, const char *func)
{
    t.damaged++;
    return input_damaged(func ? func : t.func.c_str(), t.name.c_str(), line, what.c_str());
}

int text_line(TextSource &t)
{
    t.line.clear();
    t.word_at = 0;
    if (t.read_whole) return whole_line(t);
    if (!t.f) return 0;
    int c = std::getc(t.f);
    if (c == EOF) {
        if (std::ferror(t.f)) {
            const int err = errno;
            std::clearerr(t.f);
            t.line_no++;
            text_damaged(t, std::string("Read error: ") + std::strerror(err));
        }
        return 0;
    }
    t.line_no++;
    bool nul = false;
    /* one more than longest is kept, to tell a longer line.  The stream is
     * this reader's alone: it is read without taking its lock for every
     * character, and what is kept is gathered a block at a time */
    char block[256];
    size_t held = 0, kept = 0;
    for (; c != EOF && c != '\n'; c = getc_unlocked(t.f)) {
        if (c <= '\r') {
            if (c == '\r') {
                /* a line ended by CR LF is the line */
                const int next = getc_unlocked(t.f);
                if (next == '\n') {
                    c = next;
                    break;
                }
                if (next != EOF) std::ungetc(next, t.f);
            }
            if (c == '\0') nul = true;
        }
        if (kept <= t.longest) {
            block[held++] = static_cast<char>(c);
            kept++;
            if (held == sizeof block) {
                t.line.append(block, held);
                held = 0;
            }
        }
    }
    t.line.append(block, held);
    const bool cut_short = c == EOF;
    if (cut_short && std::ferror(t.f)) {
        const int err = errno;
        std::clearerr(t.f);
        text_damaged(t, std::string("Read error: ") + std::strerror(err));
        return -1;
    }
    return judged_line(t, nul, cut_short);
}

int text_line(TextSource &t, size_t longest)
{
    const size_t kept = t.longest;
    t.longest = longest;
    const int got = text_line(t);
    t.longest = kept;
    return got;
}

int text_line_kept(TextSource &t, std::string *damage)
{
    t.holding = true;
    t.held.clear();
    const int got = text_line(t);
    t.holding = false;
    if (damage) damage->swap(t.held);
    t.held.clear();
    return got;
}

size_t text_bytes(TextSource &t, void *buf, size_t n)
{
    if (!t.f) return 0;
    size_t got = 0;
    char scratch[1 << 16];
    while (got < n) {
        char *into = buf ? static_cast<char *>(buf) + got : scratch;
        const size_t want = buf ? n - got : std::min(n - got, sizeof scratch);
        const size_t read = std::fread(into, 1, want, t.f);
        t.line_no += std::count(into, into + read, '\n');
        got += read;
        if (read < want) break;
    }
    /* the words of the line before them are no longer the text's next */
    t.word_at = t.line.size();
    return got;
}

int text_seek(TextSource &t, long offset, long line_no)
{
    if (!t.f || std::fseek(t.f, offset, SEEK_SET) != 0) return -1;
    t.line_no = line_no;
    t.line.clear();
    t.word_at = 0;
    return 0;
}

int text_word(TextSource &t, std::string_view *word)
{
    for (;;) {
        if (t.words_begun && t.word_at < t.line.size()) {
            const std::string_view rest = std::string_view(t.line).substr(t.word_at);
            const size_t at = rest.find_first_not_of(blanks);
            if (at != std::string_view::npos) {
                size_t end = rest.find_first_of(blanks, at);
                if (end == std::string_view::npos) end = rest.size();
                if (word) *word = rest.substr(at, end - at);
                t.word_at += end;
                return 1;
            }
        }
        t.words_begun = true;
        const int got = text_line(t);
        if (got <= 0) {
            t.word_at = t.line.size();
            return got;
        }
    }
}

bool text_word_first(const TextSource &t, std::string_view word)
{
    const std::string_view line = t.line;
    if (word.data() < line.data() || word.data() > line.data() + line.size()) return false;
    return line.find_first_not_of(blanks) == static_cast<size_t>(word.data() - line.data());
}

bool text_fields(TextSource &t, std::string_view text, size_t least, size_t most,
                 std::vector<std::string_view> *words, std::string_view *rest)
{
    std::vector<std::string_view> own;
    std::vector<std::string_view> &got = words ? *words : own;
    fields_into(text, rest ? most : SIZE_MAX, rest, got);
    const std::string what = fields_damage(text, SIZE_MAX, least, most, rest, got.size());
    if (what.empty()) return true;
    text_damaged(t, what);
    return false;
}

std::string shown_word(std::string_view word, size_t most)
{
    std::string w = masked(word.substr(0, most));
    if (word.size() > most) w += "...";
    return w;
}

std::string quoted_word(std::string_view word)
{
    std::string q = "\"";
    q += shown_word(word);
    q += '"';
    return q;
}

std::string not_a_number(std::string_view word, bool whole)
{
    return (whole ? "Not a whole number: " : "Not a number: ") + quoted_word(word);
}

bool text_float(TextSource &t, std::string_view word, float *value)
{
    if (token_float(word, value)) return true;
    text_damaged(t, not_a_number(word, false));
    return false;
}

bool text_int(TextSource &t, std::string_view word, int *value)
{
    if (token_int(word, value)) return true;
    text_damaged(t, not_a_number(word, true));
    return false;
}

/* ---- Interpolation and packing ---- */

float linear_interp(float x, float x1, float x2, float y1, float y2)
{
    float product = (x - x1) * (y2 - y1);
    float quotient = product / (x2 - x1);
    return quotient + y1;
}

int fswap(float *x, float *y)
{
    std::swap(*x, *y);
    return 0;
}

int float2int(float x)
{
    if (x == 0.0f) return 0;
    /* Values decoded from files may be NaN or infinite: no decade. */
    if (!std::isfinite(x)) return 0;
    float a = std::fabs(x);
    int e = static_cast<int>(std::log10(static_cast<double>(a)) + 5.0) - 5;
    /* Each step rounds to single precision, as the code of a stored
     * product was made: 0.06 packs to 859, not 860. */
    if (e >= 1) {
        for (int i = 0; i < e - 1; i++) a = a / 10.0f;
    } else if (e == 0) {
        a = a * 10.0f;
    } else {
        for (int i = 0; i < 1 - e; i++) a = a * 10.0f;
        e += 10;
    }
    int m = static_cast<int>(a) % 100;
    return x < 0 ? -(e * 100) - m : e * 100 + m;
}

/* ---- Byte order ---- */

int swap_setup(int flag)
{
    /* Host probe: its first byte is 1 on a little-endian host. */
    static unsigned int swaptest = 1;
    swaptest = *reinterpret_cast<unsigned char *>(&swaptest);
    swap = 1;
    if (flag == -1) swap = 0;
    if (flag == 1 && swaptest == 0) swap = 0;
    if (flag == 2 && swaptest == 1) swap = 0;
    return 0;
}

int swap_long(unsigned char *ptr)
{
    return swap_values(ptr, 4, 1);
}

int swap_double(unsigned char *ptr)
{
    return swap_values(ptr, 8, 1);
}

int swap_short(unsigned char *ptr)
{
    return swap_values(ptr, 2, 1);
}

int swap_longs(unsigned char *ptr, int num)
{
    return swap_values(ptr, 4, num);
}

int swap_shorts(unsigned char *ptr, int num)
{
    return swap_values(ptr, 2, num);
}

int fread_long_swap(unsigned char *data, FILE *ifile)
{
    return fread_swap(data, 4, ifile);
}

int fread_short_swap(unsigned char *data, FILE *ifile)
{
    return fread_swap(data, 2, ifile);
}

int fread_double_swap(unsigned char *data, FILE *ifile)
{
    return fread_swap(data, 8, ifile);
}

int fwrite_long_swap(unsigned char *data, FILE *ofile)
{
    return fwrite_swap(data, 4, ofile);
}

int fwrite_short_swap(unsigned char *data, FILE *ofile)
{
    return fwrite_swap(data, 2, ofile);
}

/* ---- WMO numbers and pseudo identifiers ---- */

int wmo_to_id(char *id, int wmo)
{
    /* 12 bytes hold "%5.5d" of any int with its sign. */
    constexpr size_t ID_LEN = 12;
    const WmoRange *r = find_range(wmo);
    if (!r) std::snprintf(id, ID_LEN, "%5.5d", wmo);
    else if (!r->prefix[1]) std::snprintf(id, ID_LEN, "%s%4.4d", r->prefix, wmo % 10000);
    else std::snprintf(id, ID_LEN, "%s%3.3d", r->prefix, wmo % 1000);
    return 0;
}

int id_to_wmo(const char *id, int *wmo)
{
    *wmo = 99999;
    if (!id || std::strlen(id) != 5) return -1;
    bool all_digits = true;
    for (int i = 0; i < 5; i++) all_digits = all_digits && is_digit(id[i]);
    if (all_digits) {
        /* A plain number is read but is not a pseudo identifier. */
        *wmo = std::atoi(id);
        return -1;
    }
    if (!std::isalpha(static_cast<unsigned char>(id[0])) || !is_digit(id[2]) || !is_digit(id[3]) ||
        !is_digit(id[4]))
        return -1;

    int digits = std::atoi(id + 2);
    *wmo = digits;
    /* One-letter prefixes carry four digits; Z only before a digit, since
     * ZM and ZK are two-character prefixes. */
    struct Letter { char letter; int base; bool needs_digit; };
    static const Letter letters[] = {
        {'U', 20000, false},
        {'X', 30000, false},
        {'Y', 90000, false},
        {'Z', 50000, true},
    };
    for (const Letter &l : letters)
        if (id[0] == l.letter && (!l.needs_digit || is_digit(id[1]))) {
            *wmo = l.base + std::atoi(id + 1);
            return 0;
        }
    int block = prefix_block(id, digits);
    if (block > 0) *wmo = block + digits;
    return 0;
}
