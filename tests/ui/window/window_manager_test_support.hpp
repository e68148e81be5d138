/*
 * Test helpers for the window manager tests. RecordingUiSetup logs each interface call the manager
 * makes, with the window id, the figure id and whether that window was the backend's active one,
 * and it counts released UI bundles in a static counter that the fixture resets. add_figure
 * registers a figure with one axes, and first_axes fetches that axes again.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/figure.hpp"
#include "core/figure_registry.hpp"
#include "render/vulkan_backend.hpp"
#include "ui/window/window_manager.hpp"
#include "ui/window/window_ui_setup.hpp"

namespace quorvel::test {

// Stands in for the per-window interface: records what the manager asks of it, and gives
// each window a UI bundle whose destruction is counted.
class RecordingUiSetup : public WindowUiSetup {
public:
    struct Call {
        const char* what;
        std::uint32_t window;
        std::uint64_t figure;
        bool window_active;  // the window was the backend's active window during the call
    };

    explicit RecordingUiSetup(VulkanBackend& backend) : backend_(backend) {}

    bool init_window_ui(WindowManager&, WindowContext& window, std::uint64_t figure) override {
        record("init", window, figure);
        // The address of ui_marker_ serves as a non-null UI handle; the deleter only counts, so
        // nothing is freed.
        window.ui_ctx = WindowUIContextPtr(reinterpret_cast<WindowUIContext*>(&ui_marker_),
                                           WindowUIContextDeleter{&count_ui_destroyed});
        // The handle is installed even when init_result is false.
        return init_result;
    }
    std::uint64_t add_window_figures(WindowContext& window,
                                     std::span<const std::uint64_t> figures) override {
        for (const std::uint64_t id : figures) record("add", window, id);
        // The first listed figure is returned; the manager tests see it as the window's active
        // figure.
        return figures.front();
    }
    void remove_window_figure(WindowContext& window, std::uint64_t figure) override {
        record("remove", window, figure);
    }
    void clear_figure_caches(WindowContext& window, const Figure& figure) override {
        // The figure is recorded by its registry id when registry is set, else as 0.
        record("clear_caches", window, registry != nullptr ? registry->find_id(&figure) : 0);
    }
    void shutdown_window_ui(WindowContext& window) override { record("shutdown_ui", window, 0); }

    std::size_t count(const char* what) const {
        std::size_t n = 0;
        // Names compare by content through string_view.
        for (const Call& call : calls) n += std::string_view(call.what) == what;
        return n;
    }

    static void count_ui_destroyed(WindowUIContext*) { ++ui_destroyed; }

    std::vector<Call> calls;
    bool init_result = true;
    FigureRegistry* registry = nullptr;
    // Static so the plain-function deleter can reach it; one counter serves every instance.
    static inline int ui_destroyed = 0;

private:
    void record(const char* what, WindowContext& window, std::uint64_t figure) {
        // window_active is true only when the backend's active window is this very record,
        // compared by address.
        calls.push_back({what, window.id, figure, backend_.active_window() == &window});
    }

    VulkanBackend& backend_;
    char ui_marker_ = 0;
};

// A registered figure with one 2D axes.
inline std::uint64_t add_figure(FigureRegistry& registry) {
    auto figure = std::make_unique<Figure>(FigureConfig{320, 240});
    figure->subplot(1, 1, 1);
    return registry.register_figure(std::move(figure));
}

inline Axes* first_axes(FigureRegistry& registry, std::uint64_t id) {
    // Relies on subplot(1, 1, 1) returning the axes add_figure created; the get result is
    // dereferenced, so the id must be registered.
    return &registry.get(id)->subplot(1, 1, 1);
}

}  // namespace quorvel::test
