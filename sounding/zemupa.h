/* zemupa.h - upper-air and sounding records and the sounding modules.
 * UPA_level is one sounding level, WIND a direction and speed; the
 * analysis record THERM_values gathers the results of the layer, parcel
 * and wind computations.  Then the prototypes, one section per source
 * file; a module adds its prototypes to its own section only. */
#ifndef ZEMUPA_H
#define ZEMUPA_H

#include "zem.h"

#pragma GCC visibility push(default)   /* the library's face (see zem.h) */

/* ---- Sounding records ---- */

/* One sounding level; a sounding is an array from the surface upward,
 * passed as a pointer and a count.  Every member may be -9999. */
typedef struct {
    float p;            /* pressure, hPa */
    float h;            /* height, m above sea level */
    float t, td;        /* temperature and dew point, C */
    float dir;          /* degrees the wind blows from */
    float spd;          /* knots */
} UPA_level;

/* A storm motion or mean wind. */
typedef struct {
    float dir;          /* degrees the wind blows from */
    float spd;          /* knots */
} WIND;

/* Theta-e index: the largest fall of equivalent potential temperature over
 * one layer based at or below 700 hPa, and the extremes met on the way. */
typedef struct {
    float index;        /* K */
    float base, top;    /* hPa */
    float max, maxp;    /* K, hPa */
    float min, minp;    /* K, hPa */
} THETAE_params;

/* A lifted parcel. */
typedef struct {
    float Satad;        /* label of the saturated adiabat above the LCL, K */
    float plcl;         /* lifting condensation level, hPa */
    float tlcl;         /* temperature there, K */
    float cap;          /* largest environment-minus-parcel excess below 500 hPa, C */
    float lfc;          /* level of free convection, hPa; -1 none */
    float el;           /* equilibrium level, hPa */
    float mpl;          /* maximum parcel level, hPa */
    float Bel;          /* energy balance at el, J/kg */
    float Bmpl;         /* energy balance at mpl, J/kg */
    float Bplus;        /* positive energy (CAPE), J/kg; 0 without an LFC */
    float Bminus;       /* negative energy below the LFC (CIN), J/kg; -1 none (no LFC) */
    float wmax;         /* maximum updraft, m/s */
} PARCEL_params;

/* Storm-relative helicity of a layer. */
typedef struct {
    float dir_shr;      /* turning of the storm-relative wind, degrees */
    float pos_hel;      /* m2/s2 */
    float neg_hel;      /* m2/s2 */
    float tot_hel;      /* m2/s2 */
    float ave_hel;      /* per metre of counted depth, m/s2 */
    float rel_hel;      /* directional over total shear */
    float hor_vort;     /* mean total shear per step, 1/s */
    float stm_vort;     /* mean directional shear per step, 1/s */
} HELICITY_params;

/* Veering and backing shear of a layer, 1/s. */
typedef struct {
    float pos_shr;
    float neg_shr;
} SHEAR_params;

/* The analysis record of the current sounding. */
typedef struct {
    int wmo;
    float lat, lon, elev;
    float plcl;         /* surface-air LCL, hPa */
    float tlcl;         /* K */
    float frz;          /* freezing level, hPa; -1 below ground */
    float wb0;          /* wet-bulb zero, hPa; -1 below ground */
    float lapse57;      /* 700-500 hPa lapse rate, C/km */
    float max_t;        /* C */
    float precip;       /* precipitable water, inches */
    float mean_rh;      /* surface to 500 hPa, % */
    float thick;        /* 1000-500 hPa, m */
    THETAE_params thetae;
    float ccl;          /* convective condensation level, hPa; -1 none */
    float wbar;         /* g/kg */
    float ct;           /* convective temperature, K */
    float li;           /* lifted index, C */
    float cap;          /* cap strength, C */
    float si;           /* Showalter index, C */
    float tt;
    float k;
    float sweat;
    float ei;
    UPA_level par_lev;
    PARCEL_params parcel;
    HELICITY_params helicity;
    SHEAR_params shear;
    float brn;
    float bshear;       /* m/s */
    float ehi;
} THERM_values;

/* ---- Upper-air reports and files ---- */

/* Slots of UPA_report.man: 0 surface, 1-16 the mandatory levels 1000 to
 * 10 hPa, 17-21 levels above 10 hPa, 22 tropopause, 23 maximum wind. */
constexpr int UPA_MAN_SLOTS = 25;
constexpr int UPA_SIG_LEVELS = 200;
constexpr int UPA_WND_LEVELS = 100;
constexpr int UPA_SLOT_TROP = 22;
constexpr int UPA_SLOT_MWND = 23;
constexpr int UPA_ID_LEN = 11;         /* identifier, at most 10 characters */

/* A significant temperature level and a wind level (height in feet, 0
 * the surface wind). */
typedef struct {
    float p, t, td;
} UPA_sig_level;
typedef struct {
    float h, dir, spd;
} UPA_wnd_level;

/* One upper-air report; -9999 marks a missing value. */
typedef struct {
    char id[UPA_ID_LEN];
    char area[UPA_ID_LEN];   /* region (country) code */
    int wmo;
    float lat, lon;          /* degrees, east positive */
    float elev;              /* m */
    int time;                /* report time; only the binary form stores it */
    int type;                /* not used by the file functions */
    UPA_level man[UPA_MAN_SLOTS];
    int numman;              /* 0: no mandatory data */
    UPA_sig_level sig[UPA_SIG_LEVELS];
    int numsig;
    UPA_wnd_level wnd[UPA_WND_LEVELS];
    int numwnd;
} UPA_report;

/* The header of an upper-air file. */
typedef struct {
    char datim[40];          /* date label text, at most 39 characters */
    char file[20];           /* netCDF "yymmddhh" text */
    char *cmdline;           /* history text, not owned */
    Date date;               /* decoded from datim */
} UPA_info;

/* Upper-air file type codes; -1 unrecognised. */
enum {
    UFILE_short = 1, UFILE_long = 2, UFILE_text = 3, UFILE_textplus = 4, UFILE_textx = 5,
    UFILE_cdf = 11, UFILE_cdfreport = 12, UFILE_binary = 41, UFILE_xml = 51
};

/* Report kinds of UPA_read besides the slot numbers 0-23. */
constexpr int UPA_READ_WHOLE = 30;
constexpr int UPA_READ_ID = 31;
constexpr int UPA_READ_STATION = 32;

/* ======================================================================
 * Module prototypes.
 * ====================================================================== */

/* ---- sounding/thm_tool.cpp: current sounding, hand-over, analysis, tables ---- */

/* The current sounding: identifier (19 characters kept), WMO number, date,
 * date label (39 characters kept), surface, tropopause, maximum-wind and
 * parcel levels, storm motion and the analysis record.  The level arrays
 * stay the caller's; the module keeps the pointers. */
int THERM_set_id(const char *str, int val);
char *THERM_get_id(void);
int THERM_get_wmo(void);
int THERM_set_date(const Date *date);
int UPA_set_datim(const char *str);
char *UPA_get_datim(void);
int THERM_set_storm(const WIND *wind);
WIND THERM_get_storm(void);
UPA_level *THERM_get_SM(void);
int THERM_get_SM_num(void);
UPA_level *THERM_get_WM(void);
int THERM_get_WM_num(void);
UPA_level *THERM_get_sfc(void);
float THERM_get_sfc_level(int ltype);
UPA_level *THERM_get_parcel(void);
int THERM_set_trop(const UPA_level *lev);
int THERM_set_mwnd(const UPA_level *lev);
UPA_level *THERM_get_trop(void);
UPA_level *THERM_get_mwnd(void);
int THERM_init_values(THERM_values *values);
THERM_values *THERM_get_values(void);

/* Hand-over: the arrays become the current sounding with surface pressure
 * pr; the plot parameters are read again, the surface level, the 0-6000 m
 * mean wind and the storm motion recomputed. */
int THERM_set_data(float pr, UPA_level *smi, int smi_num, UPA_level *wmi, int wmi_num);
int THERM_calc_storm(void);
int THERM_param(void);
int UPA_calc_wind(UPA_level *sm, int sm_num, UPA_level *wm, int wm_num);
int UPA_sm_interp(int coord, const float *values, UPA_level *result, int num_result);
int UPA_wm_interp(int coord, const float *values, UPA_level *result, int num_result);

/* Storm motion from a mean wind: 30 degrees to the right at 75 % of the
 * speed; both members -9999 without a mean direction. */
WIND THERM_storm_from_mean(WIND mean);

/* The analysis of the current sounding into the analysis record. */
int THERM_calc(void);

/* Text tables of the current sounding through the message classes. */
int THERM_sig_table(void);
int THERM_indices(void);
int THERM_wind_table(void);
int THERM_wind(void);
int THERM_storm_table(void);
/* The heading (date label, station, position when known) and the tables
 * of the current sounding, analysis included, as the sounding program
 * prints them. */
int THERM_print_sounding(const char *station, float lat, float lon);
/* Writes the current sounding as a point-data file named by the
 * convention "upa_snd" (or the out_file words); 1 written, 0 not opened. */
int THERM_out_raw(void);
/* Loads a sounding point-data file as the current sounding in the two
 * arrays of the upper-air merge; ends the program (status 10) when the
 * file cannot be opened. */
int THERM_read_raw(const char *filename);

/* ---- sounding/ua_tool.cpp: level and wind table rows ---- */

/* Header (level null) or one row of the level and wind tables; mess1 the
 * class of the basic columns, mess2 of the derived ones.  A null storm
 * prints the wind row without its storm-relative part. */
int UPA_print_level(M_type mess1, M_type mess2, int ind, const UPA_level *level);
int UPA_print_wind(M_type mess1, M_type mess2, int ind, const UPA_level *level, const WIND *storm);
int UPA_set_miss_dash(void);

/* ---- sounding/ua_calc.cpp: level interpolation, hydrostatics, level codes, layer means ---- */

/* Vertical coordinates (level-type codes): 1 the current surface; 100,
 * 101, 102, 115, 116 pressure (in minus ln p); 103-106 height; 113, 114
 * potential temperature; any other code interpolates as pressure. */
constexpr int UPA_MAX_LEVELS = 300;   /* capacity of the interpolation */

/* v itself when it is a finite number, else -9999: no NaN or infinity
 * leaves the sounding computations. */
float UPA_finite(float v);

int UPA_level_init(UPA_level *lev);
int UPA_interp_levels(UPA_level *levels, int num_level, int coord, const float *values,
                      UPA_level *result, int num_result);
int UPA_interp(UPA_level *levels, int num_level, int coord, float value, UPA_level *result);
float UPA_get_level(int coord, const UPA_level *level);
float UPA_sfc_pres(const UPA_level *lev, const int *ind);
float UPA_thick_top(int coord, float bottom, float thick);
float UPA_thick_bottom(int coord, float top, float thick);
int UPA_calc_temp(UPA_level *levels, int num);
int UPA_calc_height(UPA_level *level, int num);
int UPA_calc_press(UPA_level *level, int num);

/* Level codes of a request entry: coordinate and bounds (0 no level type,
 * 1 a level, 2 a layer), placing the surface, freezing, condensation,
 * maximum-wind and tropopause levels on the given current levels (sfc,
 * trop, mwnd and the temperature levels sm); 1 when the entry's layer
 * starts at the maximum-temperature level. */
int UPA_level_decode_on(const VAR_data *var, const UPA_level *sfc, const UPA_level *trop,
                        const UPA_level *mwnd, const UPA_level *sm, int sm_num, int *coord,
                        float *lev1, float *lev2, float *thick);
int UPA_is_maxt(const VAR_data *var);
/* The same on the current sounding; the layer-mean wind of an entry on
 * the current wind levels (both members -9999 without a complete mean). */
int UPA_level_decode(const VAR_data *var, int *coord, float *lev1, float *lev2, float *thick);
int UPA_calc_wind_layer(const VAR_data *var, WIND *wind);

/* Level codes: index 1-16 of a mandatory pressure level, else 0; a layer
 * of half-thickness delta around a level entry. */
int UPA_mandatory(float p);
int UPA_make_layer(const VAR_data *var, int *coord, float *lev1, float *lev2, float delta);

/* The layer walk: the bottom level B (index b returned for it by
 * UPA_interp), the sounding levels b .. s-1 whose member `usable` (0 p, 1
 * h, 2 t, 3 td, 4 dir, 5 spd) is present, and the top level T; points
 * holds UPA_MAX_LEVELS + 2.  A piece's weight is ln(p_a / p_c), missing
 * without two positive pressures. */
typedef struct {
    UPA_level lev;
    int ind;            /* index in the sounding, or one of the two below */
} UPA_walk_point;
constexpr int UPA_WALK_BOTTOM = -1;
constexpr int UPA_WALK_TOP = -2;
int UPA_layer_walk(const UPA_level *lev, int num, const UPA_level *bot, int b, const UPA_level *top,
                   int s, int usable, UPA_walk_point *points);
float UPA_walk_weight(const UPA_level *a, const UPA_level *c);

/* Layer means over a sounding (lev, num) between bottom and top of coord. */
float variable_calc(int type, const UPA_level *lev);
float mean_value(const char *val, UPA_level *lev, int num, int coord, float bottom, float top);
int layer_parcel_mean(UPA_level *lev, int num, int coord, float bottom, float top,
                      float *Wbar, float *Obar);
int layer_wind_mean(UPA_level *lev, int num, int coord, float bottom, float top, WIND *wind);
float pr_ccl(UPA_level *lev, int num, int coord, float bottom, float thick, float *Wbar);
/* Drops the layer means and level logarithms kept for the sounding handed
 * over last; called by UPA_new_sounding. */
int UPA_drop_layer_means(void);

/* ---- sounding/ua_tool.cpp: level, layer, parcel, stability and wind quantities ---- */

/* A new sounding was handed over: the work kept for sharing between the
 * questions asked of the last one (step walks, parcels, level moisture,
 * layer means) is dropped. */
int UPA_new_sounding(void);
/* A group of questions about the levels (lev, num), which the caller
 * leaves as they are until UPA_release_levels: its questions take the work
 * kept for them without comparing the levels again.  Two arrays can be
 * held at once (the temperature and the wind levels); a hand-over ends
 * every hold. */
int UPA_hold_levels(const UPA_level *lev, int num);
int UPA_release_levels(void);

float thickness(UPA_level *lev, int num, int coord, float bottom, float top);
float lapse_rate(UPA_level *lev, int num, int coord, float bottom, float top);
float theta_lapse_rate(UPA_level *lev, int num, int coord, float bottom, float top);
float theta_pres_lapse_rate(UPA_level *lev, int num, int coord, float bottom, float top);
float static_stability(UPA_level *lev, int num, int coord, float level);
float precip_water(const UPA_level *lev, int num);
float freezing_level(const UPA_level *lev, int num);
float wet_bulb_zero(const UPA_level *lev, int num);
/* -1 when the lowest usable level's wet bulb is below 0 C, then the
 * pressure of each 0 C crossing of the wet bulb, lowest first: at most max
 * into pres; their number. */
int wet_bulb_zeros(const UPA_level *lev, int num, float *pres, int max);
float max_temperature(UPA_level *lev, int num, int coord, float bottom, float thick);
int thetae_index(const UPA_level *lev, int num, THETAE_params *params);
float energy_calc(const UPA_level *par1, const UPA_level *par2, const UPA_level *env1,
                  const UPA_level *env2);

int parcel_calc(UPA_level *lev, int num, UPA_level *blev, int coord, float bottom, float thick,
                PARCEL_params *params);
float cap_strength(UPA_level *lev, int num, int coord, float bottom, float thick);
float lifted_index(UPA_level *lev, int num, int coord, float bottom, float thick, float top);
float total_totals(UPA_level *lev, int num);
float vertical_totals(UPA_level *lev, int num);
float cross_totals(UPA_level *lev, int num);
float k_index(UPA_level *lev, int num);
float sweat_index(UPA_level *lev, int num);
float energy_index(UPA_level *lev, int num);

int helicity(UPA_level *lev, int num, int coord, float bottom, float top, const WIND *storm,
             HELICITY_params *windp);
int shear_layer(UPA_level *lev, int num, int coord, float bottom, float top, const WIND *storm,
                SHEAR_params *windp);
int bulk_richardson(UPA_level *lev, int num, int coord, float bottom, float cape, float *brn,
                    float *shear);
float energy_helicity(UPA_level *lev, int num, int coord, float bottom, const WIND *storm,
                      float cape);

/* ---- sounding/ua_tool.cpp: upper-air report printing ---- */

int UPA_print_locate(M_type mess, const UPA_report *report);
int UPA_print_report(M_type mess, const UPA_report *report);
int UPA_print_man(M_type mess, const UPA_report *report);
int UPA_print_sig(M_type mess, const UPA_report *report);
int UPA_print_wnd(M_type mess, const UPA_report *report);

/* ---- sounding/ua_merge.cpp: merging report levels into level arrays ---- */

/* The merges write at most UPA_MAX_LEVELS levels into merge; man_index
 * holds UPA_MAN_SLOTS entries (slot k's position, -9999 not placed). */
int UPA_sm_merge(const UPA_report *report, UPA_level *merge, int *man_index);
int UPA_wm_merge(const UPA_report *report, UPA_level *merge, int *man_index);
int UPA_sw_merge(const UPA_report *report, UPA_level *merge, int *man_index);
int UPA_merge_array(const UPA_level *in1, int in1_num, const UPA_level *in2, int in2_num, UPA_level *out);
int UPA_wnd_merge_array(const UPA_level *in1, int in1_num, const UPA_level *in2, int in2_num,
                        UPA_level *out);
/* The report becomes the current sounding in two arrays of the module
 * (UPA_MAX_LEVELS each); 1 done, 0 no temperature level. */
int UPA_merge_report(UPA_report *report);
/* The module's temperature and wind arrays (allocated on first use). */
UPA_level *UPA_get_sm_store(void);
UPA_level *UPA_get_wm_store(void);

/* ---- sounding/ua_file.cpp: upper-air files in nine forms ---- */

int UPA_initialize(UPA_report *report);
int UPA_chktype(const char *filename);
int UPA_open(const char *filename, int f_access, int *f_type);
int UPA_close(int cvt_fd);
int UPA_getinfo(int cvt_fd, UPA_info *info);
int UPA_putinfo(int cvt_fd, UPA_info *info);
int UPA_rewind(int cvt_fd);
int UPA_read(int cvt_fd, UPA_report *report, int rep_type, int *statnum);
int UPA_write(int cvt_fd, UPA_report *report, int rep_type, int *statnum);
/* The coded groups: decoders return -1 for the missing mark or code, 0
 * otherwise; encoders fill the module's group text (UPA_get_group) and
 * return -1 when they wrote the missing mark. */
int decd_ph(const char *str, float *pres, float *hght);
int decd_td(const char *str, float *temp, float *dewpt);
int decd_wd(const char *str, float *dir, float *spd);
int encd_ph(float pres, float hght);
int encd_td(float temp, float dewpt);
int encd_wd(float dir, float spd);
const char *UPA_get_group(void);

/* ---- sounding/ua_read.cpp: upper-air input, station and level prompts ---- */

int UPA_in_file(void);
int UPA_set_date(const Date *datim);
int UPA_get_date(Date *datim);
int UPA_open_file(const char *filename);
int UPA_rewind_file(void);
int UPA_close_file(void);
int UPA_list_stations(void);
int UPA_read_station(UPA_report *report);
int UPA_get_station(const char *id, UPA_report *report);
/* The station prompt of the upper-air station choice: armed (1) or not. */
int UPA_set_prompt(int val);
int UPA_get_prompt(void);
int UPA_prompt_station(UPA_report *report);
int UPA_set_prompt_level(int val);
int UPA_read_level_menu(void);
int UPA_prompt_level(void);

#pragma GCC visibility pop

#endif
