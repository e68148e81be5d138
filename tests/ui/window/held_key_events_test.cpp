// HeldKeyEvents: keys wait, in the order they came, until the frames have shown the mouse
// input before them; none is dropped, and none waits without bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "ui/window/held_key_events.hpp"

namespace quorvel {
namespace {

HeldKeyEvents::Event key_after(int key, std::uint64_t mark) {
    HeldKeyEvents::Event event;
    event.key = key;
    event.after = mark;
    return event;
}

std::vector<int> keys_of(const std::vector<HeldKeyEvents::Event>& events) {
    std::vector<int> keys;
    for (const HeldKeyEvents::Event& e : events) keys.push_back(e.key);
    return keys;
}

// Marks 2, 2, 4, 4: a key never goes before one that came earlier, even when its own mark is
// shown (a mark that seems shown out of turn cannot pass an earlier key still waiting).
TEST(HeldKeyEvents, GoInTheOrderTheyCameOnceTheirClicksAreShown) {
    HeldKeyEvents held;
    const std::vector<std::pair<int, std::uint64_t>> typed{{1, 2}, {2, 2}, {3, 4}, {4, 4}};
    for (const auto& [key, mark] : typed) EXPECT_TRUE(held.hold(key_after(key, mark)).empty());
    std::uint64_t shown = 0;
    const auto upto = [&shown](std::uint64_t mark) { return mark <= shown; };
    EXPECT_TRUE(held.take_shown(upto).empty());
    shown = 3;
    EXPECT_EQ(keys_of(held.take_shown(upto)), (std::vector<int>{1, 2}));
    EXPECT_TRUE(held.take_shown([](std::uint64_t mark) { return mark != 4; }).empty());
    shown = 4;
    EXPECT_EQ(keys_of(held.take_shown(upto)), (std::vector<int>{3, 4}));
    EXPECT_TRUE(held.empty());

    held.hold(key_after(5, 9));
    held.hold(key_after(6, 1));
    EXPECT_TRUE(held.take_shown(upto).empty()) << "6 waits behind 5";
}

TEST(HeldKeyEvents, PastTheBoundTheOldestGoAtOnceAndNoneIsDropped) {
    HeldKeyEvents held;
    std::vector<int> went;
    for (int key = 0; key < static_cast<int>(HeldKeyEvents::max_held) + 3; ++key)
        for (const int k : keys_of(held.hold(key_after(key, 1)))) went.push_back(k);
    EXPECT_EQ(went, (std::vector<int>{0, 1, 2}));
    const std::vector<int> rest = keys_of(held.take_shown([](std::uint64_t) { return true; }));
    ASSERT_EQ(rest.size(), HeldKeyEvents::max_held);
    EXPECT_EQ(rest.front(), 3);
    EXPECT_EQ(rest.back(), static_cast<int>(HeldKeyEvents::max_held) + 2);
}

}  // namespace
}  // namespace quorvel
