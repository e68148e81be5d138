// The canvas's tint and vignette drawn merged (mostly one blended pass) against the two layers
// drawn in full, on the CPU Vulkan device at 1600 x 1000: the pictures must agree pixel for
// pixel up to 8-bit rounding, over a plot, its subplot separators, a translucent panel lying
// over the canvas's darkest corner and the framed border, in every built-in theme. Both
// pictures are written to ui-png/ for a person to look at.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/image_exporter.hpp"
#include "render/renderer.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "draw_list_area.hpp"
#include "ui/imgui/canvas_layers.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "theme/theme_manager.hpp"
#include "tests/ui/imgui/canvas_figure_layout.hpp"

namespace quorvel {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
constexpr std::uint32_t W = 1600, H = 1000;

void place_figure(Figure& figure, const Rect& canvas) {
    test::place_figure_in_canvas(figure, canvas, W, H);
}

// Four subplots of dense, crossing curves: the interface separates them with lines on the
// background list, between the two layers.
void fill_figure(Figure& figure) {
    std::vector<float> x(2000), a(2000), b(2000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(i) * 0.01f;
        a[i] = std::sin(x[i] * 3.0f) * 0.8f;
        b[i] = std::cos(x[i] * 7.0f) * 0.5f;
    }
    for (int k = 1; k <= 4; ++k) {
        Axes& axes = figure.subplot(2, 2, k);
        axes.line(x, a).label("a");
        axes.line(x, b).label("b");
    }
}

// What lies over the canvas between the two layers: a translucent panel with text in the
// canvas's top-left corner, where the vignette is darkest, and one across a band edge.
void draw_panels(const Rect& canvas) {
    ImGui::SetNextWindowPos(ImVec2(canvas.x + 4, canvas.y + 6));
    ImGui::SetNextWindowSize(ImVec2(300, 160));
    ImGui::SetNextWindowBgAlpha(0.55f);
    ImGui::Begin("Corner panel", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::TextUnformatted("Translucent panel over the vignette");
    ImGui::Button("Apply");
    ImGui::End();
    ImGui::SetNextWindowPos(ImVec2(canvas.x + canvas.w * 0.1f, canvas.y + canvas.h * 0.35f));
    ImGui::SetNextWindowSize(ImVec2(canvas.w * 0.3f, canvas.h * 0.4f));
    ImGui::Begin("Band panel", nullptr, ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::TextUnformatted("Across two band edges");
    ImGui::End();
}

class CanvasLayersOnGpu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vk::check_validation_layer_support());
        validation_before_ = vk::validation_message_count();
        std::filesystem::create_directories("ui-png");
    }
    void TearDown() override {
        EXPECT_EQ(vk::validation_message_count(), validation_before_)
            << "the validation layer reported problems (see standard error)";
        ui::ThemeManager::instance().set_theme("night");
    }

private:
    std::uint64_t validation_before_ = 0;
};

TEST_F(CanvasLayersOnGpu, MergedLayersGiveTheLayeredPicture) {
    VulkanBackend backend;
    backend.set_validation(true);
    ASSERT_TRUE(backend.init(true));
    ASSERT_TRUE(backend.create_offscreen_framebuffer(W, H));
    {
        ImGuiIntegration ui;
        ASSERT_TRUE(ui.init_headless(backend, W, H));
        ui.layout_manager().set_inspector_visible(true);
        ui.inspector_open = true;
        ui.inspector_fade = 1.0f;
        Renderer renderer(backend);
        ASSERT_TRUE(renderer.init());
        Figure figure(FigureConfig{W, H});
        fill_figure(figure);

        ImGuiIntegration::HeadlessFrameInput input;
        input.display_width = W;
        input.display_height = H;
        input.mouse_x = 5;  // over the command bar: no hover anywhere near the canvas
        input.mouse_y = 5;
        input.delta_time = 0.1f;
        double layer_area = 0;  // of the last picture's background and foreground lists
        auto picture = [&](bool merged) {
            ui.canvas_layers().merged = merged;
            for (int frame = 0; frame < 3; ++frame) {
                ui.new_frame_headless(input);
                const Rect canvas = ui.layout_manager().canvas_rect();
                place_figure(figure, canvas);
                EXPECT_TRUE(backend.begin_frame());
                renderer.begin_render_pass();
                renderer.render_figure_content(figure);
                renderer.render_text(W, H);
                ui.draw_canvas(figure);
                ui.draw_plot_overlays(figure);
                ui.draw_inspector(figure);
                ui.draw_status_bar();
                draw_panels(canvas);
                ui.render(backend);
                renderer.end_render_pass();
                backend.end_frame();
            }
            ImGui::SetCurrentContext(ui.imgui_context());
            layer_area = test::drawn_area(*ImGui::GetBackgroundDrawList()) + test::drawn_area(*ImGui::GetForegroundDrawList());
            std::vector<Rgba> px(W * H);
            EXPECT_TRUE(backend.readback_framebuffer(px[0].data(), W, H));
            return px;
        };

        for (const char* theme : {"dark", "night", "light", "high_contrast"}) {
            ui::ThemeManager::instance().set_theme(theme);
            const std::vector<Rgba> layered = picture(false);
            const double layered_area = layer_area;
            const std::vector<Rgba> merged = picture(true);
            // Blended once over most of the canvas, twice only near the panels and the frame.
            const Rect canvas = ui.layout_manager().canvas_rect();
            const double canvas_area = static_cast<double>(canvas.w) * canvas.h;
            EXPECT_GT(layered_area, 2.0 * canvas_area) << theme;
            const double panels = 300.0 * 160.0 + 0.3 * canvas.w * 0.4 * canvas.h;
            EXPECT_LT(layer_area, 1.15 * canvas_area + panels) << theme;

            const std::string stem = std::string("ui-png/canvas-layers-") + theme;
            ImageExporter::write_png(stem + "-layered.png", layered[0].data(), W, H);
            ImageExporter::write_png(stem + "-merged.png", merged[0].data(), W, H);

            int worst = 0, worst_x = 0, worst_y = 0;
            long off_by_more_than_one = 0;
            std::vector<Rgba> diff(W * H, Rgba{0, 0, 0, 255});
            // The status bar's frame-rate estimate is not the same in the two runs.
            const auto status_top = static_cast<std::uint32_t>(ui.layout_manager().status_bar_rect().y);
            for (std::uint32_t y = 0; y < status_top; ++y)
                for (std::uint32_t x = 0; x < W; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const int d = std::abs(layered[y * W + x][c] - merged[y * W + x][c]);
                        off_by_more_than_one += d > 1;
                        diff[y * W + x][c] = static_cast<std::uint8_t>(std::min(d * 60, 255));
                        if (d > worst) {
                            worst = d;
                            worst_x = static_cast<int>(x);
                            worst_y = static_cast<int>(y);
                        }
                    }
            ImageExporter::write_png(stem + "-difference.png", diff[0].data(), W, H);
            EXPECT_LE(worst, 3) << theme << ": worst at " << worst_x << "," << worst_y;
            std::printf("%s: worst difference %d, %ld channel values off by more than 1; blended %.2f canvases merged, %.2f layered\n", theme, worst,
                        off_by_more_than_one, layer_area / canvas_area, layered_area / canvas_area);

        }
        backend.wait_idle();
    }
    backend.shutdown();
}

}  // namespace
}  // namespace quorvel
