/*
 * Wires the application shell and runs its deferred work: init creates the two panels, gives them
 * draw and request callbacks and applies the start-up options. Requests from the panels and the
 * file dialog become closures in `pending_`, which poll runs before the canvas syncs the figure.
 * connect and disconnect start and stop the bridge and hand it to the plot manager or take it
 * away.
 */
#include "adapters/px4/px4_app_shell.hpp"

#include <cstdio>
#include <utility>

#include "adapters/px4/live_connection_panel.hpp"
#include "adapters/px4/ulog_file_panel.hpp"
#include "core/logger.hpp"
#include "io/file_chooser.hpp"

namespace quorvel::adapters::px4 {

// `canvas` is declared after reader, bridge and plot_manager, so they are already built when it
// receives them.
Px4AppShell::Px4AppShell(const Px4AppConfig& options)
    : config(options), canvas(reader, bridge, plot_manager) {
    // A quit asked for while a large log opens ends the open at once.
    canvas.cancelled = [this] { return quit_requested.load(); };
}

// Stops the receive thread before the members it writes into are destroyed.
Px4AppShell::~Px4AppShell() { shutdown(); }

bool Px4AppShell::init() {
    plot_manager.live_window_s = config.window_s;
    ulog_panel = std::make_unique<ULogFilePanel>(reader, plot_manager);
    live_panel = std::make_unique<LiveConnectionPanel>(bridge, plot_manager);
    live_panel->set_endpoint(config.host, config.port);

    ulog_detach.set_title(ULogFilePanel::kWindowTitle);
    ulog_detach.set_size(480.0f, 720.0f);
    // The panel window draws its own title bar and close button around the body.
    ulog_detach.set_draw([this] { ulog_panel->draw_content(); });
    live_detach.set_title(LiveConnectionPanel::kWindowTitle);
    live_detach.set_size(480.0f, 600.0f);
    live_detach.set_position(140, 140);
    live_detach.set_draw([this] { live_panel->draw_content(); });

    ulog_panel->on_open_file = [this](const std::string& path) {
        if (path.empty()) {
            open_ulog_with_dialog();
        } else {
            // An empty path asks for the dialog; a given one is opened by the next poll, not
            // inside the panel's draw.
            queue([this, path] { open_ulog(path); });
        }
    };
    ulog_panel->on_plot_field = [this](const std::string& topic, const std::string& field,
                                       int array_index) {
        queue([this, topic, field, array_index] { canvas.plot_field(topic, field, array_index); });
    };

    if (!config.ulog_path.empty() && !open_ulog(config.ulog_path)) {
        std::fprintf(stderr, "quorvel-px4: failed to open ULog: %s\n", canvas.status_message.c_str());
    }
    // A quit raised during the start-up open, which `cancelled` cuts short, also skips connecting.
    if (config.connect && !quit_requested.load()) {
        connect();
    }
    return true;
}

bool Px4AppShell::open_ulog(const std::string& path) {
    QUORVEL_LOG_INFO("px4", "Opening ULog file: {}", path);
    const bool opened = canvas.open_ulog(path);
    // The panel is shown on failure too.
    show_ulog_panel = true;
    return opened;
}

void Px4AppShell::open_ulog_with_dialog() {
    ui::FileDialogRequest request;
    request.kind = ui::FileDialogRequest::Kind::Open;
    request.title = "Open ULog";
    request.patterns = {"*.ulg", "*.ulog"};
    request.filter_description = "PX4 ULog (*.ulg)";
    ui::request_file(std::move(request), [this](const std::string& path) {
        if (!path.empty()) {  // cancelled: nothing changes
            queue([this, path] { open_ulog(path); });
        }
    });
}

void Px4AppShell::auto_plot_ulog() { canvas.auto_plot_ulog(); }

void Px4AppShell::close_all_plots() { canvas.close_all_plots(); }

void Px4AppShell::connect() {
    // While the bridge already runs, init and start both refuse and it keeps running, with
    // last_error naming the refusal.
    bridge.init(config.host, config.port);
    bridge.start();  // a failure stays in the bridge's state and error, shown by the live panel
    // The plot manager is given the bridge here and loses it again in disconnect.
    plot_manager.bridge = &bridge;
    show_live_panel = true;
    select_live_tab_ = true;
}

void Px4AppShell::disconnect() {
    bridge.shutdown();
    plot_manager.bridge = nullptr;
}

std::string Px4AppShell::canvas_figure_name() const {
    // Live reception takes precedence over an open log.
    if (bridge.state() == BridgeState::Receiving) return "the live view's figure";
    return reader.is_open() ? "the log's figure" : "the viewer's figure";
}

void Px4AppShell::queue(std::function<void()> action) { pending_.push_back(std::move(action)); }

void Px4AppShell::poll() {
    // An action may queue another (a failed open never does today); that one waits a frame.
    std::vector<std::function<void()>> actions;
    // Swapping leaves `pending_` empty, so an action queued while these run waits for the next
    // poll instead of growing the list being walked.
    actions.swap(pending_);
    for (auto& action : actions) {
        action();
    }
    canvas.poll();
    // A changed count means a new notice; its time starts the span that the status bar measures
    // against kPassingNoticeSeconds.
    if (plot_manager.notice_count() != plot_notice_seen_) {
        plot_notice_seen_ = plot_manager.notice_count();
        plot_notice_since = std::chrono::steady_clock::now();
    }
}

bool Px4AppShell::column_visible() const {
    // The pointer tests make this false before init has created the panels.
    return (show_ulog_panel && ulog_panel && ulog_detach.draws_docked()) ||
           (show_live_panel && live_panel && live_detach.draws_docked());
}

void Px4AppShell::set_window_manager(WindowManager* manager) {
    window_manager_ = manager;
    ulog_detach.set_window_manager(manager);
    live_detach.set_window_manager(manager);
}

void Px4AppShell::process_pending_panels() {
    ulog_detach.process_pending();
    live_detach.process_pending();
}

void Px4AppShell::toggle_detached(PanelDetachController& detach) {
    // Any state other than Detached is treated as docked.
    if (detach.state() == PanelDetachController::State::Detached) {
        detach.attach();
    } else {
        detach.detach();
    }
}

void Px4AppShell::shutdown() {
    bridge.shutdown();
    reader.close();
}

}  // namespace quorvel::adapters::px4
