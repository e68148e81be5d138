// Copy, paste, delete, undo and redo of series on the viewer's own plots, run through the
// real program (window, shell, command registry, undo) on a real log: what the commands do
// must still be there frames later, when the shell has synced the figure again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adapters/px4/px4_program.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/series.hpp"
#include "tests/adapters/px4/real_log_program.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

using Labels = std::vector<std::string>;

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

}  // namespace
}  // namespace quorvel::adapters::px4::testing
