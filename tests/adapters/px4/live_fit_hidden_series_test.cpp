// The live plot scales y to the series the user shows: a latitude hidden beside roll and
// pitch no longer keeps them flat at 0 as data come in; with every line hidden, all count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "adapters/px4/px4_canvas_sync.hpp"
#include "adapters/px4/px4_plot_manager.hpp"
#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "tests/adapters/px4/plot_test_support.hpp"

namespace quorvel::adapters::px4::testing {
namespace {

constexpr double kLat = 47.3977422;

// 20 Hz of position and attitude from `from` up to `to` seconds; roll and pitch swing
// within +-0.2 rad.
void send(LiveBridge& live, int from_tick, int to_tick) {
    for (int i = from_tick; i <= to_tick; ++i) {
        const double t = i / 20.0;
        live.push("GLOBAL_POSITION_INT", t, {{"lat", kLat + i * 1e-7}});
        live.push("ATTITUDE", t, {{"roll", 0.2 * std::sin(t)}, {"pitch", -0.1 * std::cos(t)}});
    }
}

TEST(LiveFit, YScalesToTheShownLinesAsDataComeIn) {
    enum class Hidden { None, Latitude, All };
    const struct {
        const char* name;
        Hidden hidden;
        bool latitude_in_view;
    } cases[] = {
        {"none hidden", Hidden::None, true},
        {"latitude hidden", Hidden::Latitude, false},
        {"all hidden", Hidden::All, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveBridge live;
        ASSERT_TRUE(live.start_receiving());
        ULogReader reader;
        Px4PlotManager manager;
        manager.bridge = &live.bridge;
        Figure figure{{1400, 800}};
        Px4CanvasSync sync(reader, live.bridge, manager);
        sync.canvas_figure = &figure;
        manager.add_live_field("GLOBAL_POSITION_INT", "lat");
        manager.add_live_field("ATTITUDE", "roll");
        manager.add_live_field("ATTITUDE", "pitch");
        send(live, 0, 200);
        sync.poll();
        ASSERT_EQ(figure.axes.size(), 1u);
        Axes& axes = *figure.axes[0];
        ASSERT_EQ(axes.series().size(), 3u);
        // What a click on a legend row does.
        axes.series()[0]->visible = c.hidden == Hidden::None;
        axes.series()[1]->visible = c.hidden != Hidden::All;
        axes.series()[2]->visible = c.hidden != Hidden::All;

        for (const int until : {400, 600, 1200}) {  // the window moves on with the stream
            SCOPED_TRACE(::testing::Message() << "after " << until / 20 << " s");
            send(live, until - 199, until);
            sync.poll();
            ASSERT_EQ(axes.series().size(), 3u);
            EXPECT_EQ(axes.series()[0]->visible, c.hidden == Hidden::None);
            EXPECT_NEAR(axes.x_limits().max, until / 20.0, 1e-6);
            const AxisLimits y = axes.y_limits();
            EXPECT_LT(y.min, -0.05);  // the attitude's swing in view
            if (c.latitude_in_view) {
                EXPECT_GT(y.max, kLat);
            } else {
                EXPECT_LT(y.max, 0.5);
                EXPECT_GT(y.max, 0.05);
            }
        }
    }
}

}  // namespace
}  // namespace quorvel::adapters::px4::testing
