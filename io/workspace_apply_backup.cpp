/*
 * Snapshots, in the constructor, each setting that Workspace::apply may overwrite, and writes them
 * back in put_back. Every kept object is held through Checked, so put_back skips those destroyed
 * in between. Series are recorded from both the 2D list and the 3D axes. 3D axes are found by
 * casting each all_axes entry, so entries that are not Axes3D get no 3D state.
 */
#include "io/workspace_apply_backup.hpp"

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/series.hpp"

namespace quorvel {

WorkspaceApplyBackup::WorkspaceApplyBackup(const std::vector<Figure*>& figures) {
    for (Figure* figure : figures) {
        if (figure == nullptr) continue;
        figures_.push_back({figure, figure->legend_visible});
        for (const auto& axes : figure->axes) {
            if (!axes) continue;
            axes2d_.push_back({axes.get(), axes->stored_xlim, axes->stored_ylim, axes->follow,
                               axes->autoscale_mode(), axes->grid_visible});
            // Null series slots are skipped, so only live series are kept and restored.
            for (const auto& series : axes->series())
                if (series) series_.push_back({series.get(), series->visible});
        }
        for (const auto& base : figure->all_axes) {
            auto* axes = dynamic_cast<Axes3D*>(base.get());
            if (axes == nullptr) continue;
            Axes3DState state{axes, axes->stored_xlim, axes->stored_ylim, axes->stored_zlim,
                              axes->grid_visible, axes->zlabel()};
            // The camera is optional: an axes without one records none, and put_back then leaves
            // whatever camera the axes has by then.
            if (axes->camera) state.camera = *axes->camera;
            state.grid_planes = axes->grid_planes;
            state.show_bounding_box = axes->show_bounding_box;
            state.lighting_enabled = axes->lighting_enabled;
            state.light_dir = axes->light_dir;
            axes3d_.push_back(std::move(state));
            for (const auto& series : axes->series())
                if (series) series_.push_back({series.get(), series->visible});
        }
    }
}

void WorkspaceApplyBackup::put_back() const {
    // Restores figures, then 2D axes, then 3D axes, then series; within a 2D axes the mode must
    // precede the limits.
    for (const FigureFlags& kept : figures_)
        if (Figure* figure = kept.figure) figure->legend_visible = kept.legend_visible;
    for (const Axes2DState& kept : axes2d_) {
        Axes* axes = kept.axes;
        if (axes == nullptr) continue;
        axes->autoscale_mode(kept.mode);  // first: a mode change touches the stored limits
        axes->stored_xlim = kept.x;
        axes->stored_ylim = kept.y;
        axes->follow = kept.follow;
        axes->grid_visible = kept.grid_visible;
    }
    for (const Axes3DState& kept : axes3d_) {
        Axes3D* axes = kept.axes;
        if (axes == nullptr) continue;
        axes->stored_xlim = kept.x;
        axes->stored_ylim = kept.y;
        axes->stored_zlim = kept.z;
        axes->grid_visible = kept.grid_visible;
        axes->zlabel(kept.z_label);
        // Copied back only when both the snapshot and the axes have a camera; a camera added since
        // the snapshot is left as it is.
        if (kept.camera && axes->camera) *axes->camera = *kept.camera;
        axes->grid_planes = kept.grid_planes;
        axes->show_bounding_box = kept.show_bounding_box;
        axes->lighting_enabled = kept.lighting_enabled;
        axes->light_dir = kept.light_dir;
    }
    for (const SeriesFlag& kept : series_)
        if (Series* series = kept.series) series->visible = kept.visible;
}

}  // namespace quorvel
