#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/figure_registry.hpp"
#include "core/types.hpp"

namespace quorvel {

class Figure;
class TabBar;

// What a window keeps of one of its figures; it travels with a figure moved to another window.
struct FigureState {
    // Limits of the 2D axes (x, y), one per non-null 2D axes, taken when the figure was left.
    std::vector<std::pair<AxisLimits, AxisLimits>> axes_snapshots;
    bool is_modified = false;
    std::string custom_title;
};

// A window's figures in tab order, by id (the registry owns the figures), with the active
// figure, per-figure state and the operations behind the tab strip. UI callbacks queue a
// create, close or switch; process_pending carries the queue out once per frame.
class FigureManager {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit FigureManager(FigureRegistry& registry);

    void set_tab_bar(TabBar* tab_bar);
    void sync_tab_bar();

    FigureId create_figure(const FigureConfig& config);
    // Takes a figure made elsewhere (read from a file) as a new figure of this window, named
    // and shown like one made here. Null: nothing happens.
    FigureId adopt_figure(std::unique_ptr<Figure> figure);
    FigureId duplicate_figure(FigureId id);
    bool close_figure(FigureId id);
    bool close_all_except(FigureId id);
    bool close_to_right(FigureId id);
    // Takes a figure out of this window without destroying it (first half of a move).
    FigureState remove_figure(FigureId id);
    // Adopts a registered figure (second half of a move) and makes it active.
    void add_figure(FigureId id, FigureState state);

    void switch_to(FigureId id);
    void switch_to_next();
    void switch_to_previous();
    // Moves `from` to the position `to` has.
    void move_tab(FigureId from, FigureId to);

    // The new figure is shown once made: a switch queued before it is dropped.
    void queue_create() {
        pending_create = true;
        pending_switch = INVALID_FIGURE_ID;
    }
    // A later call replaces an earlier one. A close request for the figure being closed right
    // now (its tab's own close callback firing) is dropped.
    void queue_close(FigureId id);
    void queue_switch(FigureId id) { pending_switch = id; }
    bool process_pending();

    Figure* active_figure() const;
    Figure* get_figure(FigureId id) const;
    std::size_t count() const { return ordered_ids.size(); }

    std::string get_title(FigureId id) const;
    void set_title(FigureId id, const std::string& title);
    static std::string default_title(FigureId id);
    // The title a new figure gets: "Figure <id>", or, when a tab already has that title (one
    // renamed so, here or in another window), "Figure <id> (2)", "(3)" and on, the first
    // that no tab has.
    std::string unused_title(FigureId id) const;

    FigureState& state(FigureId id);
    const FigureState& state(FigureId id) const;
    FigureState& active_state() { return state(active_id); }
    void mark_modified(FigureId id, bool modified);
    bool is_modified(FigureId id) const;
    bool can_close(FigureId id) const;
    // Whether a close of `id` would be carried out: it is listed and is not a last figure
    // that the window keeps.
    bool closable(FigureId id) const;
    // Why a close of `id` is refused when it is the last figure of a window that keeps it;
    // else empty.
    std::string close_refusal(FigureId id) const;

    std::size_t id_to_pos(FigureId id) const;
    FigureId pos_to_id(std::size_t pos) const;
    std::uint64_t next_figure_number() const;

    void save_active_state();
    void restore_state(FigureId id);
    void ensure_states();

    // Read directly by the window's tab callbacks (tab index -> id).
    std::vector<FigureId> ordered_ids;
    FigureId active_id = INVALID_FIGURE_ID;
    FigureId pending_switch = INVALID_FIGURE_ID;
    FigureId pending_close = INVALID_FIGURE_ID;
    bool pending_create = false;

    std::function<void(FigureId, Figure*)> on_figure_changed;
    std::function<void(FigureId)> on_figure_closed;  // just before the figure is destroyed
    // Destroys a closed figure; set by the window set-up to the window manager's
    // destroy_figure, so that every holder hears of it. Unset: the registry drops it.
    std::function<void(FigureId)> destroy_figure;
    // Closing the last figure calls this instead and keeps the figure (its window closes,
    // taking the figure along). Without it the last figure closes like any other and the
    // manager is left empty.
    std::function<void()> on_close_last_figure;
    // A window that never gives up its last figure (a viewer that plots into it): closing
    // that figure is refused, and on_close_refused is told why.
    bool keep_last_figure = false;
    std::function<void(FigureId, const std::string& reason)> on_close_refused;
    // Names a figure that a view fills (a viewer's log or live plots), such as "the log's
    // figure"; empty for a figure of the user's. Such a figure stays the view's: a figure
    // file loaded while it is active opens as a new figure. Unset: every figure is the user's.
    std::function<std::string(FigureId)> view_figure_name;
    // Whether a tab of another window has this title; set by the window set-up. Unset: only
    // this window's tabs are asked.
    std::function<bool(const std::string& title)> title_taken_elsewhere;

private:
    FigureId adopt_new_figure(FigureId id);
    void discard(FigureId id);
    void notify_changed();
    void set_tab_bar_active();

    FigureRegistry& registry_;
    std::unordered_map<FigureId, FigureState> states_;
    TabBar* tab_bar_ = nullptr;
    FigureId closing_id_ = INVALID_FIGURE_ID;
};

// A deep copy of a figure's axes, series and settings (2D shapes and 3D shapes are not
// copied; exports, animation and the frame callback neither).
std::unique_ptr<Figure> copy_figure(const Figure& source);

}  // namespace quorvel
