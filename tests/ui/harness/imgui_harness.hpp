#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/fonts/interface_fonts.hpp"

namespace quorvel::test {

// A Dear ImGui context on the CPU alone (no window, no GPU) for driving interface code in
// tests: display size and time step set, the real interface fonts in a built atlas, frames
// run NewFrame ... Render, and input written into io the way ImGui 1.86 reads it (mouse
// position and buttons, KeysDown with an identity key map, input characters).
//
// The context is made current at construction and by every call; destruction leaves no
// context current when it was.
class ImGuiHarness {
public:
    enum class Atlas { Shared, Own };

    // With Atlas::Shared (the default) every harness of the process uses one font atlas,
    // built once, as the windows of a program would not; Atlas::Own builds a private one.
    explicit ImGuiHarness(float width = 1280.0f, float height = 720.0f, float dt = 1.0f / 60.0f,
                          Atlas atlas = Atlas::Shared);
    ~ImGuiHarness();
    ImGuiHarness(const ImGuiHarness&) = delete;
    ImGuiHarness& operator=(const ImGuiHarness&) = delete;

    ImGuiContext* context() const { return context_; }
    ImGuiIO& io() const;
    const ui::InterfaceFonts& fonts() const { return fonts_; }
    void make_current() const;

    // One frame with `body` drawn inside a full-display host window without decoration or
    // padding ("##harness"), so widgets start at (0, 0).
    void frame(const std::function<void()>& body);
    // One frame with no host window: `body` creates its own windows.
    void bare_frame(const std::function<void()>& body);
    // Empty frames, to let animations and delayed hovers run.
    void frames(int count, const std::function<void()>& body);
    int frame_count() const { return frame_count_; }
    void set_delta_time(float dt) { dt_ = dt; }

    // Input for the next frame.
    void mouse_move(float x, float y);
    void mouse_down(int button = 0);
    void mouse_up(int button = 0);
    // Notches of the wheel, as the GLFW back end adds them: positive y away from the user
    // (up), positive x to the left. ImGui clears them at the end of the next frame.
    void wheel(float notches_y, float notches_x = 0.0f);
    void key_down(ImGuiKey key);
    void key_up(ImGuiKey key);
    void set_ctrl(bool down);
    void type_text(const char* utf8);

    // Finds an item of the top open popup by its label: moves the mouse down the popup's
    // middle, one frame of `body` per step, until ImGui reports the item hovered. Returns the
    // point where it was hovered (the mouse stays there), or false when no such item is shown.
    bool hover_popup_item(const char* label, const std::function<void()>& body, ImVec2* at = nullptr);
    // The same for an item whose ID `id_of` derives from the popup window's ID, scanning down
    // at `x_offset` pixels from the popup's left edge (negative: its middle).
    bool hover_popup_item(const std::function<ImGuiID(ImGuiID popup_id)>& id_of,
                          const std::function<void()>& body, float x_offset, ImVec2* at = nullptr);
    // Whether a popup is open (at any level).
    bool popup_open() const;

    // The last frame's draw data (valid until the next frame).
    ImDrawData* draw_data() const;
    std::size_t vertex_count() const;
    // Whether any vertex of the last frame has exactly this packed colour.
    bool drew_color(ImU32 color) const;
    // Whether any triangle of the last frame lies inside the rectangle.
    bool drew_inside(ImVec2 min, ImVec2 max) const;

    // The text the last frame shows inside the rectangle, read from its glyph quads: lines
    // top to bottom, joined by '\n', each left to right. Only glyphs whole and visible
    // through their clip rectangle count, so text cut by a clip reads as what is left of it;
    // spaces draw nothing and are not read. With `only`, that draw list's glyphs alone (a
    // window's, over others).
    std::string drawn_text(ImVec2 min, ImVec2 max, const ImDrawList* only = nullptr) const;

    // The last frame rasterised on the CPU over `background`, RGBA8, display-sized.
    std::vector<std::uint8_t> rasterize(ImU32 background = IM_COL32(20, 20, 24, 255)) const;
    // Writes that picture as a PNG; false when the file cannot be written.
    bool write_png(const std::string& path, ImU32 background = IM_COL32(20, 20, 24, 255)) const;
    // Writes an already rasterised picture of the display's size.
    bool write_png(const std::string& path, const std::vector<std::uint8_t>& rgba) const;

private:
    ImGuiContext* context_ = nullptr;
    ImFontAtlas* own_atlas_ = nullptr;
    ui::InterfaceFonts fonts_;
    float dt_;
    int frame_count_ = 0;
};

}  // namespace quorvel::test
