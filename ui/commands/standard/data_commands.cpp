// Series data as TSV on the clipboard.
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "core/series.hpp"
#include "data/tsv_export.hpp"
#include "ui/commands/standard/command_bodies.hpp"
#include "ui/commands/standard/data_commands.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

std::string one_decimal(std::size_t bytes, std::size_t unit) {
    const std::size_t tenths = (bytes * 10 + unit / 2) / unit;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string series_count(std::size_t count) {
    return std::to_string(count) + " series";
}

}  // namespace

std::string text_size(std::size_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    // What would round to "1000.0 kB" is "1.0 MB".
    if (bytes < 999950) return one_decimal(bytes, 1000) + " kB";
    return one_decimal(bytes, 1000000) + " MB";
}

DataCopy copy_series_tsv(Figure& figure, const ImGuiIntegration* imgui, const ClipboardWriter& write) {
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
    DataCopy copy;
    std::string text;
    try {
        text = series_to_tsv(series);
    } catch (const std::bad_alloc&) {
        copy.error = "Copy Data failed: not enough memory for the TSV text of " +
                     series_count(series.size());
        return copy;
    } catch (const std::length_error&) {
        copy.error = "Copy Data failed: the TSV text of " + series_count(series.size()) +
                     " is longer than a string can hold";
        return copy;
    }
    if (text.empty()) {
        copy.nothing = true;
        copy.error = "Nothing copied: no visible line or scatter series";
        return copy;
    }
    copy.bytes = text.size();
    std::size_t kept = 0;
    for (const Series* s : series)
        kept += dynamic_cast<const LineSeries*>(s) != nullptr ||
                dynamic_cast<const ScatterSeries*>(s) != nullptr;
    const std::string why_not = write(std::move(text));
    if (!why_not.empty()) {
        copy.error = "Copy Data failed: " + text_size(copy.bytes) + " of TSV (" +
                     std::to_string(copy.bytes) + " bytes) not copied: " + why_not;
        return copy;
    }
    copy.series = kept;
    return copy;
}

// A copy that could not be made says so, in the status bar and the command's reply; the
// clipboard then holds what it held before, which a paste must not pass off as this data.
CommandBody data_copy_to_clipboard_command(const CommandScope& scope) {
    return [scope]() -> CommandResult {
        Figure* figure = scope.current_figure();
        if (figure == nullptr) return no_current_figure();
        WindowManager* windows = scope.bindings.window_manager;
        const ClipboardWriter write = [windows](std::string text) -> std::string {
            if (windows == nullptr) return "this run has no display clipboard";
            return windows->put_on_clipboard(std::move(text));
        };
        ImGuiIntegration* imgui = scope.ui().imgui.get();
        const DataCopy copy = copy_series_tsv(*figure, imgui, write);
        if (copy.ok()) {
            const std::string text = "Copied " + series_count(copy.series) + " to the clipboard: " +
                                     text_size(copy.bytes) + " of TSV";
            QUORVEL_LOG_INFO("clipboard", "{}", text);
            if (imgui != nullptr) imgui->show_status_note(text, false);
            return {};
        }
        if (copy.nothing) {
            QUORVEL_LOG_DEBUG("clipboard", "{}", copy.error);
        } else {
            QUORVEL_LOG_WARN("clipboard", "{}", copy.error);
        }
        if (imgui != nullptr) imgui->show_status_note(copy.error, !copy.nothing);
        return CommandResult::failed(copy.error);
    };
}

}  // namespace quorvel
