// The plot's own fits (A, R and a double click in the Pan tool) frame only the series the
// user shows; with every series hidden they frame all of them.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "ui/window/animation_controller.hpp"
#include "ui/window/gesture_recognizer.hpp"
#include "ui/window/input_handler.hpp"

namespace quorvel {
namespace {

// A clock that stands still until the test moves it; `read_now` hands it to both the gesture
// recognizer and the handler so they read the same time.
InputHandler::Clock::time_point now_for_test{};
InputHandler::Clock::time_point read_now() { return now_for_test; }

TEST(InputFits, FrameOnlyTheShownSeries) {
    constexpr int press = 1, release = 0, key_a = 65, key_r = 82;
    const Rect plot{100.0f, 100.0f, 800.0f, 400.0f};
    const std::vector<double> t{0.0, 5.0, 10.0};
    const std::vector<double> lat{47.3977420, 47.3977440, 47.3977460};
    const std::vector<double> lon{8.5455940, 8.5455950, 8.5455960};
    enum class Gesture { KeyA, KeyR, DoubleClick };
    enum class Hidden { None, Latitude, Both };
    // Each case's expected y range before padding: with latitude hidden only longitude counts
    // (lon[0]..lon[2]); with none or both hidden, all data counts (lon[0]..lat[2]).
    const struct {
        const char* name;
        Gesture gesture;
        Hidden hidden;
        double y_min, y_max;
    } cases[] = {
        {"A, none hidden", Gesture::KeyA, Hidden::None, lon[0], lat[2]},
        {"A, latitude hidden", Gesture::KeyA, Hidden::Latitude, lon[0], lon[2]},
        {"A, both hidden", Gesture::KeyA, Hidden::Both, lon[0], lat[2]},
        {"R, latitude hidden", Gesture::KeyR, Hidden::Latitude, lon[0], lon[2]},
        {"R, both hidden", Gesture::KeyR, Hidden::Both, lon[0], lat[2]},
        {"double click, none hidden", Gesture::DoubleClick, Hidden::None, lon[0], lat[2]},
        {"double click, latitude hidden", Gesture::DoubleClick, Hidden::Latitude, lon[0], lon[2]},
        {"double click, both hidden", Gesture::DoubleClick, Hidden::Both, lon[0], lat[2]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure{FigureConfig{1000, 600}};
        Axes& axes = figure.subplot(1, 1, 1);
        // Hidden::None shows both lines, Hidden::Latitude hides only latitude, Hidden::Both hides
        // both.
        axes.line(t, lat).visible = c.hidden == Hidden::None;
        axes.line(t, lon).visible = c.hidden != Hidden::Both;
        // Limits set far from the data, so only a fit can bring y to the expected range.
        axes.xlim(2.0, 3.0);
        axes.ylim(6.60, 49.34);
        axes.viewport = plot;
        AnimationController animations;
        GestureRecognizer gestures;
        InputHandler handler;
        now_for_test = InputHandler::Clock::time_point{} + std::chrono::hours(1);
        gestures.now = &read_now;
        handler.set_clock(&read_now);
        handler.set_figure(&figure);
        handler.set_active_axes(&axes);
        handler.set_viewport(plot.x, plot.y, plot.w, plot.h);
        handler.set_animation_controller(&animations);
        handler.set_gesture_recognizer(&gestures);

        switch (c.gesture) {
            case Gesture::KeyA:
            case Gesture::KeyR: {
                // Each key gets a press and then a release, the same order a real keyboard sends.
                const int key = c.gesture == Gesture::KeyA ? key_a : key_r;
                handler.on_key(key, press, 0);
                handler.on_key(key, release, 0);
                break;
            }
            case Gesture::DoubleClick:
                handler.on_mouse_button(0, press, 0, 500.0, 300.0);
                handler.on_mouse_button(0, release, 0, 500.0, 300.0);
                // The second click comes 200 ms later and one pixel off, close enough in time and
                // place to count as a double click.
                now_for_test += std::chrono::milliseconds(200);
                handler.on_mouse_button(0, press, 0, 501.0, 301.0);
                handler.on_mouse_button(0, release, 0, 501.0, 301.0);
                break;
        }
        // Sixty steps of 1/60 s run any animated fit to its end before the limits are read.
        for (int i = 0; i < 60; ++i) handler.update(1.0f / 60.0f);
        // The fit pads each end by 5 % of the span; for longitude alone the span is 2e-6, so the
        // pad is 1e-7 and the minimum is 8.5455939.
        const double pad = (c.y_max - c.y_min) * 0.05;
        EXPECT_NEAR(axes.y_limits().min, c.y_min - pad, 1e-9);
        EXPECT_NEAR(axes.y_limits().max, c.y_max + pad, 1e-9);
    }
}

}  // namespace
}  // namespace quorvel
