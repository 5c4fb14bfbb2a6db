// The ecCodes C API entry points the decoding benchmarks compare with,
// loaded at run time so that the build needs no ecCodes headers.
#ifndef ZEM_BENCH_ECCODES_API_H
#define ZEM_BENCH_ECCODES_API_H

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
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

// Products of the stream from where it stands whose values
// codes_get_double_array gives.
inline long eccodes_read_values(const EcCodes &ec, FILE *in)
{
    long count = 0;
    int err = 0;
    const int product_kind_grib = 1;
    while (void *h = ec.handle_new_from_file(nullptr, in, product_kind_grib, &err)) {
        size_t n = 0;
        ec.get_size(h, "values", &n);
        double *v = static_cast<double *>(std::malloc(n * sizeof(double)));
        if (v && ec.get_double_array(h, "values", v, &n) == 0) count++;
        std::free(v);
        ec.handle_delete(h);
    }
    return count;
}

#endif
