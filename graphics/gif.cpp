/* gif.cpp - GIF files: the reader (GIF87a and GIF89a, the first image,
 * plain or interlaced) into an image record of one byte per pixel, and
 * the writer of a GIF89a file with a palette of at most 256 colours.
 * State: the interlace and transparency switches of the writer; the
 * code tables of one read or write at a time. */
#include "vezere.h"
#include "zemimg.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr M_type M_trace = 0x40000000;  /* debug traces of headers and codes */
constexpr int MAX_CODES = 4096;          /* 12-bit LZW codes */
constexpr int MAX_BITS = 12;
constexpr int SUB_BLOCK = 254;           /* data bytes per written sub-block */
constexpr int PIXEL_STACK = MAX_CODES + 1;   /* the longest string, and its first pixel */

int use_inter = 0;                       /* 1 writes interlaced images (GIF_interlace) */
int trans = 0;                           /* nonzero marks the background transparent (GIF_transparent) */

/* Rows of the four interlace passes: start and step. */
constexpr int pass_start[4] = {0, 4, 2, 1};
constexpr int pass_step[4] = {8, 8, 4, 2};

/* The row after row y in output order (plain or interlaced); -1 past
 * the last. */
int next_row(int y, int height, bool inter, int *pass)
{
    if (!inter) return y + 1 < height ? y + 1 : -1;
    y += pass_step[*pass];
    while (y >= height) {
        if (++*pass > 3) return -1;
        y = pass_start[*pass];
    }
    return y;
}

/* ---- Reading ---- */

/* Codes from the image's sub-blocks, least significant bit first. */
struct CodeReader {
    FILE *f;
    unsigned char block[256];
    int len = 0, pos = 0;
    uint32_t acc = 0;
    int nbits = 0;
    bool ended = false;     /* a zero-length or short sub-block, or the file's end */

    /* The next code of width bits, or -1 when the data ended. */
    int next(int width)
    {
        while (nbits < width) {
            if (pos >= len) {
                if (ended) return -1;
                int n = getc(f);
                if (n == EOF || n == 0) {
                    ended = true;
                    return -1;
                }
                len = static_cast<int>(fread(block, 1, static_cast<size_t>(n), f));
                pos = 0;
                if (len < n) ended = true;
                if (len == 0) return -1;
            }
            acc |= static_cast<uint32_t>(block[pos++]) << nbits;
            nbits += 8;
        }
        int code = static_cast<int>(acc & ((1u << width) - 1));
        acc >>= width;
        nbits -= width;
        return code;
    }
};

/* Where decoded pixels go: the image descriptor's rows in file order,
 * placed at the record's top-left; pixels outside the record dropped. */
struct PixelSink {
    IMG_report *image;
    int iw, ih;              /* the image descriptor's size */
    bool inter;
    int x, y, pass;          /* the next pixel's place */
    long left;               /* pixels still to come */

    void put(unsigned char v)
    {
        if (left <= 0) return;
        if (x < image->width && y >= 0 && y < image->height)
            image->data[static_cast<size_t>(y) * image->bytes_line + x] = v;
        left--;
        if (++x >= iw) {
            x = 0;
            y = next_row(y, ih, inter, &pass);
        }
    }
};

/* Decoder tables: each code's prefix code and last pixel; the stack on
 * which a string unwinds, last pixel first. */
short pfix[MAX_CODES];
unsigned char ext[MAX_CODES];
unsigned char stack[PIXEL_STACK];

/* Decodes the LZW stream of one image.  Returns 1 when every pixel came,
 * 0 when the data ended early, -1 on an invalid code. */
int decode(FILE *ifile, int code_size, PixelSink *sink)
{
    const int clear = 1 << code_size, end = clear + 1;
    int width = code_size + 1, next_free = clear + 2, prev = -1;
    unsigned char prev_first = 0;
    for (int i = 0; i < clear; i++) {
        pfix[i] = -1;
        ext[i] = static_cast<unsigned char>(i < 256 ? i : 0);   /* no byte value: colour 0 */
    }
    CodeReader in;
    in.f = ifile;
    while (sink->left > 0) {
        int code = in.next(width);
        if (code < 0) return 0;
        if (code == clear) {
            width = code_size + 1;
            next_free = clear + 2;
            prev = -1;
            continue;
        }
        if (code == end) return 0;
        /* A code past the table (or a string code before the first entry)
         * would unwind entries that were never made. */
        if (code > next_free || (prev < 0 && code >= clear)) {
            MESS_print(M_warn, "GIF_read: Invalid LZW code %d (next %d)\n", code, next_free);
            return -1;
        }
        int sp = 0, c = code;
        if (code == next_free) {
            /* The string being defined: the previous one and its first pixel. */
            stack[sp++] = prev_first;
            c = prev;
        }
        while (c >= clear && sp < PIXEL_STACK - 1) {
            stack[sp++] = ext[c];
            c = pfix[c];
        }
        if (c >= clear || c < 0) return -1;
        unsigned char first = ext[c];
        stack[sp++] = first;
        while (sp > 0) sink->put(stack[--sp]);
        if (prev >= 0 && next_free < MAX_CODES) {
            /* A full table takes no more entries until the next clear. */
            pfix[next_free] = static_cast<short>(prev);
            ext[next_free] = first;
            if (next_free == (1 << width) - 1 && width < MAX_BITS) width++;
            next_free++;
        }
        prev = code;
        prev_first = first;
    }
    return 1;
}

/* Skips an extension's sub-blocks up to its terminator; the graphic
 * control block is traced.  0 when the file ends inside it. */
int skip_extension(FILE *ifile, int label)
{
    int n;
    bool first = true;
    while ((n = getc(ifile)) != EOF && n != 0) {
        unsigned char buf[256];
        if (fread(buf, 1, static_cast<size_t>(n), ifile) != static_cast<size_t>(n)) return 0;
        if (first && label == 0xF9 && n >= 4)
            MESS_print(M_trace, "Graphic control: %d %d %d\n", buf[0], buf[1] | buf[2] << 8, buf[3]);
        first = false;
    }
    return n == 0;
}

/* Reads a colour table of n entries, components 0-1. */
IMG_color *read_colors(FILE *ifile, int n)
{
    unsigned char rgb[3 * 256];
    if (fread(rgb, 3, static_cast<size_t>(n), ifile) != static_cast<size_t>(n)) return nullptr;
    auto *colors = static_cast<IMG_color *>(calloc(static_cast<size_t>(n), sizeof(IMG_color)));
    if (!colors) return nullptr;
    for (int i = 0; i < n; i++) {
        colors[i].r = rgb[3 * i] / 255.0f;
        colors[i].g = rgb[3 * i + 1] / 255.0f;
        colors[i].b = rgb[3 * i + 2] / 255.0f;
    }
    return colors;
}

int le16(const unsigned char *p) { return p[0] | p[1] << 8; }

/* ---- Writing ---- */

/* The code packer: codes least significant bit first into sub-blocks. */
struct CodeWriter {
    FILE *f;
    unsigned char buf[SUB_BLOCK];
    int n = 0;
    uint32_t acc = 0;
    int nbits = 0;

    void byte(unsigned char b)
    {
        buf[n++] = b;
        if (n == SUB_BLOCK) flush_block();
    }
    void flush_block()
    {
        if (n == 0) return;
        putc(n, f);
        fwrite(buf, 1, static_cast<size_t>(n), f);
        n = 0;
    }
    void code(int c, int width)
    {
        acc |= static_cast<uint32_t>(c) << nbits;
        nbits += width;
        while (nbits >= 8) {
            byte(static_cast<unsigned char>(acc & 0xFF));
            acc >>= 8;
            nbits -= 8;
        }
    }
    void finish()
    {
        if (nbits > 0) byte(static_cast<unsigned char>(acc & 0xFF));
        acc = 0;
        nbits = 0;
        flush_block();
    }
};

/* The encoder's string table: a bucket per hash and chained nodes. */
struct StringTable {
    struct Entry {
        int key, val, next;   /* key -1 free; next: node index or -1 */
    };
    Entry bucket[MAX_CODES];
    Entry node[MAX_CODES];
    int nodes = 0;

    void reset()
    {
        for (Entry &e : bucket) e = {-1, 0, -1};
        nodes = 0;
    }
    /* The code of key, or -1. */
    int find(int h, int key) const
    {
        if (bucket[h].key == key) return bucket[h].val;
        for (int i = bucket[h].next; i >= 0; i = node[i].next)
            if (node[i].key == key) return node[i].val;
        return -1;
    }
    /* False when the node pool is used up. */
    bool add(int h, int key, int val)
    {
        if (bucket[h].key == -1) {
            bucket[h].key = key;
            bucket[h].val = val;
            return true;
        }
        if (nodes >= MAX_CODES) return false;
        node[nodes] = {key, val, -1};
        int *link = &bucket[h].next;
        while (*link >= 0) link = &node[*link].next;
        *link = nodes++;
        return true;
    }
};

/* Codes the width x height palette indices. */
void encode(FILE *ofile, const unsigned char *index, int width, int height, int code_size, bool inter)
{
    std::unique_ptr<StringTable> table(new StringTable);
    CodeWriter out;
    out.f = ofile;
    const int clear = 1 << code_size, end = clear + 1;
    int bits = code_size + 1, next_free = clear + 2;
    auto emit = [&](int c) {
        out.code(c, bits);
        if (next_free > (1 << bits) - 1 && bits < MAX_BITS) bits++;
    };
    auto clear_table = [&]() {
        emit(clear);
        table->reset();
        next_free = clear + 2;
        bits = code_size + 1;
    };
    clear_table();
    int pass = 0, w = -1;
    for (int y = height > 0 ? 0 : -1; y >= 0 && width > 0; y = next_row(y, height, inter, &pass)) {
        const unsigned char *row = index + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; x++) {
            int c = row[x];
            if (w < 0) {
                w = c;
                continue;
            }
            int key = c * MAX_CODES + w;
            int h = (c << 4) ^ w;
            int found = table->find(h, key);
            if (found >= 0) {
                w = found;
                continue;
            }
            emit(w);
            w = c;
            if (next_free > MAX_CODES - 1 || !table->add(h, key, next_free))
                clear_table();
            else
                next_free++;
        }
    }
    if (w >= 0) emit(w);
    emit(end);
    out.finish();
}

} // namespace

int GIF_interlace(int val)
{
    use_inter = val;
    return 0;
}

int GIF_transparent(int val)
{
    trans = val;
    return 0;
}

int GIF_read(const char *filename, IMG_report *image, int kind)
{
    image->data = nullptr;
    image->colors = nullptr;
    FilePtr ifile(FILE_open(filename, "rb"));
    if (!ifile) {
        MESS_print(M_warn, "GIF_read: Unable to open file\n");
        return 0;
    }
    FILE *f = ifile.get();
    unsigned char head[3];
    if (IMG_read_head(f, head, 3) != 3 || memcmp(head, "GIF", 3) != 0) {
        MESS_print(M_warn, "GIF_read: Not a GIF file\n");
        return 0;
    }
    unsigned char hdr[10];
    if (fread(hdr, 1, 10, f) != 10) {
        MESS_print(M_warn, "GIF_read: Truncated file\n");
        return 0;
    }
    image->width = le16(hdr + 3);
    image->height = le16(hdr + 5);
    int global = (hdr[7] & 0x80) ? 1 << ((hdr[7] & 7) + 1) : 0;
    image->depth = 8;
    image->bytes_line = image->width;
    image->color_type = 1;
    image->num_colors = global;
    snprintf(image->info, sizeof(image->info), "GIF");
    MESS_print(M_trace, "GIF: %dx%d colors %d\n", image->width, image->height, global);
    /* A screen of 0 or of 65535 x 65535 pixels must not size the array. */
    if (const char *why = IMG_size_error(image->width, image->height, image->bytes_line, 8)) {
        MESS_print(M_warn, "GIF_read: Invalid image size %dx%d: %s\n", image->width, image->height, why);
        return 0;
    }
    if (kind == 1) return 1;

    if (global && !(image->colors = read_colors(f, global))) {
        MESS_print(M_warn, "GIF_read: Truncated file\n");
        return 0;
    }
    image->data = static_cast<unsigned char *>(calloc(static_cast<size_t>(image->width) * image->height, 1));
    if (!image->data) {
        MESS_print(M_warn, "Unable to allocate data buffer.\n");
        return 0;
    }
    int c;
    while ((c = getc(f)) != EOF) {
        if (c == 0x21) {
            int label = getc(f);
            if (label == EOF || !skip_extension(f, label)) break;
            continue;
        }
        if (c != 0x2C) continue;
        unsigned char desc[9];
        if (fread(desc, 1, 9, f) != 9) break;
        int iw = le16(desc + 4), ih = le16(desc + 6);
        bool inter = desc[8] & 0x40;
        if (desc[8] & 0x80) {
            int n = 1 << ((desc[8] & 7) + 1);
            if (!image->colors) {
                /* Without a global table the image's own table colours it. */
                if (!(image->colors = read_colors(f, n))) break;
                image->num_colors = n;
            } else if (fseek(f, 3L * n, SEEK_CUR) != 0) {
                break;
            }
        }
        int code_size = getc(f);
        if (code_size == EOF) break;
        /* Larger code sizes leave no room for the clear and end codes in
         * 12 bits; 0 has no pixel codes. */
        if (code_size < 1 || code_size > 11) {
            MESS_print(M_warn, "GIF_read: Invalid LZW code size %d\n", code_size);
            return 0;
        }
        MESS_print(M_trace, "Image: %dx%d interlace %d code size %d\n", iw, ih, inter ? 1 : 0, code_size);
        PixelSink sink{image, iw, ih, inter, 0, 0, 0, static_cast<long>(iw) * ih};
        int res = decode(f, code_size, &sink);
        if (res < 0) return 0;
        if (res == 0) {
            MESS_print(M_warn, "GIF_read: Truncated image data\n");
            return 0;
        }
        return 1;
    }
    MESS_print(M_warn, "GIF_read: No image in file\n");
    return 0;
}

int GIF_write(const char *filename, IMG_report *image)
{
    MESS_print(M_trace, "GIF_write: %dx%d depth %d bytes %d\n", image->width, image->height, image->depth,
               image->bytes_line);
    OutPtr ofile(FILE_out_open(filename, "wb"));
    if (!ofile) {
        MESS_print(M_warn, "Unable to open GIF file\n");
        return 0;
    }
    IMG_palette pal;
    int back_index = -1;
    /* The screen's sizes are 16-bit fields: a larger image is not indexed. */
    bool fits = image->width <= 65535 && image->height <= 65535;
    std::unique_ptr<unsigned char, decltype(&free)> index(
        fits ? IMG_palette_index(image, &pal, gget_color_ind(-1), &back_index) : nullptr, &free);
    if (!index) {
        MESS_print(M_warn, "GIF_write: Invalid image: %dx%d, depth %d\n", image->width, image->height, image->depth);
        return 0;
    }
    int p = 1;
    while ((1 << p) < pal.num) p++;
    int code_size = p < 2 ? 2 : p;
    MESS_print(M_trace, "num_color: %d\n", pal.num);
    MESS_print(M_trace, "num_color+: %d\n", 1 << p);
    MESS_print(M_trace, "code_size: %d\n", code_size);

    FILE *f = ofile.get();
    fwrite("GIF89a", 1, 6, f);
    unsigned char lsd[7] = {static_cast<unsigned char>(image->width & 0xFF), static_cast<unsigned char>(image->width >> 8),
                            static_cast<unsigned char>(image->height & 0xFF), static_cast<unsigned char>(image->height >> 8),
                            static_cast<unsigned char>(0x80 | (p - 1) << 4 | (p - 1)), 0, 0};
    fwrite(lsd, 1, 7, f);
    for (int i = 0; i < (1 << p); i++) {
        unsigned char rgb[3] = {pal.r[i], pal.g[i], pal.b[i]};   /* unused entries are 0 */
        fwrite(rgb, 1, 3, f);
    }
    if (trans) {
        /* Without the background among the colours nothing is transparent. */
        unsigned char gce[8] = {0x21, 0xF9, 0x04, static_cast<unsigned char>(back_index >= 0 ? 1 : 0), 0x0A, 0x00,
                                static_cast<unsigned char>(back_index >= 0 ? back_index : 0), 0x00};
        fwrite(gce, 1, 8, f);
    }
    unsigned char desc[11] = {0x2C, 0, 0, 0, 0,
                              static_cast<unsigned char>(image->width & 0xFF), static_cast<unsigned char>(image->width >> 8),
                              static_cast<unsigned char>(image->height & 0xFF), static_cast<unsigned char>(image->height >> 8),
                              static_cast<unsigned char>(use_inter == 1 ? 0x40 : 0),
                              static_cast<unsigned char>(code_size)};
    fwrite(desc, 1, 11, f);
    encode(f, index.get(), image->width, image->height, code_size, use_inter == 1);
    putc(0x00, f);
    putc(0x3B, f);
    return FILE_out_close(ofile.release()) == 0 ? 1 : 0;
}

int GIF_dump(const char *filename) { return gcapture_write(filename, GIF_write); }
