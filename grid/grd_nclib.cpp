/* grd_nclib.cpp - the netCDF library, loaded when the first netCDF file is
 * opened or made: a run that reads none (a GRIB sounding, a plot) does
 * not map the library and the dozens it needs (HDF5, curl, TLS, XML ...),
 * which cost more start-up time than the rest of such a run.  State: the
 * table of the library's functions and the stand-ins of its variables. */
#include "nclib.h"
#include "zem.h"

#include <dlfcn.h>

/* The library's file name as the build found it, its version in it. */
#ifndef ZEM_NETCDF_SONAME
#define ZEM_NETCDF_SONAME "libnetcdf.so"
#endif

namespace {

/* Stand-ins of the library's variables until it is loaded.  The error
 * mode starts as the system wants it (messages, never ending the
 * process); a mode set before loading is handed to the library. */
int early_opts = NC_VERBOSE;
int early_err = 0;

template <class F> bool bind(void *lib, const char *name, F &slot)
{
    void *p = dlsym(lib, name);
    if (p) slot.fn = reinterpret_cast<decltype(slot.fn)>(p);
    return p != nullptr;
}

/* The whole table from the library, or the name of what it lacks (the
 * table then untouched). */
const char *bind_table(void *lib)
{
    GRD_nclib t = GRD_nc;
#define GRD_NC_BIND(name) if (!bind(lib, #name, t.name)) return #name;
    GRD_NC_FUNCTIONS(GRD_NC_BIND)
#undef GRD_NC_BIND
    t.ncopts = static_cast<int *>(dlsym(lib, "ncopts"));
    t.ncerr = static_cast<int *>(dlsym(lib, "ncerr"));
    if (!t.ncopts) return "ncopts";
    if (!t.ncerr) return "ncerr";
    *t.ncopts = early_opts;
    GRD_nc = t;
    return nullptr;
}

} // namespace

GRD_nclib GRD_nc = {
#define GRD_NC_INIT(name) {},
    GRD_NC_FUNCTIONS(GRD_NC_INIT)
#undef GRD_NC_INIT
    &early_opts, &early_err};

int GRD_nc_load(void)
{
    static const int loaded = ZEM_load_library(ZEM_NETCDF_SONAME, "netCDF", bind_table);
    return loaded;
}
