/* nclib.h - the netCDF library as the grid files and the upper-air layer
 * call it: a table of its functions and error variables, filled when the
 * first netCDF file is opened or made.  Until then (or when the library
 * cannot be loaded) every function refuses with -1 and the variables are
 * stand-ins.  Also the checks that refuse a file before or after the
 * library opens it.  Only the modules that call the library include it. */
#ifndef NCLIB_H
#define NCLIB_H

#include <netcdf.h>

#include <string>
#include <type_traits>

/* The library's functions the system calls, in one list: the table's
 * slots and the loader's bindings are made from it. */
#define GRD_NC_FUNCTIONS(F)                                                      \
    F(ncopen) F(nccreate) F(ncclose) F(ncsync) F(ncendef) F(ncinquire)           \
    F(ncdimdef) F(ncdimid) F(ncdiminq) F(ncvardef) F(ncvarid) F(ncvarinq)        \
    F(ncvarput) F(ncvarput1) F(ncvarget) F(ncvarget1) F(ncattput) F(ncattget)    \
    F(ncattinq) F(nc_strerror)

/* One slot: the library's function once loaded, before that a stand-in
 * that refuses (-1, or a text for nc_strerror). */
template <class F> struct GRD_ncfn;
template <class R, class... A> struct GRD_ncfn<R (*)(A...)> {
    static R refuse(A...)
    {
        if constexpr (std::is_pointer_v<R>) return "the netCDF library is not loaded";
        else return static_cast<R>(-1);
    }
    R (*fn)(A...) = refuse;
    R operator()(A... a) const { return fn(a...); }
};

struct GRD_nclib {
#define GRD_NC_SLOT(name) GRD_ncfn<decltype(&::name)> name;
    GRD_NC_FUNCTIONS(GRD_NC_SLOT)
#undef GRD_NC_SLOT
    int *ncopts;    /* the library's error mode (NC_VERBOSE, NC_FATAL bits) */
    int *ncerr;     /* the library's last error of the version-2 calls */
};

/* The table every netCDF call goes through. */
extern GRD_nclib GRD_nc;

/* Loads the library at the first call: 0 when it is loaded, -1 when it
 * cannot be (reported once).  An error mode set in GRD_nc.ncopts before
 * loading carries over. */
int GRD_nc_load(void);

/* Files that are refused before or after the library opens them, both
 * named once with the fault (func names the opener):
 * GRD_cdf_refused: a classic file whose header is damaged or whose data
 * the file is cut short of (the library would trust the header, or read
 * zeros past the end); the run then ends as for damaged input.
 * GRD_cdf_unlabelled: a foreign model file (dataset id) whose grids run
 * along a dimension the reader cannot label.
 * 1 when refused, with a short reason in *why (when given), else 0. */
int GRD_cdf_refused(const char *func, const char *filename, std::string *why);
int GRD_cdf_unlabelled(int id, const char *filename, std::string *why);

/* FILE_out_begin for a netCDF output: the library opens the name it is
 * given with truncation and removes it when it fails, so only a new file
 * of the output's own (beside a regular file or a new name) is handed
 * over; a named pipe or device, reached by a link or not, is refused
 * first and left as it is (reported, output status).  The name to create,
 * or null. */
const char *GRD_cdf_out_begin(const char *filename);

#endif
