/* png.cpp - PNG files through libpng: the reader of every PNG colour type
 * into an image record (one byte per palette or grey pixel, 8-bit
 * samples), and the writer of an 8-bit palette PNG with title, software
 * and creation-time texts.  libpng reports errors by a long jump back
 * into the function that armed it, so those functions hold only plain
 * pointers (no object with a destructor lives across the jump) and call
 * no C++ code that could throw.  No state beyond one call. */
#include "core_int.h"
#include "vezere.h"
#include "zemimg.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr M_type M_trace = 0x40000000;   /* debug traces of headers */
constexpr int PALETTE_LEN = 256;          /* the written palette always has 256 entries */
constexpr int TIME_LEN = 40;              /* creation time text, 39 characters */

/* The libpng part of the writer: everything between creating and
 * destroying the structures.  Returns 1, or 0 after a libpng error. */
int write_png(FILE *ofile, int width, int height, const IMG_palette *pal, unsigned char *index)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 0;
    }
    /* Made before the jump is armed, so the handler frees what it sees. */
    png_bytep *rows = static_cast<png_bytep *>(malloc(sizeof(png_bytep) * static_cast<size_t>(height)));
    png_colorp palette = static_cast<png_colorp>(png_malloc_warn(png, PALETTE_LEN * sizeof(png_color)));
    if (!rows || !palette) {
        free(rows);
        png_free(png, palette);
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    if (setjmp(png_jmpbuf(png))) {
        free(rows);
        png_free(png, palette);
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    for (int y = 0; y < height; y++) rows[y] = index + static_cast<size_t>(y) * width;

    png_init_io(png, ofile);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (int i = 0; i < PALETTE_LEN; i++) {
        palette[i].red = pal->r[i];     /* entries past the palette are black */
        palette[i].green = pal->g[i];
        palette[i].blue = pal->b[i];
    }
    png_set_PLTE(png, info, palette, PALETTE_LEN);

    char title[80], software[80], stamp[TIME_LEN];
    snprintf(title, sizeof(title), "%s", gget_win_title() ? gget_win_title() : "");
    snprintf(software, sizeof(software), "zem %s", ZEM_version());
    time_t now = time(nullptr);
    struct tm tm_now;
    gmtime_r(&now, &tm_now);
    strftime(stamp, sizeof(stamp), "%d %b %Y %H:%M:%S GMT", &tm_now);
    png_text text[3];
    std::memset(text, 0, sizeof(text));
    char key_title[] = "Title", key_soft[] = "Software", key_time[] = "Creation Time";
    text[0] = {PNG_TEXT_COMPRESSION_NONE, key_title, title, std::strlen(title), 0, nullptr, nullptr};
    text[1] = {PNG_TEXT_COMPRESSION_NONE, key_soft, software, std::strlen(software), 0, nullptr, nullptr};
    text[2] = {PNG_TEXT_COMPRESSION_NONE, key_time, stamp, std::strlen(stamp), 0, nullptr, nullptr};
    png_set_text(png, info, text, 3);

    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);

    png_free(png, palette);
    free(rows);
    png_destroy_write_struct(&png, &info);
    return 1;
}

/* The libpng part of the reader.  Returns 1, 0 after a libpng error or a
 * refused size (the record may then hold arrays that IMG_read frees). */
int read_png(FILE *ifile, IMG_report *image, int kind)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    png_infop end_info = info ? png_create_info_struct(png) : nullptr;
    if (!info || !end_info) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return 0;
    }
    if (setjmp(png_jmpbuf(png))) {
        IMG_free(image);
        png_destroy_read_struct(&png, &info, &end_info);
        return 0;
    }
    png_init_io(png, ifile);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0, interlace = 0, compression = 0, filter = 0;
    png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, &interlace, &compression, &filter);
    MESS_print(M_trace, "%u %u %d - %d %d - %d %d\n", width, height, bit_depth, color_type, interlace, compression,
               filter);

    /* The record holds one byte per palette or grey pixel and 8-bit
     * samples: small samples are unpacked (grey scaled to 0-255), 16-bit
     * ones cut to their high byte, and grey with alpha loses its alpha. */
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (color_type == PNG_COLOR_TYPE_PALETTE && bit_depth < 8) png_set_packing(png);
    if (bit_depth == 16) png_set_strip_16(png);
    if (color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_strip_alpha(png);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    bool grey = color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA;
    bool palette = color_type == PNG_COLOR_TYPE_PALETTE;
    snprintf(image->info, sizeof(image->info), "PNG");
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->colors = nullptr;
    size_t rowbytes = png_get_rowbytes(png, info);
    image->bytes_line = rowbytes > static_cast<size_t>(IMG_MAX_BYTES) ? 0 : static_cast<int>(rowbytes);
    image->byte_order = 1;
    if (grey || palette) {
        image->depth = 8;
        image->bits_pixel = 8;
    } else {
        image->depth = 24;
        image->bits_pixel = width ? 8 * static_cast<int>(rowbytes / width) : 0;
    }
    MESS_print(M_trace, "%s %d %d %d %d\n", image->info, image->width, image->height, image->depth,
               image->bytes_line);
    if (const char *why = IMG_size_error(image->width, image->height, image->bytes_line, image->bits_pixel)) {
        MESS_print(M_warn, "PNG_read: Invalid image size %ux%u: %s\n", width, height, why);
        png_destroy_read_struct(&png, &info, &end_info);
        return 0;
    }
    if (kind == 1) {
        png_destroy_read_struct(&png, &info, &end_info);
        return 1;
    }

    if (palette) {
        png_colorp pal = nullptr;
        int num = 0;
        png_get_PLTE(png, info, &pal, &num);
        MESS_print(M_trace, "color table size: %d\n", num);
        image->color_type = 1;
        image->red = image->grn = image->blu = 0;
        if (num > 0) image->colors = static_cast<IMG_color *>(calloc(static_cast<size_t>(num), sizeof(IMG_color)));
        if (image->colors) {
            image->num_colors = num;
            for (int i = 0; i < num; i++) {
                image->colors[i].r = pal[i].red / 255.0f;
                image->colors[i].g = pal[i].green / 255.0f;
                image->colors[i].b = pal[i].blue / 255.0f;
            }
        }
    } else if (grey) {
        /* Grey levels index a table of 256 greys. */
        image->color_type = 1;
        image->colors = static_cast<IMG_color *>(calloc(256, sizeof(IMG_color)));
        if (image->colors) {
            image->num_colors = 256;
            for (int i = 0; i < 256; i++) image->colors[i].r = image->colors[i].g = image->colors[i].b = i / 255.0f;
        }
    } else {
        image->color_type = 0;
        image->red = 0xFF0000;
        image->grn = 0xFF00;
        image->blu = 0xFF;
    }
    image->data = static_cast<unsigned char *>(calloc(rowbytes, height));
    if (!image->data) {
        MESS_print(M_warn, "Unable to allocate data buffer.\n");
        png_destroy_read_struct(&png, &info, &end_info);
        return 0;
    }
    for (int pass = 0; pass < passes; pass++)
        for (png_uint_32 y = 0; y < height; y++) png_read_row(png, image->data + y * rowbytes, nullptr);
    if (color_type == PNG_COLOR_TYPE_RGB_ALPHA && image->bits_pixel == 32) {
        /* R, G, B, A becomes R, R, G, B: the colour in the low three bytes. */
        for (png_uint_32 y = 0; y < height; y++) {
            unsigned char *p = image->data + y * rowbytes;
            for (png_uint_32 x = 0; x < width; x++, p += 4) {
                p[3] = p[2];
                p[2] = p[1];
                p[1] = p[0];
            }
        }
    }
    png_read_end(png, end_info);
    png_destroy_read_struct(&png, &info, &end_info);
    return 1;
}

} // namespace

int PNG_write(const char *filename, IMG_report *image)
{
    MESS_print(M_trace, "PNG_write: %dx%d depth %d bytes %d\n", image->width, image->height, image->depth,
               image->bytes_line);
    OutPtr ofile(FILE_out_open(filename, "wb"));
    if (!ofile) {
        MESS_print(M_warn, "Unable to open PNG file\n");
        return 0;
    }
    IMG_palette pal;
    unsigned char *index = IMG_palette_index(image, &pal, -1, nullptr);
    if (!index) {
        MESS_print(M_warn, "PNG_write: Invalid image: %dx%d, depth %d\n", image->width, image->height, image->depth);
        return 0;
    }
    MESS_print(M_trace, "num_color: %d\n", pal.num);
    int res = write_png(ofile.get(), image->width, image->height, &pal, index);
    free(index);
    /* a libpng error (a failed write among them) gives the file up */
    if (!res) return 0;
    return FILE_out_close(ofile.release()) == 0 ? 1 : 0;
}

int PNG_read(const char *filename, IMG_report *image, int kind)
{
    /* A plain name only: no pipe, standard stream or home directory. */
    FILE *ifile = filename ? fopen(filename, "rb") : nullptr;
    if (!ifile) {
        MESS_print(M_warn, "PNG_read: Unable to open file: %s\n", FILE_shown_name(filename).c_str());
        return 0;
    }
    unsigned char sig[8];
    if (IMG_read_head(ifile, sig, 8) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
        MESS_print(M_warn, "PNG_read: Not a PNG file\n");
        fclose(ifile);
        return 0;
    }
    int res = read_png(ifile, image, kind);
    fclose(ifile);
    return res;
}

int PNG_dump(const char *filename) { return gcapture_write(filename, PNG_write); }
