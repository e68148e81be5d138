#pragma once

struct ImFont;

namespace quorvel {
class AnimationCurveEditor;
class TimelineEditor;
namespace ui {
struct ThemeColors;
}
}  // namespace quorvel

// The floating "Curve Editor" window around an AnimationCurveEditor: fit and reset buttons
// (with an icon font), grid and tangent toggles, and the editor drawing with the timeline's
// playhead. The window's ImGui integration hosts it; its flags are passed in.
namespace quorvel::curve_editor_panel {

// Draws the window for this frame. `open` is the window's close button. `fit_request` asks
// for one fit of the view, made (and the request cleared) in the first frame in which the
// window is open and the interpolator has a channel. `timeline` may be null.
void draw(AnimationCurveEditor& editor, const TimelineEditor* timeline, ImFont* icon_font,
          const ui::ThemeColors& colors, bool& open, bool& fit_request);

}  // namespace quorvel::curve_editor_panel
