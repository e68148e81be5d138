// The canvas layers' frame bookkeeping on the CPU: frames that end without being rendered,
// two canvases in one frame and a context shut down under them neither abort nor lose a
// layer. (Their pixels are compared on the GPU in canvas_layers_gpu_test.cpp.)
#include <gtest/gtest.h>
#include <imgui.h>

#include "core/figure.hpp"
#include "draw_list_area.hpp"
#include "headless_integration.hpp"
#include "ui/imgui/canvas_layers.hpp"
#include "ui/imgui/layout_manager.hpp"

namespace quorvel {
namespace {

using CanvasLayersFrames = test::HeadlessIntegration;

// What the last frame's layers cost: the area blended on the background and foreground lists.
double layer_area() {
    return test::drawn_area(*ImGui::GetBackgroundDrawList()) + test::drawn_area(*ImGui::GetForegroundDrawList());
}

TEST_F(CanvasLayersFrames, UnrenderedFramesAndSecondCanvasesKeepEveryLayer) {
    Figure figure(FigureConfig{1280, 720});
    figure.subplot(1, 1, 1);
    settle(0, 0, false, [&] { ui.draw_canvas(figure); });
    const Rect canvas = ui.layout_manager().canvas_rect();
    const double one = layer_area();
    // The tint and the vignette blended as one layer but for the border's strip.
    EXPECT_GT(one, canvas.w * canvas.h);
    EXPECT_LT(one, 1.15 * canvas.w * canvas.h);

    // A frame given up after its interface was built (the swapchain was out of date).
    ImGuiIntegration::HeadlessFrameInput input;
    input.display_width = 1280;
    input.display_height = 720;
    ui.new_frame_headless(input);
    ui.draw_canvas(figure);
    ImGui::EndFrame();
    frame(0, 0, false, [&] { ui.draw_canvas(figure); });
    EXPECT_NEAR(layer_area(), one, 1e-6 * one);

    // A second canvas in the same frame is drawn in full over the first.
    frame(0, 0, false, [&] {
        ui.draw_canvas(figure);
        ui.draw_canvas(figure);
    });
    EXPECT_GT(layer_area(), one + 2 * canvas.w * canvas.h);
    frame(0, 0, false, [&] { ui.draw_canvas(figure); });
    EXPECT_NEAR(layer_area(), one, 1e-6 * one);

    // The context goes before the integration does; the layers let go of it.
    ui.shutdown();
}

}  // namespace
}  // namespace quorvel
