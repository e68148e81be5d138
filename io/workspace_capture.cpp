// Workspace::capture and Workspace::apply: between live figures and the workspace record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/point_edit.hpp"
#include "core/series_3d.hpp"
#include "core/surface_series.hpp"
#include "io/workspace.hpp"

namespace quorvel {
namespace {

using Data = WorkspaceData;

// The axes a record describes, in record order: the 3D list, then the 2D list, each entry
// with its position in its own list. Empty slots are left out; a record names its axes by
// kind and position, so a figure holding both kinds keeps both.
struct RecordedAxes {
    // Entries of all_axes and of axes are both held through this common base; capture_axes tells
    // them apart by casting.
    AxesBase* axes;
    std::size_t index;
};

// Every all_axes entry comes first, then every axes entry, with `index` counting empty slots too:
// all_axes {A, null, B} gives indices 0 and 2.
std::vector<RecordedAxes> recorded_axes(Figure& figure) {
    std::vector<RecordedAxes> list;
    for (std::size_t i = 0; i < figure.all_axes.size(); ++i)
        if (figure.all_axes[i]) list.push_back({figure.all_axes[i].get(), i});
    for (std::size_t i = 0; i < figure.axes.size(); ++i)
        if (figure.axes[i]) list.push_back({figure.axes[i].get(), i});
    return list;
}

// The entry a record names: its kind's list at its position.
AxesBase* named_axes(Figure& figure, const Data::AxisData& record) {
    // The list comes from is_3d, not from the axes' own type; a position past the end gives null
    // rather than an out-of-range access.
    if (record.is_3d) {
        return record.axes_index < figure.all_axes.size() ? figure.all_axes[record.axes_index].get()
                                                          : nullptr;
    }
    return record.axes_index < figure.axes.size() ? figure.axes[record.axes_index].get() : nullptr;
}

// Fills the fields common to every series, then those of the first matching kind; a series of none
// of these kinds keeps the default type and counts no points.
Data::SeriesData capture_series(const Series& s) {
    Data::SeriesData d;
    d.name = s.label_text;
    d.visible = s.visible;
    d.color_r = s.color.r;
    d.color_g = s.color.g;
    d.color_b = s.color.b;
    d.color_a = s.color.a;
    d.opacity = s.style.opacity;
    if (const auto* line = dynamic_cast<const LineSeries*>(&s)) {
        d.type = "line";
        d.line_width = line->line_width;
        d.point_count = line->x.size();
    } else if (const auto* scatter = dynamic_cast<const ScatterSeries*>(&s)) {
        d.type = "scatter";
        d.marker_size = scatter->point_size;
        d.point_count = scatter->x.size();
    } else if (const auto* line3d = dynamic_cast<const LineSeries3D*>(&s)) {
        d.type = "line3d";
        d.line_width = line3d->line_width;
        d.point_count = line3d->x.size();
    } else if (const auto* scatter3d = dynamic_cast<const ScatterSeries3D*>(&s)) {
        d.type = "scatter3d";
        d.marker_size = scatter3d->point_size;
        d.point_count = scatter3d->x.size();
    } else if (const auto* surface = dynamic_cast<const SurfaceSeries*>(&s)) {
        d.type = "surface";
        d.colormap_type = static_cast<std::int32_t>(surface->colormap_type);
        d.ambient = surface->ambient;
        d.specular = surface->specular;
        d.shininess = surface->shininess;
        // A surface counts its z values as its points.
        d.point_count = surface->z.size();
    } else if (const auto* mesh = dynamic_cast<const MeshSeries*>(&s)) {
        d.type = "mesh";
        d.ambient = mesh->ambient;
        d.specular = mesh->specular;
        d.shininess = mesh->shininess;
        // Integer division: 60 vertex entries give 10 points, and a remainder is dropped.
        d.point_count = mesh->vertices.size() / 6;
    }
    return d;
}

// Where the series of that id is among `figures` (the figures in record order).
std::optional<Data::SeriesPlace> place_of(const std::vector<Figure*>& figures, std::uint64_t id) {
    // Searches only each figure's 2D axes list, so a series in an all_axes entry gives nullopt;
    // `a` and `s` count empty slots too. Every figure pointer must be non-null, which capture
    // ensures.
    for (std::size_t f = 0; f < figures.size(); ++f) {
        const auto& list = figures[f]->axes;
        for (std::size_t a = 0; a < list.size(); ++a) {
            if (!list[a]) continue;
            const auto& all = list[a]->series();
            for (std::size_t s = 0; s < all.size(); ++s)
                if (all[s] && all[s]->id() == id) return Data::SeriesPlace{f, a, s};
        }
    }
    return std::nullopt;
}

// An edit as the file keeps it: a series a formula names goes by its source, or by its place
// among `figures` (a series id means nothing in another run).
Data::EditData edit_record(const PointEdit& edit, const std::vector<Figure*>& figures) {
    Data::EditData d;
    d.description = edit.description;
    if (edit.kind == PointEdit::Kind::Formula) {
        d.kind = "formula";
        d.formula = edit.formula;
        d.to_x = edit.to_x;
        for (const NamedSeries& named : edit.named) {
            Data::NamedSeriesData n{named.slot, named.source, named.label, std::nullopt};
            // A series named with a source is kept by that source alone; only one without a source
            // is located by place, and one not found leaves place empty.
            if (named.source.empty()) n.place = place_of(figures, named.series_id);
            d.named.push_back(std::move(n));
        }
        return d;
    }
    // A value edit records which point (point_index), its new value and whether it sets x (to_x).
    if (edit.kind == PointEdit::Kind::Value) {
        d.kind = "value";
        d.to_x = edit.to_x;
        d.point_index = edit.point_index;
        d.point_value = edit.point_value;
        return d;
    }
    // Any kind other than Formula and Value is recorded as a transform.
    d.kind = "transform";
    d.transform_type = static_cast<std::int32_t>(edit.transform_type);
    d.transform_name = edit.transform_name;
    d.params = edit.params;
    return d;
}

// Every axes adds one AxisData to out.axes; an Axes3D also adds an Axes3DData with the same index,
// which apply_axes later finds by that index.
void capture_axes(AxesBase& base, std::size_t index, Data::FigureData& out) {
    Data::AxisData d;
    d.axes_index = index;
    d.grid_visible = base.grid_visible;
    d.title = base.title();
    if (auto* axes3d = dynamic_cast<Axes3D*>(&base)) {
        const AxisLimits x = axes3d->x_limits(), y = axes3d->y_limits(), z = axes3d->z_limits();
        d.is_3d = true;
        d.x_min = x.min;
        d.x_max = x.max;
        d.y_min = y.min;
        d.y_max = y.max;
        d.x_label = axes3d->xlabel();
        d.y_label = axes3d->ylabel();
        Data::Axes3DData extra;
        extra.axes_index = index;
        // z limits are narrowed to float, while x and y stay double.
        extra.z_min = static_cast<float>(z.min);
        extra.z_max = static_cast<float>(z.max);
        extra.z_label = axes3d->zlabel();
        // An axes without a camera leaves camera_state empty, which apply_axes reads as "keep the
        // current view".
        if (axes3d->camera) extra.camera_state = axes3d->camera->serialize();
        extra.grid_planes = axes3d->grid_planes;
        extra.show_bounding_box = axes3d->show_bounding_box;
        extra.lighting_enabled = axes3d->lighting_enabled;
        extra.light_dir_x = static_cast<float>(axes3d->light_dir.x);
        extra.light_dir_y = static_cast<float>(axes3d->light_dir.y);
        extra.light_dir_z = static_cast<float>(axes3d->light_dir.z);
        out.axes_3d.push_back(std::move(extra));
    } else if (auto* axes = dynamic_cast<Axes*>(&base)) {
        const AxisLimits x = axes->x_limits(), y = axes->y_limits();
        d.x_min = x.min;
        d.x_max = x.max;
        d.y_min = y.min;
        d.y_max = y.max;
        d.x_label = axes->xlabel();
        d.y_label = axes->ylabel();
    }
    // An axes that is neither kind is still recorded, with only its index, grid flag and title.
    out.axes.push_back(std::move(d));
}

void apply_axes(const Data::AxisData& record, const Data::FigureData& figure, AxesBase& base) {
    if (!record.is_3d) {
        if (auto* axes = dynamic_cast<Axes*>(&base)) {
            // A live plot ignores the saved x and y limits and follows incoming data instead; only
            // the grid flag is taken from the record.
            if (axes->presented_buffer_width) {
                // A live plot: the saved range is of data long gone; it follows the data
                // that arrive, its window's width and y fitted to what is in it.
                axes->resume_follow();
            } else {
                axes->xlim(record.x_min, record.x_max);
                axes->ylim(record.y_min, record.y_max);
            }
            axes->grid(record.grid_visible);
        }
        return;
    }
    // A 3D record whose target is not an Axes3D changes nothing.
    auto* axes3d = dynamic_cast<Axes3D*>(&base);
    if (!axes3d) return;
    axes3d->xlim(record.x_min, record.x_max);
    axes3d->ylim(record.y_min, record.y_max);
    axes3d->grid_visible = record.grid_visible;
    // The first Axes3DData with the same axes_index supplies z, labels and view; with none, those
    // keep their current values while x, y and grid are still set.
    for (const auto& extra : figure.axes_3d) {
        if (extra.axes_index != record.axes_index) continue;
        axes3d->zlim(extra.z_min, extra.z_max);
        axes3d->zlabel(extra.z_label);
        if (!extra.camera_state.empty() && axes3d->camera) {
            axes3d->camera->deserialize(extra.camera_state);
        }
        axes3d->grid_planes = extra.grid_planes;
        axes3d->show_bounding_box = extra.show_bounding_box;
        axes3d->lighting_enabled = extra.lighting_enabled;
        axes3d->light_dir = vec3{extra.light_dir_x, extra.light_dir_y, extra.light_dir_z};
        break;
    }
}

}  // namespace

WorkspaceData Workspace::capture(const std::vector<Figure*>& figures,
                                 std::size_t active_figure_index, const std::string& theme_name,
                                 bool inspector_visible, float inspector_width,
                                 bool nav_rail_expanded) {
    WorkspaceData data;
    data.theme_name = theme_name;
    data.active_figure_index = active_figure_index;
    data.inspector_visible = inspector_visible;
    data.inspector_width = inspector_width;
    data.nav_rail_expanded = nav_rail_expanded;
    // Null figures are dropped first, so figure indices in the record and in the places of edits
    // both count only non-null figures.
    std::vector<Figure*> recorded;  // in record order
    for (Figure* figure : figures)
        if (figure) recorded.push_back(figure);
    for (Figure* figure : recorded) {
        Data::FigureData f;
        f.width = figure->width;
        f.height = figure->height;
        f.grid_rows = figure->grid_rows;
        f.grid_cols = figure->grid_cols;
        f.legend_visible = figure->legend_visible;
        const std::vector<RecordedAxes> list = recorded_axes(*figure);
        for (const RecordedAxes& entry : list) capture_axes(*entry.axes, entry.index, f);
        for (const Series* s : recorded_series(*figure)) {
            Data::SeriesData& d = f.series.emplace_back(capture_series(*s));
            // The edit list is made present even when the series has no point edits, so a captured
            // series always carries a list, possibly empty.
            d.edits.emplace();
            // The places stored in these edits index `recorded`, which is why the whole list is
            // passed rather than the current figure.
            for (const PointEdit& edit : s->point_edits)
                d.edits->push_back(edit_record(edit, recorded));
        }
        data.figures.push_back(std::move(f));
    }
    return data;
}

bool Workspace::apply(const WorkspaceData& data, std::vector<Figure*> figures) {
    // Extra records or extra figures are ignored; a null figure skips its record without shifting
    // the pairing of the others.
    const std::size_t count = std::min(figures.size(), data.figures.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!figures[i]) continue;
        const Data::FigureData& record = data.figures[i];
        figures[i]->legend_visible = record.legend_visible;
        // Each record names the list and position it was captured from.
        for (const Data::AxisData& axes : record.axes) {
            // A record naming a position past its list's end, or an empty slot, is skipped.
            if (AxesBase* target = named_axes(*figures[i], axes)) apply_axes(axes, record, *target);
        }
        // series_taking returns one entry per series record, in record order, so index k pairs
        // record k with its series.
        const std::vector<Series*> series = series_taking(record, *figures[i]);
        for (std::size_t k = 0; k < series.size(); ++k)
            if (series[k] != nullptr) series[k]->visible = record.series[k].visible;
    }
    return true;
}

// Uses the same order as capture, so live position k lines up with series record k when nothing
// has moved.
std::vector<Series*> Workspace::recorded_series(Figure& figure) {
    std::vector<Series*> list;
    for (const RecordedAxes& entry : recorded_axes(figure))
        for (const auto& s : entry.axes->series())
            if (s) list.push_back(s.get());
    return list;
}

std::vector<Series*> Workspace::series_taking(const Data::FigureData& record, Figure& figure) {
    const std::vector<Series*> live = recorded_series(figure);
    std::vector<Series*> taken(record.series.size(), nullptr);
    // Positional pass: record k takes live[k] only when the names are equal; two empty names count
    // as equal here.
    for (std::size_t k = 0; k < taken.size() && k < live.size(); ++k)
        if (live[k]->label_text == record.series[k].name) taken[k] = live[k];
    // Name pass for records still untaken: record [A, B] against live [B, A] fails by position,
    // then A takes live[1] and B takes live[0].
    for (std::size_t k = 0; k < taken.size(); ++k) {
        // An unnamed record is never matched by name, since many series may share an empty name.
        if (taken[k] != nullptr || record.series[k].name.empty()) continue;
        for (Series* series : live) {
            // A series already taken by an earlier record, in either pass, is skipped, so no
            // series takes two records.
            if (series->label_text != record.series[k].name ||
                std::find(taken.begin(), taken.end(), series) != taken.end())
                continue;
            taken[k] = series;
            break;
        }
    }
    return taken;
}

}  // namespace quorvel
