// Fuzz target of the grid selection texts and what reads them: line 1 is
// parsed as a selection, line 2 is put after the name of a small grid file
// and read by the whole-file reader (the name split, the selection and
// its search over 61 keys), line 3 is the out_file words of the output
// choice, line 4 a domain string the grid is remapped onto (small domains
// only), line 5 a cutoff word, and the grids are pasted as mosaic pieces.
// Results stay in their ranges, texts in their records, values are never
// NaN, and nothing crashes or overruns.
#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>
#include "fuzz_temp.h"
#include "fuzz_check.h"
#include "zemgrd.h"

namespace {

/* A 3 by 2 own text grid of 500 hPa temperatures, written once. */
const char *grid_text = "ZEMGRID\n12Z 10 JAN 11\n2-500 MB TEMPERATURE (K)\n7 2 96 1 100 500 120 11:K\n"
                        "LL 40 -100 1 1 3 2\n250\n251\n252\n253\n254\n-9999\n";

std::string grid_dir()
{
    static std::string dir;
    if (dir.empty()) {
        dir = fuzz_scratch_dir("zem_grid_select_fuzz");
        FILE *f = std::fopen((dir + "/g.grd").c_str(), "w");
        if (!f) std::abort();
        std::fputs(grid_text, f);
        std::fclose(f);
    }
    return dir;
}

void check_values(const GRD_report &g)
{
    if (!g.grid) return;
    const long n = static_cast<long>(g.domain.nx) * g.domain.ny;
    for (long k = 0; k < n; k++) check(!std::isnan(g.grid[k]));
}

void check_texts(const GRD_report &g)
{
    check(std::memchr(g.units, '\0', sizeof g.units) != nullptr);
    check(std::memchr(g.info, '\0', sizeof g.info) != nullptr);
    check(std::memchr(g.datim, '\0', sizeof g.datim) != nullptr);
}

GRD_report empty()
{
    GRD_report g;
    std::memset(&g, 0, sizeof g);
    GRD_init(&g);
    DOM_init(&g.domain);
    return g;
}

void parse(const std::string &text)
{
    VAR_data key;
    int type = MISSING;
    const int r = GRD_parse_params(text.c_str(), &key, &type);
    check(r >= -1 || r == MISSING);
    check(std::strlen(key.units) < sizeof key.units);
}

/* Reads the grid file with the selection text after its name. */
GRD_report read(const std::string &sel)
{
    char name[FILE_NAME_LEN];
    std::snprintf(name, sizeof name, "g.grd%.*s", static_cast<int>(FILE_NAME_LEN - 10), sel.c_str());
    GRD_report g = empty();
    GRD_info info;
    std::memset(&info, 0, sizeof info);
    int type = 0;
    const int r = GRD_read_file(name, &g, &info, &type);
    check(r >= -1 && r <= 1);
    check(r == 1 ? g.grid != nullptr : g.grid == nullptr);
    check_values(g);
    check_texts(g);
    return g;
}

/* Searches the grid file with 61 keys parsed from the selection: the table
 * holds 60, so only 60 take part. */
void search(const std::string &sel)
{
    int type = 0;
    const int fd = GRD_open((grid_dir() + "/g.grd").c_str(), 0, &type);
    if (fd < 0) return;
    GRD_info info;
    GRD_getinfo(fd, &info);
    VAR_data keys[GRD_TABLE_SIZE + 1];
    int gtype = MISSING;
    GRD_parse_params(sel.c_str(), &keys[0], &gtype);
    for (VAR_data &k : keys) k = keys[0];
    GRD_report *table = GRD_get_grids();
    GRD_init_grids();
    const int r = GRD_search(fd, table, keys, gtype, -(GRD_TABLE_SIZE + 1));
    check(r == 0 || r == 1);
    GRD_close(fd);
    for (int k = 0; k < GRD_TABLE_SIZE; k++) {
        check_values(table[k]);
        GRD_free(&table[k]);
    }
}

void out_words(const std::string &words)
{
    RES_put("out_file", words.c_str());
    const int r = GRD_out_file(0);
    check(r == 0 || r == GFILE_text || r == GFILE_binary || r == GFILE_cdf || r == GFILE_grib);
    if (r != 0) check(FLAG_get(FL_grid_format) == r);
}

void transforms(GRD_report *g, const std::string &dom, const std::string &word)
{
    Domain d;
    DOM_init(&d);
    DOM_decode(dom.c_str(), &d);
    /* a large domain only costs time */
    const bool small = d.nx > 0 && d.ny > 0 && static_cast<long>(d.nx) * d.ny <= 10000;
    GRD_report out = empty();
    const int r = GRD_remap(&out, small ? &d : &g->domain, g);
    check(r == 0 || r == -1);
    check(r == 0 ? out.grid != nullptr : out.grid == nullptr);
    check_values(out);

    float mx = 0;
    const int uv = GRD_UVmax(g, &out, &mx);
    check(uv == 0 || uv == -1);
    check(!std::isnan(mx));

    GRD_report cut = empty();
    const int c = GRD_cutoff(&cut, word.c_str(), 251, 0, g);
    check(c == 0 || c == -1);
    check_values(cut);
    GRD_free(&cut);

    /* the remapped grid as a piece of a 2 by 1 mosaic of the read grid,
     * and the other way round: a piece larger than its mosaic does not fit */
    if (out.grid) {
        GRD_report mosaic = empty();
        if (GRD_piece_setup(&mosaic, 2, 1, g) == 0) {
            GRD_piece_grid(&mosaic, 1, 0, &out);
            GRD_piece_grid(&mosaic, 0, 0, g);
            check_values(mosaic);
        }
        GRD_free(&mosaic);
    }
    GRD_free(&out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = (MESS_set_str("none"), RES_put("file_path", ZEM_DATA_DIR "/"),
                         RES_put("grid_path", grid_dir().c_str()), true);
    (void)ready;
    std::vector<std::string> lines = first_lines(data, size, 5);
    lines.resize(5);
    parse(lines[0]);
    FILE_set_ext_info("");
    GRD_report g = read(lines[1]);
    search(lines[0]);
    out_words(lines[2]);
    if (g.grid) transforms(&g, lines[3], lines[4]);
    GRD_free(&g);
    return 0;
}
