/* var_codes.h - between the variable catalogue and the grid decoders (not
 * installed): the one encoder of times into the fields of a time code and
 * the one encoder of probability codes (var_tool.cpp), which the words and
 * the GRIB products share, so that a word and a product of the same time
 * or the same probability get the same code. */
#ifndef VAR_CODES_H
#define VAR_CODES_H

#include "zem.h"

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

/* What a probability says of its threshold: the event lies below it,
 * above it, or between it and a second, upper limit. */
enum ProbEvent { PROB_below, PROB_above, PROB_between };

/* What a probability code cannot hold: its parameter or variable, its
 * threshold, or its kind of probability. */
enum ProbUncoded { PROB_coded, PROB_no_param, PROB_no_threshold, PROB_no_kind };

/* The code of a probability of parameter p (191, or 192 of edition 1)
 * about variable var: p * 10^7 + var * 10^4 + kind digit * 1000 + the
 * threshold's key (float2int, its magnitude).  An ensemble probability
 * ("Ens prob (%)") has the digits 1-3 for the events, 6-8 for a negative
 * key; a plain one ("Prob (%)", plain true) 4 and 5 for below and above,
 * 9 and 0 for a negative key.  MISSING, with *why saying what the code
 * cannot hold (why may be null), for a variable past three digits, a
 * threshold whose key would carry into the kind digit or lose its sign,
 * or a plain probability between two limits (no digit is left for it). */
int VAR_prob_code(int p, int var, bool plain, ProbEvent event, float threshold, ProbUncoded *why);

/* Whether a variable code is a probability's (of parameter 191 or 192). */
bool VAR_is_prob_code(int code);

/* The threshold of a search key made from a probability word: the number
 * the word gives ("ensprob[<273.1]t" 273.1), read from the word the key
 * keeps in its name when the word's first code is the key's.  False for
 * any other key (a code given as a number, a word cut before its ']'):
 * its codes alone do not tell two thresholds of one key apart. */
bool VAR_prob_threshold(const VAR_data *key, float *threshold);

#endif
