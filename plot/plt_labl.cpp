/* plt_labl.cpp - corner labels: the store of six positions by six overlay
 * rows, the overlay counters, the label type that decides how variable
 * labels are worded (LAB_min .. LAB_comp, moved on by overlays) and the
 * expansion of %-codes in user label texts.  Draws nothing: the plot frame
 * reads the store.  State: the store, the overlay counters, the label type,
 * and the date and forecast hour of the date codes. */
#include "zem.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int NUM_POS = 6;             /* upper left .. lower right */
constexpr int NUM_OVER = 6;            /* overlay rows of the store */
constexpr int LABEL_LEN = 70;          /* 69 characters and the terminator */
/* Longest text a position takes whole, and the end a combined label stays
 * below, so that an appended word always fits its slot. */
constexpr int COPY_MAX = 68;
constexpr int CAT_LIMIT = 60;

char label[NUM_POS][NUM_OVER][LABEL_LEN];  /* the store: [position][overlay] */
int label_ind[NUM_POS];                /* overlay-0 length when the overlay began */
int overlay = 0;                       /* row written; below 0 ignores label calls, 6 all used */
int num_over = 0;                      /* overlay rows in use */
int over_base = 0;                     /* rows by which the frame shifts the drawing */
int lab_type = LAB_norm;               /* label type (VAR_param_decode, "labs" format item) */
Date date = {MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING};  /* %-code date */
long fhour = 0;                        /* forecast-hour code of "%V", "%W", "%f", "%F" */

/* Two places: the number with at least two digits, cut to its first two. */
std::string two_digits(int value)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%2.2d", value);
    buf[2] = '\0';
    return buf;
}

/* Sets position lab of the current overlay, or appends to overlay 0. */
int set_position(int lab, const char *str)
{
    if (!str) return 0;
    if (lab_type < 0 && overlay > 0) return PLT_label_strcat(lab, str);
    if (overlay >= 0 && overlay < NUM_OVER) return PLT_label_strcpy(lab, str);
    return 0;
}

} // namespace

/* ---- The store and the overlay counters ---- */

int PLT_init_labels(void)
{
    std::memset(label, 0, sizeof(label));
    std::memset(label_ind, 0, sizeof(label_ind));
    num_over = 0;
    return 0;
}

int PLT_set_overlay(int ind)
{
    if (ind > NUM_OVER - 1) ind = NUM_OVER - 1;
    if (ind > num_over) num_over = ind;
    overlay = ind;
    return 0;
}

int PLT_set_overlay_base(int ind)
{
    if (ind > NUM_OVER - 1) ind = NUM_OVER - 1;
    if (ind > num_over) num_over = ind;
    over_base = ind;
    return 0;
}

/* The frame draws num_over rows of a store that has six: a count from the
 * plot parameters ("over=0:99", "over=0:-9") is held to the six rows. */
int PLT_set_num_overlay(int ind)
{
    if (ind < 0) num_over = -ind;
    else if (ind > num_over) num_over = ind;
    if (num_over > NUM_OVER) num_over = NUM_OVER;
    return 0;
}

int PLT_next_overlay(void)
{
    if (overlay >= NUM_OVER) return -1;
    overlay++;
    if (lab_type > 0) lab_type++;
    else if (lab_type < 0) lab_type--;
    for (int i = 0; i < NUM_POS; i++) label_ind[i] = static_cast<int>(std::strlen(label[i][0]));
    if (overlay > num_over) num_over = overlay;
    return overlay;
}

int PLT_get_overlay_base(void) { return over_base; }
int PLT_get_num_over(void) { return num_over; }
int PLT_get_overlay(void) { return overlay; }
int PLT_get_label_type(void) { return lab_type; }

/* Stored as given: overlays move it past LAB_min and LAB_comp on purpose,
 * and the label makers read such values as "no level text". */
int PLT_set_label_type(int val)
{
    lab_type = val;
    return 0;
}

/* A position or overlay outside the store reads as an empty text. */
const char *PLT_get_label(int lab, int over)
{
    if (lab < 0 || lab >= NUM_POS || over < 0 || over >= NUM_OVER) return "";
    return label[lab][over];
}

/* ---- Writing labels ---- */

int PLT_label_strcpy(int lab, const char *str)
{
    if (lab < 0 || lab >= NUM_POS || !str || overlay < 0 || overlay >= NUM_OVER) return 0;
    size_t len = std::strlen(str);
    if (len <= static_cast<size_t>(COPY_MAX)) std::memcpy(label[lab][overlay], str, len + 1);
    return 0;
}

int PLT_label_strcat(int lab, const char *str)
{
    if (lab < 0 || lab >= NUM_POS || !str) return 0;
    size_t len = std::strlen(str);
    if (len + static_cast<size_t>(label_ind[lab]) >= static_cast<size_t>(CAT_LIMIT)) return 0;
    char *dest = label[lab][0] + label_ind[lab];
    dest[0] = ' ';
    std::memcpy(dest + 1, str, len + 1);
    return 0;
}

int PLT_label_up_left(const char *str) { return set_position(0, str); }
int PLT_label_up_center(const char *str) { return set_position(1, str); }
int PLT_label_up_right(const char *str) { return set_position(2, str); }
int PLT_label_low_left(const char *str) { return set_position(3, str); }
int PLT_label_low_center(const char *str) { return set_position(4, str); }
int PLT_label_low_right(const char *str) { return set_position(5, str); }

int PLT_label_date(const Date *datim)
{
    if (datim) date = *datim;
    return 0;
}

int PLT_label_for_time(long val)
{
    fhour = val;
    return 0;
}

/* ---- Expansion of label texts ---- */

int PLT_label_format(const char *form, char *str, int size)
{
    if (!str || size < 1) return -1;
    str[0] = '\0';
    if (!form) return 0;
    std::string out;
    for (const char *p = form; *p; p++) {
        if (*p == '_') {
            out += ' ';
            continue;
        }
        if (*p != '%') {
            out += *p;
            continue;
        }
        char code = *++p;
        if (!code) break;
        char buf[DATE_FLABEL_LEN];
        buf[0] = '\0';
        switch (code) {
        case 'D': DATE_make_label(&date, buf, sizeof(buf)); out += buf; break;
        case 'W':
            date.hour = MISSING;
            [[fallthrough]];
        case 'V':
            DATE_make_label_valid_time(static_cast<int>(fhour), &date, buf, sizeof(buf));
            out += buf;
            break;
        case 'y': out += two_digits(date.year == MISSING ? MISSING : date.year % 100); break;
        case 'm': out += two_digits(date.month); break;
        case 'd': out += two_digits(date.day); break;
        case 'h': out += two_digits(date.hour); break;
        case 'n': out += two_digits(date.min); break;
        case 'b':
            /* three places of the month's name; no name ends the text here */
            if (date.month < 1 || date.month > 12) {
                strntcpy(str, out.c_str(), size - 1);
                return 0;
            }
            out += std::string(DATE_month(date.month)).substr(0, 3);
            break;
        case 'f': out += DATE_fhour_label(buf, static_cast<int>(fhour), 0, sizeof(buf)); break;
        case 'F': out += DATE_fhour_label(buf, static_cast<int>(fhour), 1, sizeof(buf)); break;
        case '%': out += '%'; break;
        default: break;
        }
    }
    /* the caller's buffer bounds the result, however long the codes make it */
    strntcpy(str, out.c_str(), size - 1);
    return 0;
}
