#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>
#include <stb/stb_image_write.h>

#include "harness/imgui_harness.hpp"

// Helpers that drive single items of an interface through the CPU harness: find them by ID,
// press them as a click would, type into them, and read back the text a frame showed.
namespace quorvel::test {

// The ID of an item submitted directly in the named top-level window.
inline ImGuiID item_id(const char* window_name, const char* label) {
    return ImHashStr(label, 0, ImHashStr(window_name, 0, 0));
}

inline ImGuiWindow* find_window(ImGuiHarness& h, const char* name) {
    h.make_current();
    return ImGui::FindWindowByName(name);
}

// Presses the item in the next frame, the way keyboard activation does (a button fires, a
// text field starts editing, a combo opens). Runs one frame of `body`, then `settle` more.
inline void activate(ImGuiHarness& h, ImGuiID id, const std::function<void()>& body,
                     bool bare = true, int settle = 1) {
    h.make_current();
    ImGui::ActivateItem(id);
    for (int i = 0; i < 1 + settle; ++i) {
        if (bare)
            h.bare_frame(body);
        else
            h.frame(body);
    }
}

// One frame of `body` whose rendered text is captured, all windows. ImGui's text logging
// ends in its clipboard, which without a platform back end is a buffer of the context.
inline std::string frame_text(ImGuiHarness& h, const std::function<void()>& body, bool bare = true) {
    auto logged = [&] {
        ImGui::SetClipboardText("");
        ImGui::LogToClipboard();
        body();
        ImGui::LogFinish();
    };
    if (bare)
        h.bare_frame(logged);
    else
        h.frame(logged);
    h.make_current();
    const char* text = ImGui::GetClipboardText();
    return text != nullptr ? text : "";
}

// Runs one frame of `body`, inside the harness's host window or not.
inline void run_frame(ImGuiHarness& h, const std::function<void()>& body, bool bare) {
    if (bare)
        h.bare_frame(body);
    else
        h.frame(body);
}

// A left click where the mouse is: press in one frame, release in the next.
inline void click(ImGuiHarness& h, const std::function<void()>& body, bool bare = true) {
    h.mouse_down();
    run_frame(h, body, bare);
    h.mouse_up();
    run_frame(h, body, bare);
}

// A left click at (x, y), after one frame with the mouse there.
inline void click_at(ImGuiHarness& h, float x, float y, const std::function<void()>& body,
                     bool bare = true) {
    h.mouse_move(x, y);
    run_frame(h, body, bare);
    click(h, body, bare);
}

// Moves the mouse down the column x from y0 to y1, a frame per step, until ImGui reports the
// item hovered (disabled items count: ImGui still records them as hovered). Returns whether
// it was found; the mouse stays there.
inline bool hover_item(ImGuiHarness& h, ImGuiID id, float x, float y0, float y1,
                       const std::function<void()>& body, bool bare = true, float step = 3.0f) {
    for (float y = y0; y <= y1; y += step) {
        h.mouse_move(x, y);
        run_frame(h, body, bare);
        if (ImGui::GetCurrentContext()->HoveredId == id) return true;
    }
    return false;
}

// The same along the row y from x0 to x1.
inline bool hover_item_in_row(ImGuiHarness& h, ImGuiID id, float y, float x0, float x1,
                              const std::function<void()>& body, bool bare = true,
                              float step = 4.0f) {
    for (float x = x0; x <= x1; x += step) {
        h.mouse_move(x, y);
        run_frame(h, body, bare);
        if (ImGui::GetCurrentContext()->HoveredId == id) return true;
    }
    return false;
}

// Finds an item of the top open popup, whose ID `id_of` derives from the popup window's ID,
// down the popup's middle; frames of `body` without the harness's host window by default.
inline bool hover_popup_item(ImGuiHarness& h, const std::function<ImGuiID(ImGuiID)>& id_of,
                             const std::function<void()>& body, bool bare = true) {
    h.make_current();
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr) return false;
    const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
    return hover_item(h, id_of(popup->ID), popup->Pos.x + popup->Size.x / 2, popup->Pos.y + 2,
                      popup->Pos.y + popup->Size.y - 1, body, bare);
}

// Writes the part (x, y, w, h) of the last frame's picture as a PNG, at its real size, for
// looking at a panel without the display around it.
inline bool write_png_region(const ImGuiHarness& h, const std::string& path, int x, int y, int w,
                             int height) {
    const std::vector<std::uint8_t> rgba = h.rasterize();
    const int width = static_cast<int>(h.io().DisplaySize.x);
    const int rows = static_cast<int>(h.io().DisplaySize.y);
    x = std::clamp(x, 0, width);
    y = std::clamp(y, 0, rows);
    w = std::clamp(w, 0, width - x);
    height = std::clamp(height, 0, rows - y);
    if (w == 0 || height == 0) return false;
    std::vector<std::uint8_t> part(static_cast<std::size_t>(w) * height * 4);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* from = rgba.data() + (static_cast<std::size_t>(y + row) * width + x) * 4;
        std::copy(from, from + static_cast<std::size_t>(w) * 4, part.data() + static_cast<std::size_t>(row) * w * 4);
    }
    return stbi_write_png(path.c_str(), w, height, 4, part.data(), w * 4) != 0;
}

}  // namespace quorvel::test
