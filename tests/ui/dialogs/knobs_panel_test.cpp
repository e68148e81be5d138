// The parameters panel driven on the CPU: slider drags report each changed frame once, and
// values the panel is handed out of shape are put right.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

#include "data/knob_manager.hpp"
#include "ui/imgui/headless_integration.hpp"
#include "ui/imgui/layout_manager.hpp"

namespace quorvel {
namespace {

class KnobsPanel : public test::HeadlessIntegration {
protected:
    void SetUp() override {
        HeadlessIntegration::SetUp();
        ui.set_knob_manager(&knobs);
        knobs.set_on_any_change([this] { ++any_changes; });
    }

    void draw_frame(float x, float y, bool down) {
        frame(x, y, down, [this] { ui.draw_knobs_panel(); });
    }

    // The control of knob `index` ("##v" under the knob's ID scope in the panel window).
    ImGuiID control_id(int index) const {
        const ImGuiWindow* window = ImGui::FindWindowByName(" Parameters");
        const ImGuiID scope = ImHashData(&index, sizeof index, window->ID);
        return ImHashStr("##v", 0, scope);
    }
    // Walks the mouse down the panel's middle until the control is hovered.
    bool hover_control(int index, ImVec2& at) {
        // A new auto-sized window takes a few frames to fit its content.
        for (int i = 0; i < 3; ++i) draw_frame(-10, -10, false);
        const ImGuiWindow* window = ImGui::FindWindowByName(" Parameters");
        if (window == nullptr) return false;
        const ImVec2 pos = window->Pos, size = window->Size;
        for (float y = pos.y + 2; y < pos.y + size.y; y += 3) {
            at = ImVec2(pos.x + size.x / 2, y);
            draw_frame(at.x, at.y, false);
            draw_frame(at.x, at.y, false);
            if (GImGui->HoveredId == control_id(index)) return true;
        }
        return false;
    }

    KnobManager knobs;
    int any_changes = 0;
};

TEST_F(KnobsPanel, SliderDragReportsEachChangedFrameOnce) {
    std::vector<float> seen;
    knobs.add_float("Gain", 0.5f, 0.0f, 1.0f, 0.0f, [&](float v) { seen.push_back(v); });
    ImVec2 at;
    ASSERT_TRUE(hover_control(0, at));
    EXPECT_TRUE(knobs.take_pending_changes().empty());
    EXPECT_EQ(any_changes, 0);

    draw_frame(at.x, at.y, true);  // the press jumps the slider to the mouse
    draw_frame(at.x + 20, at.y, true);
    draw_frame(at.x + 40, at.y, true);
    draw_frame(at.x + 40, at.y, true);  // held still: no change
    draw_frame(at.x + 40, at.y, false);

    const auto pending = knobs.take_pending_changes();
    ASSERT_GE(pending.size(), 2u);
    EXPECT_EQ(seen.size(), pending.size());
    EXPECT_EQ(any_changes, static_cast<int>(pending.size()));
    for (std::size_t i = 0; i < pending.size(); ++i) {
        EXPECT_EQ(pending[i].first, "Gain");
        EXPECT_EQ(pending[i].second, seen[i]);
        if (i > 0) {
            EXPECT_GT(pending[i].second, pending[i - 1].second);
        }
    }
    EXPECT_EQ(knobs.value("Gain"), seen.back());
}

TEST_F(KnobsPanel, ValuesOutOfShapeArePutRight) {
    Knob& loud = knobs.add_float("Level", 3.0f, 0.0f, 1.0f);  // beyond its bound
    Knob& count = knobs.add_int("Count", 4, 0, 10);
    count.value = 4.7f;                                     // fractional
    Knob& on = knobs.add_bool("Enabled", true);
    on.value = 0.6f;
    knobs.add_choice("Mode", {}, 0);                        // nothing to choose
    Knob& huge = knobs.add_float("Huge", 0.0f, -3.0e38f, 3.0e38f);  // beyond ImGui's slider range

    draw_frame(-10, -10, false);
    EXPECT_EQ(loud.value, 1.0f);
    EXPECT_EQ(count.value, 4.0f);
    EXPECT_EQ(on.value, 1.0f);
    EXPECT_EQ(huge.value, 0.0f);
    // Only the clamp is a change; the whole-number and tick tidying are not.
    const auto pending = knobs.take_pending_changes();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].first, "Level");
    EXPECT_EQ(any_changes, 1);
    draw_frame(-10, -10, false);
    EXPECT_TRUE(knobs.take_pending_changes().empty());
    EXPECT_EQ(any_changes, 1);
}

TEST_F(KnobsPanel, CloseButtonHidesAndCollapseIsKept) {
    knobs.add_bool("Enabled", false);
    draw_frame(-10, -10, false);
    ImGuiWindow* window = ImGui::FindWindowByName(" Parameters");
    ASSERT_NE(window, nullptr);
    const Rect canvas = ui.layout_manager().canvas_rect();
    EXPECT_FLOAT_EQ(window->Pos.x, canvas.x + canvas.w - 272);
    EXPECT_FLOAT_EQ(window->Pos.y, canvas.y + 12);

    // The title bar's buttons, found by their IDs along its middle.
    const float title_y = window->Pos.y + window->TitleBarHeight() / 2;
    auto find_button = [&](ImGuiID id, float& at_x) {
        for (float x = window->Pos.x + 1; x < window->Pos.x + window->Size.x; x += 2) {
            settle(x, title_y, false, [this] { ui.draw_knobs_panel(); });
            if (GImGui->HoveredId == id) {
                at_x = x;
                return true;
            }
        }
        return false;
    };
    float arrow_x = 0;
    ASSERT_TRUE(find_button(window->GetID("#COLLAPSE"), arrow_x));
    click(arrow_x, title_y, [this] { ui.draw_knobs_panel(); });
    draw_frame(arrow_x, title_y, false);  // ImGui folds the window at its next Begin
    EXPECT_TRUE(knobs.panel_collapsed_);
    for (int i = 0; i < 30; ++i) draw_frame(arrow_x, title_y, false);  // no double click
    click(arrow_x, title_y, [this] { ui.draw_knobs_panel(); });
    draw_frame(arrow_x, title_y, false);
    EXPECT_FALSE(knobs.panel_collapsed_);
    for (int i = 0; i < 30; ++i) draw_frame(arrow_x, title_y, false);

    float close_x = 0;
    const bool found = find_button(window->GetID("#CLOSE"), close_x);
    if (found) click(close_x, title_y, [this] { ui.draw_knobs_panel(); });
    ASSERT_TRUE(found);
    EXPECT_FALSE(knobs.panel_visible_);
    draw_frame(-10, -10, false);
    EXPECT_FALSE(ImGui::FindWindowByName(" Parameters")->Active);
}

TEST_F(KnobsPanel, CallbackMayRemoveItsOwnKnob) {
    knobs.add_float("Once", 2.0f, 0.0f, 1.0f, 0.0f, [this](float) { knobs.remove("Once"); });
    knobs.add_float("After", 0.5f, 0.0f, 1.0f);
    draw_frame(-10, -10, false);
    EXPECT_EQ(knobs.count(), 1u);
    const auto pending = knobs.take_pending_changes();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].first, "Once");
    EXPECT_EQ(pending[0].second, 1.0f);
}

}  // namespace
}  // namespace quorvel
