// The handler's own single keys, after the shortcut manager had its turn.
#include <vector>

#include "core/axes.hpp"
#include "core/axes_3d.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/commands/shortcut_manager.hpp"
#include "ui/window/input_handler.hpp"

namespace quorvel {

namespace {

constexpr int key_a = 65;
constexpr int key_c = 67;
constexpr int key_g = 71;
constexpr int key_r = 82;
constexpr int key_s = 83;
constexpr int key_escape = 256;
constexpr int action_press = 1;
constexpr int mod_ctrl = 2;

}  // namespace

// Each key event first takes the deferred aim and records its modifiers, and a press also takes
// key aim. The shortcut manager then gets the key before the single-key cases below. Ctrl is
// tested as one bit of mods, so other modifiers held with it still count as Ctrl.
void InputHandler::on_key(int key, int action, int mods) {
    take_deferred_aim();
    last_mods_ = mods;
    if (action == action_press) take_key_aim();
    // The box being dragged is the nearest thing Escape can cancel; the binding (closing the
    // palette) has nothing to do while a drag is held on the plot.
    if (action == action_press && key == key_escape && box_zoom_held()) {
        cancel_on_escape();
        return;
    }
    // A key the shortcut manager handles ends here, so a binding on any of these letters or on
    // Escape wins over the cases below.
    if (shortcut_manager_ != nullptr && shortcut_manager_->on_key(key, action, mods)) return;
    // Any action other than a press stops here, so the toggles below flip once per press.
    if (action != action_press) return;
    const bool ctrl = (mods & mod_ctrl) != 0;
    switch (key) {
        case key_g:
            if (!ctrl && active_axes_ != nullptr) active_axes_->grid(!active_axes_->grid_visible);
            break;
        case key_a:
            // A resets only the active 2D axes. R below resets every 2D axes in the figure.
            if (!ctrl && active_axes_ != nullptr) reset_views({active_axes_.get()}, false);
            break;
        // R also auto-fits each 3D plot in all_axes. Without a figure it falls back to the active
        // plot if it is 3D, and otherwise to the active 2D axes.
        case key_r:
            if (ctrl) break;
            if (figure_ != nullptr) {
                std::vector<Axes*> axes;
                for (const auto& each : figure_->axes) axes.push_back(each.get());
                reset_views(axes, false);
                for (const auto& each : figure_->all_axes) {
                    if (auto* axes_3d = dynamic_cast<Axes3D*>(each.get())) axes_3d->auto_fit();
                }
            } else if (auto* axes_3d = dynamic_cast<Axes3D*>(active_plot_.get())) {
                axes_3d->auto_fit();
            } else if (active_axes_ != nullptr) {
                reset_views({active_axes_.get()}, false);
            }
            break;
        case key_c:
            if (!ctrl && data_interaction_ != nullptr) {
                // The new state comes from the data interaction's own crosshair flag, so C always
                // inverts what is currently shown.
                const bool on = !crosshair_enabled();
                set_crosshair(on);
                QUORVEL_LOG_DEBUG("input", "Crosshair toggled: {}", on ? "ON" : "OFF");
            }
            break;
        case key_s:
            if (ctrl && save_callback_) save_callback_();
            break;
        case key_escape:
            cancel_on_escape();
            break;
        default:
            break;
    }
}

bool InputHandler::box_zoom_held() const {
    // A box counts as held only while the drag state is 1, the box is active, and the BoxZoom tool
    // or a Ctrl box zoom is in use.
    return drag_state_ == 1 && box_zoom_.active && (tool_mode_ == ToolMode::BoxZoom || ctrl_box_zoom_);
}

void InputHandler::cancel_on_escape() {
    // A region is dismissed only once it is complete, which region_completed defines as selected
    // and no longer dragging. A region still being dragged is left alone.
    cancel_box_zoom();
    if (region_completed()) dismiss_region();
}

}  // namespace quorvel
