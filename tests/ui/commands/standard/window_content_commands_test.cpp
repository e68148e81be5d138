// Figure tabs, series clipboard and deletion, themes, panels and the animation transport
// on one window bundle without a GPU.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/session_runtime.hpp"
#include "core/line_series.hpp"
#include "data/series_clipboard.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"
#include "standard_window.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/imgui/layout_manager.hpp"

namespace quorvel {
namespace {

using test::LogCapture;
using test::StandardWindow;

// Figures 1..n with one 2D axes each.
void add_figures(StandardWindow& window, int n) {
    for (int i = 0; i < n; ++i) window.add_figure().subplot(1, 1, 1);
}

// Closing queues the active figure, the last one too: closing a figure never ends the run
// (the window decides what its last figure leaving means).
TEST(FigureCommands, CloseQueuesTheActiveFigureAndNeverEndsTheRun) {
    // Every row expects the close to be queued and the session to keep running; only the figure
    // count and whether a session is bound vary, so all four combinations must give the same
    // result.
    const struct {
        int figures;
        bool with_session;
        bool close_queued;
        bool still_running;
    } cases[] = {
        {2, true, true, true},
        {2, false, true, true},
        {1, true, true, true},
        {1, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.figures << " figures, session " << c.with_session);
        StandardWindow window;
        add_figures(window, c.figures);
        window.open();
        // The backend is never started; the renderer and session exist only so that the session's
        // running flag can be read after the close.
        VulkanBackend backend;  // never started
        Renderer renderer(backend);
        SessionRuntime session(backend, renderer, window.registry);
        if (c.with_session) {
            // When with_session is set, the standard commands are registered again, this time
            // bound to this window's interface, registry, current-figure slots and the session.
            register_standard_commands(CommandBindings{&window.ui, &window.registry,
                                                       &window.ui.active_figure,
                                                       &window.ui.active_figure_id, &session, nullptr});
        }
        FigureManager& figures = *window.ui.fig_manager;
        // The last figure becomes the active one; with one figure it is also the window's only
        // figure, which is the case that must still not end the run.
        figures.switch_to(window.ids.back());
        ASSERT_TRUE(window.run("figure.close"));
        EXPECT_EQ(figures.pending_close, c.close_queued ? window.ids.back() : INVALID_FIGURE_ID);
        EXPECT_EQ(session.running, c.still_running);
        // The count stays at the number of figures added, because figure.close only sets
        // pending_close and removes nothing.
        EXPECT_EQ(figures.count(), static_cast<std::size_t>(c.figures)) << "closing is queued";
    }
}

// With three figures, figure.tab_4 has no target and leaves pending_switch unset. A valid tab
// number only queues the switch, and process_pending then carries it out.
TEST(FigureCommands, TabNumbersBeyondTheFigureCountDoNothing) {
    StandardWindow window;
    add_figures(window, 3);
    window.open();
    FigureManager& figures = *window.ui.fig_manager;
    figures.switch_to(window.ids[2]);
    ASSERT_TRUE(window.run("figure.tab_4"));
    EXPECT_EQ(figures.pending_switch, INVALID_FIGURE_ID);
    ASSERT_TRUE(window.run("figure.tab_1"));
    EXPECT_EQ(figures.pending_switch, window.ids[0]);
    figures.process_pending();
    EXPECT_EQ(figures.active_id, window.ids[0]);

    // Next and previous act at once and wrap around.
    ASSERT_TRUE(window.run("figure.prev_tab"));
    EXPECT_EQ(figures.active_id, window.ids[2]);
    ASSERT_TRUE(window.run("figure.next_tab"));
    EXPECT_EQ(figures.active_id, window.ids[0]);
    // figure.new only sets pending_create; the figure itself is made later.
    ASSERT_TRUE(window.run("figure.new"));
    EXPECT_TRUE(figures.pending_create);
}

// A bundle whose interface layer is initialised without a GPU, with a shared clipboard.
// `figure` is shown; `others` more figures with one axes each follow it.
struct SeriesWindow : StandardWindow {
    // The shown figure is added first, so it is ids[0] and the others follow it. The interface
    // layer is initialised headless against a backend that is never started, and the clipboard is
    // attached before open().
    explicit SeriesWindow(int others = 0) {
        figure = &add_figure();
        axes = &figure->subplot(1, 1, 1);
        for (int i = 0; i < others; ++i) add_figure().subplot(1, 1, 1);
        ui.imgui = make_imgui_integration();
        EXPECT_TRUE(ui.imgui->init_headless(backend, 1280, 720));
        ui.imgui->set_series_clipboard(&clipboard);
        open();
    }
    // Shutting the interface layer down in the body runs while backend, a member of this struct,
    // still exists.
    ~SeriesWindow() { ui.imgui->shutdown(); }

    // The y values are offset, offset + 1 and offset + 4; for example add_line("b", 20) holds 20,
    // 21 and 24, as the undo test checks.
    LineSeries& add_line(const std::string& label, float offset) {
        const std::vector<float> x{0, 1, 2}, y{offset, offset + 1, offset + 4};
        LineSeries& line = axes->line(x, y);
        line.label(label);
        return line;
    }
    // Every pointer must be a series of axes, because the search for its index has no end check,
    // and the list must not be empty, because the last entry becomes the primary selection.
    void select(std::vector<Series*> series) {
        ui::SelectionContext& s = ui.imgui->selection;
        s.clear();
        s.kind = ui::SelectionKind::Series;
        s.figure = figure;
        for (Series* one : series) {
            int index = 0;
            while (axes->series()[index].get() != one) ++index;
            s.selected_series.push_back({one, axes, axes, 0, index});
        }
        s.make_primary(s.selected_series.back());
    }
    // The figure of that id becomes the one the window shows, as a tab switch makes it.
    void show_figure(FigureId id) {
        // The tab switch is made first and the current-figure slots are then set for the same id,
        // which is the pair of changes a real tab switch leaves behind.
        ui.fig_manager->switch_to(id);
        show(id);
    }
    // What the window's frame does with the queued removals.
    void remove_queued() { ui.imgui->carry_out_series_removals(); }

    // The backend is never started; it only gives init_headless something to bind to.
    VulkanBackend backend;  // never started
    SeriesClipboard clipboard;
    Figure* figure = nullptr;
    Axes* axes = nullptr;
};

// Undo gives back the deleted series themselves, in their places among the others.
TEST(SeriesCommands, DeleteTwoThenUndoGivesThemBackInTheirPlaces) {
    SeriesWindow w;
    LineSeries& a = w.add_line("a", 0);
    w.add_line("kept", 10);
    LineSeries& b = w.add_line("b", 20);
    b.color = Color{0.1f, 0.2f, 0.3f, 1.0f};
    b.line_width = 5.0f;
    UndoManager& undo = w.ui.undo_mgr;

    // With nothing selected, the delete records no undo step.
    ASSERT_TRUE(w.run("series.delete"));  // nothing selected
    EXPECT_EQ(undo.undo_count(), 0u);

    w.select({&a, &b});
    ASSERT_TRUE(w.run("series.delete"));
    EXPECT_EQ(w.ui.imgui->selection.kind, ui::SelectionKind::None);
    EXPECT_TRUE(w.ui.imgui->selection.selected_series.empty());
    // The delete clears the selection and only queues the two removals; the axes keep all three
    // series until remove_queued runs.
    EXPECT_EQ(w.ui.imgui->pending_series_removals.size(), 2u);
    EXPECT_EQ(w.axes->series().size(), 3u) << "removed between frames";
    w.remove_queued();
    ASSERT_EQ(w.axes->series().size(), 1u);
    ASSERT_EQ(undo.undo_count(), 1u);
    EXPECT_EQ(undo.undo_description(), "Delete series");

    // Undo puts back the same objects, checked by address, at indices 0 and 2 with "kept" still
    // between them, and with their data, colour and width unchanged.
    ASSERT_TRUE(w.run("edit.undo"));
    const auto& list = w.axes->series();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].get(), &a);
    EXPECT_EQ(list[1]->label_text, "kept");
    EXPECT_EQ(list[2].get(), &b);
    EXPECT_EQ(a.label_text, "a");
    EXPECT_EQ(a.y, (std::vector<double>{0, 1, 4}));
    EXPECT_EQ(b.y, (std::vector<double>{20, 21, 24}));
    EXPECT_EQ(b.color, (Color{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_FLOAT_EQ(b.line_width, 5.0f);
    EXPECT_TRUE(a.dirty) << "drawn again";

    // Redo takes the same two out again, and undo gives them back once more.
    ASSERT_TRUE(w.run("edit.redo"));
    w.remove_queued();
    ASSERT_EQ(list.size(), 1u);
    ASSERT_TRUE(w.run("edit.undo"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].get(), &a);
    EXPECT_EQ(list[2].get(), &b);
}

// The limit is checked against the count before the paste. With 199 series, both copies go in and
// the count reaches 201; with 200, nothing is pasted, nothing is logged as pasted, and no undo
// step is recorded.
TEST(SeriesCommands, PasteStopsAtTwoHundredSeriesInTheAxes) {
    const struct {
        std::size_t already;
        std::size_t after;
        bool refused;
    } cases[] = {{199, 201, false}, {200, 200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.already);
        LogCapture log;
        SeriesWindow w;
        LineSeries& first = w.add_line("first", 0);
        LineSeries& second = w.add_line("second", 1);
        w.select({&first, &second});
        ASSERT_TRUE(w.run("series.copy"));
        EXPECT_EQ(w.clipboard.count(), 2u);
        EXPECT_EQ(log.count("clipboard: series.copy: copying 2 series"), 1u);
        while (w.axes->series().size() < c.already) w.add_line("filler", 5);

        ASSERT_TRUE(w.run("series.paste"));  // into the selected series' axes
        EXPECT_EQ(w.axes->series().size(), c.after);
        // Said only when it happened.
        EXPECT_EQ(log.count("clipboard: series.paste: pasted 2 series"), c.refused ? 0u : 1u);
        EXPECT_EQ(log.count("clipboard: series.paste: axes already has 200 series (max 200)"),
                  c.refused ? 1u : 0u);
        EXPECT_EQ(w.ui.imgui->status_note,
                  c.refused ? "Nothing pasted: the plot already has 200 series (at most 200)" : "");
        EXPECT_EQ(w.ui.undo_mgr.undo_count(), c.refused ? 0u : 1u) << "a paste is one step";
    }
}

TEST(SeriesCommands, CutQueuesTheRemovalAndPasteBringsTheSeriesBack) {
    LogCapture log;
    SeriesWindow w;
    // With nothing to act on, each says why in the status bar.
    ASSERT_TRUE(w.run("series.paste"));
    EXPECT_EQ(log.count("clipboard: series.paste: no clipboard or no data"), 1u);
    EXPECT_EQ(w.ui.imgui->status_note, "Nothing to paste: copy or cut a series first");
    ASSERT_TRUE(w.run("series.copy"));
    EXPECT_EQ(log.count("clipboard: series.copy: no series selected or no clipboard"), 1u);
    EXPECT_EQ(w.ui.imgui->status_note, "Nothing copied: no series is selected");
    ASSERT_TRUE(w.run("series.cut"));
    EXPECT_EQ(w.ui.imgui->status_note, "Nothing cut: no series is selected");

    LineSeries& moved = w.add_line("moved", 3);
    w.select({&moved});
    // The cut fills the clipboard, marks it as a cut, clears the selection, and queues the
    // removal, which remove_queued then carries out.
    ASSERT_TRUE(w.run("series.cut"));
    EXPECT_TRUE(w.clipboard.is_cut());
    EXPECT_EQ(w.ui.imgui->selection.kind, ui::SelectionKind::None);
    w.remove_queued();
    EXPECT_TRUE(w.axes->series().empty());
    // With no selection, the paste targets the figure's first 2D axes, which is axes here.
    ASSERT_TRUE(w.run("series.paste"));  // no selection: the first 2D axes
    ASSERT_EQ(w.axes->series().size(), 1u);
    const Series* pasted = w.axes->series()[0].get();
    EXPECT_EQ(pasted->label_text, "moved");

    // The paste is a step: undo takes the pasted series out, redo puts that same one back.
    ASSERT_EQ(w.ui.undo_mgr.undo_count(), 1u);
    EXPECT_EQ(w.ui.undo_mgr.undo_description(), "Paste series");
    ASSERT_TRUE(w.run("edit.undo"));
    w.remove_queued();
    EXPECT_TRUE(w.axes->series().empty());
    ASSERT_TRUE(w.run("edit.redo"));
    ASSERT_EQ(w.axes->series().size(), 1u);
    // Redo puts back the very series that undo took out, checked by address, not a new copy.
    EXPECT_EQ(w.axes->series()[0].get(), pasted);
}

// A series picked on one figure stays selected there when another figure is shown, but a key
// pressed over that other figure never acts on it out of sight; back on its figure it does.
TEST(SeriesCommands, KeysOverAnotherFigureLeaveTheSeriesPickedOnTheFirstAlone) {
    // Only the delete's refusal carries the "Delete Series: " prefix. Delete and cut remove the
    // series, while cut and copy fill the clipboard.
    const struct {
        const char* command;
        const char* refusal;
        bool removes;
        bool copies;
    } cases[] = {
        {"series.delete", "Delete Series: Nothing deleted: no series is selected", true, false},
        {"series.cut", "Nothing cut: no series is selected", true, true},
        {"series.copy", "Nothing copied: no series is selected", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // One extra figure is added, so ids[1] exists; the picked line lies on ids[0], the figure
        // shown first.
        SeriesWindow w(1);
        LineSeries& picked = w.add_line("picked", 0);
        w.select({&picked});
        w.show_figure(w.ids[1]);

        // While ids[1] is shown, the command refuses: no removal is queued, the clipboard stays
        // empty, no undo step is recorded, and the series stays selected.
        ASSERT_TRUE(w.run(c.command));
        EXPECT_TRUE(w.ui.imgui->pending_series_removals.empty());
        EXPECT_FALSE(w.clipboard.has_data());
        EXPECT_EQ(w.ui.undo_mgr.undo_count(), 0u);
        EXPECT_EQ(w.ui.imgui->status_note, c.refusal);
        EXPECT_EQ(w.ui.imgui->selection.series, &picked) << "still selected on its own figure";

        // Back on ids[0], the same command acts on the picked series, and remove_queued leaves
        // zero series after a delete or cut and one after a copy.
        w.show_figure(w.ids[0]);
        ASSERT_TRUE(w.run(c.command));
        EXPECT_EQ(w.ui.imgui->pending_series_removals.size(), c.removes ? 1u : 0u);
        EXPECT_EQ(w.clipboard.has_data(), c.copies);
        w.remove_queued();
        EXPECT_EQ(w.axes->series().size(), c.removes ? 0u : 1u);
    }
}

TEST(SeriesCommands, CycleSelectionWalksTheFirstAxesThatHasSeries) {
    SeriesWindow w;
    // subplot(1, 2, 2) adds a second axes to the figure, while axes, the first one, has no series,
    // so the cycle must skip it.
    Axes& second = w.figure->subplot(1, 2, 2);  // the first axes stays empty
    const std::vector<float> x{0, 1}, y{0, 1};
    for (int i = 0; i < 3; ++i) second.line(x, y);
    const ui::SelectionContext& selection = w.ui.imgui->selection;
    auto selected_index = [&] {
        return selection.kind == ui::SelectionKind::Series ? selection.series_index : -1;
    };

    // With nothing selected, the cycle picks series 0 of the second axes and sets
    // inspector_section to 1.
    ASSERT_TRUE(w.run("series.cycle_selection"));  // nothing selected: series 0
    EXPECT_EQ(selection.axes, &second);
    EXPECT_EQ(selected_index(), 0);
    EXPECT_EQ(w.ui.imgui->inspector_section, 1);
    ASSERT_TRUE(w.run("series.cycle_selection"));
    ASSERT_TRUE(w.run("series.cycle_selection"));
    EXPECT_EQ(selected_index(), 2);
    // From index 2 of three series, the next cycle goes back to index 0.
    ASSERT_TRUE(w.run("series.cycle_selection"));  // wraps round
    EXPECT_EQ(selected_index(), 0);
    EXPECT_EQ(selection.series, second.series()[0].get());

    ASSERT_TRUE(w.run("series.deselect"));
    EXPECT_EQ(selected_index(), -1);

    // One series: the command selects and deselects it in turn.
    second.clear_series();
    second.line(x, y);
    // With a single series, the command alternates between selecting it and clearing the
    // selection.
    ASSERT_TRUE(w.run("series.cycle_selection"));
    EXPECT_EQ(selected_index(), 0);
    ASSERT_TRUE(w.run("series.cycle_selection"));
    EXPECT_EQ(selected_index(), -1);
}

TEST(ThemeCommands, EachSwitchIsOneUndoStep) {
    // The theme manager is one shared instance, so each row sets its starting theme, and the test
    // leaves it on night at the end, the theme the first row starts from.
    ui::ThemeManager& themes = ui::ThemeManager::instance();
    const struct {
        const char* command;
        const char* from;
        const char* to;
        const char* entry;
    } cases[] = {
        {"theme.toggle", "night", "dark", "Toggle theme"},
        {"theme.toggle", "dark", "light", "Toggle theme"},
        {"theme.toggle", "light", "dark", "Toggle theme"},
        {"theme.night", "light", "night", "Switch to night theme"},
        {"theme.dark", "dark", "dark", "Switch to dark theme"},  // still recorded
        {"theme.light", "night", "light", "Switch to light theme"},
    };
    StandardWindow window;
    window.open();
    UndoManager& undo = window.ui.undo_mgr;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " from " + c.from);
        // Clearing before each row makes undo_count count only the command run in that row.
        undo.clear();
        themes.set_theme(c.from);
        ASSERT_TRUE(window.run(c.command));
        EXPECT_EQ(themes.current_theme_name(), c.to);
        ASSERT_EQ(undo.undo_count(), 1u);
        EXPECT_EQ(undo.undo_description(), c.entry);
        ASSERT_TRUE(window.run("edit.undo"));
        EXPECT_EQ(themes.current_theme_name(), c.from);
        ASSERT_TRUE(window.run("edit.redo"));
        EXPECT_EQ(themes.current_theme_name(), c.to);
    }
    themes.set_theme("night");
}

TEST(PanelCommands, LayoutTogglesAreUndoableTheOthersAreNot) {
    StandardWindow window;
    window.ui.imgui = make_imgui_integration();
    window.open();
    LayoutManager& layout = window.ui.imgui->layout_manager();
    UndoManager& undo = window.ui.undo_mgr;
    // Both flags start off, so the first run of each toggle turns its flag on.
    layout.set_inspector_visible(false);
    layout.set_nav_rail_expanded(false);
    const struct {
        const char* command;
        bool nav_rail;
        const char* on;
        const char* off;
    } cases[] = {
        {"panel.toggle_inspector", false, "Show inspector", "Hide inspector"},
        {"panel.toggle_nav_rail", true, "Expand nav rail", "Collapse nav rail"},
        {"panel.toggle_data_editor", false, "Show data editor", "Hide data editor"},
    };
    auto flag = [&](bool nav_rail) {
        return nav_rail ? layout.is_nav_rail_expanded() : layout.is_inspector_visible();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(window.run(c.command));
        EXPECT_TRUE(flag(c.nav_rail));
        EXPECT_EQ(undo.undo_description(), c.on);
        ASSERT_TRUE(window.run(c.command));
        EXPECT_FALSE(flag(c.nav_rail));
        EXPECT_EQ(undo.undo_description(), c.off);
        // Two undos step back through the pair of toggles: first to on, then to the starting off.
        ASSERT_TRUE(window.run("edit.undo"));
        EXPECT_TRUE(flag(c.nav_rail));
        ASSERT_TRUE(window.run("edit.undo"));
        EXPECT_FALSE(flag(c.nav_rail));
    }
    EXPECT_EQ(window.ui.imgui->inspector_section, 0) << "the data editor toggle keeps the section";

    const std::size_t steps = undo.undo_count();
    // The timeline and curve editor toggles change their flags but record no undo step.
    ASSERT_TRUE(window.run("panel.toggle_timeline"));
    ASSERT_TRUE(window.run("panel.toggle_curve_editor"));
    EXPECT_TRUE(window.ui.imgui->show_timeline);
    EXPECT_TRUE(window.ui.imgui->show_curve_editor);
    EXPECT_EQ(undo.undo_count(), steps);
}

TEST(AnimationCommands, TransportDrivesTheWindowTimeline) {
    StandardWindow window;
    window.open();
    TimelineEditor& timeline = window.ui.timeline_editor;
    // A duration of 2 s at 10 fps makes each step 0.1 s: stepping back from the end gives 1.9,
    // stepping forward from the start gives 0.1, and stepping forward at the end stays at 2.0.
    timeline.set_duration(2.0f);
    timeline.set_fps(10.0f);

    ASSERT_TRUE(window.run("anim.toggle_play"));
    EXPECT_TRUE(timeline.is_playing());
    ASSERT_TRUE(window.run("anim.toggle_play"));
    EXPECT_EQ(timeline.playback_state(), PlaybackState::Paused);

    ASSERT_TRUE(window.run("anim.go_to_end"));
    EXPECT_FLOAT_EQ(timeline.playhead(), 2.0f);
    ASSERT_TRUE(window.run("anim.step_forward"));
    EXPECT_FLOAT_EQ(timeline.playhead(), 2.0f) << "held at the end";
    ASSERT_TRUE(window.run("anim.step_back"));
    EXPECT_FLOAT_EQ(timeline.playhead(), 1.9f);
    ASSERT_TRUE(window.run("anim.go_to_start"));
    EXPECT_FLOAT_EQ(timeline.playhead(), 0.0f);
    ASSERT_TRUE(window.run("anim.step_forward"));
    EXPECT_FLOAT_EQ(timeline.playhead(), 0.1f);

    ASSERT_TRUE(window.run("anim.toggle_play"));
    ASSERT_TRUE(window.run("anim.stop"));
    EXPECT_EQ(timeline.playback_state(), PlaybackState::Stopped);
    // None of the transport commands records an undo step.
    EXPECT_EQ(window.ui.undo_mgr.undo_count(), 0u);
}

TEST(AppCommands, CancelClosesAnOpenPaletteOnly) {
    StandardWindow window;
    window.open();
    CommandPalette& palette = window.ui.cmd_palette;
    // Cancel with the palette closed leaves it closed; once the palette is open, cancel closes it.
    ASSERT_TRUE(window.run("app.cancel"));
    EXPECT_FALSE(palette.is_open());
    ASSERT_TRUE(window.run("app.command_palette"));
    EXPECT_TRUE(palette.is_open());
    ASSERT_TRUE(window.run("app.cancel"));
    EXPECT_FALSE(palette.is_open());
}

}  // namespace
}  // namespace quorvel
