// A test-only stand-in for the loop-window program: a forked child that
// opens the kernel's own window on the test's X server, writes its ids in
// the '+' form ("+window:pixmap:WxH:colormap") to an id file, and holds
// the window; the kernel's event handling answers the loop-window client
// messages (a new frame, the end of the hold).  Fork it before the test
// process itself connects to the server.
#ifndef ZEM_LOOP_WINDOW_STANDIN_H
#define ZEM_LOOP_WINDOW_STANDIN_H

#include "testutil.h"
#include "vezere.h"
#include "zem.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace zemtest {

class LoopWindowStandin {
public:
    // Starts the owner; it writes its ids to id_file once its window is up.
    explicit LoopWindowStandin(const std::string &id_file, const char *title = "Loop_Window")
    {
        pid_ = fork();
        if (pid_ != 0) return;
        RES_put("file_path", data_path("").c_str());
        gset_win_title(title);
        gopen_gks(nullptr, 0);
        if (gopen_ws(1, nullptr, WIN) != 0) _exit(3);
        Gcolr_rep white = {1, 1, 1};
        gset_colr_rep(1, 1, &white);
        int w, h;
        gget_root_size(&w, &h);
        std::string tmp = id_file + ".tmp";
        FILE *f = fopen(tmp.c_str(), "w");
        if (!f) _exit(4);
        fprintf(f, "+%lu:%lu:%dx%d:%lu loop window stand-in\n", gget_root_window(), gget_base_window(), w, h,
                gget_colormap());
        fclose(f);
        rename(tmp.c_str(), id_file.c_str());   // the reader never sees half a line
        ghold(1);
        gclose_ws(1);
        _exit(0);
    }
    ~LoopWindowStandin()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Waits (bounded) for the id file; false when the owner did not start.
    static bool wait_for(const std::string &file)
    {
        return wait_until([&] { return access(file.c_str(), R_OK) == 0; });
    }
    // True when the owner ended by itself with status 0 (within the bound).
    bool ended()
    {
        if (pid_ > 0 && !ended_) {
            wait_until([&] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
                ended_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
                pid_ = -1;
                return true;
            });
        }
        return ended_;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

} // namespace zemtest

#endif
