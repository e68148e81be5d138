#include "adapters/px4/px4_app_shell.hpp"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>

#include "adapters/px4/live_connection_panel.hpp"
#include "adapters/px4/ulog_file_panel.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "harness/imgui_harness.hpp"
#include "io/file_chooser.hpp"
#include "loopback.hpp"
#include "mavlink_messages.hpp"
#include "mavlink_test_frames.hpp"
#include "tests/adapters/px4/panel_test_support.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"
#include "theme/theme_manager.hpp"
#include "ui/commands/log_capture.hpp"
#include "ui/imgui/layout_manager.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

constexpr float kWidth = 1600.0f;
constexpr float kHeight = 1000.0f;

// Answers every request with a path given in advance, and remembers the request.
class FakeChooser final : public ui::FileChooser {
public:
    void request(ui::FileDialogRequest request, ui::FileDialogDone done) override {
        last = std::move(request);
        done(answer);
    }
    std::string answer;
    std::optional<ui::FileDialogRequest> last;
};

bool overlaps(const Rect& a, const Rect& b) {
    return a.w > 0 && a.h > 0 && b.w > 0 && b.h > 0 && a.x < b.x + b.w && b.x < a.x + a.w &&
           a.y < b.y + b.h && b.y < a.y + a.h;
}

Rect rect_of(const ImGuiWindow* window) {
    return {window->Pos.x, window->Pos.y, window->Size.x, window->Size.y};
}

class ShellTest : public ::testing::Test {
protected:
    ShellTest() {
        ui::set_file_chooser(&chooser);
        shell.set_layout(&layout);
    }
    ~ShellTest() override {
        ui::set_file_chooser(nullptr);
        shell.shutdown();
    }

    void start(const Px4AppConfig& config_overrides = {}) {
        shell.config = config_overrides;
        shell.canvas.canvas_figure = &figure;
        ASSERT_TRUE(shell.init());
        shell.poll();
    }

    // Battery and local position: two preset groups.
    std::string preset_log(const std::string& name = "presets.ulg") {
        const FloatLog log = two_preset_log();
        return folder.write(name, log.writer().bytes());
    }

    // One frame of the shell as the window's hook draws it, after the layout update that
    // the interface does at the start of each frame.
    void frame() {
        h.bare_frame([&] {
            layout.update(kWidth, kHeight, 0.0f);
            shell.draw();
        });
    }

    // Opens a top-level menu of the main menu bar by clicking its title.
    bool open_menu(const char* name) {
        frame();
        ImGuiWindow* bar = find_window("##MainMenuBar");
        if (bar == nullptr) return false;
        const ImGuiID id = id_under(bar->ID, {"##menubar", name});
        const float y = bar->Pos.y + bar->Size.y / 2;
        for (float x = bar->Pos.x + 4.0f; x < bar->Pos.x + bar->Size.x; x += 6.0f) {
            h.mouse_move(x, y);
            frame();
            if (GImGui->HoveredId == id) {
                click();
                return h.popup_open();
            }
        }
        return false;
    }
    void click() {
        h.mouse_down();
        frame();
        h.mouse_up();
        frame();
    }
    // Moves the mouse down the open menu until `item` is hovered (frames drawn as the
    // window's hook draws them); false when it is not shown or cannot be chosen.
    bool hover_menu_item(const char* item) {
        ImGuiContext& g = *GImGui;
        if (g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr) return false;
        const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
        const ImGuiID id = ImHashStr(item, 0, popup->ID);
        const ImVec2 pos = popup->Pos;
        const ImVec2 size = popup->Size;
        for (float y = pos.y + 2.0f; y < pos.y + size.y - 1.0f; y += 3.0f) {
            h.mouse_move(pos.x + size.x / 2, y);
            frame();
            if (g.HoveredId == id) return true;
        }
        return false;
    }
    // Chooses an item of a menu; false when the item is not shown or cannot be chosen.
    bool choose(const char* menu, const char* item) {
        if (!open_menu(menu)) {
            ADD_FAILURE() << "menu not opened: " << menu;
            return false;
        }
        if (!hover_menu_item(item)) {
            h.key_down(ImGuiKey_Escape);
            frame();
            h.key_up(ImGuiKey_Escape);
            frame();
            return false;
        }
        click();
        return true;
    }

    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& axes : figure.axes) out.push_back(axes ? axes->title() : "(none)");
        return out;
    }

    test::ImGuiHarness h{kWidth, kHeight};
    TempFolder folder;
    FakeChooser chooser;
    LayoutManager layout;
    Figure figure{{1400, 800}};
    Px4AppShell shell{Px4AppConfig{}};
};

using Titles = std::vector<std::string>;

// Menus that rebuild the figure's axes only queue their work: the frame that drew the menu
// still sees its axes, and the next poll changes them.
TEST_F(ShellTest, PlotMenuActionsWaitForThePoll) {
    Px4AppConfig config;
    config.ulog_path = preset_log();
    start(config);
    const Titles presets = titles();
    ASSERT_GE(presets.size(), 2u);

    ASSERT_TRUE(choose("Plots", "Close All Plots"));
    EXPECT_TRUE(shell.has_pending_actions());
    EXPECT_EQ(titles(), presets);
    shell.poll();
    EXPECT_EQ(titles(), Titles{"PX4 ULog Fields"});
    EXPECT_FALSE(shell.canvas.auto_plot_mode);
    // Nothing left to close: the item is greyed and does nothing.
    choose("Plots", "Close All Plots");
    EXPECT_FALSE(shell.has_pending_actions());

    ASSERT_TRUE(choose("Plots", "Auto Plot"));
    EXPECT_EQ(titles(), Titles{"PX4 ULog Fields"});
    shell.poll();
    EXPECT_EQ(titles(), presets);
}

// A field double-clicked in the panel's topic tree while the presets are shown is drawn at
// the next poll, in a row of its own under them; the status bar counts it.
TEST_F(ShellTest, FieldDoubleClickedAfterAutoPlotIsDrawnAtOnce) {
    Px4AppConfig config;
    config.ulog_path = preset_log();
    start(config);
    ASSERT_TRUE(shell.canvas.auto_plot_mode);
    const Titles presets = titles();
    std::vector<const Axes*> preset_axes;
    for (const auto& axes : figure.axes) preset_axes.push_back(axes.get());

    PanelDriver driver{h, [this] {
                           layout.update(kWidth, kHeight, 0.0f);
                           shell.draw();
                       }};
    driver.frame();
    const ImGuiWindow* tree = find_window("TopicTree", true);
    ASSERT_NE(tree, nullptr);
    const ImGuiID node = node_id(tree, "battery_status");
    ASSERT_TRUE(driver.click("TopicTree", true, node));
    ASSERT_TRUE(driver.double_click("TopicTree", true, row_id(node, "current_a")));
    shell.poll();

    EXPECT_EQ(shell.status_parts().back(), "Fields: 1");
    Titles expected = presets;
    expected.push_back("PX4 ULog Fields");
    ASSERT_EQ(titles(), expected);
    for (std::size_t i = 0; i < preset_axes.size(); ++i) {
        EXPECT_EQ(figure.axes[i].get(), preset_axes[i]) << "preset row " << i << " kept";
    }
    const Axes& fields = *figure.axes.back();
    ASSERT_EQ(fields.series().size(), 1u);
    const auto* line = dynamic_cast<const LineSeries*>(fields.series()[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->label_text, "battery_status.current_a");
    EXPECT_EQ(line->y, (std::vector<double>{2.0f, 4.0f}));
}

TEST_F(ShellTest, WithoutALogThePlotMenuOffersNothingAndExitQuits) {
    test::LogCapture log;
    start();
    EXPECT_EQ(titles(), Titles{"PX4"});
    // Both greyed: choosing them queues nothing.
    choose("Plots", "Auto Plot");
    EXPECT_FALSE(shell.has_pending_actions());
    choose("Plots", "Close All Plots");
    EXPECT_FALSE(shell.has_pending_actions());
    EXPECT_FALSE(shell.quit_requested.load());
    ASSERT_TRUE(choose("File", "Exit"));
    EXPECT_TRUE(shell.quit_requested.load());
    EXPECT_EQ(log.count("main_loop: Exit asked for by File > Exit"), 1u);
}

// File > Open goes through the program's file chooser; the chosen log is opened by the next
// poll, a failed open keeps the plots and says why, and a cancelled dialog changes nothing.
TEST_F(ShellTest, OpenThroughTheFileChooser) {
    start();
    chooser.answer = preset_log();
    ASSERT_TRUE(choose("File", "Open ULog..."));
    ASSERT_TRUE(chooser.last.has_value());
    EXPECT_EQ(chooser.last->title, "Open ULog");
    EXPECT_EQ(chooser.last->kind, ui::FileDialogRequest::Kind::Open);
    EXPECT_EQ(chooser.last->patterns, (std::vector<std::string>{"*.ulg", "*.ulog"}));
    EXPECT_EQ(chooser.last->default_path, ui::home_start_folder());
    EXPECT_FALSE(shell.reader.is_open());
    shell.poll();
    ASSERT_TRUE(shell.reader.is_open());
    const Titles presets = titles();
    EXPECT_GE(presets.size(), 2u);

    const std::string first = shell.reader.metadata().path;
    const std::vector<std::string> summary = shell.status_parts();
    ASSERT_EQ(summary.size(), 2u);
    const std::vector<std::string> topics = shell.plot_manager.available_topics();
    ASSERT_FALSE(topics.empty());

    // A file that cannot be opened changes nothing but the message: the log stays in the
    // panel and the status line, and its plots stay on the figure.
    const std::string not_a_log = folder.write("notes.ulg", std::vector<std::uint8_t>(64, 'x'));
    std::filesystem::create_directory(folder.file("folder.ulg"));
    const std::pair<std::string, std::string> failures[] = {
        {folder.file("missing.ulg"), "cannot open file: " + folder.file("missing.ulg") + ": No such file or directory"},
        {folder.file("folder.ulg"), "cannot open file: " + folder.file("folder.ulg") + ": Is a directory"},
        {not_a_log, "invalid ULog magic bytes, not a ULog file: " + not_a_log},
    };
    for (const auto& [path, reason] : failures) {
        chooser.answer = path;
        ASSERT_TRUE(choose("File", "Open ULog..."));
        shell.poll();
        EXPECT_EQ(titles(), presets);
        EXPECT_TRUE(shell.canvas.auto_plot_mode);
        EXPECT_TRUE(shell.reader.is_open());
        EXPECT_EQ(shell.reader.metadata().path, first);
        EXPECT_EQ(shell.plot_manager.available_topics(), topics);
        EXPECT_EQ(shell.status_parts(),
                  (std::vector<std::string>{"ULog open failed: ULogReader: " + reason, summary[0], summary[1]}));
    }

    // Hand-picked fields survive a failed open too.
    shell.close_all_plots();
    shell.canvas.plot_field("battery_status", "voltage_v", -1);
    ASSERT_EQ(shell.plot_manager.fields().size(), 1u);
    chooser.answer = folder.file("missing.ulg");
    ASSERT_TRUE(choose("File", "Open ULog..."));
    shell.poll();
    EXPECT_EQ(shell.plot_manager.fields().size(), 1u);
    ASSERT_EQ(figure.axes.size(), 1u);
    EXPECT_EQ(figure.axes[0]->series().size(), 1u);
    shell.auto_plot_ulog();

    chooser.answer.clear();
    ASSERT_TRUE(choose("File", "Open ULog..."));
    EXPECT_FALSE(shell.has_pending_actions());
    shell.poll();
    EXPECT_EQ(titles(), presets);
}

TEST_F(ShellTest, StartupOpenFailureIsPrintedAndShown) {
    Px4AppConfig config;
    config.ulog_path = folder.file("nothing-here.ulg");
    ::testing::internal::CaptureStderr();
    start(config);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "quorvel-px4: failed to open ULog: ULogReader: cannot open file: " +
                       config.ulog_path + ": No such file or directory\n");
    EXPECT_EQ(titles(), Titles{"PX4"});
    EXPECT_EQ(shell.status_parts(),
              (std::vector<std::string>{"ULog open failed: ULogReader: cannot open file: " +
                                            config.ulog_path + ": No such file or directory",
                                        "Fields: 0"}));
}

// Texts from the file system reach the status bar as they are (a path with format
// characters is not a format), and the summary has the log's numbers.
TEST_F(ShellTest, StatusBarSummaryOfTheOpenLog) {
    Px4AppConfig config;
    config.ulog_path = preset_log("odd %s%n name.ulg");
    start(config);
    const auto parts = shell.status_parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], "ULog: " + config.ulog_path + " | Duration: " +
                            [&] {
                                char text[32];
                                std::snprintf(text, sizeof text, "%.1fs",
                                              shell.reader.metadata().duration * 1e-6);
                                return std::string(text);
                            }() +
                            " | Topics: 2 | Messages: " +
                            std::to_string(shell.reader.metadata().message_count));
    EXPECT_EQ(parts[1], "Fields: 0");
    frame();  // draws without touching the text
}

// The shell keeps room for its bars and the panel column; the interface's command bar,
// canvas and status bar are laid out in what is left, so nothing overlaps.
TEST_F(ShellTest, LayoutLeavesRoomForTheMenuBarColumnAndStatusBar) {
    start();
    // The room kept in one frame is laid out in the next; the first frame may also change
    // the style (the theme is applied on first use).
    frame();
    frame();
    frame();
    const float bar = h.context()->FontSize + 2 * ImGui::GetStyle().FramePadding.y;
    EXPECT_FLOAT_EQ(shell.bar_height(), bar);

    const ImGuiWindow* menu = find_window("##MainMenuBar");
    const ImGuiWindow* column = find_window("##Px4PanelColumn");
    const ImGuiWindow* status = find_window("##StatusBar");
    ASSERT_TRUE(menu && column && status);
    const Rect menu_rect = rect_of(menu);
    const Rect column_rect = rect_of(column);
    const Rect status_rect = rect_of(status);
    EXPECT_EQ(column_rect, (Rect{0.0f, bar, 480.0f, kHeight - 2 * bar}));
    EXPECT_EQ(status_rect, (Rect{0.0f, kHeight - bar, kWidth, bar}));
    EXPECT_EQ(menu_rect.y, 0.0f);
    EXPECT_LE(menu_rect.h, bar);

    EXPECT_EQ(layout.interface_rect(), (Rect{480.0f, bar, kWidth - 480.0f, kHeight - 2 * bar}));
    for (const Rect& zone : {layout.command_bar_rect(), layout.nav_rail_rect(),
                             layout.canvas_rect(), layout.status_bar_rect()}) {
        EXPECT_FALSE(overlaps(zone, menu_rect));
        EXPECT_FALSE(overlaps(zone, column_rect));
        EXPECT_FALSE(overlaps(zone, status_rect));
    }
    EXPECT_GT(layout.canvas_rect().w, 900.0f);

    // Both panels closed: the column goes and the interface takes the width again.
    shell.show_ulog_panel = false;
    frame();
    frame();
    EXPECT_EQ(find_window("##Px4PanelColumn")->Active, false);
    EXPECT_EQ(layout.interface_rect().x, 0.0f);

    ASSERT_TRUE(choose("View", "ULog File"));
    EXPECT_TRUE(shell.show_ulog_panel);
    frame();
    EXPECT_EQ(layout.interface_rect().x, 480.0f);
}

// The column holds the two panels as tabs; a tab's close button hides its panel.
TEST_F(ShellTest, PanelsAreTabsOfTheColumn) {
    start();
    shell.show_live_panel = true;
    frame();
    frame();
    const ImGuiWindow* column = find_window("##Px4PanelColumn");
    ASSERT_NE(column, nullptr);
    const ImGuiID bar_id = id_under(column->ID, {"##Px4PanelTabs"});
    ImGuiTabBar* bar = GImGui->TabBars.GetByKey(bar_id);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->Tabs.Size, 2);
    EXPECT_EQ(bar->Tabs[0].ID, ImHashStr(ULogFilePanel::kWindowTitle, 0, bar_id));
    EXPECT_EQ(bar->Tabs[1].ID, ImHashStr(LiveConnectionPanel::kWindowTitle, 0, bar_id));
    // The live panel's tab was shown by Connect, so it is the one in front.
    shell.show_live_panel = false;
    frame();
    shell.connect();
    frame();
    frame();
    bar = GImGui->TabBars.GetByKey(bar_id);
    EXPECT_EQ(bar->SelectedTabId, ImHashStr(LiveConnectionPanel::kWindowTitle, 0, bar_id));
    shell.disconnect();
}

// A panel detached into an OS window of its own leaves the column; closing that window
// brings it back. The windows are stand-ins here; the detach path is the real one.
TEST_F(ShellTest, DetachedPanelLeavesTheColumnAndComesBackWhenItsWindowCloses) {
    start();
    bool alive = false;
    std::uint32_t destroyed = 0;
    std::function<void()> window_draw;
    PanelWindowQueries queries;
    queries.create_panel_window = [&](std::uint32_t, std::uint32_t, const std::string&,
                                      std::function<void()> draw, std::int32_t, std::int32_t) {
        window_draw = std::move(draw);
        alive = true;
        return std::uint32_t{7};
    };
    queries.destroy_panel_window = [&](std::uint32_t id) { destroyed = id; };
    queries.window_alive = [&](std::uint32_t) { return alive; };
    shell.ulog_detach.set_window_queries(queries);

    Px4AppShell::toggle_detached(shell.ulog_detach);
    frame();  // asked for while drawing: the window is made after the step
    EXPECT_FALSE(window_draw);
    shell.process_pending_panels();
    ASSERT_EQ(shell.ulog_detach.state(), PanelDetachController::State::Detached);
    frame();
    frame();
    EXPECT_FALSE(shell.column_visible());
    EXPECT_EQ(layout.interface_rect().x, 0.0f);

    // The panel window draws the panel's body.
    ASSERT_TRUE(window_draw);
    h.frame(window_draw);
    EXPECT_TRUE(h.drew_inside(ImVec2(0, 0), ImVec2(kWidth, 200)));

    alive = false;  // the user closed the window
    frame();
    shell.process_pending_panels();
    EXPECT_EQ(destroyed, 0u);  // already gone: nothing left to destroy
    EXPECT_EQ(shell.ulog_detach.state(), PanelDetachController::State::Docked);
    frame();
    frame();
    EXPECT_TRUE(shell.column_visible());
    EXPECT_EQ(layout.interface_rect().x, 480.0f);

    // Detached again and brought back from the View menu's toggle: its window is destroyed.
    Px4AppShell::toggle_detached(shell.ulog_detach);
    shell.process_pending_panels();
    ASSERT_EQ(shell.ulog_detach.state(), PanelDetachController::State::Detached);
    Px4AppShell::toggle_detached(shell.ulog_detach);
    shell.process_pending_panels();
    EXPECT_EQ(destroyed, 7u);
    EXPECT_EQ(shell.ulog_detach.state(), PanelDetachController::State::Docked);
}

// A right click anywhere in a panel of the column, its topic list included, offers "Detach
// to Window", as the View menu's entry does; greyed while there are no windows to detach to.
TEST_F(ShellTest, ColumnPanelsDetachFromTheirRightClickMenu) {
    start();
    ASSERT_TRUE(shell.open_ulog(preset_log()));
    shell.show_live_panel = true;
    frame();
    frame();
    const auto right_click_at = [&](float x, float y) {
        h.mouse_move(x, y);
        frame();
        frame();
        h.mouse_down(1);
        frame();
        h.mouse_up(1);
        frame();
    };
    const auto close_menu = [&] {
        h.key_down(ImGuiKey_Escape);
        frame();
        h.key_up(ImGuiKey_Escape);
        frame();
    };

    // Over the topic list: a window of its own inside the panel.
    right_click_at(200.0f, 400.0f);
    ASSERT_NE(GImGui->HoveredWindow, nullptr);
    EXPECT_NE(std::string(GImGui->HoveredWindow->Name).find("TopicTree"), std::string::npos);
    ASSERT_TRUE(h.popup_open());
    // No window manager: the entry is greyed, and choosing it does nothing.
    if (hover_menu_item("Detach to Window")) click();
    EXPECT_EQ(shell.ulog_detach.state(), PanelDetachController::State::Docked);
    close_menu();

    PanelWindowQueries queries;
    std::vector<std::string> made;
    queries.create_panel_window = [&](std::uint32_t, std::uint32_t, const std::string& title,
                                      std::function<void()>, std::int32_t, std::int32_t) {
        made.push_back(title);
        return static_cast<std::uint32_t>(made.size());
    };
    queries.window_alive = [](std::uint32_t) { return true; };
    queries.destroy_panel_window = [](std::uint32_t) {};
    shell.ulog_detach.set_window_queries(queries);
    shell.live_detach.set_window_queries(queries);

    right_click_at(200.0f, 400.0f);
    ASSERT_TRUE(h.popup_open());
    ASSERT_TRUE(hover_menu_item("Detach to Window"));
    std::filesystem::create_directories("ui-png");
    h.write_png("ui-png/px4-panel-context-menu.png");
    click();
    EXPECT_EQ(shell.ulog_detach.state(), PanelDetachController::State::DetachRequested);
    shell.process_pending_panels();
    EXPECT_EQ(made, std::vector<std::string>{ULogFilePanel::kWindowTitle});

    // The live panel is what the column shows now; its menu detaches it alone.
    frame();
    frame();
    right_click_at(200.0f, 300.0f);
    ASSERT_TRUE(h.popup_open());
    ASSERT_TRUE(hover_menu_item("Detach to Window"));
    click();
    shell.process_pending_panels();
    EXPECT_EQ(shell.live_detach.state(), PanelDetachController::State::Detached);
    EXPECT_EQ(made, (std::vector<std::string>{ULogFilePanel::kWindowTitle,
                                              LiveConnectionPanel::kWindowTitle}));
}

// Connection > Connect starts the bridge on the options' port and attaches it; datagrams
// from a loopback sender then reach a plotted live field of the figure. When the sender
// stops, the status bar says so instead of repeating the last rate; Disconnect stops, and
// the live title and rate go with it.
TEST_F(ShellTest, ConnectFromTheMenuAndLiveDataReachThePlot) {
    std::atomic<std::int64_t> now_ns{std::chrono::nanoseconds(std::chrono::hours(2)).count()};
    shell.bridge.set_clock([&] { return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(now_ns.load())); });
    start();
    loopback::Sender sender;
    bool receiving = false;
    for (int attempt = 0; attempt < 5 && !receiving; ++attempt) {
        shell.config.port = loopback::free_port();
        ASSERT_TRUE(choose("Connection", "Connect"));
        // Connected until the thread runs; Disconnected at once when the port was taken.
        loopback::wait_until([&] { return shell.bridge.state() != BridgeState::Connected; });
        receiving = shell.bridge.state() == BridgeState::Receiving;
        if (!receiving) shell.disconnect();
    }
    ASSERT_TRUE(receiving) << shell.bridge.last_error();
    EXPECT_TRUE(shell.show_live_panel);
    EXPECT_EQ(shell.plot_manager.bridge, &shell.bridge);
    EXPECT_FALSE(choose("Connection", "Connect"));  // shown as Disconnect now

    shell.plot_manager.add_live_field("ATTITUDE", "roll");
    const auto attitude = mavlink_test::frame_v1(mavlink_test::message_case("ATTITUDE").def);
    ASSERT_TRUE(sender.send(shell.bridge.port(), attitude));
    ASSERT_TRUE(sender.send(shell.bridge.port(), attitude));
    ASSERT_TRUE(loopback::wait_until([&] { return shell.bridge.total_messages() >= 2; },
                                     std::chrono::milliseconds(10000)));
    shell.poll();
    ASSERT_EQ(figure.axes.size(), 1u);
    const Axes& axes = *figure.axes[0];
    EXPECT_EQ(axes.title(), "PX4 Live Telemetry");
    EXPECT_EQ(axes.ylabel(), "ATTITUDE.roll");
    ASSERT_EQ(axes.series().size(), 1u);
    const auto* line = dynamic_cast<const LineSeries*>(axes.series()[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->y,
              (std::vector<double>{0.5f, 0.5f}));
    const auto parts = shell.status_parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].rfind("Live: 127.0.0.1:" + std::to_string(shell.bridge.port()) + " (", 0), 0u);
    EXPECT_EQ(parts[1], "Fields: 1");
    EXPECT_GT(shell.bridge.message_rate(), 0.0);

    now_ns += std::chrono::nanoseconds(std::chrono::milliseconds(5500)).count();
    EXPECT_EQ(shell.status_parts()[0],
              "Live: 127.0.0.1:" + std::to_string(shell.bridge.port()) + " (No data for 5 s)");
    EXPECT_EQ(shell.bridge.message_rate(), 0.0);

    ASSERT_TRUE(choose("Connection", "Disconnect"));
    EXPECT_EQ(shell.bridge.state(), BridgeState::Stopped);
    EXPECT_EQ(shell.plot_manager.bridge, nullptr);
    shell.poll();
    EXPECT_EQ(axes.title(), "PX4 Live Telemetry (not connected)");
    EXPECT_EQ(shell.status_parts(), (std::vector<std::string>{"Fields: 1"}));
    EXPECT_EQ(shell.bridge.message_rate(), 0.0);
}

// Every text of the status bar is read whole, however long the log's path: a text that
// does not fit after the others starts a line of its own, one wider than the bar wraps, and
// the bar, with the room the layout keeps for it, grows to hold them.
TEST_F(ShellTest, StatusBarTextsAreReadWhole) {
    Px4AppConfig config;
    config.ulog_path = preset_log("flight_" + std::string(170, 'n') + ".ulg");
    start(config);
    shell.plot_manager.add_live_field("ATTITUDE", "roll");
    shell.plot_manager.add_live_field("ATTITUDE", "roll");
    shell.poll();
    const std::vector<Px4AppShell::StatusPart> parts = shell.status_line();
    ASSERT_EQ(parts.size(), 3u);
    ASSERT_EQ(parts[1].text, "ATTITUDE.roll is already plotted");
    for (int i = 0; i < 4; ++i) frame();

    const ImGuiWindow* status = find_window("##StatusBar");
    ASSERT_NE(status, nullptr);
    const Rect bar = rect_of(status);
    const float line = shell.bar_height();
    EXPECT_GE(bar.h, 3 * h.context()->FontSize) << "no room for the texts' lines";
    EXPECT_EQ(bar.y + bar.h, kHeight);
    EXPECT_EQ(layout.interface_rect().y + layout.interface_rect().h, bar.y)
        << "the interface runs under the bar";
    const Rect column = rect_of(find_window("##Px4PanelColumn"));
    EXPECT_EQ(column.y + column.h, bar.y);
    EXPECT_EQ(line, h.context()->FontSize + 2 * ImGui::GetStyle().FramePadding.y);

    // Each text's glyphs are all drawn, inside the bar: those of the warning in its colour.
    const auto& colors = ui::ThemeManager::instance().colors();
    const ImU32 warning = ImGui::GetColorU32(ImVec4(colors.warning.r, colors.warning.g,
                                                    colors.warning.b, colors.warning.a));
    const ImU32 normal = ImGui::GetColorU32(ImGuiCol_Text);
    std::size_t warning_glyphs = 0, normal_glyphs = 0;
    for (const ImDrawVert& v : status->DrawList->VtxBuffer) {
        if (v.pos.y < bar.y || v.pos.y > bar.y + bar.h || v.pos.x > bar.x + bar.w) continue;
        warning_glyphs += v.col == warning ? 1 : 0;
        normal_glyphs += v.col == normal ? 1 : 0;
    }
    const auto visible = [](const std::string& text) {
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
    };
    EXPECT_EQ(warning_glyphs / 4, visible(parts[1].text));
    EXPECT_EQ(normal_glyphs / 4, visible(parts[0].text) + visible(parts[2].text));
}

// "... is already plotted" answers a request that changed nothing: it goes after a while,
// and comes back when the field is asked for again. A notice of why a field yields nothing
// stays.
TEST_F(ShellTest, AlreadyPlottedNoticePasses) {
    Px4AppConfig config;
    config.ulog_path = preset_log();
    start(config);
    const auto has = [this](const std::string& text) {
        const std::vector<std::string> parts = shell.status_parts();
        return std::find(parts.begin(), parts.end(), text) != parts.end();
    };
    const std::string notice = "ATTITUDE.roll is already plotted";
    shell.plot_manager.add_live_field("ATTITUDE", "roll");
    shell.plot_manager.add_live_field("ATTITUDE", "roll");
    EXPECT_TRUE(has(notice)) << "before a poll has seen it";
    shell.poll();
    EXPECT_TRUE(has(notice));
    shell.plot_notice_since -= std::chrono::seconds(9);
    EXPECT_FALSE(has(notice));
    shell.poll();
    EXPECT_FALSE(has(notice)) << "a poll does not bring it back";
    shell.plot_manager.add_live_field("ATTITUDE", "roll");
    EXPECT_TRUE(has(notice)) << "asked for again";
    shell.poll();
    EXPECT_TRUE(has(notice));

    shell.plot_manager.add_field("no_such_topic", "x", -1, 0);
    shell.poll();
    const std::string why = shell.plot_manager.notice();
    ASSERT_FALSE(why.empty());
    shell.plot_notice_since -= std::chrono::seconds(60);
    EXPECT_TRUE(has(why)) << "why a field yields nothing stays";
}

// The live panel's boxes start at the --host and --port of the command line.
TEST_F(ShellTest, LivePanelStartsAtTheOptionsHostAndPort) {
    Px4AppConfig config;
    config.host = "10.1.2.3";
    config.port = 14600;
    start(config);
    ASSERT_NE(shell.live_panel, nullptr);
    EXPECT_STREQ(shell.live_panel->host_input, "10.1.2.3");
    EXPECT_EQ(shell.live_panel->port_input, 14600);
    EXPECT_EQ(shell.bridge.state(), BridgeState::Disconnected) << "nothing connects without --connect";
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing

namespace quorvel::adapters::px4::testing {
namespace {

// The project's sample flight (what scripts/demo opens) reads as written and fills every
// preset of the viewer.
TEST(SampleFlight, OpensWithEveryPreset) {
    TempFolder folder;
    const std::string path = folder.file("sample-flight.ulg");
    const std::string command = std::string("\"") + QUORVEL_MAKE_SAMPLE_ULOG + "\" \"" + path + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    Figure figure{{1400, 800}};
    Px4AppConfig config;
    config.ulog_path = path;
    Px4AppShell shell(config);
    shell.canvas.canvas_figure = &figure;
    ASSERT_TRUE(shell.init());
    shell.poll();
    const ULogReader& reader = shell.reader;
    ASSERT_TRUE(reader.is_open()) << reader.last_error();
    const ULogTimeSeries* attitude = reader.data_for("vehicle_attitude");
    ASSERT_NE(attitude, nullptr);
    EXPECT_EQ(attitude->samples.size(), 6500u);
    EXPECT_EQ(reader.parameters().size(), 10u);
    EXPECT_EQ(reader.log_messages().size(), 6u);
    EXPECT_EQ(reader.metadata().start_time, 12'345'000u);
    EXPECT_EQ(reader.metadata().end_time, 77'340'000u);

    EXPECT_EQ(shell.canvas.auto_plot_groups.size(), 8u);
    EXPECT_EQ(figure.axes.size(), 8u);
    for (const auto& axes : figure.axes) {
        ASSERT_NE(axes, nullptr);
        EXPECT_FALSE(axes->series().empty()) << axes->title();
    }
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
