/* ua_read.cpp - upper-air input: one current upper-air file with its
 * header and date, reports read one after another or found by station,
 * the station listing, and the station and level prompts with the level
 * menu (built in, or the program's ".lev" file).  State: the current
 * file's handle, header and date, the next report number, whether the
 * station and level prompts are armed, and the level menu. */
#include "core_int.h"
#include "zemupa.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int cvt_fd = -1;                       /* handle of the current file */
UPA_info info = {"", "", nullptr, {}}; /* its header */
Date file_date = {MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING};
int stat_num = 0;                      /* next report of the sequential read */
int station_prompt = 1;                /* 1: ask for the station at the next choice */
int level_prompt = 1;                  /* 1: ask for the level at the next choice */

constexpr int LEV_ROWS = 40;
constexpr int lev_menu_type = 0;       /* the menu variant shown */

#define ROW(name, abbr, index) {name, abbr, index, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}
const MENU_item builtin_levels[] = {
    ROW("Back to previous menu", "back", 0),
    ROW("Sea level", "sl", 2000),
    ROW("Surface", "sfc", 2000),
    ROW("1000 mb", "1000mb", 1000),
    ROW("925 mb", "925mb", 925),
    ROW("850 mb", "850mb", 850),
    ROW("700 mb", "700mb", 700),
    ROW("500 mb", "500mb", 500),
    ROW("400 mb", "400mb", 400),
    ROW("300 mb", "300mb", 300),
    ROW("250 mb", "250mb", 250),
    ROW("200 mb", "200mb", 200),
    ROW("150 mb", "150mb", 150),
    ROW("100 mb", "100mb", 100),
    ROW("70 mb", "70mb", 70),
    ROW("50 mb", "50mb", 50),
    ROW("30 mb", "30mb", 30),
    ROW("20 mb", "20mb", 20),
    ROW("10 mb", "10mb", 10),
    ROW("Tropopause", "trop", 1900),
    ROW("Max wind", "wind", 1800),
    ROW("Whole sounding", "snd", 1600),
};
#undef ROW

/* The level menu: the built-in rows until a menu file replaces them; a
 * null name ends it. */
MENU_item lev_menu[LEV_ROWS];
bool lev_menu_made = false;

void make_level_menu()
{
    if (lev_menu_made) return;
    for (MENU_item &row : lev_menu) row = MENU_item{nullptr, nullptr, 0, {0}};
    for (size_t i = 0; i < sizeof builtin_levels / sizeof builtin_levels[0]; i++) lev_menu[i] = builtin_levels[i];
    lev_menu_made = true;
}

/* One condition of a level-menu rule: "mo=" the model text, "ft=" the
 * forecast-time text passes its pattern; any other never holds. */
bool condition(const char *c)
{
    if (strnicmp(c, "mo=", 3) == 0) return VAR_menu_display(c + 3, VAR_get_model_str()) == 1;
    if (strnicmp(c, "ft=", 3) == 0) return VAR_menu_display(c + 3, VAR_get_time_str()) == 1;
    return false;
}

/* A rule of ',' alternatives, each of '&' conditions. */
int show_level_row(const char *rule)
{
    int nalt = 0;
    char **alts = nullptr;
    parse_string(rule, ',', &nalt, &alts);
    bool shown = false;
    for (int a = 0; a < nalt && !shown; a++) {
        int ncond = 0;
        char **conds = nullptr;
        parse_string(alts[a], '&', &ncond, &conds);
        bool all = ncond > 0;
        for (int c = 0; c < ncond && all; c++) all = condition(conds[c]);
        free_parsed_array(ncond, conds);
        shown = all;
    }
    free_parsed_array(nalt, alts);
    return shown ? 1 : 0;
}

} // namespace

int UPA_in_file(void)
{
    char conv[FILE_NAME_LEN] = "upa_cvt";
    FILE_set_name(conv);
    FLAG_set(FL_upa_input, 20);
    int argc = 0;
    char **argv = nullptr;
    RES_getvals("in_file", &argc, &argv);
    for (int i = 0; i < argc; i++) {
        if (stricmp(argv[i], "upa") == 0) {
            FLAG_set(FL_upa_input, 20);
            std::snprintf(conv, sizeof conv, "upa_cvt");
        } else {
            std::snprintf(conv, sizeof conv, "%s", argv[i]);
        }
        FILE_set_name(conv);
    }
    free_parsed_array(argc, argv);
    return 0;
}

int UPA_set_date(const Date *datim)
{
    if (datim) file_date = *datim;
    else FILE_get_date(&file_date);
    return 0;
}

int UPA_get_date(Date *datim)
{
    if (datim) *datim = file_date;
    return 0;
}

int UPA_open_file(const char *filename)
{
    int type = 0;
    cvt_fd = UPA_open(filename, 0, &type);
    if (cvt_fd == -1) {
        MESS_print(0xC0, "UPA_open_file: Unable to open file:%s\n", FILE_shown_name(filename ? filename : "").c_str());
        return 0;
    }
    info = UPA_info{"", "", nullptr, {}};
    DATE_init(&info.date);
    UPA_getinfo(cvt_fd, &info);
    file_date = info.date;
    UPA_set_datim(info.datim);
    PLT_label_up_right(info.datim);
    /* the file's own line: a control byte in it (a damaged line, named)
     * never reaches the terminal */
    MESS_print(M_mess, "Date: %s\n", shown_word(info.datim, SHOWN_WHOLE).c_str());
    stat_num = 0;
    return 1;
}

int UPA_rewind_file(void)
{
    UPA_rewind(cvt_fd);
    stat_num = 0;
    return 0;
}

int UPA_close_file(void)
{
    UPA_close(cvt_fd);
    return 0;
}

int UPA_read_station(UPA_report *report)
{
    const int result = UPA_read(cvt_fd, report, UPA_READ_WHOLE, &stat_num);
    stat_num++;
    return result;
}

int UPA_list_stations(void)
{
    UPA_rewind(cvt_fd);
    MESS_print(M_print, "Possible stations\n");
    UPA_report *r = new UPA_report;
    UPA_initialize(r);
    for (int k = 0; UPA_read(cvt_fd, r, UPA_READ_ID, &k) == 0; k++) {
        MESS_print(M_print, "%4s ", r->id);
        if ((k + 1) % 15 == 0) MESS_print(M_print, "\n");
    }
    MESS_print(M_print, "\n\n");
    delete r;
    return 0;
}

int UPA_get_station(const char *id, UPA_report *report)
{
    if (!id || !report) return 0;
    /* a station number is wholly digits: "7225O" is no number 7225 */
    int wmo = MISSING;
    if (!std::isdigit(static_cast<unsigned char>(id[0])) || !token_int(id, &wmo)) wmo = MISSING;
    MESS_print(M_mess, "Searching for %s...\n", shown_word(id).c_str());
    UPA_report *r = new UPA_report;
    UPA_initialize(r);
    int found = 0;
    for (int k = 0; UPA_read(cvt_fd, r, UPA_READ_ID, &k) == 0; k++) {
        if (stricmp(r->id, id) == 0 || (r->wmo != MISSING && wmo != MISSING && r->wmo == wmo)) {
            found = UPA_read(cvt_fd, report, UPA_READ_WHOLE, &k) == 0;
            break;
        }
    }
    delete r;
    if (!found) MESS_print(0xC0, "UPA_get_station: No such station:%s\n", shown_word(id).c_str());
    return found;
}

int UPA_set_prompt(int val)
{
    station_prompt = val != 0;
    return 0;
}

int UPA_get_prompt(void) { return station_prompt; }

int UPA_prompt_station(UPA_report *report)
{
    if (!station_prompt) return 0;
    const char *res = RES_get("identifier");
    if (res && stricmp(res, "list") == 0) {
        UPA_list_stations();
        ZEM_exit(0);
    }
    if (!res) UPA_list_stations();
    UPA_rewind_file();

    int found = 0;
    for (int attempt = 0; attempt < 5 && !found; attempt++) {
        char text[UPA_ID_LEN] = "";
        if (res) {
            std::snprintf(text, sizeof text, "%s", res);
        } else {
            ZEM_prompts("Enter station to be used in the analysis: ", text, UPA_ID_LEN);
            MESS_print(M_print, "\n");
        }
        if (stricmp(text, "exit") == 0) ZEM_exit(0);
        if (std::strlen(text) == 3 || !std::islower(static_cast<unsigned char>(text[0]))) up_string(text);
        /* every answer is searched; an empty one only uses its attempt */
        if (text[0]) found = UPA_get_station(text, report);
        if (res) break;
    }
    station_prompt = 0;
    if (found) return 1;
    MESS_print(M_error, "Unable to find a station\n");
    ZEM_exit(31);
}

int UPA_set_prompt_level(int val)
{
    level_prompt = val;
    return 0;
}

int UPA_read_level_menu(void)
{
    make_level_menu();
    char prog[KEY_LEN], name[FILE_NAME_LEN], path[FILE_NAME_LEN];
    RES_get_progname(prog);
    std::snprintf(name, sizeof name, "%s.lev", prog);
    FILE_add_path(RES_get("file_path"), name, path);
    FilePtr fp(FILE_open(path, "r"));
    if (!fp) return 0;
    for (int r = 1; r < LEV_ROWS; r++) lev_menu[r] = MENU_item{nullptr, nullptr, 0, {0}};
    /* every field is read into bounded words; row 39 is left to end the menu */
    MENU_read_file(fp.get(), lev_menu, LEV_ROWS, show_level_row);
    return 1;
}

int UPA_prompt_level(void)
{
    UPA_read_level_menu();
    if (!level_prompt) return 0;
    char text[PROMPT_LEN] = "";
    const char *res = RES_get("level");
    if (res) {
        std::snprintf(text, sizeof text, "%s", res);
        level_prompt = 0;
    } else if (FLAG_batch()) {
        std::snprintf(text, sizeof text, "500");
        level_prompt = 0;
    } else {
        const int index = MENU_process_into("\n        Vertical Level Menu\n", lev_menu, lev_menu_type,
                                            "Enter the level: ", text, sizeof text, MENU_BACK | MENU_EXIT);
        if (index == 0) return 0;
        if (index < 0 && index != MISSING) ZEM_exit(0);
    }
    /* the "Max wind" row's word is no level word: it names the maximum-wind level */
    if (stricmp(text, "wind") == 0) std::snprintf(text, sizeof text, "mwnd");
    int ltype = MISSING, level = MISSING;
    /* a word that is no level would select every level */
    if (VAR_dec_level(text, &ltype, &level) == 0) {
        MESS_print(M_warn, "Not a level: %s\n", shown_word(text).c_str());
        return 0;
    }
    FLAG_set(FL_level, level);
    FLAG_set(FL_ltype, ltype);
    VAR_set_level_str(text);
    return 1;
}
