/*
 * Lays out the text of every plot in a figure and sends each line to a TextSink. For 2D axes that
 * text is the tick labels, axis labels, title and shape texts; for 3D axes it is the depth-tested
 * tick labels, the labels at the tips of the axis arrows and the title. queue_plot_text packs the
 * theme colours once, runs the 2D layout over figure.axes and the 3D layout over the Axes3D
 * entries of figure.all_axes. plot_text_room repeats the 2D offsets through a MeasuringSink that
 * discards draws, yielding the left and right margins that text needs. settle_text_room then
 * smooths those margins between frames. keep_spaced, multiply and project_to_screen are the shared
 * helpers for thinning labels and projecting 3D points.
 */
#include "render/plot_text.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/shape_series.hpp"
#include "core/ticks.hpp"
#include "core/vec3_math.hpp"
#include "render/axes3d_renderer.hpp"
#include "render/text_renderer.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel {
namespace {

// Distances of the 2D layout, in pixels.
constexpr float tick_label_gap = 5.0f;   // beyond the tick length
constexpr float x_tick_spacing = 6.0f;   // least gap between neighbouring x tick labels
constexpr float y_tick_spacing = 4.0f;   // and between y tick labels
constexpr float x_label_offset = 26.0f;  // below the plot
constexpr float y_label_offset = 18.0f;  // left of the tick labels' anchor, at least
constexpr float y_label_clearance = 6.0f;  // and this much left of the widest tick label
constexpr float title_gap = 5.0f;
constexpr float title_top = 2.0f;
constexpr float pane_edge_gap = 4.0f;  // between the outermost text and the pane's edge

// The 3D layout.
constexpr double tick_label_inset = 0.04;      // of the other axis' range, outside the box
// This is the square of 18 px, because it is compared against dx*dx + dy*dy and so no square root
// is needed.
constexpr float min_tick_distance_sq = 324.0f;  // 18 px between drawn tick labels
// Compared with |view.y| and |view.z| of the unit view direction. Above it the camera looks almost
// along that axis, its ticks project to nearly one screen point, and their labels are left out.
constexpr double edge_on_view = 0.98;           // view component hiding y or z tick labels
constexpr float arrow_label_offset = 8.0f;

// Packs r into the lowest byte and a into the highest, so rgba(230, 70, 70, 220) is 0xDC4646E6.
// Each component must be at most 255, or its bits spill into the next byte.
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}
constexpr std::uint32_t x_arrow_color = rgba(230, 70, 70, 220);
constexpr std::uint32_t y_arrow_color = rgba(70, 200, 70, 220);
constexpr std::uint32_t z_arrow_color = rgba(80, 130, 255, 220);

// Packed colours for the three text roles, built once per pass in queue_plot_text.
struct Colors {
    std::uint32_t tick_label;
    std::uint32_t axis_label;
    std::uint32_t title;
};

// Out-of-range values are clamped before the cast, so 5 becomes 2 and -1 becomes 0.
TextAlign clamp_align(int v) { return static_cast<TextAlign>(std::clamp(v, 0, 2)); }
TextVAlign clamp_valign(int v) { return static_cast<TextVAlign>(std::clamp(v, 0, 2)); }

// The entry's own colour wins only when its alpha exceeds 0.01, otherwise the series colour is
// used; either way alpha is scaled by the series opacity. An entry with alpha 0 on a series of
// alpha 1 and opacity 0.5 draws in the series colour at alpha 0.5.
std::uint32_t shape_text_color(const ShapeText& entry, const Series& series) {
    const Color c = entry.color.a > 0.01f ? entry.color : series.color;
    return pack_rgba8(c.r, c.g, c.b, c.a * series.style.opacity);
}

// Places one 2D axes' text relative to its viewport. Data maps to pixels through the lambdas
// below, which use the same limits the ticks are computed from.
void queue_axes_2d(TextSink& text, const Axes& axes, const Colors& colors) {
    const Rect vp = axes.viewport;
    const AxisLimits xl = axes.x_limits(), yl = axes.y_limits();
    // A zero-width range becomes 1 so the mappings never divide by zero; a single-valued axis then
    // puts its value at the left or bottom edge.
    const double x_range = xl.max - xl.min == 0.0 ? 1.0 : xl.max - xl.min;
    const double y_range = yl.max - yl.min == 0.0 ? 1.0 : yl.max - yl.min;
    auto screen_x = [&](double x) {
        // Linear map from data to pixels: with limits 0..10, vp.x 50 and vp.w 200, the value 5
        // lands at 150.
        return static_cast<float>(vp.x + (x - xl.min) / x_range * vp.w);
    };
    auto screen_y = [&](double y) {
        // Flips the axis, so yl.max maps to the top edge vp.y and yl.min to vp.y + vp.h.
        return static_cast<float>(vp.y + (1.0 - (y - yl.min) / y_range) * vp.h);
    };

    // X tick labels, left to right, each kept only clear of the last one drawn. The ticks
    // come from the limits above: under auto-fit each limits query scans the data.
    const TickResult x_ticks = compute_ticks(xl.min, xl.max);
    const float x_label_y = vp.y + vp.h + axes.tick_length + tick_label_gap;
    // This keep_spaced state is shared by the x and y loops; last_end needs no reset because it is
    // overwritten while any is false.
    bool any = false;
    float last_end = 0;
    for (std::size_t i = 0; i < x_ticks.positions.size() && i < x_ticks.labels.size(); ++i) {
        const float x = screen_x(x_ticks.positions[i]);
        const float half = text.measure_text(x_ticks.labels[i], FontSize::Small).width / 2;
        // A label spans x plus or minus half. If the last kept label ends at 115, the next must
        // start at 121 or later, so one centred at 130 with half 15 (starting at 115) is dropped.
        if (!keep_spaced(x, half, x_tick_spacing, any, last_end)) continue;
        text.draw_text(x_ticks.labels[i], x, x_label_y, FontSize::Small, colors.tick_label,
                       TextAlign::Center, TextVAlign::Top);
    }

    // Y tick labels from the top down, so that the top-most one always shows.
    const TickResult y_ticks = compute_ticks(yl.min, yl.max);
    // The y labels are right-aligned at this x, which is left of the ticks.
    const float y_label_x = vp.x - axes.tick_length - tick_label_gap;
    any = false;
    float widest_y_tick = 0;
    const std::size_t y_count = std::min(y_ticks.positions.size(), y_ticks.labels.size());
    // The `i-- > 0` form counts down to index 0 and does nothing when y_count is 0, without
    // unsigned wrap-around. Because screen_y flips the axis, walking ascending positions backwards
    // gives the increasing screen y that keep_spaced expects.
    for (std::size_t i = y_count; i-- > 0;) {
        const float y = screen_y(y_ticks.positions[i]);
        const TextExtent extent = text.measure_text(y_ticks.labels[i], FontSize::Small);
        if (!keep_spaced(y, extent.height / 2, y_tick_spacing, any, last_end)) continue;
        // Only labels actually drawn widen the column, so a long label that was thinned away does
        // not push the axis label further out.
        widest_y_tick = std::max(widest_y_tick, extent.width);
        text.draw_text(y_ticks.labels[i], y_label_x, y, FontSize::Small, colors.tick_label,
                       TextAlign::Right, TextVAlign::Middle);
    }

    if (!axes.xlabel().empty())
        text.draw_text(axes.xlabel(), vp.x + vp.w / 2, vp.y + vp.h + x_label_offset,
                       FontSize::Medium, colors.axis_label, TextAlign::Center, TextVAlign::Top);
    if (!axes.ylabel().empty()) {
        // The rotated label stands left of the widest tick label drawn, whatever its width.
        const float h = text.measure_text(axes.ylabel(), FontSize::Medium).height;
        // The label's right edge takes the more leftward of the two rules: with widest_y_tick 30
        // it is min(anchor - 18, anchor - 36), which is anchor - 36.
        const float right = std::min(y_label_x - y_label_offset,
                                     y_label_x - widest_y_tick - y_label_clearance);
        // Turned by -pi/2, the text's height becomes its horizontal extent, so its centre sits h/2
        // left of that right edge.
        text.draw_text_rotated(axes.ylabel(), right - h / 2, vp.y + vp.h / 2,
                               -std::numbers::pi_v<float> / 2, FontSize::Medium,
                               colors.axis_label, TextAlign::Center, TextVAlign::Middle);
    }
    if (!axes.title().empty()) {
        const float h = text.measure_text(axes.title(), FontSize::Large).height;
        // The title sits above the plot, but is clamped to y = 2 in the window so a plot at the
        // top edge keeps it visible.
        text.draw_text(axes.title(), vp.x + vp.w / 2, std::max(vp.y - h - title_gap, title_top),
                       FontSize::Large, colors.title, TextAlign::Center, TextVAlign::Top);
    }

    // Shape texts follow their shapes, shown or hidden.
    for (const auto& series : axes.series()) {
        // Only ShapeSeries carry text entries; every other kind of series is skipped.
        const auto* shapes = dynamic_cast<const ShapeSeries*>(series.get());
        if (shapes == nullptr) continue;
        for (const ShapeText& entry : shapes->text_entries)
            text.draw_text(entry.text, screen_x(entry.x), screen_y(entry.y), FontSize::Medium,
                           shape_text_color(entry, *shapes), clamp_align(entry.text_align),
                           clamp_valign(entry.text_valign));
    }
}

// Projects an axis arrow's base and tip and places the label arrow_label_offset pixels past the
// tip, along the arrow's screen direction, at the tip's depth.
void queue_arrow_label(TextSink& text, const mat4& clip, const Rect& vp,
                       std::uint32_t color, const char* letter, const std::string& label,
                       const axis_arrow::Span& arrow) {
    ScreenPoint b, t;
    // If either end is behind the camera or far off-screen, the label is not drawn.
    if (!project_to_screen(clip, vp, arrow.base.x, arrow.base.y, arrow.base.z, b)) return;
    if (!project_to_screen(clip, vp, arrow.tip.x, arrow.tip.y, arrow.tip.z, t)) return;
    const float dx = t.x - b.x, dy = t.y - b.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    float x = t.x + arrow_label_offset, y = t.y;
    // An arrow under 1 px long on screen is seen end-on and has no usable direction, so the label
    // keeps the fallback shift to the right. With dx 3 and dy 4 the length is 5, and the label
    // lands at the tip plus (4.8, 6.4).
    if (length > 1.0f) {
        x = t.x + arrow_label_offset * dx / length;
        y = t.y + arrow_label_offset * dy / length;
    }
    // An empty axis label falls back to the axis letter.
    text.draw_text_depth(label.empty() ? std::string_view(letter) : std::string_view(label), x,
                         y, t.depth, FontSize::Medium, color, TextAlign::Left,
                         TextVAlign::Middle);
}

// Axes without a camera get no text, matching the geometry pass.
void queue_axes_3d(TextSink& text, const Axes3D& axes, const Colors& colors) {
    if (!axes.camera) return;
    const Camera& camera = *axes.camera;
    const Rect vp = axes.viewport;
    // Column-major product applied right to left: data to normalized box, then view, then
    // projection. The max keeps the aspect ratio finite when vp.h is 0.
    const mat4 clip =
        multiply(multiply(camera.projection_matrix(vp.w / std::max(vp.h, 1.0f)),
                          camera.view_matrix()),
                 axes.data_to_normalized_matrix());
    const AxisLimits xl = axes.x_limits(), yl = axes.y_limits(), zl = axes.z_limits();
    // These ranges push each tick row outside the box by 4% of the neighbouring axis' range.
    const double xr = xl.max - xl.min, yr = yl.max - yl.min;
    const vec3 view = vec3_math::normalized(vec3_math::sub(camera.target, camera.position));

    // One axis' labels, each kept only clear of the last one drawn of that axis.
    auto tick_labels = [&](const TickResult& ticks, auto&& point, float shift_x,
                           TextAlign align, TextVAlign valign) {
        bool any = false;
        // last is read only after any has been set, so its zero default never suppresses a label.
        ScreenPoint last;
        for (std::size_t i = 0; i < ticks.positions.size() && i < ticks.labels.size(); ++i) {
            const vec3 p = point(ticks.positions[i]);
            ScreenPoint s;
            // A tick that fails to project is skipped without becoming the reference point for
            // spacing.
            if (!project_to_screen(clip, vp, p.x, p.y, p.z, s)) continue;
            const float dx = s.x - last.x, dy = s.y - last.y;
            // Spacing is measured in 2D screen distance against the last label drawn, because a
            // projected axis can run in any direction; the first label is always drawn.
            if (any && dx * dx + dy * dy < min_tick_distance_sq) continue;
            text.draw_text_depth(ticks.labels[i], s.x + shift_x, s.y, s.depth, FontSize::Small,
                                 colors.tick_label, align, valign);
            any = true;
            last = s;
        }
    };
    // x ticks run along the edge at y = yl.min - 4% of the y range and z = zl.min.
    tick_labels(axes.compute_x_ticks(),
                [&](double p) { return vec3{p, yl.min - tick_label_inset * yr, zl.min}; }, 0.0f,
                TextAlign::Center, TextVAlign::Top);
    if (std::fabs(view.y) <= edge_on_view)
        tick_labels(axes.compute_y_ticks(),
                    [&](double p) { return vec3{xl.min - tick_label_inset * xr, p, zl.min}; },
                    0.0f, TextAlign::Right, TextVAlign::Middle);
    // z labels share the left edge with the y labels and are shifted a further 5 px left.
    if (std::fabs(view.z) <= edge_on_view)
        tick_labels(axes.compute_z_ticks(),
                    [&](double p) { return vec3{xl.min - tick_label_inset * xr, yl.min, p}; },
                    -5.0f, TextAlign::Right, TextVAlign::Middle);

    // Arrow labels in fixed colours, beyond the tips of the arrows the renderer draws.
    const std::array<axis_arrow::Span, 3> arrows = axis_arrow::spans(axes);
    // The arrows are ordered x, y, z, and each is paired with its colour, fallback letter and axis
    // label.
    queue_arrow_label(text, clip, vp, x_arrow_color, "X", axes.xlabel(), arrows[0]);
    queue_arrow_label(text, clip, vp, y_arrow_color, "Y", axes.ylabel(), arrows[1]);
    queue_arrow_label(text, clip, vp, z_arrow_color, "Z", axes.zlabel(), arrows[2]);

    if (!axes.title().empty()) {
        const float h = text.measure_text(axes.title(), FontSize::Large).height;
        // Unlike the 2D title, this one is clamped relative to the viewport top rather than the
        // window.
        const float top = std::max(vp.y - h - title_gap, vp.y + title_top);
        text.draw_text(axes.title(), vp.x + vp.w / 2, top, FontSize::Large, colors.title,
                       TextAlign::Center, TextVAlign::Top);
    }
}

// Forwards the pass to the renderer's own layout calls.
class RendererSink final : public TextSink {
public:
    // Holds a reference, so the renderer must outlive the sink.
    explicit RendererSink(TextRenderer& text) : text_(text) {}
    TextExtent measure_text(std::string_view s, FontSize size) const override {
        return text_.measure_text(s, size);
    }
    void draw_text(std::string_view s, float x, float y, FontSize size, std::uint32_t color,
                   TextAlign align, TextVAlign valign) override {
        text_.draw_text(s, x, y, size, color, align, valign);
    }
    void draw_text_depth(std::string_view s, float x, float y, float z, FontSize size,
                         std::uint32_t color, TextAlign align, TextVAlign valign) override {
        text_.draw_text_depth(s, x, y, z, size, color, align, valign);
    }
    void draw_text_rotated(std::string_view s, float x, float y, float angle, FontSize size,
                           std::uint32_t color, TextAlign align, TextVAlign valign) override {
        text_.draw_text_rotated(s, x, y, angle, size, color, align, valign);
    }

private:
    TextRenderer& text_;
};

// Forwards measurements only: the room of the text is computed before anything is drawn.
class MeasuringSink final : public TextSink {
public:
    // The draw overrides are empty, so a layout run through this sink only measures.
    explicit MeasuringSink(const TextRenderer& text) : text_(text) {}
    TextExtent measure_text(std::string_view s, FontSize size) const override {
        return text_.measure_text(s, size);
    }
    void draw_text(std::string_view, float, float, FontSize, std::uint32_t, TextAlign,
                   TextVAlign) override {}
    void draw_text_depth(std::string_view, float, float, float, FontSize, std::uint32_t,
                         TextAlign, TextVAlign) override {}
    void draw_text_rotated(std::string_view, float, float, float, FontSize, std::uint32_t,
                           TextAlign, TextVAlign) override {}

private:
    const TextRenderer& text_;
};

// Measures every label of the tick set, including ones the thinning would drop, so the reserved
// room can exceed what is drawn. An empty tick set gives 0.
float widest_label(const TextSink& text, const TickResult& ticks) {
    float widest = 0;
    for (const std::string& label : ticks.labels)
        widest = std::max(widest, text.measure_text(label, FontSize::Small).width);
    return widest;
}

// The room of one axes, measured the way queue_axes_2d places its text.
Margins axes_text_room(const TextSink& text, const Axes& axes) {
    // The ticks come from the current limits, exactly as queue_axes_2d computes them.
    const AxisLimits xl = axes.x_limits(), yl = axes.y_limits();
    const float half_x = widest_label(text, compute_ticks(xl.min, xl.max)) / 2;
    const float widest_y = widest_label(text, compute_ticks(yl.min, yl.max));
    float left = axes.tick_length + tick_label_gap + widest_y;
    // Mirrors the y-label placement in queue_axes_2d, then adds the label's height because it
    // stands rotated. With tick 5, widest 40 and height 14, this is 5 + 5 + max(18, 46) + 14 = 70.
    if (!axes.ylabel().empty())
        left = axes.tick_length + tick_label_gap +
               std::max(y_label_offset, widest_y + y_label_clearance) +
               text.measure_text(axes.ylabel(), FontSize::Medium).height;
    // The left margin also covers half the widest x label, which may overhang the left end of the
    // axis; the edge gap is added on both sides.
    return {std::max(left, half_x) + pane_edge_gap, half_x + pane_edge_gap, 0, 0};
}

float settle(float held, float needed) {
    // Holding 80: a need of 85 gives 85, a need of 70 keeps 80, and a need of 67 (more than 12
    // below) gives 67.
    return needed > held || needed < held - text_room_slack ? needed : held;
}

}  // namespace

// Takes the largest left and right room over all non-null axes, starting from a
// default-constructed Margins.
Margins plot_text_room(const TextSink& text, const Figure& figure) {
    Margins room;
    for (const auto& axes : figure.axes) {
        if (!axes) continue;
        const Margins one = axes_text_room(text, *axes);
        room.left = std::max(room.left, one.left);
        room.right = std::max(room.right, one.right);
    }
    return room;
}

Margins plot_text_room(const TextRenderer& text, const Figure& figure) {
    if (!text.initialized()) return {};
    return plot_text_room(MeasuringSink(text), figure);
}

Margins settle_text_room(const Margins& held, const Margins& needed) {
    return {settle(held.left, needed.left), settle(held.right, needed.right),
            settle(held.bottom, needed.bottom), settle(held.top, needed.top)};
}

// A rejected label leaves last_end unchanged, so the next label is tested against the same kept
// one.
bool keep_spaced(float centre, float half, float gap, bool& any, float& last_end) {
    if (any && centre - half < last_end + gap) return false;
    any = true;
    last_end = centre + half;
    return true;
}

// Element (r, c) is at index 4c + r. In multiply(P, V) a vector passes through V first.
mat4 multiply(const mat4& a, const mat4& b) {
    mat4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
    return out;
}

bool project_to_screen(const mat4& clip, const Rect& viewport, double x, double y, double z,
                       ScreenPoint& out) {
    // row(r) is component r of clip * (x, y, z, 1), computed in double.
    auto row = [&](int r) {
        return double{clip[r]} * x + double{clip[4 + r]} * y + double{clip[8 + r]} * z +
               double{clip[12 + r]};
    };
    // When w is at or below 0.001 the point is at or behind the camera plane, and dividing by w
    // would flip or blow up the result.
    const double w = row(3);
    if (w <= 0.001) return false;
    out.depth = static_cast<float>(row(2) / w);
    // Normalised device x in -1..1 maps across the viewport, so 0 lands at its centre; y is mapped
    // the same way with no flip.
    out.x = static_cast<float>(viewport.x + viewport.w * (row(0) / w + 1.0) / 2.0);
    out.y = static_cast<float>(viewport.y + viewport.h * (row(1) / w + 1.0) / 2.0);
    // The 200 px allowance keeps labels whose anchor sits just outside the viewport.
    constexpr float margin = 200.0f;
    return out.x >= viewport.x - margin && out.x <= viewport.x + viewport.w + margin &&
           out.y >= viewport.y - margin && out.y <= viewport.y + viewport.h + margin;
}

std::uint32_t pack_theme_color(const ui::Color& c) {
    if (!ui::ThemeManager::instance().current().linearize_colors)
        return pack_rgba8(c.r, c.g, c.b, c.a);
    // Only the colour channels are linearised; alpha passes through unchanged.
    return pack_rgba8(ui::srgb_to_linear(c.r), ui::srgb_to_linear(c.g),
                      ui::srgb_to_linear(c.b), c.a);
}

void queue_plot_text(TextRenderer& text, const Figure& figure) {
    if (!text.initialized()) return;
    RendererSink sink(text);
    queue_plot_text(sink, figure);
}

void queue_plot_text(TextSink& text, const Figure& figure) {
    const ui::ThemeColors& theme = ui::ThemeManager::instance().colors();
    // Tick labels, axis labels and titles take the tick_label, text_secondary and text_primary
    // theme colours respectively.
    const Colors colors{pack_theme_color(theme.tick_label), pack_theme_color(theme.text_secondary),
                        pack_theme_color(theme.text_primary)};

    const auto height = static_cast<float>(figure.height);
    for (const auto& axes : figure.axes) {
        if (!axes) continue;
        const Rect& vp = axes->viewport;
        // 2D axes lying wholly above or below the figure are skipped; horizontal position is not
        // checked here.
        if (vp.y + vp.h < 0 || vp.y > height) continue;
        queue_axes_2d(text, *axes, colors);
    }
    // The 3D pass picks Axes3D out of all_axes by dynamic type and is not culled against the
    // figure height.
    for (const auto& base : figure.all_axes) {
        const auto* axes = dynamic_cast<const Axes3D*>(base.get());
        if (axes != nullptr) queue_axes_3d(text, *axes, colors);
    }
}

}  // namespace quorvel
