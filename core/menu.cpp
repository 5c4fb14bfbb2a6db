/* Terminal questions and numbered text menus.  Every prompt reads one
 * answer line from standard input; an answer beginning with "set" is a
 * resource command and one beginning with "exit" ends the program.  Menus
 * are tables of MENU_item rows owned by their callers; this module prints
 * them, maps an answer to a row, and fills rows from menu files, keeping
 * the answer-word and name buffers of the rows it filled.  State: those
 * buffers, and the answers read so far as one text (their line count). */
#include "zem.h"
#include "core_int.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

/* Longest word ZEM_promptl keeps, and longest answer a menu hands back
 * to its caller (a row's answer word, or the text typed when no row
 * matched); their buffers hold at least one more character.  A menu
 * matches the whole answer line, which may be longer. */
constexpr int WORD_LEN = 19;

/* Longest resource name of a "set" command. */
constexpr int SET_NAME_LEN = 19;

/* Most rows a menu shows: their numbers stay two digits, below the help
 * row's 99. */
constexpr int MAX_SHOWN = 79;

/* Message level of the "set" listing (a class of M_mess). */
constexpr M_type SET_LEVEL = 0x800;

/* Menu variants a row can be shown in (MENU_item::disp). */
constexpr int NUM_VARIANTS = 10;

/* Texts of a row filled from a menu file: an answer word of at most 8
 * characters and a name of at most 30. */
struct RowTexts {
    char abbr[9];
    char name[31];
};

/* Buffers of the rows filled by MENU_read_file, by row address: made the
 * first time a row is filled and reused when its table is read again (a
 * menu is rebuilt at every prompt), so they live for the run. */
std::map<const MENU_item *, std::unique_ptr<RowTexts>> row_texts;

/* Longest menu-file line: far past the three words a menu takes, since
 * a line of the variable file goes on with its definition, which the
 * variable requests read up to this length; a longer one is named as
 * damage and passed over. */
constexpr size_t MENU_LINE_LEN = 65536;

/* What separates the words of an answer: the blanks of every line of
 * outside text (text_fields), a TAB as much as a space. */
bool is_blank(char c) { return c != '\0' && std::strchr(" \t\r\v\f", c) != nullptr; }

/* The answers typed at the prompts: standard input as one piece of
 * outside text, its lines counted from the first question on, so that a
 * damaged answer (a NUL byte, a line longer than PROMPT_LEN - 1
 * characters) is named as every damaged line is, and the question asked
 * again.  An answer ends with the end of the input as with a newline. */
TextSource answers;
bool answers_open = false;

/* Prints the prompt and reads one answer line into line, without its
 * line end and its leading and trailing blanks; func is the asking
 * prompt, first in what it says.  At the end of input there is no answer
 * to give, and no caller could go on: the program ends as an "exit"
 * answer ends it (with the status of what it met before). */
void read_answer(const char *func, const char *prompt, char *line)
{
    if (!answers_open) {
        text_open(answers, stdin, "standard input", func, PROMPT_LEN - 1);
        answers.open_end = true;
        answers_open = true;
    }
    text_reader(answers, func);
    for (;;) {
        MESS_print(M_print, "%s", prompt ? prompt : "");
        fflush(stdout);
        const int got = text_line(answers);
        if (got == 0) {
            MESS_print(M_warn, "End of input\n");
            ZEM_exit(0);
        }
        if (got > 0) break;
    }
    std::string_view answer;
    text_fields(answers.line, 0, &answer);
    snprintf(line, PROMPT_LEN, "%.*s", static_cast<int>(answer.size()), answer.data());
}

/* The first blank-delimited word of line, cut to at most max characters. */
std::string first_word(const char *line, int max)
{
    while (is_blank(*line)) line++;
    size_t len = 0;
    while (line[len] && !is_blank(line[len])) len++;
    return std::string(line, std::min(len, static_cast<size_t>(max)));
}

/* Copies text into a buffer of size bytes, cutting it to fit. */
void copy_cut(char *dest, const std::string &text, int size)
{
    snprintf(dest, static_cast<size_t>(size), "%s", text.c_str());
}

/* Shared loop of ZEM_promptl and ZEM_prompts: the first word, cut to
 * max characters, goes into str unless the answer was a set command
 * (then the question is asked again) or the line was empty.  whole_line
 * passes the whole answer to the set command instead of the word. */
char *prompt_word(const char *func, const char *prompt, char *str, int max, bool whole_line)
{
    char line[PROMPT_LEN];
    for (;;) {
        read_answer(func, prompt, line);
        std::string word = first_word(line, max);
        if (ZEM_set_command(whole_line ? line : word.c_str())) continue;
        if (!word.empty()) copy_cut(str, word, max + 1);
        return str;
    }
}

/* A menu's answer: the whole line, all its words, as ZEM_promptl asks
 * for it (its first word alone is the set command).  A row's name of
 * several words ("Back to previous menu") is typed whole, and any other
 * answer of several words is no first word alone ("10 m_ag" is not the
 * level 10 mb, "1 d" not the time 1 hour).  Empty when the line was. */
std::string menu_answer_line(const char *prompt)
{
    char line[PROMPT_LEN];
    for (;;) {
        read_answer("ZEM_promptl", prompt, line);
        if (ZEM_set_command(first_word(line, WORD_LEN).c_str())) continue;
        return line;
    }
}

/* Shared loop of the number prompts: the first word of the answer is the
 * number, wholly one (token reads it); "7.5 m" gives 7.5, while "12abc",
 * "1,5" or "nan" are named and the question asked again.  An empty
 * answer gives 0. */
template <typename T>
T prompt_number(const char *func, const char *prompt, bool (*token)(std::string_view, T *), bool whole)
{
    char line[PROMPT_LEN];
    for (;;) {
        read_answer(func, prompt, line);
        if (ZEM_set_command(line)) continue;
        const std::vector<std::string_view> words = text_fields(line, 1, nullptr);
        if (words.empty()) return 0;
        T value = 0;
        if (token(words[0], &value)) return value;
        MESS_print(M_warn, "%s: %s (prompt)\n", func, not_a_number(words[0], whole).c_str());
    }
}

/* Rows of the table, row 0 included, before the first row from row 1 on
 * whose name is null. */
int table_rows(const MENU_item *menu)
{
    int n = 1;
    while (menu[n].name) n++;
    return n;
}

/* The shown rows of variant menu_num, in table order (separators too). */
std::vector<const MENU_item *> shown_rows(const MENU_item *menu, int menu_num)
{
    std::vector<const MENU_item *> rows;
    if (!menu || menu_num < 0 || menu_num >= NUM_VARIANTS) return rows;
    for (int i = 1; menu[i].name && static_cast<int>(rows.size()) < MAX_SHOWN; i++)
        if (menu[i].disp[menu_num] == 1) rows.push_back(&menu[i]);
    return rows;
}

const char *name_of(const MENU_item *row) { return row->name ? row->name : ""; }

bool is_separator(const MENU_item *row) { return row->name && row->name[0] == '-'; }

/* One menu cell: number and name, padded to the column width; the last
 * cell of a line ends it. */
void print_cell(int number, const MENU_item *row, bool end_of_line)
{
    if (is_separator(row))
        MESS_print(M_print, " --------------------               %s", end_of_line ? "\n" : "");
    else
        MESS_print(M_print, " %2d: %-30s%s", number, name_of(row), end_of_line ? "\n" : " ");
}

/* A menu number: an optional '-' and digits ("06" is row 6).  Any other
 * answer ("+6", "6.0", "6x") is a word, matched against the rows' answer
 * words and names. */
bool is_menu_number(const char *word)
{
    const char *digits = word[0] == '-' ? word + 1 : word;
    return *digits >= '0' && *digits <= '9' && string_is_num(word);
}

/* Whether an answer says text: the same words in the same order, without
 * regard to case, whatever blanks stand around and between them (a name
 * read from a menu file may keep a blank its last '_' stood for). */
bool same_words(const char *answer, const char *text)
{
    const std::vector<std::string_view> said = text_fields(answer, SIZE_MAX, nullptr);
    const std::vector<std::string_view> words = text_fields(text, SIZE_MAX, nullptr);
    if (said.empty() || said.size() != words.size()) return false;
    for (size_t i = 0; i < said.size(); i++)
        if (said[i].size() != words[i].size() ||
            strnicmp(said[i].data(), words[i].data(), static_cast<int>(said[i].size())) != 0)
            return false;
    return true;
}

/* A row answers to its answer word and to its whole name. */
bool row_matches(const MENU_item *row, const char *answer)
{
    return (row->abbr && same_words(answer, row->abbr)) || (row->name && same_words(answer, row->name));
}

/* Prints the answer words of row 0 and of the shown rows: the "?" help. */
void print_answer_words(const MENU_item *menu, const std::vector<const MENU_item *> &rows)
{
    MESS_print(M_print, "%s", menu[0].abbr ? menu[0].abbr : "");
    for (const MENU_item *row : rows) MESS_print(M_print, ",%s", row->abbr ? row->abbr : "");
    MESS_print(M_print, "\n\n");
}

} // namespace

/* ---- Prompts ---- */

int ZEM_set_command(const char *string)
{
    if (!string) return 0;
    if (strnicmp(string, "set", 3) == 0) {
        const char *p = string;
        while (*p && !is_blank(*p)) p++;
        while (is_blank(*p)) p++;
        const char *name = p;
        while (*p && !is_blank(*p) && *p != '=') p++;
        std::string res(name, p);
        while (is_blank(*p) || *p == '=') p++;
        if (res.empty()) {
            MESS_print(SET_LEVEL, "Set resources\n");
            RES_list();
            MESS_print(SET_LEVEL, "\n");
        } else if (res.size() > static_cast<size_t>(SET_NAME_LEN)) {
            /* A cut name would set some other resource. */
            MESS_print(M_warn, "Resource name too long: %s\n", shown_word(res).c_str());
        } else {
            /* A name with nothing after it stores an empty value. */
            RES_put(res.c_str(), p);
        }
        return 1;
    }
    if (strnicmp(string, "exit", 4) == 0) ZEM_exit(0);
    return 0;
}

char *ZEM_promptl(const char *prompt, char *str)
{
    if (!str) {
        str = static_cast<char *>(calloc(81, 1));
        if (!str) return nullptr;
    }
    return prompt_word("ZEM_promptl", prompt, str, WORD_LEN, false);
}

char *ZEM_prompts(const char *prompt, char *str, int length)
{
    if (length < 2) length = 2;
    if (!str) {
        str = static_cast<char *>(calloc(static_cast<size_t>(length) + 1, 1));
        if (!str) return nullptr;
    }
    return prompt_word("ZEM_prompts", prompt, str, length - 1, true);
}

float ZEM_promptf(const char *prompt)
{
    return prompt_number<float>("ZEM_promptf", prompt, token_float, false);
}

int ZEM_promptd(const char *prompt)
{
    return prompt_number<int>("ZEM_promptd", prompt, token_int, true);
}

/* ---- Menus ---- */

int MENU_print(const char *title, const MENU_item *menu, int menu_num, int flag)
{
    if (!menu) return 1;
    std::vector<const MENU_item *> rows = shown_rows(menu, menu_num);
    int count = static_cast<int>(rows.size());
    bool two_columns = count > 12;

    MESS_print(M_print, "%s", title ? title : "");
    MESS_print(M_print, "\n");
    if (!two_columns) {
        for (int i = 1; i <= count; i++) print_cell(i, rows[i - 1], true);
    } else {
        int half = (count + 1) / 2;
        for (int i = 1; i < half; i++) {
            print_cell(i, rows[i - 1], false);
            print_cell(i + half, rows[i + half - 1], true);
        }
        if (count % 2) {
            print_cell(half, rows[half - 1], true);
        } else {
            print_cell(half, rows[half - 1], false);
            print_cell(2 * half, rows[2 * half - 1], true);
        }
    }
    if (flag & MENU_HELP) MESS_print(M_print, " 99: Help                          \n");

    bool back = flag & MENU_BACK, exit_row = flag & MENU_EXIT;
    if (back && exit_row) {
        MESS_print(M_print, two_columns ? "  0: %-30s " : "  0: %-30s\n", name_of(&menu[0]));
        MESS_print(M_print, " -1: Exit program                  \n");
    } else if (exit_row) {
        MESS_print(M_print, "  0: Exit program                  \n");
    } else if (back) {
        MESS_print(M_print, "  0: %-30s\n", name_of(&menu[0]));
    }
    MESS_print(M_print, "\n");
    return 1;
}

int MENU_process(const char *title, const MENU_item *menu, int menu_num,
                 const char *prompt, char *string, int flag)
{
    return MENU_process_into(title, menu, menu_num, prompt, string, WORD_LEN + 1, flag);
}

int MENU_process_into(const char *title, const MENU_item *menu, int menu_num, const char *prompt, char *string,
                      size_t size, int flag)
{
    if (!menu || !string) return MISSING;
    const int room = static_cast<int>(std::clamp<size_t>(size, WORD_LEN + 1, PROMPT_LEN));
    MENU_print(title, menu, menu_num, flag);
    std::vector<const MENU_item *> rows = shown_rows(menu, menu_num);
    int count = static_cast<int>(rows.size());
    int lowest = (flag & MENU_EXIT) ? -1 : (flag & MENU_BACK) ? 0 : 1;

    /* The answer is matched whole, however long the line: only what the
     * caller is handed back is cut to its buffer. */
    std::string answer;
    for (;;) {
        answer = menu_answer_line(prompt);
        if (answer == "?") {
            print_answer_words(menu, rows);
            continue;
        }
        break;
    }
    /* an empty line answers what the buffer held */
    if (answer.empty()) answer = string;
    else copy_cut(string, answer, room);
    if ((flag & MENU_BACK) && stricmp(answer.c_str(), "main") == 0) return 0;

    const MENU_item *chosen = nullptr;
    int number = 0;
    if (is_menu_number(answer.c_str())) {
        /* one no int holds is beyond every menu */
        if (!token_int(answer, &number) || number < lowest || number > count) return MISSING;
        if (number <= 0) return number;
        chosen = rows[number - 1];
    } else if (row_matches(&menu[0], answer.c_str())) {
        chosen = &menu[0];
    } else {
        for (const MENU_item *row : rows)
            if (row_matches(row, answer.c_str())) {
                chosen = row;
                break;
            }
    }
    if (!chosen) return MISSING;
    if (chosen->abbr) copy_cut(string, chosen->abbr, room);
    return chosen->index;
}

int MENU_search(const char *item, const MENU_item *menu)
{
    if (!item || !menu) return MISSING;
    int n = table_rows(menu);
    for (int i = 0; i < n; i++)
        if (row_matches(&menu[i], item)) return menu[i].index;
    return MISSING;
}

const char *MENU_get_abbr(int index, const MENU_item *menu)
{
    if (!menu) return nullptr;
    int n = table_rows(menu);
    for (int i = 0; i < n; i++)
        if (menu[i].index == index) return menu[i].abbr;
    return nullptr;
}

int MENU_check(int index, const MENU_item *menu, int menu_num)
{
    if (!menu || menu_num < 0 || menu_num >= NUM_VARIANTS) return 0;
    int n = table_rows(menu);
    for (int i = 0; i < n; i++)
        if (menu[i].index == index) return menu[i].disp[menu_num] != 0 ? 1 : 0;
    return 0;
}

/* ---- Menu files ---- */

namespace {

RowTexts &texts_of_row(const MENU_item *row)
{
    std::unique_ptr<RowTexts> &texts = row_texts[row];
    if (!texts) texts = std::make_unique<RowTexts>();
    return *texts;
}

/* True when a line ends with a backslash: its entry goes on next line. */
bool continues(const std::string &line)
{
    const size_t end = line.find_last_not_of(' ');
    return end != std::string::npos && line[end] == '\\';
}

/* The name a menu file's messages show: the file the stream reads, as
 * the system's /proc shows it, or "menu file" for a stream of no file. */
std::string stream_name(FILE *fp)
{
    const int fd = fileno(fp);
    if (fd < 0) return "menu file";
    char link[64], path[FILE_NAME_LEN];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return "menu file";
    return std::string(path, static_cast<size_t>(n));
}

} // namespace

int MENU_read_file(FILE *fp, MENU_item *menu, int rows, int (*show)(const char *rule))
{
    if (!fp || !menu || rows < 2) return -1;
    TextSource t;
    text_open(t, fp, stream_name(fp).c_str(), "MENU_read_file", MENU_LINE_LEN);
    int row = 1;
    for (int got; row < rows - 1 && (got = text_line(t)) != 0;) {
        const bool more = continues(t.line);
        /* the answer word, the name, the display rule, and on the
         * variable menu's lines the definition, which is not read here */
        std::vector<std::string_view> words;
        std::string_view rest;
        const bool entry = got > 0 && text_fields(t, t.line, 3, 3, &words, &rest) && !words.empty();
        const std::string abbr(entry ? words[0] : ""), name(entry ? words[1] : ""), rule(entry ? words[2] : "");
        /* Continuation lines of a long definition belong to this entry. */
        for (bool on = more; on && text_line(t) != 0;) on = continues(t.line);
        if (!entry) continue;

        bool shown = rule[0] == '1' || (rule[0] != '0' && show && show(rule.c_str()));
        if (!shown) continue;  /* the next entry takes the same row */

        MENU_item &item = menu[row];
        RowTexts &texts = texts_of_row(&item);
        strntcpy(texts.abbr, abbr.c_str(), sizeof texts.abbr - 1);
        strntcpy(texts.name, name.c_str(), sizeof texts.name - 1);
        trim_string(texts.name);
        fill_string(texts.name, '_', ' ');
        item.abbr = texts.abbr;
        item.name = texts.name;
        item.index = 1;
        memset(item.disp, 0, sizeof item.disp);
        item.disp[0] = 1;
        row++;
    }
    menu[row].name = nullptr;
    menu[row].abbr = nullptr;
    return row - 1;
}
