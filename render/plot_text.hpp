#pragma once

#include <cstdint>
#include <string_view>

#include "core/figure.hpp"
#include "core/types.hpp"
#include "render/text_renderer.hpp"
#include "theme/color.hpp"

namespace quorvel {

// A point projected into window pixels, with its normalised device depth.
struct ScreenPoint {
    float x = 0;
    float y = 0;
    float depth = 0;
};

// Projects a data point with `clip` (data to clip space, column-major) into `viewport`.
// Fails when the point lies behind the camera (clip w <= 0.001) or more than 200 px outside
// the viewport; `out` is written whenever w is positive enough.
bool project_to_screen(const mat4& clip, const Rect& viewport, double x, double y, double z,
                       ScreenPoint& out);

// a x b for column-major matrices, in single precision.
mat4 multiply(const mat4& a, const mat4& b);

// A theme colour as packed RGBA8 for the text renderer: linearised first when the current
// theme asks for it.
std::uint32_t pack_theme_color(const ui::Color& color);

// Where the plot text pass sends its lines: the TextRenderer's layout calls.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual TextExtent measure_text(std::string_view text, FontSize size) const = 0;
    virtual void draw_text(std::string_view text, float x, float y, FontSize size,
                           std::uint32_t color, TextAlign align, TextVAlign valign) = 0;
    virtual void draw_text_depth(std::string_view text, float x, float y, float z,
                                 FontSize size, std::uint32_t color, TextAlign align,
                                 TextVAlign valign) = 0;
    virtual void draw_text_rotated(std::string_view text, float x, float y, float angle,
                                   FontSize size, std::uint32_t color, TextAlign align,
                                   TextVAlign valign) = 0;
};

// Greedy thinning of labels along one screen axis, in drawing order: a label spanning
// [centre - half, centre + half] is kept when it is the first, or when it starts at least
// `gap` past the end of the last kept one (`last_end`, updated on keeping).
bool keep_spaced(float centre, float half, float gap, bool& any, float& last_end);

// Queues the text of every plot of `figure`: for 2D axes the tick labels (with overlapping
// ones dropped), the axis labels, the title and the texts of shape series; for 3D axes the
// depth-tested tick labels, the labels at the tips of the axis arrows and the title.
void queue_plot_text(TextSink& text, const Figure& figure);
// The same into a text renderer; nothing when it is not initialised.
void queue_plot_text(TextRenderer& text, const Figure& figure);

// The room beside its plots that the 2D text of `figure` takes, from the ticks of the
// current limits, up to the pane's edge: left holds the y tick labels and the y axis label
// beyond them, and half the widest x tick label (one may stand at either end of the axis);
// right holds that other half. Top and bottom stay 0: their text stands at fixed offsets.
Margins plot_text_room(const TextSink& text, const Figure& figure);
// The same measured with the renderer's font; all 0 when it is not initialised.
Margins plot_text_room(const TextRenderer& text, const Figure& figure);

// How far the room needed must fall below the room held before the layout gives it back.
inline constexpr float text_room_slack = 12.0f;

// The room to lay out with, given the room `held` so far and the room `needed` now: grows at
// once, shrinks only when the need has fallen by more than `text_room_slack`, so that labels
// changing width by a digit as the view pans do not move the plot's edge back and forth.
Margins settle_text_room(const Margins& held, const Margins& needed);

}  // namespace quorvel
