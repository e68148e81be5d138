#include "app/command_queue.hpp"

#include <utility>

namespace quorvel {

CommandQueue::CommandQueue() : slots_(std::make_unique<Task[]>(capacity)) {}

CommandQueue::~CommandQueue() = default;

bool CommandQueue::try_push(Task&& task) {
    std::lock_guard lock(producers_);
    const std::uint64_t w = write_.load(std::memory_order_relaxed);
    const std::uint64_t next = (w + 1) % capacity;
    // Acquire: the consumer has finished moving out of the slot it released.
    if (next == read_.load(std::memory_order_acquire)) return false;
    slots_[w] = std::move(task);
    // Release: the callable is complete in its slot before the consumer can see it.
    write_.store(next, std::memory_order_release);
    return true;
}

std::size_t CommandQueue::drain() {
    std::size_t count = 0;
    Task taken;  // the previous pass's callable is destroyed when the next one moves in
    std::uint64_t r = read_.load(std::memory_order_relaxed);
    while (r != write_.load(std::memory_order_acquire)) {
        taken = std::move(slots_[r]);
        slots_[r] = nullptr;
        read_.store((r + 1) % capacity, std::memory_order_release);
        if (taken) taken();
        ++count;
        r = read_.load(std::memory_order_relaxed);
    }
    return count;
}

}  // namespace quorvel
