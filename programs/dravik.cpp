/* dravik.cpp - the sounding program: reads its configuration, opens a grid
 * file, asks for a station and forecast times, and for each time extracts a
 * sounding at the station, prints its analysis tables and draws the
 * diagrams the plot-type prompt yields.  Keeps the plot
 * domain of the diagrams as its only file-scope state. */
#include "zem.h"
#include "zemresrc.h"
#include "zemgrd.h"
#include "zemupa.h"

#include <cstdio>

namespace {

/* Plot domain of every diagram: all-missing unless plot_domain is set. */
Domain domain;

/* Levels of the sounding array; extraction fills at most
 * GRD_SOUND_MIN_LEVELS of them, the rest is room for the sounding module. */
constexpr int SOUND_LEVELS = 300;

/* Exit status of a run with one chosen time that gave no sounding. */
constexpr int STATUS_NO_SOUNDING = 10;
/* Exit status when the station cannot be found. */
constexpr int STATUS_NO_STATION = 31;

/* Warning-class bit of the open and station failures. */
constexpr M_type WARN_MAIN = 0x40;

/* The sounding array; the sounding module keeps pointers into it, so it
 * lives as long as the program. */
UPA_level sm[SOUND_LEVELS];

/* Prints the heading and the tables of the current sounding. */
void print_sounding(const char *id, float lat, float lon)
{
    THERM_print_sounding(id, lat, lon);
}

} // namespace

int main(int argc, char **argv)
{
    DOM_init(&domain);
    RES_init(argc, argv, RES_dravik_keyed, RES_dravik_positional);

    if (FLAG_help()) {
        char temp_str[150];
        RES_get_progname(temp_str);
        MESS_print(M_print, "%s: This program contours existing grids on a background map\n", temp_str);
        RES_help_print(temp_str, RES_dravik_keyed, RES_dravik_positional);
        ZEM_exit(0);
    }

    GRD_in_file();
    RES_getval("plot_domain", &domain, CV_domain);
    MESS_print_prog("MODEL GRIDDED SOUNDING PLOTTING");

    char file[FILE_NAME_LEN] = "";
    FILE_get_file("Enter the grid filename: ", file);
    Date file_date{};
    FILE_get_date(&file_date);
    THERM_set_date(&file_date);

    int file_type = 0;
    int grd_fd = GRD_open(file, 0, &file_type);
    if (grd_fd == -1) {
        MESS_print(WARN_MAIN, "Unable to open grid file:%s: %s\n", file, GRD_open_error());
        /* a file refused as damaged ends the run as damaged input does */
        if (ZEM_get_status() == ZEM_STATUS_DAMAGED) ZEM_exit(ZEM_STATUS_DAMAGED);
        return -1;
    }
    MESS_print(M_mess, "Reading from grid file:%s\n", file);
    if (FILE_hdr_set_date(&file_date, file)) GRD_hdr_open(grd_fd, file);
    GRD_info info{};
    GRD_getinfo(grd_fd, &info);
    GRD_snd_param();

    char id[GRD_ID_LEN] = "";
    float lat = MISSING, lon = MISSING;
    /* the prompt names a station not found or a place out of range, with
     * the text and where it was written; a station database found
     * damaged on the way (or holding no station) ends the run as damaged
     * input does */
    const bool damaged_before = ZEM_get_status() == ZEM_STATUS_DAMAGED;
    if (GRD_prompt_id(id, &lat, &lon) <= 0)
        ZEM_exit(!damaged_before && ZEM_get_status() == ZEM_STATUS_DAMAGED ? ZEM_STATUS_DAMAGED : STATUS_NO_STATION);
    THERM_set_id(id, MISSING);

    int tried = 0, made = 0;
    while (GRD_prompt_time()) {
        tried++;
        int num = 0;
        float sfcp = MISSING;
        if (!GRD_get_sound(grd_fd, lat, lon, sm, &num, &sfcp)) continue;
        made++;
        THERM_set_data(sfcp, sm, num, sm, num);
        print_sounding(id, lat, lon);
        while (THERM_prompt_plot_type()) THERM_plot(&domain);
    }
    /* A run whose requested times were all refused or gave no sounding
     * reports that it made nothing, as the grid plots do, unless it met
     * damaged input on the way (a table of no entry leaves every grid
     * unnamed): that is why; a run that left an output unwritten or met
     * damaged grids ends with that. */
    if (made == 0 && (RES_get("time") || (FLAG_batch() && tried > 0)))
        ZEM_exit(ZEM_get_status() == ZEM_STATUS_DAMAGED ? ZEM_STATUS_DAMAGED : STATUS_NO_SOUNDING);
    ZEM_exit(0);
}
