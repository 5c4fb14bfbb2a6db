/* grib.cpp - GRIB stream layer: the number formats and bit readers that the
 * section decoders share, finding products and their bulletin wrappings,
 * product ends and copies, edition 2 section framing, and the GRIB branches
 * of GRD_getinfo, GRD_read and GRD_write with their index files.
 * State: the section buffer and indicator of the product in hand (and of
 * which file), the bit reader, bit map and bad-value screen, and the fault
 * a section decoder found; where each file's scan stands is kept in its
 * open-file record (GRIB_scan). */
#include "grib_labels.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr M_type DEBUG_STREAM = 0x80000000;   /* traces of the stream layer */
constexpr M_type DEBUG_READ   = 0x40000000;   /* traces of the file reader */
constexpr int ETX = 3;                        /* end of a bulletin */
constexpr int SOH = 1;                        /* start of an LDM bulletin */
constexpr int HEADER_LEN = 30;                /* longest bulletin header read */
constexpr long IND_OFF = 40;                  /* indicator's place in the buffer */
/* Sections grow the buffer for big grid descriptions; beyond this a
 * length read from the file is taken as damage, not as a request. */
constexpr long DATA_CAP = 16L * 1024 * 1024;
constexpr int SCREEN_RING = 20;               /* values the screen looks back on */
/* Octets the bit reader takes from the stream per read: a data block of a
 * large grid in one or two reads under an octet limit, and no long
 * overshoot to give back when a caller reads without one. */
constexpr long AHEAD_LIMITED = 1L << 20;
constexpr long AHEAD_OPEN = 1L << 16;

/* ---- bit reader and screen (primed per product by the data decoders) ---- */

/* Width of the values the next reads return; outside 0-31 reads fail. */
int bpval = 0;
/* Bits held in the accumulator and not yet returned, and the accumulator
 * itself (its low data_bits bits are the unread ones). */
int data_bits = 0;
int64_t temp_data = 0;
/* Octets read since GRIB_set_bit_limit, and how many it allows (-1 any). */
long data_bytes = 0;
long bit_limit = -1;
/* Octets the reader took from a stream in one read and has not moved into
 * the accumulator yet: ahead[ahead_pos, ahead_end) came from ahead_file,
 * the stream of slot ahead_fd (-1 none), which then stood at ahead_stop.
 * Anything else that uses the stream first gives them back (give_back). */
std::vector<unsigned char> ahead;
size_t ahead_pos = 0;
size_t ahead_end = 0;
int ahead_fd = -1;
FILE *ahead_file = nullptr;
long ahead_stop = -1;

/* Bit map of the current product (owned by its decoder), its length in
 * octets and the index of the next bit; null means every point present. */
const unsigned char *bmb = nullptr;
long bmlen = 0;
long bmoff = 0;

/* Jumps among the last 20 values still tolerated; 0 or below: screen off
 * (GRIB_set_max_bad). */
int bad_max = -1;
/* A difference of successive values above this is a jump (data decoder). */
int bad_limit = 0;
/* Values screened since the last row start, and the ring of jump marks. */
int bad_test = 0;
int valid_data[SCREEN_RING] = {};
/* Last value the reader returned (-1 none yet). */
long prev_val = -1;
/* -9 before the first edition 0/1 data block, 0, 1 once a product failed. */
int bad = -9;

/* ---- the product in hand ---- */

/* Edition of the product last found (0 also for products scanned for
 * their end) and discipline of the last edition 2 product. */
int version = -1;
int discipline = -1;
/* Section buffer; data_off is where data_ptr points into it. */
std::vector<unsigned char> data(GRIB_DATA_LEN);
long data_off = IND_OFF;
/* The indicator section of the product last found, kept apart from the
 * buffer, which the section decoders overwrite. */
unsigned char indicator[16] = {};
/* Bulletin header of the current product. */
char wmo_header[HEADER_LEN + 1] = "";
/* Old own wrapping: offset where the current product ends. */
long grid_size = 0;
/* Edition 2: offset where the message found last ends (after "7777";
 * -1 unknown) and the length of its file. */
long msg_end = -1;
long file_len = -1;
/* Number and length of the section header read last; -1 after "7777",
 * -2 when the message broke off (end of file, impossible length); and
 * where that header begins. */
int sect = 0;
int slen = 0;
long sect_at = -1;
/* What is wrong with the product last found when its indicator does not
 * hold together (its length runs past the file, is impossible, or does not
 * end at "7777"), or with one of its sections; empty for a whole product.
 * A damaged product is not decoded: it is named once and the search for
 * the next one starts after its indicator. */
std::string damage;
/* Where the indicator of the product last found begins. */
long product_at = -1;
/* A fault a section decoder found in the product in hand (the first one),
 * while a file is read (read_fd); empty for none.  The reader names the
 * product with it and passes the product over. */
std::string fault;
/* Damaged products named already: the stream and where each begins. */
std::vector<std::pair<const FILE *, long>> named;
/* The slot a read is reading (-1 none), and the warnings about what the
 * codes of its products cannot hold given already: the stream, the
 * product number and the text. */
int read_fd = -1;
struct Labelled {
    const FILE *file;
    int num;
    std::string what;
};
std::vector<Labelled> labelled;

/* ---- the scans: each file's is kept in its open-file record ---- */

/* The file whose products the state above (and the section decoders'
 * state) describe: the serial of the file searched or walked last, 0 none;
 * and the last serial given to a file. */
long hand = 0;
long serials = 0;

/* RAII owner of a malloc'd product copy until it is handed out. */
struct FreeDel {
    void operator()(char *p) const { std::free(p); }
};

FILE *file_of(int grd_fd)
{
    GRD_file *gf = GRD_get_gfile(grd_fd);
    return gf ? gf->file : nullptr;
}

/* The serial of a file, given at its first use. */
long serial_of(GRD_file *gf)
{
    if (gf->grib.serial == 0) gf->grib.serial = ++serials;
    return gf->grib.serial;
}

/* Drops the bit reader's lookahead and, when its stream still stands where
 * the read left it, moves the stream back to the first octet not taken,
 * so that the stream is where reading octet by octet would have left it.
 * A stream the caller moved meanwhile is left where it is. */
void drop_ahead()
{
    ahead_pos = ahead_end = 0;
    ahead_fd = -1;
    ahead_file = nullptr;
    ahead_stop = -1;
}

void give_back()
{
    if (ahead_pos < ahead_end && ahead_fd >= 0) {
        FILE *f = file_of(ahead_fd);
        if (f && f == ahead_file && std::ftell(f) == ahead_stop)
            std::fseek(f, ahead_stop - static_cast<long>(ahead_end - ahead_pos), SEEK_SET);
    }
    drop_ahead();
}

/* The slot's stream, for a caller that reads or moves it itself. */
FILE *stream_of(int grd_fd)
{
    give_back();
    return file_of(grd_fd);
}

/* Takes the next octets of the slot's stream into the lookahead, never
 * beyond the octet limit; false when none are left or the read fails. */
bool fill_ahead(int grd_fd)
{
    give_back();
    FILE *f = file_of(grd_fd);
    if (!f) return false;
    long want = bit_limit >= 0 ? std::min(bit_limit - data_bytes, AHEAD_LIMITED) : AHEAD_OPEN;
    if (want <= 0) return false;
    if (static_cast<long>(ahead.size()) < want) {
        try {
            ahead.resize(static_cast<size_t>(want));
        } catch (const std::bad_alloc &) {
            want = static_cast<long>(ahead.size());
            if (want <= 0) return false;
        }
    }
    const size_t got = std::fread(ahead.data(), 1, static_cast<size_t>(want), f);
    if (got == 0) return false;
    ahead_pos = 0;
    ahead_end = got;
    ahead_fd = grd_fd;
    ahead_file = f;
    ahead_stop = std::ftell(f);
    return true;
}

/* Takes up to n values of bpval bits (0-31) into out, octets coming
 * from the lookahead and never past the octet limit; the count taken,
 * fewer when the stream or the limit ends first.  No screen here.
 * The values that lie wholly in the lookahead are unpacked in one go from
 * memory; only a value that straddles a refill goes octet by octet. */
long take_values(int grd_fd, int *out, long n)
{
    /* octets taken ahead from another slot's stream are not this one's */
    if (grd_fd != ahead_fd && ahead_pos < ahead_end) give_back();
    /* the reader's state in locals for the loop, stored back at the end */
    int64_t acc = temp_data;
    int bits = data_bits;
    long taken = data_bytes;
    long i = 0;
    if (bpval == 0) {
        /* no bits to take: every value is 0 */
        std::fill(out, out + n, 0);
        return n;
    }
    for (; i < n; i++) {
        /* Fewer than 8 bits held are the low bits of the octet taken last;
         * while that octet is still in the lookahead the values go on from
         * its bit position. */
        if (bits < 8 && (bits == 0 || ahead_pos > 0) && ahead_pos < ahead_end) {
            size_t end = ahead_end;
            if (bit_limit >= 0) end = ahead_pos + static_cast<size_t>(std::clamp<long>(bit_limit - taken, 0,
                                                                     static_cast<long>(ahead_end - ahead_pos)));
            const uint64_t start = uint64_t{ahead_pos} * 8 - static_cast<uint64_t>(bits);
            const long fit = static_cast<long>((uint64_t{end - ahead_pos} * 8 + static_cast<uint64_t>(bits)) /
                                               static_cast<uint64_t>(bpval));
            const long m = std::min(n - i, fit);
            if (m > 0) {
                /* int and uint32_t may alias: the values fit both */
                GRIB_unpack_bits(ahead.data(), end, start, bpval, m, reinterpret_cast<uint32_t *>(out + i));
                const uint64_t stop = start + static_cast<uint64_t>(m) * static_cast<uint64_t>(bpval);
                const size_t next = static_cast<size_t>((stop + 7) / 8);
                taken += static_cast<long>(next - ahead_pos);
                ahead_pos = next;
                bits = static_cast<int>(uint64_t{next} * 8 - stop);
                acc = bits ? ahead[next - 1] & ((1 << bits) - 1) : 0;
                i += m;
                if (i == n) break;
            }
        }
        while (bits < bpval) {
            if (bit_limit >= 0 && taken >= bit_limit) break;
            if (ahead_pos == ahead_end) {
                data_bytes = taken;   /* fill_ahead keeps to the octet limit */
                if (!fill_ahead(grd_fd)) break;
            }
            taken++;
            acc = (acc << 8) + ahead[ahead_pos++];
            bits += 8;
        }
        if (bits < bpval) break;
        const int left = bits - bpval;
        out[i] = static_cast<int>(acc >> left);
        bits = left;
        acc &= (int64_t{1} << left) - 1;
    }
    temp_data = acc;
    data_bits = bits;
    data_bytes = taken;
    return i;
}

long be_uint(const unsigned char *p, int n)
{
    long v = 0;
    for (int i = 0; i < n; i++) v = v * 256 + p[i];
    return v;
}

bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

int skip_space(FILE *f)
{
    int c;
    while ((c = std::getc(f)) != EOF && is_space(c)) {}
    return c;
}

/* Reads up to HEADER_LEN characters other than CR and LF into `out`;
 * the first character is `c`.  Returns the character that stopped it. */
int read_header_text(FILE *f, int c, std::string &out)
{
    out.clear();
    while (c != EOF && c != '\r' && c != '\n' && (int)out.size() < HEADER_LEN) {
        out.push_back(static_cast<char>(c));
        c = std::getc(f);
    }
    return c;
}

void set_header(std::string_view text)
{
    /* up to a NUL in it, cut to the header's room; the rest cleared, as
     * the 18 characters handed out of a shorter header would otherwise
     * carry those of a longer one before it */
    const size_t n = strnlen(text.data(), std::min(text.size(), sizeof(wmo_header) - 1));
    std::memset(wmo_header, 0, sizeof(wmo_header));
    std::memcpy(wmo_header, text.data(), n);
}

/* How far a question about the file's length reaches, b octets from a:
 * a file that grows while it is read is looked at again past the length
 * known (at most LONG_MAX). */
long reach_of(long a, uint64_t b)
{
    return b > static_cast<uint64_t>(LONG_MAX - std::max(a, 0L)) ? LONG_MAX : a + static_cast<long>(b);
}

/* What is wrong with the stated length of the product whose indicator
 * begins at start: shorter than least, longer than most, past the end of
 * the file, or not ending at its "7777"; empty when it holds together. */
std::string length_fault(FILE *f, long start, uint64_t total, uint64_t least, uint64_t most)
{
    char text[80];
    if (total < least || total > most) {
        std::snprintf(text, sizeof(text), "impossible length %llu", static_cast<unsigned long long>(total));
        return text;
    }
    const long len = GRD_stream_length(f, reach_of(start, total));
    if (len < 0) return "";   /* a stream that cannot be looked ahead in */
    /* a file cut while it is read may now end before the product begins */
    if (len < start || static_cast<uint64_t>(len - start) < total) return "length runs past the end of the file";
    /* read beside the stream (a regular file, as its length says): moving
     * the stream there and back would cost its buffer twice */
    unsigned char mark[4] = {};
    const long at = start + static_cast<long>(total) - 4;
    const bool marked = GRD_stream_pread(f, mark, 4, at) == 4 && std::memcmp(mark, "7777", 4) == 0;
    return marked ? "" : "length does not end at its end marker \"7777\"";
}

}  // namespace

/* ---- number formats ---- */

float GRIB_flt_conv(const unsigned char *pc)
{
    if (pc[0] == 0) return 0.0f;
    const int expo = (pc[0] & 0x7F) - 64;
    const double frac = pc[1] / 256.0 + pc[2] / 65536.0 + pc[3] / 16777216.0;
    double val = std::ldexp(frac, 4 * expo);
    if (pc[0] & 0x80) val = -val;
    return static_cast<float>(val);
}

float GRIB_scl_conv(const unsigned char *pc)
{
    if (pc[0] == 0 && pc[1] == 0) return 1.0f;
    int e = (pc[0] & 0x7F) * 256 + pc[1];
    if (pc[0] & 0x80) e = -e;
    return static_cast<float>(std::ldexp(1.0, e));
}

float GRIB_ieee_float_conv(const unsigned char *pc)
{
    if (pc[0] == 0) return 0.0f;
    const int field = ((pc[0] * 2) & 0xFF) + (pc[1] >> 7);
    const long mant = (pc[1] & 0x7F) * 65536L + pc[2] * 256L + pc[3];
    double val = std::ldexp(1.0 + mant / 8388608.0, field - 127);
    if (pc[0] & 0x80) val = -val;
    return static_cast<float>(val);
}

/* ---- bit reader, bit map and screen ---- */

namespace {

/* The 64 bits from octet b on, most significant first; octets past the
 * end read as 0 (they are never part of a value). */
uint64_t window_tail(const unsigned char *p, uint64_t octets, uint64_t b)
{
    uint64_t v = 0;
    for (uint64_t k = b; k < b + 8; k++) v = (v << 8) | (k < octets ? p[k] : 0);
    return v;
}

uint64_t window(const unsigned char *p, uint64_t b)
{
    uint64_t v;
    std::memcpy(&v, p + b, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

} // namespace

void GRIB_unpack_bits(const unsigned char *p, uint64_t octets, uint64_t pos, int w, long n, uint32_t *out)
{
    if (n <= 0) return;
    if (w <= 0 || w > 31) {
        std::fill(out, out + n, 0u);
        return;
    }
    /* whole octets on an octet boundary: the common widths */
    if ((pos & 7) == 0 && (w == 8 || w == 16 || w == 24)) {
        const unsigned char *q = p + (pos >> 3);
        if (w == 8)
            for (long i = 0; i < n; i++) out[i] = q[i];
        else if (w == 16)
            for (long i = 0; i < n; i++, q += 2) out[i] = (uint32_t{q[0]} << 8) | q[1];
        else
            for (long i = 0; i < n; i++, q += 3) out[i] = (uint32_t{q[0]} << 16) | (uint32_t{q[1]} << 8) | q[2];
        return;
    }
    /* a value of at most 31 bits starting at bit 0-7 of an octet lies in
     * the 64-bit window from that octet: one shift and one mask */
    const uint64_t mask = (uint64_t{1} << w) - 1;
    const int top = 64 - w;
    long i = 0;
    /* the values whose whole window lies in the data, counted once: their
     * loop tests no bound */
    if (octets >= 8 && pos <= (octets - 8) * 8 + 7) {
        const uint64_t fit = ((octets - 8) * 8 + 7 - pos) / static_cast<uint64_t>(w) + 1;
        const long whole = fit < static_cast<uint64_t>(n) ? static_cast<long>(fit) : n;
        const uint64_t uw = static_cast<uint64_t>(w);
        auto at = [&](uint64_t b) {
            return static_cast<uint32_t>((window(p, b >> 3) >> (top - static_cast<int>(b & 7))) & mask);
        };
        /* four at a time: the loop's own work spread over more values */
        for (; i + 4 <= whole; i += 4, pos += 4 * uw) {
            out[i] = at(pos);
            out[i + 1] = at(pos + uw);
            out[i + 2] = at(pos + 2 * uw);
            out[i + 3] = at(pos + 3 * uw);
        }
        for (; i < whole; i++, pos += uw) out[i] = at(pos);
    }
    for (; i < n; i++, pos += static_cast<uint64_t>(w))
        out[i] = static_cast<uint32_t>((window_tail(p, octets, pos >> 3) >> (top - static_cast<int>(pos & 7))) & mask);
}

int GRIB_set_bpval(int bits)
{
    bpval = bits;
    return bits < 0 || bits > 31 ? -1 : 0;
}

int GRIB_get_bpval()
{
    return bpval;
}

int GRIB_clear_bits()
{
    give_back();
    data_bits = 0;
    temp_data = 0;
    return 0;
}

int GRIB_set_bit_limit(long octets)
{
    give_back();
    data_bytes = 0;
    bit_limit = octets < 0 ? -1 : octets;
    return 0;
}

long GRIB_get_data_bytes()
{
    return data_bytes;
}

int GRIB_bit_read(int grd_fd)
{
    /* wider values would not fit the int result beside the -1 */
    if (bpval < 0 || bpval > 31) return -1;
    int x = 0;
    if (take_values(grd_fd, &x, 1) != 1) return -1;
    const long val = x;

    if (bad_max > 0) {
        const int slot = bad_test % SCREEN_RING;
        valid_data[slot] = 0;
        if (bad_test > 0 && prev_val >= 0 && std::labs(prev_val - val) > bad_limit) {
            valid_data[slot] = 1;
            int sum = 0;
            for (int v : valid_data) sum += v;
            if (sum > bad_max) bad = 1;
            MESS_print(DEBUG_STREAM, "BAD: %6d %6ld %6ld %2d %2d\n", bad_limit, prev_val, val, sum,
                       bad);
        }
        bad_test++;
    }
    prev_val = val;
    return x;
}

long GRIB_bit_read_n(int grd_fd, int *out, long n)
{
    if (bpval < 0 || bpval > 31 || n <= 0) return 0;
    if (bad_max > 0) {
        /* the screen judges value by value: stop after one that trips it */
        const bool was_bad = bad == 1;
        for (long i = 0; i < n; i++) {
            const int v = GRIB_bit_read(grd_fd);
            if (v < 0) return i;
            out[i] = v;
            if (!was_bad && bad == 1) return i + 1;
        }
        return n;
    }
    const long i = take_values(grd_fd, out, n);
    if (i > 0) prev_val = out[i - 1];
    return i;
}

int GRIB_set_bitmap(const unsigned char *map, long octets)
{
    bmb = octets > 0 ? map : nullptr;
    bmlen = bmb ? octets : 0;
    bmoff = 0;
    return 0;
}

int GRIB_set_bmoff(long off)
{
    bmoff = off < 0 ? 0 : off;
    return 0;
}

int GRIB_BMB_read()
{
    if (!bmb) return 1;
    /* a map shorter than the grid marks the points beyond it absent */
    if (bmoff / 8 >= bmlen) {
        bmoff++;
        return 0;
    }
    const int bit = (bmb[bmoff / 8] >> (7 - bmoff % 8)) & 1;
    bmoff++;
    return bit;
}

int GRIB_screen_start(int limit)
{
    bad_limit = limit;
    bad = 0;
    std::memset(valid_data, 0, sizeof(valid_data));
    return 0;
}

int GRIB_screen_row()
{
    bad_test = 0;
    std::memset(valid_data, 0, sizeof(valid_data));
    return 0;
}

int GRIB_get_bad()
{
    return bad;
}

int GRIB_set_max_bad(int val)
{
    bad_max = val;
    return 0;
}

int GRIB_get_max_bad()
{
    return bad_max;
}

/* ---- section buffer ---- */

unsigned char *GRIB_get_data(long need)
{
    if (need > static_cast<long>(data.size())) {
        if (need > DATA_CAP) return nullptr;
        try {
            data.resize(static_cast<size_t>(need));
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
    }
    return data.data();
}

unsigned char *GRIB_get_data_ptr()
{
    return data.data() + data_off;
}

int GRIB_move_data_ptr(int n)
{
    const long off = data_off + n;
    if (off < 0 || off >= static_cast<long>(data.size())) return -1;
    data_off = off;
    return 0;
}

/* ---- finding products ---- */

int GRIB_search(int grd_fd)
{
    FILE *f = stream_of(grd_fd);
    if (!f) return 0;
    /* A window of the last four characters, moved one character at a
     * time, so a product right after a stray 'G' or 'B' is not lost. */
    uint32_t win = 0;
    long seen = 0;
    int c;
    while ((c = std::getc(f)) != EOF) {
        win = (win << 8) | static_cast<unsigned char>(c);
        if (++seen >= 4 && (win == 0x47524942u || win == 0x47524944u || win == 0x42554652u)) break;
    }
    if (c == EOF) return 0;
    product_at = std::ftell(f) - 4;
    damage.clear();
    hand = serial_of(GRD_get_gfile(grd_fd));

    data_off = IND_OFF;
    unsigned char *ind = data.data() + IND_OFF;
    std::memset(indicator, 0, sizeof(indicator));
    for (int i = 0; i < 4; i++) indicator[i] = static_cast<unsigned char>(win >> (24 - 8 * i));
    int got = static_cast<int>(std::fread(indicator + 4, 1, 4, f));
    const bool grib = std::memcmp(indicator, "GRIB", 4) == 0;
    const bool bufr = std::memcmp(indicator, "BUFR", 4) == 0;
    msg_end = -1;
    if (got == 4 && grib && indicator[7] == 2) {
        got = static_cast<int>(std::fread(indicator + 8, 1, 8, f));
        discipline = indicator[6];
        version = 2;
        const long p = std::ftell(f);
        const uint64_t total = (static_cast<uint64_t>(be_uint(indicator + 8, 4)) << 32) |
                               static_cast<uint64_t>(be_uint(indicator + 12, 4));
        if (got == 8 && p >= 0 && total >= 16 && total < static_cast<uint64_t>(LONG_MAX / 2))
            msg_end = p + static_cast<long>(total) - 16;
        file_len = GRD_stream_length(f, std::max(msg_end, p));
        damage = got != 8 ? "the file ends inside its indicator"
                          : length_fault(f, product_at, total, 16, static_cast<uint64_t>(LONG_MAX / 2));
    } else if (got == 4 && (grib || bufr) && indicator[7] == 1) {
        version = 1;
        damage = length_fault(f, product_at, static_cast<uint64_t>(be_uint(indicator + 4, 3)), 8,
                              static_cast<uint64_t>(GRIB_MAX_PRODUCT));
    } else if (got != 4) {
        version = 0;
        damage = "the file ends inside its indicator";
    } else {
        /* anything else is read as edition 0; a stale edition of the
         * previous product would send it to the wrong decoders */
        version = 0;
    }
    std::memcpy(ind, indicator, sizeof(indicator));
    /* a product whose file ends right after its first four letters is
     * found, and named as damaged, not taken for the file's end */
    return std::max(got, 1);
}

/* ---- wrappings ---- */

int GRIB_header_zem(int grd_fd)
{
    FILE *f = stream_of(grd_fd);
    GRD_file *gf = GRD_get_gfile(grd_fd);
    if (!f) return -1;
    const long start = std::ftell(f);
    int c;
    while ((c = std::getc(f)) == '\r' || c == '\n' || c == ETX) {}
    if (c == EOF) return -1;
    const char *lead = "** ";
    for (int i = 0; i < 3; i++) {
        if (i > 0) c = std::getc(f);
        if (c == EOF) return -1;
        if (c != lead[i]) {
            std::fseek(f, start, SEEK_SET);
            return 0;
        }
    }
    std::string line;
    c = std::getc(f);
    while (c != EOF && c != '\n' && (int)line.size() < HEADER_LEN) {
        line.push_back(static_cast<char>(c));
        c = std::getc(f);
    }
    if (line.empty()) {
        if (c == EOF) return -1;
        std::fseek(f, start, SEEK_SET);
        return 0;
    }
    if (c != EOF && c != '\n') std::ungetc(c, f);
    /* the line ends in three characters that are not part of the header;
     * a shorter line leaves an empty header */
    line.resize(line.size() >= 3 ? line.size() - 3 : 0);
    set_header(line);
    if (GRIB_search(grd_fd) <= 0) return -1;
    gf->itype = 1;
    return 1;
}

int GRIB_header_ldm(int grd_fd, long old_pos)
{
    FILE *f = stream_of(grd_fd);
    GRD_file *gf = GRD_get_gfile(grd_fd);
    if (!f) return 0;
    const long start = std::ftell(f);
    if (start != old_pos) return 0;
    auto fail = [&] {
        std::fseek(f, start, SEEK_SET);
        return 0;
    };
    int c = std::getc(f);
    /* standing before the end of the previous product's trailer */
    if (c != SOH) {
        while (c != EOF && is_space(c)) c = std::getc(f);
        if (c == ETX) c = std::getc(f);
        while (c != EOF && is_space(c)) c = std::getc(f);
    }
    if (c != SOH) return fail();
    c = skip_space(f);
    if (c < '0' || c > '9') return fail();
    while (c >= '0' && c <= '9') c = std::getc(f);
    while (c != EOF && is_space(c)) c = std::getc(f);
    std::string head;
    c = read_header_text(f, c, head);
    if (head.empty()) return fail();
    if (c != EOF) std::ungetc(c, f);
    c = skip_space(f);
    if (c != EOF) std::ungetc(c, f);
    set_header(head);
    if (GRIB_search(grd_fd) <= 0) return fail();
    gf->itype = 2;
    return 1;
}

int GRIB_header_raw(int grd_fd, long old_pos)
{
    FILE *f = stream_of(grd_fd);
    GRD_file *gf = GRD_get_gfile(grd_fd);
    if (!f) return 0;
    /* a failed attempt of another form must not cost the raw product
     * the letters it consumed */
    if (old_pos >= 0 && std::ftell(f) != old_pos) std::fseek(f, old_pos, SEEK_SET);
    gf->itype = 4;
    set_header("GRIB01 KXXX 010000");
    return GRIB_search(grd_fd) > 0 ? 1 : 0;
}

int GRIB_header_old_zem(int grd_fd)
{
    FILE *f = stream_of(grd_fd);
    GRD_file *gf = GRD_get_gfile(grd_fd);
    if (!f) return -1;
    const long start = std::ftell(f);
    auto fail = [&] {
        std::fseek(f, start, SEEK_SET);
        return 0;
    };
    const char *lead = "GRIB: ";
    int c = 0;
    for (int i = 0; lead[i]; i++) {
        c = std::getc(f);
        /* a file ending inside "GRIB: " may end inside a product's
         * indicator: the raw form looks at it */
        if (c == EOF) return i == 0 ? -1 : fail();
        if (c != lead[i]) return fail();
    }
    c = std::getc(f);
    bool neg = false;
    if (c == '-' || c == '+') {
        neg = c == '-';
        c = std::getc(f);
    }
    if (c < '0' || c > '9') return c == EOF ? -1 : fail();
    /* saturates past any file's end: where the product ends is judged
     * against the file (GRIB_next) */
    constexpr long LEN_CAP = LONG_MAX / 4;
    long len = 0;
    while (c >= '0' && c <= '9') {
        len = len > (LEN_CAP - 9) / 10 ? LEN_CAP : len * 10 + (c - '0');
        c = std::getc(f);
    }
    while (c != EOF && c != '\n') c = std::getc(f);
    if (c == EOF) return -1;
    grid_size = neg ? std::ftell(f) - len : reach_of(std::ftell(f), static_cast<uint64_t>(len));
    c = std::getc(f);
    if (c != SOH) return fail();
    c = skip_space(f);
    while (c != EOF && c != '\n') c = std::getc(f);   /* the sequence line */
    c = std::getc(f);
    std::string head;
    c = read_header_text(f, c, head);
    if (c != EOF) std::ungetc(c, f);
    c = skip_space(f);
    if (c != EOF) std::ungetc(c, f);
    set_header(head);
    if (GRIB_search(grd_fd) <= 0) return fail();
    gf->itype = 3;
    return 1;
}

int GRIB_header(int grd_fd)
{
    FILE *f = stream_of(grd_fd);
    GRD_file *gf = GRD_get_gfile(grd_fd);
    if (!f) return -1;
    data[0] = 0;
    const long old_pos = std::ftell(f);
    if (gf->grib.prev) {
        gf->itype = gf->grib.prev;
        gf->grib.prev = 0;
    }
    int r = 0;
    switch (gf->itype) {
    case 1: r = GRIB_header_zem(grd_fd); break;
    case 2: r = GRIB_header_ldm(grd_fd, old_pos); break;
    case 3: r = GRIB_header_old_zem(grd_fd); break;
    case 4: r = GRIB_header_raw(grd_fd, old_pos); break;
    default: gf->itype = 0; break;
    }
    if (r == 0 && gf->itype != 0) {
        if (gf->itype != 4) gf->grib.prev = gf->itype;
        gf->itype = 0;
    }
    if (gf->itype != 0) return r;

    /* Every form starts where the product may begin; the old own form
     * goes before the raw form, which would take any product. */
    std::fseek(f, old_pos, SEEK_SET);
    if ((r = GRIB_header_zem(grd_fd)) != 0) return r;
    std::fseek(f, old_pos, SEEK_SET);
    if ((r = GRIB_header_ldm(grd_fd, old_pos)) != 0) return r;
    std::fseek(f, old_pos, SEEK_SET);
    if ((r = GRIB_header_old_zem(grd_fd)) != 0) return r;
    if ((r = GRIB_header_raw(grd_fd, old_pos)) != 0) return r;
    gf->itype = 0;
    /* the raw search read to the end of the file without a product */
    return -1;
}

/* ---- product ends, dates and copies ---- */

long GRIB_next(int grd_fd, int where)
{
    FILE *f = stream_of(grd_fd);
    GRD_file *gf = GRD_get_gfile(grd_fd);
    if (!f) return -1;
    const long p = std::ftell(f);
    long end;
    const int itype = gf->itype;
    const bool grib = std::memcmp(indicator, "GRIB", 4) == 0;
    const bool bufr = std::memcmp(indicator, "BUFR", 4) == 0;
    const int wrap1 = itype == 1 ? 1 : itype == 2 ? 4 : 0;
    const int wrap2 = itype == 1 || itype == 2 ? 4 : 0;

    if (!damage.empty() && (grib || bufr) && version > 0) {
        /* its length cannot be followed: the next product is searched for
         * after its indicator */
        end = p;
    } else if (itype == 3) {
        /* a record whose product ends past the end of the file gives it
         * no end (a file that cannot tell its length is taken at its word) */
        if (grid_size < 0 || grid_size == LONG_MAX) return -1;
        const long flen = GRD_stream_length(f, grid_size);
        if (flen >= 0 && grid_size > flen) return -1;
        end = grid_size + 1;
        if (end <= p) {
            /* a length that ends the product before its indicator would
             * make the next step find this product again */
            MESS_print(M_warn, "Invalid product size: %ld\n", grid_size - p);
            end = p;
        }
    } else if (grib && indicator[7] == 2) {
        /* a length out of range is damage, caught above */
        const uint64_t total = (static_cast<uint64_t>(be_uint(indicator + 8, 4)) << 32) |
                               static_cast<uint64_t>(be_uint(indicator + 12, 4));
        end = p + static_cast<long>(total) - 16 + wrap2;
    } else if ((grib || bufr) && indicator[7] == 1) {
        end = p + be_uint(indicator + 4, 3) - 8 + wrap1;
    } else {
        /* no stored length: the product ends at its "7777", and the next
         * one starts at a 'G' or 'B', or after a '*' or ETX */
        int run = 0, c;
        while ((c = std::getc(f)) != EOF) {
            if (c != '7') run = 0;
            else if (++run >= 3) break;
        }
        if (c == EOF) {
            end = -1;
        } else {
            while ((c = std::getc(f)) != EOF && c != '*' && c != ETX && c != 'G' && c != 'B') {}
            if (c == EOF) end = std::ftell(f);   /* the last product of the file */
            else if (c == 'G' || c == 'B') end = std::ftell(f) - 1;
            else end = std::ftell(f);
        }
        version = 0;
        if (!where) std::fseek(f, p, SEEK_SET);
    }
    if (where && end >= 0) std::fseek(f, end, SEEK_SET);
    return end;
}

int GRIB_get_info(int grd_fd, GRD_info *info)
{
    FILE *f = stream_of(grd_fd);
    GRD_file *gf = GRD_get_gfile(grd_fd);
    if (!f || !info) return -1;
    unsigned char b[40];
    if (std::fread(b, 1, sizeof(b), f) != sizeof(b)) return -1;
    Date *d = &info->date;
    if (version == 2) {
        gf->grid = 2;
        d->year = static_cast<int>(be_uint(b + 12, 2));
        d->month = b[14];
        d->day = b[15];
        d->hour = b[16];
        d->min = b[17];
    } else {
        /* octet n of the product definition block; edition 0 read its
         * first four octets with the indicator */
        const int first = version == 1 ? 1 : 5;
        auto pdb = [&](int n) { return static_cast<int>(b[n - first]); };
        gf->grid = version == 1 ? 1 : pdb(5) == 98 ? 10 : 0;
        const int yy = pdb(13);
        d->year = yy < 50 ? yy + 2000 : yy + 1900;
        d->month = pdb(14) > 12 ? 1 : pdb(14);
        d->day = pdb(15);
        d->hour = pdb(16);
        d->min = 0;
    }
    DATE_make_label(d, info->datim, sizeof(info->datim));
    return 0;
}

int GRIB_get_version()
{
    return version;
}

int GRIB_get_discipline()
{
    return discipline;
}

int GRIB_get_WMO_header(int grd_fd, char *header)
{
    (void)grd_fd;
    if (header) std::memcpy(header, wmo_header, 18);
    return 0;
}

char GRIB_get_type(int grd_fd)
{
    (void)grd_fd;
    return static_cast<char>(GRIB_get_data_ptr()[3]);
}

namespace {

/* Octets a copy takes per read from a stream that cannot tell its length:
 * a stated length no file holds costs no more memory than what arrives. */
constexpr long COPY_STEP = 1L << 20;

/* Reads the product (or message) beginning at pos into *out: *size and the
 * result are the octets copied (those of its end a cut file lacks are not
 * part of it), or -1. */
int copy_product(int grd_fd, FILE *f, long pos, char **out, int *size)
{
    if (std::fseek(f, pos, SEEK_SET) != 0) return -1;
    if (GRIB_header(grd_fd) < 0 || !damage.empty()) return -1;
    /* a raw product is copied from its "GRIB": what lies before it (the
     * rest of a damaged product, stray text) is no part of it */
    const GRD_file *gf = GRD_get_gfile(grd_fd);
    if (gf && gf->itype == 4 && product_at > pos) pos = product_at;
    const long end = GRIB_next(grd_fd, 1);
    /* the copy's length is an int */
    if (end <= pos || end - pos > INT_MAX) return -1;
    const long flen = GRD_stream_length(f, end);
    const long len = (flen >= 0 ? std::min(end, flen) : end) - pos;
    if (len <= 0 || std::fseek(f, pos, SEEK_SET) != 0) return -1;
    /* the caller's buffer holds *size octets */
    if (*out && *size < len) return -1;
    std::unique_ptr<char, FreeDel> own;
    char *buf = *out;
    long have = 0;
    while (have < len) {
        long room = len;
        if (!*out) {
            room = flen >= 0 ? len : std::min(len, have + COPY_STEP);
            char *grown = static_cast<char *>(std::realloc(own.get(), static_cast<size_t>(room)));
            if (!grown) return -1;
            (void)own.release();
            own.reset(grown);
            buf = grown;
        }
        const size_t want = static_cast<size_t>(room - have);
        const size_t got = std::fread(buf + have, 1, want, f);
        have += static_cast<long>(got);
        if (got < want) break;
    }
    if (have == 0) return -1;
    if (own) *out = own.release();
    *size = static_cast<int>(have);
    return static_cast<int>(have);
}

}  // namespace

int GRIB_get_raw(int grd_fd, char **out, int *size)
{
    FILE *f = stream_of(grd_fd);
    if (!f || !out || !size) return -1;
    const long cur = GRD_get_pos(grd_fd);
    const GRIB_scan &sc = GRD_get_gfile(grd_fd)->grib;
    /* a further field has no wrapping or indicator of its own: the copy
     * is of the whole message that holds it */
    const long pos = sc.pcont && sc.msg_start >= 0 && sc.msg_start < cur ? sc.msg_start : cur;
    const int n = copy_product(grd_fd, f, pos, out, size);
    std::fseek(f, cur, SEEK_SET);
    return n;
}

int GRIB_note_fault(const char *what)
{
    if (read_fd < 0) return 0;
    if (fault.empty() && what) fault = what;
    return 1;
}

int GRIB_note_label(const char *what)
{
    if (!what) return 0;
    GRD_file *gf = read_fd >= 0 ? GRD_get_gfile(read_fd) : nullptr;
    if (!gf) {
        MESS_print(M_warn, "GRIB: %s\n", what);
        return 0;
    }
    for (const Labelled &l : labelled)
        if (l.file == gf->file && l.num == gf->num && l.what == what) return 0;
    labelled.push_back(Labelled{gf->file, gf->num, what});
    MESS_print(M_warn, "GRD_read: %s: product %d: %s\n", GRD_file_name(read_fd), gf->num, what);
    return 0;
}

/* ---- edition 2 sections ---- */

int GRIB_read_section(int grd_fd)
{
    FILE *f = stream_of(grd_fd);
    if (!f) return 0;
    unsigned char *h = data.data();
    const long at = std::ftell(f);
    sect_at = at;
    if (std::fread(h, 1, 4, f) != 4) {
        sect = -2;
        return 0;
    }
    if (h[0] == '7' && h[1] == '7') {
        sect = -1;
        return 0;
    }
    const int c = std::getc(f);
    if (c == EOF) {
        sect = -2;
        return 0;
    }
    h[4] = static_cast<unsigned char>(c);
    const long len = be_uint(h, 4);
    /* a length that cannot hold its own header, or that runs past the
     * message or the file, ends the message here */
    if (len < 5 || len > INT_MAX || (msg_end >= 0 && at + len > msg_end - 4) ||
        (file_len >= 0 && at + len > file_len)) {
        /* the reader names the product that holds it */
        char text[80];
        std::snprintf(text, sizeof(text), "section %d at byte %ld has the impossible length %ld", c, at, len);
        damage = text;
        sect = -2;
        return 0;
    }
    slen = static_cast<int>(len);
    sect = c;
    MESS_print(DEBUG_STREAM, "section: %d %d - %ld\n", sect, slen, at + 5);
    return sect < 9 ? 1 : 0;
}

int GRIB_get_sect()
{
    return sect;
}

int GRIB_get_slen()
{
    return slen;
}

int GRIB_skip_section(int grd_fd)
{
    FILE *f = stream_of(grd_fd);
    if (!f) return 1;
    std::fseek(f, slen - 5, SEEK_CUR);
    MESS_print(DEBUG_STREAM, "skip section: %d - %ld\n", slen, std::ftell(f));
    return 1;
}

/* ---- reading GRIB files ---- */

namespace {

/* A scratch record for the sections decoded while stepping over fields. */
struct Scratch {
    GRD_report rep{};
    Scratch() { DOM_init(&rep.domain); }
    ~Scratch() { std::free(rep.grid); }
};

bool seek_to(FILE *f, long off)
{
    drop_ahead();   /* the stream moves: octets taken ahead are stale */
    if (off < 0) return false;
    /* a stream already there stays: every fseek costs a system call */
    if (!std::feof(f) && !std::ferror(f) && std::ftell(f) == off) return true;
    return std::fseek(f, off, SEEK_SET) == 0;
}

void release_values(GRD_report *grd)
{
    std::free(grd->grid);
    grd->grid = nullptr;
}

/* Where the product after the current message begins: after its "7777"
 * when that was just read, else at the end its indicator gives; then
 * after the trailer of an own or LDM bulletin, as GRIB_next counts it. */
long after_message(int grd_fd, FILE *f)
{
    const GRD_file *gf = GRD_get_gfile(grd_fd);
    const int trailer = gf && (gf->itype == 1 || gf->itype == 2) ? 4 : 0;
    return (sect == -1 || msg_end < 0 ? std::ftell(f) : msg_end) + trailer;
}

/* Octets read at the start of an edition 2 message for a header test: its
 * sections up to the data section's header, which in a message of one
 * field lie well within this. */
constexpr size_t MSG_HEAD_MAX = 1024;
std::vector<unsigned char> msg_head(MSG_HEAD_MAX);
/* What decides the codes of such a message: its discipline and its
 * sections 1 to 4 as they stand; empty when the message is not one whose
 * codes can be judged on them. */
std::vector<unsigned char> msg_key;
/* Where its sections 1, 3 and 5 begin. */
std::vector<long> msg_secs;
/* Whether the first field of the message holds its own sections 1, 3, 4
 * and 5: what a message before it left in force then does not count. */
bool msg_own = false;

/* Forms msg_key of the edition 2 message whose first section begins at
 * `at` in f: only for a message that holds exactly one field, whose
 * sections up to its data section (each of a length the walk would take)
 * are in the first MSG_HEAD_MAX octets and whose data section ends at its
 * "7777", and that holds its own sections 1, 3 and 4.  What a walk of
 * such a message decodes for a header read comes from these octets alone. */
void message_key(FILE *f, long at)
{
    msg_key.clear();
    msg_secs.clear();
    msg_own = false;
    if (msg_end < 0 || at < 0 || msg_end - 4 <= at) return;
    const long room = std::min(static_cast<long>(MSG_HEAD_MAX), msg_end - 4 - at);
    const long got = GRD_stream_pread(f, msg_head.data(), static_cast<size_t>(room), at);
    if (got < 5) return;
    long i = 0, pds_end = -1;
    int last = 0;
    unsigned met = 0;
    while (i + 5 <= got) {
        const unsigned char *h = msg_head.data() + i;
        const long len = be_uint(h, 4);
        const int num = h[4];
        /* in order, each once, ending at the message's end marker */
        if (len < 5 || num <= last || num > 7 || at + i + len > msg_end - 4) return;
        if (file_len >= 0 && at + i + len > file_len) return;
        last = num;
        met |= 1u << num;
        if (num == 1 || num == 3 || num == 5) msg_secs.push_back(at + i);
        if (num == 7) {
            const unsigned own = 1u << 1 | 1u << 3 | 1u << 4 | 1u << 5;
            msg_own = (met & own) == own;
            /* the codes come from sections 1, 3 and 4 of this message, not
             * from one before it */
            const unsigned need = 1u << 1 | 1u << 3 | 1u << 4;
            if (at + i + len != msg_end - 4 || (met & need) != need) return;
            /* the edition first: no key of edition 0/1 begins so */
            const unsigned char lead[2] = {2, static_cast<unsigned char>(discipline)};
            msg_key.assign(lead, lead + 2);
            msg_key.insert(msg_key.end(), msg_head.begin(), msg_head.begin() + pds_end);
            return;
        }
        if (i + len > got) return;
        i += len;
        if (num == 4) pds_end = i;
    }
}

/* Sections 1 and 3 in force for the field walked under a header test, as
 * they stand in the file, for the key of its product section; valid for
 * the message that ends at raw_end in raw_file only.  A grid description
 * that could not be decoded gives no key. */
std::vector<unsigned char> raw_ids, raw_gds, raw_pds;
const FILE *raw_file = nullptr;
long raw_end = -1;
bool raw_ids_ok = false, raw_gds_ok = false;
/* The key of a field's product section: edition mark 3, the discipline,
 * the lengths and octets of sections 1 and 3 in force and of section 4. */
std::vector<unsigned char> field_key;

/* Reads the section whose header was read last, whole, into out. */
bool take_raw(FILE *f, std::vector<unsigned char> &out)
{
    out.resize(static_cast<size_t>(slen));
    return GRD_stream_pread(f, out.data(), out.size(), sect_at) == static_cast<long>(out.size());
}

void append_sized(std::vector<unsigned char> &key, const std::vector<unsigned char> &part)
{
    const size_t n = part.size();
    const unsigned char len[4] = {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                                  static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
    key.insert(key.end(), len, len + 4);
    key.insert(key.end(), part.begin(), part.end());
}

/* A message passed over by its key is not decoded; what a header read of
 * it would have left to the messages after it (the identification, grid
 * and data descriptions in force) is decoded from its sections 1, 3 and 5,
 * whose places skipped_at keeps, before the next walk. */
const FILE *skipped_file = nullptr;
std::vector<long> skipped_at;

void decode_skipped(int grd_fd, FILE *f)
{
    if (skipped_file != f) {
        skipped_file = nullptr;
        return;
    }
    skipped_file = nullptr;
    const long back = std::ftell(f);
    GRD_report scratch{};
    DOM_init(&scratch.domain);
    /* decoded once already: a fault of it is not the product's in hand */
    const std::string kept = fault;
    for (const long at : skipped_at) {
        if (!seek_to(f, at) || GRIB_read_section(grd_fd) != 1) break;
        switch (sect) {
        case 1: GRIB_IDS(grd_fd, &scratch); break;
        case 3: GRIB_GDS(grd_fd, &scratch); break;
        case 5: GRIB_DRS(grd_fd, &scratch); break;
        default: break;
        }
    }
    fault = kept;
    std::free(scratch.grid);
    seek_to(f, back);
}

enum { WALK_ERROR = -1, WALK_FAIL = 0, WALK_NO_DATA = 1, WALK_FIELD = 2, WALK_PASSED = 3 };

/* Walks the sections of the edition 2 field at the stream, up to the
 * section header of the field after it (cont and new_pos then say where
 * it begins) or the end of the message.  `look` decodes only what later
 * fields inherit (identification, grid, bit map), as stepping does;
 * otherwise the field is decoded into grd, values unless rep_type is 1.
 * Each section is left at its end, whatever its decoder read, and a field
 * that cannot be decoded is still walked to its end, so that the next
 * number reads the field after it; so is one whose product section a
 * header test passes over (WALK_PASSED). */
int walk_field(int grd_fd, GRD_file *gf, FILE *f, GRD_report *grd, int rep_type, bool look)
{
    GRIB_scan &sc = gf->grib;
    bool found = false;
    bool failed = false;
    /* the product after this field is the one after its message */
    auto message_ends = [&] {
        sc.cont = 0;
        GRD_set_new_pos(grd_fd, after_message(grd_fd, f));
    };
    if (skipped_file) decode_skipped(grd_fd, f);
    hand = serial_of(gf);
    /* the product section of a field met before is judged on its codes */
    const bool keyed = !look && rep_type == 1 && GRIB_header_tested();
    if (!sc.cont || raw_file != f || raw_end != msg_end) {
        raw_ids_ok = raw_gds_ok = false;
        raw_file = f;
        raw_end = msg_end;
    }
    bool passed = false;
    sc.pcont = sc.cont;
    while (GRIB_read_section(grd_fd) == 1) {
        const long head = sect_at;
        if (!look) MESS_print(DEBUG_READ, "SECT: %d %ld\n", sect, head);
        sc.cont = 0;
        if (found) break;
        const long end = head + slen;
        int r = 1;
        switch (sect) {
        case 1:
            raw_ids_ok = keyed && take_raw(f, raw_ids);
            GRIB_IDS(grd_fd, grd);
            break;
        case 3:
            raw_gds_ok = keyed && take_raw(f, raw_gds);
            r = GRIB_GDS(grd_fd, grd);
            if (r != 1) raw_gds_ok = false;
            if (look) r = 1;
            break;
        case 4: {
            if (look) break;
            const bool key = keyed && raw_ids_ok && raw_gds_ok && take_raw(f, raw_pds);
            if (key) {
                const unsigned char lead[2] = {3, static_cast<unsigned char>(discipline)};
                field_key.assign(lead, lead + 2);
                append_sized(field_key, raw_ids);
                append_sized(field_key, raw_gds);
                append_sized(field_key, raw_pds);
                if (GRIB_pass_over(field_key.data(), field_key.size())) {
                    /* the codes it was judged on are the ones a decode
                     * gives: a later section that fails gives them too */
                    passed = true;
                    GRIB_passed_codes(grd);
                    break;
                }
            }
            if (GRIB_PDS(grd_fd, grd) == 1 && key && fault.empty())
                GRIB_remember(field_key.data(), field_key.size(), grd);
            break;
        }
        case 5:
            if (!look) GRIB_DRS(grd_fd, grd);
            break;
        case 6:
            if (look || rep_type != 1) GRIB_BMS(grd_fd);
            break;
        case 7:
            /* a data section that cannot be unpacked refuses the field */
            if (!look && rep_type != 1) r = GRIB_DS(grd_fd, grd);
            found = true;
            break;
        default: break;
        }
        if (r < 0) {
            message_ends();
            return WALK_ERROR;
        }
        if (r == 0) {
            failed = true;
            look = true;
        }
        if (!seek_to(f, end)) {
            message_ends();
            return WALK_ERROR;
        }
    }
    if (!found) {
        message_ends();
        return failed ? WALK_FAIL : WALK_NO_DATA;
    }
    /* after "7777" (-1), a broken message (-2) or a section past 7 */
    if (sect < 0 || sect > 7) {
        message_ends();
    } else {
        /* a further field begins with the section header just read */
        GRD_set_new_pos(grd_fd, sect_at);
        sc.cont = 1;
    }
    return failed ? WALK_FAIL : passed ? WALK_PASSED : WALK_FIELD;
}

/* Names a damaged product the read met, with the file and where the
 * product (or its field) begins, once per product of a file, and lets the
 * run end with the damaged-input status. */
void name_damage(int grd_fd, GRD_file *gf, long at, const std::string &what)
{
    const std::pair<const FILE *, long> key{gf->file, at};
    for (const auto &k : named)
        if (k == key) return;
    named.push_back(key);
    MESS_print(M_warn, "GRD_read: %s: product %d at byte %ld: %s\n", GRD_file_name(grd_fd), gf->num, at,
               what.c_str());
    ZEM_set_status(ZEM_STATUS_DAMAGED);
}

/* Edition 0/1 products: definition, grid, bit map and data blocks; a
 * read with values also ends the GRID-code wind pairing. */
int decode_blocks(int grd_fd, GRD_report *grd, int rep_type)
{
    if (rep_type != 1 && rep_type != 2) GRD_clear_wind_dec();
    return GRIB1_decode(grd_fd, grd, rep_type);
}

/* Decodes the product at the stream: a whole product, or with cont set a
 * further field of the message in hand, which begins with a section
 * header.  Leaves the stream where the product begins.  A product in which
 * a decoder found a fault is named and passed over (1). */
int decode_product(int grd_fd, GRD_file *gf, FILE *f, GRD_report *grd, int rep_type, int *grdnum)
{
    GRIB_scan &sc = gf->grib;
    const long pos = std::ftell(f);
    GRD_set_cur_pos(grd_fd, pos);
    /* whether this product is a further field, also when no header of it
     * is found: a read of it again starts as this one did */
    sc.pcont = sc.cont;
    fault.clear();
    if (!sc.cont) {
        sc.msg_start = pos;
        sc.field = 0;
        if (GRIB_header(grd_fd) < 0) {
            seek_to(f, pos);
            return -1;
        }
    }
    sc.cur_known = 1;
    /* a header read leaves no values of another product (another grid,
     * another file) beside the header it gives */
    if (rep_type != 0) release_values(grd);
    grd->datim[0] = '\0';
    grd->info[0] = '\0';
    /* a product whose decoders stop before its codes gives them missing,
     * not those of whatever the record held before */
    grd->var = grd->ltype = grd->level = grd->time = grd->type = MISSING;
    if (!sc.cont && !damage.empty()) {
        /* nothing of it is read: the next number steps past it */
        sc.cont = sc.pcont = 0;
        name_damage(grd_fd, gf, product_at, damage);
        seek_to(f, pos);
        return 1;
    }
    /* where a fault is named: a further field at its first section */
    const long at = sc.cont ? pos : product_at;
    int r;
    /* A message of one field met before under a header test is judged on
     * the codes it gave then, before anything of it is decoded again. */
    const bool keyed = !sc.cont && version == 2 && rep_type == 1 && GRIB_header_tested();
    if (keyed) {
        message_key(f, std::ftell(f));
        if (!msg_key.empty() && GRIB_pass_over(msg_key.data(), msg_key.size())) {
            skipped_file = f;
            skipped_at = msg_secs;
            /* a message of one field holds no further field: the next
             * product is found from this one's wrapping, as after a
             * decode of it (an old own record's length may end it
             * elsewhere than the message's end) */
            sc.cont = 0;
            GRD_set_new_pos(grd_fd, msg_end + (gf->itype == 1 || gf->itype == 2 ? 4 : 0));
            seek_to(f, pos);
            return 1;
        }
        /* a message that decodes all it needs itself ends what one passed
         * over before it would have left */
        if (msg_own) skipped_file = nullptr;
    }
    if (sc.cont || version == 2) {
        r = walk_field(grd_fd, gf, f, grd, rep_type, false);
        if (keyed && r == WALK_FIELD && damage.empty() && fault.empty() && !msg_key.empty())
            GRIB_remember(msg_key.data(), msg_key.size(), grd);
        if (!damage.empty()) name_damage(grd_fd, gf, product_at, damage);
        if (r == WALK_NO_DATA && fault.empty()) {
            /* a message without a field is damaged: named, not passed over silently */
            if (damage.empty()) name_damage(grd_fd, gf, product_at, "no field found in the message");
            seek_to(f, pos);
            return 1;
        }
        if (r == WALK_PASSED) {
            seek_to(f, pos);
            return 1;
        }
        r = r == WALK_FIELD || r == WALK_NO_DATA ? 1 : r == WALK_FAIL ? 0 : -1;
    } else {
        /* the product after this one is found from its start again */
        sc.cont = sc.pcont = 0;
        r = decode_blocks(grd_fd, grd, rep_type);
        if (r == 2) {
            /* passed over by a header test */
            seek_to(f, pos);
            return 1;
        }
        if (r > 0 && fault.empty() && (rep_type == 1 || rep_type == 2)) {
            seek_to(f, pos);
            return 0;
        }
    }
    seek_to(f, pos);
    if (!fault.empty()) {
        name_damage(grd_fd, gf, at, fault);
        release_values(grd);
        return r < 0 ? -1 : 1;
    }
    if (r <= 0) {
        release_values(grd);
        return r;
    }
    *grdnum = gf->num;
    return 0;
}

/* Looks at the product just stepped to as a header read would, so that
 * cont and new_pos say where the next one begins. */
int look_at(int grd_fd, GRD_file *gf, FILE *f)
{
    GRIB_scan &sc = gf->grib;
    const long pos = std::ftell(f);
    if (!sc.cont) {
        sc.msg_start = pos;
        sc.field = 0;
        if (GRIB_header(grd_fd) < 0) return -1;
    }
    if (!sc.cont && !damage.empty()) {
        sc.cont = sc.pcont = 0;   /* stepped over from its indicator */
    } else if (sc.cont || version == 2) {
        Scratch s;
        walk_field(grd_fd, gf, f, &s.rep, 1, true);
    } else {
        sc.cont = sc.pcont = 0;
    }
    /* a fault of a product passed on the way is named when it is read */
    fault.clear();
    sc.cur_known = 1;
    seek_to(f, pos);
    return 0;
}

/* Steps from the current product to product n of the file. */
int step_to(int grd_fd, GRD_file *gf, FILE *f, int n)
{
    GRIB_scan &sc = gf->grib;
    /* stepping over a message needs to know whether it holds further
     * fields: a product not read or looked at yet is looked at first */
    if (gf->num < n && !sc.cur_known && look_at(grd_fd, gf, f) < 0) return -1;
    while (gf->num < n) {
        if (sc.cont || sc.pcont) {
            /* the next field of the message, or the product after it */
            const long next = GRD_get_new_pos(grd_fd);
            if (!seek_to(f, next)) return -1;
            GRD_set_cur_pos(grd_fd, next);
            if (sc.cont) sc.field++;
        } else {
            if (GRIB_header(grd_fd) < 0) return -1;
            const long end = GRIB_next(grd_fd, 1);
            if (end < 0 || !seek_to(f, end)) return -1;
            GRD_set_cur_pos(grd_fd, end);
        }
        gf->num++;
        if (gf->num < n && look_at(grd_fd, gf, f) < 0) return -1;
    }
    return 0;
}

/* Back to product 0 at the start of the file. */
void restart(int grd_fd, GRD_file *gf)
{
    GRD_rewind(grd_fd);
    GRD_set_cur_pos(grd_fd, 0);
    GRD_set_new_pos(grd_fd, -1);
    GRIB_scan &sc = gf->grib;
    sc.cont = sc.pcont = 0;
    sc.field = 0;
    sc.cur_known = 0;
    sc.msg_start = -1;
    sc.idx_off = -1;
    sc.idx_field = 0;
    sc.idx_desc[0] = '\0';
}

/* Whether the edition 2 message whose first section begins at `at` holds
 * in its first field the sections the decoders would otherwise take from
 * the message read before it: identification, grid and data
 * representation (section headers only are read). */
bool holds_its_own(FILE *f, long at)
{
    if (msg_end < 0) return false;
    unsigned met = 0;
    unsigned char h[5];
    for (long i = at; i + 5 <= msg_end - 4 && GRD_stream_pread(f, h, 5, i) == 5;) {
        const long len = be_uint(h, 4);
        if (len < 5 || h[4] >= 7) break;
        met |= 1u << h[4];
        i += len;
    }
    const unsigned need = 1u << 1 | 1u << 3 | 1u << 5;
    return (met & need) == need;
}

/* Takes up the scan of a file after another file was read, which left the
 * section decoders holding its messages' identification, grid and bit
 * map: the message of the current product is walked again from its start
 * up to that product, as a jump to it walks it, so that its further
 * fields inherit what they would have and the scan goes on from where it
 * stood.  False when that cannot stand in for the reads before it (the
 * message takes what it lacks from the one before it, or is not found
 * again): the scan then starts again from the first product. */
bool resume(int grd_fd, GRD_file *gf, FILE *f)
{
    GRIB_scan &sc = gf->grib;
    const GRIB_scan kept = sc;
    const int itype = gf->itype;
    const long cur = GRD_get_pos(grd_fd), next = GRD_get_new_pos(grd_fd);
    bool ok = kept.msg_start >= 0 && seek_to(f, kept.msg_start) && GRIB_header(grd_fd) >= 0;
    if (ok && damage.empty() && version == 2) {
        ok = holds_its_own(f, std::ftell(f));
        sc.cont = 0;
        for (int k = 0; ok && k <= kept.field; k++) {
            if (k > 0) ok = sc.cont && seek_to(f, GRD_get_new_pos(grd_fd));
            Scratch s;
            if (ok) walk_field(grd_fd, gf, f, &s.rep, 1, true);
        }
        fault.clear();
    }
    sc = kept;
    gf->itype = itype;
    GRD_set_cur_pos(grd_fd, cur);
    GRD_set_new_pos(grd_fd, next);
    return seek_to(f, cur) && ok;
}

/* ---- index files ---- */

/* Reads the next index line: its offset becomes cur_pos and its text the
 * description of the current product.  -1 when there is no line, or its
 * offset is not one of the GRIB file. */
int read_index_line(int grd_fd, GRD_file *gf)
{
    GRIB_scan &sc = gf->grib;
    std::string line;
    int c;
    while ((c = std::getc(gf->hfile)) != EOF && c != '\n') {
        if (line.size() < 512) line.push_back(static_cast<char>(c));
    }
    if (c == EOF && line.empty()) return -1;
    const char *s = line.c_str();
    char *rest = nullptr;
    const long long off = std::strtoll(s, &rest, 10);
    if (rest == s) return -1;
    const long at = static_cast<long>(std::clamp<long long>(off, 0, LONG_MAX));
    const long len = GRD_stream_length(gf->file, reach_of(at, 1));
    /* an offset outside the file would send decoding anywhere */
    if (off < 0 || (len >= 0 && off >= len) || off > LONG_MAX) {
        MESS_print(M_warn, "GRD_read: Index offset %lld is not in the GRIB file\n", off);
        return -1;
    }
    while (*rest == ' ' || *rest == '\t') rest++;
    std::snprintf(sc.idx_desc, sizeof(sc.idx_desc), "%s", rest);
    sc.idx_field = off == sc.idx_off ? sc.idx_field + 1 : 0;
    sc.idx_off = static_cast<long>(off);
    GRD_set_cur_pos(grd_fd, sc.idx_off);
    return 0;
}

int index_position(int grd_fd, GRD_file *gf, int n)
{
    GRIB_scan &sc = gf->grib;
    /* product 0 is the first line: read it when going back, and when no
     * line has been read since the index was rewound */
    if (n < gf->num || sc.idx_off < 0 || (n == gf->num && gf->num == 0)) {
        std::rewind(gf->hfile);
        sc.idx_off = -1;
        sc.idx_field = 0;
        if (read_index_line(grd_fd, gf) < 0) return -1;
        if (n == 0) MESS_print(DEBUG_READ, "GRIB HDR2: %ld %s\n", sc.idx_off, sc.idx_desc);
        sc.cont = sc.pcont = 0;
        gf->num = 0;
    } else if (n == gf->num) {
        sc.cont = sc.pcont;
    }
    const int steps = n - gf->num;
    while (gf->num < n) {
        if (read_index_line(grd_fd, gf) < 0) return -1;
        gf->num++;
        MESS_print(DEBUG_READ, steps == 1 ? "GRIB HDR1: %ld %s\n" : "GRIB HDR3: %ld %s\n", sc.idx_off,
                   sc.idx_desc);
    }
    return 0;
}

/* Scans the integers of an index description after its '/':
 * "/ GRIB <edition> S7 M89 G211 T24 L100 H500 V7" (letters in any order),
 * "/ model grid time ltype level var" or "/ source:model grid ...". */
bool parse_description(const char *desc, GRD_report *grd)
{
    const char *slash = std::strchr(desc, '/');
    if (!slash) return false;
    const char *p = std::strstr(desc, "/ GRIB");
    auto to_int = [](long long v) { return v < INT_MIN || v > INT_MAX ? MISSING : static_cast<int>(v); };
    if (p) {
        p += 6;
        char *end = nullptr;
        std::strtol(p, &end, 10);   /* the edition */
        p = end;
        for (;;) {
            while (*p == ' ' || *p == '\t') p++;
            const char letter = *p;
            if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) break;
            const long long v = std::strtoll(p + 1, &end, 10);
            if (end == p + 1) break;
            p = end;
            switch (letter) {
            case 'S': grd->source = to_int(v); break;
            case 'M': grd->model = to_int(v); break;
            case 'G': grd->type = to_int(v); break;
            case 'T': grd->time = to_int(v); break;
            case 'L': grd->ltype = to_int(v); break;
            case 'H': grd->level = to_int(v); break;
            case 'V': grd->var = to_int(v); break;
            default: break;
            }
        }
        return true;
    }
    long long v[7];
    int got = 0;
    p = slash + 1;
    char *end = nullptr;
    v[0] = std::strtoll(p, &end, 10);
    if (end == p) return true;
    p = end;
    int *dest[7] = {&grd->source, &grd->model, &grd->type, &grd->time, &grd->ltype, &grd->level,
                    &grd->var};
    int first = 1;   /* the first integer is the model unless a ':' follows */
    if (*p == ':') {
        first = 0;
        p++;
    }
    got = 1;
    const int want = first == 0 ? 7 : 6;
    while (got < want) {
        const long long x = std::strtoll(p, &end, 10);
        if (end == p) break;
        v[got++] = x;
        p = end;
    }
    for (int i = 0; i < got; i++) *dest[first + i] = to_int(v[i]);
    return true;
}

/* A header read served from the index description alone. */
int index_header(GRD_file *gf, GRD_report *grd, int rep_type)
{
    release_values(grd);
    GRD_init(grd);
    grd->version = 1;
    grd->source = gf->grid == 10 ? 98 : 7;
    grd->date = gf->date;
    if (parse_description(gf->grib.idx_desc, grd)) GRIB_units(grd);
    DOM_init(&grd->domain);
    GRIB_set_domain(grd->type, &grd->domain);
    MESS_print(DEBUG_READ, "GRIB HDR--%d %d %d %d %d %d\n", grd->model, grd->type, grd->time,
               grd->ltype, grd->level, grd->var);
    if (rep_type == 2) {
        static_assert(sizeof(grd->info) >= VAR_LABEL_LEN, "info holds a variable label");
        VAR_make_datatype(grd->time, grd->ltype, grd->level, grd->var, grd->units, grd->info);
        /* the model code of the label, as the block decoders give it;
         * index numbers too large for it give none */
        const long long model = grd->source * 1000LL + grd->model;
        DATE_make_label_for_time(grd->time, model < INT_MIN || model > INT_MAX ? MISSING : (int)model,
                                 &grd->date, grd->datim, sizeof(grd->datim));
    }
    return 0;
}

/* Decodes the product of the current index line: from its message start,
 * over the fields of the same message listed before it. */
int index_decode(int grd_fd, GRD_file *gf, FILE *f, GRD_report *grd, int rep_type, int *grdnum)
{
    GRIB_scan &sc = gf->grib;
    if (!seek_to(f, sc.idx_off)) return -1;
    sc.cont = sc.pcont = 0;
    if (sc.idx_field > 0) {
        if (GRIB_header(grd_fd) < 0) return -1;
        for (int k = 0; k < sc.idx_field; k++) {
            Scratch s;
            if (version != 2 || walk_field(grd_fd, gf, f, &s.rep, 1, true) != WALK_FIELD || !sc.cont) {
                MESS_print(M_warn, "GRD_read: No field %d in the message at %ld\n", sc.idx_field, sc.idx_off);
                seek_to(f, sc.idx_off);
                sc.cont = sc.pcont = 0;
                return -1;
            }
            if (!seek_to(f, GRD_get_new_pos(grd_fd))) return -1;
        }
        sc.msg_start = sc.idx_off;
        sc.field = sc.idx_field;
    }
    return decode_product(grd_fd, gf, f, grd, rep_type, grdnum);
}

}  // namespace

int GRIB_grd_getinfo(int grd_fd, GRD_info *info)
{
    give_back();
    GRD_file *gf = GRD_get_gfile(grd_fd);
    if (!gf || !gf->file || !info) return -1;
    /* a file opened anew names its damaged products again */
    std::erase_if(named, [&](const auto &k) { return k.first == gf->file; });
    std::erase_if(labelled, [&](const Labelled &l) { return l.file == gf->file; });
    /* nor is a message passed over in a file closed before it this one's */
    if (skipped_file == gf->file) skipped_file = nullptr;
    info->grid_type = 0;
    if (!seek_to(gf->file, 0)) {
        MESS_print(M_warn, "GRD_getinfo: GRIB input must be a file that can be positioned\n");
        return -1;
    }
    if (GRIB_header(grd_fd) < 0) return -1;
    GRIB_get_info(grd_fd, info);
    gf->date = info->date;
    restart(grd_fd, gf);
    return 0;
}

int GRIB_grd_read(int grd_fd, GRD_report *grd, int rep_type, int *grdnum)
{
    give_back();
    GRD_file *gf = GRD_get_gfile(grd_fd);
    if (!gf || !gf->file || !grd || !grdnum || *grdnum < 0) return -1;
    FILE *f = gf->file;
    if (std::ftell(f) < 0) {
        MESS_print(M_warn, "GRD_read: GRIB input must be a file that can be positioned\n");
        return -1;
    }
    const int n = *grdnum;
    /* a fault a decoder finds is this read's to name */
    struct Reading {
        explicit Reading(int fd) { read_fd = fd; }
        ~Reading() { read_fd = -1; }
    } in_read(grd_fd);

    if (gf->hfile) {
        if (index_position(grd_fd, gf, n) < 0) return -1;
        if (rep_type == 1 || rep_type == 2) return index_header(gf, grd, rep_type);
        return index_decode(grd_fd, gf, f, grd, rep_type, grdnum);
    }
    GRIB_scan &sc = gf->grib;
    const long at = std::ftell(f);
    if (n < gf->num) {
        restart(grd_fd, gf);
    } else if (at != GRD_get_pos(grd_fd)) {
        /* positioned from outside (GRD_setpos): a new product starts there */
        GRD_set_cur_pos(grd_fd, at);
        sc.cont = sc.pcont = 0;
        sc.cur_known = 0;
    } else if (sc.cur_known && hand != serial_of(gf) && !resume(grd_fd, gf, f)) {
        /* another file was read since, and what the decoders hold of this
         * one cannot be had again but from its first product */
        restart(grd_fd, gf);
    } else if (n == gf->num) {
        sc.cont = sc.pcont;
    }
    if (step_to(grd_fd, gf, f, n) < 0) {
        /* the slot stays at the product it stepped to last: a stream left
         * where the failed step stopped would make the next read take it
         * for one positioned from outside */
        seek_to(f, GRD_get_pos(grd_fd));
        return -1;
    }
    return decode_product(grd_fd, gf, f, grd, rep_type, grdnum);
}

int GRIB_grd_write(int grd_fd, GRD_report *grd)
{
    FILE *f = stream_of(grd_fd);
    if (!f || !grd || !grd->grid || grd->source <= 0) return -1;
    const size_t n = static_cast<size_t>(grd->source);
    return std::fwrite(grd->grid, 1, n, f) == n ? 0 : -1;
}
