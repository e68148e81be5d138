/*
 * Checks how queue_plot_text lays out tick labels, axis labels, titles and shape texts for 2D and
 * 3D axes. The text goes to RecordingSink, which stores each line's kind, position, size, colour
 * and alignment, and measures text with a fixed character width and a fixed line height per size,
 * so expected positions can be worked out from the viewport numbers. FontSink keeps the recording
 * but measures with the embedded plot font, so the boxes tested are those the real glyphs will
 * have. The helpers keep_spaced, project_to_screen, plot_text_room and settle_text_room are
 * checked on their own with traced numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/shape_series.hpp"
#include "recording_backend.hpp"
#include "render/plot_font.hpp"
#include "render/plot_text.hpp"
#include "render/text_renderer.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel {
namespace {

// Records the pass's lines; every byte measures `char_width` and each size has a fixed
// line height.
class RecordingSink : public TextSink {
public:
    // Screen is plain 2D text, Depth is text placed with a depth value, and Rotated is text turned
    // by an angle.
    enum class Kind { Screen, Depth, Rotated };
    struct Line {
        Kind kind;
        std::string text;
        // z_or_angle holds z for Depth lines, the angle for Rotated ones and 0 for Screen ones.
        float x, y, z_or_angle;
        FontSize size;
        std::uint32_t color;
        TextAlign align;
        TextVAlign valign;
    };

    float char_width = 8.0f;
    std::vector<Line> lines;

    // Small is 14, Medium 16 and anything else (Large) 25. The expected offsets below use these
    // values; for example, the title sits 25 + 5 above the viewport.
    static float line_height(FontSize size) {
        return size == FontSize::Small ? 14.0f : size == FontSize::Medium ? 16.0f : 25.0f;
    }
    // Width is char_width times the byte count, so at 8 px "ab" is 16 wide, and a multi-byte UTF-8
    // character counts once per byte.
    TextExtent measure_text(std::string_view text, FontSize size) const override {
        return {char_width * static_cast<float>(text.size()), line_height(size)};
    }
    void draw_text(std::string_view text, float x, float y, FontSize size, std::uint32_t color,
                   TextAlign align, TextVAlign valign) override {
        lines.push_back({Kind::Screen, std::string(text), x, y, 0, size, color, align, valign});
    }
    void draw_text_depth(std::string_view text, float x, float y, float z, FontSize size,
                         std::uint32_t color, TextAlign align, TextVAlign valign) override {
        lines.push_back({Kind::Depth, std::string(text), x, y, z, size, color, align, valign});
    }
    void draw_text_rotated(std::string_view text, float x, float y, float angle, FontSize size,
                           std::uint32_t color, TextAlign align, TextVAlign valign) override {
        lines.push_back(
            {Kind::Rotated, std::string(text), x, y, angle, size, color, align, valign});
    }

    // Keeps draw order, which the tests rely on to pair lines with tick indices.
    std::vector<Line> with(FontSize size, Kind kind = Kind::Screen) const {
        std::vector<Line> out;
        for (const Line& l : lines)
            if (l.size == size && l.kind == kind) out.push_back(l);
        return out;
    }
    // Returns the first match in draw order, or null if there is none; when texts repeat, only the
    // earliest is seen.
    const Line* find(const std::string& text) const {
        for (const Line& l : lines)
            if (l.text == text) return &l;
        return nullptr;
    }
};

TEST(KeepSpaced, DropsLabelsThatCrowdTheLastKeptOne) {
    struct Case {
        const char* name;
        float spacing, half, gap;
        std::vector<int> kept;
    };
    // First case: label i spans 80+30i to 120+30i. After label 0, the edge is 120. Label 1 starts
    // at 110, which is below 120+6, so it is dropped; label 2 starts at 140, so it is kept. With a
    // spacing of 26, label 1 starts exactly at 110+6 and is kept; with 25.9 it misses by 0.1.
    const Case cases[] = {
        {"40 px labels 30 px apart", 30, 20, 6, {0, 2, 4, 6, 8}},
        {"exactly the gap apart", 26, 10, 6, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"a hair short of the gap", 25.9f, 10, 6, {0, 2, 4, 6, 8}},
        {"each skipped one leaves the edge", 10, 20, 6, {0, 5}},
    };
    for (const Case& c : cases) {
        // any and last_end carry state between calls and are reset for each case. The last case
        // shows the edge only moves when a label is kept: after 0, the next label must start at
        // 126 or later, which first happens at label 5 (start 130).
        bool any = false;
        float last_end = 0;
        std::vector<int> kept;
        for (int i = 0; i < 10; ++i)
            if (keep_spaced(100 + i * c.spacing, c.half, c.gap, any, last_end)) kept.push_back(i);
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

TEST(ProjectToScreen, MapsClipSpaceOntoTheViewport) {
    mat4 identity;
    // Writes 1 at flat indices 0, 5, 10 and 15, the diagonal of a 4x4 matrix stored as 16 floats.
    for (int i = 0; i < 4; ++i) identity[5 * i] = 1.0f;
    const Rect vp{100, 50, 400, 200};
    struct Case {
        vec3 point;
        bool ok;
        float x, y;
    };
    // The viewport maps NDC x -1..1 onto 100..500 and y onto 50..250, so (0, 0) lands at (300,
    // 150). Points 199 px outside the viewport are still accepted and 201 px outside are refused,
    // so the cut-off lies between the two, on both axes.
    const Case cases[] = {
        {{0, 0, 0.5}, true, 300, 150},
        {{-1, -1, 0}, true, 100, 50},  // y is not flipped
        {{1, 1, 0}, true, 500, 250},
        {{-1 - 2 * 199.0 / 400, 0, 0}, true, 100 - 199, 150},
        {{-1 - 2 * 201.0 / 400, 0, 0}, false, 100 - 201, 150},
        {{0, 1 + 2 * 201.0 / 200, 0}, false, 300, 250 + 201},
    };
    for (const Case& c : cases) {
        ScreenPoint s;
        EXPECT_EQ(project_to_screen(identity, vp, c.point.x, c.point.y, c.point.z, s), c.ok);
        // s is checked even in the refused cases, so project_to_screen fills it either way.
        EXPECT_NEAR(s.x, c.x, 1e-3);
        EXPECT_NEAR(s.y, c.y, 1e-3);
        EXPECT_FLOAT_EQ(s.depth, static_cast<float>(c.point.z));
    }
    // Behind the camera: w = -z here.
    mat4 behind;
    // Identity for x, y and z, with w taken as -z. At z = -2, w = 2 and depth = -2/2 = -1. A w of
    // exactly 0, or a tiny positive 0.001, is still refused.
    behind[0] = behind[5] = behind[10] = 1.0f;
    behind[11] = -1.0f;
    ScreenPoint s;
    EXPECT_FALSE(project_to_screen(behind, vp, 0, 0, 0, s));
    EXPECT_FALSE(project_to_screen(behind, vp, 0, 0, -0.001, s));
    EXPECT_TRUE(project_to_screen(behind, vp, 0, 0, -2, s));
    EXPECT_FLOAT_EQ(s.depth, -1.0f);
}

class PlotText2D : public ::testing::Test {
protected:
    void SetUp() override {
        // The viewport is set by hand so the expected pixels are fixed: x 0..10 spans 600 px from
        // 100, and y -1..1 spans 400 px from 50, with larger y higher on screen.
        axes = &figure.subplot(1, 1, 1);
        axes->viewport = {100, 50, 600, 400};
        axes->xlim(0, 10);
        axes->ylim(-1, 1);
    }
    // screen_x(5) = 400. screen_y(1) = 50 is the top edge and screen_y(-1) = 450 the bottom.
    float screen_x(double x) const { return static_cast<float>(100 + x / 10 * 600); }
    float screen_y(double y) const { return static_cast<float>(50 + (1 - (y + 1) / 2) * 400); }

    Figure figure{FigureConfig{800, 600}};
    Axes* axes = nullptr;
    RecordingSink sink;
};

TEST_F(PlotText2D, PlacesTickLabelsAxisLabelsAndTitleAroundThePlot) {
    axes->title("Signal");
    axes->xlabel("time");
    axes->ylabel("volts");
    queue_plot_text(sink, figure);
    // Colours are read from the current theme, so the test holds whichever theme is active.
    const ui::ThemeColors& theme = ui::ThemeManager::instance().colors();

    const TickResult xt = axes->compute_x_ticks();
    const TickResult yt = axes->compute_y_ticks();
    // x tick labels come first, then y, in draw order.
    const auto small = sink.with(FontSize::Small);
    ASSERT_EQ(small.size(), xt.positions.size() + yt.positions.size());
    for (std::size_t i = 0; i < xt.positions.size(); ++i) {
        const auto& l = small[i];
        EXPECT_EQ(l.text, xt.labels[i]);
        EXPECT_FLOAT_EQ(l.x, screen_x(xt.positions[i]));
        // The viewport bottom of 450 plus two 5 px offsets gives 460, with the label hung from its
        // top.
        EXPECT_EQ(l.y, 50 + 400 + 5 + 5);
        EXPECT_EQ(l.align, TextAlign::Center);
        EXPECT_EQ(l.valign, TextVAlign::Top);
        EXPECT_EQ(l.color, pack_theme_color(theme.tick_label));
    }
    // Y labels from the top down.
    for (std::size_t i = 0; i < yt.positions.size(); ++i) {
        const auto& l = small[xt.positions.size() + i];
        const std::size_t k = yt.positions.size() - 1 - i;
        EXPECT_EQ(l.text, yt.labels[k]);
        // Right-aligned, 10 px left of the plot's left edge.
        EXPECT_EQ(l.x, 100 - 5 - 5);
        EXPECT_FLOAT_EQ(l.y, screen_y(yt.positions[k]));
        EXPECT_EQ(l.align, TextAlign::Right);
        EXPECT_EQ(l.valign, TextVAlign::Middle);
    }

    const auto* x_label = sink.find("time");
    ASSERT_NE(x_label, nullptr);
    EXPECT_EQ(x_label->kind, RecordingSink::Kind::Screen);
    // 400 is the viewport's horizontal centre (100 + 600/2); 476 is the bottom, 450, plus 26.
    EXPECT_EQ(x_label->x, 400);
    EXPECT_EQ(x_label->y, 50 + 400 + 26);
    EXPECT_EQ(x_label->size, FontSize::Medium);
    EXPECT_EQ(x_label->color, pack_theme_color(theme.text_secondary));

    const auto* y_label = sink.find("volts");
    ASSERT_NE(y_label, nullptr);
    EXPECT_EQ(y_label->kind, RecordingSink::Kind::Rotated);
    // Left of the widest tick label (8 px a character here), and never nearer than 18 px.
    float widest = 0;
    for (const std::string& label : yt.labels) widest = std::max(widest, 8.0f * label.size());
    // If the widest tick label has 4 characters (32 px), this gives min(72, 52) - 8 = 44. The 8 is
    // half the 16 px Medium line height, because the rotated label is centred on its x.
    EXPECT_EQ(y_label->x, std::min(100 - 5 - 5 - 18.0f, 100 - 5 - 5 - widest - 6) - 16 / 2);
    // 250 is the viewport's vertical centre (50 + 400/2).
    EXPECT_EQ(y_label->y, 250);
    EXPECT_FLOAT_EQ(y_label->z_or_angle, -std::numbers::pi_v<float> / 2);
    EXPECT_EQ(y_label->align, TextAlign::Center);
    EXPECT_EQ(y_label->valign, TextVAlign::Middle);

    const auto* title = sink.find("Signal");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 400);
    // 50 - 25 (the Large line height) - 5 = 20 for the title's top.
    EXPECT_EQ(title->y, 50 - 25 - 5);
    EXPECT_EQ(title->size, FontSize::Large);
    EXPECT_EQ(title->color, pack_theme_color(theme.text_primary));
    EXPECT_EQ(title->align, TextAlign::Center);
    EXPECT_EQ(title->valign, TextVAlign::Top);
}

// Measures with the plot font itself, so that the boxes are those the pixels will have.
class FontSink : public RecordingSink {
public:
    // textures_work lets init create its glyph texture on the recording backend. initialised
    // reports whether the font loaded, and each test asserts it.
    FontSink() {
        backend.textures_work = true;
        const std::span<const std::uint8_t> font = embedded_plot_font();
        initialised = text.init(backend, font.data(), font.size());
    }
    // The destructor body runs before the members are destroyed, so the backend is still there for
    // shutdown.
    ~FontSink() override { text.shutdown(backend); }
    // Only measurement changes; draw calls are still recorded by RecordingSink.
    TextExtent measure_text(std::string_view s, FontSize size) const override {
        return text.measure_text(s, size);
    }
    bool initialised = false;

private:
    test::RecordingBackend backend;
    TextRenderer text;
};

struct Box {
    float x0, y0, x1, y1;
    // Strict comparisons: boxes that only share an edge do not count as intersecting.
    bool intersects(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

TEST_F(PlotText2D, YLabelStandsClearOfTheWidestTickLabel) {
    FontSink font;
    ASSERT_TRUE(font.initialised);
    struct Case {
        double y_min, y_max;
        const char* label;
    };
    const Case cases[] = {
        {0.0, 0.1, "m"},
        {0.0, 5e29, "value"},
        {-12000, 12000, "altitude (m)"},
        {-0.0005, 0.0005, "rad/s"},
        {0, 5, "deg"},  // narrow tick labels
    };
    for (const Case& c : cases) {
        // The PlotText2D figure is reused, so earlier lines are cleared for find to see only this
        // pass.
        font.lines.clear();
        axes->ylim(c.y_min, c.y_max);
        axes->ylabel(c.label);
        queue_plot_text(font, figure);
        const RecordingSink::Line* label = font.find(c.label);
        ASSERT_NE(label, nullptr) << c.label;
        // Turned a quarter about its centre: the line height across, the text width upwards.
        const TextExtent e = font.measure_text(c.label, FontSize::Medium);
        // The label is turned a quarter turn, so the box takes the line height across and the text
        // width upwards, centred on the drawn point.
        const Box label_box{label->x - e.height / 2, label->y - e.width / 2,
                            label->x + e.height / 2, label->y + e.width / 2};
        float widest = 0;
        for (const auto& tick : font.with(FontSize::Small)) {
            if (tick.align != TextAlign::Right) continue;  // the y tick labels
            const TextExtent t = font.measure_text(tick.text, FontSize::Small);
            // Right-aligned and vertically centred, so the box ends at tick.x and spans half the
            // line height above and below.
            const Box tick_box{tick.x - t.width, tick.y - t.height / 2, tick.x, tick.y + t.height / 2};
            EXPECT_FALSE(label_box.intersects(tick_box)) << c.label << " over " << tick.text;
            // At least 6 px must separate the axis label's right edge from each y tick label's
            // left edge.
            EXPECT_GE(tick_box.x0 - label_box.x1, 6.0f) << c.label << " beside " << tick.text;
            widest = std::max(widest, t.width);
        }
        ASSERT_GT(widest, 0.0f) << c.label;
        // Narrow tick labels leave the label at its usual distance from the plot.
        EXPECT_FLOAT_EQ(label_box.x1, std::min(100 - 5 - 5 - 18.0f, 100 - 5 - 5 - widest - 6))
            << c.label;
    }
}

// Labels with many digits (a latitude drifting by nanodegrees, epoch microseconds) widen
// the margins, so that laid out with the room measured, every tick label and the y axis
// label lie whole inside the figure, clear of each other; narrow labels keep the margins set.
TEST(PlotTextRoom, LongTickLabelsFitBesideThePlotWithTheAxisLabel) {
    FontSink font;
    ASSERT_TRUE(font.initialised);
    constexpr double epoch_us = 1710773367123456.0;
    struct Case {
        const char* name;
        std::uint32_t width;
        double x_min, x_max, y_min, y_max;
        const char* ylabel;
        bool keeps_margins;
    };
    const Case cases[] = {
        {"nanodegree latitude", 800, 0, 10, 47.3977423, 47.3977424,
         "vehicle_global_position.lat", false},
        {"epoch microseconds on x", 800, epoch_us, epoch_us + 1e7, -1, 1, "value", false},
        {"both, in a narrow figure", 360, epoch_us, epoch_us + 1e7, 47.3977423, 47.3977424,
         "lat", false},
        {"exponent labels", 800, 0, 10, 0, 5e29, "value", false},
        {"everyday ranges", 800, 0, 10, -1, 1, "deg", true},
        {"four digit labels", 800, 0, 600, 1000, 1800, "norm", true},
    };
    for (const Case& c : cases) {
        Figure figure{FigureConfig{c.width, 600}};
        Axes& axes = figure.subplot(1, 1, 1);
        axes.xlim(c.x_min, c.x_max);
        axes.ylim(c.y_min, c.y_max);
        axes.ylabel(c.ylabel);
        // The room must be measured with the font and stored before compute_layout places the
        // viewport from it; the text is then queued against that layout.
        figure.text_room = plot_text_room(font, figure);
        figure.compute_layout();
        // Only the narrow-label cases require the viewport to stay at the configured margins.
        if (c.keeps_margins) {
            EXPECT_EQ(axes.viewport.x, figure.margin_left) << c.name;
            EXPECT_EQ(axes.viewport.x + axes.viewport.w, c.width - figure.margin_right) << c.name;
        }
        font.lines.clear();
        queue_plot_text(font, figure);

        std::vector<std::pair<std::string, Box>> boxes;
        for (const RecordingSink::Line& l : font.lines) {
            const TextExtent e = font.measure_text(l.text, l.size);
            if (l.kind == RecordingSink::Kind::Rotated) {
                boxes.push_back({l.text, {l.x - e.height / 2, l.y - e.width / 2,
                                          l.x + e.height / 2, l.y + e.width / 2}});
                continue;
            }
            // Right anchors the box at its right edge and Center at its middle; any other
            // alignment anchors the left edge. Middle centres the box vertically; other vertical
            // alignments are taken as its top edge.
            const float x0 = l.align == TextAlign::Right    ? l.x - e.width
                             : l.align == TextAlign::Center ? l.x - e.width / 2
                                                            : l.x;
            const float y0 = l.valign == TextVAlign::Middle ? l.y - e.height / 2 : l.y;
            boxes.push_back({l.text, {x0, y0, x0 + e.width, y0 + e.height}});
        }
        ASSERT_NE(font.find(c.ylabel), nullptr) << c.name;
        // At least four tick labels must remain, so that thinning cannot pass the test by dropping
        // them.
        ASSERT_GE(font.with(FontSize::Small).size(), 4u) << c.name;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const auto& [text, box] = boxes[i];
            EXPECT_GE(box.x0, 0.0f) << c.name << ": " << text;
            EXPECT_LE(box.x1, static_cast<float>(c.width)) << c.name << ": " << text;
            // Each pair is compared once.
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(box.intersects(boxes[j].second))
                    << c.name << ": " << text << " over " << boxes[j].first;
        }
    }
}

TEST(PlotTextRoom, GrowsAtOnceAndShrinksOnlyWhenClearlySmaller) {
    struct Case {
        const char* name;
        float held, needed, kept;
    };
    const Case cases[] = {
        {"first measure", 0, 64, 64},
        {"wider labels", 64, 71, 71},
        {"a digit narrower", 90, 90 - text_room_slack, 90},
        {"clearly narrower", 90, 90 - text_room_slack - 1, 90 - text_room_slack - 1},
        {"labels gone", 90, 0, 0},
    };
    for (const Case& c : cases) {
        // All four sides get the same values, so each side is checked against the same rule.
        const Margins kept = settle_text_room({c.held, c.held, c.held, c.held},
                                              {c.needed, c.needed, c.needed, c.needed});
        EXPECT_EQ(kept.left, c.kept) << c.name;
        EXPECT_EQ(kept.right, c.kept) << c.name;
        EXPECT_EQ(kept.bottom, c.kept) << c.name;
        EXPECT_EQ(kept.top, c.kept) << c.name;
    }
}

TEST_F(PlotText2D, AxesOutsideTheWindowGetNoText) {
    axes->title("T");
    struct Case {
        float y, h;
        bool drawn;
    };
    const Case cases[] = {
        {-201, 200, false},  // wholly above the window
        {601, 100, false},   // starts below the figure
        {-100, 200, true},   // partly visible: everything, the title clamped to y = 2
        {600, 100, true},    // starts on the bottom edge
    };
    for (const Case& c : cases) {
        sink.lines.clear();
        axes->viewport = {100, c.y, 600, c.h};
        queue_plot_text(sink, figure);
        EXPECT_EQ(!sink.lines.empty(), c.drawn) << c.y;
        if (c.drawn) {
            ASSERT_NE(sink.find("T"), nullptr);
            // The title goes 30 px above the viewport, but never above y = 2.
            EXPECT_EQ(sink.find("T")->y, std::max(c.y - 25 - 5, 2.0f));
        }
    }
}

// Zero-width ranges on both axes; the finiteness checks catch any division by the empty span.
TEST_F(PlotText2D, DegenerateRangeStillGetsTickLabels) {
    axes->xlim(3, 3);
    axes->ylim(-2, -2);
    ASSERT_EQ(axes->x_limits().min, axes->x_limits().max);
    queue_plot_text(sink, figure);
    const auto small = sink.with(FontSize::Small);
    ASSERT_FALSE(small.empty());
    for (const auto& l : small) {
        EXPECT_TRUE(std::isfinite(l.x));
        EXPECT_TRUE(std::isfinite(l.y));
    }
}

TEST_F(PlotText2D, CrowdedTickLabelsAreThinnedKeepingFirstAndTopMost) {
    axes->xlim(0, 5);
    axes->ylim(0, 5);
    axes->viewport = {100, 50, 150, 60};  // ticks 30 px apart across, 12 px apart upwards
    sink.char_width = 40;
    // As in the first keep_spaced case, 40 px labels whose centres are 30 px apart keep only every
    // second one.
    queue_plot_text(sink, figure);
    const TickResult xt = axes->compute_x_ticks();
    ASSERT_EQ(xt.labels, (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    std::vector<std::string> x_drawn, y_drawn;
    for (const auto& l : sink.with(FontSize::Small))
        (l.align == TextAlign::Center ? x_drawn : y_drawn).push_back(l.text);
    EXPECT_EQ(x_drawn, (std::vector<std::string>{"0", "2", "4"}));
    // 14 px high labels need 18 px between centres: every second from the top.
    EXPECT_EQ(y_drawn, (std::vector<std::string>{"5", "3", "1"}));
}

// The series is hidden, yet both texts are still expected to be queued.
TEST_F(PlotText2D, ShapeTextsTakeTheirColourAlignmentAndFollowHiddenSeries) {
    ShapeSeries& shapes = axes->shapes();
    shapes.color = {0.2f, 0.4f, 0.6f, 1.0f};
    shapes.style.opacity = 0.5f;
    shapes.visible = false;
    shapes.text_entries = {
        {5, 0, "own", 5, -1, {1, 0, 0, 1}},
        {0, 1, "inherit", -1, 5, {1, 1, 1, 0.01f}},
        {10, -1, "", 1, 1, {}},
    };
    queue_plot_text(sink, figure);
    const auto* own = sink.find("own");
    ASSERT_NE(own, nullptr);
    EXPECT_FLOAT_EQ(own->x, screen_x(5));
    EXPECT_FLOAT_EQ(own->y, screen_y(0));
    EXPECT_EQ(own->size, FontSize::Medium);
    EXPECT_EQ(own->align, TextAlign::Right);
    EXPECT_EQ(own->valign, TextVAlign::Top);
    // The entry's own red keeps its alpha of 1, scaled by the series opacity of 0.5.
    EXPECT_EQ(own->color, pack_rgba8(1, 0, 0, 0.5f));
    const auto* inherit = sink.find("inherit");
    ASSERT_NE(inherit, nullptr);
    EXPECT_EQ(inherit->align, TextAlign::Left);
    EXPECT_EQ(inherit->valign, TextVAlign::Bottom);
    // The entry's nearly transparent white is not used; the series colour comes instead, with the
    // series opacity as alpha.
    EXPECT_EQ(inherit->color, pack_rgba8(0.2f, 0.4f, 0.6f, 0.5f));
}

TEST(PlotTextRenderer, UninitialisedTextRendererQueuesNothing) {
    Figure figure{FigureConfig{400, 300}};
    Axes& axes = figure.subplot(1, 1, 1);
    axes.viewport = {50, 20, 300, 200};
    axes.title("T");
    TextRenderer text;
    // Called before init: the renderer has no font, so nothing may be queued.
    queue_plot_text(text, figure);
    EXPECT_TRUE(text.screen_vertices().empty());

    test::RecordingBackend backend;
    backend.textures_work = true;
    const std::span<const std::uint8_t> font = embedded_plot_font();
    ASSERT_TRUE(text.init(backend, font.data(), font.size()));
    // After init with the embedded font, the same title yields screen vertices.
    queue_plot_text(text, figure);
    EXPECT_FALSE(text.screen_vertices().empty());
    text.shutdown(backend);
}

class PlotText3D : public ::testing::Test {
protected:
    void SetUp() override {
        axes = &figure.subplot3d(1, 1, 1);
        axes->viewport = {0, 0, 600, 600};
        axes->xlim(20, 30);  // tick labels of the three axes all differ
        axes->ylim(-1, 1);
        axes->zlim(100, 200);
    }
    // The camera aims at the origin with y up, so only the position changes the view.
    void look_from(vec3 position) {
        axes->camera->position = position;
        axes->camera->target = {0, 0, 0};
        axes->camera->up = {0, 1, 0};
    }
    std::set<std::string> labels_of(const TickResult& ticks) const {
        return {ticks.labels.begin(), ticks.labels.end()};
    }
    // Small Depth lines whose text is one of the given tick labels. This relies on the limits
    // making the three axes' labels all different.
    std::vector<RecordingSink::Line> depth_lines_in(const std::set<std::string>& wanted) const {
        std::vector<RecordingSink::Line> out;
        for (const auto& l : sink.with(FontSize::Small, RecordingSink::Kind::Depth))
            if (wanted.count(l.text)) out.push_back(l);
        return out;
    }

    Figure figure{FigureConfig{600, 600}};
    Axes3D* axes = nullptr;
    RecordingSink sink;
};

TEST_F(PlotText3D, TickLabelsAreDepthTestedAndKeptApart) {
    // An oblique view from which all three axes are visible.
    look_from({12, 9, 15});
    queue_plot_text(sink, figure);
    const auto x = depth_lines_in(labels_of(axes->compute_x_ticks()));
    const auto z = depth_lines_in(labels_of(axes->compute_z_ticks()));
    ASSERT_GE(x.size(), 2u);
    ASSERT_GE(z.size(), 2u);
    for (const auto& l : x) {
        EXPECT_EQ(l.align, TextAlign::Center);
        EXPECT_EQ(l.valign, TextVAlign::Top);
        // Depth stays strictly inside 0 to 1.
        EXPECT_GT(l.z_or_angle, 0.0f);
        EXPECT_LT(l.z_or_angle, 1.0f);
    }
    for (const auto& l : z) EXPECT_EQ(l.align, TextAlign::Right);
    for (const auto* lines : {&x, &z})
        for (std::size_t i = 1; i < lines->size(); ++i) {
            const float dx = (*lines)[i].x - (*lines)[i - 1].x;
            const float dy = (*lines)[i].y - (*lines)[i - 1].y;
            // 324 = 18 squared: consecutive kept labels are at least 18 px apart on screen.
            EXPECT_GE(dx * dx + dy * dy, 324.0f);
        }

    // In a small viewport the labels crowd and are thinned, never to nothing.
    sink.lines.clear();
    // Shrinks the viewport to 60x60.
    axes->viewport = {0, 0, 60, 60};
    queue_plot_text(sink, figure);
    const auto crowded = depth_lines_in(labels_of(axes->compute_x_ticks()));
    ASSERT_GE(crowded.size(), 1u);
    EXPECT_LT(crowded.size(), x.size());
}

TEST_F(PlotText3D, LookingDownAnAxisHidesItsTickLabels) {
    // Looking along z, the z tick labels vanish while x and y keep theirs.
    look_from({0, 0, 10});  // view direction (0, 0, -1)
    queue_plot_text(sink, figure);
    EXPECT_FALSE(depth_lines_in(labels_of(axes->compute_x_ticks())).empty());
    EXPECT_FALSE(depth_lines_in(labels_of(axes->compute_y_ticks())).empty());
    EXPECT_TRUE(depth_lines_in(labels_of(axes->compute_z_ticks())).empty());

    sink.lines.clear();
    // Looking almost straight down y hides the y labels, while z stays visible.
    look_from({0, 10, 0.5});  // nearly straight down y
    queue_plot_text(sink, figure);
    EXPECT_TRUE(depth_lines_in(labels_of(axes->compute_y_ticks())).empty());
    EXPECT_FALSE(depth_lines_in(labels_of(axes->compute_z_ticks())).empty());
}

TEST_F(PlotText3D, ArrowTipsCarryTheAxisNamesOrLetters) {
    look_from({12, 9, 15});
    axes->xlabel("East");
    queue_plot_text(sink, figure);
    const auto* east = sink.find("East");
    const auto* y = sink.find("Y");
    const auto* z = sink.find("Z");
    ASSERT_NE(east, nullptr);
    ASSERT_NE(y, nullptr);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(sink.find("X"), nullptr);
    EXPECT_EQ(east->kind, RecordingSink::Kind::Depth);
    EXPECT_EQ(east->size, FontSize::Medium);
    EXPECT_EQ(east->align, TextAlign::Left);
    EXPECT_EQ(east->valign, TextVAlign::Middle);
    // Packed with red in the low byte and alpha 220 in the high byte: reddish for X, green for Y
    // and blue for Z.
    EXPECT_EQ(east->color, 230u | 70u << 8 | 70u << 16 | 220u << 24);
    EXPECT_EQ(y->color, 70u | 200u << 8 | 70u << 16 | 220u << 24);
    EXPECT_EQ(z->color, 80u | 130u << 8 | 255u << 16 | 220u << 24);

    // 8 px beyond the projected tip, away from the base.
    const mat4 clip = multiply(
        multiply(axes->camera->projection_matrix(1.0f), axes->camera->view_matrix()),
        axes->data_to_normalized_matrix());
    ScreenPoint base, tip;
    // The base is the x axis end at x 30, y -1, z 100. The tip lies 18% of the 10-unit x range
    // beyond it.
    ASSERT_TRUE(project_to_screen(clip, axes->viewport, 30, -1, 100, base));
    ASSERT_TRUE(project_to_screen(clip, axes->viewport, 30 + 0.18 * 10, -1, 100, tip));
    const float dx = tip.x - base.x, dy = tip.y - base.y, l = std::sqrt(dx * dx + dy * dy);
    // The label sits 8 px along the unit vector from base to tip, so it sits past the arrowhead.
    EXPECT_NEAR(east->x, tip.x + 8 * dx / l, 1e-3);
    EXPECT_NEAR(east->y, tip.y + 8 * dy / l, 1e-3);
    EXPECT_FLOAT_EQ(east->z_or_angle, tip.depth);
}

TEST_F(PlotText3D, TitleSitsInsideTheTopOfTheViewport) {
    axes->title("Attitude");
    axes->viewport = {0, 300, 600, 300};
    queue_plot_text(sink, figure);
    const auto* title = sink.find("Attitude");
    ASSERT_NE(title, nullptr);
    // 302 is 2 px below the viewport's top at 300; x 300 is its centre.
    EXPECT_EQ(title->y, 302);
    EXPECT_EQ(title->x, 300);
    EXPECT_EQ(title->kind, RecordingSink::Kind::Screen);
}

}  // namespace
}  // namespace quorvel
