/* grib_labels.cpp - what the codes of a GRIB product cannot hold: product
 * times in the time codes (hours to 799, days 800 + n, months 900 + n),
 * and, for a time, level or ensemble product the codes lose, the texts its
 * labels say in their place and the warning naming the product.
 * State: those texts of the product in hand, cleared by each product
 * definition. */
#include "grib_labels.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

/* The time of the product in hand where its time code could not hold it
 * (held false): the range kind (0 a forecast time) and its two ends; with
 * a unit no table gives a length to, that unit and the ends as counts of
 * it (unit -1: the ends are times). */
struct LostTime {
    bool lost = false;
    int kind = 0;
    GribTime start{GTIME_unknown, 0}, end{GTIME_unknown, 0};
    int unit = -1;
    long long first = 0, last = 0;
};
LostTime lost_time;
/* The level text of the product in hand where its level code says
 * another level; empty for none. */
std::string lost_level;

/* GRIB time units: seconds, days or months per unit (table 4.4 of
 * edition 2; code table 4 of edition 1 alike up to 12). */
struct TimeUnit {
    int unit;
    int form;
    long long per_unit;
};
const TimeUnit time_units[] = {
    {0,  GTIME_seconds, 60},         /* minute */
    {1,  GTIME_seconds, 3600},       /* hour */
    {2,  GTIME_days,    1},          /* day */
    {3,  GTIME_months,  1},          /* month */
    {4,  GTIME_months,  12},         /* year */
    {5,  GTIME_months,  120},        /* decade */
    {6,  GTIME_months,  360},        /* normal (30 years) */
    {7,  GTIME_months,  1200},       /* century */
    {10, GTIME_seconds, 3 * 3600},   /* 3 hours */
    {11, GTIME_seconds, 6 * 3600},   /* 6 hours */
    {12, GTIME_seconds, 12 * 3600},  /* 12 hours */
    {13, GTIME_seconds, 1},          /* second */
};

/* The units of edition 1 that edition 2 numbers otherwise, as a count of
 * an edition 2 unit: edition 2's 13 and 14 are not a quarter and a half
 * hour, and its second is 13. */
struct Ed1Unit {
    int unit;
    int as_unit;
    int count;
};
const Ed1Unit ed1_units[] = {
    {13,  0,  15},   /* 15 minutes */
    {14,  0,  30},   /* 30 minutes */
    {254, 13, 1},    /* second */
};

/* Rates and the amounts their accumulations are. */
struct RateUnits {
    const char *rate, *amount;
};
const RateUnits rate_units[] = {
    {"W/m^2",    "J/m^2"},
    {"kg/m^2/s", "kg/m^2"},
};

/* Words of the range kinds in labels. */
struct KindWord {
    int kind;
    const char *word;
};
const KindWord kind_words[] = {
    {TIME_rng, "rng"}, {TIME_avg, "avg"}, {TIME_acc, "acc"}, {TIME_dif, "dif"},   {TIME_max, "max"},
    {TIME_min, "min"}, {TIME_iavg, "iavg"}, {TIME_var, "var"}, {TIME_uavg, "uavg"},
};

/* Times past these do not fit the fields of a code as hours (799) and as
 * days: the labels give the days past the hours in days. */
constexpr long long MAX_HOURS = 799;

/* A time in seconds when it has any (days), else unchanged. */
GribTime in_seconds(GribTime t)
{
    if (t.form == GTIME_days) return GribTime{GTIME_seconds, t.value * 86400};
    return t;
}

/* The form the labels give two ends in (one a time in seconds and the
 * other in days: seconds), GTIME_unknown when they cannot be compared; a
 * time of whole days past what hours hold is given in days. */
int common_form(GribTime &a, GribTime &b)
{
    if (a.form != b.form) {
        if (a.form == GTIME_months || b.form == GTIME_months) return GTIME_unknown;
        a = in_seconds(a);
        b = in_seconds(b);
    }
    if (a.form == GTIME_seconds && (a.value / 3600 > MAX_HOURS || b.value / 3600 > MAX_HOURS) &&
        a.value % 86400 == 0 && b.value % 86400 == 0) {
        a = GribTime{GTIME_days, a.value / 86400};
        b = GribTime{GTIME_days, b.value / 86400};
    }
    return a.form;
}

/* The words of times in seconds, largest unit first. */
struct SecondsWord {
    long long seconds;
    const char *word;
};
const SecondsWord seconds_words[] = {{3600, "hour"}, {60, "min"}, {1, "s"}};

/* The largest unit that holds each of two times in seconds whole. */
const SecondsWord &seconds_word(long long a, long long b)
{
    for (const SecondsWord &u : seconds_words)
        if (a % u.seconds == 0 && b % u.seconds == 0) return u;
    return seconds_words[2];
}

/* A length in words: "90 min", "800 hour", "46 day", "15 s". */
std::string length_words(GribTime t)
{
    char buf[48];
    switch (t.form) {
    case GTIME_seconds: {
        const SecondsWord &u = seconds_word(t.value, t.value);
        std::snprintf(buf, sizeof buf, "%lld %s", t.value / u.seconds, u.word);
        break;
    }
    case GTIME_days: std::snprintf(buf, sizeof buf, "%lld day", t.value); break;
    case GTIME_months: std::snprintf(buf, sizeof buf, "%lld month", t.value); break;
    default: buf[0] = '\0'; break;
    }
    return buf;
}

/* A count of a unit no table gives a length to: "3 (time unit 15)". */
std::string unit_words(long long count, int unit)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld (time unit %d)", count, unit);
    return buf;
}

const char *kind_word(int kind)
{
    for (const KindWord &k : kind_words)
        if (k.kind == kind) return k.word;
    return "";
}

/* The time of a range or forecast in words, for the warning. */
std::string time_words(int kind, GribTime start, GribTime end)
{
    if (lost_time.unit >= 0) {
        if (kind == 0) return "a forecast time of " + unit_words(lost_time.last, lost_time.unit);
        char buf[96];
        std::snprintf(buf, sizeof buf, "%lld-%s %s", lost_time.first,
                      unit_words(lost_time.last, lost_time.unit).c_str(), kind_word(kind));
        return buf;
    }
    if (kind == 0) return "a forecast time of " + length_words(end);
    GribTime a = start, b = end;
    common_form(a, b);
    if (a.form == GTIME_seconds) {
        /* both ends in one unit: "30-120 min" */
        const SecondsWord &u = seconds_word(a.value, b.value);
        char buf[96];
        std::snprintf(buf, sizeof buf, "%lld-%lld %s %s", a.value / u.seconds, b.value / u.seconds, u.word,
                      kind_word(kind));
        return buf;
    }
    std::string from = length_words(a), to = length_words(b);
    /* "15-30 day": the unit once when both ends share it */
    const size_t blank = from.find(' ');
    if (blank != std::string::npos && to.compare(to.find(' '), std::string::npos, from, blank) == 0)
        from.erase(blank);
    return from + "-" + to + " " + kind_word(kind);
}

} // namespace

GribTime GRIB_time(int unit, long long value)
{
    if (value < 0) return GribTime{GTIME_unknown, 0};
    for (const TimeUnit &u : time_units) {
        if (u.unit != unit) continue;
        if (value > LLONG_MAX / u.per_unit) break;
        return GribTime{u.form, value * u.per_unit};
    }
    return GribTime{GTIME_unknown, 0};
}

GribTime GRIB_time_ed1(int unit, long long value)
{
    for (const Ed1Unit &u : ed1_units) {
        if (u.unit != unit) continue;
        if (value < 0 || value > LLONG_MAX / u.count) return GribTime{GTIME_unknown, 0};
        return GRIB_time(u.as_unit, value * u.count);
    }
    /* past 12 edition 1 has no unit of edition 2's meaning */
    return unit > 12 ? GribTime{GTIME_unknown, 0} : GRIB_time(unit, value);
}

int GRIB_acc_units(char *units, size_t size)
{
    if (!units) return 0;
    for (const RateUnits &r : rate_units)
        if (std::strcmp(units, r.rate) == 0) std::snprintf(units, size, "%s", r.amount);
    return 0;
}

GribTime GRIB_time_add(GribTime start, GribTime length)
{
    if (start.form == GTIME_unknown || length.form == GTIME_unknown) return GribTime{GTIME_unknown, 0};
    if (start.form != length.form) {
        if (start.form == GTIME_months || length.form == GTIME_months) return GribTime{GTIME_unknown, 0};
        start = in_seconds(start);
        length = in_seconds(length);
    }
    if (start.value > LLONG_MAX / 2 || length.value > LLONG_MAX / 2) return GribTime{GTIME_unknown, 0};
    return GribTime{start.form, start.value + length.value};
}

int GRIB_time_code(int kind, GribTime start, GribTime end)
{
    if (end.form == GTIME_unknown || (kind != 0 && start.form == GTIME_unknown)) return MISSING;
    int f = 0, s = 0;
    if (VAR_time_fields(kind == 0 ? end : start, end, &f, &s)) return kind == 0 ? s : kind * 1000000 + f * 1000 + s;
    /* the labels say the time the code cannot, and the reader says so */
    lost_time = LostTime{};
    lost_time.lost = true;
    lost_time.kind = kind;
    lost_time.start = start;
    lost_time.end = end;
    GRIB_note_label((time_words(kind, start, end) + ": no time code holds it (time code missing)").c_str());
    return MISSING;
}

int GRIB_time_in_unit(int kind, int unit, long long start, long long end)
{
    /* not an analysis: a time whose length is not known */
    lost_time = LostTime{};
    lost_time.lost = true;
    lost_time.kind = kind;
    lost_time.unit = unit;
    lost_time.first = start;
    lost_time.last = end;
    const std::string words = time_words(kind, lost_time.start, lost_time.end);
    GRIB_note_label((words + ": no time code holds it (time code missing)").c_str());
    return MISSING;
}

int GRIB_lost_level(const char *text, const char *coded_as)
{
    lost_level = text ? text : "";
    if (!lost_level.empty())
        GRIB_note_label((lost_level + ": coded as " + (coded_as ? coded_as : "") + ", the code's unit cannot hold it").c_str());
    return 0;
}

void GRIB_clear_lost()
{
    lost_time = LostTime{};
    lost_level.clear();
}

std::string GRIB_label_time(int time)
{
    if (!lost_time.lost) {
        char buf[VAR_LABEL_LEN];
        VAR_make_datalevel(time, 0, 0, buf);
        return buf;
    }
    if (lost_time.kind == 0) return std::string();
    if (lost_time.unit >= 0) {
        /* the length of the range, as a time code's text gives it */
        const long long n = lost_time.last - lost_time.first;
        return unit_words(n < 0 ? -n : n, lost_time.unit) + " " + kind_word(lost_time.kind) + " ";
    }
    GribTime a = lost_time.start, b = lost_time.end;
    common_form(a, b);
    const GribTime length{a.form, b.value - a.value};
    return length_words(length) + " " + kind_word(lost_time.kind) + " ";
}

std::string GRIB_label_level(int ltype, int level)
{
    if (!lost_level.empty()) return lost_level;
    char buf[VAR_LABEL_LEN];
    VAR_make_datalevel(0, ltype, level, buf);
    return buf;
}

bool GRIB_labels_lost()
{
    return lost_time.lost || !lost_level.empty();
}

int GRIB_datim(GRD_report *grd)
{
    if (!grd) return 0;
    const long long model = grd->source * 1000LL + grd->model;
    const int mod = model < INT_MIN || model > INT_MAX ? MISSING : static_cast<int>(model);
    if (!lost_time.lost)
        return DATE_make_label_for_time(grd->time, mod, &grd->date, grd->datim, static_cast<int>(sizeof grd->datim));
    if (lost_time.unit >= 0) {
        /* no valid time to give: the time in its unit from the run's time */
        char name[VAR_MODEL_LEN] = "";
        if (!VAR_model(name, mod)) name[0] = '\0';
        char label[DATE_LABEL_LEN];
        DATE_make_label(&grd->date, label);
        /* model names are at most nine characters, as in the other labels */
        const std::string text = unit_words(lost_time.last, lost_time.unit) + " " + std::string(name).substr(0, 9) +
                                 " from " + label;
        std::snprintf(grd->datim, sizeof grd->datim, "%s", text.c_str());
        return 0;
    }
    GribTime end = lost_time.end;
    if (end.form == GTIME_days) end = in_seconds(end);
    return DATE_make_label_for_length(end.value, end.form == GTIME_months, mod, &grd->date, grd->datim,
                                      static_cast<int>(sizeof grd->datim));
}
