// ImGuiIntegration::draw_custom_transform_dialog: the window's custom transform dialog.
#include "ui/imgui/imgui_integration.hpp"

namespace quorvel {

void ImGuiIntegration::draw_custom_transform_dialog() {
    // Opened from a window without a figure it has nothing to work on; it closes instead of
    // staying open unseen.
    if (transform_dialog.is_open() && transform_dialog.figure() == nullptr) transform_dialog.close();
    if (transform_dialog.is_open()) transform_dialog.draw();
}

}  // namespace quorvel
