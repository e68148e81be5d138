/*
 * Implements the process-wide registry: one mutex guards a map of named custom transforms and a
 * map of saved pipelines. The fixed kinds live outside those maps, in a name table built on first
 * use. Registration builds its entry before taking the lock and replaces any entry of the same
 * name; lookups copy the entry out while holding the lock. A formula preset stores a closure that
 * reparses its formula on every call. transform_y and transform_xy build a one-off DataTransform
 * of a fixed kind and apply it.
 */
#include "data/transform_registry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "data/expression_parser.hpp"
#include "data/formula_points.hpp"

namespace quorvel {
namespace {

// This order is the order in which available_transforms lists the fixed names.
constexpr std::array<TransformType, 14> kFixedKinds = {
    TransformType::Identity,      TransformType::Log10,     TransformType::Ln,
    TransformType::Abs,           TransformType::Negate,    TransformType::Normalize,
    TransformType::Standardize,   TransformType::Derivative, TransformType::CumulativeSum,
    TransformType::Diff,          TransformType::Scale,     TransformType::Offset,
    TransformType::Clamp,         TransformType::FFT,
};

// Name to kind, built on first use.
const std::unordered_map<std::string, TransformType>& fixed_kinds() {
    // A function-local static set by an immediately called lambda: C++ initialises it once even
    // when first calls race, so get_transform can read it without a lock of its own.
    static const auto table = [] {
        std::unordered_map<std::string, TransformType> kinds;
        for (TransformType type : kFixedKinds) kinds.emplace(transform_type_name(type), type);
        return kinds;
    }();
    return table;
}

}  // namespace

TransformRegistry& TransformRegistry::instance() {
    // Created on first use; its constructor registers the six built-ins once.
    static TransformRegistry registry;
    return registry;
}

TransformRegistry::TransformRegistry() {
    register_builtins();
}

void TransformRegistry::register_builtins() {
    register_transform("square", [](double y) { return y * y; }, "y\u00b2");
    register_transform(
        "sqrt",
        [](double y) {
            // NaN passes through; a negative input gives 0 rather than NaN, so sqrt of -4 yields
            // 0.
            if (std::isnan(y)) return y;
            return y >= 0.0 ? std::sqrt(y) : 0.0;
        },
        "\u221ay");
    register_transform(
        "reciprocal",
        [](double y) {
            // NaN passes through; 0 gives 0 rather than an infinity.
            if (std::isnan(y)) return y;
            return y != 0.0 ? 1.0 / y : 0.0;
        },
        "1/y");
    register_transform("exp", [](double y) { return std::exp(y); }, "e^y");
    register_transform("sin", [](double y) { return std::sin(y); }, "sin(y)");
    register_transform("cos", [](double y) { return std::cos(y); }, "cos(y)");
}

void TransformRegistry::register_transform(const std::string& name,
                                           DataTransform::ElementwiseFn fn,
                                           const std::string& description) {
    // Built before the lock, so the lock covers only the map change. The formula field stays
    // empty, so preset_formula reports nothing for this name.
    Entry entry{DataTransform(name, std::move(fn)), description};
    std::lock_guard lock(mutex_);
    transforms_.insert_or_assign(name, std::move(entry));
}

void TransformRegistry::register_xy_transform(const std::string& name, DataTransform::XyFn fn,
                                              const std::string& description) {
    Entry entry{DataTransform(name, std::move(fn)), description};
    std::lock_guard lock(mutex_);
    transforms_.insert_or_assign(name, std::move(entry));
}

void TransformRegistry::register_formula_preset(const std::string& name,
                                                const std::string& formula) {
    // The preset parses its own copy of the formula each time it runs.
    auto compute = [formula](std::span<const double> x, std::span<const double> y,
                             std::vector<double>& out_x, std::vector<double>& out_y) {
        // Parsed on each run. When parsing yields no root, the output is the copied prefix, with y
        // unchanged.
        const ExprParseResult parsed = parse_expression(formula);
        // Only the common prefix is kept: x of 5 values and y of 3 give 3 points.
        const std::size_t n = std::min(x.size(), y.size());
        out_x.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
        out_y.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
        if (parsed.root) apply_formula(*parsed.root, out_x, out_y, false);
    };
    // The third field stores the formula text; it is what marks this entry as a preset for
    // preset_formula.
    Entry entry{DataTransform(name, std::move(compute)), "Custom: " + formula, formula};
    std::lock_guard lock(mutex_);
    transforms_.insert_or_assign(name, std::move(entry));
}

std::optional<std::string> TransformRegistry::preset_formula(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto found = transforms_.find(name);
    // An empty formula reads as "not a preset", so a preset registered with an empty formula also
    // gives nothing.
    if (found == transforms_.end() || found->second.formula.empty()) return std::nullopt;
    return found->second.formula;
}

bool TransformRegistry::get_transform(const std::string& name, DataTransform& out) const {
    std::lock_guard lock(mutex_);
    if (const auto found = transforms_.find(name); found != transforms_.end()) {
        // Copied out while the lock is held; the caller runs the copy without the lock.
        out = found->second.transform;
        return true;
    }
    // Reached only when no registered name matches, which is how a registered transform hides a
    // fixed kind of the same name.
    const auto& kinds = fixed_kinds();
    if (const auto found = kinds.find(name); found != kinds.end()) {
        out = DataTransform(found->second, TransformParams{});
        return true;
    }
    return false;
}

DataTransform TransformRegistry::create(TransformType type, const TransformParams& params) {
    return DataTransform(type, params);
}

std::vector<std::string> TransformRegistry::available_transforms() const {
    std::vector<std::string> names;
    // The fixed names need no lock, so they are gathered first. A registered name equal to a fixed
    // one appears twice in the result.
    for (TransformType type : kFixedKinds) names.emplace_back(transform_type_name(type));
    std::lock_guard lock(mutex_);
    for (const auto& [name, entry] : transforms_) names.push_back(name);
    return names;
}

void TransformRegistry::save_pipeline(const std::string& name, const TransformPipeline& pipeline) {
    // The copy of every step is made before the lock is taken, keeping the locked part to the map
    // change.
    TransformPipeline copy = pipeline;
    std::lock_guard lock(mutex_);
    pipelines_.insert_or_assign(name, std::move(copy));
}

bool TransformRegistry::load_pipeline(const std::string& name, TransformPipeline& out) const {
    std::lock_guard lock(mutex_);
    const auto found = pipelines_.find(name);
    if (found == pipelines_.end()) return false;
    // A whole-value assignment: `out` loses its previous steps and name.
    out = found->second;
    return true;
}

std::vector<std::string> TransformRegistry::saved_pipelines() const {
    std::vector<std::string> names;
    {
        // The inner scope releases the lock before the sort.
        std::lock_guard lock(mutex_);
        for (const auto& [name, pipeline] : pipelines_) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool TransformRegistry::remove_pipeline(const std::string& name) {
    std::lock_guard lock(mutex_);
    return pipelines_.erase(name) > 0;
}

std::vector<double> transform_y(std::span<const double> y, TransformType type,
                               const TransformParams& params) {
    // x is filled with the indexes, so y of 3 values gets x = 0, 1, 2, and kinds that use x see a
    // spacing of one.
    std::vector<double> x(y.size());
    double index = 0.0;
    for (double& value : x) {
        value = index;
        index += 1.0;
    }
    std::vector<double> out_x;
    std::vector<double> out_y;
    DataTransform(type, params).apply_y(x, y, out_x, out_y);
    return out_y;
}

void transform_xy(std::span<const double> x, std::span<const double> y, std::vector<double>& out_x,
                  std::vector<double>& out_y, TransformType type, const TransformParams& params) {
    DataTransform(type, params).apply_y(x, y, out_x, out_y);
}

}  // namespace quorvel
