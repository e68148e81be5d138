// The inspector's axes page: ranges and labels, grid and border, autoscale, statistics.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/line_series.hpp"
#include "ui/inspector/inspector.hpp"
#include "ui/inspector/inspector_internal.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui {

using namespace inspector_detail;

// The zero-based index is shown one-based, so 0 prints "Axes 1". Each section body runs only when
// begin_section returns true, and end_section is called only in that case.
void Inspector::draw_axes_properties(Axes& axes, int index) {
    char title[32];
    std::snprintf(title, sizeof title, "Axes %d", index + 1);
    page_title(title, font_title_);
    widgets::small_spacing();
    char count[32];
    std::snprintf(count, sizeof count, "%zu series", axes.series().size());
    ImGui::TextColored(to_vec4(theme().text_secondary), "%s", count);
    page_rule();

    // Limits are edited as doubles: flight-log times in seconds since boot would jump by
    // whole milliseconds if they went through a float.
    if (begin_section("X AXIS", kXAxis, "xaxis")) {
        // The limits are copied out and written back through xlim only when the drag reports a
        // change. Frames without an edit leave the limits untouched.
        const AxisLimits x = axes.x_limits();
        double lo = x.min;
        double hi = x.max;
        if (widgets::drag_field2("Range", lo, hi, 0.01f, "%.3f")) axes.xlim(lo, hi);
        // The label is edited in a copy and stored only when the text field reports a change.
        std::string label = axes.xlabel();
        if (widgets::text_field("Label", label)) axes.xlabel(label);
        end_section();
    }

    if (begin_section("Y AXIS", kYAxis, "yaxis")) {
        const AxisLimits y = axes.y_limits();
        double lo = y.min;
        double hi = y.max;
        if (widgets::drag_field2("Range", lo, hi, 0.01f, "%.3f")) axes.ylim(lo, hi);
        std::string label = axes.ylabel();
        if (widgets::text_field("Label", label)) axes.ylabel(label);
        end_section();
    }

    if (begin_section("GRID & BORDER", kGridBorder, "grid")) {
        // These fields edit the axes' members in place through references.
        widgets::checkbox_field("Show Grid", axes.grid_visible);
        widgets::checkbox_field("Show Border", axes.border_visible);
        widgets::color_field("Grid Color", axes.grid_color);
        // The drag keeps grid width within 0.5–5 px and tick length within 0–20 px.
        widgets::drag_field("Grid Width", axes.grid_width, 0.1f, 0.5f, 5.0f, "%.1f px");
        widgets::drag_field("Tick Length", axes.tick_length, 0.5f, 0.0f, 20.0f, "%.0f px");
        end_section();
    }

    if (begin_section("AUTOSCALE", kAutoscale, "autoscale")) {
        // The order of these names must follow AutoscaleMode's integer values, since the mode is
        // cast to int and back. The count 4 passed below must equal the array length.
        static constexpr const char* modes[] = {"Fit", "Tight", "Padded", "Manual"};
        int mode = static_cast<int>(axes.autoscale_mode());
        if (widgets::combo_field("Mode", mode, modes, 4))
            axes.autoscale_mode(static_cast<AutoscaleMode>(mode));
        if (widgets::button_field("Auto-fit Now")) axes.auto_fit();
        // This section ends without trailing spacing.
        end_section(false);
    }

    if (begin_section("STATISTICS", kStatistics, "axes_stats")) {
        draw_axes_statistics(axes);
        end_section();
    }
}

namespace {

// NaN and infinite samples leave an extent alone, as they leave the axis limits alone.
struct Extent {
    // The bounds start at +inf and −inf so that the first finite sample sets both. If every sample
    // is NaN or infinite, seen stays false and no extent row is shown.
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool seen = false;

    void add(const std::vector<double>& values) {
        for (const double v : values) {
            if (!std::isfinite(v)) continue;
            min = std::min(min, v);
            max = std::max(max, v);
            seen = true;
        }
    }
};

}  // namespace

// Only LineSeries and ScatterSeries add points and extents. Other kinds count toward Visible and
// the series total only. Null entries are skipped but still counted in the denominator, so three
// entries with two visible give "2 / 3".
void Inspector::draw_axes_statistics(const Axes& axes) {
    std::size_t visible = 0;
    std::size_t total = 0;
    Extent x;
    Extent y;
    for (const auto& s : axes.series()) {
        if (!s) continue;
        if (s->visible) ++visible;
        if (const auto* line = dynamic_cast<const LineSeries*>(s.get())) {
            // Total counts every x sample, including non-finite ones, so a positive total can
            // still come with no extent rows.
            total += line->x.size();
            x.add(line->x);
            y.add(line->y);
        } else if (const auto* scatter = dynamic_cast<const ScatterSeries*>(s.get())) {
            total += scatter->x.size();
            x.add(scatter->x);
            y.add(scatter->y);
        }
    }
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%zu / %zu", visible, axes.series().size());
    widgets::stat_row("Visible", buffer);
    std::snprintf(buffer, sizeof buffer, "%zu", total);
    widgets::stat_row("Total Points", buffer);
    // With no points, the extent rows and their spacing are skipped.
    if (total == 0) return;
    widgets::small_spacing();
    if (x.seen) {
        // %.4g keeps the range short; for example, 1234567 prints as 1.235e+06.
        std::snprintf(buffer, sizeof buffer, "[%.4g, %.4g]", static_cast<double>(x.min),
                      static_cast<double>(x.max));
        widgets::stat_row("X Extent", buffer);
    }
    if (y.seen) {
        std::snprintf(buffer, sizeof buffer, "[%.4g, %.4g]", static_cast<double>(y.min),
                      static_cast<double>(y.max));
        widgets::stat_row("Y Extent", buffer);
    }
}

}  // namespace quorvel::ui
