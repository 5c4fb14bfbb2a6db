/* grd_read.cpp - grid file interface: the 15 grid-file slots with their
 * GRD_file records, type detection, the read protocol and dispatch to
 * the format readers and writers; the own text and binary grid files and
 * the GRID text code are read and written here.  State: the slot table,
 * one OpenFile record per open file (its GRD_file, where its scan stands,
 * its text and the damage named in it, its GRID-code messages), and the
 * value format of own text output. */
#include "core_int.h"
#include "nclib.h"
#include "zemgrd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace {

/* A word of a GRID-code file and the line it stands on. */
struct GridWord {
    std::string text;
    long line;
};

/* One GRID-code message of a file: where its "GRID" word begins, its
 * words after that word (up to the next message), how many code-22
 * messages in a row end with it (wind role), whether a line of it was
 * damaged (named when the file was read), and whether a fault of its
 * groups has been named. */
struct GridMsg {
    long off, line;
    std::vector<GridWord> words;
    int run = 0;
    bool damaged = false;
    bool named = false;
};

/* The GRID-code text of a slot, read once (each damaged line named once):
 * its messages in file order, and the text record that names faults. */
struct GridText {
    bool read = false;
    std::vector<GridMsg> msgs;
    TextSource src;
};

/* What a slot keeps of its open file: the GRD_file record (the GRIB and
 * netCDF readers reach it through GRD_get_gfile) and this module's state
 * of the file, so that files read in turn never disturb each other.
 * Made by GRD_open, dropped by GRD_close. */
struct OpenFile {
    GRD_file gf;
    /* the stream cannot be positioned (a standard stream, a pipe): its
     * grids are read once, in order */
    bool seq = false;
    /* opened for writing: the output is judged whole or not when the slot
     * closes; a netCDF output is written under the name temp until then */
    bool out = false;
    std::string temp;
    /* the writer gave up: closing discards what was written */
    bool discard = false;
    /* the name the slot was opened with as messages show it */
    std::string name;
    /* Own files: the text read (name, reader, line number), and the lines
     * before the current record (cur_pos) and the next (new_pos). */
    TextSource src;
    long cur_line = 0, new_line = 0;
    /* the first date line as the header read took it: a stream read once
     * reads its first record from it */
    std::string head_date;
    /* what is wrong with the record being read: the first fault found,
     * empty for none, NAMED when its text has named the damage itself */
    std::string record_fault;
    /* where the records begin that were named damaged: each is named
     * once */
    std::vector<long> named_records;
    /* a date label cut by an earlier writer has been named */
    bool cut_named = false;
    /* GRID code: the text of the file, read once */
    GridText grid_text;
};

/* The open files by slot number; null is a free slot. */
std::array<std::unique_ptr<OpenFile>, GRD_MAX_FILES> files;
/* Why the last GRD_open failed, for the caller's message. */
std::string open_error;
/* record_fault of a record whose damage its text has named already. */
constexpr const char *NAMED = "\x01";

/* 0 makes GRD_hdr_open refuse index files (GRD_use_hdr_file). */
int use_hdrfile = 1;
/* printf format of one value for own text output; empty is "%14.8e"
 * (GRD_set_format).  14 characters and the terminator. */
char format[15] = "";
/* Consecutive code-22 GRID messages up to the last one read: 1 read as
 * u, 2 as v (set by the GRID reader from its message table; cleared by
 * GRD_clear_wind_dec). */
int wind_dec = 0;

constexpr int SIZE_LIMIT = INT_MAX / static_cast<int>(sizeof(float));
/* The longest own-file line: a record's description and projection lines
 * fit many times over; a line of values may hold a whole row. */
constexpr size_t LINE_LIMIT = 4096;
constexpr size_t VALUE_LINE_LIMIT = 1 << 20;
/* A GRID-code line holds a row of at most 21 groups, a message some 330
 * words: lines and messages far longer are no GRID code. */
constexpr size_t GRID_LINE_LIMIT = 4096;
constexpr size_t GRID_MSG_WORDS = 4096;

/* ---- slots and streams ---- */

/* The open file of a slot; null for a free slot or a number outside
 * 0-14. */
OpenFile *open_file(int grd_fd)
{
    if (grd_fd < 0 || grd_fd >= GRD_MAX_FILES) return nullptr;
    return files[grd_fd].get();
}

GRD_file *slot(int grd_fd)
{
    OpenFile *of = open_file(grd_fd);
    return of ? &of->gf : nullptr;
}

bool is_stream_type(int type)
{
    return (type >= GFILE_oldtext && type <= GFILE_text4) || type == GFILE_grib ||
           type == GFILE_gridcode;
}

bool is_own_type(int type)
{
    return type >= GFILE_oldtext && type <= GFILE_text4;
}

void init_file(GRD_file *gf)
{
    std::memset(gf, 0, sizeof(*gf));
    gf->file = nullptr;
    gf->hfile = nullptr;
    gf->fd = -1;
    gf->cur_var = -1;
    gf->new_pos = -1;
    gf->grib.msg_start = -1;
    gf->grib.idx_off = -1;
    DATE_init(&gf->date);
    gf->x_dim = gf->y_dim = gf->z_dim = gf->t_dim = -1;
    for (int &id : gf->values_id) id = -1;
    int *ids[] = {&gf->x_coord_id, &gf->y_coord_id, &gf->proj_id,  &gf->lat1_id,  &gf->lat2_id,
                  &gf->lon1_id,    &gf->lon2_id,    &gf->datim_id, &gf->info_id,  &gf->source_id,
                  &gf->version_id, &gf->model_id,   &gf->type_id,  &gf->ltype_id, &gf->level_id,
                  &gf->time_id,    &gf->var_id,     &gf->dx_id,    &gf->dy_id,    &gf->nx_id,
                  &gf->ny_id};
    for (int *id : ids) *id = -1;
}

/* Bounded copy that always terminates (size is the buffer's size). */
void copy_text(char *dst, size_t size, const char *src)
{
    if (size == 0) return;
    /* cutting is intended: a plain bounded copy, which the optimiser does
     * not report as a truncated format */
    strntcpy(dst, src ? src : "", static_cast<int>(size - 1));
}

/* Notes that the text of the record being read in of has named its
 * damage itself. */
void mark_named(OpenFile &of)
{
    /* one character, not an assignment: GCC's -Wrestrict trips on that */
    if (of.record_fault.empty()) of.record_fault.push_back(NAMED[0]);
}

/* The next line of the record being read in of into line (its newline
 * consumed, a CR before it dropped); false at the end of the file, or
 * for a damaged line (a NUL byte, one past the limit, a last line
 * without its newline), which its text has named: the record is then
 * damaged. */
bool read_line(OpenFile &of, std::string &line, size_t longest = LINE_LIMIT)
{
    const int got = text_line(of.src, longest);
    line = of.src.line;
    if (got < 0) mark_named(of);
    return got > 0;
}

/* The fields of a line of the record being read in of, least to most of
 * them (an empty line is damaged as a short one is): false when it holds
 * another count, named by the record's text. */
bool record_fields(OpenFile &of, std::string_view line, size_t least, size_t most, std::vector<std::string_view> *w)
{
    if (text_fields(of.src, line, least, most, w) && !w->empty()) return true;
    if (w->empty() && of.record_fault.empty()) text_damaged(of.src, "Line of 0 fields, not " + std::to_string(least));
    mark_named(of);
    return false;
}

bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

/* A grid size usable for an allocation: both at least 1, product within
 * what one int index reaches. */
bool size_ok(long long nx, long long ny)
{
    return nx >= 1 && ny >= 1 && nx * ny <= SIZE_LIMIT;
}

/* False when f is a regular file with fewer than need octets left: the
 * sizes of a damaged record must not size an allocation the file cannot
 * fill.  Streams of unknown length pass. */
bool room_for(FILE *f, long long need)
{
    long len = GRD_stream_length(f, 0);
    if (len < 0) return true;
    const long here = std::ftell(f);
    if (here < 0) return true;
    /* a file that grows while it is read is looked at again */
    if (len - here < need) len = GRD_stream_length(f, need > LONG_MAX - here ? LONG_MAX : here + (long)need);
    return len < 0 || len - here >= need;
}

/* Releases the record's values and allocates nx * ny new ones. */
bool alloc_values(GRD_report *grd)
{
    std::free(grd->grid);
    grd->grid = nullptr;
    return GRD_alloc(grd) == 1;
}

void drop_values(GRD_report *grd)
{
    std::free(grd->grid);
    grd->grid = nullptr;
}

/* Notes what is wrong with the own record being read in of: its reader
 * names the record with it (the first fault of a record is the one
 * named). */
__attribute__((format(printf, 2, 3))) void bad_record(OpenFile &of, const char *format, ...)
{
    if (!of.record_fault.empty()) return;
    char text[FILE_NAME_LEN + 100];
    va_list args;
    va_start(args, format);
    vformat_text(text, sizeof text, format, args);
    va_end(args);
    of.record_fault = text;
}

/* Big-endian 4-octet float into host order. */
float be_float(const unsigned char *b)
{
    uint32_t u = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    float v = std::bit_cast<float>(u);
    return std::isfinite(v) ? v : static_cast<float>(MISSING);
}

void put_be_float(float v, unsigned char *b)
{
    uint32_t u = std::bit_cast<uint32_t>(v);
    b[0] = static_cast<unsigned char>(u >> 24);
    b[1] = static_cast<unsigned char>(u >> 16);
    b[2] = static_cast<unsigned char>(u >> 8);
    b[3] = static_cast<unsigned char>(u);
}

/* ---- own grid files: reading ---- */

/* Projection tokens of own records: first two letters and code. */
struct ProjToken {
    const char *word;
    int proj;
};
const ProjToken proj_tokens[] = {
    {"LL", PROJ_latlon},
    {"PS", PROJ_pstereo},
    {"LC", PROJ_lamb},
    {"ME", PROJ_merc},
};

/* Numbers after the ':' of a projection token, up to an empty last one
 * ("LC:" gives none); false when one is not wholly a number or an empty
 * one has more after it ("LC:25::-95:..."): a garbled parameter would
 * give another projection. */
bool token_params(const char *token, std::vector<float> &vals)
{
    const char *p = std::strchr(token, ':');
    while (p) {
        const char *q = std::strchr(p + 1, ':');
        std::string part = q ? std::string(p + 1, q) : std::string(p + 1);
        float v;
        if (part.empty()) return !q || q[1] == '\0';
        if (!token_float(part, &v)) return false;
        vals.push_back(v);
        p = q;
    }
    return true;
}

/* Decodes a projection line (its token first) into dom.  0, or -1 with
 * the fault noted when the line is not a usable projection: a field too
 * few or too many (a number cut off or split by a blank), or one that is
 * not wholly a number. */
int decode_projection(OpenFile &of, const std::string &text, int version, Domain *dom)
{
    const std::string token(text.substr(0, text.find_first_of(" \t\r\v\f")));
    const ProjToken *pt = nullptr;
    for (const ProjToken &t : proj_tokens)
        if (token.compare(0, 2, t.word) == 0) pt = &t;
    /* the token and clat clon dx dy nx ny, or the bare clat clon dx nx ny */
    const size_t fields = pt ? 7 : 5;
    std::vector<std::string_view> w;
    if (!record_fields(of, text, fields, fields, &w)) return -1;

    float clat, clon, dx, dy;
    int nx, ny;
    if (pt) {
        std::vector<float> par;
        if (!token_float(w[1], &clat) || !token_float(w[2], &clon) || !token_float(w[3], &dx) ||
            !token_float(w[4], &dy) || !token_int(w[5], &nx) || !token_int(w[6], &ny) ||
            !token_params(token.c_str(), par)) {
            bad_record(of, "Bad projection line: %s", shown_word(text).c_str());
            return -1;
        }
        dom->proj = pt->proj;
        if (pt->proj == PROJ_lamb) {
            if (par.size() >= 5) {
                dom->plat = par[0];
                dom->plon = par[1];
                for (int k = 0; k < 3; k++) dom->param[k] = par[2 + k];
            } else if (par.size() >= 1) {
                dom->plon = par[0];
            }
        } else if (pt->proj != PROJ_merc && !par.empty()) {
            dom->plon = par[0];
        }
    } else {
        if (!token_float(w[0], &clat) || !token_float(w[1], &clon) || !token_float(w[2], &dx) ||
            !token_int(w[3], &nx) || !token_int(w[4], &ny)) {
            bad_record(of, "Bad projection line: %s", shown_word(text).c_str());
            return -1;
        }
        dom->proj = PROJ_pstereo;
        dy = dx;
    }
    /* sizes from the file reach the allocation and the value skip */
    if (!size_ok(nx, ny)) {
        bad_record(of, "Bad grid size %d by %d", nx, ny);
        return -1;
    }
    if (clat == MISSING || clon == MISSING || dx == MISSING || dy == MISSING) {
        bad_record(of, "Bad projection line: %s", shown_word(text).c_str());
        return -1;
    }
    if (version == 1) clon = -clon;   /* version 1 keeps west longitudes positive */
    dom->clat = clat;
    dom->clon = clon;
    dom->dx = dx;
    dom->dy = dy;
    dom->nx = nx;
    dom->ny = ny;
    if (pt && (pt->proj == PROJ_latlon || pt->proj == PROJ_pstereo) && dom->plon == MISSING)
        dom->plon = clon;
    return 0;
}

/* A value word as a number; false (the fault noted) when it is none. */
bool value_word(OpenFile &of, std::string_view word, const char *name, float *v)
{
    if (token_float(word, v)) return true;
    bad_record(of, "Bad value in %s: %s", name, shown_word(word).c_str());
    return false;
}

/* Reads n values of an external value file into vals: words laid out in
 * any way, the file going on after them.  -1 when they end early or a
 * word is not a number: named with the external file and its line. */
int read_text_values(OpenFile &of, FILE *f, float *vals, long n, const char *name)
{
    TextSource t;
    text_open(t, f, name, "GRD_read", VALUE_LINE_LIMIT);
    for (long i = 0; i < n; i++) {
        std::string_view word;
        const int got = text_word(t, &word);
        if (got == 0) {
            bad_record(of, "%s ends after %ld of %ld values", name, i, n);
            return -1;
        }
        if (got < 0) {
            mark_named(of);
            return -1;
        }
        if (!text_float(t, word, &vals[i])) {
            mark_named(of);
            return -1;
        }
    }
    return 0;
}

/* Reads the n text values of a record into vals (null: skip them).  -1
 * with the fault noted when they end early, a word is not a number, or a
 * line holds another count than the first (the last may hold what is
 * left): a value split by a blank ("10363" damaged to "103 3") or lost
 * would shift every value after it.  Blank lines are passed over. */
int read_record_values(OpenFile &of, float *vals, long n, const char *name)
{
    std::string line;
    long got = 0, per_line = 0;   /* values read; on the first line */
    while (got < n) {
        if (!read_line(of, line, VALUE_LINE_LIMIT)) {
            bad_record(of, "%s ends after %ld of %ld values", name, got, n);
            return -1;
        }
        const long left = n - got;
        const long want = std::min(per_line, left);
        std::vector<std::string_view> words;
        if (!text_fields(of.src, line, per_line ? want : 1, per_line ? want : left, &words)) {
            mark_named(of);
            return -1;
        }
        if (words.empty()) continue;
        if (per_line == 0) per_line = static_cast<long>(words.size());
        for (std::string_view word : words) {
            float v;
            if (!value_word(of, word, name, &v)) return -1;
            if (vals) vals[got] = v;
            got++;
        }
    }
    return 0;
}

/* n big-endian (or host-order, when native) 4-octet floats of buf into
 * vals. */
void binary_values(const std::vector<unsigned char> &buf, float *vals, long n, bool native)
{
    for (long i = 0; i < n; i++) {
        const unsigned char *b = buf.data() + i * 4;
        if (native) {
            float v;
            std::memcpy(&v, b, 4);
            vals[i] = std::isfinite(v) ? v : static_cast<float>(MISSING);
        } else {
            vals[i] = be_float(b);
        }
    }
}

/* Version 4 values: the external-data line names a plain file (never a
 * command or standard stream), the offset, and the column and row order. */
int read_external_values(OpenFile &of, GRD_report *grd)
{
    std::string line;
    if (!read_line(of, line)) {
        bad_record(of, "Missing external value line");
        return -1;
    }
    std::vector<std::string_view> w;
    if (!record_fields(of, line, 5, 5, &w)) return -1;
    long offset = 0;
    int cols = 0, rows = 0;
    const auto whole_offset = [&offset](std::string_view t) {
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), offset);
        return ec == std::errc() && p == t.data() + t.size();
    };
    if (!whole_offset(w[2]) || offset < 0 || !token_int(w[3], &cols) || !token_int(w[4], &rows)) {
        bad_record(of, "Bad external value line: %s", shown_word(line).c_str());
        return -1;
    }
    const std::string name(w[1]);
    /* a plain file only: no command, standard stream or device */
    struct stat st;
    FilePtr ext;
    if (stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ext.reset(std::fopen(name.c_str(), "rb"));
    /* the name as messages show it: it comes from the file */
    const std::string shown = FILE_shown_name(name.c_str());
    if (!ext) {
        bad_record(of, "Unable to open grid file: %s", shown.c_str());
        return -1;
    }
    if (std::fseek(ext.get(), offset, SEEK_SET) != 0) {
        bad_record(of, "Bad offset %ld in %s", offset, shown.c_str());
        return -1;
    }
    const int nx = grd->domain.nx, ny = grd->domain.ny;
    const long n = static_cast<long>(nx) * ny;
    const bool text = w[0][0] == 'A';
    if (!room_for(ext.get(), text ? 2 * n - 1 : 4 * n)) {
        bad_record(of, "%s ends before its %ld values", shown.c_str(), n);
        return -1;
    }
    std::vector<float> vals(static_cast<size_t>(n));
    if (text) {
        if (read_text_values(of, ext.get(), vals.data(), n, shown.c_str()) < 0) return -1;
    } else {
        std::vector<unsigned char> buf(static_cast<size_t>(n) * 4);
        if (std::fread(buf.data(), 4, static_cast<size_t>(n), ext.get()) != static_cast<size_t>(n)) {
            bad_record(of, "%s ends before its %ld values", shown.c_str(), n);
            return -1;
        }
        binary_values(buf, vals.data(), n, true);
    }
    for (int i = 0; i < ny; i++) {
        int row = rows == 1 ? i : ny - 1 - i;
        for (int j = 0; j < nx; j++) {
            int col = cols == 1 ? j : nx - 1 - j;
            grd->grid[static_cast<long>(row) * nx + col] = vals[static_cast<long>(i) * nx + j];
        }
    }
    return 0;
}

/* Splits a version line: "<int>-<description>", else version 0 and the
 * whole line is the description. */
void split_version(const std::string &line, int *version, char *info, size_t size)
{
    const char *s = line.c_str();
    const char *p = s;
    if (*p == '-' || *p == '+') p++;
    int v = 0;
    auto [q, ec] = std::from_chars(s + (*s == '+'), s + line.size(), v);
    if (p != s + line.size() && std::isdigit(static_cast<unsigned char>(*p)) && ec == std::errc() &&
        *q == '-') {
        *version = v;
        copy_text(info, size, q + 1);
    } else {
        *version = 0;
        copy_text(info, size, s);
    }
}

/* Reads the descriptor line: eight codes, then optionally ':' and the
 * units, one word.  A line with fewer or more words was cut or had a
 * code split, and would file the grid as another field. */
int read_descriptor(OpenFile &of, GRD_report *grd)
{
    std::string line;
    if (!read_line(of, line)) {
        bad_record(of, "Missing descriptor line");
        return -1;
    }
    const size_t colon = line.find(':');
    const std::string_view codes = std::string_view(line).substr(0, colon);
    std::vector<std::string_view> w;
    if (!record_fields(of, codes, 8, 8, &w)) return -1;
    std::string units;
    if (colon != std::string::npos) {
        const std::vector<std::string_view> u = text_fields(std::string_view(line).substr(colon + 1), SIZE_MAX, nullptr);
        if (u.size() > 1) {
            bad_record(of, "Units of more than one word in the descriptor line: %s", shown_word(line).c_str());
            return -1;
        }
        if (!u.empty()) units = u[0];
    }
    int *fields[] = {&grd->source, &grd->version, &grd->model, &grd->type,
                     &grd->ltype,  &grd->level,   &grd->time,  &grd->var};
    for (size_t k = 0; k < 8; k++) {
        int v;
        /* a code that is not wholly a number is a garbled record, whose
         * grid would be found as another field */
        if (!token_int(w[k], &v)) {
            bad_record(of, "Bad code in the descriptor line: %s", shown_word(w[k]).c_str());
            return -1;
        }
        *fields[k] = v;
    }
    if (colon != std::string::npos) copy_text(grd->units, sizeof(grd->units), units.c_str());
    return 0;
}

/* Reads big-endian values of version 3 (null vals: passes over them)
 * and the newline after them, through the record's text, whose lines
 * they count in; -1 with the fault noted. */
int read_record_binary(OpenFile &of, float *vals, long n, const char *name)
{
    const size_t octets = static_cast<size_t>(n) * 4;
    std::vector<unsigned char> buf(vals ? octets : 0);
    if (text_bytes(of.src, vals ? buf.data() : nullptr, octets) != octets) {
        if (vals) bad_record(of, "%s ends before its %ld values", name, n);
        else bad_record(of, "Record ends before its values");
        return -1;
    }
    if (vals) binary_values(buf, vals, n, false);
    char end = 0;
    if (text_bytes(of.src, &end, 1) != 1 || end != '\n') {
        bad_record(of, "No newline after the binary values");
        return -1;
    }
    return 0;
}

/* Warns with what a date label of of lost: a label longer than the date
 * line that an earlier release cut at the line's width.  The record is
 * read with what the label still holds.  Once a file: such a release cut
 * every long label of a file alike, and a warning a record would bury
 * the output. */
void name_cut_label(OpenFile &of, const std::string &what)
{
    if (of.cut_named) return;
    of.cut_named = true;
    MESS_print(M_warn, "%s: %s: line %ld: %s\n", of.src.func.c_str(), of.src.name.c_str(), of.src.line_no,
               what.c_str());
}

/* Reads the record of an own file that starts at the stream position.
 * Sets the slot's cur_pos before it and new_pos after it (positionable
 * streams), with the lines before them. */
int own_record(OpenFile &of, GRD_report *grd, int rep_type, bool first_on_seq)
{
    GRD_file *gf = &of.gf;
    FILE *f = gf->file;
    const bool seq = of.seq;
    if (!seq) gf->cur_pos = std::ftell(f);

    std::string line;
    if (seq && first_on_seq) {
        line = of.head_date;   /* the header read has taken the first date line */
    } else {
        if (!read_line(of, line)) return -1;
        if (line.compare(0, 7, "ZEMGRID") == 0 && !read_line(of, line)) return -1;
    }
    /* a date damaged inside ("12Z 1O JAN 11") or going on past the line
     * would be shown as the grid's date; a label cut at the line's width
     * by an earlier writer is read for what it still holds */
    const std::string date_damage = DATE_line_damage(line, sizeof grd->datim - 1);
    const std::string cut = date_damage.empty() ? "" : DATE_label_cut(line, sizeof grd->datim - 1);
    if (!cut.empty()) {
        name_cut_label(of, cut);
    } else if (!date_damage.empty()) {
        bad_record(of, "%s", date_damage.c_str());
        return -1;
    }
    char datim[sizeof grd->datim];
    copy_text(datim, sizeof(datim), line.c_str());

    if (!read_line(of, line)) {
        /* a blank last line ends a file; a date line alone is a cut record */
        if (datim[std::strspn(datim, " \t")] != '\0') bad_record(of, "Record ends after its date line");
        return -1;
    }
    int version;
    char info[70];
    split_version(line, &version, info, sizeof(info));
    if (gf->type == GFILE_text4) version = gf->itype;

    /* reset as for a record without a descriptor */
    drop_values(grd);
    copy_text(grd->datim, sizeof(grd->datim), datim);
    copy_text(grd->info, sizeof(grd->info), info);
    grd->source = 1;
    grd->model = 1;
    grd->version = version;
    grd->type = grd->ltype = grd->level = grd->time = grd->var = 0;
    DOM_init(&grd->domain);
    if (version >= 2 && version <= 4 && read_descriptor(of, grd) < 0) return -1;

    /* the projection line, or the domain string (blank lines before it
     * passed over); a units word may stand before the projection, on its
     * own line or on the same one */
    const auto next_filled = [&of, &line]() {
        while (read_line(of, line))
            if (line.find_first_not_of(" \t") != std::string::npos) return true;
        return false;
    };
    if (!next_filled()) {
        bad_record(of, "Record ends before its projection");
        return -1;
    }
    if (gf->type == GFILE_text4) {
        /* the domain string alone on its line: one split would be read as
         * another domain ("...,0.9,0.9" cut to "...,0") */
        std::vector<std::string_view> w;
        if (!record_fields(of, line, 1, 1, &w)) return -1;
        const std::string dom(w[0]);
        if (DOM_decode(dom.c_str(), &grd->domain) != 1 || !size_ok(grd->domain.nx, grd->domain.ny)) {
            bad_record(of, "Bad domain string: %s", shown_word(dom).c_str());
            DOM_init(&grd->domain);
            return -1;
        }
    } else {
        std::string_view rest;
        const std::vector<std::string_view> first = text_fields(line, 1, &rest);
        if (!first.empty() && first[0][0] == ':') {
            copy_text(grd->units, sizeof(grd->units), std::string(first[0].substr(1)).c_str());
            if (rest.empty()) {
                if (!next_filled()) {
                    bad_record(of, "Record ends before its projection");
                    return -1;
                }
            } else {
                line = std::string(rest);
            }
        }
        if (decode_projection(of, line, version, &grd->domain) < 0) return -1;
    }

    const long n = static_cast<long>(grd->domain.nx) * grd->domain.ny;
    const bool external = version == 4 && gf->type != GFILE_text4;
    const auto done = [&]() {
        if (!seq) {
            gf->new_pos = std::ftell(f);
            of.new_line = of.src.line_no;
        }
        return 0;
    };
    if (rep_type != 0) {
        int res = 0;
        if (external) {
            res = read_line(of, line) ? 0 : -1;
        } else if (version == 3) {
            res = seq || room_for(f, n * 4 + 1) ? read_record_binary(of, nullptr, n, "grid record") : -1;
        } else {
            res = read_record_values(of, nullptr, n, "grid record");
        }
        if (res < 0) {
            bad_record(of, "Record ends before its values");
            return -1;
        }
        return done();
    }

    /* text values take at least two octets each, binary ones four */
    if (!external && !room_for(f, version == 3 ? 4 * n : 2 * n - 1)) {
        bad_record(of, "Record ends before its %ld values", n);
        return -1;
    }
    if (!alloc_values(grd)) return -1;
    int res;
    if (external) res = read_external_values(of, grd);
    else if (version == 3) res = read_record_binary(of, grd->grid, n, "grid record");
    else res = read_record_values(of, grd->grid, n, "grid record");
    if (res < 0) {
        drop_values(grd);
        return -1;
    }
    return done();
}

/* Names a damaged record of an own file, with the file and the line where
 * the fault was seen, once per record of an open file (its text has named
 * a damaged line itself), and lets the run end with the damaged-input
 * status.  Nothing after it can be read: where the next record begins is
 * not known. */
void name_record(OpenFile &of)
{
    if (!of.seq) of.named_records.push_back(of.gf.cur_pos);
    if (of.record_fault != NAMED) text_damaged(of.src, of.record_fault);
}

/* own_record for a record, which is named when it is damaged; a record
 * named already is not read again. */
int checked_record(OpenFile &of, GRD_report *grd, int rep_type, bool first_on_seq)
{
    const std::vector<long> &named = of.named_records;
    if (!of.seq && std::find(named.begin(), named.end(), std::ftell(of.gf.file)) != named.end()) return -1;
    of.record_fault.clear();
    if (own_record(of, grd, rep_type, first_on_seq) == 0) return 0;
    if (!of.record_fault.empty()) name_record(of);
    return -1;
}

/* GRD_read for own files: positions the stream on record *grdnum and
 * reads it.  Records are counted from the start, so a lower number
 * restarts and a higher one steps over the records between. */
int own_read(int grd_fd, OpenFile &of, GRD_report *grd, int rep_type, int *grdnum)
{
    GRD_file *gf = &of.gf;
    int n = *grdnum < 0 ? gf->num : *grdnum;
    if (of.seq) {
        /* a stream read once: each call takes the next record */
        bool first = gf->num == 0 && gf->new_pos == -1;
        if (checked_record(of, grd, rep_type, first) < 0) return -1;
        if (!first) gf->num++;
        gf->new_pos = 0;   /* marks the first record as taken */
        *grdnum = gf->num;
        return 0;
    }
    FILE *f = gf->file;
    if (n < gf->num) {
        GRD_rewind(grd_fd);
        gf->new_pos = -1;
        gf->cur_pos = std::ftell(f);
        of.cur_line = gf->type == GFILE_oldtext ? 0 : 1;
    }
    while (gf->num < n) {
        if (gf->new_pos <= 0) {
            /* the end of the current record is not known yet: pass it */
            GRD_report skip = *grd;
            skip.grid = nullptr;
            if (text_seek(of.src, gf->cur_pos, of.cur_line) != 0 || checked_record(of, &skip, 1, false) < 0)
                return -1;
        }
        gf->cur_pos = gf->new_pos;
        of.cur_line = of.new_line;
        gf->new_pos = -1;
        gf->num++;
    }
    if (text_seek(of.src, gf->cur_pos, of.cur_line) != 0) return -1;
    if (checked_record(of, grd, rep_type, false) < 0) return -1;
    *grdnum = gf->num;
    return 0;
}

int own_getinfo(OpenFile &of, GRD_info *info)
{
    GRD_file *gf = &of.gf;
    of.record_fault.clear();
    std::string line;
    if (gf->type == GFILE_text || gf->type == GFILE_binary) {
        if (!read_line(of, line)) return -1;
    } else if (gf->type == GFILE_text4) {
        if (!read_line(of, line)) return -1;
        gf->itype = line.size() > 8 && line[8] == 'B' ? GFILE_binary : 0;
    }
    if (!read_line(of, line)) return -1;
    of.head_date = line;
    copy_text(info->datim, sizeof(info->datim), line.c_str());
    copy_text(gf->datim, sizeof(gf->datim), line.c_str());
    DATE_decode_label(gf->datim, &info->date);
    gf->date = info->date;
    info->grid_type = 0;
    gf->num = 0;
    gf->cur_pos = 0;
    gf->new_pos = -1;
    of.cur_line = 0;
    return 0;
}

/* ---- own grid files: writing ---- */

/* The projection token of a domain, or false for a projection that has
 * none (its bare numbers would read back as another projection). */
bool projection_token(const Domain *d, char *tok, size_t size)
{
    switch (d->proj) {
    case PROJ_latlon: copy_text(tok, size, "LL"); return true;
    case PROJ_merc: copy_text(tok, size, "ME"); return true;
    case PROJ_pstereo:
        if (d->plon != MISSING && d->plon != d->clon) std::snprintf(tok, size, "PS:%f", d->plon);
        else copy_text(tok, size, "PS");
        return true;
    case PROJ_lamb:
        if (d->param[0] != MISSING)
            std::snprintf(tok, size, "LC:%f:%f:%f:%f:%f", d->plat, d->plon, d->param[0], d->param[1],
                          d->param[2]);
        else if (d->plon != MISSING) std::snprintf(tok, size, "LC:%f", d->plon);
        else copy_text(tok, size, "LC");
        return true;
    default: return false;
    }
}

/* A text member of a record as a record line holds it: at most size
 * characters, each newline or carriage return replaced by fill. */
std::string record_text(const char *text, size_t size, char fill)
{
    std::string s(text, strnlen(text, size));
    for (char &c : s)
        if (c == '\n' || c == '\r') c = fill;
    return s;
}

int own_write(GRD_file *gf, GRD_report *grd)
{
    const Domain &d = grd->domain;
    char tok[256];
    if (!projection_token(&d, tok, sizeof(tok))) {
        MESS_print(M_warn, "GRD_write: Projection %d cannot be written to a grid file\n", d.proj);
        return -1;
    }
    if (!size_ok(d.nx, d.ny)) {
        MESS_print(M_warn, "GRD_write: Bad grid size %d by %d\n", d.nx, d.ny);
        return -1;
    }
    /* the texts end at their buffers even without a NUL, and a newline in
     * one would split the record's lines */
    const std::string datim = record_text(grd->datim, sizeof grd->datim, ' ');
    /* a date line the reader refuses would make a file that does not read
     * back (a label cut by an earlier writer reads, with a warning) */
    const std::string damage = DATE_line_damage(datim, sizeof grd->datim - 1);
    if (!damage.empty() && DATE_label_cut(datim, sizeof grd->datim - 1).empty()) {
        MESS_print(M_warn, "GRD_write: %s\n", damage.c_str());
        return -1;
    }
    FILE *f = gf->file;
    for (size_t i = 0; i < sizeof grd->units && grd->units[i]; i++)
        if (grd->units[i] == ' ') grd->units[i] = '_';
    const std::string info = record_text(grd->info, sizeof grd->info, ' ');
    std::string units = record_text(grd->units, sizeof grd->units, '_');
    for (char &c : units)
        if (is_space(c)) c = '_';   /* the reader ends the units at white space */
    std::fprintf(f, "%s\n%s-%s\n", datim.c_str(), gf->type == GFILE_binary ? "3" : "2", info.c_str());
    std::fprintf(f, "%d %d %d %d %d %d %d %d", grd->source, grd->version, grd->model, grd->type,
                 grd->ltype, grd->level, grd->time, grd->var);
    if (!units.empty()) std::fprintf(f, ":%s", units.c_str());
    std::fprintf(f, "\n%s %f %f %f %f %d %d\n", tok, d.clat, d.clon, d.dx, d.dy, d.nx, d.ny);
    const long n = static_cast<long>(d.nx) * d.ny;
    if (gf->type == GFILE_binary) {
        std::vector<unsigned char> buf(static_cast<size_t>(n) * 4);
        for (long i = 0; i < n; i++) put_be_float(grd->grid[i], buf.data() + i * 4);
        std::fwrite(buf.data(), 4, static_cast<size_t>(n), f);
        std::fputc('\n', f);
    } else {
        const char *fmt = format[0] ? format : "%14.8e";
        for (long i = 0; i < n; i++) {
            /* NaN or infinity is no number the text reads back: missing */
            const float v = std::isfinite(grd->grid[i]) ? grd->grid[i] : static_cast<float>(MISSING);
            std::fprintf(f, fmt, v);
            std::fputc('\n', f);
        }
    }
    if (std::ferror(f)) {
        MESS_print(M_warn, "GRD_write: Write error\n");
        return -1;
    }
    return 0;
}

/* ---- GRID text code ---- */

/* A whole group of n digits (a GRID code group has five): a group with
 * a character more or less ("07003x", "0700", "07003..1") is damage. */
bool group_of(const std::string &w, size_t n)
{
    return w.size() == n && std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/* n digits of w from character position from (0-based); false when the
 * word is too short or they are not digits. */
bool digits(const std::string &w, size_t from, size_t n, int *val)
{
    if (w.size() < from + n) return false;
    int v = 0;
    for (size_t k = from; k < from + n; k++) {
        if (!std::isdigit(static_cast<unsigned char>(w[k]))) return false;
        v = v * 10 + (w[k] - '0');
    }
    *val = v;
    return true;
}

/* Centres of the twelve 5-degree tiles, by tile number 1-12. */
struct Tile {
    float clat, clon;
};
const Tile tiles[12] = {
    {55, -45},  {55, -135},  {55, 135},  {55, 45},
    {0, -45},   {0, -135},   {0, 135},   {0, 45},
    {-55, -45}, {-55, -135}, {-55, 135}, {-55, 45},
};
constexpr int TILE_NX = 19, TILE_NY = 15;

/* Value scales of the scale group, by its digit (0 and others: 1). */
const float scales[10] = {1, 0.1f, 0.01f, 0.001f, 0.0001f, 10, 100, 1000, 10000, 100000};

/* What the groups of a message give. */
struct GridHead {
    int source = 0, tile = 0, var = MISSING, ltype = MISSING, level = MISSING, time = 0;
    int year = 0, month = 1, day = 1, hour = 0;
    bool has_var = false, has_level = false, has_date = false, has_day = false;
    int sign = 0, width = 0;
    float scale = 1, ref = 0;
};

/* The words of one message being read, and the slot's text that names
 * its faults. */
struct GridCursor {
    GridText &text;
    GridMsg &msg;
    size_t at = 0;
    /* the next word into w; false at the message's end */
    bool next(std::string &w)
    {
        if (at >= msg.words.size()) return false;
        w = msg.words[at++].text;
        return true;
    }
    /* names a fault of the message once, with the line of the word last
     * taken (or of the message's "GRID"); false */
    bool fault(const std::string &what)
    {
        if (msg.named) return false;
        msg.named = true;
        text_damaged_at(text.src, at > 0 ? msg.words[at - 1].line : msg.line, what);
        return false;
    }
};

/* Reads a message after its "GRID" word up to its first row marker.
 * False (named) when it ends first or a group is not whole. */
bool grid_head(GridCursor &c, GridHead &h, std::string &w)
{
    if (!c.next(w)) return c.fault("GRID code message ends early");
    if (!group_of(w, 5) || !digits(w, 0, 2, &h.source) || !digits(w, 2, 3, &h.tile))
        return c.fault("Bad GRID code group: " + quoted_word(w));
    for (int k = 0; k < 3; k++)   /* words 2 and 3, then the first group */
        if (!c.next(w)) return c.fault("GRID code message ends early");
    const char id_rules[] = "1236780";
    for (const char *r = id_rules; *r; r++) {
        if (w.empty() || w[0] != *r) continue;
        /* a group of the message is five digits: one cut or with a
         * character more would be read as another code */
        if (!group_of(w, 5)) return c.fault("Bad GRID code group: " + quoted_word(w));
        int a = 0, b = 0;
        switch (*r) {
        case '1':
            digits(w, 1, 2, &a);
            h.var = a, h.has_var = true;
            break;
        case '2':
        case '3':
            digits(w, 1, 2, &a);
            h.level = a * 10;
            h.ltype = *r == '2' ? 10 : (a == 0 ? 12 : 13);
            h.has_level = true;
            break;
        case '6':
            digits(w, 1, 2, &a);
            digits(w, 3, 2, &b);
            h.year = a, h.month = b, h.has_date = true;
            break;
        case '7':
            digits(w, 1, 2, &a);
            digits(w, 3, 2, &b);
            h.day = a, h.hour = b, h.has_day = true;
            break;
        case '8':
            digits(w, 2, 3, &a);
            h.time = a;
            break;
        default: break;
        }
        if (!c.next(w)) return c.fault("GRID code message ends early");
    }
    /* w is the unused word; the data groups follow */
    if (!c.next(w)) return c.fault("GRID code message ends early");
    const char data_rules[] = "123";
    for (const char *r = data_rules; *r; r++) {
        if (w.empty() || w[0] != *r) continue;
        if (!group_of(w, 5)) return c.fault("Bad GRID code group: " + quoted_word(w));
        int a = 0;
        if (*r == '1') {
            digits(w, 4, 1, &a);
            h.sign = a;
        } else if (*r == '2') {
            digits(w, 1, 1, &a);
            h.width = a;
        } else {
            digits(w, 1, 1, &a);
            h.scale = scales[a];
            if (!c.next(w)) return c.fault("GRID code message ends early");
            /* the reference is a decimal number, whole and finite */
            float r0;
            if (!token_float(w, &r0)) return c.fault(not_a_number(w, false));
            h.ref = r0 != MISSING ? r0 : 0;
            if (h.var == 4) h.ref = -h.ref;
            h.ref *= h.scale;
        }
        if (!c.next(w)) return c.fault("GRID code message ends early");
    }
    return true;
}

/* One value group: width digits, the first a sign digit in sign mode 1. */
bool grid_value(const std::string &w, const GridHead &h, int *v)
{
    if (static_cast<int>(w.size()) != h.width) return false;
    int val;
    if (h.sign == 1) {
        int s;
        if (!digits(w, 0, 1, &s) || !digits(w, 1, h.width - 1, &val)) return false;
        if (s == 1) val = -val;
    } else {
        if (!digits(w, 0, h.width, &val)) return false;
        if (h.sign == 3) val = -val;
    }
    *v = val;
    return true;
}

/* Reads the rows of a message into grd->grid (TILE_NX by TILE_NY). */
bool grid_rows(GridCursor &c, const GridHead &h, std::string &w, int run, GRD_report *grd)
{
    if (h.width < 3 || h.width > 5) return c.fault("GRID code value width " + std::to_string(h.width));
    auto value = [&](int v) -> float {
        if (run == 1 || run == 2) {
            double dir = (v / 100) * 0.017453292519943334;
            double spd = v % 100;
            return static_cast<float>(run == 1 ? -spd * std::sin(dir) : -spd * std::cos(dir));
        }
        return h.ref + static_cast<float>(v) * h.scale;
    };
    for (int i = 0; i < TILE_NY; i++) {
        /* the first word of the row is w, read before */
        if (i > 0 && !c.next(w)) w.clear();
        std::string marker = w;
        if (marker.empty() || marker == "7777" || !c.next(w))
            return c.fault("GRID code message ends after " + std::to_string(i) + " of " + std::to_string(TILE_NY) +
                           " rows");
        int row = h.tile <= 4 ? TILE_NY - 1 - i : i;
        float *out = grd->grid + row * TILE_NX;
        int count = marker[0] == '9' ? 1 : TILE_NX;
        for (int j = 0; j < count; j++) {
            int v;
            if (!c.next(w)) return c.fault("GRID code message ends in row " + std::to_string(i + 1));
            if (!grid_value(w, h, &v))
                return c.fault("Bad GRID code value in row " + std::to_string(i + 1) + ": " + quoted_word(w));
            out[j] = value(v);
        }
        if (count == 1)
            for (int j = 1; j < TILE_NX; j++) out[j] = out[0];
    }
    return true;
}

/* Reads the GRID-code text of a slot once: every message from its "GRID"
 * word to the next one, each damaged line (a NUL byte, a line past the
 * limit, a last line without its newline) named once and its message
 * marked; the wind role of each message.  False when it holds none. */
bool grid_load(OpenFile &of)
{
    GridText &gt = of.grid_text;
    if (gt.read) return !gt.msgs.empty();
    gt.read = true;
    FILE *f = of.gf.file;
    if (std::fseek(f, 0, SEEK_SET) != 0) return false;
    TextSource &t = gt.src;
    text_open(t, f, of.name.c_str(), "GRD_read", GRID_LINE_LIMIT);
    for (;;) {
        const long at = std::ftell(f);
        const int got = text_line(t);
        if (got == 0) break;
        if (got < 0) {
            if (!gt.msgs.empty()) gt.msgs.back().damaged = true;
            continue;
        }
        for (std::string_view w : text_fields(t.line, SIZE_MAX, nullptr)) {
            if (w == "GRID") {
                gt.msgs.push_back(GridMsg{at + static_cast<long>(w.data() - t.line.data()), t.line_no, {}});
                continue;
            }
            /* words before the first message are no part of one */
            if (gt.msgs.empty()) continue;
            if (gt.msgs.back().words.size() >= GRID_MSG_WORDS) {
                gt.msgs.back().damaged = true;
                continue;
            }
            gt.msgs.back().words.push_back(GridWord{std::string(w), t.line_no});
        }
    }
    std::clearerr(f);
    for (size_t k = 0; k < gt.msgs.size(); k++) {
        const std::vector<GridWord> &w = gt.msgs[k].words;
        const bool wind = w.size() > 3 && w[3].text.size() == 5 && w[3].text.compare(0, 3, "122") == 0;
        /* code 22 is the first identification group when there is one */
        gt.msgs[k].run = wind ? (k > 0 ? gt.msgs[k - 1].run + 1 : 1) : 0;
    }
    return !gt.msgs.empty();
}

int grid_read(OpenFile &of, GRD_report *grd, int rep_type, int *grdnum)
{
    GRD_file *gf = &of.gf;
    int n = *grdnum < 0 ? gf->num : *grdnum;
    GridText &gt = of.grid_text;
    if (!grid_load(of) || n < 0 || n >= static_cast<int>(gt.msgs.size())) return -1;
    GridMsg &msg = gt.msgs[n];
    gf->num = n;
    gf->cur_pos = msg.off;
    gf->new_pos = static_cast<int>(gt.msgs.size()) > n + 1 ? gt.msgs[n + 1].off : -1;
    wind_dec = msg.run;

    GridCursor c{gt, msg};
    GridHead h;
    std::string w;
    if (!grid_head(c, h, w)) return -1;
    drop_values(grd);   /* an old array would not match the new domain */
    grd->source = h.source;
    grd->model = h.source;
    grd->version = 1;
    grd->type = h.tile + 70;
    grd->time = h.time;
    if (h.has_var) grd->var = h.var;
    if (h.has_level) grd->ltype = h.ltype, grd->level = h.level;
    if (msg.run == 1) grd->var = 23;
    else if (msg.run == 2) grd->var = 24;

    struct tm tm{};
    tm.tm_year = h.year;
    tm.tm_mon = h.month - 1;
    tm.tm_mday = h.day;
    tm.tm_hour = h.hour;
    const long secs = DATE_num_sec_tm(&tm);

    DOM_init(&grd->domain);
    const bool tile_ok = h.tile >= 1 && h.tile <= 12;
    if (tile_ok) {
        grd->domain.proj = PROJ_latlon;
        grd->domain.clat = tiles[h.tile - 1].clat;
        grd->domain.clon = tiles[h.tile - 1].clon;
        grd->domain.dx = grd->domain.dy = 5;
        grd->domain.nx = TILE_NX;
        grd->domain.ny = TILE_NY;
    }
    if (rep_type != 0) return 0;

    DATE_make_label_for(grd->time, grd->model, secs, grd->datim, sizeof(grd->datim));
    VAR_make_datatype(grd->time, grd->ltype, grd->level, grd->var, grd->units, grd->info);
    if (!tile_ok) {
        /* no grid to fill: callers would loop over a missing size */
        c.fault("GRID code tile " + std::to_string(h.tile) + " outside 1-12");
        drop_values(grd);
        return -1;
    }
    /* a line of the message lost to damage (named) would shift its rows */
    if (msg.damaged) return -1;
    if (!alloc_values(grd)) return -1;
    if (!grid_rows(c, h, w, msg.run, grd)) {
        drop_values(grd);
        return -1;
    }
    *grdnum = n;
    return 0;
}

int grid_getinfo(int grd_fd, OpenFile &of, GRD_info *info)
{
    if (!grid_load(of)) return -1;
    GRD_file *gf = &of.gf;
    const std::vector<GridWord> &words = of.grid_text.msgs[0].words;
    /* words 1-3, then the identification groups up to the date */
    size_t k = 3;
    if (words.size() <= k) return -1;
    while (k < words.size() && !words[k].text.empty() && std::strchr("123", words[k].text[0])) k++;
    int a = 0, b = 0;
    const auto date_group = [&](size_t i, char first) {
        return i < words.size() && group_of(words[i].text, 5) && words[i].text[0] == first &&
               digits(words[i].text, 1, 2, &a) && digits(words[i].text, 3, 2, &b);
    };
    if (date_group(k, '6')) {
        info->date.year = a;
        info->date.month = b;
        if (date_group(k + 1, '7')) {
            info->date.day = a;
            info->date.hour = b;
        }
    }
    DATE_make_label(&info->date, info->datim, sizeof(info->datim));
    gf->date = info->date;
    GRD_rewind(grd_fd);
    return 0;
}

} // namespace

/* ---- type detection and slots ---- */

int GRD_chktype(const char *filename)
{
    /* a standard stream cannot be looked at without consuming it */
    if (!filename || FILE_is_stdio(filename)) return -1;
    FilePtr f(FILE_open(filename, "r"));
    if (!f) return -1;
    char buf[201];
    size_t n = std::fread(buf, 1, 200, f.get());
    buf[n] = '\0';
    if (n == 0) return -1;
    const std::string_view s(buf, n);
    if (buf[0] == ' ' || (buf[0] >= '0' && buf[0] <= '9')) return GFILE_oldtext;
    if (s.starts_with("ZEMGRID4")) return GFILE_text4;
    if (s.starts_with("ZEMGRID")) return GFILE_text;
    if (s.starts_with("CDF")) return GFILE_cdf;
    /* netCDF-4 files are HDF5 files: the library reads both kinds */
    if (s.starts_with(std::string_view("\x89HDF\r\n\x1a\n", 8))) return GFILE_cdf;
    if (s.starts_with("GRIB") || buf[0] == '*' || buf[0] == 1) return GFILE_grib;
    if (s.starts_with("GRID")) return GFILE_gridcode;
    if (s.find("GRIB") != std::string_view::npos) return GFILE_grib;
    return -1;
}

namespace {

/* Why a file is no grid file to read: what is there in its place. */
std::string unreadable_reason(const char *filename)
{
    struct stat st;
    std::string name = filename;
    if (name[0] == '~') {
        char full[FILE_NAME_LEN];
        FILE_add_user_path(filename, full);
        name = full;
    }
    if (stat(name.c_str(), &st) != 0) return errno == ENOENT ? "no such file" : std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISREG(st.st_mode) && st.st_size == 0) return "empty";
    FilePtr f(FILE_open(filename, "r"));
    if (!f) return std::strerror(errno);
    /* GRIB products after a long preamble: the kind is told by the first
     * 200 octets, so say where they begin and how to read them.  The
     * first megabyte is searched a block at a time, each block after the
     * last three octets of the one before, so a file of a few octets costs
     * a read of a few octets. */
    constexpr size_t LOOK = 1 << 20, BLOCK = 1 << 14, KEEP = 3;
    constexpr std::string_view MARK = "GRIB";
    char block[KEEP + BLOCK];
    size_t kept = 0, start = 0;   /* the file offset of block[0] */
    while (start + kept < LOOK) {
        const size_t got = std::fread(block + kept, 1, std::min(BLOCK, LOOK - start - kept), f.get());
        if (got == 0) break;
        const std::string_view seen(block, kept + got);
        const size_t from = start < 200 - KEEP ? 200 - KEEP - start : 0;
        const size_t at = from < seen.size() ? seen.find(MARK, from) : std::string_view::npos;
        if (at != std::string_view::npos)
            return "no grid file kind in its first 200 octets; GRIB data begin at byte " +
                   std::to_string(start + at) + " (the input word grib reads them)";
        kept = std::min(KEEP, seen.size());
        start += seen.size() - kept;
        std::memmove(block, block + seen.size() - kept, kept);
    }
    return "not a grid file of any known kind";
}

} // namespace

const char *GRD_open_error()
{
    return open_error.c_str();
}

int GRD_open(const char *filename, int f_access, int *f_type)
{
    open_error = "not a grid file of any known kind";
    if (!f_type) return -1;
    int fd = 0;
    while (fd < GRD_MAX_FILES && files[fd]) fd++;
    if (fd == GRD_MAX_FILES) {
        open_error = "too many grid files open";
        return -1;
    }
    if (!filename) filename = "";

    auto of = std::make_unique<OpenFile>();
    GRD_file *gf = &of->gf;
    init_file(gf);
    int type = *f_type;
    const bool std_stream = FILE_is_stdio(filename);
    if (std_stream && type != GFILE_text && type != GFILE_binary && type != GFILE_grib) type = GFILE_text;
    if (type == 0) {
        if (f_access != 0) return -1;
        type = GRD_chktype(filename);
        if (type < 0) {
            open_error = std_stream ? "standard input has no grid file kind to detect" : unreadable_reason(filename);
            return -1;
        }
    }

    if (is_stream_type(type)) {
        if (f_access != 0 && f_access != 1) return -1;
        gf->file = f_access == 0 ? FILE_open(filename, "r") : FILE_out_open(filename, "w");
        if (!gf->file) {
            open_error = f_access == 0 ? unreadable_reason(filename) : std::strerror(errno);
            return -1;
        }
        /* a GRIB file is searched back and forth in small steps: read
         * through a block cache, not a system call per step */
        if (type == GFILE_grib && f_access == 0 && !std_stream) gf->file = GRD_stream_open(gf->file);
        gf->fd = 1;
        /* standard streams and pipes cannot be positioned */
        of->seq = std_stream || std::fseek(gf->file, 0, SEEK_CUR) != 0;
    } else if (type == GFILE_cdf) {
        /* appending to a netCDF grid file is not supported: a slot without
         * a dataset would let savers report writes that never happen */
        if (f_access != 0 && f_access != 1) return -1;
        if (GRD_nc_load() < 0) {
            open_error = "a netCDF file, and the netCDF library cannot be loaded";
            return -1;
        }
        /* a damaged header can make the library allocate without bound,
         * and it reads zeros where a cut file ends */
        if (f_access == 0 && GRD_cdf_refused("GRD_open", filename, &open_error)) return -1;
        const char *name = f_access == 0 ? filename : GRD_cdf_out_begin(filename);
        if (!name) return -1;
        *GRD_nc.ncopts = 0;
        int id = f_access == 0 ? GRD_nc.ncopen(name, NC_NOWRITE) : GRD_nc.nccreate(name, NC_CLOBBER);
        *GRD_nc.ncopts = NC_VERBOSE;
        if (id < 0) {
            if (f_access != 0) FILE_out_end(name, errno ? errno : EIO);
            open_error = f_access == 0 ? "a netCDF file the library cannot read" : "the netCDF library cannot create it";
            return -1;
        }
        /* grids that would be read under a false level are not read */
        if (f_access == 0 && GRD_cdf_unlabelled(id, filename, &open_error)) {
            GRD_nc.ncclose(id);
            return -1;
        }
        gf->fd = id;
        if (f_access != 0) of->temp = name;
    } else {
        return -1;
    }
    gf->type = type;
    *f_type = type;
    of->out = f_access != 0;
    of->name = std_stream ? (f_access == 0 ? "standard input" : "standard output") : FILE_shown_name(filename);
    text_open(of->src, is_own_type(type) && f_access == 0 ? gf->file : nullptr, of->name.c_str(), "GRD_read",
              LINE_LIMIT);
    files[fd] = std::move(of);
    return fd;
}

int GRD_hdr_open(int grd_fd, const char *filename)
{
    GRD_file *gf = slot(grd_fd);
    if (!gf || !use_hdrfile || gf->type != GFILE_grib || !filename || !*filename) return -1;
    if (gf->hfile) std::fclose(gf->hfile);
    gf->hfile = FILE_open(filename, "r");
    return gf->hfile ? 0 : -1;
}

int GRD_rewind(int grd_fd)
{
    OpenFile *of = open_file(grd_fd);
    if (!of) return -1;
    GRD_file *gf = &of->gf;
    if (gf->type == GFILE_cdf) {
        gf->cur_var = -1;
        gf->num = 0;
        return 0;
    }
    if (!is_stream_type(gf->type)) return -1;
    if (!of->seq) {
        std::rewind(gf->file);
        if (gf->hfile) std::rewind(gf->hfile);
        if (is_own_type(gf->type) && gf->type != GFILE_oldtext) fskipline(gf->file);
    }
    gf->num = 0;
    return 0;
}

int GRD_discard(int grd_fd)
{
    OpenFile *of = open_file(grd_fd);
    if (!of || !of->out) return -1;
    of->discard = true;
    return 0;
}

int GRD_close(int grd_fd)
{
    if (grd_fd < 0 || grd_fd >= GRD_MAX_FILES) return -1;
    OpenFile *of = files[grd_fd].get();
    if (!of) return 0;
    GRD_file *gf = &of->gf;
    int result = 0;
    if (gf->type == GFILE_cdf) {
        int failed = 0;
        if (gf->fd >= 0) {
            *GRD_nc.ncopts = 0;
            errno = 0;
            /* the library's last write (the one that failed) set errno */
            if (GRD_nc.ncclose(gf->fd) == -1) failed = errno ? errno : EIO;
            *GRD_nc.ncopts = NC_VERBOSE;
        }
        /* a dataset that could not be written out is not kept */
        if (of->discard && !failed) failed = EIO;
        if (of->out && FILE_out_end(of->temp.c_str(), failed) != 0) result = -1;
        gf->itype = 0;
    } else {
        /* streams of FILE_open are closed with fclose, standard ones too
         * (they are duplicates); an output is kept only when written whole */
        if (gf->file && of->out) result = of->discard ? FILE_out_abort(gf->file) : FILE_out_close(gf->file);
        else if (gf->file) std::fclose(gf->file);
        if (gf->hfile) std::fclose(gf->hfile);
    }
    /* the slot's state goes with its record */
    files[grd_fd].reset();
    return result;
}

GRD_file *GRD_get_gfile(int ind)
{
    return slot(ind);
}

const char *GRD_file_name(int grd_fd)
{
    const OpenFile *of = open_file(grd_fd);
    return of ? of->name.c_str() : "";
}

/* ---- header, grids, writing ---- */

int GRD_getinfo(int grd_fd, GRD_info *info)
{
    OpenFile *of = open_file(grd_fd);
    if (!of || !info) return -1;
    switch (of->gf.type) {
    case GFILE_oldtext:
    case GFILE_text:
    case GFILE_binary:
    case GFILE_text4: return own_getinfo(*of, info);
    case GFILE_gridcode: return grid_getinfo(grd_fd, *of, info);
    case GFILE_grib: return GRIB_grd_getinfo(grd_fd, info);
    case GFILE_cdf: return GRD_cdf_getinfo(grd_fd, info);
    default: return -1;
    }
}

int GRD_read(int grd_fd, GRD_report *grd, int rep_type, int *grdnum)
{
    OpenFile *of = open_file(grd_fd);
    if (!of || !grd || !grdnum) return -1;
    /* east and north unless the format says otherwise (GRIB does) */
    grd->uv_grid = 0;
    switch (of->gf.type) {
    case GFILE_oldtext:
    case GFILE_text:
    case GFILE_binary:
    case GFILE_text4: return own_read(grd_fd, *of, grd, rep_type, grdnum);
    case GFILE_gridcode: return grid_read(*of, grd, rep_type, grdnum);
    case GFILE_grib: return GRIB_grd_read(grd_fd, grd, rep_type, grdnum);
    case GFILE_cdf: return GRD_cdf_read(grd_fd, grd, rep_type, grdnum);
    default: return -1;
    }
}

int GRD_putinfo(int grd_fd, GRD_info *info)
{
    GRD_file *gf = slot(grd_fd);
    if (!gf || !info) return -1;
    switch (gf->type) {
    case GFILE_oldtext:
    case GFILE_grib:
    case GFILE_gridcode: return 0;
    case GFILE_text:
    case GFILE_binary: return std::fputs("ZEMGRID\n", gf->file) < 0 ? -1 : 0;
    case GFILE_cdf: return GRD_cdf_putinfo(grd_fd, info);
    default: return -1;
    }
}

int GRD_write(int grd_fd, GRD_report *grd, int rep_type, int *grd_num)
{
    (void)rep_type;
    GRD_file *gf = slot(grd_fd);
    if (!gf || !grd || !grd->grid) return -1;
    switch (gf->type) {
    case GFILE_oldtext:
    case GFILE_text:
    case GFILE_binary: return own_write(gf, grd);
    case GFILE_grib: return GRIB_grd_write(grd_fd, grd);
    case GFILE_cdf: return GRD_cdf_write(grd_fd, grd, grd_num);
    default: return -1;
    }
}

int GRD_flush(int grd_fd)
{
    GRD_file *gf = slot(grd_fd);
    if (!gf) return -1;
    if (gf->type == GFILE_cdf) {
        if (gf->fd < 0) return -1;
        *GRD_nc.ncopts = 0;
        const int r = GRD_nc.ncsync(gf->fd);
        *GRD_nc.ncopts = NC_VERBOSE;
        return r == -1 ? -1 : 0;
    }
    if (!gf->file) return -1;
    return std::fflush(gf->file) != 0 || std::ferror(gf->file) ? -1 : 0;
}

/* ---- positions and settings ---- */

long GRD_get_pos(int grd_fd)
{
    const GRD_file *gf = slot(grd_fd);
    return gf ? gf->cur_pos : -1;
}

long GRD_get_new_pos(int grd_fd)
{
    const GRD_file *gf = slot(grd_fd);
    return gf ? gf->new_pos : -1;
}

int GRD_set_cur_pos(int grd_fd, long pos)
{
    GRD_file *gf = slot(grd_fd);
    if (!gf) return -1;
    gf->cur_pos = pos;
    return 0;
}

int GRD_set_new_pos(int grd_fd, long pos)
{
    GRD_file *gf = slot(grd_fd);
    if (!gf) return -1;
    gf->new_pos = pos;
    return 0;
}

int GRD_get_header(int grd_fd, char *header)
{
    const OpenFile *of = open_file(grd_fd);
    if (!of || !header || !of->gf.file || of->seq) return -1;
    const GRD_file *gf = &of->gf;
    std::memset(header, 0, GRD_HEADER_LEN);
    if (std::fseek(gf->file, gf->cur_pos, SEEK_SET) != 0) return -1;
    std::fread(header, 1, GRD_HEADER_LEN, gf->file);
    std::fseek(gf->file, gf->cur_pos, SEEK_SET);
    return 0;
}

int GRD_setpos(int grd_fd, long offset, int grdnum)
{
    OpenFile *of = open_file(grd_fd);
    if (of && of->gf.type == GFILE_grib && !of->seq) {
        GRD_file *gf = &of->gf;
        std::fseek(gf->file, offset, SEEK_SET);
        gf->new_pos = offset;
        gf->num = grdnum;
    }
    return 1;
}

int GRD_use_hdr_file(int val)
{
    use_hdrfile = val != 0;
    return 0;
}

int GRD_set_format(const char *str)
{
    if (!str || !*str) {
        format[0] = '\0';
        return 0;
    }
    char cut[sizeof(format)];
    copy_text(cut, sizeof(cut), str);
    if (!string_is_float_format(cut)) {
        MESS_print(M_warn, "GRD_set_format: Not a format for one value: %s\n", shown_word(str).c_str());
        return 0;
    }
    copy_text(format, sizeof(format), cut);
    return 0;
}

int GRD_clear_wind_dec()
{
    wind_dec = 0;
    return 0;
}
