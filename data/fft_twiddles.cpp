/*
 * Builds and caches the twiddle-factor tables of radix-2 FFTs. `fft_twiddles` routes every call to
 * one process-wide `TwiddleCache`, which looks a length up under its mutex, computes a missing
 * table with the lock released, then inserts it at the front of a most-recent-first list and trims
 * the back to the count and byte bounds. Tables are shared as const pointers, so a caller keeps
 * its table after eviction.
 */
#include "data/fft_twiddles.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <utility>

namespace quorvel {
namespace {

std::shared_ptr<const FftTwiddles> compute_twiddles(std::size_t n) {
    // Half the length: n = 8 gives four factors, at angles 0, -pi/4, -pi/2 and -3pi/4.
    auto twiddles = std::make_shared<FftTwiddles>(n / 2);
    for (std::size_t j = 0; j < twiddles->size(); ++j) {
        const double angle =
            -2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(n);
        (*twiddles)[j] = {std::cos(angle), std::sin(angle)};
    }
    return twiddles;
}

std::size_t bytes_of(const FftTwiddles& twiddles) {
    return twiddles.size() * sizeof(FftComplex);
}

// The tables of the lengths used last, the most recent first.
class TwiddleCache {
public:
    std::shared_ptr<const FftTwiddles> get(std::size_t n) {
        if (auto kept = find(n)) return kept;
        // Computed outside the lock, so that a long table does not hold up other lengths.
        std::shared_ptr<const FftTwiddles> computed = compute_twiddles(n);
        // A table over the byte bound is returned without being kept: n = 2^22 gives 2^21 pairs,
        // exactly 32 MiB at 16 bytes a pair, and is kept; 2^23 is recomputed on each call.
        if (bytes_of(*computed) > kFftTwiddleBytesKept) return computed;
        std::lock_guard lock(mutex_);
        if (auto kept = find_locked(n)) return kept;  // another thread was quicker
        tables_.insert(tables_.begin(), Entry{n, computed});
        bytes_ += bytes_of(*computed);
        while (tables_.size() > kFftTwiddleLengthsKept || bytes_ > kFftTwiddleBytesKept) {
            bytes_ -= bytes_of(*tables_.back().twiddles);
            tables_.pop_back();
        }
        return computed;
    }

private:
    struct Entry {
        std::size_t n = 0;
        std::shared_ptr<const FftTwiddles> twiddles;
    };

    std::shared_ptr<const FftTwiddles> find(std::size_t n) {
        std::lock_guard lock(mutex_);
        return find_locked(n);
    }

    std::shared_ptr<const FftTwiddles> find_locked(std::size_t n) {
        const auto found = std::find_if(tables_.begin(), tables_.end(),
                                        [n](const Entry& entry) { return entry.n == n; });
        if (found == tables_.end()) return nullptr;
        // Moving a hit to the front keeps the list in order of last use, so trimming from the back
        // drops the least recently used length.
        std::rotate(tables_.begin(), found, found + 1);
        return tables_.front().twiddles;
    }

    std::mutex mutex_;
    std::vector<Entry> tables_;
    std::size_t bytes_ = 0;
};

}  // namespace

std::shared_ptr<const FftTwiddles> fft_twiddles(std::size_t n) {
    static TwiddleCache cache;
    return cache.get(n);
}

}  // namespace quorvel
