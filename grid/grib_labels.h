/* grib_labels.h - between the GRIB decoders (not installed): the time codes
 * of product times, and the labels and warnings of what the codes of a
 * product cannot hold (grib_labels.cpp; GRIB_note_label in grib.cpp); and
 * for the grid search the limit of a probability product (grib1.cpp). */
#ifndef GRIB_LABELS_H
#define GRIB_LABELS_H

#include "zemgrd.h"
#include "var_codes.h"

#include <cstddef>
#include <string>

/* A time of a product in the form the time codes know it (var_codes.h):
 * seconds (for every unit from the second to 12 hours), days or months;
 * unknown for a unit outside the code tables or a negative time. */
typedef CodeTime GribTime;
enum {
    GTIME_unknown = TFORM_unknown, GTIME_seconds = TFORM_seconds, GTIME_days = TFORM_days,
    GTIME_months = TFORM_months
};
GribTime GRIB_time(int unit, long long value);          /* units of edition 2 */
GribTime GRIB_time_ed1(int unit, long long value);      /* units of edition 1 */
GribTime GRIB_time_add(GribTime start, GribTime length);

/* The time code of a forecast time `end` (kind 0) or of a range of a
 * TIME_ kind from `start` to `end`, in the fields VAR_time_fields gives
 * them (so a product of n days has the code of 24n hours where the hours
 * hold it, as the time words do).  MISSING for an unknown time; MISSING
 * too, with the labels saying the time and a warning naming the product,
 * for one the code cannot hold. */
int GRIB_time_code(int kind, GribTime start, GribTime end);

/* The time code of a time in a unit no code table gives a length to (a
 * reserved or missing unit of edition 1): none.  As for a time the codes
 * cannot hold, the labels say the time, counted in that unit, and a
 * warning names the product.  kind and the ends as for GRIB_time_code. */
int GRIB_time_in_unit(int kind, int unit, long long start, long long end);

/* Makes the units of a parameter (a buffer of `size`) those of its
 * accumulation: a rate summed over the time range is an amount ("W/m^2"
 * becomes "J/m^2", "kg/m^2/s" "kg/m^2"); other units stay; 0. */
int GRIB_acc_units(char *units, size_t size);

/* A level text for the labels of the product in hand, whose level code
 * (written coded_as) gives another level; named in a warning. */
int GRIB_lost_level(const char *text, const char *coded_as);

/* Forgets what the previous product's codes lost (each definition block
 * or section calls it first). */
void GRIB_clear_lost();
bool GRIB_labels_lost();

/* The label texts of the product in hand: its time text ("6 hour acc ",
 * empty for a forecast time) and level text ("500 mb"), from its codes or
 * what they lost; its forecast label into grd->datim. */
std::string GRIB_label_time(int time);
std::string GRIB_label_level(int ltype, int level);
int GRIB_datim(GRD_report *grd);

/* A warning about the product in hand, which the reader names (file and
 * product number), once a product while a file is read; 0. */
int GRIB_note_label(const char *what);

/* A probability limit as the titles print it ("273.15"); a missing one
 * is said to be missing, never printed as its number. */
std::string GRIB_limit_text(float limit);

/* The limit a probability product's code is keyed by (its threshold, as
 * its title prints it): that of the product titled last, when grd holds
 * its code; MISSING for any other product.  Limits that share a key
 * (273.1 and 273.15) share a code: the grid search tells them apart. */
float GRIB_prob_threshold(const GRD_report *grd);

#endif
