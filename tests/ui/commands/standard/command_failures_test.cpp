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
// the command was run: the menus, the palette and the keys look at no result. A body's own
// note stays as it said it; any other failure is shown with the command's name.
TEST(CommandFailures, RefusalsFailAndEveryFailureIsInTheStatusBar) {
    const struct {
        const char* command;
        const char* reason;
        const char* note;  // null: the reason itself, as a passing note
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
        EXPECT_EQ(w.note_is_error(), c.note != nullptr);
    }

    // A command that did its work leaves the status bar alone.
    test::InterfaceWindow w;
    w.add_figure().subplot(1, 1, 1);
    w.open();
    EXPECT_EQ(outcome(w, "view.toggle_grid"), "ran");
    EXPECT_EQ(w.note(), "");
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
