/* Defaults files: finds the file of a defaults-path entry, hands out its
 * selected "name value" lines, evaluates DEF/UNDEF/IF/ELIF/ELSE/END over
 * the tag list, and matches name patterns against the program's
 * qualified resource names.  Only a file of the user's own (or root's)
 * that no one else may write, reached through no link of another user in
 * a sticky folder, is read, and a value naming a pipe only when its
 * folder is such too.  State: the open file with its name and trust,
 * the program name and title, the tags and the open IF blocks of one
 * configuration read. */
#include "zem.h"
#include "core_int.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

/* Longest line of a defaults file; a longer one is named as damage and
 * passed over whole, as what was cut off may be the end of its value. */
constexpr size_t LINE_MAX_LEN = 249;

/* Longest program name and title. */
constexpr size_t PROG_MAX_LEN = KEY_LEN - 1;

/* The defaults file being read; one at a time, opened by DEF_open, with
 * its name, its text (whose line number tells where the value DEF_get
 * gave last stands, for naming it when it is refused) and why a pipe may
 * not be named in it (null: it may). */
FilePtr def_file;
std::string def_name;
TextSource def_text;

/* The name of the variable DEF_env found its value in last. */
std::string env_found;
const char *def_pipe_refusal = nullptr;

/* The program name from the command line ("Zem" until DEF_prog). */
std::string prog_name = "Zem";

/* The program title of the option "name"; a leading '+' adds a level
 * below the program name instead of replacing it. */
std::string prog_title;

/* Defined tags (at most DEF_MAX_TAGS), from '+' path entries and DEF lines. */
std::vector<std::string> tags;

/* One state per open IF block, innermost last: 1 selected branch, 0 none
 * selected yet, 99 a branch was selected before.  At most DEF_MAX_TAGS. */
std::vector<int> blocks;

/* IF blocks opened beyond DEF_MAX_TAGS: their lines are never handed
 * out, and their END lines close them before any recorded block. */
int excess_blocks = 0;

/* 1 when every open block is in its selected branch. */
int matches = 1;

/* Directive states. */
constexpr int BLOCK_NONE = 0;
constexpr int BLOCK_SELECTED = 1;
constexpr int BLOCK_DONE = 99;

void recompute_matches()
{
    matches = excess_blocks == 0 ? 1 : 0;
    for (int state : blocks)
        if (state != BLOCK_SELECTED) matches = 0;
}

bool tag_defined(const char *tag)
{
    for (const std::string &t : tags)
        if (stricmp(t.c_str(), tag) == 0) return true;
    return false;
}

int add_tag(const char *str)
{
    if (static_cast<int>(tags.size()) >= DEF_MAX_TAGS) return -1;
    tags.emplace_back(str);
    return 0;
}

void remove_tag(const char *str)
{
    for (auto it = tags.begin(); it != tags.end(); ++it)
        if (stricmp(it->c_str(), str) == 0) {
            tags.erase(it);
            return;
        }
}

/* The qualified name of a resource of this program. */
std::string qualified(const char *resrc)
{
    if (!prog_title.empty() && prog_title[0] != '+') return prog_title + "." + resrc;
    if (!prog_title.empty()) return prog_name + "." + prog_title.substr(1) + "." + resrc;
    return prog_name + "." + resrc;
}

/* Walks pattern and name together; a '*' finds the text after it (up to
 * the next '*') at its first occurrence in the rest of the name. */
bool pattern_matches(const char *pattern, const char *name)
{
    const char *p = pattern;
    const char *n = name;
    while (*p) {
        if (*p == '*') {
            p++;
            size_t seg = std::strcspn(p, "*");
            /* A pattern ending in '*' matches nothing. */
            if (seg == 0) return false;
            std::string part(p, seg);
            const char *found = std::strstr(n, part.c_str());
            if (!found) return false;
            n = found;
            continue;
        }
        if (*p != *n) return false;
        p++;
        n++;
    }
    return *n == '\0';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

/* The first two words of a line; value_at points at the second word in
 * the line (or is null). */
void split_line(const char *line, std::string *name, const char **value_at)
{
    const char *p = line;
    while (is_blank(*p)) p++;
    const char *start = p;
    while (*p && !is_blank(*p)) p++;
    name->assign(start, static_cast<size_t>(p - start));
    while (is_blank(*p)) p++;
    *value_at = *p ? p : nullptr;
}

/* The value of an ordinary line: the second word, or the text between a
 * leading double quote and the next one (or the line's end). */
std::string line_value(const char *value_at)
{
    if (*value_at == '"') {
        const char *end = std::strchr(value_at + 1, '"');
        return end ? std::string(value_at + 1, static_cast<size_t>(end - value_at - 1)) : std::string(value_at + 1);
    }
    const char *p = value_at;
    while (*p && !is_blank(*p)) p++;
    return std::string(value_at, static_cast<size_t>(p - value_at));
}

/* The directive word only, no blanks: the tag of DEF, UNDEF, IF, ELIF. */
std::string first_word(const char *text)
{
    const char *p = text;
    while (*p && !is_blank(*p)) p++;
    return std::string(text, static_cast<size_t>(p - text));
}

/* Handles a block directive; false when the line is not one. */
bool block_directive(const std::string &word, const char *value_at)
{
    if (word == "IF" && value_at) {
        if (static_cast<int>(blocks.size()) >= DEF_MAX_TAGS) {
            if (excess_blocks++ == 0)
                MESS_print(M_warn, "DEF_get: more than %d nested if blocks\n", DEF_MAX_TAGS);
        } else {
            blocks.push_back(tag_defined(first_word(value_at).c_str()) ? BLOCK_SELECTED : BLOCK_NONE);
        }
    } else if (word == "ELIF" && value_at) {
        if (excess_blocks == 0) {
            if (blocks.empty()) {
                MESS_print(M_warn, "DEF_get: elif without an if\n");
                return true;
            }
            int &state = blocks.back();
            if (state == BLOCK_NONE)
                state = tag_defined(first_word(value_at).c_str()) ? BLOCK_SELECTED : BLOCK_NONE;
            else
                state = BLOCK_DONE;
        }
    } else if (word == "ELSE") {
        if (excess_blocks == 0) {
            if (blocks.empty()) {
                MESS_print(M_warn, "DEF_get: else without an if\n");
                return true;
            }
            int &state = blocks.back();
            state = state == BLOCK_NONE ? BLOCK_SELECTED : BLOCK_DONE;
        }
    } else if (word == "END") {
        if (excess_blocks > 0) {
            excess_blocks--;
        } else if (blocks.empty()) {
            MESS_print(M_warn, "DEF_get: end without an if\n");
            return true;
        } else {
            blocks.pop_back();
        }
    } else {
        return false;
    }
    recompute_matches();
    return true;
}

/* Opens a defaults file for reading without waiting on it: a named pipe
 * at a name the path tries (the working folder's zem.cfg too) would hold
 * every run before it prints anything.  Null with errno set; *refused
 * set to why a name that is there is not read: it is neither a regular
 * file nor a folder, or it is reached through a link that another user
 * put in a sticky folder anyone may write (the rule the outputs keep),
 * which would let that user choose the file. */
FILE *open_defaults(const std::string &name, const char **refused, bool update = false)
{
    *refused = nullptr;
    if (FILE_is_stdio(name.c_str()) || name[0] == '|') return FILE_open(name.c_str(), "r");
    /* a folder named with a final '/' is a link still, to be judged */
    std::string link = name;
    while (link.size() > 1 && link.back() == '/') link.pop_back();
    std::string path;
    bool magic = false;
    const int links = FILE_follow_links(link.c_str(), &path, &magic);
    if (links > 0) {
        *refused = "it is a link of another user in a sticky folder that anyone may write";
        errno = EACCES;
        return nullptr;
    }
    if (links < 0) return nullptr;
    /* a stream the program holds open (/dev/stdout) is no file to mend:
     * its file is written where the stream stands */
    if (update && magic) {
        *refused = "it is an open stream, not a file";
        errno = EINVAL;
        return nullptr;
    }
    if (link.size() < name.size()) path += '/';
    const int fd = open(path.c_str(), (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | (magic ? 0 : O_NOFOLLOW));
    if (fd < 0) return nullptr;
    struct stat sb;
    if (fstat(fd, &sb) != 0 || !(S_ISREG(sb.st_mode) || S_ISDIR(sb.st_mode))) {
        *refused = "it is not a regular file";
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *f = fdopen(fd, update ? "r+" : "r");
    if (!f) close(fd);
    return f;
}

} // namespace

FILE *FILE_open_regular(const char *name, const char **refused, bool update)
{
    *refused = nullptr;
    if (!name || !*name) {
        errno = ENOENT;
        return nullptr;
    }
    /* a command or the terminal is no file another file may name */
    if (FILE_is_stdio(name) || name[0] == '|') {
        *refused = "it is not a regular file";
        errno = EINVAL;
        return nullptr;
    }
    FILE *f = open_defaults(name, refused, update);
    struct stat sb;
    if (f && (fstat(fileno(f), &sb) != 0 || !S_ISREG(sb.st_mode))) {
        std::fclose(f);
        *refused = "it is not a regular file";
        errno = EISDIR;
        return nullptr;
    }
    return f;
}

int DEF_open(const char *filename)
{
    std::string name = filename && *filename ? filename : ".zemdef";
    def_file.reset();
    /* one open tells a missing entry (the usual case for most of the
     * path), a file and a directory apart */
    errno = 0;
    const char *refused = nullptr;
    def_file.reset(open_defaults(name, &refused));
    struct stat sb;
    /* a folder that is searchable, not listable, fails the open; one
     * reached through a refused link is not looked into */
    const bool is_dir = def_file ? fstat(fileno(def_file.get()), &sb) == 0 && S_ISDIR(sb.st_mode)
                                 : !refused && errno == EACCES && FILE_is_dir(name.c_str());
    if (is_dir) {
        def_file.reset();
        std::string dir = name;
        if (dir.back() != '/') dir += '/';
        static const char *const candidates[] = {"zem.cfg", ".zemdef", "Zem.res"};
        for (const char *cand : candidates) {
            name = dir + cand;
            if (FILE_exist(name.c_str())) {
                def_file.reset(open_defaults(name, &refused));
                break;
            }
        }
    }
    def_name = name;
    /* named in messages about its values even when it is not read */
    text_open(def_text, nullptr, name.c_str(), "DEF_get", LINE_MAX_LEN);
    if (refused) {
        MESS_print(M_warn, "Defaults file %s is not read: %s\n", FILE_shown_name(name.c_str()).c_str(), refused);
        return -1;
    }
    if (!def_file) return -1;
    /* A file someone else could have written is not the user's word: it
     * could send the outputs anywhere the user may write. */
    if (const char *why = FILE_untrusted(def_file.get(), name.c_str(), 0)) {
        MESS_print(M_warn, "Defaults file %s is not read: %s\n", FILE_shown_name(name.c_str()).c_str(), why);
        def_file.reset();
        return -1;
    }
    /* a command also needs a folder no one else may write */
    def_pipe_refusal = FILE_untrusted(def_file.get(), name.c_str(), 1);
    text_open(def_text, def_file.get(), name.c_str(), "DEF_get", LINE_MAX_LEN);
    return 0;
}

int DEF_close()
{
    text_close(def_text);
    def_file.reset();
    return 0;
}

int DEF_get(char *resrc, char *value)
{
    if (!def_file || !resrc) return -1;
    std::string name;
    for (int got; (got = text_line(def_text)) != 0;) {
        if (got < 0) continue;   /* named as damage */
        const char *line = def_text.line.c_str();
        if (!line[0] || line[0] == '#') continue;
        const char *value_at = nullptr;
        split_line(line, &name, &value_at);
        if (name.empty()) continue;

        /* DEF and UNDEF act even in unselected branches; the line then
         * goes on as an ordinary line, which names no resource. */
        if (name == "DEF" && value_at) {
            if (add_tag(first_word(value_at).c_str()) < 0)
                MESS_print(M_warn, "DEF_get: more than %d tags, %s ignored\n", DEF_MAX_TAGS,
                           shown_word(first_word(value_at)).c_str());
        } else if (name == "UNDEF" && value_at) {
            remove_tag(first_word(value_at).c_str());
        } else if (block_directive(name, value_at)) {
            continue;
        }

        if (!value_at || !matches) continue;
        low_string(name.data());
        if (!name.empty() && name.back() == ':') name.pop_back();
        const std::string text = line_value(value_at);
        /* a '|' can name a command to pipe to or from (a device, a
         * message file, an image or input file) */
        if (def_pipe_refusal && text.find('|') != std::string::npos) {
            if (DEF_valid(name.c_str()))
                MESS_print(M_warn, "Ignored in %s: %s %s (a command is taken only from a file and folder of your own"
                                   " that no one else may write; %s)\n", FILE_shown_name(def_name.c_str()).c_str(),
                           name.c_str(), shown_word(text).c_str(), def_pipe_refusal);
            continue;
        }
        /* The caller's buffers hold DEF_NAME_LEN and DEF_VALUE_LEN bytes;
         * longer names and values are cut. */
        std::snprintf(resrc, DEF_NAME_LEN, "%s", name.c_str());
        if (value) std::snprintf(value, DEF_VALUE_LEN, "%s", text.c_str());
        return 1;
    }
    return -1;
}

int DEF_prog()
{
    char name[KEY_LEN];
    RES_get_progname(name);
    prog_name = name;
    return 0;
}

int DEF_name(const char *name)
{
    prog_title = name ? std::string(name).substr(0, PROG_MAX_LEN) : std::string();
    return 0;
}

int DEF_title(const char *title)
{
    return DEF_name(title);
}

int DEF_clr_tag()
{
    tags.clear();
    return 0;
}

int DEF_tag(const char *str)
{
    if (!str) return -1;
    return add_tag(str);
}

int DEF_cmp(const char *resrc, const char *string)
{
    if (!resrc || !string) return 0;
    return pattern_matches(string, qualified(resrc).c_str()) ? 1 : 0;
}

int DEF_valid(const char *string)
{
    if (!string) return 0;
    char last[KEY_LEN];
    DEF_parse_name(string, last);
    return pattern_matches(string, qualified(last).c_str()) ? 1 : 0;
}

int DEF_parse_name(const char *str, char *ostr)
{
    const char *start = str;
    for (const char *p = str; *p; p++)
        if (*p == '.' || *p == '*') start = p + 1;
    std::snprintf(ostr, KEY_LEN, "%s", start);
    return 1;
}

int DEF_env(const char *resrc, const char *env, char *value)
{
    std::string names[3] = {"zem" + qualified(resrc), env ? env : "", std::string("zem") + resrc};
    for (const std::string &name : names) {
        if (name.empty()) continue;
        if (const char *text = std::getenv(name.c_str())) {
            std::snprintf(value, DEF_VALUE_LEN, "%s", text);
            env_found = name;
            return 1;
        }
    }
    return 0;
}

std::string DEF_origin()
{
    return def_text.name + " line " + std::to_string(def_text.line_no);
}

std::string DEF_env_origin()
{
    return "environment variable " + env_found;
}
