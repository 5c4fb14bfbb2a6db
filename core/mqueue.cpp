/* Loop-window link: 120-byte messages between a program and a running
 * loop window, over a System V message queue (default) or a TCP socket
 * to the local host.  Holds the one link of the process (transport, key
 * offset, alarm guard, sockets) and, for the server side, the
 * connection slots handed out to clients. */
#include "zem.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

/* Every message carries this many bytes of text: the number character,
 * at most TEXT_MAX characters and the terminator. */
constexpr int MSG_BYTES = 120;
constexpr int TEXT_MAX = MSG_BYTES - 2;

/* Message types on the queue: requests go to the window as type 1; the
 * reply to a connect request has type 2; other replies the client's
 * connection number. */
constexpr long REQUEST_TYPE = 1;
constexpr long CONNECT_TYPE = 2;

/* Number written for a connect request ('/'). */
constexpr int CONNECT_MARK = -1;

/* Server connection slots; clients get slot + 2, so numbers 3 to 21. */
constexpr int NUM_SLOTS = 25;
constexpr int FIRST_SLOT = 1;
constexpr int LAST_SLOT = 19;

/* Debug class of the link's traces, hidden by the default mask. */
constexpr M_type TRACE = 0x80000000;

/* One queue message. */
struct mqueuebuf {
    long mtype;
    char mtext[124];
};

int type = 0;                 /* transport: 0 message queue, 1 socket (MQ_settype, MQ_params) */
int offset = 0;               /* added to a window number for the queue key or port (MQ_offset) */
int timeout = 20;             /* seconds the alarm guard waits (MQ_timeout, MQ_params) */
void (*to_func)() = nullptr;  /* called instead of MQ_intrp when the guard expires */
int sock1 = -1;               /* client socket, or the server's listening socket */
int sock2 = -1;               /* server: the accepted client connection */
int conn[NUM_SLOTS] = {};     /* server: 1 for each connection slot in use */

/* Set by the SIGALRM handler, tested by the waiting loops.  The handler
 * does nothing else: printing and exiting are not safe inside it. */
volatile sig_atomic_t alarm_fired = 0;

void on_alarm(int) { alarm_fired = 1; }

/* Installs on_alarm without SA_RESTART, so a blocking send or read
 * returns EINTR when the alarm fires and its loop sees the flag. */
void install_handler()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_alarm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
}

/* After the alarm has fired: the registered handler, or the built-in
 * end of the program.  True when the wait is to be given up. */
bool timed_out()
{
    if (!alarm_fired) return false;
    alarm_fired = 0;
    MQ_disable_alarm();
    if (to_func) to_func();
    else MQ_intrp();
    return true;
}

/* Copies the text of a message (after its number character) into an
 * item buffer of MQ_TEXT_LEN bytes. */
void copy_text(char *item, const char *text)
{
    size_t n = strnlen(text, TEXT_MAX);
    memcpy(item, text, n);
    item[n] = '\0';
}

char num_char(int n) { return static_cast<char>('0' + n); }

int char_num(char c) { return static_cast<unsigned char>(c) - '0'; }

/* Fills the 120 bytes of a message: number character, then the printf
 * expansion cut to TEXT_MAX characters. */
void build_text(char *mtext, int n, const char *format, va_list ap)
{
    memset(mtext, 0, MSG_BYTES);
    mtext[0] = num_char(n);
    vsnprintf(mtext + 1, TEXT_MAX + 1, format, ap);
}

void build_textf(char *mtext, int n, const char *format, ...) __attribute__((format(printf, 3, 4)));
void build_textf(char *mtext, int n, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    build_text(mtext, n, format, ap);
    va_end(ap);
}

/* Reads exactly len bytes; fewer at end of stream or on an error.  A
 * read cut short by the alarm gives up when the guard says so. */
int read_full(int fd, char *buf, int len)
{
    int got = 0;
    while (got < len) {
        ssize_t r = read(fd, buf + got, static_cast<size_t>(len - got));
        if (r < 0 && errno == EINTR) {
            if (timed_out()) return got;
            continue;
        }
        if (r <= 0) return got;
        got += static_cast<int>(r);
    }
    return got;
}

/* Writes all of buf on a socket; -1 when the peer is gone.  A closed peer
 * gives an error here rather than SIGPIPE ending the program. */
int write_full(int fd, const char *buf, int len)
{
    int put = 0;
    while (put < len) {
        ssize_t r = send(fd, buf + put, static_cast<size_t>(len - put), MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return -1;
        put += static_cast<int>(r);
    }
    return put;
}

/* Sends a message on a socket: a length byte, then the number character
 * and the text without the terminator. */
int sock_send(int fd, const char *mtext)
{
    if (fd < 0) return -1;
    int len = static_cast<int>(strnlen(mtext, MSG_BYTES - 1));
    char buf[MSG_BYTES];
    buf[0] = static_cast<char>(len);
    memcpy(buf + 1, mtext, static_cast<size_t>(len));
    int sent = write_full(fd, buf, len + 1);
    MESS_print(TRACE, "Send: %d %d %d => %s\n", sent, len, mtext[0], mtext + 1);
    return sent;
}

/* Reads one socket message into mtext (MSG_BYTES, terminated): at most
 * MSG_BYTES - 1 bytes are kept and the rest of a longer message is read
 * and dropped.  Returns the bytes kept, 0 when the peer closed, -1 on an
 * error. */
int sock_recv(int fd, char *mtext)
{
    memset(mtext, 0, MSG_BYTES);
    unsigned char len = 0;
    int r = read_full(fd, reinterpret_cast<char *>(&len), 1);
    if (r <= 0) return r;
    int keep = len < MSG_BYTES - 1 ? len : MSG_BYTES - 1;
    if (read_full(fd, mtext, keep) < keep) return -1;
    char drop[256];
    int rest = len - keep;
    if (rest > 0 && read_full(fd, drop, rest) < rest) return -1;
    return keep;
}

/* Sends one queue message, blocking inside the alarm guard. */
int queue_send(int qid, long mtype, const char *mtext)
{
    mqueuebuf buf;
    memset(&buf, 0, sizeof buf);
    buf.mtype = mtype;
    memcpy(buf.mtext, mtext, MSG_BYTES);
    MQ_enable_alarm();
    int r;
    for (;;) {
        r = msgsnd(qid, &buf, MSG_BYTES, 0);
        if (r == 0 || errno != EINTR) break;
        if (timed_out()) {
            r = -1;
            break;
        }
    }
    MQ_disable_alarm();
    return r;
}

int close_socket(int &fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
    return 0;
}

/* The loopback or any-address IPv4 endpoint of window num. */
bool make_address(int num, bool any, sockaddr_in &addr)
{
    int port = offset + num;
    if (port <= 0 || port > 65535) return false;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = any ? htonl(INADDR_ANY) : inet_addr("127.0.0.1");
    return true;
}

} // namespace

/* ---- Settings ---- */

int MQ_timeout(int val)
{
    /* An alarm of 0 seconds would never fire and a wait could hang. */
    if (val > 0) timeout = val;
    return 0;
}

int MQ_timeout_func(void (*func)())
{
    to_func = func;
    return 0;
}

int MQ_offset(int ind)
{
    offset = ind;
    return 0;
}

int MQ_settype(int ind)
{
    type = ind == 1 ? 1 : 0;
    return 0;
}

int MQ_params()
{
    int argc = 0;
    char **argv = nullptr;
    RES_getvals("parameter", &argc, &argv);
    for (int i = 0; i < argc; i++) {
        const char *item = argv[i];
        if (!item) continue;
        if (strnicmp(item, "to", 2) == 0) {
            /* The number starts after "to" and one separator ("to=30"). */
            if (strlen(item) > 3) {
                int val = atoi(item + 3);
                if (val > 0) timeout = val;
            }
        } else if (stricmp(item, "qtype=sock") == 0) {
            type = 1;
        } else if (stricmp(item, "qtype=mqueue") == 0) {
            type = 0;
        }
    }
    if (argv) free_parsed_array(argc, argv);
    return 0;
}

int MQ_enable_alarm()
{
    alarm_fired = 0;
    install_handler();
    alarm(static_cast<unsigned>(timeout));
    return 0;
}

int MQ_disable_alarm()
{
    alarm(0);
    return 0;
}

void MQ_intrp()
{
    MESS_print(M_warn, "Queue not responding!!\n");
    ZEM_exit(7);
}

/* ---- Client side ---- */

int MQ_open(int num)
{
    if (type == 0) {
        install_handler();
        int id = msgget(static_cast<key_t>(offset + num), 0);
        /* Any failed lookup gives -1 (errno says why): 0 is a valid id. */
        return id < 0 ? -1 : id;
    }
    close_socket(sock1);
    sockaddr_in addr;
    if (!make_address(num, false, addr)) return -1;
    sock1 = socket(AF_INET, SOCK_STREAM, 0);
    if (sock1 < 0) return -1;
    MESS_print(TRACE, "Opened socket\n");
    if (connect(sock1, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0) {
        int err = errno;
        close_socket(sock1);
        errno = err;
        return -1;
    }
    MESS_print(TRACE, "Connected to socket\n");
    return 1;
}

int MQ_connect(int qid)
{
    char mtext[MSG_BYTES];
    if (type == 0) {
        if (qid < 0) return -1;
        MQ_clear(qid, CONNECT_TYPE);
    }
    build_textf(mtext, CONNECT_MARK, "%d", static_cast<int>(getuid()));
    int sent = type == 0 ? queue_send(qid, REQUEST_TYPE, mtext) : sock_send(sock1, mtext);
    if (sent < 0) return -1;

    MQ_enable_alarm();
    char item[MQ_TEXT_LEN];
    int status = MQ_get(qid, CONNECT_TYPE, item);
    int conn_id = -1;
    if (status == 2) {
        char *end = nullptr;
        long n = strtol(item, &end, 10);
        if (end != item && n >= FIRST_SLOT + 2 && n <= LAST_SLOT + 2) conn_id = static_cast<int>(n);
    }
    if (conn_id > 0 && type == 0) MQ_clear(qid, conn_id);
    MQ_disable_alarm();
    return conn_id;
}

int MQ_put(int qid, int conn_id, const char *format, ...)
{
    /* A negative number would go out as the connect marker (-1 is '/'):
     * after a failed connect nothing may address the window. */
    if (conn_id < 0 || !format) return -1;
    char mtext[MSG_BYTES];
    va_list ap;
    va_start(ap, format);
    build_text(mtext, conn_id, format, ap);
    va_end(ap);
    if (type != 0) return sock_send(sock1, mtext);
    if (qid < 0) return -1;
    MESS_print(TRACE, "PUT:%d:%s\n", conn_id, mtext + 1);
    return queue_send(qid, REQUEST_TYPE, mtext);
}

int MQ_get(int qid, int conn_id, char *item)
{
    char empty[MQ_TEXT_LEN];
    if (!item) item = empty;
    item[0] = '\0';
    /* Type 0 or below would take other clients' replies. */
    if (conn_id <= 0) return -1;

    if (type != 0) {
        char mtext[MSG_BYTES];
        int got = sock_recv(sock1, mtext);
        if (got <= 0) return -1;
        copy_text(item, mtext + 1);
        MESS_print(TRACE, "Received: %d %d %d => %s\n", got, got, mtext[0], item);
        return char_num(mtext[0]);
    }

    if (qid < 0) return -1;
    mqueuebuf buf;
    memset(&buf, 0, sizeof buf);
    MQ_enable_alarm();
    ssize_t r;
    for (int attempt = 1;; attempt++) {
        r = msgrcv(qid, &buf, MSG_BYTES, conn_id, IPC_NOWAIT);
        int err = r < 0 ? errno : 0;
        MESS_print(TRACE, "GET-MSG:%d %d %d %d\n", conn_id, static_cast<int>(r), err, attempt);
        /* Poll quickly at first, then every 0.1 s, then every second. */
        if (attempt > 200) ZEM_sleep(1.0f);
        else if (attempt > 2) ZEM_sleep(0.1f);
        if (r >= 0 || (err != ENOMSG && err != EINTR)) break;
        if (timed_out()) {
            item[0] = '\0';
            return -1;
        }
    }
    MQ_disable_alarm();
    buf.mtext[MSG_BYTES - 1] = '\0';
    MESS_print(TRACE, "GET:%s\n", buf.mtext);
    if (r < 0) return static_cast<int>(r);
    copy_text(item, buf.mtext + 1);
    return char_num(buf.mtext[0]);
}

int MQ_find(int ind)
{
    for (int num = ind; num < ind + 50; num++) {
        int r = MQ_open(num);
        if (type == 0) {
            if (r < 0 && errno == ENOENT) return num;
        } else {
            if (r < 0) return num;
            close_socket(sock1);
        }
    }
    return -1;
}

int MQ_clear(int qid, int index)
{
    if (type != 0) return 0;
    if (qid < 0) return -1;
    mqueuebuf buf;
    while (msgrcv(qid, &buf, MSG_BYTES, index, IPC_NOWAIT) >= 0) {
    }
    return -1;
}

/* ---- Server side ---- */

int MQ_create(int num)
{
    if (num == -1) return -2;
    memset(conn, 0, sizeof conn);
    if (type == 0) return msgget(static_cast<key_t>(offset + num), IPC_CREAT | IPC_EXCL | 0600);

    close_socket(sock1);
    close_socket(sock2);
    sockaddr_in addr;
    if (!make_address(num, true, addr)) return -1;
    sock1 = socket(AF_INET, SOCK_STREAM, 0);
    if (sock1 < 0) return -1;
    int on = 1;
    setsockopt(sock1, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int r = bind(sock1, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    MESS_print(TRACE, "Socket bind on port: %d - %d\n", offset + num, r);
    if (r == 0) {
        r = listen(sock1, 100);
        MESS_print(TRACE, "Socket listen...: %d\n", r);
    }
    if (r < 0) {
        close_socket(sock1);
        return -1;
    }
    /* Polling the server must not block while no client is waiting. */
    ioctl(sock1, FIONBIO, &on);
    return 1;
}

int MQ_sget(int qid, int *conn_id, char *item)
{
    char empty[MQ_TEXT_LEN];
    if (!item) item = empty;
    item[0] = '\0';
    char mtext[MSG_BYTES];

    if (type == 0) {
        if (qid < 0) return -1;
        mqueuebuf buf;
        memset(&buf, 0, sizeof buf);
        ssize_t r = msgrcv(qid, &buf, MSG_BYTES, REQUEST_TYPE, IPC_NOWAIT);
        if (r <= 0) return static_cast<int>(r);
        memcpy(mtext, buf.mtext, MSG_BYTES);
        mtext[MSG_BYTES - 1] = '\0';
    } else {
        if (sock2 < 0) {
            sockaddr_in from;
            socklen_t len = sizeof from;
            sock2 = accept(sock1, reinterpret_cast<sockaddr *>(&from), &len);
            if (sock2 < 0) {
                /* No client waiting is not a failure worth a report. */
                if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    MESS_print(TRACE, "Accept failed\n");
                    perror("accept");
                }
                return -1;
            }
            int off = 0;
            ioctl(sock2, FIONBIO, &off);
            MESS_print(TRACE, "Connection made from %X on port %d\n",
                       ntohl(from.sin_addr.s_addr), ntohs(from.sin_port));
        }
        pollfd pfd = {sock2, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0) return 0;
        int got = sock_recv(sock2, mtext);
        if (got <= 0) {
            MESS_print(TRACE, "Client disconnect\n");
            close_socket(sock2);
            return -1;
        }
    }

    if (mtext[0] != num_char(CONNECT_MARK)) {
        if (conn_id) *conn_id = char_num(mtext[0]);
        copy_text(item, mtext + 1);
        if (type == 0) MESS_print(TRACE, "SGET:%s\n", item);
        return 1;
    }

    /* A connect request: hand out the first free slot; with none free
     * the client is not answered. */
    for (int slot = FIRST_SLOT; slot <= LAST_SLOT; slot++) {
        if (conn[slot]) continue;
        char reply[MSG_BYTES];
        build_textf(reply, 2, "%d", slot + 2);
        if (type == 0) queue_send(qid, CONNECT_TYPE, reply);
        else sock_send(sock2, reply);
        conn[slot] = 1;
        if (conn_id) *conn_id = slot + 2;
        break;
    }
    return 2;
}

int MQ_sput(int qid, int conn_id, int flag, const char *format, ...)
{
    int slot = conn_id - 2;
    if (qid < 0 || conn_id < 0 || slot < FIRST_SLOT || slot > LAST_SLOT || !conn[slot] || !format) return -1;
    char mtext[MSG_BYTES];
    va_list ap;
    va_start(ap, format);
    build_text(mtext, flag, format, ap);
    va_end(ap);
    /* A negative status ends the client's connection. */
    if (flag < 0) conn[slot] = 0;
    if (type != 0) return sock_send(sock2, mtext);
    MESS_print(TRACE, "SPUT:%d:%s:", conn_id, mtext + 1);
    return queue_send(qid, conn_id, mtext);
}

int MQ_del(int qid)
{
    if (type == 0) {
        if (qid >= 0) msgctl(qid, IPC_RMID, nullptr);
        return 0;
    }
    close_socket(sock1);
    close_socket(sock2);
    return 0;
}
