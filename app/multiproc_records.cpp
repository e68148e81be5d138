/*
 * Turns the plot model into IPC records for a multi-process run: full snapshots of series, figures
 * and knobs, plus incremental diff ops from ChangeTracker. figure_record walks every non-null
 * axes, writes one AxisRecord per axes and appends that axes' series records to a single flat
 * list. ChangeTracker::collect keeps the last limits it sent per (wire id, axes index) in sent_
 * and emits SetAxisLimits only when they differ. It emits SetSeriesData for dirty series and
 * clears each one's flag, so a series is sent again only after it is dirtied again.
 */
#include "app/multiproc_records.hpp"

#include <algorithm>

#include "app/ipc/message_type.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "data/knob.hpp"

namespace quorvel {

// Example: x = {1, 2, 3}, y = {10, 20} gives n = 2 and out = {1, 10, 2, 20}.
std::vector<double> interleaved_points(const Series& series) {
    const std::vector<double>* x = nullptr;
    const std::vector<double>* y = nullptr;
    // When point_arrays gives no arrays for this series, no points are sent.
    if (!point_arrays(&series, x, y)) return {};
    // The shorter array sets the pair count; extra values in the longer one are dropped.
    const std::size_t n = std::min(x->size(), y->size());
    std::vector<double> out;
    out.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back((*x)[i]);
        out.push_back((*y)[i]);
    }
    return out;
}

ipc::SeriesRecord series_record(const Series& series) {
    ipc::SeriesRecord r;
    r.label = series.label_text;
    r.color[0] = series.color.r;
    r.color[1] = series.color.g;
    r.color[2] = series.color.b;
    r.color[3] = series.color.a;
    r.visible = series.visible;
    r.opacity = series.style.opacity;
    r.aux_index = 0;
    // The concrete kind picks the type string and sizes. Any other kind keeps the record's default
    // type, gets width 2 and marker 6, and reports zero points.
    if (const auto* line = dynamic_cast<const LineSeries*>(&series)) {
        r.type = "line";
        r.line_width = line->line_width;
        r.marker_size = series.style.marker_size;
        // The count is taken from the x array alone.
        r.point_count = static_cast<std::uint32_t>(line->x.size());
    } else if (const auto* scatter = dynamic_cast<const ScatterSeries*>(&series)) {
        r.type = "scatter";
        r.line_width = 2.0f;
        r.marker_size = scatter->point_size;
        r.point_count = static_cast<std::uint32_t>(scatter->x.size());
    } else {
        r.line_width = 2.0f;
        r.marker_size = 6.0f;
        r.point_count = 0;
    }
    r.data = interleaved_points(series);
    return r;
}

ipc::FigureRecord figure_record(const Figure& figure, std::uint64_t wire_id) {
    ipc::FigureRecord r;
    r.figure_id = wire_id;
    // The shown number is the wire id minus 99, so wire id 100 gives "Figure 1".
    r.title = "Figure " + std::to_string(wire_id - 99);
    r.width = figure.width;
    r.height = figure.height;
    r.grid_rows = static_cast<std::uint32_t>(figure.grid_rows);
    r.grid_cols = static_cast<std::uint32_t>(figure.grid_cols);
    for (const auto& axes : figure.axes) {
        if (!axes) continue;
        ipc::AxisRecord a;
        const AxisLimits x = axes->x_limits();
        const AxisLimits y = axes->y_limits();
        a.x_min = x.min;
        a.x_max = x.max;
        a.y_min = y.min;
        a.y_max = y.max;
        // Every axes is sent as 2D with a fixed 0..1 z range.
        a.z_min = 0.0;
        a.z_max = 1.0;
        a.grid_visible = axes->grid_visible;
        a.is_3d = false;
        a.x_label = axes->xlabel();
        a.y_label = axes->ylabel();
        a.title = axes->title();
        r.axes.push_back(std::move(a));
        // Series of all axes go into one list, in axes order and then series order.
        for (const auto& series : axes->series()) {
            if (series) r.series.push_back(series_record(*series));
        }
    }
    return r;
}

ipc::KnobRecord knob_record(const Knob& knob) {
    ipc::KnobRecord r;
    r.name = knob.name;
    // Only the low 8 bits of the knob type's value fit the record's byte.
    r.type = static_cast<std::uint8_t>(static_cast<std::uint32_t>(knob.type) & 0xFF);
    r.value = knob.value;
    r.min = knob.min_val;
    r.max = knob.max_val;
    r.step = knob.step;
    r.choices = knob.choices;
    return r;
}

void ChangeTracker::collect(Figure& figure, std::uint64_t wire_id,
                            std::vector<ipc::DiffOp>& out) {
    for (std::size_t ai = 0; ai < figure.axes.size(); ++ai) {
        const auto& axes = figure.axes[ai];
        if (!axes) continue;
        // The index is the position in figure.axes and counts null slots, so later axes keep their
        // slot numbers.
        const auto axes_index = static_cast<std::uint32_t>(ai);
        const AxisLimits x = axes->x_limits();
        const AxisLimits y = axes->y_limits();
        const Limits now{x.min, x.max, y.min, y.max};
        // On first sight try_emplace stores the current limits and reports inserted, so the first
        // look always emits them.
        auto [it, inserted] = sent_.try_emplace(Key{wire_id, axes_index}, now);
        // Exact double comparison of all four bounds: any change, however small, is sent.
        if (inserted || !(it->second == now)) {
            it->second = now;
            ipc::DiffOp op;
            op.type = static_cast<std::uint8_t>(ipc::DiffOpType::SetAxisLimits);
            op.figure_id = wire_id;
            op.axes_index = axes_index;
            op.num_a = now.x_min;
            op.num_b = now.x_max;
            op.num_c = now.y_min;
            op.num_d = now.y_max;
            out.push_back(std::move(op));
        }
        const auto& series = axes->series();
        for (std::size_t si = 0; si < series.size(); ++si) {
            // Null and clean series produce no op.
            if (!series[si] || !series[si]->dirty) continue;
            ipc::DiffOp op;
            op.type = static_cast<std::uint8_t>(ipc::DiffOpType::SetSeriesData);
            op.figure_id = wire_id;
            op.axes_index = axes_index;
            op.series_index = static_cast<std::uint32_t>(si);
            // The data is copied before mark_uploaded clears the dirty flag.
            op.data = interleaved_points(*series[si]);
            out.push_back(std::move(op));
            series[si]->mark_uploaded();
        }
    }
}

}  // namespace quorvel
