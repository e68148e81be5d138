// The viewer's user actions that remove figures, axes and series, run through the real
// program (window, window set-up, shell, command registry) on a real log. Built with
// AddressSanitizer in CI: anything still holding a removed object and using it fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adapters/px4/px4_program.hpp"
#include "anim/easing.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/lifetime.hpp"
#include "core/line_series.hpp"
#include "io/figure_serializer.hpp"
#include "io/file_chooser.hpp"
#include "tests/adapters/px4/real_log_program.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

class AnswerChooser final : public ui::FileChooser {
public:
    void request(ui::FileDialogRequest, ui::FileDialogDone done) override { done(answer); }
    std::string answer;
};

class Px4Lifetime : public RealLogProgram {
protected:
    void SetUp() override {
        // The hover these tests place must stay where they put it. The display's pointer rests
        // at its middle (960, 540 under the suite's Xvfb) and every test running beside this
        // one shares it: a window mapped or closed there sends a window under it crossing and
        // motion events that move or drop the hover. A window clear of that point gets none.
        window_size = FigureConfig{900, 500};
        RealLogProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_GE(figure().axes.size(), 2u) << "the log auto-plots several groups";
    }

    Figure& figure() { return program->figure; }
    // The mouse over the middle of an axes, as the window's cursor callback gives it.
    void hover(const Axes& axes) {
        ctx->input_handler.on_mouse_move(axes.viewport.x + axes.viewport.w / 2,
                                         axes.viewport.y + axes.viewport.h / 2);
    }
    // The mouse on a data point of the axes' first line, so that the hover holds it.
    void hover_line(const Axes& axes) {
        const auto* line = dynamic_cast<const LineSeries*>(axes.series().front().get());
        ASSERT_NE(line, nullptr);
        ASSERT_FALSE(line->x.empty());
        const std::size_t mid = line->x.size() / 2;
        const AxisLimits xl = axes.x_limits(), yl = axes.y_limits();
        const Rect& v = axes.viewport;
        const double sx = v.x + (line->x[mid] - xl.min) / (xl.max - xl.min) * v.w;
        const double sy = v.y + (1.0 - (line->y[mid] - yl.min) / (yl.max - yl.min)) * v.h;
        ctx->input_handler.on_mouse_move(sx, sy);
    }
    // Everything the interface can hold of a plot: the active axes, a running view
    // animation, a link and the shared cursor, home limits, a Shift selection of two series,
    // the inspector, a data marker, a region, the axes context menu and the hover.
    void hold_everything(Axes& a, Axes& b) { hold_everything(figure(), a, b); }
    void hold_everything(Figure& of, Axes& a, Axes& b) {
        hover(a);
        ctx->input_handler.set_active_axes(&a);
        ctx->anim_controller.animate_axis_limits(a, {0, 1}, {0, 1}, 30.0f, &ease::ease_out);
        ctx->axis_link_mgr.link(&a, &b, LinkAxis::X);
        ctx->home_limits[&a] = {a.x_limits(), a.y_limits()};
        ui::SelectionContext& selection = ctx->imgui->selection;
        selection.kind = ui::SelectionKind::Series;
        selection.figure = &of;
        for (Axes* axes : {&a, &b}) {
            ASSERT_FALSE(axes->series().empty());
            Series* s = axes->series().front().get();
            selection.selected_series.push_back({s, axes, axes, 0, 0});
            selection.make_primary(selection.selected_series.back());
        }
        ctx->imgui->inspector.set_context(selection);
        DataInteraction& data = *ctx->data_interaction;
        data.markers.add(1.0f, 1.0f, a.series().front().get(), 0, &a, 0.0f, false);
        data.region_axes = &b;
        ctx->imgui->context_axes = &b;
    }

};

// The reported crash: a log is open, Close All Plots, the mouse over the plot and "a".
TEST_F(Px4Lifetime, CloseAllPlotsThenAutofitReachesNoRemovedAxes) {
    Axes& first = *figure().axes[0];
    Axes& second = *figure().axes[1];
    const Checked<Axes> old_first = &first;
    const Checked<Axes> old_second = &second;
    hold_everything(first, second);
    steps(2);

    program->shell.queue([this] { program->shell.close_all_plots(); });
    steps(2);
    ASSERT_FALSE(old_first) << "the plots were rebuilt";
    ASSERT_FALSE(old_second);

    EXPECT_TRUE(ctx->cmd_registry.execute("view.autofit"));
    const Axes* active = ctx->input_handler.active_axes();
    EXPECT_TRUE(active == nullptr || active == figure().axes[0].get());
    EXPECT_TRUE(ctx->imgui->selection.selected_series.empty());
    EXPECT_TRUE(ctx->imgui->inspector.context().selected_series.empty());
    EXPECT_EQ(ctx->data_interaction->markers.size(), 0u);
    EXPECT_EQ(ctx->data_interaction->region_axes.get(), nullptr);
    EXPECT_EQ(ctx->imgui->context_axes.get(), nullptr);
    EXPECT_EQ(ctx->home_limits.size(), 0u);
    EXPECT_FALSE(ctx->anim_controller.has_active_animations());
    // The new plot is used like the old: hovered, fitted, drawn.
    ASSERT_FALSE(figure().axes.empty());
    hover(*figure().axes[0]);
    EXPECT_TRUE(ctx->cmd_registry.execute("view.autofit"));
    steps(3);
}

// The hover tooltip holds the nearest point's series; the shell's rebuild removes it and the
// next frames draw the tooltip and crosshair.
TEST_F(Px4Lifetime, HoverTooltipWhileTheShellReplacesTheSeries) {
    Axes& first = *figure().axes[0];
    hover_line(first);
    steps(3);
    ASSERT_TRUE(ctx->data_interaction->nearest.found) << "the pointer is on a line";
    const Checked<const Series> hovered = ctx->data_interaction->nearest.series;
    program->shell.queue([this] {
        program->shell.close_all_plots();
        program->shell.auto_plot_ulog();
    });
    steps(1);
    EXPECT_FALSE(hovered);
    EXPECT_TRUE(!ctx->data_interaction->nearest.found ||
                ctx->data_interaction->nearest.series != hovered.get());
    steps(3);
}

// The manual view takes a field's line out of the same axes when the field goes: the hovered
// series goes while its axes stays.
TEST_F(Px4Lifetime, HoverTooltipWhileTheManualViewTakesOutItsLine) {
    Px4AppShell& shell = program->shell;
    const std::vector<std::string> topics = shell.plot_manager.available_topics();
    ASSERT_FALSE(topics.empty());
    std::vector<std::string> fields;
    std::string topic;
    for (const std::string& t : topics) {
        fields.clear();
        for (const std::string& f : shell.plot_manager.topic_fields(t))
            if (f != "timestamp" && f.find('[') == std::string::npos) fields.push_back(f);
        topic = t;
        if (fields.size() >= 2) break;
    }
    ASSERT_GE(fields.size(), 2u);
    shell.queue([&] {
        shell.close_all_plots();
        shell.canvas.plot_field(topic, fields[0], -1);
    });
    steps(3);
    ASSERT_EQ(figure().axes.size(), 1u);
    hover_line(*figure().axes[0]);
    steps(3);
    ASSERT_TRUE(ctx->data_interaction->nearest.found) << "the pointer is on the line";
    const Checked<const Series> hovered = ctx->data_interaction->nearest.series;
    shell.queue([&] { shell.plot_manager.remove_field(0); });
    steps(1);
    EXPECT_FALSE(hovered) << "the line was taken out";
    steps(3);
}

// Auto Plot again rebuilds every axes while the interface holds the old ones; a figure file
// loaded into a figure of the user's replaces them all as well. (Loaded over the log's
// figure, a file opens as a figure of its own, and nothing of the log's figure goes.)
TEST_F(Px4Lifetime, RebuildAndFigureLoadTellEveryHolder) {
    hold_everything(*figure().axes[0], *figure().axes[1]);
    program->shell.queue([this] {
        program->shell.close_all_plots();
        program->shell.auto_plot_ulog();
    });
    steps(3);
    EXPECT_TRUE(ctx->imgui->selection.selected_series.empty());
    EXPECT_EQ(ctx->data_interaction->markers.size(), 0u);
    EXPECT_TRUE(ctx->cmd_registry.execute("view.autofit"));

    ASSERT_GE(figure().axes.size(), 2u);
    const Checked<Axes> log_axes = figure().axes[0].get();
    TempFolder folder;
    const std::string path = folder.file("saved.quorvel");
    Figure saved(FigureConfig{800, 600});
    saved.subplot(2, 1, 1).line(std::vector<float>{0, 1}, std::vector<float>{0, 1});
    saved.subplot(2, 1, 2).line(std::vector<float>{0, 1}, std::vector<float>{1, 0});
    ASSERT_TRUE(FigureSerializer::save(path, saved));
    AnswerChooser chooser;
    chooser.answer = path;
    ui::set_file_chooser(&chooser);
    const bool ran_over_log = ctx->cmd_registry.execute("file.load_figure");
    steps(2);
    Figure* own = program->app.registry().get(ctx->fig_manager->active_id);
    bool ran_over_own = false;
    Checked<Axes> held;
    if (own != nullptr && own != &figure() && own->axes.size() == 2u) {
        hold_everything(*own, *own->axes[0], *own->axes[1]);
        held = own->axes[0].get();
        ran_over_own = ctx->cmd_registry.execute("file.load_figure");
        steps(2);
    }
    ui::set_file_chooser(&program->shell.file_chooser);
    ASSERT_TRUE(ran_over_log);
    EXPECT_TRUE(log_axes) << "the log's figure keeps its plots";
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, &figure()) << "the file opened as a figure of its own";
    ASSERT_TRUE(ran_over_own);
    EXPECT_FALSE(held) << "the file's axes replaced the figure's";
    EXPECT_TRUE(ctx->imgui->selection.selected_series.empty());
    EXPECT_EQ(ctx->data_interaction->markers.size(), 0u);
    EXPECT_EQ(ctx->imgui->context_axes.get(), nullptr);
    EXPECT_TRUE(ctx->cmd_registry.execute("view.autofit"));
    steps(2);
}

// Closing other figures through the tab operations goes through the window manager: a
// Shift selection that reaches into a closed figure is dropped, and a closed figure's split
// pane goes with it.
TEST_F(Px4Lifetime, ClosedFiguresLeaveTheSelectionAndTheirPanes) {
    FigureManager& fm = *ctx->fig_manager;
    const FigureId main_id = fm.active_id;
    const FigureId other_id = fm.create_figure(FigureConfig{800, 600});
    Figure* other = program->app.registry().get(other_id);
    ASSERT_NE(other, nullptr);
    other->axes[0]->line(std::vector<float>{0, 1}, std::vector<float>{1, 0});
    fm.switch_to(main_id);
    steps(2);

    ui::SelectionContext& selection = ctx->imgui->selection;
    selection.kind = ui::SelectionKind::Series;
    selection.figure = &figure();
    Axes& mine = *figure().axes[0];
    Axes& theirs = *other->axes[0];
    selection.selected_series.push_back({mine.series()[0].get(), &mine, &mine, 0, 0});
    selection.selected_series.push_back({theirs.series()[0].get(), &theirs, &theirs, 0, 0});
    selection.make_primary(selection.selected_series.front());
    ctx->imgui->inspector.set_context(selection);
    ctx->input_handler.set_active_axes(&theirs);

    EXPECT_TRUE(fm.close_all_except(main_id));
    EXPECT_EQ(program->app.registry().get(other_id), nullptr);
    EXPECT_TRUE(selection.selected_series.empty());
    EXPECT_TRUE(ctx->imgui->inspector.context().selected_series.empty());
    EXPECT_TRUE(ctx->cmd_registry.execute("view.autofit"));
    steps(2);

    // A split pane holding a figure that is closed goes with it.
    const FigureId third = fm.create_figure(FigureConfig{800, 600});
    fm.switch_to(main_id);
    ASSERT_NE(ctx->dock_system.split_view.split_pane(main_id, SplitDirection::Horizontal, third,
                                                     0.5f),
              nullptr);
    steps(2);
    ASSERT_EQ(ctx->dock_system.split_view.pane_count(), 2u);
    EXPECT_TRUE(fm.close_to_right(main_id));
    steps(2);
    EXPECT_EQ(ctx->dock_system.split_view.pane_count(), 1u);
    for (const PaneInfo& pane : ctx->dock_system.get_pane_infos())
        EXPECT_NE(program->app.registry().get(pane.figure_id), nullptr);
    steps(2);
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
