// Fuzz target of the zoom's pixel replication: the first bytes choose the
// image's width, height, row padding, pixel size, centre and factor, the
// rest fill the image.  The image buffer is exactly rows x row bytes, so
// any read or write past it is the replication's.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include "vezere.h"

namespace {

constexpr int HEADER = 12;
const int pixel_sizes[] = {1, 4, 8, 16, 24, 32, 12, 2};

int take16(const uint8_t *p) { return p[0] | (p[1] << 8); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < HEADER) return 0;
    int width = 1 + take16(data) % 1280;
    int height = 1 + take16(data + 2) % 256;
    int bpp = pixel_sizes[data[4] % 8];
    int pad = data[5] % 9;
    int cx = static_cast<int16_t>(take16(data + 6));
    int cy = static_cast<int16_t>(take16(data + 8));
    int factor = static_cast<int8_t>(data[10]);
    int bytes_per_line = static_cast<int>((static_cast<long>(width) * bpp + 7) / 8) + pad - (data[11] % 2);
    if (bytes_per_line <= 0) return 0;
    std::vector<unsigned char> img(static_cast<size_t>(bytes_per_line) * static_cast<size_t>(height));
    size_t n = std::min(img.size(), size - HEADER);
    if (n) std::memcpy(img.data(), data + HEADER, n);
    int x0 = 0, y0 = 0;
    if (gzoom_replicate(img.data(), width, height, bytes_per_line, bpp, cx, cy, factor, &x0, &y0)) {
        if (x0 < 0 || x0 >= width || y0 < 0 || y0 >= height) __builtin_trap();
    }
    return 0;
}
