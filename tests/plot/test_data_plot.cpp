// Station values of a point-data source drawn by the data plots: a source
// in this test fills the callbacks from a point-data file (eta.grb's
// mean sea-level pressure at US airports), each value is drawn at its
// station, its entry labelled, and the plotted values are saved to a
// point-data file when the source asks for it, which reads back; with no
// output file (refused, as in batch mode on a rerun) they are drawn all
// the same.
#include "meta_read.h"
#include "testutil.h"

#include "zemdata.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using metatest::Meta;

const char *const ETA_DOMAIN = "lamb:90:-95:25:25,40.6058,-100.5546,93,65,0.81271,0.81271";

// The point-data source: the file's value column 0, station by station.
int source_fd = -1;
int record = 0;       // the record the reader asks for next
int saving = 0;
int read_calls = 0;

int src_rewind()
{
    record = 0;
    return RAW_rewind(source_fd);
}

int src_read(void *report, CTY_locate *stat)
{
    auto *r = static_cast<RAW_report *>(report);
    if (RAW_read(source_fd, r, 10, &record) < 0) return -1;
    record++;
    read_calls++;
    if (r->lat == MISSING || r->lon == MISSING) return 0;
    *stat = CTY_locate{};
    strntcpy(stat->id, r->id, sizeof stat->id - 1);
    MAP_tran(r->lat, r->lon, &stat->x, &stat->y);
    return 1;
}

int src_get_data(void *report, VAR_data *, RAW_data *value)
{
    const auto *r = static_cast<const RAW_report *>(report);
    value->value[0] = r->value[0];
    value->value[1] = MISSING;
    return 0;
}

int src_out_raw() { return saving; }

struct Drawn {
    std::map<std::string, Meta> values;   // value text -> its record
    int drawn = 0;                        // texts drawn on the map
    std::vector<std::string> view_texts;
    std::string err;
};

// Draws the request's point entries from the source to a metafile on
// eta's Lambert domain; batch mode only while they are drawn (a plot
// closed in batch mode goes on in a child process).
Drawn draw(const char *request, int save, bool batch = false)
{
    for (const char *n : {"variable.lup", "units.lup", "zem.map"})
        if (!std::filesystem::exists(n)) std::filesystem::create_symlink(zemtest::data_path(n), n);
    RES_put("file_path", ".");
    // at a third of the size no two airports' values meet, so none is
    // left out (a value that would cover one drawn is)
    RES_put("plot_scale", "0.33");
    VAR_reset();
    VAR_process(request);
    int type = 0;
    source_fd = RAW_open(zemtest::fixture("calc/prmsl.raw").c_str(), 0, &type);
    EXPECT_GE(source_fd, 0);
    RAW_info info{};
    RAW_getinfo(source_fd, &info);
    saving = save;
    read_calls = 0;
    Domain dom{};
    DOM_init(&dom);
    char text[80];
    std::snprintf(text, sizeof text, "%s", ETA_DOMAIN);
    DOM_decode(text, &dom);
    std::filesystem::remove("data.meta");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    metatest::open_meta_plot("data.meta", DOM_aspect(&dom));
    MAP_setup(&dom);
    RAW_report report{};
    DATA_info data{};
    data.date = info.date;
    data.model = MISSING;
    data.domain = dom;
    data.report = &report;
    data.rewind = src_rewind;
    data.read_report = src_read;
    data.get_data = src_get_data;
    data.out_raw = src_out_raw;
    DATA_plot_init();
    DATA_plot_start();
    FLAG_set_batch(batch ? 1 : 0);
    for (int i = 0; i < VAR_get_num(); i++) i = DATA_plot_raw(i, &data);
    FLAG_set_batch(0);
    DATA_plot_end();
    PLT_close();
    testing::internal::GetCapturedStdout();
    Drawn d;
    d.err = testing::internal::GetCapturedStderr();
    RAW_close(source_fd);
    for (const Meta &r : metatest::read_meta("data.meta")) {
        if (r.key != "TE") continue;
        if (r.tran == 1) d.view_texts.push_back(r.text);
        else {
            d.values[r.text] = r;
            d.drawn++;
        }
    }
    return d;
}

// The stations of a point-data file: identifier -> latitude, longitude,
// value of column 0.
std::map<std::string, std::array<float, 3>> stations(const std::string &path)
{
    std::map<std::string, std::array<float, 3>> out;
    int type = 0;
    const int fd = RAW_open(path.c_str(), 0, &type);
    if (fd < 0) return out;
    RAW_info info{};
    RAW_getinfo(fd, &info);
    RAW_report r{};
    for (int n = 0; RAW_read(fd, &r, 10, &n) >= 0; n++) out[r.id] = {r.lat, r.lon, r.value[0]};
    RAW_close(fd);
    return out;
}

void setup_output(const std::string &dir)
{
    RES_put("raw_path", dir.c_str());
    char conv[] = "@%v_out.raw";
    ASSERT_EQ(FILE_set_name(conv), 1);
}

}  // namespace

// Every station of the file gets its value drawn where it stands on the
// map, the entry its label row with the file's date once; asked to save,
// the plot writes the values it drew, which read back station by station.
TEST(DataPlotRaw, DrawsEveryStationAndSavesWhatItDrew)
{
    const std::string dir = zemtest::enter_scratch_dir();
    setup_output(dir);
    const auto file = stations(zemtest::fixture("calc/prmsl.raw"));
    ASSERT_EQ(file.size(), 42u);
    Drawn d = draw("prmsl:hPa:value:%.2f", 1);
    EXPECT_EQ(read_calls, 42);
    EXPECT_EQ(d.drawn, 42);
    for (const char *v : {"1009.94", "1010.37", "1009.18"}) EXPECT_EQ(d.values.count(v), 1u) << v << d.err;
    ASSERT_EQ(d.values.count("1009.94"), 1u);
    // KORD's value near its place on the Lambert grid (column 59.55, row
    // 29.96 from the north: proj +proj=lcc +lat_1=25 +lat_2=25 +lat_0=25
    // +lon_0=265 +R=6371229 from the first point 12.19 N 226.541 E)
    float x, y;
    MAP_grid_tran(59.55f, 29.96f, &x, &y);
    const Meta &kord = d.values["1009.94"];
    EXPECT_LT(std::hypot(kord.pts[0].first - x, kord.pts[0].second - y), 0.03f * MAP_get_vert()) << x << "," << y;
    int labels = 0, dates = 0;
    for (const std::string &t : d.view_texts) {
        labels += t == "Pressure reduced to mean sea level (hPa)";
        dates += t.find("DEC") != std::string::npos;
    }
    EXPECT_EQ(labels, 1);
    EXPECT_EQ(dates, 1);

    const auto saved = stations(dir + "/prmsl_out.raw");
    ASSERT_EQ(saved.size(), file.size()) << zemtest::read_file(dir + "/prmsl_out.raw");
    for (const auto &[id, s] : file) {
        ASSERT_EQ(saved.count(id), 1u) << id;
        const auto &o = saved.at(id);
        EXPECT_NEAR(o[0], s[0], 0.01f) << id;
        EXPECT_NEAR(o[1], s[1], 0.01f) << id;
        EXPECT_NEAR(o[2], s[2], 1e-3f) << id;
    }
}

// Without an output file the values are drawn all the same: the source
// does not ask for saving, or the file exists and batch mode keeps it.
TEST(DataPlotRaw, DrawsWithoutSaving)
{
    const std::string dir = zemtest::enter_scratch_dir();
    setup_output(dir);
    Drawn d = draw("prmsl:hPa:value:%.2f", 0);
    EXPECT_EQ(d.values.count("1009.94"), 1u) << d.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/prmsl_out.raw"));

    zemtest::write_file(dir + "/prmsl_out.raw", "kept\n");
    d = draw("prmsl:hPa:value:%.2f", 1, true);
    EXPECT_NE(d.err.find("RAW_date_open: Unable to overwrite raw file: " + dir + "/prmsl_out.raw"),
              std::string::npos)
        << d.err;
    EXPECT_EQ(d.drawn, 42) << d.err;
    EXPECT_EQ(d.values.count("1009.94"), 1u);
    EXPECT_EQ(zemtest::read_file(dir + "/prmsl_out.raw"), "kept\n");
}
