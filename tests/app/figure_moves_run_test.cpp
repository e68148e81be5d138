// Tearing a figure off into a window of its own and dropping it back, in a windowed run under
// an X server (xvfb-run) on the CPU Vulkan device with the validation layer on: the ghost
// window follows the drag showing the figure, the torn-off window shows it with its own
// interface, and the drop back splits the main window. Pictures go to ui-png/.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/display_available.hpp"
#include "app/session_runtime.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/image_exporter.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "tests/app/validated_window_test.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/window/dock_system.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    std::size_t count(auto&& predicate) const {
        std::size_t n = 0;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            if (predicate(rgba[i], rgba[i + 1], rgba[i + 2])) ++n;
        return n;
    }
    std::size_t red() const {
        return count([](int r, int g, int b) { return r > 100 && r > 3 * g && r > 3 * b; });
    }
    std::size_t blue() const {
        return count([](int r, int g, int b) { return b > 100 && b > 3 * r && b > 2 * g; });
    }
};

class FigureMovesRun : public testing::ValidatedWindowTest {
protected:
    // A figure with one thick line of `color` over [0, 5] x [1, 6].
    Figure& plotted(Figure& figure, Color color) {
        const std::vector<float> xs{0, 1, 2, 3, 4, 5}, ys{1, 4, 2, 5, 3, 6};
        auto& line = figure.subplot(1, 1, 1).line(xs, ys);
        line.color = color;
        line.line_width = 4.0f;
        return figure;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) ASSERT_FALSE(app_->step().done) << "step " << i;
    }
    // The next presented frame of `window`, saved as ui-png/<name>.png for a person to see.
    Picture capture(WindowContext& window, const std::string& name) {
        Picture p{window.swapchain.extent.width, window.swapchain.extent.height, {}};
        p.rgba.resize(std::size_t(p.width) * p.height * 4);
        app_->backend()->request_framebuffer_capture(p.rgba.data(), p.width, p.height, &window);
        app_->session()->redraw_tracker.request_redraw("test");
        steps(1);
        std::filesystem::create_directories("ui-png");
        ImageExporter::write_png("ui-png/" + name + ".png", p.rgba.data(), p.width, p.height);
        return p;
    }
};

TEST_F(FigureMovesRun, TornOffFigureGetsAWindowAndComesBackBesideTheOther) {
    Figure& red = plotted(app_->figure(FigureConfig{900, 600}), {1.0f, 0.0f, 0.0f, 1.0f});
    Figure& blue = plotted(app_->figure(red), {0.1f, 0.3f, 1.0f, 1.0f});  // a second tab
    const FigureId red_id = app_->registry().find_id(&red), blue_id = app_->registry().find_id(&blue);
    app_->init_runtime();
    WindowManager& wm = *app_->window_manager();
    ASSERT_EQ(wm.active_windows().size(), 1u);
    steps(10);
    // The frames do not wait for the ghost window: no drag has asked for it.
    EXPECT_EQ(wm.pooled_preview_window(), nullptr);
    EXPECT_EQ(wm.windows().size(), 1u);
    WindowContext& main = *wm.active_windows().front();
    WindowUIContext& ui = *main.ui_ctx;

    // The blue tab pulled down out of the tab strip: the ghost shows once it is 25 pixels down.
    TabDragController& drag = ui.tab_drag_controller;
    drag.on_mouse_down(main.id, blue_id, 120, 60);
    drag.set_title("Figure " + std::to_string(blue_id));
    drag.update(true, 120, 75, 1300, 300);
    drag.update(true, 120, 100, 1300, 330);
    ASSERT_TRUE(drag.preview_shown());
    steps(1);  // the ghost is made and shown between frames
    WindowContext* ghost = wm.preview_window();
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(glfwGetWindowAttrib(ghost->glfw_window, GLFW_VISIBLE), GLFW_TRUE);
    const Picture ghost_picture = capture(*ghost, "figure-move-ghost");
    EXPECT_EQ(ghost_picture.width, 280u);
    EXPECT_GT(ghost_picture.blue(), 100u) << "the ghost shows the dragged figure in miniature";
    EXPECT_EQ(ghost_picture.red(), 0u);

    // Released far from every window: the ghost goes back to the pool, the figure gets a window.
    drag.cancel();
    drag.on_mouse_down(main.id, blue_id, 120, 60);
    drag.execute_drop_outside(1000.0f, 150.0f);
    steps(1);
    EXPECT_EQ(wm.preview_window(), nullptr);
    EXPECT_NE(wm.pooled_preview_window(), nullptr);
    ASSERT_EQ(wm.active_windows().size(), 2u);
    WindowContext& torn = *wm.active_windows().back();
    EXPECT_EQ(torn.assigned_figures, std::vector<FigureId>{blue_id});
    EXPECT_EQ(main.assigned_figures, std::vector<FigureId>{red_id});
    steps(3);
    const Picture torn_picture = capture(torn, "figure-move-detached");
    EXPECT_EQ(torn_picture.width, 900u);
    EXPECT_GT(torn_picture.blue(), 2000u);
    EXPECT_LT(torn_picture.red(), 200u) << "no red plot (the status bar's badge is red)";
    const Picture main_alone = capture(main, "figure-move-main-alone");
    EXPECT_GT(main_alone.red(), 2000u);
    EXPECT_LT(main_alone.blue(), 200u);

    // Dropped back on the main window's right edge (its frames laid its panes out over the
    // canvas): beside the red figure, and the emptied window closes.
    wm.compute_cross_window_drop_zone(main.id, 880.0f, 300.0f);
    ASSERT_EQ(wm.cross_window_drop().zone, DropZone::Right);
    const CrossWindowDrop drop = wm.cross_window_drop();
    // While the drag hovers, the main window tints the half the figure would take.
    wm.set_drop_hover_window(main.id);
    const Picture hint = capture(main, "figure-move-drop-hint");
    const auto blue_sum = [](const Picture& p, Rect r) {
        std::uint64_t sum = 0;
        for (int y = int(r.y) + 4; y < int(r.y + r.h) - 4; ++y)
            for (int x = int(r.x) + 4; x < int(r.x + r.w) - 4; ++x)
                sum += p.rgba[(std::size_t(y) * p.width + x) * 4 + 2];
        return sum;
    };
    const Rect half = drop.highlight;
    const Rect other{half.x - half.w, half.y, half.w, half.h};
    EXPECT_GT(blue_sum(hint, half), blue_sum(main_alone, half) * 11 / 10);
    EXPECT_EQ(blue_sum(hint, other), blue_sum(main_alone, other)) << "the other half is untouched";
    wm.set_drop_hover_window(0);
    ::testing::internal::CaptureStderr();
    wm.on_figure_move()(blue_id, main.id, static_cast<std::int32_t>(drop.zone), drop.highlight.x,
                        drop.highlight.y, drop.target_figure_id);
    steps(3);
    const std::string moves = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(moves.find("DONE: fig=" + std::to_string(blue_id)), std::string::npos) << moves;
    ASSERT_EQ(wm.active_windows().size(), 1u);
    EXPECT_NE(app_->registry().get(blue_id), nullptr);
    ASSERT_TRUE(ui.dock_system.split_view.is_split());
    const Picture together = capture(main, "figure-move-back-split");
    EXPECT_GT(together.red(), 1000u);
    EXPECT_GT(together.blue(), 1000u);
    // Red on the left half, blue on the right.
    const auto red_left = [&](bool left) {
        std::size_t n = 0;
        for (std::uint32_t y = 0; y < together.height; ++y)
            for (std::uint32_t x = left ? 0 : together.width / 2; x < (left ? together.width / 2 : together.width); ++x) {
                const std::uint8_t* p = &together.rgba[(std::size_t(y) * together.width + x) * 4];
                n += p[0] > 100 && p[0] > 3 * p[1] && p[0] > 3 * p[2];
            }
        return n;
    };
    EXPECT_GT(red_left(true), 10 * (red_left(false) + 1));
}

}  // namespace
}  // namespace quorvel
