// The reset view of 2D axes: the live view on a live plot, the caller's fit on any other.
#include "ui/commands/standard/view_reset.hpp"

#include <optional>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"

namespace quorvel {

// Auto-fits to read the fitted limits, then puts back the stored x and y ranges that `auto_fit`
// replaced. Only those two members are saved and restored here.
std::array<AxisLimits, 2> fitted_limits(Axes& axes) {
    const std::optional<AxisLimits> x = axes.stored_xlim;
    const std::optional<AxisLimits> y = axes.stored_ylim;
    axes.auto_fit();
    const std::array<AxisLimits, 2> fit{axes.x_limits(), axes.y_limits()};
    axes.stored_xlim = x;
    axes.stored_ylim = y;
    return fit;
}

Axes2DView view_now(FigureRegistry* registry, const Axes& axes) {
    return Axes2DView::of(AxesRef::of(figure_holding(registry, axes), axes), axes);
}

// For each non-null axes, the view before is recorded first, then any animation is stopped, then
// the axes takes one of three paths: live stream, immediate auto-fit, or move to `motion.target`.
ViewChange reset_views(const std::vector<Axes*>& axes, FigureRegistry* registry,
                       const ResetMotion& motion) {
    ViewChange change;
    for (Axes* target : axes) {
        if (target == nullptr) continue;
        const AxesRef ref = AxesRef::of(figure_holding(registry, *target), *target);
        change.before.axes2d.push_back(Axes2DView::of(ref, *target));
        if (motion.stop) motion.stop(*target);  // the reset is the view asked for last
        // Any axes with a streaming window takes the live path, whatever `motion` holds.
        if (target->presented_buffer_width) {
            // A paused view's samples may leave the source once it follows: its undo needs them.
            if (target->stream_paused() && target->paused_samples.keep)
                change.before.axes2d.back().samples = target->paused_samples.keep();
            // The after view is read once following has resumed, so it records what following
            // actually shows.
            target->follow_full_window();
            change.after.axes2d.push_back(Axes2DView::of(ref, *target));
            continue;
        }
        if (!motion.target) {
            target->auto_fit();
            change.after.axes2d.push_back(Axes2DView::of(ref, *target));
            continue;
        }
        // The target is computed once, and the same limits are used for the glide or immediate set
        // and for the after record.
        const auto [x, y] = motion.target(*target);
        if (motion.glide) {
            motion.glide(*target, x, y);
        } else {
            target->xlim(x.min, x.max);
            target->ylim(y.min, y.max);
        }
        // The after view is built from the target rather than read from the axes, because a glide
        // has not landed yet. Both fitted flags are false, so redo sets these fixed limits.
        change.after.axes2d.push_back(Axes2DView{ref, x, y, false, false, false, std::nullopt, nullptr});
    }
    return change;
}

// The result's 2D part comes from `reset_views`, and its 3D part from `capture_view` taken just
// before and just after the 3D auto-fit. The 2D entries of those captures are dropped.
ViewChange reset_figure_views(Figure& figure, const FigureRef& ref, const ResetMotion& motion) {
    std::vector<Axes*> axes;
    for (const auto& each : figure.axes) axes.push_back(each.get());
    ViewChange change = reset_views(axes, ref.registry, motion);
    change.before.axes3d = capture_view(ref).axes3d;
    for (const auto& base : figure.all_axes)
        if (auto* axes_3d = dynamic_cast<Axes3D*>(base.get())) axes_3d->auto_fit();
    change.after.axes3d = capture_view(ref).axes3d;
    return change;
}

}  // namespace quorvel
