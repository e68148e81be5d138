#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "harness/imgui_harness.hpp"
#include "theme/theme_manager.hpp"
#include "ui/chrome/command_palette.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/imgui/imgui_color.hpp"

namespace quorvel {
namespace {

constexpr float W = 1600.0f;
constexpr float H = 1000.0f;

// A window's registry: `count` commands spread over four categories, each counting its runs.
struct Commands {
    CommandRegistry registry;
    std::vector<std::string> ran;

    void add(const std::string& id, const std::string& label, const std::string& category,
             const std::string& shortcut = {}) {
        registry.register_command(id, label, [this, id] { ran.push_back(id); }, shortcut, category, 0);
    }
    void add_many(int count) {
        const char* categories[] = {"Data", "Edit", "File", "View"};
        for (int i = 0; i < count; ++i) {
            char id[32];
            char label[32];
            std::snprintf(id, sizeof id, "cmd.c%02d", i);
            std::snprintf(label, sizeof label, "Command %02d", i);
            add(id, label, categories[i % 4]);
        }
    }
};

class Palette : public ::testing::Test {
protected:
    test::ImGuiHarness h{W, H, 1.0f / 60.0f};
    Commands commands;
    CommandPalette palette;
    bool ran = false;

    void SetUp() override { palette.set_registry(&commands.registry); }

    bool frame() {
        ran = false;
        h.bare_frame([&] {
            // A panel underneath, as the window's interface would have.
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(W, H));
            ImGui::Begin("##below", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::BeginChild("##below_list", ImVec2(0, 0));
            for (int i = 0; i < 200; ++i) ImGui::Text("line %d", i);
            ImGui::EndChild();
            ImGui::End();
            ran = palette.draw(W, H);
        });
        return ran;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    bool press(ImGuiKey key) {
        h.key_down(key);
        const bool result = frame();
        h.key_up(key);
        frame();
        return result;
    }
    bool click(float x, float y) {
        h.mouse_move(x, y);
        frame();
        h.mouse_down();
        const bool result = frame();
        h.mouse_up();
        frame();
        return result;
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const CommandSearchResult& r : palette.results()) out.push_back(r.command->id);
        return out;
    }
    // Whether everything drawn in the palette window fits inside it (nothing clipped below).
    bool contents_fit() const {
        const ImGuiWindow* w = ImGui::FindWindowByName("##command_palette");
        return w != nullptr && w->ContentSize.y + 2 * w->WindowPadding.y <= w->Size.y + 0.5f;
    }
    // Moves the mouse down the palette until row `index` is hovered; false when never.
    bool hover_row(int index) {
        const auto rect = palette.window_rect();
        for (float y = rect[1] + 40; y < rect[1] + rect[3]; y += 4) {
            h.mouse_move(rect[0] + rect[2] / 2, y);
            frame();
            if (palette.selected() == index) return true;
        }
        return false;
    }
};

TEST_F(Palette, ToggleOpensAndClosesWithItsLogLines) {
    test::LogCapture log;
    palette.toggle();
    EXPECT_TRUE(palette.is_open());
    palette.toggle();
    EXPECT_FALSE(palette.is_open());
    EXPECT_EQ(log.count("ui: Command palette opened"), 1u);
    EXPECT_EQ(log.count("ui: Command palette closed"), 1u);
    EXPECT_TRUE(palette.results().empty());
}

TEST_F(Palette, EmptyQueryListsFiftyByCategoryThenRecentFirst) {
    commands.add_many(60);
    palette.open();
    ASSERT_EQ(palette.results().size(), 50u);
    // Category, then label: every "Data" command (c00, c04, ...) leads.
    EXPECT_EQ(palette.results()[0].command->id, "cmd.c00");
    EXPECT_EQ(palette.results()[1].command->id, "cmd.c04");
    EXPECT_EQ(palette.results()[0].score, 1);
    palette.close();

    // Three runs, the last of them a command that is not among the first 50 of the listing.
    for (const char* id : {"cmd.c04", "cmd.c00", "cmd.c59"}) ASSERT_TRUE(commands.registry.execute(id));
    palette.open();
    const std::vector<std::string> listed = ids();
    ASSERT_EQ(listed.size(), 51u);  // three recent and the 48 others of the first 50
    EXPECT_EQ((std::vector<std::string>(listed.begin(), listed.begin() + 3)),
              (std::vector<std::string>{"cmd.c59", "cmd.c00", "cmd.c04"}));
    EXPECT_EQ(palette.results()[0].score, CommandPalette::recent_score);
    for (std::size_t i = 3; i < listed.size(); ++i) {
        EXPECT_NE(listed[i], "cmd.c59");
        EXPECT_NE(listed[i], "cmd.c00");
        EXPECT_NE(listed[i], "cmd.c04");
    }
    EXPECT_EQ(listed[3], "cmd.c08");  // the listing resumes after the recent ones
}

TEST_F(Palette, OnlyTheFiveMostRecentLead) {
    commands.add_many(12);
    for (int i = 0; i < 7; ++i) commands.registry.execute("cmd.c0" + std::to_string(i));
    palette.open();
    const std::vector<std::string> listed = ids();
    ASSERT_EQ(listed.size(), 12u);
    EXPECT_EQ((std::vector<std::string>(listed.begin(), listed.begin() + 5)),
              (std::vector<std::string>{"cmd.c06", "cmd.c05", "cmd.c04", "cmd.c03", "cmd.c02"}));
}

TEST_F(Palette, TypingFiltersThroughTheSearch) {
    commands.add("view.reset", "Reset View", "View", "R");
    commands.add("view.toggle_grid", "Toggle Grid", "View", "G");
    commands.add("file.export_png", "Export PNG", "File", "Ctrl+E");
    palette.open();
    frames(2);  // the search field takes focus
    h.type_text("grid");
    frame();
    EXPECT_STREQ(palette.query(), "grid");
    EXPECT_EQ(ids(), (std::vector<std::string>{"view.toggle_grid"}));
    EXPECT_EQ(palette.selected(), 0);

    h.type_text("zzz");
    frames(3);
    EXPECT_TRUE(palette.results().empty());
    EXPECT_TRUE(contents_fit());  // "No matching commands" is inside the window
    EXPECT_FALSE(press(ImGuiKey_Enter));  // "No matching commands": nothing to run
    EXPECT_TRUE(commands.ran.empty());
}

TEST_F(Palette, SearchRunsOnlyWhenTheQueryChanges) {
    commands.add("view.reset", "Reset View", "View");
    palette.open();
    const Command* first = palette.results().at(0).command;
    commands.registry.unregister_command("view.reset");
    palette.update_search();  // same (empty) query, results kept
    ASSERT_EQ(palette.results().size(), 1u);
    EXPECT_EQ(palette.results()[0].command, first);
    palette.set_query("view");
    palette.update_search();
    EXPECT_TRUE(palette.results().empty());
}

TEST_F(Palette, ArrowKeysStayWithinTheList) {
    struct Case {
        int commands;
        std::vector<ImGuiKey> keys;
        int selected;
    };
    const std::vector<Case> cases = {
        {3, {ImGuiKey_UpArrow}, 0},
        {3, {ImGuiKey_DownArrow, ImGuiKey_DownArrow}, 2},
        {3, {ImGuiKey_DownArrow, ImGuiKey_DownArrow, ImGuiKey_DownArrow, ImGuiKey_DownArrow}, 2},
        {3, {ImGuiKey_DownArrow, ImGuiKey_DownArrow, ImGuiKey_UpArrow}, 1},
        {0, {ImGuiKey_DownArrow}, 0},
    };
    for (const Case& c : cases) {
        Commands local;
        local.add_many(c.commands);
        CommandPalette p;
        p.set_registry(&local.registry);
        p.open();
        h.mouse_move(-100, -100);  // no row hovered
        for (ImGuiKey key : c.keys) {
            h.key_down(key);
            h.bare_frame([&] { p.draw(W, H); });
            h.key_up(key);
            h.bare_frame([&] { p.draw(W, H); });
        }
        EXPECT_EQ(p.selected(), c.selected) << c.commands << " commands, " << c.keys.size() << " keys";
    }
}

TEST_F(Palette, EnterRunsTheSelectedCommandAndCloses) {
    commands.add_many(4);
    palette.open();
    h.mouse_move(-100, -100);
    frame();
    press(ImGuiKey_DownArrow);
    EXPECT_TRUE(press(ImGuiKey_Enter));
    EXPECT_FALSE(palette.is_open());
    EXPECT_EQ(commands.ran, (std::vector<std::string>{"cmd.c01"}));  // one per category, in order
}

TEST_F(Palette, KeypadEnterRunsToo) {
    commands.add("view.reset", "Reset View", "View");
    palette.open();
    h.mouse_move(-100, -100);
    EXPECT_TRUE(press(ImGuiKey_KeyPadEnter));
    EXPECT_EQ(commands.ran, (std::vector<std::string>{"view.reset"}));
}

// The pointer picks a row only when it moves: resting where the palette opens, over a list
// that changes as the query is typed, it leaves Enter on the best match and the arrows'
// choice in place.
TEST_F(Palette, RestingPointerLeavesTheSelectionAlone) {
    commands.add("view.split_right", "Split Right", "Panes");
    commands.add("theme.light", "Light Theme", "Theme");
    commands.add("theme.highlight", "Highlight Series", "Theme");
    palette.open();
    frames(2);
    h.type_text("light");
    frame();
    ASSERT_EQ(palette.results().size(), 3u);
    const std::string best = palette.results()[0].command->id;
    ASSERT_TRUE(hover_row(1));  // where the second row lies for this query
    const ImVec2 resting = h.io().MousePos;
    palette.close();
    frame();

    // Opened again with the pointer resting there, and the same query typed.
    palette.open();
    frames(3);
    h.type_text("light");
    frames(3);
    ASSERT_EQ(palette.results()[0].command->id, best);
    EXPECT_EQ(palette.selected(), 0);
    press(ImGuiKey_DownArrow);
    press(ImGuiKey_DownArrow);
    EXPECT_EQ(palette.selected(), 2);
    press(ImGuiKey_UpArrow);
    press(ImGuiKey_UpArrow);
    EXPECT_TRUE(press(ImGuiKey_Enter));
    EXPECT_EQ(commands.ran, std::vector<std::string>{best});

    // A pointer that moves still picks the row it is over.
    palette.open();
    frames(2);
    h.type_text("light");
    frame();
    h.mouse_move(resting.x, resting.y + 1.0f);
    frame();
    EXPECT_EQ(palette.selected(), 1);
}

TEST_F(Palette, DisabledRowsAreListedButNotRun) {
    commands.add("view.reset", "Reset View", "View");
    commands.registry.set_enabled("view.reset", false);
    commands.registry.register_command("view.nothing", "No Body", nullptr, "", "View", 0);
    palette.open();
    h.mouse_move(-100, -100);
    ASSERT_EQ(palette.results().size(), 2u);
    EXPECT_FALSE(press(ImGuiKey_Enter));
    press(ImGuiKey_DownArrow);
    EXPECT_FALSE(press(ImGuiKey_Enter));
    EXPECT_TRUE(palette.is_open());
    EXPECT_TRUE(commands.ran.empty());
}

TEST_F(Palette, ThePaletteCommandReopensIt) {
    commands.registry.register_command("app.command_palette", "Command Palette", [this] { palette.toggle(); },
                                       "Ctrl+K", "App", 0);
    palette.open();
    h.mouse_move(-100, -100);
    EXPECT_TRUE(press(ImGuiKey_Enter));
    EXPECT_TRUE(palette.is_open());
    EXPECT_EQ(palette.results().size(), 1u);
}

TEST_F(Palette, EscapeCloses) {
    commands.add_many(3);
    palette.open();
    frame();
    EXPECT_FALSE(press(ImGuiKey_Escape));
    EXPECT_FALSE(palette.is_open());
    EXPECT_TRUE(commands.ran.empty());
}

TEST_F(Palette, ClicksInsideAndOutside) {
    commands.add_many(6);
    palette.open();
    frames(3);
    const auto rect = palette.window_rect();
    // The search field keeps it open.
    EXPECT_FALSE(click(rect[0] + 100, rect[1] + 20));
    EXPECT_TRUE(palette.is_open());
    // A click on the third row runs that command.
    ASSERT_TRUE(hover_row(2));
    const std::string third = palette.results()[2].command->id;
    h.mouse_down();
    EXPECT_TRUE(frame());
    h.mouse_up();
    frame();
    EXPECT_EQ(commands.ran, std::vector<std::string>{third});
    EXPECT_FALSE(palette.is_open());

    // Outside: closed, nothing run.
    palette.open();
    frames(2);
    EXPECT_FALSE(click(rect[0] - 20, rect[1] + 20));
    EXPECT_FALSE(palette.is_open());
    EXPECT_EQ(commands.ran.size(), 1u);
}

TEST_F(Palette, HeightFollowsTheContentUpToTheLimit) {
    commands.add_many(3);
    palette.open();
    frames(30);
    auto rect = palette.window_rect();
    EXPECT_LT(rect[3], CommandPalette::max_height);
    EXPECT_TRUE(contents_fit());
    EXPECT_NEAR(rect[3], palette.content_height() + (rect[3] - palette.list_height()), 0.01);
    EXPECT_NEAR(rect[2], CommandPalette::width, 0.5);  // width factor has reached 1
    EXPECT_FLOAT_EQ(rect[1], 0.2f * H);
    EXPECT_FLOAT_EQ(palette.open_t(), 1.0f);

    palette.close();
    commands.add_many(40);
    palette.open();
    frames(3);
    rect = palette.window_rect();
    EXPECT_FLOAT_EQ(rect[3], CommandPalette::max_height);
    EXPECT_GT(palette.content_height(), palette.list_height());
}

TEST_F(Palette, WheelScrollsTheListWithInertiaAndNothingBelow) {
    commands.add_many(40);
    palette.open();
    frames(3);
    const auto rect = palette.window_rect();
    h.mouse_move(rect[0] + 100, rect[1] + 200);
    frame();
    h.io().MouseWheel = -1.0f;
    float wheel_after = 1.0f;
    h.bare_frame([&] {
        palette.draw(W, H);
        wheel_after = ImGui::GetIO().MouseWheel;
    });
    EXPECT_EQ(wheel_after, 0.0f);
    frames(2);
    for (ImGuiWindow* w : h.context()->Windows) {
        if (std::strncmp(w->Name, "##below", 7) == 0) {
            EXPECT_EQ(w->Scroll.y, 0.0f) << w->Name;
        }
    }
    // 50 pixels at once, then the impulse of 200 px/s carries it further.
    EXPECT_GT(palette.scroll_target(), 50.0f);
    EXPECT_GT(palette.scrollbar_alpha(), 0.0f);
    frames(60);
    EXPECT_GT(palette.scroll_target(), 60.0f);
    EXPECT_LT(palette.scroll_target(), 90.0f);
    EXPECT_FLOAT_EQ(palette.scroll_offset(), palette.scroll_target());

    // Down to the bottom and a row past it: the target stops at the range's end.
    for (int i = 0; i < 40; ++i) {
        h.io().MouseWheel = -3.0f;
        frame();
    }
    frames(60);
    EXPECT_NEAR(palette.scroll_target(), palette.content_height() - palette.list_height(), 0.5);
}

TEST_F(Palette, ArrowsScrollTheSelectionIntoView) {
    commands.add_many(40);
    palette.open();
    h.mouse_move(-100, -100);
    frames(3);
    for (int i = 0; i < 20; ++i) press(ImGuiKey_DownArrow);
    ASSERT_EQ(palette.selected(), 20);
    // Row 20 is the first "File" row (categories of 10): three headings and 21 rows down to
    // its bottom.
    const float bottom = 3 * CommandPalette::heading_height + 21 * CommandPalette::row_height;
    EXPECT_NEAR(palette.scroll_target(), bottom - palette.list_height(), 0.5);
    // Back on row 0 its top (below the first heading) is the top of the view.
    for (int i = 0; i < 20; ++i) press(ImGuiKey_UpArrow);
    EXPECT_FLOAT_EQ(palette.scroll_target(), CommandPalette::heading_height);
}

TEST_F(Palette, QueryTakesAtMost255Characters) {
    palette.open();
    frames(2);
    const std::string long_text(300, 'x');
    h.type_text(long_text.c_str());
    frame();
    EXPECT_EQ(std::strlen(palette.query()), 255u);
    palette.set_query(long_text);
    EXPECT_EQ(std::strlen(palette.query()), 255u);
}

// The search holds 255 bytes. A longer paste (a Copy Data of a million points, 16.7 MB) puts
// in what fits in the room left, the selection it replaces counted as room, and says how much
// it took; a paste that fits goes in whole (less the line breaks and tabs a one-line field
// leaves out) and says nothing. Before, ImGui dropped the whole paste and the selection with it.
TEST_F(Palette, APasteLongerThanTheSearchPutsInWhatFitsAndSaysSo) {
    const std::string degrees = [] {
        std::string text;
        for (int i = 0; i < 200; ++i) text += "\xC2\xB0";
        return text;
    }();
    const struct {
        const char* name;
        std::string typed;  // before the paste
        bool select_all;    // Ctrl+A before the paste
        std::string clipboard;
        std::string query;  // after the paste
        std::string note;
    } cases[] = {
        {"Copy Data's size into the opened search", "", false, std::string(16777216, '7'),
         std::string(255, '7'), "Search: pasted 255 of 16777216 characters, all it has room for"},
        {"after typed text", "ab", false, std::string(300, 'x'), "ab" + std::string(253, 'x'),
         "Search: pasted 253 of 300 characters, all it has room for"},
        {"over a selection", "ab", true, std::string(300, 'x'), std::string(255, 'x'),
         "Search: pasted 255 of 300 characters, all it has room for"},
        {"two bytes a character", "", false, degrees, degrees.substr(0, 254),
         "Search: pasted 127 of 200 characters, all it has room for"},
        {"into a full search", std::string(255, 'y'), false, "12345", std::string(255, 'y'),
         "Search: pasted 0 of 5 characters, all it has room for"},
        {"what fits", "ab", false, "\ttoggle\tgrid\n", "abtogglegrid", ""},
        {"what fits once line breaks are left out",
         "", false, std::string(200, 'z') + std::string(100, '\n'), std::string(200, 'z'), ""},
    };
    ImGuiIO& io = h.io();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        io.ClipboardUserData = const_cast<std::string*>(&c.clipboard);
        io.GetClipboardTextFn = [](void* data) { return static_cast<const std::string*>(data)->c_str(); };
        palette.open();
        frames(2);  // the search field takes focus
        h.type_text(c.typed.c_str());
        frame();
        h.set_ctrl(true);
        if (c.select_all) press(ImGuiKey_A);
        press(ImGuiKey_V);
        h.set_ctrl(false);
        frame();
        EXPECT_EQ(std::string(palette.query()), c.query);
        EXPECT_EQ(palette.take_note(), c.note);
        EXPECT_EQ(palette.take_note(), "") << "the note is told once";
        palette.close();
        frame();
    }

    // A copy from the search still reaches the clipboard's own writer, with its own data.
    struct Copied {
        std::string text;
    } copied;
    io.ClipboardUserData = &copied;
    io.SetClipboardTextFn = [](void* data, const char* text) { static_cast<Copied*>(data)->text = text; };
    palette.open();
    frames(2);
    h.type_text("grid");
    frame();
    h.set_ctrl(true);
    press(ImGuiKey_A);
    press(ImGuiKey_C);
    h.set_ctrl(false);
    frame();
    EXPECT_EQ(copied.text, "grid");
    EXPECT_EQ(io.ClipboardUserData, &copied);
}

TEST_F(Palette, DrawnAboveEveryOtherWindow) {
    commands.add_many(5);
    palette.open();
    frames(2);
    ImGuiContext& g = *h.context();
    ASSERT_FALSE(g.Windows.empty());
    // The last root window in display order is the palette (its list child follows it).
    const ImGuiWindow* top = nullptr;
    for (ImGuiWindow* w : g.Windows) {
        if (w->Active && (w->Flags & ImGuiWindowFlags_ChildWindow) == 0) top = w;
    }
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->Name, "##command_palette");
}

TEST_F(Palette, WithoutRegistryShowsNoMatches) {
    CommandPalette lone;
    lone.open();
    lone.update_search();
    EXPECT_TRUE(lone.results().empty());
    h.bare_frame([&] { EXPECT_FALSE(lone.draw(W, H)); });
    h.key_down(ImGuiKey_Enter);
    h.bare_frame([&] { EXPECT_FALSE(lone.draw(W, H)); });
    h.key_up(ImGuiKey_Enter);
}

TEST_F(Palette, ClosedPaletteResetsItsFade) {
    commands.add_many(3);
    palette.open();
    frames(10);
    EXPECT_FLOAT_EQ(palette.open_t(), 1.0f);
    palette.close();
    frame();
    EXPECT_FLOAT_EQ(palette.open_t(), 0.0f);
    EXPECT_FLOAT_EQ(palette.width_t(), 0.98f);
    palette.open();
    frame();
    EXPECT_NEAR(palette.open_t(), 12.0f / 60.0f, 1e-6);
}

// The palette over a panel at full size, for looking at: rows, headings, badges, the
// selected row and the scrollbar while the list scrolls.
TEST_F(Palette, RendersAtRealSize) {
    auto& themes = ui::ThemeManager::instance();
    themes.set_theme("night");
    themes.apply_to_imgui();
    const struct {
        const char* id;
        const char* label;
        const char* category;
        const char* shortcut;
    } table[] = {
        {"app.command_palette", "Command Palette", "App", "Ctrl+K"},
        {"app.cancel", "Cancel", "App", "Escape"},
        {"edit.undo", "Undo", "Edit", "Ctrl+Z"},
        {"edit.redo", "Redo", "Edit", "Ctrl+Shift+Z"},
        {"file.export_png", "Export PNG", "File", "Ctrl+S"},
        {"file.export_svg", "Export SVG", "File", "Ctrl+Shift+S"},
        {"view.reset", "Reset View", "View", "R"},
        {"view.home", "Home View", "View", "Home"},
        {"view.toggle_grid", "Toggle Grid", "View", "G"},
        {"view.toggle_crosshair", "Toggle Crosshair", "View", "C"},
        {"view.toggle_legend", "Toggle Legend", "View", "L"},
        {"view.zoom_in", "Zoom In", "View", "+"},
        {"view.zoom_out", "Zoom Out", "View", "-"},
        {"tool.pan", "Pan Tool", "Tools", "P"},
        {"tool.box_zoom", "Box Zoom Tool", "Tools", "Z"},
        {"tool.measure", "Measure Tool", "Tools", "M"},
    };
    for (const auto& row : table) commands.add(row.id, row.label, row.category, row.shortcut);
    commands.registry.set_enabled("edit.redo", false);
    commands.registry.execute("view.reset");
    palette.open();
    h.mouse_move(-100, -100);
    frames(20);
    press(ImGuiKey_DownArrow);
    press(ImGuiKey_DownArrow);
    std::filesystem::create_directories("ui-png");
    const std::vector<std::uint8_t> img = h.rasterize();
    ASSERT_TRUE(h.write_png("ui-png/command-palette.png", img));
    // The backdrop dims the panel below but not the palette: its background away from the
    // rows is the theme's elevated colour exactly.
    const auto rect = palette.window_rect();
    auto pixel = [&](float x, float y) {
        const std::size_t at = 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x));
        return ImVec4(img[at], img[at + 1], img[at + 2], img[at + 3]);
    };
    const ui::Color elevated = themes.colors().bg_elevated;
    const ImVec4 inside = pixel(rect[0] + 4, rect[1] + rect[3] / 2);
    EXPECT_NEAR(inside.x, elevated.r * 255, 1.5);
    EXPECT_NEAR(inside.y, elevated.g * 255, 1.5);
    EXPECT_NEAR(inside.z, elevated.b * 255, 1.5);
    const ImVec4 below = pixel(W - 200, H - 100);  // the panel's background, dimmed
    const ui::Color panel = themes.colors().bg_secondary;
    EXPECT_LT(below.x + below.y + below.z, (panel.r + panel.g + panel.b) * 255 - 3);

    h.type_text("togqqq");
    frames(20);
    ASSERT_TRUE(h.write_png("ui-png/command-palette-empty.png"));
}

}  // namespace
}  // namespace quorvel
