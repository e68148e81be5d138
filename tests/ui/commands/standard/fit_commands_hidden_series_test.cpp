// "view.autofit" (A) and "view.reset" fit what the user shows: a series hidden from its
// legend takes no part, and with every series hidden all of them count again.
#include <gtest/gtest.h>

#include <vector>

#include "core/line_series.hpp"
#include "standard_window.hpp"

namespace quorvel {
namespace {

using test::StandardWindow;

TEST(FitCommands, FitOnlyTheShownSeries) {
    // A latitude beside a longitude: hidden, the latitude must not keep the longitude flat.
    const std::vector<double> t{0.0, 5.0, 10.0};
    const std::vector<double> lat{47.3977420, 47.3977440, 47.3977460};
    const std::vector<double> lon{8.5455940, 8.5455950, 8.5455960};
    enum class Hidden { None, Latitude, Both };
    const struct {
        const char* name;
        const char* command;
        Hidden hidden;
        double y_min, y_max;  // the data the fitted view must frame, padded 5 %
    } cases[] = {
        {"A, none hidden", "view.autofit", Hidden::None, lon[0], lat[2]},
        {"A, latitude hidden", "view.autofit", Hidden::Latitude, lon[0], lon[2]},
        {"A, both hidden", "view.autofit", Hidden::Both, lon[0], lat[2]},
        {"reset, none hidden", "view.reset", Hidden::None, lon[0], lat[2]},
        {"reset, latitude hidden", "view.reset", Hidden::Latitude, lon[0], lon[2]},
        {"reset, both hidden", "view.reset", Hidden::Both, lon[0], lat[2]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandardWindow window;
        Axes& axes = window.add_figure().subplot(1, 1, 1);
        axes.line(t, lat).visible = c.hidden == Hidden::None;
        axes.line(t, lon).visible = c.hidden != Hidden::Both;
        axes.xlim(2.0, 3.0);  // a pan away from the data
        axes.ylim(6.60, 49.34);
        window.open();
        window.ui.input_handler.set_active_axes(&axes);

        ASSERT_TRUE(window.run(c.command));
        window.ui.anim_controller.update(0.3f);  // the reset glides there
        const double pad = (c.y_max - c.y_min) * 0.05;
        EXPECT_NEAR(axes.y_limits().min, c.y_min - pad, 1e-9);
        EXPECT_NEAR(axes.y_limits().max, c.y_max + pad, 1e-9);
        EXPECT_NEAR(axes.x_limits().min, -0.5, 1e-9);
        EXPECT_NEAR(axes.x_limits().max, 10.5, 1e-9);
    }
}

}  // namespace
}  // namespace quorvel
