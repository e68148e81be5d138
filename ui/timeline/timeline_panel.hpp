#pragma once

struct ImFont;

namespace quorvel {
class LayoutManager;
class TimelineEditor;
namespace ui {
struct ThemeColors;
}
}  // namespace quorvel

// The timeline's bottom panel: a borderless window along the bottom of the display, above
// the status bar, with transport buttons, a time read-out and the timeline drawing. The
// window's ImGui integration hosts it; the pieces it draws from are plain inputs here.
namespace quorvel::timeline_panel {

inline constexpr float shown_height = 200.0f;
inline constexpr float status_bar_height = 28.0f;
inline constexpr float slide_rate = 12.0f;  // per second

// One frame of the panel's slide: the height moves towards 200 px while shown, else towards
// 0, by min(12 x frame time, 1) of the remaining gap, and lands once within 0.5 px. A frame
// time that is not a positive number moves nothing.
float step_height(float height, bool shown, float frame_time);
// The same applied to the layout's bottom-panel height.
void update_layout(LayoutManager& layout, bool shown, float frame_time);

// Draws the panel for this frame. With a layout its height is the layout's bottom-panel
// height (nothing below 1 px) between the animated rail and inspector widths; without one
// it is 200 px from x = 48. Transport buttons only with an icon font.
void draw(TimelineEditor& timeline, const LayoutManager* layout, ImFont* icon_font,
          const ui::ThemeColors& colors);

}  // namespace quorvel::timeline_panel
