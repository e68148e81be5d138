#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/series.hpp"

namespace quorvel {

enum class ShapeKind : std::uint32_t {
    Rect = 0,
    Circle = 1,
    Ellipse = 2,
    Line = 3,
    Arrow = 4,
    Polygon = 5,
    Ring = 6,
    Text = 7,
};

// One annotation shape in data coordinates. `params` by kind: Rect x, y, width, height;
// Circle cx, cy, r; Ellipse cx, cy, rx, ry; Line and Arrow x1, y1, x2, y2 (tail to tip);
// Ring cx, cy, r1, r2; Text anchor x, y; Polygon uses `poly_x` and `poly_y`.
//
// `fill_color`, `line_width` and (except for Text) `line_color` are stored per shape, but the
// whole series is drawn in the series colour.
struct ShapeDef {
    ShapeKind kind = ShapeKind::Rect;
    Color fill_color{0, 0, 0, 0};
    Color line_color{0, 0, 0, 0};
    float fill_opacity = 0.4f;
    float line_width = 1.5f;
    float corner_radius = 0.0f;
    std::array<float, 4> params{};
    std::vector<float> poly_x;
    std::vector<float> poly_y;
    float rotation = 0.0f;  // radians, counter-clockwise
    int segments = 64;
    float arrow_head_length = 0.15f;  // fraction of the arrow's length
    float arrow_head_width = 0.08f;   // data units from the shaft line
    std::string text;
    int text_align = 0;   // 0 left, 1 centre, 2 right
    int text_valign = 1;  // 0 top, 1 middle, 2 bottom
};

// A text label of the series, made from a Text shape. A colour with alpha at most 0.01
// means "use the series colour".
struct ShapeText {
    float x = 0.0f;
    float y = 0.0f;
    std::string text;
    int text_align = 0;
    int text_valign = 1;
    Color color{0, 0, 0, 0};
};

// 2D annotation shapes, tessellated into outline and fill arrays plus text entries. Adders
// append a shape with defaults; setters act on the most recently added one (nothing when
// there is none). Only `rebuild_geometry` brings the arrays up to date.
class ShapeSeries : public Series {
public:
    ShapeSeries() = default;

    ShapeSeries& rect(float x, float y, float width, float height);
    ShapeSeries& circle(float cx, float cy, float radius);
    ShapeSeries& ellipse(float cx, float cy, float rx, float ry);
    ShapeSeries& line(float x1, float y1, float x2, float y2);
    ShapeSeries& arrow(float tail_x, float tail_y, float tip_x, float tip_y);
    ShapeSeries& ring(float cx, float cy, float r1, float r2);
    ShapeSeries& polygon(std::span<const float> xs, std::span<const float> ys);
    ShapeSeries& text(float x, float y, const std::string& content);

    ShapeSeries& fill_color(const Color& c);
    ShapeSeries& line_color(const Color& c);
    ShapeSeries& fill_opacity(float opacity);
    ShapeSeries& line_width(float width);
    ShapeSeries& corner_radius(float radius);
    ShapeSeries& rotation(float radians);
    ShapeSeries& segments(int count);
    ShapeSeries& arrow_head(float length_fraction, float width);
    ShapeSeries& text_align(int align);
    ShapeSeries& text_valign(int valign);

    ShapeSeries& clear_shapes();
    void rebuild_geometry();
    void record_commands(Renderer& renderer) override;

    static void rotate_point(float& x, float& y, float cx, float cy, float angle);
    void push_nan_break();
    void push_fill_tri(float x1, float y1, float a1, float x2, float y2, float a2, float x3,
                       float y3, float a3);
    void push_outline_seg(float x1, float y1, float x2, float y2);

    void generate_rect(const ShapeDef& s);
    void generate_circle(const ShapeDef& s);
    void generate_ellipse(const ShapeDef& s);
    void generate_line(const ShapeDef& s);
    void generate_arrow(const ShapeDef& s);
    void generate_ring(const ShapeDef& s);
    void generate_polygon(const ShapeDef& s);

    std::vector<ShapeDef> shapes;
    std::vector<ShapeText> text_entries;
    std::vector<float> outline_x;
    std::vector<float> outline_y;
    std::vector<float> fill_vertices;

private:
    ShapeSeries& add(ShapeKind kind, std::array<float, 4> params);
    // Applies `change` to the newest shape and marks the series dirty; no shape, no change.
    template <typename Change>
    ShapeSeries& edit_last(Change&& change);
    // Each shape's outline starts a new run.
    void begin_outline();
    // Fan around `centre` and a closed outline through `points`.
    void push_fan(float cx, float cy, const std::vector<float>& xs, const std::vector<float>& ys,
                  float alpha);
};

}  // namespace quorvel
