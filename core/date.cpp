/* Calendar, the Date record and date labels.
 * Owns the month and weekday tables, the conversions between Date records,
 * seconds since 1970 (UTC) and day counts, the display time zone that every
 * label writer applies, the label writers and reader, and the report-time
 * window (base date and extent) by which decoders accept observations. */
#include "core_int.h"
#include "zem.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

/* Month and weekday names, indexed by month - 1 and by wday. */
const char *const months[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char *const months_lc[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};
const char *const months_long[12] = {"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};
const char *const day_of_week[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

/* Entry m: the days in months 1 to m of a common and of a leap year. */
const int num_day[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const int num_day_leap[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};

/* A time zone as the labels write it: the text written after an hour
 * ("Z", or a blank and a name of up to four characters), the offset added
 * to UTC in seconds, and the clock style (0 24-hour, 1 12-hour, -1
 * 12-hour followed by the UTC time in brackets). */
struct Zone {
    char str[7];
    int off;
    int pm;
};

/* The display zone, changed only by DATE_set_TZ. */
Zone zone = {"Z", 0, 0};

/* UTC in 24-hour labels: the shortest form of a label, which a label
 * maker writes when the display zone's form does not fit its buffer. */
constexpr Zone UTC_ZONE = {"Z", 0, 0};

/* The record handed out by DATE_to_struct, overwritten by each call. */
Date struct_date = {MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING};

/* Report-time window, set by DATE_set_datim and DATE_set_range: the base
 * date, the seconds of the base and of the first and last instants of
 * the window, and its extent in minutes before (negative) and after. */
Date file_date = {MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING, MISSING};
long base_sec = 0;
long begin_sec = -15 * 60;
long end_sec = 10 * 60;
int min_pre = -15;
int min_post = 10;

/* A time code split for labels: kind, first and second time, and the
 * length shown (the second time for kinds up to 5, else the first). */
struct TimeCode {
    int k, f, s, h;
};

TimeCode split_time_code(int code)
{
    TimeCode t{0, 0, MISSING, MISSING};
    if (code == MISSING) return t;
    t.k = code / 1000000;
    t.f = (code % 1000000) / 1000;
    t.s = code % 1000;
    /* 800 and 900 are zero days and zero months */
    if (t.f == 800 || t.f == 900) t.f = 0;
    if (t.s == 800 || t.s == 900) t.s = 0;
    /* a range ends at its second time, a maximum and a minimum too; the
     * kinds past them hold a count there */
    t.h = t.k <= TIME_min ? t.s : t.f;
    return t;
}

/* Copies text into a caller buffer of size bytes, cut to fit. */
int put_text(char *str, int size, const std::string &text)
{
    if (!str || size < 1) return -1;
    snprintf(str, static_cast<size_t>(size), "%s", text.c_str());
    return 0;
}

/* Writes the label that build(zone, model) makes into a caller buffer of
 * size bytes without cutting it: a label cut at its buffer loses its
 * year or more, and a file that keeps it no longer tells its date.  The
 * display zone's form when it fits (a 12-hour label with a zone name and
 * the UTC time in brackets is the longest); else the same instant in UTC;
 * else, in UTC, the model name cut by what is still too long (the date
 * stays whole).  Only a buffer too small for the UTC label with no model
 * name cuts the label. */
template <typename Build> int put_label(char *str, int size, std::string_view model, const Build &build)
{
    if (!str || size < 1) return -1;
    const size_t room = static_cast<size_t>(size) - 1;
    std::string text = build(zone, model);
    if (text.size() > room) text = build(UTC_ZONE, model);
    if (text.size() > room) {
        const size_t over = text.size() - room;
        text = build(UTC_ZONE, model.substr(0, model.size() > over ? model.size() - over : 0));
    }
    return put_text(str, size, text);
}

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* printf into a std::string; every piece written here is short. */
std::string format(const char *fmt, ...)
{
    char buf[128];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    return buf;
}

bool every_fourth(int year) { return year % 4 == 0; }

/* Two-digit years up to 49 are 20xx, the rest and the years-since-1900
 * form (100-199) are 19xx or 20xx. */
int widen_year(int year)
{
    if (year <= 49) year += 2000;
    if (year <= 199) year += 1900;
    return year;
}

/* Fills a Date from the C library's broken-down time; all parts missing
 * when the library could not represent the instant (tmv null). */
int fill_from_tm(const struct tm *tmv, Date *date)
{
    if (!tmv) {
        DATE_init(date);
        return -1;
    }
    date->year = tmv->tm_year + 1900;
    date->month = tmv->tm_mon + 1;
    date->day = tmv->tm_mday;
    date->jday = tmv->tm_yday + 1;
    date->wday = tmv->tm_wday;
    date->hour = tmv->tm_hour;
    date->min = tmv->tm_min;
    date->sec = tmv->tm_sec;
    return 0;
}

/* Breaks seconds into a Date in UTC. */
int break_gm(long secs, Date *date)
{
    time_t t = static_cast<time_t>(secs);
    struct tm tmv;
    return fill_from_tm(gmtime_r(&t, &tmv), date);
}

/* The time part of a label in a 12-hour clock style of zone z: hour (and
 * minute when min is not MISSING) with AM or PM and the zone text, then
 * for style -1 the UTC time in brackets. */
std::string clock12(int hour, int min, int utc_hour, int utc_min, const Zone &z)
{
    const char *half = hour >= 12 ? "PM" : "AM";
    int h12 = hour % 12 == 0 ? 12 : hour % 12;
    std::string out = min == MISSING ? format("%d %s%s", h12, half, z.str)
                                     : format("%d:%2.2d %s%s", h12, min, half, z.str);
    if (z.pm < 0)
        out += min == MISSING ? format(" [%2.2dZ]", utc_hour)
                              : format(" [%2.2d%2.2dZ]", utc_hour, utc_min);
    return out;
}

/* Seconds of the instant n calendar months after secs: the same day of
 * the month, or the last day of a shorter month. */
long add_months(long secs, long n)
{
    Date d;
    if (break_gm(secs, &d) != 0) return secs;
    long months_total = static_cast<long>(d.year) * 12 + (d.month - 1) + n;
    d.year = static_cast<int>(months_total / 12);
    d.month = static_cast<int>(months_total % 12) + 1;
    const int *tab = DATE_is_leap(d.year) ? num_day_leap : num_day;
    int mdays = tab[d.month] - tab[d.month - 1];
    if (d.day > mdays) d.day = mdays;
    return DATE_num_sec(&d);
}

/* Seconds of a forecast's valid time: the analysis time plus the second
 * time of the code, which counts hours, days (800 + n) or calendar
 * months (900 + n). */
long add_forecast(long secs, int s)
{
    if (s == MISSING) return secs;
    if (s > 900 && s < 1000) return add_months(secs, s - 900);
    if (s > 800 && s < 900) return secs + 86400L * (s - 800);
    return secs + 3600L * s;
}

/* A copy of a date as the forecast labels use it: a set hour outside
 * 0-23 becomes 0, a day outside 1-31 and a month outside 1-12 become 1,
 * a negative year becomes 1980. */
Date forecast_copy(const Date *date)
{
    Date d = *date;
    if (d.hour != MISSING && (d.hour < 0 || d.hour > 23)) d.hour = 0;
    if (d.day <= 0 || d.day > 31) d.day = 1;
    if (d.month < 1 || d.month > 12) d.month = 1;
    if (d.year < 0) d.year = 1980;
    return d;
}

/* The valid time of a forecast from date: in UTC and in zone z. */
void valid_dates(const Date *date, int s, Date *utc, Date *disp, const Zone &z)
{
    Date d = forecast_copy(date);
    if (d.hour == MISSING) d.hour = 0;
    if (d.min == MISSING) d.min = 0;
    long valid = add_forecast(DATE_num_sec(&d), s);
    break_gm(valid, utc);
    break_gm(valid + z.off, disp);
}

/* The time part of a forecast label in zone z, its hour alone; fmt24 is
 * the 24-hour form.  A zone whose offset is not whole hours (India's
 * 5.5) puts the valid time between hours: its minute is written too, as
 * hour and minute ("0530 IST", "5:30 AM IST"), or the label would show
 * another time. */
std::string valid_hour(const char *fmt24, const Date &disp, const Date &utc, const Zone &z)
{
    const bool minutes = z.off % 3600 != 0;
    if (z.pm != 0) return clock12(disp.hour, minutes ? disp.min : MISSING, utc.hour, utc.min, z);
    if (minutes) return format("%2.2d%2.2d%s", disp.hour, disp.min, z.str);
    return format(fmt24, disp.hour, z.str);
}

const char *weekday(int wday) { return wday >= 0 && wday < 7 ? day_of_week[wday] : ""; }

} // namespace

/* ---- Month names and records ---- */

const char *DATE_month(int month) { return month >= 1 && month <= 12 ? months[month - 1] : ""; }

const char *DATE_month_lower(int month)
{
    return month >= 1 && month <= 12 ? months_lc[month - 1] : "";
}

const char *DATE_month_long(int month)
{
    return month >= 1 && month <= 12 ? months_long[month - 1] : "";
}

int DATE_init(Date *date)
{
    if (!date) return 0;
    date->year = date->month = date->day = MISSING;
    date->jday = date->wday = MISSING;
    date->hour = date->min = date->sec = MISSING;
    return 0;
}

int DATE_print(M_type level, const Date *date)
{
    if (!date) return 0;
    MESS_print(level, "%d/%d/%d %2.2d:%2.2d:%2.2d\n", date->year, date->month, date->day,
               date->hour, date->min, date->sec);
    return 0;
}

Date *DATE_to_struct(int year, int month, int day, int hour, int min)
{
    struct_date.year = year;
    struct_date.month = month;
    struct_date.day = day;
    struct_date.hour = hour;
    struct_date.min = min;
    struct_date.sec = 0;
    return &struct_date;
}

/* ---- Calendar arithmetic ---- */

int DATE_is_leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

/* The count takes every fourth year as a leap year, which is exact from
 * 1901 to 2099; stored files hold times counted this way. */
long DATE_num_sec(Date *date)
{
    if (!date) return 0;
    if (date->year < 0) date->year = 1980;
    date->year = widen_year(date->year);
    if (date->month <= 0 || date->month > 12) date->month = 1;
    if (date->day < 0 || date->day > 31) date->day = 1;
    if (date->hour < 0 || date->hour > 23) date->hour = 0;
    if (date->min < 0 || date->min > 59) date->min = 0;
    if (date->sec < 0 || date->sec > 59) date->sec = 0;

    int64_t year = date->year;
    int64_t leaps = (year - 1900) / 4 - 17;
    if (every_fourth(date->year) && date->month <= 2) leaps--;
    int64_t days = (date->day - 1) + num_day[date->month - 1] + (year - 1970) * 365 + leaps;
    int64_t secs = date->sec + 60 * int64_t{date->min} + 3600 * int64_t{date->hour} + 86400 * days;
    return static_cast<long>(secs);
}

long DATE_num_sec_tm(const struct tm *datim)
{
    if (!datim) return 0;
    Date d = {datim->tm_year, datim->tm_mon + 1, datim->tm_mday, MISSING,
              MISSING,        datim->tm_hour,    datim->tm_min,  datim->tm_sec};
    return DATE_num_sec(&d);
}

int DATE_date_days(int year, int month, int day)
{
    int64_t days = (int64_t{year} - 1970) * 365 + day + (int64_t{year} - 1900) / 4 - 17;
    if (month >= 1 && month <= 12) days += num_day[month - 1];
    if (every_fourth(year) && (month == 1 || month == 2)) days--;
    return static_cast<int>(days);
}

int DATE_days_date(int days, int *year, int *month, int *day)
{
    int y = 1970;
    int64_t left = days;
    /* Day numbers of 0 and below lie before 1970: step back whole years
     * so that every day number gives a real date. */
    while (left <= 0) {
        y--;
        left += DATE_is_leap(y) ? 366 : 365;
    }
    while (left > (DATE_is_leap(y) ? 366 : 365)) {
        left -= DATE_is_leap(y) ? 366 : 365;
        y++;
    }
    const int *tab = every_fourth(y) ? num_day_leap : num_day;
    int m = 1;
    while (m < 12 && tab[m] < left) m++;
    if (year) *year = y;
    if (month) *month = m;
    if (day) *day = static_cast<int>(left - tab[m - 1]);
    return 0;
}

int DATE_time_date(long rsecs, int *hour, int *min, int *sec)
{
    if (hour) *hour = static_cast<int>(rsecs / 3600);
    if (min) *min = static_cast<int>((rsecs % 3600) / 60);
    if (sec) *sec = static_cast<int>(rsecs % 60);
    return 1;
}

int DATE_julian_monday(int year, int julian, int *month, int *day)
{
    bool leap = DATE_is_leap(year);
    const int *tab = leap ? num_day_leap : num_day;
    if (julian < 1) julian = 1;
    if (julian > tab[12]) julian = tab[12];
    int m = 1;
    while (m < 12 && tab[m] < julian) m++;
    if (month) *month = m;
    if (day) *day = julian - tab[m - 1];
    return 0;
}

int DATE_monday_julian(int year, int month, int day, int *julian)
{
    const int *tab = DATE_is_leap(year) ? num_day_leap : num_day;
    if (month < 1) month = 1;
    if (month > 12) month = 12;
    if (julian) *julian = tab[month - 1] + day;
    return 0;
}

/* ---- Clock ---- */

long DATE_get_time(long *secs)
{
    long now = static_cast<long>(time(nullptr));
    if (secs) *secs = now;
    return now;
}

struct tm *DATE_get_gmtime(const long *secs)
{
    time_t t = secs ? static_cast<time_t>(*secs) : time(nullptr);
    return gmtime(&t);
}

struct tm *DATE_get_localtime(const long *secs)
{
    time_t t = secs ? static_cast<time_t>(*secs) : time(nullptr);
    return localtime(&t);
}

int DATE_get_gmdate(const long *secs, Date *date)
{
    if (!date) return 0;
    return break_gm(secs ? *secs : DATE_get_time(nullptr), date);
}

int DATE_get_localdate(const long *secs, Date *date)
{
    if (!date) return 0;
    time_t t = secs ? static_cast<time_t>(*secs) : time(nullptr);
    struct tm tmv;
    return fill_from_tm(localtime_r(&t, &tmv), date);
}

int DATE_get_current_gmdate(Date *date) { return DATE_get_gmdate(nullptr, date); }

int DATE_get_current_str(char *str)
{
    Date d;
    DATE_get_current_gmdate(&d);
    return put_text(str, DATE_CURRENT_LEN,
                    format("%2.2d %s %2.2d  %2.2d:%2.2d:%2.2dZ", d.year % 100, DATE_month(d.month),
                           d.day, d.hour, d.min, d.sec));
}

int DATE_get_simple_current_str(char *str)
{
    Date d;
    DATE_get_current_gmdate(&d);
    return put_text(str, DATE_CURRENT_LEN, format("%2.2d-%2.2d:%2.2dZ", d.day, d.hour, d.min));
}

int DATE_print_current(M_type level)
{
    char str[DATE_CURRENT_LEN];
    DATE_get_current_str(str);
    MESS_print(level, "%s", str);
    return 0;
}

/* ---- Display time zone ---- */

int DATE_set_TZ(const char *str)
{
    if (!str) return 0;
    const char *p = str;
    if (*p == '-') {
        zone.pm = -1;
        p++;
    } else if (*p == '+') {
        zone.pm = 1;
        p++;
    }
    /* the name: up to four characters before the ':' */
    size_t n = strcspn(p, ":");
    size_t keep = n < 4 ? n : 4;
    snprintf(zone.str, sizeof(zone.str), " %.*s", static_cast<int>(keep), p);

    /* The hours follow only a ':' right after the name; without them, or
     * beyond a day, the zone has no offset. */
    zone.off = 0;
    float hours = 0;
    if (n <= 4 && p[n] == ':' && sscanf(p + n + 1, "%f", &hours) == 1 && std::isfinite(hours) &&
        std::fabs(hours) <= 24)
        zone.off = static_cast<int>(3600.0 * hours);
    return 0;
}

int DATE_get_tz_off() { return zone.off; }

const char *DATE_get_tz_str() { return zone.str; }

/* ---- Date labels ---- */

namespace {

/* The date label of date in zone z. */
std::string date_label(const Date *date, const Zone &z)
{
    Date d = *date;
    int utc_hour = d.hour, utc_min = d.min;
    if (z.off != 0) {
        /* shifting by the offset sets every part of the copy */
        long secs = DATE_num_sec(&d);
        Date utc;
        break_gm(secs, &utc);
        utc_hour = utc.hour;
        utc_min = utc.min;
        break_gm(secs + z.off, &d);
    }
    if (d.year < 0) d.year = 1980;
    int year = d.year % 100;
    if (d.month == MISSING) return format("%2.2d", year);
    if (d.month < 1 || d.month > 12) d.month = 1;
    const char *mon = months[d.month - 1];
    if (d.day == MISSING) return format("%3s %2.2d", mon, year);
    if (d.day < 0 || d.day > 31) d.day = 1;
    if (d.hour == MISSING) return format("%2d %3s %2.2d", d.day, mon, year);
    if (d.hour < 0 || d.hour > 23) d.hour = 0;
    if (d.min != MISSING && (d.min < 0 || d.min > 59)) d.min = 0;
    if (z.off == 0) {
        utc_hour = d.hour;
        utc_min = d.min;
    }

    std::string time_part;
    if (z.pm != 0)
        time_part = clock12(d.hour, d.min, utc_hour, utc_min, z);
    else if (d.min == MISSING)
        time_part = format("%2.2d%s", d.hour, z.str);
    else
        time_part = format("%2.2d%2.2d%s", d.hour, d.min, z.str);
    return time_part + format(" %2d %3s %2.2d", d.day, mon, year);
}

} // namespace

int DATE_make_label(const Date *date, char *str, int size)
{
    if (!str || size < 1) return -1;
    if (!date) {
        str[0] = '\0';
        return -1;
    }
    return put_label(str, size, {}, [date](const Zone &z, std::string_view) { return date_label(date, z); });
}

int DATE_decode_month(const char *str)
{
    if (!str || !str[0]) return 0;
    switch (str[0]) {
    case 'F': case 'f': return 2;
    case 'S': case 's': return 9;
    case 'O': case 'o': return 10;
    case 'N': case 'n': return 11;
    case 'D': case 'd': return 12;
    default: break;
    }
    if ((str[0] == 'J' && str[1] == 'A') || (str[0] == 'j' && str[1] == 'a')) return 1;
    if (!str[1] || !str[2]) return 0;

    /* first and third letters, both upper or both lower case */
    static const struct {
        char first, third;
        int month;
    } pairs[] = {
        {'J', 'N', 6},
        {'J', 'L', 7},
        {'M', 'R', 3},
        {'M', 'Y', 5},
        {'A', 'R', 4},
        {'A', 'G', 8},
    };
    for (const auto &p : pairs) {
        if ((str[0] == p.first && str[2] == p.third) ||
            (str[0] == p.first + ('a' - 'A') && str[2] == p.third + ('a' - 'A')))
            return p.month;
    }
    return 0;
}

namespace {

/* The parts of a label one form read. */
struct LabelParts {
    int hour = MISSING, min = MISSING, sec = MISSING, day = MISSING, month = MISSING, year = MISSING;
    char mon[4] = "";
    bool has_word = false;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

/* Reads text against one form of the reader, each field whole: 'h',
 * 'm', 's', 'd', 'y' and 'o' (hour, minute, second, day, year, month) are
 * one or two digits, 'W' the three letters of a month word, ' ' one or
 * more blanks, any other character itself.  Blanks may stand before the
 * first field; the text must end with the form.  A field of digits is
 * not read as its leading digits ("245" is no year, "1e999" no hour). */
bool read_form(std::string_view text, const char *form, LabelParts &p)
{
    size_t at = 0;
    while (at < text.size() && is_blank(text[at])) at++;
    for (const char *f = form; *f; f++) {
        switch (*f) {
        case ' ':
            if (at >= text.size() || !is_blank(text[at])) return false;
            while (at < text.size() && is_blank(text[at])) at++;
            break;
        case 'W':
            if (text.size() - at < 3) return false;
            for (int k = 0; k < 3; k++) {
                if (is_blank(text[at + k])) return false;
                p.mon[k] = text[at + k];
            }
            p.mon[3] = '\0';
            p.has_word = true;
            at += 3;
            break;
        case 'h': case 'm': case 's': case 'd': case 'y': case 'o': {
            int v = 0, n = 0;
            while (n < 2 && at < text.size() && is_digit(text[at])) v = v * 10 + (text[at++] - '0'), n++;
            if (n == 0) return false;
            int *part = *f == 'h' ? &p.hour : *f == 'm' ? &p.min : *f == 's' ? &p.sec
                      : *f == 'd' ? &p.day : *f == 'y' ? &p.year : &p.month;
            *part = v;
            break;
        }
        default:
            if (at >= text.size() || text[at] != *f) return false;
            at++;
            break;
        }
    }
    while (at < text.size() && is_blank(text[at])) at++;
    return at == text.size();
}

/* The reader's forms in their order; 0 when none reads the text. */
/* A tail form of the reader: the last n characters, where the text
 * before them ends in a blank (or there is none): "1e999Z  5 MAR 24" holds
 * no label "99Z  5 MAR 24". */
bool read_tail(std::string_view text, size_t n, const char *form, LabelParts &p)
{
    if (text.size() < n) return false;
    const size_t at = text.size() - n;
    if (at > 0 && !is_blank(text[at - 1]) && !is_blank(text[at])) return false;
    p = LabelParts{};
    return read_form(text.substr(at), form, p);
}

bool read_label(std::string_view text, LabelParts &p)
{
    /* a label ends a line: what follows it is blanks or a line end */
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    const size_t len = text.size();
    p = LabelParts{};
    if (read_form(text, "hZ d W y", p)) return true;
    if (read_tail(text, 15, "hmZ d W y", p)) {
        /* ' 930Z': a blank-padded hour of one digit */
        if (text[len - 15] == ' ') {
            p.hour = text[len - 14] - '0';
            p.min = (text[len - 13] - '0') * 10 + (text[len - 12] - '0');
        }
        return true;
    }
    if (read_tail(text, 19, "h:m:sZ d W y", p)) return true;
    if (read_tail(text, 13, "hZ d W y", p)) return true;
    p = LabelParts{};
    if (read_form(text, "y o d h", p)) return true;
    p = LabelParts{};
    return false;
}

/* Digits only, between least and most of them. */
bool digits_of(std::string_view w, size_t least, size_t most)
{
    if (w.size() < least || w.size() > most) return false;
    for (char c : w)
        if (!is_digit(c)) return false;
    return true;
}

/* The words of a text, blank-separated. */
std::vector<std::string_view> label_words(std::string_view text)
{
    std::vector<std::string_view> w;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_blank(text[at])) at++;
        size_t end = at;
        while (end < text.size() && !is_blank(text[end])) end++;
        if (end > at) w.push_back(text.substr(at, end - at));
        at = end;
    }
    return w;
}

/* A zone name as DATE_set_TZ keeps it: up to four characters, no ':'. */
bool zone_name(std::string_view w)
{
    return !w.empty() && w.size() <= 4 && w.find(':') == std::string_view::npos;
}

/* The number of a word of digits (digits_of has judged it). */
int number_of(std::string_view w)
{
    int v = 0;
    for (char c : w) v = v * 10 + (c - '0');
    return v;
}

/* A time of day in 24 hours as the writer puts it before a zone: an hour
 * of one or two digits ("2", "07") or hour and minute of four ("0730"),
 * each within its range (no hour 24, no minute 60). */
bool day_clock(std::string_view w)
{
    if (digits_of(w, 1, 2)) return number_of(w) <= 23;
    return digits_of(w, 4, 4) && number_of(w.substr(0, 2)) <= 23 && number_of(w.substr(2)) <= 59;
}

/* The time part of a label the writer makes (the words before day, month
 * and year, or before the weekday of a forecast): in 24 hours an hour, or
 * hour and minute, then "Z" or a blank and the zone's name ("12Z", "2Z",
 * "1230 EST", "2 EST"); in 12 hours "7 AM", "7:05 PM" with "Z" or a blank
 * and the zone's name, then, in the clock style that shows it, the UTC
 * time in brackets ("[12Z]", "[1205Z]").  Every hour and minute within
 * its range. */
bool written_time(std::vector<std::string_view> w)
{
    if (w.empty()) return false;
    /* the UTC time in brackets: " [12Z]" or " [1205Z]" */
    const std::string_view last = w.back();
    const bool bracket = last.size() >= 4 && last.front() == '[' && last.back() == ']';
    if (bracket) {
        const std::string_view utc = last.substr(1, last.size() - 2);
        const std::string_view clock = utc.substr(0, utc.size() - 1);
        if (utc.back() != 'Z' || !(clock.size() == 2 || clock.size() == 4) || !day_clock(clock)) return false;
        w.pop_back();
        if (w.empty()) return false;
    }
    std::string_view first = w[0];
    const bool twelve = w.size() >= 2 && (w[1].starts_with("AM") || w[1].starts_with("PM"));
    if (twelve) {
        /* "7 AM", "7:05 AM" (hours 1 to 12), then "Z" right after it or a
         * blank and a name */
        const size_t colon = first.find(':');
        const std::string_view hour = first.substr(0, colon);
        if (!digits_of(hour, 1, 2) || number_of(hour) < 1 || number_of(hour) > 12) return false;
        if (colon != std::string_view::npos) {
            const std::string_view minute = first.substr(colon + 1);
            if (!digits_of(minute, 2, 2) || number_of(minute) > 59) return false;
        }
        const std::string_view ampm = w[1].substr(2);
        if (!ampm.empty() && ampm != "Z") return false;
        return w.size() == 2 || (w.size() == 3 && ampm.empty() && zone_name(w[2]));
    }
    if (bracket) return false;
    /* "12Z", "1205Z", "12 EST", "1205 EST" */
    if (first.back() == 'Z' && w.size() == 1) first.remove_suffix(1);
    if (!day_clock(first)) return false;
    return w.size() == 1 || (w.size() == 2 && zone_name(w[1]));
}

/* DATE_label_whole of the date labels proper (text without its trailing
 * blanks, not empty). */
bool plain_label_whole(std::string_view text)
{
    LabelParts p;
    if (read_label(text, p)) {
        const int month = p.has_word ? DATE_decode_month(p.mon) : p.month;
        /* a month word of letters ("J4N" would be taken for June) */
        for (int k = 0; p.has_word && k < 3; k++)
            if (!std::isalpha(static_cast<unsigned char>(p.mon[k]))) return false;
        return month >= 1 && month <= 12 && p.day >= 0 && p.day <= 31 && p.hour >= 0 && p.hour <= 23 &&
               (p.min == MISSING || p.min <= 59) && (p.sec == MISSING || p.sec <= 59);
    }
    /* the writer's forms the reader does not take: "24", "JAN 24",
     * " 5 JAN 24", and the labels of a display zone */
    std::vector<std::string_view> w = label_words(text);
    const size_t n = w.size();
    if (!digits_of(w[n - 1], 2, 2)) return false;
    if (n == 1) return true;
    if (w[n - 2].size() != 3 || DATE_decode_month(std::string(w[n - 2]).c_str()) == 0) return false;
    if (n == 2) return true;
    if (!digits_of(w[n - 3], 1, 2)) return false;
    if (n == 3) return true;
    w.resize(n - 3);
    return written_time(w);
}

/* A day, a month word and a year as the label makers write them. */
bool day_month_year(std::string_view d, std::string_view m, std::string_view y)
{
    if (!digits_of(d, 1, 2) || !digits_of(y, 1, 2) || m.size() != 3) return false;
    for (char c : m)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return number_of(d) <= 31 && DATE_decode_month(std::string(m).c_str()) != 0;
}

bool is_weekday(std::string_view w)
{
    for (const char *day : day_of_week)
        if (w == day) return true;
    return false;
}

/* Where the words after the last "for", "valid" or "from" among the
 * first end words of w begin: the words after the forecast's length,
 * model and kind; 0 when there is no such word. */
size_t after_keyword(const std::vector<std::string_view> &w, size_t end)
{
    for (size_t k = end; k-- > 0;)
        if (w[k] == "for" || w[k] == "valid" || w[k] == "from") return k + 1;
    return 0;
}

/* Whether the last word of text, a year, is as the makers write it
 * where a label has no time of day: two digits, or one padded with a
 * blank ("14 OCT  1"); a year of one digit without it is a year cut. */
bool padded_year(std::string_view text, std::string_view year)
{
    const size_t at = static_cast<size_t>(year.data() - text.data());
    return year.size() == 2 || (at >= 2 && is_blank(text[at - 1]) && is_blank(text[at - 2]));
}

/* The forecast and valid-time labels of the label makers that hold a
 * date: 1 when text is one and whole, 0 when it has their form and is
 * damaged, -1 when it has neither form.  The forms: a valid time with its
 * weekday, after a time of day or after "valid" ("12 hour GFS valid 0Z
 * SAT  6 JAN 24", "SAT  6 JAN  4"); a date label after "for", "valid" or
 * "from" ("GFS analysis for  5 JAN 24", "3 hour GFS from 12Z  5 JAN
 * 24"), or after "valid" a day, month and year with the year
 * blank-padded ("Analysis valid 14 OCT  1").  After "valid" there is
 * always a day, month and year. */
int dated_label(std::string_view text)
{
    const std::vector<std::string_view> w = label_words(text);
    const size_t n = w.size();
    if (n >= 4 && is_weekday(w[n - 4]) && day_month_year(w[n - 3], w[n - 2], w[n - 1])) {
        const size_t from = after_keyword(w, n - 4);
        /* a year of one digit where no time stands before the weekday */
        if (from == n - 4) return w[n - 1].size() == 2 || padded_year(text, w[n - 1]) ? 1 : 0;
        return w[n - 1].size() == 2 &&
                       written_time({w.begin() + static_cast<long>(from), w.begin() + static_cast<long>(n - 4)})
                   ? 1 : 0;
    }
    const size_t from = after_keyword(w, n);
    if (from == 0) return -1;
    if (from == n || (w[from - 1] == "valid" && n - from < 3)) return 0;
    if (n - from == 3 && day_month_year(w[n - 3], w[n - 2], w[n - 1])) return padded_year(text, w[n - 1]) ? 1 : 0;
    return plain_label_whole(text.substr(static_cast<size_t>(w[from].data() - text.data()))) ? 1 : 0;
}

/* The labels of the label makers, which a grid carries and its file
 * keeps: those that hold a date (dated_label), and those of no date (a
 * length and a model name, "120 hour ETA", or an analysis of no time,
 * "ETA analysis"). */
bool maker_label(std::string_view text)
{
    const int dated = dated_label(text);
    if (dated >= 0) return dated == 1;
    const std::vector<std::string_view> w = label_words(text);
    const size_t n = w.size();
    static const std::string_view units[] = {"hour", "day", "month", "min", "s"};
    float length = 0;
    if (n >= 2 && token_float(w[0], &length))
        for (std::string_view u : units)
            if (w[1] == u) return true;
    return w[n - 1] == "analysis";
}

/* Text without its trailing blanks and line ends. */
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
    return text;
}

/* The ends of the labels the makers write, from the time of day on, in
 * the longest shape of each word: a time of day, then a date with or
 * without its weekday.  A label cut at the end of its line lost the rest
 * of one of them.  With each word the part it holds: t time of day, w
 * weekday, d day, m month, y year. */
struct LabelEnd {
    std::string words, parts;
};
const std::vector<LabelEnd> &label_ends()
{
    static const std::vector<LabelEnd> ends = [] {
        const LabelEnd times[] = {{"12:30 PM ABCD [1230Z]", "tttt"}, {"7:30 PM ABCD [1230Z]", "tttt"},
                                  {"12 PM ABCD [12Z]", "tttt"},      {"1230 ABCD", "tt"}};
        const LabelEnd dates[] = {{"WED 30 JAN 24", "wdmy"}, {"30 JAN 24", "dmy"}};
        std::vector<LabelEnd> all;
        for (const LabelEnd &t : times)
            for (const LabelEnd &d : dates) all.push_back({t.words + " " + d.words, t.parts + d.parts});
        return all;
    }();
    return ends;
}

/* Whether part, what a cut left of a word, can begin word and is less: a
 * character of the same kind (digit, letter, other) at each place. */
bool can_begin(std::string_view part, std::string_view word)
{
    if (part.size() >= word.size()) return false;
    const auto kind = [](char c) { return is_digit(c) ? 1 : std::isalpha(static_cast<unsigned char>(c)) ? 2 : 3 + c; };
    for (size_t k = 0; k < part.size(); k++)
        if (kind(part[k]) != kind(word[k])) return false;
    return true;
}

/* The parts a cut lost as a message names them: "its year", "its month
 * and year", "its weekday, day, month and year"; a cut in the time of day
 * lost "its time and date" (whether a weekday stood there is not told). */
std::string lost_parts(const std::string &parts)
{
    if (parts.find('t') != std::string::npos) return "its time and date";
    static const struct {
        char part;
        const char *name;
    } names[] = {{'w', "weekday"}, {'d', "day"}, {'m', "month"}, {'y', "year"}};
    std::vector<const char *> lost;
    for (const auto &n : names)
        if (parts.find(n.part) != std::string::npos) lost.push_back(n.name);
    std::string out = "its";
    for (size_t k = 0; k < lost.size(); k++)
        out += std::string(k == 0 ? " " : k + 1 == lost.size() ? " and " : ", ") + lost[k];
    return out;
}

} // namespace

int DATE_decode_label(const char *str, Date *date)
{
    if (!date) return 0;
    DATE_init(date);
    if (!str) return 0;
    LabelParts p;
    if (!read_label(str, p)) return 0;
    date->year = widen_year(p.year);
    date->month = p.has_word ? DATE_decode_month(p.mon) : p.month;
    date->day = p.day;
    date->hour = p.hour;
    date->min = p.min;
    date->sec = p.sec;
    return 0;
}

bool DATE_label_whole(const char *str)
{
    if (!str) return true;
    const std::string_view text = trimmed(str);
    /* no date at all is what a writer without one writes */
    if (text.find_first_not_of(" \t") == std::string_view::npos) return true;
    return plain_label_whole(text) || maker_label(text);
}

std::string DATE_line_damage(std::string_view line, size_t kept)
{
    const std::string_view text = trimmed(line);
    if (text.size() > kept)
        return "Date line longer than " + std::to_string(kept) + " characters: " + quoted_word(text);
    if (!DATE_label_whole(std::string(text).c_str())) return "Not a date label: " + quoted_word(text);
    return "";
}

std::string DATE_label_cut(std::string_view line, size_t kept)
{
    /* a writer cut the label at its buffer: the line is as long as the
     * record keeps, blanks at its end included */
    if (line.size() != kept || kept == 0 || DATE_label_whole(std::string(line).c_str())) return "";
    const bool word_cut = !is_blank(line.back());
    const std::vector<std::string_view> kept_words = label_words(line);
    const std::string_view last = kept_words.empty() ? std::string_view() : kept_words.back();
    /* the parts that any end of a label the line can have been cut from
     * lost: what the cut may have taken */
    std::string lost;
    const auto try_end = [&lost](const std::string &text, const std::string &parts) {
        if (plain_label_whole(text) || dated_label(text) == 1) lost += parts;
    };
    for (const LabelEnd &end : label_ends()) {
        const std::vector<std::string_view> words = label_words(end.words);
        for (size_t i = 0; i < words.size(); i++) {
            const std::string rest = end.words.substr(static_cast<size_t>(words[i].data() - end.words.data()));
            const std::string parts = end.parts.substr(i);
            /* the words kept are whole, and the words from i on are lost */
            try_end(std::string(line) + (word_cut ? " " : "") + rest, parts);
            /* the last word kept is the beginning of word i */
            if (word_cut && can_begin(last, words[i]))
                try_end(std::string(line.substr(0, line.size() - last.size())) + rest, parts);
        }
    }
    if (lost.empty()) return "";
    return "Date label cut at " + std::to_string(kept) + " characters, " + lost_parts(lost) +
           " lost: " + quoted_word(trimmed(line));
}

int DATE_make_seq(Date *date, char *str)
{
    if (!str) return -1;
    if (!date) {
        str[0] = '\0';
        return -1;
    }
    if (date->year < 0) date->year = 1980;
    if (date->month < 1 || date->month > 12) date->month = 1;
    if (date->day < 0 || date->day > 31) date->day = 1;
    if (date->hour < 0 || date->hour > 23) date->hour = 0;
    if (date->min < 0 || date->min > 59) date->min = 0;
    return put_text(str, DATE_SEQ_LEN,
                    format("%4.4d%2.2d%2.2d%2.2d%2.2d", date->year, date->month, date->day,
                           date->hour, date->min));
}

int DATE_decode_seq(const char *str, Date *date)
{
    if (!str || !date) return -1;
    sscanf(str, "%4d%2d%2d%2d%2d", &date->year, &date->month, &date->day, &date->hour, &date->min);
    return 0;
}

char *DATE_fhour_label(char *str, int fhour, int flag, int size)
{
    if (!str || size < 1) return str;
    /* half days from 12 to 60 hours when the date carries no hour */
    static const struct {
        int hours;
        const char *text;
    } half_days[] = {
        {12, "0.5 day"}, {24, "1 day"}, {36, "1.5 day"}, {48, "2 day"}, {60, "2.5 day"},
    };
    std::string out;
    if (fhour == 800 || fhour == 900) {
        /* zero days or zero months: no length, as for 0 */
    } else if (fhour > 900) {
        out = format("%d month", fhour - 900);
    } else if (fhour > 800) {
        out = format("%d day", fhour - 800);
    } else {
        if (flag) {
            for (const auto &row : half_days)
                if (row.hours == fhour) out = row.text;
        }
        if (!out.empty()) {
        } else if (fhour > 60 && fhour % 24 == 0) {
            out = format("%d day", fhour / 24);
        } else if (fhour > 60 && fhour % 24 == 12) {
            out = format("%d.5 day", fhour / 24);
        } else if (fhour != 0 && fhour != MISSING) {
            out = format("%d hour", fhour);
        }
    }
    put_text(str, size, out);
    return str;
}

int DATE_format_label(char *str, const char *format_str, int fhour, const char *model,
                      const Date *date, int size)
{
    if (!str || !format_str || size < 1) return -1;
    Date d;
    if (date)
        d = *date;
    else
        DATE_init(&d);
    TimeCode t = split_time_code(fhour);
    /* parts not set write nothing */
    auto two = [](int v) { return v == MISSING ? std::string() : format("%2.2d", v); };

    std::string out;
    for (const char *p = format_str; *p; p++) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        char code = *++p;
        if (!code) break;
        char fh[DATE_FHOUR_LEN];
        switch (code) {
        case 'F': out += DATE_fhour_label(fh, t.h, d.hour == MISSING); break;
        case 'f': out += format("%d", fhour); break;
        case 'x': if (model) out += model; break;
        case 'y': out += d.year == MISSING ? std::string() : format("%2.2d", d.year % 100); break;
        case 'm': out += two(d.month); break;
        case 'M': out += DATE_month(d.month); break;
        case 'd': out += two(d.day); break;
        case 'h': out += two(d.hour); break;
        case 'n': out += two(d.min); break;
        default: out += code; break;
        }
    }
    return put_text(str, size, out);
}

/* ---- Forecast and valid-time labels ---- */

namespace {

/* The name of a model code for the forecast labels, from the model table
 * ("mod_name.lup"); a model the table lacks, or no table, is unnamed. */
std::string model_name(int model)
{
    char name[VAR_MODEL_LEN];
    return VAR_model(name, model) ? std::string(name) : std::string();
}

/* The forecast length and the blank after it, when there is a length. */
std::string length_text(int h, int flag)
{
    if (h == 0 || h == MISSING) return std::string();
    char fh[DATE_FHOUR_LEN];
    return std::string(DATE_fhour_label(fh, h, flag)) + " ";
}

} // namespace

int DATE_make_label_for(int fhour, int model, time_t seconds, char *str, int size)
{
    if (!str || size < 1) return -1;
    TimeCode t = split_time_code(fhour);
    const std::string name = model_name(model);
    if (seconds == 0) {
        std::string out = length_text(t.h, 0) + name;
        if (t.h == 0) out += " analysis";
        put_text(str, size, out);
        return -1;
    }
    const auto build = [&t, seconds](const Zone &z, std::string_view model_text) {
        std::string out = length_text(t.h, 0) + std::string(model_text);
        bool forecast = false;
        if (t.f > 5 && t.s == 0) {
            out += " analysis valid";
        } else if (t.h == 0) {
            out += " analysis for";
        } else {
            out += " valid";
            forecast = true;
        }
        long valid = add_forecast(static_cast<long>(seconds), t.s);
        Date utc, disp;
        break_gm(valid, &utc);
        break_gm(valid + z.off, &disp);
        std::string time_part = valid_hour("%2.2d%s", disp, utc, z);
        const char *mon = DATE_month(disp.month);
        if (forecast)
            out += format(" %s %3s %2d %3s %2.2d", time_part.c_str(), weekday(disp.wday), disp.day, mon,
                          disp.year % 100);
        else
            out += format(" %s %2d %3s %2.2d", time_part.c_str(), disp.day, mon, disp.year % 100);
        return out;
    };
    return put_label(str, size, name, build);
}

int DATE_make_label_for_time_mod(int fhour, const char *model, const Date *date, char *str,
                                 int size)
{
    if (!str || size < 1) return -1;
    if (!date) {
        str[0] = '\0';
        return -1;
    }
    TimeCode t = split_time_code(fhour);
    bool no_hour = date->hour == MISSING;
    bool named = model && model[0];
    Date copy = forecast_copy(date);
    const auto build = [&](const Zone &z, std::string_view model_text) {
        std::string out = length_text(t.h, no_hour) + std::string(model_text);
        if (t.k == 0 && (t.h == 0 || t.h == MISSING))
            return out + (named ? " analysis for " : "Analysis for ") + date_label(&copy, z);

        bool forecast = false;
        if (t.f > 0 && t.s == 0) {
            out += named ? " analysis valid" : "Analysis valid";
        } else {
            out += " valid";
            forecast = true;
        }
        Date utc, disp;
        valid_dates(&copy, t.s, &utc, &disp, z);
        std::string time_part = valid_hour("%d%s", disp, utc, z);
        const char *mon = DATE_month(disp.month);
        int year = disp.year % 100;
        if (forecast && no_hour)
            out += format(" %3s %2d %3s %2d", weekday(disp.wday), disp.day, mon, year);
        else if (forecast)
            out += format(" %s %3s %2d %3s %2.2d", time_part.c_str(), weekday(disp.wday), disp.day, mon,
                          year);
        else if (no_hour)
            out += format(" %2d %3s %2d", disp.day, mon, year);
        else
            out += format(" %s %2d %3s %2.2d", time_part.c_str(), disp.day, mon, year);
        return out;
    };
    return put_label(str, size, model ? model : "", build);
}

int DATE_make_label_for_time(int fhour, int model, const Date *date, char *str, int size)
{
    /* model names are at most nine characters */
    std::string name = model_name(model).substr(0, 9);
    return DATE_make_label_for_time_mod(fhour, name.c_str(), date, str, size);
}

int DATE_make_label_for_length(long long length, int months, int model, const Date *date, char *str, int size)
{
    if (!str || size < 1) return -1;
    if (!date || length < 0) {
        str[0] = '\0';
        return -1;
    }
    std::string span;
    if (months) span = format("%lld month", length);
    else if (length % 3600 == 0) span = format("%lld hour", length / 3600);
    else if (length % 60 == 0) span = format("%lld min", length / 60);
    else span = format("%lld s", length);
    /* model names are at most nine characters, as for a time code */
    std::string name = model_name(model).substr(0, 9);
    Date d = forecast_copy(date);
    const bool no_hour = d.hour == MISSING;
    if (no_hour) d.hour = 0;
    if (d.min == MISSING) d.min = 0;
    const long start = DATE_num_sec(&d);
    /* beyond what the clock counts: the length alone */
    constexpr long long SPAN_MAX = 200LL * 366 * 86400;
    if (length > (months ? 2400 : SPAN_MAX)) return put_text(str, size, span + " " + name);
    const long valid = months ? add_months(start, static_cast<long>(length)) : start + static_cast<long>(length);
    const auto build = [&](const Zone &z, std::string_view model_text) {
        std::string out = span + " " + std::string(model_text) + " valid";
        Date utc, disp;
        break_gm(valid, &utc);
        break_gm(valid + z.off, &disp);
        const char *mon = DATE_month(disp.month);
        const int year = disp.year % 100;
        if (no_hour) return out + format(" %3s %2d %3s %2d", weekday(disp.wday), disp.day, mon, year);
        std::string time_part;
        if (z.pm != 0) time_part = clock12(disp.hour, disp.min ? disp.min : MISSING, utc.hour, utc.min, z);
        else if (disp.min) time_part = format("%2.2d%2.2d%s", disp.hour, disp.min, z.str);
        else time_part = format("%d%s", disp.hour, z.str);
        return out + format(" %s %3s %2d %3s %2.2d", time_part.c_str(), weekday(disp.wday), disp.day, mon, year);
    };
    return put_label(str, size, name, build);
}

int DATE_make_label_valid_time(int fhour, const Date *date, char *str, int size)
{
    if (!str || size < 1) return -1;
    if (!date) {
        str[0] = '\0';
        return -1;
    }
    TimeCode t = split_time_code(fhour);
    const auto build = [&](const Zone &z, std::string_view) {
        Date utc, disp;
        valid_dates(date, t.s, &utc, &disp, z);
        const char *mon = DATE_month(disp.month);
        int year = disp.year % 100;
        if (date->hour == MISSING) return format("%3s %2d %3s %2.2d", weekday(disp.wday), disp.day, mon, year);
        std::string time_part = valid_hour("%d%s", disp, utc, z);
        return format("%s %3s %2d %3s %2.2d", time_part.c_str(), weekday(disp.wday), disp.day, mon, year);
    };
    return put_label(str, size, {}, build);
}

int DATE_valid_date(int fhour, const Date *date, Date *valid)
{
    if (!valid) return -1;
    DATE_init(valid);
    if (!date || date->year == MISSING) return -1;
    Date disp;
    valid_dates(date, split_time_code(fhour).s, valid, &disp, zone);
    return 0;
}

/* ---- Report-time window ---- */

namespace {

/* What a decode_hour text asks for: the hour and minute taken (MISSING
 * where not changed), the window, and which messages it prints. */
struct DecodeHour {
    int hour, min;
    int pre, post;
    bool taken;       /* an hour was taken (every form but ':-P+Q') */
    bool show_range;  /* the form carries a window number */
};

/* The base date moved back by hours; it becomes the new base. */
void move_base_back(long hours)
{
    Date d = file_date;
    break_gm(DATE_num_sec(&d) - 3600 * hours, &file_date);
}

/* Reads decode_hour by its first matching form: 'H[:M][-P[+Q]]',
 * ':-P+Q', and the "cu" forms relative to the base date. */
void read_decode_hour(const char *text, DecodeHour *dh)
{
    int a = 0, b = 0, c = 0, e = 0;
    int n = sscanf(text, "%d:%d-%d+%d", &a, &b, &c, &e);
    if (n >= 2) {
        dh->hour = a;
        dh->min = b;
        if (n >= 3) dh->pre = -c;
        if (n >= 4) dh->post = e;
        dh->taken = true;
        dh->show_range = n >= 3;
        return;
    }
    if (n == 1) {
        n = sscanf(text, "%d-%d+%d", &a, &c, &e);
        dh->hour = a;
        dh->min = 0;
        if (n >= 2) dh->pre = -c;
        if (n >= 3) dh->post = e;
        dh->taken = true;
        dh->show_range = n >= 2;
        return;
    }
    if (sscanf(text, ":-%d+%d", &c, &e) == 2) {
        dh->pre = -c;
        dh->post = e;
        dh->show_range = true;
        return;
    }
    if (strnicmp(text, "cu:cu", 5) == 0) {
        n = sscanf(text + 5, "-%d+%d", &c, &e);
        if (n == 2) {
            dh->pre = -c;
            dh->post = e;
        }
        dh->hour = file_date.hour;
        dh->min = file_date.min;
        dh->taken = true;
        dh->show_range = n >= 1;
        return;
    }
    if (strnicmp(text, "cu", 2) != 0) return;
    const char *rest = text + 2;
    dh->taken = true;
    dh->show_range = true;
    if (sscanf(rest, "-%d-%d+%d", &a, &c, &e) == 3) {
        move_base_back(a);
        dh->hour = file_date.hour;
        dh->min = file_date.min;
        dh->pre = -c;
        dh->post = e;
    } else if (sscanf(rest, "-%d+%d", &c, &e) == 2) {
        dh->hour = file_date.hour;
        dh->min = 0;
        dh->pre = -c;
        dh->post = e;
    } else if (sscanf(rest, "-%d", &a) == 1) {
        move_base_back(a);
        dh->hour = file_date.hour;
        dh->min = file_date.min;
        dh->show_range = false;
    } else if (sscanf(rest, ":%d-%d+%d", &b, &c, &e) == 3) {
        dh->hour = file_date.hour;
        dh->min = b;
        dh->pre = -c;
        dh->post = e;
    } else if (sscanf(rest, ":%d", &b) == 1) {
        dh->hour = file_date.hour;
        dh->min = b;
    } else {
        dh->hour = file_date.hour;
        dh->min = 0;
        dh->show_range = false;
    }
}

/* A negative value -(100 o + k) names the latest multiple of k at or
 * before the base value, plus o; it needs a base value.  A step of 0 is
 * refused (MISSING: the base keeps its own value) since it divides. */
int resolve_step(int value, int base, const char *what)
{
    if (value >= 0 || value == MISSING || base == MISSING) return value;
    long code = -static_cast<long>(value);
    long k = code % 100, o = code / 100;
    if (k == 0) {
        MESS_print(M_warn, "DATE_set_datim: %s step of 0 in %d refused\n", what, value);
        return MISSING;
    }
    return static_cast<int>((base / k) * k + o);
}

} // namespace

int DATE_set_range(int pre, int post)
{
    min_pre = pre;
    min_post = post;
    begin_sec = base_sec + 60L * min_pre;
    end_sec = base_sec + 60L * min_post;
    return 0;
}

int DATE_set_datim(const Date *date)
{
    if (!date) return 0;
    file_date = *date;
    Date forced;
    DATE_init(&forced);
    FILE_get_time(&forced);

    DecodeHour dh{forced.hour, forced.min, min_pre, min_post, false, false};
    const char *text = RES_get("decode_hour");
    if (text) read_decode_hour(text, &dh);

    int hour = resolve_step(dh.hour, file_date.hour, "hour");
    int min = resolve_step(dh.min, file_date.min, "minute");
    if (hour != MISSING) file_date.hour = hour;
    if (min != MISSING) file_date.min = min;
    if (file_date.min == MISSING) file_date.min = 0;

    if (dh.taken) MESS_print(M_mess, "Decoding for: %2.2d:%2.2dZ\n", file_date.hour, file_date.min);
    if (dh.show_range) MESS_print(M_mess, "Decoding range: %d +%d mins\n", dh.pre, dh.post);

    base_sec = DATE_num_sec(&file_date);
    DATE_set_range(dh.pre, dh.post);
    return 0;
}

int DATE_get_datim(Date *date)
{
    if (date) *date = file_date;
    return 0;
}

int DATE_chk_range(int date)
{
    if (date == MISSING) return 0;
    long h = date / 100, m = date % 100;
    long H = file_date.hour, M = file_date.min;
    long d = h - H;
    long shift;
    /* place the report hour on the day that puts it within 12 hours of the base */
    if (h == H)
        shift = 0;
    else if (h == H - 1 || (h == 23 && H == 0))
        shift = -3600;
    else if (d > 11)
        shift = -(24 - d) * 3600;
    else if (d < -11)
        shift = (d + 24) * 3600;
    else
        shift = d * 3600;
    long report = base_sec + 60 * (m - M) + shift;
    int in = begin_sec <= report && report <= end_sec ? 1 : 0;
    MESS_print(0x40000000, "%d %ld %ld-%ld = %d\n", date, report - base_sec, begin_sec - base_sec,
               end_sec - base_sec, in);
    return in;
}
