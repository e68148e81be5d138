/*
 * Exercises CommandQueue on one thread: callables pushed with try_push run in push order when
 * drain is called, and drain returns how many slots it consumed, empty tasks included. Further
 * tests pin down the full ring, index wrap-around, a throwing callable and destruction with
 * callables still queued, using a weak_ptr to observe when captured state is released.
 */
#include "app/command_queue.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {
namespace {

static_assert(alignof(CommandQueue) == 64, "the indices sit on cache lines of their own");

TEST(CommandQueue, DrainRunsEveryCallableInOrderAndCountsEmptyOnes) {
    CommandQueue queue;
    EXPECT_EQ(queue.drain(), 0u) << "an empty queue runs nothing";

    std::vector<std::string> ran;
    ASSERT_TRUE(queue.try_push([&] { ran.push_back("a"); }));
    // An empty Task still takes a slot and is counted by drain, but runs nothing, so ran gets only
    // two entries.
    ASSERT_TRUE(queue.try_push(CommandQueue::Task{}));
    ASSERT_TRUE(queue.try_push([&] { ran.push_back("b"); }));
    EXPECT_EQ(queue.drain(), 3u);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(queue.drain(), 0u);
}

TEST(CommandQueue, CallableThatPostsAnotherRunsBothInOneDrain) {
    CommandQueue queue;
    std::vector<std::string> ran;
    ASSERT_TRUE(queue.try_push([&] {
        ran.push_back("first");
        EXPECT_TRUE(queue.try_push([&] { ran.push_back("second"); }));
    }));
    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST(CommandQueue, FullRingRefusesAndLeavesTheTaskWithTheCaller) {
    CommandQueue queue;
    int ran = 0;
    // capacity - 1 pushes fill the ring, so the next push is refused.
    for (std::uint64_t i = 0; i + 1 < CommandQueue::capacity; ++i)
        ASSERT_TRUE(queue.try_push([&] { ++ran; })) << i;

    bool refused_ran = false;
    CommandQueue::Task refused = [&] { refused_ran = true; };
    EXPECT_FALSE(queue.try_push(std::move(refused)));
    // try_push takes the task only on success, so the caller can push the same object again once
    // the ring drains.
    ASSERT_TRUE(refused) << "a refused task is not consumed";

    EXPECT_EQ(queue.drain(), CommandQueue::capacity - 1);
    EXPECT_EQ(ran, static_cast<int>(CommandQueue::capacity - 1));
    EXPECT_TRUE(queue.try_push(std::move(refused)));
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_TRUE(refused_ran);
}

TEST(CommandQueue, IndicesWrapToSlotZeroAfter4096Callables) {
    CommandQueue queue;
    int ran = 0;
    for (int batch = 0; batch < 4; ++batch) {
        for (int i = 0; i < 1024; ++i) ASSERT_TRUE(queue.try_push([&] { ++ran; }));
        EXPECT_EQ(queue.drain(), 1024u);
    }
    EXPECT_EQ(ran, 4096);
    // Four batches of 1024 make 4096 pushes and drains, which brings both indices back to 0: the
    // indices are kept modulo 4096.
    EXPECT_EQ(queue.write_index(), 0u);
    EXPECT_EQ(queue.read_index(), 0u);

    ASSERT_TRUE(queue.try_push([&] { ++ran; }));
    EXPECT_EQ(queue.write_index(), 1u) << "the next callable went into slot 0";
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(queue.read_index(), 1u);
}

TEST(CommandQueue, ThrowingCallableLeavesTheRestForTheNextDrain) {
    CommandQueue queue;
    auto state = std::make_shared<int>(0);
    std::weak_ptr<int> watch = state;
    ASSERT_TRUE(queue.try_push([state] { throw std::runtime_error("boom"); }));
    ASSERT_TRUE(queue.try_push([state] { ++*state; }));
    ASSERT_TRUE(queue.try_push([state] { ++*state; }));
    // From here the three queued callables hold the only copies of the pointer.
    state.reset();

    EXPECT_THROW(queue.drain(), std::runtime_error);
    EXPECT_EQ(queue.read_index(), 1u) << "the thrown callable's slot is released";
    EXPECT_EQ(queue.write_index(), 3u);
    ASSERT_FALSE(watch.expired());
    // Two copies remain, one per unrun callable: the throwing callable was destroyed, not kept for
    // a retry.
    EXPECT_EQ(watch.use_count(), 2) << "the thrown callable is destroyed";

    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_TRUE(watch.expired()) << "drained callables leave nothing behind in their slots";
}

TEST(CommandQueue, UndrainedCallablesAreDestroyedWithTheQueue) {
    auto state = std::make_shared<int>(0);
    std::weak_ptr<int> watch = state;
    {
        CommandQueue queue;
        ASSERT_TRUE(queue.try_push([state] { ++*state; }));
        state.reset();
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace quorvel
