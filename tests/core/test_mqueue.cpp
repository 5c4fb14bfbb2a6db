// Loop-window link: message layout on the queue, the server side's
// connection slots, a whole conversation against a test server on both
// transports, the alarm guard and the link settings.
#include "zem.h"
#include "testutil.h"
#include "loop_window_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using zemtest::LoopReply;
using zemtest::LoopWindowServer;

constexpr int WINDOW = 7;

// One raw queue message as the link lays it out.
struct RawMessage {
    long mtype;
    char mtext[124];
};

// Takes a waiting message of the given type off the queue: its text, or
// "(none)".
std::string take(int qid, long type, long *got_type = nullptr)
{
    RawMessage m = {};
    ssize_t n = msgrcv(qid, &m, 120, type, IPC_NOWAIT);
    if (n < 0) return "(none)";
    if (got_type) *got_type = m.mtype;
    EXPECT_EQ(n, 120);
    m.mtext[120] = '\0';
    return m.mtext;
}

void send_raw(int qid, long type, const std::string &text)
{
    RawMessage m = {};
    m.mtype = type;
    snprintf(m.mtext, sizeof m.mtext, "%s", text.c_str());
    msgsnd(qid, &m, 120, 0);
}

// Answers the first request on the queue from a child, as a window
// would: reply gives the text of the type-2 reply to the request's text.
pid_t answer_connect(int qid, std::string (*reply)(const std::string &))
{
    pid_t pid = fork();
    if (pid != 0) return pid;
    RawMessage m = {};
    if (zemtest::wait_until([&] { return msgrcv(qid, &m, 120, 1, IPC_NOWAIT) == 120; })) {
        send_raw(qid, 2, reply(m.mtext));
        _exit(0);
    }
    _exit(1);
}

// A queue made by the test itself, acting as the window's side; removed
// at the end of the test.
struct TestQueue {
    int qid;
    explicit TestQueue(int window = WINDOW)
    {
        MQ_offset(zemtest::loop_queue_offset());
        qid = MQ_create(window);
    }
    ~TestQueue() { MQ_del(qid); }
};

// Sends n connect requests and lets the server side take them; returns
// the connection numbers handed out.
std::vector<int> connect_clients(int qid, int n)
{
    std::vector<int> ids;
    for (int i = 0; i < n; i++) {
        send_raw(qid, 1, "/1000");
        int conn_id = -1;
        char item[MQ_TEXT_LEN] = "x";
        EXPECT_EQ(MQ_sget(qid, &conn_id, item), 2);
        EXPECT_STREQ(item, "");
        ids.push_back(conn_id);
    }
    return ids;
}

} // namespace

/* ---- Message layout on the queue ---- */

TEST(LoopLink, RequestsCarryTheConnectionNumberCharacter)
{
    TestQueue q;
    ASSERT_GE(q.qid, 0);
    ASSERT_EQ(MQ_open(WINDOW), q.qid);

    struct Case {
        int conn_id;
        const char *text;
        const char *expect;
    };
    const Case cases[] = {
        {3,  "query res time", "3query res time"},
        {9,  "quit",           "9quit"},
        {12, "set res a b",    "<set res a b"},   // '0' + 12
        {21, "x",              "Ex"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MQ_put(q.qid, c.conn_id, "%s", c.text), 0);
        long type = 0;
        EXPECT_EQ(take(q.qid, 0, &type), c.expect);
        EXPECT_EQ(type, 1);  // requests go to the window as type 1
    }

    // Texts are cut to 118 characters after the number character.
    std::string long_text(200, 'a');
    EXPECT_EQ(MQ_put(q.qid, 3, "%s", long_text.c_str()), 0);
    EXPECT_EQ(take(q.qid, 1), zemtest::cat("3", std::string(118, 'a')));

    // A negative number would read as a connect request: nothing is sent.
    EXPECT_EQ(MQ_put(q.qid, -1, "quit"), -1);
    EXPECT_EQ(take(q.qid, 0), "(none)");
}

TEST(LoopLink, ServerHandsOutConnectionSlots)
{
    TestQueue q;
    ASSERT_GE(q.qid, 0);
    EXPECT_EQ(MQ_create(-1), -2);
    EXPECT_EQ(MQ_create(WINDOW), -1);  // created exclusively

    // Connect requests get numbers 3, 4, 5 in replies of type 2, status 2.
    std::vector<int> ids = connect_clients(q.qid, 3);
    EXPECT_EQ(ids, (std::vector<int>{3, 4, 5}));
    for (const char *reply : {"23", "24", "25"}) EXPECT_EQ(take(q.qid, 2), reply);

    // A reply to connection 5 is typed 5, its status character first.
    EXPECT_EQ(MQ_sput(q.qid, 5, 0, "x"), 0);
    long type = 0;
    EXPECT_EQ(take(q.qid, 0, &type), "0x");
    EXPECT_EQ(type, 5);

    // Replies to numbers without a slot in use are refused.
    for (int conn_id : {-1, 2, 6, 22}) EXPECT_EQ(MQ_sput(q.qid, conn_id, 0, "x"), -1) << conn_id;
    EXPECT_EQ(MQ_sput(-1, 3, 0, "x"), -1);

    // A negative status ends the connection (-3 is written '-').
    EXPECT_EQ(MQ_sput(q.qid, 4, -3, "bye"), 0);
    EXPECT_EQ(take(q.qid, 4), "-bye");
    EXPECT_EQ(MQ_sput(q.qid, 4, 0, "x"), -1);

    // An ordinary request gives its number and text.
    send_raw(q.qid, 1, "3query res time");
    int conn_id = 0;
    char item[MQ_TEXT_LEN];
    EXPECT_EQ(MQ_sget(q.qid, &conn_id, item), 1);
    EXPECT_EQ(conn_id, 3);
    EXPECT_STREQ(item, "query res time");
    EXPECT_LE(MQ_sget(q.qid, &conn_id, item), 0);  // nothing waiting
}

TEST(LoopLink, FullServerLeavesAConnectUnanswered)
{
    TestQueue q;
    ASSERT_GE(q.qid, 0);
    std::vector<int> ids = connect_clients(q.qid, 19);
    EXPECT_EQ(ids.front(), 3);
    EXPECT_EQ(ids.back(), 21);
    MQ_clear(q.qid, 2);

    send_raw(q.qid, 1, "/1000");
    int conn_id = -1;
    char item[MQ_TEXT_LEN];
    EXPECT_EQ(MQ_sget(q.qid, &conn_id, item), 2);
    EXPECT_EQ(conn_id, -1);
    EXPECT_EQ(take(q.qid, 0), "(none)");
}

/* ---- Client against the test server ---- */

TEST(LoopLink, ConversationWithAWindow)
{
    MQ_offset(zemtest::loop_queue_offset());
    LoopWindowServer server(WINDOW, zemtest::loop_values({{"time", "12"}}));
    ASSERT_TRUE(server.ok());

    int qid = MQ_open(WINDOW);
    ASSERT_GE(qid, 0);
    int conn_id = MQ_connect(qid);
    EXPECT_EQ(conn_id, 3);

    char item[MQ_TEXT_LEN];
    EXPECT_GE(MQ_put(qid, conn_id, "query res %s", "time"), 0);
    EXPECT_EQ(MQ_get(qid, conn_id, item), 0);
    EXPECT_STREQ(item, "12\n");
    EXPECT_EQ(MQ_get(qid, conn_id, item), 1);
    EXPECT_STREQ(item, "");

    EXPECT_GE(MQ_put(qid, conn_id, "set res %s %s", "time", "18"), 0);
    EXPECT_EQ(MQ_get(qid, conn_id, item), 1);
    EXPECT_GE(MQ_put(qid, conn_id, "quit"), 0);
    EXPECT_EQ(MQ_get(qid, conn_id, item), -1);

    EXPECT_EQ(server.log(), "connect 3\n3: query res time\n3: set res time 18\n3: quit\n");
}

TEST(LoopLink, ConnectRequestCarriesTheUserId)
{
    TestQueue q;
    ASSERT_GE(q.qid, 0);
    pid_t pid = answer_connect(q.qid, [](const std::string &request) -> std::string {
        return request == zemtest::cat("/", std::to_string(getuid())) ? "27" : "1wrong";
    });
    EXPECT_EQ(MQ_connect(q.qid), 7);
    waitpid(pid, nullptr, 0);
}

TEST(LoopLink, RefusedConnectLeavesTheWindowAlone)
{
    TestQueue q;
    ASSERT_GE(q.qid, 0);
    // A status other than 2.
    pid_t pid = answer_connect(q.qid, [](const std::string &) -> std::string { return "1busy"; });
    int conn_id = MQ_connect(q.qid);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(conn_id, -1);

    // What a caller would send next must not reach the window.
    EXPECT_EQ(MQ_put(q.qid, conn_id, "quit"), -1);
    char item[MQ_TEXT_LEN] = "x";
    EXPECT_EQ(MQ_get(q.qid, conn_id, item), -1);
    EXPECT_STREQ(item, "");
    EXPECT_EQ(take(q.qid, 0), "(none)");
}

TEST(LoopLink, MissingWindowAndFreeWindowNumbers)
{
    MQ_offset(zemtest::loop_queue_offset());
    errno = 0;
    EXPECT_EQ(MQ_open(10), -1);
    EXPECT_EQ(errno, ENOENT);

    int q10 = MQ_create(10), q11 = MQ_create(11);
    ASSERT_GE(q10, 0);
    ASSERT_GE(q11, 0);
    EXPECT_EQ(MQ_find(10), 12);
    EXPECT_EQ(MQ_find(11), 12);
    EXPECT_EQ(MQ_find(12), 12);
    EXPECT_EQ(MQ_find(9), 9);
    MQ_del(q10);
    MQ_del(q11);
    EXPECT_EQ(MQ_find(10), 10);
}

/* ---- The alarm guard ---- */

TEST(LoopLinkDeath, SilentWindowEndsTheProgramAfterTheTimeout)
{
    TestQueue q;  // nobody serves it
    ASSERT_GE(q.qid, 0);
    // Through MQ_timeout, and through the "to" item of the parameter
    // resource (without either, the wait would be 20 seconds).
    for (int way = 0; way < 2; way++) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EXIT(
            {
                if (way == 0) {
                    MQ_timeout(1);
                } else {
                    RES_put("parameter", "to=1");
                    MQ_params();
                }
                MQ_open(WINDOW);
                MQ_connect(q.qid);
            },
            testing::ExitedWithCode(7), "Queue not responding!!\n");
        auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(secs, 10.0) << way;
    }
}

namespace {
int timeouts_seen = 0;
void count_timeout() { timeouts_seen++; }
} // namespace

TEST(LoopLink, RegisteredHandlerEndsTheWaitInstead)
{
    TestQueue q;
    ASSERT_GE(q.qid, 0);
    MQ_timeout(1);
    MQ_timeout_func(count_timeout);
    char item[MQ_TEXT_LEN] = "x";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MQ_get(q.qid, 3, item), -1);
    auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(timeouts_seen, 1);
    EXPECT_STREQ(item, "");
    EXPECT_GE(secs, 0.9);
    EXPECT_LT(secs, 5.0);
    EXPECT_EQ(MQ_connect(q.qid), -1);
    EXPECT_EQ(timeouts_seen, 2);
}

/* ---- Settings ---- */

TEST(LoopLink, ParameterItemsSelectTheTransport)
{
    struct Case {
        const char *parameter;
        int clear_result;  // MQ_clear: -1 on the queue, 0 on the socket
    };
    const Case cases[] = {
        {"qtype=sock",               0},
        {"QTYPE=Sock",               0},
        {"qtype=sock,qtype=mqueue",  -1},
        {"to=5,qtype=sock",          0},
        {"qtype=pipe",               -1},  // unknown: unchanged
        {"to",                       -1},
    };
    for (const Case &c : cases) {
        MQ_settype(0);
        RES_put("parameter", c.parameter);
        EXPECT_EQ(MQ_params(), 0);
        EXPECT_EQ(MQ_clear(0, 1), c.clear_result) << c.parameter;
    }
    MQ_settype(0);
}

/* ---- Socket transport ---- */

namespace {

// A free local TCP port: the window number plus the offset lands on it.
int free_port()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

} // namespace

TEST(LoopLink, ConversationOverTheSocket)
{
    MQ_settype(1);
    MQ_offset(free_port() - WINDOW);
    LoopWindowServer server(WINDOW, zemtest::loop_values({{"time", "06"}}));
    ASSERT_TRUE(server.ok());

    ASSERT_EQ(MQ_open(WINDOW), 1);
    int conn_id = MQ_connect(0);
    EXPECT_EQ(conn_id, 3);
    char item[MQ_TEXT_LEN];
    EXPECT_GT(MQ_put(0, conn_id, "query res time"), 0);
    EXPECT_EQ(MQ_get(0, conn_id, item), 0);
    EXPECT_STREQ(item, "06\n");
    EXPECT_EQ(MQ_get(0, conn_id, item), 1);
    EXPECT_GT(MQ_put(0, conn_id, "quit"), 0);
    EXPECT_EQ(MQ_get(0, conn_id, item), -1);
    EXPECT_EQ(server.log(), "connect 3\n3: query res time\n3: quit\n");
}

TEST(LoopLink, SocketMessagesAreBounded)
{
    MQ_settype(1);
    int port = free_port();
    MQ_offset(port - WINDOW);
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 1), 0);

    ASSERT_EQ(MQ_open(WINDOW), 1);
    int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    // Incoming: a 200-byte message keeps 119 bytes; the rest is dropped
    // and the next message is read whole.
    std::string big(1, static_cast<char>(200));
    big += zemtest::cat("0", std::string(199, 'a'));
    std::string next = std::string(1, '\3') + "1ok";
    ASSERT_EQ(write(peer, (big + next).data(), big.size() + next.size()), static_cast<ssize_t>(big.size() + next.size()));
    char item[MQ_TEXT_LEN];
    EXPECT_EQ(MQ_get(0, 3, item), 0);
    EXPECT_EQ(std::string(item), std::string(118, 'a'));
    EXPECT_EQ(MQ_get(0, 3, item), 1);
    EXPECT_STREQ(item, "ok");

    // Outgoing: the length byte counts the number character and at most
    // 118 characters.
    std::string long_text(300, 'b');
    EXPECT_GT(MQ_put(0, 3, "%s", long_text.c_str()), 0);
    unsigned char buf[256] = {};
    ssize_t got = 0;
    while (got < 120) {
        ssize_t r = read(peer, buf + got, sizeof buf - static_cast<size_t>(got));
        if (r <= 0) break;
        got += r;
    }
    EXPECT_EQ(got, 120);
    EXPECT_EQ(buf[0], 119);
    EXPECT_EQ(buf[1], '3');

    // A closed connection gives -1, also for sending.
    close(peer);
    EXPECT_EQ(MQ_get(0, 3, item), -1);
    // the first send after the close may still be taken by the socket
    EXPECT_TRUE(zemtest::wait_until([] { return MQ_put(0, 3, "quit") == -1; }));
    close(listener);
    MQ_del(0);
}
