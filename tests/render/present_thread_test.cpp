// The present thread with a stand-in for vkQueuePresentKHR: every request presented once and
// in order, settle waiting for the outstanding present, outcomes handed back to their
// window once, and no present outliving the thread object.
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "render/present_thread.hpp"
#include "render/window_context.hpp"

namespace quorvel {
namespace {

// Records what it presents; a present can be held until the test lets it go.
struct FakePresenter {
    std::mutex mutex;
    std::vector<std::uint32_t> images;
    VkResult result = VK_SUCCESS;
    std::shared_future<void> gate;  // when valid, each present waits for it
    bool finished = false;          // the last present has returned

    PresentThread::PresentFunction function() {
        return [this](const PresentThread::Request& request) {
            if (gate.valid()) gate.wait();
            std::lock_guard lock(mutex);
            images.push_back(request.image);
            finished = true;
            return result;
        };
    }
};

PresentThread::Request request_for(WindowContext& window, std::uint32_t image) {
    PresentThread::Request request;
    request.image = image;
    request.window = &window;
    return request;
}

TEST(PresentThread, EveryRequestIsPresentedOnceInOrderWithItsOutcomeHandedBackOnce) {
    FakePresenter fake;
    WindowContext first, second;
    PresentThread thread(fake.function());
    EXPECT_FALSE(thread.settle().has_value()) << "nothing outstanding";

    // Each present settles the one before it and returns that outcome.
    EXPECT_FALSE(thread.present(request_for(first, 0)).has_value());
    const auto previous = thread.present(request_for(second, 1));
    ASSERT_TRUE(previous.has_value());
    EXPECT_EQ(previous->window, &first);
    EXPECT_TRUE(thread.outstanding());
    for (std::uint32_t image = 2; image < 40; ++image)
        thread.present(request_for(image % 2 == 0 ? first : second, image));

    // The 41st present finds its window's swapchain out of date.
    thread.settle();
    {
        std::lock_guard lock(fake.mutex);
        fake.result = VK_ERROR_OUT_OF_DATE_KHR;
    }
    thread.present(request_for(second, 40));
    const auto last = thread.settle();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->window, &second);
    EXPECT_EQ(last->result, VK_ERROR_OUT_OF_DATE_KHR);
    EXPECT_FALSE(thread.settle().has_value()) << "an outcome is handed over once";
    EXPECT_FALSE(thread.outstanding());

    std::lock_guard lock(fake.mutex);
    ASSERT_EQ(fake.images.size(), 41u) << "none lost, none repeated";
    for (std::uint32_t i = 0; i < fake.images.size(); ++i) EXPECT_EQ(fake.images[i], i);
}

TEST(PresentThread, SettleReturnsOnlyOnceTheOutstandingPresentHasReturned) {
    FakePresenter fake;
    std::promise<void> open;
    fake.gate = open.get_future().share();
    WindowContext window;
    PresentThread thread(fake.function());
    thread.present(request_for(window, 3));
    EXPECT_TRUE(thread.outstanding());
    std::thread opener([&] { open.set_value(); });
    const auto outcome = thread.settle();
    {
        std::lock_guard lock(fake.mutex);
        EXPECT_TRUE(fake.finished) << "settle came back while the present was still running";
    }
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->window, &window);
    EXPECT_EQ(outcome->result, VK_SUCCESS);
    opener.join();
}

TEST(PresentThread, DestructionWaitsForThePresentInProgress) {
    FakePresenter fake;
    std::promise<void> open;
    fake.gate = open.get_future().share();
    WindowContext window;
    std::thread opener;
    {
        PresentThread thread(fake.function());
        thread.present(request_for(window, 7));
        opener = std::thread([&] { open.set_value(); });
    }  // the thread object goes while its present may still wait at the gate
    {
        std::lock_guard lock(fake.mutex);
        EXPECT_TRUE(fake.finished);
        EXPECT_EQ(fake.images, std::vector<std::uint32_t>{7});
    }
    opener.join();
}

}  // namespace
}  // namespace quorvel
