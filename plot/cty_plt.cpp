/* cty_plt.cpp - the station plot: the stations of the station database
 * on the current map, each drawn by the point-data plotting as a value
 * labelled with its identifier, WMO number or station number, filtered
 * by the domain's priority limit, an identifier list and the station
 * number; identifier words may move or relabel a station, or place one
 * the database lacks.  The station thinning keeps the best station of
 * each cell whose label finds room.  State: the plot parameters read so
 * far. */
#include "core_int.h"
#include "zemdata.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int marker = 0;                /* station marker; 0 keeps the point-data default (CTY_plot_param) */
int output = 0;                /* label kind: 1 WMO number, 2 station number, else identifier (CTY_plot_param) */
int nzero = 0;                 /* non-zero: only stations whose number is not 0 (CTY_plot_param) */
int fill = 0;                  /* labels coloured by priority, once resource color_fill is found */

/* The database's mark of a station without WMO number (every station of
 * the shipped database): no number to print. */
constexpr int NO_WMO = 99999;

constexpr float FMISS = static_cast<float>(MISSING);

/* An identifier word: the whole item (what the database test reads),
 * the station it names and its extra part, which the first station the
 * word selects uses.  A condition item has no extra part. */
struct IdWord {
    std::string item, id, extra;
    bool used = false;
};

/* What an extra part "lat:lon[:text]" gives. */
enum class Extra { text, position, invalid };

/* A whole field as a number; "nan" and "inf" read, and are refused by
 * the caller as no position. */
bool read_number(const std::string &field, float *v)
{
    if (field.empty()) return false;
    char *end = nullptr;
    *v = std::strtof(field.c_str(), &end);
    return end != field.c_str() && *end == '\0';
}

/* The extra part as a position and a label text.  A first field that is
 * no number makes the whole part a bare text.  Once a latitude reads the
 * longitude must too, both finite and on the earth: a half position would
 * put the station at a longitude the word never gave. */
Extra read_extra(const std::string &extra, float *lat, float *lon, std::string *text)
{
    const size_t c1 = extra.find(':');
    if (!read_number(extra.substr(0, c1), lat)) return Extra::text;
    if (c1 == std::string::npos) return Extra::invalid;
    const size_t c2 = extra.find(':', c1 + 1);
    const std::string lon_field = extra.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    if (!read_number(lon_field, lon) || !std::isfinite(*lat) || !std::isfinite(*lon) || std::fabs(*lat) > 90 ||
        std::fabs(*lon) > 360)
        return Extra::invalid;
    *text = c2 == std::string::npos ? "" : extra.substr(c2 + 1);
    return Extra::position;
}

std::string blanks(std::string s)
{
    fill_string(s.data(), '_', ' ');
    return s;
}

void warn_position(const IdWord &w)
{
    MESS_print(M_warn, "CTY_plot: Invalid position: %s:%s\n", shown_word(w.id).c_str(), shown_word(w.extra).c_str());
}

/* The label a station's own record gives; empty when it has none of the
 * kind asked for. */
std::string own_label(const CTY_data &data)
{
    char label[16] = "";
    switch (output) {
    case 1:
        if (data.wmo != MISSING && data.wmo > 0 && data.wmo != NO_WMO)
            std::snprintf(label, sizeof label, "%5.5d", data.wmo);
        return label;
    case 2:
        std::snprintf(label, sizeof label, "%d", data.num);
        return label;
    default:
        return data.id;
    }
}

/* A station of the plot, drawn once the thinning has kept it: a plotted
 * value of type 1 whose text is its label, and the station's priority
 * (-9999 for a station the database lacks). */
struct Station {
    RAW_data value;
    int prior;
};

/* Adds a station placed on the map; one that does not map is left out. */
void plot_station(float lat, float lon, const std::string &text, const Gattribs *attr, int prior,
                  std::vector<Station> *stations)
{
    Station s;
    s.value.type = PLOT_data;
    RAW_data_init(&s.value);
    MAP_tran(lat, lon, &s.value.x, &s.value.y);
    if (s.value.x == FMISS || s.value.y == FMISS || !std::isfinite(s.value.x) || !std::isfinite(s.value.y)) return;
    if (attr) s.value.attr = *attr;
    strntcpy(s.value.data, text.c_str(), sizeof s.value.data - 1);
    s.prior = prior;
    stations->push_back(s);
}

/* Draws the stations as one-value station models: best priority first
 * (the database's order among equals), so that where two labels would
 * meet the more important station keeps its own, and a station whose
 * label is crowded out leaves its thinning cell to the next. */
void draw_stations(std::vector<Station> *stations)
{
    const size_t n = stations->size();
    std::vector<RAW_data> values(n);
    std::vector<float> x(n), y(n);
    std::vector<int> of(n), prior(n);
    for (size_t i = 0; i < n; i++) {
        values[i] = (*stations)[i].value;
        x[i] = values[i].x;
        y[i] = values[i].y;
        of[i] = static_cast<int>(i);
        prior[i] = (*stations)[i].prior;
    }
    const int num = static_cast<int>(n);
    RAW_plot_stations(num, values.data(), of.data(), num, x.data(), y.data(), prior.data(), nullptr);
}

std::vector<IdWord> identifier_words()
{
    std::vector<IdWord> words;
    int argc = 0;
    char **argv = nullptr;
    RES_getvals("identifier", &argc, &argv);
    for (int i = 0; i < argc; i++) {
        IdWord iw;
        iw.item = iw.id = argv[i];
        if (const char *extra = CTY_item_extra(argv[i])) {
            iw.id.resize(static_cast<size_t>(extra - argv[i] - 1));
            iw.extra = extra;
        }
        words.push_back(iw);
    }
    free_parsed_array(argc, argv);
    return words;
}

} // namespace

int CTY_plot_param()
{
    int argc = 0;
    char **argv = nullptr;
    RES_getvals("plot_param", &argc, &argv);
    for (int i = 0; i < argc; i++) {
        const char *w = argv[i];
        if (!strnicmp(w, "mark", 4)) {
            if (std::strlen(w) > 5) marker = ATTR_parse_marker(w + 5);
        } else if (!strnicmp(w, "wmo", 3)) {
            output = 1;
        } else if (!strnicmp(w, "num", 3)) {
            output = 2;
        } else if (!strnicmp(w, "id", 2)) {
            output = 3;
        } else if (!strnicmp(w, "nzero", 5)) {
            nzero = std::strlen(w) > 6 ? std::atoi(w + 6) : 1;
        }
    }
    free_parsed_array(argc, argv);
    return 0;
}

int CTY_plot()
{
    int num = 0;
    const int fd = CTY_open_file("sao.cty", &num);
    if (fd == -1) return 0;
    CTY_plot_param();

    std::vector<IdWord> words = identifier_words();
    std::vector<const char *> ids;
    for (const IdWord &w : words) ids.push_back(w.item.c_str());

    Gattribs attrib;
    ATTRIB_init(&attrib);
    ATTRIB_get("color_data", "green", &attrib);
    float scale = 1;
    if (!RES_getval("plot_scale", &scale, CV_float)) scale = 1;
    RAW_plot_init(&attrib, scale);
    if (const char *f = RES_get("color_fill"); f && *f) {
        CONT_set_fill_colors(nullptr, 0);
        CONT_set_base(0.5f);       /* priority p falls in band p */
        CONT_set_intrvl(1);
        fill = 1;
    }
    if (marker) RAW_set_marker(marker);

    const int limit = DOM_get_prior();
    std::vector<Station> stations;
    CTY_data data;
    while (CTY_read(fd, &data) >= 0) {
        if (data.prior > limit || (nzero && data.num == 0)) continue;
        float lat = data.lat, lon = data.lon;
        std::string text;
        if (!words.empty()) {
            const int k = CTY_data_cmp(static_cast<int>(ids.size()), ids.data(), &data);
            if (k < 0) continue;
            IdWord &w = words[static_cast<size_t>(k)];
            if (!w.used && !w.extra.empty()) {
                w.used = true;
                float plat, plon;
                switch (read_extra(w.extra, &plat, &plon, &text)) {
                case Extra::invalid: warn_position(w); continue;
                case Extra::position: lat = plat; lon = plon; break;
                case Extra::text: text = w.extra; break;
                }
                text = blanks(text);
            }
        }
        Gattribs band;
        ATTRIB_init(&band);
        if (fill) CONT_get_fill_attrib(static_cast<float>(data.prior), &band);
        if (text.empty()) text = own_label(data);
        /* no number, no text: a station without the number asked for is left out */
        if (!text.empty()) plot_station(lat, lon, text, fill ? &band : nullptr, data.prior, &stations);
    }
    CTY_close(fd);

    /* Words the database did not match, each at its own position. */
    for (const IdWord &w : words) {
        if (w.used || w.extra.empty()) continue;
        float lat, lon;
        std::string text;
        switch (read_extra(w.extra, &lat, &lon, &text)) {
        case Extra::text: continue;
        case Extra::invalid: warn_position(w); continue;
        case Extra::position:
            plot_station(lat, lon, text.empty() ? w.id : blanks(text), nullptr, MISSING, &stations);
            break;
        }
    }
    draw_stations(&stations);
    return 0;
}
