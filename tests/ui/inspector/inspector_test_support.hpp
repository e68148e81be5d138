#pragma once

// Helpers for the inspector tests: the text a frame shows, and finding an item by its ID.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "harness/imgui_harness.hpp"

namespace quorvel::test {

// The text of ImGui items drawn by `body` in one frame (ImGui's own text log; a popup's
// end stops the log, so text after an open popup is not seen).
inline std::string frame_text(ImGuiHarness& h, const std::function<void()>& body) {
    std::string text;
    h.frame([&] {
        ImGui::LogToBuffer();
        body();
        if (GImGui->LogEnabled) text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
    });
    return text;
}

// The ID that `path` (pushed in order, then the last element asked for) has in the host
// window of the harness: e.g. {"X AXIS", "xaxis", "Range", "##drag2"}.
inline ImGuiID host_id(ImGuiHarness& h, std::initializer_list<const char*> path) {
    ImGuiID id = 0;
    h.frame([&] {
        const char* last = nullptr;
        int pushed = 0;
        for (const char* part : path) {
            if (last != nullptr) {
                ImGui::PushID(last);
                ++pushed;
            }
            last = part;
        }
        id = ImGui::GetID(last);
        for (int i = 0; i < pushed; ++i) ImGui::PopID();
    });
    return id;
}

// Moves the mouse down each of the columns `xs` until the item `id` is hovered; the mouse
// stays there. Empty when the item is not found.
inline std::optional<ImVec2> find_item(ImGuiHarness& h, const std::function<void()>& body, ImGuiID id,
                                       std::initializer_list<float> xs, float step = 3.0f) {
    const float height = h.io().DisplaySize.y;
    for (const float x : xs) {
        for (float y = 1.0f; y < height; y += step) {
            h.mouse_move(x, y);
            bool hovered = false;
            h.frame([&] {
                body();
                hovered = GImGui->HoveredId == id;
            });
            if (hovered) return ImVec2(x, y);
        }
    }
    return std::nullopt;
}

// A left click where the mouse is, as three frames (move, press, release).
inline void click_here(ImGuiHarness& h, const std::function<void()>& body) {
    h.frame(body);
    h.mouse_down();
    h.frame(body);
    h.mouse_up();
    h.frame(body);
}

inline void click_at(ImGuiHarness& h, ImVec2 at, const std::function<void()>& body) {
    h.mouse_move(at.x, at.y);
    click_here(h, body);
}

}  // namespace quorvel::test
