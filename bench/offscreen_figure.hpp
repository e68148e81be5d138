#pragma once

#include <cstdint>
#include <memory>

#include "core/figure.hpp"
#include "render/renderer.hpp"
#include "render/vulkan_backend.hpp"

namespace quorvel::bench {

// A headless device (the CPU device on machines without a GPU), a renderer and an empty
// figure of width x height drawn off screen: what the drawing benchmarks build their scenes on.
// `ready` is false when there is no device; the rest is then unset.
struct OffscreenFigure {
    OffscreenFigure(std::uint32_t width, std::uint32_t height) {
        ready = backend.init(true) && backend.create_offscreen_framebuffer(width, height);
        if (!ready) return;
        renderer = std::make_unique<Renderer>(backend);
        renderer->init();
        figure = std::make_unique<Figure>(FigureConfig{width, height});
    }
    ~OffscreenFigure() {
        figure.reset();
        renderer.reset();
        backend.shutdown();
    }
    OffscreenFigure(const OffscreenFigure&) = delete;
    OffscreenFigure& operator=(const OffscreenFigure&) = delete;

    // One complete frame; the headless end_frame waits for the device.
    bool frame() {
        if (!backend.begin_frame()) return false;
        renderer->flush_pending_deletions();
        renderer->render_figure(*figure);
        backend.end_frame();
        backend.advance_deferred_deletion();
        return true;
    }

    VulkanBackend backend;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Figure> figure;
    bool ready = false;
};

}  // namespace quorvel::bench
