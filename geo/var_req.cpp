/* var_req.cpp - variable requests: the request table of parsed entries with
 * its accessors and classification predicates, the request parser (functions,
 * groups, vectors, parameter blocks, macros) with its stack of default
 * entries, and the program's variable file with its menu and display rules.
 * State: the table and its count, the nesting counters, the default stack,
 * the context texts, the open variable file and the menu rows. */
#include "zem.h"
#include "zemgrd.h"
#include "core_int.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

/* Trace bit of the parser's debug messages, and the warning bit of its
 * refusals (the same bits the variable decoders use). */
constexpr M_type TRACE = 0x40000000;
constexpr M_type WARN = 0x40;

/* Rows of the variable menu, the back row included. */
constexpr int MENU_ROWS = 50;

/* Longest line of a variable file: far past a definition of
 * VAR_MACRO_MAX characters; a longer one is damaged. */
constexpr size_t TEXT_LINE_CAP = 65536;

/* The request table and the number of entries in use; VAR_setup and the
 * parser fill it, callers may truncate it with VAR_set_num. */
VAR_data vars[VAR_MAX_ENTRIES];
int varnum = 0;

/* Set once the "table full" warning was given for the current request, so
 * a long request warns once. */
bool full_warned = false;

/* Set when an entry of the current request held a level word that is no
 * level: the request is refused as a whole, since its entries (and those
 * that inherit the level) would otherwise select any level. */
bool level_refused = false;

/* Set for an entry whose level a level word of its own text said (or of
 * the macro it expands): a variable word naming another level of its own
 * ("2t", "10u") contradicts it, and the request is refused as above. */
bool level_said[VAR_MAX_ENTRIES];

/* Function depth (grid-function argument lists) and group/vector depth of
 * the text being parsed; raised and lowered around each recursive parse. */
int plevel = 0;
int vlevel = 0;

/* The kind of the head VAR_process_var decodes (-1 none): a grid
 * function's or a vector's head is typed as the flag the parser writes
 * after it says (a function's by the grid-math vocabulary, a vector's as
 * a grid, so that its components are typed as grids too). */
int func_head = -1;

/* Stack of default entries and the index of the current one (-1: none
 * active).  VAR_setup fills entry 0; functions, groups, vectors and macros
 * push while their contents are parsed. */
VAR_default base[VAR_BASE_DEPTH];
int base_ind = -1;

/* Context texts the menu display rules test; set by the grid input set-up
 * and the level prompt. */
char model_str[VAR_CONTEXT_MAX + 1];
char level_str[VAR_CONTEXT_MAX + 1];
char time_str[VAR_CONTEXT_MAX + 1];

/* Buffers of VAR_get_time_key and VAR_get_level_key ("%d" of an int fits). */
char time_key[12];
char level_key[12];

/* Returned by the text accessors for an index outside the table. */
char empty_text[1];

/* The open variable file (VAR_open_file), or none; the menu is read from
 * it. */
FilePtr ifile;

/* One line of the variable file: answer word, menu name, rule, the
 * definition with its continuation lines, and how many of the first three
 * words it has. */
struct FileLine {
    std::string word, name, rule, def;
    int words = 0;
};

/* The lines of the open variable file, read and judged once when it is
 * opened: the macros, the listing and the name search go through them. */
std::vector<FileLine> file_lines;

/* The variable menu: row 0 is the back row, rows 1 on are filled from the
 * file by VAR_read_menu; var_menu_type is the variant shown. */
MENU_item var_menu[MENU_ROWS] = {
    {"Return to previous menu", "back", 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};
int var_menu_type = 0;

/* The special entries: word, plot type. */
struct SpecialWord {
    const char *word;
    int type;
};
const SpecialWord special_words[] = {
    {"map",   PLOT_map},
    {"plot",  PLOT_plot},
    {"frame", PLOT_frame},
    {"panel", PLOT_panel},
};

/* The bracket kinds of the request language. */
struct Bracket {
    char open, close;
    int kind;              /* request-entry kind of the head entry */
    bool function;         /* raises plevel (else vlevel) around its contents */
    const char *trace;     /* head name and contents */
    const char *unmatched;
};
const Bracket brackets[] = {
    {'(', ')', VKIND_FUNC, true,  "Function %s ( %s )\n", "Unmatched ()\n"},
    {'{', '}', VKIND_COMP, false, "Group %s { %s }\n",    "Unmatched {}\n"},
    {'<', '>', VKIND_VECT, false, "Vector %s < %s >\n",   "Unmatched <>\n"},
};

/* The current default entry, for the time, level and variable decoders. */
const VAR_default *current_default()
{
    return base_ind >= 0 && base_ind < VAR_BASE_DEPTH ? &base[base_ind] : nullptr;
}

bool in_table(int ind) { return ind >= 0 && ind < VAR_MAX_ENTRIES; }

/* True (after one warning per request) when no slot is left. */
bool table_full()
{
    if (varnum < VAR_MAX_ENTRIES) return false;
    if (!full_warned)
        MESS_print(WARN, "VAR_process: more than %d entries; the rest of the request is dropped\n",
                   VAR_MAX_ENTRIES);
    full_warned = true;
    return true;
}

/* Splits text at sep, keeping empty items ("" gives one empty item). */
std::vector<std::string> split(const std::string &text, char sep)
{
    std::vector<std::string> items;
    size_t from = 0;
    for (;;) {
        size_t at = text.find(sep, from);
        items.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return items;
        from = at + 1;
    }
}

/* Items first .. end joined again with sep. */
std::string join_from(const std::vector<std::string> &items, size_t first, char sep)
{
    std::string out;
    for (size_t k = first; k < items.size(); k++) {
        if (k > first) out += sep;
        out += items[k];
    }
    return out;
}

/* The text with its escaping backslashes removed. */
std::string unescape(const std::string &text)
{
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    strip_escape(buf.data());
    return buf.data();
}

/* Cuts text to max characters, warning with what (the caller's name). */
void cut_text(std::string &text, size_t max, const char *what)
{
    if (text.size() <= max) return;
    MESS_print(WARN, "%s: text longer than %zu characters cut: %s\n", what, max, shown_word(text).c_str());
    text.resize(max);
}

/* Flag of a plain entry at the current nesting. */
int plain_flag() { return plevel * 10 + vlevel; }

/* Flag an entry's variable word is decoded with: a function head's own. */
int decode_flag() { return func_head >= 0 ? plevel * 10 + func_head : plain_flag(); }

/* ---- Entry classification ---- */

int kind_of(int ind) { return vars[ind].flag % 10; }
bool type_in(int ind, int lo, int hi) { return vars[ind].type >= lo && vars[ind].type <= hi; }

/* ---- Parser ---- */

/* Applies a parameter block "units:type:format" to entry ind. */
void apply_block(int ind, const std::string &block)
{
    VAR_data &d = vars[ind];
    std::vector<std::string> items = split(block, ':');
    if (d.flag != VKIND_SPECIAL) strntcpy(d.units, items[0].c_str(), sizeof d.units - 1);
    size_t k = 1;
    if (k < items.size()) {
        int type = VAR_dec_type(items[k].c_str());
        if (type >= 0) {
            int f = FLAG_get(FL_plot_type);
            if (f == MISSING || f == PLOT_none) d.type = type;
            k++;
        }
    }
    if (k < items.size()) strntcpy(d.format, join_from(items, k, ':').c_str(), sizeof d.format - 1);
}

/* Decodes a plain entry text; the index of the entry counted, -1 when the
 * text made none, -2 when the table is full (the parse stops). */
int plain_entry(const std::string &text)
{
    if (text.empty()) return -1;
    if (table_full()) return -2;
    MESS_print(TRACE, "Variable %s\n", text.c_str());
    VAR_process_var(text.c_str(), 1);
    /* a macro may have filled the table */
    if (varnum >= VAR_MAX_ENTRIES || !vars[varnum].name[0]) return -1;
    return varnum++;
}

/* Index of the bracket closing the one opened at open_at, counting nested
 * pairs of the same kind; npos when there is none.  Escaped brackets do
 * not count. */
size_t find_close(const std::string &text, size_t open_at, char open, char close, bool nest)
{
    int depth = 1;
    for (size_t j = open_at + 1; j < text.size(); j++) {
        if (text[j - 1] == '\\') continue;
        if (nest && text[j] == open) depth++;
        if (text[j] == close && --depth == 0) return j;
    }
    return std::string::npos;
}

/* Handles the bracket b opened at index at with head text head: makes the
 * head entry and parses the contents.  Returns false when the parse of the
 * text ends (unmatched, too deep, table full); *close is where the bracket
 * closes and *made the head entry (-1 for none). */
bool parse_bracket(const std::string &text, const std::string &head, size_t at, const Bracket &b,
                   size_t *close, int *made)
{
    *made = -1;
    *close = find_close(text, at, b.open, b.close, true);
    if (head.empty()) {
        /* no name for the function, group or vector: its contents are refused */
        MESS_print(WARN, "VAR_process: bracket without a name refused: %s\n", shown_word(text.substr(at)).c_str());
        if (*close == std::string::npos) MESS_print(TRACE, "%s", b.unmatched);
        return *close != std::string::npos;
    }
    if (table_full()) return false;
    if (base_ind + 1 >= VAR_BASE_DEPTH) {
        /* the default stack holds one entry per level: deeper nesting is
         * refused as if the bracket were not closed */
        MESS_print(WARN, "VAR_process: nested too deep: %s\n", shown_word(head).c_str());
        MESS_print(TRACE, "%s", b.unmatched);
        return false;
    }

    int slot = varnum;
    func_head = b.kind == VKIND_FUNC || b.kind == VKIND_VECT ? b.kind : -1;
    VAR_process_var(head.c_str(), 0);
    func_head = -1;
    vars[slot].flag = plevel * 10 + b.kind;
    VAR_base_push();
    varnum++;
    *made = slot;
    if (b.kind == VKIND_FUNC && GRD_is_vect_func(vars[slot].name)) {
        MESS_print(TRACE, "VECT FUNC: %s\n", vars[slot].name);
        if (!table_full()) {
            vars[varnum] = vars[slot];
            vars[varnum].flag = plevel * 10 + VKIND_FUNC_VECT;
            varnum++;
        }
    }
    if (*close == std::string::npos) {
        MESS_print(TRACE, "%s", b.unmatched);
        base_ind--;   /* the contents are not parsed: the head's default goes */
        return false;
    }

    std::string contents = text.substr(at + 1, *close - at - 1);
    cut_text(contents, VAR_BRACKET_TEXT_MAX, "VAR_process");
    MESS_print(TRACE, b.trace, vars[slot].name, contents.c_str());
    int &level = b.function ? plevel : vlevel;
    level++;
    VAR_process(contents.c_str());
    level--;
    base_ind--;
    return true;
}

/* Handles the parameter block opened at index at; owner is the entry it
 * belongs to (-1: none).  Returns false when the block is not closed. */
bool parse_block(const std::string &text, size_t at, int owner, size_t *close)
{
    *close = find_close(text, at, '[', ']', false);
    if (*close == std::string::npos) {
        MESS_print(TRACE, "Unmatched []\n");
        return false;
    }
    std::string block = text.substr(at + 1, *close - at - 1);
    cut_text(block, VAR_BRACKET_TEXT_MAX, "VAR_process");
    block = unescape(block);
    MESS_print(TRACE, "Parameter [ %s ]\n", block.c_str());
    if (plevel != 0) return true;   /* blocks inside function arguments are read and ignored */
    if (owner < 0)
        MESS_print(WARN, "VAR_process: parameter block without an entry ignored: [%s]\n",
                   shown_word(block).c_str());
    else
        apply_block(owner, block);
    return true;
}

/* ---- Variable file ---- */

/* A definition without any blank or carriage return. */
std::string remove_blanks(std::string_view text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r') out += c;
    return out;
}

/* Reads the lines of the variable file through t, once, into file_lines:
 * the answer word, menu name and rule and the definition with its
 * continuation lines (while it ends with a backslash, the next line that
 * is not blank takes the backslash's place).  A damaged line is named
 * and passed over; a definition it continues is dropped with it, as a
 * cut macro would be another request. */
void read_file_lines(TextSource &t)
{
    file_lines.clear();
    for (int got; (got = text_line(t)) != 0;) {
        if (got < 0) continue;
        FileLine fl;
        std::string_view rest;
        const std::vector<std::string_view> words = text_fields(t.line, 3, &rest);
        fl.words = static_cast<int>(words.size());
        if (words.size() > 0) fl.word = words[0];
        if (words.size() > 1) fl.name = words[1];
        if (words.size() > 2) fl.rule = words[2];
        fl.def = remove_blanks(rest);
        bool whole = true;
        while (!fl.def.empty() && fl.def.back() == '\\') {
            std::string next;
            while ((got = text_line(t)) > 0 && (next = remove_blanks(t.line)).empty()) {}
            fl.def.pop_back();
            if (got <= 0) {
                whole = got == 0;
                break;
            }
            /* never let a long chain grow without bound */
            if (fl.def.size() <= VAR_MACRO_MAX) fl.def += next;
        }
        if (!whole) continue;
        cut_text(fl.def, VAR_MACRO_MAX, "VAR_open_file");
        file_lines.push_back(std::move(fl));
    }
}

/* Shows a menu line whose rule is a list of ','-separated alternatives of
 * '&'-joined conditions "mo=", "ft=", "le=" on the context texts. */
int show_menu_line(const char *rule)
{
    struct Condition {
        const char *key;
        const char *text;
    };
    const Condition conditions[] = {
        {"mo=", model_str},
        {"ft=", time_str},
        {"le=", level_str},
    };
    for (const std::string &alt : split(rule ? rule : "", ',')) {
        bool holds = true;
        for (const std::string &cond : split(alt, '&')) {
            bool passed = false;
            for (const Condition &c : conditions)
                if (strnicmp(cond.c_str(), c.key, 3) == 0)
                    passed = VAR_menu_display(cond.c_str() + 3, c.text) == 1;
            if (!passed) {
                holds = false;
                break;
            }
        }
        if (holds) return 1;
    }
    return 0;
}

/* ---- Display rules ---- */

/* Matches one character against the class members of "[...]" (text
 * between the brackets). */
bool class_member(const std::string &members, char c)
{
    for (size_t k = 0; k < members.size(); k++) {
        if (k + 2 < members.size() && members[k + 1] == '-') {
            signed char lo = static_cast<signed char>(members[k]);
            signed char hi = static_cast<signed char>(members[k + 2]);
            signed char v = static_cast<signed char>(c);
            if (v >= lo && v <= hi) return true;
            k += 2;
        } else if (members[k] == c) {
            return true;
        }
    }
    return false;
}

/* Matches the whole text against one alternative's pattern. */
bool pattern_match(const std::string &p, const std::string &t)
{
    size_t pi = 0, ti = 0;
    while (pi < p.size()) {
        char c = p[pi];
        if (c == '~') {
            pi++;
            continue;
        }
        if (ti >= t.size()) return false;
        if (c == '?' || c == '.') {
            pi++;
            ti++;
        } else if (c == '*') {
            pi++;
            if (pi < p.size()) {
                while (ti < t.size() && t[ti] != p[pi]) ti++;
            } else {
                ti = t.size();
            }
        } else if (c == '[') {
            size_t end = p.find(']', pi + 1);
            if (end == std::string::npos) return false;   /* an unclosed class matches nothing */
            if (!class_member(p.substr(pi + 1, end - pi - 1), t[ti])) return false;
            pi = end + 1;
            ti++;
        } else {
            if (t[ti] != c) return false;
            pi++;
            ti++;
        }
    }
    return ti == t.size();
}

} // namespace

/* ======================================================================
 * Life cycle and accessors
 * ====================================================================== */

int VAR_data_init(VAR_data *data)
{
    if (!data) return 0;
    data->name[0] = data->units[0] = data->format[0] = '\0';
    data->type = data->time = data->ltype = data->level = MISSING;
    for (int &v : data->var) v = MISSING;
    data->tstat = data->lstat = data->flag = 0;
    return 0;
}

int VAR_init(void)
{
    for (VAR_data &d : vars) VAR_data_init(&d);
    return 0;
}

int VAR_reset(void)
{
    varnum = 0;
    return 0;
}

int VAR_copy(VAR_data *dat2, const VAR_data *dat1)
{
    if (!dat2 || !dat1) return 0;
    *dat2 = *dat1;
    dat2->type = 0;
    dat2->format[0] = dat2->units[0] = '\0';
    return 0;
}

VAR_data *VAR_get_vars(void) { return vars; }
VAR_data *VAR_get_var(int ind) { return in_table(ind) ? &vars[ind] : nullptr; }
int VAR_get_num(void) { return varnum; }

int VAR_set_num(int num)
{
    if (num < 0 || num > VAR_MAX_ENTRIES) return -1;
    varnum = num;
    return 0;
}

char *VAR_get_name(int ind) { return in_table(ind) ? vars[ind].name : empty_text; }
int VAR_get_time(int ind) { return in_table(ind) ? vars[ind].time : MISSING; }

char *VAR_get_time_key(int ind)
{
    snprintf(time_key, sizeof time_key, "%d", VAR_get_time(ind));
    return time_key;
}

char *VAR_get_level_key(int ind)
{
    snprintf(level_key, sizeof level_key, "%d", in_table(ind) ? vars[ind].level : MISSING);
    return level_key;
}

int VAR_get_type(int ind) { return in_table(ind) ? vars[ind].type : MISSING; }

int VAR_set_type(int ind, int val)
{
    if (!in_table(ind)) return 0;
    vars[ind].type = val;
    return 1;
}

int VAR_get_flag(int ind) { return in_table(ind) ? vars[ind].flag : MISSING; }

int VAR_set_flag(int ind, int val)
{
    if (!in_table(ind)) return 0;
    vars[ind].flag = val;
    return 1;
}

char *VAR_get_units(int ind) { return in_table(ind) ? vars[ind].units : empty_text; }
char *VAR_get_format(int ind) { return in_table(ind) ? vars[ind].format : empty_text; }

int VAR_set_model_str(const char *str)
{
    strntcpy(model_str, str ? str : "", VAR_CONTEXT_MAX);
    return 0;
}

int VAR_set_level_str(const char *str)
{
    strntcpy(level_str, str ? str : "", VAR_CONTEXT_MAX);
    return 0;
}

int VAR_set_time_str(const char *str)
{
    strntcpy(time_str, str ? str : "", VAR_CONTEXT_MAX);
    return 0;
}

char *VAR_get_model_str(void) { return model_str; }
char *VAR_get_level_str(void) { return level_str; }
char *VAR_get_time_str(void) { return time_str; }

/* ======================================================================
 * Entry classification
 * ====================================================================== */

int VAR_is_REG(int ind) { return in_table(ind) && kind_of(ind) == VKIND_REG; }
int VAR_is_SUBREG(int ind) { return in_table(ind) && kind_of(ind) == VKIND_SUBREG; }
int VAR_is_FUNC(int ind) { return in_table(ind) && kind_of(ind) == VKIND_FUNC; }
int VAR_is_SUBFUNC(int ind) { return in_table(ind) && kind_of(ind) == VKIND_SUBFUNC; }
int VAR_is_COMP(int ind) { return in_table(ind) && kind_of(ind) == VKIND_COMP; }
int VAR_is_VECT(int ind) { return in_table(ind) && kind_of(ind) == VKIND_VECT; }

int VAR_is_FUNC_VECT(int ind)
{
    if (!in_table(ind)) return 0;
    int k = kind_of(ind);
    if (k == VKIND_FUNC_VECT) return 1;
    /* the last entry in use has no next entry to consult */
    return k == VKIND_FUNC && ind + 1 < varnum && kind_of(ind + 1) == VKIND_FUNC_VECT;
}

int VAR_is_SUBFUNC_VECT(int ind) { return in_table(ind) && kind_of(ind) == VKIND_SUBFUNC_VECT; }

int VAR_is_CALC(int ind)
{
    return in_table(ind) && (kind_of(ind) == VKIND_REG || kind_of(ind) == VKIND_SUBREG);
}

int VAR_is_SUBCALC(int ind) { return VAR_is_CALC(ind); }

int VAR_is_LABEL(int ind)
{
    if (!in_table(ind)) return 0;
    int d = vars[ind].flag;
    return d == 0 || d == 2 || d == 5 || d == 6;
}

int VAR_is_PLOT(int ind) { return in_table(ind) && vars[ind].flag < 5; }
int VAR_is_SUBPLOT(int ind) { return in_table(ind) && (vars[ind].flag < 3 || vars[ind].flag == 10); }
int VAR_is_DATA(int ind) { return in_table(ind) && vars[ind].flag <= 10 && !type_in(ind, 20, 23); }
int VAR_is_plot_VECT(int ind) { return in_table(ind) && vars[ind].flag <= 9 && kind_of(ind) == VKIND_VECT; }
int VAR_is_plot_FUNC(int ind) { return in_table(ind) && vars[ind].flag <= 9 && kind_of(ind) == VKIND_FUNC; }
int VAR_is_plot_FUNC_VECT(int ind) { return in_table(ind) && vars[ind].flag <= 9 && VAR_is_FUNC_VECT(ind); }
int VAR_is_type_MAP(int ind) { return in_table(ind) && vars[ind].type == PLOT_map; }
int VAR_is_FRAME(int ind) { return in_table(ind) && vars[ind].type == PLOT_frame; }
int VAR_is_PANEL(int ind) { return in_table(ind) && vars[ind].type == PLOT_panel; }

int VAR_is_type_PLOT(int ind)
{
    if (!in_table(ind)) return 0;
    int t = vars[ind].type;
    return t != PLOT_map && t != PLOT_frame && t != PLOT_panel && !type_in(ind, 10, 23);
}

int VAR_is_type_GRID(int ind) { return in_table(ind) && type_in(ind, 10, 23) && kind_of(ind) <= 3; }
int VAR_is_type_CONT(int ind) { return in_table(ind) && type_in(ind, 10, 17); }
int VAR_is_plot_CONT(int ind) { return in_table(ind) && type_in(ind, 11, 17); }
int VAR_is_type_VECT(int ind) { return in_table(ind) && type_in(ind, 20, 23); }
int VAR_is_plot_PLOT(int ind) { return in_table(ind) && vars[ind].flag < 5 && VAR_is_type_PLOT(ind); }
int VAR_is_plot_GRID(int ind) { return in_table(ind) && vars[ind].flag < 5 && type_in(ind, 10, 23); }
int VAR_is_subplot_GRID(int ind) { return VAR_is_SUBPLOT(ind) && type_in(ind, 11, 23); }

int VAR_is_calc_GRID(int ind)
{
    return in_table(ind) && (kind_of(ind) == VKIND_FUNC || kind_of(ind) == VKIND_SUBFUNC) &&
           type_in(ind, 10, 23);
}

int VAR_is_fit_GRID(int ind)
{
    return in_table(ind) && (kind_of(ind) == VKIND_REG || kind_of(ind) == VKIND_SUBREG) &&
           type_in(ind, 10, 23);
}

int VAR_is_get_GRID(int ind) { return in_table(ind) && kind_of(ind) != VKIND_FUNC && type_in(ind, 10, 23); }

/* ======================================================================
 * Request parser
 * ====================================================================== */

int VAR_base_push(void)
{
    if (base_ind + 1 >= VAR_BASE_DEPTH || !in_table(varnum)) return -1;
    const VAR_data &d = vars[varnum];
    base_ind++;
    base[base_ind] = VAR_default{d.type, d.time, d.tstat, d.ltype, d.level, d.lstat};
    MESS_print(TRACE, "VAR_base_push: %d = %d %d %d %d %d\n", base_ind, d.type, d.tstat, d.time,
               d.lstat, d.ltype);
    return 0;
}

int VAR_lookup(const char *name, char *str)
{
    MESS_print(TRACE, "VAR_lookup: %s\n", name ? name : "");
    if (!ifile || !name || !*name || !str) return 0;
    for (const FileLine &line : file_lines) {
        if (line.words < 3 || line.word != name) continue;
        strntcpy(str, line.def.c_str(), VAR_MACRO_MAX);
        return 1;
    }
    MESS_print(TRACE, "VAR_lookup: not found\n");
    return 0;
}

int VAR_process_var(const char *str, int flag)
{
    if (!str) return 0;
    if (table_full()) return 0;
    const int slot = varnum;
    VAR_data &d = vars[slot];
    std::string text = unescape(str);
    cut_text(text, VAR_ENTRY_TEXT_MAX, "VAR_process_var");
    std::vector<std::string> items = split(text, ':');
    MESS_print(TRACE, "VAR_process_var:%d:%d:%s:\n", plevel, varnum, text.c_str());
    size_t k = 0;

    const SpecialWord *special = nullptr;
    for (const SpecialWord &w : special_words)
        if (stricmp(items[0].c_str(), w.word) == 0) special = &w;

    if (special) {
        strntcpy(d.name, special->word, sizeof d.name - 1);
        d.type = special->type;
        d.flag = VKIND_SPECIAL;
        k = 1;
    } else {
        int time = d.time;
        int tstat = items.size() > 2 ? VAR_dec_time(items[0].c_str(), &time) : 0;
        if (tstat != 0) {
            d.time = time;
            d.tstat = tstat;
            d.lstat = VAR_dec_level(items[1].c_str(), &d.ltype, &d.level);
            if (d.lstat == 0) {
                MESS_print(WARN, "VAR_process_var: Level word not understood: %s in %s\n",
                           shown_word(items[1]).c_str(), shown_word(text).c_str());
                level_refused = true;
            }
            level_said[slot] = true;
            k = 2;
        } else {
            if (d.time == MISSING) d.tstat = VAR_dec_time("", &d.time);
            if (d.ltype == MISSING) d.lstat = VAR_dec_level("", &d.ltype, &d.level);
        }

        const std::string &word = items[k++];
        /* a word of a level of its own sets it; replacing a level that a
         * level word said (not "any level") would answer with another field */
        const auto decode = [&](const char *w) {
            const int ltype = d.ltype, level = d.level;
            VAR_dec_var(w, &d);
            if (!level_said[slot] || ltype == MISSING || (d.ltype == ltype && d.level == level)) return;
            MESS_print(WARN, "VAR_process_var: Level word contradicts the level of %s in %s\n",
                       shown_word(w).c_str(), shown_word(text).c_str());
            level_refused = true;
        };
        if (!word.empty() && word[0] == '+') {
            d.flag = decode_flag();
            decode(word.c_str() + 1);
        } else if (flag == 1 && word != d.name) {
            strntcpy(d.name, word.c_str(), sizeof d.name - 1);
            int type = VAR_dec_type(word.c_str());
            if (type >= 0) d.type = type;
            std::vector<char> def(VAR_MACRO_MAX + 1, '\0');
            if (VAR_lookup(word.c_str(), def.data())) {
                if (VAR_base_push() == 0) {
                    VAR_process(def.data());
                    base_ind--;
                } else {
                    /* a macro chain as deep as the default stack is not expanded further */
                    MESS_print(WARN, "VAR_process_var: macros nested too deep: %s\n", shown_word(word).c_str());
                    d.flag = plain_flag();
                    decode(word.c_str());
                }
            } else {
                d.flag = plain_flag();
                decode(word.c_str());
            }
        } else {
            d.flag = decode_flag();
            decode(word.c_str());
        }
        if (k < items.size()) VAR_dec_units(items[k++].c_str(), &d);
    }

    if (k < items.size()) {
        int type = VAR_dec_type(items[k].c_str());
        if (type >= 0) {
            d.type = type;
            k++;
        }
    }
    if (k < items.size()) strntcpy(d.format, join_from(items, k, ':').c_str(), sizeof d.format - 1);
    return 0;
}

int VAR_process(const char *str)
{
    if (!str) return 0;
    MESS_print(TRACE, "VAR_process: %d|%d|%s|\n", varnum, plevel, str);
    const std::string text(str);
    size_t start = 0;
    int last = -1;   /* entry made last by a bracket or block in this text */
    for (size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        /* only an unescaped comma or opening bracket ends the entry text;
         * blanks and other characters stay in it */
        if (!std::strchr(",({<[", c) || (i > 0 && text[i - 1] == '\\')) continue;
        std::string head = text.substr(start, i - start);
        if (c == ',') {
            if (plain_entry(head) == -2) return 0;
            start = i + 1;
            continue;
        }
        for (const Bracket &b : brackets) {
            if (c != b.open) continue;
            size_t close = 0;
            int made = -1;
            if (!parse_bracket(text, head, i, b, &close, &made)) return 0;
            if (made >= 0) last = made;
            i = close;
            start = close + 1;
        }
        if (c == '[') {
            int owner = last;
            if (!head.empty()) {
                int made = plain_entry(head);
                if (made == -2) return 0;
                owner = made;
            }
            size_t close = 0;
            if (!parse_block(text, i, owner, &close)) return 0;
            if (owner >= 0) last = owner;
            i = close;
            start = close + 1;
        }
    }
    if (start < text.size()) plain_entry(text.substr(start));
    return 0;
}

int VAR_setup(const char *filename, const char *var_str)
{
    VAR_param_decode();
    VAR_init();
    std::string request = var_str ? var_str : "";
    std::string file = filename ? filename : "";
    if (request.compare(0, 3, "fi:") == 0) {
        size_t colon = request.find(':', 3);
        if (colon == std::string::npos) {
            MESS_print(WARN, "VAR_setup: no request after the variable file: %s\n", shown_word(request).c_str());
            return 0;
        }
        file = request.substr(3, colon - 3);
        request = request.substr(colon + 1);
    }
    if (!file.empty()) VAR_open_file(file.c_str());

    varnum = 0;
    plevel = vlevel = 0;
    full_warned = false;
    level_refused = false;
    std::fill(std::begin(level_said), std::end(level_said), false);
    for (VAR_default &b : base) b = VAR_default{MISSING, MISSING, MISSING, MISSING, MISSING, MISSING};
    base_ind = -1;
    VAR_set_default_func(current_default);
    base[0].type = FLAG_get(FL_plot_type);
    base[0].tstat = VAR_dec_time("", &base[0].time);
    base[0].lstat = VAR_dec_level("", &base[0].ltype, &base[0].level);
    base_ind = 0;

    VAR_process(request.c_str());
    for (int i = 0; i < varnum; i++) {
        MESS_print(TRACE, "Var: %d -- ", i);
        VAR_print(TRACE, &vars[i]);
    }
    base_ind = -1;
    if (level_refused) varnum = 0;
    if (varnum == 0) {
        MESS_print(TRACE, "Unable to determine variables\n");
        return 0;
    }
    return 1;
}

/* ======================================================================
 * Variable file, menus and display rules
 * ====================================================================== */

int VAR_menu_display(const char *fstr, const char *ustr)
{
    if (!fstr || !*fstr || !ustr || !*ustr) return 0;
    const std::string text(ustr);
    for (const std::string &alt : split(fstr, '|')) {
        bool negated = !alt.empty() && alt[0] == '~';
        bool match = pattern_match(negated ? alt.substr(1) : alt, text);
        if (match != negated) return 1;
    }
    return 0;
}

int VAR_open_file(const char *file)
{
    ifile.reset();
    file_lines.clear();
    char name[FILE_NAME_LEN];
    if (file && *file) {
        snprintf(name, sizeof name, "%s", file);
    } else {
        char prog[KEY_LEN];
        RES_get_progname(prog);
        snprintf(name, sizeof name, "%s.var", prog);
    }
    char path[FILE_NAME_LEN];
    FILE_add_path(RES_get("file_path"), name, path);
    ifile.reset(FILE_open(path, "r"));
    if (!ifile) {
        MESS_print(WARN, "VAR_open_file: Unable to open var file: %s\n", FILE_shown_name(path).c_str());
        return 0;
    }
    TextSource t;
    text_open(t, ifile.get(), path, "VAR_open_file", TEXT_LINE_CAP);
    read_file_lines(t);
    return 1;
}

int VAR_read_menu(void)
{
    static bool emptied = false;
    if (!emptied) {
        for (int r = 1; r < MENU_ROWS; r++) var_menu[r] = MENU_item{nullptr, nullptr, 0, {0}};
        emptied = true;
    }
    if (!ifile) return 0;
    std::rewind(ifile.get());
    /* the last row is kept to end the table, so at most 48 lines show */
    MENU_read_file(ifile.get(), var_menu, MENU_ROWS, show_menu_line);
    return 1;
}

int VAR_menu(const char *title, const char *prompt, char *string, int flag)
{
    if (!string) return MISSING;
    VAR_init();
    if (FLAG_batch()) {
        const char *word = var_menu[1].name && var_menu[1].abbr ? var_menu[1].abbr : "def";
        strntcpy(string, word, PROMPT_LEN - 1);
        return 1;
    }
    for (;;) {
        int res = MENU_process_into(title, var_menu, var_menu_type, prompt, string, PROMPT_LEN, flag);
        if (stricmp(string, "list") != 0) return res;
        VAR_print_file();
    }
}

int VAR_print_file(void)
{
    if (!ifile) return -1;
    MESS_print(M_print, " Abbr    Description\n");
    for (const FileLine &line : file_lines) {
        if (line.words < 2) continue;
        MESS_print(M_print, "%-8.9s %-50.79s\n", line.word.c_str(), line.name.c_str());
    }
    return -1;
}

int VAR_search_name_file(const char *str, char *name)
{
    if (!ifile || !str || !name) return 0;
    for (const FileLine &line : file_lines) {
        if (line.words < 2) continue;
        if (stricmp(line.word.substr(0, 9).c_str(), str) != 0) continue;
        strntcpy(name, line.name.c_str(), VAR_MENU_NAME_LEN - 1);
        return 1;
    }
    return 0;
}

int VAR_print(M_type lev, const VAR_data *data)
{
    if (!data) return 0;
    MESS_print(lev, "V: %-10s ", data->name);
    MESS_print(lev, "U: %-10s ", data->units);
    MESS_print(lev, "FH: %7ld ", static_cast<long>(data->time));
    MESS_print(lev, "LT: %6d ", data->ltype);
    MESS_print(lev, "L: %7ld ", static_cast<long>(data->level));
    MESS_print(lev, "VN: %6d ", data->var[0]);
    MESS_print(lev, "T: %5s ", VAR_print_type(data->type));
    MESS_print(lev, "F: %2d ", data->flag);
    MESS_print(lev, "FM: %s\n", data->format);
    return 0;
}

int VAR_print_all(M_type lev)
{
    for (int i = 0; i < varnum; i++) VAR_print(lev, &vars[i]);
    return 0;
}

int VAR_print_info(M_type lev, const VAR_data *data)
{
    if (!data) return 0;
    char label[VAR_FORM_LABEL_LEN];
    VAR_make_datatype(data->time, data->ltype, data->level, data->var[0], data->units, label);
    MESS_print(lev, "%s\n", label);
    return 0;
}
