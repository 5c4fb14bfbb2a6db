// What the tables cost dravik's start-up: its batch sounding at 40N 90W,
// +24 h, from eta.grb (python-grib-doc, GRIB edition 2: it reads the
// parameter table and the variable table) and from an edition 1 copy of
// eta.grb's sounding fields (it reads the variable table), each run
//   - by this dravik with the tables as they are,
//   - by this dravik with the previous release's two tables (the release
//     before the parameter table held the whole WMO table),
//   - by the previous release's own dravik with its own tables,
// counted in instructions (valgrind's callgrind: the same every run) and
// timed, median of ROUNDS runs taken in turn.  Target: this dravik with
// these tables at most the previous release's, on both files.
// Usage (bench/table_startup.sh makes the copies and builds the previous
// release):
//   bench_table_startup ROUNDS DRAVIK DATA PREVIOUS_TABLES GRIB1_FILE [PREVIOUS_DRAVIK PREVIOUS_DATA]
#include "bench_time.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char *const eta = "/usr/share/doc/python-grib-doc/examples/eta.grb";

// One way of running dravik: the program and the tables it reads.
struct Run {
    std::string what, dravik, data;
};

// dravik's batch sounding from file, as a shell command, run by tool
// (valgrind) when one is given.
std::string sounding(const Run &r, const std::string &file, const std::string &tool = "")
{
    return "env -i PATH=\"$PATH\" TZ=UTC zemfile=" + r.data + "/ " + tool + r.dravik +
           " -ba -me out2 -id 40.0,-90.0 -ft h24 -pl none @" + file;
}

// What a shell command prints on its standard output; empty when it fails.
std::string output_of(const std::string &command)
{
    FILE *p = popen(command.c_str(), "r");
    if (!p) return std::string();
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    return pclose(p) == 0 ? out : std::string();
}

// The instructions callgrind counts for dravik's sounding; -1 when it
// cannot.
double instructions(const Run &r, const std::string &file)
{
    const std::string out =
        output_of(sounding(r, file, "valgrind --tool=callgrind --callgrind-out-file=/dev/null ") + " 2>&1 >/dev/null");
    const size_t at = out.find("Collected : ");
    return at == std::string::npos ? -1 : std::atof(out.c_str() + at + 12);
}

// A figure and its ratio to the previous release's, or "-".
std::string with_ratio(double v, double base, const char *form)
{
    char text[64];
    if (v < 0) return "failed";
    if (base <= 0) {
        std::snprintf(text, sizeof text, form, v);
        return text;
    }
    const std::string f = std::string(form) + " (%.3f)";
    std::snprintf(text, sizeof text, f.c_str(), v, v / base);
    return text;
}

struct File {
    const char *name;
    std::string path;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6 && argc != 8) {
        std::fprintf(stderr, "usage: bench_table_startup ROUNDS DRAVIK DATA PREVIOUS_TABLES GRIB1_FILE "
                             "[PREVIOUS_DRAVIK PREVIOUS_DATA]\n");
        return 1;
    }
    const int rounds = std::max(3, std::atoi(argv[1]));
    std::vector<Run> runs = {{"this dravik, these tables", argv[2], argv[3]},
                             {"this dravik, previous tables", argv[2], argv[4]}};
    if (argc == 8) runs.push_back({"previous dravik and tables", argv[6], argv[7]});
    const bool have_previous = argc == 8;
    const File files[] = {{"eta.grb (edition 2)", eta}, {"edition 1 copy", argv[5]}};
    const bool counted = std::system("valgrind --version >/dev/null 2>&1") == 0;

    int status = 0;
    std::printf("dravik's batch sounding at 40N 90W, +24 h; instructions (callgrind) and wall time (median of %d, "
                "min-max); in parentheses the ratio to the previous release's dravik and tables\n\n",
                rounds);
    for (const File &f : files) {
        std::printf("%s: %s\n", f.name, f.path.c_str());
        // every run gives the same sounding tables
        const std::string tables = output_of(sounding(runs[0], f.path) + " 2>/dev/null");
        if (tables.find("Station: 40.0,-90.0") == std::string::npos) {
            std::printf("  no sounding from this dravik\n\n");
            status = 1;
            continue;
        }
        for (size_t i = 1; i < runs.size(); i++) {
            if (output_of(sounding(runs[i], f.path) + " 2>/dev/null") != tables)
                std::printf("  %s: other tables than this dravik's\n", runs[i].what.c_str());
        }
        std::vector<double> count(runs.size(), -1);
        std::vector<std::vector<double>> times(runs.size());
        for (size_t i = 0; i < runs.size() && counted; i++) count[i] = instructions(runs[i], f.path);
        // the runs in turn, so that a change in the machine's load falls on all
        for (int n = 0; n < rounds; n++) {
            for (size_t i = 0; i < runs.size(); i++) {
                const auto t0 = std::chrono::steady_clock::now();
                const int st = std::system((sounding(runs[i], f.path) + " >/dev/null 2>&1").c_str());
                times[i].push_back(st == 0 ? seconds_since(t0) : -1);
            }
        }
        std::vector<Spread> wall;
        for (const auto &t : times) wall.push_back(spread_of(t));
        const double base_count = have_previous ? count.back() : -1, base_wall = have_previous ? wall.back().median : -1;
        for (size_t i = 0; i < runs.size(); i++) {
            char range[48];
            std::snprintf(range, sizeof range, " [%.4f-%.4f]", wall[i].lo, wall[i].hi);
            std::printf("  %-30s %-26s %s%s\n", runs[i].what.c_str(),
                        counted ? with_ratio(count[i], base_count, "%.0f").c_str() : "no valgrind",
                        with_ratio(wall[i].median, base_wall, "%.4f s").c_str(), wall[i].median < 0 ? "" : range);
        }
        if (have_previous && counted && count[0] > 0 && base_count > 0) {
            const bool within = count[0] <= base_count;
            std::printf("  this start-up at most the previous release's (instructions): %s\n", within ? "yes" : "NO");
            if (!within) status = 1;
        }
        std::printf("\n");
    }
    if (!have_previous) std::printf("the previous release's dravik was not given: no ratio to it\n");
    return status;
}
