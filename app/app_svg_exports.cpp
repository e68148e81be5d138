// App: the SVG files a windowed run writes after the frame that asked for them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/app_runtime.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "render/svg_exporter.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/interaction/data_interaction.hpp"

namespace quorvel {
namespace {

// The window's interface that lists the figure among its tabs, or null.
WindowUIContext* window_showing(const WindowManager& windows, FigureId id) {
    for (WindowContext* window : windows.active_windows()) {
        if (!window->ui_ctx || window->ui_ctx->fig_manager == nullptr) continue;
        const std::vector<FigureId>& tabs = window->ui_ctx->fig_manager->ordered_ids;
        if (std::find(tabs.begin(), tabs.end(), id) != tabs.end()) return window->ui_ctx.get();
    }
    return nullptr;
}

// The data tips pinned in the figure's plots, as the windows show them: a figure's markers
// are kept by the window it is in, and go with it to another.
std::vector<SvgMarker> markers_of(const WindowManager& windows, const Figure& figure) {
    std::vector<SvgMarker> markers;
    for (WindowContext* window : windows.active_windows()) {
        if (!window->ui_ctx || !window->ui_ctx->data_interaction) continue;
        std::vector<SvgMarker> shown = window->ui_ctx->data_interaction->markers.exported(figure);
        std::move(shown.begin(), shown.end(), std::back_inserter(markers));
    }
    return markers;
}

// The document is laid out at the figure's own width, while a window lays its axes out in
// the pane that shows it; the pane's layout is kept for the input and drawing that follow.
// Its rows keep the plot height the pane keeps them (the figure's smallest row height), so
// a figure of more rows than its height holds is written as a taller page, as the pane
// scrolls through it, not with every plot squeezed to nothing.
bool write_at_own_size(const std::string& path, Figure& figure,
                       std::span<const SvgMarker> markers, std::string& why) {
    std::vector<Rect> shown;
    for (const auto& axes : figure.axes) shown.push_back(axes ? axes->viewport : Rect{});
    for (const auto& axes : figure.all_axes) shown.push_back(axes ? axes->viewport : Rect{});
    const float page = figure.compute_page_layout();
    const bool written = SvgExporter::write_svg(
        path, figure, static_cast<std::uint32_t>(std::ceil(page)), markers, &why);
    auto next = shown.begin();
    for (const auto& axes : figure.axes)
        if (const Rect r = *next++; axes) axes->viewport = r;
    for (const auto& axes : figure.all_axes)
        if (const Rect r = *next++; axes) axes->viewport = r;
    return written;
}

}  // namespace

void App::write_svg_exports() {
    AppRuntime& rt = *runtime_;
    if (!rt.window_manager) return;
    const std::vector<WindowContext*> windows = rt.window_manager->active_windows();
    for (WindowContext* window : windows) {
        if (!window->ui_ctx) continue;
        WindowUIContext& asker = *window->ui_ctx;
        const std::vector<SvgExportRequest> asked = std::exchange(asker.svg_exports, {});
        for (const SvgExportRequest& request : asked)
            write_svg_export(request.figure, request.path, &asker);
    }
    for (const FigureId id : registry_.all_ids()) {
        Figure* figure = registry_.get(id);
        if (figure == nullptr || figure->svg_path.empty()) continue;
        const std::string path = std::exchange(figure->svg_path, {});
        WindowUIContext* asker = window_showing(*rt.window_manager, id);
        write_svg_export(id, path, asker != nullptr ? asker : rt.active_ctx);
    }
}

void App::write_svg_export(FigureId id, const std::string& path, WindowUIContext* asker) {
    AppRuntime& rt = *runtime_;
    std::string why;
    Figure* figure = registry_.get(id);
    if (figure == nullptr) {
        why = "its figure was closed";
    } else if (write_at_own_size(path, *figure,
                                 rt.window_manager ? markers_of(*rt.window_manager, *figure)
                                                   : std::vector<SvgMarker>{},
                                 why)) {
        why.clear();
    } else if (why.empty()) {
        why = "the file could not be written";
    }
    if (why.empty()) {
        QUORVEL_LOG_INFO("export", "Saved SVG: {}", path);
    } else {
        QUORVEL_LOG_ERROR("export", "Failed to write SVG: {} ({})", path, why);
    }
    if (asker != nullptr && asker->imgui) {
        asker->imgui->show_status_note(why.empty() ? "Saved SVG: " + path
                                                   : "SVG not saved: " + path + " (" + why + ")",
                                       !why.empty());
        // An idle window has no frame coming to show the note.
        rt.session.redraw_tracker.request_redraw("export");
    }
    rt.svg_writes.record(path, std::move(why));
}

std::uint64_t App::svg_writes_finished() const {
    return runtime_ ? runtime_->svg_writes.finished() : 0;
}

std::optional<ExportWrite> App::svg_write_after(std::uint64_t serial, const std::string& path) const {
    if (!runtime_) return std::nullopt;
    return runtime_->svg_writes.after(serial, path);
}

}  // namespace quorvel
