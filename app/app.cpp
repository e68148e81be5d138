#include "app/app.hpp"

#include <cstdio>
#include <unordered_map>

#include "app/app_runtime.hpp"
#include "app/frame_clock.hpp"
#include "core/figure.hpp"
#include "core/log_sinks.hpp"
#include "core/logger.hpp"
#include "files/put_back.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"

namespace quorvel {

App::App(const AppConfig& config, const AppHooks& hooks)
    : config_(config),
      frame_clock_(hooks.frame_clock != nullptr ? hooks.frame_clock : &FrameClock::steady()) {
    group_links_.max_load_factor(1.0f);
    if (hooks.setup_logging) {
        hooks.setup_logging();
    } else {
        setup_dual_logging(LogLevel::Info, LogLevel::Trace);
    }
    QUORVEL_LOG_INFO("app", "Initializing Quorvel application (headless: {})", config_.headless);
    QUORVEL_LOG_INFO("app", "Runtime mode: {}", multiproc_requested(config_) ? "multiproc" : "inproc");
    // Files whose in-place saves were cut short (a crash, a kill) get their previous content
    // back before anything reads them, or it is written out beside their copies (a file
    // changed since, or left by a power cut in no state the save knows); the first frame
    // says which.
    restore_interrupted_writes();

    backend_ = hooks.make_backend ? hooks.make_backend() : std::make_unique<VulkanBackend>();
    if (!backend_ || !backend_->init(config_.headless)) {
        // Nothing may reach a half-made device: what init created is released now.
        if (backend_) backend_->shutdown();
        backend_.reset();
        QUORVEL_LOG_ERROR("app", "Failed to initialize Vulkan backend");
        return;
    }
    renderer_ = std::make_unique<Renderer>(*backend_);
    if (renderer_->init()) {
        QUORVEL_LOG_INFO("app", "Quorvel application initialized successfully");
    } else {
        // The renderer stays: a runtime can still run with it.
        QUORVEL_LOG_ERROR("app", "Failed to initialize renderer");
    }
}

// The renderer goes first and the back end is shut down before the figures are destroyed
// with the registry: a figure or series reaches GPU objects only through the renderer,
// which by then no longer answers.
App::~App() {
    release_runtime();
    renderer_.reset();
    if (backend_) backend_->shutdown();
    group_links_.clear();
    backend_.reset();
}

Figure& App::figure(const FigureConfig& config) {
    const FigureId id = registry_.register_figure(std::make_unique<Figure>(config));
    show_in_active_window(id);
    return *registry_.get(id);
}

Figure& App::figure(Figure& sibling) {
    FigureConfig size;
    size.width = sibling.width;
    size.height = sibling.height;
    const FigureId id = registry_.register_figure(std::make_unique<Figure>(size));
    if (const FigureId sibling_id = registry_.find_id(&sibling); sibling_id != 0)
        group_links_[id] = sibling_id;
    show_in_active_window(id);
    return *registry_.get(id);
}

void App::show_in_active_window(FigureId id) {
    // Before a run the windows are made from the registry and its groups instead.
    WindowUIContext* ctx = ui_context();
    if (ctx == nullptr || ctx->fig_manager == nullptr) return;
    ctx->fig_manager->add_figure(id, FigureState{});
    runtime_->session.redraw_tracker.request_redraw("figure");
}

std::vector<std::vector<FigureId>> App::compute_window_groups() const {
    const std::vector<FigureId> ids = registry_.all_ids();
    // Links point to earlier figures, so every walk ends.
    const auto root_of = [this](FigureId id) {
        for (auto it = group_links_.find(id); it != group_links_.end(); it = group_links_.find(id))
            id = it->second;
        return id;
    };
    std::vector<std::vector<FigureId>> groups;
    std::unordered_map<FigureId, std::size_t> group_of_root;
    for (const FigureId id : ids) {
        const auto [it, opened] = group_of_root.try_emplace(root_of(id), groups.size());
        if (opened) groups.emplace_back();
        groups[it->second].push_back(id);
    }
    return groups;
}

WindowUIContext* App::ui_context() { return runtime_ ? runtime_->active_ctx : nullptr; }

SessionRuntime* App::session() { return runtime_ ? &runtime_->session : nullptr; }

AutomationServer* App::automation_server() {
    return runtime_ ? runtime_->automation.get() : nullptr;
}

McpServer* App::mcp_server() { return runtime_ ? runtime_->mcp.get() : nullptr; }

WindowManager* App::window_manager() { return runtime_ ? runtime_->window_manager.get() : nullptr; }

bool App::can_start_runtime() const {
    if (backend_ && renderer_) return true;
    std::fputs("[quorvel] Cannot run: backend or renderer not initialized\n", stderr);
    QUORVEL_LOG_ERROR("app", "Cannot run: backend or renderer not initialized");
    return false;
}

}  // namespace quorvel
