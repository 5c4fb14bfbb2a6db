// Every reader of data and drawing files against each kind of damage a
// hand-edited, half-copied or badly converted file shows: a NUL byte, a
// blank inside a number, a decimal comma, a letter for a digit, a doubled
// separator, characters after a number, a number that is not finite, a
// line cut short, a last line without its newline, a field too many, a
// line longer than its reader keeps, CR line ends.  A damaged line is
// named "func: file: line N: what" and the run ends 13; the file whole,
// or in a form its format allows (CR LF line ends, a missing value, a
// pair of values, blanks doubled between words), reads with no word and
// ends 0.  Where a format cannot tell a kind of damage from a whole line
// (blanks between words are one separator, a comma joins a pair), the row
// says so and reads clean.  The readers of the run-time tables are in
// test_table_damage.cpp, in the same suite.
#include "testutil.h"
#include "graphics/text_damage.h"

#include "gks_int.h"
#include "vezere.h"
#include "zem.h"
#include "zemgrd.h"
#include "zemimg.h"
#include "zemraw.h"
#include "zemupa.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using damagetest::nul;

// One reader: the file it reads (in the scratch folder that is
// file_path), the function that names its damage, the whole text before
// and after the line a row puts in between, and a read of the whole file
// (given its full path).
struct Reader {
    const char *file;
    const char *func;
    std::string head, tail;
    std::function<void(const std::string &path)> read;
};

// Where a row's line stands in the file.
enum class Layout {
    between,   // between the reader's head and tail
    last,      // after the head, the last line, without its newline
    crlf,      // between the two, every line ended by CR LF
    alone,     // the whole file
};

struct Row {
    const char *kind;
    std::string line;     // the row's line (or lines), or the whole file
    const char *named;    // "line N: what" after the file; null: reads clean
    Layout layout = Layout::between;
};

std::string file_text(const Reader &reader, const Row &row)
{
    switch (row.layout) {
    case Layout::last: return reader.head + row.line;
    case Layout::crlf: return damagetest::crlf(reader.head + row.line + "\n" + reader.tail);
    case Layout::alone: return row.line;
    case Layout::between: break;
    }
    return reader.head + row.line + "\n" + reader.tail;
}

// Runs every row against its reader, each in a run of its own.
void check_rows(const Reader &reader, const std::vector<Row> &rows)
{
    std::vector<damagetest::Case> cases;
    for (const Row &row : rows) cases.push_back({row.kind, file_text(reader, row), row.named});
    damagetest::check_cases(reader.file, reader.func, cases, reader.read);
}

// A line of n copies of word after a prefix.
std::string repeated(const std::string &prefix, const std::string &word, int n)
{
    std::string s = prefix;
    for (int i = 0; i < n; i++) s += " " + word;
    return s;
}

// ---- point data ----

// Every record of a point-data file, value by value and by column.
void read_point_data(const std::string &path)
{
    for (int selector : {1, 10}) {
        int type = 0;
        const int fd = RAW_open(path.c_str(), 0, &type);
        if (fd < 0) ZEM_exit(2);
        RAW_info info{};
        RAW_getinfo(fd, &info);
        RAW_report r{};
        for (int k = 0; k < 100 && RAW_read(fd, &r, selector, &k) >= 0; k++) {}
        RAW_close(fd);
    }
}

const Reader point_data = {"p.raw", "RAW_read",
                           "ZEMRAW\n1200Z  9 DEC 04\n!Mean sea-level pressure\nid lat lon\nprmsl:Pressure:\n$\n"
                           "KORD  41.98  -87.92 1009.94\n",
                           "KDEN  39.87 -104.67 1010.37\n", read_point_data};

// the date line of a point-data file (the same for an upper-air file)
const Reader point_date = {"p.raw", "RAW_read", "ZEMRAW\n",
                           "!Mean sea-level pressure\nid lat lon\nprmsl:Pressure:\n$\nKORD  41.98  -87.92 1009.94\n",
                           read_point_data};

// ---- own text grids ----

// Every record of a grid file, with its values and by its header alone.
void read_grids(const std::string &path)
{
    for (int rep_type : {0, 1}) {
        int type = 0;
        const int fd = GRD_open(path.c_str(), 0, &type);
        if (fd < 0) ZEM_exit(2);
        GRD_info info{};
        DATE_init(&info.date);
        if (GRD_getinfo(fd, &info) == 0) {
            GRD_report g{};
            DOM_init(&g.domain);
            for (int n = 0, num = 0; n < 40 && GRD_read(fd, &g, rep_type, &num) == 0; num = ++n) {}
            GRD_free(&g);
        }
        GRD_close(fd);
    }
}

const std::string grid_head = "ZEMGRID\n12Z 10 JAN 11\n2-500 MB TMP\n7 2 96 1 100 500 0 11:K\n";

// a record of three values, the second the row's line
const Reader own_grid = {"g.grd", "GRD_read", grid_head + "LL 40 -100 1 1 3 1\n250.5\n", "252\n", read_grids};
// a record whose projection line is the row's line
const Reader own_grid_projection = {"g.grd", "GRD_read", grid_head, "250.5\n251\n252\n", read_grids};
// a record whose date line is the row's line
const std::string grid_after_date = "2-500 MB TMP\n7 2 96 1 100 500 0 11:K\nLL 40 -100 1 1 3 1\n250.5\n251\n252\n";
const Reader own_grid_date = {"g.grd", "GRD_read", "ZEMGRID\n", grid_after_date, read_grids};

// ---- the GRID code ----

// Every message of a GRID code file, by its header and then with values;
// the labels are made from the shipped tables.
void read_grid_code(const std::string &path)
{
    RES_put("file_path", ZEM_DATA_DIR);
    read_grids(path);
}

const std::string grid_groups = "07005 00000 00000 11100 44444 10000 23000";
const std::string grid_row = repeated("00000 00000", "105", 19);
std::string grid_rows(int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += grid_row + "\n";
    return s;
}

// its first row is the row's line
const Reader grid_code = {"d.grid", "GRD_read", "GRID " + grid_groups + "\n", grid_rows(14) + "7777\n",
                          read_grid_code};
// its groups are the row's line
const Reader grid_code_groups = {"d.grid", "GRD_read", "GRID ", grid_rows(15) + "7777\n", read_grid_code};

// ---- colours, fonts, weather symbols, contour levels, images ----

const Reader colours = {"zem.clr", "CLR_read_table", "black 0 0 0\n", "white 1 1 1\n",
                        [](const std::string &) { CLR_read_table(nullptr); }};

std::string glyph_offsets()
{
    std::string offsets;
    for (int c = 0; c < 256; c++) offsets += c == 'a' ? " 1" : c == 'b' ? " 6" : " -1";
    return offsets;
}
const std::string glyphs = "128 35 20 35 255 128 35 22 35 255";
// a stroke font: its glyph bytes are the row's line
const Reader font = {"t.fnt", "read_font", "255\n", "254\n" + glyph_offsets() + "\n",
                     [](const std::string &path) { gload_stroke_font(path.c_str()); }};
// the font list: an abbreviation and a file name a line
const Reader font_list = {"zem.fnl", "gsetup_fonts", "modern modern.fnt\n", "greek greek.fnt\n",
                          [](const std::string &) {
                              RES_put("font_list", "");
                              gset_font_list("");
                              gsetup_fonts();
                          }};

const Reader symbols = {"t.smb", "WX_symb", "a 0,0 1,1 L $\n", "c 0,1 1,0 L $\n", [](const std::string &) {
                            WX_symb_file("t.smb");
                            WX_symb(0, 0, "zz", 1);   // reads the file; no symbol of that name
                        }};

const Reader levels = {"lev.lev", "CONT_set_fill_colors", "0:1\n", "20:3\n",
                       [](const std::string &) { damagetest::read_fill_levels("lev.lev"); }};

// an own image of 4 by 3 pixels: its geometry line is the row's line
const Reader image = {"t.img", "IMG_read_zem", "ZEMIMG\n12Z 10 JAN 11\ninfo\n", std::string(12, 'x'),
                      [](const std::string &path) {
                          IMG_report img{};
                          IMG_init(&img);
                          IMG_read(path.c_str(), &img, 0);
                          IMG_free(&img);
                      }};

// ---- map list files, map databases, window-id files ----

// Draws a map list on a latitude-longitude map of a PostScript
// workstation writing to the null device (opened with the shipped
// tables).
void draw_map_list(const std::string &list)
{
    const std::string dir = RES_get("file_path");
    RES_put("file_path", zemtest::data_path("").c_str());
    FLAG_resetplot(1);
    gopen_gks(nullptr, 0);
    char conn[] = "/dev/null,color";
    if (gopen_ws(1, conn, PS) != 0) ZEM_exit(2);
    CLR_read_table(nullptr);   // the map's colour
    RES_put("file_path", dir.c_str());
    Domain d;
    DOM_init(&d);
    char dom[] = "ll,40,-100,61,41,1,1";
    DOM_decode(dom, &d);
    MAP_setup(&d);
    MAP_file(list.c_str());
    MAP_draw(7);
}

// a map list file of words: region blocks and latitude/longitude lines
const Reader map_list = {"m.lst", "MAP_draw", "[30,50,-110,-90] lalo=10\n", "lalo=20:blue\n",
                         [](const std::string &path) { draw_map_list("fi:" + path); }};
// a text map database: a segment of two points, the second the row's
const Reader text_map = {"t.map", "MAP_map", "2 41 40 -99 -101 0\n40 -101\n", "0 0 0 0 0 0\n", draw_map_list};
// a window-id file: its word is the row's line
const Reader window_ids = {"ids", "gopen_ws", "", "", [](const std::string &path) {
                               char word[G_WINDOW_IDS_LEN + 1];
                               gread_window_id_file(path.c_str(), word);
                           }};

// ---- upper-air files ----

// Every report of an upper-air file, whole.
void read_upper_air(const std::string &path)
{
    int type = 0;
    const int fd = UPA_open(path.c_str(), 0, &type);
    if (fd < 0) ZEM_exit(2);
    UPA_info info{};
    DATE_init(&info.date);
    UPA_getinfo(fd, &info);
    for (int k = 0; k < 10; k++) {
        UPA_report r{};
        UPA_initialize(&r);
        if (UPA_read(fd, &r, UPA_READ_WHOLE, &k) != 0) break;
    }
    UPA_close(fd);
}

// The lines of the own upper-air text form (one report of station ATS)
// before line first and from line last on.
std::string upper_air_lines(int first, int last)
{
    const std::string text = zemtest::read_file(zemtest::fixture("upa/ats.upa4"));
    size_t from = 0, to = 0;
    for (int n = 1; n < first; n++) from = text.find('\n', from) + 1;
    for (int n = 1; n < last; n++) to = text.find('\n', to) + 1;
    return text.substr(0, from) + "\n" + text.substr(to);
}

// its significant levels' first line (line 7) is the row's line
Reader upper_air()
{
    const std::string around = upper_air_lines(7, 8);
    const size_t cut = around.find("\n\n") + 1;
    return {"u.upa", "UPA_read", around.substr(0, cut), around.substr(cut + 1), read_upper_air};
}

// its date line (line 2) is the row's line
Reader upper_air_date()
{
    const std::string around = upper_air_lines(2, 3);
    const size_t cut = around.find("\n\n") + 1;
    return {"u.upa", "UPA_getinfo", around.substr(0, cut), around.substr(cut + 1), read_upper_air};
}

// an upper-air file of a text form (a fixture of station ATS) whose date
// line is the row's line
Reader upper_air_form_date(const std::string &fixture)
{
    const std::string text = zemtest::read_file(zemtest::fixture(fixture));
    const size_t from = text.rfind("ZEMUPA", 0) == 0 ? text.find('\n') + 1 : 0;
    const size_t to = text.find('\n', from) + 1;
    return {"u.upa", "UPA_getinfo", text.substr(0, from), text.substr(to), read_upper_air};
}

const std::string sig_line = "845 21468 830 20069 817 21676 803 21678 789 20478 776 19477 765 18477";

// A word holding an escape sequence (it would colour the terminal) and
// longer than a message quotes: shown with the byte masked, cut.
const std::string esc_word = "\x1b[31m" + std::string(40, 'A');
const std::string esc_shown = "?[31m" + std::string(35, 'A') + "...";

// sig_line with its first pair replaced
std::string sig_pair(const std::string &pair)
{
    return pair + sig_line.substr(9);
}

} // namespace

TEST(TableDamage, PointDataRecords)
{
    check_rows(point_data, {
        {"whole", "KSFO  37.62 -122.37 1025.91", nullptr},
        {"missing value", "KSFO  37.62 -122.37 -", nullptr},
        {"missing marker", "KSFO  37.62 -122.37 -9999", nullptr},
        {"no values", "KSFO  37.62 -122.37", nullptr},
        {"a pair", "KSFO  37.62 -122.37 270,15", nullptr},
        {"CR line ends", "KSFO  37.62 -122.37 1025.91", nullptr, Layout::crlf},
        // blanks of any number separate the fields
        {"doubled separator (blanks)", "KSFO \t 37.62  -122.37  1025.91", nullptr},
        // a comma joins a pair: "1025,91" is the pair 1025 and 91
        {"decimal comma in a value (a pair)", "KSFO  37.62 -122.37 1025,91", nullptr},
        {"NUL byte", "KSFO  37.62 -122.37 1025" + nul + ".91", "line 8: NUL byte in the line"},
        {"blank in a number", "KSFO  37.62 -122.37 1025 .91", "line 8: Line of 5 fields, not 3 to 4"},
        {"decimal comma", "KSFO  37,62 -122.37 1025.91", "line 8: Not a number: \"37,62\""},
        {"letter for a digit", "KSFO  37.62 -122.37 1O25.91", "line 8: Not a number: \"1O25.91\""},
        {"doubled separator", "KSFO  37.62 -122.37 270,,15", "line 8: Not a number: \"270,,15\""},
        {"doubled decimal point", "KSFO  37..62 -122.37 1025.91", "line 8: Not a number: \"37..62\""},
        {"trailing characters", "KSFO  37.62 -122.37 1025.91hPa", "line 8: Not a number: \"1025.91hPa\""},
        // a value may be text (a weather code): a word of letters is one
        {"non-finite value (text)", "KSFO  37.62 -122.37 inf", nullptr},
        {"non-finite", "KSFO  nan -122.37 1025.91", "line 8: Not a number: \"nan\""},
        {"out of range", "KSFO  37.62 -122.37 1e999", "line 8: Not a number: \"1e999\""},
        {"cut", "KSFO  37.62", "line 8: Line of 2 fields, not 3 to 4"},
        {"last line without newline", "KSFO  37.62 -122.37 1025.91", "line 8: Last line without its newline",
         Layout::last},
        {"field too many", "KSFO  37.62 -122.37 1025.91 7", "line 8: Line of 5 fields, not 3 to 4"},
        {"long", "KSFO  37.62 -122.37 1025.91" + std::string(400, ' '), "line 8: Line longer than 399 characters"},
        {"field list cut", "ZEMRAW\n1200Z  9 DEC 04\n!Mean sea-level pressure\nid lat lon\n",
         "line 4: The field list ends without its $: the file is cut short", Layout::alone},
    });
}

// A point-data file that holds no header (nothing at all, or a blank line
// before it, where its records would end at once) has every station it
// holds silently gone: it is damaged.  A header with no station is a file
// the format allows (a calculator's output of none), and so is a lone
// empty line, what a headerless file of no record is written as.
TEST(TableDamage, PointDataWithoutAHeader)
{
    const std::string file = point_data.head + point_data.tail;
    const std::string header = file.substr(0, file.find("$\n") + 2);
    check_rows(point_data, {
        {"0 bytes", "", "No header: the file is empty", Layout::alone},
        {"an empty first line", "\n" + file, "line 1: No header: the file begins with a blank line", Layout::alone},
        {"several empty lines", "\n\n\n" + file, "line 1: No header: the file begins with a blank line",
         Layout::alone},
        {"a first line of blanks", " \t\n" + file, "line 1: No header: the file begins with a blank line",
         Layout::alone},
        {"a CR LF empty first line", "\r\n" + file, "line 1: No header: the file begins with a blank line",
         Layout::alone},
        {"a header alone", header, nullptr, Layout::alone},
        {"a header and the empty line that ends it", header + "\n", nullptr, Layout::alone},
        {"a header without a field list alone", "ZEMRAW\n1200Z  9 DEC 04\nsurface\n", nullptr, Layout::alone},
        {"the magic line alone", "ZEMRAW\n", nullptr, Layout::alone},
        {"a lone empty line (a headerless file of no record)", "\n", nullptr, Layout::alone},
        {"a headerless file", "KORD  41.98  -87.92 1009.94\n", nullptr, Layout::alone},
    });
}

// The date label on the second line of a point-data or upper-air file.
TEST(TableDamage, DateLabels)
{
    check_rows(point_date, {
        {"whole", "1200Z  9 DEC 04", nullptr},
        {"hour and day only", "12Z  9 DEC 04", nullptr},
        {"a shorter form", " 9 DEC 04", nullptr},
        {"the year alone", "04", nullptr},
        {"no date", "", nullptr},
        {"in a display zone", "0700 EST  9 DEC 04", nullptr},
        {"CR line ends", "1200Z  9 DEC 04", nullptr, Layout::crlf},
        // blanks of any number separate the words
        {"doubled separator (blanks)", "1200Z   9  DEC  04", nullptr},
        {"NUL byte", "1200Z  9 D" + nul + "C 04", "line 2: NUL byte in the line"},
        // a label in a display zone is an hour and the zone's name ("12
        // EST"), which may be any short word
        {"blank in the hour (a zone's name)", "12 00Z  9 DEC 04", nullptr},
        {"blank in a number", "1200Z  9 DEC 0 4", "line 2: Not a date label: \"1200Z  9 DEC 0 4\""},
        {"decimal comma", "2,4", "line 2: Not a date label: \"2,4\""},
        {"letter for a digit", "l200Z  9 DEC 04", "line 2: Not a date label: \"l200Z  9 DEC 04\""},
        {"letter in the month", "1200Z  9 D3C 04", "line 2: Not a date label: \"1200Z  9 D3C 04\""},
        {"doubled separator", "1200ZZ  9 DEC 04", "line 2: Not a date label: \"1200ZZ  9 DEC 04\""},
        {"trailing characters", "1200Z  9 DEC 04x", "line 2: Not a date label: \"1200Z  9 DEC 04x\""},
        {"non-finite", "infZ  9 DEC 04", "line 2: Not a date label: \"infZ  9 DEC 04\""},
        {"out of range", "1e999Z  9 DEC 04", "line 2: Not a date label: \"1e999Z  9 DEC 04\""},
        {"hour out of range", "2500Z  9 DEC 04", "line 2: Not a date label: \"2500Z  9 DEC 04\""},
        {"cut", "1200Z  9 DE", "line 2: Not a date label: \"1200Z  9 DE\""},
        {"last line without newline", "1200Z  9 DEC 04", "line 2: Last line without its newline", Layout::last},
        {"field too many", "1200Z  9 DEC 04 7", "line 2: Not a date label: \"1200Z  9 DEC 04 7\""},
        {"long", "1200Z  9 DEC 04" + std::string(400, ' '), "line 2: Line longer than 399 characters"},
    });
}

TEST(TableDamage, OwnTextGridValues)
{
    check_rows(own_grid, {
        {"whole", "251", nullptr},
        {"signs and exponents", "+2.51e2", nullptr},
        {"missing marker", "-9999", nullptr},
        {"CR line ends", "251", nullptr, Layout::crlf},
        // blanks and line ends of any number separate the values
        {"doubled separator (blanks)", "  251", nullptr},
        {"NUL byte", "25" + nul + "1", "line 7: NUL byte in the line"},
        {"blank in a number", "25 1", "line 7: Line of 2 fields, not 1"},
        {"decimal comma", "251,5", "line 7: Bad value in grid record: 251,5"},
        {"letter for a digit", "2S1", "line 7: Bad value in grid record: 2S1"},
        {"doubled decimal point", "251..5", "line 7: Bad value in grid record: 251..5"},
        {"trailing characters", "251K", "line 7: Bad value in grid record: 251K"},
        {"non-finite", "nan", "line 7: Bad value in grid record: nan"},
        {"out of range", "1e39", "line 7: Bad value in grid record: 1e39"},
        {"cut", grid_head + "LL 40 -100 1 1 3 1\n250.5\n251\n", "line 7: grid record ends after 2 of 3 values",
         Layout::alone},
        {"last line without newline", "251\n252", "line 8: Last line without its newline", Layout::last},
        {"field too many", "251 252", "line 7: Line of 2 fields, not 1"},
        // a line of values may hold a whole row
        {"long", "251" + std::string(1 << 20, ' '), "line 7: Line longer than 1048576 characters"},
    });
}

TEST(TableDamage, OwnTextGridProjection)
{
    check_rows(own_grid_projection, {
        {"whole", "LL 40 -100 1 1 3 1", nullptr},
        {"a Lambert token", "LC:25:-95:25:25:1 40 -100 0.8 0.8 3 1", nullptr},
        {"CR line ends", "LL 40 -100 1 1 3 1", nullptr, Layout::crlf},
        {"doubled separator (blanks)", "LL  40\t-100 1 1 3 1", nullptr},
        {"NUL byte", "LL 40 -1" + nul + "00 1 1 3 1", "line 5: NUL byte in the line"},
        {"blank in a number", "LL 40 -1 00 1 1 3 1", "line 5: Line of 8 fields, not 7"},
        {"decimal comma", "LL 40,5 -100 1 1 3 1", "line 5: Bad projection line: LL 40,5 -100 1 1 3 1"},
        {"letter for a digit", "LL 4O -100 1 1 3 1", "line 5: Bad projection line: LL 4O -100 1 1 3 1"},
        {"doubled separator", "LC:25::-95:25:25:1 40 -100 0.8 0.8 3 1",
         "line 5: Bad projection line: LC:25::-95:25:25:1 40 -100 0.8 0.8 3 1"},
        {"trailing characters", "LL 40 -100 1 1 3 1x", "line 5: Bad projection line: LL 40 -100 1 1 3 1x"},
        {"non-finite", "LL 40 inf 1 1 3 1", "line 5: Bad projection line: LL 40 inf 1 1 3 1"},
        {"cut", "LL 40 -100 1", "line 5: Line of 4 fields, not 7"},
        {"field too many", "LL 40 -100 1 1 3 1 1", "line 5: Line of 8 fields, not 7"},
        {"long", "LL 40 -100 1 1 3 1" + std::string(4100, ' '), "line 5: Line longer than 4096 characters"},
        {"descriptor code garbled", "ZEMGRID\n12Z 10 JAN 11\n2-500 MB TMP\n7 2 96 1 100 5o0 0 11:K\n"
                                    "LL 40 -100 1 1 3 1\n250.5\n251\n252\n",
         "line 4: Bad code in the descriptor line: 5o0", Layout::alone},
    });
}

TEST(TableDamage, GridCodeRows)
{
    check_rows(grid_code, {
        {"whole", grid_row, nullptr},
        {"a filled row", "90000 00000 105", nullptr},
        {"CR line ends", grid_row, nullptr, Layout::crlf},
        // blanks of any number separate the groups
        {"doubled separator (blanks)", "00000  00000" + grid_row.substr(11), nullptr},
        {"NUL byte", "00000 00000 1" + nul + "5" + grid_row.substr(15), "line 2: NUL byte in the line"},
        {"blank in a number", "00000 00000 1 5" + grid_row.substr(15),
         "line 2: Bad GRID code value in row 1: \"1\""},
        {"decimal comma", "00000 00000 1,5" + grid_row.substr(15), "line 2: Bad GRID code value in row 1: \"1,5\""},
        {"letter for a digit", "00000 00000 1O5" + grid_row.substr(15),
         "line 2: Bad GRID code value in row 1: \"1O5\""},
        {"doubled separator", "00000 00000 1..5" + grid_row.substr(15),
         "line 2: Bad GRID code value in row 1: \"1..5\""},
        {"trailing characters", "00000 00000 105x" + grid_row.substr(15),
         "line 2: Bad GRID code value in row 1: \"105x\""},
        {"non-finite", "00000 00000 nan" + grid_row.substr(15), "line 2: Bad GRID code value in row 1: \"nan\""},
        {"cut", repeated("00000 00000", "105", 10), "line 3: Bad GRID code value in row 1: \"00000\""},
        {"field too many", grid_row + " 105", "line 3: Bad GRID code value in row 2: \"00000\""},
        {"long", grid_row + std::string(4100, ' '), "line 2: Line longer than 4096 characters"},
        {"last line without newline", "GRID " + grid_groups + "\n" + grid_rows(15) + "7777",
         "line 17: Last line without its newline", Layout::alone},
    });
}

TEST(TableDamage, GridCodeGroups)
{
    check_rows(grid_code_groups, {
        {"whole", grid_groups, nullptr},
        {"a reference", grid_groups + " 31000 2.5", nullptr},
        {"CR line ends", grid_groups, nullptr, Layout::crlf},
        {"doubled separator (blanks)", "07005  00000 00000 11100 44444 10000 23000", nullptr},
        {"NUL byte", "07005 00000 00000 11" + nul + "00 44444 10000 23000", "line 1: NUL byte in the line"},
        {"blank in a number", "07 005 00000 00000 11100 44444 10000 23000", "line 1: Bad GRID code group: \"07\""},
        {"decimal comma", grid_groups + " 31000 2,5", "line 1: Not a number: \"2,5\""},
        {"letter for a digit", "O7005 00000 00000 11100 44444 10000 23000", "line 1: Bad GRID code group: \"O7005\""},
        {"doubled separator", grid_groups + " 31000 2..5", "line 1: Not a number: \"2..5\""},
        {"trailing characters", "07005x 00000 00000 11100 44444 10000 23000",
         "line 1: Bad GRID code group: \"07005x\""},
        {"non-finite", grid_groups + " 31000 inf", "line 1: Not a number: \"inf\""},
        {"out of range", grid_groups + " 31000 1e999", "line 1: Not a number: \"1e999\""},
        {"cut", "07005 00000 00000 11100 44444 10000 2300", "line 1: Bad GRID code group: \"2300\""},
        {"field too many", "07005 00000 00000 11100 285000 44444 10000 23000",
         "line 1: Bad GRID code group: \"285000\""},
        {"long", grid_groups + std::string(4100, ' '), "line 1: Line longer than 4096 characters"},
    });
}

TEST(TableDamage, ColourTable)
{
    check_rows(colours, {
        {"whole", "red 1 0 0.5", nullptr},
        {"numbered", "12 red 1 0 0", nullptr},
        {"hexadecimal", "red #FF0080", nullptr},
        {"name alone", "gray", nullptr},
        {"comment", "# reds", nullptr},
        {"CR line ends", "red 1 0 0.5", nullptr, Layout::crlf},
        {"doubled separator (blanks)", "red  1\t0 0.5", nullptr},
        {"NUL byte", "red 1 0" + nul + " 0", "line 2: NUL byte in the line"},
        {"blank in a number", "red 0 .5 0 0", "line 2: Line of 5 fields, not 2 or 4"},
        {"decimal comma", "red 0,5 0 0", "line 2: Not a number: \"0,5\""},
        {"letter for a digit", "red 1 O 0", "line 2: Not a number: \"O\""},
        {"doubled separator", "red 0..5 0 0", "line 2: Not a number: \"0..5\""},
        {"trailing characters", "red 1 0 0x", "line 2: Not a number: \"0x\""},
        {"non-finite", "red 1 nan 0", "line 2: Not a number: \"nan\""},
        {"letter in a hexadecimal colour", "red #ff00zz", "line 2: Not a colour: \"#ff00zz\""},
        {"cut", "red 1 0", "line 2: Line of 3 fields, not 2 or 4"},
        {"last line without newline", "red 1 0 0", "line 2: Last line without its newline", Layout::last},
        {"field too many", "red 1 0 0 1", "line 2: Line of 5 fields, not 2 or 4"},
        {"long", "red 1 0 0" + std::string(100, ' '), "line 2: Line longer than 100 characters"},
        // a table of no colour is named, and leaves the colours as they were
        {"empty", "", "No entries in the table", Layout::alone},
        {"comments, END and blank lines only", "# name red green blue\nEND\n\n", "No entries in the table",
         Layout::alone},
    });
}

TEST(TableDamage, StrokeFont)
{
    check_rows(font, {
        {"whole", glyphs, nullptr},
        {"CR line ends", glyphs, nullptr, Layout::crlf},
        // blanks and line ends of any number separate the bytes
        {"doubled separator (blanks)", "128  35 20 35 255\n128 35 22 35 255", nullptr},
        {"NUL byte", "128 35 2" + nul + "0 35 255 128 35 22 35 255", "line 2: NUL byte in the line"},
        // the bytes are a stream of small numbers: "2 0" are two of them
        {"blank in a glyph byte (two bytes)", "128 35 2 0 35 255 128 35 22 35 255", nullptr},
        {"blank in a number", "255\n" + glyphs + "\n254\n" + glyph_offsets().substr(0, 763) + " - 1\n",
         "line 4: Not a whole number: \"-\"", Layout::alone},
        {"decimal comma", "128 35 20,5 35 255 128 35 22 35 255", "line 2: Not a whole number: \"20,5\""},
        {"letter for a digit", "128 35 2O 35 255 128 35 22 35 255", "line 2: Not a whole number: \"2O\""},
        {"doubled separator", "128 35 -20 35 255 128 35 22 35 255", "line 2: Not a glyph byte: -20"},
        {"trailing characters", "128 35x 20 35 255 128 35 22 35 255", "line 2: Not a whole number: \"35x\""},
        {"non-finite", "128 nan 20 35 255 128 35 22 35 255", "line 2: Not a whole number: \"nan\""},
        {"out of range", "128 35 300 35 255 128 35 22 35 255", "line 2: Not a glyph byte: 300"},
        {"cut", "255\n" + glyphs + "\n254\n", "line 3: File ends before its 256 glyph offsets", Layout::alone},
        {"last line without newline", "255\n" + glyphs + "\n254\n" + glyph_offsets(),
         "line 4: Last line without its newline", Layout::alone},
        {"field too many", "255\n" + glyphs + "\n254\n" + glyph_offsets() + " -1\n",
         "line 4: More than 256 glyph offsets", Layout::alone},
        {"long", glyphs + std::string(4100, ' '), "line 2: Line longer than 4096 characters"},
    });
}

// The list has no numbers: only what every line refuses is damage, and
// a file name may hold blanks.
TEST(TableDamage, FontList)
{
    check_rows(font_list, {
        {"whole", "roman roman.fnt", nullptr},
        {"CR line ends", "roman roman.fnt", nullptr, Layout::crlf},
        {"field too many (a name with a blank)", "roman my fonts/roman.fnt", nullptr},
        {"NUL byte", "roman ro" + nul + "man.fnt", "line 2: NUL byte in the line"},
        {"cut", "roman", "line 2: Line of 1 field, not 2"},
        {"last line without newline", "roman roman.fnt", "line 2: Last line without its newline", Layout::last},
        {"long", "roman " + std::string(300, 'r'), "line 2: Line longer than 255 characters"},
    });
}

TEST(TableDamage, WeatherSymbols)
{
    check_rows(symbols, {
        {"whole", "b 0,0 1,1 L $", nullptr},
        {"a fill", "b 0,0 1,0 1,1 F $", nullptr},
        {"over several lines", "b\n0,0\n1,1 L\n$", nullptr},
        {"signs and exponents", "b -0.5,+1e-1 .5,0. L $", nullptr},
        {"CR line ends", "b 0,0 1,1 L $", nullptr, Layout::crlf},
        {"doubled separator (blanks)", "b  0,0\t1,1 L $", nullptr},
        {"NUL byte", "b 0,0 1," + nul + "1 L $", "line 2: NUL byte in the line"},
        {"blank in a number", "b 0, 5 1,1 L $", "line 2: Not a point: \"0,\""},
        {"decimal comma", "b 0,5,0 1,1 L $", "line 2: Not a point: \"0,5,0\""},
        {"letter for a digit", "b 0,O 1,1 L $", "line 2: Not a point: \"0,O\""},
        {"doubled separator", "b 0,,0 1,1 L $", "line 2: Not a point: \"0,,0\""},
        {"trailing characters", "b 0,0x 1,1 L $", "line 2: Not a point: \"0,0x\""},
        {"non-finite", "b nan,0 1,1 L $", "line 2: Not a point: \"nan,0\""},
        {"cut", "b 0,0 1", "line 2: Not a point: \"1\""},
        {"no '$' at the end", "a 0,0 1,1 L $\nb 0,0 1,1 L\n", "line 2: File ends inside symbol b", Layout::alone},
        {"last line without newline", "b 0,0 1,1 L $", "line 2: Last line without its newline", Layout::last},
        {"field too many", "b 0,0 1,1 L L $", "line 2: End word without points: \"L\""},
        {"long", "b 0,0 1,1 L $" + std::string(1020, ' '), "line 2: Line longer than 1024 characters"},
    });
}

TEST(TableDamage, ContourLevels)
{
    check_rows(levels, {
        {"whole", "10:2", nullptr},
        {"a level with its text", "10:2:la=ten", nullptr},
        {"a number alone", "10", nullptr},
        {"a colour word", "green", nullptr},
        {"CR line ends", "10:2", nullptr, Layout::crlf},
        // an empty item keeps the attribute it stands for
        {"doubled separator (an empty item)", "10::2", nullptr},
        {"NUL byte", "1" + nul + "0:2", "line 2: NUL byte in the line"},
        {"blank in a number", "1 0:2", "line 2: Not a number: \"1 0\""},
        {"decimal comma", "10,5:2", "line 2: Not a number: \"10,5\""},
        {"letter for a digit", "1O:2", "line 2: Not a number: \"1O\""},
        {"doubled decimal point", "1..0:2", "line 2: Not a number: \"1..0\""},
        {"trailing characters", "10x:2", "line 2: Not a number: \"10x\""},
        {"non-finite", "nan:2", "line 2: Not a number: \"nan\""},
        {"out of range", "1e999:2", "line 2: Not a number: \"1e999\""},
        {"letter in a colour run", "1O-4", "line 2: Not a whole number: \"1O\""},
        {"last line without newline", "10:2\n20:3", "line 3: Last line without its newline", Layout::last},
        {"field too many", "10:2 15:3", "line 2: Not one item: \"10:2 15:3\""},
        {"long", "10:2" + std::string(80, ' '), "line 2: Line longer than 80 characters"},
    });
}

// The header of an own image; its pixels are bytes, not text.
TEST(TableDamage, OwnImageHeader)
{
    check_rows(image, {
        {"whole", "4 3", nullptr},
        {"a projection token", "LL 50.000000 10.000000 0.500000 0.250000 4 3", nullptr},
        {"a token with its values", "LC:25.0:-95.0:25.0:25.0:0.0 40.0 -95.0 0.4 0.4 4 3", nullptr},
        {"CR line ends", damagetest::crlf("ZEMIMG\n12Z 10 JAN 11\ninfo\n4 3\n") + std::string(12, 'x'), nullptr,
         Layout::alone},
        {"doubled separator (blanks)", "4  3", nullptr},
        {"NUL byte", "4 " + nul + "3", "line 4: NUL byte in the line"},
        {"blank in a number", "LL 50 10 0. 5 0.25 4 3", "line 4: Invalid image geometry: \"LL 50 10 0. 5 0.25 4 3\""},
        {"decimal comma", "LL 50,5 10 0.5 0.25 4 3", "line 4: Invalid image geometry: \"LL 50,5 10 0.5 0.25 4 3\""},
        {"letter for a digit", "4 O", "line 4: Invalid image geometry: \"4 O\""},
        {"doubled separator", "PS::-105 60 -100 0.2 0.2 4 3",
         "line 4: Invalid image geometry: \"PS::-105 60 -100 0.2 0.2 4 3\""},
        {"trailing characters", "4 3x", "line 4: Invalid image geometry: \"4 3x\""},
        {"non-finite", "LL nan 10 0.5 0.25 4 3", "line 4: Invalid image geometry: \"LL nan 10 0.5 0.25 4 3\""},
        {"cut", "LL 50 10 0.5", "line 4: Invalid image geometry: \"LL 50 10 0.5\""},
        {"last line without newline", "4 3", "line 4: Last line without its newline", Layout::last},
        {"field too many", "4 3 1", "line 4: Invalid image geometry: \"4 3 1\""},
        {"long", "4 3" + std::string(160, ' '), "line 4: Line longer than 159 characters"},
        // the image dump stores the plot's upper-right label as its date:
        // any text
        {"date line not a date label", "ZEMIMG\nl2Z 10 JAN 11\ninfo\n4 3\n" + std::string(12, 'x'), nullptr,
         Layout::alone},
    });
}

// The records of an upper-air text file are words, read across lines; a
// fault is named at its line with the report and its station.
TEST(TableDamage, UpperAirRecords)
{
    check_rows(upper_air(), {
        {"whole", sig_line, nullptr},
        {"missing marker", sig_pair("845 X"), nullptr},
        {"CR line ends", sig_line, nullptr, Layout::crlf},
        // blanks and line ends of any number separate the words
        {"doubled separator (blanks)", sig_pair("845   21468"), nullptr},
        {"pairs over two lines", sig_pair("845\n21468"), nullptr},
        {"NUL byte", sig_pair("845 214" + nul + "68"), "line 7: report 0 (ATS): NUL byte in the line"},
        {"blank in a number", sig_pair("845 214 68"), "line 7: report 0 (ATS): Not a coded group: \"214\""},
        {"decimal comma", sig_pair("84,5 21468"), "line 7: report 0 (ATS): Not a number: \"84,5\""},
        {"letter for a digit", sig_pair("8l5 21468"), "line 7: report 0 (ATS): Not a number: \"8l5\""},
        {"doubled separator", sig_pair("845 21468 830 //20069"),
         "line 7: report 0 (ATS): Not a coded group: \"//20069\""},
        {"trailing characters", sig_pair("845 21468x"), "line 7: report 0 (ATS): Not a coded group: \"21468x\""},
        {"non-finite", sig_pair("nan 21468"), "line 7: report 0 (ATS): Not a number: \"nan\""},
        // the words run on into the next line: its first pressure is
        // taken for a group
        {"cut", sig_line.substr(0, sig_line.rfind(' ')), "line 8: report 0 (ATS): Not a coded group: \"753\""},
        {"field too many", sig_line + " 12345", "line 8: report 0 (ATS): Not a coded group: \"753\""},
        {"long", sig_line + std::string(5000, ' '), "line 7: report 0 (ATS): Line longer than 4096 characters"},
    });
    // the record's end mark on a last line without its newline
    const std::string text = zemtest::read_file(zemtest::fixture("upa/ats.upa4"));
    check_rows(upper_air(), {
        {"last line without newline", text.substr(0, text.size() - 1),
         "line 22: report 0 (ATS): Last line without its newline", Layout::alone},
    });
}

TEST(TableDamage, UpperAirDateLabel)
{
    check_rows(upper_air_date(), {
        {"whole", "12Z  5 MAR 24", nullptr},
        {"a shorter form", " 5 MAR 24", nullptr},
        {"CR line ends", "12Z  5 MAR 24", nullptr, Layout::crlf},
        {"NUL byte", "12Z  5" + nul + "MAR 24", "line 2: NUL byte in the line"},
        {"blank in a number", "12Z  5 MAR 2 4", "line 2: Not a date label: \"12Z  5 MAR 2 4\""},
        {"decimal comma", "2,4", "line 2: Not a date label: \"2,4\""},
        {"letter for a digit", "12Z  5 MAR 2l", "line 2: Not a date label: \"12Z  5 MAR 2l\""},
        {"trailing characters", "12Z  5 MAR 24x", "line 2: Not a date label: \"12Z  5 MAR 24x\""},
        {"non-finite", "infZ  5 MAR 24", "line 2: Not a date label: \"infZ  5 MAR 24\""},
        {"cut", "12Z  5 MA", "line 2: Not a date label: \"12Z  5 MA\""},
        {"field too many", "12Z  5 MAR 24 7", "line 2: Not a date label: \"12Z  5 MAR 24 7\""},
    });
}

// The date line of an own grid's record is a label (one the label makers
// write: a grid keeps its forecast label), as the point-data and
// upper-air readers judge theirs, and no longer than the 49 characters
// the record keeps: a damaged one would be shown as the grid's date.
TEST(TableDamage, OwnGridDateLine)
{
    const std::string damaged_second = "ZEMGRID\n12Z 10 JAN 11\n" + grid_after_date + "12Z 1O JAN 11\n" + grid_after_date;
    check_rows(own_grid_date, {
        {"whole", "12Z 10 JAN 11", nullptr},
        {"with minutes", "1230Z 10 JAN 11", nullptr},
        {"a shorter form", "10 JAN 11", nullptr},
        {"a forecast label", "120 hour GFS valid 12Z SAT 15 JAN 11", nullptr},
        {"an analysis label", "GFS analysis for 12Z 10 JAN 11", nullptr},
        {"no date", "", nullptr},
        {"CR line ends", "12Z 10 JAN 11", nullptr, Layout::crlf},
        {"doubled separator (blanks)", "12Z  10  JAN 11", nullptr},
        {"blanks past the 49 characters kept", "12Z 10 JAN 11" + std::string(60, ' '), nullptr},
        {"NUL byte", "12Z 10 J" + nul + "N 11", "line 2: NUL byte in the line"},
        {"blank in a number", "12Z 10 JAN 1 1", "line 2: Not a date label: \"12Z 10 JAN 1 1\""},
        {"decimal comma", "2,4", "line 2: Not a date label: \"2,4\""},
        {"letter for a digit", "12Z 1O JAN 11", "line 2: Not a date label: \"12Z 1O JAN 11\""},
        {"no label at all", "garbage", "line 2: Not a date label: \"garbage\""},
        {"doubled separator", "12ZZ 10 JAN 11", "line 2: Not a date label: \"12ZZ 10 JAN 11\""},
        {"trailing characters", "12Z 10 JAN 11x", "line 2: Not a date label: \"12Z 10 JAN 11x\""},
        {"out of range", "25Z 10 JAN 11", "line 2: Not a date label: \"25Z 10 JAN 11\""},
        {"cut", "12Z 10 JA", "line 2: Not a date label: \"12Z 10 JA\""},
        {"field too many", "12Z 10 JAN 11 7", "line 2: Not a date label: \"12Z 10 JAN 11 7\""},
        // cut to the 49 characters kept, the year would be lost
        {"longer than the record keeps", "12Z 10 JAN" + std::string(40, ' ') + "11",
         "line 2: Date line longer than 49 characters: \"12Z 10 JAN                              ...\""},
        {"long", "12Z 10 JAN 11" + std::string(4100, ' '), "line 2: Line longer than 4096 characters"},
        {"a later record's", damaged_second, "line 9: Not a date label: \"12Z 1O JAN 11\"", Layout::alone},
        // the old form has no magic line: the date is its first
        {"old form", "12Z 1O JAN 11\n0-old form\n60 105 1.905 3 1\n1\n2\n3\n",
         "line 1: Not a date label: \"12Z 1O JAN 11\"", Layout::alone},
    });
}

// An upper-air date line longer than the 39 characters the header keeps
// (blanks before the year) is damaged in every text form, as a label
// damaged inside is: cut, it would be shown without its year.
TEST(TableDamage, UpperAirLongDateLine)
{
    const std::string pad(30, ' ');
    for (const char *form : {"upa/ats.short", "upa/ats.long", "upa/ats.upa3", "upa/ats.upa4", "upa/ats.upa5"}) {
        SCOPED_TRACE(form);
        const Reader reader = upper_air_form_date(form);
        const std::string line = reader.head.empty() ? "line 1: " : "line 2: ";
        const std::string long_named = line + "Date line longer than 39 characters: \"12Z  5 MAR" + pad + "...\"";
        const std::string esc_named =
            line + "Date line longer than 39 characters: \"12Z ?[31m" + std::string(31, 'A') + "...\"";
        check_rows(reader, {
            {"whole", "12Z  5 MAR 24", nullptr},
            {"blanks past the 39 characters kept", "12Z  5 MAR 24" + pad + pad, nullptr},
            {"long", "12Z  5 MAR" + pad + "    24", long_named.c_str()},
            {"control byte", "12Z " + esc_word, esc_named.c_str()},
        });
    }
}

// A word of a data or drawing file quoted in a message: an escape
// sequence in it is shown masked, the word cut, in every reader's
// message (never the raw byte: it would reach the terminal).
TEST(TableDamage, ControlBytesInDataFileWords)
{
    const std::string q = "\"" + esc_shown + "\"";
    const std::string projection = "LL " + esc_word + " -100 1 1 3 1";
    const Reader upa_date = upper_air_date();
    const struct {
        const Reader &reader;
        std::string line, named;
    } rows[] = {
        {point_data, "KSFO " + esc_word + " -122.37 1025.91", "line 8: Not a number: " + q},
        {point_date, esc_word, "line 2: Not a date label: " + q},
        {own_grid, esc_word, "line 7: Bad value in grid record: " + esc_shown},
        {own_grid_projection, projection,
         "line 5: Bad projection line: LL ?[31m" + std::string(32, 'A') + "..."},
        {own_grid_date, esc_word, "line 2: Not a date label: " + q},
        {grid_code, "00000 00000 " + esc_word + grid_row.substr(15), "line 2: Bad GRID code value in row 1: " + q},
        {grid_code_groups, esc_word + " 00000 00000 11100 44444 10000 23000", "line 1: Bad GRID code group: " + q},
        {colours, "red " + esc_word, "line 2: Not a colour: " + q},
        {colours, "red " + esc_word + " 0 0", "line 2: Not a number: " + q},
        {font, "128 35 " + esc_word + " 35 255 128 35 22 35 255", "line 2: Not a whole number: " + q},
        {symbols, "b " + esc_word + " 1,1 L $", "line 2: End word without points: " + q},
        {levels, "1" + esc_word + ":2", "line 2: Not a number: \"1?[31m" + std::string(34, 'A') + "...\""},
        {image, "4 " + esc_word, "line 4: Invalid image geometry: \"4 ?[31m" + std::string(33, 'A') + "...\""},
        {upa_date, esc_word, "line 2: Date line longer than 39 characters: " + q},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.named);
        check_rows(r.reader, {{"control byte", r.line, r.named.c_str()}});
    }
    // a report's group
    check_rows(upper_air(), {{"control byte", sig_pair("845 " + esc_word),
                              ("line 7: report 0 (ATS): Not a coded group: " + q).c_str()}});
}

// A map list file's words are read through its text: a damaged line is
// named with the file and its line, and its words are passed over.
TEST(TableDamage, MapListFile)
{
    check_rows(map_list, {
        {"whole", "[] lalo=5", nullptr},
        {"CR line ends", "[] lalo=5", nullptr, Layout::crlf},
        {"doubled separator (blanks)", "[]  \t lalo=5", nullptr},
        {"blank lines", "\n\n[]\n", nullptr},
        {"NUL byte", "[] la" + nul + "lo=5", "line 2: NUL byte in the line"},
        {"last line without newline", "[] lalo=5", "line 2: Last line without its newline", Layout::last},
        {"long", "lalo=5" + std::string(1 << 16, ' '), "line 2: Line longer than 65536 characters"},
    });
}

// A text map database is read through its text: damage is named with the
// file and its line, and the run ends 13, as every reader's.
TEST(TableDamage, TextMapDatabase)
{
    check_rows(text_map, {
        {"whole", "41 -100", nullptr},
        {"CR line ends", "41 -100", nullptr, Layout::crlf},
        // blanks and line ends of any number separate the numbers
        {"doubled separator (blanks)", "41 \t  -100", nullptr},
        {"a point over two lines", "41\n-100", nullptr},
        {"NUL byte", "41 -1" + nul + "00", "line 3: NUL byte in the line"},
        {"decimal comma", "41,5 -100", "line 3: unreadable point in segment 1, rest of the file not drawn"},
        {"letter for a digit", "4l -100", "line 3: unreadable point in segment 1, rest of the file not drawn"},
        {"trailing characters", "41 -100x", "line 3: unreadable point in segment 1, rest of the file not drawn"},
        // the next header's first number is taken for the point
        {"cut", "41", "line 4: cut header in segment 2, rest of the file not drawn"},
        {"field too many", "41 -100 7", "line 4: points past the end of the file in segment 2, rest of the file not drawn"},
        {"last line without newline", "2 41 40 -99 -101 0\n40 -101\n41 -100\n0 0 0 0 0 0",
         "line 4: Last line without its newline", Layout::alone},
        {"long", "41 -100" + std::string(1 << 16, ' '), "line 3: Line longer than 65536 characters"},
    });
}

// The window-id file of the loop-window program is read through its text.
TEST(TableDamage, WindowIdFile)
{
    check_rows(window_ids, {
        {"whole", "+1:2:640x512:3", nullptr},
        {"CR line ends", "+1:2:640x512:3", nullptr, Layout::crlf},
        {"blank lines before the word", "\n  \n+1:2:640x512:3 loop window", nullptr},
        {"NUL byte", "+1:2:64" + nul + "0x512:3", "line 1: NUL byte in the line"},
        {"last line without newline", "+1:2:640x512:3", "line 1: Last line without its newline", Layout::last},
        {"long", "+1:2:640x512:3" + std::string(300, ' '), "line 1: Line longer than 255 characters"},
    });
}
