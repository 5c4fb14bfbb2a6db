// Every reader of outside text that is no data file against each kind of
// damage a hand-edited or half-copied file shows: the run-time tables, the
// station database, the region file, the time and level menus, the
// defaults file (its lines, and a number-valued resource in it), and the
// words a resource gives (the configured domain, the station position, the
// plot parameters, the forecast time), each typed on the command line or
// written in zem.cfg.  The kinds: a NUL byte, a blank inside a number, a
// decimal comma, a letter for a digit, a doubled separator, trailing
// characters, a number no float holds, a line cut short, a field too many,
// a line longer than its reader keeps, a last line without its newline,
// CR line ends.  A damaged line is named with its file and line and the
// run ends 13; a resource's word that is refused is named with the word
// and where it was written, zem.cfg and its line or the command line (a
// number ends the run 13, a domain that is none 43, a position that is
// none 31, a forecast time that is none 10 as the sounding program ends
// when it made nothing; a refused plot parameter keeps the plot's own
// value and the run ends 13 too).  The same table whole, or in a form its
// format allows (CR line ends, a record over two lines, a quoted value),
// reads with no word and ends 0.  Where a format cannot tell a kind of
// damage from a whole line (a comma joins the codes of a variable or
// separates plot parameters, free text ends a line, a menu's answer word
// is any word, a defaults line's value is its second word), the row says
// so and reads clean.
#include "testutil.h"
#include "core/child_run.h"

#include "zemcty.h"
#include "zemgrd.h"
#include "zemresrc.h"
#include "zemupa.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <span>
#include <string>

namespace {

// One reader: the table it reads under file_path (none for a resource),
// the function that names its damage, the whole lines around the line a
// case puts second, and a read that goes through the whole table.  A
// resource reader has its resource, the option that types it, the
// refusal that names its text and where it was written, with the run's
// status, and in func what its decoder says first (or null; with no
// refusal, func and the case's words are the whole refusal); before is
// the first line of the zem.cfg that gives it (empty: a comment).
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
// the time and level menus, which the sounding program reads from the
// file folder
const Reader time_menu = {"dravik.tim", "MENU_read_file", "00 Analysis 1", "12 Twelve_hours 1",
                          [] { GRD_read_time_menu(); }};
const Reader level_menu = {"dravik.lev", "MENU_read_file", "850mb 850_mb 1", "500mb 500_mb 1",
                           [] { UPA_read_level_menu(); }};
// the defaults file (zem.cfg) and the number of a resource written in it;
// its first line gives another resource, which a CR must not change
const Reader defaults = {nullptr, "RES_getval: plot_scale: ", "dravik.plot_type none", "", [] {
                             float scale = 1;
                             RES_getval("plot_scale", &scale, CV_float);
                             const char *type = RES_get("plot_type");
                             if (type && std::strcmp(type, "none") != 0)
                                 std::fprintf(stderr, "plot_type \"%s\"\n", type);
                         }, "plot_scale", "-sc", nullptr, ZEM_STATUS_DAMAGED};
// the plot parameters of the sounding program's diagrams
const Reader plot_params = {nullptr, nullptr, "", "", [] {
                                THERM_plot_param();
                                HODO_plot_param();
                                PLT_param_decode();
                            }, "plot_param", "-pp", "Invalid plot parameter", ZEM_STATUS_DAMAGED};
// the forecast time, as the sounding program takes it: a time that is
// none ends its loop of times before it made anything
constexpr int no_sounding = 10;
const Reader time_word = {nullptr, nullptr, "", "", [] {
                              if (!GRD_prompt_time()) ZEM_exit(no_sounding);
                          }, "time", "-ft", "Not a forecast time", no_sounding};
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

// Where a case's line stands in its table (a resource's text: in zem.cfg,
// after a first line).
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
    const char *named;    // "line N: what" after the file (a resource's refusal: after func); null: reads clean
    const char *func;     // the naming function when not the reader's (a resource: a reader of zem.cfg's lines)
    Layout layout = Layout::between;
    const char *shown = nullptr;   // a resource's text as its refusal shows it, when not as written
};

// The text of a case's table; for a resource, of the zem.cfg giving it.
std::string table_text(const Case &c)
{
    if (!c.reader.file) {
        const char *end = c.layout == Layout::crlf ? "\r\n" : "\n";
        return zemtest::cat(c.reader.before[0] ? c.reader.before : "# the value", end, "dravik.", c.reader.resource,
                            " ", c.line, c.layout == Layout::last ? "" : end);
    }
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
    {units, "last line without newline", "K C -273.15", "line 2: Last line without its newline", nullptr, Layout::last},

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
    {name_conv, "last line without newline", "grib_ %e_%y.grb %e.idx 100", "line 2: Last line without its newline",
     nullptr, Layout::last},

    {variables, "whole", "12 vtemp Virtual temperature", nullptr, nullptr},
    {variables, "NUL byte", "1" + nul + "2 vtemp Virtual temperature", "line 2: NUL byte in the line", nullptr},
    {variables, "blank in a number", "1 2 vtemp Virtual temperature", "line 2: Abbreviation is a number: 2", nullptr},
    {variables, "decimal comma (joins codes)", "12,5 vtemp Virtual temperature", nullptr, nullptr},
    {variables, "letter", "1Z vtemp Virtual temperature", "line 2: Bad codes: 1Z", nullptr},
    {variables, "cut", "12", "line 2: Line of 1 field, not 2", nullptr},
    {variables, "field too many (description)", "12 vtemp Virtual temperature x", nullptr, nullptr},
    {variables, "long", "12 vtemp Virtual temperature" + std::string(1000, ' ') + "x",
     "line 2: Line longer than 1024 characters", nullptr},
    {variables, "non-finite", "inf vtemp Virtual temperature", "line 2: Bad codes: inf", nullptr},
    {variables, "doubled separator", "12,,5 vtemp Virtual temperature", "line 2: Bad codes: 12,,5", nullptr},
    {variables, "trailing characters", "12x vtemp Virtual temperature", "line 2: Bad codes: 12x", nullptr},
    {variables, "last line without newline", "7 z Geop", "line 2: Last line without its newline", nullptr,
     Layout::last},
    {variables, "CR line ends", "12 vtemp Virtual temperature", nullptr, nullptr, Layout::crlf},
    // no word could be named through a table of no entry
    {variables, "empty", "", "No entries in the table", nullptr, Layout::alone},
    {variables, "blank lines only", "\n \n", "No entries in the table", nullptr, Layout::alone},

    {centres, "whole", "8 NWSTG", nullptr, nullptr},
    {centres, "NUL byte", "8" + nul + " NWSTG", "line 2: NUL byte in the line", nullptr},
    {centres, "blank in a number (name)", "9 8 NWSTG", nullptr, nullptr},
    {centres, "decimal comma", "8,5 NWSTG", "line 2: Not a whole number: \"8,5\"", nullptr},
    {centres, "letter", "1O NWSTG", "line 2: Not a whole number: \"1O\"", nullptr},
    {centres, "trailing characters", "8x NWSTG", "line 2: Not a whole number: \"8x\"", nullptr},
    {centres, "non-finite", "inf NWSTG", "line 2: Not a whole number: \"inf\"", nullptr},
    {centres, "doubled separator", "8--1 NWSTG", "line 2: Not a whole number: \"8--1\"", nullptr},
    {centres, "last line without newline", "98 E", "line 2: Last line without its newline", nullptr, Layout::last},
    {centres, "CR line ends", "8 NWSTG", nullptr, nullptr, Layout::crlf},
    {centres, "cut", "8", "line 2: Line of 1 field, not 2", nullptr},
    {centres, "field too many (name)", "8 NWSTG x", nullptr, nullptr},
    {centres, "long", "8 NWSTG" + std::string(1020, ' ') + "x", "line 2: Line longer than 1024 characters", nullptr},
    // no centre could be named through a table of no entry
    {centres, "empty", "", "No entries in the table", nullptr, Layout::alone},
    {centres, "comments and blank lines only", "# number name\n\n", "No entries in the table", nullptr, Layout::alone},

    {model_names, "whole", "7:84 MESO", nullptr, nullptr},
    {model_names, "NUL byte", "7:8" + nul + "4 MESO", "line 2: NUL byte in the line", nullptr},
    {model_names, "blank in a number", "7: 84 MESO", "line 2: Not a model number: 7:", nullptr},
    {model_names, "decimal comma", "7,84 MESO", "line 2: Not a model number: 7,84", nullptr},
    {model_names, "letter", "7:8x4 MESO", "line 2: Not a model number: 7:8x4", nullptr},
    {model_names, "doubled separator", "7::84 MESO", "line 2: Not a model number: 7::84", nullptr},
    {model_names, "trailing characters", "7:84x MESO", "line 2: Not a model number: 7:84x", nullptr},
    {model_names, "non-finite", "7:inf MESO", "line 2: Not a model number: 7:inf", nullptr},
    {model_names, "last line without newline", "89 N", "line 2: Last line without its newline", nullptr,
     Layout::last},
    {model_names, "CR line ends", "7:84 MESO", nullptr, nullptr, Layout::crlf},
    {model_names, "cut", "7:84", "line 2: Line of 1 field, not 2", nullptr},
    {model_names, "field too many (name)", "7:84 MESO x", nullptr, nullptr},
    {model_names, "long", "7:84 MESO" + std::string(1020, ' ') + "x", "line 2: Line longer than 1024 characters",
     nullptr},
    // no model could be named through a table of no entry; a blank line
    // ends the table
    {model_names, "empty", "", "No entries in the table", nullptr, Layout::alone},
    {model_names, "comments only", "# centre:model name\n", "No entries in the table", nullptr, Layout::alone},
    {model_names, "a blank line first", "\n7:96 GFS\n", "No entries in the table", nullptr, Layout::alone},

    {parameters, "whole", "0 0 2 2 u m/s u-component of wind", nullptr, nullptr},
    {parameters, "NUL byte", "0 0 2" + nul + "2 u m/s u-component of wind", "line 2: NUL byte in the line", nullptr},
    {parameters, "blank in a number", "0 0 2 2 2 u m/s u-component of wind", "line 2: Name is a number: 2", nullptr},
    {parameters, "decimal comma", "0 0 2,5 2 u m/s u-component of wind", "line 2: Not a whole number: \"2,5\"",
     nullptr},
    {parameters, "letter", "0 0 2 O u m/s u-component of wind", "line 2: Not a whole number: \"O\"", nullptr},
    {parameters, "trailing characters", "0 0 2 2x u m/s u-component of wind", "line 2: Not a whole number: \"2x\"",
     nullptr},
    {parameters, "non-finite", "0 0 2 inf u m/s u-component of wind", "line 2: Not a whole number: \"inf\"", nullptr},
    {parameters, "doubled separator", "0 0 2 2..5 u m/s u-component of wind", "line 2: Not a whole number: \"2..5\"",
     nullptr},
    {parameters, "last line without newline", "0 0 3", "line 2: Last line without its newline", nullptr,
     Layout::last},
    {parameters, "CR line ends", "0 0 2 2 u m/s u-component of wind", nullptr, nullptr, Layout::crlf},
    // no product could be named through a table of no entry
    {parameters, "empty", "", "No entries in the table", nullptr, Layout::alone},
    {parameters, "comments only", "# centre discipline category number name units\n", "No entries in the table",
     nullptr, Layout::alone},
    {parameters, "cut", "0 0 2 2 u m/s", "line 2: Line of 6 fields, not 7", nullptr},
    {parameters, "field too many (long name)", "0 0 2 2 u m/s u wind x", nullptr, nullptr},
    {parameters, "long", "0 0 2 2 u m/s u" + std::string(1020, ' ') + "x", "line 2: Line longer than 1024 characters",
     nullptr},

    // a request is free text: only what every line refuses is damage
    {var_file, "whole", "thk Thickness 1 sub(p500:z,p1000:z)", nullptr, nullptr},
    {var_file, "NUL byte", "thk Thick" + nul + "ness 1 sub(p500:z,p1000:z)", "line 2: NUL byte in the line", nullptr},
    {var_file, "field too many (definition)", "thk Thickness 1 sub(p500:z, p1000:z)", nullptr, nullptr},
    {var_file, "blank in a number (definition)", "thk Thickness 1 sub(p5 00:z,p1000:z)", nullptr, nullptr},
    {var_file, "decimal comma (definition)", "thk Thickness 1 sub(p500:z,p1000,5:z)", nullptr, nullptr},
    {var_file, "letter (definition)", "thk Thickness 1 sub(p5O0:z,p1000:z)", nullptr, nullptr},
    {var_file, "doubled separator (definition)", "thk Thickness 1 sub(p500:z,,p1000:z)", nullptr, nullptr},
    {var_file, "trailing characters (definition)", "thk Thickness 1 sub(p500:z,p1000:z)x", nullptr, nullptr},
    {var_file, "non-finite (definition)", "thk Thickness 1 mul(t,inf)", nullptr, nullptr},
    // a line of fewer words is no menu entry, and lists nothing
    {var_file, "cut", "thk", nullptr, nullptr},
    {var_file, "last line without newline", "z He", "line 2: Last line without its newline", nullptr, Layout::last},
    {var_file, "CR line ends", "thk Thickness 1 sub(p500:z,p1000:z)", nullptr, nullptr, Layout::crlf},
    // a definition goes on after a backslash
    {var_file, "definition over two lines", "thk Thickness 1 sub(p500:z,\\\n p1000:z)", nullptr, nullptr},

    // an answer word and a name are any words (a time or a level is
    // decoded when its row is chosen); a rule that is no '0' or '1' is a
    // list of conditions, and one that holds none hides its row; a
    // definition may follow the rule
    {time_menu, "whole", "06 Six_hours 1", nullptr, nullptr},
    {time_menu, "NUL byte", "06 Six_h" + nul + "ours 1", "line 2: NUL byte in the line", nullptr},
    {time_menu, "blank in a number (hidden row)", "0 6 Six_hours 1", nullptr, nullptr},
    {time_menu, "decimal comma (answer word)", "0,6 Six_hours 1", nullptr, nullptr},
    {time_menu, "letter (answer word)", "O6 Six_hours 1", nullptr, nullptr},
    {time_menu, "doubled separator (blanks)", "06  Six_hours  1", nullptr, nullptr},
    {time_menu, "trailing characters (rule)", "06 Six_hours 1x", nullptr, nullptr},
    {time_menu, "non-finite (answer word)", "inf Never 1", nullptr, nullptr},
    {time_menu, "cut", "06 Six_hours", "line 2: Line of 2 fields, not 3", nullptr},
    {time_menu, "field too many (definition)", "06 Six_hours 1 x", nullptr, nullptr},
    {time_menu, "long", "06 Six_hours 1 " + std::string(65536, 'x'), "line 2: Line longer than 65536 characters",
     nullptr},
    {time_menu, "last line without newline", "06 Six_hours 1", "line 2: Last line without its newline", nullptr,
     Layout::last},
    {time_menu, "CR line ends", "06 Six_hours 1", nullptr, nullptr, Layout::crlf},
    {time_menu, "rule of conditions", "06 Six_hours mo=gfs*,mo=eta", nullptr, nullptr},

    {level_menu, "whole", "700mb 700_mb 1", nullptr, nullptr},
    {level_menu, "NUL byte", "700mb 7" + nul + "00_mb 1", "line 2: NUL byte in the line", nullptr},
    {level_menu, "blank in a number (hidden row)", "70 0mb 700_mb 1", nullptr, nullptr},
    {level_menu, "decimal comma (answer word)", "700,5mb 700_mb 1", nullptr, nullptr},
    {level_menu, "letter (answer word)", "7O0mb 700_mb 1", nullptr, nullptr},
    {level_menu, "doubled separator (blanks)", "700mb  700_mb  1", nullptr, nullptr},
    {level_menu, "trailing characters (rule)", "700mb 700_mb 1x", nullptr, nullptr},
    {level_menu, "non-finite (answer word)", "infmb Never 1", nullptr, nullptr},
    {level_menu, "cut", "700mb", "line 2: Line of 1 field, not 3", nullptr},
    {level_menu, "field too many (definition)", "700mb 700_mb 1 x", nullptr, nullptr},
    {level_menu, "long", "700mb 700_mb 1 " + std::string(65536, 'x'), "line 2: Line longer than 65536 characters",
     nullptr},
    {level_menu, "last line without newline", "700mb 700_mb 1", "line 2: Last line without its newline", nullptr,
     Layout::last},
    {level_menu, "CR line ends", "700mb 700_mb 1", nullptr, nullptr, Layout::crlf},
    {level_menu, "rule of conditions", "700mb 700_mb mo=gfs&ft=h06,mo=eta", nullptr, nullptr},
    {level_menu, "entry continued", "700mb 700_mb 1 t \\\n  z", nullptr, nullptr},

    // a value is the line's second word (or its text in double quotes): a
    // blank ends it, and what follows is passed over; a name without a
    // value sets nothing
    {defaults, "whole", "1.5", nullptr, nullptr},
    {defaults, "NUL byte", "1." + nul + "5", "line 2: NUL byte in the line", "DEF_get"},
    {defaults, "blank in a number (second word)", "1 .5", nullptr, nullptr},
    {defaults, "blank in a number", "1 .5", "Not a number: \"1 .5\"", nullptr, Layout::alone},
    {defaults, "decimal comma", "1,5", "Not a number: \"1,5\"", nullptr},
    {defaults, "letter", "1.O", "Not a number: \"1.O\"", nullptr},
    {defaults, "doubled separator", "1..5", "Not a number: \"1..5\"", nullptr},
    {defaults, "trailing characters", "1.5x", "Not a number: \"1.5x\"", nullptr},
    {defaults, "non-finite", "inf", "Not a number: \"inf\"", nullptr},
    {defaults, "out of range", "1e999", "Not a number: \"1e999\"", nullptr},
    {defaults, "cut (no value)", "", nullptr, nullptr},
    {defaults, "field too many (passed over)", "1.5 2", nullptr, nullptr},
    {defaults, "quoted", "\"1.5\"", nullptr, nullptr},
    {defaults, "quoted, with a blank", "\"1 .5\"", "Not a number: \"1 .5\"", nullptr},
    {defaults, "line of 249 characters", "1.5" + std::string(249 - 21, ' '), nullptr, nullptr},
    {defaults, "long", "1.5" + std::string(250 - 21, ' '), "line 2: Line longer than 249 characters", "DEF_get"},
    {defaults, "last line without newline", "1.5", "line 2: Last line without its newline", "DEF_get", Layout::last},
    {defaults, "CR line ends", "1.5", nullptr, nullptr, Layout::crlf},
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
    {stations, "no station", "", "No stations in the file", nullptr, Layout::alone},
    {stations, "blank lines alone", "\n  \n", "No stations in the file", nullptr, Layout::alone},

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
    {regions, "negative spacing", "mw Midwestern 1 ps:-93,43,-93,25,17,-1.1,1.1",
     "line 2: Invalid domain string: ps:-93,43,-93,25,17,-1.1,1.1", "DOM_decode"},
    {regions, "negative spacing, Lambert", "mw Midwestern 1 lamb:90:-95:25:25,43,-93,25,17,0.8,-0.8",
     "line 2: Invalid domain string: lamb:90:-95:25:25,43,-93,25,17,0.8,-0.8", "DOM_decode"},
    {regions, "long", "mw Midwestern 1 ps:-93,43,-93,25,17,1.1,1.1" + std::string(500, ' ') + "x",
     "line 2: Line longer than 500 characters", nullptr},
    {regions, "last line without newline", "mw Midwestern 1 ps:-93,43,-93,25,17,1.1,1.1",
     "line 2: Last line without its newline", nullptr, Layout::last},
    {regions, "CR line ends", "mw Midwestern 1 ps:-93,43,-93,25,17,1.1,1.1", nullptr, nullptr, Layout::crlf},
    // no region could be found in a file of no region
    {regions, "empty", "", "No entries in the table", nullptr, Layout::alone},
    {regions, "comments only", "# abbr description shown domain\n", "No entries in the table", nullptr,
     Layout::alone},
    {regions, "a hidden region alone", "mw Midwestern 0 ps:-93,43,-93,25,17,1.1,1.1\n", nullptr, nullptr,
     Layout::alone},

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
    // a map's spacing is a distance, never negative, in every projection
    // and item form; a diagram's axis may run backwards
    {domain, "negative spacing", "ps:-93,43,-93,25,17,-1.1,1.1", ": spacing -1.1 below 0", nullptr},
    {domain, "negative spacing, typed", "ps,40,-90,25,17,-1.2,1.2", ": spacing -1.2 below 0", nullptr, Layout::alone},
    {domain, "negative spacing, latitude-longitude", "ll,40,-90,61,41,1,-1", ": spacing -1 below 0", nullptr},
    {domain, "negative spacing, Mercator", "merc,40,-90,-0.5", ": spacing -0.5 below 0", nullptr},
    {domain, "negative spacing, Lambert", "lamb:90:-95:25:25,40,-100,25,17,-0.8,0.8", ": spacing -0.8 below 0",
     nullptr, Layout::alone},
    {domain, "negative spacing, orthographic", "ortho,40,-100,-1,1", ": spacing -1 below 0", nullptr},
    {domain, "negative spacing, gnomonic", "gnom,40,-100,25,17,1,-1", ": spacing -1 below 0", nullptr},
    {domain, "negative spacing, Mollweide", "moll,0,0,25,17,-4,4", ": spacing -4 below 0", nullptr},
    {domain, "negative spacing, Lambert azimuthal", "lambaz:45:10,45,10,25,17,1,-1", ": spacing -1 below 0", nullptr},
    {domain, "negative spacing, satellite", "sat,0,-75,25,17,-2,2", ": spacing -2 below 0", nullptr},
    {domain, "negative spacing, centre alone", "40,-90,-1.2", ": spacing -1.2 below 0", nullptr},
    {domain, "centre off the projection", "ortho:0:0,0,180,25,17,1,1", ": centre off the projection", nullptr},
    {domain, "diagram axis running upward", "skewt,-40,1050,25,17,90,-950", nullptr, nullptr},
    {domain, "diagram axes running backwards", "teph,-40,1050,25,17,-90,-950", nullptr, nullptr, Layout::alone},
    // what every line of zem.cfg may show
    {domain, "NUL byte", "ps:-93,4" + nul + "3,-93,25,17,1.1,1.1", "line 2: NUL byte in the line", "DEF_get"},
    {domain, "long", "ps:-93,43,-93,25,17,1.1,1.1" + std::string(250, ' ') + "x",
     "line 2: Line longer than 249 characters", "DEF_get"},
    {domain, "last line without newline", "ps:-93,43,-93,25,17,1.1,1.1", "line 2: Last line without its newline",
     "DEF_get", Layout::last},
    {domain, "CR line ends", "ps:-93,43,-93,25,17,1.1,1.1", nullptr, nullptr, Layout::crlf},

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
    {position, "NUL byte", "40.0,-9" + nul + "0.0", "line 2: NUL byte in the line", "DEF_get"},
    {position, "long", "40.0,-90.0" + std::string(250, ' ') + "x", "line 2: Line longer than 249 characters",
     "DEF_get"},
    {position, "last line without newline", "40.0,-90.0", "line 2: Last line without its newline", "DEF_get",
     Layout::last},
    {position, "CR line ends", "40.0,-90.0", nullptr, nullptr, Layout::crlf},

    // the words are separated by commas: a word no plot knows is another
    // plot's
    {plot_params, "whole", "tline=100:10,min_pr=100", nullptr, nullptr},
    {plot_params, "NUL byte", "min_pr=1" + nul + "00", "line 2: NUL byte in the line", "DEF_get"},
    {plot_params, "blank in a number", "min_pr=1 00", "", nullptr, Layout::alone},
    {plot_params, "decimal comma (two words)", "min_pr=1,5", nullptr, nullptr},
    {plot_params, "letter", "min_pr=1O0", "", nullptr},
    {plot_params, "letter in a list", "tline=100:1O", "", nullptr},
    {plot_params, "doubled separator", "tline=100::10", "", nullptr},
    {plot_params, "trailing characters", "min_pr=100x", "", nullptr},
    {plot_params, "non-finite", "min_pr=inf", "", nullptr},
    {plot_params, "cut", "tline=100:", "", nullptr},
    {plot_params, "field too many", "hline=10:10:10", "", nullptr},
    {plot_params, "long", "min_pr=100" + std::string(250, ' ') + "x", "line 2: Line longer than 249 characters",
     "DEF_get"},
    {plot_params, "last line without newline", "min_pr=100", "line 2: Last line without its newline", "DEF_get",
     Layout::last},
    {plot_params, "CR line ends", "tline=100:10,min_pr=100", nullptr, nullptr, Layout::crlf},

    // the times are separated by commas; the first is the one asked for
    {time_word, "whole", "h06", nullptr, nullptr},
    {time_word, "NUL byte", "h0" + nul + "6", "line 2: NUL byte in the line", "DEF_get"},
    {time_word, "blank in a number", "h0 6", "", nullptr, Layout::alone},
    {time_word, "decimal comma (two times)", "h0,6", nullptr, nullptr},
    {time_word, "letter", "h1O", "", nullptr},
    // the sounding program asks for the first time only
    {time_word, "doubled separator (after the first)", "h06,,h12", nullptr, nullptr},
    {time_word, "doubled letter", "hh06", "", nullptr},
    {time_word, "trailing characters", "h06x", "", nullptr},
    {time_word, "non-finite", "inf", "", nullptr},
    {time_word, "cut", "h", "", nullptr},
    {time_word, "field too many", "h06 h12", "", nullptr, Layout::alone},
    {time_word, "long", "h06" + std::string(250, ' ') + "x", "line 2: Line longer than 249 characters", "DEF_get"},
    {time_word, "last line without newline", "h06", "line 2: Last line without its newline", "DEF_get", Layout::last},
    {time_word, "CR line ends", "h06", nullptr, nullptr, Layout::crlf},
};

// A word holding an escape sequence (it would colour the terminal) and
// longer than a message quotes: every reader's message shows it with the
// byte masked, cut.
const std::string esc_word = "\x1b[31m" + std::string(40, 'A');
const std::string esc_shown = "?[31m" + std::string(35, 'A') + "...";
const std::string esc_quoted = "\"" + esc_shown + "\"";

// A case's message text, kept for the life of the program.
const char *kept(const std::string &text)
{
    static std::deque<std::string> texts;
    return texts.emplace_back(text).c_str();
}

std::string station_priority(const std::string &priority)
{
    std::string s = station;
    return s.replace(s.find(" 6 ") + 1, 1, priority);
}

const Case control_cases[] = {
    {units, "control byte", "K C " + esc_word, kept("line 2: Bad conversion: " + esc_shown), nullptr},
    {name_conv, "control byte", "grib_ %e_%y.grb %e.idx " + esc_word, kept("line 2: Bad minimum size: " + esc_shown),
     nullptr},
    {variables, "control byte", esc_word + " vtemp Virtual temperature", kept("line 2: Bad codes: " + esc_shown),
     nullptr},
    {centres, "control byte", esc_word + " NWSTG", kept("line 2: Not a whole number: " + esc_quoted), nullptr},
    {model_names, "control byte", esc_word + " MESO", kept("line 2: Not a model number: " + esc_shown), nullptr},
    {parameters, "control byte", "0 0 2 " + esc_word + " u m/s u-component of wind",
     kept("line 2: Not a whole number: " + esc_quoted), nullptr},
    {parameters, "control byte in the name", "0 0 2 2 " + esc_word + " m/s u-component of wind",
     kept("line 2: Name longer than 19 characters: " + esc_shown), nullptr},
    {models, "control byte", "quad " + esc_word + " a,b#212,c,d", kept("line 2: Bad mosaic size: " + esc_shown),
     nullptr},
    {stations, "control byte", station_lat(esc_word), kept("line 2: Not a number: " + esc_quoted), nullptr},
    {stations, "control byte in the priority", station_priority(esc_word), kept("line 2: Not a priority: " + esc_quoted),
     nullptr},
    {regions, "control byte", "mw Midwestern 1 ps:" + esc_word,
     kept("line 2: Invalid domain string: ps:?[31m" + std::string(32, 'A') + "..."), "DOM_decode"},
    {defaults, "control byte", esc_word, kept("Not a number: " + esc_quoted), nullptr},
    // typed on the command line, the refusal shows the word as the
    // message does
    {domain, "control byte", "ps:" + esc_word, "", nullptr, Layout::alone,
     kept("ps:?[31m" + std::string(32, 'A') + "...")},
    {position, "control byte", esc_word, "", nullptr, Layout::alone, esc_shown.c_str()},
    {plot_params, "control byte", "min_pr=" + esc_word, "", nullptr, Layout::alone,
     kept("min_pr=?[31m" + std::string(28, 'A') + "...")},
    {time_word, "control byte", esc_word, "", nullptr, Layout::alone, esc_shown.c_str()},
};

// Runs every case of one reader, each in a run of its own.  A resource's
// refusal names where it was written.
void check_reader(const Reader &reader, std::span<const Case> table = cases)
{
    for (const Case &c : table) {
        if (&c.reader != &reader) continue;
        SCOPED_TRACE(c.kind);
        const std::string dir = zemtest::enter_scratch_dir();
        const std::string path = c.reader.file ? zemtest::cat(dir, "/", c.reader.file) : "";
        // no naming conventions: a selected name is its own template
        zemtest::write_file(dir + "/name_conv", "# none\n");
        // a resource is configured in zem.cfg, or given on the command line
        const bool typed = !c.reader.file && c.layout == Layout::alone;
        if (c.reader.file) zemtest::write_file(path, table_text(c));
        else if (!typed) zemtest::write_file(dir + "/zem.cfg", table_text(c));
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
        const std::string origin = typed ? " (the command line)" : " (./zem.cfg line 2)";
        // a control byte of the text is never copied into a message
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
        if (!c.named) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        } else if (c.reader.file || c.func) {
            // a damaged line, named with its file
            const std::string named = zemtest::cat(c.func ? c.func : c.reader.func, ": ",
                                                   c.reader.file ? path : "./zem.cfg", ": ", c.named, "\n");
            EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
            EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
        } else if (!c.reader.refusal) {
            // the decoder's word is the refusal
            EXPECT_EQ(r.err, zemtest::cat(c.reader.func, c.named, origin, "\n"));
            EXPECT_EQ(r.status, c.reader.status);
        } else {
            const std::string refused = zemtest::cat(c.reader.refusal, ": ", c.shown ? c.shown : c.line.c_str(), origin, "\n");
            if (c.reader.func) EXPECT_EQ(r.err, zemtest::cat(c.reader.func, c.named, "\n", refused));
            else EXPECT_TRUE(r.err.ends_with(refused)) << r.err;
            EXPECT_EQ(r.status, c.reader.status);
        }
    }
}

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
TEST(TableDamage, VariableFile) { check_reader(var_file); }
TEST(TableDamage, TimeMenu) { check_reader(time_menu); }
TEST(TableDamage, LevelMenu) { check_reader(level_menu); }
TEST(TableDamage, DefaultsFile) { check_reader(defaults); }
TEST(TableDamage, ConfiguredDomain) { check_reader(domain); }
TEST(TableDamage, StationPosition) { check_reader(position); }
TEST(TableDamage, PlotParameters) { check_reader(plot_params); }
TEST(TableDamage, ForecastTime) { check_reader(time_word); }

TEST(TableDamage, ControlBytesInTableWords)
{
    for (const Reader *reader : {&units, &name_conv, &variables, &centres, &model_names, &parameters, &models,
                                 &stations, &regions, &defaults, &domain, &position, &plot_params, &time_word})
        check_reader(*reader, control_cases);
}
