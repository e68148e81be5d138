/*
 * Applies one TransformType to a series' x and y arrays by dispatching to one apply_ function per
 * kind, and answers what callers need around that call: the value of a single point, whether
 * points map one to one, whether the count changes, and which input point each output point came
 * from. The element-wise kinds share map_y, which copies the common prefix of x and maps y; Log10
 * and Ln share positive_log, which drops points. A Custom transform prefers its x/y function, then
 * its element-wise one, and otherwise acts as Identity.
 */
#include "data/data_transform.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "data/number_text.hpp"

namespace quorvel {
namespace {

// The answer of apply_scalar for values outside a log's domain and for kinds that have no
// per-value form.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Example: x of 5 values and y of 3 give 3, and the last two x values are not used.
std::size_t common_length(std::span<const double> x, std::span<const double> y) {
    return std::min(x.size(), y.size());
}

// out_x = the first n values of x, out_y sized to n for the caller to fill.
std::size_t prepare_same_length(std::span<const double> x, std::span<const double> y,
                                std::vector<double>& out_x, std::vector<double>& out_y) {
    // out_y is only resized, so its old values stay until the caller writes every index below n.
    const std::size_t n = common_length(x, y);
    out_x.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    out_y.resize(n);
    return n;
}

// The mapped kinds keep point i at index i, which is what Carry::Each promises.
template <typename Fn>
void map_y(std::span<const double> x, std::span<const double> y, std::vector<double>& out_x,
           std::vector<double>& out_y, Fn fn) {
    const std::size_t n = prepare_same_length(x, y, out_x, out_y);
    for (std::size_t i = 0; i < n; ++i) out_y[i] = fn(y[i]);
}

// Keeps the points whose y is positive, with log(y), and the gaps; drops the others.
template <typename Log>
void positive_log(std::span<const double> x, std::span<const double> y, std::vector<double>& out_x,
                  std::vector<double>& out_y, Log log) {
    // Example with log10: x {1, 2, 3, 4} and y {10, -1, NaN, 100} give x {1, 3, 4} and y {1, NaN,
    // 2}; the NaN is passed through without taking its log.
    const std::size_t n = common_length(x, y);
    out_x.clear();
    out_y.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (DataTransform::log_keeps(y[i])) {
            out_x.push_back(x[i]);
            out_y.push_back(std::isnan(y[i]) ? y[i] : log(y[i]));
        }
    }
}

double clamp_value(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;  // NaN included
}

}  // namespace

// Also the default name that the kind constructor gives a transform.
const char* transform_type_name(TransformType type) {
    switch (type) {
        case TransformType::Identity: return "Identity";
        case TransformType::Log10: return "Log10";
        case TransformType::Ln: return "Ln";
        case TransformType::Abs: return "Abs";
        case TransformType::Negate: return "Negate";
        case TransformType::Normalize: return "Normalize";
        case TransformType::Standardize: return "Standardize";
        case TransformType::Derivative: return "Derivative";
        case TransformType::CumulativeSum: return "CumulativeSum";
        case TransformType::Diff: return "Diff";
        case TransformType::Scale: return "Scale";
        case TransformType::Offset: return "Offset";
        case TransformType::Clamp: return "Clamp";
        case TransformType::FFT: return "FFT";
        case TransformType::Custom: return "Custom";
    }
    return "Unknown";
}

// A Custom kind built here has neither function set, so it acts as Identity.
DataTransform::DataTransform(TransformType kind, const TransformParams& parameters)
    : type(kind), name(transform_type_name(kind)), params(parameters) {}

DataTransform::DataTransform(std::string custom_name, ElementwiseFn fn)
    : type(TransformType::Custom), name(std::move(custom_name)), elementwise_fn(std::move(fn)) {}

DataTransform::DataTransform(std::string custom_name, XyFn fn)
    : type(TransformType::Custom), name(std::move(custom_name)), xy_fn(std::move(fn)) {}

// Each case returns the void result of its apply_ function; with no default, a number outside the
// enumeration matches no case.
void DataTransform::apply_y(In x, In y, Out& out_x, Out& out_y) const {
    switch (type) {
        case TransformType::Identity: return apply_identity(x, y, out_x, out_y);
        case TransformType::Log10: return apply_log10(x, y, out_x, out_y);
        case TransformType::Ln: return apply_ln(x, y, out_x, out_y);
        case TransformType::Abs: return apply_abs(x, y, out_x, out_y);
        case TransformType::Negate: return apply_negate(x, y, out_x, out_y);
        case TransformType::Normalize: return apply_normalize(x, y, out_x, out_y);
        case TransformType::Standardize: return apply_standardize(x, y, out_x, out_y);
        case TransformType::Derivative: return apply_derivative(x, y, out_x, out_y);
        case TransformType::CumulativeSum: return apply_cumulative_sum(x, y, out_x, out_y);
        case TransformType::Diff: return apply_diff(x, y, out_x, out_y);
        case TransformType::Scale: return apply_scale(x, y, out_x, out_y);
        case TransformType::Offset: return apply_offset(x, y, out_x, out_y);
        case TransformType::Clamp: return apply_clamp(x, y, out_x, out_y);
        case TransformType::FFT: return apply_fft(x, y, out_x, out_y);
        case TransformType::Custom: return apply_custom(x, y, out_x, out_y);
    }
}

// The per-value counterpart of apply_y for the element-wise kinds. Where apply_y drops a
// non-positive point under Log10 or Ln, this gives NaN, and a NaN input gives NaN too because v >
// 0.0 is false. Derivative, Diff and the other kinds that need neighbours or the whole series give
// NaN.
double DataTransform::apply_scalar(double v) const {
    switch (type) {
        case TransformType::Identity: return v;
        case TransformType::Log10: return v > 0.0 ? std::log10(v) : kNaN;
        case TransformType::Ln: return v > 0.0 ? std::log(v) : kNaN;
        case TransformType::Abs: return std::fabs(v);
        case TransformType::Negate: return -v;
        case TransformType::Scale: return params.scale * v;
        case TransformType::Offset: return params.offset + v;
        case TransformType::Clamp: return clamp_value(v, params.clamp_min, params.clamp_max);
        // A custom transform with an x/y function gives NaN even if an element-wise one is also
        // set, matching is_elementwise.
        case TransformType::Custom: return elementwise_fn && !xy_fn ? elementwise_fn(v) : kNaN;
        default: return kNaN;
    }
}

// Log10 and Ln count as element-wise although apply_y drops points for them; changes_length tells
// those apart.
bool DataTransform::is_elementwise() const {
    switch (type) {
        case TransformType::Identity:
        case TransformType::Log10:
        case TransformType::Ln:
        case TransformType::Abs:
        case TransformType::Negate:
        case TransformType::Scale:
        case TransformType::Offset:
        case TransformType::Clamp: return true;
        case TransformType::Custom: return elementwise_fn && !xy_fn;
        default: return false;
    }
}

// Derivative and Diff give one point fewer, FFT gives half its padded power of two plus one bins,
// Log10 and Ln may drop points, and an x/y function may return any count. Normalize, Standardize
// and CumulativeSum keep the count.
bool DataTransform::changes_length() const {
    switch (type) {
        case TransformType::Log10:
        case TransformType::Ln:
        case TransformType::Derivative:
        case TransformType::Diff:
        case TransformType::FFT: return true;
        case TransformType::Custom: return static_cast<bool>(xy_fn);
        default: return false;
    }
}

// Lets a caller follow a sample index through apply_y. A custom transform with only an
// element-wise function, or with none (which acts as Identity), maps point to point.
DataTransform::Carry DataTransform::carries() const {
    switch (type) {
        case TransformType::Identity:
        case TransformType::Abs:
        case TransformType::Negate:
        case TransformType::Normalize:
        case TransformType::Standardize:
        case TransformType::CumulativeSum:
        case TransformType::Scale:
        case TransformType::Offset:
        case TransformType::Clamp: return Carry::Each;
        case TransformType::Log10:
        case TransformType::Ln: return Carry::Kept;
        case TransformType::Diff: return Carry::AfterFirst;
        case TransformType::Derivative:
        case TransformType::FFT: return Carry::None;
        case TransformType::Custom: return xy_fn ? Carry::ByCount : Carry::Each;
    }
    return Carry::None;  // a kind out of range gives no points
}

std::string DataTransform::description() const {
    switch (type) {
        case TransformType::Identity: return "Identity (no change)";
        case TransformType::Log10: return "Log10(y)";
        case TransformType::Ln: return "Ln(y)";
        case TransformType::Abs: return "|y|";
        case TransformType::Negate: return "-y";
        case TransformType::Normalize: return "Normalize to [0, 1]";
        case TransformType::Standardize: return "Standardize (z-score)";
        case TransformType::Derivative: return "dy/dx";
        case TransformType::CumulativeSum: return "Cumulative sum";
        case TransformType::Diff: return "First difference";
        case TransformType::Scale: return "y * " + format_general(params.scale);
        case TransformType::Offset: return "y + " + format_general(params.offset);
        case TransformType::Clamp:
            return "Clamp [" + format_general(params.clamp_min) + ", " +
                   format_general(params.clamp_max) + "]";
        case TransformType::FFT: return params.fft_db ? "FFT magnitude (dB)" : "FFT magnitude";
        case TransformType::Custom: return "Custom: " + name;
    }
    return "Unknown";
}

void DataTransform::apply_identity(In x, In y, Out& out_x, Out& out_y) const {
    map_y(x, y, out_x, out_y, [](double v) { return v; });
}

void DataTransform::apply_log10(In x, In y, Out& out_x, Out& out_y) const {
    positive_log(x, y, out_x, out_y, [](double v) { return std::log10(v); });
}

void DataTransform::apply_ln(In x, In y, Out& out_x, Out& out_y) const {
    positive_log(x, y, out_x, out_y, [](double v) { return std::log(v); });
}

void DataTransform::apply_abs(In x, In y, Out& out_x, Out& out_y) const {
    map_y(x, y, out_x, out_y, [](double v) { return std::fabs(v); });
}

void DataTransform::apply_negate(In x, In y, Out& out_x, Out& out_y) const {
    map_y(x, y, out_x, out_y, [](double v) { return -v; });
}

// Min and max are taken over the points that are not gaps; a gap stays one (so a series of
// gaps only stays all gaps).
void DataTransform::apply_normalize(In x, In y, Out& out_x, Out& out_y) const {
    // Example: y {2, NaN, 6} gives min 2, max 6 and range 4, so out_y is {0, NaN, 1}.
    const std::size_t n = prepare_same_length(x, y, out_x, out_y);
    double min = kNaN;
    double max = kNaN;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(y[i])) continue;
        if (std::isnan(min) || y[i] < min) min = y[i];
        if (std::isnan(max) || y[i] > max) max = y[i];
    }
    // When every y is a gap, min and max stay NaN, range is NaN and fails == 0.0, and the second
    // loop turns every point into NaN.
    const double range = max - min;
    // A flat series has no range to scale by, so its points go to the middle, 0.5.
    if (range == 0.0) {
        for (std::size_t i = 0; i < n; ++i) out_y[i] = std::isnan(y[i]) ? y[i] : 0.5;
        return;
    }
    const double reciprocal = 1.0 / range;
    for (std::size_t i = 0; i < n; ++i) out_y[i] = (y[i] - min) * reciprocal;
}

// Mean and deviation are taken over the points that are not gaps; a gap stays one. The sum
// rounds, so the mean is corrected by the mean of what is left over around it: a flat series
// then has its own value as mean. A deviation no wider than the spacing of doubles at the
// mean is the mean's rounding, not data (values one step apart have a mean no double holds),
// and gives zeros.
void DataTransform::apply_standardize(In x, In y, Out& out_x, Out& out_y) const {
    const std::size_t n = prepare_same_length(x, y, out_x, out_y);
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(y[i])) continue;
        sum += y[i];
        ++count;
    }
    // All points are gaps: the y values are copied, so every output point stays a gap.
    if (count == 0) {
        std::copy(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n), out_y.begin());
        return;
    }
    // Example: y {1, 2, 3} gives mean 2, residual 0, squares 2 and sd = sqrt(2/3) ≈ 0.816, so
    // out_y is about {-1.22, 0, 1.22}.
    double mean = sum / static_cast<double>(count);
    double residual = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isnan(y[i])) residual += y[i] - mean;
    mean += residual / static_cast<double>(count);
    double squares = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isnan(y[i])) squares += (y[i] - mean) * (y[i] - mean);
    }
    const double sd = std::sqrt(squares / static_cast<double>(count));
    // The distance from |mean| to the next larger double; at a mean of 2 it is 2^-51.
    const double spacing =
        std::nextafter(std::fabs(mean), std::numeric_limits<double>::infinity()) - std::fabs(mean);
    if (sd <= spacing) {
        for (std::size_t i = 0; i < n; ++i) out_y[i] = std::isnan(y[i]) ? y[i] : 0.0;
        return;
    }
    const double inverse = 1.0 / sd;
    for (std::size_t i = 0; i < n; ++i) out_y[i] = static_cast<double>((y[i] - mean) * inverse);
}

// A step with a gap at either end is a gap: the slope needs both ends, and bridging the gap
// would show a slope over a span the data does not cover.
void DataTransform::apply_derivative(In x, In y, Out& out_x, Out& out_y) const {
    const std::size_t n = common_length(x, y);
    if (n < 2) {
        out_x.clear();
        out_y.clear();
        return;
    }
    out_x.resize(n - 1);
    out_y.resize(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Each slope sits at the midpoint of its step, so no output point is an input point
        // (Carry::None).
        out_x[i] = (x[i] + x[i + 1]) * 0.5;
        const double dx = x[i + 1] - x[i];
        const double dy = y[i + 1] - y[i];
        // A repeated x gives a slope of 0 unless dy is a gap; a gap in x makes dx NaN, which
        // passes != 0.0 and so gives a NaN slope. Example: x {0, 1, 3} and y {0, 2, NaN} give x
        // {0.5, 2} and y {2, NaN}.
        out_y[i] = dx != 0.0 ? dy / dx : (std::isnan(dy) ? dy : 0.0);
    }
}

// The sum of the points so far that are not gaps: a gap stays one and adds nothing, so one
// unreadable cell does not blank the rest of the series.
void DataTransform::apply_cumulative_sum(In x, In y, Out& out_x, Out& out_y) const {
    // Example: y {1, NaN, 2} gives {1, NaN, 3}.
    const std::size_t n = prepare_same_length(x, y, out_x, out_y);
    double sum = 0.0;  // a float sum would stall at 2^24
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(y[i])) {
            out_y[i] = y[i];
            continue;
        }
        sum += y[i];
        out_y[i] = static_cast<double>(sum);
    }
}

// As for the derivative, a difference with a gap at either end is a gap.
void DataTransform::apply_diff(In x, In y, Out& out_x, Out& out_y) const {
    const std::size_t n = common_length(x, y);
    // Fewer than two points leave no step, so both outputs are emptied.
    if (n < 2) {
        out_x.clear();
        out_y.clear();
        return;
    }
    out_x.resize(n - 1);
    out_y.resize(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Each difference sits at the later of its two x values, which is point i + 1 as
        // Carry::AfterFirst says; y {1, 4, NaN, 9} gives {3, NaN, NaN}.
        out_x[i] = x[i + 1];
        out_y[i] = y[i + 1] - y[i];
    }
}

void DataTransform::apply_scale(In x, In y, Out& out_x, Out& out_y) const {
    // The parameter is read once per call and captured by value.
    const double scale = params.scale;
    map_y(x, y, out_x, out_y, [scale](double v) { return scale * v; });
}

void DataTransform::apply_offset(In x, In y, Out& out_x, Out& out_y) const {
    const double offset = params.offset;
    map_y(x, y, out_x, out_y, [offset](double v) { return offset + v; });
}

void DataTransform::apply_clamp(In x, In y, Out& out_x, Out& out_y) const {
    const double lo = params.clamp_min;
    const double hi = params.clamp_max;
    map_y(x, y, out_x, out_y, [lo, hi](double v) { return clamp_value(v, lo, hi); });
}

void DataTransform::apply_custom(In x, In y, Out& out_x, Out& out_y) const {
    // The x/y function takes precedence and receives the whole views, not the common prefix, so it
    // sets its own output lengths.
    if (xy_fn) {
        xy_fn(x, y, out_x, out_y);
    } else if (elementwise_fn) {
        map_y(x, y, out_x, out_y, [this](double v) { return elementwise_fn(v); });
    } else {
        // With neither function set, a custom transform passes y through unchanged.
        apply_identity(x, y, out_x, out_y);
    }
}

}  // namespace quorvel
