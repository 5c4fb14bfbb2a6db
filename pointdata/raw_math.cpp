/* raw_math.cpp - the point-data calculator: point-data files combined
 * station by station (sums, extremes, copies, arithmetic between two
 * files or with a constant, extraction of a field, a series of one field
 * over several files) and written as a new point-data file.  State: the
 * settings of the run (missing-value replacement, "outmiss", "noattr",
 * the identifier list), the output header and the count of files
 * combined into tables. */
#include "core_int.h"
#include "zemraw.h"
#include "raw_int.h"
#include "core_int.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int TABLE_BUCKETS = 800;

/* One station of a combination table. */
struct stat_data {
    char id[RAW_ID_LEN + 1];   /* the whole identifier: the key */
    float lat, lon;            /* location from the file that entered it */
    float value;               /* the running result; MISSING when undefined */
    int flag;                  /* 0 from the first file, else counter + 1 of the file that set it */
};

float miss_val = MISSING;      /* replacement of missing values; MISSING none */
bool outmiss = false;          /* also write values equal to the replacement */
bool noattr = false;           /* extraction drops the field's plot format */
std::vector<std::string> ids;  /* identifier list (station and condition items); empty: every station */
RAW_info out_info;             /* the output header */
int file_count = 0;            /* files combined into tables in this run */

bool present(float v) { return v != MISSING && std::isfinite(v); }

/* Whether a record passes the identifier list, read as the station
 * database reads it. */
bool listed(const RAW_report &rep)
{
    if (ids.empty()) return true;
    std::vector<const char *> items;
    for (const std::string &s : ids) items.push_back(s.c_str());
    return CTY_report_cmp(static_cast<int>(items.size()), items.data(), rep.id, rep.lat, rep.lon) >= 0;
}

void read_ids()
{
    ids.clear();
    int argc = 0;
    char **argv = nullptr;
    RES_getvals("identifier", &argc, &argv);
    for (int i = 0; i < argc; i++) ids.emplace_back(argv[i]);
    free_parsed_array(argc, argv);
}

void copy_text(char *dst, size_t size, const char *src)
{
    std::snprintf(dst, size, "%s", src ? src : "");
}

/* An open point-data file with the selection of its file reference. */
struct RawFile {
    int fd = -1;
    int sel = 1;               /* 1 value by value, N + 10 column N, 0 by name */
    int num = 0;               /* the reader's call count: 0 starts from the top */
    std::string name;          /* field name when sel is 0 */
    std::string fmt;           /* the reference's format part */
    char ref[FILE_NAME_LEN] = "";
    RawFile() = default;
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;
    ~RawFile() { close(); }
    /* False when a written file could not be written whole: the closer
     * has named it with the reason and left no part of it. */
    bool close()
    {
        const int open_fd = fd;
        fd = -1;
        return open_fd < 0 || RAW_close(open_fd) == 0;
    }
};

/* Opens a file word, matched against the naming convention first; mode 0
 * reads (the header into *info when given), 1 writes. */
bool open_word(const char *word, int mode, RawFile *f, RAW_info *info = nullptr)
{
    char type[FILE_NAME_LEN], name[FILE_NAME_LEN] = "";
    if (std::strlen(word) >= sizeof type) {   /* cut, it would name another file */
        MESS_print(M_warn, "RAW_file_open: Unable to open file:%s\n", shown_word(word).c_str());
        return false;
    }
    copy_text(type, sizeof type, word);
    FILE_save_name_conv();
    FILE_set_name(type);
    if (const char *cur = RES_get("current")) FILE_set_current(cur, name);
    else FILE_set_file_word(word, name);   /* "exit" is a file's name here */
    FILE_restore_name_conv();
    if (!name[0]) copy_text(name, sizeof name, word);
    copy_text(f->ref, sizeof f->ref, name);
    MESS_print(M_debug, "ifile: %s\n", FILE_shown_name(f->ref).c_str());
    char *field = nullptr, *fmt = nullptr;
    f->fd = RAW_file_open(f->ref, &f->sel, &field, &fmt, mode);
    if (f->fd < 0) return false;
    if (field) f->name = field;
    if (fmt) f->fmt = fmt;
    if (mode == 0) RAW_numbers_only(f->fd);
    if (mode == 0 && info) {
        std::memset(info, 0, sizeof *info);
        RAW_getinfo(f->fd, info);
    }
    return true;
}

/* The next record of a file that passes the identifier list and has a
 * value (after the replacement); false at the end. */
bool next_value(RawFile &f, RAW_report *rep)
{
    for (;;) {
        /* the count goes up by one per call: a count of 0 would start the
         * file again at every record */
        const int r = f.sel == 0 ? RAW_read(f.fd, rep, f.name.c_str(), &f.num) : RAW_read(f.fd, rep, f.sel, &f.num);
        f.num++;
        if (r == -1) return false;
        if (f.sel == 1 && r == 0) continue;   /* the end of a line read value by value */
        if (!listed(*rep)) continue;
        if (!present(rep->value[0]) && miss_val != MISSING) rep->value[0] = miss_val;
        if (present(rep->value[0])) return true;
    }
}

/* The records of an output, gathered before it is opened: nothing is
 * written from an input that turns out damaged. */
struct OutValue {
    std::string id;
    float lat, lon, value;
    std::string format;
};

/* Whether reading f named a damaged line: what was computed from it is
 * not written (the line was named and the run ends with the
 * damaged-input status). */
bool damaged_input(const RawFile &f)
{
    if (!RAW_damaged(f.fd)) return false;
    MESS_print(M_warn, "RAW_math_command: %s is damaged: nothing written from it\n", FILE_shown_name(f.ref).c_str());
    return true;
}

/* Writes one value as a whole record: identifier, location, the value
 * ("-" when missing) and its own format. */
void write_value(int fd, const char *id, float lat, float lon, float value, const char *format)
{
    RAW_report rep;
    std::memset(&rep, 0, sizeof rep);
    copy_text(rep.id, sizeof rep.id, id);
    rep.lat = lat;
    rep.lon = lon;
    rep.elev = MISSING;
    rep.wmo = MISSING;
    rep.value[0] = present(value) ? value : MISSING;
    rep.value[1] = MISSING;
    rep.type = PLOT_value;
    copy_text(rep.format, sizeof rep.format, format);
    int num = 0;
    RAW_write(fd, &rep, 1, &num);
}

/* Fills the empty parts of the output header from a file's header. */
void fill_header(const RAW_info &in)
{
    if (!out_info.info[0]) copy_text(out_info.info, sizeof out_info.info, in.info);
    if (!out_info.datim[0]) copy_text(out_info.datim, sizeof out_info.datim, in.datim);
}

void clear_header()
{
    out_info.info[0] = '\0';
    out_info.datim[0] = '\0';
}

/* A result that is no number (a division or remainder by 0) or beyond
 * the float range is missing. */
float checked(float v) { return std::isfinite(v) ? v : MISSING; }

/* The combination of a file's value v with the table's o. */
float combine(const char *oper, float o, float v)
{
    if (!stricmp(oper, "sum") || !stricmp(oper, "add")) return checked(v + o);
    if (!stricmp(oper, "sub")) return checked(o - v);
    if (!stricmp(oper, "mul") || !stricmp(oper, "scale")) return checked(v * o);
    if (!stricmp(oper, "div")) return v == 0 ? MISSING : checked(o / v);
    if (!stricmp(oper, "max")) return std::max(v, o);
    if (!stricmp(oper, "min")) return std::min(v, o);
    return v;   /* "copy", "merge" and the others put the file's value in place */
}

/* The arithmetic of a value v with a constant c. */
float with_constant(const char *oper, float v, float c)
{
    if (!stricmp(oper, "sum") || !stricmp(oper, "add")) return checked(v + c);
    if (!stricmp(oper, "sub")) return checked(v - c);
    if (!stricmp(oper, "psub")) return checked(c - v);
    if (!stricmp(oper, "mul") || !stricmp(oper, "scale")) return checked(v * c);
    if (!stricmp(oper, "div")) return c == 0 ? MISSING : checked(v / c);
    if (!stricmp(oper, "pdiv")) return v == 0 ? MISSING : checked(c / v);
    if (!stricmp(oper, "mod")) return c == 0 ? MISSING : checked(std::fmod(v, c));
    if (!stricmp(oper, "pmod")) return v == 0 ? MISSING : checked(std::fmod(c, v));
    if (!stricmp(oper, "ge")) return v > c ? MISSING : v;
    if (!stricmp(oper, "le")) return v < c ? MISSING : v;
    return v;
}

/* A constant word "#c": true with its value. */
bool constant(const char *word, float *c)
{
    if (word[0] != '#') return false;
    char *end = nullptr;
    *c = std::strtof(word + 1, &end);
    return end != word + 1 && *end == '\0' && std::isfinite(*c);
}

int invalid()
{
    MESS_print(M_warn, "RAW_math_command: Invalid operation\n");
    return 0;
}

/* The index of the first word "=" after start, or num. */
int equals_at(int num, char **cmd, int start)
{
    for (int i = start; i < num; i++)
        if (!std::strcmp(cmd[i], "=")) return i;
    return num;
}

} // namespace

int RAW_set_miss_val(float v)
{
    miss_val = v;
    return 0;
}

int RAW_parameter()
{
    int argc = 0;
    char **argv = nullptr;
    RES_getvals("parameter", &argc, &argv);
    for (int i = 0; i < argc; i++) {
        const char *w = argv[i];
        if (!stricmp(w, "outmiss")) {
            outmiss = true;
        } else if (!stricmp(w, "noattr")) {
            noattr = true;
        } else if (!strnicmp(w, "miss", 4)) {
            char *end = nullptr;
            const float v = std::strlen(w) > 5 ? std::strtof(w + 5, &end) : 0;
            if (end && end != w + 5 && std::isfinite(v)) miss_val = v;
            else MESS_print(M_warn, "RAW_parameter: Invalid missing value: %s\n", shown_word(w).c_str());
        }
    }
    free_parsed_array(argc, argv);
    return 0;
}

int RAW_set_info(char **cmd, int num, int ind)
{
    if (ind >= 0 && ind < num && cmd[ind][0] && std::strcmp(cmd[ind], "-"))
        copy_text(out_info.info, sizeof out_info.info, cmd[ind]);
    if (ind + 1 >= 0 && ind + 1 < num && cmd[ind + 1][0] && std::strcmp(cmd[ind + 1], "-"))
        copy_text(out_info.datim, sizeof out_info.datim, cmd[ind + 1]);
    return 0;
}

int RAW_make_table(TAB_table *tbl, const char *file)
{
    TAB_init(tbl);
    if (TAB_create(tbl, TABLE_BUCKETS, sizeof(stat_data), 1) != 0) {
        MESS_print(M_warn, "RAW_make_table: Unable to create search table\n");
        return 0;
    }
    RawFile f;
    RAW_info info;
    if (!open_word(file, 0, &f, &info)) return 0;
    copy_text(out_info.info, sizeof out_info.info, info.info);
    copy_text(out_info.datim, sizeof out_info.datim, info.datim);
    RAW_report rep;
    while (next_value(f, &rep)) {
        if (TAB_search(tbl, 1, rep.id)) continue;   /* later records of a station count not */
        stat_data s{};
        copy_text(s.id, sizeof s.id, rep.id);
        s.lat = rep.lat;
        s.lon = rep.lon;
        s.value = rep.value[0];
        s.flag = 0;
        if (TAB_enter(tbl, reinterpret_cast<const char *>(&s), s.id) != 0) break;
        MESS_print(M_out3, "Entered: %s %f\n", shown_word(s.id, SHOWN_WHOLE).c_str(), static_cast<double>(s.value));
    }
    return damaged_input(f) ? 0 : 1;
}

int RAW_math_table(TAB_table *tbl, const char *oper, const char *file)
{
    RawFile f;
    RAW_info info;
    if (!open_word(file, 0, &f, &info)) return 0;
    const int mark = file_count + 1;
    RAW_report rep;
    while (next_value(f, &rep)) {
        stat_data *s = reinterpret_cast<stat_data *>(TAB_search(tbl, 1, rep.id));
        if (s && s->flag > file_count) continue;   /* only a station's first record counts */
        float o = s ? s->value : miss_val;
        float v = rep.value[0];
        if (o != MISSING) v = combine(oper, o, v);
        else if (s) v = MISSING;
        if (s) {
            s->value = v;
            s->flag = mark;
            MESS_print(M_out3, "Updated: %s %f\n", shown_word(s->id, SHOWN_WHOLE).c_str(), static_cast<double>(v));
        } else if (miss_val != MISSING) {
            stat_data n{};
            copy_text(n.id, sizeof n.id, rep.id);
            n.lat = rep.lat;
            n.lon = rep.lon;
            n.value = v;
            n.flag = mark;
            /* a full table stops the combination at this record */
            if (TAB_enter(tbl, reinterpret_cast<const char *>(&n), n.id) != 0) break;
            MESS_print(M_out3, "Added: %s %f\n", shown_word(n.id, SHOWN_WHOLE).c_str(), static_cast<double>(v));
        }
    }
    file_count++;
    return damaged_input(f) ? 0 : 1;
}

int RAW_save_table(TAB_table *tbl, const char *file, int flag)
{
    RawFile f;
    if (!open_word(file, 1, &f)) return 0;
    RAW_putinfo(f.fd, &out_info);
    TAB_first(tbl);
    for (char *p = TAB_next(tbl); p; p = TAB_next(tbl)) {
        const stat_data *s = reinterpret_cast<const stat_data *>(p);
        if (miss_val == MISSING && s->flag < flag) continue;
        if (!present(s->value)) continue;
        if (!outmiss && miss_val != MISSING && s->value == miss_val) continue;
        write_value(f.fd, s->id, s->lat, s->lon, s->value, "");
        MESS_print(M_out3, "Saved: %s %f\n", shown_word(s->id, SHOWN_WHOLE).c_str(), static_cast<double>(s->value));
    }
    return f.close() ? 1 : 0;
}

/* Opens ofile and writes the output header and the gathered values; 1
 * when the file was written whole. */
static int write_output(const char *ofile, const std::vector<OutValue> &values)
{
    RawFile out;
    if (!open_word(ofile, 1, &out)) return 0;
    RAW_putinfo(out.fd, &out_info);
    for (const OutValue &v : values) write_value(out.fd, v.id.c_str(), v.lat, v.lon, v.value, v.format.c_str());
    return out.close() ? 1 : 0;
}

int RAW_math(const char *oper, const char *ifile, const char *valstr, const char *ofile)
{
    float c = 0;
    if (!constant(valstr, &c)) return invalid();
    RawFile in;
    RAW_info info;
    if (!open_word(ifile, 0, &in, &info)) return 0;
    fill_header(info);
    std::vector<OutValue> values;
    RAW_report rep;
    while (next_value(in, &rep)) {
        const float v = with_constant(oper, rep.value[0], c);
        values.push_back({rep.id, rep.lat, rep.lon, v, rep.format});
        MESS_print(M_out3, "Saved: %s %f\n", shown_word(rep.id, SHOWN_WHOLE).c_str(), static_cast<double>(v));
    }
    if (damaged_input(in)) return 0;
    return write_output(ofile, values);
}

int RAW_extract(const char *ifile, const char *ofile)
{
    RawFile in;
    RAW_info info;
    if (!open_word(ifile, 0, &in, &info)) return 0;
    const char *field_info = nullptr;
    if (in.sel == 0) {
        if (noattr) RAW_set_field_fmt(in.fd, in.name.c_str(), "");
        field_info = RAW_get_field_info(in.fd, in.name.c_str());
    } else if (in.sel > 10) {
        if (noattr) RAW_set_field_fmt(in.fd, in.sel, "");
        field_info = RAW_get_field_info(in.fd, in.sel);
    }
    /* a chosen field names itself in the description (cut to the
     * header's length); else the input's fills an empty one */
    std::string desc = info.info;
    if (field_info && field_info[0]) desc += std::string("-") + field_info;
    else if (in.sel == 0) desc += "-" + in.name;
    if (desc != info.info || !out_info.info[0]) copy_text(out_info.info, sizeof out_info.info, desc.c_str());
    if (!out_info.datim[0]) copy_text(out_info.datim, sizeof out_info.datim, info.datim);
    std::vector<OutValue> values;
    RAW_report rep;
    while (next_value(in, &rep)) {
        if (noattr && in.sel != 1) rep.format[0] = '\0';
        values.push_back({rep.id, rep.lat, rep.lon, rep.value[0], rep.format});
        MESS_print(M_out3, "Saved: %s %f\n", shown_word(rep.id, SHOWN_WHOLE).c_str(),
                   static_cast<double>(rep.value[0]));
    }
    if (damaged_input(in)) return 0;
    return write_output(ofile, values);
}

int RAW_series(char **cmd, int num)
{
    int eq = 0;
    while (eq < num && cmd[eq][0] != '=') eq++;
    if (eq < 2 || eq + 1 == num) return invalid();   /* no input, or a final '=' naming no output */
    const char *ofile = eq < num ? cmd[eq + 1] : "-";
    std::vector<OutValue> values;
    for (int i = 1; i < eq; i++) {
        MESS_print(M_out3, "Opening file: %s\n", FILE_shown_name(cmd[i]).c_str());
        RawFile in;
        RAW_info info;
        if (!open_word(cmd[i], 0, &in, &info)) return 0;
        if (i == 1) {
            const char *field_info = in.sel == 0 ? RAW_get_field_info(in.fd, in.name.c_str())
                                                 : in.sel > 10 ? RAW_get_field_info(in.fd, in.sel) : nullptr;
            if (field_info && field_info[0]) copy_text(out_info.info, sizeof out_info.info, field_info);
            RAW_set_info(cmd, num, eq + 2);
            fill_header(info);
        }
        char label[RAW_ID_LEN + 1];
        if (!in.fmt.empty()) copy_text(label, 11, in.fmt.c_str());   /* at most 10 characters */
        else std::snprintf(label, sizeof label, "%d", i);
        RAW_report rep;
        while (next_value(in, &rep)) {
            values.push_back({label, rep.lat, rep.lon, rep.value[0], rep.format});
            MESS_print(M_out3, "Saved: %s %d %f\n", shown_word(rep.id, SHOWN_WHOLE).c_str(), i,
                       static_cast<double>(rep.value[0]));
        }
        if (damaged_input(in)) return 0;
    }
    return write_output(ofile, values);
}

int RAW_math_command(int num, char **cmd)
{
    if (num < 1 || !cmd) return invalid();
    for (int i = 0; i < num; i++) MESS_print(M_debug, "Cmd: %d %s\n", i, shown_word(cmd[i], SHOWN_WHOLE).c_str());
    RAW_parameter();
    read_ids();
    const char *word = cmd[0];
    if (!stricmp(word, "sum") || !stricmp(word, "max") || !stricmp(word, "min") || !stricmp(word, "copy") ||
        !stricmp(word, "merge")) {
        const int eq = equals_at(num, cmd, 1);
        if (eq < 2 || eq + 1 == num) return invalid();   /* no input, or a final '=' naming no output */
        TAB_table tbl;
        if (!RAW_make_table(&tbl, cmd[1])) {
            TAB_clear(&tbl);
            return 0;
        }
        int ok = 1;
        for (int i = 2; i < eq && ok; i++) ok = RAW_math_table(&tbl, word, cmd[i]);
        RAW_set_info(cmd, num, eq + 2);
        if (ok && eq + 1 < num) ok = RAW_save_table(&tbl, cmd[eq + 1], 0);
        TAB_clear(&tbl);
        return ok;
    }
    if (!stricmp(word, "ext")) {
        /* "ext" in "=" out: the output name is the fourth word */
        if (num < 4) return invalid();
        return RAW_extract(cmd[1], cmd[3]);
    }
    if (!stricmp(word, "series")) return RAW_series(cmd, num);

    static const char *const opers[] = {"add", "sub", "mul", "div", "mod", "ge", "le"};
    bool known = false;
    for (const char *o : opers) known = known || (num > 1 && !stricmp(cmd[1], o));
    if (num < 5 || !known) return invalid();
    std::string oper = cmd[1];
    if (cmd[0][0] == '#') {
        if (!stricmp(oper.c_str(), "sub")) oper = "psub";
        else if (!stricmp(oper.c_str(), "div")) oper = "pdiv";
        else if (!stricmp(oper.c_str(), "mod")) oper = "pmod";
        clear_header();
        RAW_set_info(cmd, num, 5);
        return RAW_math(oper.c_str(), cmd[2], cmd[0], cmd[4]);
    }
    if (cmd[2][0] == '#') {
        clear_header();
        RAW_set_info(cmd, num, 5);
        return RAW_math(oper.c_str(), cmd[0], cmd[2], cmd[4]);
    }
    TAB_table tbl;
    int ok = RAW_make_table(&tbl, cmd[0]);
    if (ok) ok = RAW_math_table(&tbl, oper.c_str(), cmd[2]);
    if (ok) {
        RAW_set_info(cmd, num, 5);
        ok = RAW_save_table(&tbl, cmd[4], 1);
    }
    TAB_clear(&tbl);
    return ok;
}
