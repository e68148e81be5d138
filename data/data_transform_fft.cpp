// The FFT kind: the one-sided amplitude spectrum of y, zero-padded to a power of two.
#include <cmath>
#include <utility>
#include <vector>

#include "data/data_transform.hpp"

namespace quorvel {
namespace {

struct ComplexF {
    float re = 0.0f;
    float im = 0.0f;
};

ComplexF multiply(ComplexF a, ComplexF b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// In-place iterative radix-2 transform; `a.size()` is a power of two.
void fft_in_place(std::vector<ComplexF>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j &= ~bit;
        j |= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const float theta = -6.2831855f / static_cast<float>(len);
        const ComplexF step{std::cos(theta), std::sin(theta)};
        const std::size_t half = len / 2;
        for (std::size_t start = 0; start < n; start += len) {
            ComplexF w{1.0f, 0.0f};
            for (std::size_t j = 0; j < half; ++j) {
                const ComplexF u = a[start + j];
                const ComplexF v = multiply(w, a[start + j + half]);
                a[start + j] = {u.re + v.re, u.im + v.im};
                a[start + j + half] = {u.re - v.re, u.im - v.im};
                w = multiply(w, step);
            }
        }
    }
}

// The rate from the mean x spacing when none is given, in double: x may be a time in
// microseconds since 1970.
float sample_rate_of(std::span<const double> x, float given) {
    if (given > 0.0f) return given;
    if (x.size() < 2) return 1.0f;
    double total = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i) total += x[i] - x[i - 1];
    const double spacing = total / static_cast<double>(x.size() - 1);
    return spacing > 0.0 ? static_cast<float>(1.0 / spacing) : 1.0f;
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
    std::vector<ComplexF> buffer(n);
    for (std::size_t k = 0; k < m; ++k) buffer[k].re = static_cast<float>(y[k]);
    fft_in_place(buffer);

    const float rate = sample_rate_of(x, params.sample_rate);
    const float bin_width = rate / static_cast<float>(n);
    const float inverse_n = 1.0f / static_cast<float>(n);
    const std::size_t points = n / 2 + 1;
    out_x.resize(points);
    out_y.resize(points);
    for (std::size_t k = 0; k < points; ++k) {
        out_x[k] = bin_width * static_cast<float>(k);
        float magnitude = std::hypot(buffer[k].re, buffer[k].im) * inverse_n;
        if (k > 0 && k < n / 2) magnitude *= 2.0f;
        if (params.fft_db) {
            out_y[k] = magnitude > 0.0f ? 20.0f * std::log10(magnitude) : -200.0f;
        } else {
            out_y[k] = magnitude;
        }
    }
}

}  // namespace quorvel
