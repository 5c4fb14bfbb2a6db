/* grd_stream.cpp - GRIB files read without a system call per step: a stdio
 * stream over the file's descriptor whose reads come from a cache of large
 * blocks and whose seeks only move a number, with positioned reads and the
 * file's length served from the same cache.  Streams of any other kind are
 * served as they are (pread and fstat on their descriptor).
 * State: the cached streams open, each with its blocks. */
#include "zemgrd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

/* Octets one pread brings in: the scan of a file of small products costs
 * one system call per block instead of several per product, and a product
 * end looked at ahead of the stream is mostly in a block already held. */
constexpr long BLOCK = 256 * 1024;
/* Blocks held per stream: the one the stream reads, the one a positioned
 * read looks at ahead of it, and the ones a walk back and forth over a
 * product boundary needs again. */
constexpr int BLOCKS = 4;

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
};

/* The cached streams open (GRD_stream_open adds, their close removes). */
std::vector<std::unique_ptr<Cache>> caches;

Cache *cache_of(const FILE *f)
{
    if (!f) return nullptr;
    for (const auto &c : caches)
        if (c->stream == f) return c.get();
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

/* The block that begins at `at` holding the octet at `need` when the file
 * has it; null when it cannot be read (errno set) or no memory is left
 * for it (errno 0: the caller reads past the cache). */
const Block *block_for(Cache &c, long at, long need)
{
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
    if (!b->octets) {
        b->octets.reset(new (std::nothrow) unsigned char[BLOCK]);
        if (!b->octets) {
            errno = 0;
            return nullptr;
        }
    }
    b->at = -1;
    const long got = pread_once(c.fd, b->octets.get(), static_cast<size_t>(BLOCK), at);
    if (got < 0) return nullptr;
    b->at = at;
    b->len = got;
    b->use = ++c.clock;
    /* a short read shows where the file ends now; a full one past the
     * length known shows only that it grew: the next question looks */
    if (got < BLOCK) set_known(c, at + got);
    else if (at + got > c.known) c.stale = true;
    return b;
}

/* Up to n octets from `at` into out through the blocks: the count, fewer
 * at the end of the file, or -1 when the file cannot be read. */
long read_at(Cache &c, unsigned char *out, size_t n, long at)
{
    size_t done = 0;
    while (done < n) {
        const long here = at + static_cast<long>(done);
        const Block *b = block_for(c, here - here % BLOCK, here);
        if (!b) {
            if (errno != 0) return done ? static_cast<long>(done) : -1;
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
        struct stat st;
        if (fstat(c.fd, &st) != 0) return -1;
        set_known(c, static_cast<long>(st.st_size));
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
    Cache *c = static_cast<Cache *>(cookie);
    const int r = std::fclose(c->owner);
    std::erase_if(caches, [&](const auto &k) { return k.get() == c; });
    return r;
}

} // namespace

FILE *GRD_stream_open(FILE *f)
{
    struct stat st;
    if (!f || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return f;
    std::unique_ptr<Cache> c(new (std::nothrow) Cache);
    if (!c) return f;
    c->owner = f;
    c->fd = fileno(f);
    c->known = static_cast<long>(st.st_size);
    const cookie_io_functions_t io = {cached_read, nullptr, cached_seek, cached_close};
    try {
        caches.reserve(caches.size() + 1);
    } catch (const std::bad_alloc &) {
        return f;
    }
    FILE *s = fopencookie(c.get(), "r", io);
    if (!s) return f;
    c->stream = s;
    caches.push_back(std::move(c));
    return s;
}

long GRD_stream_pread(FILE *f, void *buf, size_t n, long at)
{
    if (Cache *c = cache_of(f)) return at < 0 ? -1 : read_at(*c, static_cast<unsigned char *>(buf), n, at);
    return static_cast<long>(pread(fileno(f), buf, n, static_cast<off_t>(at)));
}

long GRD_stream_length(FILE *f, long reach)
{
    Cache *c = cache_of(f);
    if (c && !c->stale && reach <= c->known) return c->known;
    struct stat st;
    const int fd = c ? c->fd : fileno(f);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (c) set_known(*c, static_cast<long>(st.st_size));
    return static_cast<long>(st.st_size);
}
