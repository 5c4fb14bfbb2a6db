/* jpeg2000.cpp - JPEG 2000 code streams of GRIB edition 2 data sections.
 * Decodes a raw code stream held in memory into the samples of its first
 * component, checking the header before any sample buffer is made.
 * The module keeps no state between calls. */
#include "zemgrd.h"

#include <openjpeg.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

/* Read cursor over the caller's octets, handed to the stream callbacks. */
struct MemStream {
    const unsigned char *data;   /* the code stream, not owned */
    OPJ_SIZE_T len;              /* its length */
    OPJ_SIZE_T off;              /* next octet to hand out */
};

OPJ_SIZE_T mem_read(void *buf, OPJ_SIZE_T n, void *user)
{
    auto *ms = static_cast<MemStream *>(user);
    if (ms->off >= ms->len) return static_cast<OPJ_SIZE_T>(-1);   /* end of stream */
    const OPJ_SIZE_T left = ms->len - ms->off;
    if (n > left) n = left;
    std::memcpy(buf, ms->data + ms->off, n);
    ms->off += n;
    return n;
}

OPJ_OFF_T mem_skip(OPJ_OFF_T n, void *user)
{
    auto *ms = static_cast<MemStream *>(user);
    if (n < 0) {
        if (static_cast<OPJ_SIZE_T>(-n) > ms->off) n = -static_cast<OPJ_OFF_T>(ms->off);
    } else if (static_cast<OPJ_SIZE_T>(n) > ms->len - ms->off) {
        n = static_cast<OPJ_OFF_T>(ms->len - ms->off);
    }
    ms->off += n;
    return n;
}

OPJ_BOOL mem_seek(OPJ_OFF_T pos, void *user)
{
    auto *ms = static_cast<MemStream *>(user);
    if (pos < 0 || static_cast<OPJ_SIZE_T>(pos) > ms->len) return OPJ_FALSE;
    ms->off = static_cast<OPJ_SIZE_T>(pos);
    return OPJ_TRUE;
}

/* The library's own messages are traces, not the user's concern. */
void opj_message(const char *msg, void *)
{
    MESS_print(M_debug, "openjpeg: %s", msg);
}

/* Owners of the library objects, released in any return path. */
struct CodecFree { void operator()(opj_codec_t *c) const { opj_destroy_codec(c); } };
struct StreamFree { void operator()(opj_stream_t *s) const { opj_stream_destroy(s); } };
struct ImageFree { void operator()(opj_image_t *i) const { opj_image_destroy(i); } };

} // namespace

int JPEG2000_decode(const unsigned char *code, long len, long max_points,
                    int *x0, int *y0, int *width, int *height, int **samples)
{
    if (!code || len <= 0 || !x0 || !y0 || !width || !height || !samples) return -1;
    *samples = nullptr;

    MemStream ms{code, static_cast<OPJ_SIZE_T>(len), 0};
    std::unique_ptr<opj_stream_t, StreamFree> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_decompress(OPJ_CODEC_J2K));
    if (!stream || !codec) return -1;
    opj_stream_set_user_data(stream.get(), &ms, nullptr);
    opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(len));
    opj_stream_set_read_function(stream.get(), mem_read);
    opj_stream_set_skip_function(stream.get(), mem_skip);
    opj_stream_set_seek_function(stream.get(), mem_seek);
    opj_set_info_handler(codec.get(), opj_message, nullptr);
    opj_set_warning_handler(codec.get(), opj_message, nullptr);
    opj_set_error_handler(codec.get(), opj_message, nullptr);

    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.get(), &params)) return -1;

    opj_image_t *raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw)) {
        if (raw) opj_image_destroy(raw);
        return -1;
    }
    std::unique_ptr<opj_image_t, ImageFree> image(raw);
    if (image->numcomps < 1 || !image->comps) return -1;
    const opj_image_comp_t &c0 = image->comps[0];
    /* a subsampled component would not cover the image grid point for point */
    if (c0.dx != 1 || c0.dy != 1 || c0.prec < 1 || c0.prec > 31) return -1;
    if (image->x1 <= image->x0 || image->y1 <= image->y0) return -1;
    const long long w = static_cast<long long>(image->x1) - image->x0;
    const long long h = static_cast<long long>(image->y1) - image->y0;
    if (w * h > max_points) return -1;   /* refused before the decoder allocates */

    if (!opj_decode(codec.get(), stream.get(), image.get()) ||
        !opj_end_decompress(codec.get(), stream.get())) return -1;
    const opj_image_comp_t &d0 = image->comps[0];
    if (!d0.data || static_cast<long long>(d0.w) != w || static_cast<long long>(d0.h) != h) return -1;

    int *out = static_cast<int *>(std::malloc(static_cast<size_t>(w * h) * sizeof(int)));
    if (!out) return -1;
    std::memcpy(out, d0.data, static_cast<size_t>(w * h) * sizeof(int));
    *x0 = static_cast<int>(image->x0);
    *y0 = static_cast<int>(image->y0);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    *samples = out;
    return 0;
}
