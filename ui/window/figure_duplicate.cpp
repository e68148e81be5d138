// The deep copy behind "Duplicate": axes, their series by kind, and the figure's settings.
#include <memory>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/bar_series.hpp"
#include "core/camera.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/series_3d.hpp"
#include "core/stat_series.hpp"
#include "core/surface_series.hpp"
#include "ui/window/figure_manager.hpp"

namespace quorvel {
namespace {

// The label is copied only when it is non-empty, so an unlabelled series stays unlabelled.
void copy_common(const Series& from, Series& to) {
    to.color = from.color;
    if (!from.label_text.empty()) to.label(from.label_text);
    to.visible = from.visible;
}

// Kinds whose style matters only for its opacity.
void copy_common_with_opacity(const Series& from, Series& to) {
    copy_common(from, to);
    to.style.opacity = from.style.opacity;
    to.dirty = true;
}

// Picks the kind by dynamic_cast in this order; the first match wins. A series of any other kind
// adds nothing to the copy.
void copy_series_2d(const Series& s, Axes& to) {
    if (const auto* line = dynamic_cast<const LineSeries*>(&s)) {
        // Line and scatter copies are built from the source's x and y through the axes' own
        // factory, then take the whole style. They are marked dirty so their buffers are rebuilt.
        LineSeries& c = to.line(line->x, line->y);
        copy_common(s, c);
        c.line_width = line->line_width;
        c.plot_style(s.style);
        c.dirty = true;
    } else if (const auto* scatter = dynamic_cast<const ScatterSeries*>(&s)) {
        ScatterSeries& c = to.scatter(scatter->x, scatter->y);
        copy_common(s, c);
        c.point_size = scatter->point_size;
        c.plot_style(s.style);
        c.dirty = true;
    } else if (const auto* box = dynamic_cast<const BoxPlotSeries*>(&s)) {
        // Boxes are re-added one at a time. Each box is paired with the position at the same
        // index.
        BoxPlotSeries& c = to.box_plot();
        // Stops at the shorter of the two lists: 3 boxes with 2 positions copy 2 boxes.
        for (std::size_t i = 0; i < box->boxes.size() && i < box->positions.size(); ++i) {
            const BoxStats& b = box->boxes[i];
            c.add_box(box->positions[i], b.median, b.q1, b.q3, b.whisker_low, b.whisker_high,
                      b.outliers);
        }
        c.box_width = box->box_width;
        c.show_outliers = box->show_outliers;
        c.spare_flag = box->spare_flag;
        c.gradient = box->gradient;
        // Geometry is rebuilt after the width and flags are set, so it uses the copied values. The
        // opacity copy then marks the series dirty.
        c.rebuild_geometry();
        copy_common_with_opacity(s, c);
    } else if (const auto* violin = dynamic_cast<const ViolinSeries*>(&s)) {
        ViolinSeries& c = to.violin();
        // Each violin is rebuilt from its x and raw values, so its shape is computed afresh with
        // the resolution set below.
        for (const ViolinData& v : violin->violins) c.add_violin(v.x, v.values);
        c.violin_width = violin->violin_width;
        c.resolution = violin->resolution;
        c.show_box = violin->show_box;
        c.gradient = violin->gradient;
        c.rebuild_geometry();
        copy_common_with_opacity(s, c);
    } else if (const auto* hist = dynamic_cast<const HistogramSeries*>(&s)) {
        // The histogram is rebuilt from the raw values and bin count, not from computed bars.
        // Cumulative and density are set before rebuild_geometry so that it uses them.
        HistogramSeries& c = to.histogram(hist->values, hist->bins);
        c.cumulative = hist->cumulative;
        c.density = hist->density;
        c.gradient = hist->gradient;
        c.rebuild_geometry();
        copy_common_with_opacity(s, c);
    } else if (const auto* bar = dynamic_cast<const BarSeries*>(&s)) {
        // Bars are built from positions and heights. Width, baseline and orientation are set
        // before the rebuild.
        BarSeries& c = to.bar(bar->positions, bar->heights);
        c.bar_width = bar->bar_width;
        c.baseline = bar->baseline;
        c.orientation = bar->orientation;
        c.gradient = bar->gradient;
        c.rebuild_geometry();
        copy_common_with_opacity(s, c);
    }
    // 2D shapes are not copied.
}

// The 3D version follows the same first-cast-wins dispatch.
void copy_series_3d(const Series& s, Axes3D& to) {
    if (const auto* line = dynamic_cast<const LineSeries3D*>(&s)) {
        LineSeries3D& c = to.line3d(line->x, line->y, line->z);
        copy_common(s, c);
        c.line_width = line->line_width;
        c.spare_flag = line->spare_flag;
        c.plot_style(s.style);
        c.dirty = true;
    } else if (const auto* scatter = dynamic_cast<const ScatterSeries3D*>(&s)) {
        ScatterSeries3D& c = to.scatter3d(scatter->x, scatter->y, scatter->z);
        copy_common(s, c);
        c.point_size = scatter->point_size;
        c.spare_flag = scatter->spare_flag;
        c.plot_style(s.style);
        c.dirty = true;
    } else if (const auto* surface = dynamic_cast<const SurfaceSeries*>(&s)) {
        // Surfaces copy their lighting and colormap fields one by one. Of the style they take only
        // opacity, through copy_common_with_opacity.
        SurfaceSeries& c = to.surface(surface->x, surface->y, surface->z);
        c.colormap_type = surface->colormap_type;
        c.spare_float0 = surface->spare_float0;
        c.spare_float1 = surface->spare_float1;
        c.ambient = surface->ambient;
        c.specular = surface->specular;
        c.shininess = surface->shininess;
        c.spare_int = surface->spare_int;
        c.spare_flag0 = surface->spare_flag0;
        c.wireframe = surface->wireframe;
        c.spare_flag1 = surface->spare_flag1;
        c.spare_float2 = surface->spare_float2;
        c.spare_float3 = surface->spare_float3;
        copy_common_with_opacity(s, c);
    } else if (const auto* mesh = dynamic_cast<const MeshSeries*>(&s)) {
        // Meshes are built from the same vertex and index data, then take lighting fields and
        // opacity.
        MeshSeries& c = to.mesh(mesh->vertices, mesh->indices);
        c.ambient = mesh->ambient;
        c.specular = mesh->specular;
        c.shininess = mesh->shininess;
        c.spare_int = mesh->spare_int;
        c.spare_flag0 = mesh->spare_flag0;
        c.spare_flag1 = mesh->spare_flag1;
        copy_common_with_opacity(s, c);
    }
    // 3D shapes are not copied.
}

// Used for the 2D axes only. The 3D branch of copy_figure copies its grid settings directly.
void copy_axes_style(const AxesBase& from, AxesBase& to) {
    to.axis_line_color = from.axis_line_color;
    to.axis_text_color = from.axis_text_color;
    to.grid_color = from.grid_color;
    to.tick_length = from.tick_length;
    to.label_text_size = from.label_text_size;
    to.title_text_size = from.title_text_size;
    to.grid_width = from.grid_width;
}

}  // namespace

// Builds a fresh figure of the same size and grid. Only the parts copied here carry over.
std::unique_ptr<Figure> copy_figure(const Figure& source) {
    auto copy = std::make_unique<Figure>(FigureConfig{source.width, source.height});
    const int rows = source.grid_rows;
    const int cols = source.grid_cols;

    for (std::size_t i = 0; i < source.axes.size(); ++i) {
        const Axes* from = source.axes[i].get();
        if (from == nullptr) continue;
        // Subplot numbers start at 1 and keep the source slot, even when earlier slots are null:
        // axes[3] in a 2×2 grid becomes subplot(2,2,4).
        Axes& to = copy->subplot(rows, cols, static_cast<int>(i) + 1);
        // The mode first: setting an automatic mode drops fixed limits.
        to.autoscale_mode(from->autoscale_mode());
        // Limits are applied after the mode, so fixed limits survive.
        const AxisLimits x = from->x_limits();
        const AxisLimits y = from->y_limits();
        to.xlim(x.min, x.max);
        to.ylim(y.min, y.max);
        if (!from->title().empty()) to.title(from->title());
        if (!from->xlabel().empty()) to.xlabel(from->xlabel());
        if (!from->ylabel().empty()) to.ylabel(from->ylabel());
        to.grid(from->grid_visible);
        to.show_border(from->border_visible);
        copy_axes_style(*from, to);
        for (const auto& series : from->series()) {
            if (series) copy_series_2d(*series, to);
        }
    }

    // 3D axes are taken from all_axes, and only those whose cast to Axes3D succeeds. Their index
    // in that list gives the subplot slot.
    for (std::size_t i = 0; i < source.all_axes.size(); ++i) {
        const auto* from = dynamic_cast<const Axes3D*>(source.all_axes[i].get());
        if (from == nullptr) continue;
        Axes3D& to = copy->subplot3d(rows, cols, static_cast<int>(i) + 1);
        const AxisLimits x = from->x_limits();
        const AxisLimits y = from->y_limits();
        const AxisLimits z = from->z_limits();
        to.xlim(x.min, x.max);
        to.ylim(y.min, y.max);
        to.zlim(z.min, z.max);
        if (!from->xlabel().empty()) to.xlabel(from->xlabel());
        if (!from->ylabel().empty()) to.ylabel(from->ylabel());
        if (!from->zlabel().empty()) to.zlabel(from->zlabel());
        if (!from->title().empty()) to.title(from->title());
        to.grid_visible = from->grid_visible;
        to.grid_planes = from->grid_planes;
        to.show_bounding_box = from->show_bounding_box;
        to.light_dir = from->light_dir;
        to.lighting_enabled = from->lighting_enabled;
        // Camera fields are copied only when both figures have a camera. The position is then
        // derived from azimuth, elevation and distance instead of being copied.
        if (from->camera && to.camera) {
            const Camera& a = *from->camera;
            Camera& b = *to.camera;
            b.target = a.target;
            b.up = a.up;
            b.projection_mode = a.projection_mode;
            b.fov = a.fov;
            b.near_clip = a.near_clip;
            b.far_clip = a.far_clip;
            b.ortho_size = a.ortho_size;
            b.azimuth = a.azimuth;
            b.elevation = a.elevation;
            b.distance = a.distance;
            b.update_position_from_orbit();
        }
        for (const auto& series : from->series()) {
            if (series) copy_series_3d(*series, to);
        }
    }

    // Figure-wide layout, background and legend settings are copied after all the axes.
    copy->background = source.background;
    copy->margin_top = source.margin_top;
    copy->margin_bottom = source.margin_bottom;
    copy->margin_left = source.margin_left;
    copy->margin_right = source.margin_right;
    copy->h_gap = source.h_gap;
    copy->v_gap = source.v_gap;
    copy->min_row_height = source.min_row_height;
    copy->legend_position = source.legend_position;
    copy->legend_visible = source.legend_visible;
    copy->legend_font_size = source.legend_font_size;
    copy->legend_background = source.legend_background;
    copy->legend_border = source.legend_border;
    copy->legend_padding = source.legend_padding;
    return copy;
}

}  // namespace quorvel
