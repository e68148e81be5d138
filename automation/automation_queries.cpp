// Automation methods that read state: get_state, list_commands, get_figure_info.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "app/app.hpp"
#include "automation/automation_methods.hpp"
#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/bar_series.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "theme/theme_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::automation {
namespace {

// Only the figure's axes list is walked, not all_axes, and empty slots add nothing.
std::size_t total_series(const Figure& figure) {
    std::size_t n = 0;
    for (const auto& axes : figure.axes)
        if (axes) n += axes->series().size();
    return n;
}

// A series' kind and how many points it holds.
OrderedJson series_info(const Series& series) {
    // The casts are tried in order; a series of any other type reports "unknown" with 0 points.
    // Points come from x for line and scatter, positions for bar and values for histogram.
    const char* kind = "unknown";
    std::size_t points = 0;
    if (const auto* line = dynamic_cast<const LineSeries*>(&series)) {
        kind = "line";
        points = line->x.size();
    } else if (const auto* scatter = dynamic_cast<const ScatterSeries*>(&series)) {
        kind = "scatter";
        points = scatter->x.size();
    } else if (const auto* bar = dynamic_cast<const BarSeries*>(&series)) {
        kind = "bar";
        points = bar->positions.size();
    } else if (const auto* histogram = dynamic_cast<const HistogramSeries*>(&series)) {
        kind = "histogram";
        points = histogram->values.size();
    }
    OrderedJson info;
    info["label"] = series.label_text;
    info["type"] = kind;
    info["visible"] = series.visible;
    info["point_count"] = points;
    return info;
}

// An axis limit as the axes hold it (the reply writes the shortest text that reads back to
// the same double); NaN and infinities become null, which JSON can carry.
OrderedJson limit(double value) {
    if (!std::isfinite(value)) return nullptr;
    return value;
}

}  // namespace

// Figure data comes from the registry and needs no UI; the active id falls back to
// INVALID_FIGURE_ID when there is no UI or figure manager.
Outcome get_state(const Call& call) {
    const FigureRegistry& registry = call.app.registry();
    const std::vector<FigureId> ids = registry.all_ids();
    OrderedJson state;
    state["figure_count"] = ids.size();
    state["active_figure_id"] = call.ui != nullptr && call.ui->fig_manager != nullptr
                                    ? call.ui->fig_manager->active_id
                                    : INVALID_FIGURE_ID;
    OrderedJson figures = OrderedJson::array();
    for (const FigureId id : ids) {
        OrderedJson entry;
        entry["id"] = id;
        // An id that the registry lists but cannot return still gets an entry, holding only its
        // id.
        if (const Figure* figure = registry.get(id)) {
            entry["width"] = figure->width;
            entry["height"] = figure->height;
            entry["axes_count"] = figure->axes.size();
            entry["total_series"] = total_series(*figure);
        }
        figures.push_back(std::move(entry));
    }
    state["figures"] = std::move(figures);
    // Without a UI these keys are left out entirely rather than set to null, so readers must test
    // for them.
    if (call.ui != nullptr) {
        state["undo_count"] = call.ui->undo_mgr.undo_count();
        state["redo_count"] = call.ui->undo_mgr.redo_count();
        state["is_3d_mode"] = call.ui->is_3d_mode;
        state["theme"] = ui::ThemeManager::instance().current_theme_name();
    }
    return success(dump(state));
}

// Requires the UI, since the commands live in its registry; they are listed in the order
// all_commands returns them.
Outcome list_commands(const Call& call) {
    if (call.ui == nullptr) return failure(no_ui);
    OrderedJson commands = OrderedJson::array();
    for (const Command* command : call.ui->cmd_registry.all_commands()) {
        OrderedJson entry;
        entry["id"] = command->id;
        entry["label"] = command->label;
        entry["category"] = command->category;
        entry["shortcut"] = command->shortcut;
        entry["enabled"] = command->enabled;
        commands.push_back(std::move(entry));
    }
    OrderedJson result;
    result["commands"] = std::move(commands);
    return success(dump(result));
}

Outcome get_figure_info(const Call& call) {
    // uint64 gives 0 for an absent, negative, fractional or non-numeric id, so such a request
    // looks up figure 0 and fails if the registry has none.
    const FigureId id = call.params.uint64("figure_id");
    const Figure* figure = call.app.registry().get(id);
    if (figure == nullptr) return failure("Figure not found");

    OrderedJson info;
    info["figure_id"] = id;
    info["width"] = figure->width;
    info["height"] = figure->height;
    info["axes_count"] = figure->axes.size();
    info["all_axes_count"] = figure->all_axes.size();
    OrderedJson axes_list = OrderedJson::array();
    // Empty slots are kept as null so that each entry's position matches its index in
    // figure->axes.
    for (std::size_t i = 0; i < figure->axes.size(); ++i) {
        const Axes* axes = figure->axes[i].get();
        if (axes == nullptr) {
            axes_list.push_back(nullptr);
            continue;
        }
        OrderedJson entry;
        entry["index"] = i;
        // An auto-fitted axes scans its data for its limits: ask once per axis.
        const auto xl = axes->x_limits();
        const auto yl = axes->y_limits();
        entry["x_min"] = limit(xl.min);
        entry["x_max"] = limit(xl.max);
        entry["y_min"] = limit(yl.min);
        entry["y_max"] = limit(yl.max);
        OrderedJson series = OrderedJson::array();
        for (const auto& s : axes->series())
            series.push_back(s ? series_info(*s) : OrderedJson(nullptr));
        entry["series"] = std::move(series);
        axes_list.push_back(std::move(entry));
    }
    info["axes"] = std::move(axes_list);
    OrderedJson axes_3d = OrderedJson::array();
    // Walks all_axes and keeps only the 3D ones; index is the position in all_axes, so it can have
    // gaps where 2D axes were skipped.
    for (std::size_t i = 0; i < figure->all_axes.size(); ++i) {
        const auto* axes = dynamic_cast<const Axes3D*>(figure->all_axes[i].get());
        if (axes == nullptr) continue;
        OrderedJson entry;
        entry["index"] = i;
        // An auto-fitted axes scans its data for its limits: ask once per axis.
        const auto xl = axes->x_limits();
        const auto yl = axes->y_limits();
        entry["x_min"] = limit(xl.min);
        entry["x_max"] = limit(xl.max);
        entry["y_min"] = limit(yl.min);
        entry["y_max"] = limit(yl.max);
        const auto zl = axes->z_limits();
        entry["z_min"] = limit(zl.min);
        entry["z_max"] = limit(zl.max);
        // Only a count is given for 3D series, with no per-series kind or point counts.
        entry["series_count"] = axes->series().size();
        axes_3d.push_back(std::move(entry));
    }
    info["axes_3d"] = std::move(axes_3d);
    return success(dump(info));
}

}  // namespace quorvel::automation
