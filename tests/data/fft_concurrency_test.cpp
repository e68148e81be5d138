// FFTs of many lengths from several threads at once, while the kept twiddle factors are
// added and dropped. Also built alone with ThreadSanitizer (see tsan/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "data/data_transform.hpp"
#include "data/fft_twiddles.hpp"

namespace quorvel {
namespace {

std::vector<double> spectrum(std::size_t length) {
    std::vector<double> y(length);
    for (std::size_t i = 0; i < length; ++i) y[i] = std::sin(0.3 * i) + 0.01 * ((i * 7919) % 13);
    std::vector<double> out_x;
    std::vector<double> out_y;
    DataTransform(TransformType::FFT).apply_y({}, y, out_x, out_y);
    return out_y;
}

TEST(FftConcurrencyTest, ThreadsSharingTheKeptFactorsGetTheSingleThreadedSpectra) {
    // More lengths than are kept, so that tables are dropped while other threads use them.
    std::vector<std::size_t> lengths;
    for (std::size_t k = 2; k < kFftTwiddleLengthsKept + 6; ++k) {
        lengths.push_back(std::size_t{1} << k);
    }
    std::vector<std::vector<double>> expected;
    for (std::size_t length : lengths) expected.push_back(spectrum(length));

    constexpr int kThreads = 4;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                for (std::size_t i = 0; i < lengths.size(); ++i) {
                    const std::size_t pick = (i + static_cast<std::size_t>(t)) % lengths.size();
                    if (spectrum(lengths[pick]) != expected[pick]) ++mismatches[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace quorvel
