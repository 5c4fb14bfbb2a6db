/* raw_int.h - inside the point-data subsystem: what its modules ask the
 * file module beyond the installed face.  Only the subsystem's own files
 * include it. */
#ifndef RAW_INT_H
#define RAW_INT_H

/* Whether reading the open slot has named a damaged line of its file (a
 * garbled or cut record, a header cut short): results computed from the
 * file are not whole. */
bool RAW_damaged(int raw_fd);

/* The slot's values are computed with (the calculator, the gridding): a
 * value read that is not one number, nor "-", is a damaged line of its
 * file, named as the reader names one. */
void RAW_numbers_only(int raw_fd);

/* The slot's file as the reader names it in its messages ("" for no
 * slot). */
const char *RAW_shown_name(int raw_fd);

#endif
