#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "backend_test_support.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "render/renderer.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel::test {

// A renderer on the CPU Vulkan device drawing a figure of `width` x `height` pixels off
// screen in the named theme; pictures come back as RGBA8 rows.
template <std::uint32_t width, std::uint32_t height>
class RendererGpuFixture : public BackendTest {
protected:
    static constexpr std::uint32_t kWidth = width;
    static constexpr std::uint32_t kHeight = height;

    explicit RendererGpuFixture(std::string theme) : theme_(std::move(theme)) {}

    void SetUp() override {
        BackendTest::SetUp();
        ui::ThemeManager::instance().set_theme(theme_);
        canvas = to_rgba8(ui::ThemeManager::instance().colors().bg_canvas);
        ASSERT_TRUE(backend.init(true));
        ASSERT_TRUE(backend.create_offscreen_framebuffer(kWidth, kHeight));
        renderer = std::make_unique<Renderer>(backend);
        renderer->init();
    }
    void TearDown() override {
        figure.reset();
        renderer.reset();
        ui::ThemeManager::instance().set_theme("night");
        BackendTest::TearDown();
    }

    static Rgba to_rgba8(const ui::Color& c) {
        const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255.0f)); };
        return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    }

    // One 2D axes over the whole target, limits [0, 1] x [0, 1], with nothing but its data
    // (no grid, border or tick marks) unless a test turns them on.
    Axes& bare_axes() {
        Axes& axes = figure->subplot(1, 1, 1);
        axes.viewport = {0, 0, kWidth, kHeight};
        axes.xlim(0, 1);
        axes.ylim(0, 1);
        axes.grid(false);
        axes.show_border(false);
        axes.tick_length = 0.0f;
        return axes;
    }

    // One whole-figure frame, read back; empty when no frame could be started.
    std::vector<Rgba> render() {
        bool began = false;
        for (int attempt = 0; attempt < 5 && !began; ++attempt) began = backend.begin_frame();
        EXPECT_TRUE(began);
        if (!began) return {};
        renderer->flush_pending_deletions();
        renderer->render_figure(*figure);
        backend.end_frame();
        std::vector<Rgba> pixels(std::size_t{kWidth} * kHeight);
        EXPECT_TRUE(backend.readback_framebuffer(pixels[0].data(), kWidth, kHeight));
        return pixels;
    }

    Rgba at(const std::vector<Rgba>& image, int x, int y) const {
        return image[static_cast<std::size_t>(y) * kWidth + x];
    }

    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Figure> figure = std::make_unique<Figure>(FigureConfig{kWidth, kHeight});
    Rgba canvas{};

private:
    std::string theme_;
};

}  // namespace quorvel::test
