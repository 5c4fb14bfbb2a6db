/* gks_xlib.cpp - the X library, loaded at the kernel's first Xlib call
 * (a window opened, an image moved to or from one): batch runs that draw
 * to files or not at all never map it and the libraries behind it.
 * State: one pointer per Xlib function the kernel calls, each pointing at
 * a loader until the library is loaded. */
#define GKS_XLIB_LOADER
#include "gks_xlib.h"
#include "zem.h"

#include <dlfcn.h>

namespace {

/* Xlib's interface version, unchanged since the library took its name. */
constexpr const char *XLIB_SONAME = "libX11.so.6";

/* What a pointer holds until the library is loaded: load it, then call
 * what the pointer holds now; without the library the call gives 0, null
 * or nothing, as Xlib does for a failure. */
template <class F> struct FirstCall;
template <class R, class... A> struct FirstCall<R (*)(A...)> {
    template <R (**Slot)(A...)> static R call(A... a)
    {
        if (gxlib_load() != 0) return R();
        return (*Slot)(a...);
    }
};

/* Every pointer from the library, or the name of what it lacks (the
 * pointers then untouched). */
const char *bind_all(void *lib)
{
#define GKS_XLIB_FIND(name)                                                  \
    void *found_##name = dlsym(lib, #name);                                  \
    if (!found_##name) return #name;
    GKS_XLIB_FUNCTIONS(GKS_XLIB_FIND)
#undef GKS_XLIB_FIND
#define GKS_XLIB_SET(name) gxlib_##name = reinterpret_cast<decltype(gxlib_##name)>(found_##name);
    GKS_XLIB_FUNCTIONS(GKS_XLIB_SET)
#undef GKS_XLIB_SET
    return nullptr;
}

} // namespace

#define GKS_XLIB_DEFINE(name) \
    decltype(&::name) gxlib_##name = FirstCall<decltype(&::name)>::call<&gxlib_##name>;
GKS_XLIB_FUNCTIONS(GKS_XLIB_DEFINE)
#undef GKS_XLIB_DEFINE

int gxlib_load(void)
{
    static const int loaded = ZEM_load_library(XLIB_SONAME, "X", bind_all);
    return loaded;
}
