#pragma once

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>

#include "render/vulkan_backend.hpp"
#include "ui/imgui/imgui_integration.hpp"

namespace quorvel::test {

// An interface layer on the CPU alone: the back end is never started, so the integration has
// no Vulkan renderer; frames run through new_frame_headless and render makes draw data only.
class HeadlessIntegration : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ui.init_headless(backend, width_, height_)); }

    // One frame with the mouse at (x, y) and the left button as given.
    void frame(float x, float y, bool left_down, const std::function<void()>& body) {
        ImGuiIntegration::HeadlessFrameInput input;
        input.display_width = static_cast<float>(width_);
        input.display_height = static_cast<float>(height_);
        input.mouse_x = x;
        input.mouse_y = y;
        input.mouse_down[0] = left_down;
        ui.new_frame_headless(input);
        if (body) body();
        ui.render(backend);
    }
    // Hover state is worked out from the previous frame's windows: two frames settle it.
    void settle(float x, float y, bool left_down, const std::function<void()>& body) {
        frame(x, y, left_down, body);
        frame(x, y, left_down, body);
    }
    // Press and release at (x, y); a button reports the click on release.
    void click(float x, float y, const std::function<void()>& body) {
        settle(x, y, false, body);
        frame(x, y, true, body);
        frame(x, y, false, body);
    }
    void set_display(unsigned width, unsigned height) {
        width_ = width;
        height_ = height;
    }

    VulkanBackend backend;  // never started
    ImGuiIntegration ui;

private:
    unsigned width_ = 1280;
    unsigned height_ = 720;
};

}  // namespace quorvel::test
