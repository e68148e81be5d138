// Undo records of the series, panel, crosshair and theme commands.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/axes.hpp"
#include "core/figure.hpp"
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

// One series a delete or paste step moves out of its figure and back: kept whole while out.
struct MovedSeries {
    DeletedSeries where;
    std::unique_ptr<Series> held;  // while out, unless its figure's home took it back
};

using MovedList = std::vector<MovedSeries>;

// Where the series sits now among the figure's axes (a view may have moved its line to a
// new row): its axes first.
bool find_series(const MovedSeries& entry, AxesBase*& axes, std::size_t& index) {
    const Series* series = entry.where.series;
    const auto in = [&](AxesBase* candidate) {
        if (candidate == nullptr) return false;
        const auto& list = candidate->series();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].get() != series) continue;
            axes = candidate;
            index = i;
            return true;
        }
        return false;
    };
    if (in(entry.where.axes)) return true;
    Figure* figure = entry.where.figure;
    if (figure == nullptr) return false;
    for (const auto& slot : figure->axes)
        if (in(slot.get())) return true;
    for (const auto& slot : figure->all_axes)
        if (in(slot.get())) return true;
    return false;
}

// Takes each series out, kept in its entry (through the removal queue with an interface, as
// it may be drawn this frame); returns how many it found. Places are noted before any leaves.
std::size_t take_out(const std::shared_ptr<MovedList>& moved, ImGuiIntegration* imgui) {
    std::size_t found = 0;
    std::vector<std::size_t> present;
    for (std::size_t k = 0; k < moved->size(); ++k) {
        MovedSeries& entry = (*moved)[k];
        if (entry.held || entry.where.series == nullptr) continue;
        AxesBase* axes = nullptr;
        std::size_t index = 0;
        if (find_series(entry, axes, index)) {
            entry.where.axes = axes;
            entry.where.position = index;
            present.push_back(k);
            continue;
        }
        // Given to its figure's home and not placed yet.
        Figure* figure = entry.where.figure;
        if (figure != nullptr && figure->series_home.give_up) {
            if (std::unique_ptr<Series> back = figure->series_home.give_up(entry.where.series)) {
                entry.held = std::move(back);
                ++found;
            }
        }
    }
    // The back of each axes first, so that the places noted stay right.
    std::ranges::sort(present, std::greater<>(), [&](std::size_t k) { return (*moved)[k].where.position; });
    for (const std::size_t k : present) {
        MovedSeries& entry = (*moved)[k];
        ++found;
        if (imgui == nullptr) {
            entry.held = entry.where.axes->take_series(entry.where.position);
            continue;
        }
        imgui->pending_series_removals.push_back(
            {entry.where.axes, entry.where.series,
             [moved, k](std::unique_ptr<Series> series) { (*moved)[k].held = std::move(series); }});
    }
    return found;
}

// Puts each series back in its place, front places first; returns how many it put back.
std::size_t put_back(MovedList& moved, ImGuiIntegration* imgui) {
    std::vector<MovedSeries*> order;
    for (MovedSeries& entry : moved) order.push_back(&entry);
    std::ranges::stable_sort(order, {}, [](const MovedSeries* entry) { return entry->where.position; });
    std::size_t found = 0;
    for (MovedSeries* entry : order) {
        if (!entry->held) {
            // Its removal still waits for the frame's end: it never left.
            if (imgui == nullptr || entry->where.series == nullptr) continue;
            found += std::erase_if(imgui->pending_series_removals, [&](const auto& removal) {
                return removal.series.is(entry->where.series.get());
            }) > 0;
            continue;
        }
        Figure* figure = entry->where.figure;
        if (figure != nullptr && figure->series_home.take_back &&
            figure->series_home.take_back(entry->held, entry->where.position)) {
            ++found;
            continue;
        }
        if (AxesBase* axes = entry->where.axes) {
            axes->insert_series(entry->where.position, std::move(entry->held));
            ++found;
        }
    }
    return found;
}

std::shared_ptr<MovedList> moved_list(std::vector<DeletedSeries> series) {
    auto moved = std::make_shared<MovedList>();
    for (DeletedSeries& where : series) moved->push_back({std::move(where), nullptr});
    return moved;
}

void report_missing(UndoManager& undo, const char* what, std::size_t found, std::size_t all) {
    if (found == 0) {
        undo.report_skipped("\"" + std::string(what) + "\" skipped: its target no longer exists");
    } else if (found != all) {
        QUORVEL_LOG_WARN("app", "\"{}\": {} of {} series not found, their figure no longer holds them",
                         what, all - found, all);
    }
}

}  // namespace

DeletedSeries DeletedSeries::of(Figure* figure, AxesBase& axes, Series& series) {
    std::size_t position = 0;
    while (position < axes.series().size() && axes.series()[position].get() != &series) ++position;
    return {figure, &axes, &series, position};
}

void delete_series(UndoManager* undo, ImGuiIntegration* imgui, std::vector<DeletedSeries> deleted) {
    if (deleted.empty()) return;
    if (undo == nullptr) {
        for (const DeletedSeries& one : deleted) {
            AxesBase* axes = one.axes;
            if (axes == nullptr || one.series == nullptr) continue;
            if (imgui != nullptr) {
                imgui->pending_series_removals.push_back({axes, one.series, {}});
                continue;
            }
            MovedSeries entry{one, nullptr};
            std::size_t index = 0;
            if (find_series(entry, axes, index)) axes->remove_series(index);
        }
        return;
    }
    const std::shared_ptr<MovedList> moved = moved_list(std::move(deleted));
    take_out(moved, imgui);
    undo->push(UndoAction{
        "Delete series",
        [moved, imgui, undo] { report_missing(*undo, "Delete series", put_back(*moved, imgui), moved->size()); },
        [moved, imgui, undo] { report_missing(*undo, "Delete series", take_out(moved, imgui), moved->size()); }});
}

void push_paste_series(UndoManager& undo, ImGuiIntegration* imgui, std::vector<DeletedSeries> pasted) {
    if (pasted.empty()) return;
    const std::shared_ptr<MovedList> moved = moved_list(std::move(pasted));
    undo.push(UndoAction{
        "Paste series",
        [moved, imgui, undo = &undo] { report_missing(*undo, "Paste series", take_out(moved, imgui), moved->size()); },
        [moved, imgui, undo = &undo] { report_missing(*undo, "Paste series", put_back(*moved, imgui), moved->size()); }});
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
