/* zemresrc.h - the declarable resources and the option-table row.
 * A program lists the resources it accepts as res_type values (keyed
 * and positional lists ended by RES_null) and hands them to RES_init. */
#ifndef ZEMRESRC_H
#define ZEMRESRC_H

#include "zem.h"

#pragma GCC visibility push(default)   /* the library's face (see zem.h) */

/* ---- Declarable resources ---- */

typedef enum {
    RES_null = 0,
    RES_age = 1,
    RES_background = 2,
    RES_batch = 3,
    RES_bin_path = 4,
    RES_bull_file = 5,
    RES_city_file = 6,
    RES_color_cgrid = 7,
    RES_color_clabel = 8,
    RES_color_cloud = 9,
    RES_color_cmap = 10,
    RES_color_cont = 11,
    RES_color_conts = 12,
    RES_color_data = 13,
    RES_color_echo = 14,
    RES_color_fill = 15,
    RES_color_front = 16,
    RES_color_grid = 17,
    RES_color_hodo = 18,
    RES_color_hodtxt = 19,
    RES_color_label = 20,
    RES_color_labels = 21,
    RES_color_line = 22,
    RES_color_map = 23,
    RES_color_pop = 24,
    RES_color_rep = 25,
    RES_color_sound = 26,
    RES_color_table = 27,
    RES_color_text = 28,
    RES_color_therm = 29,
    RES_color_thrmtxt = 30,
    RES_color_wind = 31,
    RES_color_wx = 32,
    RES_command = 33,
    RES_commands = 34,
    RES_con_base = 35,
    RES_con_bases = 36,
    RES_con_interval = 37,
    RES_con_intervals = 38,
    RES_con_path = 39,
    RES_current = 40,
    RES_data_path = 41,
    RES_data_src = 42,
    RES_default = 43,
    RES_draw = 44,
    RES_decode_hour = 45,
    RES_device = 46,
    RES_file_param = 47,
    RES_file_path = 48,
    RES_filename = 49,
    RES_filenames = 50,
    RES_font_list = 51,
    RES_forecast = 52,
    RES_geometry = 53,
    RES_grid_num = 54,
    RES_grid_path = 55,
    RES_grid_type = 56,
    RES_help = 57,
    RES_hour = 58,
    RES_icon = 59,
    RES_identifier = 60,
    RES_identifiers = 61,
    RES_identifierp = 62,
    RES_image_path = 63,
    RES_in_file = 64,
    RES_in_files = 65,
    RES_ingest_port = 66,
    RES_ingestor = 67,
    RES_input = 68,
    RES_label = 69,
    RES_labels = 70,
    RES_level = 71,
    RES_map_file = 72,
    RES_message = 73,
    RES_model = 74,
    RES_name = 75,
    RES_name_conv = 76,
    RES_num_grid = 77,
    RES_num_hour = 78,
    RES_object_param = 79,
    RES_out_file = 80,
    RES_out_files = 81,
    RES_output = 82,
    RES_parameter = 83,
    RES_plot_domain = 84,
    RES_plot_format = 85,
    RES_plot_param = 86,
    RES_plot_range = 87,
    RES_plot_scale = 88,
    RES_plot_type = 89,
    RES_plot_types = 90,
    RES_position = 91,
    RES_product = 92,
    RES_program = 93,
    RES_raw_path = 94,
    RES_read_conf = 95,
    RES_region = 96,
    RES_save_param = 97,
    RES_stat_prior = 98,
    RES_state = 99,
    RES_table = 100,
    RES_time = 101,
    RES_title = 102,
    RES_unit = 103,
    RES_values = 104,
    RES_variable = 105,
    RES_watch_path = 106,
    RES_window_num = 107,
    RES_color_watch = 108,
    RES_log_file = 109,
    RES_grid_domain = 110,
    RES_inputg = 111,
    RES_text_path = 112,
    RES_model_path = 113,
    RES_sat_path = 114,
    RES_NUM_TYPES
} res_type;

/* ---- One row of the option table ---- */

typedef struct {
    const char *def;   /* resource name; "" for a value without a row; null ends the table */
    const char *env;   /* the resource's own environment variable */
    const char *cmd;   /* option abbreviation, or the word position "1".."10" of a positional row */
    DEF_convert cvt;   /* conversion kind recorded with values of this row */
    char *out;         /* destination of the final conversion pass, or null */
    int *num;          /* word-count destination for CV_strings, or null */
} RES_defobj;

/* Rows of one program's option table, and the end row. */
constexpr int RES_MAX_ROWS = 74;

/* The position of a positional row (1-9, 10 for every other word), 0 for a keyed row. */
int RES_row_position(const RES_defobj *obj);

int RES_fill_obj(RES_defobj *obj, const char *def, const char *env, const char *cmd,
                 DEF_convert cvt, char *out, int *num);
int RES_enter(RES_defobj *obj, res_type key);
int RES_help_item(res_type res);
int RES_help_print(const char *name, const res_type *res_key, const res_type *res_pos);
int RES_decode(const char *progname, const char *cls, int argc, char **argv, RES_defobj *def_table);
int RES_init(int argc, char **argv, const res_type *res_key, const res_type *res_pos);

/* dravik's resource lists: 62 keyed resources and one positional, each ended by RES_null. */
extern const res_type RES_dravik_keyed[];
extern const res_type RES_dravik_positional[];

#pragma GCC visibility pop

#endif
