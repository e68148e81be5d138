// The context menu of a pane tab and its rename popup.
#include "ui/imgui_integration.hpp"

namespace quorvel {
}  // namespace quorvel
