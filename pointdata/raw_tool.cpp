/* raw_tool.cpp - point-data tools: file references, the staging of
 * stations and values for the objective analysis, and the layer mean of
 * a sounding request entry as a plotted value.  State: the staged
 * positions and up to 20 fields of values over the same stations, their
 * capacity and counts. */
#include "core_int.h"
#include "zemraw.h"
#include "zemupa.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr float FMISS = static_cast<float>(MISSING);

/* The staging: positions (projection coordinates until the analysis
 * turns them into grid indices), the staged fields (empty when a field
 * is not analysed), the capacity the arrays hold, and the counts. */
std::vector<float> oa_x, oa_y;
std::vector<float> oa_z[RAW_OA_FIELDS];
bool oa_used[RAW_OA_FIELDS];
int capacity = 0;
int num_field = 0;   /* one above the highest field index staged */
int num_stats = 0;   /* one above the highest station index given */

/* Grows every array by one step; false (and the staging unchanged) when
 * the memory cannot be had. */
bool grow()
{
    const size_t size = static_cast<size_t>(capacity + RAW_OA_GROW);
    try {
        oa_x.reserve(size);
        oa_y.reserve(size);
        for (int k = 0; k < RAW_OA_FIELDS; k++)
            if (oa_used[k]) oa_z[k].reserve(size);
    } catch (const std::bad_alloc &) {
        return false;
    }
    oa_x.resize(size, FMISS);
    oa_y.resize(size, FMISS);
    for (int k = 0; k < RAW_OA_FIELDS; k++)
        if (oa_used[k]) oa_z[k].resize(size, FMISS);
    capacity = static_cast<int>(size);
    MESS_print(M_mess, "Increasing arrays to %d\n", capacity);
    return true;
}

} // namespace

int RAW_init_oa_data()
{
    OBJ_initialize();
    RAW_free_oa_data();
    oa_x.assign(RAW_OA_START, FMISS);
    oa_y.assign(RAW_OA_START, FMISS);
    capacity = RAW_OA_START;
    return 0;
}

int RAW_add_oa_field(int ind)
{
    if (ind < 0 || ind >= RAW_OA_FIELDS) {
        MESS_print(M_warn, "RAW_add_oa_field: No analysis field %d\n", ind);
        return -1;
    }
    oa_z[ind].assign(static_cast<size_t>(capacity), FMISS);
    oa_used[ind] = true;
    num_field = std::max(num_field, ind + 1);
    return 0;
}

int RAW_add_oa_loc(int ind, float x, float y)
{
    /* a station past the next free one would leave a gap the arrays do
     * not cover */
    if (ind < 0 || ind > capacity) {
        MESS_print(M_warn, "RAW_add_oa_loc: Station %d outside the staging\n", ind);
        return -1;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) return -1;
    if (ind == capacity && !grow()) {
        MESS_print(M_warn, "RAW_add_oa_loc: No memory for station %d\n", ind);
        return -1;
    }
    oa_x[static_cast<size_t>(ind)] = x;
    oa_y[static_cast<size_t>(ind)] = y;
    num_stats = std::max(num_stats, ind + 1);
    return 0;
}

int RAW_chk_oa_data(int ind)
{
    return ind >= 0 && ind < RAW_OA_FIELDS && oa_used[ind] ? 1 : 0;
}

int RAW_add_oa_data(int ind, int num, float val)
{
    if (ind < 0 || ind >= RAW_OA_FIELDS || num < 0 || num >= capacity) {
        MESS_print(M_warn, "RAW_add_oa_data: Field %d, station %d outside the staging\n", ind, num);
        return -1;
    }
    /* a value that is no number would spread through every grid point in
     * its radius: it counts as missing */
    if (oa_used[ind]) oa_z[ind][static_cast<size_t>(num)] = std::isfinite(val) ? val : FMISS;
    num_stats = std::max(num_stats, num + 1);
    return 0;
}

int RAW_free_oa_data()
{
    oa_x.clear();
    oa_x.shrink_to_fit();
    oa_y.clear();
    oa_y.shrink_to_fit();
    for (int k = 0; k < RAW_OA_FIELDS; k++) {
        oa_z[k].clear();
        oa_z[k].shrink_to_fit();
        oa_used[k] = false;
    }
    capacity = num_field = num_stats = 0;
    return 0;
}

int RAW_run_oa(GRD_report *grids)
{
    float *z[RAW_OA_FIELDS] = {};
    for (int k = 0; k < num_field; k++)
        if (oa_used[k]) z[k] = oa_z[k].data();
    return OBJ_analyze(oa_x.data(), oa_y.data(), z, num_stats, num_field, grids);
}

/* The layer mean that a point plot of a sounding request entry draws: the
 * entry's variable averaged over its level's layer of the current
 * sounding's temperature levels.  It lives with the point data because
 * the plotted-value record is theirs. */
int UPA_calc_layer(const VAR_data *var, RAW_data *data)
{
    if (!var || !data) return 0;
    int coord = 100;
    float lev1 = FMISS, lev2 = FMISS, thick = FMISS;
    UPA_level_decode(var, &coord, &lev1, &lev2, &thick);
    data->value[0] = mean_value(var->name, THERM_get_SM(), THERM_get_SM_num(), coord, lev1, lev2);
    return 0;
}

/* ---- File references ---- */

namespace {

/* Whether a reference's name part, joined to raw_path, names a file. */
bool names_file(const std::string &name)
{
    char path[FILE_NAME_LEN];
    if (name.size() >= sizeof path) return false;
    FILE_add_path(RES_get("raw_path"), name.c_str(), path);
    return FILE_exist(path) && !FILE_is_dir(path);
}

/* Where a reference's name ends: null when the whole text names a file
 * (names hold '-' and ':' too: "/data/my-run/obs.raw"), else the last '-'
 * or ':' before which the text names a file.  When none does (a file to
 * be made, or one missing) the first '-' or ':' of its last path
 * component: the name never ends inside a folder name.  The first two
 * characters always belong to the name ("-" and two-character prefixes). */
char *name_end(char *ref)
{
    const std::string text = ref;
    if (names_file(text)) return nullptr;
    for (size_t pos = text.find_last_of("-:"); pos != std::string::npos && pos >= 2;
         pos = text.find_last_of("-:", pos - 1))
        if (names_file(text.substr(0, pos))) return ref + pos;
    const size_t slash = text.rfind('/');
    const size_t from = std::max<size_t>(2, slash == std::string::npos ? 0 : slash + 1);
    return from < text.size() ? std::strpbrk(ref + from, "-:") : nullptr;
}

} // namespace

int RAW_file_open(char *ref, int *ind, char **name, char **fmt, int mode)
{
    if (ind) *ind = 1;
    if (name) *name = nullptr;
    if (fmt) *fmt = nullptr;
    if (!ref) return -1;
    char *sep = name_end(ref);
    if (sep && *sep == '-') {
        *sep = '\0';
        char *field = sep + 1;
        char *colon = std::strchr(field, ':');
        if (colon) {
            *colon = '\0';
            if (fmt) *fmt = colon + 1;
        }
        if (std::isdigit(static_cast<unsigned char>(field[0]))) {
            /* a column is a whole number: "3x" is no column 3 */
            int col = 0;
            if (!token_int(field, &col)) {
                MESS_print(M_warn, "RAW_file_open: Not a column number: %s\n", shown_word(field).c_str());
                return -1;
            }
            if (col > RAW_MAX_COLUMN) {
                MESS_print(M_warn, "RAW_file_open: Column %s past the last (%d)\n", shown_word(field).c_str(), RAW_MAX_COLUMN);
                return -1;
            }
            if (ind) *ind = static_cast<int>(col) + 10;
        } else {
            if (ind) *ind = 0;
            if (name) *name = field;
        }
    } else if (sep) {
        *sep = '\0';
        if (fmt) *fmt = sep + 1;
    }
    char path[FILE_NAME_LEN];
    if (std::strlen(ref) >= sizeof path) {
        MESS_print(M_warn, "RAW_file_open: Unable to open file:%s\n", shown_word(ref).c_str());
        return -1;
    }
    FILE_add_path(RES_get("raw_path"), ref, path);
    int type = mode == 0 ? 0 : 1;
    const int fd = RAW_open(path, mode, &type);
    if (fd < 0) MESS_print(M_warn, "RAW_file_open: Unable to open file:%s\n", FILE_shown_name(path).c_str());
    return fd;
}

/* ---- Plotted values ---- */

int RAW_data_init(RAW_data *data)
{
    if (!data) return 0;
    data->x = data->y = FMISS;
    data->value[0] = data->value[1] = FMISS;
    data->data[0] = data->format[0] = '\0';
    ATTRIB_init(&data->attr);   /* the type stays */
    return 0;
}

int RAW_data_init_val(RAW_data *data)
{
    if (!data) return 0;
    data->value[0] = data->value[1] = FMISS;
    data->data[0] = '\0';
    return 0;
}

/* ---- Saving plotted values ---- */

namespace {

/* The output file of the data plots: its slot (-1 none) and the record of
 * the current station and value. */
int out_fd = -1;
RAW_report out_rec;

} // namespace

int RAW_date_open(Date *date)
{
    int fields = 0;
    const int num = VAR_get_num();
    for (int i = 0; i < num; i++) {
        if (out_fd < 0 && VAR_is_type_PLOT(i)) {
            char name[FILE_NAME_LEN] = "", path[FILE_NAME_LEN] = "";
            FILE_set_key('v', VAR_get_name(i));
            FILE_set_date(date, name);
            FILE_add_path(RES_get("raw_path"), name, path);
            if (FILE_overwrite(path, 1) != FP_over) {
                MESS_print(M_warn, "RAW_date_open: Unable to overwrite raw file: %s\n", FILE_shown_name(path).c_str());
            } else {
                int type = 1;
                out_fd = RAW_open(path, 1, &type);
                if (out_fd < 0) {
                    MESS_print(M_warn, "RAW_date_open: Unable to create raw file: %s\n", FILE_shown_name(path).c_str());
                } else {
                    MESS_print(M_mess, "Opening raw file: %s\n", FILE_shown_name(path).c_str());
                    fields = 0;
                }
            }
        }
        const int flag = VAR_get_flag(i);
        if (out_fd >= 0 && (flag == 0 || flag == 1)) {
            const int code = 10 + fields++;
            char label[VAR_FORM_LABEL_LEN] = "";
            VAR_make_var_form_datatype(i, label);
            const char *fmt = VAR_get_format(i);
            const std::string format = std::string(VAR_print_type(VAR_get_type(i))) + ":" + (fmt ? fmt : "");
            RAW_set_field_name(out_fd, code, VAR_get_name(i));
            RAW_set_field_info(out_fd, code, label);
            RAW_set_field_fmt(out_fd, code, format.c_str());
        }
    }
    if (out_fd >= 0) {
        RAW_info info;
        std::memset(&info, 0, sizeof info);
        char label[VAR_FORM_LABEL_LEN] = "";
        for (int i = 0; i < num; i++)
            if (VAR_is_type_PLOT(i)) {
                VAR_make_var_form_datatype(i, label);
                break;
            }
        strntcpy(info.info, label, sizeof info.info - 1);
        char datim[DATE_LABEL_LEN] = "";
        if (date) DATE_make_label(date, datim);
        strntcpy(info.datim, datim, sizeof info.datim - 1);
        RAW_putinfo(out_fd, &info);
    }
    return fields;
}

int RAW_save_station(const CTY_locate *locate)
{
    if (out_fd < 0 || !locate) return -1;
    std::memset(&out_rec, 0, sizeof out_rec);
    MAP_untran(locate->x, locate->y, &out_rec.lat, &out_rec.lon);
    strntcpy(out_rec.id, locate->id, sizeof out_rec.id - 1);
    RAW_write(out_fd, &out_rec, 3, nullptr);
    return 0;
}

int RAW_save_data(const RAW_data *data)
{
    if (out_fd < 0 || !data) return -1;
    out_rec.type = data->type;
    out_rec.value[0] = data->value[0];
    out_rec.value[1] = data->value[1];
    strntcpy(out_rec.data, data->data, sizeof out_rec.data - 1);
    out_rec.format[0] = '\0';
    RAW_write(out_fd, &out_rec, 4, nullptr);
    return 0;
}

int RAW_save_end()
{
    if (out_fd < 0) return -1;
    RAW_write(out_fd, &out_rec, 5, nullptr);
    return 0;
}

int RAW_close_file()
{
    if (out_fd < 0) return -1;
    RAW_close(out_fd);
    out_fd = -1;
    return 0;
}
