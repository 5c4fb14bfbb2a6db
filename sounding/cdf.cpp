/* cdf.cpp - the netCDF layer of the upper-air files over the library's
 * version-2 interface, which is loaded with the first file opened or made
 * (grid/grd_nclib.cpp).  State: the current file id, the current position
 * (start and count, one entry per dimension, or the dimension ids of a
 * shape while variables are defined) and how many entries are in use.
 * Reads go through the variable's own type and extent (the grid files'
 * typed readers), so a foreign file gives missing values; a file with a
 * damaged header or cut short is refused at its opening. */
#include "zemcdf.h"
#include "zemgrd.h"
#include "nclib.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

int fd = 0;                       /* current file id; -1 after a failed open */
long start[CDF_MAX_DIMS + 1];     /* position, or the shape's dimension ids */
long count[CDF_MAX_DIMS + 1];     /* extents of array and string transfers */
int ndim = 0;                     /* entries of start and count in use */
/* Files opened for writing, by id: the name the output opener gave,
 * which the close hands back so a file not written whole is not kept. */
std::map<int, std::string> out_names;
/* The library's default error mode ends the process on the first error:
 * the mode is set before the first call, to reporting unless asked. */
bool mode_set = false;

/* Values of one block read at most: a report's level arrays are far
 * below it, a damaged extent is refused before it sizes a buffer. */
constexpr long BLOCK_LIMIT = 1L << 24;

constexpr float FMISS = static_cast<float>(MISSING);

void ready()
{
    if (!mode_set) {
        *GRD_nc.ncopts = NC_VERBOSE;
        mode_set = true;
    }
}

/* The library silent for one read, whatever the mode (a refused read is
 * answered by the missing value, not by a message). */
struct Quiet {
    int saved;
    Quiet() : saved(*GRD_nc.ncopts) { *GRD_nc.ncopts = 0; }
    ~Quiet() { *GRD_nc.ncopts = saved; }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;
};

struct Var {
    int type = 0;
    int nd = 0;
    long len[NC_MAX_VAR_DIMS] = {};
};

bool usable(int var) { return fd != -1 && var != -1; }

bool var_info(int var, Var *v)
{
    ready();
    return GRD_cdf_var_shape(fd, var, &v->type, &v->nd, v->len, NC_MAX_VAR_DIMS) == 0;
}

/* The index of one element of v at the position (dimensions past the
 * position at 0); false when it lies outside the variable. */
bool element(const Var &v, long *idx, long *one)
{
    for (int k = 0; k < v.nd; k++) {
        idx[k] = k < ndim ? start[k] : 0;
        one[k] = 1;
        if (idx[k] < 0 || idx[k] >= v.len[k]) return false;
    }
    return true;
}

/* Values of the block at the position; v has exactly ndim dimensions and
 * the block lies inside it.  -1 when it does not. */
long block_size(const Var &v)
{
    if (v.nd != ndim) return -1;
    long n = 1;
    for (int k = 0; k < ndim; k++) {
        if (start[k] < 0 || count[k] < 0 || start[k] > v.len[k] || count[k] > v.len[k] - start[k]) return -1;
        n *= count[k];
        if (n > BLOCK_LIMIT) return -1;
    }
    return n;
}

/* Values the caller asked for by the position's extents (what its buffer
 * holds), or -1 when they make no sense. */
long asked_size()
{
    long n = 1;
    for (int k = 0; k < ndim; k++) {
        if (count[k] < 0) return -1;
        n *= count[k];
        if (n > BLOCK_LIMIT) return -1;
    }
    return n;
}

bool is_integer(int type)
{
    return type == NC_BYTE || type == NC_SHORT || type == NC_INT || type == NC_UBYTE || type == NC_USHORT ||
           type == NC_UINT || type == NC_INT64 || type == NC_UINT64;
}

/* The library's default fill value of a numeric type: what a value never
 * written holds when its variable has no "_FillValue" of its own. */
struct DefaultFill {
    int type;
    double value;
};
const DefaultFill default_fills[] = {
    {NC_BYTE, NC_FILL_BYTE},     {NC_UBYTE, NC_FILL_UBYTE},   {NC_SHORT, NC_FILL_SHORT},
    {NC_USHORT, NC_FILL_USHORT}, {NC_INT, NC_FILL_INT},       {NC_UINT, NC_FILL_UINT},
    {NC_INT64, static_cast<double>(NC_FILL_INT64)}, {NC_UINT64, static_cast<double>(NC_FILL_UINT64)},
    {NC_FLOAT, NC_FILL_FLOAT},   {NC_DOUBLE, NC_FILL_DOUBLE},
};

/* Whether the values of var equal to *fill were never written: the
 * variable has no "_FillValue", so the library's default marks them.
 * (A variable with its own fill keeps its values as they are: the
 * writer's fills are -9999, or 0 for counts, which are counts.) */
bool default_fill(int var, int type, double *fill)
{
    nc_type t;
    int len = 0;
    if (GRD_nc.ncattinq(fd, var, "_FillValue", &t, &len) != -1) return false;
    for (const DefaultFill &d : default_fills)
        if (d.type == type) {
            *fill = d.value;
            return true;
        }
    return false;
}

/* One numeric value at the position; a value never written is none. */
bool get_number(int var, double *out)
{
    if (!usable(var)) return false;
    Quiet q;
    Var v;
    long idx[NC_MAX_VAR_DIMS], one[NC_MAX_VAR_DIMS];
    if (!var_info(var, &v) || v.type == NC_CHAR || !element(v, idx, one)) return false;
    if (GRD_cdf_get_numbers(fd, var, v.type, idx, one, 1, out) != 0) return false;
    double fill;
    return !(default_fill(var, v.type, &fill) && *out == fill);
}

/* A block of numbers at the position, NaN, infinity and values never
 * written as missing. */
template <class T> int get_block(int var, T *array)
{
    if (!usable(var)) return -1;
    const long asked = asked_size();
    Quiet q;
    Var v;
    const long n = var_info(var, &v) && v.type != NC_CHAR ? block_size(v) : -1;
    std::vector<double> buf(n > 0 ? static_cast<size_t>(n) : 0);
    if (n < 0 || (n > 0 && GRD_cdf_get_numbers(fd, var, v.type, start, count, n, buf.data()) != 0)) {
        for (long i = 0; i < asked; i++) array[i] = static_cast<T>(MISSING);
        return -1;
    }
    double fill = 0;
    const bool filled = default_fill(var, v.type, &fill);
    for (long i = 0; i < n; i++)
        array[i] = std::isfinite(buf[i]) && !(filled && buf[i] == fill) ? static_cast<T>(buf[i]) : static_cast<T>(MISSING);
    return 0;
}

/* One value written in the variable's own type. */
int put_value(int var, double value)
{
    if (!usable(var)) return 0;
    Var v;
    long idx[NC_MAX_VAR_DIMS];
    if (!var_info(var, &v)) return -1;
    for (int k = 0; k < v.nd; k++) idx[k] = k < ndim ? start[k] : 0;
    switch (v.type) {
    case NC_BYTE: case NC_CHAR: {
        const signed char c = static_cast<signed char>(value);
        return GRD_nc.ncvarput1(fd, var, idx, &c) == -1 ? -1 : 0;
    }
    case NC_SHORT: {
        const short s = static_cast<short>(value);
        return GRD_nc.ncvarput1(fd, var, idx, &s) == -1 ? -1 : 0;
    }
    case NC_INT: {
        /* the file's long is 32 bits, whatever the C type */
        const int i = static_cast<int>(value);
        return GRD_nc.ncvarput1(fd, var, idx, &i) == -1 ? -1 : 0;
    }
    case NC_FLOAT: {
        const float f = static_cast<float>(value);
        return GRD_nc.ncvarput1(fd, var, idx, &f) == -1 ? -1 : 0;
    }
    case NC_DOUBLE: return GRD_nc.ncvarput1(fd, var, idx, &value) == -1 ? -1 : 0;
    default: return -1;
    }
}

int def_shaped(const char *name, int type)
{
    ready();
    int dims[CDF_MAX_DIMS];
    for (int k = 0; k < ndim; k++) dims[k] = static_cast<int>(start[k]);
    const int id = GRD_nc.ncvardef(fd, name, static_cast<nc_type>(type), ndim, dims);
    return id < 0 ? -1 : id;
}

int put_att(int id, const char *name, int type, int len, const void *vals)
{
    ready();
    return GRD_nc.ncattput(fd, id, name, static_cast<nc_type>(type), len, vals) == -1 ? -1 : 0;
}

/* Up to CDF_MAX_DIMS int arguments into start (and count 1, or pairs). */
void take_args(int num, va_list ap, bool pairs)
{
    ndim = num < 0 ? 0 : num > CDF_MAX_DIMS ? CDF_MAX_DIMS : num;
    for (int k = 0; k < ndim; k++) {
        start[k] = va_arg(ap, int);
        count[k] = pairs ? va_arg(ap, int) : 1;
    }
}

} // namespace

/* ---- file and error mode ---- */

int CDF_set_fd(int val)
{
    fd = val;
    return 0;
}

int CDF_print_errors(int val)
{
    *GRD_nc.ncopts = val == 1 ? NC_VERBOSE : 0;
    mode_set = true;
    return 0;
}

int CDF_open(const char *filename, int access)
{
    ready();
    int id = -1;
    /* the library is loaded with the first file; without it none opens */
    const bool lib = GRD_nc_load() == 0;
    if (lib && filename && access == 0) {
        /* a damaged header would be trusted, a cut file read as zeros */
        if (!GRD_cdf_refused("CDF_open", filename, nullptr)) id = GRD_nc.ncopen(filename, NC_NOWRITE);
    } else if (lib && filename && access == 1) {
        const char *given = GRD_cdf_out_begin(filename);
        if (given) {
            const std::string name = given;
            errno = 0;
            id = GRD_nc.nccreate(name.c_str(), NC_CLOBBER);
            if (id < 0) FILE_out_end(name.c_str(), errno ? errno : EIO);
            else out_names[id] = name;
        }
    }
    fd = id < 0 ? -1 : id;
    return fd;
}

int CDF_end_def(void)
{
    if (fd == -1) return -1;
    ready();
    return GRD_nc.ncendef(fd) == -1 ? -1 : 0;
}

int CDF_close(void)
{
    if (fd == -1) return -1;
    ready();
    errno = 0;
    int result = GRD_nc.ncclose(fd) == -1 ? -1 : 0;
    auto out = out_names.find(fd);
    if (out != out_names.end()) {
        /* the library's last write (the one that failed) set errno */
        const int err = result == 0 ? 0 : errno ? errno : EIO;
        if (FILE_out_end(out->second.c_str(), err) != 0) result = -1;
        out_names.erase(out);
    }
    return result;
}

/* ---- dimensions and variables ---- */

int CDF_def_dim(const char *name, int size)
{
    if (fd == -1) return -1;
    ready();
    const int id = GRD_nc.ncdimdef(fd, name, size == 0 ? NC_UNLIMITED : size);
    return id < 0 ? -1 : id;
}

int CDF_get_dim(const char *name)
{
    if (fd == -1) return -1;
    ready();
    const int id = GRD_nc.ncdimid(fd, name);
    return id < 0 ? -1 : id;
}

int CDF_get_dim_size(int dim)
{
    if (fd == -1) return dim == -1 ? 0 : -1;
    ready();
    Quiet q;
    const bool records = dim == -1;
    if (records) {
        int recdim = -1;
        /* no record dimension: no records */
        if (GRD_nc.ncinquire(fd, nullptr, nullptr, nullptr, &recdim) == -1 || recdim < 0) return 0;
        dim = recdim;
    }
    long len = 0;
    if (GRD_nc.ncdiminq(fd, dim, nullptr, &len) == -1 || len < 0) return records ? 0 : -1;
    return len > 0x7fffffffL ? 0x7fffffff : static_cast<int>(len);
}

int CDF_set_shape(int num, ...)
{
    va_list ap;
    va_start(ap, num);
    take_args(num, ap, false);
    va_end(ap);
    return 0;
}

int CDF_def_var(const char *name, int type, int ndims, ...)
{
    if (fd == -1 || ndims < 0 || ndims > CDF_MAX_DIMS) return -1;
    int dims[CDF_MAX_DIMS];
    va_list ap;
    va_start(ap, ndims);
    for (int k = 0; k < ndims; k++) dims[k] = va_arg(ap, int);
    va_end(ap);
    ready();
    const int id = GRD_nc.ncvardef(fd, name, static_cast<nc_type>(type), ndims, dims);
    return id < 0 ? -1 : id;
}

int CDF_def_float_var(const char *name) { return fd == -1 ? -1 : def_shaped(name, NC_FLOAT); }
int CDF_def_long_var(const char *name) { return fd == -1 ? -1 : def_shaped(name, NC_INT); }
int CDF_def_short_var(const char *name) { return fd == -1 ? -1 : def_shaped(name, NC_SHORT); }
int CDF_def_byte_var(const char *name) { return fd == -1 ? -1 : def_shaped(name, NC_BYTE); }
int CDF_def_char_var(const char *name) { return fd == -1 ? -1 : def_shaped(name, NC_CHAR); }

int CDF_get_var(const char *name)
{
    if (fd == -1) return -1;
    ready();
    const int id = GRD_nc.ncvarid(fd, name);
    return id < 0 ? -1 : id;
}

/* ---- attributes ---- */

int CDF_put_glob_att(const char *name, const char *value)
{
    if (fd == -1 || !value) return -1;
    return put_att(NC_GLOBAL, name, NC_CHAR, static_cast<int>(std::strlen(value)), value);
}

int CDF_get_glob_att(const char *name, char *value)
{
    if (fd == -1) return -1;
    ready();
    std::string text;
    if (GRD_cdf_att_text(fd, NC_GLOBAL, name, &text) != 0) return -1;
    /* the attribute may be of any length: the caller's text holds 39 */
    std::snprintf(value, CDF_ATT_LEN, "%s", text.c_str());
    return 1;
}

int CDF_put_base_att(int id, const char *long_name, const char *units)
{
    if (fd == -1) return 0;
    if (long_name) put_att(id, "long_name", NC_CHAR, static_cast<int>(std::strlen(long_name)), long_name);
    if (units) put_att(id, "units", NC_CHAR, static_cast<int>(std::strlen(units)), units);
    return 0;
}

int CDF_put_float_range_att(int id, float min, float max)
{
    const float r[2] = {min, max};
    return fd == -1 ? -1 : put_att(id, "valid_range", NC_FLOAT, 2, r);
}

int CDF_put_long_range_att(int id, long min, long max)
{
    const int r[2] = {static_cast<int>(min), static_cast<int>(max)};
    return fd == -1 ? -1 : put_att(id, "valid_range", NC_INT, 2, r);
}

int CDF_put_fill_att(int id)
{
    const float f = FMISS;
    return fd == -1 ? -1 : put_att(id, "_FillValue", NC_FLOAT, 1, &f);
}

int CDF_put_long_fill_att(int id, long val)
{
    const int v = static_cast<int>(val);
    return fd == -1 ? -1 : put_att(id, "_FillValue", NC_INT, 1, &v);
}

/* ---- positions ---- */

int CDF_set_pos(int num, ...)
{
    va_list ap;
    va_start(ap, num);
    take_args(num, ap, false);
    va_end(ap);
    return 0;
}

int CDF_set_range(int num, ...)
{
    va_list ap;
    va_start(ap, num);
    take_args(num, ap, true);
    va_end(ap);
    return 0;
}

/* ---- writing ---- */

int CDF_put_float(int var, float value) { return put_value(var, value); }
int CDF_put_long(int var, long value) { return put_value(var, static_cast<double>(value)); }
int CDF_put_short(int var, short value) { return put_value(var, value); }
int CDF_put_byte(int var, char value) { return put_value(var, static_cast<signed char>(value)); }
int CDF_put_char(int var, char value) { return put_value(var, static_cast<signed char>(value)); }

int CDF_put_float_array(int var, const float *array)
{
    if (!usable(var)) return 0;
    Var v;
    if (!var_info(var, &v) || v.type != NC_FLOAT || block_size(v) < 0) return -1;
    return GRD_nc.ncvarput(fd, var, start, count, array) == -1 ? -1 : 0;
}

int CDF_put_byte_array(int var, const char *array)
{
    if (!usable(var)) return 0;
    Var v;
    if (!var_info(var, &v) || (v.type != NC_BYTE && v.type != NC_CHAR) || block_size(v) < 0) return -1;
    return GRD_nc.ncvarput(fd, var, start, count, array) == -1 ? -1 : 0;
}

int CDF_put_str(int var, const char *str)
{
    if (!usable(var) || !str) return 0;
    Var v;
    if (!var_info(var, &v) || v.type != NC_CHAR || v.nd != ndim + 1 || ndim >= CDF_MAX_DIMS + 1) return -1;
    /* a text longer than the string dimension is cut, keeping its NUL */
    const long room = v.len[ndim];
    if (room < 1) return -1;
    std::string text(str, strnlen(str, static_cast<size_t>(room - 1)));
    start[ndim] = 0;
    count[ndim] = static_cast<long>(text.size()) + 1;
    return GRD_nc.ncvarput(fd, var, start, count, text.c_str()) == -1 ? -1 : 0;
}

/* ---- reading ---- */

float CDF_get_float(int var)
{
    double d;
    if (!get_number(var, &d) || !std::isfinite(d)) return FMISS;
    return std::isfinite(static_cast<float>(d)) ? static_cast<float>(d) : FMISS;
}

double CDF_get_double(int var)
{
    double d;
    return get_number(var, &d) && std::isfinite(d) ? d : static_cast<double>(MISSING);
}

long CDF_get_long(int var)
{
    if (!usable(var)) return MISSING;
    Quiet q;
    Var v;
    double d;
    /* a count stored as a float is no count */
    if (!var_info(var, &v) || !is_integer(v.type) || !get_number(var, &d)) return MISSING;
    if (d < -2147483648.0 || d > 2147483647.0) return MISSING;
    return static_cast<long>(d);
}

char CDF_get_byte(int var)
{
    double d;
    if (!get_number(var, &d) || d < -128 || d > 255) return -1;
    return static_cast<char>(static_cast<int>(d));
}

char CDF_get_char(int var)
{
    if (!usable(var)) return ' ';
    Quiet q;
    Var v;
    long idx[NC_MAX_VAR_DIMS], one[NC_MAX_VAR_DIMS];
    char c = ' ';
    if (!var_info(var, &v) || v.type != NC_CHAR || !element(v, idx, one) || GRD_nc.ncvarget1(fd, var, idx, &c) == -1)
        return ' ';
    return c;
}

int CDF_get_float_array(int var, float *array) { return get_block(var, array); }
int CDF_get_double_array(int var, double *array) { return get_block(var, array); }

int CDF_get_byte_array(int var, char *array)
{
    if (!usable(var)) return -1;
    Quiet q;
    Var v;
    const long n = var_info(var, &v) && (v.type == NC_BYTE || v.type == NC_CHAR) ? block_size(v) : -1;
    if (n < 0 || (n > 0 && GRD_nc.ncvarget(fd, var, start, count, array) == -1)) {
        const long asked = asked_size();
        for (long i = 0; i < asked; i++) array[i] = -1;
        return -1;
    }
    /* bytes never written are missing (-1), as a byte that cannot be read */
    double fill;
    if (v.type == NC_BYTE && default_fill(var, v.type, &fill))
        for (long i = 0; i < n; i++)
            if (static_cast<signed char>(array[i]) == fill) array[i] = -1;
    return 0;
}

int CDF_get_str(int var, int len, char *str)
{
    if (!usable(var) || !str) return 0;
    if (len <= 0) {
        str[0] = '\0';
        return 1;
    }
    Quiet q;
    Var v;
    str[0] = '\0';
    if (!var_info(var, &v) || v.type != NC_CHAR || v.nd != ndim + 1 || ndim > CDF_MAX_DIMS) return 0;
    long idx[NC_MAX_VAR_DIMS], cnt[NC_MAX_VAR_DIMS];
    for (int k = 0; k < ndim; k++) {
        idx[k] = start[k];
        cnt[k] = 1;
        if (idx[k] < 0 || idx[k] >= v.len[k]) return 0;
    }
    /* a shorter string dimension gives a shorter text */
    const long n = std::min<long>(len, v.len[ndim]);
    idx[ndim] = 0;
    cnt[ndim] = n;
    if (n > 0 && GRD_nc.ncvarget(fd, var, idx, cnt, str) == -1) {
        str[0] = '\0';
        return 0;
    }
    str[n] = '\0';
    return 1;
}
