// Undo records of the series, panel, crosshair and theme commands.
#include <memory>
#include <utility>

#include "core/axes_base.hpp"
#include "core/logger.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel {
namespace {

// The copies made by the last undo of one "Delete series" record, so that redo can take
// exactly those out again.
struct RemadeSeries {
    AxesRef axes;
    const Series* series = nullptr;  // compared with the axes' entries, never read
};

struct DeleteRecordState {
    std::vector<DeletedSeries> deleted;
    std::vector<RemadeSeries> remade;
};

void remake_deleted(DeleteRecordState& state, UndoManager& undo) {
    state.remade.clear();
    std::size_t missing = 0;
    for (const DeletedSeries& entry : state.deleted) {
        AxesBase* axes = entry.axes.get();
        Series* series = axes != nullptr ? SeriesClipboard::paste_to(*axes, entry.snapshot) : nullptr;
        if (series == nullptr) {
            ++missing;
            continue;
        }
        state.remade.push_back({entry.axes, series});
    }
    if (missing == state.deleted.size())
        undo.report_skipped("\"Delete series\" skipped: its target no longer exists");
    else if (missing != 0)
        QUORVEL_LOG_WARN("app",
                         "Undo of \"Delete series\": {} of {} series not put back, their axes "
                         "no longer exist",
                         missing, state.deleted.size());
}

void delete_remade(DeleteRecordState& state, WindowUIContext& ui, UndoManager& undo) {
    std::size_t deleted = 0;
    for (const RemadeSeries& entry : state.remade) {
        AxesBase* axes = entry.axes.get();
        if (axes == nullptr) continue;
        auto& list = axes->series();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].get() != entry.series) continue;
            ++deleted;
            // An interface may hold the series this frame: it leaves between frames.
            if (ui.imgui != nullptr)
                ui.imgui->pending_series_removals.emplace_back(axes, list[i].get());
            else
                axes->remove_series(i);
            break;
        }
    }
    // Redo after the put-back copies went (their axes closed, or deleted again by hand).
    if (deleted == 0) undo.report_skipped("\"Delete series\" skipped: its target no longer exists");
    state.remade.clear();
}

}  // namespace

void push_delete_series(UndoManager& undo, WindowUIContext& ui,
                        std::vector<DeletedSeries> deleted) {
    if (deleted.empty()) return;
    auto state = std::make_shared<DeleteRecordState>();
    state->deleted = std::move(deleted);
    undo.push(UndoAction{"Delete series", [state, undo = &undo] { remake_deleted(*state, *undo); },
                         [state, ui = &ui, undo = &undo] { delete_remade(*state, *ui, *undo); }});
}

void apply_layout_flags(WindowUIContext& ui, const LayoutFlags& flags) {
    if (ui.imgui == nullptr) return;
    LayoutManager& layout = ui.imgui->layout_manager();
    if (flags.inspector_visible) layout.set_inspector_visible(*flags.inspector_visible);
    if (flags.nav_rail_expanded) layout.set_nav_rail_expanded(*flags.nav_rail_expanded);
}

void push_layout_change(UndoManager& undo, WindowUIContext& ui, const std::string& description,
                        LayoutFlags before, LayoutFlags after) {
    undo.push(UndoAction{description, [ui = &ui, before] { apply_layout_flags(*ui, before); },
                         [ui = &ui, after] { apply_layout_flags(*ui, after); }});
}

void push_crosshair_change(UndoManager& undo, WindowUIContext& ui, bool before, bool after) {
    auto apply = [ui = &ui](bool enabled) {
        if (ui->data_interaction != nullptr) ui->data_interaction->crosshair.enabled = enabled;
    };
    undo.push(UndoAction{after ? "Show crosshair" : "Hide crosshair",
                         [apply, before] { apply(before); }, [apply, after] { apply(after); }});
}

void push_theme_change(UndoManager& undo, const std::string& description, std::string previous,
                       std::string target) {
    auto apply = [](const std::string& name) {
        ui::ThemeManager& themes = ui::ThemeManager::instance();
        themes.set_theme(name);
        themes.apply_to_imgui();
    };
    undo.push(UndoAction{description, [apply, previous = std::move(previous)] { apply(previous); },
                         [apply, target = std::move(target)] { apply(target); }});
}

}  // namespace quorvel
