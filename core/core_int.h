/* core_int.h - inside the library: what its modules ask of the core
 * services beyond the installed face (output opening for message files,
 * file names as messages show them, ending the message files, the lines
 * and words of outside text, the configured domain). */
#ifndef CORE_INT_H
#define CORE_INT_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "zem.h"

/* Ends the message files as every output ends (kept whole, or taken back
 * and reported) before the run's status is taken; 0, or -1 when one
 * failed. */
int MESS_close_outputs();

/* MESS_set_str for a caller that names what it refuses itself (the
 * message resource, with where its value came from): the items are
 * applied, and what one of them refused is given back ("Not a whole
 * number: \"3x\"" of a page length), or the empty text. */
std::string MESS_apply(const char *str);

/* A file name as a message shows it: each line break as "\\n" and every
 * other control byte as '?', so that the message stays one line and no
 * byte of the name steers the terminal. */
std::string FILE_shown_name(const char *name);

/* FILE_out_open for an output that reports its own failures (a message
 * file, which the messages cannot be about): nothing is printed.  Null
 * with errno set, and *refusal (unless refusal is null) why beyond errno
 * or null; its FILE_out_close gives -1 with errno set when it failed. */
FILE *FILE_out_open_quiet(const char *file, const char *access, const char **refusal);

/* Whether an output of this name would be refused by FILE_out_open
 * before anything is opened or made (a file, link or named pipe of
 * another user in a sticky folder, a folder, a write-protected file, a
 * line break): -1, reported as FILE_out_open reports it, or 0.  The same
 * judgement as FILE_out_open's.  For a writer that must look into the
 * file before opening it as an output. */
int FILE_out_refused(const char *file);

/* Follows the links that a file name (after '~' expansion) is, as the
 * outputs follow them, for a reader of files that steer a run (a
 * defaults file): *path becomes the file they lead to, to be opened
 * without following a link put there meanwhile, unless *magic (a
 * descriptor's link of /proc that names no path: only opening the link
 * reaches it).  0 when followed; 1 when the kernel's rule for sticky
 * folders anyone may write keeps one of them from the runner (it belongs
 * to neither the runner nor its folder's owner); -1 with errno set when
 * they cannot be followed (a loop). */
int FILE_follow_links(const char *file, std::string *path, bool *magic);

/* Where an output appended to one file piece by piece began (a message
 * file opened for every message): the file its links lead to, whether it
 * was there and its length before.  Empty path: nothing to take back. */
struct OutMark {
    std::string path;
    bool existed = false;
    long long start = 0;
    unsigned long long dev = 0, ino = 0;
};

/* The mark of an appended output stream of FILE_out_open, taken at its
 * first piece; false for another output (nothing is then taken back). */
bool FILE_out_mark(FILE *fp, OutMark *mark);

/* Takes every piece since the mark back, as a failed output is taken
 * back: the file cut back to its earlier length, or removed when the
 * pieces made it; a file that took its place meanwhile is left alone.
 * 0, or -1 (reported with name) when it cannot be done. */
int FILE_out_take_back(const OutMark &mark, const char *name);

/* For an appended output of FILE_out_open that nothing was written to
 * yet: drops the file's last byte when it is last (the empty line that
 * ends a point-data file, where reading would stop before what is
 * added), in the output's own guard, so that every take-back of it (a
 * failed close, a signal that ends the run, the end of the run) puts the
 * byte back along with the earlier length.  1 dropped; 0 not (another
 * byte, an empty or new file, no such output); -1 with errno set when
 * the file cannot be cut. */
int FILE_out_drop_last(FILE *fp, char last);

/* Why writes to the descriptor fd fail, where the errno of the failed
 * write is lost (a flush made elsewhere, a library's later calls): EPIPE
 * for a pipe or socket whose reader is gone, EFBIG for a file at the file
 * size limit, ENOSPC for one on a full file system; 0 when the descriptor
 * does not tell. */
int FILE_out_write_cause(int fd);

/* Flushes standard output and names its failure, once, with the reason
 * the stream tells where the failed write left none; 0, or -1 when it
 * failed (the run then ends with the output-failure status). */
int MESS_flush_stdout();

/* Notes a failed write of standard output met by a writer other than the
 * messages (an output named "-" or /dev/stdout, a message file there):
 * true when it is the first failure of standard output, which the caller
 * then names; false when it was named already.  Either way the run ends
 * with the output-failure status. */
bool MESS_stdout_failure(int why);

/* Keeps what was appended since the mark guarded until it is let go: a
 * signal that ends the run (in the process that holds it) takes it back
 * as FILE_out_take_back does.  For a file opened for each piece, which
 * no output holds between its pieces.  The slot, or -1 when none is free
 * (the pieces are then taken back one by one only). */
int FILE_out_hold_mark(const OutMark &mark);
void FILE_out_release_mark(int slot);

/* Takes the descriptors open now as the streams the run was given, the
 * only ones an output may name (/dev/fd/N); done when the library is
 * loaded.  For a process that sets up its streams as a program started
 * anew would find them (a test's forked child). */
void FILE_out_note_streams();

/* Opens for reading a file that another file or a text of the user's
 * names (a region file, a station database), as the defaults reader
 * opens its own: without waiting on it, and only when it is a regular
 * file reached through no link of another user in a sticky folder, since
 * a device reads for ever and a named pipe holds the open.  Null with
 * errno set; *refused set to why a name that is there is not read (null
 * when it is missing or cannot be opened).  update: opened to be read and
 * written ("r+"), for a writer that mends its file before it adds to it. */
FILE *FILE_open_regular(const char *name, const char **refused, bool update = false);

/* Takes the signals that may end a run while it writes, where they still
 * have their default action: one that ends the run (an interrupt, a kill,
 * a fault) first takes back what the outputs left (no temporary file, an
 * appended file cut back); a closed pipe or the file size limit makes the
 * write that met it fail (EPIPE, EFBIG), for its writer to report.  Done
 * when the library is loaded, and again at every output and message for
 * a signal that the program gave its default action since. */
void FILE_out_guard_signals();

/* Gives a signal its default action, an ending signal with what the
 * outputs left taken back first (a child that is to be interruptible). */
void FILE_out_signal_default(int sig);

/* The descriptor of the run that an output stream of FILE_out_open is
 * written to as a stream (1 for "-" and /dev/stdout), or -1 for a file, a
 * command or another stream. */
int FILE_out_stream_of(FILE *fp);

/* The descriptor that an output stream of FILE_out_open writes to, or -1
 * for another stream. */
int FILE_out_fileno(FILE *fp);

/* Outputs of this process still being written (core/outfile.cpp); a run
 * ending with one did not write it whole. */
int FILE_out_unfinished();

/* The first most blank-separated words of a line of a table (fewer when
 * it holds fewer), and in *rest (when given) the text after them without
 * its leading and trailing blanks: a free-text field at the end of the
 * line.  Blanks are space, tab, carriage return, vertical tab and form
 * feed; a NUL byte is none (the caller names it as damage). */
std::vector<std::string_view> text_fields(std::string_view line, size_t most, std::string_view *rest);

/* The fields of a line of outside text, checked: the words text_fields
 * gives (at most most, and the rest of the line in *rest when rest is
 * given), and in *what why the line is damaged, or empty when it is not:
 * a NUL byte in it ("NUL byte in the line"), fewer than least fields, or,
 * without rest, more than most ("Line of 2 fields, not 3", "Line of 8
 * fields, not 3 to 7").  With rest, a rest that is not empty counts as
 * one field more: a line that must end in free text asks for least =
 * most + 1 ("Line of 6 fields, not 7").  A reader names a damaged line
 * with input_damaged and passes it over; an empty line gives no words and
 * no damage, for the reader to skip or refuse. */
std::vector<std::string_view> line_fields(std::string_view line, size_t least, size_t most, std::string_view *rest,
                                          std::string *what);

/* The same for a reader that keeps at most longest characters of a line
 * (fget_textline keeps one more, to tell): a longer line is damaged too
 * ("Line longer than 255 characters"), since what was cut off may be a
 * field or part of a number. */
std::vector<std::string_view> line_fields(std::string_view line, size_t longest, size_t least, size_t most,
                                          std::string_view *rest, std::string *what);

/* Up to max numbers of text separated by sep, each a whole token
 * (token_float, token_int): their count; -1 when one is not (an empty
 * one included, as between two separators) or there are more than max.
 * An empty text holds none. */
int token_floats(std::string_view text, char sep, float *vals, int max);
int token_ints(std::string_view text, char sep, int *vals, int max);

/* The next line of outside text into line, its newline consumed (a last
 * line without one included): at most longest + 1 of its characters, so
 * that line_fields can tell a line longer than longest; false at the end
 * of the file. */
bool fget_textline(FILE *f, std::string &line, size_t longest);

/* Where the defaults line DEF_get gave last stands ("zem.cfg line 4"),
 * and which variable DEF_env found its value in last ("environment
 * variable zemidentifier"): the origin of a resource stored from them. */
std::string DEF_origin();
std::string DEF_env_origin();

/* Where the value of a resource came from, for a message that refuses
 * it: "the command line", "zem.cfg line 4", "environment variable
 * zemtime", "loop window 3"; empty when the program set it (RES_put, the
 * set command) or the resource is not stored. */
std::string RES_origin(const char *name);

/* A refused value's place for the end of a message: " (zem.cfg line 4)",
 * or empty when the resource has no origin. */
std::string RES_origin_note(const char *name);

/* Whether a date line of a file is a date label as the system writes or
 * reads one: a form DATE_decode_label reads, each field wholly digits
 * and in its range; a shorter form the writer makes ("24", "JAN 24",
 * " 5 JAN 24") or its labels in a display zone ("0700 EST  5 JAN 24",
 * "7:00 AM EST [1200Z]  5 JAN 24"); a forecast or valid-time label of the
 * label makers, which a grid carries ("12 hour GFS valid 0Z SAT  6 JAN
 * 24", "GFS analysis for  5 JAN 24", "120 hour ETA"); or no date at all
 * (blanks).  Trailing
 * blanks and line ends are no part of it.  A reader names a line that is
 * none ("l2Z 5 MAR 24", "2,4") as damage. */
bool DATE_label_whole(const char *text);

/* Why the date line of a file's record is damaged, or the empty text
 * when it is whole: a line that is no label as DATE_label_whole judges
 * it ("Not a date label: \"l2Z 5 MAR 24\""), or one whose text goes on
 * past the kept characters its reader's record holds ("Date line longer
 * than 39 characters: ..."), since the cut would lose the year.  Blanks
 * past them are no loss. */
std::string DATE_line_damage(std::string_view line, size_t kept);

/* What a date line lost that is no whole label but the first kept
 * characters of a longer one, cut there by the writer of an earlier
 * release ("Date label cut at 49 characters, its year lost: \"24 hour
 * MESO-ETA valid 7 AM EST [12Z] THU  9 DEC\""): the reader warns with it
 * and keeps what the line still holds.  Empty for a line that is whole,
 * of another length, or no label's beginning ("garbage"). */
std::string DATE_label_cut(std::string_view line, size_t kept);

/* One piece of outside text being read (a table, a defaults or menu file,
 * a grid, point-data or upper-air text, an answer typed at a prompt): the
 * stream, the name its messages show, the reader's name, the line last
 * read with its number and the longest line its reader keeps.  Every
 * reader of outside text reads through one, so that one set of rules
 * holds everywhere: a NUL byte, a line longer than the reader keeps and a
 * last line without its newline are damage, named "func: name: line N:
 * what" with status 13; a carriage return before a line end is dropped;
 * a number is a whole token and finite; a word of the text is quoted in a
 * message with quoted_word.  Open one with text_open.  Its readers read
 * its members; only the text_ functions below set them, so that the line
 * number stays that of the stream's place and the damage count true. */
struct TextSource {
    FILE *f = nullptr;          /* the stream, not owned */
    std::string name;           /* as messages show it */
    std::string func;           /* the reader, first in its messages */
    size_t longest = 0;         /* longest line kept */
    long line_no = 0;           /* the line last read, 1 the first */
    std::string line;           /* its text, without the newline and a CR before it */
    long damaged = 0;           /* damage named so far */
    size_t word_at = 0;         /* where text_word goes on in line */
    bool words_begun = false;   /* text_word has read a line */
    /* While text_line_kept reads a line, its damage is kept in held, not
     * named nor counted. */
    bool holding = false;
    std::string held;
    /* A last line without its newline is whole: an answer typed at a
     * prompt ends with the end of the input as with a newline, and
     * nothing can be cut there that a newline would have shown whole.
     * Files keep the rule. */
    bool open_end = false;
    /* The text read whole (text_read_whole), and where its next line
     * begins: text_line then takes its lines from it, not from f. */
    std::string whole;
    size_t whole_at = 0;
    bool read_whole = false;
    size_t whole_lines = 0;     /* its newlines: a reader sizes its table by them */
};

/* Starts reading f as name (FILE_shown_name's form is taken) for the
 * reader func, keeping lines of at most longest characters. */
void text_open(TextSource &t, FILE *f, const char *name, const char *func, size_t longest);

/* Reads all of t's stream at once, for text_line to take its lines from
 * (a table of a thousand lines read at start-up is read in one piece, not
 * a character at a time): false, the stream read by line as before, when
 * it is not a file of at most most_bytes or cannot be read whole. */
bool text_read_whole(TextSource &t, long most_bytes);
/* Ends reading t's stream, which its owner closes: no line is read from
 * it again.  Its name and the line last read stay, for a message about
 * where a value read from it came from. */
void text_close(TextSource &t);

/* The reader that t's later messages name first (each prompt that reads
 * the answers typed names itself). */
void text_reader(TextSource &t, const char *func);

/* The next line into t.line: 1 a whole line; 0 the end of the text (a
 * read error is named first); -1 a damaged line, already named and
 * counted (a NUL byte in it, longer than t.longest, or a last line
 * without its newline), which the reader passes over.  t.line then holds
 * what was kept of it. */
int text_line(TextSource &t);

/* text_line for one line that its reader keeps to another length than
 * t.longest (a header line of a fixed width, a line of values). */
int text_line(TextSource &t, size_t longest);

/* text_line for a reader that names a damaged line with the record it
 * falls in, which is known only once the record is read: the damage is
 * neither named nor counted but given in *damage (empty for a whole
 * line), for the reader to name with text_damaged_at. */
int text_line_kept(TextSource &t, std::string *damage);

/* Reads n octets of binary values that stand between lines of the text
 * into buf (null: passes over them): the count read, less at the end of
 * the text.  Line ends among them count as lines, so that damage named
 * after them has its line. */
size_t text_bytes(TextSource &t, void *buf, size_t n);

/* Goes to offset of t's stream, where the line after line_no begins (a
 * record found before; the start of the text is 0, 0): 0, or -1 when the
 * stream cannot be positioned (a pipe), where nothing changes. */
int text_seek(TextSource &t, long offset, long line_no);

/* The next blank-separated word of the text, across lines (a line end is
 * a blank like any other; comments are the caller's), in *word, a view
 * into t.line valid until the next call: 1 a word, t.line_no its line;
 * 0 the end of the text; -1 a damaged line, named and passed over, for a
 * reader of records over several lines to drop the record it holds. */
int text_word(TextSource &t, std::string_view *word);

/* Whether t's word (*word's start) is the first of its line. */
bool text_word_first(const TextSource &t, std::string_view word);

/* The fields of t.line (or of text, a part of it such as its text before
 * a comment), as line_fields counts them: true with the words (and the
 * free text after most of them in *rest when rest is given); false when
 * the count is wrong, named as damage.  An empty line gives true and no
 * words. */
bool text_fields(TextSource &t, std::string_view text, size_t least, size_t most,
                 std::vector<std::string_view> *words, std::string_view *rest = nullptr);

/* A whole-token finite number of t's text (token_float, token_int): true
 * with the value; false, named as damage ("Not a number: \"12,5\""), when
 * the word is not one. */
bool text_float(TextSource &t, std::string_view word, float *value);
bool text_int(TextSource &t, std::string_view word, int *value);

/* A piece of outside text as a message quotes it (a word or line of a
 * file, an answer typed, a resource's value): in double quotes, cut to
 * 40 characters with "..." after them, and its control bytes shown as
 * '?', so that the message stays one short line and no byte of the text
 * reaches the terminal to steer it.  shown_word is the same without the
 * quotes, for a message whose wording puts the text unquoted ("Searching
 * the city database file for: KORD ..."); a file name is shown whole with
 * FILE_shown_name.  shown_word with most cuts at most characters instead
 * (SHOWN_WHOLE: never), for a table's column, whose own width rules hold
 * for ordinary names: only the control bytes are masked there. */
constexpr size_t SHOWN_WHOLE = SIZE_MAX;
std::string quoted_word(std::string_view word);
std::string shown_word(std::string_view word, size_t most = 40);

/* How a refused number is named, in one wording for every reader of
 * numbers (a table's, a typed answer's, a resource's): "Not a number:
 * \"12,5\"", or "Not a whole number: ..." when whole; the word quoted
 * with quoted_word. */
std::string not_a_number(std::string_view word, bool whole);

/* Names damage of t's line last read ("func: name: line N: what", status
 * 13) and counts it; -1.  While text_line_kept reads, only keeps what. */
int text_damaged(TextSource &t, const std::string &what);

/* Names damage as text_damaged does, at line: where a record began,
 * which the reader has read past, or a line read with text_line_kept;
 * and as func's when func is given (a reader of several entry points
 * whose lines are read by whichever comes first).  -1. */
int text_damaged_at(TextSource &t, long line, const std::string &what, const char *func = nullptr);

/* A line of a table whose comments are words beginning with '#' that run
 * to the end of the line: the text before its comment (all of it when it
 * has none, nothing for a line that is all comment). */
std::string_view uncommented(std::string_view line);

/* MENU_process for a caller whose answer buffer holds size bytes: the
 * text typed when no row matched is handed back as long as the buffer
 * holds it (a list of times, a request), not cut to the 19 characters
 * MENU_process leaves; a size below 20 counts as 20. */
int MENU_process_into(const char *title, const MENU_item *menu, int menu_num, const char *prompt, char *string,
                      size_t size, int flag);

/* The domain string of a resource of the domain or region configuration
 * decoded into domain (DOM_decode's result): an invalid one ends the run
 * with status 43 after "Invalid domain", as a run must not draw another
 * domain than the one configured. */
int RES_decode_domain(const char *text, Domain *domain);

/* FILE_set_file for a file word of a command (the point-data and grid
 * calculators): "exit" there, with a date suffix or without, is a file's
 * name, never the request to end the program that an answer makes. */
int FILE_set_file_word(const char *file, char *out_file);

/* The limits dom has as the current domain (MAP_domain), the current
 * domain and every factor of the transforms left as they were. */
void MAP_limits_of(const Domain *dom, MAP_limits *lim);

#endif
