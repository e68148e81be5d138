/*
 * Shared fixture for the renderer tests: each test gets a renderer bound to a recording backend
 * that logs buffers, uploads and draws, in the dark theme, with one 800 x 600 figure. frame()
 * clears the log, flushes deferred deletions and then renders the figure, so a test reads only
 * what that one frame did. TearDown fails any test in which an upload ran past its buffer.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "recording_backend.hpp"
#include "render/renderer.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel::test {

inline std::vector<float> iota_floats(std::size_t n, float start = 0.0f) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

// A renderer drawing into a recording backend, in the dark theme, with one 800 x 600 figure.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ThemeManager::instance().set_theme("dark");
        renderer.init();
    }
    void TearDown() override {
        EXPECT_EQ(backend.oversized_uploads, 0) << "an upload ran past its buffer";
        ui::ThemeManager::instance().set_theme("night");
    }

    // One 2D axes filling a 800 x 600 figure's cell.
    Axes& single_axes() {
        Axes& axes = figure->subplot(1, 1, 1);
        figure->compute_layout();
        return axes;
    }
    void frame() {
        backend.clear_log();
        renderer.flush_pending_deletions();
        renderer.render_figure_content(*figure);
    }
    const Renderer::SeriesGpuData& record(const Series& s) {
        const Renderer::SeriesGpuData* r = renderer.series_record(&s);
        EXPECT_NE(r, nullptr);
        return *r;
    }

    RecordingBackend backend;
    // Declared after backend, so the renderer is built on a backend that already exists and is
    // destroyed before it.
    Renderer renderer{backend};
    std::unique_ptr<Figure> figure = std::make_unique<Figure>(FigureConfig{800, 600});
};

}  // namespace quorvel::test
