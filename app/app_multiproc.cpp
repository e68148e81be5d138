// App::run_multiproc: a batch export without windows, or the figures handed to the display
// program over the multi-process protocol.
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/app.hpp"
#include "app/display_program.hpp"
#include "app/frame_scheduler.hpp"
#include "app/ipc/catalogue.hpp"
#include "app/ipc/client.hpp"
#include "app/ipc/socket_path.hpp"
#include "app/multiproc_records.hpp"
#include "core/figure.hpp"
#include "data/knob_manager.hpp"
#include "render/image_exporter.hpp"
#include "render/renderer.hpp"
#include "render/svg_exporter.hpp"
#include "render/vulkan_backend.hpp"

namespace quorvel {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Twenty tries, each after a 100 ms pause, give the display program about two seconds to create
// its socket.
constexpr int CONNECT_ATTEMPTS = 20;
constexpr auto CONNECT_PAUSE = 100ms;
// The handshake answer, and every message in either direction, must move within this: a
// display program that accepts and then stops answering or reading cannot hold the run.
constexpr auto PEER_TIMEOUT = 3s;
// After the handshake, incoming messages are discarded for at most this long, polled in slices of
// DRAIN_WAIT_MS.
constexpr auto DRAIN_TIME = 200ms;
constexpr int DRAIN_WAIT_MS = 50;
// Checked once per serve turn; without a scheduler a turn waits up to IDLE_WAIT_MS, so a heartbeat
// can be up to about a second late.
constexpr auto HEARTBEAT_PERIOD = 5s;
constexpr int IDLE_WAIT_MS = 1000;
// Snapshot figures are numbered from here in registration order.
constexpr std::uint64_t FIRST_WIRE_ID = 100;

void say(const std::string& line) { std::fputs(line.c_str(), stderr); }

// Draws each registered figure off screen at its export size and writes the PNG and SVG files it
// names. Each failure is reported on standard error and the loop moves on to the next figure.
void export_figures(FigureRegistry& registry, VulkanBackend& backend, Renderer& renderer) {
    for (const FigureId id : registry.all_ids()) {
        Figure* figure = registry.get(id);
        if (!figure) continue;
        figure->compute_layout();
        // A zero png_width or png_height takes the figure's own dimension: png_width 0 with width
        // 800 renders 800 wide.
        const std::uint32_t width = figure->png_width ? figure->png_width : figure->width;
        const std::uint32_t height = figure->png_height ? figure->png_height : figure->height;
        const bool target_ready = backend.create_offscreen_framebuffer(width, height);
        // Pipelines are only made for a target that exists; a failed target leaves the figure
        // undrawn.
        if (target_ready) backend.ensure_pipelines();

        // The figure is laid out and drawn at the export size, then given back its own size and
        // laid out again, so it keeps its own geometry afterwards.
        const std::uint32_t own_width = figure->width;
        const std::uint32_t own_height = figure->height;
        figure->width = width;
        figure->height = height;
        figure->compute_layout();
        const bool drawn = target_ready && backend.begin_frame();
        if (drawn) {
            renderer.render_figure(*figure);
            backend.end_frame();
        }
        figure->width = own_width;
        figure->height = own_height;
        figure->compute_layout();

        if (!figure->png_path.empty()) {
            // Reading back a frame that was never drawn would write a stale or empty image.
            if (!drawn) {
                say("[quorvel] Failed to render figure, PNG not written: " + figure->png_path + "\n");
            } else {
                // Four bytes per pixel; the product is formed in size_t, so a large width times
                // height is not computed in 32 bits.
                std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4, 0);
                if (!backend.readback_framebuffer(rgba.data(), width, height)) {
                    say("[quorvel] Failed to readback framebuffer\n");
                } else if (!ImageExporter::write_png(figure->png_path, rgba.data(), width, height)) {
                    say("[quorvel] Failed to write PNG: " + figure->png_path + "\n");
                }
            }
        }
        // The SVG comes from the figure itself, not from the readback, so it is written even when
        // the frame was not drawn.
        if (!figure->svg_path.empty() && !SvgExporter::write_svg(figure->svg_path, *figure)) {
            say("[quorvel] Failed to write SVG: " + figure->svg_path + "\n");
        }
    }
    backend.wait_idle();
}

// Readable: input is waiting; Idle: the time ran out; Broken: poll failed or reported an error, a
// hang-up or a bad descriptor.
enum class Readiness { Readable, Idle, Broken };

// Waits up to `ms` for input; an interrupted wait is resumed for the time left.
Readiness wait_readable(int fd, int ms) {
    // The deadline is fixed once, so a wait resumed after EINTR only gets the time that is left;
    // it does not start over.
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        // A deadline that has already passed gives a zero timeout, which is a single check that
        // does not block.
        const int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (r < 0 && errno == EINTR) continue;
        // The error flags are tested before POLLIN, so a hang-up with unread data still counts as
        // Broken.
        if (r < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return Readiness::Broken;
        if (r == 0 || !(p.revents & POLLIN)) return Readiness::Idle;
        return Readiness::Readable;
    }
}

// One connection to the display program, from the handshake to the close request.
class DisplaySession {
public:
    DisplaySession(App& app, std::unique_ptr<ipc::Connection> connection)
        : app_(app), registry_(app.registry()), connection_(std::move(connection)) {
        // The timeout covers every send and recv below, the handshake included.
        connection_->set_timeout(PEER_TIMEOUT);
    }

    // The close request goes out whenever the handshake succeeded, even if the snapshot failed or
    // serving ended. A failed handshake closes the connection without it.
    void run() {
        if (!handshake()) {
            connection_->close();
            return;
        }
        drain();
        if (send_snapshot()) serve();
        send(ipc::MessageType::ReqCloseWindow,
             ipc::encode_req_close_window({welcome_.window_id, "app_exit"}));
        connection_->close();
    }

private:
    // Every message carries the session and window ids taken from the welcome. The hello and the
    // close request ignore the result of send.
    bool send(ipc::MessageType type, std::vector<std::uint8_t> payload) {
        ipc::Message m;
        m.header.type = static_cast<std::uint16_t>(type);
        m.header.session_id = welcome_.session_id;
        m.header.window_id = welcome_.window_id;
        m.payload = std::move(payload);
        return connection_->send(m);
    }

    // Both ends name their protocol version; a display program of another major version
    // reads the records differently, so nothing is sent to it past the handshake.
    bool handshake() {
        ipc::HelloPayload hello;
        hello.protocol_major = ipc::PROTOCOL_MAJOR;
        hello.protocol_minor = ipc::PROTOCOL_MINOR;
        hello.client_name = "quorvel-app/0.1.0";
        send(ipc::MessageType::Hello, ipc::encode_hello(hello));  // all ids still 0
        std::optional<ipc::Message> answer = connection_->recv();
        if (answer && answer->header.type == static_cast<std::uint16_t>(ipc::MessageType::RespErr)) {
            const ipc::RespErrPayload refused = *ipc::decode_resp_err(answer->payload);
            say("[quorvel] The display program refused the connection: " + refused.message + "\n");
            return false;
        }
        if (!answer || answer->header.type != static_cast<std::uint16_t>(ipc::MessageType::Welcome)) {
            say("[quorvel] Did not receive WELCOME from backend\n");
            return false;
        }
        std::optional<ipc::WelcomePayload> welcome = ipc::decode_welcome(answer->payload);
        if (!welcome) {
            say("[quorvel] Failed to decode WELCOME\n");
            return false;
        }
        // version_refusal gives a reason only for versions this end will not serve; otherwise the
        // session keeps the welcome's ids.
        const std::optional<std::string> refusal =
            ipc::version_refusal(welcome->protocol_major, welcome->protocol_minor);
        if (refusal) {
            say("[quorvel] Refused the display program: " + *refusal + "\n");
            return false;
        }
        welcome_ = *welcome;
        return true;
    }

    // Whatever the display program sends right after its answer is dropped unread.
    void drain() {
        const auto until = Clock::now() + DRAIN_TIME;
        while (Clock::now() < until) {
            // Stops at the first quiet 50 ms, a broken socket or a failed read.
            if (wait_readable(connection_->fd(), DRAIN_WAIT_MS) != Readiness::Readable) return;
            if (!connection_->recv()) return;
        }
    }

    bool send_snapshot() {
        ipc::StateSnapshotPayload snapshot;
        snapshot.revision = 1;
        snapshot.session_id = welcome_.session_id;
        const std::vector<FigureId> ids = registry_.all_ids();
        std::uint64_t next_wire_id = FIRST_WIRE_ID;
        // Numbers go to every registered id before any record is built, so the numbering follows
        // registration order; three figures get 100, 101 and 102.
        for (const FigureId id : ids) wire_ids_[id] = next_wire_id++;
        for (const FigureId id : ids) {
            Figure* figure = registry_.get(id);
            if (!figure) continue;
            figure->compute_layout();
            snapshot.figures.push_back(figure_record(*figure, wire_ids_[id]));
        }
        // Knobs are sent only when a manager is set and holds at least one.
        if (KnobManager* knobs = app_.knob_manager(); knobs && !knobs->empty()) {
            for (const Knob& knob : knobs->knobs()) snapshot.knobs.push_back(knob_record(knob));
        }
        const auto groups = app_.compute_window_groups();
        // Window ids are the group index plus one, so the group holding the first figure is window
        // 1. Each id is matched against every record by its wire id.
        for (std::size_t g = 0; g < groups.size(); ++g) {
            for (const FigureId id : groups[g]) {
                const std::uint64_t wire_id = wire_ids_[id];
                for (ipc::FigureRecord& record : snapshot.figures) {
                    if (record.figure_id == wire_id) record.window_id = static_cast<std::uint32_t>(g + 1);
                }
            }
        }
        // A send that fails part way leaves the stream mid-message: the session is over.
        return send(ipc::MessageType::StateSnapshot, ipc::encode_state_snapshot(snapshot));
    }

    // Only SetKnobValue ops act: text names the knob, and num_a is narrowed to float. Without a
    // knob manager the diff is ignored.
    void apply(const ipc::Message& message) {
        KnobManager* knobs = app_.knob_manager();
        if (!knobs) return;
        const ipc::StateDiffPayload diff = *ipc::decode_state_diff(message.payload);
        for (const ipc::DiffOp& op : diff.ops) {
            if (op.type == static_cast<std::uint8_t>(ipc::DiffOpType::SetKnobValue)) {
                knobs->set_value(op.text, static_cast<float>(op.num_a));
            }
        }
    }

    // Reads every message waiting (after the first wait); false when the session ends.
    bool read_messages(int first_wait_ms) {
        // Only the first wait may block; later ones use 0, so the loop takes what is already
        // queued and then returns.
        int wait_ms = first_wait_ms;
        for (;;) {
            const Readiness r = wait_readable(connection_->fd(), wait_ms);
            if (r == Readiness::Broken) return false;
            if (r == Readiness::Idle) return true;
            std::optional<ipc::Message> m = connection_->recv();
            if (!m) return false;
            const auto type = static_cast<ipc::MessageType>(m->header.type);
            // A close command ends the session; message types other than a diff are read and
            // dropped.
            if (type == ipc::MessageType::CmdCloseWindow) return false;
            if (type == ipc::MessageType::StateDiff) apply(*m);
            wait_ms = 0;
        }
    }

    // A scheduler exists only when some figure has a frame callback. Its rate is the highest
    // anim_fps and never below 60: figures at 30 and 120 fps pace at 120.
    std::unique_ptr<FrameScheduler> make_scheduler() {
        float rate = 60.0f;
        bool animated = false;
        for (const FigureId id : registry_.all_ids()) {
            const Figure* figure = registry_.get(id);
            if (figure && figure->on_frame) {
                animated = true;
                rate = std::max(rate, figure->anim_fps);
            }
        }
        if (!animated) return nullptr;
        return std::make_unique<FrameScheduler>(rate, FrameScheduler::Mode::Paced);
    }

    // Frame callbacks, then what changed; false when the changes could not be sent.
    bool tick(const FrameScheduler& scheduler) {
        ipc::StateDiffPayload diff;
        for (const FigureId id : registry_.all_ids()) {
            Figure* figure = registry_.get(id);
            if (!figure) continue;
            if (figure->on_frame) {
                Frame frame{scheduler.elapsed(), scheduler.dt(), scheduler.frame_number(), false};
                figure->on_frame(frame);
                // The callback may have closed its own figure.
                figure = registry_.get(id);
                if (!figure) continue;
            }
            // collect adds the figure's changes to the diff under its wire id.
            tracker_.collect(*figure, wire_ids_[id], diff.ops);
        }
        // A frame with no changes sends nothing and counts as success.
        return diff.ops.empty() || send(ipc::MessageType::StateDiff, ipc::encode_state_diff(diff));
    }

    void serve() {
        // With a scheduler, messages are only polled and the pacing comes from begin_frame and
        // end_frame. Without one, each turn blocks up to a second for input and no frames run.
        std::unique_ptr<FrameScheduler> scheduler = make_scheduler();
        auto last_heartbeat = Clock::now();
        for (;;) {
            if (scheduler) scheduler->begin_frame();
            if (!read_messages(scheduler ? 0 : IDLE_WAIT_MS)) return;
            if (Clock::now() - last_heartbeat >= HEARTBEAT_PERIOD) {
                last_heartbeat = Clock::now();
                // A heartbeat has an empty payload; a failed send ends the session.
                if (!send(ipc::MessageType::Heartbeat, {})) return;
            }
            if (!scheduler) continue;
            if (!tick(*scheduler)) return;
            scheduler->end_frame();
        }
    }

    App& app_;
    FigureRegistry& registry_;
    std::unique_ptr<ipc::Connection> connection_;
    ipc::WelcomePayload welcome_;
    // Figures registered after the snapshot have no number and travel as 0.
    std::unordered_map<FigureId, std::uint64_t> wire_ids_;
    ChangeTracker tracker_;
};

// Collects the display program's exit status whenever it ends.
struct ChildReaper {
    pid_t pid;
    // Runs on every return after the spawn, the SIGTERM on timeout included.
    ~ChildReaper() { reap_in_background(pid); }
};

void run_with_display_program(App& app) {
    // The socket lives in a fresh owner-only folder: nobody else can take its name first
    // or connect to it.
    ipc::PrivateSocketDir socket_dir;
    if (!socket_dir.ok()) {
        say("[quorvel] Failed to create a private folder for the socket\n");
        return;
    }
    // A program that cannot be found and a spawn that fails both give -1 and the same message.
    const std::optional<std::string> program = locate_display_program(own_executable_path());
    const pid_t child = program ? spawn_display_program(*program, socket_dir.socket_path()) : -1;
    if (child < 0) {
        say("[quorvel] Failed to spawn quorvel-backend\n");
        return;
    }
    ChildReaper reaper{child};

    std::unique_ptr<ipc::Connection> connection;
    for (int attempt = 0; attempt < CONNECT_ATTEMPTS && !connection; ++attempt) {
        // The pause comes before each try, so even the first connect gives the child 100 ms to
        // start listening.
        std::this_thread::sleep_for(CONNECT_PAUSE);
        connection = ipc::Client::connect(socket_dir.socket_path());
    }
    if (!connection) {
        say("[quorvel] Timed out waiting for quorvel-backend to start\n");
        ::kill(child, SIGTERM);
        return;
    }
    // The session is a temporary: it is destroyed, and its connection with it, before the reaper
    // runs at the end of the scope.
    DisplaySession(app, std::move(connection)).run();
}

}  // namespace

// An empty registry stops everything before it starts. A windowed run needs no local back end
// because the display program draws; only the headless export needs the back end and the renderer.
void App::run_multiproc() {
    if (registry_.count() == 0) {
        say("[quorvel] No figures to display\n");
        return;
    }
    if (!config_.headless) {
        run_with_display_program(*this);
        return;
    }
    if (!backend_ || !renderer_) {
        say("[quorvel] Cannot run headless: backend or renderer not initialized\n");
        return;
    }
    export_figures(registry_, *backend_, *renderer_);
}

}  // namespace quorvel
