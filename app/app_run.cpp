// App: runtime start, frame step, shutdown and run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/app.hpp"
#include "app/app_runtime.hpp"
#include "app/bare_window_frame.hpp"
#include "app/demo_tracks.hpp"
#include "app/server_env.hpp"
#include "automation/automation_server.hpp"
#include "automation/mcp_server.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/logger.hpp"
#include "files/put_back.hpp"
#include "ui/imgui/imgui_integration.hpp"

#include <GLFW/glfw3.h>
#include "render/image_exporter.hpp"
#include "render/renderer.hpp"
#include "render/svg_exporter.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/commands/standard/standard_commands.hpp"

namespace quorvel {
namespace {

constexpr std::uint32_t default_width = 1280;
constexpr std::uint32_t default_height = 720;
constexpr float default_fps = 60.0f;
// Steps a window capture waits for its frame before it is given up.
constexpr std::uint32_t max_capture_waits = 10;

// A figure's export size: each side 0 takes the figure's own.
void export_size(const Figure& figure, std::uint32_t& width, std::uint32_t& height) {
    width = figure.png_width != 0 ? figure.png_width : figure.width;
    height = figure.png_height != 0 ? figure.png_height : figure.height;
}

bool any_series_dirty(const Figure& figure) {
    for (const auto& axes : figure.axes) {
        if (!axes) continue;
        for (const auto& s : axes->series())
            if (s && s->dirty) return true;
    }
    for (const auto& axes : figure.all_axes) {
        if (!axes) continue;
        for (const auto& s : axes->series())
            if (s && s->dirty) return true;
    }
    return false;
}

}  // namespace

void App::init_runtime() {
    if (!can_start_runtime()) return;
    release_runtime();

    const std::vector<FigureId> ids = registry_.all_ids();
    Figure* first = ids.empty() ? nullptr : registry_.get(ids.front());
    const FigureId first_id = first != nullptr ? ids.front() : INVALID_FIGURE_ID;
    const std::uint32_t width = first != nullptr ? first->width : default_width;
    const std::uint32_t height = first != nullptr ? first->height : default_height;
    const float fps = first != nullptr && first->anim_fps > 0.0f ? first->anim_fps : default_fps;

    runtime_ = std::make_unique<AppRuntime>(*backend_, *renderer_, registry_, fps, *frame_clock_);
    AppRuntime& rt = *runtime_;
    rt.frame_state.active_figure = first;
    rt.frame_state.active_figure_id = first_id;
    rt.frame_state.has_animation = first != nullptr && static_cast<bool>(first->on_frame);
    rt.active_figure = first;
    rt.active_figure_id = first_id;

    if (!config_.headless) rt.scheduler.set_mode(FrameScheduler::Mode::EventDriven);

    if (first != nullptr && !first->record_path.empty()) {
        VideoExporter::Config video;
        video.path = first->record_path;
        video.width = first->width;
        video.height = first->height;
        video.fps = fps;
        try {
            rt.video_exporter = std::make_unique<VideoExporter>(video);
        } catch (const std::exception& e) {
            QUORVEL_LOG_ERROR("app", "Video output not started: {}", e.what());
        }
        if (rt.video_exporter && rt.video_exporter->is_open()) {
            rt.video_frame.resize(std::size_t{video.width} * video.height * 4);
        } else {
            std::fprintf(stderr, "[quorvel] Failed to open video exporter for: %s\n",
                         video.path.c_str());
            rt.video_exporter.reset();
        }
        // A recorded run draws off screen; the scheduler keeps the mode chosen above.
        if (!config_.headless) {
            config_.headless = true;
            backend_->use_offscreen_target();
        }
    }

    if (!config_.headless && !open_windows(width, height)) {
        // Nothing could be shown: draw off screen rather than wait in a loop that draws nothing.
        config_.headless = true;
        backend_->use_offscreen_target();
        rt.scheduler.set_mode(FrameScheduler::Mode::Paced);
    }

    if (rt.active_ctx == nullptr) {
        rt.headless_ctx = std::make_unique<WindowUIContext>();
        rt.headless_ctx->fig_manager_owned = std::make_unique<FigureManager>(registry_);
        rt.headless_ctx->fig_manager = rt.headless_ctx->fig_manager_owned.get();
        rt.active_ctx = rt.headless_ctx.get();
    }
    WindowUIContext& ctx = *rt.active_ctx;
    rt.interpolator_alive = std::make_shared<KeyframeInterpolator*>(&ctx.keyframe_interpolator);

    ctx.timeline_editor.set_interpolator(&ctx.keyframe_interpolator);
    if (first != nullptr) {
        TimelineEditor& timeline = ctx.timeline_editor;
        if (first->anim_duration > 0.0f) {
            timeline.set_duration(first->anim_duration);
        } else if (first->on_frame) {
            timeline.set_duration(60.0f);
        }
        if (first->anim_loop) timeline.set_loop_mode(LoopMode::Loop);
        if (first->anim_fps > 0.0f) timeline.set_fps(first->anim_fps);
        if (first->on_frame) timeline.play();
        add_demo_tracks(timeline, ctx.keyframe_interpolator, registry_, first_id, renderer_.get(),
                        rt.interpolator_alive);
    }

    if (config_.headless) {
        backend_->create_offscreen_framebuffer(width, height);
        backend_->ensure_pipelines();
    }

    if (rt.window_manager) {
        if (knob_manager_ != nullptr && !knob_manager_->empty() && ctx.imgui)
            ctx.imgui->set_knob_manager(knob_manager_);
        // The first window's commands, now with the run they can end; a headless run has
        // none. They read the window's own current-figure slots, which every tick refreshes.
        register_standard_commands(CommandBindings{&ctx, &registry_, &ctx.active_figure,
                                                   &ctx.active_figure_id, &rt.session,
                                                   rt.window_manager.get()});
    }

    start_automation();
    start_mcp();
    rt.scheduler.reset();

    for (const FigureId id : ids) {
        Figure* figure = registry_.get(id);
        if (figure == nullptr) continue;
        for (const auto& axes : figure->axes)
            if (axes) ctx.home_limits[axes.get()] = {axes->x_limits(), axes->y_limits()};
    }
}

void App::start_automation() {
    AppRuntime& rt = *runtime_;
    const char* from_env = std::getenv("QUORVEL_AUTO_SOCKET");
    const std::string path = from_env != nullptr && from_env[0] != '\0'
                                 ? std::string(from_env)
                                 : AutomationServer::default_socket_path();
    rt.automation = std::make_unique<AutomationServer>();
    // Requests from the socket threads wake the main thread out of its event wait. Set
    // before the threads start, which read it without a lock.
    if (rt.window_manager) rt.automation->set_wake_hook([] { glfwPostEmptyEvent(); });
    if (rt.automation->start(path)) {
        QUORVEL_LOG_INFO("app", "Automation server started: {}", path);
    } else {
        QUORVEL_LOG_WARN("app", "Automation server failed to start");
        rt.automation.reset();
    }
}

void App::start_mcp() {
    AppRuntime& rt = *runtime_;
    if (!rt.automation) return;
    rt.mcp = std::make_unique<McpServer>();
    if (rt.mcp->start(*rt.automation, mcp_bind_from_env(), mcp_port_from_env())) {
        QUORVEL_LOG_INFO("app", "MCP server started: {}", rt.mcp->endpoint());
    } else {
        rt.mcp.reset();
    }
}

bool App::open_windows(std::uint32_t width, std::uint32_t height) {
    AppRuntime& rt = *runtime_;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool no_display =
        (display == nullptr || display[0] == '\0') && (wayland == nullptr || wayland[0] == '\0');
    rt.main_window = std::make_unique<GlfwAdapter>();
    if (no_display || !rt.main_window->init(width, height, "Quorvel")) {
        std::fputs("[quorvel] Failed to create GLFW window\n", stderr);
        QUORVEL_LOG_ERROR("app", "Cannot open the main window: {}; continuing headless",
                          no_display ? "no display (DISPLAY and WAYLAND_DISPLAY are not set)"
                                     : "GLFW could not create it");
        rt.main_window.reset();
        return false;
    }
    if (!backend_->create_surface(rt.main_window->native_window()) ||
        !backend_->create_swapchain(width, height)) {
        std::fputs("[quorvel] Failed to create GLFW window\n", stderr);
        QUORVEL_LOG_ERROR("app", "Cannot draw into the main window (no Vulkan surface or "
                                 "swapchain); continuing headless");
        rt.main_window.reset();
        return false;
    }

    rt.ui_setup = std::make_unique<WindowUiBuilder>();
    rt.file_chooser = std::make_unique<ui::ImGuiFileChooser>();
    ui::set_file_chooser(rt.file_chooser.get());
    rt.window_manager = std::make_unique<WindowManager>();
    WindowManager& wm = *rt.window_manager;
    wm.init(backend_.get(), &registry_, renderer_.get());
    wm.set_ui_setup(rt.ui_setup.get());
    rt.ui_setup->set_on_window_ui([this](WindowUIContext& ui) { wire_window_ui(ui); });
    SessionRuntime* session = &rt.session;
    wm.set_on_redraw_request([session](const char* reason) { session->redraw_tracker.request_redraw(reason); });
    wm.set_on_figure_detach([session](std::uint64_t figure, std::uint32_t w, std::uint32_t h,
                                      const std::string& title, std::int32_t x, std::int32_t y) {
        session->queue_detach(PendingDetach{figure, w, h, title, x, y});
    });
    wm.set_on_figure_move([session](std::uint64_t figure, std::uint32_t target, std::int32_t zone,
                                    float x, float y, std::uint64_t target_figure) {
        session->queue_move(PendingMove{figure, target, zone, x, y, target_figure});
    });

    const std::vector<std::vector<FigureId>> groups = compute_window_groups();
    const std::vector<std::uint64_t> first_group =
        groups.empty() ? std::vector<std::uint64_t>{} : groups.front();
    WindowContext* main = wm.create_first_window_with_ui(rt.main_window->release_window(), first_group);
    if (main != nullptr) rt.main_window_id = main->id;
    if (main != nullptr && main->ui_ctx) {
        rt.active_ctx = main->ui_ctx.get();
        rt.active_ctx->glfw_window = main->glfw_window;
    }

    for (std::size_t g = 1; g < groups.size(); ++g) {
        const std::vector<FigureId>& group = groups[g];
        if (group.empty()) continue;
        const Figure* lead = registry_.get(group.front());
        const std::uint32_t w = lead != nullptr ? lead->width : 800;
        const std::uint32_t h = lead != nullptr ? lead->height : 600;
        WindowContext* window = wm.create_window_with_ui(w, h, "Quorvel", group.front(), 0, 0);
        if (window == nullptr || !window->ui_ctx || window->ui_ctx->fig_manager == nullptr) continue;
        for (std::size_t i = 1; i < group.size(); ++i) {
            window->ui_ctx->fig_manager->add_figure(group[i], FigureState{});
            window->assigned_figures.push_back(group[i]);
        }
    }
    return true;
}

void App::wire_window_ui(WindowUIContext& ctx) {
    if (!ctx.imgui) return;
    App* app = this;
    ctx.imgui->set_quit_callback([app] { app->request_quit("File > Exit in the command bar"); });
    FigureManager* fm = ctx.fig_manager;
    ImGuiIntegration* layer = ctx.imgui.get();
    // An imported CSV column pair becomes a line of the window's active figure, or of a new
    // one, named after its Y column; the column picker asks for it while drawing, so it is
    // added between frames.
    ctx.imgui->set_csv_plot_callback([fm, layer](const std::string&, const std::vector<double>& x,
                                                 const std::vector<double>& y, const std::string&,
                                                 const std::string& name, const std::vector<double>*,
                                                 const std::string*) {
        if (fm == nullptr) return;
        layer->defer_between_frames([fm, name, x, y] {
            Figure* figure = fm->get_figure(fm->active_id);
            if (figure == nullptr) {
                const FigureId id = fm->create_figure(FigureConfig{1280, 720});
                figure = fm->get_figure(id);
                if (figure == nullptr) return;
            }
            Axes& axes = figure->subplot(1, 1, 1);
            axes.line(x, y).label(name);
            axes.auto_fit();
        });
    });
}

StepResult App::step() {
    if (!runtime_) return {true, 0.0f, 0};
    AppRuntime& rt = *runtime_;
    const auto start = std::chrono::steady_clock::now();

    show_restore_notes();

    // Requests queued by the server's threads run now, on this thread, before the frame.
    if (rt.automation) rt.automation->poll(*this, rt.active_ctx);

    rt.session.tick(rt.scheduler, rt.animator, rt.command_queue, config_.headless,
                    rt.headless_ctx.get(), rt.window_manager.get(), rt.frame_state);
    rt.active_figure = rt.frame_state.active_figure;
    if (rt.window_manager) {
        // The run belongs to the main window: once it is gone nothing may reach its interface.
        const WindowContext* main = rt.window_manager->find_window(rt.main_window_id);
        if (main == nullptr || main->should_close) {
            if (rt.active_ctx != nullptr && rt.active_ctx != rt.headless_ctx.get()) rt.active_ctx = nullptr;
            if (rt.session.running) QUORVEL_LOG_INFO("main_loop", "Main window closed, exiting loop");
            rt.session.running = false;
        }
    }
    if (rt.session.drew_headless_frame()) {
        rt.offscreen_figure = rt.frame_state.active_figure_id;
        rt.offscreen_width = backend_->swapchain_width();
        rt.offscreen_height = backend_->swapchain_height();
    }

    Figure* figure = rt.active_figure;
    if (rt.video_exporter && rt.video_exporter->is_open() && figure != nullptr &&
        rt.session.drew_headless_frame()) {
        const std::size_t bytes = std::size_t{figure->width} * figure->height * 4;
        if (rt.video_frame.size() == bytes &&
            backend_->readback_framebuffer(rt.video_frame.data(), figure->width, figure->height))
            rt.video_exporter->write_frame(rt.video_frame.data());
    }

    if (rt.capture_pending) finish_capture();
    // A PNG asked of a shown figure is the next presented frame of its window. The window
    // may have nothing to redraw, so that frame is asked for; the file is written a step
    // later, once it has been drawn.
    if (rt.window_manager && !rt.capture_pending && figure != nullptr &&
        !figure->png_path.empty()) {
        export_size(*figure, rt.capture_width, rt.capture_height);
        rt.capture_pixels.assign(std::size_t{rt.capture_width} * rt.capture_height * 4, 0);
        rt.capture_path = figure->png_path;
        rt.capture_pending = true;
        rt.capture_waits = 0;
        WindowContext* target = nullptr;
        for (WindowContext* window : rt.window_manager->active_windows())
            if (window->active_figure_id == rt.frame_state.active_figure_id) target = window;
        WindowUIContext* asker = target != nullptr && target->ui_ctx ? target->ui_ctx.get() : rt.active_ctx;
        rt.capture_note = asker != nullptr ? asker->imgui.get() : nullptr;
        rt.capture_note_alive = rt.capture_note != nullptr ? rt.capture_note->lifetime() : std::weak_ptr<void>{};
        backend_->request_framebuffer_capture(rt.capture_pixels.data(), rt.capture_width,
                                              rt.capture_height, target);
        rt.session.redraw_tracker.request_redraw("capture");
        figure->png_path.clear();
        figure->png_width = 0;
        figure->png_height = 0;
    }

    // SVG files asked for in this step are written now, each on its own; only a headless
    // run keeps them for the shutdown.
    if (rt.window_manager) write_svg_exports();

    // Replies that waited for a frame: the changes they report are made, and drawn when the
    // window drew in this step.
    if (rt.automation) rt.automation->after_frame(rt.session.drew_frame_of(rt.active_ctx));

    if (figure != nullptr && figure->anim_duration > 0.0f && !figure->anim_loop &&
        rt.scheduler.elapsed() >= figure->anim_duration)
        rt.session.running = false;

    ++rt.frame_counter;
    const float ms =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
    return {!rt.session.running, ms, rt.frame_counter};
}

void App::render_secondary_window(WindowContext* window) {
    if (window == nullptr || !backend_ || !renderer_) return;
    draw_bare_window(*backend_, *renderer_, registry_, *window, FrameClock::steady());
}

void App::finish_capture() {
    AppRuntime& rt = *runtime_;
    if (backend_->capture_armed()) {
        // No frame of its window was presented yet (a minimised window, say).
        if (++rt.capture_waits < max_capture_waits) {
            rt.session.redraw_tracker.request_redraw("capture");
            return;
        }
        backend_->cancel_framebuffer_capture();
        record_png_write("No frame was drawn", "no frame was drawn");
    } else if (!backend_->capture_filled()) {
        record_png_write("Framebuffer readback failed", "the frame could not be read");
    } else if (std::string why; ImageExporter::write_png(rt.capture_path, rt.capture_pixels.data(),
                                                         rt.capture_width, rt.capture_height, &why)) {
        record_png_write({}, {});
    } else {
        record_png_write("PNG write failed", why.empty() ? "the file could not be written" : why);
    }
    rt.capture_pending = false;
    rt.capture_pixels.clear();
    rt.capture_path.clear();
}

// What became of files whose saves were cut short is said in the status bar of the window in
// front, until the user dismisses it (the first frames of a start can take longer than a
// passing note lasts); the log has it already, which is all a run without an interface shows.
void App::show_restore_notes() {
    AppRuntime& rt = *runtime_;
    ImGuiIntegration* imgui = rt.active_ctx != nullptr ? rt.active_ctx->imgui.get() : nullptr;
    for (RestoredWrite& done : take_restore_notes()) {
        if (imgui == nullptr) continue;
        imgui->show_lasting_note(std::move(done.note), !done.restored);
        rt.session.redraw_tracker.request_redraw("restore note");
    }
}

void App::record_png_write(std::string error, std::string why) {
    AppRuntime& rt = *runtime_;
    if (error.empty()) {
        QUORVEL_LOG_INFO("export", "Saved PNG: {}", rt.capture_path);
    } else {
        QUORVEL_LOG_ERROR("export", "Failed to write PNG: {} ({})", rt.capture_path, why);
    }
    // The window that showed "Exporting …" says where the file went, or why it did not.
    if (rt.capture_note != nullptr && !rt.capture_note_alive.expired()) {
        rt.capture_note->show_status_note(error.empty() ? "Saved PNG: " + rt.capture_path
                                                        : "PNG not saved: " + rt.capture_path +
                                                              " (" + why + ")",
                                          !error.empty());
        // An idle window has no frame coming to show the note.
        rt.session.redraw_tracker.request_redraw("export");
    }
    rt.capture_note = nullptr;
    rt.capture_note_alive.reset();
    rt.png_writes.record(rt.capture_path, std::move(error), std::move(why));
}

std::uint64_t App::png_writes_finished() const {
    return runtime_ ? runtime_->png_writes.finished() : 0;
}

std::optional<ExportWrite> App::png_write_after(std::uint64_t serial, const std::string& path) const {
    if (!runtime_) return std::nullopt;
    return runtime_->png_writes.after(serial, path);
}

void App::request_quit(const std::string& by) {
    if (!runtime_) return;
    QUORVEL_LOG_INFO("main_loop", "Exit asked for by {}", by);
    runtime_->session.running = false;
}

void App::shutdown_runtime() {
    if (!runtime_) return;
    AppRuntime& rt = *runtime_;
    QUORVEL_LOG_INFO("main_loop", "Exited main render loop");
    // The capture buffer goes with the run; the back end must not write into it later.
    if (rt.capture_pending) backend_->cancel_framebuffer_capture();

    // No request can arrive after this: the sockets are closed and their threads joined,
    // MCP first, since its tool calls go through the automation server.
    if (rt.mcp) {
        rt.mcp->stop();
        rt.mcp.reset();
    }
    if (rt.automation) {
        rt.automation->stop();
        rt.automation.reset();
    }

    if (rt.video_exporter) {
        rt.video_exporter->finish();
        rt.video_exporter.reset();
    }

    for (const FigureId id : registry_.all_ids()) {
        Figure* figure = registry_.get(id);
        if (figure == nullptr) continue;
        if (config_.headless && !figure->png_path.empty()) write_shutdown_png(id, *figure);
        if (!figure->svg_path.empty()) {
            figure->compute_layout();
            if (!SvgExporter::write_svg(figure->svg_path, *figure))
                std::fprintf(stderr, "[quorvel] Failed to write SVG: %s\n",
                             figure->svg_path.c_str());
        }
    }

    if (rt.window_manager) {
        rt.window_manager->shutdown();
        rt.window_manager.reset();
    }
    backend_->wait_idle();
    release_runtime();
}

void App::release_runtime() {
    if (!runtime_) return;
    // The program-wide dialog must not point at the chooser that goes with the runtime.
    if (runtime_->file_chooser && &ui::file_chooser() == runtime_->file_chooser.get())
        ui::set_file_chooser(nullptr);
    runtime_.reset();
}

void App::write_shutdown_png(FigureId id, Figure& figure) {
    AppRuntime& rt = *runtime_;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    export_size(figure, width, height);
    if (width == 0 || height == 0) {
        std::fprintf(stderr, "[quorvel] Failed to write PNG: %s\n", figure.png_path.c_str());
        return;
    }
    // The target is reused only when it holds this figure's last frame at this size and
    // nothing in the figure changed since.
    const bool holds_it = rt.offscreen_figure == id && rt.offscreen_width == width &&
                          rt.offscreen_height == height && figure.width == width &&
                          figure.height == height && !any_series_dirty(figure);
    bool drawn = holds_it;
    if (!holds_it) {
        rt.offscreen_figure = INVALID_FIGURE_ID;
        if (backend_->create_offscreen_framebuffer(width, height)) {
            backend_->ensure_pipelines();
            const std::uint32_t own_width = figure.width;
            const std::uint32_t own_height = figure.height;
            figure.width = width;
            figure.height = height;
            figure.compute_layout();
            if (backend_->begin_frame()) {
                renderer_->flush_pending_deletions();
                renderer_->render_figure(figure);
                backend_->end_frame();
                drawn = true;
                rt.offscreen_figure = id;
                rt.offscreen_width = width;
                rt.offscreen_height = height;
            }
            figure.width = own_width;
            figure.height = own_height;
            figure.compute_layout();
        }
    }
    std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
    if (!drawn || !backend_->readback_framebuffer(pixels.data(), width, height)) {
        std::fputs("[quorvel] Failed to readback framebuffer\n", stderr);
        return;
    }
    if (!ImageExporter::write_png(figure.png_path, pixels.data(), width, height))
        std::fprintf(stderr, "[quorvel] Failed to write PNG: %s\n", figure.png_path.c_str());
}

void App::run() {
    if (multiproc_requested(config_)) {
        run_multiproc();
        return;
    }
    run_inproc();
}

void App::run_inproc() {
    init_runtime();
    if (!runtime_) return;
    while (!step().done) {
    }
    shutdown_runtime();
}

}  // namespace quorvel
