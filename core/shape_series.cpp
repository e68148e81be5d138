/*
 * Builds shapes from chained calls: each adder records a ShapeDef and marks the series dirty, and
 * each style setter changes only the shape added last. rebuild_geometry then turns the whole list,
 * in order, into outline points with breaks between shapes, fill triangles with a per-vertex
 * alpha, and text entries. Closed shapes list their boundary with the first point repeated and fan
 * triangles from a centre point; the same list gives the outline.
 */
#include "core/shape_series.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "core/outline_geometry.hpp"

namespace quorvel {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
// j runs 0 to 8 per corner, so a rounded rectangle has 4 × 9 = 36 boundary points plus the
// repeated first.
constexpr int kCornerSteps = 8;  // each rounded corner is 9 points

float angle_of_step(int k, int segments) {
    // k == segments gives 2π, the same point as k = 0, which closes a loop.
    return static_cast<float>(k) * kTwoPi / static_cast<float>(segments);
}

}  // namespace

ShapeSeries& ShapeSeries::add(ShapeKind kind, std::array<float, 4> params) {
    ShapeDef shape;
    shape.kind = kind;
    shape.params = params;
    shapes.push_back(std::move(shape));
    dirty = true;
    return *this;
}

ShapeSeries& ShapeSeries::rect(float x, float y, float width, float height) {
    return add(ShapeKind::Rect, {x, y, width, height});
}
ShapeSeries& ShapeSeries::circle(float cx, float cy, float radius) {
    return add(ShapeKind::Circle, {cx, cy, radius, 0.0f});
}
ShapeSeries& ShapeSeries::ellipse(float cx, float cy, float rx, float ry) {
    return add(ShapeKind::Ellipse, {cx, cy, rx, ry});
}
ShapeSeries& ShapeSeries::line(float x1, float y1, float x2, float y2) {
    return add(ShapeKind::Line, {x1, y1, x2, y2});
}
ShapeSeries& ShapeSeries::arrow(float tail_x, float tail_y, float tip_x, float tip_y) {
    return add(ShapeKind::Arrow, {tail_x, tail_y, tip_x, tip_y});
}
ShapeSeries& ShapeSeries::ring(float cx, float cy, float r1, float r2) {
    return add(ShapeKind::Ring, {cx, cy, r1, r2});
}
ShapeSeries& ShapeSeries::polygon(std::span<const float> xs, std::span<const float> ys) {
    // Params stay zero; the vertices go into the new shape's own lists, which may differ in
    // length.
    add(ShapeKind::Polygon, {});
    shapes.back().poly_x.assign(xs.begin(), xs.end());
    shapes.back().poly_y.assign(ys.begin(), ys.end());
    return *this;
}
ShapeSeries& ShapeSeries::text(float x, float y, const std::string& content) {
    add(ShapeKind::Text, {x, y, 0.0f, 0.0f});
    shapes.back().text = content;
    return *this;
}

template <typename Change>
ShapeSeries& ShapeSeries::edit_last(Change&& change) {
    // With no shape yet a setter does nothing and leaves dirty alone; circle(...).fill_color(c)
    // colours that circle only.
    if (!shapes.empty()) {
        change(shapes.back());
        dirty = true;
    }
    return *this;
}

ShapeSeries& ShapeSeries::fill_color(const Color& c) {
    return edit_last([&](ShapeDef& s) { s.fill_color = c; });
}
ShapeSeries& ShapeSeries::line_color(const Color& c) {
    return edit_last([&](ShapeDef& s) { s.line_color = c; });
}
ShapeSeries& ShapeSeries::fill_opacity(float opacity) {
    return edit_last([&](ShapeDef& s) { s.fill_opacity = opacity; });
}
ShapeSeries& ShapeSeries::line_width(float width) {
    return edit_last([&](ShapeDef& s) { s.line_width = width; });
}
ShapeSeries& ShapeSeries::corner_radius(float radius) {
    return edit_last([&](ShapeDef& s) { s.corner_radius = radius; });
}
ShapeSeries& ShapeSeries::rotation(float radians) {
    return edit_last([&](ShapeDef& s) { s.rotation = radians; });
}
ShapeSeries& ShapeSeries::segments(int count) {
    return edit_last([&](ShapeDef& s) { s.segments = count; });
}
ShapeSeries& ShapeSeries::arrow_head(float length_fraction, float width) {
    return edit_last([&](ShapeDef& s) {
        s.arrow_head_length = length_fraction;
        s.arrow_head_width = width;
    });
}
ShapeSeries& ShapeSeries::text_align(int align) {
    return edit_last([&](ShapeDef& s) { s.text_align = align; });
}
ShapeSeries& ShapeSeries::text_valign(int valign) {
    return edit_last([&](ShapeDef& s) { s.text_valign = valign; });
}

ShapeSeries& ShapeSeries::clear_shapes() {
    shapes.clear();
    text_entries.clear();
    outline_x.clear();
    outline_y.clear();
    fill_vertices.clear();
    dirty = true;
    return *this;
}

void ShapeSeries::rebuild_geometry() {
    // Every output is cleared first, so a rebuild never adds to the previous geometry.
    outline_x.clear();
    outline_y.clear();
    fill_vertices.clear();
    text_entries.clear();
    for (const ShapeDef& s : shapes) {
        switch (s.kind) {
            case ShapeKind::Rect: generate_rect(s); break;
            case ShapeKind::Circle: generate_circle(s); break;
            case ShapeKind::Ellipse: generate_ellipse(s); break;
            case ShapeKind::Line: generate_line(s); break;
            case ShapeKind::Arrow: generate_arrow(s); break;
            case ShapeKind::Polygon: generate_polygon(s); break;
            case ShapeKind::Ring: generate_ring(s); break;
            case ShapeKind::Text:
                // Text adds no geometry, only an anchor at params[0], params[1] with the shape's
                // line colour.
                text_entries.push_back(ShapeText{s.params[0], s.params[1], s.text, s.text_align,
                                                 s.text_valign, s.line_color});
                break;
            default: break;
        }
    }
}

void ShapeSeries::record_commands(Renderer&) {}

void ShapeSeries::rotate_point(float& x, float& y, float cx, float cy, float angle) {
    // Counterclockwise about (cx, cy) with y up: (1, 0) about the origin by π/2 becomes (0, 1).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float dx = x - cx;
    const float dy = y - cy;
    x = cx + dx * c - dy * s;
    y = cy + dx * s + dy * c;
}

void ShapeSeries::push_nan_break() {
    outline::push_break(outline_x, outline_y);
}

void ShapeSeries::push_fill_tri(float x1, float y1, float a1, float x2, float y2, float a2,
                                float x3, float y3, float a3) {
    outline::push_vertex(fill_vertices, x1, y1, a1);
    outline::push_vertex(fill_vertices, x2, y2, a2);
    outline::push_vertex(fill_vertices, x3, y3, a3);
}

void ShapeSeries::push_outline_seg(float x1, float y1, float x2, float y2) {
    // Both ends are pushed for each segment, so a point shared by two segments appears twice in a
    // row.
    outline::push_point(outline_x, outline_y, x1, y1);
    outline::push_point(outline_x, outline_y, x2, y2);
}

void ShapeSeries::begin_outline() {
    // No break before the first outline; one between any two shapes that reach here.
    if (!outline_x.empty()) {
        push_nan_break();
    }
}

void ShapeSeries::push_fan(float cx, float cy, const std::vector<float>& xs,
                           const std::vector<float>& ys, float alpha) {
    // n points give n - 1 triangles from the centre and n - 1 edges; callers repeat the first
    // point at the end to close the loop, and fewer than two points give nothing.
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        push_fill_tri(cx, cy, alpha, xs[i], ys[i], alpha, xs[i + 1], ys[i + 1], alpha);
    }
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        push_outline_seg(xs[i], ys[i], xs[i + 1], ys[i + 1]);
    }
}

void ShapeSeries::generate_rect(const ShapeDef& s) {
    const auto [x, y, w, h] = s.params;
    const float cx = x + w / 2.0f;
    const float cy = y + h / 2.0f;
    const float a = s.fill_opacity;
    begin_outline();
    if (s.corner_radius <= 0.0f) {
        float px[4] = {x, x + w, x + w, x};
        float py[4] = {y, y, y + h, y + h};
        if (s.rotation != 0.0f) {
            for (int i = 0; i < 4; ++i) {
                rotate_point(px[i], py[i], cx, cy, s.rotation);
            }
        }
        // Two triangles split the quad along the diagonal from corner 0 to corner 2.
        push_fill_tri(px[0], py[0], a, px[1], py[1], a, px[2], py[2], a);
        push_fill_tri(px[0], py[0], a, px[2], py[2], a, px[3], py[3], a);
        for (int i = 0; i < 4; ++i) {
            // (i + 1) % 4 joins the last corner back to the first.
            push_outline_seg(px[i], py[i], px[(i + 1) % 4], py[(i + 1) % 4]);
        }
        return;
    }

    // The radius is capped at half the shorter side: w = 10, h = 4 and radius 5 give r = 2.
    const float r = std::min({w / 2.0f, h / 2.0f, s.corner_radius});
    // Arc centres inset by r, in the order the arcs are swept: corner 0 at the top right (y up)
    // over 0 to π/2, then counterclockwise round the others.
    const float corner_x[4] = {x + w - r, x + r, x + r, x + w - r};
    const float corner_y[4] = {y + h - r, y + h - r, y + r, y + r};
    std::vector<float> qx;
    std::vector<float> qy;
    qx.reserve(4 * (kCornerSteps + 1) + 1);
    qy.reserve(4 * (kCornerSteps + 1) + 1);
    for (int corner = 0; corner < 4; ++corner) {
        const float start = static_cast<float>(corner) * kHalfPi;
        for (int j = 0; j <= kCornerSteps; ++j) {
            // Each arc ends on the axis where the next begins; the straight sides are the joins
            // between consecutive arcs.
            const float angle = start + static_cast<float>(j) * kHalfPi / kCornerSteps;
            float px = corner_x[corner] + r * std::cos(angle);
            float py = corner_y[corner] + r * std::sin(angle);
            if (s.rotation != 0.0f) {
                rotate_point(px, py, cx, cy, s.rotation);
            }
            qx.push_back(px);
            qy.push_back(py);
        }
    }
    // The first point repeated closes the loop: 37 points, as reserved.
    qx.push_back(qx.front());
    qy.push_back(qy.front());
    push_fan(cx, cy, qx, qy, a);
}

void ShapeSeries::generate_circle(const ShapeDef& s) {
    ShapeDef as_ellipse = s;
    // A circle is an ellipse with ry = radius; rotation is dropped since it would not change the
    // shape.
    as_ellipse.params[3] = s.params[2];
    as_ellipse.rotation = 0.0f;
    generate_ellipse(as_ellipse);
}

void ShapeSeries::generate_ellipse(const ShapeDef& s) {
    const auto [cx, cy, rx, ry] = s.params;
    begin_outline();
    // Fewer than one segment gives no points.
    if (s.segments < 1) {
        return;
    }
    std::vector<float> px;
    std::vector<float> py;
    px.reserve(static_cast<std::size_t>(s.segments) + 1);
    py.reserve(static_cast<std::size_t>(s.segments) + 1);
    // segments + 1 points: 4 segments give angles 0, π/2, π, 3π/2 and 2π, the last repeating the
    // first, so push_fan makes 4 triangles.
    for (int k = 0; k <= s.segments; ++k) {
        const float theta = angle_of_step(k, s.segments);
        float x = cx + rx * std::cos(theta);
        float y = cy + ry * std::sin(theta);
        if (s.rotation != 0.0f) {
            rotate_point(x, y, cx, cy, s.rotation);
        }
        px.push_back(x);
        py.push_back(y);
    }
    push_fan(cx, cy, px, py, s.fill_opacity);
}

void ShapeSeries::generate_line(const ShapeDef& s) {
    begin_outline();
    push_outline_seg(s.params[0], s.params[1], s.params[2], s.params[3]);
}

void ShapeSeries::generate_arrow(const ShapeDef& s) {
    const auto [x1, y1, x2, y2] = s.params;
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Written negated so a NaN length also returns; nothing is pushed, not even a break.
    if (!(length >= 1e-8f)) {
        return;
    }
    const float ux = dx / length;
    const float uy = dy / length;
    // The head length is a fraction of the whole arrow: length 10 and fraction 0.2 put the head's
    // base 2 units before the tip.
    const float head = length * s.arrow_head_length;
    const float bx = x2 - ux * head;
    const float by = y2 - uy * head;
    const float w = s.arrow_head_width;
    // (-uy, ux) is the unit normal left of the direction; the base corners sit w to each side, so
    // the head is 2w wide.
    const float c1x = bx + w * -uy;
    const float c1y = by + w * ux;
    const float c2x = bx + w * uy;
    const float c2y = by + w * -ux;
    const float a = s.fill_opacity;

    begin_outline();
    // The shaft stops at the head's base; the head is filled and outlined as a closed triangle.
    push_outline_seg(x1, y1, bx, by);
    push_fill_tri(x2, y2, a, c1x, c1y, a, c2x, c2y, a);
    push_outline_seg(x2, y2, c1x, c1y);
    push_outline_seg(c1x, c1y, c2x, c2y);
    push_outline_seg(c2x, c2y, x2, y2);
}

void ShapeSeries::generate_ring(const ShapeDef& s) {
    const auto [cx, cy, r1, r2] = s.params;
    const float a = s.fill_opacity;
    begin_outline();
    // A negative segment count acts as 0; the n >= 1 test below then leaves the arrays unfilled
    // and every loop empty.
    const int n = std::max(s.segments, 0);
    std::vector<float> ox(static_cast<std::size_t>(n) + 1);
    std::vector<float> oy(ox.size());
    std::vector<float> ix(ox.size());
    std::vector<float> iy(ox.size());
    for (int k = 0; k <= n && n >= 1; ++k) {
        const float theta = angle_of_step(k, n);
        const float c = std::cos(theta);
        const float sn = std::sin(theta);
        ox[k] = cx + r1 * c;
        oy[k] = cy + r1 * sn;
        ix[k] = cx + r2 * c;
        iy[k] = cy + r2 * sn;
    }
    for (int k = 0; k < n; ++k) {
        // Each step fills the band between the circles as two triangles spanning outer k, k + 1
        // and inner k, k + 1.
        push_fill_tri(ox[k], oy[k], a, ox[k + 1], oy[k + 1], a, ix[k], iy[k], a);
        push_fill_tri(ix[k], iy[k], a, ox[k + 1], oy[k + 1], a, ix[k + 1], iy[k + 1], a);
    }
    for (int k = 0; k < n; ++k) {
        push_outline_seg(ox[k], oy[k], ox[k + 1], oy[k + 1]);
    }
    // The break keeps the inner circle's outline from joining the outer one.
    push_nan_break();
    for (int k = 0; k < n; ++k) {
        push_outline_seg(ix[k], iy[k], ix[k + 1], iy[k + 1]);
    }
}

void ShapeSeries::generate_polygon(const ShapeDef& s) {
    // Only pairs present in both lists count; fewer than three give nothing, and no break is
    // pushed.
    const std::size_t n = std::min(s.poly_x.size(), s.poly_y.size());
    if (n < 3) {
        return;
    }
    // The centre is the mean of the vertices: (0,0), (2,0), (2,2), (0,2) give (1, 1); rotation and
    // the fan both use it.
    float mx = 0.0f;
    float my = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        mx += s.poly_x[i];
        my += s.poly_y[i];
    }
    mx /= static_cast<float>(n);
    my /= static_cast<float>(n);
    std::vector<float> vx(s.poly_x.begin(), s.poly_x.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<float> vy(s.poly_y.begin(), s.poly_y.begin() + static_cast<std::ptrdiff_t>(n));
    if (s.rotation != 0.0f) {
        for (std::size_t i = 0; i < n; ++i) {
            rotate_point(vx[i], vy[i], mx, my, s.rotation);
        }
    }
    // First vertex repeated to close the fan and the outline.
    vx.push_back(vx.front());
    vy.push_back(vy.front());
    begin_outline();
    push_fan(mx, my, vx, vy, s.fill_opacity);
}

}  // namespace quorvel
