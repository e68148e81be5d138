#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/data_transform.hpp"
#include "data/transform_pipeline.hpp"

namespace quorvel {

// The process-wide catalogue of transforms offered by name: the fourteen fixed kinds, named
// custom transforms (six built in, plus the presets the user saves) and named pipelines. All
// of it lasts for one run. Lookups hand out copies, so what they return is applied without
// the lock; stored functions are never called under it.
class TransformRegistry {
public:
    static TransformRegistry& instance();

    TransformRegistry();
    TransformRegistry(const TransformRegistry&) = delete;
    TransformRegistry& operator=(const TransformRegistry&) = delete;

    // "square", "sqrt", "reciprocal", "exp", "sin" and "cos".
    void register_builtins();
    // An entry of the same name, built-in or not, is replaced.
    void register_transform(const std::string& name, DataTransform::ElementwiseFn fn,
                            const std::string& description);
    void register_xy_transform(const std::string& name, DataTransform::XyFn fn,
                               const std::string& description);
    // A formula of the expression language saved under a name (the formula dialog's presets):
    // it computes y from each point's x and y; series it names read as NaN. Described as
    // "Custom: " and the formula.
    void register_formula_preset(const std::string& name, const std::string& formula);
    // The formula of a preset registered by `register_formula_preset`; nothing for other names.
    std::optional<std::string> preset_formula(const std::string& name) const;

    // Registered names first, so a registered transform hides a fixed kind of the same name;
    // fixed kinds come with default parameters. False (and `out` untouched) for other names.
    bool get_transform(const std::string& name, DataTransform& out) const;
    static DataTransform create(TransformType type, const TransformParams& params);
    // The fourteen fixed names in type order, then the registered names in map order.
    std::vector<std::string> available_transforms() const;

    void save_pipeline(const std::string& name, const TransformPipeline& pipeline);
    bool load_pipeline(const std::string& name, TransformPipeline& out) const;
    std::vector<std::string> saved_pipelines() const;  // sorted
    bool remove_pipeline(const std::string& name);

private:
    struct Entry {
        DataTransform transform;
        std::string description;
        std::string formula;  // a formula preset's text; empty for other entries
    };

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> transforms_;
    std::unordered_map<std::string, TransformPipeline> pipelines_;
};

// One fixed kind over y, with the indexes 0, 1, 2, … as x; the x output is dropped.
std::vector<double> transform_y(std::span<const double> y, TransformType type,
                               const TransformParams& params);
void transform_xy(std::span<const double> x, std::span<const double> y,
                  std::vector<double>& out_x, std::vector<double>& out_y, TransformType type,
                  const TransformParams& params);

}  // namespace quorvel
