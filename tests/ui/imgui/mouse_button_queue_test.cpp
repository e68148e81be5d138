// MouseButtonQueue: every press and release gets a frame of its own, and clicks are counted
// from when the presses came, however far apart the frames that show them are.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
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

// Keys typed between two clicks are seen in order with them. Keys still waiting behind the
// first click hold back the second; once handed over, the frame that sees them shows no click
// typed after them, and the next one does. Keys typed with no click waiting do the same to the
// click typed after them. Clicks typed before the keys never wait for them.
TEST(MouseButtonQueue, AClickTypedAfterKeysWaitsForAFrameThatSawThem) {
    MouseButtonQueue queue;
    queue.record(0, true, 0.0, 10.0f, 10.0f);
    queue.record(0, false, 0.05, 10.0f, 10.0f);
    const std::uint64_t value = queue.mark();  // a value typed behind the first click
    queue.keys_waiting(value);
    queue.record(0, true, 1.0, 50.0f, 60.0f);
    queue.record(0, false, 1.05, 50.0f, 60.0f);
    EXPECT_EQ(left_frames(queue, 3), "d1uu") << "the first click waited for the value";
    EXPECT_TRUE(queue.pending());
    queue.keys_waiting(std::nullopt);  // handed over after that frame
    queue.key_input(value);
    EXPECT_EQ(left_frames(queue, 1), "u") << "the frame that sees the value shows the second click";
    EXPECT_EQ(left_frames(queue), "d1uu");

    // Typed with no click waiting: the click after it waits a frame.
    queue.key_input(queue.mark());
    queue.record(0, true, 2.0, 0.0f, 0.0f);
    EXPECT_EQ(left_frames(queue), "ud1d");
    // A key typed after a click holds nothing back.
    queue.record(0, false, 2.1, 0.0f, 0.0f);
    queue.key_input(queue.mark());
    EXPECT_EQ(left_frames(queue), "uu");
}

// Each frame shows the mouse where the change it shows happened, and there it stays while
// later changes wait; once none waits, the frame has the pointer where it is.
TEST(MouseButtonQueue, AFrameShowsTheMouseWhereItsChangeHappened) {
    MouseButtonQueue queue;
    queue.record(0, true, 0.0, 10.0f, 20.0f);
    queue.record(0, false, 0.05, 10.0f, 20.0f);
    queue.key_input(queue.mark());
    queue.record(0, true, 1.0, 300.0f, 40.0f);
    using At = std::optional<std::array<float, 2>>;
    const std::vector<At> frames{At({10.0f, 20.0f}), At({10.0f, 20.0f}), At({10.0f, 20.0f}),
                                 At({300.0f, 40.0f}), std::nullopt};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i == 2) queue.key_input(2);  // the keys handed over after the release's frame
        EXPECT_EQ(queue.next_frame().at, frames[i]) << "frame " << i;
    }
}

}  // namespace
}  // namespace quorvel
