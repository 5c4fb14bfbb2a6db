// Fuzz target of GRIB file reading: the input is a GRIB file, or an index
// text, a line "#GRIBDATA" and the GRIB file.  It is opened as GRIB and
// scanned as a caller does: header, header reads of products 0-63, re-reads
// with values, point reads of the same products (whose values must be the
// whole decode's, bit for bit), reads from the index, a step back, a
// product copy, header reads again (giving the first scan's results and
// codes) and twice over under a header test (each giving the first scan's
// result and codes, or passing over a product met before whose codes the
// test refuses).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "fuzz_temp.h"
#include "zemgrd.h"

/* Corners, the middle, points that move with the product, one off the grid. */
static int fuzz_points(const Domain *dom, GRD_point *pt, int max, void *ctx)
{
    const int n = *static_cast<int *>(ctx), nx = dom->nx, ny = dom->ny;
    if (nx < 1 || ny < 1 || max < 8) return 0;
    const int cells[8][2] = {{0, 0},           {nx - 1, ny - 1},           {nx - 1, 0}, {0, ny - 1},
                             {nx / 2, ny / 2}, {n * 7919 % nx, n * 104729 % ny}, {n % nx, ny - 1 - n % ny},
                             {-1, n % ny}};
    for (int k = 0; k < 8; k++) pt[k] = {cells[k][0], cells[k][1], 0.0f};
    return 8;
}

/* A point read of product n, which `whole` holds decoded whole: the same
 * values, bit for bit, or a fault. */
static void check_points(int fd, int n, const GRD_report &whole)
{
    GRD_report part{};
    DOM_init(&part.domain);
    GRD_points pts{};
    pts.want = fuzz_points;
    pts.ctx = &n;
    int num = n;
    const int r = GRD_read_points(fd, &part, &pts, &num);
    std::free(part.grid);
    if (r != 0) __builtin_trap();
    const int nx = whole.domain.nx, ny = whole.domain.ny;
    /* a refused product leaves no grid, and its domain means nothing */
    if (whole.grid && (part.domain.nx != nx || part.domain.ny != ny)) __builtin_trap();
    for (int k = 0; k < pts.n; k++) {
        const GRD_point &p = pts.pt[k];
        const bool inside = whole.grid && p.col >= 0 && p.col < nx && p.row >= 0 && p.row < ny;
        const float want = inside ? whole.grid[static_cast<size_t>(p.row) * nx + p.col] : static_cast<float>(MISSING);
        if (std::memcmp(&want, &p.value, sizeof want) != 0) __builtin_trap();
    }
}

/* What a plain header read of a product gave. */
struct Header {
    int r;
    int var, ltype, level, time, type;
};

/* A header test that refuses odd variable codes. */
static int even_codes(const GRD_report *codes, void *)
{
    return (codes->var & 1) == 0;
}

/* What a read gave, as the plain read of the first scan records it. */
static Header header_of(int r, const GRD_report &grd)
{
    return {r, grd.var, grd.ltype, grd.level, grd.time, grd.type};
}

static bool same(const Header &a, const Header &b)
{
    return a.r == b.r && (a.r != 0 || (a.var == b.var && a.ltype == b.ltype && a.level == b.level &&
                                       a.time == b.time && a.type == b.type));
}

/* Header reads of products 0 to n - 1 after the reads of the first scan
 * (whose header reads gave `plain`), a step back and a product copy:
 * plainly, each as the first scan's; then twice over under the header
 * test, each as the first scan's, or passed over (1) when the test refuses
 * the codes that read gave; anything else is a fault.  The same octets
 * read the same whatever was read before them. */
static void check_tested(int fd, const Header *plain, int n)
{
    GRD_report grd{};
    DOM_init(&grd.domain);
    for (int k = 0; k < n; k++) {
        int num = k;
        const int r = GRD_read(fd, &grd, 1, &num);
        if (!same(header_of(r, grd), plain[k])) __builtin_trap();
    }
    GRD_set_header_test(even_codes, nullptr);
    for (int pass = 0; pass < 2; pass++) {
        for (int k = 0; k < n; k++) {
            int num = k;
            const int r = GRD_read(fd, &grd, 1, &num);
            const Header &p = plain[k];
            GRD_report codes{};
            codes.var = p.var;
            if (r == 1 && p.r == 0 && !even_codes(&codes, nullptr)) continue;
            if (!same(header_of(r, grd), p)) __builtin_trap();
        }
    }
    GRD_set_header_test(nullptr, nullptr);
    std::free(grd.grid);
}

static void scan(const char *grib, const char *index)
{
    int type = GFILE_grib;
    int fd = GRD_open(grib, 0, &type);
    if (fd < 0) return;
    if (index) GRD_hdr_open(fd, index);
    GRD_info info{};
    DATE_init(&info.date);
    if (GRD_getinfo(fd, &info) == 0) {
        GRD_report grd{};
        DOM_init(&grd.domain);
        Header plain[64];
        int n = 0;
        for (; n < 64; n++) {
            int num = n;
            const int r = GRD_read(fd, &grd, 1, &num);
            if (r < 0) break;
            plain[n] = header_of(r, grd);
            num = n;
            const int with = n % 3 == 2 ? 2 : 0;
            if (GRD_read(fd, &grd, with, &num) == 0 && with == 0) check_points(fd, n, grd);
        }
        int num = n / 2;
        GRD_read(fd, &grd, 0, &num);
        char *copy = nullptr;
        int size = 0;
        GRIB_get_raw(fd, &copy, &size);
        std::free(copy);
        std::free(grd.grid);
        check_tested(fd, plain, n);
    }
    GRD_close(fd);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // the parameter and variable tables of the source tree, as a program has them
    static const bool tables = [] { RES_put("file_path", ZEM_DATA_DIR); return true; }();
    (void)tables;
    static const char mark[] = "#GRIBDATA\n";
    const size_t mlen = sizeof(mark) - 1;
    size_t split = size;
    for (size_t i = 0; i + mlen <= size && i < 4096; i++) {
        if (std::memcmp(data + i, mark, mlen) == 0) {
            split = i;
            break;
        }
    }
    std::string grib_name = fuzz_temp_template("grib_fuzz");
    char *grib = grib_name.data();
    std::string index_name = fuzz_temp_template("grib_fuzz_idx");
    char *index = index_name.data();
    if (split == size) {
        if (fuzz_write_temp(grib, data, size)) scan(grib, nullptr);
        unlink(grib);
        return 0;
    }
    const bool ok = fuzz_write_temp(index, data, split) &&
                    fuzz_write_temp(grib, data + split + mlen, size - split - mlen);
    if (ok) {
        scan(grib, index);
        scan(grib, nullptr);
    }
    unlink(grib);
    unlink(index);
    return 0;
}
