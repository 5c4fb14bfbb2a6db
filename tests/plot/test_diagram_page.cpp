// Every text of every diagram lies whole on the page: each diagram drawn
// as dravik draws it, to PostScript on a landscape and a portrait page
// and Ghostscript rendering its texts one to a page, once with the clip
// the device wrote before each and once without, so that a text the clip
// cuts (at the edge of the page's drawing area or of the frame) inks less
// in the first render; and in windows of three shapes, every text's box
// inside the window.
#include "plot_util.h"

#include <sstream>

namespace {

constexpr int DIAGRAMS[] = {62, 61, 63, 64, 65, 69};

// The bundled model file's sounding that the README draws.
bool readme_sounding()
{
    RES_put("file_path", zemtest::data_path("").c_str());
    return plottest::model_sounding({zemtest::fixture("model/gfs_11011012.grb"), 120, 40, -90});
}

// Draws a diagram as dravik does, the plot opened, drawn and closed by
// the diagram plot itself on the device given.
void draw_opened(int type, const std::string &device)
{
    RES_put("file_path", zemtest::data_path("").c_str());
    RES_put("device", device.c_str());
    RES_put("plot_param", "");
    FLAG_resetplot(1);
    FLAG_set(FL_plot_type, type);
    Domain dom{};
    DOM_init(&dom);
    THERM_plot(&dom);
}

// The texts of a PostScript file, each on a page of its own, placed on
// the page as the file places its drawing; with the clip in force where
// it was written, or none.  The pages' names: the texts.
struct TextPages {
    std::string ps;
    std::vector<std::string> texts;
};

bool starts(const std::string &line, const char *with) { return line.rfind(with, 0) == 0; }

TextPages text_pages(const std::string &file, bool clipped)
{
    std::istringstream in(zemtest::read_file(file));
    std::string line, procs, placement, clip, text;
    bool prologue = true, in_clip = false, in_text = false;
    TextPages out;
    auto end_text = [&] {
        if (!in_text) return;
        out.ps += "gsave\n" + placement + (clipped ? clip : "") + text + "grestore\nshowpage\n";
        in_text = false;
    };
    while (std::getline(in, line)) {
        line += "\n";
        if (prologue) {
            if (starts(line, "%%Begin plot")) prologue = false;
            else if (starts(line, "/")) procs += line;
            else if (!procs.empty() && !starts(line, "%")) placement += line;
            continue;
        }
        if (in_clip) {
            clip += line;
            in_clip = !starts(line, "clip");
            continue;
        }
        if (starts(line, "initclip")) {
            end_text();
            clip = line;
            in_clip = true;
        } else if (starts(line, "%%TE:")) {
            end_text();
            in_text = true;
            text.clear();
            // "%%TE:x y text"
            const size_t at = line.find(' ', line.find(' ') + 1) + 1;
            out.texts.push_back(line.substr(at, line.size() - 1 - at));
        } else if (starts(line, "%%") || starts(line, "gsave")) {
            end_text();
        } else if (in_text) {
            text += line;
        }
    }
    end_text();
    out.ps = "%!PS\n" + procs + out.ps;
    return out;
}

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The ink box of each page as Ghostscript's bounding-box device finds it.
std::vector<Box> ink_boxes(const std::string &ps)
{
    zemtest::write_file("pages.ps", ps);
    const int rc = system("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox pages.ps >/dev/null 2>boxes.txt");
    EXPECT_EQ(rc, 0);
    std::istringstream in(zemtest::read_file("boxes.txt"));
    std::vector<Box> out;
    std::string line;
    while (std::getline(in, line)) {
        Box b;
        if (std::sscanf(line.c_str(), "%%%%HiResBoundingBox: %lf %lf %lf %lf", &b.x0, &b.y0, &b.x1, &b.y1) == 4)
            out.push_back(b);
    }
    return out;
}

// The texts of a file that its clips cut, with how far, in points.
std::string cut_texts(const std::string &file)
{
    const TextPages clipped = text_pages(file, true), whole = text_pages(file, false);
    const std::vector<Box> a = ink_boxes(clipped.ps), b = ink_boxes(whole.ps);
    EXPECT_EQ(a.size(), clipped.texts.size());
    EXPECT_EQ(b.size(), whole.texts.size());
    std::string out;
    for (size_t i = 0; i < std::min({a.size(), b.size(), whole.texts.size()}); i++) {
        const double cut =
            std::max({a[i].x0 - b[i].x0, a[i].y0 - b[i].y0, b[i].x1 - a[i].x1, b[i].y1 - a[i].y1});
        if (cut > 0.05) out += "\"" + whole.texts[i] + "\" by " + std::to_string(cut) + " pt; ";
    }
    return out;
}

// Each diagram to PostScript on the page whose device options are given
// (the letter page turned for landscape, dravik's default, or standing).
void every_text_whole(const char *page)
{
    if (system("command -v gs >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    zemtest::enter_scratch_dir();
    if (!readme_sounding()) GTEST_SKIP() << "no model file";
    for (int type : DIAGRAMS) {
        SCOPED_TRACE(type);
        draw_opened(type, std::string("p,d.ps") + page);
        const TextPages pages = text_pages("d.ps", false);
        ASSERT_GT(pages.texts.size(), type == 69 ? 20u : 60u);
        EXPECT_EQ(cut_texts("d.ps"), "");
    }
}

}  // namespace

TEST(DiagramPage, EveryTextWholeOnTheLandscapePage) { every_text_whole(""); }

TEST(DiagramPage, EveryTextWholeOnThePortraitPage) { every_text_whole(",port"); }

// The same in windows, drawn into with the margins the diagram plot sets
// when it opens its plot: the wide window dravik opens, one wider still
// and a tall one.
TEST(DiagramPage, EveryTextInsideTheWindow)
{
    if (!xtest::server().ok()) GTEST_SKIP() << "no X server";
    zemtest::enter_scratch_dir();
    if (!readme_sounding()) GTEST_SKIP() << "no model file";
    draw_opened(62, "m,d.meta");
    Glim margins{};
    PLT_get_view_offsets(&margins);
    ASSERT_TRUE(plottest::open_plot());
    PLT_set_view_offsets(margins.x_min, margins.x_max, margins.y_min, margins.y_max);
    for (auto [w, h] : {std::pair{640, 512}, std::pair{900, 420}, std::pair{480, 640}}) {
        XResizeWindow(gget_display(), gget_root_window(), static_cast<unsigned>(w), static_cast<unsigned>(h));
        XSync(gget_display(), False);
        zemtest::wait_until([w, h] {
            gcheck_event();
            return gget_window_width() == w && gget_window_height() == h;
        });
        ASSERT_EQ(gget_window_width(), w);
        Glim view{};
        GPH_get_view_size(&view);
        for (int type : DIAGRAMS) {
            SCOPED_TRACE(std::to_string(type) + " in " + std::to_string(w) + "x" + std::to_string(h));
            plottest::draw(type);
            GPH_get_view_size(&view);
            const std::vector<plottest::TextBox> boxes = plottest::text_boxes();
            ASSERT_GT(boxes.size(), 20u);
            for (const plottest::TextBox &t : boxes) {
                const Glim &b = t.box;
                EXPECT_TRUE(b.x_min >= view.x_min && b.x_max <= view.x_max && b.y_min >= view.y_min &&
                            b.y_max <= view.y_max)
                    << "\"" << t.text << "\" (" << t.stage << ") at " << b.x_min << ".." << b.x_max << " x "
                    << b.y_min << ".." << b.y_max << " outside " << view.x_max << " x " << view.y_max;
            }
        }
    }
}
