/*
 * Drives the real PX4 program by hand so that a seed always gives the same run. ActionRun starts a
 * Px4Program on a HandClock, and frames() moves that clock one frame period per frame and steps
 * the program until it reports done. Each user action is delivered through the same GLFW
 * callbacks, input handlers, panel callbacks and shell queue that real use reaches. Input events
 * read a separate file-level input time that each event moves by 8 ms, and install_clocks points
 * every window at it again before each frame because windows come and go. Actions look windows up
 * through window(), which returns null before start(), after the program ended, or for a closing
 * window, so actions on those do nothing.
 */
#include "tests/adapters/px4/action_run/action_run.hpp"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "adapters/px4/live_connection_panel.hpp"
#include "adapters/px4/panel_text.hpp"
#include "adapters/px4/px4_program.hpp"
#include "adapters/px4/ulog_file_panel.hpp"
#include "app/frame_clock.hpp"
#include "app/session_runtime.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "render/window_context.hpp"
#include "tests/adapters/px4/loopback.hpp"
#include "tests/adapters/px4/mavlink_messages.hpp"
#include "ui/imgui/imgui_integration.hpp"
#include "ui/window/split_pane.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_context.hpp"

namespace quorvel::adapters::px4::action_run {

// The frame driver's clock: it moves a frame period per frame, and a sleep moves it on
// instead of waiting, so animations advance the same on every machine.
class HandClock final : public FrameClock {
public:
    TimePoint now() override { return time; }
    // A sleep advances the time by its length instead of blocking; zero or negative durations
    // leave it unchanged, so the time never goes backwards.
    void sleep_for(std::chrono::nanoseconds duration) override {
        if (duration.count() > 0) time += duration;
    }
    TimePoint time{std::chrono::hours(1)};
};

namespace {

// Same values as GLFW_PRESS and GLFW_RELEASE, passed straight to the key callback and the input
// handler.
constexpr int kPress = 1;
constexpr int kRelease = 0;
// Comfortably more than one frame period at 60 frames a second: every frame is due.
constexpr std::chrono::microseconds kFramePeriod{16'800};

// The time of input events (double clicks, pan inertia): its own clock, moved a little per
// event and much per action, so two clicks of different actions are never a double click.
std::chrono::steady_clock::time_point g_input_time{std::chrono::hours(1)};
// A plain function so it can be stored as each window's clock; every window reads the one shared
// time.
std::chrono::steady_clock::time_point input_now() { return g_input_time; }

std::uint64_t mix(std::uint64_t x) {  // splitmix64's finaliser
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Makes the window's ImGui context current for the scope, as the window's callbacks do.
class ImGuiScope {
public:
    // Saves whatever context was current before switching; a window without an ImGui context
    // leaves the current one in place.
    explicit ImGuiScope(const WindowContext& window) : previous_(ImGui::GetCurrentContext()) {
        if (window.imgui_context != nullptr) ImGui::SetCurrentContext(window.imgui_context);
    }
    ~ImGuiScope() {
        // When no context was current at construction, the window's context stays current after
        // the scope ends.
        if (previous_ != nullptr) ImGui::SetCurrentContext(previous_);
    }
    // Not copyable, so each scope restores the context only once.
    ImGuiScope(const ImGuiScope&) = delete;
    ImGuiScope& operator=(const ImGuiScope&) = delete;

private:
    ImGuiContext* previous_;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector, which
// datagram_pool drops.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Frames from the shared MAVLink samples (damaged ones included: the bridge must drop
// them) and from the tests' encoder, v1 and v2.
std::vector<std::vector<std::uint8_t>> datagram_pool() {
    std::vector<std::vector<std::uint8_t>> pool;
#ifdef QUORVEL_TESTDATA_DIR
    const std::filesystem::path folder = std::filesystem::path(QUORVEL_TESTDATA_DIR) / "mavlink";
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // With the error_code overload a missing folder leaves the loop empty instead of throwing, so
    // the pool then holds only encoder frames.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".bin") files.push_back(entry.path());
    std::sort(files.begin(), files.end());  // directory order is not fixed
    for (const auto& file : files) {
        auto bytes = read_file(file);
        if (!bytes.empty()) pool.push_back(std::move(bytes));
    }
#endif
    // Each message case adds a v1 and then a v2 frame, so the pool holds the non-empty .bin files
    // plus twice the number of cases.
    for (const mavlink_test::MessageCase& message : mavlink_test::message_cases()) {
        pool.push_back(mavlink_test::frame_v1(message.def));
        pool.push_back(mavlink_test::frame_v2(message.def));
    }
    return pool;
}

std::string temp_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "px4-action-run-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder; on failure the empty result
    // makes start() keep socket_path_ empty.
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

}  // namespace

// The mixed seed is combined with the scaled step and mixed again, so (seed, step) alone fixes the
// engine's state: step 7 replayed alone draws what it drew in a full run.
StepDice::StepDice(std::uint64_t seed, std::uint64_t step)
    : engine_(mix(mix(seed) ^ (step * 0xD1B54A32D192ED03ull))) {}

std::size_t StepDice::below(std::size_t n) {
    // Plain modulo reduction; for example n = 3 and a draw of 10 give 1. For n = 0 no number is
    // drawn.
    return n == 0 ? 0 : static_cast<std::size_t>(engine_() % n);
}

double StepDice::between(double lo, double hi) {
    // The top 53 bits of the draw times 2^-53 give a unit in [0, 1); with lo = 2, hi = 4 and a
    // unit of 0.25 the result is 2.5.
    const double unit = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    return lo + (hi - lo) * unit;
}

// No window is opened here; start() creates the program.
ActionRun::ActionRun(RunOptions options)
    : options_(std::move(options)), clock_(std::make_unique<HandClock>()), datagrams_(datagram_pool()) {}

ActionRun::~ActionRun() {
    // The program is destroyed before its socket folder is deleted; removal errors are ignored.
    program_.reset();
    if (!socket_path_.empty()) {
        std::error_code error;
        // socket_path_ sits inside the mkdtemp folder, so removing its parent removes the whole
        // per-run folder.
        std::filesystem::remove_all(std::filesystem::path(socket_path_).parent_path(), error);
    }
}

bool ActionRun::start() {
    // A socket and ports of this run's own, so runs side by side do not meet.
    if (socket_path_.empty()) {
        // A second start() keeps the folder made by the first.
        const std::string folder = temp_folder();
        if (!folder.empty()) socket_path_ = folder + "/automation.sock";
    }
    ::setenv("QUORVEL_AUTO_SOCKET", socket_path_.c_str(), 1);
    ::setenv("QUORVEL_MCP_PORT", std::to_string(loopback::free_port()).c_str(), 1);
    // Stored so send_datagrams addresses the port the bridge was configured with.
    bridge_port_ = loopback::free_port();

    Px4AppConfig config;
    config.host = "127.0.0.1";
    config.port = bridge_port_;
    config.figure = FigureConfig{options_.width, options_.height};
    AppHooks hooks;
    hooks.setup_logging = [] {};
    // The program borrows this pointer. clock_ is declared before program_, so it is destroyed
    // after the program.
    hooks.frame_clock = clock_.get();
    // The earlier program is destroyed before the new one is constructed, so the two never exist
    // at once.
    program_.reset();
    program_ = std::make_unique<Px4Program>(config, hooks);
    if (!program_->start()) {
        // running_ stays false, so window() and figure_windows() return nothing afterwards.
        program_.reset();
        return false;
    }
    running_ = true;
    // The first frames may already end the program, hence running_ is returned rather than true.
    frames(2);
    return running_;
}

Px4Program& ActionRun::program() { return *program_; }

void ActionRun::install_clocks() {
    WindowManager* manager = program_->app.window_manager();
    if (manager == nullptr) return;
    for (const auto& window : manager->windows()) {
        // Windows without a UI context have no handler to give the clock to.
        if (!window || !window->ui_ctx) continue;
        window->ui_ctx->input_handler.set_clock(&input_now);
        window->ui_ctx->gesture_recognizer.now = &input_now;
    }
}

// Each event moves the time by 8 ms; in a double click the two presses lie 24 ms apart (move,
// press, release per click).
void ActionRun::tick_input_clock() { g_input_time += std::chrono::milliseconds(8); }

void ActionRun::frames(int n) {
    // Draws nothing when the program has already ended.
    for (int i = 0; i < n && running_; ++i) {
        install_clocks();  // windows come and go
        clock_->time += kFramePeriod;
        if (SessionRuntime* session = program_->app.session())
            session->redraw_tracker.request_redraw("action run");
        ++frame_count_;
        if (program_->step().done) running_ = false;
    }
    // Stops the program as soon as a step reports done; later actions then find no windows.
    if (!running_) program_->stop();
}

// --- The program's menus and panels ----------------------------------------------------

void ActionRun::open_log(std::size_t which) {
    // An index past the list or a missing panel makes this a no-op.
    if (which >= options_.logs.size() || !program_->shell.ulog_panel) return;
    // The chosen file arrives like the panel's open request: queued for the next poll.
    program_->shell.ulog_panel->on_open_file(options_.logs[which]);
}

void ActionRun::auto_plot() {
    Px4AppShell& shell = program_->shell;
    if (!shell.reader.is_open()) return;  // the item is greyed
    // The work is queued and runs later; the captured shell belongs to program_, which outlives
    // the queue.
    shell.queue([&shell] { shell.auto_plot_ulog(); });
}

void ActionRun::close_all_plots() {
    Px4AppShell& shell = program_->shell;
    // Mirrors the item's enabled state: auto-plot mode on, or at least one plotted field.
    if (!shell.canvas.auto_plot_mode && shell.plot_manager.fields().empty()) return;  // greyed
    shell.queue([&shell] { shell.close_all_plots(); });
}

void ActionRun::plot_log_field(const std::string& topic, const std::string& field_row) {
    ULogFilePanel* panel = program_->shell.ulog_panel.get();
    if (panel == nullptr || !panel->on_plot_field) return;
    const FieldNameParts parts = split_field_name(field_row);
    // The row text is split into base name and index before it reaches the panel's callback.
    panel->on_plot_field(topic, parts.base, parts.index);
}

void ActionRun::connect() {
    const BridgeState state = program_->shell.bridge.state();
    // Like a greyed menu item, Connect does nothing while the bridge is connected or receiving.
    if (state == BridgeState::Connected || state == BridgeState::Receiving) return;
    program_->shell.connect();
}

void ActionRun::disconnect() {
    const BridgeState state = program_->shell.bridge.state();
    // Disconnect does nothing unless the bridge is connected or receiving.
    if (state != BridgeState::Connected && state != BridgeState::Receiving) return;
    program_->shell.disconnect();
}

std::size_t ActionRun::send_datagrams(const std::vector<std::vector<std::uint8_t>>& datagrams) {
    const Px4Bridge& bridge = program_->shell.bridge;
    const BridgeState state = bridge.state();
    const bool listening = state == BridgeState::Connected || state == BridgeState::Receiving;
    // Counts the datagrams the bridge's own decoder accepts, so the wait knows how many to expect;
    // damaged ones are still sent.
    std::size_t valid = 0;
    for (const auto& datagram : datagrams) {
        TelemetryMessage message;
        if (Px4Bridge::decode_mavlink_message(datagram.data(), datagram.size(), message)) ++valid;
    }
    // Read before sending so that messages counted while sending are included in the difference.
    const std::uint64_t before = bridge.total_messages();
    loopback::Sender sender;
    for (const auto& datagram : datagrams) sender.send(bridge_port_, datagram);
    // Returns at once, without waiting, when the bridge is not listening or nothing would decode.
    if (!listening || valid == 0) return 0;
    // Only a wait for the receive thread to catch up; what happens next does not depend on
    // how long it took.
    loopback::wait_until([&] { return bridge.total_messages() >= before + valid; },
                         std::chrono::milliseconds(5000));
    // For example, 3 datagrams of which 2 decode, with 100 counted before: the wait ends at 102
    // and this returns 2. After a timeout the result can be smaller.
    return static_cast<std::size_t>(bridge.total_messages() - before);
}

void ActionRun::plot_live_field(const std::string& channel, const std::string& field) {
    Px4AppShell& shell = program_->shell;
    // Goes straight to the plot manager, not through the live panel.
    shell.plot_manager.add_live_field(channel, field);
}

// --- Keyboard and mouse -------------------------------------------------------------------

void ActionRun::key(std::uint32_t id, int key, int mods) {
    WindowContext* w = window(id);
    if (w == nullptr || w->glfw_window == nullptr) return;
    tick_input_clock();
    // Scancode 0; the press and the release each get their own input-clock tick.
    WindowManager::glfw_key_callback(w->glfw_window, key, 0, kPress, mods);
    tick_input_clock();
    WindowManager::glfw_key_callback(w->glfw_window, key, 0, kRelease, mods);
}

void ActionRun::target_pane(std::uint32_t id, double x, double y) {
    WindowContext* w = window(id);
    if (w == nullptr || !w->ui_ctx) return;
    WindowUIContext& ui = *w->ui_ctx;
    SplitViewManager& view = ui.dock_system.split_view;
    // Only split views re-target; an unsplit window keeps its handler's current figure.
    if (!view.is_split() || view.root() == nullptr) return;
    SplitPane* pane = view.root()->find_at_point(static_cast<float>(x), static_cast<float>(y));
    if (pane == nullptr || !pane->is_leaf()) return;
    // A figure unknown to the registry leaves the handler's target unchanged.
    if (Figure* figure = program_->app.registry().get(pane->active_figure))
        ui.input_handler.set_figure(figure);
}

void ActionRun::move(WindowPoint at) {
    WindowContext* w = window(at.window);
    if (w == nullptr || !w->ui_ctx) return;
    const ImGuiScope scope(*w);
    tick_input_clock();
    // The pane is targeted before the move, so the move reaches the figure under the pointer.
    target_pane(at.window, at.x, at.y);
    w->ui_ctx->input_handler.on_mouse_move(at.x, at.y);
}

void ActionRun::deliver_press(WindowPoint at, int button, int action, int mods) {
    WindowContext* w = window(at.window);
    if (w == nullptr || !w->ui_ctx) return;
    WindowManager* manager = program_->app.window_manager();
    // The manager's record of pressed buttons is updated before the handler sees the press.
    if (action == kPress && manager != nullptr) manager->note_mouse_press(button);
    if (action == kRelease && manager != nullptr) manager->note_mouse_release(button);
    const ImGuiScope scope(*w);
    tick_input_clock();
    target_pane(at.window, at.x, at.y);
    w->ui_ctx->input_handler.on_mouse_button(button, action, mods, at.x, at.y);
}

void ActionRun::click(WindowPoint at, int button, int mods) {
    move(at);
    deliver_press(at, button, kPress, mods);
    deliver_press(at, button, kRelease, mods);
}

void ActionRun::double_click(WindowPoint at, int button, int mods) {
    click(at, button, mods);
    click(at, button, mods);
}

void ActionRun::drag(WindowPoint from, double to_x, double to_y, int button, int mods, int moves) {
    move(from);
    deliver_press(from, button, kPress, mods);
    for (int i = 1; i <= moves; ++i) {
        // With 6 moves from x 100 to 160 the pointer passes 110, 120 and so on to 160. With zero
        // or fewer moves the loop is skipped and the release follows the press at the target.
        const double t = static_cast<double>(i) / moves;
        WindowPoint at = from;
        at.x = from.x + (to_x - from.x) * t;
        at.y = from.y + (to_y - from.y) * t;
        // The handler reads the pointer of the window it belongs to; a window closed by
        // an earlier event takes nothing further.
        WindowContext* w = window(from.window);
        if (w == nullptr || !w->ui_ctx) return;
        const ImGuiScope scope(*w);
        tick_input_clock();
        w->ui_ctx->input_handler.on_mouse_move(at.x, at.y);
    }
    // Released in the starting window at the target coordinates.
    deliver_press({from.window, to_x, to_y}, button, kRelease, mods);
}

void ActionRun::scroll(WindowPoint at, double dy) {
    WindowContext* w = window(at.window);
    if (w == nullptr || !w->ui_ctx) return;
    const ImGuiScope scope(*w);
    tick_input_clock();
    target_pane(at.window, at.x, at.y);
    // Vertical scrolling only; the horizontal amount is always 0.
    w->ui_ctx->input_handler.on_scroll(0.0, dy, at.x, at.y);
}

bool ActionRun::command(std::uint32_t id, const std::string& command_id) {
    WindowContext* w = window(id);
    if (w == nullptr || !w->ui_ctx) return false;
    const ImGuiScope scope(*w);
    // False for a gone window, otherwise whatever the command registry reports.
    return w->ui_ctx->cmd_registry.execute(command_id);
}

void ActionRun::detach_tab(std::uint32_t id, std::uint64_t figure, int screen_x, int screen_y) {
    WindowContext* w = window(id);
    if (w == nullptr || !w->ui_ctx || !w->ui_ctx->imgui) return;
    ImGuiIntegration& imgui = *w->ui_ctx->imgui;
    // Unset callbacks make this a no-op.
    if (imgui.tab_detach_callback)
        imgui.tab_detach_callback(figure, static_cast<float>(screen_x), static_cast<float>(screen_y));
}

void ActionRun::close_tab(std::uint32_t id, std::uint64_t figure) {
    WindowContext* w = window(id);
    if (w == nullptr || !w->ui_ctx || !w->ui_ctx->imgui) return;
    ImGuiIntegration& imgui = *w->ui_ctx->imgui;
    if (imgui.tab_close_callback) imgui.tab_close_callback(figure);
}

void ActionRun::close_window(std::uint32_t id) {
    WindowContext* w = window(id);
    if (w == nullptr || w->glfw_window == nullptr) return;
    // Goes through the same static callback GLFW would call for the close button.
    WindowManager::glfw_window_close_callback(w->glfw_window);
}

// --- Queries ------------------------------------------------------------------------------

WindowContext* ActionRun::window(std::uint32_t id) const {
    if (!program_ || !running_) return nullptr;
    WindowManager* manager = program_->app.window_manager();
    if (manager == nullptr) return nullptr;
    WindowContext* w = manager->find_window(id);
    // Windows marked should_close count as gone, so actions skip them.
    return w != nullptr && !w->should_close ? w : nullptr;
}

std::uint32_t ActionRun::main_window() const {
    const auto windows = figure_windows();
    // The lowest id, which figure_windows puts first; 0 when no figure window is open.
    return windows.empty() ? 0 : windows.front();
}

std::vector<std::uint32_t> ActionRun::figure_windows() const {
    std::vector<std::uint32_t> ids;
    if (!program_ || !running_) return ids;
    WindowManager* manager = program_->app.window_manager();
    if (manager == nullptr) return ids;
    for (const WindowContext* w : manager->active_windows()) {
        // Preview and panel windows and windows without a UI context are left out.
        if (w == nullptr || w->should_close || w->is_preview || w->is_panel || !w->ui_ctx) continue;
        ids.push_back(w->id);
    }
    // Sorted so the order, and any index a step draws from it, does not depend on the manager's
    // ordering.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::uint64_t> ActionRun::window_figures(std::uint32_t id) const {
    const WindowContext* w = window(id);
    // A copy; empty for a gone window.
    return w != nullptr ? w->assigned_figures : std::vector<std::uint64_t>{};
}

std::optional<WindowPoint> ActionRun::data_point(std::uint32_t id, std::uint64_t figure_id,
                                                 std::size_t axes_index, double x, double y) const {
    if (window(id) == nullptr) return std::nullopt;
    const Figure* figure = program_->app.registry().get(figure_id);
    if (figure == nullptr || axes_index >= figure->axes.size() || !figure->axes[axes_index])
        return std::nullopt;
    const Axes& axes = *figure->axes[axes_index];
    const Rect& v = axes.viewport;
    const AxisLimits xl = axes.x_limits();
    const AxisLimits yl = axes.y_limits();
    // Rejects viewports of at most one pixel and limits that do not increase; the negated
    // comparisons also reject NaN limits.
    if (v.w <= 1.0f || v.h <= 1.0f || !(xl.max > xl.min) || !(yl.max > yl.min)) return std::nullopt;
    // x maps linearly and y is flipped because window y grows downwards. For example, viewport x
    // 100 and w 400 with limits 0..10 put x 2.5 at 200; viewport y 50 and h 300 with limits -1..1
    // put y 0 at 200.
    WindowPoint at{id, v.x + (x - xl.min) / (xl.max - xl.min) * v.w,
                   v.y + v.h - (y - yl.min) / (yl.max - yl.min) * v.h};
    // Data points outside the current limits map outside the viewport and give an empty result.
    if (!(at.x >= v.x && at.x <= v.x + v.w && at.y >= v.y && at.y <= v.y + v.h)) return std::nullopt;
    return at;
}

}  // namespace quorvel::adapters::px4::action_run
