// Builder of small GRIB edition 2 messages for tests and fuzz seeds:
// sections from their fields, a bit packer for data sections, and a
// walker that hands each section of a message in memory to a callback.
#ifndef ZEM_GRIB2_BUILDER_H
#define ZEM_GRIB2_BUILDER_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace g2b {

using Bytes = std::string;

// Unsigned big-endian integer of n octets.
inline void put(Bytes &b, uint64_t v, int n)
{
    for (int i = n - 1; i >= 0; i--) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Sign and magnitude of n octets (top bit the sign).
inline void put_sm(Bytes &b, long long v, int n)
{
    const uint64_t top = 1ULL << (8 * n - 1);
    put(b, v < 0 ? (static_cast<uint64_t>(-v) | top) : static_cast<uint64_t>(v), n);
}

// An angle in millionths of a degree, sign and magnitude.
inline void put_angle(Bytes &b, double deg) { put_sm(b, std::llround(deg * 1e6), 4); }

// Values packed most significant bit first.
struct BitWriter {
    Bytes b;
    int used = 0;   // bits used in the last octet (0 when full)
    void bits(uint32_t v, int w)
    {
        for (int i = w - 1; i >= 0; i--) {
            if (used == 0) b.push_back('\0');
            if ((v >> i) & 1) b.back() = static_cast<char>(b.back() | (0x80 >> used));
            used = (used + 1) & 7;
        }
    }
    void align() { used = 0; }
};

// A section: 4-octet length, its number, the body.
inline Bytes section(int num, const Bytes &body)
{
    Bytes s;
    put(s, body.size() + 5, 4);
    s.push_back(static_cast<char>(num));
    return s + body;
}

// A whole message of the given sections.
inline Bytes message(int discipline, const std::vector<Bytes> &sections)
{
    Bytes body;
    for (const Bytes &s : sections) body += s;
    Bytes m = "GRIB";
    put(m, 0, 2);
    m.push_back(static_cast<char>(discipline));
    m.push_back(2);
    put(m, 16 + body.size() + 4, 8);
    return m + body + "7777";
}

// Section 1: centre and reference time.
inline Bytes ids(int centre = 7, int year = 2024, int month = 1, int day = 2, int hour = 12, int minute = 0)
{
    Bytes b;
    put(b, centre, 2);
    put(b, 0, 2);      // sub-centre
    put(b, 2, 1);      // master tables
    put(b, 1, 1);      // local tables
    put(b, 1, 1);      // significance of the reference time
    put(b, year, 2);
    put(b, month, 1);
    put(b, day, 1);
    put(b, hour, 1);
    put(b, minute, 1);
    put(b, 0, 1);      // second
    put(b, 0, 1);      // production status
    put(b, 1, 1);      // type of data
    return section(1, b);
}

// Section 3, template 3.0: rows of a quasi-regular grid in `rows`
// (then ni is written as all ones), each `row_width` octets.
struct LatLon {
    long long ni = 4, nj = 3;
    double la1 = 50, lo1 = 0, la2 = 40, lo2 = 30;
    int scan = 0;
    std::vector<int> rows;
    int row_width = 1;
};

inline Bytes gds_latlon(const LatLon &g)
{
    Bytes b;
    long long points = g.ni * g.nj;
    if (!g.rows.empty()) {
        points = 0;
        for (int r : g.rows) points += r;
    }
    put(b, 0, 1);
    put(b, static_cast<uint64_t>(points) & 0xFFFFFFFF, 4);
    put(b, g.rows.empty() ? 0 : g.row_width, 1);
    put(b, g.rows.empty() ? 0 : 1, 1);
    put(b, 0, 2);                       // template 3.0
    put(b, 6, 1);                       // shape of the earth
    b.append(15, '\0');                 // radius and axes
    put(b, g.rows.empty() ? static_cast<uint64_t>(g.ni) & 0xFFFFFFFF : 0xFFFFFFFF, 4);
    put(b, static_cast<uint64_t>(g.nj) & 0xFFFFFFFF, 4);
    put(b, 0, 4);                       // basic angle
    put(b, 0xFFFFFFFF, 4);              // subdivisions
    put_angle(b, g.la1);
    put_angle(b, g.lo1);
    put(b, 0x30, 1);                    // resolution flags
    put_angle(b, g.la2);
    put_angle(b, g.lo2);
    put_angle(b, 1.0);                  // Di
    put_angle(b, 1.0);                  // Dj
    put(b, g.scan, 1);
    for (int r : g.rows) put(b, r, g.row_width);
    return section(3, b);
}

// Section 3 octets 6-38 of a regular grid of template `tmpl`: spherical
// earth, ni by nj points.
inline Bytes grid_head(int tmpl, long long ni, long long nj)
{
    Bytes b;
    put(b, 0, 1);                       // source of the grid definition
    put(b, static_cast<uint64_t>(ni * nj) & 0xFFFFFFFF, 4);
    put(b, 0, 1);                       // no list of row lengths
    put(b, 0, 1);
    put(b, tmpl, 2);
    put(b, 6, 1);                       // shape of the earth
    b.append(15, '\0');                 // radius and axes
    put(b, static_cast<uint64_t>(ni) & 0xFFFFFFFF, 4);
    put(b, static_cast<uint64_t>(nj) & 0xFFFFFFFF, 4);
    return b;
}

// Section 3, template 3.10 (Mercator); longitudes as stored, 0-360.
struct Mercator {
    long long ni = 5, nj = 4;
    double la1 = 10, lo1 = 170, la2 = 20, lo2 = 190, lad = 20;
    long di_mm = 500000000, dj_mm = 500000000;   // 500 km
    int scan = 0x40;
};

inline Bytes gds_mercator(const Mercator &g)
{
    Bytes b = grid_head(10, g.ni, g.nj);
    put_angle(b, g.la1);
    put_angle(b, g.lo1);
    put(b, 0x30, 1);                    // resolution flags
    put_angle(b, g.lad);
    put_angle(b, g.la2);
    put_angle(b, g.lo2);
    put(b, g.scan, 1);
    put_angle(b, 0);                    // grid orientation
    put(b, static_cast<uint64_t>(g.di_mm), 4);
    put(b, static_cast<uint64_t>(g.dj_mm), 4);
    return section(3, b);
}

// Section 3, templates 3.20 and 3.30 (Lambert adds the secant latitudes).
struct Conic {
    int tmpl = 20;
    long long nx = 5, ny = 4;
    double la1 = 40, lo1 = -100, lov = -105, lad = 60;
    long dx_mm = 50000000, dy_mm = 50000000;   // 50 km
    int centre_flag = 0, scan = 0x40;
    double latin1 = 25, latin2 = 25;
};

inline Bytes gds_conic(const Conic &g)
{
    Bytes b = grid_head(g.tmpl, g.nx, g.ny);
    put_angle(b, g.la1);
    put_angle(b, g.lo1 < 0 ? g.lo1 + 360 : g.lo1);
    put(b, 0x08, 1);
    put_angle(b, g.lad);
    put_angle(b, g.lov < 0 ? g.lov + 360 : g.lov);
    put(b, static_cast<uint64_t>(g.dx_mm), 4);
    put(b, static_cast<uint64_t>(g.dy_mm), 4);
    put(b, g.centre_flag, 1);
    put(b, g.scan, 1);
    if (g.tmpl == 30) {
        put_angle(b, g.latin1);
        put_angle(b, g.latin2);
        put_angle(b, -90);
        put_angle(b, 0);
    }
    return section(3, b);
}

// Section 4: the octets up to 34 that every template shares, then `extra`
// (octets 35 on, laid out by the caller) and for the statistical templates
// 4.8, 4.9, 4.11 and 4.12 one time range after it.
struct Product {
    int tmpl = 0;
    int cat = 0, num = 0;
    int process = 2, model = 96;
    int unit = 1;
    long long ftime = 0;
    int t1 = 100, f1 = 0;
    long long z1 = 50000;
    int t2 = 255, f2 = 0;
    long long z2 = 0;
    bool z1_missing = false;
    int stat = 1, range_unit = 1;
    long long range = 6;
    Bytes extra;   // octets 35 on, before the time range of 4.9, 4.11, 4.12
};

inline Bytes pds(const Product &p)
{
    Bytes b;
    put(b, 0, 2);               // coordinate values
    put(b, p.tmpl, 2);
    put(b, p.cat, 1);
    put(b, p.num, 1);
    put(b, p.process, 1);
    put(b, 0, 1);               // background process
    put(b, p.model, 1);
    put(b, 0, 2);               // cut-off hours
    put(b, 0, 1);               // cut-off minutes
    put(b, p.unit, 1);
    put(b, static_cast<uint64_t>(p.ftime) & 0xFFFFFFFF, 4);
    put(b, p.t1, 1);
    put(b, p.z1_missing ? 0xFF : p.f1, 1);
    if (p.z1_missing) put(b, 0xFFFFFFFF, 4);
    else put_sm(b, p.z1, 4);
    put(b, p.t2, 1);
    put(b, p.t2 == 255 ? 0xFF : p.f2, 1);
    if (p.t2 == 255) put(b, 0xFFFFFFFF, 4);
    else put_sm(b, p.z2, 4);
    b += p.extra;
    if (p.tmpl == 8 || p.tmpl == 9 || p.tmpl == 11 || p.tmpl == 12) {
        put(b, 2024, 2);
        b.append("\x01\x03\x00\x00\x00", 5);   // end of the interval
        put(b, 1, 1);                         // one range
        put(b, 0, 4);
        put(b, p.stat, 1);
        put(b, 2, 1);
        put(b, p.range_unit, 1);
        put(b, static_cast<uint64_t>(p.range) & 0xFFFFFFFF, 4);
        put(b, 1, 1);
        put(b, 0, 4);
    }
    return section(4, b);
}

// Section 5: reference, binary and decimal scale, bit width; `rest`
// holds the octets after octet 21 of templates 5.2 and 5.3.
inline Bytes drs(int tmpl, long npoints, float ref, int e, int d, int bits, const Bytes &rest = "")
{
    Bytes b;
    put(b, static_cast<uint64_t>(npoints), 4);
    put(b, tmpl, 2);
    uint32_t r;
    std::memcpy(&r, &ref, 4);
    put(b, r, 4);
    put_sm(b, e, 2);
    put_sm(b, d, 2);
    put(b, bits, 1);
    put(b, 0, 1);               // type of original values
    return section(5, b + rest);
}

// Section 5, templates 5.2 and 5.3: octets 22-49 after the common ones.
inline Bytes complex_rest(int miss_type, long groups, int ref_width, int width_bits, long ref_len, int len_inc,
                          long last_len, int len_bits, int order = 0, int spat_bytes = 0)
{
    Bytes b;
    put(b, 1, 1);            // splitting method
    put(b, miss_type, 1);
    put(b, 0, 4);            // missing substitutes
    put(b, 0, 4);
    put(b, groups, 4);
    put(b, ref_width, 1);
    put(b, width_bits, 1);
    put(b, ref_len, 4);
    put(b, len_inc, 1);
    put(b, last_len, 4);
    put(b, len_bits, 1);
    if (order) {
        put(b, order, 1);
        put(b, spat_bytes, 1);
    }
    return b;
}

// Section 5, template 5.200: bit width, highest level, level list, scale.
inline Bytes drs_run_length(long npoints, int bits, int max_val, const std::vector<int> &levels, int d)
{
    Bytes b;
    put(b, static_cast<uint64_t>(npoints), 4);
    put(b, 200, 2);
    put(b, bits, 1);
    put(b, max_val, 2);
    put(b, levels.size(), 2);
    put(b, d, 1);
    for (int l : levels) put(b, l, 2);
    return section(5, b);
}

// Section 6: indicator 0 with the map, or 254 / 255.
inline Bytes bms(int indicator, const std::vector<int> &bits = {})
{
    Bytes b;
    put(b, indicator, 1);
    BitWriter w;
    for (int v : bits) w.bits(v, 1);
    return section(6, b + w.b);
}

inline Bytes ds(const Bytes &body) { return section(7, body); }

// Walks the sections of every message in `file`: each section (header
// included) goes to `on_section` with the message's discipline.
inline void walk(const Bytes &file,
                 const std::function<void(int discipline, int num, const unsigned char *sec, long len)> &on_section)
{
    size_t at = 0;
    while ((at = file.find("GRIB", at)) != Bytes::npos) {
        if (at + 16 > file.size()) return;
        const auto *m = reinterpret_cast<const unsigned char *>(file.data() + at);
        uint64_t total = 0;
        for (int i = 8; i < 16; i++) total = (total << 8) | m[i];
        if (m[7] != 2 || total < 20 || total > file.size() - at) {
            at += 4;
            continue;
        }
        size_t p = 16;
        while (p + 5 <= total && std::memcmp(m + p, "7777", 4) != 0) {
            const long len = (long(m[p]) << 24) | (m[p + 1] << 16) | (m[p + 2] << 8) | m[p + 3];
            if (len < 5 || p + len > total) break;
            on_section(m[6], m[p + 4], m + p, len);
            p += len;
        }
        at += total;
    }
}

} // namespace g2b

#endif
