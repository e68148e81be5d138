// The handler's calls into the window's data interaction layer: data tips, series picking,
// region selection and the crosshair. Each does nothing without a data interaction.
#include "core/figure.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/input_handler.hpp"
#include "ui/window/input_mapping.hpp"

namespace quorvel {

void InputHandler::point_data_interaction_at(double x, double y) {
    if (data_interaction_ == nullptr || figure_ == nullptr) return;
    CursorReadout at;
    at.screen_x = x;
    at.screen_y = y;
    if (Axes* hovered = hit_test_axes(x, y)) {
        at.valid = true;
        detail::map_to_data(*hovered, hovered->viewport, x, y, at.data_x, at.data_y);
    }
    data_interaction_->point_at(at, *figure_);
}

bool InputHandler::datatip_click(int button, double x, double y) {
    if (data_interaction_ == nullptr) return false;
    point_data_interaction_at(x, y);
    return data_interaction_->on_mouse_click_datatip_only(button, x, y);
}

void InputHandler::series_click(double x, double y) {
    if (data_interaction_ == nullptr) return;
    point_data_interaction_at(x, y);
    data_interaction_->on_mouse_click_series_only(x, y);
}

void InputHandler::select_series_in_rect() {
    if (data_interaction_ != nullptr && figure_ != nullptr) {
        data_interaction_->select_series_in_rect(select_rect_, *figure_);
    }
}

void InputHandler::begin_region(double x, double y) {
    if (data_interaction_ == nullptr) return;
    // On the plot the press landed on, in its own figure: the last frame's hover belongs to
    // the active figure, which in a split window may be another pane's.
    point_data_interaction_at(x, y);
    data_interaction_->begin_region_select(x, y);
}

void InputHandler::update_region(double x, double y) {
    if (data_interaction_ != nullptr) data_interaction_->update_region_drag(x, y);
}

void InputHandler::finish_region() {
    if (data_interaction_ != nullptr) data_interaction_->finish_region_select();
}

void InputHandler::dismiss_region() {
    if (data_interaction_ != nullptr) data_interaction_->dismiss_region_select();
}

bool InputHandler::region_completed() const {
    return data_interaction_ != nullptr && data_interaction_->region.has_selection &&
           !data_interaction_->region.dragging;
}

bool InputHandler::crosshair_enabled() const {
    return data_interaction_ != nullptr && data_interaction_->crosshair.enabled;
}

void InputHandler::set_crosshair(bool on) {
    if (data_interaction_ != nullptr) data_interaction_->crosshair.enabled = on;
}

}  // namespace quorvel
