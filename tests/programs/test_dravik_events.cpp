// dravik held on a private Xvfb and driven with xdotool (XTest moves the
// real pointer, so the kernel's pointer queries and motion events work):
// readouts, dragging the real sounding's 500 hPa temperature, a key that
// cancels a drag, zooms and unzoom, the switch to the hodograph and a
// storm-motion drag; a held window destroyed or closed.  Every wait is a
// bounded poll.
#include "graphics/xtest.h"   // first: gtest before the X headers
#include "dravik_run.h"

#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <cstdlib>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Waits, within a bound, for the child *pid to end, calling tick between
// looks; its exit status goes to *status and *pid becomes -1.
bool child_ended(pid_t *pid, int *status, int ms, const std::function<void()> &tick = {})
{
    for (int t = 0; t < ms; t += 50) {
        if (tick) tick();
        int st = 0;
        if (waitpid(*pid, &st, WNOHANG) == *pid) {
            *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            *pid = -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class Held {
public:
    explicit Held(const std::string &dir) : out_(dir + "/out")
    {
        std::vector<std::string> args = model_args({"-pl", "skewt", "-de", "d"});
        args.insert(args.begin(), DRAVIK);
        std::vector<std::string> env = dravik_env(true, xtest::server().name());
        // "s-Alt" saves the sounding here
        env.push_back("zemout_file=@" + dir + "/snd.raw");
        std::vector<char *> argv = exec_array(args), envp = exec_array(env);
        std::string err = dir + "/err";
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(open("/dev/null", O_RDONLY), 0);
            dup2(open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            exec_dravik(dir, argv, envp);
        }
    }
    ~Held()
    {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Waits, within a bound, until the output after `from` holds `what`
    // and the rest of the line it ends on; a `what` beginning with a
    // newline is a line that begins so (the output at `from` begins a line).
    bool wait_for(const std::string &what, size_t from = 0, double seconds = 60)
    {
        return zemtest::wait_until(
            [&] {
                std::string out = zemtest::cat("\n", output().substr(std::min(from, output().size())));
                size_t at = out.find(what);
                return at != std::string::npos && out.find('\n', at + what.size() - 1) != std::string::npos;
            },
            seconds, 50);
    }
    std::string output() const { return zemtest::read_file(out_); }
    bool ended(int ms = 60000) { return child_ended(&pid_, &status_, ms); }
    int status() const { return status_; }

private:
    std::string out_;
    pid_t pid_ = -1;
    int status_ = -1;
};

std::string win_id;

void xdo(const std::string &cmd)
{
    std::string full = "xdotool " + cmd + " >/dev/null 2>&1";
    EXPECT_EQ(system(full.c_str()), 0) << cmd;
}

void move_to(float px, float py)
{
    xdo("mousemove --window " + win_id + " " + std::to_string(static_cast<int>(std::lround(px))) + " " +
        std::to_string(static_cast<int>(std::lround(py))));
}

// A key with the pointer where it is; waits for the line of what it
// prints.
std::string key(Held &h, const std::string &keys, const std::string &until)
{
    size_t from = h.output().size();
    xdo("key " + keys);
    EXPECT_TRUE(h.wait_for(until, from)) << keys << "\n" << h.output().substr(from);
    return h.output().substr(from);
}

// The readout at a pixel: T and P of "v-Alt", or DIR and SPD of "d-Alt".
// The readout is the line that begins with its first label (the tables
// of an earlier key hold such labels inside their lines).
std::pair<float, float> readout(Held &h, float px, float py, bool hodo = false)
{
    move_to(px, py);
    const std::string head = hodo ? "\nDIR:" : "\nT:";
    std::string out = zemtest::cat("\n", key(h, hodo ? "alt+d" : "alt+v", head));
    float a = NAN, b = NAN;
    size_t at = out.find(head);
    if (at == std::string::npos) return {a, b};
    if (hodo) sscanf(out.c_str() + at + 1, "DIR:%f SPD:%f", &a, &b);
    else sscanf(out.c_str() + at + 1, "T:%f P:%f", &a, &b);
    return {a, b};
}

// Pixels of the diagram's world coordinates, from two readouts.
struct Map {
    float ax, bx, ay, by;
    float px(float x) const { return (x - ax) / bx; }
    float py(float y) const { return (y - ay) / by; }
};

const float SKEW = 100 / (1.1f * std::log(10.5f));
float skew_x(float t, float p) { return t + SKEW * (std::log(1050.0f) - std::log(p)); }

Map skewt_map(Held &h)
{
    auto [t1, p1] = readout(h, 150, 120);
    auto [t2, p2] = readout(h, 450, 380);
    float x1 = skew_x(t1, p1), x2 = skew_x(t2, p2), y1 = -std::log(p1), y2 = -std::log(p2);
    Map m;
    m.bx = (x2 - x1) / 300;
    m.ax = x1 - m.bx * 150;
    m.by = (y2 - y1) / 260;
    m.ay = y1 - m.by * 120;
    return m;
}

float value_after(const std::string &out, const std::string &label)
{
    size_t at = out.rfind(label);
    float v = NAN;
    if (at != std::string::npos) sscanf(out.c_str() + at + label.size(), "%f", &v);
    return v;
}

// The temperature column of the 500 hPa row of the last level table.
float t500(const std::string &out)
{
    size_t at = out.rfind("  500  ");
    float p = 0, h = 0, t = NAN;
    int lev = 0;
    if (at != std::string::npos) sscanf(out.c_str() + out.rfind('\n', at) + 1, "%d %f %f %f", &lev, &p, &h, &t);
    return t;
}

// Waits, within bounds, for the held run's window (its id in win_id) and
// until keys count there: a readout answers once the window holds.
void wait_for_hold(Held &h)
{
    ASSERT_TRUE(zemtest::wait_until(
        [&] {
            win_id = xtest::run("xdotool search --name '^dravik$' 2>/dev/null");
            win_id = win_id.substr(0, win_id.find('\n'));
            return !win_id.empty();
        },
        60, 50));
    ASSERT_TRUE(zemtest::wait_until(
        [&] {
            size_t from = h.output().size();
            move_to(300, 250);
            xdo("key alt+v");
            return h.wait_for("\nT:", from, 0.1);
        },
        60, 0));
}

void drag(float x0, float y0, float x1, float y1, bool key_between = false)
{
    move_to(x0, y0);
    xdo("keydown shift mousedown 3");
    if (key_between) xdo("key a");
    move_to((x0 + x1) / 2, (y0 + y1) / 2);
    move_to(x1, y1);
    xdo("mouseup 3 keyup shift");
}

}  // namespace

TEST(DravikEvents, DragsZoomsAndTheHodograph)
{
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool missing";
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    std::string dir = zemtest::enter_scratch_dir();
    Held h(dir);
    ASSERT_TRUE(h.wait_for("Total Totals Index:"));
    ASSERT_NO_FATAL_FAILURE(wait_for_hold(h));
    float tt0 = value_after(h.output(), "Total Totals Index:");
    float t0 = t500(h.output());
    EXPECT_NEAR(t0, -19.4, 0.1);

    // "s-Alt" saves the sounding; loaded by helper_upa it prints the same
    // levels as the held program's table
    key(h, "alt+s", "Written raw file to:");
    int st = 0;
    std::string loaded = zemtest::run("ASAN_OPTIONS=detect_leaks=0 " + zemtest::shell_word(ZEM_BINARY_DIR "/helper_upa") +
                                          " " + zemtest::shell_word(dir + "/snd.raw") + " 2>&1",
                                      &st);
    EXPECT_EQ(WEXITSTATUS(st), 0) << loaded;
    EXPECT_NEAR(t500(loaded), t0, 0.05) << loaded;
    const std::string shown = h.output();
    const size_t sfc = shown.find("SFC "), lsfc = loaded.find("SFC ");
    ASSERT_NE(lsfc, std::string::npos) << loaded;
    EXPECT_EQ(loaded.substr(lsfc, 28), shown.substr(sfc, 28));

    // The readout at the 0 C isotherm on 500 hPa.
    Map m = skewt_map(h);
    move_to(m.px(skew_x(0, 500)), m.py(-std::log(500.0f)));
    std::string out = key(h, "alt+v", "\nT:");
    EXPECT_NEAR(value_after(out, "O:"), 333.0, 0.3) << out;

    // A key between press and release stores nothing.
    float x500 = m.px(skew_x(-19.45f, 500)), y500 = m.py(-std::log(500.0f));
    float five = 5 / m.bx;   // 5 % of the 100 C wide box
    drag(x500, y500, x500 + five, y500, true);
    out = key(h, "alt+k", "Total Totals Index:");
    EXPECT_NEAR(t500(out), t0, 0.05) << out;

    // Shift-button 3 on the 500 hPa temperature dragged 5 C to the right.
    drag(x500, y500, x500 + five, y500);
    out = key(h, "alt+k", "Total Totals Index:");
    EXPECT_NEAR(t500(out), -14.45, 0.2) << out;
    EXPECT_NEAR(value_after(out, "Total Totals Index:"), tt0 - 10, 1) << out;

    // Two zooms and Alt-u give back the domain: the same readout.
    auto before = readout(h, 300, 250);
    for (int i = 0; i < 2; i++) {
        move_to(200, 150);
        xdo("keydown shift mousedown 1");
        move_to(300, 230);
        move_to(400, 300);
        xdo("mouseup 1 keyup shift");
    }
    auto zoomed = readout(h, 300, 250);
    EXPECT_GT(std::fabs(zoomed.second - before.second), 1);
    move_to(300, 250);
    xdo("key alt+u");
    auto after = readout(h, 300, 250);
    EXPECT_NEAR(after.first, before.first, 0.05);
    EXPECT_NEAR(after.second, before.second, 0.05);

    // To the hodograph; the storm motion dragged elsewhere.
    out = key(h, "alt+n alt+c", "Storm direction:");
    float sdir = value_after(out, "Storm direction:");
    auto [d1, s1] = readout(h, 200, 150, true);
    auto [d2, s2] = readout(h, 400, 350, true);
    // the plotted point of a wind (towards where it blows), in pixels
    auto hx = [&](float d, float s) { return -s * std::sin(d * static_cast<float>(M_PI) / 180); };
    auto hy = [&](float d, float s) { return -s * std::cos(d * static_cast<float>(M_PI) / 180); };
    float bx = (hx(d2, s2) - hx(d1, s1)) / 200, by = (hy(d2, s2) - hy(d1, s1)) / 200;
    float ax = hx(d1, s1) - bx * 200, ay = hy(d1, s1) - by * 150;
    float spd = value_after(out, " at ");
    float sx = (hx(sdir, spd) - ax) / bx, sy = (hy(sdir, spd) - ay) / by;
    drag(sx, sy, sx + 40, sy - 40);
    out = key(h, "alt+c", "Storm direction:");
    EXPECT_GT(std::fabs(value_after(out, "Storm direction:") - sdir), 5) << out;

    xdo("key Return");
    ASSERT_TRUE(h.ended());
    EXPECT_EQ(h.status(), 0);
}

// The held window destroyed by another client (xdotool windowclose) or
// closed through the window manager: the run ends at once with status 4
// and says why, and no X error is reported on the way out.
TEST(DravikEvents, AWindowClosedUnderTheHoldEndsTheRun)
{
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool missing";
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed by the window manager");
        std::string dir = zemtest::enter_scratch_dir();
        Held h(dir);
        ASSERT_TRUE(h.wait_for("Total Totals Index:"));
        ASSERT_NO_FATAL_FAILURE(wait_for_hold(h));
        if (destroy) {
            xdo("windowclose " + win_id);
        } else {
            Display *dpy = XOpenDisplay(xtest::server().name().c_str());
            ASSERT_NE(dpy, nullptr);
            xtest::delete_request(dpy, static_cast<Window>(std::stoul(win_id)));
            XCloseDisplay(dpy);
        }
        ASSERT_TRUE(h.ended());
        EXPECT_EQ(h.status(), 4);
        std::string err = zemtest::read_file(dir + "/err");
        EXPECT_EQ(count_of(err, "ghold: the window was closed\n"), 1u) << err;
        EXPECT_EQ(err.find("X11 error"), std::string::npos) << err;
        EXPECT_TRUE(xtest::run("xdotool search --name '^dravik$' 2>/dev/null").empty());
    }
}

// The run command's PNG dump: the batch run draws the skew-T into its
// window and writes it whole; at 0 C and 525 hPa (between two isobars)
// the picture has the isotherms' blue.
TEST(DravikEvents, PngDumpOfTheRunCommand)
{
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    if (system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick missing";
    std::string dir = zemtest::enter_scratch_dir();
    std::string cmd = "cd " + zemtest::shell_word(dir) + " && DISPLAY=" + xtest::server().name() +
                      " zemfile=" + zemtest::shell_word(zemtest::data_path("")) + " TZ=UTC ASAN_OPTIONS=detect_leaks=0 " +
                      zemtest::shell_word(DRAVIK) + " -ba -gp " + zemtest::shell_word(MODEL) +
                      " -id 40.0,-90.0 -ft h120 -pp png=skewt.png '#2011011012' >out 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << zemtest::read_file(dir + "/out");
    ASSERT_TRUE(std::filesystem::exists(dir + "/skewt.png"));
    EXPECT_EQ(xtest::run("identify -format '%wx%h' " + dir + "/skewt.png"), "640x512");
    // the plot box of a 640 x 512 window (0.8 high in its coordinates,
    // 0.0605 of it under the box, 0.04 over it), 639 pixels to the unit
    float frac_x = (26.80f + 50) / 100, frac_y = (std::log(1050.0f) - std::log(525.0f)) / std::log(10.5f);
    float ndc_x = 0.054210f + frac_x * 0.791581f, ndc_y = 0.048381f + frac_y * 0.719619f;
    int px = static_cast<int>(std::lround(ndc_x * 639)), py = static_cast<int>(std::lround(511 - ndc_y * 639));
    std::string pixels = xtest::run("convert " + dir + "/skewt.png -crop 3x3+" + std::to_string(px - 1) + "+" +
                                    std::to_string(py - 1) + " txt:- 2>/dev/null");
    EXPECT_NE(pixels.find("#0000FF"), std::string::npos) << px << "," << py << "\n" << pixels;
}

// dravik asked for its plot type on a terminal (a pseudo-terminal whose
// master side the test types into), its window held with paging on.
class TerminalHeld {
public:
    explicit TerminalHeld(const std::string &dir) : out_(dir + "/out")
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        std::string slave = ptsname(master_);
        std::vector<std::string> args = {DRAVIK, "-gp", MODEL, "-id", "40.0,-90.0", "-ft", "h120", "-de", "d",
                                         "#2011011012"};
        std::vector<std::string> env = dravik_env(true, xtest::server().name());
        std::vector<char *> argv = exec_array(args), envp = exec_array(env);
        fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            dup2(open(slave.c_str(), O_RDWR), 0);
            dup2(open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            dup2(1, 2);
            exec_dravik(dir, argv, envp);
        }
    }
    ~TerminalHeld()
    {
        if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return master_ >= 0 && pid_ > 0; }
    // Types a line on the terminal.
    void type(const std::string &line)
    {
        std::string l = line + "\n";
        EXPECT_EQ(write(master_, l.data(), l.size()), static_cast<ssize_t>(l.size()));
    }
    std::string output() const { return zemtest::read_file(out_); }
    size_t count(const std::string &what) const { return count_of(output(), what); }
    // Waits, within a bound, until a state holds; the terminal's echo is
    // drained meanwhile so that typing never blocks.
    bool wait_until(const std::function<bool()> &state, int ms = 60000)
    {
        for (int t = 0; t < ms; t += 50) {
            drain();
            if (state()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // ... until the output holds `what` n times.
    bool wait_count(const std::string &what, size_t n, int ms = 20000)
    {
        return wait_until([&] { return count(what) >= n; }, ms);
    }
    bool ended(int ms = 60000) { return child_ended(&pid_, &status_, ms, [this] { drain(); }); }
    int status() const { return status_; }

private:
    void drain()
    {
        char buf[512];
        int flags = fcntl(master_, F_GETFL);
        fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        while (read(master_, buf, sizeof buf) > 0) {}
        fcntl(master_, F_SETFL, flags);
    }
    std::string out_;
    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
};

// Keys in a held window and the prompts after it, with paging on: tables
// reprinted by Alt-k do not stop for the terminal, Alt-v reads nothing
// outside the frame, a zoom says nothing at the terminal, and a line typed
// on the terminal while the window held answers no later prompt.
TEST(DravikEvents, KeysAndPromptsOfAHeldWindow)
{
    if (system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool missing";
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    std::string dir = zemtest::enter_scratch_dir();
    TerminalHeld h(dir);
    ASSERT_TRUE(h.ok());
    // the tables of the forecast time pause; each pause is answered
    const std::string pause = "Press return to continue";
    const std::string question = "Enter the plot type: ";
    for (size_t answered = 0; h.count(question) == 0;) {
        ASSERT_TRUE(h.wait_until([&] { return h.count(pause) > answered || h.count(question) > 0; })) << h.output();
        if (h.count(pause) > answered) {
            h.type("");
            answered++;
        }
    }
    h.type("skewt");
    std::string id;
    for (int t = 0; t < 60000 && id.empty(); t += 50) {
        id = xtest::run("xdotool search --name '^dravik$' 2>/dev/null");
        if (!id.empty()) id = id.substr(0, id.find('\n'));
        else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(id.empty());
    auto at = [&](int px, int py) { xdo("mousemove --window " + id + " " + std::to_string(px) + " " + std::to_string(py)); };
    // keys count once the window holds: a readout answers then
    const std::string readout_mark = " Oe:";
    size_t readouts = 0;
    for (int t = 0; t < 600 && readouts == 0; t++) {
        at(300, 250);
        xdo("key alt+v");
        h.wait_count(readout_mark, 1, 100);
        readouts = h.count(readout_mark);
    }
    ASSERT_GT(readouts, 0u);

    struct Step {
        const char *what;
        std::vector<std::pair<int, int>> pointer;   // where each key is pressed
        std::vector<std::string> keys;
        const char *shown;                          // what the step prints, or null
        const char *absent;                         // what it must not print
    };
    const Step steps[] = {
        {"tables again", {{300, 250}}, {"alt+k"}, "Energy Index:", "Press return to continue"},
        {"readout outside the frame", {{4, 4}, {300, 250}}, {"alt+v", "alt+v"}, nullptr, nullptr},
        {"zoom", {{200, 150}}, {}, nullptr, "New domain"},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        size_t from = h.output().size();
        size_t before = h.count(readout_mark);
        if (std::string(st.what) == "zoom") {
            at(200, 150);
            xdo("keydown shift mousedown 1");
            at(300, 230);
            at(400, 300);
            xdo("mouseup 1 keyup shift");
        }
        for (size_t k = 0; k < st.keys.size(); k++) {
            at(st.pointer[k].first, st.pointer[k].second);
            xdo("key " + st.keys[k]);
        }
        // a readout after the step: once it shows, the step is done
        at(300, 250);
        xdo("key alt+v");
        const size_t inside = std::string(st.what) == "readout outside the frame" ? 2 : 1;
        ASSERT_TRUE(h.wait_count(readout_mark, before + inside));
        std::string out = h.output().substr(from);
        if (st.shown) {
            EXPECT_NE(out.find(st.shown), std::string::npos) << out;
        }
        if (st.absent) {
            EXPECT_EQ(out.find(st.absent), std::string::npos) << out;
        }
        EXPECT_EQ(count_of(out, readout_mark), inside) << out;   // none from outside the frame
        EXPECT_EQ(out.find("-9999"), std::string::npos) << out;
    }

    // A line typed on the terminal during the hold, then Return in the
    // window: the plot-type question comes again and waits for its answer.
    h.type("set");
    xdo("key Return");
    ASSERT_TRUE(h.wait_count(question, 2)) << h.output();
    h.type("exit");
    ASSERT_TRUE(h.ended());
    EXPECT_EQ(h.status(), 0);
    EXPECT_EQ(h.output().find("Set resources"), std::string::npos) << h.output();
}
