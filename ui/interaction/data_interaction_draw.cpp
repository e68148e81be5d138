/*
 * Draws a figure's interaction overlays for one frame: its legends and markers cut to its pane,
 * the region selection in its own pane, then the crosshair and tooltip. Every draw_overlays form
 * ends in the four-argument one, which pushes and pops each clip rectangle in pairs.
 */
#include <imgui.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "ui/interaction/data_interaction.hpp"

namespace quorvel {
namespace {

// Shown only while the figure's flag is on and its position is not Hidden.
bool legend_shown(const Figure& f) {
    return f.legend_visible && f.legend_position != LegendPosition::Hidden;
}

}  // namespace

void DataInteraction::draw_legend_for_figure(Figure& fig, const Rect& pane) {
    if (!legend_shown(fig)) return;
    const LegendConfig config = LegendConfig::of(fig);
    // The figure's address is what is passed as the legend's key.
    const auto key = reinterpret_cast<std::size_t>(&fig);
    for (std::size_t i = 0; i < fig.axes.size(); ++i)
        if (fig.axes[i]) legend.draw(*fig.axes[i], fig.axes[i]->viewport, i, config, key, pane);
}

void DataInteraction::draw_markers_for_figure(ImDrawList* list, Figure& fig, const Rect& pane) {
    // An empty pane draws nothing and pushes no clip.
    if (pane.w <= 0.0f || pane.h <= 0.0f) return;
    list->PushClipRect(ImVec2(pane.x, pane.y), ImVec2(pane.x + pane.w, pane.y + pane.h), true);
    for (const auto& axes : fig.axes) {
        if (!axes) continue;
        const AxisLimits xl = axes->x_limits();
        const AxisLimits yl = axes->y_limits();
        markers.draw(list, axes->viewport, xl.min, xl.max, yl.min, yl.max, 1.0f, axes.get());
    }
    list->PopClipRect();
}

void DataInteraction::draw_overlays(ImDrawList* list, float display_width, float display_height,
                                    Figure* fig) {
    draw_overlays(list, fig, Rect{0.0f, 0.0f, display_width, display_height});
}

void DataInteraction::draw_overlays(ImDrawList* list, Figure* fig, const Rect& pane) {
    draw_overlays(list, fig, pane, pane);
}

void DataInteraction::draw_overlays(ImDrawList* list, Figure* fig, const Rect& pane,
                                    const Rect& region_pane) {
    // A null figure keeps the one from an earlier call.
    if (fig != nullptr) figure = fig;
    // Nothing of a figure no pane shows is drawn, and all of one shown stays in its pane.
    const bool shown = pane.w > 0.0f && pane.h > 0.0f;
    const auto clip_to = [list](const Rect& r) {
        list->PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), true);
    };
    if (shown && figure != nullptr) {
        draw_legend_for_figure(*figure, pane);
        draw_markers_for_figure(list, *figure, pane);
    }
    // The region draws while it is dragged or holds a selection, even when the figure's own pane
    // is empty.
    if (Axes* axes = region_plot(); axes != nullptr && (region.dragging || region.has_selection) &&
                                    region_pane.w > 0.0f && region_pane.h > 0.0f) {
        clip_to(region_pane);
        const AxisLimits xl = axes->x_limits();
        const AxisLimits yl = axes->y_limits();
        region.draw(list, axes->viewport, xl.min, xl.max, yl.min, yl.max, region_pane);
        list->PopClipRect();
    }
    if (!shown) return;
    clip_to(pane);
    // With two or more axes, the crosshair spans all of them through the axis link manager;
    // otherwise it is drawn in the hovered axes only.
    if (figure != nullptr && figure->axes.size() >= 2)
        crosshair.draw_all_axes(list, cursor, *figure, axis_link_manager);
    else if (hovered_axes != nullptr)
        crosshair.draw(list, cursor, hovered_viewport, hovered_xmin, hovered_xmax, hovered_ymin,
                       hovered_ymax);
    // Draws from nearest as the last point_at or select_point left it.
    tooltip.draw(list, nearest, pane);
    list->PopClipRect();
}

}  // namespace quorvel
