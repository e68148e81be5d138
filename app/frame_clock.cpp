/*
 * Supplies the real FrameClock, which reads steady_clock and sleeps the calling thread.
 */
#include "app/frame_clock.hpp"

#include <thread>

namespace quorvel {
namespace {

class SteadyFrameClock final : public FrameClock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    void sleep_for(std::chrono::nanoseconds duration) override {
        std::this_thread::sleep_for(duration);
    }
};

}  // namespace

FrameClock& FrameClock::steady() {
    // A single function-local instance is created on the first call and serves every later caller
    // for the rest of the process.
    static SteadyFrameClock clock;
    return clock;
}

}  // namespace quorvel
