// Every reader of the run-time tables, the station database, the region
// file, the configured domain and the station position against each kind
// of damage a hand-edited or half-copied file shows: a NUL byte, a blank
// inside a number, a decimal comma, a letter in a number, a line cut
// short, a field too many, a line longer than its reader keeps, a last
// line without its newline.  A damaged line is named with its file and
// line and the run ends 13 (a configured domain that is no domain, or none
// a map can have, ends it 43, a position that is none 31, naming zem.cfg
// and its line or the command line); the same table whole, or in a form
// its format allows (CR line ends, a record over two lines), reads with
// no word and ends 0.  Where a table's format cannot tell a kind of damage
// from a whole line (a comma joins the codes of a variable, free text ends
// a line), the row says so and reads clean.
#include "testutil.h"
#include "core/child_run.h"

#include "zemcty.h"
#include "zemgrd.h"
#include "zemresrc.h"

#include <cstdio>
#include <string>

namespace {

// One reader: the table it reads under file_path (none for a resource),
// the function that names its damage, the whole lines around the line a
// case puts second, and a read that goes through the whole table.  A
// resource reader has its resource, the option that types it, the
// refusal that names its text and where it was written, with the run's
// status, and in func what its decoder says first (or null).
struct Reader {
    const char *file;
    const char *func;
    const char *before, *after;
    void (*read)();
    const char *resource = nullptr, *option = nullptr;
    const char *refusal = nullptr;
    int status = 0;
};

const Reader units = {"units.lup", "UNIT_cvt", "C F *1.8+32", "F C *0.5555556-17.777778",
                      [] { UNIT_cvt(1, "m", "furlong"); }};
const Reader name_conv = {"name_conv", "FILE_set_name", "upa %y.upa - 0", "grib %y.grb - 0", [] {
                              char name[] = "grd";
                              FILE_set_name(name);
                          }};
const Reader variables = {"variable.lup", "VAR_read_varfile", "11 t Temperature", "7 z Geopotential height",
                          [] { VAR_search_var_num("nope"); }};
const Reader centres = {"source.lup", "VAR_source", "7 NCEP", "98 ECMWF", [] {
                            char name[VAR_SOURCE_LEN];
                            VAR_source(name, 5);
                        }};
const Reader model_names = {"mod_name.lup", "VAR_model", "7:96 GFS", "89 NMM", [] {
                                char name[VAR_MODEL_LEN];
                                VAR_model(name, 7001);
                            }};
const Reader parameters = {"grib2_var.lup", "GRIB_get_ver2_param", "0 0 0 0 t K Temperature",
                           "0 0 3 5 z gpm Geopotential height", [] { GRIB_get_ver2_param(7, 9, 9, 9); }};
const Reader models = {"model.lup", "GRD_in_file", "gfs 1x1 g", "mos 2x1 p,q#5", [] {
                           RES_put("model", "nosuch");
                           GRD_in_file();
                       }};
const Reader stations = {"sao.cty", "CTY_read",
                         "Chicago_O'Hare       IL US KORD      1      41.98   -87.90   205 72530     1",
                         "Toronto              ON CA CYYZ      3      43.68   -79.63   173 71624     8", [] {
                             CTY_data city{};
                             CTY_get(nullptr, "nosuch", &city);
                         }};
const Reader regions = {"zem.reg", "DOM_search_file", "us Contiguous_US 1 ps:-97,39,-97,25,17,2.3,2.3",
                        "sw Southwestern 1 ps:-112,37,-112,25,17,1.0,1.0", [] {
                            Domain d{};
                            DOM_decode("mw", &d);
                        }};
// the program's variable file (its menu, macros and listing)
const Reader var_file = {"dravik.var", "VAR_open_file", "t Temperature 1 t", "z Height 1 z",
                         [] { VAR_open_file(nullptr); }};
// the domain a resource configures (the line is its text)
const Reader domain = {nullptr, "DOM_decode: Invalid plot domain", "", "", [] {
                           Domain d{};
                           RES_getval("plot_domain", &d, CV_domain);
                       }, "plot_domain", "-pd", "Invalid domain", 43};
// the station position a resource gives, as the sounding program takes it
const Reader position = {nullptr, nullptr, "", "", [] {
                             char id[GRD_ID_LEN] = "";
                             float lat = 0, lon = 0;
                             if (GRD_prompt_id(id, &lat, &lon) <= 0) ZEM_exit(31);
                         }, "identifier", "-id", "Station not found", 31};

const std::string nul(1, '\0');
const std::string station = "Madison              WI US KMSN      6      43.13   -89.33   264 72641     5";

// station with the latitude's text replaced
std::string station_lat(const std::string &lat)
{
    std::string s = station;
    return s.replace(s.find("43.13"), 5, lat);
}

// Where a case's line stands in its table.
enum class Layout {
    between,   // second, between the reader's two whole lines
    last,      // second and last, without its newline
    crlf,      // between the two, every line ended by CR LF
    alone,     // the whole table (a resource: typed on the command line)
};

struct Case {
    const Reader &reader;
    const char *kind;
    std::string line;     // the table's second line (or lines), or the resource's text
    const char *named;    // "line N: what" after the file (a resource: after func); null: reads clean
    const char *func;     // the naming function when not the reader's
    Layout layout = Layout::between;
};

// The text of a case's table.
std::string table_text(const Case &c)
{
    switch (c.layout) {
    case Layout::last: return zemtest::cat(c.reader.before, "\n", c.line);
    case Layout::crlf: return zemtest::cat(c.reader.before, "\r\n", c.line, "\r\n", c.reader.after, "\r\n");
    case Layout::alone: return c.line;
    case Layout::between: break;
    }
    return zemtest::cat(c.reader.before, "\n", c.line, "\n", c.reader.after, "\n");
}

const Case cases[] = {
    {units, "whole", "K C -273.15 # kelvin", nullptr, nullptr},
    {units, "NUL byte", "K C -273" + nul + ".15", "line 2: NUL byte in the line", nullptr},
    {units, "blank in a number", "K C -273 .15", "line 2: Line of 4 fields, not 3", nullptr},
    {units, "decimal comma", "K C -273,15", "line 2: Bad conversion: -273,15", nullptr},
    {units, "letter", "K C -273.1S", "line 2: Bad conversion: -273.1S", nullptr},
    {units, "cut", "K C", "line 2: Line of 2 fields, not 3", nullptr},
    {units, "field too many", "K C -273.15 K", "line 2: Line of 4 fields, not 3", nullptr},
    {units, "long", "K C -273.15" + std::string(250, ' ') + "x", "line 2: Line longer than 255 characters", nullptr},
    {units, "non-finite", "K C *inf", "line 2: Bad conversion: *inf", nullptr},
    {units, "doubled separator", "K C *1.8++32", "line 2: Bad conversion: *1.8++32", nullptr},
    {units, "trailing characters", "K C -273.15x", "line 2: Bad conversion: -273.15x", nullptr},
    {units, "CR line end", "K C -273.15\r", nullptr, nullptr},

    {name_conv, "whole", "grib_ %e_%y.grb %e.idx 100", nullptr, nullptr},
    {name_conv, "NUL byte", "grib_ %e_%y.grb %e.idx 1" + nul + "00", "line 2: NUL byte in the line", nullptr},
    {name_conv, "blank in a number", "grib_ %e_%y.grb %e.idx 10 0", "line 2: Line of 5 fields, not 2 to 4", nullptr},
    {name_conv, "decimal comma", "grib_ %e_%y.grb %e.idx 1,5", "line 2: Bad minimum size: 1,5", nullptr},
    {name_conv, "letter", "grib_ %e_%y.grb %e.idx 1O0", "line 2: Bad minimum size: 1O0", nullptr},
    {name_conv, "cut", "grib_", "line 2: Line of 1 field, not 2 to 4", nullptr},
    {name_conv, "field too many", "grib_ %e_%y.grb %e.idx 100 x", "line 2: Line of 5 fields, not 2 to 4", nullptr},
    {name_conv, "long", "grib_ %e_%y.grb" + std::string(500, ' ') + "x", "line 2: Line longer than 512 characters",
     nullptr},
    {name_conv, "non-finite", "grib_ %e_%y.grb %e.idx inf", "line 2: Bad minimum size: inf", nullptr},
    {name_conv, "doubled separator (blanks)", "grib_  %e_%y.grb  %e.idx  100", nullptr, nullptr},
    {name_conv, "trailing characters", "grib_ %e_%y.grb %e.idx 100x", "line 2: Bad minimum size: 100x", nullptr},
    {name_conv, "CR line end", "grib_ %e_%y.grb %e.idx 100\r", nullptr, nullptr},

    {variables, "whole", "12 vtemp Virtual temperature", nullptr, nullptr},
    {variables, "NUL byte", "1" + nul + "2 vtemp Virtual temperature", "line 2: NUL byte in the line", nullptr},
    {variables, "blank in a number", "1 2 vtemp Virtual temperature", "line 2: Abbreviation is a number: 2", nullptr},
    {variables, "decimal comma (joins codes)", "12,5 vtemp Virtual temperature", nullptr, nullptr},
    {variables, "letter", "1Z vtemp Virtual temperature", "line 2: Bad codes: 1Z", nullptr},
    {variables, "cut", "12", "line 2: Line of 1 field, not 2", nullptr},
    {variables, "field too many (description)", "12 vtemp Virtual temperature x", nullptr, nullptr},
    {variables, "long", "12 vtemp Virtual temperature" + std::string(1000, ' ') + "x",
     "line 2: Line longer than 1024 characters", nullptr},

    {centres, "whole", "8 NWSTG", nullptr, nullptr},
    {centres, "NUL byte", "8" + nul + " NWSTG", "line 2: NUL byte in the line", nullptr},
    {centres, "blank in a number (name)", "9 8 NWSTG", nullptr, nullptr},
    {centres, "decimal comma", "8,5 NWSTG", "line 2: Not a whole number: \"8,5\"", nullptr},
    {centres, "letter", "8x NWSTG", "line 2: Not a whole number: \"8x\"", nullptr},
    {centres, "cut", "8", "line 2: Line of 1 field, not 2", nullptr},
    {centres, "field too many (name)", "8 NWSTG x", nullptr, nullptr},
    {centres, "long", "8 NWSTG" + std::string(1020, ' ') + "x", "line 2: Line longer than 1024 characters", nullptr},

    {model_names, "whole", "7:84 MESO", nullptr, nullptr},
    {model_names, "NUL byte", "7:8" + nul + "4 MESO", "line 2: NUL byte in the line", nullptr},
    {model_names, "blank in a number", "7: 84 MESO", "line 2: Not a model number: 7:", nullptr},
    {model_names, "decimal comma", "7,84 MESO", "line 2: Not a model number: 7,84", nullptr},
    {model_names, "letter", "7:8x4 MESO", "line 2: Not a model number: 7:8x4", nullptr},
    {model_names, "cut", "7:84", "line 2: Line of 1 field, not 2", nullptr},
    {model_names, "field too many (name)", "7:84 MESO x", nullptr, nullptr},
    {model_names, "long", "7:84 MESO" + std::string(1020, ' ') + "x", "line 2: Line longer than 1024 characters",
     nullptr},

    {parameters, "whole", "0 0 2 2 u m/s u-component of wind", nullptr, nullptr},
    {parameters, "NUL byte", "0 0 2" + nul + "2 u m/s u-component of wind", "line 2: NUL byte in the line", nullptr},
    {parameters, "blank in a number", "0 0 2 2 2 u m/s u-component of wind", "line 2: Name is a number: 2", nullptr},
    {parameters, "decimal comma", "0 0 2,5 2 u m/s u-component of wind", "line 2: Not a whole number: \"2,5\"",
     nullptr},
    {parameters, "letter", "0 0 2 2x u m/s u-component of wind", "line 2: Not a whole number: \"2x\"", nullptr},
    {parameters, "cut", "0 0 2 2 u m/s", "line 2: Line of 6 fields, not 7", nullptr},
    {parameters, "field too many (long name)", "0 0 2 2 u m/s u wind x", nullptr, nullptr},
    {parameters, "long", "0 0 2 2 u m/s u" + std::string(1020, ' ') + "x", "line 2: Line longer than 1024 characters",
     nullptr},

    // a request is free text: only what every line refuses is damage
    {var_file, "whole", "thk Thickness 1 sub(p500:z,p1000:z)", nullptr, nullptr},
    {var_file, "NUL byte", "thk Thick" + nul + "ness 1 sub(p500:z,p1000:z)", "line 2: NUL byte in the line", nullptr},
    {var_file, "field too many (definition)", "thk Thickness 1 sub(p500:z, p1000:z)", nullptr, nullptr},
    {var_file, "long", "thk Thickness 1 t" + std::string(65536, ' ') + "x", "line 2: Line longer than 65536 characters",
     nullptr},

    {models, "whole", "quad 2x2 a,b#212,c,d", nullptr, nullptr},
    {models, "NUL byte", "quad 2x" + nul + "2 a,b#212,c,d", "line 2: NUL byte in the line", nullptr},
    {models, "blank in a number", "quad 2 x2 a,b#212,c,d", "line 2: Bad mosaic size: 2", nullptr},
    {models, "decimal comma", "quad 2,5x2 a,b#212,c,d", "line 2: Bad mosaic size: 2,5x2", nullptr},
    {models, "letter", "quad 2x2 a,b#2l2,c,d", "line 2: Bad piece list: a,b#2l2,c,d", nullptr},
    // the words run on into the next line's entry, and the table ends
    // inside an entry
    {models, "cut", "quad 2x2", "line 3: Entry cut short: 2x1 p,q#5", nullptr},
    {models, "field too many", "quad 2x2 a,b#212,c,d x", "line 2: Bad mosaic size: mos", nullptr},
    {models, "long", "quad 2x2 a,b#212,c,d" + std::string(1010, ' ') + "x", "line 2: Line longer than 1024 characters",
     nullptr},
    {models, "non-finite", "quad 2x2 a,b#inf,c,d", "line 2: Bad piece list: a,b#inf,c,d", nullptr},
    {models, "doubled separator", "quad 2x2 a,,c,d", "line 2: Bad piece list: a,,c,d", nullptr},
    {models, "trailing characters", "quad 2x2x a,b#212,c,d", "line 2: Bad mosaic size: 2x2x", nullptr},
    {models, "last line without newline", "quad 2x2 a,b#212,c,d", "line 2: Last line without its newline", nullptr,
     Layout::last},
    {models, "CR line ends", "quad 2x2 a,b#212,c,d", nullptr, nullptr, Layout::crlf},
    // its words are an entry wherever the lines break
    {models, "entry over two lines", "quad 2x2\n  a,b#212,c,d", nullptr, nullptr},

    {stations, "whole", station, nullptr, nullptr},
    {stations, "NUL byte", station_lat("43" + nul + "13"), "line 2: NUL byte in the line", nullptr},
    {stations, "blank in a number", station_lat("43 .13"), "line 2: Line of 11 fields, not 10", nullptr},
    {stations, "decimal comma", station_lat("43,13"), "line 2: Not a number: \"43,13\"", nullptr},
    {stations, "letter", station_lat("43.l3"), "line 2: Not a number: \"43.l3\"", nullptr},
    {stations, "letter for a digit", station.substr(0, station.find("72641")) + "726A1     5",
     "line 2: Not a whole number: \"726A1\"", nullptr},
    {stations, "doubled separator", station_lat("43..13"), "line 2: Not a number: \"43..13\"", nullptr},
    {stations, "trailing characters", station_lat("43.13N"), "line 2: Not a number: \"43.13N\"", nullptr},
    {stations, "non-finite", station_lat("nan"), "line 2: Not a number: \"nan\"", nullptr},
    {stations, "out of range", station_lat("1e999"), "line 2: Not a number: \"1e999\"", nullptr},
    // the next line begins the next station
    {stations, "cut", station.substr(0, station.find("43.13") + 5), "line 2: Line of 6 fields, not 10", nullptr},
    {stations, "field too many", station + " 7", "line 2: Line of 11 fields, not 10", nullptr},
    {stations, "long", station + std::string(1000, ' ') + "x", "line 2: Line longer than 1024 characters", nullptr},
    {stations, "last line without newline", station, "line 2: Last line without its newline", nullptr, Layout::last},
    {stations, "CR line ends", station, nullptr, nullptr, Layout::crlf},
    // line ends are blanks like any other
    {stations, "record over two lines", "Madison  WI US KMSN  6\n   43.13   -89.33   264 72641     5", nullptr, nullptr},
    {stations, "record over two lines, a field too many",
     "Madison  WI US KMSN  6\n   43.13   -89.33   264 72641     5 7", "line 2: Record of 11 fields, not 10", nullptr},
    {stations, "record over two lines, cut", "Madison  WI US KMSN  6\n   43.13", "line 2: Record of 6 fields, not 10",
     nullptr},
    {stations, "no station", "", "No stations in the file", "CTY_get", Layout::alone},
    {stations, "blank lines alone", "\n  \n", "No stations in the file", "CTY_get", Layout::alone},

    {regions, "whole", "mw Midwestern 1 ps:-93,43,-93,25,17,1.1,1.1", nullptr, nullptr},
    {regions, "NUL byte", "mw Midwestern 1 ps:-93,4" + nul + "3,-93,25,17,1.1,1.1", "line 2: NUL byte in the line",
     nullptr},
    {regions, "blank in a number", "mw Midwestern 1 ps:-93,43,-93,25,17,1 .1,1.1", "line 2: Line of 5 fields, not 4",
     nullptr},
    {regions, "decimal comma", "mw Midwestern 1,0 ps:-93,43,-93,25,17,1.1,1.1", "line 2: Not a whole number: \"1,0\"",
     nullptr},
    {regions, "letter", "mw Midwestern 1 ps:-9O,43,-93,25,17,1.1,1.1",
     "line 2: Invalid domain string: ps:-9O,43,-93,25,17,1.1,1.1", "DOM_decode"},
    {regions, "cut", "mw Midwestern 1", "line 2: Line of 3 fields, not 4", nullptr},
    {regions, "last number missing", "mw Midwestern 1 ps:-93,43,-93,25,17,1.1",
     "line 2: Invalid domain string: ps:-93,43,-93,25,17,1.1", "DOM_decode"},
    {regions, "field too many", "mw Midwestern 1 ps:-93,43,-93,25,17,1.1,1.1,1.1",
     "line 2: Invalid domain string: ps:-93,43,-93,25,17,1.1,1.1,1.1", "DOM_decode"},
    {regions, "doubled separator", "mw Midwestern 1 ps:-93,43,,-93,25,17,1.1,1.1",
     "line 2: Invalid domain string: ps:-93,43,,-93,25,17,1.1,1.1", "DOM_decode"},
    {regions, "trailing characters", "mw Midwestern 1 ps:-93,43,-93,25,17,1.1,1.1x",
     "line 2: Invalid domain string: ps:-93,43,-93,25,17,1.1,1.1x", "DOM_decode"},
    {regions, "non-finite", "mw Midwestern 1 ps:-93,nan,-93,25,17,1.1,1.1",
     "line 2: Invalid domain string: ps:-93,nan,-93,25,17,1.1,1.1", "DOM_decode"},
    {regions, "out of range", "mw Midwestern 1 ps:-93,95,-93,25,17,1.1,1.1",
     "line 2: Invalid domain string: ps:-93,95,-93,25,17,1.1,1.1", "DOM_decode"},
    {regions, "long", "mw Midwestern 1 ps:-93,43,-93,25,17,1.1,1.1" + std::string(500, ' ') + "x",
     "line 2: Line longer than 500 characters", nullptr},
    {regions, "last line without newline", "mw Midwestern 1 ps:-93,43,-93,25,17,1.1,1.1",
     "line 2: Last line without its newline", nullptr, Layout::last},
    {regions, "CR line ends", "mw Midwestern 1 ps:-93,43,-93,25,17,1.1,1.1", nullptr, nullptr, Layout::crlf},

    {domain, "whole", "ps:-93,43,-93,25,17,1.1,1.1", nullptr, nullptr},
    // given on the command line, as one word with its blank
    {domain, "blank in a number", "ps:-93,43,-93,25,17,1 .1,1.1", "", nullptr, Layout::alone},
    {domain, "decimal comma", "ps:-93,43,-93,25,17,1,1,1.1", ": centre latitude -93 not in -90 to 90", nullptr},
    {domain, "two points", "ps:-93,43,-93,25,17,1..1,1.1", "", nullptr},
    {domain, "letter", "ps:-9O,43,-93,25,17,1.1,1.1", "", nullptr},
    {domain, "doubled separator", "ps:-93,43,,-93,25,17,1.1,1.1", ": no centre", nullptr},
    {domain, "trailing characters", "ps:-93,43,-93,25,17,1.1,1.1x", "", nullptr},
    {domain, "non-finite", "ps:-93,43,-93,25,17,inf,1.1", "", nullptr},
    {domain, "cut", "ps:-93,43,-", "", nullptr},
    {domain, "last number missing", "ps:-93,43,-93,25,17,1.1", ": centre latitude -93 not in -90 to 90", nullptr},
    {domain, "field too many", "ps:-93,43,-93,25,17,1.1,1.1,1.1", "", nullptr},
    {domain, "centre latitude 95", "ps,95,-93,25,17,1,1", ": centre latitude 95 not in -90 to 90", nullptr},
    {domain, "spacing 0", "ps:-93,43,-93,25,17,0,0", ": spacing 0", nullptr},
    {domain, "negative point count", "ps:-93,43,-93,-25,17,1.1,1.1", ": point count -25 below 1", nullptr},
    {domain, "empty centre item", "ps:-93,,-93,25,17,1.1,1.1", ": no centre", nullptr},

    // a text that is no two whole numbers is looked for as a station
    {position, "whole", "40.0,-90.0", nullptr, nullptr},
    {position, "blank in a number", "40 .0,-90.0", "", nullptr, Layout::alone},
    {position, "decimal comma", "40,5,-90.0", "", nullptr},
    {position, "letter", "40.0,-9O.0", "", nullptr},
    {position, "doubled separator", "40.0,,-90.0", "", nullptr},
    {position, "trailing characters", "40.0,-90x", "", nullptr},
    {position, "non-finite", "nan,-90.0", "", nullptr},
    {position, "cut", "40.0,", "", nullptr},
    {position, "field too many", "40,0,-90.0", "", nullptr},
};

// Runs a reader over its table of the given text (a resource's reader
// with the text as the resource), in a run of its own.
zemtest::ChildResult run_reader(const Reader &reader, const std::string &dir, const std::string &text)
{
    // no naming conventions: a selected name is its own template
    zemtest::write_file(dir + "/name_conv", "# none\n");
    if (reader.file) zemtest::write_file(zemtest::cat(dir, "/", reader.file), text);
    return zemtest::run_in_child("", [&reader, &dir, &text]() -> std::string {
        static const char *args[] = {"dravik", nullptr};   // the store keeps the pointer
        RES_setCL(1, const_cast<char **>(args));
        RES_put("file_path", dir.c_str());
        if (!reader.file) RES_put("plot_domain", text.c_str());
        reader.read();
        ZEM_exit(0);
    });
}

// Runs every case of one reader, each in a run of its own.  A domain's
// refusal names where it was written.
void check_reader(const Reader &reader)
{
    for (const Case &c : cases) {
        if (&c.reader != &reader) continue;
        SCOPED_TRACE(c.kind);
        const std::string dir = zemtest::enter_scratch_dir();
        const std::string path = c.reader.file ? zemtest::cat(dir, "/", c.reader.file) : "";
        // no naming conventions: a selected name is its own template
        zemtest::write_file(dir + "/name_conv", "# none\n");
        // a resource is configured in zem.cfg, or given on the command line
        const bool typed = c.layout == Layout::alone;
        if (c.reader.file) zemtest::write_file(path, table_text(c));
        else if (!typed) zemtest::write_file(dir + "/zem.cfg", zemtest::cat("# the value\ndravik.", c.reader.resource, " ",
                                                                            c.line, "\n"));
        zemtest::ChildResult r = zemtest::run_in_child("", [&c, &dir, typed]() -> std::string {
            static const char *args[] = {"dravik", nullptr, nullptr, nullptr};   // the store keeps the pointers
            if (c.reader.file) {
                RES_setCL(1, const_cast<char **>(args));
            } else {
                zemtest::scrub_environment();
                args[1] = c.reader.option;
                args[2] = c.line.c_str();
                RES_init(typed ? 3 : 1, const_cast<char **>(args), RES_dravik_keyed, RES_dravik_positional);
            }
            RES_put("file_path", dir.c_str());
            c.reader.read();
            ZEM_exit(0);
        });
        if (!c.named) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        } else if (!c.reader.file) {
            const std::string refused = zemtest::cat(c.reader.refusal, ": ", c.line,
                                                     typed ? " (the command line)\n" : " (./zem.cfg line 2)\n");
            if (c.reader.func) EXPECT_EQ(r.err, zemtest::cat(c.reader.func, c.named, "\n", refused));
            else EXPECT_TRUE(r.err.ends_with(refused)) << r.err;
            EXPECT_EQ(r.status, c.reader.status);
        } else {
            const std::string named = zemtest::cat(c.func ? c.func : c.reader.func, ": ", path, ": ", c.named, "\n");
            EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
            EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
        }
    }
}

// Whole tables of the readers that read through the shared text source:
// CR LF line ends read as LF ends; a copy cut inside its last line (no
// newline at its end) is named at that line; a table of variables or
// parameters with no entry is named, since no word or product could be
// named through it.
struct Shape {
    const Reader &reader;
    const char *kind;
    std::string text;
    const char *named;   // after the file; null: reads clean
};

std::string crlf(const Reader &r) { return zemtest::cat(r.before, "\r\n", r.after, "\r\n"); }
std::string cut(const Reader &r) { return zemtest::cat(r.before, "\n", std::string(r.after).substr(0, 4)); }

const Shape shapes[] = {
    {variables, "CR LF", crlf(variables), nullptr},
    {variables, "cut", cut(variables), "line 2: Last line without its newline"},
    {variables, "empty", "", "No entries in the table"},
    {variables, "blank lines only", "\n \n", "No entries in the table"},
    {centres, "CR LF", crlf(centres), nullptr},
    {centres, "cut", cut(centres), "line 2: Last line without its newline"},
    {model_names, "CR LF", crlf(model_names), nullptr},
    {model_names, "cut", cut(model_names), "line 2: Last line without its newline"},
    {parameters, "CR LF", crlf(parameters), nullptr},
    {parameters, "cut", cut(parameters), "line 2: Last line without its newline"},
    {parameters, "empty", "", "No entries in the table"},
    {parameters, "comments only", "# centre discipline category number name units\n", "No entries in the table"},
    {var_file, "CR LF", crlf(var_file), nullptr},
    {var_file, "cut", cut(var_file), "line 2: Last line without its newline"},
};

} // namespace

TEST(TableDamage, UnitTable) { check_reader(units); }
TEST(TableDamage, NamingConventions) { check_reader(name_conv); }
TEST(TableDamage, VariableTable) { check_reader(variables); }
TEST(TableDamage, CentreTable) { check_reader(centres); }
TEST(TableDamage, ModelNameTable) { check_reader(model_names); }
TEST(TableDamage, ParameterTable) { check_reader(parameters); }
TEST(TableDamage, ModelTable) { check_reader(models); }
TEST(TableDamage, StationDatabase) { check_reader(stations); }
TEST(TableDamage, RegionFile) { check_reader(regions); }
TEST(TableDamage, ConfiguredDomain) { check_reader(domain); }
TEST(TableDamage, VariableFile) { check_reader(var_file); }

TEST(TableDamage, LineEndsAndEmptyTables)
{
    for (const Shape &c : shapes) {
        SCOPED_TRACE(zemtest::cat(c.reader.file, ": ", c.kind));
        const std::string dir = zemtest::enter_scratch_dir();
        zemtest::ChildResult r = run_reader(c.reader, dir, c.text);
        if (!c.named) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        } else {
            EXPECT_EQ(r.err, zemtest::cat(c.reader.func, ": ", dir, "/", c.reader.file, ": ", c.named, "\n"));
            EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
        }
    }
}

TEST(TableDamage, StationPosition) { check_reader(position); }
