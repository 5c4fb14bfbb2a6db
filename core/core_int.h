/* core_int.h - inside the library: what its modules ask of the core
 * services beyond the installed face (output opening for message files,
 * file names as messages show them, ending the message files, the words
 * of a table line). */
#ifndef CORE_INT_H
#define CORE_INT_H

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

/* Ends the message files as every output ends (kept whole, or taken back
 * and reported) before the run's status is taken; 0, or -1 when one
 * failed. */
int MESS_close_outputs();

/* A file name as a message shows it: each line break as "\\n", so that
 * the message stays one line. */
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
 * a NUL byte in it ("NUL byte in the line"), fewer than least words, or,
 * without rest, more than most ("Line of 2 fields, not 3", "Line of 8
 * fields, not 3 to 7").  A reader names a damaged line with
 * input_damaged and passes it over; an empty line gives no words and no
 * damage, for the reader to skip or refuse. */
std::vector<std::string_view> line_fields(std::string_view line, size_t least, size_t most, std::string_view *rest,
                                          std::string *what);

#endif
