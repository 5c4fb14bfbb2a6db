/* gks_int.h - inside the graphics kernel: what its modules ask of one
 * another beyond the installed headers (gks.h, vezere.h). */
#ifndef GKS_INT_H
#define GKS_INT_H

/* The longest text naming a foreign window and its ids. */
constexpr int G_WINDOW_IDS_LEN = 79;

/* The window ids a window-id file of the loop-window program holds: given
 * is 'w' or 'W' and a number (the file "zividev.N"), 'w' or 'W' alone
 * ("zividev.win"), or the file's own name, looked up under file_path.  Its
 * first word goes into word (G_WINDOW_IDS_LEN + 1 bytes): true.  False,
 * with the opening's message, when the file cannot be opened or holds no
 * word of at most G_WINDOW_IDS_LEN characters, or, named with the file and
 * its line, when the line of the word is damaged (a NUL byte, overlong, a
 * last line without its newline). */
bool gread_window_id_file(const char *given, char *word);

#endif
