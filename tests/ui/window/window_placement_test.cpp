// Where a new window opens: fully inside the work area of the monitor its requested corner
// lands on, moved rather than shrunk.
#include "ui/window/window_placement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

struct PlacementCase {
    std::string name;
    ScreenArea requested;
    std::vector<ScreenArea> areas;
    ScreenArea placed;
};

const ScreenArea screen{0, 0, 1600, 1000};
// A second monitor to the right, taller, its work area less a 40 pixel panel at the top.
const ScreenArea right_monitor{1600, 40, 1920, 1040};

TEST(WindowPlacement, OpensFullyOnTheMonitorItLandsOn) {
    const std::vector<PlacementCase> cases = {
        {"fits as asked", {100, 120, 800, 600}, {screen}, {100, 120, 800, 600}},
        {"menu row near the middle", {597, 268, 1400, 800}, {screen}, {200, 200, 1400, 800}},
        {"menu row at the bottom right", {1550, 960, 800, 600}, {screen}, {800, 400, 800, 600}},
        {"above and left of the screen", {-300, -50, 640, 400}, {screen}, {0, 0, 640, 400}},
        {"larger than the screen", {300, 300, 2000, 1200}, {screen}, {0, 0, 1600, 1000}},
        {"wider only", {300, 300, 1700, 500}, {screen}, {0, 300, 1600, 500}},
        {"exactly the screen", {0, 0, 1600, 1000}, {screen}, {0, 0, 1600, 1000}},
        {"below a top panel", {100, 10, 800, 600}, {right_monitor}, {1600, 40, 800, 600}},
        {"on the second monitor", {1700, 900, 800, 600}, {screen, right_monitor},
         {1700, 480, 800, 600}},
        {"last pixel of the first monitor", {1599, 500, 800, 600}, {screen, right_monitor},
         {800, 400, 800, 600}},
        {"off every monitor: the nearest", {5000, 100, 800, 600}, {screen, right_monitor},
         {2720, 100, 800, 600}},
        {"no monitor known", {1550, 960, 800, 600}, {}, {1550, 960, 800, 600}},
        {"a monitor without size is ignored", {1550, 960, 800, 600}, {{0, 0, 0, 0}},
         {1550, 960, 800, 600}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenArea placed = place_window_on_screen(c.requested, c.areas);
        EXPECT_EQ((std::vector<int>{placed.x, placed.y, placed.width, placed.height}),
                  (std::vector<int>{c.placed.x, c.placed.y, c.placed.width, c.placed.height}));
    }
}

}  // namespace
}  // namespace quorvel
