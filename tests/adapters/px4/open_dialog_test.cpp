// File > Open ULog... as a pilot meets it: the shell's hook inside the window's whole
// interface frame, the program's file chooser over a folder tree, and the mouse and keys
// written into ImGui the 1.86 way.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "adapters/px4/px4_app_shell.hpp"
#include "core/figure.hpp"
#include "imgui/headless_integration.hpp"
#include "io/file_chooser.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "ui/imgui/layout_manager.hpp"
#include "tests/scoped_env.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

namespace fs = std::filesystem;

using quorvel::test::ScopedEnv;

class OpenDialog : public test::HeadlessIntegration {
protected:
    OpenDialog() { set_display(1600, 1000); }

    void SetUp() override {
        test::HeadlessIntegration::SetUp();
        ImGuiIO& io = ImGui::GetIO();
        for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;

        // home/top.ulg, home/flights/other.ulg, home/flights/2024/deep.ulg
        fs::create_directories(home.file("flights/2024"));
        log_in("top.ulg");
        log_in("flights/other.ulg");
        log_in("flights/2024/deep.ulg");

        // Wired as the program wires it: the shell's chooser installed, its hook drawn by
        // the window's interface.
        ui::set_file_chooser(&shell.file_chooser);
        shell.canvas.canvas_figure = &figure;
        ASSERT_TRUE(shell.init());
        shell.set_layout(&ui.layout_manager());
        ui.set_extra_draw_callback([this] { shell.draw(); });
    }
    void TearDown() override {
        ui.set_extra_draw_callback({});
        ui::set_file_chooser(nullptr);
        shell.shutdown();
    }

    void log_in(const std::string& name) {
        FloatLog log;
        log.format("battery_status", "float voltage_v").subscribe(1, 0, "battery_status").sample(1, 1.0, {16.8f});
        home.write(name, log.writer().bytes());
    }

    // One frame of the window: the interface (the shell's hook within it), then the
    // figure's per-frame work.
    void step(bool down = false) {
        frame(mouse.x, mouse.y, down, [&] { ui.build_ui(figure); });
        shell.poll();
    }
    void move_to(ImVec2 at) {
        mouse = at;
        step();
        step();
    }
    void click_at(ImVec2 at) {
        move_to(at);
        step(true);
        step(false);
    }
    // Two clicks in two frames, after more than the double-click time without one, so that
    // no earlier click pairs with them.
    void double_click_at(ImVec2 at) {
        mouse = at;
        for (int i = 0; i < 24; ++i) step();
        step(true);
        step(false);
        step(true);
        step(false);
    }
    void key(ImGuiKey k) {
        ImGui::GetIO().KeysDown[k] = true;
        step();
        ImGui::GetIO().KeysDown[k] = false;
        step();
    }
    // Selects the path field's text and types `text` over it.
    void type_path(const std::string& text) {
        click_at(path_field());
        ImGui::GetIO().KeyCtrl = true;
        key(ImGuiKey_A);
        ImGui::GetIO().KeyCtrl = false;
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        step();
    }

    ImGuiWindow* chooser_window() const { return ImGui::FindWindowByName("###quorvel_file_chooser"); }
    ImGuiWindow* listing_window() const {
        for (ImGuiWindow* w : GImGui->Windows)
            if (w->ParentWindow == chooser_window() && std::strstr(w->Name, "##listing") != nullptr) return w;
        return nullptr;
    }
    ImVec2 path_field() const {
        const ImGuiWindow* w = chooser_window();
        return {w->Pos.x + w->Size.x / 2, w->DC.CursorStartPos.y + ImGui::GetFrameHeight() / 2};
    }
    // The middle of the listing's row showing `name`.
    std::optional<ImVec2> row(const std::string& name) const {
        const auto& entries = shell.file_chooser.listing().entries;
        const ImGuiWindow* list = listing_window();
        if (list == nullptr) return std::nullopt;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].name != name) continue;
            const float y = list->DC.CursorStartPos.y + static_cast<float>(i) * ImGui::GetTextLineHeightWithSpacing() +
                            ImGui::GetTextLineHeight() / 2;
            return ImVec2(list->Pos.x + 60.0f, y);
        }
        return std::nullopt;
    }
    // Finds a button of the dialog's bottom row by moving the mouse along it.
    bool hover_button(const char* label) {
        const ImGuiWindow* w = chooser_window();
        const ImGuiID id = ImHashStr(label, 0, w->ID);
        const float y = w->Pos.y + w->Size.y - ImGui::GetStyle().WindowPadding.y - ImGui::GetFrameHeight() / 2;
        for (float x = w->Pos.x + w->Size.x - 8; x > w->Pos.x; x -= 8) {
            move_to({x, y});
            if (GImGui->HoveredId == id) return true;
        }
        return false;
    }
    std::string folder_shown() const { return shell.file_chooser.listing().folder; }

    TempFolder home;
    ScopedEnv home_env{"HOME", home.file("")};
    Figure figure{FigureConfig{1600, 1000}};
    Px4AppShell shell{Px4AppConfig{}};
    ImVec2 mouse{-1, -1};
};

// The dialog is drawn once a frame, starts in the home folder, and is walked by double
// clicks: two folders down, one up through "..", and a log opened by double click.
TEST_F(OpenDialog, DoubleClicksWalkTheFoldersAndOpenALog) {
    step();
    shell.open_ulog_with_dialog();
    step();
    ASSERT_TRUE(shell.file_chooser.is_open());
    ASSERT_NE(chooser_window(), nullptr);
    EXPECT_EQ(chooser_window()->BeginCount, 1) << "the dialog is drawn twice in one frame";
    EXPECT_EQ(folder_shown(), home.file(""));

    auto rows = row("flights");
    ASSERT_TRUE(rows);
    double_click_at(*rows);
    EXPECT_EQ(folder_shown(), home.file("flights/"));
    ASSERT_TRUE(rows = row("2024"));
    double_click_at(*rows);
    EXPECT_EQ(folder_shown(), home.file("flights/2024/"));
    ASSERT_TRUE(rows = row(".."));
    double_click_at(*rows);
    EXPECT_EQ(folder_shown(), home.file("flights/"));
    EXPECT_EQ(chooser_window()->BeginCount, 1);

    ASSERT_TRUE(rows = row("other.ulg"));
    double_click_at(*rows);
    EXPECT_FALSE(shell.file_chooser.is_open());
    ASSERT_TRUE(shell.reader.is_open()) << shell.canvas.status_message;
    EXPECT_EQ(shell.reader.metadata().path, home.file("flights/other.ulg"));
}

// A typed path works with Enter and with the Open button; "~" is the home folder, and a
// typed folder is entered.
TEST_F(OpenDialog, TypedPathsOpenWithEnterAndTheOpenButton) {
    step();
    shell.open_ulog_with_dialog();
    step();
    type_path("~/flights");
    key(ImGuiKey_Enter);
    EXPECT_EQ(folder_shown(), home.file("flights/"));
    EXPECT_TRUE(shell.file_chooser.is_open());

    type_path("~/flights/2024/deep.ulg");
    key(ImGuiKey_Enter);
    EXPECT_FALSE(shell.file_chooser.is_open());
    ASSERT_TRUE(shell.reader.is_open()) << shell.canvas.status_message;
    EXPECT_EQ(shell.reader.metadata().path, home.file("flights/2024/deep.ulg"));

    shell.open_ulog_with_dialog();
    step();
    type_path(home.file("top.ulg"));
    ASSERT_TRUE(hover_button("Open"));
    click_at(mouse);
    EXPECT_FALSE(shell.file_chooser.is_open());
    EXPECT_EQ(shell.reader.metadata().path, home.file("top.ulg"));
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
