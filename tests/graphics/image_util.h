// Helpers of the image-file tests: the colours of an image record pixel
// by pixel, netpbm's portable anymaps (the reference pixels of giftopnm,
// pngtopnm and xwdtopnm).
#ifndef ZEM_IMAGE_UTIL_H
#define ZEM_IMAGE_UTIL_H

#include "testutil.h"
#include "zemimg.h"

#include <cstdio>
#include <string>
#include <vector>

namespace imgtest {

// An RGB picture, 8 bits a sample.
struct Rgb {
    int width = 0, height = 0;
    std::vector<unsigned char> px;   // r, g, b per pixel, rows from the top
    int at(int x, int y, int c) const { return px[3 * (static_cast<size_t>(y) * width + x) + c]; }
};

using zemtest::have;
using zemtest::run;

// Parses P4, P5 and P6 anymaps (samples above 255 keep their high byte).
inline Rgb parse_pnm(const std::string &s)
{
    Rgb img;
    size_t pos = 0;
    auto token = [&]() {
        while (pos < s.size()) {
            if (s[pos] == '#') {
                while (pos < s.size() && s[pos] != '\n') pos++;
            } else if (isspace(static_cast<unsigned char>(s[pos]))) {
                pos++;
            } else {
                break;
            }
        }
        size_t start = pos;
        while (pos < s.size() && !isspace(static_cast<unsigned char>(s[pos]))) pos++;
        return s.substr(start, pos - start);
    };
    std::string magic = token();
    img.width = std::stoi(token());
    img.height = std::stoi(token());
    int maxval = magic == "P4" ? 1 : std::stoi(token());
    pos++;   // the single white-space character before the raster
    size_t n = static_cast<size_t>(img.width) * img.height;
    img.px.resize(3 * n);
    int bytes = maxval > 255 ? 2 : 1;
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            size_t i = static_cast<size_t>(y) * img.width + x;
            int v[3];
            if (magic == "P4") {
                size_t row = (img.width + 7) / 8;
                unsigned char b = static_cast<unsigned char>(s[pos + y * row + x / 8]);
                v[0] = v[1] = v[2] = (b >> (7 - x % 8)) & 1 ? 0 : 255;
            } else if (magic == "P5") {
                unsigned char b = static_cast<unsigned char>(s[pos + i * bytes]);
                v[0] = v[1] = v[2] = maxval > 255 ? b : b * 255 / maxval;
            } else {
                for (int c = 0; c < 3; c++) {
                    unsigned char b = static_cast<unsigned char>(s[pos + (3 * i + c) * bytes]);
                    v[c] = maxval > 255 ? b : b * 255 / maxval;
                }
            }
            for (int c = 0; c < 3; c++) img.px[3 * i + c] = static_cast<unsigned char>(v[c]);
        }
    return img;
}

// The anymap a netpbm converter makes of a file ("giftopnm", ...); its
// standard error in *err.
inline Rgb netpbm(const std::string &tool, const std::string &file, std::string *err = nullptr)
{
    std::string errfile = file + ".err";
    Rgb img = parse_pnm(run(tool + " " + zemtest::shell_word(file) + " 2>" + zemtest::shell_word(errfile)));
    if (err) *err = zemtest::read_file(errfile);
    remove(errfile.c_str());
    return img;
}

// The colours of a record: its table, its channel masks, or grey.
inline Rgb colours(const IMG_report &img)
{
    Rgb out;
    out.width = img.width;
    out.height = img.height;
    out.px.resize(3 * static_cast<size_t>(img.width) * img.height);
    IMG_channels ch{};
    if (img.color_type == 0) IMG_channel_setup(&img, &ch);
    const uint32_t masks[3] = {img.red, img.grn, img.blu};
    for (int y = 0; y < img.height; y++)
        for (int x = 0; x < img.width; x++) {
            uint32_t v = IMG_pixel(&img, x, y);
            int c[3];
            if (img.color_type == 0) {
                for (int k = 0; k < 3; k++) {
                    uint32_t s = (v & masks[k]) >> ch.shift[k];
                    c[k] = static_cast<int>(ch.scale[k] >= 0 ? s << ch.scale[k] : s >> -ch.scale[k]);
                }
            } else {
                IMG_value_rgb(&img, v, &c[0], &c[1], &c[2]);
            }
            for (int k = 0; k < 3; k++) out.px[3 * (static_cast<size_t>(y) * img.width + x) + k] = static_cast<unsigned char>(c[k]);
        }
    return out;
}

// The number of pixels whose colours differ (-1 when the sizes differ).
inline long differ(const Rgb &a, const Rgb &b)
{
    if (a.width != b.width || a.height != b.height) return -1;
    long n = 0;
    for (size_t i = 0; i < a.px.size(); i += 3)
        if (a.px[i] != b.px[i] || a.px[i + 1] != b.px[i + 1] || a.px[i + 2] != b.px[i + 2]) n++;
    return n;
}

// Owns a record for the length of a test.
struct Image {
    IMG_report r{};
    Image() { IMG_init(&r); }
    ~Image() { IMG_free(&r); }
    IMG_report *operator->() { return &r; }
    IMG_report *get() { return &r; }
};

} // namespace imgtest

#endif
