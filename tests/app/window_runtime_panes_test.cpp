// WindowRuntime::render into a recording backend: each figure's plots and text are drawn
// inside the pane that shows it, below the pane's tab strip, also where its rows are
// scrolled past the pane.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/frame_state.hpp"
#include "app/window_runtime.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "core/line_series.hpp"
#include "manual_clock.hpp"
#include "render/recording_backend.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

using test::RecordingBackend;

// An 800 x 600 window (the recording backend's swapchain) with an interface layer on the CPU
// and two figures, each with a titled plot reaching from above its pane to below it.
class RuntimePanes : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ThemeManager::instance().set_theme("dark");
        backend.textures_work = true;  // plot text needs its atlas
        renderer.init();
        ctx.fig_manager_owned = std::make_unique<FigureManager>(registry);
        ctx.fig_manager = ctx.fig_manager_owned.get();
        for (FigureId& id : ids) {
            auto figure = std::make_unique<Figure>(FigureConfig{800, 600});
            Axes& axes = figure->subplot(1, 1, 1);
            axes.line(std::vector<float>{0, 1, 2}, std::vector<float>{0, 1, 4});
            axes.title("Battery");
            axes.xlabel("time (s)");
            id = registry.register_figure(std::move(figure));
            ctx.fig_manager->add_figure(id, FigureState{});
        }
        ctx.fig_manager->switch_to(ids[0]);
        state.active_figure = registry.get(ids[0]);
        ctx.imgui = make_imgui_integration();
        ASSERT_TRUE(ctx.imgui->init_headless(unused_device, 800, 600));
        ctx.imgui->layout_manager().update(800, 600, 0.0f);
        canvas = ctx.imgui->layout_manager().canvas_rect();
    }
    void TearDown() override { ctx.imgui->shutdown(); }

    // Lays each figure's plot out from 40 px above its pane to 40 px below it.
    void overflow(FigureId id, const Rect& pane) {
        registry.get(id)->axes[0]->viewport = {pane.x + 50, pane.y - 40, pane.w - 80, pane.h + 80};
    }
    // Every draw of the frame lies inside one of `panes`; draws per pane.
    std::vector<int> draws_per_pane(const std::vector<Rect>& panes) {
        std::vector<int> count(panes.size(), 0);
        for (const RecordingBackend::Draw& d : backend.draws) {
            const std::int32_t* s = d.scissor;
            bool placed = false;
            for (std::size_t i = 0; i < panes.size() && !placed; ++i) {
                const Rect& p = panes[i];
                placed = s[0] >= p.x && s[1] >= p.y && s[0] + s[2] <= p.x + p.w && s[1] + s[3] <= p.y + p.h;
                if (placed) ++count[i];
            }
            EXPECT_TRUE(placed) << static_cast<int>(d.pipeline) << " at " << s[0] << "," << s[1]
                                << " " << s[2] << "x" << s[3];
        }
        return count;
    }

    RecordingBackend backend;
    VulkanBackend unused_device;  // the interface layer's, never started
    Renderer renderer{backend};
    FigureRegistry registry;
    test::ManualClock clock;
    WindowRuntime runtime{backend, renderer, registry, clock};
    WindowUIContext ctx;
    FrameState state;
    FigureId ids[2] = {};
    Rect canvas;
};

TEST_F(RuntimePanes, UnsplitFigureIsDrawnBelowItsTabStrip) {
    SplitPane* root = ctx.dock_system.split_view.root();
    root->figure_ids = {ids[0], ids[1]};
    root->set_active_local_index(0);
    ctx.dock_system.update_layout(canvas);
    const Rect pane = root->content_bounds();
    ASSERT_GT(pane.y, canvas.y);
    overflow(ids[0], pane);
    ASSERT_TRUE(runtime.render(ctx, state, nullptr));
    const std::vector<int> drawn = draws_per_pane({pane});
    EXPECT_GT(drawn[0], 0);
    EXPECT_EQ(backend.draws_with(PipelineType::Text).size(), 1u);
}

TEST_F(RuntimePanes, EachPaneDrawsItsFigureInsideIt) {
    SplitPane* root = ctx.dock_system.split_view.root();
    root->figure_ids = {ids[0]};
    root->set_active_local_index(0);
    ctx.dock_system.split_view.set_active_figure_index(ids[0]);
    ASSERT_NE(ctx.dock_system.split_view.split_pane(ids[0], SplitDirection::Horizontal, ids[1], 0.5f),
              nullptr);
    ctx.dock_system.update_layout(canvas);
    const Rect left = ctx.dock_system.split_view.pane_for_figure(ids[0])->content_bounds();
    const Rect right = ctx.dock_system.split_view.pane_for_figure(ids[1])->content_bounds();
    overflow(ids[0], left);
    overflow(ids[1], right);
    // The left plot also reaches into the right pane.
    registry.get(ids[0])->axes[0]->viewport.w += right.w / 2;
    ASSERT_TRUE(runtime.render(ctx, state, nullptr));
    const std::vector<int> drawn = draws_per_pane({left, right});
    EXPECT_GT(drawn[0], 0);
    EXPECT_GT(drawn[1], 0);
    EXPECT_EQ(backend.draws_with(PipelineType::Text).size(), 2u);
}

}  // namespace
}  // namespace quorvel
