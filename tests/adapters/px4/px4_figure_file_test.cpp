// Figure files saved from and loaded while the viewer's own figure is active, through the
// real program's commands: the figure the shell fills stays the shell's, and a loaded file
// becomes a figure of its own that the shell never draws into.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "adapters/px4/px4_program.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/series.hpp"
#include "io/file_chooser.hpp"
#include "tests/io/figure_file_bytes.hpp"
#include "tests/adapters/px4/real_log_program.hpp"
#include "tests/adapters/px4/ulog_test_files.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/figure_manager.hpp"
#include "ui/window/split_pane.hpp"
#include "ui/window/split_view_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

// Answers every dialog at once with `answer`.
class AnswerChooser final : public ui::FileChooser {
public:
    void request(ui::FileDialogRequest, ui::FileDialogDone done) override { done(answer); }
    std::string answer;
};

std::size_t series_count(const Figure& figure) {
    std::size_t n = 0;
    for (const auto& axes : figure.axes)
        if (axes) n += axes->series().size();
    return n;
}

std::vector<std::string> axes_titles(const Figure& figure) {
    std::vector<std::string> titles;
    for (const auto& axes : figure.axes)
        if (axes) titles.push_back(axes->title());
    return titles;
}

class Px4FigureFile : public RealLogProgram {
protected:
    void TearDown() override {
        ui::set_file_chooser(nullptr);
        RealLogProgram::TearDown();
    }

    FigureManager& figures() { return *ctx->fig_manager; }
    Figure& canvas() {
        Figure* figure = program->canvas_figure();
        EXPECT_NE(figure, nullptr);
        return *figure;
    }
    // A file command answered with `path`, then frames for what it left.
    void run_with(const char* command, const std::string& path) {
        chooser.answer = path;
        ui::set_file_chooser(&chooser);
        ASSERT_TRUE(ctx->cmd_registry.execute(command));
        steps(3);
        ui::set_file_chooser(&program->shell.file_chooser);
    }
    // The viewer started again, without a log.
    void restart_without_log() {
        program->stop();
        program.reset();
        Px4AppConfig config;
        config.figure = window_size;
        program.emplace(config);
        ASSERT_TRUE(program->start());
        steps(3);
        ctx = program->app.ui_context();
        ASSERT_NE(ctx, nullptr);
        ASSERT_NE(ctx->imgui, nullptr);
    }

    AnswerChooser chooser;
    TempFolder folder;
};

// The reported case: the log's figure saved and loaded back. The file opens as a new figure
// holding the saved plots once, made active in the same window; the log's figure keeps its
// plots, and the shell's later work (a field plotted, Auto Plot) never reaches the new one.
TEST_F(Px4FigureFile, LoadedOverTheLogsFigureOpensAsANewFigureTheShellLeavesAlone) {
    const std::string path = folder.file("log plots.quorvel");
    const std::size_t plotted = series_count(canvas());
    const std::vector<std::string> titles = axes_titles(canvas());
    ASSERT_GE(titles.size(), 2u) << "the log auto-plots several groups";
    ASSERT_GT(plotted, titles.size());
    const FigureId canvas_id = figures().active_id;
    run_with("file.save_figure", path);

    run_with("file.load_figure", path);
    ASSERT_EQ(figures().count(), 2u);
    const FigureId loaded_id = figures().active_id;
    ASSERT_NE(loaded_id, canvas_id);
    Figure* loaded = program->app.registry().get(loaded_id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, &canvas());
    EXPECT_EQ(ctx->active_figure, loaded) << "the new figure is shown";
    EXPECT_EQ(series_count(*loaded), plotted);
    EXPECT_EQ(axes_titles(*loaded), titles);
    EXPECT_EQ(series_count(canvas()), plotted) << "no plot is drawn twice";
    EXPECT_EQ(axes_titles(canvas()), titles);
    EXPECT_EQ(ctx->imgui->status_note, "Figure file loaded as " + figures().get_title(loaded_id) +
                                           ": the log's figure stays with its view");
    EXPECT_FALSE(ctx->imgui->status_note_error);

    // The shell goes on filling its own figure only.
    const std::vector<std::string> topics = program->shell.plot_manager.available_topics();
    ASSERT_FALSE(topics.empty());
    std::string field;
    for (const std::string& f : program->shell.plot_manager.topic_fields(topics.front()))
        if (f != "timestamp" && f.find('[') == std::string::npos) field = f;
    ASSERT_FALSE(field.empty());
    program->shell.queue([&] { program->shell.canvas.plot_field(topics.front(), field, -1); });
    steps(3);
    EXPECT_EQ(series_count(canvas()), plotted + 1);
    program->shell.queue([&] { program->shell.auto_plot_ulog(); });
    steps(3);
    EXPECT_EQ(series_count(canvas()), plotted);
    EXPECT_EQ(series_count(*loaded), plotted);
    EXPECT_EQ(axes_titles(*loaded), titles);
    EXPECT_EQ(figures().active_id, loaded_id);

    // The new figure is the user's: a file loaded into it replaces its plots in place.
    run_with("file.load_figure", path);
    EXPECT_EQ(figures().count(), 2u);
    EXPECT_EQ(series_count(*loaded), plotted);
}

// With the canvas split in two, the new figure joins the pane of the log's figure, as a tab
// of that pane, and is what the pane shows; the other pane keeps its figure.
TEST_F(Px4FigureFile, OpensInThePaneOfTheLogsFigure) {
    const std::string path = folder.file("log plots.quorvel");
    run_with("file.save_figure", path);
    const FigureId canvas_id = figures().active_id;
    const FigureId other_id = figures().create_figure(FigureConfig{800, 600});
    figures().switch_to(canvas_id);
    SplitViewManager& split = ctx->dock_system.split_view;
    ASSERT_NE(split.split_pane(canvas_id, SplitDirection::Horizontal, other_id, 0.5f), nullptr);
    steps(2);
    split.set_active_figure_index(canvas_id);
    steps(2);
    ASSERT_EQ(figures().active_id, canvas_id);

    run_with("file.load_figure", path);
    const FigureId loaded_id = figures().active_id;
    ASSERT_NE(loaded_id, canvas_id);
    ASSERT_NE(loaded_id, other_id);
    const SplitPane* pane = split.pane_for_figure(loaded_id);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->has_figure(canvas_id));
    EXPECT_EQ(pane->active_figure, loaded_id);
    const SplitPane* other_pane = split.pane_for_figure(other_id);
    ASSERT_NE(other_pane, nullptr);
    EXPECT_NE(other_pane, pane);
    EXPECT_EQ(other_pane->active_figure, other_id);
    EXPECT_EQ(split.pane_count(), 2u);
}

// Without a log the viewer's figure holds its empty plot; the log's file loaded there keeps
// every plot, in a figure of its own, and the viewer's figure keeps its title.
TEST_F(Px4FigureFile, LoadedWithoutALogKeepsEveryPlot) {
    const std::string path = folder.file("log plots.quorvel");
    const std::size_t plotted = series_count(canvas());
    const std::vector<std::string> titles = axes_titles(canvas());
    run_with("file.save_figure", path);
    restart_without_log();
    ASSERT_EQ(axes_titles(canvas()), std::vector<std::string>{"PX4"});

    run_with("file.load_figure", path);
    ASSERT_EQ(figures().count(), 2u);
    Figure* loaded = program->app.registry().get(figures().active_id);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded, &canvas());
    steps(3);
    EXPECT_EQ(series_count(*loaded), plotted);
    EXPECT_EQ(axes_titles(*loaded), titles);
    EXPECT_EQ(axes_titles(canvas()), std::vector<std::string>{"PX4"});
    EXPECT_EQ(series_count(canvas()), 0u);
    EXPECT_EQ(ctx->imgui->status_note,
              "Figure file loaded as " + figures().get_title(figures().active_id) +
                  ": the viewer's figure stays with its view");
}

// A figure file that cannot have been read whole (its first section turned into the end
// marker, or its axes sections into a kind this program does not know) adds no figure: the
// log's figure stays shown as it was, and the status bar says why the file was refused.
TEST_F(Px4FigureFile, ADamagedFileAddsNothingAndSaysWhy) {
    const std::string path = folder.file("log plots.quorvel");
    run_with("file.save_figure", path);
    std::ifstream in(path, std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
    ASSERT_GT(saved.size(), 14u);
    const std::size_t plotted = series_count(canvas());
    const std::vector<std::string> titles = axes_titles(canvas());
    const FigureId canvas_id = figures().active_id;

    std::string ended = saved;
    ended.replace(8, 4, "\xff\xff\xff\x7f");
    const std::string unknown = quorvel::test::with_section_tag(saved, 16, 0xDA10);  // every 2D axes
    const struct {
        const char* name;
        std::string bytes;
        std::string why;
    } cases[] = {
        {"ended.quorvel", ended, std::to_string(saved.size() - 14) + " bytes follow the end marker"},
        {"unknown.quorvel", unknown,
         "no axes could be read from it: " + std::to_string(titles.size()) +
             " sections of an unknown kind (the first with tag 0xda10) and " +
             std::to_string(plotted) + " series sections without their axes skipped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = folder.file(c.name);
        std::ofstream(damaged, std::ios::binary) << c.bytes;
        run_with("file.load_figure", damaged);
        EXPECT_EQ(figures().count(), 1u);
        EXPECT_EQ(figures().active_id, canvas_id);
        EXPECT_EQ(ctx->active_figure, &canvas());
        EXPECT_EQ(series_count(canvas()), plotted);
        EXPECT_EQ(axes_titles(canvas()), titles);
        EXPECT_EQ(ctx->imgui->status_note, "Figure load failed: " + damaged + " (" + c.why + ")");
        EXPECT_TRUE(ctx->imgui->status_note_error);
    }
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
