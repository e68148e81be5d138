// Copy, paste, delete, undo and redo of series on the viewer's own plots, run through the
// real program (window, shell, command registry, undo) on a real log: what the commands do
// must still be there frames later, when the shell has synced the figure again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "adapters/px4/auto_plot_presets.hpp"
#include "adapters/px4/px4_program.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/point_edit.hpp"
#include "core/series.hpp"
#include "tests/adapters/px4/real_log_program.hpp"
#include "ui/chrome/command_bar_menus.hpp"
#include "ui/dialogs/point_edit_step.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using Labels = std::vector<std::string>;
using Floats = std::vector<double>;

Labels labels_of(const Axes& axes) {
    Labels out;
    for (const auto& series : axes.series()) out.push_back(series->label_text);
    return out;
}

class Px4CanvasEdits : public RealLogProgram {
protected:
    void SetUp() override {
        RealLogProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_GE(figure().axes.size(), 2u) << "the log auto-plots several groups";
    }

    Figure& figure() { return *program->canvas_figure(); }
    bool run(const char* command) { return ctx->cmd_registry.execute(command); }
    // Selects the first two series of the axes in slot `index`, as a click and a
    // Shift+click do; returns their labels.
    Labels select_two(std::size_t index) {
        Axes& axes = *figure().axes[index];
        if (axes.series().size() < 2) return {};
        ImGuiIntegration& ui = *ctx->imgui;
        const int slot = static_cast<int>(index);
        ui.select_series(&figure(), &axes, slot, axes.series()[0].get(), 0);
        ui.toggle_series_in_selection(&figure(), &axes, &axes, slot, axes.series()[1].get(), 1);
        return {axes.series()[0]->label_text, axes.series()[1]->label_text};
    }

};

TEST_F(Px4CanvasEdits, PasteDeleteUndoAndRedoLastOnTheLogsPlots) {
    // Copy two lines of the second plot and paste them into the first.
    Axes& first = *figure().axes[0];
    Axes& second = *figure().axes[1];
    const Labels copied = select_two(1);
    ASSERT_EQ(copied.size(), 2u);
    ASSERT_TRUE(run("series.copy"));
    const Labels before = labels_of(first);
    ctx->imgui->select_series(&figure(), &first, 0, first.series()[0].get(), 0);
    ASSERT_TRUE(run("series.paste"));
    steps(5);
    Labels pasted = before;
    pasted.insert(pasted.end(), copied.begin(), copied.end());
    EXPECT_EQ(labels_of(first), pasted);

    // Delete those two lines of the second plot.
    const Labels kept_second = [&] {
        Labels out = labels_of(second);
        out.erase(out.begin(), out.begin() + 2);
        return out;
    }();
    const Labels full_second = labels_of(second);
    ASSERT_EQ(select_two(1), copied);
    ASSERT_TRUE(run("series.delete"));
    steps(5);
    EXPECT_EQ(labels_of(second), kept_second);

    // Undo brings both back, redo takes them out again, each for good.
    ASSERT_TRUE(run("edit.undo"));
    steps(5);
    Labels restored = labels_of(second);
    std::sort(restored.begin(), restored.end());
    Labels expected = full_second;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(restored, expected);
    ASSERT_TRUE(run("edit.redo"));
    steps(5);
    EXPECT_EQ(labels_of(second), kept_second);
    EXPECT_EQ(labels_of(first), pasted);  // the paste is still there
}

// The pilot's way through a real log: a value typed into a preset line, Negate on every line
// and a field picked from the tree; then Auto Plot, its undo, the edits' own undo, a reopen of
// the file and another log. The preset lines keep their edits (the same series, the logged
// points with the edits applied, bit for bit), what goes is said and comes back with Ctrl+Z.
TEST_F(Px4CanvasEdits, AutoPlotAndReopenKeepWhatThePilotDid) {
    Px4AppShell& shell = program->shell;
    const std::string path = real_log("sample_log_small.ulg");
    // The preset lines as the log gives them, read apart from the viewer.
    ULogReader apart;
    ASSERT_TRUE(apart.open(path));
    Px4PlotManager apart_fields;
    apart_fields.load_ulog(apart);
    std::map<std::string, Floats> logged;
    for (const AutoPlotGroup& group : build_auto_plot_groups(apart, apart_fields))
        for (const AutoPlotSeries& series : group.series) logged[preset_source(group, series)] = series.values();

    auto* typed_line = dynamic_cast<LineSeries*>(figure().axes[0]->series()[0].get());
    ASSERT_NE(typed_line, nullptr);
    std::vector<LineSeries*> presets;
    for (const auto& axes : figure().axes)
        for (const auto& series : axes->series()) presets.push_back(dynamic_cast<LineSeries*>(series.get()));
    ASSERT_EQ(presets.size(), logged.size());
    const ReachableFigures reach = [this] { return std::vector<Figure*>{&figure()}; };
    PointEdit typed;
    typed.id = next_point_edit_id();
    typed.kind = PointEdit::Kind::Value;
    typed.description = "Set y of point 2";
    typed.point_index = 2;
    typed.point_value = 123.5;
    ASSERT_EQ(apply_point_edit({typed_line}, typed, reach, &ctx->undo_mgr).changed, 1u);
    ASSERT_GT(command_bar::apply_registry_transform(figure(), "Negate", &ctx->undo_mgr, reach).changed, 0u);
    const std::vector<std::string> topics = shell.plot_manager.available_topics();
    ASSERT_FALSE(topics.empty());
    const std::string topic = topics.front();
    const std::string field = shell.plot_manager.topic_fields(topic).front();
    shell.queue([&] { shell.canvas.plot_field(topic, field, -1); });
    steps(3);
    const std::string picked = ulog_field_label(topic, field, -1, 0);
    Series* picked_line = nullptr;
    for (const auto& axes : figure().axes)
        for (const auto& series : axes->series())
            if (series->label_text == picked) picked_line = series.get();
    ASSERT_NE(picked_line, nullptr);

    const auto expected = [&](const LineSeries* line, bool negate, bool with_typed) {
        Floats values = logged.at(line->data_source);
        if (with_typed && line == typed_line) values.at(2) = 123.5;
        if (negate)
            for (double& value : values) value = -value;
        return values;
    };
    const auto expect_presets = [&](bool negate, bool with_typed) {
        std::size_t found = 0;
        for (const auto& axes : figure().axes)
            for (const auto& series : axes->series()) {
                const auto line = std::find(presets.begin(), presets.end(), series.get());
                if (line == presets.end()) continue;
                ++found;
                EXPECT_EQ((*line)->y, expected(*line, negate, with_typed)) << (*line)->label_text;
            }
        EXPECT_EQ(found, presets.size()) << "every preset line is the same series";
    };
    const auto shows = [&](const Series* line) {
        for (const auto& axes : figure().axes)
            for (const auto& series : axes->series())
                if (series.get() == line) return true;
        return false;
    };
    expect_presets(true, true);

    shell.queue([&] { shell.auto_plot_ulog(); });
    steps(3);
    EXPECT_EQ(ctx->imgui->status_note, "Auto Plot took away 1 line (" + picked + "); Undo brings it back");
    expect_presets(true, true);
    EXPECT_FALSE(shows(picked_line));

    ASSERT_TRUE(run("edit.undo"));
    EXPECT_TRUE(ctx->undo_mgr.skipped().empty()) << ctx->undo_mgr.skipped();
    steps(3);
    EXPECT_TRUE(shows(picked_line));
    expect_presets(true, true);
    ASSERT_TRUE(run("edit.undo"));  // the Negate's own step
    EXPECT_TRUE(ctx->undo_mgr.skipped().empty()) << ctx->undo_mgr.skipped();
    steps(3);
    expect_presets(false, true);
    ASSERT_TRUE(run("edit.redo"));
    ASSERT_TRUE(run("edit.redo"));
    EXPECT_TRUE(ctx->undo_mgr.skipped().empty()) << ctx->undo_mgr.skipped();
    steps(3);
    expect_presets(true, true);
    EXPECT_FALSE(shows(picked_line));

    // File > Open of the file on show: a refresh.
    shell.queue([&] { shell.open_ulog(path); });
    steps(3);
    expect_presets(true, true);
    ASSERT_TRUE(run("edit.undo"));
    EXPECT_TRUE(ctx->undo_mgr.skipped().empty()) << ctx->undo_mgr.skipped();
    steps(3);
    expect_presets(true, true);

    // Another log replaces the plots, and says which edited lines went.
    const std::string other = real_log("sample_logging_tagged_and_default_params.ulg");
    if (!std::filesystem::exists(other)) return;
    shell.queue([&] { shell.open_ulog(other); });
    steps(3);
    const std::string note = ctx->imgui->status_note;
    EXPECT_EQ(note.rfind("Opening sample_logging_tagged_and_default_params.ulg replaced the plots of "
                         "sample_log_small.ulg; " + std::to_string(presets.size()) + " edited lines went with them (",
                         0),
              0u)
        << note;
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
