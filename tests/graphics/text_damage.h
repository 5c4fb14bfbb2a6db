// The kinds of damage a hand-edited or half-copied text file shows, run
// against one reader each: the file is written in a scratch folder, read
// in a child process (a damaged file ends the run 13 there, so each case
// has its own), and the case says which line the reader names and what it
// says, or that the file reads clean with status 0.
#ifndef ZEM_TEST_TEXT_DAMAGE_H
#define ZEM_TEST_TEXT_DAMAGE_H

#include "core/child_run.h"
#include "testutil.h"

#include "vezere.h"
#include "zem.h"

#include <functional>
#include <string>
#include <vector>

namespace damagetest {

const std::string nul(1, '\0');

// A file's lines with CR LF line ends.
inline std::string crlf(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

struct Case {
    const char *kind;
    std::string text;        // the whole file
    const char *named;       // "line N: what" after "func: path: "; null: reads clean
};

// Runs read on each case's file (named file in a scratch folder that is
// file_path; read gets its full path) and checks the status and the
// message.
inline void check_cases(const char *file, const char *func, const std::vector<Case> &cases,
                        const std::function<void(const std::string &path)> &read)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string dir = zemtest::enter_scratch_dir();
        const std::string path = zemtest::cat(dir, "/", file);
        zemtest::write_file(path, c.text);
        zemtest::ChildResult r = zemtest::run_in_child("", [&]() -> std::string {
            RES_put("file_path", dir.c_str());
            read(path);
            ZEM_exit(0);
        });
        // a control byte of the file is never copied into a message
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
        if (!c.named) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
        } else {
            const std::string named = zemtest::cat(func, ": ", path, ": ", c.named, "\n");
            EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
            EXPECT_EQ(r.status, ZEM_STATUS_DAMAGED);
        }
    }
}

// Reads a contour-level file as a fill plot does, its colour words taken
// from the shipped colour table whatever file_path the case set.
inline void read_fill_levels(const char *file)
{
    const std::string dir = RES_get("file_path");
    RES_put("file_path", zemtest::data_path("").c_str());
    CLR_read_table(nullptr);
    RES_put("file_path", dir.c_str());
    CONT_init();
    CONT_set_fill_colors(file, 1);
}

} // namespace damagetest

#endif
