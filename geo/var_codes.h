/* var_codes.h - between the variable catalogue and the grid decoders (not
 * installed): the one encoder of times into the fields of a time code
 * (var_tool.cpp), which the time words and the GRIB products share, so
 * that a word and a product of the same time get the same code. */
#ifndef VAR_CODES_H
#define VAR_CODES_H

/* A time in the form the time codes know it: seconds (every unit from the
 * second to 12 hours), days or months; unknown for a unit no code table
 * gives a length to, or a negative time. */
enum { TFORM_unknown, TFORM_seconds, TFORM_days, TFORM_months };
struct CodeTime {
    int form;
    long long value;
};

/* The two fields of a time code for the ends a and b of a range (a
 * forecast time is both): whole hours while both ends are at most 799
 * hours, so that n days are 24n hours; past them, both ends whole days
 * up to 99 as 800 + n; both ends months up to 99 as 900 + n.  False, the
 * fields untouched, when no code holds them (minutes that are no whole
 * hour, a range from days to months, times past the fields). */
bool VAR_time_fields(CodeTime a, CodeTime b, int *f1, int *f2);

#endif
