/*
 * Turns short format texts into line, marker and colour choices, applies styles to a series while
 * setting its dirty flag, hands a destroyed series' history to the place a view keeps for it, and
 * stamps each upload from one process-wide counter.
 */
#include "core/series.hpp"

#include <atomic>
#include <cstddef>
#include <utility>

namespace quorvel {
namespace {

// Single letters to opaque RGBA colours; any other character gives no colour.
std::optional<Color> color_of_letter(char c) {
    switch (c) {
        case 'b': return Color{0, 0, 1, 1};
        case 'c': return Color{0, 1, 1, 1};
        case 'g': return Color{0, 1, 0, 1};
        case 'k': return Color{0, 0, 0, 1};
        case 'm': return Color{1, 0, 1, 1};
        case 'r': return Color{1, 0, 0, 1};
        case 'w': return Color{1, 1, 1, 1};
        case 'y': return Color{1, 1, 0, 1};
        default: return std::nullopt;
    }
}

// Uppercase letters give the filled markers; any other character gives no marker.
std::optional<MarkerStyle> marker_of_char(char c) {
    switch (c) {
        case '.': return MarkerStyle::Point;
        case 'o': return MarkerStyle::Circle;
        case '+': return MarkerStyle::Plus;
        case 'x': return MarkerStyle::Cross;
        case '*': return MarkerStyle::Star;
        case 's': return MarkerStyle::Square;
        case 'd': return MarkerStyle::Diamond;
        case '^': return MarkerStyle::TriangleUp;
        case 'v': return MarkerStyle::TriangleDown;
        case '<': return MarkerStyle::TriangleLeft;
        case '>': return MarkerStyle::TriangleRight;
        case 'p': return MarkerStyle::Pentagon;
        case 'h': return MarkerStyle::Hexagon;
        case 'O': return MarkerStyle::FilledCircle;
        case 'S': return MarkerStyle::FilledSquare;
        case 'D': return MarkerStyle::FilledDiamond;
        case 'A': return MarkerStyle::FilledTriangleUp;
        default: return std::nullopt;
    }
}

// Reads colour letters, line tokens and marker characters; later tokens of a kind win and
// unknown characters are skipped. A text naming neither line nor marker draws a solid line.
PlotStyle parse_format_string(std::string_view text) {
    // Line and marker start as None so that a text naming only a marker draws markers alone.
    PlotStyle result;
    result.line_style = LineStyle::None;
    result.marker_style = MarkerStyle::None;
    bool line_given = false;
    bool marker_given = false;

    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Lookahead past the end reads '\0', so a trailing '-' is a solid line.
        const auto at = [&](std::size_t k) { return i + k < text.size() ? text[i + k] : '\0'; };
        if (c == '-') {
            // "-" is read before markers, so a "." right after it belongs to the line.
            if (at(1) == '-') {
                result.line_style = LineStyle::Dashed;
                i += 2;
            } else if (at(1) == '.' && at(2) == '.') {
                result.line_style = LineStyle::DashDotDot;
                i += 3;
            } else if (at(1) == '.') {
                result.line_style = LineStyle::DashDot;
                i += 2;
            } else {
                result.line_style = LineStyle::Solid;
                i += 1;
            }
            line_given = true;
        } else if (c == ':') {
            result.line_style = LineStyle::Dotted;
            line_given = true;
            i += 1;
        } else if (const auto col = color_of_letter(c)) {
            result.color = col;
            i += 1;
        } else if (const auto marker = marker_of_char(c)) {
            result.marker_style = *marker;
            marker_given = true;
            i += 1;
        } else {
            i += 1;
        }
    }
    // "r" alone therefore draws a solid red line, while "o" alone draws circles with no line.
    if (!line_given && !marker_given) {
        result.line_style = LineStyle::Solid;
    }
    return result;
}

}  // namespace

Series::~Series() {
    // Only while the keeper still holds the place; otherwise the history is destroyed with the
    // series. Members are moved out since the series is going.
    if (const std::shared_ptr<KeptHistory> place = history_handoff.place())
        *place = SeriesHistory{std::move(point_edits), std::move(source), std::move(formula_readings)};
}

Series& Series::plot_style(const PlotStyle& new_style) {
    style = new_style;
    if (new_style.color) {
        // A style without a colour leaves the series colour as it was.
        color = *new_style.color;
    }
    dirty = true;
    return *this;
}

Series& Series::apply_format_string(std::string_view format) {
    const PlotStyle parsed = parse_format_string(format);
    // Only line and marker are copied; the parsed colour goes to the series colour, not into
    // style.
    style.line_style = parsed.line_style;
    style.marker_style = parsed.marker_style;
    if (parsed.color) {
        color = *parsed.color;
    }
    dirty = true;
    return *this;
}

Series& Series::label(const std::string& text) {
    label_text = text;
    return *this;
}

void Series::mark_uploaded() {
    // Starts at 1 so a stamp is never 0, the value meaning never uploaded; relaxed order is enough
    // since only distinct values matter.
    static std::atomic<std::uint64_t> next_stamp{1};
    dirty = false;
    upload_stamp_ = next_stamp.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace quorvel
