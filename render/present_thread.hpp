#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <vulkan/vulkan_core.h>

namespace quorvel {

struct WindowContext;

// Presents swapchain images on a thread of its own, so that the main thread builds the next
// frame while the device finishes the last one: the CPU device rasterises a frame inside
// vkQueuePresentKHR. At most one present is outstanding. Until settle() has returned, its
// queue, swapchain and wait semaphore belong to this thread: every other use of the queue
// (submit, wait, one-time command buffers, device wait), every operation on the swapchain
// and the destruction of either settles first.
class PresentThread {
public:
    struct Request {
        VkQueue queue = VK_NULL_HANDLE;
        VkSwapchainKHR swapchain = VK_NULL_HANDLE;
        std::uint32_t image = 0;
        VkSemaphore wait = VK_NULL_HANDLE;  // signalled by the frame's submit
        WindowContext* window = nullptr;    // only handed back with the outcome
    };
    struct Outcome {
        WindowContext* window = nullptr;
        VkResult result = VK_SUCCESS;
    };
    // Performs one present; vkQueuePresentKHR unless a test puts a stand-in here.
    using PresentFunction = std::function<VkResult(const Request&)>;

    PresentThread();
    explicit PresentThread(PresentFunction present);
    // Waits for the outstanding present, then stops the thread.
    ~PresentThread();
    PresentThread(const PresentThread&) = delete;
    PresentThread& operator=(const PresentThread&) = delete;

    // Hands `request` to the thread and returns at once. A present still outstanding is
    // settled first; its outcome is returned then, so that none is lost.
    std::optional<Outcome> present(const Request& request);
    // Waits until the outstanding present has returned and hands its outcome over (once);
    // nothing when none was outstanding.
    std::optional<Outcome> settle();
    bool outstanding() const;

private:
    void run();

    PresentFunction present_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Request> request_;  // waiting for the thread
    bool presenting_ = false;         // the thread is inside present_
    std::optional<Outcome> outcome_;  // done, not yet settled
    bool stopping_ = false;
    std::thread thread_;  // last: starts after everything it reads
};

}  // namespace quorvel
