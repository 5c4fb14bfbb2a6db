/* raw_format.cpp - number formats of point values.  Formats come from
 * users (plot formats, the plot_format resource, field formats of files),
 * so they are never handed to printf as they are: a format may hold
 * literal text, "%%" and at most one number conversion (f, e, g for the
 * value, d, i for the value cut to an integer) with flags and a width and
 * precision of at most two digits each.  Any other format is reported
 * once and the caller's default is used.  State: the formats reported. */
#include "core_int.h"
#include "zemraw.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

/* Formats already reported; a long run of bad formats stops adding. */
std::set<std::string> reported;
constexpr size_t MAX_REPORTED = 200;

/* The conversion of a format: 0 when it is not usable, 'n' for none,
 * 'f' for a floating conversion, 'd' for an integer one. */
char conversion_kind(const char *fmt)
{
    char kind = 'n';
    for (const char *p = fmt; *p; p++) {
        if (*p != '%') continue;
        p++;
        if (*p == '%') continue;
        if (kind != 'n') return 0;                 /* a second conversion */
        while (*p && std::strchr("-+ #0", *p)) p++;
        int digits = 0;
        while (*p >= '0' && *p <= '9') p++, digits++;
        if (digits > 2) return 0;
        if (*p == '.') {
            p++;
            digits = 0;
            while (*p >= '0' && *p <= '9') p++, digits++;
            if (digits > 2) return 0;
        }
        if (*p && std::strchr("feEgG", *p)) kind = 'f';
        else if (*p == 'd' || *p == 'i') kind = 'd';
        else return 0;
    }
    return kind;
}

void report(const char *fmt, const char *def)
{
    if (reported.size() >= MAX_REPORTED || !reported.insert(fmt).second) return;
    MESS_print(M_warn, "RAW_format: Format %s not usable, \"%s\" taken\n", quoted_word(fmt).c_str(), def);
}

/* printf with a format checked by conversion_kind. */
int print_checked(char *out, int size, const char *fmt, char kind, double value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if (kind == 'd') {
        /* cut towards zero, within the integers */
        const double cut = std::isfinite(value) ? std::trunc(value) : 0;
        const int iv = cut >= INT_MAX ? INT_MAX : cut <= INT_MIN ? INT_MIN : static_cast<int>(cut);
        return std::snprintf(out, static_cast<size_t>(size), fmt, iv);
    }
    if (kind == 'f') return std::snprintf(out, static_cast<size_t>(size), fmt, value);
    return std::snprintf(out, static_cast<size_t>(size), fmt, 0);
#pragma GCC diagnostic pop
}

} // namespace

int RAW_format_ok(const char *fmt)
{
    return fmt && conversion_kind(fmt) != 0 ? 1 : 0;
}

int RAW_format_value(char *out, int size, const char *fmt, double value, const char *def)
{
    if (!out || size < 1) return 0;
    out[0] = '\0';
    const char *use = fmt && fmt[0] ? fmt : def;
    char kind = use ? conversion_kind(use) : 0;
    if (!kind) {
        if (use && fmt && fmt[0]) report(fmt, def);
        use = def;
        kind = def ? conversion_kind(def) : 0;
        if (!kind) return 0;
    }
    print_checked(out, size, use, kind, value);
    return static_cast<int>(std::strlen(out));
}
