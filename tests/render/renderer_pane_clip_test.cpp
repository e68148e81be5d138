// A figure drawn for a pane of a split window: its plots and its text stay inside the pane,
// also where its axes are scrolled past the pane's edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "recording_backend.hpp"
#include "render/renderer.hpp"
#include "theme/theme_manager.hpp"

namespace quorvel {
namespace {

using test::RecordingBackend;

// An 800 x 600 target holding one figure with two plotted, titled axes: the first scrolled
// half above the pane, the second below it. The pane is the band y = 30 .. 300.
class PaneClip : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ThemeManager::instance().set_theme("dark");
        backend.textures_work = true;  // plot text needs its atlas
        renderer.init();
        ASSERT_TRUE(renderer.text_renderer().initialized());
        for (int row = 1; row <= 2; ++row) {
            Axes& axes = figure.subplot(2, 1, row);
            axes.line(std::vector<float>{0, 1, 2, 3}, std::vector<float>{0, 1, 4, 9});
            axes.title("Rates");
            axes.xlabel("Time (s)");
        }
        above().viewport = {60, -40, 700, 200};
        below().viewport = {60, 320, 700, 200};
    }
    Axes& above() { return static_cast<Axes&>(*figure.axes[0]); }
    Axes& below() { return static_cast<Axes&>(*figure.axes[1]); }
    void draw(const Rect& pane) {
        backend.clear_log();
        renderer.flush_pending_deletions();
        renderer.render_figure_content(figure, pane);
        renderer.render_text(800, 600, pane);
    }
    static bool inside(const std::int32_t (&s)[4], const Rect& r) {
        return s[0] >= r.x && s[1] >= r.y && s[0] + s[2] <= r.x + r.w && s[1] + s[3] <= r.y + r.h;
    }

    RecordingBackend backend;
    Renderer renderer{backend};
    Figure figure{FigureConfig{800, 600}};
    const Rect pane{0, 30, 800, 270};
};

TEST_F(PaneClip, PlotsAndTextDrawOnlyInsideThePane) {
    draw(pane);
    ASSERT_FALSE(backend.draws.empty());
    for (const RecordingBackend::Draw& d : backend.draws)
        EXPECT_TRUE(inside(d.scissor, pane))
            << static_cast<int>(d.pipeline) << ": " << d.scissor[0] << "," << d.scissor[1] << " "
            << d.scissor[2] << "x" << d.scissor[3];

    // The part of the upper axes inside the pane is drawn; nothing of the lower one is.
    const Renderer::SeriesGpuData* shown = renderer.series_record(above().series()[0].get());
    ASSERT_NE(shown, nullptr);
    const Renderer::SeriesGpuData* hidden = renderer.series_record(below().series()[0].get());
    for (const RecordingBackend::Draw& d : backend.draws) {
        if (hidden != nullptr) {
            EXPECT_NE(d.buffer, hidden->data_buffer.id);
        }
    }
    EXPECT_EQ(backend.draws_with(PipelineType::Text).size(), 1u);
    EXPECT_EQ(backend.draws_with(PipelineType::Text)[0].scissor[1], 30);
}

// A pane scrolled or split off the target draws nothing, and its text does not come out in
// the next pane's text pass.
TEST_F(PaneClip, PaneOutsideTheTargetDrawsNothingAndLeavesNoTextBehind) {
    for (const Rect off : {Rect{0, 650, 800, 100}, Rect{-300, 0, 200, 600}, Rect{10, 10, 0, 0}}) {
        draw(off);
        EXPECT_TRUE(backend.draws.empty()) << off.x << "," << off.y;
        for (const auto& s : backend.scissors) EXPECT_TRUE(s[2] > 0 && s[3] > 0);
        backend.clear_log();
        renderer.render_text(800, 600, pane);
        EXPECT_TRUE(backend.draws_with(PipelineType::Text).empty());
    }
}

}  // namespace
}  // namespace quorvel
