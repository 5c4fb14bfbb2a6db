/* raw_int.h - inside the point-data subsystem: what its modules ask the
 * file module beyond the installed face.  Only the subsystem's own files
 * include it. */
#ifndef RAW_INT_H
#define RAW_INT_H

/* Whether reading the open slot has named a damaged line of its file (a
 * garbled or cut record, a header cut short): results computed from the
 * file are not whole. */
bool RAW_damaged(int raw_fd);

#endif
