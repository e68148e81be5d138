// The table of random user actions. Each action is a small function that draws its choices
// from the step's dice, does one thing a user can do, and says what it did.
#include <iterator>
#include <string>

#include "adapters/px4/px4_program.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "render/window_context.hpp"
#include "tests/adapters/px4/action_run/action_run.hpp"
#include "ui/commands/key_codes.hpp"

namespace quorvel::adapters::px4::action_run {
namespace {

// Modifier masks for the key and mouse actions; they are ORed together for the Ctrl+Shift entries
// in the key table.
constexpr int kShift = mod::shift;
constexpr int kCtrl = mod::ctrl;

// Gives a step text such as "w2 (123,45)" for window 2 at (123.7, 45.2): the coordinates are
// truncated toward zero.
std::string at_text(const WindowPoint& p) {
    return "w" + std::to_string(p.window) + " (" + std::to_string(static_cast<int>(p.x)) + "," +
           std::to_string(static_cast<int>(p.y)) + ")";
}

// Draws one element with dice.below(size) and returns a reference into the vector, so the vector
// must outlive the reference. Every caller here either checks that the vector is not empty first
// or passes a fixed non-empty table.
template <typename T>
const T& pick(StepDice& dice, const std::vector<T>& items) {
    return items[dice.below(items.size())];
}

// A window showing figures: the main one most of the time.
std::uint32_t pick_window(ActionRun& run, StepDice& dice) {
    // Returns 0 when no window shows figures. Otherwise the first window wins 60% of the time, and
    // the other 40% is a uniform draw that can also land on it. With three windows the first is
    // chosen 0.6 + 0.4/3 ≈ 73% of the time.
    const auto windows = run.figure_windows();
    if (windows.empty()) return 0;
    if (windows.size() == 1 || dice.chance(0.6)) return windows.front();
    return pick(dice, windows);
}

// A point of the window: on a line's data (hovering it), inside an axes, or anywhere.
WindowPoint pick_point(ActionRun& run, StepDice& dice, std::uint32_t window_id) {
    // This point at (0, 0) is what a missing window gives. Later failures return it with the
    // random coordinates drawn below.
    WindowPoint fallback{window_id, 0.0, 0.0};
    const WindowContext* w = run.window(window_id);
    if (w == nullptr) return fallback;
    // A zero swapchain extent falls back to 800×600 so the anywhere point still has a range to be
    // drawn from.
    const double width = w->swapchain.extent.width > 0 ? w->swapchain.extent.width : 800.0;
    const double height = w->swapchain.extent.height > 0 ? w->swapchain.extent.height : 600.0;
    fallback.x = dice.between(0.0, width);
    fallback.y = dice.between(0.0, height);
    // One roll chooses among three outcomes. Below 0.15 the point is anywhere in the window. Below
    // 0.6 it tries a line's data point. Otherwise, or when the line attempt fails, it is a point
    // inside the chosen axes' viewport.
    const double roll = dice.between(0.0, 1.0);
    if (roll < 0.15) return fallback;

    // This parses as (chance || empty) ? active : pick. It takes the active figure 80% of the
    // time, and always when the window lists no assigned figures.
    const std::uint64_t figure_id =
        dice.chance(0.8) || w->assigned_figures.empty() ? w->active_figure_id : pick(dice, w->assigned_figures);
    // An unknown id or a figure without axes gives the anywhere point.
    const Figure* figure = run.program().app.registry().get(figure_id);
    if (figure == nullptr || figure->axes.empty()) return fallback;
    // The axes index is drawn before the branch and is also what data_point is given, so the point
    // maps through the same axes that was read.
    const std::size_t axes_index = dice.below(figure->axes.size());
    const Axes* axes = figure->axes[axes_index].get();
    if (axes == nullptr) return fallback;
    if (roll < 0.6 && !axes->series().empty()) {
        // Series that are not line series cast to null and fall through to the viewport point.
        const auto* line = dynamic_cast<const LineSeries*>(axes->series()[dice.below(axes->series().size())].get());
        // Equal x and y lengths make the drawn index i valid for both vectors.
        if (line != nullptr && !line->x.empty() && line->x.size() == line->y.size()) {
            const std::size_t i = dice.below(line->x.size());
            // When data_point gives no point, the code falls through to the viewport rather than
            // returning.
            if (auto at = run.data_point(window_id, figure_id, axes_index, line->x[i], line->y[i])) {
                at->y += dice.between(-2.0, 2.0);  // near the line, as a hand puts it
                return *at;
            }
        }
    }
    // A viewport of one pixel or less in either size returns the anywhere point. Otherwise the
    // point is uniform within [x, x+w) × [y, y+h).
    const Rect& v = axes->viewport;
    if (v.w <= 1.0f || v.h <= 1.0f) return fallback;
    return {window_id, v.x + dice.between(0.0, v.w), v.y + dice.between(0.0, v.h)};
}

// Gives no modifier 70% of the time, Shift 18% and Ctrl 12%, and never both; for example, a roll
// of 0.8 gives Shift.
int pick_mods(StepDice& dice) {
    const double roll = dice.between(0.0, 1.0);
    return roll < 0.7 ? 0 : roll < 0.88 ? kShift : kCtrl;
}

// --- The program's menus and panels ----------------------------------------------------------

std::string open_log(ActionRun& run, StepDice& dice) {
    // Returns a note without acting when the run has no logs in its options. Otherwise it opens
    // one drawn uniformly by index.
    if (run.options().logs.empty()) return "open log: no log to open";
    const std::size_t which = dice.below(run.options().logs.size());
    run.open_log(which);
    return "open log " + std::to_string(which);
}

// Draws no dice, like the other actions with an unnamed dice parameter.
std::string auto_plot(ActionRun& run, StepDice&) {
    run.auto_plot();
    return "Plots > Auto Plot";
}

std::string close_all_plots(ActionRun& run, StepDice&) {
    run.close_all_plots();
    return "Plots > Close All Plots";
}

std::string plot_log_field(ActionRun& run, StepDice& dice) {
    // The topic comes from the plot manager's available topics and the field from that topic's
    // fields. Each stage returns a note when it has nothing to offer, and nothing is plotted then.
    const Px4PlotManager& plots = run.program().shell.plot_manager;
    if (!run.program().shell.reader.is_open()) return "plot log field: no log open";
    const auto topics = plots.available_topics();
    if (topics.empty()) return "plot log field: no topics";
    const std::string& topic = pick(dice, topics);
    const auto fields = plots.topic_fields(topic);
    if (fields.empty()) return "plot log field: " + topic + " has no fields";
    const std::string& field = pick(dice, fields);
    run.plot_log_field(topic, field);
    return "plot log field " + topic + " " + field;
}

// Connect is chosen three times as often as disconnect, so the run spends most of its time
// connected.
std::string connect_or_disconnect(ActionRun& run, StepDice& dice) {
    if (dice.chance(0.75)) {
        run.connect();
        return "Connection > Connect";
    }
    run.disconnect();
    return "Connection > Disconnect";
}

std::string live_datagrams(ActionRun& run, StepDice& dice) {
    // Sends a burst of 1 to 12 frames drawn from the pool with repeats allowed. The step text
    // lists the pool indices in send order, such as "3,0,3", followed by the number send_datagrams
    // returns.
    const auto& pool = run.frames_to_send();
    std::vector<std::vector<std::uint8_t>> burst;
    std::string names;
    const std::size_t n = 1 + dice.below(12);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = dice.below(pool.size());
        burst.push_back(pool[k]);
        names += (names.empty() ? "" : ",") + std::to_string(k);
    }
    const std::size_t counted = run.send_datagrams(burst);
    return "live datagrams [" + names + "] counted " + std::to_string(counted);
}

std::string plot_live_field(ActionRun& run, StepDice& dice) {
    // Field names come from the channel's newest message. A channel without one, or with no
    // fields, gives a note and nothing is plotted.
    const Px4Bridge& bridge = run.program().shell.bridge;
    const auto channels = bridge.channel_names();
    if (channels.empty()) return "plot live field: no channels";
    const std::string& channel = pick(dice, channels);
    const auto newest = bridge.channel_latest(channel);
    if (!newest || newest->fields.empty()) return "plot live field: " + channel + " is empty";
    const std::string& field = newest->fields[dice.below(newest->fields.size())].name;
    run.plot_live_field(channel, field);
    return "plot live field " + channel + " " + field;
}

// --- Keys and commands -----------------------------------------------------------------------

struct KeyChoice {
    // A character or key:: code.
    int key;
    // A mask of kShift and kCtrl.
    int mods;
    // The text used in the step's description.
    const char* name;
};

// The keys of the plot views, tools, selection, clipboard, undo, tabs and panes. The
// animation keys are left out: pausing the figure's animation pauses the viewer itself.
const std::vector<KeyChoice>& key_choices() {
    // The table is static, so the pointer press_key keeps into it stays valid. 'Z', 'C' and
    // backslash appear with different masks as separate entries.
    static const std::vector<KeyChoice> keys = {
        {'A', 0, "A"},          {'H', 0, "H"},          {'R', 0, "R"},
        {'G', 0, "G"},          {'C', 0, "C"},          {'F', 0, "F"},
        {'L', 0, "L"},          {'B', 0, "B"},          {key::home, 0, "Home"},
        {'P', 0, "P"},          {'S', 0, "S"},          {'Z', 0, "Z"},
        {'M', 0, "M"},          {key::tab, 0, "Tab"},   {key::escape, 0, "Escape"},
        {key::del, 0, "Delete"}, {'Z', kCtrl, "Ctrl+Z"}, {'Z', kCtrl | kShift, "Ctrl+Shift+Z"},
        {'C', kCtrl, "Ctrl+C"}, {'X', kCtrl, "Ctrl+X"}, {'V', kCtrl, "Ctrl+V"},
        {'T', kCtrl, "Ctrl+T"}, {'W', kCtrl, "Ctrl+W"}, {'Q', 0, "Q"},
        {key::backslash, kCtrl, "Ctrl+\\"}, {key::backslash, kCtrl | kShift, "Ctrl+Shift+\\"},
        {'1', 0, "1"},          {'2', 0, "2"},          {'3', 0, "3"},
    };
    return keys;
}

// Whether closing a figure of the window ends the program: its main window's last figure.
bool closing_ends_program(ActionRun& run, std::uint32_t window) {
    // This is true only for the main window when it holds at most one figure.
    return window == run.main_window() && run.window_figures(window).size() <= 1;
}

std::string press_key(ActionRun& run, StepDice& dice) {
    const std::uint32_t window = pick_window(run, dice);
    // A pointer is used so the choice can be replaced by a second draw below.
    const KeyChoice* choice = &pick(dice, key_choices());
    // Closing the last figure ends the program, and the run starts it again: now and then.
    const bool closes = (choice->key == 'W' && choice->mods == kCtrl) || (choice->key == 'Q' && choice->mods == 0);
    // There is only one redraw, and it can land on Ctrl+W or Q again, so the program can still end
    // a little more often than 10% of these steps.
    if (closes && closing_ends_program(run, window) && !dice.chance(0.1)) choice = &pick(dice, key_choices());
    // Keys act on the axes under the pointer; a user has it over the plot.
    const WindowPoint at = pick_point(run, dice, window);
    // The move comes first so the pointer is over the chosen point when the key arrives.
    run.move(at);
    run.key(window, choice->key, choice->mods);
    return std::string("key ") + choice->name + " at " + at_text(at);
}

// Commands chosen from the command bar and palette.
std::string run_command(ActionRun& run, StepDice& dice) {
    // This is a static list of command ids. A command that run.command refuses is still a step and
    // is marked "(not run)" in the text.
    static const std::vector<std::string> ids = {
        "view.zoom_in",      "view.zoom_out",          "view.close_split",
        "view.reset_splits", "view.split_right",       "view.split_down",
        "tool.roi",          "tool.select",            "tool.box_zoom",
        "tool.pan",          "tool.measure",           "tool.annotate",
        "series.cycle_selection", "series.deselect",   "view.toggle_crosshair",
        "panel.toggle_inspector", "panel.toggle_data_editor", "panel.toggle_timeline",
        "figure.next_tab",   "figure.prev_tab",        "view.autofit",
        "edit.undo",         "edit.redo",              "figure.new",
    };
    const std::uint32_t window = pick_window(run, dice);
    const std::string& id = pick(dice, ids);
    const bool ran = run.command(window, id);
    return "command " + id + " in w" + std::to_string(window) + (ran ? "" : " (not run)");
}

// --- The mouse -------------------------------------------------------------------------------

std::string move_mouse(ActionRun& run, StepDice& dice) {
    const std::uint32_t window = pick_window(run, dice);
    // Makes 1 to 4 moves, each to a point drawn independently in the same window.
    const int moves = 1 + static_cast<int>(dice.below(4));
    std::string text = "move";
    for (int i = 0; i < moves; ++i) {
        const WindowPoint at = pick_point(run, dice, window);
        run.move(at);
        text += " " + at_text(at);
    }
    return text;
}

std::string click(ActionRun& run, StepDice& dice) {
    const std::uint32_t window = pick_window(run, dice);
    const WindowPoint at = pick_point(run, dice, window);
    // Button 0 is used 80% of the time and button 1 otherwise.
    const int button = dice.chance(0.8) ? 0 : 1;
    const int mods = pick_mods(dice);
    run.click(at, button, mods);
    return "click " + at_text(at) + " button " + std::to_string(button) + " mods " + std::to_string(mods);
}

std::string double_click(ActionRun& run, StepDice& dice) {
    const std::uint32_t window = pick_window(run, dice);
    const WindowPoint at = pick_point(run, dice, window);
    // A double click always uses button 0 with no modifiers.
    run.double_click(at, 0, 0);
    return "double click " + at_text(at);
}

std::string drag(ActionRun& run, StepDice& dice) {
    const std::uint32_t window = pick_window(run, dice);
    const WindowPoint from = pick_point(run, dice, window);
    // The end point is drawn like the start point; only its x and y are passed, and its window is
    // the same one.
    const WindowPoint to = pick_point(run, dice, window);
    const double roll = dice.between(0.0, 1.0);
    // Button 0 is used 70% of the time, and buttons 1 and 2 15% each.
    const int button = roll < 0.7 ? 0 : roll < 0.85 ? 1 : 2;
    const int mods = pick_mods(dice);
    run.drag(from, to.x, to.y, button, mods);
    return "drag " + at_text(from) + " to (" + std::to_string(static_cast<int>(to.x)) + "," +
           std::to_string(static_cast<int>(to.y)) + ") button " + std::to_string(button) +
           " mods " + std::to_string(mods);
}

std::string scroll(ActionRun& run, StepDice& dice) {
    const std::uint32_t window = pick_window(run, dice);
    const WindowPoint at = pick_point(run, dice, window);
    // Scrolls one step up or down with equal odds.
    const double dy = dice.chance(0.5) ? 1.0 : -1.0;
    run.scroll(at, dy);
    return "scroll " + at_text(at) + " by " + std::to_string(static_cast<int>(dy));
}

// --- Tabs and windows ------------------------------------------------------------------------

std::string close_tab(ActionRun& run, StepDice& dice) {
    const std::uint32_t window = pick_window(run, dice);
    const auto figures = run.window_figures(window);
    if (figures.empty()) return "close tab: no tabs";
    // The main window's last tab is kept 90% of the time, since closing it would end the program.
    if (closing_ends_program(run, window) && !dice.chance(0.1)) return "close tab: kept the last tab";
    // Any figure of the window can be chosen, not only the active one.
    const std::uint64_t figure = pick(dice, figures);
    run.close_tab(window, figure);
    return "tab menu Close figure " + std::to_string(figure) + " in w" + std::to_string(window);
}

std::string detach_tab(ActionRun& run, StepDice& dice) {
    const std::uint32_t window = pick_window(run, dice);
    const auto figures = run.window_figures(window);
    if (figures.empty()) return "detach tab: no tabs";
    const std::uint64_t figure = pick(dice, figures);
    // The new window is placed at x from 100 to 899 and y from 100 to 499.
    const int x = 100 + static_cast<int>(dice.below(800));
    const int y = 100 + static_cast<int>(dice.below(400));
    run.detach_tab(window, figure, x, y);
    return "tab menu Detach to Window figure " + std::to_string(figure) + " from w" +
           std::to_string(window) + " at (" + std::to_string(x) + "," + std::to_string(y) + ")";
}

std::string close_window(ActionRun& run, StepDice& dice) {
    const auto windows = run.figure_windows();
    // With one window, its close is tried in only 5% of these steps; with none, there is nothing
    // to close.
    if (windows.size() < 2) {
        // The main window's close button ends the program; rarely.
        if (windows.empty() || !dice.chance(0.05)) return "close window: only the main window";
        run.close_window(windows.front());
        return "close window w" + std::to_string(windows.front());
    }
    // The offset of 1 skips the first window. With three windows the index is 1 or 2, so the main
    // window is never closed while others exist.
    const std::uint32_t window = windows[1 + dice.below(windows.size() - 1)];
    run.close_window(window);
    return "close window w" + std::to_string(window);
}

// View > Detach ULog Panel / Detach Live Panel: the panel goes to an OS window of its own,
// or comes back to the column.
std::string detach_panel(ActionRun& run, StepDice& dice) {
    // The panel's show flag is set before its detach state is flipped, so the panel is visible
    // whichever way it goes. Repeated picks alternate a panel between its own window and the
    // column.
    Px4AppShell& shell = run.program().shell;
    if (dice.chance(0.5)) {
        shell.show_ulog_panel = true;
        Px4AppShell::toggle_detached(shell.ulog_detach);
        return "View > Detach ULog Panel";
    }
    shell.show_live_panel = true;
    Px4AppShell::toggle_detached(shell.live_detach);
    return "View > Detach Live Panel";
}

std::string wait_frames(ActionRun& run, StepDice&) {
    // Advances a fixed 8 frames without input.
    run.frames(8);
    return "wait 8 frames";
}

// The name is matched against skipped_actions and listed by action_names. The weight is relative
// to the table's total, and act performs the action and returns the step text.
struct RandomAction {
    const char* name;
    int weight;
    std::string (*act)(ActionRun&, StepDice&);
};

// The weights total 82, so "key" is chosen 14/82 ≈ 17% of the time when nothing is skipped. The
// selection walks the table in order, so reordering or reweighting entries changes which action a
// given seed and index choose.
const RandomAction kActions[] = {
    {"open log", 3, open_log},
    {"auto plot", 3, auto_plot},
    {"close all plots", 3, close_all_plots},
    {"plot log field", 6, plot_log_field},
    {"connect", 1, connect_or_disconnect},
    {"live datagrams", 4, live_datagrams},
    {"plot live field", 3, plot_live_field},
    {"key", 14, press_key},
    {"command", 5, run_command},
    {"move", 10, move_mouse},
    {"click", 7, click},
    {"double click", 3, double_click},
    {"drag", 7, drag},
    {"scroll", 4, scroll},
    {"close tab", 2, close_tab},
    {"detach tab", 2, detach_tab},
    {"close window", 2, close_window},
    {"detach panel", 1, detach_panel},
    {"wait", 2, wait_frames},
};

}  // namespace

// Names are returned in table order, which is the order the selection walks.
std::vector<std::string> ActionRun::action_names() {
    std::vector<std::string> names;
    for (const RandomAction& action : kActions) names.emplace_back(action.name);
    return names;
}

std::string ActionRun::random_step(std::uint64_t seed, std::uint64_t index) {
    std::string restarted;
    // A stopped program is started again before drawing any dice. If it fails to start, the step
    // ends with only that message.
    if (!running_) {
        if (!start()) return "the program could not start again";
        restarted = "(program started again) ";
    }
    // The dice are built from the seed and step index alone.
    StepDice dice(seed, index);
    // A skipped action weighs 0 and so can never be chosen, because the roll is never negative.
    const auto weight = [this](const RandomAction& action) {
        return skipped_actions.count(action.name) != 0 ? 0 : action.weight;
    };
    int total = 0;
    for (const RandomAction& action : kActions) total += weight(action);
    if (total == 0) return "every action is skipped";
    // The roll is in [0, total) and is reduced by each weight until it falls under one. With
    // nothing skipped, a roll of 20 passes open log, auto plot, close all plots, plot log field,
    // connect and live datagrams (20→17→14→11→5→4→0) and stops on plot live field.
    int roll = static_cast<int>(dice.below(static_cast<std::size_t>(total)));
    // This default only stands if the loop never breaks, which a roll below the total rules out.
    const RandomAction* chosen = &kActions[0];
    for (const RandomAction& action : kActions) {
        if (roll < weight(action)) {
            chosen = &action;
            break;
        }
        roll -= weight(action);
    }
    // The dice for what follows are drawn before the action, so its choices stay its own.
    // Mostly the one frame real input gets before the next event; sometimes a few.
    const double frames_roll = dice.between(0.0, 1.0);
    // Waits 1 frame 75% of the time, 2 frames 20% and 3 frames 5%.
    const int after = frames_roll < 0.75 ? 1 : frames_roll < 0.95 ? 2 : 3;
    std::string text = restarted + chosen->act(*this, dice);
    // The callback sees the text before the frames run, so it does not include the ended note.
    if (on_action) on_action(text);
    frames(after);
    // The check comes after the frames, since an ending caused by the action may only take effect
    // while they run.
    if (!running_) text += " -> the program ended";
    return text;
}

}  // namespace quorvel::adapters::px4::action_run
