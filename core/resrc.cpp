/* Resources: the process-wide store of named text settings, their
 * conversion into variables and program state, the option table of every
 * declarable resource with its help texts, and the configuration reader
 * that fills the store from defaults files, loop windows, the environment
 * and the command line.  State: the resource list and the remembered
 * command line. */
#include "zemresrc.h"
#include "core_int.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

/* Exit status of a run whose domain or region configuration holds an
 * invalid domain string. */
constexpr int STATUS_INVALID_DOMAIN = 43;

/* One stored resource.  has_data false means the resource was given
 * without a value; index is the option-table row or MISSING. */
struct Resource {
    int index;
    std::string name;
    bool has_data;
    std::string data;
    DEF_convert cvt;
    std::string origin;  /* where the value came from (RES_origin) */
    bool refused;        /* its text was refused by a conversion and named */
};

/* The resource list in the order names were first stored; entries are
 * never removed, so texts handed out stay valid until their value is
 * replaced.  Filled by RES_init and the set command. */
std::vector<std::unique_ptr<Resource>> resources;

/* Where the values stored now come from: set by each configuration
 * source while RES_decode reads it, empty for the program's own. */
std::string origin_now;

/* The command line remembered by RES_setCL (the caller's vector). */
int clargc = 0;
char **clargv = nullptr;

/* Program name handed out by RES_get_progname before any command line is
 * known or when the caller's copy cannot be allocated. */
char unknown_progname[] = "ZEM";

Resource *find_resource(const char *name)
{
    if (!name) return nullptr;
    for (auto &res : resources)
        if (res->name == name) return res.get();
    return nullptr;
}

/* Appends a new entry; null when memory runs out. */
Resource *add_resource(int index, const char *name, DEF_convert cvt)
{
    try {
        resources.push_back(
            std::make_unique<Resource>(Resource{index, name, false, std::string(), cvt, std::string(), false}));
        return resources.back().get();
    } catch (...) {
        return nullptr;
    }
}

/* Stores a copy of data (null: no value); false when the copy fails,
 * leaving the entry without a value. */
bool set_text(Resource *res, const char *data)
{
    res->refused = false;
    res->has_data = false;
    res->data.clear();
    if (!data) return true;
    try {
        res->data = data;
        res->has_data = true;
        return true;
    } catch (...) {
        return false;
    }
}

/* Converts a resource's text by a kind (RES_conv_data), a refused value
 * named with the resource, func and where the value came from. */
int convert_resource(Resource *res, const char *func, void *out, DEF_convert cvt);

} // namespace

/* ---- The resource store ---- */

int RES_new(int index, const char *name, const char *data, DEF_convert cvt)
{
    if (!name) return -1;
    Resource *res = find_resource(name);
    if (!res && !(res = add_resource(index, name, cvt))) return -1;
    set_text(res, data);
    res->index = index;
    res->cvt = cvt;
    res->origin = origin_now;
    return 0;
}

int RES_append(int index, const char *name, const char *data, DEF_convert cvt)
{
    Resource *res = find_resource(name);
    if (!res) return RES_new(index, name, data, cvt);
    if (!data) return 0;
    if (!res->has_data) {
        set_text(res, data);
        return 0;
    }
    res->refused = false;
    try {
        /* One newline between words, so n words hold n - 1 newlines. */
        res->data += '\n';
        res->data += data;
    } catch (...) {
        return -1;
    }
    return 0;
}

std::string RES_origin(const char *name)
{
    const Resource *res = find_resource(name);
    return res ? res->origin : std::string();
}

std::string RES_origin_note(const char *name)
{
    const std::string origin = RES_origin(name);
    return origin.empty() ? origin : " (" + origin + ")";
}

int RES_put(const char *name, const char *value)
{
    return RES_new(MISSING, name, value, CV_string);
}

char *RES_get(const char *name)
{
    Resource *res = find_resource(name);
    if (!res) return nullptr;
    /* A resource without a value reads as an empty text. */
    return res->data.data();
}

int RES_getval(const char *name, void *data, DEF_convert cvt)
{
    Resource *res = find_resource(name);
    if (!res || !data) return 0;
    return convert_resource(res, "RES_getval", data, cvt);
}

int RES_getvals(const char *name, int *paramc, char ***paramv)
{
    if (paramc) *paramc = 0;
    if (paramv) *paramv = nullptr;
    Resource *res = find_resource(name);
    if (!res || !paramv || !paramc || !res->has_data) return 0;
    char delim = res->cvt == CV_strings ? '\n' : ',';
    if (parse_string(res->data.c_str(), delim, paramc, paramv) < 0) return 0;
    return *paramc;
}

int RES_list()
{
    for (auto &res : resources) {
        if (res->has_data)
            MESS_print(0x8, "%s: %s\n", res->name.c_str(), res->data.c_str());
        else
            MESS_print(0x8, "%s:\n", res->name.c_str());
    }
    return 0;
}

int RES_setCL(int argc, char **argv)
{
    clargc = argc;
    clargv = argv;
    return 1;
}

char *RES_get_prog()
{
    return clargc > 0 && clargv ? clargv[0] : nullptr;
}

char *RES_get_progname(char *prog)
{
    const char *path = RES_get_prog();
    /* Without a command line there is no name to copy: the caller gets
     * the module's own text instead of a read through a null vector. */
    if (!path) {
        if (prog) strntcpy(prog, unknown_progname, KEY_LEN - 1);
        return prog ? prog : unknown_progname;
    }
    const char *slash = std::strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    if (prog) {
        strntcpy(prog, name, KEY_LEN - 1);
        return prog;
    }
    char *copy = static_cast<char *>(std::malloc(std::strlen(path) + 1));
    if (!copy) return unknown_progname;
    std::strcpy(copy, name);
    return copy;
}

int RES_fill_obj(RES_defobj *obj, const char *def, const char *env, const char *cmd,
                 DEF_convert cvt, char *out, int *num)
{
    obj->def = def;
    obj->env = env;
    obj->cmd = cmd;
    obj->cvt = cvt;
    obj->out = out;
    obj->num = num;
    return 1;
}

int RES_row_position(const RES_defobj *obj)
{
    if (!obj || !obj->cmd || !std::isdigit(static_cast<unsigned char>(obj->cmd[0]))) return 0;
    return std::atoi(obj->cmd);
}

/* ---- Conversions ---- */

namespace {

/* A whole keyword (any case) and the value it stands for. */
struct WordCode {
    const char *word;
    int code;
};

/* File dispositions of the resource file_param. */
const WordCode file_param_words[] = {
    {"use",    FP_use},
    {"over",   FP_over},
    {"calc",   FP_over},
    {"reuse",  FP_use},
    {"recalc", FP_over},
    {"app",    FP_app},
};

/* Plot-type codes of the resource plot_type. */
const WordCode plot_type_words[] = {
    {"raw",     0},
    {"none",   99},
    {"value",  17},
    {"gvalue", 17},
    {"cf",     15},
    {"lcf",    16},
    {"ln",     12},
    {"dln",    13},
    {"ndln",   14},
    {"vect",   21},
    {"barb",   22},
    {"strm",   23},
    {"stream", 23},
    {"an",     54},
    {"number", 54},
    {"pm",     55},
    {"skewt",  62},
    {"ema",    63},
    {"teph",   64},
    {"rteph",  65},
    {"stuve",  61},
    {"hodo",   69},
};

/* Draw-switch words; "none" and "all" are handled before the table. */
const WordCode draw_words[] = {
    {"text",    DRAW_text},
    {"text_ul", DRAW_text_ul},
    {"text_uc", DRAW_text_uc},
    {"text_ur", DRAW_text_ur},
    {"text_ll", DRAW_text_ll},
    {"text_lc", DRAW_text_lc},
    {"text_lr", DRAW_text_lr},
    {"data",    DRAW_data},
    {"map",     DRAW_map},
    {"grid",    DRAW_grid},
    {"sum",     DRAW_sum},
    {"bord",    DRAW_bord},
};

template <size_t N>
const WordCode *find_word(const WordCode (&table)[N], const char *word)
{
    for (const WordCode &row : table)
        if (stricmp(row.word, word) == 0) return &row;
    return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

/* The resource whose text a conversion reads, and the function that
 * converts it, for naming a refused value with where it came from; null
 * for a text of no resource (RES_conv_data called alone). */
Resource *converting = nullptr;
const char *converting_func = nullptr;

/* Names a value a conversion refuses (what: why, with the word): once a
 * value, with the resource and where its value came from when it is one
 * ("RES_getval: plot_scale: Not a number: \"1O\" (zem.cfg line 3)").  The
 * destination keeps what it held, and the run ends with the
 * damaged-input status: a number the user typed is not taken as another
 * one, nor passed over in silence. */
void refuse(const std::string &what)
{
    if (converting) {
        if (converting->refused) return;
        converting->refused = true;
        MESS_print(M_warn, "%s: %s: %s%s\n", converting_func, converting->name.c_str(), what.c_str(),
                   RES_origin_note(converting->name.c_str()).c_str());
    } else {
        MESS_print(M_warn, "RES_conv_data: %s\n", what.c_str());
    }
    ZEM_set_status(ZEM_STATUS_DAMAGED);
}

void convert_draw(const char *text)
{
    std::string items(text);
    size_t start = 0;
    bool first = true;
    while (start <= items.size()) {
        size_t comma = items.find(',', start);
        std::string item = items.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? items.size() + 1 : comma + 1;
        int val = 1;
        const char *word = item.c_str();
        if (*word == '+' || *word == '-') {
            val = *word == '+' ? 1 : 0;
            word++;
        } else if (first) {
            /* An unsigned first item names what is drawn: the rest goes off. */
            FLAG_resetplot(0);
        }
        first = false;
        if (stricmp(word, "none") == 0) {
            FLAG_setplot(DRAW_all, 0);
        } else if (stricmp(word, "all") == 0) {
            FLAG_setplot(DRAW_all, 1);
        } else if (const WordCode *row = find_word(draw_words, word)) {
            FLAG_setplot(row->code, val);
            if (row->code == DRAW_text) FLAG_setplot(DRAW_bord, val);
        }
    }
}

/* The parts of a forced date and time, each wholly a number: "#" and up
 * to twelve digits (year, then two digits each of month, day, hour and
 * minute, the last part of one digit when one is left), six digits
 * (month, day, hour), four (day, hour) or three (day of one digit, hour),
 * "day d [hour [:minute]]", ":minute", "-:minute" (back), or "hour
 * [:minute]" ("-0:30" is thirty minutes back); an empty text forces
 * nothing.  False for any other text (a part cut or garbled, "12x",
 * "1:3O"), which forces nothing. */
bool read_hour(std::string_view text, Date *datim)
{
    const bool colon = text.find(':') != std::string_view::npos;
    /* "hour[:minute]" after a split at the first ':' */
    const auto hour_minute = [](std::string_view t, int *hour, int *min) {
        const size_t at = t.find(':');
        if (at == std::string_view::npos) return token_int(t, hour);
        return token_int(t.substr(0, at), hour) && token_int(t.substr(at + 1), min);
    };
    if (text.empty()) return true;
    if (text[0] == '#') {
        std::string_view p = text.substr(1);
        if (p.empty()) return true;
        if (!all_digits(p) || p.size() > 12) return false;
        const size_t n = std::min<size_t>(p.size(), 4);
        token_int(p.substr(0, n), &datim->year);
        p.remove_prefix(n);
        for (int *part : {&datim->month, &datim->day, &datim->hour, &datim->min}) {
            if (p.empty()) break;
            const size_t k = std::min<size_t>(p.size(), 2);
            token_int(p.substr(0, k), part);
            p.remove_prefix(k);
        }
        return true;
    }
    if (!colon && is_digit(text[0]) && (text.size() == 3 || text.size() == 4)) {
        if (!all_digits(text)) return false;
        const size_t day = text.size() - 2;
        return token_int(text.substr(0, day), &datim->day) && token_int(text.substr(day), &datim->hour);
    }
    if (!colon && text.size() == 6) {
        if (!all_digits(text)) return false;
        return token_int(text.substr(0, 2), &datim->month) && token_int(text.substr(2, 2), &datim->day) &&
               token_int(text.substr(4), &datim->hour);
    }
    if (const size_t d = text.find('d'); d != std::string_view::npos) {
        if (!token_int(text.substr(0, d), &datim->day)) return false;
        return d + 1 == text.size() || hour_minute(text.substr(d + 1), &datim->hour, &datim->min);
    }
    if (text[0] == ':') return token_int(text.substr(1), &datim->min);
    if (text.substr(0, 2) == "-:") {
        if (!token_int(text.substr(2), &datim->min)) return false;
        datim->min = -datim->min;
        return true;
    }
    if (!hour_minute(text, &datim->hour, &datim->min)) return false;
    /* "-0:30" is thirty minutes back, not hour zero. */
    if (text[0] == '-' && datim->hour == 0) {
        datim->hour = MISSING;
        if (datim->min != MISSING) datim->min = -datim->min;
    }
    return true;
}

void convert_hour(const char *text)
{
    Date datim;
    datim.year = datim.month = datim.day = datim.hour = datim.min = MISSING;
    datim.jday = datim.wday = datim.sec = MISSING;
    if (!read_hour(text, &datim)) {
        refuse("Not a time: " + quoted_word(text));
        return;
    }
    FILE_set_time(&datim);
}

/* The kinds that change program state and need no destination; false
 * when cvt is not one of them. */
bool convert_state(const char *text, DEF_convert cvt)
{
    switch (cvt) {
    case CV_mess: {
        const std::string refused = MESS_apply(text);
        if (!refused.empty()) refuse(refused);
        return true;
    }
    case CV_hour:
        convert_hour(text);
        return true;
    case CV_file_param:
        if (const WordCode *row = find_word(file_param_words, text)) FLAG_set(FL_file_param, row->code);
        return true;
    case CV_plot_type:
        if (const WordCode *row = find_word(plot_type_words, text)) FLAG_set(FL_plot_type, row->code);
        return true;
    case CV_draw:
        convert_draw(text);
        return true;
    default:
        return false;
    }
}

/* Largest text CV_strcpy writes, with its terminator: the destination is
 * a file-name buffer. */
constexpr int STRCPY_LEN = FILE_NAME_LEN;

/* A whole number of a long: decimal digits with an optional sign. */
bool token_long(std::string_view text, long *value)
{
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    long v = 0;
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return false;
    *value = v;
    return true;
}

/* An int of CV_int: "0x" (or "0X") and hexadecimal digits, else a whole
 * decimal number. */
bool token_int_or_hex(std::string_view text, int *value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view digits = text.substr(2);
        if (!std::isxdigit(static_cast<unsigned char>(digits[0]))) return false;
        int v = 0;
        const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
        if (ec != std::errc() || p != digits.data() + digits.size()) return false;
        *value = v;
        return true;
    }
    return token_int(text, value);
}

/* A count of CV_short and CV_long: digits only (no sign), wholly a
 * number, and one the destination holds; why not in *why. */
bool count_value(std::string_view text, long most, long *value, std::string *why)
{
    long v = 0;
    if (!token_long(text, &v)) {
        *why = not_a_number(text, true);
        return false;
    }
    if (!is_digit(text[0]) || v > most) {
        *why = "Out of range: " + quoted_word(text);
        return false;
    }
    *value = v;
    return true;
}

/* Converts into a caller's variable; a number is wholly one (the whole
 * text, finite and one the destination holds), else it is refused and
 * the destination keeps its value.  An empty text is no value given and
 * changes nothing. */
void convert_into(const char *text, void *out, DEF_convert cvt)
{
    const bool number = cvt == CV_int || cvt == CV_short || cvt == CV_long || cvt == CV_float || cvt == CV_color;
    if (number && !text[0]) return;
    std::string why;
    switch (cvt) {
    case CV_int: {
        int v = 0;
        if (token_int_or_hex(text, &v)) *static_cast<int *>(out) = v;
        else why = not_a_number(text, true);
        break;
    }
    case CV_short: {
        long v = 0;
        if (count_value(text, SHRT_MAX, &v, &why)) *static_cast<short *>(out) = static_cast<short>(v);
        break;
    }
    case CV_long: {
        long v = 0;
        if (count_value(text, LONG_MAX, &v, &why)) *static_cast<long *>(out) = v;
        break;
    }
    case CV_float: {
        float v = 0;
        if (token_float(text, &v)) *static_cast<float *>(out) = v;
        else why = not_a_number(text, false);
        break;
    }
    case CV_color: {
        int v = 0;
        if (token_int(text, &v)) *static_cast<long *>(out) = v;
        else why = not_a_number(text, true);
        break;
    }
    case CV_string:
        *static_cast<const char **>(out) = text;
        break;
    case CV_strcpy:
        strntcpy(static_cast<char *>(out), text, STRCPY_LEN - 1);
        break;
    case CV_path: {
        /* "none" is an empty path.  It is allocated like every other path,
         * so that the caller can always free what it got. */
        bool none = stricmp(text, "none") == 0;
        size_t len = none ? 0 : std::strlen(text);
        char *path = static_cast<char *>(std::malloc(len + 2));
        if (path) {
            std::memcpy(path, none ? "" : text, len + 1);
            FILE_add_path_delim(path);
        }
        *static_cast<char **>(out) = path;
        break;
    }
    case CV_device: {
        /* The device letter, then the connection or window name when a
         * second word follows (trailing commas make no word). */
        FLAG_set(FL_device, RES_set_device(text));
        const char *comma = std::strchr(text, ',');
        if (comma && comma[std::strspn(comma, ",")]) *static_cast<const char **>(out) = comma + 1;
        break;
    }
    default:
        /* CV_none, CV_current, CV_name, CV_ingestor, CV_strings only
         * label a resource. */
        break;
    }
    if (!why.empty()) refuse(why);
}

} // namespace

int RES_set_device(const char *str)
{
    if (!str) return 1;
    /* Device letters; a letter that reads as no device's name (q for HPGL,
     * anything unknown for the window) is said once, so that a mistyped
     * device is not taken silently. */
    static const struct { char letter; int type; bool said; } letters[] = {
        {'p', 4, false}, {'h', 5, false}, {'q', 5, true}, {'m', 3, false},
        {'w', 6, false}, {'d', 1, false}, {'x', 1, false},
    };
    static bool warned = false;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(str[0])));
    if (!c) return 1;
    int type = 1;
    bool say = true;
    for (const auto &l : letters)
        if (l.letter == c) {
            type = l.type;
            say = l.said;
        }
    if (say && !warned) {
        warned = true;
        MESS_print(M_warn, "Device letter %c taken as %s\n", str[0], type == 5 ? "HPGL" : "the window");
    }
    return type;
}

int RES_decode_domain(const char *text, Domain *domain)
{
    /* the refusal names where the text was written: the resource that
     * holds it (its value is handed out as this very text), looked for
     * before decoding, which may prompt and take a "set" line */
    std::string name;
    for (const auto &res : resources)
        if (text && res->has_data && res->data.c_str() == text) name = res->name;
    const std::string word = text ? text : "";
    /* the decoder records its result in FL_domain */
    const int result = DOM_decode(text, domain);
    if (result == -1) {
        MESS_print(M_error, "Invalid domain: %s%s\n", shown_word(word).c_str(), RES_origin_note(name.c_str()).c_str());
        ZEM_exit(STATUS_INVALID_DOMAIN);
    }
    return result;
}

int RES_conv_data(const char *data, void *out, DEF_convert cvt)
{
    if (cvt == CV_batch) {
        /* Any value means batch mode; the text is not read. */
        FLAG_set(FL_batch, 1);
        if (!MESS_check_set()) MESS_set(0, 255);
        return 1;
    }
    if (cvt == CV_help) {
        FLAG_set(FL_help, 1);
        return 1;
    }
    if (cvt == CV_bool && out) {
        int *val = static_cast<int *>(out);
        if (!data || stricmp(data, "true") == 0 || stricmp(data, "on") == 0 || stricmp(data, "yes") == 0)
            *val = 1;
        else if (stricmp(data, "false") == 0 || stricmp(data, "off") == 0 || stricmp(data, "no") == 0)
            *val = 0;
        return 1;
    }
    if (!data) return 0;
    if (convert_state(data, cvt)) return 1;
    if (!out) return 0;
    if (cvt == CV_region || cvt == CV_domain) {
        RES_decode_domain(data, static_cast<Domain *>(out));
        return 1;
    }
    convert_into(data, out, cvt);
    return 1;
}

namespace {

int convert_resource(Resource *res, const char *func, void *out, DEF_convert cvt)
{
    Resource *const outer = converting;
    const char *const outer_func = converting_func;
    converting = res;
    converting_func = func;
    const int result = RES_conv_data(res->has_data ? res->data.c_str() : nullptr, out, cvt);
    converting = outer;
    converting_func = outer_func;
    return result;
}

} // namespace

/* ---- The option table and help texts ---- */

namespace {

/* One row of the option table with its help line.  cmd is the option
 * abbreviation, or the word position for a positional row; desc null
 * puts the usage on a line of its own, followed by the further lines. */
struct OptionRow {
    res_type res;
    const char *def;
    const char *env;
    const char *cmd;
    DEF_convert cvt;
    const char *usage;
    const char *desc;
};

const OptionRow option_rows[] = {
    {RES_background,    "background",    "zemback",       "bg",   CV_string,       "-bg clr",                                         "Background color"},
    {RES_batch,         "batch",         "zembatch",      "ba",   CV_batch,        "-ba",                                             "Run program in batch mode"},
    {RES_bull_file,     "bull_file",     "zembullfile",   "bf",   CV_string,       "-bf file",                                        "Bulletin file name"},
    {RES_city_file,     "city_file",     "zemcity",       "cf",   CV_string,       "-cf file",                                        "City database file name"},
    {RES_color_clabel,  "color_clabel",  "zemclrclab",    "cocl", CV_string,       "-cocl clr",                                       "Fill label color"},
    {RES_color_cloud,   "color_cloud",   "zemclrcld",     "cocd", CV_string,       "-cocd clr",                                       "Cloud cover symbol colors"},
    {RES_color_cmap,    "color_cmap",    "zemclrcmap",    "cocm", CV_string,       "-cocm clr",                                       "Fill map color"},
    {RES_color_cont,    "color_cont",    "zemclrcont",    "coco", CV_string,       "-coco clr",                                       "Line contour color"},
    {RES_color_data,    "color_data",    "zemclrdata",    "cod",  CV_string,       "-cod clr",                                        "Data plotting color"},
    {RES_color_fill,    "color_fill",    "zemclrfill",    "cof",  CV_string,       "-cof clr[,...]",                                  "Fill contour colors"},
    {RES_color_front,   "color_front",   "zemclrfront",   "cofr", CV_string,       "-cofr hclr,lclr,cclr,wclr,oclr,tclr",             "Front colors"},
    {RES_color_grid,    "color_grid",    "zemclrgrid",    "cogr", CV_string,       "-cogr clr",                                       "grid color"},
    {RES_color_hodo,    "color_hodo",    "zemclrhodo",    "coh",  CV_string,       "-coh dclr,sclr,hclr",                             "Hodograph colors"},
    {RES_color_hodtxt,  "color_hodtxt",  "zemclrhdtxt",   "coht", CV_string,       "-coht dclr,sclr,hclr",                            "Hodograph text colors"},
    {RES_color_label,   "color_label",   "zemclrlab",     "cola", CV_string,       "-cola clr",                                       "Line label color"},
    {RES_color_line,    "color_line",    "zemclrln",      "coln", CV_string,       "-coln clr",                                       "Lat-lon line color"},
    {RES_color_map,     "color_map",     "zemclrmap",     "com",  CV_string,       "-com clr",                                        "line map color"},
    {RES_color_pop,     "color_pop",     "zemclrpop",     "copp", CV_string,       "-copp clr",                                       "Probablilty of precipitation color"},
    {RES_color_sound,   "color_sound",   "zemclrsnd",     "cosd", CV_string,       "-cosd tclr,tdclr",                                "Sounding colors"},
    {RES_color_table,   "color_table",   "zemclrtbl",     "ct",   CV_string,       "-ct file",                                        "Color table file name"},
    {RES_color_text,    "color_text",    "zemclrtext",    "cot",  CV_string,       "-cot clr",                                        "Text color"},
    {RES_color_therm,   "color_therm",   "zemclrtherm",   "coth", CV_string,       "-coth pclr,tclr,daclr,maclr,mrclr",               "Thermodynamic diagram colors"},
    {RES_color_thrmtxt, "color_thrmtxt", "zemclrthtxt",   "cott", CV_string,       "-cott pclr,tclr,daclr,maclr,mrclr",               "Thermodynamic diagram text colors"},
    {RES_color_wind,    "color_wind",    "zemclrwind",    "cowd", CV_string,       "-cowd clr",                                       "Wind barb colors"},
    {RES_color_wx,      "color_wx",      "zemclrwx",      "cowx", CV_string,       "-cowx clr",                                       "Weather symbol colors"},
    {RES_command,       "command",       "zemcommand",    "10",   CV_strings,      "command",                                         "Commands to be run"},
    {RES_commands,      "command",       "zemcommand",    "cd",   CV_string,       "-cd cmd[;cmd]",                                   "Commands to be run"},
    {RES_con_base,      "con_base",      "zemconbase",    "cb",   CV_float,        "-cb base",                                        "Color fill contour/vector base value"},
    {RES_con_interval,  "con_interval",  "zemconint",     "in",   CV_float,        "-in intrvl",                                      "Contour interval"},
    {RES_con_path,      "con_path",      "zemcon",        "cp",   CV_path,         "-cp path",                                        "Converted data path"},
    {RES_current,       "current",       "zemcurrent",    "cu",   CV_current,      "-cu [hour]",                                      "Use current data file"},
    {RES_data_path,     "data_path",     "zemdata",       "dp",   CV_path,         "-dp path",                                        "Raw data path"},
    {RES_draw,          "draw",          "zemdraw",       "dr",   CV_draw,         "-dr param[,...]",                                 "Draw components: text,data,sum,map,none"},
    {RES_decode_hour,   "decode_hour",   "zemdecode",     "dh",   CV_string,       "-dh hour",                                        "Actual hour to decode"},
    {RES_device,        "device",        "zemdevice",     "de",   CV_device,       "-de dev[,name]",                                  "Output device: d,p,q,w,m"},
    {RES_file_param,    "file_param",    "zemfileparam",  "pf",   CV_file_param,   "-pf param",                                       "File parameters: use,calc,over,app"},
    {RES_file_path,     "file_path",     "zemfile",       "fp",   CV_path,         "-fp path",                                        "File path"},
    {RES_filename,      "filename",      "zemfilename",   "1",    CV_strcpy,       "file",                                            "Input file name"},
    {RES_filenames,     "filename",      "zemfilename",   "10",   CV_strings,      "file [file...]",                                  "Input file names"},
    {RES_font_list,     "font_list",     "zemfontlist",   "fl",   CV_string,       "-fl list",                                        "List of fonts to use"},
    {RES_forecast,      "forecast",      "zemforecast",   "fc",   CV_string,       "-fc type",                                        "Specific forecast product"},
    {RES_geometry,      "geometry",      "zemgeometry",   "ge",   CV_string,       "-ge wxh+x+y",                                     "Window geometry"},
    {RES_grid_num,      "grid_num",      "zemgridnum",    "gn",   CV_string,       "-gn number",                                      "Specific grid index in file to use"},
    {RES_grid_path,     "grid_path",     "zemgrid",       "gp",   CV_path,         "-gp path",                                        "Gridded data path"},
    {RES_grid_type,     "grid_type",     "zemgridtype",   "gt",   CV_int,          "-gn number",                                      "Specific grid type (number) to use"},
    {RES_help,          "help",          "zemhelp",       "h",    CV_help,         "-h",                                              "Print this help"},
    {RES_hour,          "hour",          "zemhour",       "ho",   CV_hour,         "-ho hour",                                        "Actual hour of the file"},
    {RES_icon,          "icon",          "zemicon",       "ic",   CV_bool,         "-ic",                                             "Open window iconified"},
    {RES_identifier,    "identifier",    "zemident",      "id",   CV_string,       "-id ident",                                       "Specific station identifier"},
    {RES_image_path,    "image_path",    "zemimage",      "ip",   CV_string,       "-ip path",                                        "Image file path"},
    {RES_in_file,       "in_file",       "zeminfile",     "if",   CV_string,       "-if type",                                        "Input data file type"},
    {RES_in_files,      "in_file",       "zeminfile",     "if",   CV_string,       "-if type[,...]",                                  "Input data file type"},
    {RES_ingestor,      "ingestor",      "zemingestor",   "di",   CV_ingestor,     "-di name",                                        "Ingestor type: zem,whole,split,ldm,none"},
    {RES_input,         "input",         "zemin",         "in",   CV_string,       "-in type",                                        "Type of input"},
    {RES_label,         "label",         "zemlabel",      "la",   CV_string,       "-la label",                                       "Plot labels"},
    {RES_level,         "level",         "zemlevel",      "le",   CV_string,       "-le level",                                       "Vertical level to be plotted or contoured"},
    {RES_map_file,      "map_file",      "zemmap",        "mf",   CV_string,       "-mf file[,file]",                                 "Map database files"},
    {RES_message,       "message",       "zemmess",       "me",   CV_mess,         "-me level",                                       "Message level to be displayed:"},
    {RES_model,         "model",         "zemmodel",      "mo",   CV_string,       "-mo model",                                       "Specific model to use"},
    {RES_name_conv,     "name_conv",     "zemnameconv",   "nc",   CV_name,         "-nc type",                                        "Naming convention file name"},
    {RES_num_hour,      "num_hour",      "zemnumhour",    "nh",   CV_string,       "-nh hour[,step]",                                 "Number of hours to view"},
    {RES_object_param,  "object_param",  "zemobject",     "oa",   CV_string,       "-oa smooth[,radinf,pass,conv,min]",               nullptr},
    {RES_out_file,      "out_file",      "zemoutfile",    "of",   CV_string,       "-of type",                                        "Output file type"},
    {RES_output,        "output",        "zemout",        "ou",   CV_string,       "-ou type",                                        "Type of output"},
    {RES_parameter,     "parameter",     "zemparam",      "pa",   CV_string,       "-pa param[,...]",                                 "Program parameters"},
    {RES_plot_domain,   "plot_domain",   "zemdomain",     "pd",   CV_domain,       "-pd region or [proj],clat,clon[,nx,ny][,dx,dy]",  nullptr},
    {RES_plot_format,   "plot_format",   "zemformat",     "fm",   CV_string,       "-fm format",                                      "Numeric format"},
    {RES_plot_param,    "plot_param",    "zempltparam",   "pp",   CV_string,       "-pp param",                                       "Plot parameters"},
    {RES_plot_scale,    "plot_scale",    "zemscale",      "sc",   CV_float,        "-sc scale",                                       "Text and wind vector scale factor"},
    {RES_plot_type,     "plot_type",     "zemplot",       "pl",   CV_plot_type,    "-pl type",                                        "Plot type: cf,lcf,ln,dln,ndln,value,none"},
    {RES_product,       "product",       "zemproduct",    "ph",   CV_string,       "-ph header",                                      "Specific product header"},
    {RES_raw_path,      "raw_path",      "zemraw",        "rp",   CV_path,         "-rp path",                                        "Raw files path"},
    {RES_region,        "region",        "zemregion",     "re",   CV_region,       "-re region or [proj],clat,clon[,nx,ny][,dx,dy]",  nullptr},
    {RES_stat_prior,    "stat_prior",    "zemprior",      "pr",   CV_int,          "-pr prior",                                       "Priority of stations used in the plot"},
    {RES_state,         "state",         "zemstate",      "st",   CV_string,       "-st state",                                       "Specific state to parse"},
    {RES_table,         "table",         "zemtable",      "ta",   CV_bool,         "-ta",                                             "Prints a table"},
    {RES_time,          "time",          "zemtime",       "ft",   CV_string,       "-ft time",                                        "Forecast time to be plotted or contoured"},
    {RES_title,         "title",         "zemtitle",      "ti",   CV_string,       "-ti title",                                       "Window title"},
    {RES_values,        "value",         "zemvalue",      "10",   CV_strings,      "val1 val2 ...",                                   "Input values:"},
    {RES_variable,      "variable",      "zemvar",        "va",   CV_string,       "-va var",                                         "Variable to be plotted or contoured"},
    {RES_watch_path,    "watch_path",    "zemwatch",      "wp",   CV_path,         "-wp path",                                        "Watch file data path"},
    {RES_window_num,    "window_num",    "zemwindownum",  "wn",   CV_int,          "-de dev[,name]",                                  "ZIVIdev window number"},
    {RES_color_watch,   "color_watch",   "zemclrwatch",   "cowa", CV_string,       "-cowa sclr,tclr",                                 "Watch box colors"},
    {RES_log_file,      "log_file",      "zemlog",        "lf",   CV_string,       "-lf file",                                        "Log file name"},
    {RES_grid_domain,   "grid_domain",   "zemgrddomain",  "gd",   CV_domain,       "-gd region or [proj],clat,clon[,nx,ny][,dx,dy]",  nullptr},
    {RES_inputg,        "input",         "zemin",         "inp",  CV_string,       "-in type",                                        "Type of input"},
    {RES_text_path,     "text_path",     "zemtext",       "tp",   CV_path,         "-tp path",                                        "Text file path"},
    {RES_model_path,    "model_path",    "zemmpath",      "mp",   CV_path,         "-mp path",                                        "Model file path"},
    {RES_sat_path,      "sat_path",      "zemsat",        "sp",   CV_path,         "-sp path",                                        "Satellite file path"},
};

/* Help lines printed after the first line of a resource. */
struct HelpMore {
    res_type res;
    const char *first;   /* the first further line */
    bool domain;         /* followed by the four lines of the domain syntax */
    bool regions;        /* followed by the line of region names */
};

const HelpMore help_more[] = {
    {RES_message,      "               none,print,error,warn,mess,out1,*out2,out3,out4,debug", false, false},
    {RES_plot_domain,  "             Output plot domain",                                     true,  false},
    {RES_grid_domain,  "             Grid domain",                                            true,  false},
    {RES_region,       "             Region to be used for plotting and gridding",            true,  true},
    {RES_object_param, "             Objective analysis parameters",                          false, false},
};

/* The domain syntax lines of the domain and region options. */
const char *const domain_lines[] = {
    "               region=predefined region:",
    "                  us,ne,at,se,mw,sp,nw,sw,etc",
    "               proj=projection, clat=central latitude, clon=central longitude,",
    "               nx,ny=number of gridpoints and dx,dy=grid spacing",
};

const char region_line[] = "               us,ne,at,se,mw,sp,nw,sw,var";

const OptionRow *find_row(res_type res)
{
    for (const OptionRow &row : option_rows)
        if (row.res == res) return &row;
    return nullptr;
}

const HelpMore *find_help_more(res_type res)
{
    for (const HelpMore &more : help_more)
        if (more.res == res) return &more;
    return nullptr;
}

} // namespace

const res_type RES_dravik_keyed[] = {
    RES_help, RES_batch, RES_message, RES_file_path, RES_data_path, RES_con_path,
    RES_grid_path, RES_raw_path, RES_image_path, RES_watch_path, RES_text_path,
    RES_model_path, RES_sat_path, RES_city_file, RES_map_file, RES_name_conv,
    RES_in_file, RES_out_file, RES_file_param, RES_model, RES_current, RES_hour,
    RES_num_hour, RES_grid_num, RES_grid_type, RES_plot_domain, RES_grid_domain,
    RES_region, RES_stat_prior, RES_identifier, RES_time, RES_plot_type,
    RES_plot_scale, RES_plot_format, RES_plot_param, RES_draw, RES_label,
    RES_con_interval, RES_con_base, RES_font_list, RES_color_table, RES_color_text,
    RES_color_data, RES_color_map, RES_color_grid, RES_color_line, RES_color_cmap,
    RES_color_cont, RES_color_fill, RES_color_label, RES_color_clabel,
    RES_color_therm, RES_color_thrmtxt, RES_color_wind, RES_color_sound,
    RES_color_hodo, RES_color_hodtxt, RES_device, RES_title, RES_icon,
    RES_background, RES_geometry,
    RES_null
};

const res_type RES_dravik_positional[] = {RES_filenames, RES_null};

int RES_enter(RES_defobj *obj, res_type key)
{
    const OptionRow *row = find_row(key);
    if (!row) {
        std::printf("%d\n", static_cast<int>(key));
        return RES_fill_obj(obj, "", "", "", CV_none, nullptr, nullptr);
    }
    return RES_fill_obj(obj, row->def, row->env, row->cmd, row->cvt, nullptr, nullptr);
}

int RES_help_item(res_type res)
{
    const OptionRow *row = find_row(res);
    if (!row) {
        std::printf("%d\n", static_cast<int>(res));
        return 1;
    }
    if (row->desc)
        MESS_print(M_print, " %-10s  %s\n", row->usage, row->desc);
    else
        MESS_print(M_print, " %-10s\n", row->usage);
    if (const HelpMore *more = find_help_more(res)) {
        MESS_print(M_print, "%s\n", more->first);
        if (more->domain)
            for (const char *line : domain_lines) MESS_print(M_print, "%s\n", line);
        if (more->regions) MESS_print(M_print, "%s\n", region_line);
    }
    return 1;
}

int RES_help_print(const char *name, const res_type *res_key, const res_type *res_pos)
{
    MESS_print(M_print, "%s syntax (version:%s)\n", name, ZEM_version());
    MESS_print(M_print, "   %s [options...]\n", name);
    MESS_print(M_print, "Keyed options...\n");
    MESS_print(M_print, " %-10s  Resource/defaults file name\n", "-df file");
    MESS_print(M_print, " %-10s  Program name\n", "-na name");
    for (const res_type *res = res_key; res && *res != RES_null; res++) RES_help_item(*res);
    MESS_print(M_print, "Positional options...\n");
    for (const res_type *res = res_pos; res && *res != RES_null; res++) RES_help_item(*res);
    return 1;
}

/* ---- The configuration reader ---- */

namespace {

/* What a positional word holding a line break stands for: a name that no
 * file has on any system (a file is no folder), so that every opener and
 * test fails on it. */
constexpr const char *LINE_BREAK_NAME = "/dev/null/file-name-with-a-line-break";

/* Longest option name kept from a command-line word. */
constexpr size_t OPTION_NAME_MAX = 49;

/* The defaults path used when neither "-df" nor zemdefault gives one. */
const char default_path[] = ".:/home/zem/etc:/usr/local/zem/etc";

/* A loop window the reader is talking to; conn is MISSING when none is
 * connected. */
struct Window {
    int qid;
    int conn;
};

bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

/* A word that names an option: '-' and a letter, or "--" and a letter. */
bool is_option_word(const char *word)
{
    if (word[0] != '-') return false;
    if (is_alpha(word[1])) return true;
    return word[1] == '-' && is_alpha(word[2]);
}

/* An option word split into its name and value. */
struct Option {
    std::string name;
    bool has_value = false;
    std::string value;
    bool value_is_next = false;   /* the value is the following word */
};

/* Splits argv[*i] (after its dashes) and, when it has no '=', takes the
 * next word as the value unless that word is itself an option. */
Option read_option(int argc, char **argv, int *i, int dashes)
{
    Option opt;
    const char *text = argv[*i] + dashes;
    const char *eq = std::strchr(text, '=');
    opt.name.assign(text, eq ? static_cast<size_t>(eq - text) : std::strlen(text));
    if (opt.name.size() > OPTION_NAME_MAX) opt.name.resize(OPTION_NAME_MAX);
    if (eq) {
        opt.has_value = true;
        opt.value = eq + 1;
    } else if (*i + 1 < argc && !is_option_word(argv[*i + 1])) {
        opt.has_value = true;
        opt.value = argv[*i + 1];
        opt.value_is_next = true;
        (*i)++;
    }
    return opt;
}

/* The title option: a beginning of "name". */
bool names_title(const std::string &name, bool any_case)
{
    if (name.empty() || name.size() > 4) return false;
    return any_case ? strnicmp(name.c_str(), "name", static_cast<int>(name.size())) == 0
                    : std::strncmp(name.c_str(), "name", name.size()) == 0;
}

/* The defaults-path option: "default..." or "df...". */
bool names_defaults(const std::string &name, bool any_case)
{
    if (any_case)
        return (name.size() >= 7 && strnicmp(name.c_str(), "default", 7) == 0) ||
               (name.size() >= 2 && strnicmp(name.c_str(), "df", 2) == 0);
    return name.compare(0, 7, "default") == 0 || name.compare(0, 2, "df") == 0;
}

/* First pass: only the program title and the defaults path, so that the
 * later sources are read for the right program from the right place. */
void read_title_and_path(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        const char *word = argv[i];
        if (word[0] != '-' || !is_alpha(word[1])) continue;
        Option opt = read_option(argc, argv, &i, 1);
        if (!opt.has_value) continue;
        if (names_title(opt.name, false)) {
            RES_new(MISSING, "name", opt.value.c_str(), CV_string);
            DEF_name(opt.value.c_str());
        } else if (names_defaults(opt.name, false)) {
            RES_new(MISSING, "default", opt.value.c_str(), CV_string);
        }
    }
}

bool has_name(const RES_defobj *row) { return row->def && row->def[0]; }

/* Stores the lines of one defaults file (or directory) under the rows
 * they match, or as free resources of this program. */
void read_defaults_file(const char *entry, RES_defobj *table)
{
    char name[DEF_NAME_LEN];
    char value[DEF_VALUE_LEN];
    DEF_open(entry);
    while (DEF_get(name, value) == 1) {
        bool matched = false;
        for (int r = 0; table[r].def; r++) {
            if (!has_name(&table[r]) || !DEF_cmp(table[r].def, name)) continue;
            MESS_print(0x80000000, "RESRC: %s=%s\n", name, value);
            origin_now = DEF_origin();
            RES_new(r, table[r].def, value, table[r].cvt);
            matched = true;
        }
        if (!matched && DEF_valid(name)) {
            char last[KEY_LEN];
            DEF_parse_name(name, last);
            origin_now = DEF_origin();
            RES_new(MISSING, last, value, CV_string);
        }
    }
    origin_now.clear();
    DEF_close();
}

/* Reads replies until one with a non-zero status (the end of an answer). */
int await_reply(const Window &win, char *item)
{
    int status;
    while ((status = MQ_get(win.qid, win.conn, item)) == 0) {}
    return status;
}

/* Asks loop window number `number` for every row; what the window lacks
 * and the program holds is sent to it.  True when a connection was made. */
bool query_window(const char *number, RES_defobj *table, Window *win)
{
    int window = 0;
    if (!token_int(number, &window)) {
        /* a loop window "#3x" would be window 3 */
        MESS_print(M_warn, "RES_init: default: %s%s\n", not_a_number(number, true).c_str(),
                   RES_origin_note("default").c_str());
        ZEM_set_status(ZEM_STATUS_DAMAGED);
        return false;
    }
    int qid = MQ_open(window);
    if (qid == -1) {
        MESS_print(M_warn, "ZIVidev window: %s not running or no message queue exists\n", shown_word(number).c_str());
        return false;
    }
    int conn = MQ_connect(qid);
    if (conn < 0) {
        /* Without a connection number nothing may be sent to the window. */
        MESS_print(M_warn, "ZIVidev window: %s unable to connect\n", shown_word(number).c_str());
        return false;
    }
    for (int r = 0; table[r].def; r++)
        if (has_name(&table[r])) MQ_put(qid, conn, "query res %s", table[r].def);

    int sent = 0;
    char item[MQ_TEXT_LEN];
    for (int r = 0; table[r].def; r++) {
        if (!has_name(&table[r])) continue;
        bool got = false;
        int status;
        while ((status = MQ_get(qid, conn, item)) == 0) {
            if (!item[0] || item[0] == '!' || item[0] == '\n') continue;
            size_t len = std::strlen(item);
            /* Replies end in a newline, which is not part of the value. */
            if (item[len - 1] == '\n') item[len - 1] = '\0';
            origin_now = std::string("loop window ") + number;
            RES_new(r, table[r].def, item, table[r].cvt);
            origin_now.clear();
            got = true;
        }
        if (status < 0) {
            /* A negative status ends the connection on the window's side:
             * it answers nothing more, so it is left alone from here on
             * instead of being waited for until the time-out. */
            if (status == -3) MESS_print(M_warn, "ZIVidev not running!\n");
            return false;
        }
        if (!got && RES_get(table[r].def)) {
            MQ_put(qid, conn, "set res %s %s", table[r].def, RES_get(table[r].def));
            sent++;
        }
    }
    win->qid = qid;
    win->conn = conn;
    for (int k = 0; k < sent; k++) await_reply(*win, item);
    return true;
}

/* Second pass: every option and positional word of the command line.
 * Options that match no row are named in *unknown as typed. */
void read_command_line(int argc, char **argv, RES_defobj *table, const Window &win,
                       std::vector<std::string> *unknown)
{
    int positional = 0;
    for (int i = 1; i < argc; i++) {
        const char *word = argv[i];
        /* "--" alone is skipped; the words after it are still options. */
        if (std::strcmp(word, "--") == 0) continue;

        if (!is_option_word(word)) {
            positional++;
            int target = -1;
            for (int r = 0; table[r].def && target < 0; r++)
                if (RES_row_position(&table[r]) == positional && positional < 10) target = r;
            for (int r = 0; table[r].def && target < 0; r++)
                if (RES_row_position(&table[r]) == 10) target = r;
            if (target < 0) continue;
            /* the words are kept one a line: a name holding a line break
             * would be cut there and name another file */
            if (std::strchr(word, '\n')) {
                MESS_print(M_warn, "File name holds a line break, refused: %s\n", FILE_shown_name(word).c_str());
                word = LINE_BREAK_NAME;
            }
            if (RES_row_position(&table[target]) == 10 && positional > 1)
                RES_append(target, table[target].def, word, table[target].cvt);
            else
                RES_new(target, table[target].def, word, table[target].cvt);
            continue;
        }

        int dashes = word[1] == '-' ? 2 : 1;
        int at = i;
        Option opt = read_option(argc, argv, &i, dashes);
        const char *name = opt.name.c_str();

        int found = -1;
        for (int r = 0; table[r].def && found < 0; r++)
            if (has_name(&table[r]) && !RES_row_position(&table[r]) && stricmp(name, table[r].cmd) == 0)
                found = r;
        for (int r = 0; table[r].def && found < 0; r++)
            if (has_name(&table[r]) && !RES_row_position(&table[r]) && stricmp(name, table[r].def) == 0)
                found = r;
        /* Title and defaults path were read in the first pass. */
        if (names_title(opt.name, true) || names_defaults(opt.name, true)) continue;
        int len = static_cast<int>(opt.name.size());
        for (int r = 0; table[r].def && found < 0; r++)
            if (has_name(&table[r]) && !RES_row_position(&table[r]) && strnicmp(table[r].def, name, len) == 0)
                found = r;

        const char *value = opt.has_value ? opt.value.c_str() : nullptr;
        if (found < 0) {
            RES_new(MISSING, name, value, CV_string);
            unknown->push_back(std::string(static_cast<size_t>(dashes), '-') + opt.name);
            continue;
        }
        const RES_defobj &row = table[found];
        if ((row.cvt == CV_bool || row.cvt == CV_batch || row.cvt == CV_help) && opt.value_is_next) {
            /* Switches take no value from the next word: it is read again. */
            i = at;
            value = nullptr;
        }
        RES_new(found, row.def, value, row.cvt);
        if (win.conn != MISSING) {
            char item[MQ_TEXT_LEN];
            MQ_put(win.qid, win.conn, "set res %s %s", row.def, value ? value : "");
            await_reply(win, item);
        }
    }
}

/* Final pass: the declared resources that change program state. */
void convert_declared(RES_defobj *table, int rows)
{
    for (auto &res : resources) {
        if (res->index < 0 || res->index >= rows) continue;
        const RES_defobj &row = table[res->index];
        if (res->name != row.def) continue;
        const char *text = res->has_data ? res->data.c_str() : nullptr;
        if (row.cvt == CV_strings && row.out) {
            if (text && row.num) parse_string(text, '\n', row.num, reinterpret_cast<char ***>(row.out));
            continue;
        }
        convert_resource(res.get(), "RES_init", row.out, row.cvt);
    }
}

/* A mistyped option or plot type is still taken as the configuration
 * language allows, but named, so that a run drawing the default diagram
 * tells why.  After the final pass: the message resource is in force. */
void warn_unknown_words(const std::vector<std::string> &unknown, const RES_defobj *table, int rows)
{
    for (const std::string &opt : unknown)
        MESS_print(M_warn, "Unknown option %s: kept as the resource %s\n", shown_word(opt).c_str(),
                   quoted_word(opt.substr(std::min(opt.find_first_not_of('-'), opt.size()))).c_str());
    for (auto &res : resources) {
        if (res->index < 0 || res->index >= rows || table[res->index].cvt != CV_plot_type) continue;
        if (res->name != table[res->index].def || !res->has_data || res->data.empty()) continue;
        if (!find_word(plot_type_words, res->data.c_str()))
            MESS_print(M_warn, "Unknown plot type: %s%s, the default is used\n", shown_word(res->data).c_str(),
                       RES_origin_note(res->name.c_str()).c_str());
    }
}

} // namespace

int RES_decode(const char *progname, const char *cls, int argc, char **argv, RES_defobj *def_table)
{
    (void)progname;
    (void)cls;
    RES_setCL(argc, argv);
    DEF_prog();

    if (const char *env = std::getenv("zemdefault")) {
        origin_now = "environment variable zemdefault";
        RES_new(MISSING, "default", env, CV_string);
        origin_now.clear();
    }
    read_title_and_path(argc, argv);

    const char *path = RES_get("default");
    if (!path) path = default_path;
    int nentry = 0;
    char **entries = nullptr;
    parse_string(path, ':', &nentry, &entries);
    DEF_clr_tag();
    Window win{-1, MISSING};
    /* An empty path is one entry with no name: ".zemdef" here. */
    int count = nentry > 0 ? nentry : 1;
    for (int k = 0; k < count; k++) {
        const char *entry = nentry > 0 ? entries[k] : "";
        if (entry[0] == '+') {
            DEF_tag(entry + 1);
        } else if (entry[0] == '#') {
            Window w{-1, MISSING};
            if (query_window(entry + 1, def_table, &w)) win = w;
        } else {
            read_defaults_file(entry, def_table);
        }
    }
    free_parsed_array(nentry, entries);

    char value[DEF_VALUE_LEN];
    for (int r = 0; def_table[r].def; r++)
        if (has_name(&def_table[r]) && DEF_env(def_table[r].def, def_table[r].env, value)) {
            origin_now = DEF_env_origin();
            RES_new(r, def_table[r].def, value, def_table[r].cvt);
        }

    std::vector<std::string> unknown;
    origin_now = "the command line";
    read_command_line(argc, argv, def_table, win, &unknown);
    origin_now.clear();

    if (win.conn != MISSING) {
        char item[MQ_TEXT_LEN];
        MQ_put(win.qid, win.conn, "quit");
        await_reply(win, item);
    }

    int rows = 0;
    while (def_table[rows].def) rows++;
    convert_declared(def_table, rows);
    warn_unknown_words(unknown, def_table, rows);
    return 0;
}

int RES_init(int argc, char **argv, const res_type *res_key, const res_type *res_pos)
{
    FLAG_reset(MISSING);
    RES_defobj table[RES_MAX_ROWS + 1];
    int rows = 0;
    const res_type *lists[] = {res_key, res_pos};
    for (const res_type *list : lists)
        for (const res_type *res = list; res && *res != RES_null; res++) {
            /* The table has room for RES_MAX_ROWS rows; further values are
             * dropped with a warning rather than written past its end. */
            if (rows == RES_MAX_ROWS) {
                MESS_print(M_warn, "RES_init: more than %d resources, %d ignored\n", RES_MAX_ROWS, static_cast<int>(*res));
                continue;
            }
            RES_enter(&table[rows++], *res);
        }
    RES_fill_obj(&table[rows], nullptr, nullptr, nullptr, CV_none, nullptr, nullptr);

    RES_decode(argc > 0 ? argv[0] : nullptr, "Zem", argc, argv, table);

    /* Without a file_path the shipped tables are used, so that a program
     * runs without any setup. */
    if (!RES_get("file_path")) {
        char dir[FILE_NAME_LEN];
        if (FILE_data_dir(dir)) RES_new(MISSING, "file_path", dir, CV_path);
    }

    if (const char *tz = std::getenv("zemtz")) DATE_set_TZ(tz);
    return 1;
}
