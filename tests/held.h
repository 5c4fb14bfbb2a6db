// A plot program holding its window in a child process for the window
// tests: started through the shell in a directory, its standard output
// and error in files there, polled for a text with a generous bound, and
// ended when the test ends.
#ifndef ZEM_HELD_H
#define ZEM_HELD_H

#include "testutil.h"

#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zemtest {

class Held {
public:
    Held(const std::string &dir, const std::string &cmd) : out_(dir + "/out")
    {
        std::string line = "cd " + shell_word(dir) + " && exec " + cmd;
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(open("/dev/null", O_RDONLY), 0);
            dup2(open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            dup2(open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
    }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    std::string output() const { return read_file(out_); }
    bool wait_for(const std::string &what, size_t from, int ms = 60000) const
    {
        for (int t = 0; t < ms; t += 50) {
            if (output().find(what, from) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

private:
    std::string out_;
    pid_t pid_ = -1;
};

// The id of the window named title, waited for up to a minute; "" when
// it does not appear.
inline std::string window_of(const std::string &title)
{
    std::string id;
    wait_until([&] { return !(id = run("xdotool search --name '^" + title + "$' 2>/dev/null")).empty(); }, 60, 50);
    return id.substr(0, id.find('\n'));
}

} // namespace zemtest

#endif
