// quorvel-px4's run in a real window (under Xvfb): the plot figure may be closed, detached or
// hidden behind another tab, and the viewer goes on.
#include "adapters/px4/px4_program.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/display_available.hpp"
#include "app/session_runtime.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "core/series.hpp"
#include "data/point_edit_choice.hpp"
#include "io/io_test_support.hpp"
#include "tests/scoped_env.hpp"
#include "ui/dialogs/point_edit_step.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/interaction/data_interaction.hpp"
#include "ui/commands/key_codes.hpp"
#include "ui/commands/standard/undoable.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/dialogs/point_edit_step.hpp"
#include "data/point_edit_choice.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

std::vector<std::string> titles(const Figure* figure) {
    std::vector<std::string> out;
    if (figure == nullptr) return out;
    for (const auto& axes : figure->axes) out.push_back(axes ? axes->title() : "(none)");
    return out;
}

class Px4ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display_available()) GTEST_SKIP() << "no X server reachable; run under xvfb-run";
        const FloatLog log = two_preset_log();
        Px4AppConfig config;
        config.ulog_path = folder.write("presets.ulg", log.writer().bytes());
        program = std::make_unique<Px4Program>(config);
        ASSERT_TRUE(program->start());
        windows = program->app.window_manager();
        main = windows->find_window(windows->main_window_id());
        ASSERT_NE(main, nullptr);
        figures = main->ui_ctx->fig_manager;
        steps(3);
    }
    void TearDown() override {
        if (program) program->stop();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            program->app.session()->redraw_tracker.request_redraw("test");
            ASSERT_FALSE(program->step().done) << "step " << i;
        }
    }
    FigureId canvas_id() const { return program->app.registry().find_id(program->canvas_figure()); }
    bool main_shows_canvas() const {
        return program->canvas_figure() != nullptr &&
               figures->id_to_pos(canvas_id()) != FigureManager::npos;
    }

    TempFolder folder;
    std::unique_ptr<Px4Program> program;
    WindowManager* windows = nullptr;
    WindowContext* main = nullptr;
    FigureManager* figures = nullptr;
};

// The main window keeps its last figure, which the viewer plots into: "q" and the tab's
// close are refused there, and the status bar says why (closing it would only bring an
// identical canvas back). After "Detach to Window" on the only tab the viewer goes on with
// a new canvas showing the same plots; the detached figure keeps its picture and stops
// animating.
TEST_F(Px4ProgramRun, CanvasFigureLeavingIsReplacedAndTheRunGoesOn) {
    const std::vector<std::string> presets = titles(program->canvas_figure());
    ASSERT_GE(presets.size(), 2u);
    const FigureId first = canvas_id();
    ImGuiIntegration& imgui = *main->ui_ctx->imgui;
    EXPECT_FALSE(imgui.pane_tab_closable(first));

    EXPECT_TRUE(main->ui_ctx->shortcut_mgr.on_key('Q', key_action::press, 0));
    steps(3);
    EXPECT_EQ(canvas_id(), first);
    ASSERT_TRUE(main_shows_canvas());
    EXPECT_EQ(figures->count(), 1u);
    EXPECT_EQ(imgui.status_note, figures->get_title(first) +
                                     " stays open: this window keeps its last figure");
    EXPECT_EQ(titles(program->canvas_figure()), presets);
    EXPECT_FALSE(program->shell.quit_requested.load());

    const FigureId second = canvas_id();
    ASSERT_TRUE(windows->on_figure_detach());
    windows->on_figure_detach()(second, 640, 400, "Figure", 80, 80);
    steps(3);
    EXPECT_EQ(windows->active_windows().size(), 2u);
    const Figure* detached = program->app.registry().get(second);
    ASSERT_NE(detached, nullptr);
    EXPECT_FALSE(static_cast<bool>(detached->on_frame));
    EXPECT_EQ(titles(detached), presets);
    ASSERT_TRUE(main_shows_canvas());
    EXPECT_NE(canvas_id(), second);
    EXPECT_EQ(titles(program->canvas_figure()), presets);
    EXPECT_EQ(imgui.status_note, "Figure " + std::to_string(second) +
                                     " went to another window and keeps its picture; the log's "
                                     "figure is drawn again as " +
                                     figures->get_title(canvas_id()));
}

// Closing the canvas while another tab is open brings the plots back in a new figure with
// what the user set on the closed one: the lines hidden stay hidden (also through later
// syncs), the markers sit on the same points and a zoomed plot keeps its view; the status
// bar says where the plots went and what came along.
TEST_F(Px4ProgramRun, ClosingTheCanvasKeepsHiddenLinesMarkersAndViewsAndSaysSo) {
    const FigureId first = canvas_id();
    Figure& closing = *program->canvas_figure();
    ASSERT_GE(closing.axes.size(), 2u);
    // A line hidden in a plot of several, a marker in another plot.
    std::size_t a = 0;
    while (a < closing.axes.size() && closing.axes[a]->series().size() < 2) ++a;
    ASSERT_LT(a, closing.axes.size());
    const std::size_t m = a == 0 ? 1 : 0;
    Series& hidden = *closing.axes[a]->series()[0];
    hidden.visible = false;
    const std::string hidden_label = hidden.label_text;
    DataInteraction& di = *main->ui_ctx->data_interaction;
    ASSERT_TRUE(di.pin_marker(closing.axes[m]->series()[0].get(), 1, closing.axes[m].get()));
    closing.axes[a]->xlim(1.25, 2.5);  // zoomed in
    closing.axes[a]->ylim(-0.5, 0.5);
    // A tab switch stores what a plot shows: the view its data give, none of the user's.
    Axes& fitted = *closing.axes[m];
    const AxisLimits fitted_x = fitted.x_limits(), fitted_y = fitted.y_limits();
    fitted.xlim(fitted_x.min, fitted_x.max);
    fitted.ylim(fitted_y.min, fitted_y.max);
    const std::string closed_title = figures->get_title(first);
    figures->queue_create();
    steps(2);
    ASSERT_EQ(figures->count(), 2u);

    figures->queue_close(first);
    steps(3);
    ASSERT_TRUE(main_shows_canvas());
    ASSERT_NE(canvas_id(), first);
    const Figure& now = *program->canvas_figure();
    for (int round = 0; round < 2; ++round) {
        ASSERT_GE(now.axes[a]->series().size(), 2u);
        EXPECT_EQ(now.axes[a]->series()[0]->label_text, hidden_label);
        EXPECT_FALSE(now.axes[a]->series()[0]->visible) << "round " << round;
        EXPECT_TRUE(now.axes[a]->series()[1]->visible) << "round " << round;
        ASSERT_EQ(di.markers.size(), 1u);
        EXPECT_EQ(di.markers.markers()[0].series.get(), now.axes[m]->series()[0].get());
        EXPECT_EQ(di.markers.markers()[0].point_index, 1u);
        EXPECT_EQ(now.axes[a]->x_limits(), (AxisLimits{1.25, 2.5}));
        EXPECT_EQ(now.axes[a]->y_limits(), (AxisLimits{-0.5, 0.5}));
        steps(3);
    }
    EXPECT_EQ(main->ui_ctx->imgui->status_note,
              closed_title + " closed; the log's figure is drawn again as " +
                  figures->get_title(canvas_id()) +
                  ", with its 1 hidden line, 1 marker and 1 plot's view");
}

// Undo of a workspace load takes off the data marker it added and gives the line back its
// edits; redo puts both back. Once the canvas was replaced (its tab closed: the plots are drawn
// again in a new figure, the marker carried over), the undo still reaches the line drawn again
// and the marker on it, and says what it did and what it skipped (the view of the canvas
// closed), in the step's outcome and the status bar; its redo alike.
TEST_F(Px4ProgramRun, UndoOfALoadTakesOffItsMarkersAndSaysWhatItSkipped) {
    quorvel::test::TempDir home;
    quorvel::test::ScopedEnv env("HOME", home.path());
    WindowUIContext& ui = *main->ui_ctx;
    DataInteraction& di = *ui.data_interaction;
    const auto run = [&](const char* command) {
        EXPECT_TRUE(ui.cmd_registry.execute(command)) << command;
        steps(3);
    };
    const auto volts = [&]() -> Series* {
        for (const auto& axes : program->canvas_figure()->axes)
            for (const auto& series : axes->series())
                if (series->label_text == "voltage (V)") return series.get();
        return nullptr;
    };
    const auto axes_of = [&](const Series* line) -> Axes* {
        for (const auto& axes : program->canvas_figure()->axes)
            for (const auto& series : axes->series())
                if (series.get() == line) return axes.get();
        return nullptr;
    };
    const auto y_of = [](const Series* line) { return dynamic_cast<const LineSeries&>(*line).y; };
    using Floats = std::vector<double>;
    const Floats raw{16.8f, 16.6f};
    const Floats negated{-raw[0], -raw[1]};
    const auto expect_loaded = [&](const Series* line) {
        EXPECT_EQ(y_of(line), negated);
        ASSERT_EQ(di.markers.size(), 1u);
        EXPECT_EQ(di.markers.markers()[0].series.get(), line);
        EXPECT_EQ(di.markers.markers()[0].point_index, 1u);
    };
    const auto expect_undone = [&](const Series* line) {
        EXPECT_EQ(y_of(line), raw);
        EXPECT_TRUE(line->point_edits.empty());
        EXPECT_EQ(di.markers.size(), 0u);
    };

    // Saved with the Negate and a marker; both taken off; the load puts them back.
    Series* line = volts();
    ASSERT_NE(line, nullptr);
    const std::optional<PointEdit> negate = transform_choice("Negate");
    const ReachableFigures reach = [&] { return program->app.registry().all_figures(); };
    ASSERT_TRUE(apply_point_edit({line}, *negate, reach, &ui.undo_mgr));
    steps(2);
    ASSERT_TRUE(di.pin_marker(line, 1, axes_of(line)));
    run("file.save_workspace");
    run("edit.undo");
    di.markers.clear();
    run("file.load_workspace");
    ASSERT_EQ(volts(), line);
    expect_loaded(line);

    run("edit.undo");
    EXPECT_TRUE(ui.undo_mgr.skipped().empty()) << ui.undo_mgr.skipped();
    expect_undone(line);
    run("edit.redo");
    EXPECT_TRUE(ui.undo_mgr.skipped().empty()) << ui.undo_mgr.skipped();
    expect_loaded(line);

    // The canvas replaced: the line drawn again keeps its edits and the marker.
    const FigureId first = canvas_id();
    figures->queue_create();
    steps(2);
    figures->queue_close(first);
    steps(3);
    ASSERT_NE(canvas_id(), first);
    Series* again = volts();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, line);
    expect_loaded(again);

    const std::string undone =
        "\"Load workspace\" gave back the edits of voltage (V); took off 1 data marker; "
        "skipped the view: its plots no longer exist";
    run("edit.undo");
    EXPECT_EQ(ui.undo_mgr.skipped(), undone);
    EXPECT_EQ(ui.imgui->status_note, undone);
    expect_undone(again);
    const std::string redone =
        "\"Load workspace\" put back the edits of voltage (V); put back 1 data marker; "
        "skipped the view: its plots no longer exist";
    run("edit.redo");
    EXPECT_EQ(ui.undo_mgr.skipped(), redone);
    EXPECT_EQ(ui.imgui->status_note, redone);
    expect_loaded(again);
}

// A formula on a preset line whose named line the user deleted goes on with the values it last
// read, and says so, also once the canvas tab is closed or moved to another window and the
// plots are drawn again in a new figure; Ctrl+Z on the delete then brings the named line back
// into the new figure, and the formula follows it again.
class Px4CanvasDrawnAgain : public Px4ProgramRun, public ::testing::WithParamInterface<bool> {};

TEST_P(Px4CanvasDrawnAgain, AFormulaLineKeepsWhatItReadAndTheDeleteStillUndoes) {
    const bool closed = GetParam();
    const auto line_in = [](const Figure* figure, const std::string& label) -> Series* {
        if (figure == nullptr) return nullptr;
        for (const auto& axes : figure->axes)
            for (const auto& series : axes->series())
                if (series->label_text == label) return series.get();
        return nullptr;
    };
    const auto points_of = [](const Series* series) {
        const auto* line = dynamic_cast<const LineSeries*>(series);
        return line != nullptr ? line->y : std::vector<double>{};
    };
    const FigureId first = canvas_id();
    Figure& canvas = *program->canvas_figure();
    Series* volts = line_in(&canvas, "voltage (V)");
    Series* amps = line_in(&canvas, "current (A)");
    ASSERT_NE(volts, nullptr);
    ASSERT_NE(amps, nullptr);
    Axes* battery = nullptr;
    for (const auto& axes : canvas.axes)
        for (const auto& series : axes->series())
            if (series.get() == volts) battery = axes.get();
    ASSERT_NE(battery, nullptr);
    UndoManager& undo = main->ui_ctx->undo_mgr;
    ImGuiIntegration& imgui = *main->ui_ctx->imgui;
    const Series* slots[] = {volts};
    const std::optional<PointEdit> difference = formula_choice("y - s0_y", false, slots);
    ASSERT_TRUE(difference.has_value());
    ASSERT_TRUE(apply_point_edit({amps}, *difference, [&] { return imgui.reachable_figures(); }, &undo));
    steps(2);
    const std::vector<double> read = points_of(amps);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], static_cast<double>(2.0f) - static_cast<double>(16.8f));

    delete_series(&undo, &imgui, {DeletedSeries::of(&canvas, *battery, *volts)});
    steps(3);
    const std::string notice = "current (A): 'y - s0_y' can no longer follow its data: s0 (voltage (V)) "
                               "is gone; it goes on with the values it last read";
    ASSERT_EQ(program->shell.canvas.edit_notice(), notice);

    if (closed) {
        figures->queue_create();
        steps(2);
        figures->queue_close(first);
    } else {
        windows->on_figure_detach()(first, 640, 400, "Figure", 80, 80);
    }
    steps(3);
    ASSERT_TRUE(main_shows_canvas());
    ASSERT_NE(canvas_id(), first);
    const Series* drawn_again = line_in(program->canvas_figure(), "current (A)");
    ASSERT_NE(drawn_again, nullptr);
    const std::vector<double> shown = points_of(drawn_again);
    ASSERT_EQ(shown.size(), read.size());
    EXPECT_EQ(std::memcmp(shown.data(), read.data(), read.size() * sizeof(double)), 0);
    EXPECT_EQ(program->shell.canvas.edit_notice(), notice);
    EXPECT_EQ(line_in(program->canvas_figure(), "voltage (V)"), nullptr);

    ASSERT_TRUE(undo.undo());  // the delete
    EXPECT_TRUE(undo.skipped().empty()) << undo.skipped();
    steps(3);
    EXPECT_EQ(line_in(program->canvas_figure(), "voltage (V)"), volts) << "the line itself, drawn now";
    // Told apart from the lines drawn meanwhile: no other line of its plot shows its colour.
    for (const auto& axes : program->canvas_figure()->axes)
        for (const auto& series : axes->series())
            if (series.get() == volts)
                for (const auto& other : axes->series())
                    if (other.get() != volts) {
                        EXPECT_FALSE(other->color == volts->color) << other->label_text;
                    }
    EXPECT_TRUE(program->shell.canvas.edit_notice().empty()) << program->shell.canvas.edit_notice();
    EXPECT_EQ(points_of(line_in(program->canvas_figure(), "current (A)")), read);
}

INSTANTIATE_TEST_SUITE_P(TabClosedOrMoved, Px4CanvasDrawnAgain, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "TabClosed" : "MovedToAnotherWindow";
                         });

// A step of the user's on the voltage's preset line, an edit (Negate) or a delete, and the
// canvas tab closed around its undo: the plots are drawn afresh in a new figure, the voltage
// as a new line with the history of the one before it.
enum class UserStep { Edit, Delete };

class Px4StepOverAFreshCanvas : public Px4ProgramRun, public ::testing::WithParamInterface<UserStep> {
protected:
    void SetUp() override {
        Px4ProgramRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Only what a step says, at INFO and above, as the program's log shows it.
        Logger::instance().add_sink([this](const Logger::LogEntry& e) {
            if (e.level >= LogLevel::Info) logged.push_back(e.category + ": " + e.message);
        });
    }
    void TearDown() override {
        Logger::instance().clear_sinks();
        Px4ProgramRun::TearDown();
    }
    WindowUIContext& ui() { return *main->ui_ctx; }
    void run(const char* command) {
        ui().cmd_registry.execute(command);
        steps(3);
    }
    Series* volts() {
        for (const auto& axes : program->canvas_figure()->axes)
            for (const auto& series : axes->series())
                if (series->label_text == "voltage (V)") return series.get();
        return nullptr;
    }
    Axes* axes_of(const Series* line) {
        for (const auto& axes : program->canvas_figure()->axes)
            for (const auto& series : axes->series())
                if (series.get() == line) return axes.get();
        return nullptr;
    }
    static std::vector<double> y_of(const Series* line) { return dynamic_cast<const LineSeries&>(*line).y; }

    void take_step() {
        Series* line = volts();
        ASSERT_NE(line, nullptr);
        raw = y_of(line);
        if (GetParam() == UserStep::Edit) {
            const std::optional<PointEdit> negate = transform_choice("Negate");
            ImGuiIntegration* imgui = ui().imgui.get();
            ASSERT_TRUE(apply_point_edit({line}, *negate, [imgui] { return imgui->reachable_figures(); }, &ui().undo_mgr));
        } else {
            delete_series(&ui().undo_mgr, ui().imgui.get(),
                          {DeletedSeries::of(program->canvas_figure(), *axes_of(line), *line)});
        }
        steps(3);
        expect_done_on(line);
    }
    // The step's work shows on `line`, the voltage's line: negated, or out of the plots.
    void expect_done_on(const Series* line) {
        if (GetParam() == UserStep::Edit) {
            ASSERT_EQ(volts(), line);
            EXPECT_EQ(y_of(line), (std::vector<double>{-raw[0], -raw[1]}));
        } else {
            EXPECT_EQ(volts(), nullptr);
        }
    }
    void expect_undone_on(const Series* line) {
        ASSERT_EQ(volts(), line);
        EXPECT_EQ(y_of(line), raw);
        EXPECT_TRUE(line->point_edits.empty());
    }
    // The canvas tab closed, another one open: the plots are drawn afresh.
    void close_canvas() {
        const FigureId first = canvas_id();
        figures->queue_create();
        steps(2);
        figures->queue_close(first);
        steps(3);
        ASSERT_TRUE(main_shows_canvas());
        ASSERT_NE(canvas_id(), first);
    }
    // What the step said in the status bar, as a passing note, and in the log.
    void expect_said(const std::string& text) {
        EXPECT_TRUE(ui().undo_mgr.skipped().empty()) << ui().undo_mgr.skipped();
        EXPECT_EQ(ui().imgui->status_note, text);
        EXPECT_FALSE(ui().imgui->status_note_error);
        EXPECT_EQ(std::count(logged.begin(), logged.end(), "app: " + text), 1) << text;
    }
    const char* step_name() const { return GetParam() == UserStep::Edit ? "Apply Negate" : "Delete series"; }

    std::vector<double> raw;
    std::vector<std::string> logged;
};

// Undone, then the canvas drawn afresh, then redone: the redo reaches the line drawn now for
// the voltage, as the undo would, instead of failing with "its target no longer exists", and
// says where it acted. The undo after it reaches that line again.
TEST_P(Px4StepOverAFreshCanvas, RedoReachesTheLineDrawnNow) {
    ASSERT_NO_FATAL_FAILURE(take_step());
    run("edit.undo");
    ASSERT_TRUE(ui().undo_mgr.skipped().empty()) << ui().undo_mgr.skipped();
    const Series* before = volts();
    ASSERT_NE(before, nullptr);
    ASSERT_NO_FATAL_FAILURE(close_canvas());
    Series* now = volts();
    ASSERT_NE(now, nullptr);
    ASSERT_NE(now, before);
    expect_undone_on(now);

    run("edit.redo");
    expect_said("\"" + std::string(step_name()) + "\" redone on voltage (V), drawn afresh since its undo");
    expect_done_on(now);

    run("edit.undo");
    EXPECT_TRUE(ui().undo_mgr.skipped().empty()) << ui().undo_mgr.skipped();
    expect_undone_on(now);
}

// The step taken, then the canvas drawn afresh, then undone: the undo reaches the line drawn
// now (or gives the deleted line back into the new plots) and says so in the status bar and
// the log.
TEST_P(Px4StepOverAFreshCanvas, UndoAfterTheCanvasWasDrawnAfreshSaysWhatItDid) {
    ASSERT_NO_FATAL_FAILURE(take_step());
    const Series* stepped = volts();
    ASSERT_NO_FATAL_FAILURE(close_canvas());
    const Series* now = volts();
    if (GetParam() == UserStep::Edit) {
        ASSERT_NE(now, nullptr);
        ASSERT_NE(now, stepped);
    }

    run("edit.undo");
    if (GetParam() == UserStep::Edit) {
        expect_said("\"Apply Negate\" undone on voltage (V), drawn afresh since the step");
        expect_undone_on(now);
    } else {
        expect_said("\"Delete series\" undone: voltage (V) goes back into the plots drawn afresh since the step");
        ASSERT_NE(volts(), nullptr);
        expect_undone_on(volts());
    }
}

INSTANTIATE_TEST_SUITE_P(EditOrDelete, Px4StepOverAFreshCanvas,
                         ::testing::Values(UserStep::Edit, UserStep::Delete),
                         [](const ::testing::TestParamInfo<UserStep>& info) {
                             return info.param == UserStep::Edit ? "Edit" : "Delete";
                         });

// The viewer's per-frame work does not hang on the canvas being shown: with another tab in
// front, queued work still runs, and closing the canvas tab there brings a new canvas.
TEST_F(Px4ProgramRun, PerFrameWorkRunsWhicheverTabIsShown) {
    const FigureId canvas = canvas_id();
    figures->queue_create();
    steps(2);
    ASSERT_EQ(figures->count(), 2u);
    ASSERT_NE(figures->active_id, canvas);

    bool ran = false;
    program->shell.queue([&] { ran = true; });
    steps(2);
    EXPECT_TRUE(ran);
    program->shell.queue([this] { program->shell.close_all_plots(); });
    steps(2);
    EXPECT_EQ(titles(program->canvas_figure()), std::vector<std::string>{"PX4 ULog Fields"});

    figures->queue_close(canvas);
    steps(3);
    EXPECT_EQ(figures->count(), 2u);
    ASSERT_TRUE(main_shows_canvas());
    EXPECT_NE(canvas_id(), canvas);
    EXPECT_EQ(titles(program->canvas_figure()), std::vector<std::string>{"PX4 ULog Fields"});
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
