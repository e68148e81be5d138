// The FFT kind: the one-sided amplitude spectrum of y, zero-padded to a power of two.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "data/data_transform.hpp"
#include "data/fft_twiddles.hpp"

namespace quorvel {
namespace {

using Complex = FftComplex;

// In-place iterative radix-2 transform in double, so that a small ripple on a large offset
// (a pressure, an altitude, a time) keeps its bins; `a.size()` is a power of two.
void fft_in_place(std::vector<Complex>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j &= ~bit;
        j |= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    const std::shared_ptr<const FftTwiddles> kept = fft_twiddles(n);
    const FftTwiddles& twiddles = *kept;
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t half = len / 2;
        const std::size_t stride = n / len;
        for (std::size_t start = 0; start < n; start += len) {
            Complex* low = a.data() + start;
            Complex* high = low + half;
            for (std::size_t j = 0; j < half; ++j) {
                const Complex w = twiddles[j * stride];
                const Complex u = low[j];
                const Complex b = high[j];
                const Complex v{w.re * b.re - w.im * b.im, w.re * b.im + w.im * b.re};
                low[j] = {u.re + v.re, u.im + v.im};
                high[j] = {u.re - v.re, u.im - v.im};
            }
        }
    }
}

// The rate from the mean x spacing when none is given: x may be a time in microseconds since
// 1970. Only steps between two x values that are not gaps count.
double sample_rate_of(std::span<const double> x, double given) {
    if (given > 0.0) return given;
    double total = 0.0;
    std::size_t steps = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        const double step = x[i] - x[i - 1];
        if (std::isnan(step)) continue;
        total += step;
        ++steps;
    }
    if (steps == 0) return 1.0;
    const double spacing = total / static_cast<double>(steps);
    return spacing > 0.0 ? 1.0 / spacing : 1.0;
}

// The samples of y in the real parts of `buffer`. The transform needs a value at every sample,
// so a gap takes the value on the straight line between the nearest samples on either side
// that are not gaps (by index: the transform takes the samples as evenly spaced), or the
// nearest one beyond the first or last; a zero or a mean in its place would put a step at
// each gap, which spreads into every bin. False when every sample is a gap.
bool load_samples(std::span<const double> y, std::vector<Complex>& buffer) {
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::size_t last = kNone;  // the last sample so far that is not a gap
    for (std::size_t k = 0; k < y.size(); ++k) {
        if (std::isnan(y[k])) continue;
        buffer[k].re = y[k];
        if (last == kNone) {
            for (std::size_t g = 0; g < k; ++g) buffer[g].re = y[k];
        } else {
            const double span = static_cast<double>(k - last);
            for (std::size_t g = last + 1; g < k; ++g) {
                const double along = static_cast<double>(g - last) / span;
                buffer[g].re = y[last] + (y[k] - y[last]) * along;
            }
        }
        last = k;
    }
    if (last == kNone) return false;
    for (std::size_t g = last + 1; g < y.size(); ++g) buffer[g].re = y[last];
    return true;
}

}  // namespace

void DataTransform::apply_fft(In x, In y, Out& out_x, Out& out_y) const {
    const std::size_t m = y.size();
    if (m == 0) {
        out_x.clear();
        out_y.clear();
        return;
    }
    std::size_t n = 1;
    while (n < m) n <<= 1;
    const double rate = sample_rate_of(x, params.sample_rate);
    const double bin_width = rate / static_cast<double>(n);
    const std::size_t points = n / 2 + 1;
    out_x.resize(points);
    out_y.resize(points);
    for (std::size_t k = 0; k < points; ++k) out_x[k] = bin_width * static_cast<double>(k);

    std::vector<Complex> buffer(n);
    if (!load_samples(y, buffer)) {
        // Nothing to take a spectrum of: every bin is a gap.
        std::fill(out_y.begin(), out_y.end(), std::numeric_limits<double>::quiet_NaN());
        return;
    }
    fft_in_place(buffer);
    for (std::size_t k = 0; k < points; ++k) {
        double magnitude = std::hypot(buffer[k].re, buffer[k].im) / static_cast<double>(n);
        if (k > 0 && k < n / 2) magnitude *= 2.0;
        if (params.fft_db) {
            out_y[k] = magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -200.0;
        } else {
            out_y[k] = magnitude;
        }
    }
}

}  // namespace quorvel
