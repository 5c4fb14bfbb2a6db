// Corpus replay driver: runs a libFuzzer entry point over every file of
// the directories (or files) named on the command line, so the saved
// corpus is exercised under the sanitizers without clang's libFuzzer.
//
// The inputs run in a child process, whose end this process judges: a
// replay passes only when the child reached the end of its inputs and
// then ended with status 0.  An input that ends the process early, even
// with status 0 (a target may send its output to /dev/null), fails the
// replay and is named.  The child's scratch files go to a folder of its
// own (TMPDIR, also its working folder): a replay that leaves anything
// there fails, and the folder is removed whatever happened.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "fuzz_temp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

namespace fs = std::filesystem;

// What the child tells the parent: "at <input>" before each input and
// "end <count>" after the last.  Only the child itself tells: a process
// an input forks and that carries on is no replay reaching its end.
int marks = -1;
pid_t replayer = 0;

void mark(const std::string &line)
{
    if (getpid() != replayer) return;
    const std::string text = line + "\n";
    if (write(marks, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(124);
}

int replay_file(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return -1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    mark("at " + path.string());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

// The child: every input in turn; the number replayed.
int replay_all(const std::vector<fs::path> &args)
{
    int count = 0;
    for (const fs::path &arg : args) {
        if (fs::is_directory(arg)) {
            std::vector<fs::path> files;
            for (const auto &entry : fs::directory_iterator(arg))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto &f : files)
                if (replay_file(f) == 0) count++;
        } else if (replay_file(arg) == 0) {
            count++;
        }
    }
    return count;
}

// The names left under dir, relative to it.
std::vector<std::string> left_in(const fs::path &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(fs::relative(it->path(), dir, ec).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

int main(int argc, char **argv)
{
    // the inputs by whole names: the child works elsewhere
    std::vector<fs::path> args;
    for (int i = 1; i < argc; i++) args.push_back(fs::absolute(argv[i]));

    std::string scratch = fuzz_temp_template("zem_replay");
    int pipe_fds[2];
    if (!mkdtemp(scratch.data()) || pipe2(pipe_fds, O_CLOEXEC) != 0) {
        std::perror("replay");
        return 1;
    }
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("replay");
        return 1;
    }
    if (pid == 0) {
        // a replay ended from outside takes its inputs' process with it
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(1);
        close(pipe_fds[0]);
        marks = pipe_fds[1];
        replayer = getpid();
        if (setenv("TMPDIR", scratch.c_str(), 1) != 0 || chdir(scratch.c_str()) != 0) _exit(1);
        const int count = replay_all(args);
        mark("end " + std::to_string(count));
        if (count == 0) std::fprintf(stderr, "replay: no input\n");
        return count > 0 ? 0 : 1;
    }
    close(pipe_fds[1]);
    std::string told;
    char buf[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) != 0;) {
        if (n > 0)
            told.append(buf, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const std::vector<std::string> left = left_in(scratch);
    std::error_code ec;
    fs::remove_all(scratch, ec);

    // the last line the child wrote
    const size_t cut = told.empty() ? std::string::npos : told.rfind('\n', told.size() - 2);
    const std::string last = told.substr(cut == std::string::npos ? 0 : cut + 1);
    const bool ended = last.rfind("end ", 0) == 0;
    const std::string input = last.rfind("at ", 0) == 0 ? last.substr(3, last.size() - 4) : std::string("an input");
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "replay: %s ended the run by signal %d (%s)\n", input.c_str(), WTERMSIG(status),
                     strsignal(WTERMSIG(status)));
        return 128 + WTERMSIG(status);
    }
    if (!ended) {
        std::fprintf(stderr, "replay: %s ended the run with status %d before the last input\n", input.c_str(),
                     WEXITSTATUS(status));
        return WEXITSTATUS(status) != 0 ? WEXITSTATUS(status) : 1;
    }
    if (WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "replay: the run ended with status %d\n", WEXITSTATUS(status));
        return WEXITSTATUS(status);
    }
    if (!left.empty()) {
        std::fprintf(stderr, "replay: the run left files behind in its scratch folder:\n");
        for (const std::string &name : left) std::fprintf(stderr, "  %s\n", name.c_str());
        return 1;
    }
    std::printf("replayed %s inputs\n", last.substr(4, last.size() - 5).c_str());
    return 0;
}
