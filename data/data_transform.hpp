#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/transform_kind.hpp"

namespace quorvel {

// "Log10", "FFT", …; "Unknown" for a number outside the enumeration.
const char* transform_type_name(TransformType type);

// Turns the x and y arrays of a series into new arrays. A plain value: copies are
// independent. Every kind works on the first n = min(len x, len y) points, except FFT (all of
// y, all of x for the rate) and a custom x/y function (whole views), so no kind reads past the
// shorter array. Arithmetic is double, as the 2D series hold their data; outputs are
// replaced, keeping their capacity.
// A gap (a NaN y) stays a gap at its point in every fixed kind but FFT: what a kind needs of
// the whole series (min, max, mean, deviation, the running sum) is taken over the points
// that are not gaps, and a derivative or difference step with a gap at either end is a gap.
// FFT, which needs every sample, fills a gap on the straight line between its neighbours
// first; only gaps give NaN bins.
class DataTransform {
public:
    using ElementwiseFn = std::function<double(double)>;
    using XyFn = std::function<void(std::span<const double> x, std::span<const double> y,
                                    std::vector<double>& out_x, std::vector<double>& out_y)>;

    explicit DataTransform(TransformType kind = TransformType::Identity,
                           const TransformParams& parameters = {});
    DataTransform(std::string custom_name, ElementwiseFn fn);
    DataTransform(std::string custom_name, XyFn fn);

    // Applies the kind named by `type`; a number outside the enumeration leaves both outputs
    // as they were.
    void apply_y(std::span<const double> x, std::span<const double> y,
                 std::vector<double>& out_x, std::vector<double>& out_y) const;
    // The transform of one value for the element-wise kinds; NaN for the others.
    double apply_scalar(double value) const;

    bool is_elementwise() const;
    bool changes_length() const;

    // Which points given to `apply_y` the points it gives are, so that a sample can be followed
    // through it.
    enum class Carry : std::uint8_t {
        Each,        // point i is point i
        AfterFirst,  // point i is point i + 1 (Diff)
        Kept,        // the points whose y `log_keeps`, in order (Log10, Ln)
        None,        // no point is one of them (a derivative's midpoints, a spectrum's bins)
        ByCount,     // a custom x/y function: each is its own while the count stays, else none
    };
    Carry carries() const;
    // Whether Log10 and Ln keep a point of that y: a positive value or a gap.
    static bool log_keeps(double y) { return y > 0.0 || std::isnan(y); }
    std::string description() const;

    // One per fixed kind, whatever `type` holds.
    using Out = std::vector<double>;
    using In = std::span<const double>;
    void apply_identity(In x, In y, Out& out_x, Out& out_y) const;
    void apply_log10(In x, In y, Out& out_x, Out& out_y) const;
    void apply_ln(In x, In y, Out& out_x, Out& out_y) const;
    void apply_abs(In x, In y, Out& out_x, Out& out_y) const;
    void apply_negate(In x, In y, Out& out_x, Out& out_y) const;
    void apply_normalize(In x, In y, Out& out_x, Out& out_y) const;
    void apply_standardize(In x, In y, Out& out_x, Out& out_y) const;
    void apply_derivative(In x, In y, Out& out_x, Out& out_y) const;
    void apply_cumulative_sum(In x, In y, Out& out_x, Out& out_y) const;
    void apply_diff(In x, In y, Out& out_x, Out& out_y) const;
    void apply_scale(In x, In y, Out& out_x, Out& out_y) const;
    void apply_offset(In x, In y, Out& out_x, Out& out_y) const;
    void apply_clamp(In x, In y, Out& out_x, Out& out_y) const;
    void apply_fft(In x, In y, Out& out_x, Out& out_y) const;

    TransformType type = TransformType::Identity;
    std::string name;
    TransformParams params;
    ElementwiseFn elementwise_fn;  // set only by the element-wise custom constructor
    XyFn xy_fn;                    // set only by the x/y custom constructor

private:
    void apply_custom(In x, In y, Out& out_x, Out& out_y) const;
};

}  // namespace quorvel
