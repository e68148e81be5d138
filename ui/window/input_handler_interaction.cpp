// The handler's calls into the window's data interaction layer: data tips, series picking,
// region selection and the crosshair. Each does nothing without a data interaction.
#include "ui/window/input_handler.hpp"

namespace quorvel {

bool InputHandler::datatip_click(int /*button*/, double /*x*/, double /*y*/) { return false; }
void InputHandler::series_click(double /*x*/, double /*y*/) {}
void InputHandler::select_series_in_rect() {}
void InputHandler::begin_region(double /*x*/, double /*y*/) {}
void InputHandler::update_region(double /*x*/, double /*y*/) {}
void InputHandler::finish_region() {}
void InputHandler::dismiss_region() {}
bool InputHandler::region_completed() const { return false; }
bool InputHandler::crosshair_enabled() const { return false; }
void InputHandler::set_crosshair(bool /*on*/) {}

}  // namespace quorvel
