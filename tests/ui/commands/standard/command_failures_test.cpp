// What the standard command bodies report to whoever runs them by name: why a command could
// not do its work, and nothing when it did.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "io/io_test_support.hpp"
#include "interface_window.hpp"
#include "ui/commands/command_registry.hpp"
#include "ui/commands/key_codes.hpp"
#include "ui/commands/log_capture.hpp"

namespace quorvel {
namespace {

using test::ScopedEnv;
using test::StandardWindow;
using test::TempDir;

// The reason a run reported; "ran" for a body that did its work, "not run" when the
// registry ran nothing.
std::string outcome(StandardWindow& w, const char* id) {
    const std::optional<CommandResult> result = w.ui.cmd_registry.run(id);
    if (!result) return "not run";
    return result->ok() ? "ran" : result->error;
}

TEST(CommandFailures, CommandsOnTheCurrentFigureSayWhenThereIsNone) {
    TempDir home;
    ScopedEnv env("HOME", home.path().c_str());
    test::LogCapture log;
    StandardWindow w;
    w.add_figure().subplot(1, 1, 1);
    w.open();
    w.show(INVALID_FIGURE_ID);
    for (const char* id :
         {"file.export_png", "file.export_svg", "file.save_figure", "file.load_figure",
          "data.copy_to_clipboard", "view.reset", "view.toggle_grid", "view.toggle_border",
          "view.toggle_legend", "view.home", "view.toggle_3d"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(outcome(w, id), "No current figure");
    }
    EXPECT_EQ(outcome(w, "no.such_command"), "not run");

    // With the figure shown they do their work; a 2D figure has nothing to turn into 3D.
    w.show(w.ids.front());
    EXPECT_EQ(outcome(w, "view.toggle_grid"), "ran");
    EXPECT_EQ(outcome(w, "file.export_svg"), "ran");
    EXPECT_EQ(outcome(w, "view.toggle_3d"), "No 3D axes");
}

// What a command could not do is a failure, never a done, and the status bar says it however
// the command was run, in the colour of failures: the menus, the palette and the keys look at
// no result. A body's own note stays as it said it; any other failure is shown with the
// command's name.
TEST(CommandFailures, RefusalsFailAndEveryFailureIsInTheStatusBar) {
    const struct {
        const char* command;
        const char* reason;
        const char* note;  // null: the reason itself, in the body's own words
    } cases[] = {
        {"series.copy", "Nothing copied: no series is selected", nullptr},
        {"series.cut", "Nothing cut: no series is selected", nullptr},
        {"series.paste", "Nothing to paste: copy or cut a series first", nullptr},
        {"edit.undo", "Nothing to undo", nullptr},
        {"edit.redo", "Nothing to redo", nullptr},
        {"view.close_split", "Nothing closed: the canvas has no split pane", nullptr},
        {"view.toggle_3d", "No 3D axes", "Toggle 2D/3D View: No 3D axes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        test::InterfaceWindow w;
        ASSERT_TRUE(w.initialised);
        w.add_figure().subplot(1, 1, 1).line(std::vector<float>{0, 1}, std::vector<float>{2, 3});
        w.open();
        EXPECT_EQ(outcome(w, c.command), c.reason);
        EXPECT_EQ(w.note(), c.note != nullptr ? c.note : c.reason);
        EXPECT_TRUE(w.note_is_error()) << "shown in the grey of ordinary notes";
    }

    // A command that did its work leaves the status bar alone.
    test::InterfaceWindow w;
    w.add_figure().subplot(1, 1, 1);
    w.open();
    EXPECT_EQ(outcome(w, "view.toggle_grid"), "ran");
    EXPECT_EQ(w.note(), "");
}

// How a window stands before a command runs.
void one_line(test::InterfaceWindow& w) {
    w.add_figure().subplot(1, 1, 1).line(std::vector<float>{0, 1}, std::vector<float>{2, 3});
    w.open();
}
void two_figures(test::InterfaceWindow& w) {
    for (int i = 0; i < 2; ++i)
        w.add_figure().subplot(1, 1, 1).line(std::vector<float>{0, 1}, std::vector<float>{2, 3});
    w.open();
}
void empty_figure(test::InterfaceWindow& w) {  // a figure without a plot
    w.add_figure();
    w.open();
}
void no_figure(test::InterfaceWindow& w) { w.open(); }
void plot_in_hand(test::InterfaceWindow& w) {
    one_line(w);
    w.ui.input_handler.set_active_axes(w.registry.get(w.ids.front())->axes.front().get());
}
void three_d(test::InterfaceWindow& w) {
    w.add_figure().subplot3d(1, 1, 1);
    w.open();
}
void turning_to_3d(test::InterfaceWindow& w) {
    three_d(w);
    ASSERT_EQ(outcome(w, "view.toggle_3d"), "ran");
}
void line_selected(test::InterfaceWindow& w) {
    one_line(w);
    Figure& figure = *w.registry.get(w.ids.front());
    Axes& axes = *figure.axes.front();
    w.ui.imgui->select_series(&figure, &axes, 0, axes.series().front().get(), 0);
}
void last_figure_kept(test::InterfaceWindow& w) {
    one_line(w);
    w.ui.fig_manager->keep_last_figure = true;
}
void split_canvas(test::InterfaceWindow& w) {
    two_figures(w);
    w.show_in_single_pane();
    ASSERT_EQ(outcome(w, "view.split_right"), "ran");
}

// A command with nothing to act on fails with the reason, to whoever ran it by name and in
// the status bar, never answering done; the same command with something to act on does its
// work and says nothing is wrong.
TEST(CommandFailures, ACommandWithNothingToActOnFailsWithTheReason) {
    const struct {
        const char* command;
        void (*arrange)(test::InterfaceWindow&);
        const char* reason;  // null: it ran
        const char* note;    // null: the command's label and the reason; else the body's own
    } cases[] = {
        {"view.zoom_in", empty_figure, "Nothing to zoom: no plot", nullptr},
        {"view.zoom_out", empty_figure, "Nothing to zoom: no plot", nullptr},
        {"view.zoom_in", plot_in_hand, nullptr, nullptr},
        {"view.autofit", empty_figure, "Nothing to fit: no plot", nullptr},
        {"view.autofit", plot_in_hand, nullptr, nullptr},
        {"view.reset", empty_figure, "Nothing to reset: the figure has no plot", nullptr},
        {"view.reset", one_line, nullptr, nullptr},
        {"view.home", empty_figure, "Nothing to restore: the figure has no plot", nullptr},
        {"view.home", one_line, nullptr, nullptr},
        {"view.toggle_grid", empty_figure, "No grid to toggle: the figure has no plot", nullptr},
        {"view.toggle_border", empty_figure, "No border to toggle: the figure has no plot",
         nullptr},
        {"view.toggle_border", one_line, nullptr, nullptr},
        {"figure.tab_7", two_figures, "No figure tab 7: the window has 2", nullptr},
        {"figure.tab_3", two_figures, "No figure tab 3: the window has 2", nullptr},
        {"figure.tab_2", two_figures, nullptr, nullptr},
        {"figure.next_tab", one_line, "No other figure to switch to", nullptr},
        {"figure.prev_tab", one_line, "No other figure to switch to", nullptr},
        {"figure.next_tab", two_figures, nullptr, nullptr},
        {"figure.close", no_figure, "Nothing to close: no figure", nullptr},
        {"figure.close", last_figure_kept,
         "Figure 1 stays open: this window keeps its last figure",
         "Figure 1 stays open: this window keeps its last figure"},
        {"figure.close", one_line, nullptr, nullptr},
        {"view.toggle_3d", turning_to_3d,
         "Still switching between 2D and 3D; try again when it ends", nullptr},
        {"view.toggle_3d", three_d, nullptr, nullptr},
        {"series.delete", one_line, "Nothing deleted: no series is selected", nullptr},
        {"series.delete", line_selected, nullptr, nullptr},
        {"series.cycle_selection", empty_figure, "Nothing to select: the figure has no series",
         nullptr},
        {"series.cycle_selection", one_line, nullptr, nullptr},
        {"view.reset_splits", one_line, "Nothing to reset: the canvas has no split pane",
         "Nothing to reset: the canvas has no split pane"},
        {"view.reset_splits", split_canvas, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        test::InterfaceWindow w;
        ASSERT_TRUE(w.initialised);
        c.arrange(w);
        SCOPED_TRACE(std::string(c.command) + (c.reason != nullptr ? " refused" : " done"));
        const Command* command = w.ui.cmd_registry.find(c.command);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(outcome(w, c.command), c.reason != nullptr ? c.reason : "ran");
        if (c.reason == nullptr) {
            EXPECT_FALSE(w.note_is_error()) << w.note();
        } else if (c.note == nullptr) {
            EXPECT_EQ(w.note(), command->label + ": " + c.reason);
            EXPECT_TRUE(w.note_is_error());
        } else {
            EXPECT_EQ(w.note(), c.note);
            EXPECT_TRUE(w.note_is_error()) << "shown in the grey of ordinary notes";
        }
    }
}

// A key's refusal is said like the command's run by name: Delete with nothing selected says
// why it deleted nothing (a text field's Delete is the field's and never reaches it).
TEST(CommandFailures, AKeyWhoseCommandRefusesSaysWhy) {
    test::InterfaceWindow w;
    ASSERT_TRUE(w.initialised);
    one_line(w);
    EXPECT_TRUE(w.ui.shortcut_mgr.on_key(key::del, key_action::press, 0)) << "not bound";
    EXPECT_EQ(w.note(), "Delete Series: Nothing deleted: no series is selected");
    EXPECT_TRUE(w.note_is_error());

    EXPECT_TRUE(w.ui.shortcut_mgr.on_key(key::digit_0 + 7, key_action::press, 0));
    EXPECT_EQ(w.note(), "Switch to Figure 7: No figure tab 7: the window has 1");
    EXPECT_TRUE(w.note_is_error());
}

TEST(CommandFailures, WorkspaceFilesThatCannotBeWrittenOrReadAreReported) {
    TempDir home;
    const std::string blocked = home.file("blocked/.config/quorvel/workspace.quorvel");
    std::filesystem::create_directories(blocked);  // a folder where the file must go
    const std::string corrupt = home.file("corrupt/.config/quorvel/workspace.quorvel");
    std::filesystem::create_directories(std::filesystem::path(corrupt).parent_path());
    test::write_bytes(corrupt, "{ not json");
    const std::string missing = home.file("empty/.config/quorvel/workspace.quorvel");

    struct Case {
        std::string home;
        const char* command;
        std::string reason;
    };
    const Case cases[] = {
        {home.file("blocked"), "file.save_workspace",
         "Workspace save failed: " + blocked + " (the path names something other than a file)"},
        {home.file("corrupt"), "file.load_workspace",
         "Workspace load failed: " + corrupt + " (not a workspace file (no JSON object))"},
        {home.file("empty"), "file.load_workspace",
         "Workspace load failed: " + missing + " (No such file or directory)"},
        {home.file("empty"), "file.save_workspace", "ran"},
        {home.file("empty"), "file.load_workspace", "ran"},
    };
    test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home + " " + c.command);
        ScopedEnv env("HOME", c.home.c_str());
        StandardWindow w;
        w.add_figure().subplot(1, 1, 1);
        w.open();
        EXPECT_EQ(outcome(w, c.command), c.reason);
    }

    // A load into a window without a current figure says so rather than that the file is bad.
    ScopedEnv env("HOME", home.file("empty").c_str());
    StandardWindow w;
    w.open();
    EXPECT_EQ(outcome(w, "file.load_workspace"), "No current figure");
}

}  // namespace
}  // namespace quorvel
