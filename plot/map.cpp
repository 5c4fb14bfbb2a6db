/* map.cpp - map set-up and map settings: fits the window of transform 2 to
 * the current domain, so that plots draw in projection (or diagram)
 * coordinates, and holds the settings the map backgrounds read: the map
 * list, a default attribute string, the latitude/longitude line spacing and
 * the colour switch over filled contours.  State: those settings. */
#include "vezere.h"
#include "zem.h"

#include <cstring>

namespace {

char map_name[MAP_NAME_LEN] = "";      /* map list, items separated by ',' (MAP_file) */
char format[MAP_FORMAT_LEN] = "";      /* attribute string of unattributed database items */
float latln = 0, lonln = 0;            /* latitude/longitude line spacing; lines when latln > 0 */
int dot = 0;                           /* cross grid spacing at line crossings, 0 none */
int extra = 0;                         /* spacing of labels repeated along a line, 0 none */
int fill_cont = 0;                     /* 1: unattributed items in the colour over filled contours */

/* Copies a setting into its buffer; a longer text is cut, with a warning. */
void copy_setting(char *dest, int size, const char *src, const char *func)
{
    if (!src) src = "";
    if (std::strlen(src) >= static_cast<size_t>(size))
        MESS_print(M_warn, "%s: text cut to %d characters\n", func, size - 1);
    strntcpy(dest, src, size - 1);
}

} // namespace

int MAP_setup(Domain *domain)
{
    MAP_domain(domain);
    MAP_limits lim;
    MAP_get_limits(&lim);
    Glim win = {lim.x_min, lim.x_max, lim.y_min, lim.y_max};
    gset_win(2, &win);
    gsel_norm_tran(2);
    return 0;
}

int MAP_fill_cont(int value)
{
    fill_cont = value;
    return 0;
}

int MAP_latlon(float lat, float lon, int dt, int ex)
{
    latln = lat;
    lonln = lon;
    dot = dt;
    extra = ex;
    return 0;
}

int MAP_get_latlon(float *lat, float *lon)
{
    if (lat) *lat = latln;
    if (lon) *lon = lonln;
    return 0;
}

int MAP_file(const char *file)
{
    copy_setting(map_name, MAP_NAME_LEN, file, "MAP_file");
    return 0;
}

const char *MAP_get_file(void) { return map_name; }

int MAP_set_format(const char *str)
{
    copy_setting(format, MAP_FORMAT_LEN, str, "MAP_set_format");
    return 0;
}

const char *MAP_get_format(void) { return format; }

int MAP_get_window(Glim *wind)
{
    return GPH_get_win(2, wind);
}

float MAP_get_vert(void)
{
    Glim win;
    GPH_get_win(2, &win);
    return win.y_max - win.y_min;
}

float MAP_get_hor(void)
{
    Glim win;
    GPH_get_win(2, &win);
    return win.x_max - win.x_min;
}
