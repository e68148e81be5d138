// MouseButtonQueue: every press and release gets a frame of its own, and clicks are counted
// from when the presses came, however far apart the frames that show them are.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/imgui/mouse_button_queue.hpp"

namespace quorvel {
namespace {

// What the left button does over the frames until the queue is empty: "d" down, "u" up,
// with the click count of a shown press after the "d".
std::string left_frames(MouseButtonQueue& queue, int max_frames = 10) {
    std::string seen;
    for (int i = 0; i < max_frames; ++i) {
        const bool was_pending = queue.pending();
        const MouseButtonQueue::FrameButtons frame = queue.next_frame();
        seen += frame.down[0] ? "d" : "u";
        if (frame.clicks[0] > 0) seen += std::to_string(frame.clicks[0]);
        if (!was_pending) break;
    }
    return seen;
}

struct Event {
    bool pressed;
    double time;
    float x = 100.0f;
};

struct Case {
    const char* name;
    std::vector<Event> events;  // all between two frames
    const char* frames;
};

TEST(MouseButtonQueue, ShowsEveryChangeInAFrameOfItsOwnAndCountsClicksByTheirTimes) {
    const std::vector<Case> cases{
        {"a press held", {{true, 0.0}}, "d1d"},
        {"a click within one frame", {{true, 0.0}, {false, 0.05}}, "d1uu"},
        {"a double-click within one frame",
         {{true, 0.0}, {false, 0.05}, {true, 0.10}, {false, 0.15}},
         "d1ud2uu"},
        {"a triple click", {{true, 0.0}, {false, 0.05}, {true, 0.2}, {false, 0.25}, {true, 0.4}},
         "d1ud2ud3d"},
        {"two clicks too far apart in time",
         {{true, 0.0}, {false, 0.05}, {true, 0.40}, {false, 0.45}},
         "d1ud1uu"},
        {"two clicks too far apart on screen",
         {{true, 0.0, 100.0f}, {false, 0.05, 100.0f}, {true, 0.10, 120.0f}, {false, 0.15, 120.0f}},
         "d1ud1uu"},
        {"a release no frame saw pressed before", {{false, 0.0}}, "uu"},
    };
    for (const Case& c : cases) {
        MouseButtonQueue queue;
        for (const Event& e : c.events) queue.record(0, e.pressed, e.time, e.x, 50.0f);
        EXPECT_EQ(left_frames(queue), c.frames) << c.name;
    }
}

TEST(MouseButtonQueue, ClicksSplitAcrossFramesStillCount) {
    // A double-click whose second press comes after a frame already showed the first click,
    // with a slow frame in between: still the second click of two.
    MouseButtonQueue queue;
    queue.record(0, true, 0.0, 10.0f, 10.0f);
    queue.record(0, false, 0.04, 10.0f, 10.0f);
    EXPECT_EQ(left_frames(queue), "d1uu");
    queue.record(0, true, 0.25, 11.0f, 10.0f);
    EXPECT_EQ(left_frames(queue), "d2d");
    EXPECT_FALSE(queue.pending());
}

TEST(MouseButtonQueue, ButtonsAreQueuedApartAndOthersIgnored) {
    MouseButtonQueue queue;
    queue.set_double_click(0.5, 6.0f);
    queue.record(1, true, 0.0, 0.0f, 0.0f);
    queue.record(0, true, 0.1, 0.0f, 0.0f);
    queue.record(1, false, 0.2, 0.0f, 0.0f);
    queue.record(0, false, 0.3, 0.0f, 0.0f);
    queue.record(-1, true, 0.3, 0.0f, 0.0f);
    queue.record(MouseButtonQueue::button_count, true, 0.3, 0.0f, 0.0f);
    MouseButtonQueue::FrameButtons frame = queue.next_frame();
    EXPECT_TRUE(frame.down[0]);
    EXPECT_TRUE(frame.down[1]);
    EXPECT_EQ(frame.clicks[0], 1);
    EXPECT_EQ(frame.clicks[1], 1);
    frame = queue.next_frame();
    EXPECT_FALSE(frame.down[0]);
    EXPECT_FALSE(frame.down[1]);
    EXPECT_FALSE(queue.pending());
}

// A mark is shown once the frames have taken every change recorded before it, of whichever
// button; changes recorded after it never hold it back.
TEST(MouseButtonQueue, AMarkIsShownOnceTheFramesTookEveryChangeBeforeIt) {
    MouseButtonQueue queue;
    const std::uint64_t nothing = queue.mark();
    EXPECT_TRUE(queue.shown(nothing));
    queue.record(0, true, 0.0, 0.0f, 0.0f);
    queue.record(1, true, 0.0, 0.0f, 0.0f);
    queue.record(0, false, 0.05, 0.0f, 0.0f);
    const std::uint64_t click = queue.mark();
    EXPECT_TRUE(queue.shown(nothing));
    EXPECT_FALSE(queue.shown(click));
    queue.next_frame();  // both presses
    EXPECT_FALSE(queue.shown(click)) << "the left release is still to come";
    queue.record(1, false, 0.3, 0.0f, 0.0f);
    queue.record(0, true, 0.6, 0.0f, 0.0f);
    const std::uint64_t later = queue.mark();
    queue.next_frame();  // the left release and the right one
    EXPECT_TRUE(queue.shown(click)) << "though later changes wait";
    EXPECT_FALSE(queue.shown(later));
    queue.next_frame();
    EXPECT_TRUE(queue.shown(later));
    EXPECT_FALSE(queue.pending());
}

}  // namespace
}  // namespace quorvel
