#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace quorvel {

// Carries work from other threads to the main thread: producers place callables in a fixed
// ring of 4096 slots, and the main thread runs every queued callable at the start of each
// frame. The consumer side takes no lock; producers are serialised among themselves, so a
// callable run by drain may post another while a producer thread is posting too.
//
// One slot always stays free so that a full ring differs from an empty one: at most 4095
// callables wait at a time.
class alignas(64) CommandQueue {
public:
    using Task = std::function<void()>;

    static constexpr std::uint64_t capacity = 4096;

    CommandQueue();
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Any thread. Moves the task into the ring; false, with the task left untouched, when
    // the ring is full.
    bool try_push(Task&& task);

    // Main thread only. Runs every queued callable, also those queued meanwhile, and
    // returns how many it took; an empty callable is counted but not called. An exception
    // from a callable passes on; the callables behind it stay for the next drain.
    std::size_t drain();

    // The next slot a producer fills and the next slot drain takes; equal when empty.
    std::uint64_t write_index() const { return write_.load(std::memory_order_acquire); }
    std::uint64_t read_index() const { return read_.load(std::memory_order_acquire); }

private:
    std::unique_ptr<Task[]> slots_;
    std::mutex producers_;
    // Producer and consumer each write their own index on a cache line of its own.
    alignas(64) std::atomic<std::uint64_t> write_{0};
    alignas(64) std::atomic<std::uint64_t> read_{0};
};

}  // namespace quorvel
