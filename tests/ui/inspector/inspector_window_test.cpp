// The inspector in a real window under X (Xvfb in CI), drawn by the window's interface layer
// over a rendered plot: the series page with its browser, then the data editor. The pictures
// are read back and written to ui-png/ for a person to look at.
#include <gtest/gtest.h>
#include <imgui.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "data/series_clipboard.hpp"
#include "render/image_exporter.hpp"
#include "render/renderer.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/widgets/widgets.hpp"
#include "tests/ui/imgui/canvas_figure_layout.hpp"

namespace quorvel {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
// The window size, also used for the readback and as the row stride of the pixel buffer.
constexpr std::uint32_t W = 1600, H = 1000;

// How many pixels of the rectangle have (about) this colour.
int count_near(const std::vector<Rgba>& px, const Rect& r, const Color& c) {
    // Converts a 0..1 channel to a rounded byte, e.g. 0.9 becomes 230.
    auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    int n = 0;
    // Bounds are truncated to int and not clamped, so the rectangle has to lie inside the W x H
    // image.
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
            const Rgba& p = px[static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)];
            // Matches within 2 on each of R, G and B, ignores alpha, and adds 1 for each match.
            n += std::abs(p[0] - byte(c.r)) <= 2 && std::abs(p[1] - byte(c.g)) <= 2 && std::abs(p[2] - byte(c.b)) <= 2;
        }
    return n;
}

TEST(InspectorWindow, SeriesPageAndDataEditorOverThePlot) {
    // The validation message count is read before the test, so only messages produced during the
    // test are counted at the end.
    ASSERT_TRUE(vk::check_validation_layer_support());
    const std::uint64_t validation_before = vk::validation_message_count();
    if (glfwInit() != GLFW_TRUE) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
    ui::ThemeManager::instance().set_theme("night");
    std::filesystem::create_directories("ui-png");
    // No client API is requested because drawing goes through Vulkan rather than OpenGL.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(W, H, "Quorvel inspector", nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    {
        VulkanBackend backend;
        backend.set_validation(true);
        ASSERT_TRUE(backend.init(false));
        ASSERT_TRUE(backend.create_surface(window));
        ASSERT_TRUE(backend.create_swapchain(W, H));
        {
            ImGuiIntegration ui;
            ASSERT_TRUE(ui.init(backend, window, true));
            SeriesClipboard clipboard;
            ui.set_series_clipboard(&clipboard);
            ui.layout_manager().set_inspector_visible(true);
            ui.inspector_open = true;
            // A fade of 1 means the inspector is drawn fully from the first frame, with no
            // fade-in.
            ui.inspector_fade = 1.0f;
            ui.inspector_section = 1;

            Renderer renderer(backend);
            ASSERT_TRUE(renderer.init());
            Figure figure(FigureConfig{W, H});
            Axes& axes = figure.subplot(1, 1, 1);
            // 2000 samples: t runs from 1234.5 in steps of 0.01 to about 1254.49, roll has
            // amplitude 0.6 and pitch 0.3.
            std::vector<float> t(2000), roll(2000), pitch(2000);
            for (std::size_t i = 0; i < t.size(); ++i) {
                t[i] = 1234.5f + static_cast<float>(i) * 0.01f;
                roll[i] = std::sin(static_cast<float>(i) * 0.01f) * 0.6f;
                pitch[i] = std::cos(static_cast<float>(i) * 0.007f) * 0.3f;
            }
            axes.line(t, roll).label("vehicle_attitude.roll");
            axes.line(t, pitch).label("vehicle_attitude.pitch");
            axes.series()[0]->color = {0.9f, 0.3f, 0.6f, 1.0f};  // a colour the theme does not use
            axes.title("Attitude");
            // Fills the clipboard with pitch so the paste control is drawn on the page.
            clipboard.copy(*axes.series()[1]);
            ui.selection.kind = ui::SelectionKind::Series;
            ui.selection.figure = &figure;
            // Roll is the one selected series and becomes primary.
            ui.selection.selected_series = {{axes.series()[0].get(), &axes, &axes, 0, 0}};
            ui.selection.make_primary(ui.selection.selected_series[0]);

            std::vector<Rgba> px(W * H);
            auto show = [&](const char* path) {
                int presented = 0;
                // Tries up to 80 times to present six frames. A frame whose begin_frame fails is
                // ended on the ImGui side without rendering and does not count.
                for (int attempt = 0; attempt < 80 && presented < 6; ++attempt) {
                    glfwPollEvents();
                    ui.new_frame();
                    // Each frame advances section animations by 0.1 s, so six frames cover 0.6 s.
                    ui::widgets::update_section_animations(0.1f);
                    const Rect canvas = ui.layout_manager().canvas_rect();
                    // The figure is placed in the canvas rectangle before it is drawn.
                    test::place_figure_in_canvas(figure, canvas, W, H);
                    ui.draw_canvas(figure);
                    ui.draw_inspector(figure);
                    ui.draw_status_bar();
                    if (!backend.begin_frame()) {
                        ImGui::EndFrame();
                        continue;
                    }
                    renderer.begin_render_pass();
                    renderer.render_figure_content(figure);
                    renderer.render_text(W, H);
                    ui.render(backend);
                    renderer.end_render_pass();
                    backend.end_frame();
                    ++presented;
                }
                ASSERT_EQ(presented, 6);
                // Reads back the last presented frame, then writes it out as a PNG.
                ASSERT_TRUE(backend.readback_framebuffer(px[0].data(), W, H));
                ImageExporter::write_png(path, px[0].data(), W, H);
            };

            // The series page: the browser's chip, the 16-pixel swatch and the preview curve
            // are drawn in the series colour inside the inspector.
            show("ui-png/inspector-series.png");
            const Rect panel = ui.layout_manager().inspector_rect();
            // Over 400 inspector pixels in roll's colour show the series page drew the chip,
            // swatch and preview in that colour.
            EXPECT_GT(count_near(px, panel, axes.series()[0]->color), 400);
            EXPECT_EQ(ui.selection.series, axes.series()[0].get());  // the selection came back

            // The data editor: its tables, no series page.
            ui.inspector_section = 3;
            show("ui-png/inspector-data-editor.png");
            // With the data editor shown, fewer than 50 such pixels remain.
            EXPECT_LT(count_near(px, panel, axes.series()[0]->color), 50);
            // Waits for the GPU to go idle before the UI and backend are torn down.
            backend.wait_idle();
            ui.shutdown();
        }
        backend.shutdown();
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    // Any validation message produced during the test fails this check.
    EXPECT_EQ(vk::validation_message_count(), validation_before)
        << "the validation layer reported problems (see standard error)";
}

}  // namespace
}  // namespace quorvel
