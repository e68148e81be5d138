// The interface animations all windows share (theme fades, section open and close) run at
// their own speed however many windows draw a frame.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "render/vulkan_backend.hpp"
#include "theme/theme_manager.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/interface_animations.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel {
namespace {

constexpr const char* section = "##shared-animation-probe";

// Windows of their own on the CPU alone, each drawing the full interface of one figure.
class SharedAnimations : public ::testing::Test {
protected:
    void SetUp() override {
        theme_before_ = ui::ThemeManager::instance().current_theme_name();
        figure_.subplot(1, 1, 1);
        for (auto& window : windows_) {
            window = std::make_unique<ImGuiIntegration>();
            ASSERT_TRUE(window->init_headless(backend_, 1280, 720));
        }
        // A section closing from fully open: each advance by dt moves it by 10 * dt of the
        // way (the close rate).
        ui::widgets::SectionAnimState& s = ui::widgets::get_section_anim(section);
        s.t = 1.0f;
        s.target_open = false;
    }
    void TearDown() override {
        ui::ThemeManager::instance().set_theme(theme_before_);
        ui::widgets::get_section_anim(section) = {};
    }

    // One interface frame of window `i` (a figure window, or one without figures).
    void draw(std::size_t i, float dt, bool with_figure = true) {
        ImGuiIntegration::HeadlessFrameInput input;
        input.delta_time = dt;
        windows_[i]->new_frame_headless(input);
        if (with_figure) {
            windows_[i]->build_ui(figure_);
        } else {
            windows_[i]->build_empty_ui();
        }
        windows_[i]->render(backend_);
    }
    // One frame of the program: every window drawn once.
    void program_frame(float dt) {
        ui::begin_interface_frame();
        for (std::size_t i = 0; i < std::size(windows_); ++i)
            if (windows_[i]) draw(i, dt);
    }
    static float section_t() { return ui::widgets::get_section_anim(section).t; }

    VulkanBackend backend_;  // never started
    Figure figure_{FigureConfig{1280, 720}};
    std::unique_ptr<ImGuiIntegration> windows_[3];
    std::string theme_before_;
};

TEST_F(SharedAnimations, AdvanceOnceAFrameWhateverTheNumberOfWindows) {
    program_frame(0.05f);
    EXPECT_NEAR(section_t(), 0.5f, 1e-5f) << "three windows moved it three steps";

    // A one-second theme fade takes one second of frames, not a third of it.
    ui::ThemeManager& themes = ui::ThemeManager::instance();
    themes.transition_to(theme_before_ == "light" ? "dark" : "light", 1.0f);
    for (int i = 0; i < 9; ++i) program_frame(0.1f);
    EXPECT_TRUE(themes.is_transitioning()) << "0.9 s into a 1 s fade";
    program_frame(0.1f);
    program_frame(0.1f);
    EXPECT_FALSE(themes.is_transitioning());
}

TEST_F(SharedAnimations, WindowWithoutFiguresAdvancesOnlyTheTheme) {
    // The empty window comes first in the frame: the figure window behind it still moves the
    // sections, once.
    ui::begin_interface_frame();
    draw(0, 0.05f, false);
    EXPECT_EQ(section_t(), 1.0f);
    draw(1, 0.05f);
    draw(2, 0.05f);
    EXPECT_NEAR(section_t(), 0.5f, 1e-5f);
}

TEST_F(SharedAnimations, WindowDrawnOnItsOwnAdvancesThemEveryFrame) {
    // No frame driver: each of its frames is a frame of the program.
    draw(1, 0.05f);
    draw(1, 0.05f);
    EXPECT_NEAR(section_t(), 0.25f, 1e-5f);
}

TEST_F(SharedAnimations, NextWindowTakesOverWhenTheOneThatAdvancedThemCloses) {
    ui::begin_interface_frame();
    draw(0, 0.05f);
    EXPECT_NEAR(section_t(), 0.5f, 1e-5f);
    windows_[0].reset();
    // Same frame, the closed window's turn is gone: the next one drawn advances them.
    draw(1, 0.05f);
    EXPECT_NEAR(section_t(), 0.25f, 1e-5f);
    draw(2, 0.05f);
    EXPECT_NEAR(section_t(), 0.25f, 1e-5f);
}

}  // namespace
}  // namespace quorvel
