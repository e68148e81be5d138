#include "render/svg_exporter.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "core/ticks.hpp"
#include "files/atomic_file.hpp"
#include "render/svg_marker.hpp"
#include "render/svg_text_width.hpp"

namespace quorvel {
namespace {

// A number as printf "%.4g" writes it in the C locale: four significant digits.
struct Num {
    double value;
};

// A text from the data, escaped for XML character data and attribute values.
struct Esc {
    std::string_view text;
};

// Appends the UTF-8 of U+FFFD, which stands in for bytes that XML cannot hold.
void append_replacement(std::string& out) {
    out += "\xEF\xBF\xBD";
}

// Length of the UTF-8 sequence at `at` and whether it is a valid XML character; an invalid
// sequence reports the length of its longest valid-looking prefix (at least 1), so that
// each broken sequence becomes one replacement character.
struct Utf8Sequence {
    std::size_t length;
    bool valid;
};

Utf8Sequence utf8_sequence(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t expected = 0;
    unsigned char second_min = 0x80;
    unsigned char second_max = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        expected = 2;
    } else if (lead == 0xE0) {
        expected = 3;
        second_min = 0xA0;  // no overlong forms
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        expected = 3;
    } else if (lead == 0xED) {
        expected = 3;
        second_max = 0x9F;  // no surrogates
    } else if (lead == 0xF0) {
        expected = 4;
        second_min = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        expected = 4;
    } else if (lead == 0xF4) {
        expected = 4;
        second_max = 0x8F;  // nothing above U+10FFFF
    } else {
        return {1, false};
    }
    for (std::size_t n = 1; n < expected; ++n) {
        if (at + n >= text.size()) return {n, false};
        const auto byte = static_cast<unsigned char>(text[at + n]);
        const unsigned char min = n == 1 ? second_min : 0x80;
        const unsigned char max = n == 1 ? second_max : 0xBF;
        if (byte < min || byte > max) return {n, false};
    }
    // U+FFFE and U+FFFF are not XML characters.
    if (lead == 0xEF && static_cast<unsigned char>(text[at + 1]) == 0xBF &&
        static_cast<unsigned char>(text[at + 2]) >= 0xBE) {
        return {3, false};
    }
    return {expected, true};
}

void append_escaped(std::string& out, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80) {
            const auto sequence = utf8_sequence(text, at);
            if (sequence.valid) {
                out.append(text.substr(at, sequence.length));
            } else {
                append_replacement(out);
            }
            at += sequence.length;
            continue;
        }
        switch (byte) {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\t':
            case '\n':
            case '\r': out += static_cast<char>(byte); break;
            default:
                if (byte < 0x20) {
                    append_replacement(out);  // control characters are not allowed in XML 1.0
                } else {
                    out += static_cast<char>(byte);
                }
        }
        ++at;
    }
}

// Builds the document text; every number goes through one formatting call.
class SvgText {
public:
    SvgText& operator<<(std::string_view piece) {
        text_.append(piece);
        return *this;
    }
    SvgText& operator<<(Num number) {
        // Only coordinates known to be finite reach here, but a non-finite style value
        // (width, opacity, size) must not make the attribute unreadable either.
        const double value = std::isfinite(number.value) ? number.value : 0.0;
        char buffer[32];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 4);
        text_.append(buffer, result.ptr);
        return *this;
    }
    SvgText& operator<<(Esc escaped) {
        append_escaped(text_, escaped.text);
        return *this;
    }
    // "rgb(r,g,b)" of a colour, each channel c x 255 truncated; alpha is written apart.
    SvgText& operator<<(const Color& color) {
        return *this << "rgb(" << std::to_string(channel(color.r)) << ","
                     << std::to_string(channel(color.g)) << "," << std::to_string(channel(color.b))
                     << ")";
    }

    std::string take() { return std::move(text_); }

private:
    // Kept within 0..255 so that an out-of-range or NaN channel cannot overflow the integer.
    static int channel(float c) {
        const float scaled = c * 255.0f;
        if (!(scaled > 0.0f)) return 0;
        if (scaled >= 255.0f) return 255;
        return static_cast<int>(scaled);
    }

    std::string text_;
};

// Maps data values into the axes' viewport; y grows downwards, so ymax is the top edge.
// A result that is not a finite float is NaN: such a point is not drawn.
class PlotMapping {
public:
    PlotMapping(const Rect& viewport, const AxisLimits& x, const AxisLimits& y)
        : viewport_(viewport),
          xmin_(x.min),
          dx_(x.max - x.min == 0.0 ? 1.0 : x.max - x.min),
          ymin_(y.min),
          dy_(y.max - y.min == 0.0 ? 1.0 : y.max - y.min) {}

    float x(double v) const {
        return narrow(std::fma(double{viewport_.w}, (v - xmin_) / dx_, double{viewport_.x}));
    }
    float y(double v) const {
        return narrow(std::fma(double{viewport_.h}, 1.0 - (v - ymin_) / dy_, double{viewport_.y}));
    }

private:
    static float narrow(double v) {
        if (!(std::abs(v) <= double{std::numeric_limits<float>::max()}))
            return std::numeric_limits<float>::quiet_NaN();
        return static_cast<float>(v);
    }

    Rect viewport_;
    double xmin_;
    double dx_;
    double ymin_;
    double dy_;
};

bool finite(float a, float b) {
    return std::isfinite(a) && std::isfinite(b);
}

// One polyline per run of drawable samples: a non-finite sample, or one that maps outside
// the float range, ends the run. A run of a single sample draws nothing.
void write_line_series(SvgText& out, const LineSeries& line, const PlotMapping& map) {
    const std::size_t count = std::min(line.x.size(), line.y.size());
    if (count < 2) return;
    std::size_t at = 0;
    while (at < count) {
        while (at < count && !finite(map.x(line.x[at]), map.y(line.y[at]))) ++at;
        std::size_t end = at;
        while (end < count && finite(map.x(line.x[end]), map.y(line.y[end]))) ++end;
        if (end - at >= 2) {
            out << "    <polyline fill=\"none\" stroke=\"" << line.color << "\" stroke-width=\""
                << Num{line.line_width} << "\" stroke-opacity=\"" << Num{line.color.a}
                << "\" stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"";
            for (std::size_t i = at; i < end; ++i) {
                if (i > at) out << " ";
                out << Num{map.x(line.x[i])} << "," << Num{map.y(line.y[i])};
            }
            out << "\"/>\n";
        }
        at = end;
    }
}

void write_scatter_series(SvgText& out, const ScatterSeries& scatter, const PlotMapping& map) {
    const std::size_t count = std::min(scatter.x.size(), scatter.y.size());
    if (count == 0) return;
    out << "    <g fill=\"" << scatter.color << "\" fill-opacity=\"" << Num{scatter.color.a}
        << "\">\n";
    for (std::size_t i = 0; i < count; ++i) {
        const float cx = map.x(scatter.x[i]);
        const float cy = map.y(scatter.y[i]);
        if (!finite(cx, cy)) continue;
        out << "      <circle cx=\"" << Num{cx} << "\" cy=\"" << Num{cy} << "\" r=\""
            << Num{scatter.point_size} << "\"/>\n";
    }
    out << "    </g>\n";
}

void write_ticks(SvgText& out, const Rect& vp, const PlotMapping& map, const TickResult& x_ticks,
                 const TickResult& y_ticks) {
    out << "    <g class=\"tick-labels\" font-family=\"sans-serif\" font-size=\"" << Num{10}
        << "\" fill=\"#333\">\n";
    const float bottom = vp.y + vp.h;
    for (std::size_t i = 0; i < std::min(x_ticks.positions.size(), x_ticks.labels.size()); ++i) {
        const float x = map.x(x_ticks.positions[i]);
        if (!std::isfinite(x)) continue;
        out << "      <line x1=\"" << Num{x} << "\" y1=\"" << Num{bottom} << "\" x2=\"" << Num{x}
            << "\" y2=\"" << Num{bottom + 5} << "\" stroke=\"#000\" stroke-width=\"1\"/>\n";
        out << "      <text x=\"" << Num{x} << "\" y=\"" << Num{bottom + 14}
            << "\" text-anchor=\"middle\">" << Esc{x_ticks.labels[i]} << "</text>\n";
    }
    for (std::size_t i = 0; i < std::min(y_ticks.positions.size(), y_ticks.labels.size()); ++i) {
        const float y = map.y(y_ticks.positions[i]);
        if (!std::isfinite(y)) continue;
        out << "      <line x1=\"" << Num{vp.x - 5} << "\" y1=\"" << Num{y} << "\" x2=\""
            << Num{vp.x} << "\" y2=\"" << Num{y} << "\" stroke=\"#000\" stroke-width=\"1\"/>\n";
        out << "      <text x=\"" << Num{vp.x - 8} << "\" y=\"" << Num{y + 3.5f}
            << "\" text-anchor=\"end\">" << Esc{y_ticks.labels[i]} << "</text>\n";
    }
    out << "    </g>\n";
}

void write_grid(SvgText& out, const Rect& vp, const PlotMapping& map, const TickResult& x_ticks,
                const TickResult& y_ticks) {
    out << "    <g class=\"grid\" stroke=\"#d9d9d9\" stroke-width=\"1\" "
           "stroke-dasharray=\"4,2\">\n";
    for (const double t : x_ticks.positions) {
        const float x = map.x(t);
        if (!std::isfinite(x)) continue;
        out << "      <line x1=\"" << Num{x} << "\" y1=\"" << Num{vp.y} << "\" x2=\"" << Num{x}
            << "\" y2=\"" << Num{vp.y + vp.h} << "\"/>\n";
    }
    for (const double t : y_ticks.positions) {
        const float y = map.y(t);
        if (!std::isfinite(y)) continue;
        out << "      <line x1=\"" << Num{vp.x} << "\" y1=\"" << Num{y} << "\" x2=\""
            << Num{vp.x + vp.w} << "\" y2=\"" << Num{y} << "\"/>\n";
    }
    out << "    </g>\n";
}

// The page the document draws on, which every legend stays inside.
struct Page {
    float width;
    float height;
};

// The legend's corner of the plot, as the screen places it, kept on the page.
void place_legend(const Rect& vp, LegendPosition position, float width, float height,
                  const Page& page, float& x, float& y) {
    constexpr float inset = 10.0f;
    constexpr float page_edge = 4.0f;
    const bool left = position == LegendPosition::TopLeft || position == LegendPosition::BottomLeft;
    const bool bottom =
        position == LegendPosition::BottomLeft || position == LegendPosition::BottomRight;
    x = left ? vp.x + inset : vp.x + vp.w - width - inset;
    y = bottom ? vp.y + vp.h - height - inset : vp.y + inset;
    x = std::max(std::min(x, page.width - width - page_edge), page_edge);
    y = std::max(std::min(y, page.height - height - page_edge), page_edge);
}

// One entry for each labelled series the plot shows (a hidden one is neither drawn nor
// listed, as on screen): a line swatch for line series, a dot for the rest. The box is as
// wide as its longest label needs, and no wider than the page; a label that the page cannot
// hold is cut to what the box holds and ends in an ellipsis.
void write_legend(SvgText& out, const Rect& vp, const Axes& axes, LegendPosition position,
                  const Page& page) {
    struct Entry {
        std::string_view label;
        Color color;
        bool is_line;
        float text_width;
    };
    constexpr float font_size = 10.0f;
    constexpr float text_offset = 8 + 20 + 6;  // padding, swatch and gap before the label
    constexpr float right_padding = 8.0f;
    constexpr std::string_view ellipsis = "\xE2\x80\xA6";
    const float ellipsis_width = estimated_text_width(ellipsis, font_size);
    std::vector<Entry> entries;
    float longest = 0.0f;
    for (const auto& series : axes.series()) {
        if (series && series->visible && !series->label_text.empty()) {
            const float text_width = estimated_text_width(series->label_text, font_size);
            longest = std::max(longest, text_width);
            entries.push_back({series->label_text, series->color,
                               dynamic_cast<const LineSeries*>(series.get()) != nullptr,
                               text_width});
        }
    }
    if (entries.empty()) return;

    const float widest = std::max(page.width - 8.0f, text_offset + right_padding + 1.0f);
    const float wanted = text_offset + longest + right_padding;
    const float width = std::min(wanted, widest);
    // The room a label has: all that it needs, unless the page cuts the box.
    const float room = wanted > widest ? width - text_offset - right_padding : longest;
    const float height = 18.0f * static_cast<float>(entries.size()) + 16.0f;
    float lx = 0.0f, ly = 0.0f;
    place_legend(vp, position, width, height, page, lx, ly);
    out << "    <rect x=\"" << Num{lx} << "\" y=\"" << Num{ly} << "\" width=\"" << Num{width}
        << "\" height=\"" << Num{height}
        << "\" fill=\"white\" fill-opacity=\"0.9\" stroke=\"#ccc\" stroke-width=\"1\" rx=\"3\"/>\n";
    out << "    <g font-family=\"sans-serif\" font-size=\"" << Num{font_size} << "\" fill=\"#333\">\n";
    for (std::size_t j = 0; j < entries.size(); ++j) {
        const Entry& entry = entries[j];
        const float ry = (ly + 8 + 18.0f * static_cast<float>(j)) + 9;
        if (entry.is_line) {
            out << "      <line x1=\"" << Num{lx + 8} << "\" y1=\"" << Num{ry} << "\" x2=\""
                << Num{lx + 8 + 20} << "\" y2=\"" << Num{ry} << "\" stroke=\"" << entry.color
                << "\" stroke-width=\"2\"/>\n";
        } else {
            out << "      <circle cx=\"" << Num{lx + 8 + 10} << "\" cy=\"" << Num{ry}
                << "\" r=\"4\" fill=\"" << entry.color << "\"/>\n";
        }
        out << "      <text x=\"" << Num{lx + text_offset} << "\" y=\"" << Num{ry + 3.5f} << "\">";
        if (entry.text_width > room) {
            out << Esc{fitting_start(entry.label, font_size, room - ellipsis_width)} << ellipsis;
        } else {
            out << Esc{entry.label};
        }
        out << "</text>\n";
    }
    out << "    </g>\n";
}

// A text of a marker's callout, cut to `room` and ended in an ellipsis when it is wider
// (the screen wraps such a text, which SVG cannot).
void write_fitted(SvgText& out, std::string_view text, float font_size, float room) {
    constexpr std::string_view ellipsis = "\xE2\x80\xA6";
    if (estimated_text_width(text, font_size) <= room) {
        out << Esc{text};
        return;
    }
    const float cut = room - estimated_text_width(ellipsis, font_size);
    out << Esc{fitting_start(text, font_size, cut)} << ellipsis;
}

// The data tips pinned in this plot, over everything else as on screen: a dot on the point
// and a callout with the series name, the coordinates and the slope. The callout sits above
// the point, below it when the plot's top would cut it, and is kept inside the plot sideways.
// A tip whose point lies outside the plot is not drawn.
void write_markers(SvgText& out, const Rect& vp, const PlotMapping& map, const Axes& axes,
                   std::span<const SvgMarker> markers) {
    constexpr float font_size = 12.0f;   // the screen's callout text, 0.78 of its 16 px font
    constexpr float line_gap = 3.0f;
    constexpr float baseline = 0.8f * font_size;  // below the top of its line
    constexpr float most_text = 300.0f;  // the screen wraps texts at this width
    constexpr float point_gap = 17.0f;   // from the point to the callout's near edge
    constexpr float tip_gap = 10.0f;     // from the point to the pointer's tip
    for (const SvgMarker& m : markers) {
        if (m.axes != &axes) continue;
        const float sx = map.x(m.x);
        const float sy = map.y(m.y);
        if (!finite(sx, sy) || sx < vp.x || sx > vp.x + vp.w || sy < vp.y || sy > vp.y + vp.h)
            continue;
        struct Line {
            std::string_view text;
            const char* fill;
        };
        std::vector<Line> lines;
        if (!m.label.empty()) lines.push_back({m.label, "#222"});
        lines.push_back({m.coordinates, "#555"});
        if (!m.slope.empty()) lines.push_back({m.slope, "#555"});
        float widest = 0.0f;
        for (const Line& line : lines)
            widest = std::max(widest, std::min(estimated_text_width(line.text, font_size), most_text));
        const float w = widest + 16.0f;
        const float h = static_cast<float>(lines.size()) * (font_size + line_gap) - line_gap + 10.0f;
        const bool above = sy - point_gap - h >= vp.y;
        const float top = above ? sy - point_gap - h : sy + point_gap;
        float left = sx - w * 0.5f;
        if (left < vp.x + 2.0f) left = vp.x + 2.0f;
        if (left + w > vp.x + vp.w - 2.0f) left = vp.x + vp.w - 2.0f - w;
        const float px = std::clamp(sx, left + 8.0f, std::max(left + 8.0f, left + w - 8.0f));
        const float base = above ? sy - point_gap : sy + point_gap;
        const float tip = above ? sy - tip_gap : sy + tip_gap;

        out << "    <g class=\"data-marker\">\n";
        out << "      <circle cx=\"" << Num{sx} << "\" cy=\"" << Num{sy}
            << "\" r=\"6\" fill=\"white\"/>\n";
        out << "      <circle cx=\"" << Num{sx} << "\" cy=\"" << Num{sy} << "\" r=\"4.5\" fill=\""
            << m.color << "\"/>\n";
        out << "      <circle cx=\"" << Num{sx} << "\" cy=\"" << Num{sy}
            << "\" r=\"6\" fill=\"none\" stroke=\"#000\" stroke-opacity=\"0.4\" stroke-width=\"1\"/>\n";
        out << "      <rect x=\"" << Num{left + 1} << "\" y=\"" << Num{top + 2} << "\" width=\""
            << Num{w} << "\" height=\"" << Num{h} << "\" rx=\"8\" fill=\"#000\" fill-opacity=\"0.12\"/>\n";
        out << "      <rect x=\"" << Num{left} << "\" y=\"" << Num{top} << "\" width=\"" << Num{w}
            << "\" height=\"" << Num{h}
            << "\" rx=\"8\" fill=\"white\" stroke=\"#ccc\" stroke-width=\"1\"/>\n";
        // The pointer joins the box: its base hides the box's edge, its sides are outlined,
        // since the white box on the white page has no background to stand out against.
        const float inside = above ? base - 1.0f : base + 1.0f;
        out << "      <polygon points=\"" << Num{px - 7} << "," << Num{inside} << " " << Num{px + 7}
            << "," << Num{inside} << " " << Num{px} << "," << Num{tip} << "\" fill=\"white\"/>\n";
        out << "      <polyline points=\"" << Num{px - 7} << "," << Num{base} << " " << Num{px} << ","
            << Num{tip} << " " << Num{px + 7} << "," << Num{base}
            << "\" fill=\"none\" stroke=\"#ccc\" stroke-width=\"1\"/>\n";
        out << "      <rect x=\"" << Num{left} << "\" y=\"" << Num{top + 8} << "\" width=\"2.5\" height=\""
            << Num{std::max(h - 16.0f, 0.0f)} << "\" fill=\"" << m.color
            << "\" fill-opacity=\"0.85\"/>\n";
        // The blanks between the coordinates are kept, as the screen shows them.
        out << "      <g font-family=\"sans-serif\" font-size=\"" << Num{font_size}
            << "\" xml:space=\"preserve\">\n";
        float line_top = top + 5.0f;
        for (const Line& line : lines) {
            out << "        <text x=\"" << Num{left + 8} << "\" y=\"" << Num{line_top + baseline}
                << "\" fill=\"" << line.fill << "\">";
            write_fitted(out, line.text, font_size, most_text);
            out << "</text>\n";
            line_top += font_size + line_gap;
        }
        out << "      </g>\n"
            << "    </g>\n";
    }
}

// `legend` is where the figure's legends go, none when the screen hides them.
void write_axes(SvgText& out, const Axes& axes, std::optional<LegendPosition> legend,
                const Page& page, std::span<const SvgMarker> markers) {
    const Rect vp = axes.viewport;
    // Each limits query may scan the data: once each, and the ticks from the same limits.
    const AxisLimits xl = axes.x_limits();
    const AxisLimits yl = axes.y_limits();
    const PlotMapping map(vp, xl, yl);
    const TickResult x_ticks = compute_ticks(xl.min, xl.max);
    const TickResult y_ticks = compute_ticks(yl.min, yl.max);

    out << "  <g class=\"axes\">\n"
        << "    <defs>\n";
    out << "      <clipPath id=\"clip-" << Num{vp.x} << "-" << Num{vp.y} << "\">\n";
    out << "        <rect x=\"" << Num{vp.x} << "\" y=\"" << Num{vp.y} << "\" width=\"" << Num{vp.w}
        << "\" height=\"" << Num{vp.h} << "\"/>\n";
    out << "      </clipPath>\n"
        << "    </defs>\n";

    if (axes.grid_visible) write_grid(out, vp, map, x_ticks, y_ticks);

    out << "    <rect x=\"" << Num{vp.x} << "\" y=\"" << Num{vp.y} << "\" width=\"" << Num{vp.w}
        << "\" height=\"" << Num{vp.h} << "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/>\n";

    out << "    <g clip-path=\"url(#clip-" << Num{vp.x} << "-" << Num{vp.y} << ")\">\n";
    for (const auto& series : axes.series()) {
        if (!series || !series->visible) continue;  // hidden on screen, hidden here
        if (const auto* line = dynamic_cast<const LineSeries*>(series.get())) {
            write_line_series(out, *line, map);
        } else if (const auto* scatter = dynamic_cast<const ScatterSeries*>(series.get())) {
            write_scatter_series(out, *scatter, map);
        }
    }
    out << "    </g>\n";

    write_ticks(out, vp, map, x_ticks, y_ticks);

    if (!axes.title().empty()) {
        out << "    <text x=\"" << Num{vp.x + vp.w * 0.5f} << "\" y=\"" << Num{vp.y - 10}
            << "\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"" << Num{14}
            << "\" font-weight=\"bold\" fill=\"#000\">" << Esc{axes.title()} << "</text>\n";
    }
    if (!axes.xlabel().empty()) {
        out << "    <text x=\"" << Num{vp.x + vp.w * 0.5f} << "\" y=\"" << Num{vp.y + vp.h + 35}
            << "\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"" << Num{12}
            << "\" fill=\"#333\">" << Esc{axes.xlabel()} << "</text>\n";
    }
    if (!axes.ylabel().empty()) {
        // Left of the longest y tick label, taken at 0.65 em a character (wider than the
        // digits of common sans-serif faces: the viewer's font is not known here). The turned
        // label's descenders reach about 4 px right of its baseline at `px`.
        std::size_t longest = 0;
        for (const std::string& label : y_ticks.labels) longest = std::max(longest, label.size());
        const float tick_labels = 8 + 0.65f * 10 * static_cast<float>(longest);
        const float px = vp.x - std::max(45.0f, tick_labels + 4 + 4);
        const float py = vp.y + vp.h * 0.5f;
        out << "    <text x=\"" << Num{px} << "\" y=\"" << Num{py}
            << "\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"" << Num{12}
            << "\" fill=\"#333\" transform=\"rotate(-90," << Num{px} << "," << Num{py} << ")\">"
            << Esc{axes.ylabel()} << "</text>\n";
    }

    if (legend) write_legend(out, vp, axes, *legend, page);
    write_markers(out, vp, map, axes, markers);
    out << "  </g>\n";
}

}  // namespace

std::string SvgExporter::to_string(const Figure& figure) {
    return to_string(figure, figure.height);
}

std::string SvgExporter::to_string(const Figure& figure, std::uint32_t page_height) {
    return to_string(figure, page_height, {});
}

std::string SvgExporter::to_string(const Figure& figure, std::uint32_t page_height,
                                   std::span<const SvgMarker> markers) {
    SvgText out;
    const std::string width = std::to_string(figure.width);
    const std::string height = std::to_string(std::max(figure.height, page_height));
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\">\n";
    out << "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    // The legend the screen hides (L, the inspector, a hidden position) stays out here too.
    std::optional<LegendPosition> legend;
    if (figure.legend_visible && figure.legend_position != LegendPosition::Hidden)
        legend = figure.legend_position;
    const Page page{static_cast<float>(figure.width),
                    static_cast<float>(std::max(figure.height, page_height))};
    for (const auto& axes : figure.axes) {
        if (axes) write_axes(out, *axes, legend, page, markers);
    }
    out << "</svg>\n";
    return out.take();
}

bool SvgExporter::write_svg(const std::string& path, const Figure& figure, std::string* error) {
    return write_svg(path, figure, figure.height, error);
}

bool SvgExporter::write_svg(const std::string& path, const Figure& figure,
                            std::uint32_t page_height, std::string* error) {
    return write_svg(path, figure, page_height, {}, error);
}

bool SvgExporter::write_svg(const std::string& path, const Figure& figure,
                            std::uint32_t page_height, std::span<const SvgMarker> markers,
                            std::string* error) {
    std::string why;
    if (write_file_atomically(path, to_string(figure, page_height, markers), &why)) return true;
    if (error != nullptr) {
        *error = std::move(why);
    } else {
        QUORVEL_LOG_WARN("export", "cannot write {}: {}", path, why);
    }
    return false;
}

}  // namespace quorvel
