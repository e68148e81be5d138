/*
 * Checks what register_standard_commands leaves in a StandardWindow's registries. Opening a window
 * registers every command listed in expected_commands with its label, shortcut hint, category and
 * icon, all enabled, and logs one summary line. A second call keeps the totals and one body per
 * id. A null in any of the first four bindings registers and logs nothing. View and tool commands
 * run even without a figure. Each test builds its own window, so nothing carries from one to the
 * next.
 */
#include <gtest/gtest.h>

#include <string>

#include "command_table_fixture.hpp"
#include "standard_window.hpp"
#include "ui/commands/log_capture.hpp"

namespace quorvel {
namespace {

using test::expected_commands;
using test::LogCapture;
using test::StandardWindow;

TEST(StandardCommandRegistration, RegistersEveryCommandWithItsLabelHintCategoryAndIcon) {
    LogCapture log;
    StandardWindow window;
    window.add_figure();
    window.open();

    const CommandRegistry& registry = window.ui.cmd_registry;
    // The count must match the table exactly, so a command that is registered but absent from
    // expected_commands fails here too, not only one that is missing from the registry.
    EXPECT_EQ(registry.count(), expected_commands.size());
    for (const auto& expected : expected_commands) {
        SCOPED_TRACE(expected.id);
        const Command* command = registry.find(expected.id);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->label, expected.label);
        EXPECT_EQ(command->shortcut, expected.hint);
        EXPECT_EQ(command->category, expected.category);
        EXPECT_EQ(command->icon, expected.icon);
        EXPECT_TRUE(command->enabled);
    }
    // The summary line is logged once for each registration call; the next test shows a second
    // call logging the same totals again.
    EXPECT_EQ(log.count("app: Registered 68 commands, 49 shortcuts"), 1u);
}

TEST(StandardCommandRegistration, SecondCallReplacesTheBodiesAndLogsTheSameTotals) {
    LogCapture log;
    StandardWindow window;
    Figure& figure = window.add_figure();
    Axes& axes = figure.subplot(1, 1, 1);
    window.open();
    // A second registration on the same bindings that open already used.
    register_standard_commands(CommandBindings{&window.ui, &window.registry,
                                               &window.ui.active_figure,
                                               &window.ui.active_figure_id, nullptr, nullptr});

    // The totals stay at 68 commands and 49 shortcuts, while the summary now appears twice, once
    // per call.
    EXPECT_EQ(window.ui.cmd_registry.count(), 68u);
    EXPECT_EQ(window.ui.shortcut_mgr.count(), 49u);
    EXPECT_EQ(log.count("app: Registered 68 commands, 49 shortcuts"), 2u);
    // One body per id: the grid flips once, not once per registration.
    ASSERT_TRUE(window.run("view.toggle_grid"));
    // The grid starts shown, so a single flip leaves it hidden and leaves one undo entry; two
    // bodies for the id would have flipped it back and left two.
    EXPECT_FALSE(axes.grid_visible);
    EXPECT_EQ(window.ui.undo_mgr.undo_count(), 1u);
}

TEST(StandardCommandRegistration, MissingRequiredBindingRegistersAndLogsNothing) {
    LogCapture log;
    StandardWindow window;
    window.add_figure();
    // open is never called, so nothing has been registered yet; the shortcut manager is wired to
    // the registry as open would wire it.
    window.ui.shortcut_mgr.set_command_registry(&window.ui.cmd_registry);
    WindowUIContext& ui = window.ui;
    // Each case nulls one of the first four bindings in turn; the last two stay null in every
    // case, as open passes them.
    const CommandBindings cases[] = {
        {nullptr, &window.registry, &ui.active_figure, &ui.active_figure_id, nullptr, nullptr},
        {&ui, nullptr, &ui.active_figure, &ui.active_figure_id, nullptr, nullptr},
        {&ui, &window.registry, nullptr, &ui.active_figure_id, nullptr, nullptr},
        {&ui, &window.registry, &ui.active_figure, nullptr, nullptr, nullptr},
    };
    for (const CommandBindings& bindings : cases) {
        register_standard_commands(bindings);
        EXPECT_EQ(ui.cmd_registry.count(), 0u);
        EXPECT_EQ(ui.shortcut_mgr.count(), 0u);
    }
    // Nothing is logged at all, so a refused call does not write the summary line either.
    EXPECT_TRUE(log.lines().empty());
}

TEST(StandardCommandRegistration, CommandsWithoutAFigureOrPanelsDoNothing) {
    StandardWindow window;
    window.open();  // no figure at all, no interface, no data interaction
    for (const char* id : {"view.reset", "view.autofit", "view.toggle_grid", "view.toggle_border",
                           "view.toggle_legend", "view.toggle_crosshair", "view.fullscreen",
                           "view.home", "view.zoom_in", "view.zoom_out", "view.toggle_3d",
                           "view.split_right", "view.split_down", "view.close_split",
                           "view.reset_splits"}) {
        SCOPED_TRACE(id);
        // Every id runs and returns true with no figure to act on; the checks after the loop show
        // that none of them recorded an undo step or split the dock.
        EXPECT_TRUE(window.run(id));
    }
    EXPECT_EQ(window.ui.undo_mgr.undo_count(), 0u);
    EXPECT_FALSE(window.ui.dock_system.split_view.is_split());
}

TEST(StandardCommandRegistration, ToolCommandsSetTheInputTool) {
    StandardWindow window;
    window.open();
    const struct {
        const char* id;
        ToolMode mode;
    } cases[] = {
        {"tool.box_zoom", ToolMode::BoxZoom}, {"tool.select", ToolMode::Select},
        {"tool.measure", ToolMode::Measure},  {"tool.annotate", ToolMode::Annotate},
        {"tool.roi", ToolMode::ROI},          {"tool.pan", ToolMode::Pan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(window.run(c.id));
        EXPECT_EQ(window.ui.input_handler.tool_mode(), c.mode);
    }
    // Switching tools records no undo step.
    EXPECT_EQ(window.ui.undo_mgr.undo_count(), 0u);
}

}  // namespace
}  // namespace quorvel
