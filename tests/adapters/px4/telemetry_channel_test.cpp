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

TEST(RateWindow, RateOnceASecondHasPassed) {
    const auto start = RateWindow::Clock::time_point{} + std::chrono::seconds(100);
    RateWindow window(start);
    window.add(30);
    EXPECT_FALSE(window.close_if_due(start + std::chrono::milliseconds(999)).has_value());
    window.add(20);
    const auto rate = window.close_if_due(start + std::chrono::milliseconds(1250));
    ASSERT_TRUE(rate.has_value());
    EXPECT_DOUBLE_EQ(*rate, 40.0);

    // A new window began at 1.25 s with nothing counted.
    window.add(10);
    EXPECT_FALSE(window.close_if_due(start + std::chrono::milliseconds(2000)).has_value());
    const auto next = window.close_if_due(start + std::chrono::milliseconds(3250));
    ASSERT_TRUE(next.has_value());
    EXPECT_DOUBLE_EQ(*next, 5.0);
}

}  // namespace
}  // namespace quorvel::adapters::px4
