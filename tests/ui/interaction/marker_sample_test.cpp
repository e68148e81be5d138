// A data marker names one sample: through a gap typed or computed at its point, a transform
// that takes samples away and a live window that slides, the window's next frame draws it
// on its sample or where it was pinned, tells once of a sample gone, and hands the draw lists
// only numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/kept_points.hpp"
#include "core/line_series.hpp"
#include "data/data_transform.hpp"
#include "data/edited_series.hpp"
#include "data/point_edit_choice.hpp"
#include "harness/imgui_harness.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/dialogs/point_edit_step.hpp"
#include "ui/dialogs/typed_values_line.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/interaction/workspace_markers.hpp"

namespace quorvel {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// One plot at (200, 150), 800 x 600, over [-1, 10] x [-10, 10], in a window whose frame draws
// the data overlays.
struct MarkerSamples : ::testing::Test {
    MarkerSamples() {
        ui::ThemeManager::instance().set_theme("dark");
        ui.layout_manager().update(1600, 1000, 0.0f);
        ui.set_data_interaction(&di);
        plot.viewport = {200.0f, 150.0f, 800.0f, 600.0f};
        plot.xlim(-1.0, 10.0);
        plot.ylim(-10.0, 10.0);
    }

    // Applies an edit as the menus and the Data Editor do: one undo step.
    void apply(LineSeries& line, const PointEdit& edit) {
        ASSERT_TRUE(apply_point_edit({&line}, edit, figure_alone(figure), &undo)) << edit.description;
    }
    void type_value(LineSeries& line, std::size_t point, double value) { apply(line, test::typed_value(point, value)); }
    void transform(LineSeries& line, TransformType type) {
        PointEdit edit;
        edit.id = next_point_edit_id();
        edit.description = transform_type_name(type);
        edit.transform_type = type;
        apply(line, edit);
    }
    void formula(LineSeries& line, const std::string& text, std::vector<const Series*> slots = {}) {
        const std::optional<PointEdit> edit = formula_choice(text, false, slots);
        ASSERT_TRUE(edit) << text;
        apply(line, *edit);
    }

    // One frame of the window; every vertex it hands to a draw list is a number.
    void frame() {
        h.bare_frame([this] { ui.draw_data_overlays(figure); });
        const ImDrawData* data = h.draw_data();
        ASSERT_NE(data, nullptr);
        for (int l = 0; l < data->CmdListsCount; ++l)
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer)
                ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y)) << "list " << l;
    }
    // The marker as the frame draws it.
    DataMarker shown(std::size_t k = 0) const { return DataMarkerManager::on_point_now(di.markers.markers().at(k)); }
    // Whether the last frame shows marker k's callout with its coordinates.
    bool callout_drawn(std::size_t k = 0) const {
        const DataMarker m = shown(k);
        const std::string coords =
            DataMarkerManager::coordinate_text(m, plot.viewport, plot.x_limits(), plot.y_limits());
        std::string drawn = h.drawn_text(ImVec2(0, 0), ImVec2(1600, 1000));
        std::erase(drawn, ' ');
        std::string wanted = coords;
        std::erase(wanted, ' ');
        return drawn.find(wanted) != std::string::npos;
    }
    std::size_t told(const std::string& what) const {
        std::size_t n = 0;
        for (const std::string& line : log.lines()) n += line.find(what) != std::string::npos;
        return n;
    }

    test::LogCapture log;
    test::ImGuiHarness h{1600, 1000};
    ImGuiIntegration ui;
    Figure figure{FigureConfig{1600, 1000}};
    Axes& plot = figure.subplot(1, 1, 1);
    DataInteraction di;
    UndoManager undo;
};

// A marked point made a gap, by a typed `nan`, a formula or a transform: the marker stays where
// it was pinned and says so once, frame after frame; undone, it is on its sample again, and a
// redo tells again.
TEST_F(MarkerSamples, AMarkedPointMadeAGapKeepsItsMarkerWherePinned) {
    const struct {
        const char* what;
        void (*make_gap)(MarkerSamples&, LineSeries&, LineSeries& shorter);
    } cases[] = {
        {"nan typed into its cell", [](MarkerSamples& t, LineSeries& l, LineSeries&) { t.type_value(l, 2, nan); }},
        {"sqrt of a negative value", [](MarkerSamples& t, LineSeries& l, LineSeries&) { t.formula(l, "sqrt(y)"); }},
        {"log of a negative value", [](MarkerSamples& t, LineSeries& l, LineSeries&) { t.formula(l, "log(y)"); }},
        {"a formula naming a shorter series",
         [](MarkerSamples& t, LineSeries& l, LineSeries& s) { t.formula(l, "y + s1_y", {&l, &s}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        di.clear_markers();
        plot.clear_series();
        const std::size_t said_before = told("sample is a gap now");
        LineSeries& line = plot.line(std::vector<double>{0, 1, 2, 3, 4}, std::vector<double>{1, 4, -4, 9, 4});
        line.label("speed");
        LineSeries& shorter = plot.line(std::vector<double>{0, 1}, std::vector<double>{1, 1});
        ASSERT_TRUE(di.pin_marker(&line, 2, &plot));
        ASSERT_TRUE(di.pin_marker(&line, 1, &plot));
        frame();

        c.make_gap(*this, line, shorter);
        ASSERT_TRUE(std::isnan(line.y[2]));
        frame();
        frame();
        ASSERT_EQ(di.markers.size(), 2u);
        EXPECT_FALSE(shown(0).on_point);
        EXPECT_EQ(shown(0).data_x, 2.0);
        EXPECT_EQ(shown(0).data_y, -4.0) << "where it was pinned";
        EXPECT_TRUE(callout_drawn(0));
        EXPECT_TRUE(shown(1).on_point);
        EXPECT_EQ(shown(1).data_y, line.y[1]) << "the other follows its sample's value";
        EXPECT_EQ(told("speed: a data marker's sample is a gap now"), said_before + 1) << "told once";
        EXPECT_NE(ui.status_note.find("is a gap now"), std::string::npos) << ui.status_note;

        ASSERT_TRUE(undo.undo());
        frame();
        EXPECT_TRUE(shown(0).on_point);
        EXPECT_EQ(shown(0).data_y, -4.0);
        EXPECT_TRUE(callout_drawn(0));
        ASSERT_TRUE(undo.redo());
        frame();
        EXPECT_EQ(told("speed: a data marker's sample is a gap now"), said_before + 2) << "a gap again is told again";
    }
}

// A transform that takes samples away (Log10 and Ln of values <= 0, Diff, a derivative) moves
// each marker with its sample to the point that shows it now; a marker whose sample it took
// stays where it was pinned and says so. Never the numbers of the sample that took its place.
TEST_F(MarkerSamples, ATransformThatTakesSamplesAwayLeavesEachMarkerOnItsSample) {
    const std::vector<double> x{0, 1, 2, 3, 4, 5}, y{-1, 2, -3, 10, 100, 0};
    struct Pin {
        std::size_t pinned;
        bool on_point;
        double x, y;
    };
    const struct {
        TransformType type;
        std::vector<Pin> pins;
    } cases[] = {
        {TransformType::Log10, {{1, true, 1, std::log10(2.0)}, {2, false, 2, -3}, {4, true, 4, 2}, {5, false, 5, 0}}},
        {TransformType::Ln, {{3, true, 3, std::log(10.0)}, {0, false, 0, -1}}},
        {TransformType::Diff, {{0, false, 0, -1}, {3, true, 3, 13}, {5, true, 5, -100}}},
        {TransformType::Derivative, {{3, false, 3, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(transform_type_name(c.type));
        di.clear_markers();
        plot.clear_series();
        const std::size_t said_before = told("alt: a data marker's sample is gone");
        LineSeries& line = plot.line(x, y);
        line.label("alt");
        for (const Pin& pin : c.pins) ASSERT_TRUE(di.pin_marker(&line, pin.pinned, &plot));
        frame();
        transform(line, c.type);
        frame();
        ASSERT_EQ(di.markers.size(), c.pins.size());
        std::size_t gone = 0;
        for (std::size_t k = 0; k < c.pins.size(); ++k) {
            SCOPED_TRACE(k);
            const DataMarker m = shown(k);
            EXPECT_EQ(m.on_point, c.pins[k].on_point);
            EXPECT_EQ(m.data_x, c.pins[k].x);
            EXPECT_DOUBLE_EQ(m.data_y, c.pins[k].y);
            if (m.on_point) {
                EXPECT_EQ(line.x[m.point_index], c.pins[k].x);
            } else {
                ++gone;
            }
        }
        EXPECT_EQ(told("alt: a data marker's sample is gone"), said_before + gone) << "one note for each";
        frame();
        EXPECT_EQ(told("alt: a data marker's sample is gone"), said_before + gone) << "and only once";
        // A click on a point finds the marker of the sample shown there, never one whose
        // sample went from that place.
        for (std::size_t point = 0; point < line.x.size(); ++point) {
            const std::int32_t found = di.markers.find_duplicate(&line, point);
            for (std::size_t k = 0; k < c.pins.size(); ++k) {
                const bool there = shown(k).on_point && shown(k).point_index == point;
                EXPECT_EQ(found == static_cast<std::int32_t>(k), there) << point << " " << k;
            }
        }
        ASSERT_TRUE(undo.undo());
        frame();
        for (std::size_t k = 0; k < c.pins.size(); ++k) {
            EXPECT_TRUE(shown(k).on_point) << k;
            EXPECT_EQ(shown(k).point_index, c.pins[k].pinned) << k;
        }
    }
}

// A marker pinned on a point that no one sample gives (a derivative's midpoint) is on the
// point of its x: it shows the new slope when a typed value changes it, and stays where it was
// pinned once no point has its x (the derivative taken off).
TEST_F(MarkerSamples, AMarkerOnADerivativesPointIsOnThePointOfItsX) {
    LineSeries& line = plot.line(std::vector<double>{0, 1, 2, 3}, std::vector<double>{0, 2, 3, 7});
    line.label("climb");
    transform(line, TransformType::Derivative);
    ASSERT_EQ(line.x, (std::vector<double>{0.5, 1.5, 2.5}));
    ASSERT_TRUE(di.pin_marker(&line, 1, &plot));  // x 1.5, y 1
    EXPECT_FALSE(di.markers.markers()[0].sample);
    type_value(line, 1, 4.0);  // the derivative's point 1 typed over
    frame();
    EXPECT_TRUE(shown().on_point);
    EXPECT_EQ(shown().data_x, 1.5);
    EXPECT_EQ(shown().data_y, 4.0);
    EXPECT_TRUE(callout_drawn());
    ASSERT_TRUE(undo.undo());
    ASSERT_TRUE(undo.undo());  // the derivative taken off: no point at x 1.5
    frame();
    EXPECT_FALSE(shown().on_point);
    EXPECT_EQ(shown().data_x, 1.5);
    EXPECT_EQ(shown().data_y, 1.0);
    EXPECT_EQ(di.markers.find_duplicate(&line, 1), -1);
}

// A live line refilled from its channel as the window slides: a marker stays on its sample
// (with the line's edit applied to it) while it is in the window, paused or followed, and goes
// with it, told once, when it leaves; the export and the saved values are the sample's.
TEST_F(MarkerSamples, OnALiveLineAMarkerStaysOnItsSampleAndGoesWithIt) {
    LineSeries& line = plot.line(std::vector<double>{}, std::vector<double>{});
    line.label("baro");
    line.streams = true;
    line.data_source = "px4 live baro";
    // The channel's window of 40 samples from `first`: sample k at t = 0.25 k, y = 3 k.
    const auto refill = [&](int first) {
        std::vector<double> t, v;
        for (int k = first; k < first + 40; ++k) {
            t.push_back(0.25 * k);
            v.push_back(3.0 * k);
        }
        show_source(line, share_points(std::move(t), std::move(v)), nullptr);
        line.dirty = true;
    };
    plot.xlim(0.0, 10.0);
    plot.ylim(-150.0, 150.0);
    refill(0);
    ASSERT_TRUE(di.pin_marker(&line, 8, &plot));  // t 2, y 24
    frame();
    transform(line, TransformType::Negate);  // a live Negate
    for (int first = 1; first <= 8; ++first) {
        refill(first);
        frame();
        ASSERT_EQ(di.markers.size(), 1u) << first;
        EXPECT_EQ(shown().data_x, 2.0) << first;
        EXPECT_EQ(shown().data_y, -24.0) << first;
        EXPECT_EQ(shown().point_index, static_cast<std::size_t>(8 - first));
        EXPECT_TRUE(callout_drawn());
        ASSERT_EQ(di.markers.exported(figure).size(), 1u);
        EXPECT_EQ(di.markers.exported(figure)[0].x, 2.0);
        EXPECT_EQ(di.markers.exported(figure)[0].y, -24.0);
        std::vector<WorkspaceData::MarkerData> saved;
        capture_markers(di.markers, {&figure}, saved);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].data_y, -24.0);
        EXPECT_EQ(saved[0].point_index, static_cast<std::size_t>(8 - first));
    }
    // Paused: the line keeps its points while samples come; followed again, the window has
    // moved past the sample and the marker goes with it.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(shown().data_y, -24.0);
    refill(30);
    frame();
    EXPECT_EQ(di.markers.size(), 0u);
    EXPECT_EQ(told("baro: a data marker went with its sample, which left the live window"), 1u);
    frame();
    EXPECT_EQ(told("baro: a data marker went with its sample"), 1u);
}

// A file's marker on a gap, or placed where no number is, is not put back; one placed where
// its sample was when it was saved goes there. The next frame draws only numbers, and a marker
// given a place that is not a number goes, told once.
TEST_F(MarkerSamples, AMarkerIsNeverPutOnAGap) {
    LineSeries& line = plot.line(std::vector<double>{0, 1, 2, 3}, std::vector<double>{1, 2, nan, 4});
    line.label("gps");
    EXPECT_FALSE(di.pin_marker(&line, 2, &plot));
    EXPECT_FALSE(di.put_back_marker(&line, 2, &plot, true, 2, 5));
    EXPECT_FALSE(di.put_back_marker(&line, 2, &plot, false, 2, nan));
    EXPECT_EQ(di.markers.size(), 0u);
    ASSERT_TRUE(di.put_back_marker(&line, 2, &plot, false, 2, 5));
    ASSERT_TRUE(di.put_back_marker(&line, 2, &plot, false, 2, 5));
    EXPECT_EQ(di.markers.size(), 1u) << "not doubled";
    di.markers.add(2, nan, &line, 2, &plot, 0, false);
    frame();
    ASSERT_EQ(di.markers.size(), 1u);
    EXPECT_EQ(shown().data_y, 5.0);
    EXPECT_TRUE(callout_drawn());
    EXPECT_EQ(told("gps: a data marker went: its sample is a gap now and the place it was pinned at is not a number"), 1u);
    frame();
    EXPECT_EQ(told("gps: a data marker"), 1u);
}

// Limits out of any range put a point off every scale: the hover's tooltip, a marker and the
// region selection draw nothing of it, and the frame hands the draw lists only numbers.
TEST_F(MarkerSamples, NoOverlayDrawsAPointOffEveryScale) {
    LineSeries& line = plot.line(std::vector<double>{0, 1, 2}, std::vector<double>{1, 2, 3});
    ASSERT_TRUE(di.pin_marker(&line, 1, &plot));
    di.region_axes = &plot;
    di.region.has_selection = true;
    di.region.start_x = 0.5;
    di.region.end_x = 1.5;
    di.region.end_y = 2.5;
    for (const double bad : {nan, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        di.region.start_y = bad;
        plot.xlim(0.0, bad);
        di.nearest.found = true;
        di.nearest.series = &line;
        di.nearest.distance = 0.0f;
        di.nearest.screen_x = static_cast<float>(bad);
        di.nearest.screen_y = 300.0f;
        for (int i = 0; i < 3; ++i) frame();
    }
}

}  // namespace
}  // namespace quorvel
