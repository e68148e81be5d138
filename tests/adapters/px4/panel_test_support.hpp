#pragma once

// Driving the PX4 panels in the CPU ImGui harness: each panel is drawn as its own window at
// a fixed place, items are found by their ImGui id (worked out the way ImGui derives it)
// by moving the mouse over the window until ImGui reports that id hovered, and then clicked.

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "harness/imgui_harness.hpp"

namespace quorvel::adapters::px4::testing {

// The window whose name is `name`, or for a child window the one whose name holds "/<name>_".
inline ImGuiWindow* find_window(const char* name, bool child = false) {
    ImGuiContext& g = *GImGui;
    for (ImGuiWindow* window : g.Windows) {
        if (!child && std::strcmp(window->Name, name) == 0) return window;
        if (child && std::strstr(window->Name, (std::string("/") + name + "_").c_str()) != nullptr) return window;
    }
    return nullptr;
}

// The id ImGui gives a label pushed after `path` under `seed` (GetID / PushID of each part).
inline ImGuiID id_under(ImGuiID seed, std::initializer_list<std::string_view> path) {
    for (std::string_view part : path) seed = ImHashStr(part.data(), part.size(), seed);
    return seed;
}

// Id of a node made by tree_node_row(name) in `child`, and of a row made by
// double_clicked_row(field) under that open node.
inline ImGuiID node_id(const ImGuiWindow* child, std::string_view name) { return id_under(child->ID, {name}); }
inline ImGuiID row_id(ImGuiID node, std::string_view field) { return id_under(node, {field, "##row"}); }

// A tab of a tab bar: selected at the bar's next frame (what a click on it does).
inline void select_tab(ImGuiID bar_id, const char* label) {
    ImGuiTabBar* bar = GImGui->TabBars.GetByKey(bar_id);
    if (bar != nullptr) bar->NextSelectedTabId = ImHashStr(label, 0, bar_id);
}

class PanelDriver {
public:
    PanelDriver(test::ImGuiHarness& harness, std::function<void()> draw) : h_(harness), draw_(std::move(draw)) {}

    void frame() { h_.bare_frame(draw_); }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    // Moves the mouse down `window` at a few distances from its left edge until `id` is
    // hovered; the mouse stays there. False when no such item is shown.
    bool hover(const char* window_name, bool child, ImGuiID id) {
        frame();
        ImGuiWindow* window = find_window(window_name, child);
        if (window == nullptr) return false;
        const ImVec2 pos = window->Pos;
        const ImVec2 size = window->Size;
        for (const float x : {30.0f, 60.0f, size.x / 2, size.x - 14.0f}) {
            for (float y = pos.y + 2.0f; y < pos.y + size.y - 1.0f; y += 4.0f) {
                h_.mouse_move(pos.x + x, y);
                frame();
                if (GImGui->HoveredId == id) return true;
            }
        }
        return false;
    }

    void click() {
        h_.mouse_down();
        frame();
        h_.mouse_up();
        frame();
    }
    void double_click() {
        click();
        click();
    }
    bool click(const char* window_name, bool child, ImGuiID id) {
        if (!hover(window_name, child, id)) return false;
        click();
        return true;
    }
    bool double_click(const char* window_name, bool child, ImGuiID id) {
        if (!hover(window_name, child, id)) return false;
        double_click();
        return true;
    }

private:
    test::ImGuiHarness& h_;
    std::function<void()> draw_;
};

// Draws `draw` as the window `title` placed at `pos` with `size`.
inline void placed(ImVec2 pos, ImVec2 size, const std::function<void()>& draw) {
    ImGui::SetNextWindowPos(pos, ImGuiCond_Always);
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    draw();
}

}  // namespace quorvel::adapters::px4::testing
