// File names, file tests, opening, directory making, the overwrite
// question and data-file type detection.
#include <gtest/gtest.h>
#include "testutil.h"
#include "zem.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exercises the FILE_ functions against the real file system, mostly by walking tables of names
// and expected results. Tests that create relative names first enter a scratch directory, so those
// names resolve there and not where the program was started. Tests of typed answers or standard
// input replace the process's stdin through feed_stdin, and that replacement stays in place after
// the test ends. The home directory tests work in the user's real home, so they use names holding
// the process id and remove what they made.
std::string home_dir()
{
    struct passwd *pw = getpwuid(getuid());
    return pw ? pw->pw_dir : "";
}

// Makes standard input read the given text.
void feed_stdin(const std::string &text)
{
    char path[] = "/tmp/zemstdin.XXXXXX";
    int fd = mkstemp(path);
    // A failed fatal assertion returns from this helper only, not from the test that called it, so
    // the caller goes on with whatever stdin was before.
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    // freopen reuses the stdin object itself, so code that reads stdin directly sees the new text
    // without being told of the change.
    ASSERT_NE(freopen(path, "r", stdin), nullptr);
    // The name can go at once: the open stream keeps the data readable until it is closed, and no
    // temporary file is left behind.
    unlink(path);
}

std::string fullpath_join(const char *path, const char *file)
{
    char out[FILE_NAME_LEN];
    // The return value is dropped here; the tests that use this helper judge the join by the
    // buffer alone. The null return for an overlong name is checked by a direct call instead.
    FILE_add_path(path, file, out);
    return out;
}

} // namespace

TEST(FilePaths, StandardStreamNames)
{
    // Case does not matter in these names, but the whole name must match: "stdn" is a stream while
    // "stdx" and "std/" are ordinary names.
    struct { const char *name; int stdio; } rows[] = {
        {"", 1}, {"-", 1}, {"std", 1}, {"STD", 1}, {"Stdn", 1}, {"stdn", 1},
        {"stdx", 0}, {"--", 0}, {"x", 0}, {"std/", 0},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(FILE_is_stdio(r.name), r.stdio) << r.name;
        if (r.stdio) {
            // Stream names count as existing although no file of that name is there.
            EXPECT_EQ(FILE_exist(r.name), 1) << r.name;
        }
    }
}

TEST(FilePaths, FullPathIsDecidedByTheFirstCharacter)
{
    // A leading '.', '/' or '~' is enough, so ".zemdef" counts as full. The empty name and "-" do
    // not, yet FILE_add_path leaves them unjoined as well, as the next test shows.
    struct { const char *name; int full; } rows[] = {
        {"/x", 1}, {"./x", 1}, {"../x", 1}, {".zemdef", 1}, {"~/x", 1}, {"~", 1},
        {"data/x", 0}, {"x", 0}, {"", 0}, {"-", 0},
    };
    for (const auto &r : rows) EXPECT_EQ(FILE_fullpath(r.name), r.full) << r.name;
}

TEST(FilePaths, JoiningDirectoryAndName)
{
    // The directory is put in front only of plain relative names, with one slash between. "data/x"
    // under "/data" becomes "/data/data/x": a repeated folder name is not merged.
    struct { const char *path; const char *file; const char *out; } rows[] = {
        {"/data", "x.grd", "/data/x.grd"},
        {"/data/", "x.grd", "/data/x.grd"},
        {nullptr, "x.grd", "x.grd"},
        {"", "x.grd", "x.grd"},
        {"/data", "data/x", "/data/data/x"},
        {"/data", "~/x", "~/x"},
        {"/data", "./x", "./x"},
        {"/data", "/x", "/x"},
        {"/data", ".zemdef", ".zemdef"},
        {"/data", "-", "-"},
        {"/data", "std", "std"},
        {"/data", "", ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(fullpath_join(r.path, r.file), r.out) << (r.path ? r.path : "(null)") << " + " << r.file;
}

// A name longer than the buffer is never cut into another file's name:
// it is reported once with its length, and the buffer gets a name that
// nothing opens, tests as existing, or writes, even when a file lies at
// the cut.  A name of 159 characters still fits.
TEST(FilePaths, NamesLongerThanTheBufferAreRefused)
{
    const std::string dir = zemtest::enter_scratch_dir() + "/" + std::string(120, 'd');
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    // Makes the directory, one slash and the name fill the buffer exactly, less its terminating
    // null. With room for 159 characters and a directory of 140, the name gets 18. The scratch
    // path has to be short enough to leave room for a name, since the subtraction is unsigned.
    const std::string fits(FILE_NAME_LEN - 1 - dir.size() - 1, 'n');
    EXPECT_EQ(fullpath_join(dir.c_str(), fits.c_str()), dir + "/" + fits);

    const std::string name = fits + "_longer";
    const std::string whole = dir + "/" + name;
    // This file's path is the first 159 characters of the long one, so a function that merely cut
    // the name would find it and fail the checks below.
    zemtest::write_file(whole.substr(0, FILE_NAME_LEN - 1), "another file\n");
    CaptureStderr();
    char out[FILE_NAME_LEN];
    EXPECT_EQ(FILE_add_path(dir.c_str(), name.c_str(), out), nullptr);
    // Copied because the next call writes to the same buffer; both refusals must leave the same
    // replacement name.
    const std::string joined = out;
    EXPECT_EQ(FILE_add_user_path(whole.c_str(), out), -1);
    EXPECT_EQ(std::string(out), joined);
    // Comparing the entire captured text proves that the second refusal of the same path added no
    // message. The seven characters of "_longer" bring the reported length to 166 against a limit
    // of 159.
    EXPECT_EQ(GetCapturedStderr(), "File name too long (" + std::to_string(whole.size()) + " characters, at most " +
                                       std::to_string(FILE_NAME_LEN - 1) + "): " + whole + "\n");
    EXPECT_EQ(FILE_exist(joined.c_str()), 0);
    EXPECT_EQ(FILE_type(joined.c_str()), -1);
    EXPECT_EQ(FILE_open(joined.c_str(), "r"), nullptr);
    EXPECT_EQ(FILE_open(joined.c_str(), "w"), nullptr);
    EXPECT_EQ(FILE_out_open(joined.c_str(), "w"), nullptr);
    EXPECT_FALSE(FILE_is_stdio(joined.c_str()));
    // A leading '|' would make FILE_open start a command instead of opening a file.
    EXPECT_NE(joined[0], '|');
}

TEST(FilePaths, PathDelimiterIsAddedOnce)
{
    // The empty path must stay empty, because a lone "/" would turn "no directory" into the root
    // directory.
    struct { const char *in; const char *out; } rows[] = {
        {"/data", "/data/"}, {"/data/", "/data/"}, {"", ""}, {"a", "a/"},
    };
    for (const auto &r : rows) {
        char buf[32];
        std::strcpy(buf, r.in);
        EXPECT_EQ(FILE_add_path_delim(buf), 0);
        EXPECT_STREQ(buf, r.out) << r.in;
    }
}

TEST(FilePaths, HomeDirectoryExpansion)
{
    std::string home = home_dir();
    ASSERT_FALSE(home.empty());
    // The lookup is known to succeed here: home_dir gives an empty string when there is no entry,
    // and that was ruled out above.
    struct passwd *pw = getpwuid(getuid());
    std::string me = pw->pw_name;
    // Both "~" and "~name" are replaced by the home directory, and the rest of the path is kept.
    // An unknown user is not an error: the text is copied unchanged and the result is still 0,
    // also for a user name of 40 letters.
    struct { std::string in; std::string out; } rows[] = {
        {"~", home},
        {"~/", home + "/"},
        {"~/a/b", home + "/a/b"},
        {"~" + me + "/a/b", home + "/a/b"},
        {"~" + me, home},
        {"~no_such_user_zem/x", "~no_such_user_zem/x"},
        {zemtest::cat("~", std::string(40, 'u'), "/x"), zemtest::cat("~", std::string(40, 'u'), "/x")},
        {"plain/name", "plain/name"},
        {"/abs", "/abs"},
    };
    for (const auto &r : rows) {
        char out[FILE_NAME_LEN];
        EXPECT_EQ(FILE_add_user_path(r.in.c_str(), out), 0);
        EXPECT_EQ(std::string(out), r.out) << r.in;
    }
}

TEST(FileTests, KindsSizeTimeAndDeletion)
{
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    zemtest::write_file("f.txt", "12345");
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(mkfifo("pipe", 0644), 0);

    // A size of -2 marks a row whose size is not checked, since the size of a directory depends on
    // the file system. "-" exists but is none of the four kinds and has no size, so it gives -1
    // like a missing file.
    struct { const char *name; int exist, dir, file, fifo, dev; long size; } rows[] = {
        {"f.txt",     1, 0, 1, 0, 0, 5},
        {"sub",       1, 1, 0, 0, 0, -2},
        {"pipe",      1, 0, 0, 1, 0, 0},
        {"/dev/null", 1, 0, 0, 0, 1, 0},
        {"missing",   0, 0, 0, 0, 0, -1},
        {"-",         1, 0, 0, 0, 0, -1},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(FILE_exist(r.name), r.exist) << r.name;
        EXPECT_EQ(FILE_is_dir(r.name), r.dir) << r.name;
        EXPECT_EQ(FILE_is_file(r.name), r.file) << r.name;
        EXPECT_EQ(FILE_is_fifo(r.name), r.fifo) << r.name;
        EXPECT_EQ(FILE_is_device(r.name), r.dev) << r.name;
        if (r.size != -2) {
            EXPECT_EQ(FILE_size(r.name), r.size) << r.name;
        }
    }
    struct stat sb;
    ASSERT_EQ(stat("f.txt", &sb), 0);
    EXPECT_EQ(FILE_modtime("f.txt"), sb.st_mtime);
    EXPECT_EQ(FILE_modtime("missing"), static_cast<time_t>(-1));

    EXPECT_EQ(FILE_delete("f.txt"), 0);
    EXPECT_EQ(FILE_exist("f.txt"), 0);
    // The second deletion fails because the first one really removed the file.
    EXPECT_EQ(FILE_delete("f.txt"), -1);
}

TEST(FileTests, TildeNamesAreTestedAfterExpansion)
{
    std::string home = home_dir();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(FILE_exist("~"), 1);
    EXPECT_EQ(FILE_is_dir("~/"), 1);
    // With no such user the name stays as typed and is looked up literally in the current
    // directory, where nothing matches.
    EXPECT_EQ(FILE_exist("~no_such_user_zem"), 0);
}

TEST(FileMakeDir, MakesTheMissingDirectoriesOfAFilePath)
{
    ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
    // A writable array, not a literal, because FILE_make_dir may change its argument. With flag 1
    // the last part is a file name, so "out" and "out/a" are made but "b.ps" is not.
    char path[] = "out/a/b.ps";
    EXPECT_EQ(FILE_make_dir(path, 1), 0);
    EXPECT_TRUE(FILE_is_dir("out/a"));
    EXPECT_FALSE(FILE_exist("out/a/b.ps"));
    // The directory of the file exists now: nothing more is made.
    char again[] = "out/a/c.ps";
    // The result tells the cases apart: 0 when directories were made, 1 when there was nothing to
    // make.
    EXPECT_EQ(FILE_make_dir(again, 1), 1);
}

TEST(FileMakeDir, DirectoryPathsAndBackslashes)
{
    std::string scratch = zemtest::enter_scratch_dir();
    ASSERT_FALSE(scratch.empty());
    char path[] = "x\\y\\z";
    EXPECT_EQ(FILE_make_dir(path, 0), 0);
    // Backslashes are turned into slashes in the caller's own buffer, and with flag 0 the last
    // part is made as a directory too.
    EXPECT_STREQ(path, "x/y/z");
    EXPECT_TRUE(FILE_is_dir("x/y/z"));

    // Absolute paths with doubled and trailing slashes.
    std::string abs = scratch + "//p/q/";
    std::vector<char> buf(abs.begin(), abs.end());
    buf.push_back('\0');
    EXPECT_EQ(FILE_make_dir(buf.data(), 0), 0);
    EXPECT_TRUE(FILE_is_dir((scratch + "/p/q").c_str()));
}

TEST(FileMakeDir, HomeNamesAreMadeUnderTheHomeDirectory)
{
    ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
    std::string rel = "zemtest_dir_" + std::to_string(getpid());
    std::string path = "~/" + rel + "/sub/f.ps";
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back('\0');
    EXPECT_EQ(FILE_make_dir(buf.data(), 1), 0);
    // The '~' is expanded without being written back, so the caller's buffer, which has no room
    // for the longer path, keeps its text.
    EXPECT_EQ(std::string(buf.data()), path);
    EXPECT_TRUE(FILE_is_dir(("~/" + rel + "/sub").c_str()));
    // A name starting with "./" is not expanded, so this looks for a directory literally called
    // "~" in the scratch directory.
    EXPECT_FALSE(FILE_is_dir("./~"));
    // The inner directory goes first, since rmdir removes only empty ones.
    rmdir((home_dir() + "/" + rel + "/sub").c_str());
    rmdir((home_dir() + "/" + rel).c_str());
}

TEST(FileOpen, StandardStreamsAreDuplicatesThatSurviveClosing)
{
    ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
    feed_stdin("line one\n");
    // The first letter of the mode picks the stream: "r+" still gives standard input and "w+"
    // standard output.
    struct { const char *name; const char *access; bool reading; } rows[] = {
        {"-", "r", true}, {"", "r", true}, {"STD", "r", true}, {"Stdn", "r", true},
        {"-", "w", false}, {"std", "a", false}, {"-", "r+", true}, {"-", "w+", false},
    };
    for (const auto &r : rows) {
        FILE *fp = FILE_open(r.name, r.access);
        ASSERT_NE(fp, nullptr) << r.name;
        int own = fileno(r.reading ? stdin : stdout);
        struct stat a, b;
        ASSERT_EQ(fstat(fileno(fp), &a), 0);
        ASSERT_EQ(fstat(own, &b), 0);
        // Device and inode together identify a file, so equal pairs show that the new stream
        // refers to the same file as the program's own.
        EXPECT_EQ(a.st_ino, b.st_ino) << r.name;
        EXPECT_EQ(a.st_dev, b.st_dev) << r.name;
        std::fclose(fp);
        // The program's own stream is still open after the caller's close.
        EXPECT_NE(fcntl(own, F_GETFD), -1) << r.name;
    }
    EXPECT_EQ(FILE_exist("-"), 1);
}

TEST(FileOpen, WritingMakesDirectoriesAndReadingFindsTheText)
{
    ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
    FILE *fp = FILE_open("out/a/b.ps", "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("hello\n", fp);
    std::fclose(fp);
    fp = FILE_open("out/a/b.ps", "a");
    ASSERT_NE(fp, nullptr);
    std::fputs("again\n", fp);
    std::fclose(fp);
    // "hello" surviving shows that mode "a" added to the file and did not start it afresh.
    EXPECT_EQ(zemtest::read_file("out/a/b.ps"), "hello\nagain\n");

    // Reading never makes directories.
    EXPECT_EQ(FILE_open("none/x", "r"), nullptr);
    EXPECT_FALSE(FILE_exist("none"));
}

TEST(FileOpen, PipesReadFromAndWriteToACommand)
{
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    FILE *fp = FILE_open("|echo piped", "r");
    ASSERT_NE(fp, nullptr);
    char buf[32] = "";
    ASSERT_NE(std::fgets(buf, sizeof buf, fp), nullptr);
    // A command stream is closed with plain fclose, like a file, so callers need not know which
    // kind they hold.
    std::fclose(fp);
    EXPECT_STREQ(buf, "piped\n");

    fp = FILE_open("|cat > written.txt", "w");
    ASSERT_NE(fp, nullptr);
    std::fputs("to the pipe\n", fp);
    std::fclose(fp);  // waits for the command
    EXPECT_EQ(zemtest::read_file(dir + "/written.txt"), "to the pipe\n");
}

TEST(FileOpen, HomeNamesOpenTheExpandedPath)
{
    std::string home = home_dir();
    ASSERT_FALSE(home.empty());
    std::string rel = "zemtest_open_" + std::to_string(getpid());
    // Written through the full path, so that only the opening below depends on '~' being expanded.
    zemtest::write_file(home + "/" + rel, "home text");
    FILE *fp = FILE_open(("~/" + rel).c_str(), "r");
    ASSERT_NE(fp, nullptr);
    char buf[32] = "";
    // The file has no newline, so fgets stops at its end and returns the whole text.
    ASSERT_NE(std::fgets(buf, sizeof buf, fp), nullptr);
    std::fclose(fp);
    EXPECT_STREQ(buf, "home text");
    EXPECT_EQ(FILE_delete(("~/" + rel).c_str()), 0);
}

TEST(FileOverwrite, MissingFilesStandardStreamsPresetAndBatch)
{
    ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
    zemtest::write_file("exists", "x");
    EXPECT_EQ(FILE_overwrite("missing", 1), FP_over);
    EXPECT_EQ(FILE_overwrite("-", 1), FP_over);
    EXPECT_EQ(FILE_overwrite("", 1), FP_over);

    // The preset disposition answers without a question, even "append"
    // which the question for flag 1 does not offer.
    FLAG_set(FL_file_param, FP_app);
    EXPECT_EQ(FILE_overwrite("exists", 1), FP_app);
    // Clears the preset, which would otherwise answer the calls below.
    FLAG_set(FL_file_param, MISSING);
    FLAG_set_batch(1);
    EXPECT_EQ(FILE_overwrite("exists", 1), FP_use);
    FLAG_set_batch(0);
    // With neither preset nor batch mode, flag 3 gives 0 for an existing file, which is none of
    // the dispositions asked for above.
    EXPECT_EQ(FILE_overwrite("exists", 3), 0);
}

TEST(FileOverwrite, AnswersToTheQuestion)
{
    ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
    zemtest::write_file("out.ps", "x");
    // The first letter decides, in either case. "a" means append only under flag 2, where App is
    // offered; under flag 1 it falls back to FP_use, as do empty and unknown answers.
    struct { int flag; const char *answer; int result; } rows[] = {
        {1, "y", FP_over}, {1, "Yes", FP_over}, {1, "o", FP_over}, {1, "N", FP_use},
        {1, "u", FP_use},  {1, "a", FP_use},    {1, "", FP_use},   {1, "zz", FP_use},
        {2, "y", FP_over}, {2, "O", FP_over},   {2, "n", FP_use},  {2, "U", FP_use},
        {2, "a", FP_app},  {2, "App", FP_app},  {2, "", FP_use},   {2, "?", FP_use},
    };
    std::string input;
    // The answers are queued in advance, one line per row, so a call that read more or less than
    // one line would shift the results of the rows after it.
    for (const auto &r : rows) input += std::string(r.answer) + "\n";
    feed_stdin(input);
    testing::internal::CaptureStdout();
    std::vector<int> got;
    // Results are gathered first and compared once the capture has ended, so that failure messages
    // are not swallowed with the questions.
    for (const auto &r : rows) got.push_back(FILE_overwrite("out.ps", r.flag));
    std::string shown = testing::internal::GetCapturedStdout();
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_EQ(got[i], rows[i].result) << rows[i].flag << " '" << rows[i].answer << "'";
    EXPECT_NE(shown.find("out.ps: exists overwrite (Y,N,Use,Over): "), std::string::npos);
    EXPECT_NE(shown.find("out.ps: exists overwrite (Y,N,Use,Over,App): "), std::string::npos);
}

TEST(FileOverwrite, LongNamesKeepTheirEndInABoundedQuestion)
{
    std::string dir = zemtest::enter_scratch_dir();
    ASSERT_FALSE(dir.empty());
    std::string name = dir + "/" + std::string(100, 'n') + "_end.ps";
    zemtest::write_file(name, "x");
    feed_stdin("y\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(FILE_overwrite(name.c_str(), 1), FP_over);
    std::string shown = testing::internal::GetCapturedStdout();
    size_t at = shown.find("_end.ps: exists overwrite (Y,N,Use,Over): ");
    ASSERT_NE(at, std::string::npos) << shown;
    EXPECT_EQ(shown.substr(0, 3), "...");
    // Strictly less, so the question and its terminating null fit in PROMPT_LEN bytes.
    EXPECT_LT(shown.size(), static_cast<size_t>(PROMPT_LEN));
}

TEST(FileType, MagicsInTheirOrder)
{
    ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
    // Only the start of the file is compared, so "ZEMUPAx" and "ZEMGRID4 more" match. Case counts,
    // and a magic cut short, such as "ZEMGRI", gives -1.
    struct { const char *text; int type; } rows[] = {
        {"ZEMSFC\n", FTYPE_sfc},       {"ZEMUPA\n", FTYPE_upa},
        {"ZEMUPA+ 3\n", FTYPE_upa},    {"ZEMUPAx\n", FTYPE_upa},
        {"ZEMRAW\n", FTYPE_raw},       {"ZEMGRID\n", FTYPE_grid},
        {"ZEMGRID4 more\n", FTYPE_grid}, {"ZEMMETA\n", FTYPE_meta},
        {"ZEMIMG", FTYPE_img},         {"ZEMIMGZ\n", FTYPE_img},
        {"ZEM", -1},                   {"ZEMGRI", -1},
        {"zemgrid\n", -1},             {"", -1},
        {"GRIB....", -1},
    };
    int i = 0;
    for (const auto &r : rows) {
        std::string name = zemtest::cat("f", std::to_string(i++));
        zemtest::write_file(name, r.text);
        EXPECT_EQ(FILE_type(name.c_str()), r.type) << r.text;
    }
    EXPECT_EQ(FILE_type("missing"), -1);
}

TEST(FileType, SuffixAfterADashFallsBackToTheBaseName)
{
    ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
    zemtest::write_file("grid", "ZEMGRID\n");
    EXPECT_EQ(FILE_type("grid-12"), FTYPE_grid);
    EXPECT_EQ(FILE_type("grid-"), FTYPE_grid);
    EXPECT_EQ(FILE_type("other-12"), -1);
}

// A data reference whose folders hold '-', ':' and blanks ("/data/my-run/")
// names its file by the whole text, else by the longest part before a '-'
// or ':' that is a file, as the point-data reader takes it.
TEST(FileType, ReferenceInAFolderWithDashesColonsAndBlanks)
{
    ASSERT_FALSE(zemtest::enter_scratch_dir().empty());
    ASSERT_EQ(mkdir("my-run x", 0755), 0);
    ASSERT_EQ(mkdir("a:b", 0755), 0);
    zemtest::write_file("my-run x/obs.raw", "ZEMRAW\n");
    zemtest::write_file("a:b/p.meta", "ZEMMETA\n");
    zemtest::write_file("x", "ZEMGRID\n");
    zemtest::write_file("x-y", "ZEMRAW\n");
    const struct {
        const char *ref;
        int type;
    } rows[] = {
        {"my-run x/obs.raw", FTYPE_raw},          {"my-run x/obs.raw-gh", FTYPE_raw},
        {"my-run x/obs.raw-gh:%.0f", FTYPE_raw},  {"my-run x/obs.raw:%.0f", FTYPE_raw},
        {"a:b/p.meta", FTYPE_meta},               {"a:b/p.meta-gh", FTYPE_meta},
        {"x-y-z", FTYPE_raw},                     {"x-z", FTYPE_grid},
        {"my-run x/none.raw-gh", -1},             {"my-run x-gh", -1},
    };
    for (const auto &r : rows) EXPECT_EQ(FILE_type(r.ref), r.type) << r.ref;
}

TEST(FileType, StandardInputIsNotReadForItsType)
{
    feed_stdin("ZEMGRID\nrest\n");
    EXPECT_EQ(FILE_type("-"), -1);
    char buf[16] = "";
    // Reading the first line whole afterwards shows that the type test took nothing from the
    // stream.
    ASSERT_NE(std::fgets(buf, sizeof buf, stdin), nullptr);
    EXPECT_STREQ(buf, "ZEMGRID\n");
}

TEST(FileShare, StoresTheMode)
{
    EXPECT_EQ(ZEM_share(0), 0);
    EXPECT_EQ(ZEM_share(1), 0);
}
