#include "adapters/px4/rate_window.hpp"
#include "adapters/px4/telemetry_channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace quorvel::adapters::px4 {
namespace {

TelemetryMessage numbered_message(std::uint64_t n) {
    TelemetryMessage message;
    message.name = "ATTITUDE";
    message.timestamp = n;
    message.fields.push_back({"roll", static_cast<double>(n)});
    return message;
}

std::vector<std::uint64_t> stamps(const std::vector<TelemetryMessage>& messages) {
    std::vector<std::uint64_t> out;
    for (const auto& message : messages) out.push_back(message.timestamp);
    return out;
}

std::vector<std::uint64_t> range(std::uint64_t first, std::uint64_t last) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t n = first; n <= last; ++n) out.push_back(n);
    return out;
}

TEST(TelemetryChannel, EmptyChannel) {
    const TelemetryChannel channel("HEARTBEAT");
    EXPECT_EQ(channel.name, "HEARTBEAT");
    EXPECT_EQ(channel.capacity, 1000u);
    EXPECT_TRUE(channel.snapshot().empty());
    EXPECT_TRUE(channel.latest().name.empty());
}

// The ring keeps the newest 1000 messages, oldest first, across any number of wraps.
TEST(TelemetryChannel, RingKeepsNewestThousandInOrder) {
    struct Case {
        std::uint64_t pushes;
        std::uint64_t oldest;
    };
    const Case cases[] = {{1, 1}, {999, 1}, {1000, 1}, {1001, 2}, {1999, 1000}, {2000, 1001}, {2501, 1502}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.pushes);
        TelemetryChannel channel("ATTITUDE");
        for (std::uint64_t n = 1; n <= tc.pushes; ++n) channel.push(numbered_message(n));
        const auto snapshot = channel.snapshot();
        EXPECT_EQ(stamps(snapshot), range(tc.oldest, tc.pushes));
        EXPECT_EQ(snapshot.back().fields.at(0).value, static_cast<double>(tc.pushes));
        EXPECT_EQ(channel.latest().timestamp, tc.pushes);
    }
}

// The rate is of the window ending at the moment asked about: it follows the events, and
// once they stop it falls to 0 within one window without anything arriving to close it.
TEST(RateWindow, RateOfTheWindowEndingNowFallsToZeroAfterTheLastEvent) {
    using std::chrono::milliseconds;
    const auto t0 = RateWindow::Clock::time_point{} + std::chrono::seconds(100);
    const double span = std::chrono::duration<double>(RateWindow::kSpan).count();
    RateWindow window;
    EXPECT_EQ(window.rate(t0), 0.0);
    // 131 events a second for three seconds, in batches of 13 or so every 100 ms.
    std::uint64_t total = 0;
    for (int tick = 0; tick < 30; ++tick) {
        const std::uint64_t batch = tick % 10 == 0 ? 14 : 13;
        window.add(t0 + milliseconds(100 * tick), batch);
        total += batch;
    }
    EXPECT_EQ(total, 3 * 131u);
    EXPECT_NEAR(window.rate(t0 + milliseconds(2950)), 131.0, 131.0 * 0.1);
    // Nothing more arrives: the rate drops as the window slides past the last events.
    EXPECT_LT(window.rate(t0 + milliseconds(3950)), 131.0 * 0.6);
    EXPECT_EQ(window.rate(t0 + milliseconds(2900) + RateWindow::kSpan), 0.0);
    EXPECT_EQ(window.rate(t0 + std::chrono::hours(1)), 0.0);

    // A new run after a gap starts from its own events only.
    window.add(t0 + std::chrono::seconds(60), 10);
    EXPECT_DOUBLE_EQ(window.rate(t0 + std::chrono::seconds(60)), 10.0 / span);
    window.reset();
    EXPECT_EQ(window.rate(t0 + std::chrono::seconds(60)), 0.0);
}

}  // namespace
}  // namespace quorvel::adapters::px4
