#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "scoped_env.hpp"
#include "interface_window.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/commands/standard/data_commands.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/window_manager.hpp"

namespace quorvel {
namespace {

// Takes every text, or refuses each with `refusal`.
struct ClipboardSpy {
    std::vector<std::string> texts;
    std::string refusal;
    ClipboardWriter writer() {
        return [this](std::string text) {
            texts.push_back(std::move(text));
            return refusal;
        };
    }
};

// A series labelled "s" whose TSV is the 8-byte header "s_x\ts_y\n" and one 4-byte row
// "1\t1\n" per point; a first x of 10 adds one byte.
void add_sized_series(Axes& axes, std::size_t rows, bool one_more_byte) {
    std::vector<float> x(rows, 1.0f), y(rows, 1.0f);
    if (one_more_byte) x[0] = 10.0f;
    axes.line(x, y).label("s");
}

// Whatever its size, the text goes to the clipboard whole: past 4 MiB and past the 16 MiB that
// an X server takes in one request (the display's clipboard carries it in pieces).
TEST(DataCopyToClipboard, ATextOfAnySizeGoesToTheClipboardWhole) {
    // 4 MiB exactly, a row more, and 17.6 MB.
    for (const std::size_t rows : {std::size_t{1}, std::size_t{1048574}, std::size_t{1048575},
                                   std::size_t{4400000}}) {
        SCOPED_TRACE(rows);
        Figure figure(FigureConfig{800, 600});
        add_sized_series(figure.subplot(1, 1, 1), rows, false);
        ClipboardSpy clipboard;
        const DataCopy copy = copy_series_tsv(figure, nullptr, clipboard.writer());
        ASSERT_TRUE(copy.ok()) << copy.error;
        EXPECT_EQ(copy.series, 1u);
        EXPECT_EQ(copy.bytes, 8 + 4 * rows);
        ASSERT_EQ(clipboard.texts.size(), 1u);
        EXPECT_EQ(clipboard.texts[0].size(), copy.bytes);
        EXPECT_EQ(clipboard.texts[0].substr(0, 12), "s_x\ts_y\n1\t1\n");
    }
}

// A text the clipboard refuses fails the copy with how large it is and the clipboard's
// reason; a figure with nothing to copy says so and leaves the clipboard alone.
TEST(DataCopyToClipboard, ACopyThatCannotBeMadeSaysWhy) {
    const struct {
        std::size_t rows;
        bool one_more_byte;
        const char* refusal;
        const char* error;
    } cases[] = {
        {4194294, true, "the display takes at most 16777184 bytes at once",
         "Copy Data failed: 16.8 MB of TSV (16777185 bytes) not copied: the display takes at "
         "most 16777184 bytes at once"},
        {1, false, "no clipboard: no X display (DISPLAY is not set)",
         "Copy Data failed: 12 bytes of TSV (12 bytes) not copied: no clipboard: no X display "
         "(DISPLAY is not set)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        Figure figure(FigureConfig{800, 600});
        add_sized_series(figure.subplot(1, 1, 1), c.rows, c.one_more_byte);
        ClipboardSpy clipboard;
        clipboard.refusal = c.refusal;
        const DataCopy copy = copy_series_tsv(figure, nullptr, clipboard.writer());
        EXPECT_FALSE(copy.ok());
        EXPECT_FALSE(copy.nothing);
        EXPECT_EQ(copy.error, c.error);
        EXPECT_EQ(copy.series, 0u) << "nothing was copied";
    }

    Figure hidden(FigureConfig{800, 600});
    hidden.subplot(1, 1, 1).line(std::vector<float>{1}, std::vector<float>{2}).visible = false;
    ClipboardSpy clipboard;
    const DataCopy copy = copy_series_tsv(hidden, nullptr, clipboard.writer());
    EXPECT_TRUE(copy.nothing);
    EXPECT_EQ(copy.error, "Nothing copied: no visible line or scatter series");
    EXPECT_TRUE(clipboard.texts.empty());
}

TEST(DataCopyToClipboard, TextSizesAsTheStatusBarSaysThem) {
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "0 bytes"},         {1, "1 byte"},          {999, "999 bytes"},
        {1000, "1.0 kB"},       {2149, "2.1 kB"},       {999949, "999.9 kB"},
        {999950, "1.0 MB"},     {16600012, "16.6 MB"},  {16777185, "16.8 MB"},
        {2100000000, "2100.0 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(text_size(bytes), text) << bytes;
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
    ASSERT_TRUE(copy_series_tsv(figure, nullptr, clipboard.writer()).ok());
    EXPECT_EQ(clipboard.texts.back().substr(0, clipboard.texts.back().find('\n')),
              "a_x\ta_y\tb_x\tb_y\tc_x\tc_y");

    // Two selected series: only those, in selection order; a hidden one is left out.
    ImGuiIntegration imgui;
    imgui.selection.selected_series = {{&b, &right, &right, 1, 0}, {&hidden, &left, &left, 0, 1},
                                       {&a, &left, &left, 0, 0}};
    const DataCopy two = copy_series_tsv(figure, &imgui, clipboard.writer());
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two.series, 2u);
    EXPECT_EQ(clipboard.texts.back(), "b_x\tb_y\ta_x\ta_y\n0\t2\t0\t2\n1\t3\t1\t3\n");

    // Only hidden series: nothing reaches the clipboard.
    imgui.selection.selected_series.clear();
    for (auto* axes : {&left, &right})
        for (auto& s : axes->series()) s->visible = false;
    const std::size_t before = clipboard.texts.size();
    EXPECT_TRUE(copy_series_tsv(figure, &imgui, clipboard.writer()).nothing);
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
        ASSERT_TRUE(copy_series_tsv(shown, &imgui, clipboard.writer()).ok());
        const std::string& text = clipboard.texts.back();
        EXPECT_EQ(text.substr(0, text.find('\n')), c.header);
        EXPECT_EQ(text.find("elsewhere"), std::string::npos) << text;
        EXPECT_NE(text.find("1700000000000008\t47.39774204094966"), std::string::npos) << text;
    }
}

// The command as the palette, Ctrl+Shift+D and automation run it, in a window whose status
// bar shows what it did.
struct CopyDataWindow : test::InterfaceWindow {
    CopyDataWindow() {
        axes = &add_figure().subplot(1, 1, 1);
        EXPECT_TRUE(initialised);
        open();
        // Bound to the window manager that owns the display's clipboard.
        register_standard_commands(CommandBindings{&ui, &registry, &ui.active_figure,
                                                   &ui.active_figure_id, nullptr, &windows});
    }

    // "ran", or the reason the command reported.
    std::string outcome() {
        const std::optional<CommandResult> result = ui.cmd_registry.run("data.copy_to_clipboard");
        if (!result) return "not run";
        return result->ok() ? "ran" : result->error;
    }

    WindowManager windows;
    Axes* axes = nullptr;
};

// A copy that did not reach the clipboard is never answered as done: the reply and the
// status bar (in the error colour) say how large the text is and why, whether the clipboard
// refused it or there is no display to hold it.
TEST(DataCopyCommand, ACopyThatDidNotReachTheClipboardFailsAndSaysWhy) {
    test::LogCapture log;
    {
        CopyDataWindow w;
        add_sized_series(*w.axes, 4194294, true);
        ClipboardSpy clipboard;
        clipboard.refusal = "the display takes at most 16777184 bytes at once";
        w.windows.set_clipboard_writer(clipboard.writer());
        const std::string why = "Copy Data failed: 16.8 MB of TSV (16777185 bytes) not copied: "
                                "the display takes at most 16777184 bytes at once";
        EXPECT_EQ(w.outcome(), why);
        EXPECT_EQ(w.note(), why);
        EXPECT_TRUE(w.note_is_error());
        EXPECT_EQ(log.count("clipboard: " + why), 1u);
    }
    {
        test::ScopedEnv no_display("DISPLAY", nullptr);
        CopyDataWindow w;
        add_sized_series(*w.axes, 1, false);
        const std::string why = "Copy Data failed: 12 bytes of TSV (12 bytes) not copied: no "
                                "clipboard: no X display (DISPLAY is not set)";
        EXPECT_EQ(w.outcome(), why);
        EXPECT_EQ(w.note(), why);
        EXPECT_TRUE(w.note_is_error());
    }
}

// A copy that reached the clipboard says what it copied; a figure with nothing to copy says
// so, in the colour of failures, and touches no clipboard.
TEST(DataCopyCommand, WhatWasCopiedOrWhyNothingWasIsSaid) {
    CopyDataWindow w;
    ClipboardSpy clipboard;
    w.windows.set_clipboard_writer(clipboard.writer());
    add_sized_series(*w.axes, 1048576, false);
    EXPECT_EQ(w.outcome(), "ran");
    ASSERT_EQ(clipboard.texts.size(), 1u);
    EXPECT_EQ(clipboard.texts[0].size(), 4194312u);
    EXPECT_EQ(w.note(), "Copied 1 series to the clipboard: 4.2 MB of TSV");
    EXPECT_FALSE(w.note_is_error());

    w.axes->series()[0]->visible = false;
    EXPECT_EQ(w.outcome(), "Nothing copied: no visible line or scatter series");
    EXPECT_EQ(w.note(), "Nothing copied: no visible line or scatter series");
    EXPECT_TRUE(w.note_is_error());
    EXPECT_EQ(clipboard.texts.size(), 1u);
}

}  // namespace
}  // namespace quorvel
