#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace quorvel::adapters::px4 {

// Events per second over the window that ends at the moment asked about. Counts are kept in
// short buckets, so the rate follows the events as they come and falls to 0 one window
// after the last of them, whether or not anything arrives to close the window.
class RateWindow {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kBuckets = 20;
    static constexpr Clock::duration kBucketWidth = std::chrono::milliseconds(100);
    static constexpr Clock::duration kSpan = kBucketWidth * kBuckets;  // two seconds

    void add(Clock::time_point now, std::uint64_t events) {
        const std::int64_t index = bucket_of(now);
        Bucket& bucket = buckets_[slot_of(index)];
        if (bucket.index != index) bucket = {index, 0};
        bucket.count += events;
    }

    // Events of the buckets within one span before `now`, per second of that span.
    double rate(Clock::time_point now) const {
        const std::int64_t current = bucket_of(now);
        std::uint64_t count = 0;
        for (const Bucket& bucket : buckets_)
            if (bucket.index > current - kBuckets && bucket.index <= current) count += bucket.count;
        return static_cast<double>(count) / std::chrono::duration<double>(kSpan).count();
    }

    void reset() { buckets_ = {}; }

private:
    struct Bucket {
        std::int64_t index = INT64_MIN;  // no bucket
        std::uint64_t count = 0;
    };

    static std::int64_t bucket_of(Clock::time_point t) {
        const auto ticks = t.time_since_epoch().count();
        const auto width = kBucketWidth.count();
        return ticks >= 0 ? ticks / width : -((-ticks + width - 1) / width);
    }
    static std::size_t slot_of(std::int64_t index) {
        const std::int64_t m = index % kBuckets;
        return static_cast<std::size_t>(m < 0 ? m + kBuckets : m);
    }

    std::array<Bucket, kBuckets> buckets_{};
};

}  // namespace quorvel::adapters::px4
