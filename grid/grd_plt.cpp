/* grd_plt.cpp - grid input set-up and the station and forecast-time prompts.
 * Owns the mosaic piece table (GRD_spec rows) read from "model.lup", the
 * forecast-time menu (built in, or from the program's ".tim" file), the
 * words of the last chosen time text and the chosen variable request. */
#include "zemgrd.h"
#include "zemcty.h"
#include "zemresrc.h"
#include "core_int.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

/* ---- Grid input set-up state ---- */

/* The mosaic pieces; filled by GRD_in_file when the model resource names
 * a table entry, the first piece's name also by an in_file convention. */
GRD_spec grid_spec[GRD_SPEC_MAX];
/* Pieces in use (0: the model is a single file); reset only when the
 * model resource is present. */
int nspec = 0;
/* Mosaic size in pieces: columns, rows. */
int spec_nx = 0, spec_ny = 0;
/* The current model name; the default model of "model.lup" or "ngm". */
std::string model_name = "ngm";
/* The grid input format of the in_file and input words (3 own, 12
 * netCDF, 23 GRIB without detection; MISSING none).  Kept apart from flag
 * FL_grid_format, which the output choice overwrites with its file type. */
int in_format = MISSING;

/* ---- Prompt state ---- */

/* While non-zero the time prompt asks; 0 once the time resource was used. */
int time_prompt = 1;
/* Set once the program's time-menu file has been tried. */
bool time_init = false;
/* The words of the last chosen time text and their count (GRD_get_times). */
int ntimes = 0;
char **times = nullptr;

/* While non-zero the variable prompt asks; 0 once the variable resource
 * was used. */
int variable_prompt = 1;
/* Set once the program's variable file has been opened. */
bool variable_init = false;
/* The chosen variable request text. */
char variable[GRD_VARIABLE_LEN] = "";

/* Built-in forecast-time menu; a file menu replaces rows 1 onward.  Index
 * 999 marks "Initialized" (time 0); the other built-in rows carry their
 * time in hours as their index. */
constexpr int TIM_ROWS = 40;
constexpr int INDEX_INIT = 999;
MENU_item tim_menu[TIM_ROWS] = {
    {"Back to previous menu", "back", 0,   {1}},
    {"Initialized",           "init", 999, {1}},
    {"3 hour",                "h03",  3,   {0}},
    {"6 hour",                "h06",  6,   {1}},
    {"9 hour",                "h09",  9,   {0}},
    {"12 hour",               "h12",  12,  {1}},
    {"18 hour",               "h18",  18,  {1}},
    {"24 hour",               "h24",  24,  {1}},
    {"30 hour",               "h30",  30,  {1}},
    {"36 hour",               "h36",  36,  {1}},
    {"42 hour",               "h42",  42,  {1}},
    {"48 hour",               "h48",  48,  {1}},
    {"60 hour",               "h60",  60,  {1}},
    {"3 day",                 "d3",   72,  {1}},
    {"3.5 day",               "e3",   84,  {1}},
    {"4 day",                 "d4",   96,  {1}},
    {"4.5 day",               "e4",   108, {1}},
    {"5 day",                 "d5",   120, {1}},
    {"5.5 day",               "e5",   132, {1}},
    {"6 day",                 "d6",   144, {1}},
    {"6.5 day",               "e6",   156, {1}},
    {"7 day",                 "d7",   168, {1}},
    {"7.5 day",               "e7",   180, {1}},
    {"8 day",                 "d8",   192, {1}},
    {"8.5 day",               "e8",   204, {1}},
    {"9 day",                 "d9",   216, {1}},
    {"9.5 day",               "e9",   228, {1}},
    {"10 day",                "d0",   240, {1}},
    {nullptr,                 nullptr, 0,  {0}},
};
/* True while rows 1 onward are the built-in rows (their index is the time). */
bool builtin_menu = true;

/* Built-in models: FL_model value and file-name convention. */
struct BuiltinModel {
    const char *name;
    int model;
    const char *conv;
};
const BuiltinModel builtin_models[] = {
    {"ngm",   2,  "grib_ngm"},
    {"ngme",  2,  "grib_ngme"},
    {"eta",   3,  "grib_eta"},
    {"ruc",   4,  "grib_ruc"},
    {"lfm",   1,  "grib_lfm"},
    {"avn",   15, "grib_avn"},
    {"mrf",   15, "grib_mrf"},
    {"ecmwf", 20, "grib_ecmwf"},
    {"sww",   31, "grib_sww"},
    {"sst",   32, "grib_sst"},
    {"sca",   33, "grib_sca"},
};

/* Longest model or piece name kept (the name fields hold 19 and the end). */
constexpr size_t NAME_KEEP = GRD_SPEC_NAME_LEN - 1;

/* Selects a file-name convention by name (FILE_set_name edits its text). */
void select_convention(const std::string &name)
{
    char buf[FILE_NAME_LEN];
    snprintf(buf, sizeof buf, "%s", name.c_str());
    FILE_set_name(buf);
}

/* Cuts a name to NAME_KEEP characters, warning when it was longer. */
std::string cut_name(const std::string &name, const char *what)
{
    if (name.size() <= NAME_KEEP) return name;
    MESS_print(M_warn, "GRD_in_file: %s name cut to %d characters: %s\n", what, static_cast<int>(NAME_KEEP),
               shown_word(name).c_str());
    return name.substr(0, NAME_KEEP);
}

/* One piece of a mosaic: its file-name convention and, when its name
 * gives one, the grid type its grids must have. */
struct TablePiece {
    std::string name;
    bool typed = false;
    int type = MISSING;
};

/* One entry of the model table: the model name, the mosaic size in
 * pieces and the pieces. */
struct TableEntry {
    std::string model;
    int cols = 1, rows = 1;
    std::vector<TablePiece> pieces;
};

/* What the model table holds: its first word (the default model name,
 * even a comment word; empty when its entry or line is damaged) and its
 * entries. */
struct ModelTable {
    std::string first;
    std::vector<TableEntry> entries;
};

/* Longest line of the model table read: an entry of twelve pieces is a
 * third of it; a longer line is damaged. */
constexpr size_t MODEL_LINE_LEN = 1024;

/* The mosaic size word "<columns>x<rows>", each wholly a number above 0. */
bool read_size(std::string_view word, TableEntry &e)
{
    const size_t x = word.find('x');
    return x != std::string_view::npos && token_int(word.substr(0, x), &e.cols) &&
           token_int(word.substr(x + 1), &e.rows) && e.cols > 0 && e.rows > 0;
}

/* The piece list: names joined by ',', each not empty and with its grid
 * type after a '#' wholly a number (a list cut after a ',' or a type
 * garbled is not one). */
bool read_piece_list(std::string_view list, TableEntry &e)
{
    for (;;) {
        const size_t comma = list.find(',');
        const std::string_view piece = list.substr(0, comma);
        const size_t hash = piece.find('#');
        TablePiece p{std::string(piece.substr(0, hash)), hash != std::string_view::npos, MISSING};
        if (p.name.empty() || (p.typed && !token_int(piece.substr(hash + 1), &p.type))) return false;
        e.pieces.push_back(std::move(p));
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

/* One word of the model table: its text, its line, and the stretch of
 * whole lines it stands in (a damaged line ends one). */
struct TableWord {
    std::string text;
    long line;
    int stretch;
};

/* Why three words are no entry, or empty when they are one (then in e):
 * a size or grid type cut or garbled would give another mosaic. */
std::string table_entry(const TableWord *w, TableEntry &e)
{
    if (!read_size(w[1].text, e)) return "Bad mosaic size: " + shown_word(w[1].text);
    if (!read_piece_list(w[2].text, e)) return "Bad piece list: " + shown_word(w[2].text);
    e.model = w[0].text;
    return "";
}

/* The words of the model table (path) in order, and in *first the first
 * word of the table as it stands (left empty when its line is damaged).
 * A word beginning with '#' begins a comment that runs to the end of its
 * line.  A damaged line (a NUL byte, longer than any of a table, the last
 * without its newline) is named and its words left out, ending a
 * stretch. */
std::vector<TableWord> model_words(FILE *fp, const char *path, std::string *first, long *first_line)
{
    std::vector<TableWord> words;
    TextSource t;
    text_open(t, fp, path, "GRD_in_file", MODEL_LINE_LEN);
    int stretch = 0;
    for (int got; (got = text_line(t)) != 0;) {
        const std::vector<std::string_view> head = text_fields(t.line, 1, nullptr);
        const bool first_here = *first_line == 0 && !head.empty();
        if (first_here) *first_line = t.line_no;
        if (got < 0) {
            stretch++;
            continue;
        }
        if (first_here) *first = head[0];
        for (std::string_view word : text_fields(uncommented(t.line), SIZE_MAX, nullptr))
            words.push_back({std::string(word), t.line_no, stretch});
    }
    return words;
}

/* Reads the model table (path): a sequence of words, each entry three of
 * them wherever the lines break.  A damaged entry is named with the table
 * and the line of its first word and passed over, and the entries go on
 * from the next line: a word put in or lost spoils no entry of the lines
 * after it.  An entry cut by the end of the table or by a damaged line is
 * no entry either.  A damaged first entry names no default model. */
ModelTable read_table(FILE *fp, const char *path)
{
    ModelTable table;
    long first_line = 0;
    const std::vector<TableWord> words = model_words(fp, path, &table.first, &first_line);
    size_t i = 0;
    while (i < words.size()) {
        const TableWord &w = words[i];
        size_t n = 1;
        while (n < 3 && i + n < words.size() && words[i + n].stretch == w.stretch) n++;
        std::string what;
        TableEntry e;
        if (n == 3 && (what = table_entry(&words[i], e)).empty()) {
            table.entries.push_back(std::move(e));
            i += 3;
            continue;
        }
        if (n < 3 && i + n == words.size()) {
            what = "Entry cut short:";
            for (size_t k = 0; k < n; k++) {
                what += ' ';
                what += shown_word(words[i + k].text);
            }
        }
        /* a stretch ended by a damaged line: that line is named */
        if (!what.empty()) input_damaged("GRD_in_file", FILE_shown_name(path).c_str(), w.line, what.c_str());
        if (i == 0 && w.line == first_line && w.text == table.first) table.first.clear();
        /* on from the first word of a later line */
        do i++; while (i < words.size() && words[i].line == w.line);
    }
    return table;
}

/* Fills the piece table from an entry. */
void read_pieces(const TableEntry &e, int grid_type)
{
    spec_nx = e.cols;
    spec_ny = e.rows;
    int count = static_cast<int>(e.pieces.size());
    if (count > GRD_SPEC_MAX) {
        MESS_print(M_warn, "GRD_in_file: only the first %d of %d pieces are used\n", GRD_SPEC_MAX, count);
        count = GRD_SPEC_MAX;
    }
    int x = 0, y = 0;
    for (int k = 0; k < count; k++) {
        const TablePiece &p = e.pieces[static_cast<size_t>(k)];
        GRD_spec &s = grid_spec[k];
        s.x = x;
        s.y = y;
        s.type = p.typed ? p.type : grid_type;
        snprintf(s.name, sizeof s.name, "%s", cut_name(p.name, "Piece").c_str());
        if (++x >= spec_nx) {
            x = 0;
            y++;
        }
    }
    nspec = count;
    if (nspec > 0) select_convention(grid_spec[0].name);
}

/* Searches the model table for the model name: true when an entry matched. */
bool search_table(const ModelTable &table, int grid_type)
{
    for (const TableEntry &e : table.entries)
        if (stricmp(e.model.c_str(), model_name.c_str()) == 0) {
            read_pieces(e, grid_type);
            return true;
        }
    return false;
}

/* Takes the model from the built-in list, or names its convention
 * "grib_" + model. */
void builtin_model()
{
    for (const BuiltinModel &m : builtin_models)
        if (stricmp(m.name, model_name.c_str()) == 0) {
            FLAG_set(FL_model, m.model);
            select_convention(m.conv);
            return;
        }
    select_convention("grib_" + model_name);
}

/* Applies the ',' words of a resource: format words, and with conv set
 * the other words as file-name conventions. */
void input_words(const char *resource, bool conv)
{
    int count = 0;
    char **words = nullptr;
    RES_getvals(resource, &count, &words);
    for (int k = 0; k < count; k++) {
        const char *w = words[k];
        int format = MISSING;
        if (conv ? strnicmp(w, "zem", 3) == 0 : stricmp(w, "zem") == 0)
            format = 3;
        else if (conv ? strnicmp(w, "cdf", 3) == 0 : stricmp(w, "cdf") == 0)
            format = 12;
        else if (stricmp(w, "grib") == 0)
            format = 23;
        if (format != MISSING) {
            FLAG_set(FL_grid_format, format);
            in_format = format;
        } else if (conv) {
            select_convention(w);
            snprintf(grid_spec[0].name, sizeof grid_spec[0].name, "%s", w);
        }
    }
    free_parsed_array(count, words);
}

/* Opens a table under the file_path resource (its full name into path,
 * of FILE_NAME_LEN). */
FilePtr open_table(const char *name, char *path)
{
    FILE_add_path(RES_get("file_path"), name, path);
    return FilePtr(FILE_open(path, "r"));
}

/* Makes name the current model, also the catalogue's model text that the
 * menu display rules test. */
void set_model(const std::string &name)
{
    model_name = name;
    VAR_set_model_str(model_name.c_str());
}

} // namespace

int GRD_in_file()
{
    in_format = MISSING;
    set_model("ngm");
    char path[FILE_NAME_LEN];
    FilePtr fp = open_table("model.lup", path);
    ModelTable table;
    if (fp) {
        table = read_table(fp.get(), path);
        /* the first word is the default model name, even a comment word */
        if (!table.first.empty()) set_model(cut_name(table.first, "Model"));
    }

    int grid_type = MISSING;
    RES_getval("grid_type", &grid_type, CV_int);

    bool matched = false;
    const char *model = RES_get("model");
    if (model) {
        set_model(cut_name(model, "Model"));
        nspec = 0;
        if (fp) matched = search_table(table, grid_type);
    }
    if (!matched) builtin_model();

    input_words("in_file", true);
    input_words("input", false);

    const char *grid_num = RES_get("grid_num");
    if (grid_num) FILE_set_ext_info(grid_num);
    return 0;
}

int GRD_get_in_format() { return in_format; }

const GRD_spec *GRD_get_spec(int *num, int *nx, int *ny)
{
    if (num) *num = nspec;
    if (nx) *nx = spec_nx;
    if (ny) *ny = spec_ny;
    return grid_spec;
}

/* ---- Station prompt ---- */

namespace {

/* Message class of the station refusals (the warning bit a batch run
 * still shows). */
constexpr M_type WARN_STATION = 0x40;

/* The latitude and longitude of a "lat,lon" text: 2 when it is two whole
 * numbers joined by one ',' and a place; 0 when it is no pair of numbers
 * ("40.0,-9O.0", "40,0,-90.0" or "40.0,-90x" are none, where leading
 * digits would give another place), to be looked up as a station; -1
 * for two numbers that are no place (|lat| > 90 or |lon| > 360). */
int parse_position(std::string_view text, float *lat, float *lon)
{
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return 0;
    float la = 0, lo = 0;
    if (!token_float(text.substr(0, comma), &la) || !token_float(text.substr(comma + 1), &lo)) return 0;
    if (std::fabs(la) > 90.0f || std::fabs(lo) > 360.0f) return -1;
    *lat = la;
    *lon = lo;
    return 2;
}

} // namespace

int GRD_prompt_id(char *id, float *lat, float *lon)
{
    if (!id || !lat || !lon) return 0;
    std::string text, origin;
    const char *res = RES_get("identifier");
    if (res) {
        text = res;
        origin = RES_origin_note("identifier");
    } else {
        /* an empty answer leaves nothing to look up: ask again */
        char answer[PROMPT_LEN];
        do {
            answer[0] = '\0';
            ZEM_prompts("\nEnter a station or lat,lon: ", answer, PROMPT_LEN);
        } while (!answer[0]);
        text = answer;
        origin = " (prompt)";
    }
    if (text.size() >= static_cast<size_t>(GRD_ID_LEN))
        MESS_print(M_warn, "Station text cut to %d characters: %s\n", GRD_ID_LEN - 1, shown_word(text).c_str());
    snprintf(id, GRD_ID_LEN, "%s", text.c_str());

    int result = 0;
    const int pos = parse_position(text, lat, lon);
    if (pos == 2) {
        result = 2;
    } else if (pos == -1) {
        /* two numbers that are no place: saying "not found" would send
         * the user looking in the station database */
        MESS_print(WARN_STATION,
                   "Latitude or longitude out of range: %s%s (latitude -90 to 90, longitude -360 to 360)\n",
                   shown_word(text).c_str(), origin.c_str());
        result = -1;
    } else {
        CTY_data station;
        CTY_data_init(&station);
        if (CTY_get("sao.cty", text.c_str(), &station)) {
            *lat = station.lat;
            *lon = station.lon;
            result = 1;
        } else {
            MESS_print(WARN_STATION, "Station not found: %s%s\n", shown_word(text).c_str(), origin.c_str());
        }
    }
    FILE_set_key('i', id);
    return result;
}

/* ---- Forecast-time prompt ---- */

namespace {

/* Shows time-menu rows whose rule holds an item "mo=" followed by a
 * display rule that the current model text passes. */
int show_time_row(const char *rule)
{
    int count = 0;
    char **items = nullptr;
    parse_string(rule, ',', &count, &items);
    int shown = 0;
    for (int k = 0; k < count && !shown; k++)
        if (strnicmp(items[k], "mo=", 3) == 0 && VAR_menu_display(items[k] + 3, VAR_get_model_str()) == 1) shown = 1;
    free_parsed_array(count, items);
    return shown;
}

/* Replaces the chosen time words with the ',' words of text. */
void set_times(const char *text)
{
    free_parsed_array(ntimes, times);
    ntimes = 0;
    times = nullptr;
    parse_string(text, ',', &ntimes, &times);
}

/* The time code of an answer: a built-in row by its index, anything else
 * by decoding its first word.  False when it names no time. */
bool answer_time(const char *answer, int index, int *time)
{
    if (builtin_menu && index == INDEX_INIT) {
        *time = 0;
        return true;
    }
    if (builtin_menu && index > 0 && index != MISSING) {
        *time = index;
        return true;
    }
    std::string first(answer);
    first = first.substr(0, first.find(','));
    return VAR_dec_time(first.c_str(), time) != 0;
}

} // namespace

int GRD_set_prompt_time(int val)
{
    time_prompt = val;
    return 0;
}

int GRD_read_time_menu()
{
    time_init = true;
    char prog[KEY_LEN], name[FILE_NAME_LEN], path[FILE_NAME_LEN];
    RES_get_progname(prog);
    snprintf(name, sizeof name, "%s.tim", prog);
    FilePtr fp = open_table(name, path);
    if (!fp) return 0;
    for (int r = 1; r < TIM_ROWS; r++) tim_menu[r] = MENU_item{nullptr, nullptr, 0, {0}};
    /* rows 1 to 38 are filled so that one row is left to end the menu */
    MENU_read_file(fp.get(), tim_menu, TIM_ROWS, show_time_row);
    builtin_menu = false;
    return 1;
}

char **GRD_get_times(int *num)
{
    if (num) *num = ntimes;
    return times;
}

int GRD_prompt_time()
{
    if (!time_init) GRD_read_time_menu();
    if (!time_prompt) return 0;

    int time = MISSING;
    const char *res = RES_get("time");
    if (res) {
        time_prompt = 0;
        char text[200];
        snprintf(text, sizeof text, "%s", res);
        /* a resource that names no time ends the loop, not "any time" */
        if (!text[0] || !answer_time(text, MENU_search(text, tim_menu), &time)) {
            /* a value from zem.cfg or the environment says where it stands */
            MESS_print(M_warn, "Not a forecast time: %s%s\n", shown_word(text).c_str(), RES_origin_note("time").c_str());
            return 0;
        }
        set_times(text);
    } else {
        char answer[PROMPT_LEN];
        for (;;) {
            answer[0] = '\0';
            int index = MENU_process_into("\n        Forecast Time Menu\n", tim_menu, 0, "Enter the time: ", answer,
                                          sizeof answer, MENU_BACK | MENU_EXIT);
            if (index == 0) return 0;
            if (index < 0 && index != MISSING) ZEM_exit(0);
            /* an empty answer or a word that is no time asks again */
            if (answer[0] && answer_time(answer, index, &time)) break;
            if (answer[0]) MESS_print(M_warn, "Not a forecast time: %s\n", shown_word(answer).c_str());
        }
        set_times(answer);
    }
    FLAG_set(FL_time, time);
    return 1;
}

/* ---- Variable prompt ---- */

namespace {

/* Longest request handed to the request parser. */
constexpr size_t REQUEST_MAX = 199;

} // namespace

int GRD_set_prompt_variable(int val)
{
    variable_prompt = val;
    return 0;
}

const char *GRD_get_variable()
{
    return variable;
}

int GRD_prompt_variable()
{
    if (!variable_init) {
        VAR_open_file(nullptr);
        variable_init = true;
    }
    VAR_read_menu();
    if (!variable_prompt) return 0;

    int result = 1;
    const char *res = RES_get("variable");
    if (res) {
        snprintf(variable, sizeof variable, "%s", res);
        variable_prompt = 0;
    } else {
        /* an empty answer names no request: ask again */
        do {
            variable[0] = '\0';
            result = VAR_menu("\n        Variable Menu\n", "Enter the variable: ", variable, MENU_BACK | MENU_EXIT);
            if (result == 0) return 0;
            if (result < 0 && result != MISSING) ZEM_exit(0);
        } while (!variable[0]);
    }
    std::string request(variable);
    if (request.size() > REQUEST_MAX) {
        MESS_print(M_warn, "Variable request cut to %d characters: %s\n", static_cast<int>(REQUEST_MAX),
                   shown_word(variable).c_str());
        request.resize(REQUEST_MAX);
    }
    VAR_setup(nullptr, request.c_str());
    if (CONT_get_bar() != 0) CONT_set_bar(2);
    return result;
}
