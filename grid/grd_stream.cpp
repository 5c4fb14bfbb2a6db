/* grd_stream.cpp - GRIB files read without a system call per step: a stdio
 * stream over the file's descriptor whose reads come from a cache of large
 * blocks and whose seeks only move a number, with positioned reads and the
 * file's length served from the same cache.  Streams of any other kind are
 * served as they are (pread and fstat on their descriptor).
 * State: the cached streams open, each with its blocks. */
#include "zemgrd.h"

#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

namespace {

/* Octets one pread brings in: the scan of a file of small products costs
 * one system call per block instead of several per product, and a product
 * end looked at ahead of the stream is mostly in a block already held.
 * Larger blocks save few calls more and cost their first use a page fault
 * per page. */
constexpr long BLOCK = 64 * 1024;
/* Blocks held per stream: the one the stream reads, the one a positioned
 * read looks at ahead of it, and the ones a walk back and forth over a
 * product boundary needs again. */
constexpr int BLOCKS = 4;
/* Cached streams open at once; the slots need at most GRD_MAX_FILES, and
 * a stream asked for beyond this stays plain. */
constexpr int MAX_CACHED = 2 * GRD_MAX_FILES;

struct Block {
    long at = -1;     /* offset of its first octet, a multiple of BLOCK; -1 empty */
    long len = 0;     /* octets it holds; fewer than BLOCK only at the file's end */
    unsigned use = 0; /* when it was used last (the stream's clock) */
    std::unique_ptr<unsigned char[]> octets;
};

/* One cached stream.  The descriptor belongs to the plain stream it was
 * made from, which stays open until the cached one closes. */
struct Cache {
    FILE *stream = nullptr;   /* the stream handed out */
    FILE *owner = nullptr;    /* the plain stream the opener made */
    int fd = -1;
    long pos = 0;             /* where the next read of the stream begins */
    long known = 0;           /* the file's length as last seen */
    bool stale = false;       /* a read found the file longer than known */
    unsigned clock = 0;
    Block blocks[BLOCKS];
    /* The stdio buffer.  stdio refills all of it at every seek of such a
     * stream (it cannot tell where the seek lands) and hands reads of any
     * size through it: small, since a refill is a copy from a block. */
    char buffer[2048];
};

/* The cached streams open (GRD_stream_open adds, their close removes).
 * Plain pointers, which no destructor at exit takes away: stdio still
 * calls on a stream left open when it flushes its streams at exit. */
Cache *caches[MAX_CACHED] = {};
/* Block memory of streams closed, for the next ones: fresh memory costs a
 * page fault per page at its first read, as much as the read itself. */
unsigned char *spare[BLOCKS] = {};
int spare_n = 0;

Cache *cache_of(const FILE *f)
{
    if (!f) return nullptr;
    for (Cache *c : caches)
        if (c && c->stream == f) return c;
    return nullptr;
}

/* One pread (again only when a signal broke it off): a regular file gives
 * fewer octets than asked only at its end. */
long pread_once(int fd, unsigned char *out, size_t n, long at)
{
    ssize_t r;
    do r = pread(fd, out, n, static_cast<off_t>(at));
    while (r < 0 && errno == EINTR);
    return static_cast<long>(r);
}

/* The file is shorter or longer than known: blocks past its end hold
 * octets that are gone, and are cut to what is left. */
void set_known(Cache &c, long len)
{
    if (len < c.known)
        for (Block &b : c.blocks)
            if (b.at >= 0 && b.at + b.len > len) b.len = std::max(0L, len - b.at);
    c.known = len;
    c.stale = false;
}

/* Looks the file's length up: false when it cannot be (errno set). */
bool look(Cache &c)
{
    struct stat st;
    if (fstat(c.fd, &st) != 0) return false;
    set_known(c, static_cast<long>(st.st_size));
    return true;
}

/* The block that begins at `at`, holding the octet at `need` when the
 * file has it; null when no memory is left for it (the caller reads past
 * the cache) or, with *failed, when the file cannot be read. */
const Block *block_for(Cache &c, long at, long need, bool *failed)
{
    *failed = false;
    Block *b = nullptr;
    for (Block &k : c.blocks)
        if (k.at == at) b = &k;
    /* a block that ended with the file is read again when asked past
     * that end: the file may have grown since */
    if (b && need < b->at + b->len) {
        b->use = ++c.clock;
        return b;
    }
    if (!b) {
        b = &c.blocks[0];
        for (Block &k : c.blocks)
            if (k.use < b->use) b = &k;
    }
    if (!b->octets && spare_n > 0) b->octets.reset(spare[--spare_n]);
    if (!b->octets) {
        b->octets.reset(new (std::nothrow) unsigned char[BLOCK]);
        if (!b->octets) return nullptr;
    }
    b->at = -1;
    const long got = pread_once(c.fd, b->octets.get(), static_cast<size_t>(BLOCK), at);
    if (got < 0) {
        *failed = true;
        return nullptr;
    }
    b->at = at;
    b->len = got;
    b->use = ++c.clock;
    /* a short read shows where the file ends now, and a full one past
     * the length known that it grew (the next question looks how far);
     * none at all where the file was longer shows it cut short, but not
     * where: it is looked up at once, before a block past it is used */
    if (got > 0 && got < BLOCK) set_known(c, at + got);
    else if (got == BLOCK && at + got > c.known) c.stale = true;
    else if (got == 0 && at < c.known) look(c);
    return b;
}

/* Up to n octets from `at` into out through the blocks: the count, fewer
 * at the end of the file, or -1 when the file cannot be read. */
long read_at(Cache &c, unsigned char *out, size_t n, long at)
{
    size_t done = 0;
    while (done < n) {
        const long here = at + static_cast<long>(done);
        bool failed;
        const Block *b = block_for(c, here - here % BLOCK, here, &failed);
        if (!b) {
            if (failed) return done ? static_cast<long>(done) : -1;
            const long r = pread_once(c.fd, out + done, n - done, here);
            if (r < 0) return done ? static_cast<long>(done) : -1;
            return static_cast<long>(done) + r;
        }
        const long off = here - b->at;
        if (off >= b->len) break;
        const size_t k = std::min(n - done, static_cast<size_t>(b->len - off));
        std::memcpy(out + done, b->octets.get() + off, k);
        done += k;
        if (b->len < BLOCK) break;   /* the file ends in this block */
    }
    return static_cast<long>(done);
}

/* ---- the stream's own functions, called by stdio ---- */

ssize_t cached_read(void *cookie, char *buf, size_t size)
{
    Cache &c = *static_cast<Cache *>(cookie);
    const long got = read_at(c, reinterpret_cast<unsigned char *>(buf), size, c.pos);
    if (got > 0) c.pos += got;
    return got;
}

int cached_seek(void *cookie, off64_t *offset, int whence)
{
    Cache &c = *static_cast<Cache *>(cookie);
    long base = 0;
    if (whence == SEEK_CUR) {
        base = c.pos;
    } else if (whence == SEEK_END) {
        if (!look(c)) return -1;
        base = c.known;
    } else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    if ((*offset > 0 && base > LONG_MAX - *offset) || base + *offset < 0) {
        errno = *offset > 0 ? EOVERFLOW : EINVAL;
        return -1;
    }
    c.pos = base + static_cast<long>(*offset);
    *offset = c.pos;
    return 0;
}

int cached_close(void *cookie)
{
    std::unique_ptr<Cache> c(static_cast<Cache *>(cookie));
    for (Cache *&k : caches)
        if (k == c.get()) k = nullptr;
    for (Block &b : c->blocks)
        if (b.octets && spare_n < BLOCKS) spare[spare_n++] = b.octets.release();
    return std::fclose(c->owner);
}

} // namespace

FILE *GRD_stream_open(FILE *f)
{
    struct stat st;
    if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return f;
    Cache **free_slot = std::find(std::begin(caches), std::end(caches), nullptr);
    if (free_slot == std::end(caches)) return f;
    std::unique_ptr<Cache> c(new (std::nothrow) Cache);
    if (!c) return f;
    c->owner = f;
    c->fd = fileno(f);
    c->known = static_cast<long>(st.st_size);
    const cookie_io_functions_t io = {cached_read, nullptr, cached_seek, cached_close};
    FILE *s = fopencookie(c.get(), "r", io);
    if (!s) return f;
    c->stream = s;
    setvbuf(s, c->buffer, _IOFBF, sizeof(c->buffer));
    /* stdio locks such a stream at every call, a plain one only once the
     * process has threads; the grid readers keep one thread's state */
    __fsetlocking(s, FSETLOCKING_BYCALLER);
    *free_slot = c.release();
    return s;
}

long GRD_stream_pread(FILE *f, void *buf, size_t n, long at)
{
    if (Cache *c = cache_of(f)) return at < 0 ? -1 : read_at(*c, static_cast<unsigned char *>(buf), n, at);
    return static_cast<long>(pread(fileno(f), buf, n, static_cast<off_t>(at)));
}

long GRD_stream_length(FILE *f, long reach)
{
    if (Cache *c = cache_of(f)) {
        /* within the length known, the block of the last octet asked about
         * answers: one not held yet is read (the stream reads it soon) and
         * shows a cut before it as a look would; one held answers for the
         * file as it was read, as its octets do */
        if (!c->stale && reach > 0 && reach <= c->known) {
            bool failed;
            block_for(*c, (reach - 1) - (reach - 1) % BLOCK, reach - 1, &failed);
        }
        if ((c->stale || reach > c->known) && !look(*c)) return -1;
        return c->known;
    }
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long>(st.st_size);
}
