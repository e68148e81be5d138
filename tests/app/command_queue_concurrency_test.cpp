// A producer thread posting into the command queue while the main thread drains it. Also
// built alone with ThreadSanitizer (see tsan/CMakeLists.txt).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/command_queue.hpp"

namespace quorvel {
namespace {

// Posts `count` callables numbered from 0, waiting whenever the ring is full.
void post_numbered(CommandQueue& queue, int count, std::vector<int>& ran) {
    for (int i = 0; i < count; ++i) {
        // The captured vector of values is built on this thread and read on the consumer's:
        // the queue must publish the whole callable.
        CommandQueue::Task task = [&ran, i, payload = std::vector<int>(4, i)] {
            ran.push_back(payload[3] == i ? i : -1);
        };
        while (!queue.try_push(std::move(task))) std::this_thread::yield();
    }
}

TEST(CommandQueueThreads, ProducerThreadCallablesRunOnceInOrder) {
    constexpr int count = 20000;  // wraps the 4096-slot ring several times
    CommandQueue queue;
    std::vector<int> ran;
    ran.reserve(count);
    std::thread producer([&] { post_numbered(queue, count, ran); });
    while (ran.size() < static_cast<std::size_t>(count)) {
        if (queue.drain() == 0) std::this_thread::yield();
    }
    producer.join();
    EXPECT_EQ(queue.drain(), 0u);
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) ASSERT_EQ(ran[i], i);
}

TEST(CommandQueueThreads, CallablesPostingFromTheMainThreadWhileAThreadPosts) {
    constexpr int count = 5000;
    CommandQueue queue;
    std::vector<int> ran;
    int follow_ups = 0;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        post_numbered(queue, count, ran);
        done = true;
    });
    // Every drained callable from the thread is followed by one posted on the main thread.
    std::size_t seen = 0;
    while (!done || seen < ran.size() || queue.write_index() != queue.read_index()) {
        queue.drain();
        for (; seen < ran.size(); ++seen) {
            while (!queue.try_push([&] { ++follow_ups; })) queue.drain();
        }
        std::this_thread::yield();
    }
    producer.join();
    queue.drain();
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(follow_ups, count);
}

}  // namespace
}  // namespace quorvel
