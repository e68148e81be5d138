#include "ui/window/window_ui_context.hpp"

#include "ui/imgui/imgui_integration.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/tab_bar.hpp"
#include "ui/window/window_removals.hpp"

namespace quorvel {

WindowUIContext::WindowUIContext()
    : removals(RemovalWatch::Listeners{
          [this](const Series* series) { forget_series_in(*this, series); },
          [this](const AxesBase* axes) { forget_axes_in(*this, axes); },
          [this](const AxesBase* axes) { forget_axes_in(*this, axes); }}) {
    home_limits.max_load_factor(1.0f);
}

// Out of line: the owned ImGui layer, data interaction and tab bar are complete only here.
WindowUIContext::~WindowUIContext() = default;

}  // namespace quorvel
