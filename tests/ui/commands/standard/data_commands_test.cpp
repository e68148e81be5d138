#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/commands/standard/data_commands.hpp"
#include "ui/imgui/imgui_integration.hpp"

namespace quorvel {
namespace {

struct ClipboardSpy {
    std::vector<std::string> texts;
    ClipboardWriter writer() {
        return [this](const std::string& text) { texts.push_back(text); };
    }
};

// A series labelled "s" whose TSV is the 8-byte header "s_x\ts_y\n" and one 4-byte row
// "1\t1\n" per point; a first x of 10 adds one byte.
void add_sized_series(Axes& axes, std::size_t rows, bool one_more_byte) {
    std::vector<float> x(rows, 1.0f), y(rows, 1.0f);
    if (one_more_byte) x[0] = 10.0f;
    axes.line(x, y).label("s");
}

TEST(DataCopyToClipboard, FourMebibytesAreCopiedOneByteMoreIsRefused) {
    const std::size_t rows = (tsv_clipboard_limit - 8) / 4;
    const struct {
        bool one_more_byte;
        bool copied;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        test::LogCapture log;
        Figure figure(FigureConfig{800, 600});
        add_sized_series(figure.subplot(1, 1, 1), rows, c.one_more_byte);
        ClipboardSpy clipboard;
        EXPECT_EQ(copy_series_tsv(figure, nullptr, clipboard.writer()), c.copied);
        if (c.copied) {
            ASSERT_EQ(clipboard.texts.size(), 1u);
            EXPECT_EQ(clipboard.texts[0].size(), tsv_clipboard_limit);
            EXPECT_EQ(log.count("clipboard: TSV too large for clipboard (4194304 bytes, max 4194304)"), 0u);
        } else {
            EXPECT_TRUE(clipboard.texts.empty());
            EXPECT_EQ(log.count("clipboard: TSV too large for clipboard (4194305 bytes, max 4194304)"), 1u);
        }
    }
}

TEST(DataCopyToClipboard, SelectionFirstThenVisible2DSeries) {
    Figure figure(FigureConfig{800, 600});
    Axes& left = figure.subplot(1, 2, 1);
    Axes& right = figure.subplot(1, 2, 2);
    const std::vector<float> x{0, 1}, y{2, 3};
    Series& a = left.line(x, y).label("a");
    Series& hidden = left.line(x, y).label("hidden");
    hidden.visible = false;
    Series& b = right.scatter(x, y).label("b");
    right.line(x, y).label("c");
    ClipboardSpy clipboard;

    // No interface: every visible series, axes by axes.
    ASSERT_TRUE(copy_series_tsv(figure, nullptr, clipboard.writer()));
    EXPECT_EQ(clipboard.texts.back().substr(0, clipboard.texts.back().find('\n')),
              "a_x\ta_y\tb_x\tb_y\tc_x\tc_y");

    // Two selected series: only those, in selection order; a hidden one is left out.
    ImGuiIntegration imgui;
    imgui.selection.selected_series = {{&b, &right, &right, 1, 0}, {&hidden, &left, &left, 0, 1},
                                       {&a, &left, &left, 0, 0}};
    ASSERT_TRUE(copy_series_tsv(figure, &imgui, clipboard.writer()));
    EXPECT_EQ(clipboard.texts.back(), "b_x\tb_y\ta_x\ta_y\n0\t2\t0\t2\n1\t3\t1\t3\n");

    // Only hidden series: nothing reaches the clipboard.
    imgui.selection.selected_series.clear();
    for (auto* axes : {&left, &right})
        for (auto& s : axes->series()) s->visible = false;
    const std::size_t before = clipboard.texts.size();
    EXPECT_FALSE(copy_series_tsv(figure, &imgui, clipboard.writer()));
    EXPECT_EQ(clipboard.texts.size(), before);
}

// The selection is copied where it is on the figure asked for. A series picked on a figure
// shown before (the window's selection stays when another tab is shown) is not this figure's
// data, nor is the part of a Shift selection that lies on another figure.
TEST(DataCopyToClipboard, OnlyTheSelectionOnThisFigureIsItsData) {
    Figure shown(FigureConfig{800, 600});
    Figure before(FigureConfig{800, 600});
    Axes& here = shown.subplot(1, 1, 1);
    Axes& there = before.subplot(1, 1, 1);
    Series& a = here.line(std::vector<double>{1700000000000000, 1700000000000008},
                          std::vector<double>{47.39774203994966, 47.39774204094966})
                    .label("a");
    here.line(std::vector<double>{0}, std::vector<double>{1}).label("b");
    Series& elsewhere = there.line(std::vector<double>{0}, std::vector<double>{2}).label("elsewhere");
    const struct {
        const char* name;
        std::vector<ui::SelectedSeries> selected;
        std::string header;
    } cases[] = {
        {"picked on the figure shown before", {{&elsewhere, &there, &there, 0, 0}},
         "a_x\ta_y\tb_x\tb_y"},
        {"a Shift selection over both figures",
         {{&elsewhere, &there, &there, 0, 0}, {&a, &here, &here, 0, 0}}, "a_x\ta_y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImGuiIntegration imgui;
        imgui.selection.kind = ui::SelectionKind::Series;
        imgui.selection.figure = c.selected.size() == 1 ? &before : &shown;
        imgui.selection.selected_series = c.selected;
        ClipboardSpy clipboard;
        ASSERT_TRUE(copy_series_tsv(shown, &imgui, clipboard.writer()));
        const std::string& text = clipboard.texts.back();
        EXPECT_EQ(text.substr(0, text.find('\n')), c.header);
        EXPECT_EQ(text.find("elsewhere"), std::string::npos) << text;
        EXPECT_NE(text.find("1700000000000008\t47.39774204094966"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace quorvel
