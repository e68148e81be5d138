#include "adapters/px4/px4_canvas_sync.hpp"

#include <algorithm>

#include "adapters/px4/auto_plot_presets.hpp"
#include "adapters/px4/px4_bridge.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "adapters/px4/ulog_reader.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"

namespace quorvel::adapters::px4 {
namespace {

constexpr const char* kTimeLabel = "time (s)";

// The figure holds exactly `rows` 2D axes in a rows x 1 grid.
bool is_column_of(const Figure& figure, int rows) {
    return figure.grid_rows == rows && figure.grid_cols == 1 &&
           figure.axes.size() == static_cast<std::size_t>(rows) &&
           std::all_of(figure.axes.begin(), figure.axes.end(),
                       [](const auto& axes) { return axes != nullptr; });
}

// Sets the data of series i from line i in place; false, changing nothing, when the
// counts differ or a series is not a line.
template <typename Line, typename Style>
bool update_lines(Axes& axes, const std::vector<Line>& lines, Style style) {
    auto& series = axes.series();
    if (series.size() != lines.size()) {
        return false;
    }
    for (const auto& s : series) {
        if (dynamic_cast<LineSeries*>(s.get()) == nullptr) {
            return false;
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto& line = static_cast<LineSeries&>(*series[i]);
        line.set_x(lines[i].times);
        line.set_y(lines[i].values);
        style(line, lines[i]);
    }
    return true;
}

// Replaces every series with one line per entry, in the axes' palette colours in order.
template <typename Line, typename Style>
void rebuild_lines(Axes& axes, const std::vector<Line>& lines, Style style) {
    axes.clear_series();
    for (const Line& entry : lines) {
        style(axes.line(entry.times, entry.values), entry);
    }
}

}  // namespace

Px4CanvasSync::Px4CanvasSync(ULogReader& reader, const Px4Bridge& bridge,
                             Px4PlotManager& plot_manager)
    : reader_(reader), bridge_(bridge), plot_manager_(plot_manager) {}

bool Px4CanvasSync::open_ulog(const std::string& path) {
    if (path.empty()) {
        status_message = "No ULog file was selected.";
        return false;
    }
    // Read into a reader of its own: a file that cannot be opened leaves the log on show,
    // its panel and its plots as they were.
    ULogReader candidate;
    if (!candidate.open(path, cancelled)) {
        status_message = candidate.last_error();
        return false;
    }
    plot_manager_.clear();  // nothing may keep pointing into the log being replaced
    reader_ = std::move(candidate);
    plot_manager_.load_ulog(reader_);
    status_message.clear();
    auto_plot_ulog();
    return true;
}

void Px4CanvasSync::auto_plot_ulog() {
    if (!reader_.is_open()) {
        return;
    }
    auto_plot_groups.clear();
    plot_manager_.clear();
    plot_manager_.load_ulog(reader_);
    auto_plot_groups = build_auto_plot_groups(reader_, plot_manager_, cancelled);
    if (cancelled && cancelled()) {
        return;  // the figure is left as it was
    }
    auto_plot_mode = !auto_plot_groups.empty();
    sync_canvas_figure(true);
}

void Px4CanvasSync::close_all_plots() {
    auto_plot_groups.clear();
    auto_plot_mode = false;
    plot_manager_.clear();
    if (reader_.is_open()) {
        plot_manager_.load_ulog(reader_);
    }
    if (canvas_figure != nullptr) {
        sync_manual_plot_figure(true);
    }
}

void Px4CanvasSync::plot_field(const std::string& topic, const std::string& field,
                               std::int32_t array_index) {
    plot_manager_.add_field(topic, field, array_index, 0);
    sync_canvas_figure(false);
}

void Px4CanvasSync::poll() {
    if (bridge_.state() == BridgeState::Receiving) {
        plot_manager_.poll();
    }
    sync_canvas_figure(false);
}

void Px4CanvasSync::sync_canvas_figure(bool force) {
    if (canvas_figure == nullptr) {
        return;
    }
    if (auto_plot_mode) {
        sync_auto_plot_figure();
    } else {
        sync_manual_plot_figure(force);
    }
}

void Px4CanvasSync::rebuild_figure_axes(int rows) {
    Figure& figure = *canvas_figure;
    // Newest first, each through the figure so that everyone holding one is told.
    while (figure.pop_axes()) {
    }
    if (rows >= 1) {
        figure.grid_rows = rows;
    }
    figure.grid_cols = 1;
    synced_revision = -1;
}

void Px4CanvasSync::sync_manual_plot_figure(bool force) {
    if (canvas_figure == nullptr) {
        return;
    }
    const auto revision = static_cast<std::int64_t>(plot_manager_.revision());
    Figure& figure = *canvas_figure;
    if (!force && revision == synced_revision) {
        // The title follows the link even when no field changed (a disconnect, say).
        if (is_column_of(figure, 1)) {
            figure.axes.front()->title(manual_title());
        }
        return;
    }
    if (!is_column_of(figure, 1)) {
        rebuild_figure_axes(1);
    }
    Axes& axes = figure.subplot(1, 1, 1);
    axes.xlabel(kTimeLabel);
    axes.grid(true);
    axes.show_border(true);

    const std::vector<PlotField>& fields = plot_manager_.fields();
    axes.ylabel(fields.size() == 1 ? fields.front().label : std::string("value"));
    axes.title(manual_title());

    const auto style = [](LineSeries& line, const PlotField& field) {
        line.label(field.label);
        line.visible = field.visible;
    };
    if (fields.empty() || !update_lines(axes, fields, style)) {
        rebuild_lines(axes, fields, style);
    }
    if (!fields.empty()) {
        axes.auto_fit();
    }
    figure.legend_visible = !fields.empty();
    synced_revision = revision;
}

const char* Px4CanvasSync::manual_title() const {
    if (bridge_.state() == BridgeState::Receiving) {
        return "PX4 Live Telemetry";
    }
    return reader_.is_open() ? "PX4 ULog Fields" : "PX4";
}

void Px4CanvasSync::sync_auto_plot_figure() {
    if (canvas_figure == nullptr) {
        return;
    }
    const auto revision = static_cast<std::int64_t>(plot_manager_.revision());
    const int rows = static_cast<int>(auto_plot_groups.size());
    const std::int64_t previous = synced_revision;
    Figure& figure = *canvas_figure;
    if (!is_column_of(figure, rows)) {
        rebuild_figure_axes(rows);
    }
    const auto style = [](LineSeries& line, const AutoPlotSeries& series) {
        line.label(series.label);
    };
    for (int i = 0; i < rows; ++i) {
        const AutoPlotGroup& group = auto_plot_groups[static_cast<std::size_t>(i)];
        Axes& axes = figure.subplot(rows, 1, i + 1);
        axes.title(group.title);
        axes.xlabel(kTimeLabel);
        axes.ylabel(group.unit);
        axes.grid(true);
        axes.show_border(true);
        if (axes.series().size() == group.series.size() && previous == revision) {
            continue;
        }
        if (!update_lines(axes, group.series, style)) {
            rebuild_lines(axes, group.series, style);
        }
        if (!group.series.empty()) {
            axes.auto_fit();
        }
    }
    figure.legend_visible = true;
    synced_revision = revision;
}

}  // namespace quorvel::adapters::px4
