#include "app/window_ui_context.hpp"

#include "ui/data_interaction.hpp"
#include "ui/imgui_integration.hpp"
#include "ui/window/tab_bar.hpp"

namespace quorvel {

WindowUIContext::WindowUIContext() { home_limits.max_load_factor(1.0f); }

// Out of line: the owned ImGui layer, data interaction and tab bar are complete only here.
WindowUIContext::~WindowUIContext() = default;

}  // namespace quorvel
