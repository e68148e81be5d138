#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace quorvel {

// A plain pair: the FFT's loops over std::complex<double> ran about six times slower in a
// Release build.
struct FftComplex {
    double re = 0.0;
    double im = 0.0;
};

using FftTwiddles = std::vector<FftComplex>;

// How many lengths keep their factors, and how many bytes of factors are kept at most; the
// factors of a length beyond that byte bound (above 2^22 points) are computed for each call.
inline constexpr std::size_t kFftTwiddleLengthsKept = 8;
inline constexpr std::size_t kFftTwiddleBytesKept = std::size_t{32} << 20;

// The factors e^(-2 pi i j / n), j < n / 2, of a radix-2 FFT of length n (a power of two), each
// computed on its own: a running product gathers rounding along a stage. The factors of the
// lengths used last are kept, so an FFT repeated on one length, as a kept edit on a refilled
// line is, does not compute them again. Safe from any thread; a table stays valid while its
// pointer is held, whatever happens to the kept ones.
std::shared_ptr<const FftTwiddles> fft_twiddles(std::size_t n);

}  // namespace quorvel
