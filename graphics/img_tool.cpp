/* img_tool.cpp - the image record (IMG_report): its life cycle, format
 * detection for every image reader, the own image format ("ZEMIMG",
 * plain or zlib-compressed "ZEMIMGZ") with its reader, writer and window
 * dump, and the pixel and palette helpers the GIF, PNG and X window dump
 * modules share.  State: the plot functions a dump asks for labels and
 * the sleeper of the compressed reader's waits. */
#include "core_int.h"
#include "vezere.h"
#include "zemimg.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr M_type M_trace = 0x40000000;   /* debug traces of the codecs */
constexpr int ZBLOCK_IN = 10000;         /* pixels per stream, input block */
constexpr int ZBLOCK_OUT = 12000;        /* holds a deflated 10000-byte chunk */
constexpr int MAX_WAITS = 10;            /* one-second waits on a growing file */
constexpr int LINE_LEN = 159;            /* geometry line, token, file name */
constexpr int VBLOCK_LEN = 1024;         /* the skipped 'V' block */
constexpr int CBLOCK_MAX = 127;          /* largest count of a 'C' block */
constexpr float VIEW_MARGIN_MAX = 0.7f;  /* larger margins hold no map */

/* Registered by the plot layer; null until then (IMG_set_plot_funcs). */
const char *(*label_func)(int lab, int over) = nullptr;
float (*view_offset_func)() = nullptr;
/* Waits of the compressed reader; null: ZEM_sleep (IMG_set_sleep). */
int (*sleep_func)(float secs) = nullptr;

/* ---- Geometry line of the own format ---- */

/* The ':'-separated values after the token's first ':' into val (at most
 * max): their count, or -1 when one is not a whole finite number. */
int token_values(std::string_view token, float *val, int max)
{
    const size_t colon = token.find(':');
    if (colon == std::string_view::npos) return 0;
    /* "PS:" with nothing after it is a value cut off */
    return colon + 1 == token.size() ? -1 : token_floats(token.substr(colon + 1), ':', val, max);
}

/* The projection token: code and parameters into the domain; false when
 * its values are not numbers. */
bool decode_token(std::string_view token, Domain *dom)
{
    float v[5];
    int n = token_values(token, v, 5);
    if (n < 0) return false;
    const std::string_view code = token.substr(0, 2);
    if (code == "LL") {
        dom->proj = PROJ_latlon;
    } else if (code == "ME") {
        dom->proj = PROJ_merc;
    } else if (code == "PS") {
        dom->proj = PROJ_pstereo;
        if (n >= 1) dom->plon = v[0];
    } else if (code == "LC") {
        dom->proj = PROJ_lamb;
        if (n >= 5) {
            dom->plat = v[0];
            dom->plon = v[1];
            for (int i = 0; i < 3; i++) dom->param[i] = v[2 + i];
        } else if (n >= 1) {
            dom->plon = v[0];
        }
    } else if (code == "SA") {
        dom->proj = PROJ_sat;
        if (n >= 2) {
            dom->plat = v[0];
            dom->plon = v[1];
        }
        if (n >= 3) dom->param[0] = v[2];
    }
    return true;
}

/* Reads the geometry line into the record; false, named as damage, when
 * it is none of the three forms.  Version 4's domain string is the
 * domain that DOM_decode makes of it, or none. */
bool read_geometry(TextSource &t, bool version4, IMG_report *image)
{
    const int got = text_line(t, LINE_LEN);
    if (got == 0) text_damaged(t, "File ends before its geometry line");
    if (got <= 0) return false;
    Domain *dom = &image->domain;
    const std::vector<std::string_view> f = text_fields(t.line, SIZE_MAX, nullptr);
    int w = 0, h = 0;
    bool ok = false;
    if (version4) {
        const int res = DOM_decode(t.line.c_str(), dom);
        ok = res == 1 || res == 2;
        w = dom->nx;
        h = dom->ny;
    } else if (f.size() == 2) {
        ok = token_int(f[0], &w) && token_int(f[1], &h);
        dom->nx = w;
        dom->ny = h;
    } else if (f.size() == 7) {
        float clat, clon, dx, dy;
        int nx, ny;
        ok = token_float(f[1], &clat) && token_float(f[2], &clon) && token_float(f[3], &dx) &&
             token_float(f[4], &dy) && token_int(f[5], &nx) && token_int(f[6], &ny) && decode_token(f[0], dom);
        if (ok) {
            dom->clat = clat;
            dom->clon = clon;
            dom->dx = dx;
            dom->dy = dy;
            w = dom->nx = nx;
            h = dom->ny = ny;
        }
    }
    if (!ok) {
        text_damaged(t, "Invalid image geometry: " + quoted_word(t.line));
        return false;
    }
    image->width = w;
    image->height = h;
    image->depth = 8;
    image->bytes_line = w;
    return true;
}

/* The magic line's flags after a banner line ("** ") and the blank lines
 * after it; false, with the refusal named, when the text is no own image. */
bool read_magic(TextSource &t, std::string *flags)
{
    int got = text_line(t, LINE_LEN);
    if (got != 0 && t.line.compare(0, 3, "** ") == 0) {
        do got = text_line(t, LINE_LEN);
        while (got > 0 && t.line.find_first_not_of(" \t\v\f") == std::string::npos);
    }
    if (got < 0) return false;
    const size_t start = std::min(t.line.find_first_not_of(" \t\v\f"), t.line.size());
    if (got == 0 || t.line.compare(start, 6, "ZEMIMG") != 0) {
        MESS_print(M_warn, "IMG_read_zem: Invalid image type\n");
        return false;
    }
    *flags = t.line.substr(start + 6);
    return true;
}

/* One text line of the header (date, info) of at most longest
 * characters into dest (size bytes): false when the file ends before
 * it.  A damaged line is named and what was kept of it stands. */
bool read_text(TextSource &t, size_t longest, char *dest, int size, const char *what)
{
    const int got = text_line(t, longest);
    if (got == 0) {
        text_damaged(t, std::string("File ends before its ") + what);
        return false;
    }
    strntcpy(dest, t.line.c_str(), size - 1);
    return true;
}

/* Writes the geometry line; a domain without a projection token (diagram
 * and graph domains) is written as the plain size, which reads back. */
void write_geometry(FILE *ofile, const IMG_report *image)
{
    const Domain *d = &image->domain;
    char token[LINE_LEN + 1] = "";
    switch (d->proj) {
    case PROJ_latlon: snprintf(token, sizeof(token), "LL "); break;
    case PROJ_merc: snprintf(token, sizeof(token), "ME "); break;
    case PROJ_pstereo:
        if (d->plon != MISSING && d->plon != d->clon)
            snprintf(token, sizeof(token), "PS:%f ", d->plon);
        else
            snprintf(token, sizeof(token), "PS ");
        break;
    case PROJ_lamb:
        if (d->param[0] != MISSING)
            snprintf(token, sizeof(token), "LC:%f:%f:%f:%f:%f ", d->plat, d->plon, d->param[0], d->param[1],
                     d->param[2]);
        else if (d->plon != MISSING)
            snprintf(token, sizeof(token), "LC:%f ", d->plon);
        else
            snprintf(token, sizeof(token), "LC ");
        break;
    case PROJ_sat: {
        int n = snprintf(token, sizeof(token), "SAT:%f:%f", d->plat, d->plon);
        if (d->param[0] != MISSING) n += snprintf(token + n, sizeof(token) - n, ":%f", d->param[0]);
        snprintf(token + n, sizeof(token) - n, " ");
        break;
    }
    default: break;
    }
    if (!token[0]) {
        fprintf(ofile, "%d %d\n", image->width, image->height);
        return;
    }
    fprintf(ofile, "%s%f %f %f %f %d %d\n", token, d->clat, d->clon, d->dx, d->dy, d->nx, d->ny);
}

/* ---- Compressed body ---- */

/* Decodes the concatenated zlib streams into data (size bytes).  Returns
 * the bytes decoded, or -1 on a stream error.  A file that ends early is
 * waited for, as it may still be being written; decoding stops once the
 * image is whole. */
long inflate_body(FILE *ifile, unsigned char *data, long size)
{
    std::unique_ptr<unsigned char[]> in(new unsigned char[ZBLOCK_IN]);
    std::unique_ptr<unsigned char[]> out(new unsigned char[ZBLOCK_OUT]);
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    bool open = false;
    size_t avail = 0, pos = 0;
    long decoded = 0;
    int waits = 0;
    for (;;) {
        if (pos >= avail) {
            clearerr(ifile);
            avail = fread(in.get(), 1, ZBLOCK_IN, ifile);
            pos = 0;
            if (avail == 0) {
                if (decoded == size || waits >= MAX_WAITS) break;
                (sleep_func ? sleep_func : ZEM_sleep)(1.0f);
                waits++;
                continue;
            }
        }
        if (!open) {
            if (inflateInit(&zs) != Z_OK) return -1;
            open = true;
        }
        zs.next_in = in.get() + pos;
        zs.avail_in = static_cast<uInt>(avail - pos);
        zs.next_out = out.get();
        zs.avail_out = ZBLOCK_OUT;
        int status = inflate(&zs, Z_SYNC_FLUSH);
        MESS_print(M_trace, "Inflate+ %d = %d %ld = %d %ld - %ld %ld\n", status, zs.avail_in, zs.total_in,
                   zs.avail_out, zs.total_out, decoded, size);
        long produced = ZBLOCK_OUT - static_cast<long>(zs.avail_out);
        /* a stream asking for a dictionary (Z_NEED_DICT), or one that can
         * make no progress on the bytes it has (Z_BUF_ERROR), would be
         * called again on the same bytes for ever */
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&zs);
            return -1;
        }
        long keep = std::min(produced, size - decoded);   /* bytes past the image are dropped */
        if (keep > 0) {
            std::memcpy(data + decoded, out.get(), static_cast<size_t>(keep));
            decoded += keep;
        }
        pos = avail - zs.avail_in;
        if (status == Z_STREAM_END) {
            inflateEnd(&zs);
            open = false;
        }
        if (decoded == size) break;
    }
    if (open) inflateEnd(&zs);
    return decoded;
}

/* Compresses one chunk as one complete zlib stream and appends it. */
int deflate_chunk(FILE *ofile, const unsigned char *chunk, int len, unsigned char *out)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) return -1;
    zs.next_in = const_cast<unsigned char *>(chunk);
    zs.avail_in = static_cast<uInt>(len);
    zs.next_out = out;
    zs.avail_out = ZBLOCK_OUT;
    int status = deflate(&zs, Z_FINISH);
    MESS_print(M_trace, "Deflate+ %d = %d %ld = %d %ld\n", status, zs.avail_in, zs.total_in, zs.avail_out,
               zs.total_out);
    fwrite(out, 1, ZBLOCK_OUT - zs.avail_out, ofile);
    deflateEnd(&zs);
    return status == Z_STREAM_END ? 0 : -1;
}

/* Writes the body's rows of width bytes, plain or compressed in streams
 * of ZBLOCK_IN pixels. */
struct BodyWriter {
    FILE *ofile;
    bool zipped;
    std::unique_ptr<unsigned char[]> chunk, out;
    int fill = 0;
    bool failed = false;   /* a chunk could not be compressed */

    BodyWriter(FILE *f, bool z) : ofile(f), zipped(z)
    {
        if (zipped) {
            chunk.reset(new unsigned char[ZBLOCK_IN]);
            out.reset(new unsigned char[ZBLOCK_OUT]);
        }
    }
    void row(const unsigned char *row, int width)
    {
        if (!zipped) {
            fwrite(row, 1, static_cast<size_t>(width), ofile);
            return;
        }
        for (int x = 0; x < width;) {
            int n = std::min(width - x, ZBLOCK_IN - fill);
            std::memcpy(chunk.get() + fill, row + x, static_cast<size_t>(n));
            fill += n;
            x += n;
            if (fill == ZBLOCK_IN) {
                failed |= deflate_chunk(ofile, chunk.get(), fill, out.get()) != 0;
                fill = 0;
            }
        }
    }
    void finish()
    {
        if (zipped && fill > 0) failed |= deflate_chunk(ofile, chunk.get(), fill, out.get()) != 0;
        fill = 0;
    }
};

/* One byte for a pixel value of any other layout. */
unsigned char pixel_byte(uint32_t v, int bits)
{
    if (bits == 32) return static_cast<unsigned char>((((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255)) / 3);
    return static_cast<unsigned char>(v & 255);
}

/* ---- Palette lookup ---- */

/* Open-addressed map of pixel value to palette index: at most 256 keys
 * in 1024 slots, so a miss ends within a few probes. */
constexpr int MAP_SLOTS = 1024;
struct ValueMap {
    uint32_t key[MAP_SLOTS];
    short ind[MAP_SLOTS];   /* -1 free */
    ValueMap() { std::fill(ind, ind + MAP_SLOTS, static_cast<short>(-1)); }
    short *find(uint32_t v)
    {
        unsigned h = (v * 2654435761u) >> 22;
        while (ind[h] >= 0 && key[h] != v) h = (h + 1) & (MAP_SLOTS - 1);
        key[h] = v;
        return &ind[h];
    }
};

} // namespace

/* ---- Helpers of the image modules ---- */

const char *IMG_size_error(long width, long height, long bytes_line, int bits)
{
    if (width <= 0 || height <= 0 || bytes_line <= 0 || bits <= 0) return "size not above 0";
    if (width > IMG_MAX_BYTES || bytes_line < (width * bits + 7) / 8) return "rows shorter than the width";
    if (bytes_line > IMG_MAX_BYTES || height > IMG_MAX_BYTES / bytes_line) return "larger than the limit";
    return nullptr;
}

int IMG_read_head(FILE *ifile, unsigned char *head, int n)
{
    int got = static_cast<int>(fread(head, 1, 3, ifile));
    if (got < 3) return got;
    if (!memcmp(head, "** ", 3)) {
        /* A banner line before the image: skip it and the white space after. */
        int c;
        while ((c = getc(ifile)) != EOF && c != '\n') {}
        while ((c = getc(ifile)) != EOF && isspace(c)) {}
        if (c == EOF) return 0;
        ungetc(c, ifile);
        return static_cast<int>(fread(head, 1, static_cast<size_t>(n), ifile));
    }
    return got + static_cast<int>(fread(head + 3, 1, static_cast<size_t>(n - 3), ifile));
}

int IMG_pixel_bits(const IMG_report *image)
{
    if (image->bits_pixel == 32) return 32;
    switch (image->depth) {
    case 24: return 24;
    case 16: return 16;
    case 8: return 8;
    case 4: return 4;
    case 1: return 1;
    default: break;
    }
    /* Depths such as 15 and 12 sit in 16-bit pixels. */
    return image->bits_pixel == 16 ? 16 : 0;
}

uint32_t IMG_pixel(const IMG_report *image, int x, int y)
{
    const unsigned char *row = image->data + static_cast<size_t>(y) * image->bytes_line;
    bool msb = image->byte_order == 1;
    switch (IMG_pixel_bits(image)) {
    case 32: {
        const unsigned char *p = row + 4 * static_cast<size_t>(x);
        return msb ? (uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                   : (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
    case 24: {
        const unsigned char *p = row + 3 * static_cast<size_t>(x);
        return msb ? (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2])
                   : (uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
    case 16: {
        const unsigned char *p = row + 2 * static_cast<size_t>(x);
        return msb ? (uint32_t(p[0]) << 8 | p[1]) : (uint32_t(p[1]) << 8 | p[0]);
    }
    case 8: return row[x];
    case 4: return (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
    case 1: return (row[x / 8] >> (x % 8)) & 1;
    default: return 0;
    }
}

void IMG_value_rgb(const IMG_report *image, uint32_t value, int *r, int *g, int *b)
{
    if (image->num_colors > 0 && image->colors) {
        /* A value past the table would read beyond it: it takes colour 0. */
        const IMG_color &c = image->colors[value < static_cast<uint32_t>(image->num_colors) ? value : 0];
        *r = static_cast<int>(255 * std::clamp(c.r, 0.0f, 1.0f));
        *g = static_cast<int>(255 * std::clamp(c.g, 0.0f, 1.0f));
        *b = static_cast<int>(255 * std::clamp(c.b, 0.0f, 1.0f));
        return;
    }
    /* No table: the values are grey levels, as the window shows them. */
    int grey = image->depth == 4 ? static_cast<int>(value & 15) * 17
             : image->depth == 1 ? (value & 1) * 255
                                 : static_cast<int>(value & 255);
    *r = *g = *b = grey;
}

void IMG_mask_shift(uint32_t mask, int bits, int *shift, int *ones)
{
    *shift = *ones = 0;
    while (*shift < bits && !((mask >> *shift) & 1)) (*shift)++;
    while (*shift + *ones < bits && ((mask >> (*shift + *ones)) & 1)) (*ones)++;
}

void IMG_channel_setup(const IMG_report *image, IMG_channels *ch)
{
    const uint32_t masks[3] = {image->red, image->grn, image->blu};
    int depth = std::clamp(image->depth, 0, 32);
    for (int i = 0; i < 3; i++) {
        int ones;
        IMG_mask_shift(masks[i], depth, &ch->shift[i], &ones);
        ch->scale[i] = 8 - ones;
    }
    MESS_print(M_trace, "mask: %d-%d %d-%d %d-%d\n", ch->shift[0], ch->scale[0], ch->shift[1], ch->scale[1],
               ch->shift[2], ch->scale[2]);
}

/* One channel byte of a value. */
static int channel_byte(uint32_t v, uint32_t mask, int shift, int scale)
{
    uint32_t c = shift < 32 ? (v & mask) >> shift : 0;
    c = scale >= 0 ? (scale < 32 ? c << scale : 0) : c >> -scale;
    return static_cast<int>(std::min<uint32_t>(c, 255));
}

unsigned char *IMG_palette_index(const IMG_report *image, IMG_palette *pal, long back, int *back_index)
{
    std::memset(pal, 0, sizeof(*pal));
    if (back_index) *back_index = -1;
    int bits = IMG_pixel_bits(image);
    if (!image->data || IMG_size_error(image->width, image->height, image->bytes_line, bits)) return nullptr;
    auto *index = static_cast<unsigned char *>(malloc(static_cast<size_t>(image->width) * image->height));
    if (!index) return nullptr;
    IMG_channels ch;
    if (image->color_type == 0) IMG_channel_setup(image, &ch);
    const uint32_t masks[3] = {image->red, image->grn, image->blu};
    std::unique_ptr<ValueMap> map(new ValueMap);
    unsigned char *out = index;
    uint32_t last = 0;
    int last_ind = -1;
    for (int y = 0; y < image->height; y++)
        for (int x = 0; x < image->width; x++) {
            uint32_t v = IMG_pixel(image, x, y);
            if (last_ind >= 0 && v == last) {
                *out++ = static_cast<unsigned char>(last_ind);
                continue;
            }
            short *slot = map->find(v);
            int ind = 0;   /* colours past the 256th take the first */
            if (*slot >= 0) {
                ind = *slot;
            } else if (pal->num < 256) {
                ind = pal->num++;
                *slot = static_cast<short>(ind);
                pal->value[ind] = v;
                int r, g, b;
                if (image->color_type == 0) {
                    r = channel_byte(v, masks[0], ch.shift[0], ch.scale[0]);
                    g = channel_byte(v, masks[1], ch.shift[1], ch.scale[1]);
                    b = channel_byte(v, masks[2], ch.shift[2], ch.scale[2]);
                } else {
                    IMG_value_rgb(image, v, &r, &g, &b);
                }
                pal->r[ind] = static_cast<unsigned char>(r);
                pal->g[ind] = static_cast<unsigned char>(g);
                pal->b[ind] = static_cast<unsigned char>(b);
                if (back_index && static_cast<long>(v) == back) *back_index = ind;
            }
            last = v;
            last_ind = ind;
            *out++ = static_cast<unsigned char>(ind);
        }
    return index;
}

/* ---- Registration ---- */

int IMG_set_plot_funcs(const char *(*get_label)(int lab, int over), float (*get_view_offset)())
{
    label_func = get_label;
    view_offset_func = get_view_offset;
    return 0;
}

int IMG_set_sleep(int (*func)(float secs))
{
    sleep_func = func;
    return 0;
}

/* ---- The record ---- */

int IMG_init(IMG_report *image)
{
    image->source = image->type = image->version = 0;
    image->width = image->height = image->depth = 0;
    image->bits_pixel = image->bytes_line = image->num_colors = 0;
    image->datim[0] = image->info[0] = '\0';
    image->byte_order = 1;
    image->trans_color = -1;
    image->colors = nullptr;
    image->data = nullptr;
    /* Set as well, so that a record read from the own format (which gives
     * neither) holds no stale values: a table image without a table. */
    image->xres = image->yres = image->xoff = image->yoff = 0;
    image->color_type = 1;
    image->red = image->grn = image->blu = 0;
    DATE_init(&image->date);
    DOM_init(&image->domain);
    return 0;
}

int IMG_free(IMG_report *image)
{
    free(image->data);
    free(image->colors);
    image->data = nullptr;
    image->colors = nullptr;
    image->num_colors = 0;
    return 0;
}

int IMG_copy(IMG_report *dest, const IMG_report *src)
{
    *dest = *src;
    dest->data = nullptr;
    if (!src->data || src->bytes_line <= 0 || src->height <= 0) return 0;
    /* The source's array holds bytes_line x height bytes: copy exactly that. */
    size_t size = static_cast<size_t>(src->bytes_line) * static_cast<size_t>(src->height);
    dest->data = static_cast<unsigned char *>(malloc(size));
    if (!dest->data) return -1;
    std::memcpy(dest->data, src->data, size);
    return 0;
}

int IMG_print(M_type level, const IMG_report *image)
{
    MESS_print(level, "Source: %d\n", image->source);
    MESS_print(level, "Version: %d\n", image->version);
    MESS_print(level, "Date: %s\n", image->datim);
    MESS_print(level, "Info: %s\n", image->info);
    MESS_print(level, "Type: %d\n", image->type);
    MESS_print(level, "Size: %dx%d\n", image->width, image->height);
    MESS_print(level, "Resolution: %.2fx%.2f\n", image->xres, image->yres);
    MESS_print(level, "Offset: %.2fx%.2f\n", image->xoff, image->yoff);
    MESS_print(level, "Depth: %d\n", image->depth);
    MESS_print(level, "Bits per pixel: %d\n", image->bits_pixel);
    MESS_print(level, "Bytes per line: %d\n", image->bytes_line);
    MESS_print(level, "Bytes order: %d\n", image->byte_order);
    MESS_print(level, "Number of colors: %d\n", image->num_colors);
    MESS_print(level, "Tranparent colors: %d\n", image->trans_color);
    Domain dom = image->domain;
    DOM_print(level, &dom);
    return 0;
}

/* ---- Reading ---- */

int IMG_read(const char *filename, IMG_report *image, int kind)
{
    FILE *ifile = FILE_open(filename, "r");
    if (!ifile) {
        IMG_init(image);
        MESS_print(M_warn, "IMG_read: Unable to open image file: %s\n", FILE_shown_name(filename).c_str());
        return 0;
    }
    unsigned char head[6] = {0};
    int got = IMG_read_head(ifile, head, 6);
    fclose(ifile);
    IMG_init(image);
    image->depth = gget_win_depth();
    if (kind == 1 && image->depth == 0) image->depth = 32;

    int res;
    if (got >= 3 && !memcmp(head, "GIF", 3))
        res = GIF_read(filename, image, kind);
    else if (got >= 4 && !memcmp(head + 1, "PNG", 3))
        res = PNG_read(filename, image, kind);
    else if (got >= 3 && !memcmp(head, "ZEM", 3))
        res = IMG_read_zem(filename, image, kind);
    else
        res = XWD_read(filename, image, kind);
    if (!res) IMG_free(image);
    return res;
}

int IMG_read_zem(const char *filename, IMG_report *image, int)
{
    FilePtr ifile(FILE_open(filename, "r"));
    if (!ifile) {
        MESS_print(M_warn, "Unable to open: %s\n", FILE_shown_name(filename).c_str());
        return 0;
    }
    TextSource t;
    text_open(t, ifile.get(), filename, "IMG_read_zem", LINE_LEN);
    std::string flags;
    if (!read_magic(t, &flags)) return 0;
    bool version4 = flags.find('4') != std::string::npos;
    bool separate = flags.find('*') != std::string::npos;
    bool zipped = flags.find('Z') != std::string::npos;

    IMG_init(image);
    image->source = 50;
    if (!read_text(t, IMG_DATIM_LEN - 1, image->datim, IMG_DATIM_LEN, "date line")) return 0;
    DATE_decode_label(image->datim, &image->date);
    if (!read_text(t, IMG_INFO_LEN - 1, image->info, IMG_INFO_LEN, "info line")) return 0;
    if (!read_geometry(t, version4, image)) return 0;
    /* A missing domain size (-9999) or a huge one must not size the array. */
    if (const char *why = IMG_size_error(image->width, image->height, image->bytes_line, 8)) {
        MESS_print(M_warn, "IMG_read_zem: Invalid image size %dx%d: %s\n", image->width, image->height, why);
        return 0;
    }

    if (flags.find('V') != std::string::npos && fseek(ifile.get(), VBLOCK_LEN, SEEK_CUR) != 0) {
        MESS_print(M_warn, "IMG_read_zem: Truncated header\n");
        return 0;
    }
    if (flags.find('C') != std::string::npos) {
        unsigned char c[4];
        if (fread(c, 1, 4, ifile.get()) != 4) {
            MESS_print(M_warn, "IMG_read_zem: Truncated header\n");
            return 0;
        }
        if (c[3] > CBLOCK_MAX) {
            MESS_print(M_warn, "IMG_read_zem: Invalid block count: %d\n", c[3]);
            return 0;
        }
        fseek(ifile.get(), 2L * c[3], SEEK_CUR);
    }

    long size = static_cast<long>(image->bytes_line) * image->height;
    image->data = static_cast<unsigned char *>(calloc(static_cast<size_t>(size), 1));
    if (!image->data) {
        MESS_print(M_warn, "Unable to allocate data buffer.\n");
        return 0;
    }
    long got;
    if (separate) {
        std::string_view word;
        const int named = text_word(t, &word);
        if (named < 0) return 0;
        const std::string name(named > 0 ? word : std::string_view());
        /* The name comes from the file: it may not start a command, read
         * the program's own input, or hold the read on a pipe or device. */
        const char *refused = nullptr;
        FilePtr pfile(name[0] != '|' && !FILE_is_stdio(name.c_str()) ? FILE_open_regular(name.c_str(), &refused)
                                                                      : nullptr);
        if (refused) {
            text_damaged(t, "Pixel file is not a regular file: " + FILE_shown_name(name.c_str()));
            return 0;
        }
        if (!pfile) {
            MESS_print(M_warn, "IMG_read_zem: Unable to open pixel file: %s\n", FILE_shown_name(name.c_str()).c_str());
            return 0;
        }
        got = static_cast<long>(fread(image->data, 1, static_cast<size_t>(size), pfile.get()));
    } else if (zipped) {
        got = inflate_body(ifile.get(), image->data, size);
        if (got < 0) {
            MESS_print(M_warn, "IMG_read_zem: Invalid compressed data\n");
            return 0;
        }
    } else {
        got = static_cast<long>(fread(image->data, 1, static_cast<size_t>(size), ifile.get()));
    }
    /* A short body (the file may have been cut) leaves zeros, not garbage. */
    if (got < size) MESS_print(M_warn, "IMG_read_zem: Short image data: %ld of %ld bytes\n", got, size);
    return 1;
}

/* ---- Writing ---- */

int IMG_write(const char *filename, IMG_report *image, int kind)
{
    int bits = IMG_pixel_bits(image);
    if (!image->data || IMG_size_error(image->width, image->height, image->bytes_line, bits)) {
        MESS_print(M_warn, "IMG_write: Invalid image: %dx%d, depth %d\n", image->width, image->height,
                   image->depth);
        return 0;
    }
    OutPtr ofile(FILE_out_open(filename, "wb"));
    if (!ofile) {
        MESS_print(M_warn, "Unable to open: %s\n", FILE_shown_name(filename).c_str());
        return 0;
    }
    fputs(kind == 1 ? "ZEMIMGZ\n" : "ZEMIMG\n", ofile.get());
    fprintf(ofile.get(), "%s\n%s\n", image->datim, image->info);
    write_geometry(ofile.get(), image);

    /* Width pixels a row, one byte each: the geometry line gives width, so
     * row padding would skew every following row.  Every kind of image is
     * compressed under "ZEMIMGZ", which the reader expects. */
    BodyWriter body(ofile.get(), kind == 1);
    if (image->depth == 8 && image->num_colors <= 0) {
        for (int y = 0; y < image->height; y++)
            body.row(image->data + static_cast<size_t>(y) * image->bytes_line, image->width);
    } else {
        std::unique_ptr<unsigned char[]> row(new unsigned char[static_cast<size_t>(image->width)]);
        for (int y = 0; y < image->height; y++) {
            for (int x = 0; x < image->width; x++) row[x] = pixel_byte(IMG_pixel(image, x, y), bits);
            body.row(row.get(), image->width);
        }
    }
    body.finish();
    if (body.failed) {
        MESS_print(M_warn, "IMG_write: Unable to compress the image\n");
        return 0;
    }
    return FILE_out_close(ofile.release()) == 0 ? 1 : 0;
}

int IMG_dump(const char *filename)
{
    IMG_report image;
    if (!gget_image(&image)) return 0;
    if (view_offset_func && view_offset_func() <= VIEW_MARGIN_MAX) {
        MAP_get_domain(&image.domain);
        Domain *d = &image.domain;
        /* Fit the map to the pixels; a domain without a projection, or a
         * one-pixel side, has nothing to fit. */
        if (d->proj != MISSING && (d->nx != image.width || d->ny != image.height)) {
            if (image.width > 1) d->dx = d->dx * static_cast<float>(d->nx - 1) / static_cast<float>(image.width - 1);
            if (image.height > 1)
                d->dy = d->dy * static_cast<float>(d->ny - 1) / static_cast<float>(image.height - 1);
            d->nx = image.width;
            d->ny = image.height;
        }
    }
    if (label_func) {
        const char *ul = label_func(0, 0), *lr = label_func(5, 0), *ur = label_func(2, 0);
        snprintf(image.info, sizeof(image.info), "%s [%s]", ul ? ul : "", lr ? lr : "");
        strntcpy(image.datim, ur ? ur : "", IMG_DATIM_LEN - 1);
    } else {
        image.info[0] = image.datim[0] = '\0';
    }
    int res = IMG_write(filename, &image, 0);
    IMG_free(&image);
    return res;
}
