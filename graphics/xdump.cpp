/* xdump.cpp - X window dump files (version 7): the reader of dumps written
 * here (16-byte colour entries) and by xwd (12-byte entries), and the
 * writer of the window's pixels exactly as the server delivered them,
 * with its colour map.  Numbers are big-endian.  No module state. */
#include "gks_xlib.h"   /* first: Xlib, through its loader */
#include "vezere.h"
#include "zemimg.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>

namespace {

// Reading and writing go through the same four sections in file order: header, window name, colour
// entries, pixel bytes. The reader checks the header's sizes before they size an allocation, and
// uses the count of bytes left in the file to tell the two colour entry sizes apart. Both
// directions hold the header as an array of words indexed by the enum and convert it whole,
// calling swap_setup before swap_longs. The picture travels in the caller's IMG_report; XWD_read
// and XWD_write return 1 on success and 0 after a message on stderr.
constexpr M_type M_trace = 0x40000000;   /* debug traces of headers */
constexpr int HEADER_FIELDS = 25;
constexpr long HEADER_LEN = 4 * HEADER_FIELDS;
constexpr int XWD_VERSION = 7;
constexpr int ENTRY_OWN = 16;             /* colour entries written here */
constexpr int ENTRY_X11 = 12;             /* colour entries of xwd */
/* Bounds of fields that size what is read: a window name, and a colour
 * map (a 16-bit PseudoColor visual has 65536 cells). */
constexpr long MAX_NAME_LEN = 65536;
constexpr long MAX_COLORS = 65536;

// The enumerators are word positions in the file, so their order is the format: inserting or
// moving one shifts the fields after it. The last is 24, matching HEADER_FIELDS at 25.
enum {
    H_header_size, H_file_version, H_pixmap_format, H_pixmap_depth, H_pixmap_width, H_pixmap_height,
    H_xoffset, H_byte_order, H_bitmap_unit, H_bitmap_bit_order, H_bitmap_pad, H_bits_per_pixel,
    H_bytes_per_line, H_visual_class, H_red_mask, H_green_mask, H_blue_mask, H_bits_per_rgb,
    H_colormap_entries, H_ncolors, H_window_width, H_window_height, H_window_x, H_window_y, H_window_bdrwidth
};

// Widening each high byte before its shift keeps a first byte of 0x80 or more out of an int's sign
// bit. Bytes 0, 0, 1, 2 give 258.
uint32_t be32(const unsigned char *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

int be16(const unsigned char *p) { return p[0] << 8 | p[1]; }

/* The bytes of the file from the current position on, -1 when unknown
 * (a pipe). */
long bytes_left(FILE *f)
{
    struct stat st;
    long pos = ftell(f);
    // Only a regular file has a size that can be compared with the position, so other streams
    // report -1.
    if (pos < 0 || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long>(st.st_size) - pos;
}

/* Reads the colour entries of either size into image->colors. */
int read_colors(FILE *f, IMG_report *image, long ncolors, int entry)
{
    // Zeroed, so a cell that no entry names stays black. The block belongs to image from here on,
    // also when a later read fails.
    image->colors = static_cast<IMG_color *>(calloc(static_cast<size_t>(ncolors), sizeof(IMG_color)));
    if (!image->colors) return 0;
    for (long i = 0; i < ncolors; i++) {
        unsigned char e[ENTRY_OWN];
        if (fread(e, 1, static_cast<size_t>(entry), f) != static_cast<size_t>(entry)) return 0;
        uint32_t pixel = be32(e);
        // The components follow the pixel directly in a 12-byte entry, but start at byte 8 in a
        // 16-byte one, after four unused bytes.
        const unsigned char *rgb = e + (entry == ENTRY_OWN ? 8 : 4);
        // Entries are stored by their pixel value, not by file order, so this test guards the
        // array index. With 256 colours an entry for pixel 300 is read and dropped; of two entries
        // for one pixel the later wins.
        if (pixel >= static_cast<uint32_t>(ncolors)) continue;
        image->colors[pixel].r = be16(rgb) / 65535.0f;
        image->colors[pixel].g = be16(rgb + 2) / 65535.0f;
        image->colors[pixel].b = be16(rgb + 4) / 65535.0f;
    }
    return 1;
}

} // namespace

// On entry image->depth must hold the greatest depth acceptable; on the way it is replaced by the
// dump's own. The last parameter is ignored. The data pointer is cleared first, so a failure
// before the pixel buffer is allocated leaves it null.
int XWD_read(const char *filename, IMG_report *image, int)
{
    image->data = nullptr;
    unsigned int win_depth = static_cast<unsigned int>(image->depth);
    FilePtr ifile(filename ? fopen(filename, "r") : nullptr);
    if (!ifile) {
        fprintf(stderr, "Unable to open dump file\n");
        return 0;
    }
    FILE *f = ifile.get();
    unsigned char raw[HEADER_LEN];
    if (IMG_read_head(f, raw, HEADER_LEN) != HEADER_LEN) {
        fprintf(stderr, "Unable to read dump file header\n");
        return 0;
    }
    // Measured before the name is read, so that left + HEADER_LEN below is the length of the whole
    // dump.
    long left = bytes_left(f);
    swap_setup(1);
    uint32_t h[HEADER_FIELDS];
    std::memcpy(h, raw, sizeof(h));
    swap_longs(reinterpret_cast<unsigned char *>(h), HEADER_FIELDS);
    if (h[H_file_version] != XWD_VERSION) {
        fprintf(stderr, "XWD file format version mismatch\n");
        return 0;
    }
    // This bound keeps name_len from going negative and the next one limits its buffer. A header
    // size of 107 means a 7-byte name.
    if (h[H_header_size] < HEADER_LEN) {
        fprintf(stderr, "XWD header size is too small.\n");
        return 0;
    }
    if (h[H_header_size] - HEADER_LEN > MAX_NAME_LEN) {
        fprintf(stderr, "XWD header size is too large.\n");
        return 0;
    }
    if (h[H_pixmap_depth] > win_depth) {
        fprintf(stderr, "Incorrect depth: %u > %u\n", h[H_pixmap_depth], win_depth);
        return 0;
    }
    long name_len = static_cast<long>(h[H_header_size]) - HEADER_LEN;
    std::unique_ptr<char[]> name(new char[name_len + 1]);
    if (fread(name.get(), 1, static_cast<size_t>(name_len), f) != static_cast<size_t>(name_len)) {
        fprintf(stderr, "Unable to read window name from dump file.\n");
        return 0;
    }
    // The file's name need not end in a null, hence the extra byte allocated; snprintf then cuts a
    // long name to the size of info.
    name[name_len] = '\0';
    snprintf(image->info, sizeof(image->info), "%s", name.get());

    // Clamping before the cast keeps a field above INT32_MAX from turning negative; the size check
    // below then sees a huge value instead.
    image->width = static_cast<int>(std::min<uint32_t>(h[H_pixmap_width], INT32_MAX));
    image->height = static_cast<int>(std::min<uint32_t>(h[H_pixmap_height], INT32_MAX));
    image->byte_order = h[H_byte_order] ? 1 : 0;
    image->depth = static_cast<int>(h[H_pixmap_depth]);
    image->bytes_line = static_cast<int>(std::min<uint32_t>(h[H_bytes_per_line], INT32_MAX));
    image->bits_pixel = static_cast<int>(std::min<uint32_t>(h[H_bits_per_pixel], 64));
    // Masks are taken for TrueColor only. Any other visual class is treated as colour-mapped, and
    // the mask fields keep what the caller had in them.
    if (h[H_visual_class] == TrueColor) {
        image->color_type = 0;
        image->red = h[H_red_mask];
        image->grn = h[H_green_mask];
        image->blu = h[H_blue_mask];
    } else {
        image->color_type = 1;
    }
    MESS_print(M_trace, "XWD: %dx%d order %d depth %d bits %d bytes %d colors %u\n", image->width, image->height,
               image->byte_order, image->depth, image->bits_pixel, image->bytes_line, h[H_ncolors]);
    /* The header's 32-bit fields must not size an allocation unchecked. */
    int bits = image->bits_pixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) bits = 0;
    const char *why = IMG_size_error(image->width, image->height, image->bytes_line, bits);
    if (!why && h[H_ncolors] > MAX_COLORS) why = "too many colours";
    if (why) {
        fprintf(stderr, "Invalid dump size %ux%u, %u bytes per line, %u bits per pixel, %u colors: %s\n",
                h[H_pixmap_width], h[H_pixmap_height], h[H_bytes_per_line], h[H_bits_per_pixel], h[H_ncolors], why);
        return 0;
    }

    long ncolors = static_cast<long>(h[H_ncolors]);
    // Widened before multiplying: 50000 bytes a line by 50000 lines exceeds an int.
    long pixels = static_cast<long>(image->bytes_line) * image->height;
    /* xwd writes 12-byte entries; a file whose size fits them exactly has them. */
    int entry = (left >= 0 && h[H_header_size] + ncolors * ENTRY_X11 + pixels == left + HEADER_LEN) ? ENTRY_X11
                                                                                                   : ENTRY_OWN;
    image->colors = nullptr;
    image->num_colors = static_cast<int>(ncolors);
    if (ncolors > 0 && !read_colors(f, image, ncolors, entry)) {
        fprintf(stderr, "Unable to read color map from dump file.\n");
        return 0;
    }
    image->data = static_cast<unsigned char *>(malloc(static_cast<size_t>(pixels)));
    if (!image->data) {
        fprintf(stderr, "Unable to allocate data buffer.\n");
        return 0;
    }
    if (fread(image->data, 1, static_cast<size_t>(pixels), f) != static_cast<size_t>(pixels)) {
        fprintf(stderr, "Unable to read pixmap from dump file.\n");
        return 0;
    }
    return 1;
}

int XWD_write(const char *filename, IMG_report *image)
{
    int bits = image->bits_pixel > 0 ? image->bits_pixel : IMG_pixel_bits(image);
    // Tested before the output is opened, so a refused image does not create or truncate a file.
    if (!image->data || IMG_size_error(image->width, image->height, image->bytes_line, bits)) {
        fprintf(stderr, "Unable to write dump file header\n");
        return 0;
    }
    /* the name is a plain file name: no pipe, standard stream or home
     * directory is read into it */
    std::string plain = filename ? filename : "";
    // A name such as "|out" becomes "./|out", which FILE_out_open sees as an ordinary path.
    if (FILE_is_stdio(plain.c_str()) || plain[0] == '|' || plain[0] == '~') plain.insert(0, "./");
    OutPtr ofile(filename ? FILE_out_open(plain.c_str(), "w") : nullptr);
    if (!ofile) {
        fprintf(stderr, "Unable to open dump file\n");
        return 0;
    }
    FILE *f = ofile.get();
    // The terminating null is written and counted: the name "plot" gives a header size of 105.
    size_t name_len = strlen(image->info) + 1;
    // Without a table the count must be 0, whatever num_colors says, or the header would promise
    // entries that are not written.
    int ncolors = image->colors ? image->num_colors : 0;
    uint32_t h[HEADER_FIELDS] = {};
    h[H_header_size] = static_cast<uint32_t>(HEADER_LEN + name_len);
    h[H_file_version] = XWD_VERSION;
    h[H_pixmap_format] = ZPixmap;
    h[H_pixmap_depth] = static_cast<uint32_t>(image->depth);
    h[H_pixmap_width] = static_cast<uint32_t>(image->width);
    h[H_pixmap_height] = static_cast<uint32_t>(image->height);
    h[H_byte_order] = static_cast<uint32_t>(image->byte_order);
    h[H_bitmap_unit] = 32;
    h[H_bitmap_bit_order] = static_cast<uint32_t>(image->byte_order);
    h[H_bitmap_pad] = 32;
    /* Readers of one-byte-per-pixel records (GIF, own format) leave 0. */
    h[H_bits_per_pixel] = static_cast<uint32_t>(bits);
    h[H_bytes_per_line] = static_cast<uint32_t>(image->bytes_line);
    h[H_visual_class] = image->color_type ? PseudoColor : TrueColor;
    h[H_red_mask] = image->red;
    h[H_green_mask] = image->grn;
    h[H_blue_mask] = image->blu;
    h[H_bits_per_rgb] = 8;
    h[H_colormap_entries] = h[H_ncolors] = static_cast<uint32_t>(ncolors);
    h[H_window_width] = static_cast<uint32_t>(image->width);
    h[H_window_height] = static_cast<uint32_t>(image->height);
    MESS_print(M_trace, "XWD: %dx%d order %d bits %d depth %d bytes %d colors %d\n", image->width, image->height,
               image->byte_order, bits, image->depth, image->bytes_line, ncolors);
    // The swap is done in place, so h no longer holds usable numbers after it; the steps below
    // rely on name_len and ncolors instead.
    swap_setup(1);
    swap_longs(reinterpret_cast<unsigned char *>(h), HEADER_FIELDS);
    if (fwrite(h, 1, sizeof(h), f) != sizeof(h)) {
        fprintf(stderr, "Unable to write dump file header\n");
        return 0;
    }
    if (fwrite(image->info, 1, name_len, f) != name_len) {
        fprintf(stderr, "Unable to write window name to dump file.\n");
        return 0;
    }
    for (int i = 0; i < ncolors; i++) {
        // The pixel value is the table index, and bytes 4 to 7 and 15 stay zero. This layout must
        // agree with the offset 8 used in read_colors.
        unsigned char e[ENTRY_OWN] = {};
        e[0] = static_cast<unsigned char>(i >> 24);
        e[1] = static_cast<unsigned char>(i >> 16);
        e[2] = static_cast<unsigned char>(i >> 8);
        e[3] = static_cast<unsigned char>(i);
        const float comp[3] = {image->colors[i].r, image->colors[i].g, image->colors[i].b};
        for (int c = 0; c < 3; c++) {
            // Clamped first, because converting a negative or too large float to unsigned is
            // undefined or would wrap in two bytes. A component of 0.5 becomes 32767, stored as
            // 0x7F, 0xFF.
            auto v = static_cast<unsigned>(65535 * std::min(std::max(comp[c], 0.0f), 1.0f));
            e[8 + 2 * c] = static_cast<unsigned char>(v >> 8);
            e[9 + 2 * c] = static_cast<unsigned char>(v);
        }
        e[14] = DoRed | DoGreen | DoBlue;
        if (fwrite(e, 1, ENTRY_OWN, f) != ENTRY_OWN) {
            fprintf(stderr, "Unable to write color map to dump file.\n");
            return 0;
        }
    }
    size_t size = static_cast<size_t>(image->bytes_line) * static_cast<size_t>(image->height);
    if (fwrite(image->data, 1, size, f) != size) {
        fprintf(stderr, "Unable to write to XWD file.\n");
        return 0;
    }
    // Buffered output may fail only when flushed, for instance on a full disk, so the result of
    // closing decides success. Releasing the pointer keeps its owner from closing the stream a
    // second time.
    return FILE_out_close(ofile.release()) == 0 ? 1 : 0;
}

// XWD_write is passed as the writer, so its signature must stay the one gcapture_write accepts.
int XWD_dump(const char *filename) { return gcapture_write(filename, XWD_write); }
