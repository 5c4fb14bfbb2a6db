// A stand-in loop window for tests: a forked child that serves one window
// number with the link's own server calls (MQ_create, MQ_sget, MQ_sput)
// and answers each request by a script.  It logs what it received, one
// line per request ("connect N" or "N: text"), for the test to check.
//
// Use:  zemtest::LoopWindowServer server(window, script);  ...client calls...
//       server.log();  // the requests so far
// Set the transport (MQ_settype) and key offset (MQ_offset) first: the
// child inherits them.  The destructor stops the child and removes the
// queue.
#ifndef ZEM_TEST_LOOP_WINDOW_SERVER_H
#define ZEM_TEST_LOOP_WINDOW_SERVER_H

#include "zem.h"
#include "testutil.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zemtest {

// One reply: a status (0 for a data line, another value to end the
// answer) and its text.
struct LoopReply {
    int status;
    std::string text;
};

// Answers for one request text; no replies leave the client waiting.
using LoopScript = std::function<std::vector<LoopReply>(const std::string &request)>;

// A script that answers "query res NAME" with the value of NAME from
// values (a data line "value\n", then status 1), unknown names and every
// other request with status 1 alone, and "quit" with -1.
inline LoopScript loop_values(std::vector<std::pair<std::string, std::string>> values)
{
    return [values](const std::string &request) {
        std::vector<LoopReply> replies;
        if (request == "quit") return std::vector<LoopReply>{{-1, ""}};
        const std::string query = "query res ";
        if (request.rfind(query, 0) == 0)
            for (const auto &[name, value] : values)
                if (request.substr(query.size()) == name) replies.push_back({0, value + "\n"});
        replies.push_back({1, ""});
        return replies;
    };
}

// A key offset for the queue transport that no two live test processes
// share: the whole process id (at most 22 bits) times 64 windows.
inline int loop_queue_offset()
{
    return 0x40000000 + static_cast<int>(getpid()) * 64;
}

class LoopWindowServer {
public:
    LoopWindowServer(int window, LoopScript script) : log_path_(make_log_path())
    {
        int ready[2];
        if (pipe(ready) != 0) return;
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            serve(window, script, ready[1]);
            _exit(0);
        }
        close(ready[1]);
        char status = 0;
        if (read(ready[0], &status, 1) != 1) status = 0;
        close(ready[0]);
        ok_ = status == '1';
    }

    ~LoopWindowServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::remove(log_path_.c_str());
    }

    LoopWindowServer(const LoopWindowServer &) = delete;
    LoopWindowServer &operator=(const LoopWindowServer &) = delete;

    // True once the child has created its queue or listening socket.
    bool ok() const { return ok_; }

    // The requests logged so far.
    std::string log() const { return read_file(log_path_); }

private:
    static std::string make_log_path()
    {
        char templ[] = "/tmp/zemloop.XXXXXX";
        int fd = mkstemp(templ);
        if (fd >= 0) close(fd);
        return templ;
    }

    // Set by SIGTERM: the serving loop ends and removes its queue.
    static volatile sig_atomic_t &stopping()
    {
        static volatile sig_atomic_t flag = 0;
        return flag;
    }

    void append_log(const std::string &line) const
    {
        FILE *fp = std::fopen(log_path_.c_str(), "a");
        if (!fp) return;
        std::fprintf(fp, "%s\n", line.c_str());
        std::fclose(fp);
    }

    void serve(int window, const LoopScript &script, int ready_fd) const
    {
        signal(SIGTERM, [](int) { stopping() = 1; });
        int qid = MQ_create(window);
        char status = qid >= 0 ? '1' : '0';
        if (write(ready_fd, &status, 1) != 1 || qid < 0) _exit(1);
        close(ready_fd);
        while (!stopping()) {
            int conn_id = -1;
            char item[MQ_TEXT_LEN];
            int r = MQ_sget(qid, &conn_id, item);
            if (r == 2) {
                append_log("connect " + std::to_string(conn_id));
            } else if (r == 1) {
                append_log(std::to_string(conn_id) + ": " + item);
                for (const LoopReply &reply : script(item))
                    MQ_sput(qid, conn_id, reply.status, "%s", reply.text.c_str());
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        MQ_del(qid);
    }

    std::string log_path_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

} // namespace zemtest

#endif
