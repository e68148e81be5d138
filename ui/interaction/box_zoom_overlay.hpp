#pragma once

#include <array>
#include <cstdint>
#include <string>

struct ImDrawList;

namespace quorvel {

class InputHandler;

// The rubber band of a box zoom: a softly filled, dash-bordered rectangle with corner handles,
// thin guides from the box to the edges of the plot area, and a label with the box's size in
// data units. It follows the window's InputHandler (the BoxZoom tool and Ctrl+drag in the Pan
// tool) and never changes it: fades in while a box is dragged and fades out where the box was
// applied or cancelled.
//
// One per window, held by value in its UI context; the frame calls update and then draw
// after the other overlays. Main thread only, inside an ImGui frame for draw.
class BoxZoomOverlay {
public:
    void set_input_handler(const InputHandler* handler) { input_handler_ = handler; }

    // Copies the box state and moves the fade.
    void update(float dt);
    // Draws on `list`; the display size is accepted and not used.
    void draw(ImDrawList* list, float display_width, float display_height);

    bool active() const { return active_; }
    float opacity() const { return opacity_; }
    // x0, y0, x1, y1 in window pixels; the last box while fading out.
    const std::array<float, 4>& rect() const { return rect_; }

    // The size label for a box with these bounds: data units with an active 2D axes, else
    // pixels.
    std::string dimension_text(float left, float top, float right, float bottom) const;

    // Drawing parts; colours are packed 8-bit RGBA.
    void draw_dashed_line_impl(ImDrawList* list, float x0, float y0, float x1, float y1, std::uint32_t color,
                               float thickness);
    void draw_corner_handles_impl(ImDrawList* list, float left, float top, float right, float bottom,
                                  std::uint32_t color);
    void draw_zoom_crosshair_impl(ImDrawList* list, float left, float top, float right, float bottom, float vx,
                                  float vy, float vw, float vh, std::uint32_t color);
    void draw_dimension_label_impl(ImDrawList* list, float left, float top, float right, float bottom,
                                   std::uint32_t color);

    float fill_alpha = 0.12f;
    float border_width = 1.5f;
    float dash_length = 6.0f;
    float gap_length = 4.0f;
    bool show_dimensions = true;
    bool show_crosshair = true;

private:
    const InputHandler* input_handler_ = nullptr;
    bool active_ = false;
    float opacity_ = 0.0f;
    std::array<float, 4> rect_{};
};

}  // namespace quorvel
