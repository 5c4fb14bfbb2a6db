// The ecCodes C API entry points the decoding benchmarks compare with,
// loaded at run time so that the build needs no ecCodes headers.
#ifndef ZEM_BENCH_ECCODES_API_H
#define ZEM_BENCH_ECCODES_API_H

#include <dlfcn.h>

#include <cstdio>
#include <initializer_list>

struct EcCodes {
    void *lib = nullptr;
    void *(*handle_new_from_file)(void *, FILE *, int, int *) = nullptr;
    int (*get_size)(void *, const char *, size_t *) = nullptr;
    int (*get_double_array)(void *, const char *, double *, size_t *) = nullptr;
    int (*handle_delete)(void *) = nullptr;
    void (*multi_support_on)(void *) = nullptr;   // edition 2 fields one by one
};

// True when the library and every entry point were found.
inline bool load_eccodes(EcCodes &ec)
{
    for (const char *name : {"libeccodes.so", "libeccodes.so.0"})
        if ((ec.lib = dlopen(name, RTLD_NOW))) break;
    if (!ec.lib) return false;
    ec.handle_new_from_file = reinterpret_cast<decltype(ec.handle_new_from_file)>(dlsym(ec.lib, "codes_handle_new_from_file"));
    ec.get_size = reinterpret_cast<decltype(ec.get_size)>(dlsym(ec.lib, "codes_get_size"));
    ec.get_double_array = reinterpret_cast<decltype(ec.get_double_array)>(dlsym(ec.lib, "codes_get_double_array"));
    ec.handle_delete = reinterpret_cast<decltype(ec.handle_delete)>(dlsym(ec.lib, "codes_handle_delete"));
    ec.multi_support_on = reinterpret_cast<decltype(ec.multi_support_on)>(dlsym(ec.lib, "codes_grib_multi_support_on"));
    return ec.handle_new_from_file && ec.get_size && ec.get_double_array && ec.handle_delete && ec.multi_support_on;
}

#endif
