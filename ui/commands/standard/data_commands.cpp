// Series data as TSV on the clipboard.
#include <vector>

#include <GLFW/glfw3.h>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "core/series.hpp"
#include "data/tsv_export.hpp"
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/commands/standard/data_commands.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {

ClipboardWriter system_clipboard_writer() {
    return [](const std::string& text) { glfwSetClipboardString(nullptr, text.c_str()); };
}

bool copy_series_tsv(Figure& figure, const ImGuiIntegration* imgui, const ClipboardWriter& write) {
    std::vector<const Series*> series;
    if (imgui != nullptr) {
        // The selection counts where it is on this figure: series picked on a figure shown
        // before are not this figure's data.
        for (const ui::SelectedSeries& entry : imgui->selection.on_figure(figure))
            if (entry.series->visible) series.push_back(entry.series);
    }
    if (series.empty()) {
        // Only 2D axes: their line and scatter data is what the TSV form carries.
        for (const auto& axes : figure.axes) {
            if (!axes) continue;
            for (const auto& s : axes->series())
                if (s && s->visible) series.push_back(s.get());
        }
    }
    const std::string text = series_to_tsv(series);
    if (text.empty()) return false;
    if (text.size() > tsv_clipboard_limit) {
        QUORVEL_LOG_WARN("clipboard", "TSV too large for clipboard ({} bytes, max {})", text.size(),
                         tsv_clipboard_limit);
        return false;
    }
    write(text);
    return true;
}

CommandBody data_copy_to_clipboard_command(const CommandScope& scope) {
    return [scope] {
        Figure* figure = scope.current_figure();
        if (figure == nullptr) return no_current_figure();
        copy_series_tsv(*figure, scope.ui().imgui.get(), system_clipboard_writer());
        return CommandResult{};
    };
}

}  // namespace quorvel
