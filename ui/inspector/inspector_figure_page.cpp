// The inspector's figure page: page background, margins and gaps, legend, reset.
#include <cstdio>

#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "ui/inspector/inspector.hpp"
#include "ui/inspector/inspector_internal.hpp"
#include "ui/widgets/widgets.hpp"

namespace quorvel::ui {

using namespace inspector_detail;

// The axes count includes empty grid slots, but series are summed only over filled ones. A 2×2
// grid with three filled slots holding five series reads "4 axes, 5 series". Axes held only in
// all_axes are not counted.
void Inspector::draw_figure_properties(Figure& figure) {
    page_title("Figure", font_title_);
    widgets::small_spacing();
    int series_count = 0;
    for (const auto& axes : figure.axes)
        if (axes) series_count += static_cast<int>(axes->series().size());
    char summary[64];
    std::snprintf(summary, sizeof summary, "%d axes, %d series", static_cast<int>(figure.axes.size()),
                  series_count);
    ImGui::TextColored(to_vec4(theme().text_secondary), "%s", summary);
    page_rule();

    // Each section body runs only when begin_section returns true, and end_section is paired with
    // it inside.
    if (begin_section("BACKGROUND", kBackground, "bg")) {
        widgets::color_field("Background Color", figure.background);
        end_section();
    }

    if (begin_section("MARGINS", kMargins, "margins")) {
        // Each margin and gap drags in 0.5-px steps within 0–200 px.
        widgets::drag_field("Top", figure.margin_top, 0.5f, 0.0f, 200.0f, "%.0f px");
        widgets::drag_field("Bottom", figure.margin_bottom, 0.5f, 0.0f, 200.0f, "%.0f px");
        widgets::drag_field("Left", figure.margin_left, 0.5f, 0.0f, 200.0f, "%.0f px");
        widgets::drag_field("Right", figure.margin_right, 0.5f, 0.0f, 200.0f, "%.0f px");
        widgets::section_spacing();
        widgets::drag_field("H Gap", figure.h_gap, 0.5f, 0.0f, 200.0f, "%.0f px");
        widgets::drag_field("V Gap", figure.v_gap, 0.5f, 0.0f, 200.0f, "%.0f px");
        // Min row height drags in whole pixels up to 1000.
        widgets::drag_field("Min Row H", figure.min_row_height, 1.0f, 0.0f, 1000.0f, "%.0f px");
        end_section();
    }

    if (begin_section("LEGEND", kLegend, "legend")) {
        widgets::checkbox_field("Show Legend", figure.legend_visible);
        static constexpr const char* positions[] = {"Top Right", "Top Left", "Bottom Right",
                                                    "Bottom Left", "Hidden"};
        // The order of these names must follow LegendPosition's integer values, because the
        // position is cast to int and back. The count 5 passed below must equal the array length.
        int position = static_cast<int>(figure.legend_position);
        if (widgets::combo_field("Position", position, positions, 5))
            figure.legend_position = static_cast<LegendPosition>(position);
        // The drag keeps the legend font size within 6–32 px.
        widgets::drag_field("Font Size", figure.legend_font_size, 0.5f, 6.0f, 32.0f, "%.0f px");
        widgets::drag_field("Padding", figure.legend_padding, 0.5f, 0.0f, 40.0f, "%.0f px");
        widgets::color_field("Background", figure.legend_background);
        widgets::color_field("Border", figure.legend_border);
        end_section();
    }

    if (begin_section("QUICK ACTIONS", kQuickActions, "quick")) {
        // Only page-level figure fields are reset here. Axes and series keep their settings.
        if (widgets::button_field("Reset to Defaults")) {
            // The page values of a new figure.
            figure.background = quorvel::Color{1.0f, 1.0f, 1.0f, 1.0f};
            figure.margin_top = 40.0f;
            figure.margin_bottom = 60.0f;
            figure.margin_left = 70.0f;
            figure.margin_right = 20.0f;
            figure.h_gap = 40.0f;
            figure.v_gap = 50.0f;
            figure.min_row_height = 150.0f;
            figure.legend_position = LegendPosition::TopRight;
            figure.legend_visible = true;
            figure.legend_font_size = 0.0f;
            figure.legend_background = quorvel::Color{0.0f, 0.0f, 0.0f, 1.0f};
            figure.legend_border = quorvel::Color{0.0f, 0.0f, 0.0f, 1.0f};
            figure.legend_padding = 8.0f;
        }
        end_section(false);
    }
}

}  // namespace quorvel::ui
