// App::run_multiproc against the tests' stand-in display program (tests/app/display_peer),
// and the headless batch export.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "app/app.hpp"
#include "app/ipc/catalogue.hpp"
#include "app/ipc/message.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "data/knob_manager.hpp"
#include "render/process_support.hpp"
#include "render/vk/instance.hpp"
#include "render/vulkan_backend.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using ipc::MessageType;

// Sets a variable for one scope, then restores the earlier value or unsets it. Copying is removed
// so that two objects never restore the same variable.
class Env {
public:
    Env(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~Env() {
        if (old_) ::setenv(name_, old_->c_str(), 1); else ::unsetenv(name_);
    }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// make_backend yields a null backend, so the app has no renderer, and logging setup does nothing.
AppHooks no_gpu() {
    AppHooks hooks;
    hooks.make_backend = [] { return std::unique_ptr<VulkanBackend>(); };
    hooks.setup_logging = [] {};
    return hooks;
}

std::vector<float> floats(std::initializer_list<float> v) { return v; }
// The points a record carries, whatever width they travel in.
template <typename T>
std::vector<double> as_doubles(const std::vector<T>& v) {
    return {v.begin(), v.end()};
}

// One run of the application against the stand-in, with what it received.
class MultiprocRun : public ::testing::Test {
protected:
    // The log path reaches the test display program through the environment. Pointing
    // XDG_RUNTIME_DIR at the temporary folder puts the private socket folder where the tests can
    // inspect it.
    void SetUp() override {
        log_ = dir_.file("peer.log");
        env_.emplace_back(std::make_unique<Env>("QUORVEL_TEST_PEER_LOG", log_));
        env_.emplace_back(std::make_unique<Env>("XDG_RUNTIME_DIR", dir_.path().string()));
    }

    // Each override is kept in env_ and lasts until the fixture is torn down.
    void set(const char* name, const std::string& value) {
        env_.emplace_back(std::make_unique<Env>(name, value));
    }

    // Runs and returns what it wrote to standard error.
    std::string run(App& app) {
        ::testing::internal::CaptureStderr();
        // run_multiproc returns only when the whole run is over, so everything it printed is
        // captured.
        app.run_multiproc();
        return ::testing::internal::GetCapturedStderr();
    }

    // The stand-in's process id, socket path and socket folder mode; empty when it never ran.
    struct PeerInfo {
        pid_t pid = 0;
        std::string socket_path;
        std::string folder_mode;
    };
    std::optional<PeerInfo> peer_info() const {
        // Reads three whitespace-separated fields from the log path plus ".pid"; a missing file or
        // a short read gives nullopt.
        std::ifstream in(log_ + ".pid");
        PeerInfo info;
        if (!(in >> info.pid >> info.socket_path >> info.folder_mode)) return std::nullopt;
        return info;
    }

    // True once the stand-in has ended and its exit status was collected (a zombie still
    // answers kill 0).
    static bool gone(pid_t pid) {
        for (int i = 0; i < 3000; ++i) {  // up to 30 s: a bound, not an expectation
            // Any other kill failure, such as EPERM, keeps the loop polling.
            if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    std::vector<ipc::Message> received() const {
        // The log holds the messages the display program received, framed and back to back.
        const std::string bytes = test::read_file(log_);
        std::vector<ipc::Message> out;
        std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
        // Each decode takes one header and payload from the front. The loop moves past HEADER_SIZE
        // plus the payload and stops at the first frame that will not decode.
        while (std::optional<ipc::Message> m = ipc::decode_message(rest)) {
            rest = rest.subspan(ipc::HEADER_SIZE + m->payload.size());
            out.push_back(std::move(*m));
        }
        // Bytes left over mean a frame was cut short or malformed.
        EXPECT_TRUE(rest.empty()) << "unframed bytes in the peer's log";
        return out;
    }

    static std::vector<MessageType> types(const std::vector<ipc::Message>& messages) {
        std::vector<MessageType> out;
        for (const auto& m : messages) out.push_back(static_cast<MessageType>(m.header.type));
        return out;
    }

    // Members are destroyed in reverse order, so the variables in env_ are restored before the
    // temporary folder is removed.
    test::TempDir dir_;
    std::string log_;
    std::vector<std::unique_ptr<Env>> env_;
};

TEST_F(MultiprocRun, NoFiguresStartsNothing) {
    // Both with and without headless, a run with no figures stops before starting a display
    // program, so no .pid file appears.
    for (bool headless : {false, true}) {
        App app(AppConfig{headless, "x"}, no_gpu());
        EXPECT_EQ(run(app), "[quorvel] No figures to display\n");
    }
    EXPECT_FALSE(peer_info());
}

TEST_F(MultiprocRun, RunTakesThisRoadOnlyWhenASocketIsAskedFor) {
    struct Case {
        const char* config_socket;
        const char* env_socket;
        const char* expected;
    };
    // An empty socket in both the config and the environment takes the in-process loop, which
    // fails here for lack of a backend. A socket from either source takes the multi-process road,
    // which stops at the figure check.
    const Case cases[] = {
        // The in-process loop, which cannot start without a back end.
        {"", "", "[quorvel] Cannot run: backend or renderer not initialized\n"},
        {"", "/run/x.sock", "[quorvel] No figures to display\n"},
        {"/run/x.sock", "", "[quorvel] No figures to display\n"},
    };
    for (const Case& c : cases) {
        // An empty value leaves the variable set but empty, and that still counts as no socket.
        Env socket("QUORVEL_SOCKET", c.env_socket);
        App app(AppConfig{false, c.config_socket}, no_gpu());
        ::testing::internal::CaptureStderr();
        app.run();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected)
            << c.config_socket << " / " << c.env_socket;
    }
}

TEST_F(MultiprocRun, HeadlessNeedsABackend) {
    App app(AppConfig{true, "x"}, no_gpu());
    app.figure(FigureConfig{320, 200});
    // The figure exists, but headless export needs a renderer and no_gpu supplies none.
    EXPECT_EQ(run(app), "[quorvel] Cannot run headless: backend or renderer not initialized\n");
}

TEST_F(MultiprocRun, SnapshotCarriesTheFiguresAndAKnobChangeComesBack) {
    KnobManager knobs;
    float reported = -1.0f;
    knobs.add_float("gain", 0.5f, 0.0f, 1.0f, 0.0f, [&](float v) { reported = v; });
    knobs.add_choice("mode", {"off", "on"}, 1);
    set("QUORVEL_TEST_PEER_KNOB", "gain=0.25");

    // The socket text in the config only selects this road; the socket actually used lies in a
    // private folder under the runtime folder, as checked below.
    App app(AppConfig{false, "unused"}, no_gpu());
    app.set_knob_manager(&knobs);
    Figure& first = app.figure(FigureConfig{800, 600});
    Axes& left = first.subplot(1, 2, 1);
    left.xlim(-1.0, 1.0);
    left.title("left");
    left.line(floats({0, 1, 2, 3, 4}), floats({1, 2, 3})).label("short");
    left.scatter(floats({0}), floats({0}));
    first.subplot(1, 2, 2).line(floats({0, 1}), floats({1, 0}));
    // Made from the first figure: in the snapshot it shares window 1 with it, while the third
    // figure gets window 2.
    Figure& sibling = app.figure(first);
    (void)sibling;
    app.figure(FigureConfig{640, 480});

    // A clean run writes nothing to standard error.
    EXPECT_EQ(run(app), "");
    std::optional<PeerInfo> peer = peer_info();
    ASSERT_TRUE(peer);
    EXPECT_TRUE(gone(peer->pid)) << "the display program was left a zombie";
    // The socket folder had mode 700, sat directly under the runtime folder, and is gone after the
    // run.
    EXPECT_EQ(peer->folder_mode, "700");
    EXPECT_EQ(fs::path(peer->socket_path).parent_path().parent_path(), dir_.path());
    EXPECT_FALSE(fs::exists(fs::path(peer->socket_path).parent_path())) << "folder left behind";

    // The display program's knob change came back through the manager, which also ran the callback
    // with 0.25.
    EXPECT_EQ(knobs.value("gain"), 0.25f);
    EXPECT_EQ(reported, 0.25f);

    const std::vector<ipc::Message> got = received();
    // Exactly Hello, then the snapshot, then the close request at exit, in that order.
    ASSERT_EQ(types(got), (std::vector<MessageType>{MessageType::Hello, MessageType::StateSnapshot,
                                                    MessageType::ReqCloseWindow}));
    const ipc::MessageHeader& hello_header = got[0].header;
    // Hello goes out with session and window 0; the messages after it carry session 42 and window
    // 7.
    EXPECT_EQ(hello_header.session_id, 0u);
    EXPECT_EQ(hello_header.window_id, 0u);
    const ipc::HelloPayload hello = *ipc::decode_hello(got[0].payload);
    EXPECT_EQ(hello.client_name, "quorvel-app/0.1.0");
    EXPECT_EQ(hello.protocol_major, 2);
    EXPECT_EQ(hello.protocol_minor, 0);

    EXPECT_EQ(got[1].header.session_id, 42u);
    EXPECT_EQ(got[1].header.window_id, 7u);
    EXPECT_EQ(got[1].header.request_id, 0u);
    const ipc::StateSnapshotPayload snapshot = *ipc::decode_state_snapshot(got[1].payload);
    EXPECT_EQ(snapshot.revision, 1u);
    EXPECT_EQ(snapshot.session_id, 42u);
    ASSERT_EQ(snapshot.figures.size(), 3u);
    const std::uint32_t expected_windows[] = {1, 1, 2};
    for (std::size_t i = 0; i < 3; ++i) {
        // Figure ids count from 100 in creation order and titles from 1: ids 100, 101, 102 with
        // titles "Figure 1" to "Figure 3".
        EXPECT_EQ(snapshot.figures[i].figure_id, 100 + i);
        EXPECT_EQ(snapshot.figures[i].title, "Figure " + std::to_string(i + 1));
        EXPECT_EQ(snapshot.figures[i].window_id, expected_windows[i]);
    }
    const ipc::FigureRecord& f = snapshot.figures[0];
    EXPECT_EQ(f.width, 800u);
    EXPECT_EQ(f.grid_cols, 2u);
    ASSERT_EQ(f.axes.size(), 2u);
    EXPECT_EQ(f.axes[0].x_min, -1.0);
    EXPECT_EQ(f.axes[0].title, "left");
    ASSERT_EQ(f.series.size(), 3u);
    EXPECT_EQ(f.series[0].label, "short");
    EXPECT_EQ(f.series[0].point_count, 5u);
    // Five x values but three y values: point_count is 5, while data holds three x, y pairs, which
    // is 6 numbers.
    EXPECT_EQ(f.series[0].data.size(), 6u);
    EXPECT_EQ(f.series[1].type, "scatter");
    ASSERT_EQ(snapshot.knobs.size(), 2u);
    EXPECT_EQ(snapshot.knobs[0].name, "gain");
    // The snapshot holds the value at sending time, 0.5, before the change to 0.25 came back.
    EXPECT_EQ(snapshot.knobs[0].value, 0.5f);
    EXPECT_EQ(snapshot.knobs[1].type, 3);
    EXPECT_EQ(snapshot.knobs[1].choices, (std::vector<std::string>{"off", "on"}));

    const ipc::ReqCloseWindowPayload close = *ipc::decode_req_close_window(got[2].payload);
    EXPECT_EQ(close.window_id, 7u);
    // Closing at the end of the run names the session's window and gives app_exit as the reason.
    EXPECT_EQ(close.reason, "app_exit");
}

TEST_F(MultiprocRun, AnimatedFiguresSendTheirChanges) {
    set("QUORVEL_TEST_PEER_CLOSE_MS", "400");
    App app(AppConfig{false, "unused"}, no_gpu());
    Figure& figure = app.figure(FigureConfig{400, 300});
    Axes& axes = figure.subplot(1, 1, 1);
    LineSeries& line = axes.line(floats({0, 1}), floats({0, 1}));
    int frames = 0;
    // Each frame moves the first axes' x limit, and frame 2 appends (2, 4), so limit ops repeat
    // and a second data op follows the first.
    figure.animate().fps(30).on_frame([&](Frame&) {
        ++frames;
        axes.xlim(0.0, frames);
        if (frames == 2) line.append(2.0f, 4.0f);
    }).play();
    app.figure(FigureConfig{200, 100});  // not animated: its limits go once, then nothing

    EXPECT_EQ(run(app), "");
    std::optional<PeerInfo> peer = peer_info();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(gone(peer->pid));
    // At least three frames ran before the run ended.
    EXPECT_GE(frames, 3);

    std::vector<ipc::DiffOp> ops;
    for (const ipc::Message& m : received()) {
        // Only StateDiff messages are collected, and each must carry session 42.
        if (m.header.type != static_cast<std::uint16_t>(MessageType::StateDiff)) continue;
        EXPECT_EQ(m.header.session_id, 42u);
        const ipc::StateDiffPayload diff = *ipc::decode_state_diff(m.payload);
        ops.insert(ops.end(), diff.ops.begin(), diff.ops.end());
    }
    ASSERT_FALSE(ops.empty());
    int limits_of_first = 0, limits_of_second = 0, data_ops = 0;
    bool appended_point_seen = false;
    for (const ipc::DiffOp& op : ops) {
        if (op.type == 1 && op.figure_id == 100) ++limits_of_first;
        if (op.type == 1 && op.figure_id == 101) ++limits_of_second;
        if (op.type == 12) {
            ++data_ops;
            EXPECT_EQ(op.figure_id, 100u);
            // The two starting points (0,0) and (1,1) plus the appended (2,4), interleaved.
            if (as_doubles(op.data) == std::vector<double>{0, 0, 1, 1, 2, 4})
                appended_point_seen = true;
        }
    }
    // The limit changes every frame, so figure 100's limits travel in more than one diff.
    EXPECT_GE(limits_of_first, 2);
    EXPECT_EQ(limits_of_second, 0);  // its axes slot list is empty
    EXPECT_EQ(data_ops, 2);          // dirty from creation, then the appended point
    EXPECT_TRUE(appended_point_seen);
}

TEST_F(MultiprocRun, EndsWhenTheDisplayProgramHangsUp) {
    set("QUORVEL_TEST_PEER_MODE", "hang-up");
    App app(AppConfig{false, "unused"}, no_gpu());
    app.figure(FigureConfig{200, 100});
    // A hang-up after the snapshot ends the run without a message, and the display program is
    // reaped.
    EXPECT_EQ(run(app), "");
    std::optional<PeerInfo> peer = peer_info();
    ASSERT_TRUE(peer);
    EXPECT_TRUE(gone(peer->pid));
    // No close request follows the hang-up.
    EXPECT_EQ(types(received()), (std::vector<MessageType>{MessageType::Hello, MessageType::StateSnapshot}));
}

TEST_F(MultiprocRun, GivesUpOnADisplayProgramThatNeverListens) {
    set("QUORVEL_TEST_PEER_MODE", "never-listen");
    App app(AppConfig{false, "unused"}, no_gpu());
    app.figure(FigureConfig{200, 100});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(app), "[quorvel] Timed out waiting for quorvel-backend to start\n");
    // The run waits at least about 1.9 s before giving up.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    std::optional<PeerInfo> peer = peer_info();
    ASSERT_TRUE(peer);
    // A display program that never listened is still ended and reaped.
    EXPECT_TRUE(gone(peer->pid)) << "not terminated, or left a zombie";
}

// The points reach the display program as the series holds them: times of 1.7e15 and
// 1.7e15 + 1 microseconds stay apart, and so do latitudes 1e-7 apart.
TEST_F(MultiprocRun, TheSnapshotCarriesPointsAsTheSeriesHoldsThem) {
    App app(AppConfig{false, "unused"}, no_gpu());
    const std::vector<double> t{1.7e15, 1.7e15 + 1}, lat{47.3977420, 47.3977421};
    app.figure(FigureConfig{400, 300}).subplot(1, 1, 1).line(t, lat);
    EXPECT_EQ(run(app), "");
    std::optional<PeerInfo> peer = peer_info();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(gone(peer->pid));
    const std::vector<ipc::Message> got = received();
    // Exactly three messages: Hello, snapshot and close.
    ASSERT_EQ(got.size(), 3u);
    const ipc::StateSnapshotPayload snapshot = *ipc::decode_state_snapshot(got[1].payload);
    ASSERT_EQ(snapshot.figures.size(), 1u);
    ASSERT_EQ(snapshot.figures[0].series.size(), 1u);
    EXPECT_EQ(as_doubles(snapshot.figures[0].series[0].data),
              (std::vector<double>{t[0], lat[0], t[1], lat[1]}));
}

// A display program of another protocol version reads the records differently: the run
// stops after the handshake and says why, whichever end finds the difference.
TEST_F(MultiprocRun, APeerOfAnotherVersionIsRefusedWithTheReason) {
    const struct {
        const char* mode;
        const char* version;
        const char* said;
    } cases[] = {
        // A display program of before the change, which does not look at the Hello's version.
        {"unchecked", "1.0",
         "[quorvel] Refused the display program: protocol 1.0 offered, 2.0 spoken here\n"},
        // A newer one, which refuses this program's Hello.
        {"record", "3.1",
         "[quorvel] The display program refused the connection: protocol 2.0 offered, 3.1 spoken "
         "here\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Removing the log before each case keeps received() from seeing the previous case's
        // messages.
        std::filesystem::remove(log_);
        Env mode("QUORVEL_TEST_PEER_MODE", c.mode);
        Env version("QUORVEL_TEST_PEER_PROTOCOL", c.version);
        App app(AppConfig{false, "unused"}, no_gpu());
        app.figure(FigureConfig{200, 100}).subplot(1, 1, 1).line(floats({0, 1}), floats({1, 0}));
        EXPECT_EQ(run(app), c.said);
        std::optional<PeerInfo> peer = peer_info();
        ASSERT_TRUE(peer);
        EXPECT_TRUE(gone(peer->pid));
        EXPECT_EQ(types(received()), (std::vector<MessageType>{MessageType::Hello}))
            << "nothing past the handshake";
    }
    // A peer of the same major version and another minor one is spoken to.
    std::filesystem::remove(log_);
    // A different minor version under the same major version 2 is accepted, and the run goes on to
    // the snapshot and the close.
    Env version("QUORVEL_TEST_PEER_PROTOCOL", "2.7");
    App app(AppConfig{false, "unused"}, no_gpu());
    app.figure(FigureConfig{200, 100});
    EXPECT_EQ(run(app), "");
    std::optional<PeerInfo> peer = peer_info();
    ASSERT_TRUE(peer);
    ASSERT_TRUE(gone(peer->pid));
    EXPECT_EQ(types(received()), (std::vector<MessageType>{MessageType::Hello, MessageType::StateSnapshot,
                                                           MessageType::ReqCloseWindow}));
}

TEST_F(MultiprocRun, NoWelcomeEndsTheRunWithoutASnapshot) {
    // Whether the display program stays silent or answers with another message type, the run stops
    // after Hello with the same complaint.
    for (const char* mode : {"silent", "wrong-type"}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove(log_);
        Env peer_mode("QUORVEL_TEST_PEER_MODE", mode);
        App app(AppConfig{false, "unused"}, no_gpu());
        app.figure(FigureConfig{200, 100});
        EXPECT_EQ(run(app), "[quorvel] Did not receive WELCOME from backend\n");
        std::optional<PeerInfo> peer = peer_info();
        ASSERT_TRUE(peer);
        EXPECT_TRUE(gone(peer->pid));
        EXPECT_EQ(types(received()), (std::vector<MessageType>{MessageType::Hello}));
    }
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// Width and height from a PNG file's header; 0 x 0 when there is no PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& path) {
    // A PNG's width and height are big-endian 32-bit values at offsets 16 and 20, inside the IHDR
    // chunk that follows the 8-byte signature.
    const std::string bytes = test::read_file(path);
    // Fewer than 24 bytes cannot reach the height, and bytes 1 to 3 of a PNG signature read "PNG".
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        // Shifts in each byte, most significant first; the cast to uint8_t keeps a signed char
        // from sign-extending.
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

TEST(MultiprocHeadless, ExportsEveryFigureOnceAndReportsWhatFailed) {
    test::TempDir dir;
    AppHooks hooks;
    hooks.setup_logging = [] {};
    hooks.make_backend = [] {
        auto backend = std::make_unique<VulkanBackend>();
        // Validation is on, so any validation message raised during the run shows in the count
        // compared at the end.
        backend->set_validation(true);
        return backend;
    };
    const std::uint64_t messages_before = vk::validation_message_count();
    App app(AppConfig{true, "unused"}, hooks);
    // This test needs a real backend and renderer: the headless run exports files instead of
    // starting a display program.
    ASSERT_TRUE(app.backend() && app.renderer());
    const std::vector<float> x{0, 1, 2}, y{2, 0, 1};

    Figure& own_size = app.figure(FigureConfig{320, 200});
    own_size.subplot(1, 1, 1).line(x, y);
    own_size.save_png(dir.file("own.png"));
    Figure& sized = app.figure(FigureConfig{200, 100});
    sized.subplot(1, 1, 1).scatter(x, y);
    // 64 x 48 applies to this PNG only; the SVG call gives no size.
    sized.save_png(dir.file("sized.png"), 64, 48);
    sized.save_svg(dir.file("sized.svg"));
    app.figure(FigureConfig{100, 100}).subplot(1, 1, 1).line(x, y);  // drawn, nothing written
    // No image of this size can be made: nothing may be written for it.
    Figure& too_big = app.figure(FigureConfig{100, 100});
    // 1 << 20 is 1048576 pixels on each side.
    too_big.save_png(dir.file("too-big.png"), 1u << 20, 1u << 20);
    Figure& unwritable = app.figure(FigureConfig{100, 100});
    // Parent folders are not created, so both writes fail and each is reported with its path.
    unwritable.save_png(dir.file("missing/folder/x.png"));
    unwritable.save_svg(dir.file("missing/folder/x.svg"));

    ::testing::internal::CaptureStderr();
    app.run_multiproc();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(png_size(dir.file("own.png")), (std::pair<std::uint32_t, std::uint32_t>{320, 200}));
    EXPECT_EQ(png_size(dir.file("sized.png")), (std::pair<std::uint32_t, std::uint32_t>{64, 48}));
    EXPECT_NE(test::read_file(dir.file("sized.svg")).find("<svg"), std::string::npos);
    EXPECT_EQ(sized.width, 200u) << "the figure's own size is put back";
    EXPECT_FALSE(fs::exists(dir.file("too-big.png")));
    EXPECT_NE(err.find("[quorvel] Failed to render figure, PNG not written: " + dir.file("too-big.png") + "\n"),
              std::string::npos) << err;
    EXPECT_NE(err.find("[quorvel] Failed to write PNG: " + dir.file("missing/folder/x.png") + "\n"),
              std::string::npos) << err;
    EXPECT_NE(err.find("[quorvel] Failed to write SVG: " + dir.file("missing/folder/x.svg") + "\n"),
              std::string::npos) << err;
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) files += entry.is_regular_file();
    // Three files: own.png, sized.png and sized.svg. The failed exports left nothing, and the
    // figure that was only drawn wrote nothing.
    EXPECT_EQ(files, 3u);
    // The run added no validation messages.
    EXPECT_EQ(vk::validation_message_count(), messages_before);
}

}  // namespace
}  // namespace quorvel
