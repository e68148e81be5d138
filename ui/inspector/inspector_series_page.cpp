// The inspector's series page: appearance, preview curve and statistics of one series.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/line_series.hpp"
#include "core/series.hpp"
#include "data/number_text.hpp"
#include "ui/inspector/inspector.hpp"
#include "ui/inspector/inspector_internal.hpp"
#include "ui/inspector/sample_statistics.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui {

using namespace inspector_detail;

namespace {

// Picks the heading word from the series' dynamic type, trying the line type before the scatter
// type; any other type falls back to the plain "Series".
const char* kind_name(const Series& series) {
    if (dynamic_cast<const LineSeries*>(&series) != nullptr) return "Line Series";
    if (dynamic_cast<const ScatterSeries*>(&series) != nullptr) return "Scatter Series";
    return "Series";
}

// The last decimal place a sample's shortest text uses: 1e-7 for 47.3977423, 1 for a whole
// number. Values computed from samples are shown down to a tenth of it.
double decimal_step(double sample) {
    // Counts the digits after the point in the mantissa and subtracts that count from the
    // exponent. For "1.5e-05" that is 1 place and exponent -5, so the step is 1e-6; for "3e+20" it
    // is 0 places, so the step is 1e20.
    const std::string text = format_shortest(sample);
    const std::size_t e = text.find('e');
    const std::size_t point = text.find('.');
    const std::size_t digits_end = e == std::string::npos ? text.size() : e;
    // A point that is missing, or that lies after the 'e', counts as no decimal places.
    const int places = point == std::string::npos || point > digits_end
                           ? 0
                           : static_cast<int>(digits_end - point - 1);
    const int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    return std::pow(10.0, exponent - places);
}

// Min and max are samples and read as held; the rest are computed, shown to the places the
// samples have (and a digit more), so a drift of nanodegrees shows without rounding noise.
void sample_row(const char* label, double value) {
    widgets::stat_row(label, format_shortest(value).c_str());
}

void computed_row(const char* label, double value, double step) {
    widgets::stat_row(label, format_readout(value, step).c_str());
}

// The step the computed rows of these samples are shown to: a place beyond the samples'.
double computed_step(const SampleStatistics& s) {
    // Takes the finer of the two extremes' steps, then one more place. With min 47.3977423 (step
    // 1e-7) and max 48 (step 1), the computed rows show down to 1e-8. Callers only reach this with
    // at least one finite sample, so min and max are finite here.
    return std::min(decimal_step(s.min), decimal_step(s.max)) / 10.0;
}

void extent_rows(const SampleStatistics& s) {
    const double step = computed_step(s);
    sample_row("Min", s.min);
    sample_row("Max", s.max);
    computed_row("Range", s.max - s.min, step);
    computed_row("Mean", s.mean, step);
}

// The combo index is cast straight to the enum, so the order of these names must follow the enum
// values.
constexpr const char* line_styles[] = {"None", "Solid", "Dashed", "Dotted", "Dash-Dot",
                                       "Dash-Dot-Dot"};
constexpr const char* markers[] = {
    "None",         "Point",          "Circle",         "Plus",          "Cross",
    "Star",         "Square",         "Diamond",        "Triangle Up",   "Triangle Down",
    "Triangle Left", "Triangle Right", "Pentagon",      "Hexagon",       "Filled Circle",
    "Filled Square", "Filled Diamond", "Filled Triangle Up"};
// Catches a marker added to the enum without a name here.
static_assert(std::size(markers) == kMarkerStyleCount);

}  // namespace

void Inspector::draw_series_properties(Series& series) {
    const char* kind = kind_name(series);
    char title[128];
    // snprintf cuts the title at 127 characters, so a long label is truncated rather than
    // overflowing the buffer.
    std::snprintf(title, sizeof title, "%s: %s", kind,
                  series.label_text.empty() ? "Unnamed" : series.label_text.c_str());
    page_title(title, font_title_);
    widgets::small_spacing();
    widgets::color_swatch(series.color, 16.0f);
    ImGui::SameLine(0.0f, 8.0f);
    ImGui::TextColored(to_vec4(theme().text_secondary), "%s", kind);
    page_rule();

    if (begin_section("APPEARANCE", kBackground, "appearance")) {
        quorvel::Color color = series.color;
        if (widgets::color_field("Color", color)) {
            series.color = color;
            series.dirty = true;
        }
        // Visibility needs no upload: the renderer skips hidden series.
        widgets::toggle_field("Visible", series.visible);

        int line_style = static_cast<int>(series.style.line_style);
        // The count 6 is the length of line_styles.
        if (widgets::combo_field("Line Style", line_style, line_styles, 6)) {
            series.style.line_style = static_cast<LineStyle>(line_style);
            series.dirty = true;
        }
        int marker = static_cast<int>(series.style.marker_style);
        if (widgets::combo_field("Marker", marker, markers, kMarkerStyleCount)) {
            series.style.marker_style = static_cast<MarkerStyle>(marker);
            series.dirty = true;
        }
        // The size slider only appears while a marker is drawn.
        if (series.style.marker_style != MarkerStyle::None) {
            float size = series.style.marker_size;
            if (widgets::slider_field("Marker Size", size, 1.0f, 30.0f, "%.1f px")) {
                series.style.marker_size = size;
                series.dirty = true;
            }
        }
        float opacity = series.style.opacity;
        if (widgets::slider_field("Opacity", opacity, 0.0f, 1.0f, "%.2f")) {
            series.style.opacity = opacity;
            series.dirty = true;
        }
        // Only line and scatter series get a type-specific size control; other types show none.
        if (auto* line = dynamic_cast<LineSeries*>(&series)) {
            float width = line->line_width;
            if (widgets::slider_field("Line Width", width, 0.5f, 12.0f, "%.1f px")) {
                line->line_width = width;
                series.dirty = true;
            }
        } else if (auto* scatter = dynamic_cast<ScatterSeries*>(&series)) {
            float size = scatter->point_size;
            if (widgets::slider_field("Point Size", size, 0.5f, 30.0f, "%.1f px")) {
                scatter->point_size = size;
                series.dirty = true;
            }
        }
        std::string label = series.label_text;
        if (widgets::text_field("Label", label)) series.label_text = label;
        end_section();
    }

    if (begin_section("PREVIEW", kPreview, "preview")) {
        draw_series_sparkline(series);
        end_section();
    }

    if (begin_section("DATA", kData, "data")) {
        draw_series_statistics(series);
        end_section();
    }

    widgets::section_spacing();
    // The figure pointer is read before clear() and written back afterwards, so the selection
    // returns to that figure's page. If there is no figure, the selection is simply left cleared.
    if (widgets::button_field("Back to Series List")) {
        Figure* figure = context_.figure;
        context_.clear();
        if (figure != nullptr) {
            context_.kind = SelectionKind::Figure;
            context_.figure = figure;
        }
    }
}

void Inspector::draw_series_sparkline(const Series& series) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    // A series without point arrays, or with an empty y array, shows a "No data" row in place of
    // the curve.
    if (!point_arrays(&series, x, y) || y->empty()) {
        widgets::info_row("Preview", "No data");
        return;
    }
    const std::vector<float> shown = preview_samples(*y);
    widgets::sparkline("##series_spark", shown, -1.0f, 40.0f, series.color);
}

void Inspector::draw_series_statistics(const Series& series) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    // The return value is not checked. The null tests below stand in for it, so a series without
    // arrays shows "Points 0" and nothing more.
    point_arrays(&series, x, y);
    const std::size_t nx = x != nullptr ? x->size() : 0;
    const std::size_t ny = y != nullptr ? y->size() : 0;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%zu", nx);
    widgets::stat_row("Points", buffer);
    if (nx == 0) return;

    const std::uint64_t fingerprint = points_fingerprint(*x, *y);
    // This is a one-entry cache keyed by series address and content hash. Each frame hashes the
    // arrays, but the sort and percentiles are redone only when another series is shown or its
    // values change.
    if (summary_cache_.series != &series || summary_cache_.fingerprint != fingerprint) {
        summary_cache_.series = &series;
        summary_cache_.fingerprint = fingerprint;
        summary_cache_.summary = summarize_points(*x, *y);
    }
    const PointSummary& s = summary_cache_.summary;

    widgets::small_spacing();
    widgets::separator_label("X Axis", font_heading_);
    widgets::small_spacing();
    // X rows are left out when every x sample is NaN or infinite.
    if (s.x.finite > 0) extent_rows(s.x);

    widgets::small_spacing();
    widgets::separator_label("Y Axis", font_heading_);
    widgets::small_spacing();
    // The Y section stays empty when there is no y array or no finite y value.
    if (ny == 0 || s.y.finite == 0) return;
    extent_rows(s.y);
    const double step = computed_step(s.y);
    computed_row("Median", s.median, step);
    computed_row("Std Dev", s.y.std_dev, step);

    // Percentiles are listed only for more than three finite y samples.
    if (s.y.finite > 3) {
        widgets::small_spacing();
        widgets::separator_label("Percentiles", font_heading_);
        widgets::small_spacing();
        computed_row("P5", s.percentiles[0], step);
        computed_row("P25 (Q1)", s.percentiles[1], step);
        // The median is percentiles[2], because summarize_points copies it there.
        computed_row("P50 (Med)", s.median, step);
        computed_row("P75 (Q3)", s.percentiles[3], step);
        computed_row("P95", s.percentiles[4], step);
        computed_row("IQR", s.percentiles[3] - s.percentiles[1], step);
    }
}

}  // namespace quorvel::ui
