// The two process-wide animation stores: section open state and widget hover.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include <imgui.h>

#include "ui/widgets/widget_style.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui::widgets {
namespace {

std::unordered_map<std::string, SectionAnimState>& section_anims() {
    // Created on first use and never pruned: each id keeps its state for the rest of the process.
    static std::unordered_map<std::string, SectionAnimState> store = [] {
        std::unordered_map<std::string, SectionAnimState> m;
        m.max_load_factor(1.0f);
        return m;
    }();
    return store;
}

std::unordered_map<ImGuiID, float>& hover_anims() {
    static std::unordered_map<ImGuiID, float> store = [] {
        std::unordered_map<ImGuiID, float> m;
        m.max_load_factor(1.0f);
        return m;
    }();
    return store;
}

constexpr float open_rate = 8.0f;
constexpr float close_rate = 10.0f;
constexpr float hover_rise_per_second = 12.5f;          // 0.08 s to 1
constexpr float hover_fall_per_second = 1.0f / 0.12f;   // 0.12 s to 0

}  // namespace

// A null id shares the empty-string entry; operator[] creates a default state the first time an id
// is asked for.
SectionAnimState& get_section_anim(const char* id) { return section_anims()[id != nullptr ? id : ""]; }

void update_section_animations(float dt) {
    for (auto& [id, s] : section_anims()) {
        const float goal = s.target_open ? 1.0f : 0.0f;
        if (std::fabs(s.t - goal) > 0.001f) {
            const float rate = s.target_open ? open_rate : close_rate;
            // At 1/60 s an opening section covers about 13 % of the remaining gap per frame; dt of
            // 1/8 s or more jumps to the goal, and within 0.001 it snaps.
            s.t += (goal - s.t) * std::min(rate * dt, 1.0f);
        } else {
            s.t = goal;
        }
    }
}

float widget_hover_t(ImGuiID id) {
    const auto& store = hover_anims();
    // find does not insert, so an id never updated reads 0.
    const auto it = store.find(id);
    return it != store.end() ? it->second : 0.0f;
}

void update_widget_hover(ImGuiID id, bool on) {
    float& t = hover_anims()[id];
    const float dt = ImGui::GetIO().DeltaTime;
    // Linear, not eased: 0 to 1 in 0.08 s while hovered, back to 0 in 0.12 s, clamped at both
    // ends.
    t = on ? std::min(t + hover_rise_per_second * dt, 1.0f) : std::max(t - hover_fall_per_second * dt, 0.0f);
}

void draw_focus_ring_if_needed() {
    // The ring shows only for focus without a press: hidden while the item is active or either
    // mouse button is down.
    if (!ImGui::IsItemFocused() || ImGui::IsItemActive() || ImGui::IsMouseDown(ImGuiMouseButton_Left) ||
        ImGui::IsMouseDown(ImGuiMouseButton_Right)) {
        return;
    }
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x - 2, min.y - 2), ImVec2(max.x + 2, max.y + 2),
                                        pack(detail::theme().focus_ring), 10.0f, 0, 2.0f);
}

}  // namespace quorvel::ui::widgets
