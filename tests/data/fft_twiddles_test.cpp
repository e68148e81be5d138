#include "data/fft_twiddles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace quorvel {
namespace {

// Each factor is cos and sin of its own angle, bit for bit as the FFT computed them before
// they were kept.
TEST(FftTwiddlesTest, FactorsAreTheCosineAndSineOfTheirAngle) {
    for (std::size_t n : {1u, 2u, 8u, 1024u, 131072u}) {
        const std::shared_ptr<const FftTwiddles> twiddles = fft_twiddles(n);
        ASSERT_EQ(twiddles->size(), n / 2) << n;
        for (std::size_t j = 0; j < twiddles->size(); ++j) {
            const double angle =
                -2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(n);
            ASSERT_EQ((*twiddles)[j].re, std::cos(angle)) << n << " j " << j;
            ASSERT_EQ((*twiddles)[j].im, std::sin(angle)) << n << " j " << j;
        }
    }
}

// A length used again finds its factors kept, also after other lengths; the lengths kept are
// bounded, and a table too large to keep is computed for its call only.
TEST(FftTwiddlesTest, KeepsTheFactorsOfTheLengthsUsedLastWithinItsBounds) {
    const std::shared_ptr<const FftTwiddles> first = fft_twiddles(4096);
    for (std::size_t k = 1; k < kFftTwiddleLengthsKept; ++k) fft_twiddles(std::size_t{1} << k);
    EXPECT_EQ(fft_twiddles(4096), first);

    const std::size_t too_large = kFftTwiddleBytesKept / sizeof(FftComplex) * 4;
    const std::weak_ptr<const FftTwiddles> large = fft_twiddles(too_large);
    EXPECT_TRUE(large.expired());
    EXPECT_EQ(fft_twiddles(4096), first) << "a table too large to keep pushed out the others";

    const std::weak_ptr<const FftTwiddles> dropped = fft_twiddles(2048);
    for (std::size_t k = 0; k < kFftTwiddleLengthsKept; ++k) fft_twiddles(std::size_t{1} << k);
    EXPECT_TRUE(dropped.expired()) << "more lengths kept than the bound";

    // A table given out stays whole once it is no longer kept.
    EXPECT_NE(fft_twiddles(4096), first);
    ASSERT_EQ(first->size(), 2048u);
    EXPECT_EQ((*first)[1024].re, std::cos(-2.0 * std::numbers::pi * 1024.0 / 4096.0));
}

}  // namespace
}  // namespace quorvel
