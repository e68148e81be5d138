// Nothing of a window's hover layer or view animations outlives a figure or series that goes.
// Built with AddressSanitizer in CI, a pointer kept past its object fails these tests.
#include <gtest/gtest.h>

#include <memory>

#include "anim/easing.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "core/line_series.hpp"
#include "core/removal_watch.hpp"
#include "harness/imgui_harness.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/animation_controller.hpp"
#include "ui/window/transition_engine.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {
namespace {

// A window's animators and hover layer, told of closing figures and removed series the way the
// window set-up connects them.
struct WindowParts {
    AnimationController controller;
    TransitionEngine engine;
    DataInteraction interaction;

    // What the window's removal watch does for the hover layer.
    RemovalWatch removals{RemovalWatch::Listeners{
        [this](const Series* s) { interaction.forget_series(s); },
        [this](const AxesBase* a) { interaction.forget_axes(a); }, {}}};

    void connect(WindowManager& manager) {
        manager.add_figure_closed_listener([this](std::uint64_t, const Figure& figure) {
            controller.cancel_for_figure(figure);
            engine.cancel_for_figure(figure);
            interaction.forget_figure(figure);
        });
    }
};

std::uint64_t add_plot(FigureRegistry& registry) {
    auto figure = std::make_unique<Figure>(FigureConfig{1600, 1000});
    for (int i = 1; i <= 2; ++i) {
        Axes& ax = figure->subplot(2, 1, i);
        ax.viewport = {100, i == 1 ? 50.0f : 550.0f, 1400, 400};
        ax.xlim(0, 10);
        ax.ylim(0, 10);
        std::vector<float> x(2000), y(2000);
        for (std::size_t k = 0; k < x.size(); ++k) {
            x[k] = static_cast<float>(k) * 0.005f;
            y[k] = 5.0f + static_cast<float>(k % 7);
        }
        ax.line(x, y).label("series " + std::to_string(i)).mark_uploaded();
    }
    return registry.register_figure(std::move(figure));
}

CursorReadout at(double x, double y) { return {true, 0.0f, 0.0f, x, y}; }

// Hover, pin markers, drag a region and let legends and tooltip settle on the figure.
void use_everything(test::ImGuiHarness& h, WindowParts& w, Figure& fig) {
    Axes& top = *fig.axes[0];
    Axes& bottom = *fig.axes[1];
    const double px = 100 + 1400 * 0.25, py = 50 + 400 * 0.5;  // data (2.5, 5) in the top plot
    h.frame([&] { w.interaction.update(at(px, py), fig); });
    ASSERT_TRUE(w.interaction.snapped());
    ASSERT_TRUE(w.interaction.on_mouse_click_datatip_only(0, px, py));
    w.interaction.begin_region_select(px, py);
    w.interaction.update_region_drag(px + 300, py + 100);
    w.interaction.finish_region_select();
    ASSERT_GT(w.interaction.region.stats.count, 0u);
    w.interaction.crosshair.enabled = true;
    for (int i = 0; i < 10; ++i)
        h.bare_frame([&] {
            w.interaction.update(at(px, py), fig);
            w.interaction.draw_overlays(ImGui::GetForegroundDrawList(), 1600, 1000, &fig);
        });
    ASSERT_EQ(w.interaction.markers.size(), 1u);
    ASSERT_FALSE(w.interaction.legend.states.empty());
    ASSERT_GT(w.interaction.tooltip.opacity, 0.5f);

    w.controller.animate_axis_limits(top, {1, 2}, {1, 2}, 0.25f, &ease::ease_out);
    w.controller.animate_inertial_pan(bottom, 5.0f, 5.0f, 0.3f);
    w.engine.animate_limits(bottom, {3, 4}, {3, 4}, 0.25f, &ease::ease_out);
    w.engine.animate_inertial_pan(top, 5.0f, 5.0f, 0.3f);
    w.controller.update(0.05f);
    w.engine.update(0.05f);
    ASSERT_TRUE(w.controller.has_active_animations());
}

TEST(FigureCloseLifetime, ClosingAFigureMidAnimationWithMarkersPlaced) {
    test::ImGuiHarness h(1600, 1000);
    FigureRegistry registry;
    WindowManager manager;
    manager.init(nullptr, &registry, nullptr);
    // Two windows' worth of parts: the figure is shown in only one of them, and the other is
    // told as well (markers are cleared everywhere; animations of the figure stop everywhere).
    WindowParts shown, other;
    shown.connect(manager);
    other.connect(manager);
    const std::uint64_t id = add_plot(registry);
    const std::uint64_t kept_id = add_plot(registry);
    Figure& fig = *registry.get(id);
    Figure& kept = *registry.get(kept_id);
    use_everything(h, shown, fig);
    other.controller.animate_axis_limits(*fig.axes[0], {0, 3}, {0, 3}, 1.0f, &ease::linear);
    other.controller.animate_axis_limits(*kept.axes[0], {0, 3}, {0, 3}, 1.0f, &ease::linear);

    ASSERT_TRUE(manager.destroy_figure(id));  // frees the figure, its axes and series

    EXPECT_FALSE(shown.controller.has_active_animations());
    EXPECT_FALSE(shown.engine.has_active_animations());
    EXPECT_EQ(other.controller.active_count(), 1u) << "the other figure's animation runs on";
    EXPECT_EQ(shown.interaction.markers.size(), 0u);
    EXPECT_EQ(shown.interaction.figure, nullptr);
    EXPECT_EQ(shown.interaction.hovered_axes, nullptr);
    EXPECT_EQ(shown.interaction.region_axes, nullptr);
    EXPECT_FALSE(shown.interaction.nearest.found);
    EXPECT_TRUE(shown.interaction.legend.states.empty());
    // The next frames advance and draw everything without touching the freed figure.
    for (int i = 0; i < 10; ++i) {
        shown.controller.update(0.1f);
        shown.engine.update(0.1f);
        other.controller.update(0.1f);
        h.bare_frame([&] {
            shown.interaction.draw_overlays(ImGui::GetForegroundDrawList(), 1600, 1000, nullptr);
            other.interaction.draw_overlays(ImGui::GetForegroundDrawList(), 1600, 1000, nullptr);
        });
    }
    EXPECT_EQ(kept.axes[0]->x_limits(), (AxisLimits{0, 3}));
}

TEST(FigureCloseLifetime, RemovingASeriesDropsWhatPointsAtIt) {
    test::ImGuiHarness h(1600, 1000);
    FigureRegistry registry;
    WindowParts w;
    Figure& fig = *registry.get(add_plot(registry));
    w.removals.watch(fig);
    int earlier_hook = 0;
    fig.axes[1]->on_series_removed = [&, chained = std::move(fig.axes[1]->on_series_removed)](
                                         const Series* s) {
        ++earlier_hook;
        if (chained) chained(s);
    };
    use_everything(h, w, fig);
    const Series* removed = fig.axes[0]->series()[0].get();
    w.interaction.markers.add(1, 1, fig.axes[1]->series()[0].get(), 3, fig.axes[1].get(), 0, false);
    ASSERT_EQ(w.interaction.nearest.series, removed);

    ASSERT_TRUE(fig.axes[0]->remove_series(0));

    ASSERT_EQ(w.interaction.markers.size(), 1u) << "only the removed series' marker goes";
    EXPECT_NE(w.interaction.markers.markers()[0].series, removed);
    EXPECT_FALSE(w.interaction.nearest.found);
    EXPECT_TRUE(w.interaction.region.points.empty());
    EXPECT_EQ(w.interaction.region.stats.count, 0u);
    EXPECT_FALSE(w.interaction.legend.states.count(removed));
    // Drawing after the removal reads nothing of the removed series (the tooltip that showed
    // it hides at once).
    for (int i = 0; i < 5; ++i)
        h.bare_frame([&] { w.interaction.draw_overlays(ImGui::GetForegroundDrawList(), 1600, 1000, &fig); });
    // The single hook is told as well as the watch.
    fig.axes[1]->clear_series();
    EXPECT_EQ(earlier_hook, 1);
    EXPECT_EQ(w.interaction.markers.size(), 0u);
}

TEST(FigureCloseLifetime, AWatchThatGoesFirstLeavesNothingBehind) {
    FigureRegistry registry;
    Figure& fig = *registry.get(add_plot(registry));
    {
        WindowParts gone;
        gone.removals.watch(fig);
        EXPECT_EQ(fig.axes[0]->series_removed.listener_count(), 1u);
    }
    EXPECT_EQ(fig.axes[0]->series_removed.listener_count(), 0u);
    EXPECT_TRUE(fig.axes[0]->remove_series(0));  // nothing is told
    fig.clear_axes();
}

}  // namespace
}  // namespace quorvel
