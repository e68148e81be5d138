/*
 * Presents swapchain images on a worker thread, so that each call runs outside the caller's
 * thread. present() puts a request into a single mutex-guarded slot. run() takes it, calls
 * present_ with the lock released, and stores the result as the outcome. settle() waits until the
 * slot is empty and no present is running, then takes the outcome. One condition variable
 * announces every change of state, in both directions.
 */
#include "render/present_thread.hpp"

#include <utility>

namespace quorvel {
namespace {

VkResult queue_present(const PresentThread::Request& request) {
    VkPresentInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &request.wait;
    info.swapchainCount = 1;
    info.pSwapchains = &request.swapchain;
    info.pImageIndices = &request.image;
    return vkQueuePresentKHR(request.queue, &info);
}

}  // namespace

PresentThread::PresentThread() : PresentThread(queue_present) {}

PresentThread::PresentThread(PresentFunction present)
    : present_(std::move(present)), thread_([this] { run(); }) {}

PresentThread::~PresentThread() {
    {
        std::unique_lock lock(mutex_);
        // Waiting here means run() only ever finds stopping_ set with the slot already empty.
        changed_.wait(lock, [this] { return !request_ && !presenting_; });
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::optional<PresentThread::Outcome> PresentThread::present(const Request& request) {
    // Settling first keeps at most one present outstanding and hands back the earlier outcome.
    std::optional<Outcome> previous = settle();
    {
        std::lock_guard lock(mutex_);
        request_ = request;
    }
    changed_.notify_all();
    return previous;
}

std::optional<PresentThread::Outcome> PresentThread::settle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !request_ && !presenting_; });
    return std::exchange(outcome_, std::nullopt);
}

bool PresentThread::outstanding() const {
    std::lock_guard lock(mutex_);
    return request_.has_value() || presenting_ || outcome_.has_value();
}

void PresentThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || request_.has_value(); });
        if (!request_) return;  // stopping with nothing left
        const Request request = *std::exchange(request_, std::nullopt);
        presenting_ = true;
        // Unlocking lets settle() and outstanding() query the state while the present runs.
        lock.unlock();
        const VkResult result = present_(request);
        lock.lock();
        presenting_ = false;
        outcome_ = Outcome{request.window, result};
        changed_.notify_all();
    }
}

}  // namespace quorvel
