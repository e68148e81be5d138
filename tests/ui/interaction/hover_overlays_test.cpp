// Crosshair, tooltip, legends, markers and the region panel drawn through a CPU-only ImGui
// context: fades, placement, legend sizing, dragging and toggling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "harness/imgui_harness.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_color.hpp"
#include "ui/interaction/data_interaction.hpp"

namespace quorvel {
namespace {

CursorReadout at(double x, double y, float dx = 0, float dy = 0) { return {true, dx, dy, x, y}; }

const ui::ThemeColors& theme() { return ui::ThemeManager::instance().colors(); }

TEST(Crosshair, FadesInAtFourteenPerSecondAndDrawsNothingOutsideItsPlot) {
    test::ImGuiHarness h(1600, 1000, 1.0f / 60.0f);
    Crosshair ch;
    ch.enabled = true;
    const Rect v{100, 100, 800, 600};
    h.bare_frame([&] { ch.draw(ImGui::GetForegroundDrawList(), at(500, 400, 1.5f, 2.5f), v, 0, 1, 0, 1); });
    EXPECT_NEAR(ch.opacity, 14.0f / 60.0f, 1e-6);
    EXPECT_GT(h.vertex_count(), 0u);
    for (int i = 0; i < 60 && ch.opacity < 1.0f; ++i)
        h.bare_frame([&] { ch.draw(ImGui::GetForegroundDrawList(), at(500, 400), v, 0, 1, 0, 1); });
    EXPECT_EQ(ch.opacity, 1.0f);
    // Outside the viewport: nothing at all, labels included.
    h.bare_frame([&] { ch.draw(ImGui::GetForegroundDrawList(), at(950, 400), v, 0, 1, 0, 1); });
    EXPECT_EQ(h.vertex_count(), 0u);
    // Switched off: fades out.
    ch.enabled = false;
    h.bare_frame([&] { ch.draw(ImGui::GetForegroundDrawList(), at(500, 400), v, 0, 1, 0, 1); });
    EXPECT_NEAR(ch.opacity, 1.0f - 14.0f / 60.0f, 1e-6);
}

TEST(Crosshair, SpansStackedSubplotsAtFullStrengthOnlyInTheHoveredOne) {
    test::ImGuiHarness h(1600, 1000);
    Figure fig({1600, 1000});
    const float tops[3] = {50, 370, 690};
    for (int i = 0; i < 3; ++i) {
        Axes& a = fig.subplot(3, 1, i + 1);
        a.viewport = {100, tops[i], 1400, 260};
        a.xlim(0, 10);
    }
    fig.axes[0]->ylim(0, 10);
    fig.axes[1]->ylim(0, 10);
    fig.axes[2]->ylim(20, 30);  // the hovered y value (5) lies outside this one
    Crosshair ch;
    ch.enabled = true;
    ch.opacity = 1.0f;
    const CursorReadout c = at(100 + 0.5 * 1400, 370 + 130);  // middle subplot, data (5, 5)
    h.bare_frame([&] { ch.draw_all_axes(ImGui::GetForegroundDrawList(), c, fig); });
    const ImU32 full = ui::pack(theme().crosshair, theme().crosshair.a);
    const ImU32 faint = ui::pack(theme().crosshair, theme().crosshair.a * 0.6f);
    EXPECT_TRUE(h.drew_color(full));
    EXPECT_TRUE(h.drew_color(faint));
    // The x line crosses all three plots.
    for (float top : tops) EXPECT_TRUE(h.drew_inside({790, top + 100}, {810, top + 140})) << top;
    // A y line in the top plot at its own y = 5, none in the bottom one.
    EXPECT_TRUE(h.drew_inside({1000, 50 + 126}, {1100, 50 + 134}));
    EXPECT_FALSE(h.drew_inside({1000, 690 + 20}, {1100, 690 + 240}));
}

const Rect screen{0, 0, 1600, 1000};

NearestPointResult point_at(float x, float y, float distance, const Series* s = nullptr) {
    NearestPointResult r;
    r.found = true;
    r.series = s;
    r.screen_x = x;
    r.screen_y = y;
    r.data_x = 1.5f;
    r.data_y = -2.25f;
    r.distance = distance;
    return r;
}

TEST(Tooltip, ShowsWithinTheSnapRadiusAndHidesAfterADelay) {
    test::ImGuiHarness h(1600, 1000, 0.05f);
    Tooltip t;
    h.bare_frame([&] { t.draw(ImGui::GetForegroundDrawList(), point_at(500, 500, 8.0f), screen); });
    EXPECT_EQ(t.target_opacity, 1.0f);
    EXPECT_NEAR(t.opacity, 1.0f, 1e-6) << "fade-in rate 20/s over 0.05 s";
    h.bare_frame([&] { t.draw(ImGui::GetForegroundDrawList(), point_at(500, 500, 8.5f), screen); });
    EXPECT_EQ(t.target_opacity, 1.0f) << "the 0.1 s hide delay has begun";
    EXPECT_GT(h.vertex_count(), 0u);
    h.bare_frame([&] { t.draw(ImGui::GetForegroundDrawList(), point_at(500, 500, 8.5f), screen); });
    h.bare_frame([&] { t.draw(ImGui::GetForegroundDrawList(), point_at(500, 500, 8.5f), screen); });
    EXPECT_EQ(t.target_opacity, 0.0f);
    EXPECT_NEAR(t.opacity, 0.5f, 1e-6) << "fade-out rate 10/s";
    t.enabled = false;
    h.bare_frame([&] { t.draw(ImGui::GetForegroundDrawList(), point_at(500, 500, 1.0f), screen); });
    EXPECT_NEAR(t.opacity, 0.5f, 1e-6) << "disabled: nothing drawn, the fade stands still";
    EXPECT_EQ(h.vertex_count(), 0u);
}

TEST(Tooltip, PlacementFlipsAtTheEdgesAndKeepsItsMinimumWidth) {
    test::ImGuiHarness h(1600, 1000);
    h.bare_frame([] {});
    const Tooltip t;
    LineSeries unnamed{std::vector<float>{1}, std::vector<float>{1}};
    Tooltip::Layout l = t.layout(point_at(500, 500, 0, &unnamed), screen);
    EXPECT_FLOAT_EQ(l.inner, 140.0f) << "short texts: the minimum inner width";
    EXPECT_FLOAT_EQ(l.w, 160.0f);
    EXPECT_FLOAT_EQ(l.x, 514.0f);
    EXPECT_FLOAT_EQ(l.y, 500.0f - 8.0f - l.h);
    EXPECT_FLOAT_EQ(l.h, l.line_height * 3 + 26.0f);
    // Near the right edge it goes left of the point; near the top, below it.
    l = t.layout(point_at(1550, 20, 0), screen);
    EXPECT_FLOAT_EQ(l.x, 1550.0f - l.w - 14.0f);
    EXPECT_FLOAT_EQ(l.y, 36.0f);
    // A slope adds a row.
    NearestPointResult sloped = point_at(500, 500, 0);
    sloped.has_slope = true;
    sloped.slope = 0.125f;
    EXPECT_EQ(t.layout(sloped, screen).rows, 3);

    // In the left pane of a split the pane's edges count, not the display's: a point near
    // its right edge puts the box left of it, one near its bottom holds the box above it.
    const Rect left_pane{40, 80, 760, 800};
    l = t.layout(point_at(790, 500, 0), left_pane);
    EXPECT_FLOAT_EQ(l.x, 790.0f - l.w - 14.0f);
    l = t.layout(point_at(500, 120, 0), left_pane);
    EXPECT_FLOAT_EQ(l.y, 136.0f) << "below the point, under the pane's top";
    l = t.layout(point_at(60, 860, 0), left_pane);
    EXPECT_GE(l.x, 44.0f);
    EXPECT_LE(l.y + l.h, 876.0f);
}

// The dashed leader from the box to its point never crosses the box, wherever the pane's
// edges put the box: above the point, below it (near the pane's top), or beside it (in a pane
// too low to hold it above or below).
TEST(Tooltip, TheLeaderNeverCrossesTheBox) {
    enum class Place { Above, Below, Beside };
    const struct {
        const char* where;
        Rect pane;
        float x, y;
        Place place;
    } cases[] = {
        {"above, the usual place", {40, 80, 760, 800}, 500, 500, Place::Above},
        {"below, under the pane's top", {40, 80, 760, 800}, 400, 100, Place::Below},
        {"beside, in a pane too low for either", {40, 80, 760, 130}, 790, 120, Place::Beside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        test::ImGuiHarness h(1600, 1000, 0.05f);
        Tooltip t;
        NearestPointResult r = point_at(c.x, c.y, 1.0f);
        r.has_slope = true;
        r.slope = -3.25;
        h.bare_frame([&] { t.draw(ImGui::GetForegroundDrawList(), r, c.pane); });
        ASSERT_EQ(t.opacity, 1.0f);
        const Tooltip::Layout l = t.layout(r, c.pane);
        switch (c.place) {
            case Place::Above: ASSERT_LE(l.y + l.h, c.y); break;
            case Place::Below: ASSERT_GE(l.y, c.y); break;
            case Place::Beside: ASSERT_TRUE(l.y < c.y && l.y + l.h > c.y && l.x + l.w <= c.x); break;
        }
        const ImU32 leader = ui::pack(theme().crosshair, theme().crosshair.a * 0.4f);
        std::size_t drawn = 0, inside_box = 0;
        for (int n = 0; n < h.draw_data()->CmdListsCount; ++n)
            for (const ImDrawVert& v : h.draw_data()->CmdLists[n]->VtxBuffer) {
                if (v.col != leader) continue;
                ++drawn;
                // The stroke's own width may reach a pixel or two over the edge it leaves by.
                if (v.pos.x > l.x + 3 && v.pos.x < l.x + l.w - 3 && v.pos.y > l.y + 3 &&
                    v.pos.y < l.y + l.h - 3)
                    ++inside_box;
            }
        EXPECT_GT(drawn, 0u) << "the point is far enough from the box for a leader";
        EXPECT_EQ(inside_box, 0u);
    }
}

LegendConfig legend_config() {
    LegendConfig c;
    c.position = LegendPosition::TopRight;
    c.background = {0, 0, 0, 1};
    c.border = {0, 0, 0, 1};
    return c;
}

TEST(Legend, SizeFollowsRowsAndNineRowsScroll) {
    test::ImGuiHarness h(1600, 1000);
    h.bare_frame([] {});
    Figure fig({1600, 1000});
    Axes& ax = fig.subplot(1, 1, 1);
    LegendInteraction legend;
    const LegendConfig config = legend_config();
    EXPECT_EQ(legend.measure(ax, config).rows, 0u);
    ax.line(std::vector<float>{0}, std::vector<float>{0});  // no label: no row
    ax.line(std::vector<float>{0}, std::vector<float>{0}).label("roll");
    ax.line(std::vector<float>{0}, std::vector<float>{0}).label("pitch rate");
    LegendInteraction::Size s = legend.measure(ax, config);
    const float fs = ImGui::GetFont()->FontSize;
    const float label = ImGui::GetFont()->CalcTextSizeA(fs, 300, 0, "pitch rate").x;
    EXPECT_EQ(s.rows, 2u);
    EXPECT_FLOAT_EQ(s.row_height, fs + 6.0f);
    EXPECT_FLOAT_EQ(s.w, 2 * (8 + 2) + 16 + label + 20);
    EXPECT_FLOAT_EQ(s.h, 2 * (fs + 6) + 16);
    for (int i = 0; i < 7; ++i)
        ax.line(std::vector<float>{0}, std::vector<float>{0}).label("s" + std::to_string(i));
    s = legend.measure(ax, config);
    EXPECT_EQ(s.rows, 9u);
    EXPECT_FLOAT_EQ(s.h, 8 * (fs + 6) + 16);
    EXPECT_FLOAT_EQ(s.w, 2 * (8 + 2) + 16 + label + 20 + 8);
}

TEST(Legend, PlacementCornersAndClampInsideThePlot) {
    const Rect v{100, 50, 800, 600};
    float x = 0, y = 0;
    LegendInteraction::place(v, LegendPosition::TopRight, 100, 60, {}, x, y);
    EXPECT_EQ(x, 100 + 800 - 100 - 12);
    EXPECT_EQ(y, 62);
    LegendInteraction::place(v, LegendPosition::BottomLeft, 100, 60, {}, x, y);
    EXPECT_EQ(x, 112);
    EXPECT_EQ(y, 50 + 600 - 60 - 12);
    LegendInteraction::place(v, LegendPosition::TopLeft, 100, 60, {5000, -5000}, x, y);
    EXPECT_EQ(x, 100 + 800 - 100 - 4) << "dragged past the edge: 4 px inside";
    EXPECT_EQ(y, 54);
    LegendInteraction::place(v, static_cast<LegendPosition>(9), 100, 60, {}, x, y);
    EXPECT_EQ(x, 788) << "unknown positions count as top right";
}

struct LegendScene {
    test::ImGuiHarness h{1600, 1000, 0.05f};
    Figure fig{FigureConfig{1600, 1000}};
    Axes& a = fig.subplot(1, 2, 1);
    Axes& b = fig.subplot(1, 2, 2);
    LineSeries& roll = a.line(std::vector<float>{0, 1}, std::vector<float>{0, 1});
    DataInteraction di;
    LegendScene() {
        a.viewport = {50, 50, 700, 900};
        b.viewport = {850, 50, 700, 900};
        roll.label("roll");
        b.line(std::vector<float>{0, 1}, std::vector<float>{1, 0}).label("pitch");
        h.bare_frame([] {});
    }
    void frame() {
        h.bare_frame([&] {
            di.update(CursorReadout{}, fig);
            di.draw_overlays(ImGui::GetForegroundDrawList(), 1600, 1000, &fig);
        });
    }
    // The first row of axes a's legend (top right corner).
    ImVec2 first_row() const {
        const LegendInteraction::Size s = di.legend.measure(a, LegendConfig::of(fig));
        float x = 0, y = 0;
        LegendInteraction::place(a.viewport, LegendPosition::TopRight, s.w, s.h,
                                 di.legend.offsets.count(LegendInteraction::legend_key(
                                     reinterpret_cast<std::size_t>(&fig), 0))
                                     ? di.legend.offsets.at(LegendInteraction::legend_key(
                                           reinterpret_cast<std::size_t>(&fig), 0))
                                     : LegendOffset{},
                                 x, y);
        return {x + 8 + 2 + 20, y + 8 + s.row_height * 0.5f};
    }
    // A click on that row: the pointer moved there first, press and release a frame each.
    void click_first_row() {
        const ImVec2 row = first_row();
        h.mouse_move(row.x, row.y);
        frame();
        h.mouse_down(0);
        frame();
        h.mouse_up(0);
        frame();
    }
};

TEST(Legend, ClickTogglesVisibilityAndTheRowFades) {
    LegendScene s;
    s.frame();
    s.click_first_row();
    EXPECT_FALSE(s.roll.visible) << "hidden at once";
    LegendSeriesState& st = s.di.legend.get_state(&s.roll);
    EXPECT_EQ(st.target_opacity, 0.15f);
    // Each update closes min(5 dt, 1) of the gap (toggle duration 0.2 s).
    const float before = st.opacity;
    s.di.legend.update(0.05f, s.fig);
    EXPECT_NEAR(st.opacity, before + (0.15f - before) * 0.25f, 1e-6);
    for (int i = 0; i < 100; ++i) s.di.legend.update(0.05f, s.fig);
    EXPECT_EQ(st.opacity, 0.15f) << "snaps within 0.005";
    // Shown again elsewhere (inspector, automation): the legend follows, and the next click
    // hides it rather than showing it.
    s.roll.visible = true;
    s.frame();
    EXPECT_TRUE(st.visible);
    EXPECT_EQ(st.target_opacity, 1.0f);
    s.h.mouse_down(0);
    s.frame();
    s.h.mouse_up(0);
    s.frame();
    EXPECT_FALSE(s.roll.visible);
    // A toggle duration of 0 fades at 100 per second.
    s.di.legend.toggle_duration = 0.0f;
    st.opacity = 1.0f;
    st.target_opacity = 0.15f;
    s.di.legend.update(0.001f, s.fig);
    EXPECT_NEAR(st.opacity, 1.0f - 0.85f * 0.1f, 1e-6);
}

// A slow frame (a big log, a loaded machine) may show the pointer's arrival on a row and its
// press together: the press is the legend's, not the plot's beneath.
TEST(Legend, APressInTheFrameThePointerArrivesToggles) {
    LegendScene s;
    s.h.mouse_move(300, 500);  // on the plot, away from its legend
    s.frame();
    s.frame();
    const ImVec2 row = s.first_row();
    s.h.mouse_move(row.x, row.y);
    s.h.mouse_down(0);
    s.frame();
    EXPECT_TRUE(ImGui::GetIO().WantCaptureMouse) << "the plot beneath must not take the press";
    s.h.mouse_up(0);
    s.frame();
    EXPECT_FALSE(s.roll.visible);
}

// A series hidden before its legend is first drawn (a figure file, a workspace, the
// inspector) has a faint row from the start, as one hidden with a click ends up: never a
// blank row that cannot be found to show it again.
TEST(Legend, SeriesHiddenBeforeTheFirstDrawHasAFaintRow) {
    LegendScene s;
    s.roll.visible = false;
    EXPECT_FLOAT_EQ(s.di.legend.series_opacity(&s.roll), LegendInteraction::hidden_row_opacity);
    s.frame();
    const LegendSeriesState& st = s.di.legend.get_state(&s.roll);
    EXPECT_FALSE(st.visible);
    EXPECT_FLOAT_EQ(st.opacity, LegendInteraction::hidden_row_opacity);
    EXPECT_FLOAT_EQ(st.target_opacity, LegendInteraction::hidden_row_opacity);
    EXPECT_TRUE(s.h.drew_color(ui::pack(theme().text_secondary, LegendInteraction::hidden_row_opacity)))
        << "the label is drawn, faint";
    EXPECT_TRUE(s.h.drew_color(ui::pack(s.roll.color, s.roll.color.a * LegendInteraction::hidden_row_opacity)))
        << "and its swatch";

    // A click on the row shows the series again.
    s.click_first_row();
    EXPECT_TRUE(s.roll.visible);
}

TEST(Legend, DragMovesOnlyItsOwnLegendAndStaysInside) {
    LegendScene s;
    s.frame();
    const ImVec2 row = s.first_row();
    // Grab the legend's padding above the first row, away from the toggle buttons.
    const ImVec2 grab(row.x, row.y - s.di.legend.measure(s.a, LegendConfig::of(s.fig)).row_height * 0.5f - 4);
    s.h.mouse_move(grab.x, grab.y);
    s.frame();
    s.h.mouse_down(0);
    s.frame();
    s.h.mouse_move(grab.x - 200, grab.y + 150);
    s.frame();
    s.h.mouse_move(grab.x + 3000, grab.y + 150);
    s.frame();
    s.h.mouse_up(0);
    s.frame();
    const auto key = reinterpret_cast<std::size_t>(&s.fig);
    const LegendOffset& moved = s.di.legend.get_offset(key, 0);
    EXPECT_FLOAT_EQ(moved.y, 150.0f);
    EXPECT_FLOAT_EQ(moved.x, 3000.0f);
    EXPECT_FALSE(s.di.legend.dragging);
    EXPECT_TRUE(s.roll.visible) << "a drag is not a toggle";
    // The other axes and the same axes index of another figure keep their own offsets.
    EXPECT_EQ(s.di.legend.get_offset(key, 1).x, 0.0f);
    Figure other({1600, 1000});
    EXPECT_EQ(s.di.legend.get_offset(reinterpret_cast<std::size_t>(&other), 0).x, 0.0f);
    // Drawn clamped 4 px inside its plot: its window's right edge.
    float x = 0, y = 0;
    const LegendInteraction::Size size = s.di.legend.measure(s.a, LegendConfig::of(s.fig));
    LegendInteraction::place(s.a.viewport, LegendPosition::TopRight, size.w, size.h, moved, x, y);
    EXPECT_FLOAT_EQ(x + size.w, 50 + 700 - 4);
    // Closing the figure forgets its offsets and row states.
    s.di.forget_figure(s.fig);
    EXPECT_TRUE(s.di.legend.offsets.empty() ||
                !s.di.legend.offsets.count(LegendInteraction::legend_key(key, 0)));
    EXPECT_FALSE(s.di.legend.states.count(&s.roll));
}

TEST(Legend, BlackBackgroundTakesTheThemeTooltipColour) {
    LegendScene s;
    s.frame();
    s.frame();
    // Window backgrounds are packed by ImGui, which rounds.
    const ImU32 tooltip_bg = ImGui::ColorConvertFloat4ToU32(ui::to_vec4(theme().tooltip_bg));
    const ImU32 custom = ImGui::ColorConvertFloat4ToU32(ImVec4(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_TRUE(s.h.drew_color(tooltip_bg));
    s.fig.legend_background = {0.2f, 0.4f, 0.6f, 1.0f};
    s.frame();
    EXPECT_FALSE(s.h.drew_color(tooltip_bg));
    EXPECT_TRUE(s.h.drew_color(custom));
    s.fig.legend_position = LegendPosition::Hidden;
    s.frame();
    EXPECT_FALSE(s.h.drew_color(custom));
}

// The whole hover layer over a two-plot figure at 1600 x 1000, written as a PNG when
// QUORVEL_OVERLAY_PNG names a file (for looking at it).
TEST(HoverOverlays, FullSceneAtRealSize) {
    test::ImGuiHarness h(1600, 1000, 1.0f / 60.0f);
    Figure fig({1600, 1000});
    Axes& top = fig.subplot(2, 1, 1);
    Axes& bottom = fig.subplot(2, 1, 2);
    top.viewport = {90, 40, 1480, 400};
    bottom.viewport = {90, 520, 1480, 400};
    std::vector<float> x(400), y1(400), y2(400);
    for (int i = 0; i < 400; ++i) {
        x[i] = i * 0.05f;
        y1[i] = std::sin(x[i]) * 10.0f;
        y2[i] = std::cos(x[i] * 0.7f) * 3.0f + 1.0f;
    }
    LineSeries& roll = top.line(x, y1);
    roll.label("vehicle_attitude.roll_deg").color = {0.3f, 0.6f, 1.0f, 1.0f};
    top.line(x, y2).label("setpoint").color = {1.0f, 0.55f, 0.2f, 1.0f};
    bottom.line(x, y2).label("battery_status.voltage_v").color = {0.4f, 0.85f, 0.45f, 1.0f};
    top.xlim(0, 20);
    top.ylim(-12, 12);
    bottom.xlim(0, 20);
    bottom.ylim(-4, 6);

    DataInteraction di;
    di.crosshair.enabled = true;
    const double cx = 90 + 1480 * (5.0 / 20.0), cy = 40 + 400 * (1 - (std::sin(5.0) * 10 + 12) / 24);
    // A marker near the top edge (callout below the point) and one mid-plot with a slope.
    di.markers.add(x[32], y1[32], &roll, 32, &top, 5.0f, true);
    di.markers.add(x[300], y2[300], bottom.series()[0].get(), 300, &bottom, 0.0f, false);
    // A finished region in the bottom plot.
    di.update(at(90 + 1480 * 0.55, 700), fig);
    di.begin_region_select(90 + 1480 * 0.55, 600);
    di.update_region_drag(90 + 1480 * 0.75, 880);
    di.finish_region_select();
    for (int i = 0; i < 40; ++i) {
        h.mouse_move(static_cast<float>(cx), static_cast<float>(cy));
        h.bare_frame([&] {
            ImDrawList* bg = ImGui::GetBackgroundDrawList();
            for (const Axes* a : {&top, &bottom}) {
                const Rect& v = a->viewport;
                bg->AddRect({v.x, v.y}, {v.x + v.w, v.y + v.h}, IM_COL32(90, 90, 100, 255));
                for (const auto& s : a->series()) {
                    const auto* l = static_cast<const LineSeries*>(s.get());
                    std::vector<ImVec2> pts;
                    for (std::size_t k = 0; k < l->x.size(); ++k) {
                        float sx = 0, sy = 0;
                        DataMarkerManager::data_to_screen(
                            l->x[k], l->y[k], v, static_cast<float>(a->x_limits().min),
                            static_cast<float>(a->x_limits().max),
                            static_cast<float>(a->y_limits().min),
                            static_cast<float>(a->y_limits().max), sx, sy);
                        pts.emplace_back(sx, sy);
                    }
                    bg->AddPolyline(pts.data(), static_cast<int>(pts.size()),
                                    ui::pack(ui::Color{l->color.r, l->color.g, l->color.b, 1}),
                                    0, 2.0f);
                }
            }
            di.update(at(cx, cy), fig);
            di.draw_overlays(ImGui::GetForegroundDrawList(), 1600, 1000, &fig);
        });
    }
    EXPECT_TRUE(di.nearest.found);
    EXPECT_LE(di.nearest.distance, 8.0f);
    EXPECT_EQ(di.tooltip.opacity, 1.0f);
    EXPECT_EQ(di.region.stats.count > 0, true);
    if (const char* path = std::getenv("QUORVEL_OVERLAY_PNG")) {
        ASSERT_TRUE(h.write_png(path, IM_COL32(24, 24, 30, 255)));
    }
}

}  // namespace
}  // namespace quorvel
