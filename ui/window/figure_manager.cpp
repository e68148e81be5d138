/*
 * Keeps a window's figures in tab order (ordered_ids), with a state record per figure (title,
 * modified flag, saved axis limits) and the active id. The figures themselves live in a shared
 * FigureRegistry. Creating, duplicating and adopting register a figure in the registry, append it,
 * and switch to it. Closing and removing take a figure out of the order, the state records and the
 * tab bar, and make the figure now at the same position active. Switching saves the old figure's
 * axis limits before restoring the new one's. An optional TabBar mirrors the order and is fully
 * rebuilt by sync_tab_bar after bulk changes. Deferred requests are applied by process_pending:
 * create, then close, then switch.
 */
#include "ui/window/figure_manager.hpp"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/logger.hpp"
#include "ui/window/tab_bar.hpp"

namespace quorvel {

// Takes every figure the registry already holds, gives each the default title, and makes the first
// one active.
FigureManager::FigureManager(FigureRegistry& registry) : registry_(registry) {
    states_.max_load_factor(1.0f);
    ordered_ids = registry_.all_ids();
    for (const FigureId id : ordered_ids) states_[id].custom_title = default_title(id);
    if (!ordered_ids.empty()) active_id = ordered_ids.front();
}

std::string FigureManager::default_title(FigureId id) { return "Figure " + std::to_string(id); }

void FigureManager::set_tab_bar(TabBar* tab_bar) {
    tab_bar_ = tab_bar;
    if (tab_bar_ != nullptr) sync_tab_bar();
}

// Clears the bar and re-adds one tab per figure in order, then marks the active tab.
void FigureManager::sync_tab_bar() {
    if (tab_bar_ == nullptr) return;
    tab_bar_->clear_tabs();
    for (const FigureId id : ordered_ids) tab_bar_->add_tab(get_title(id), true);
    set_tab_bar_active();
}

// Does nothing when the active id is not listed, for example when it is INVALID_FIGURE_ID.
void FigureManager::set_tab_bar_active() {
    if (tab_bar_ == nullptr) return;
    const std::size_t pos = id_to_pos(active_id);
    if (pos != npos) tab_bar_->set_active_tab(pos);
}

void FigureManager::notify_changed() {
    if (on_figure_changed) on_figure_changed(active_id, registry_.get(active_id));
}

FigureId FigureManager::adopt_new_figure(FigureId id) {
    ordered_ids.push_back(id);
    QUORVEL_LOG_TRACE("figure", "Created figure id={}", id);
    // Titled by the id, as every other "Figure N" is: a count of the window's figures would
    // repeat a number once a figure has left (detached, moved, closed).
    states_[id].custom_title = unused_title(id);
    // The tab is added before switch_to so that set_tab_bar_active can find its position.
    if (tab_bar_ != nullptr) tab_bar_->add_tab(get_title(id), true);
    switch_to(id);
    return id;
}

// New figures start with a single 1×1 subplot.
FigureId FigureManager::create_figure(const FigureConfig& config) {
    auto figure = std::make_unique<Figure>(config);
    figure->subplot(1, 1, 1);
    return adopt_figure(std::move(figure));
}

FigureId FigureManager::adopt_figure(std::unique_ptr<Figure> figure) {
    // A null figure registers nothing and returns INVALID_FIGURE_ID.
    if (!figure) return INVALID_FIGURE_ID;
    return adopt_new_figure(registry_.register_figure(std::move(figure)));
}

FigureId FigureManager::duplicate_figure(FigureId id) {
    const Figure* source = registry_.get(id);
    if (source == nullptr) return INVALID_FIGURE_ID;
    return adopt_new_figure(registry_.register_figure(copy_figure(*source)));
}

// Checks in order: not listed, then refused (the reason goes to the log and to on_close_refused),
// then the last figure with on_close_last_figure set. Each of these returns false without touching
// the order.
bool FigureManager::close_figure(FigureId id) {
    const std::size_t pos = id_to_pos(id);
    if (pos == npos) return false;
    QUORVEL_LOG_TRACE("figure", "Closing figure id={}", id);
    if (const std::string reason = close_refusal(id); !reason.empty()) {
        QUORVEL_LOG_INFO("figure", "{}", reason);
        if (on_close_refused) on_close_refused(id, reason);
        return false;
    }
    if (ordered_ids.size() == 1 && on_close_last_figure) {
        on_close_last_figure();  // the window goes, with its figure
        return false;
    }
    // closing_id_ is set while the callbacks and tab removal run, so a queue_close they trigger
    // for this id is ignored.
    closing_id_ = id;
    if (on_figure_closed) on_figure_closed(id);
    if (tab_bar_ != nullptr) tab_bar_->remove_tab(pos);
    closing_id_ = INVALID_FIGURE_ID;
    ordered_ids.erase(ordered_ids.begin() + static_cast<std::ptrdiff_t>(pos));
    states_.erase(id);
    discard(id);
    // The next figure moves into the closed position. With [4,7,9], closing 7 (position 1) makes 9
    // active, and closing 9 (position 2) makes 7 active, because position 2 is clamped to 1.
    if (active_id == id)
        active_id = ordered_ids.empty() ? INVALID_FIGURE_ID
                                        : ordered_ids[std::min(pos, ordered_ids.size() - 1)];
    set_tab_bar_active();
    notify_changed();
    return true;
}

// Closes every other figure without close_refusal checks or per-tab removal. The tab bar is
// rebuilt once at the end.
bool FigureManager::close_all_except(FigureId id) {
    if (id_to_pos(id) == npos) return false;
    save_active_state();
    const std::vector<FigureId> others = ordered_ids;
    for (const FigureId other : others) {
        if (other == id) continue;
        if (on_figure_closed) on_figure_closed(other);
        states_.erase(other);
        discard(other);
    }
    ordered_ids = {id};
    active_id = id;
    sync_tab_bar();
    notify_changed();
    return true;
}

bool FigureManager::close_to_right(FigureId id) {
    const std::size_t pos = id_to_pos(id);
    // Returns false when the figure is unlisted or already the last tab.
    if (pos == npos || pos + 1 == ordered_ids.size()) return false;
    save_active_state();
    const std::vector<FigureId> right(ordered_ids.begin() + static_cast<std::ptrdiff_t>(pos) + 1,
                                      ordered_ids.end());
    for (const FigureId other : right) {
        if (on_figure_closed) on_figure_closed(other);
        states_.erase(other);
        discard(other);
    }
    ordered_ids.resize(pos + 1);
    // The active figure stays when it was left of or at `id`; otherwise `id` becomes active.
    if (id_to_pos(active_id) == npos) active_id = id;
    sync_tab_bar();
    notify_changed();
    return true;
}

// A destroy_figure hook, when set, replaces unregistering the figure from the registry.
void FigureManager::discard(FigureId id) {
    if (destroy_figure) {
        destroy_figure(id);
    } else {
        registry_.unregister_figure(id);
    }
}

// Unlike close_figure, this leaves the figure registered and returns its state record, ready for
// add_figure elsewhere. An unlisted id gives a default record.
FigureState FigureManager::remove_figure(FigureId id) {
    const std::size_t pos = id_to_pos(id);
    if (pos == npos) return {};
    QUORVEL_LOG_TRACE("figure", "Removing figure id={}", id);
    const bool was_active = id == active_id;
    // Saving first puts the current axis limits into the record that leaves with the figure.
    if (was_active) save_active_state();
    FigureState removed;
    if (auto it = states_.find(id); it != states_.end()) {
        removed = std::move(it->second);
        states_.erase(it);
    }
    if (tab_bar_ != nullptr) {
        // The tab's own close callback must not queue a close of the figure that moves on.
        closing_id_ = id;
        tab_bar_->remove_tab(pos);
        closing_id_ = INVALID_FIGURE_ID;
    }
    ordered_ids.erase(ordered_ids.begin() + static_cast<std::ptrdiff_t>(pos));
    if (was_active) {
        active_id = ordered_ids.empty() ? INVALID_FIGURE_ID
                                        : ordered_ids[std::min(pos, ordered_ids.size() - 1)];
    }
    set_tab_bar_active();
    notify_changed();
    return removed;
}

void FigureManager::add_figure(FigureId id, FigureState state) {
    // Ignores an id that is already listed or that the registry does not know.
    if (id_to_pos(id) != npos || registry_.get(id) == nullptr) return;
    QUORVEL_LOG_TRACE("figure", "Adding figure id={}", id);
    ordered_ids.push_back(id);
    states_[id] = std::move(state);
    if (tab_bar_ != nullptr) tab_bar_->add_tab(get_title(id), true);
    switch_to(id);
}

// Saves before active_id changes, because save_active_state reads the outgoing active_id.
void FigureManager::switch_to(FigureId id) {
    if (id_to_pos(id) == npos || id == active_id) return;
    QUORVEL_LOG_TRACE("figure", "Switching to figure id={} (from id={})", id, active_id);
    save_active_state();
    active_id = id;
    restore_state(id);
    set_tab_bar_active();
    notify_changed();
}

void FigureManager::switch_to_next() {
    const std::size_t pos = id_to_pos(active_id);
    if (ordered_ids.size() < 2 || pos == npos) return;
    // Wraps around: with 3 figures, next after position 2 is position 0.
    switch_to(ordered_ids[(pos + 1) % ordered_ids.size()]);
}

void FigureManager::switch_to_previous() {
    const std::size_t pos = id_to_pos(active_id);
    if (ordered_ids.size() < 2 || pos == npos) return;
    switch_to(ordered_ids[pos == 0 ? ordered_ids.size() - 1 : pos - 1]);
}

// Inserts at `to`'s position before the erase: [a,b,c] moving a to c gives [b,c,a], and moving c
// to a gives [c,a,b].
void FigureManager::move_tab(FigureId from, FigureId to) {
    const std::size_t i = id_to_pos(from);
    const std::size_t j = id_to_pos(to);
    if (i == npos || j == npos || i == j) return;
    ordered_ids.erase(ordered_ids.begin() + static_cast<std::ptrdiff_t>(i));
    ordered_ids.insert(ordered_ids.begin() + static_cast<std::ptrdiff_t>(j), from);
    sync_tab_bar();
}

// Keeps one pending close; a later call replaces it.
void FigureManager::queue_close(FigureId id) {
    if (id != INVALID_FIGURE_ID && id == closing_id_) return;
    pending_close = id;
}

bool FigureManager::process_pending() {
    bool acted = false;
    if (pending_create) {
        // A new figure takes the active figure's size, or 1280×720 without one.
        FigureConfig config{1280, 720};
        if (const Figure* active = active_figure()) config = {active->width, active->height};
        create_figure(config);
        pending_create = false;
        acted = true;
    }
    if (pending_close != INVALID_FIGURE_ID) {
        // Pending fields are cleared before acting, so a request queued during the call is kept
        // for the next pass.
        const FigureId id = pending_close;
        pending_close = INVALID_FIGURE_ID;
        close_figure(id);
        acted = true;
    }
    if (pending_switch != INVALID_FIGURE_ID) {
        const FigureId id = pending_switch;
        pending_switch = INVALID_FIGURE_ID;
        // The switch counts as acted only when the figure is still listed and not already active.
        if (id_to_pos(id) != npos && id != active_id) {
            switch_to(id);
            acted = true;
        }
    }
    return acted;
}

Figure* FigureManager::active_figure() const { return registry_.get(active_id); }
Figure* FigureManager::get_figure(FigureId id) const { return registry_.get(id); }

std::string FigureManager::get_title(FigureId id) const {
    const auto it = states_.find(id);
    // An empty custom title falls back to "Figure N".
    if (it != states_.end() && !it->second.custom_title.empty()) return it->second.custom_title;
    return default_title(id);
}

// A title counts as taken when another listed figure here shows it, or when title_taken_elsewhere
// says so. If "Figure 5" is taken, the next try is "Figure 5 (2)", then "Figure 5 (3)".
std::string FigureManager::unused_title(FigureId id) const {
    const auto taken = [this, id](const std::string& title) {
        for (const FigureId shown : ordered_ids)
            if (shown != id && get_title(shown) == title) return true;
        return title_taken_elsewhere && title_taken_elsewhere(title);
    };
    const std::string plain = default_title(id);
    std::string title = plain;
    for (std::uint64_t n = 2; taken(title); ++n) title = plain + " (" + std::to_string(n) + ")";
    return title;
}

void FigureManager::set_title(FigureId id, const std::string& title) {
    // Unknown ids are ignored. The tab is renamed only when the figure is listed.
    ensure_states();
    const auto it = states_.find(id);
    if (it == states_.end()) return;
    it->second.custom_title = title;
    const std::size_t pos = id_to_pos(id);
    if (tab_bar_ != nullptr && pos != npos) tab_bar_->set_tab_title(pos, title);
}

FigureState& FigureManager::state(FigureId id) {
    ensure_states();
    const auto it = states_.find(id);
    if (it != states_.end()) return it->second;
    // Unknown ids get a scratch record; it is reset each time so that nothing written
    // through it leaks into the next caller.
    static FigureState scratch;
    scratch = FigureState{};
    return scratch;
}

const FigureState& FigureManager::state(FigureId id) const {
    static const FigureState empty;
    const auto it = states_.find(id);
    return it != states_.end() ? it->second : empty;
}

void FigureManager::mark_modified(FigureId id, bool modified) {
    ensure_states();
    if (auto it = states_.find(id); it != states_.end()) it->second.is_modified = modified;
}

bool FigureManager::is_modified(FigureId id) const {
    const auto it = states_.find(id);
    return it != states_.end() && it->second.is_modified;
}

// Ignores the id: any figure can close while more than one is listed.
bool FigureManager::can_close(FigureId) const { return ordered_ids.size() > 1; }

bool FigureManager::closable(FigureId id) const {
    return id_to_pos(id) != npos && close_refusal(id).empty();
}

std::string FigureManager::close_refusal(FigureId id) const {
    // Refusal applies only with keep_last_figure set, exactly one figure left, and that figure
    // being `id`.
    if (!keep_last_figure || ordered_ids.size() != 1 || id_to_pos(id) == npos) return {};
    return get_title(id) + " stays open: this window keeps its last figure";
}

std::size_t FigureManager::id_to_pos(FigureId id) const {
    const auto it = std::find(ordered_ids.begin(), ordered_ids.end(), id);
    return it == ordered_ids.end() ? npos : static_cast<std::size_t>(it - ordered_ids.begin());
}

FigureId FigureManager::pos_to_id(std::size_t pos) const {
    return pos < ordered_ids.size() ? ordered_ids[pos] : INVALID_FIGURE_ID;
}

// The result is at least the figure count, and one past the largest N in any "Figure N" title.
// Titles "Figure 3" and "Figure 7" with 2 figures give 8; stoull also reads 7 from "Figure 7 (2)".
std::uint64_t FigureManager::next_figure_number() const {
    std::uint64_t n = ordered_ids.size();
    for (const auto& [id, state] : states_) {
        const std::string& title = state.custom_title;
        if (title.rfind("Figure ", 0) != 0) continue;
        try {
            const std::uint64_t v = std::stoull(title.substr(7));
            if (v >= n) n = v + 1;
        } catch (const std::exception&) {
            // Not a number: this title takes no part.
        }
    }
    return n;
}

// Snapshots pair the x and y limits of each non-null axes, in order. Nothing is saved without both
// a figure and a record.
void FigureManager::save_active_state() {
    ensure_states();
    const Figure* figure = registry_.get(active_id);
    const auto it = states_.find(active_id);
    if (figure == nullptr || it == states_.end()) return;
    auto& snapshots = it->second.axes_snapshots;
    snapshots.clear();
    for (const auto& axes : figure->axes) {
        if (axes) snapshots.emplace_back(axes->x_limits(), axes->y_limits());
    }
}

void FigureManager::restore_state(FigureId id) {
    Figure* figure = registry_.get(id);
    const auto it = states_.find(id);
    if (figure == nullptr || it == states_.end()) return;
    // Snapshots were taken of the non-null axes only, so they pair up in that order. Axes
    // whose limits moved since (a wheel zoom in an inactive pane, a pan, a command) show a
    // newer view than the snapshot and keep it.
    const auto& snapshots = it->second.axes_snapshots;
    std::size_t i = 0;
    for (const auto& owned : figure->axes) {
        // Axes added after the snapshot was taken find none left and keep their limits.
        if (i == snapshots.size()) break;
        Axes* axes = owned.get();
        if (axes == nullptr) continue;
        const auto& [x, y] = snapshots[i++];
        if (axes->x_limits() != x || axes->y_limits() != y) continue;
        axes->xlim(x.min, x.max);
        axes->ylim(y.min, y.max);
    }
}

// Gives each listed figure that lacks a record one with its default title; existing records are
// left alone.
void FigureManager::ensure_states() {
    for (const FigureId id : ordered_ids) {
        if (!states_.contains(id)) states_[id].custom_title = default_title(id);
    }
}

}  // namespace quorvel
