/*
 * Checks TransformRegistry: the names a fresh registry lists, what each built-in function
 * computes, including gaps and double precision, exact lookup with default parameters, how
 * registered names shadow or replace entries, the saved-pipeline store, and the free functions
 * that apply one kind. Most tests go through apply_named, which looks a name up and runs it over y
 * against an all-zero x of the same length.
 */
#include "data/transform_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using Values = std::vector<double>;
using Names = std::vector<std::string>;

// The fixed kinds in the order available_transforms lists them; the built-ins follow from index
// 14, which the tests below skip to.
const Names kFixedNames = {"Identity", "Log10",     "Ln",    "Abs",  "Negate",
                           "Normalize", "Standardize", "Derivative", "CumulativeSum",
                           "Diff",     "Scale",     "Offset", "Clamp", "FFT"};

// Records a test failure when the name is unknown, and returns only the y output.
Values apply_named(const TransformRegistry& registry, const std::string& name, const Values& y) {
    DataTransform transform;
    EXPECT_TRUE(registry.get_transform(name, transform)) << name;
    Values out_x;
    Values out_y;
    transform.apply_y(Values(y.size(), 0.0f), y, out_x, out_y);
    return out_y;
}

TEST(TransformRegistryTest, FreshRegistryListsFixedKindsThenBuiltins) {
    const TransformRegistry registry;
    const Names names = registry.available_transforms();
    // 14 fixed kinds plus 6 built-ins make 20; the built-ins' order is not relied on, so they are
    // compared sorted.
    ASSERT_EQ(names.size(), 20u);
    EXPECT_TRUE(std::equal(kFixedNames.begin(), kFixedNames.end(), names.begin()));
    Names custom(names.begin() + 14, names.end());
    std::sort(custom.begin(), custom.end());
    EXPECT_EQ(custom, (Names{"cos", "exp", "reciprocal", "sin", "sqrt", "square"}));
    // instance returns the same object on every call.
    EXPECT_EQ(&TransformRegistry::instance(), &TransformRegistry::instance());
}

TEST(TransformRegistryTest, BuiltinFunctions) {
    const TransformRegistry registry;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(apply_named(registry, "square", {-2, 3}), (Values{4, 9}));
    // sqrt gives 0 for a negative input rather than NaN.
    EXPECT_EQ(apply_named(registry, "sqrt", {-4, 0, 9}), (Values{0, 0, 3}));
    // Both zeros map to 0 rather than infinity while NaN stays NaN, so only the first three values
    // are compared exactly.
    const Values reciprocal = apply_named(registry, "reciprocal", {0, -0.0f, 4, nan});
    EXPECT_EQ(Values(reciprocal.begin(), reciprocal.begin() + 3), (Values{0, 0, 0.25f}));
    EXPECT_TRUE(std::isnan(reciprocal[3]));
    EXPECT_FLOAT_EQ(apply_named(registry, "exp", {1})[0], std::exp(1.0f));
    EXPECT_FLOAT_EQ(apply_named(registry, "sin", {1})[0], std::sin(1.0f));
    EXPECT_FLOAT_EQ(apply_named(registry, "cos", {1})[0], std::cos(1.0f));

    // A built-in fetched by name is a Custom transform carrying that name, and it is elementwise.
    DataTransform square;
    ASSERT_TRUE(registry.get_transform("square", square));
    EXPECT_EQ(square.type, TransformType::Custom);
    EXPECT_EQ(square.name, "square");
    EXPECT_EQ(square.description(), "Custom: square");
    EXPECT_TRUE(square.is_elementwise());
}

// Every built-in keeps a gap (NaN) a gap at its point, wherever it lies, and computes the
// points around it.
TEST(TransformRegistryTest, BuiltinsKeepGaps) {
    const TransformRegistry registry;
    const double g = std::numeric_limits<double>::quiet_NaN();
    const Names names = registry.available_transforms();
    for (auto name = names.begin() + 14; name != names.end(); ++name) {
        // Gaps at the even indices, finite inputs at the odd ones; the output must keep length 5
        // with NaN exactly where the input had it.
        const Values out = apply_named(registry, *name, {g, 4, g, 0.5, g});
        ASSERT_EQ(out.size(), 5u) << *name;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(std::isnan(out[i]), i % 2 == 0) << *name << " [" << i << "]";
        }
    }
}

// Each built-in computes in double: no value is rounded to a float on the way in or out.
TEST(TransformRegistryTest, BuiltinsKeepDoublePrecision) {
    const TransformRegistry registry;
    // 16777217 is 2^24 + 1, the first integer a float cannot hold, so its square 2^48 + 2^25 + 1 =
    // 281475010265089 comes out exact only if nothing passes through float.
    const struct {
        const char* name;
        double in;
        double out;
    } cases[] = {
        {"square", 16777217, 281475010265089},
        {"square", 0.1, 0.1 * 0.1},
        {"sqrt", 2, 1.4142135623730951},
        {"sqrt", 1700000000000000.0, std::sqrt(1700000000000000.0)},
        {"reciprocal", 3, 1.0 / 3.0},
        {"reciprocal", 16777217, 1.0 / 16777217},
        {"exp", 1, std::exp(1.0)},
        {"exp", 0.1, std::exp(0.1)},
        {"sin", 0.1, std::sin(0.1)},
        {"sin", 47.39774203994966, std::sin(47.39774203994966)},
        {"cos", 0.1, std::cos(0.1)},
        {"cos", 1700000000.25, std::cos(1700000000.25)},
    };
    for (const auto& c : cases) {
        // Each case is checked over a vector with apply_y and on one value with apply_scalar.
        EXPECT_EQ(apply_named(registry, c.name, {c.in}), (Values{c.out})) << c.name << " " << c.in;
        DataTransform transform;
        ASSERT_TRUE(registry.get_transform(c.name, transform));
        EXPECT_EQ(transform.apply_scalar(c.in), c.out) << c.name << " " << c.in;
    }
}

TEST(TransformRegistryTest, LookupIsExactAndFixedKindsHaveDefaultParameters) {
    const TransformRegistry registry;
    DataTransform log;
    // Fixed kinds come back with their default parameters, checked here field by field on Log10.
    ASSERT_TRUE(registry.get_transform("Log10", log));
    EXPECT_EQ(log.type, TransformType::Log10);
    EXPECT_EQ(log.params.scale, 1.0f);
    EXPECT_EQ(log.params.clamp_max, 1.0f);
    EXPECT_EQ(log.params.spare_value, 10.0f);
    EXPECT_TRUE(log.params.spare_flag);

    // Lookup is case-sensitive and knows no kind called Custom; a failed lookup leaves the output
    // transform as it was.
    for (const char* missing : {"log10", "Custom", "", "Square"}) {
        DataTransform untouched(TransformType::Abs);
        EXPECT_FALSE(registry.get_transform(missing, untouched)) << missing;
        EXPECT_EQ(untouched.type, TransformType::Abs) << missing;
    }
}

TEST(TransformRegistryTest, RegisteredNamesShadowFixedKindsAndReplaceEarlierEntries) {
    TransformRegistry registry;
    // A registered name wins over the fixed kind in lookup, yet the fixed entry stays listed, so
    // Log10 appears twice.
    registry.register_transform("Log10", [](float v) { return v + 100; }, "shadow");
    EXPECT_EQ(apply_named(registry, "Log10", {1}), (Values{101}));
    const Names names = registry.available_transforms();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Log10"), 2);

    // Registering an existing custom name replaces it: 20 names plus the one shadow make 21, not
    // 22.
    registry.register_transform("sqrt", [](float v) { return -v; }, "negated");
    EXPECT_EQ(apply_named(registry, "sqrt", {9}), (Values{-9}));
    EXPECT_EQ(registry.available_transforms().size(), 21u);

    registry.register_xy_transform(
        "reverse",
        [](std::span<const double> x, std::span<const double> y, Values& ox, Values& oy) {
            ox.assign(x.rbegin(), x.rend());
            oy.assign(y.rbegin(), y.rend());
        },
        "reversed");
    DataTransform reverse;
    ASSERT_TRUE(registry.get_transform("reverse", reverse));
    // An xy transform counts as changing length, and apply_y hands it x and y of different
    // lengths, here 2 and 3.
    EXPECT_TRUE(reverse.changes_length());
    Values out_x;
    Values out_y;
    reverse.apply_y(Values{1, 2}, Values{3, 4, 5}, out_x, out_y);
    EXPECT_EQ(out_y, (Values{5, 4, 3}));

    // What get_transform handed out is a copy, untouched by later registrations.
    registry.register_transform("reverse", [](float v) { return v; }, "plain");
    reverse.apply_y(Values{1, 2}, Values{3, 4, 5}, out_x, out_y);
    EXPECT_EQ(out_y, (Values{5, 4, 3}));
}

TEST(TransformRegistryTest, SavedPipelines) {
    TransformRegistry registry;
    TransformPipeline first;
    first.name = "first";
    first.push_back(DataTransform(TransformType::Abs));
    TransformPipeline second;
    second.push_back(DataTransform(TransformType::Negate));
    second.push_back(DataTransform(TransformType::Diff));
    registry.save_pipeline("b", first);
    registry.save_pipeline("a", second);
    // saved_pipelines lists names sorted, not in the order they were saved.
    EXPECT_EQ(registry.saved_pipelines(), (Names{"a", "b"}));

    TransformPipeline out;
    out.name = "before";
    // A missing name returns false and leaves the target pipeline, name included, as it was.
    EXPECT_FALSE(registry.load_pipeline("c", out));
    EXPECT_EQ(out.name, "before");
    ASSERT_TRUE(registry.load_pipeline("b", out));
    EXPECT_EQ(out.name, "first");
    ASSERT_EQ(out.steps.size(), 1u);

    registry.save_pipeline("b", second);  // replaces
    ASSERT_TRUE(registry.load_pipeline("b", out));
    EXPECT_EQ(out.steps.size(), 2u);

    // remove_pipeline returns true only while the name is stored.
    EXPECT_TRUE(registry.remove_pipeline("a"));
    EXPECT_FALSE(registry.remove_pipeline("a"));
    EXPECT_EQ(registry.saved_pipelines(), (Names{"b"}));
}

TEST(TransformRegistryTest, FreeFunctionsApplyOneKind) {
    // Derivative of {1, 4, 9} gives {3, 5}, one value fewer than its input.
    EXPECT_EQ(transform_y(Values{1, 4, 9}, TransformType::Derivative, {}), (Values{3, 5}));
    TransformParams params;
    params.scale = 3;
    EXPECT_EQ(transform_y(Values{1, 2}, TransformType::Scale, params), (Values{3, 6}));
    Values out_x;
    Values out_y;
    // Diff also drops the first x, so x {10, 20, 30} becomes {20, 30}.
    transform_xy(Values{10, 20, 30}, Values{1, 4, 9}, out_x, out_y, TransformType::Diff, {});
    EXPECT_EQ(out_x, (Values{20, 30}));
    EXPECT_EQ(out_y, (Values{3, 5}));
    EXPECT_EQ(TransformRegistry::create(TransformType::Scale, params).params.scale, 3.0f);
}

}  // namespace
}  // namespace quorvel
