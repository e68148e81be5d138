/*
 * Checks TransformPipeline: what apply writes when no step has an effect, that steps chain on each
 * other's output, what an xy step receives, and how editing calls move, insert, remove and copy
 * steps. The helpers build Scale steps whose scale factor serves as a label, so factors() turns
 * any reordering into a plain list, such as {1, 2, 0} after the first of three steps moves to the
 * end.
 */
#include "data/transform_pipeline.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

using Values = std::vector<double>;

// Only scale is set; every other parameter keeps its default.
TransformParams scale_by(float factor) {
    TransformParams params;
    params.scale = factor;
    return params;
}

// Steps T0, T1, T2 told apart by their scale factor.
TransformPipeline three_steps() {
    TransformPipeline pipeline;
    for (float factor : {0.0f, 1.0f, 2.0f}) {
        pipeline.push_back(DataTransform(TransformType::Scale, scale_by(factor)));
    }
    return pipeline;
}

// Reads each step's scale in pipeline order, so three_steps() reads {0, 1, 2}.
std::vector<double> factors(const TransformPipeline& pipeline) {
    std::vector<double> found;
    for (const TransformStep& step : pipeline.steps) found.push_back(step.transform.params.scale);
    return found;
}

TEST(TransformPipelineTest, WithoutAnEffectiveStepApplyCopiesTheCommonPrefix) {
    TransformPipeline pipeline;
    Values out_x{9, 9, 9};
    Values out_y{9};
    // With no steps, both outputs become the first min(4, 3) = 3 values of their inputs, replacing
    // what out_x and out_y held.
    pipeline.apply(Values{1, 2, 3, 4}, Values{5, 6, 7}, out_x, out_y);
    EXPECT_EQ(out_x, (Values{1, 2, 3}));
    EXPECT_EQ(out_y, (Values{5, 6, 7}));
    EXPECT_TRUE(pipeline.is_identity());
    EXPECT_EQ(pipeline.description(), "Empty pipeline");

    // Identity plus a disabled Log10 still counts as identity, so apply passes y through
    // unchanged.
    pipeline.push_back(DataTransform(TransformType::Identity));
    pipeline.push_back(DataTransform(TransformType::Log10));
    pipeline.set_enabled(1, false);
    EXPECT_TRUE(pipeline.is_identity());
    EXPECT_EQ(pipeline.description(), "Identity (no change)");
    pipeline.apply(Values{1, 2}, Values{10, 100}, out_x, out_y);
    EXPECT_EQ(out_y, (Values{10, 100}));

    pipeline.set_enabled(0, false);
    EXPECT_EQ(pipeline.description(), "All steps disabled");
    EXPECT_TRUE(pipeline.is_identity());

    // Enabling the transform again brings it back.
    pipeline.set_enabled(1, true);
    EXPECT_FALSE(pipeline.is_identity());
    // With Log10 enabled again, y = {10, 100} becomes {1, 2}.
    pipeline.apply(Values{1, 2}, Values{10, 100}, out_x, out_y);
    EXPECT_EQ(out_y, (Values{1, 2}));
}

TEST(TransformPipelineTest, StepsRunInOrderOnTheOutputOfTheStepBefore) {
    TransformPipeline pipeline;
    pipeline.push_back(DataTransform(TransformType::Log10));
    pipeline.push_back(DataTransform(TransformType::Diff));
    Values out_x;
    Values out_y;
    // Log10 turns y into {0, 1, 2, 3}; Diff then gives {1, 1, 1} and drops the first x, leaving
    // {2, 3, 4}.
    pipeline.apply(Values{1, 2, 3, 4}, Values{1, 10, 100, 1000}, out_x, out_y);
    EXPECT_EQ(out_x, (Values{2, 3, 4}));
    EXPECT_EQ(out_y, (Values{1, 1, 1}));
    EXPECT_EQ(pipeline.description(), "Log10(y) \u2192 First difference");

    // Order matters: offset then scale is not scale then offset. Five steps alternate the
    // scratch buffers more than once.
    TransformParams offset;
    offset.offset = 1.0f;
    TransformPipeline chain;
    chain.push_back(DataTransform(TransformType::Offset, offset));
    chain.push_back(DataTransform(TransformType::Scale, scale_by(2)));
    chain.push_back(DataTransform(TransformType::Offset, offset));
    chain.push_back(DataTransform(TransformType::Negate));
    chain.push_back(DataTransform(TransformType::Abs));
    // For y = 1: (1 + 1) * 2 + 1 = 5, negated to -5, then 5; for y = 2 the same chain gives 7.
    chain.apply(Values{0, 1}, Values{1, 2}, out_x, out_y);
    EXPECT_EQ(out_y, (Values{5, 7}));  // |-((y + 1) * 2 + 1)|
}

TEST(TransformPipelineTest, AnXyStepSeesWholeInputsOnlyWhenItIsFirst) {
    std::size_t seen_y = 0;
    // Records the size of the y it is handed and leaves both outputs empty.
    const DataTransform count_y("count", [&seen_y](std::span<const double>,
                                                   std::span<const double> y, Values& ox,
                                                   Values& oy) {
        seen_y = y.size();
        ox.clear();
        oy.clear();
    });
    const Values x(4, 0.0f);
    const Values y(6, 0.0f);
    Values out_x;
    Values out_y;

    TransformPipeline alone;
    alone.push_back(count_y);
    alone.apply(x, y, out_x, out_y);
    EXPECT_EQ(seen_y, 6u);

    TransformPipeline after_identity;
    // x and y differ in length, 4 against 6; the Identity step first cuts both to their common 4
    // values, and the xy step then sees that output instead of the original y.
    after_identity.push_back(DataTransform(TransformType::Identity));
    after_identity.push_back(count_y);
    after_identity.apply(x, y, out_x, out_y);
    EXPECT_EQ(seen_y, 4u);
}

TEST(TransformPipelineTest, EditingSteps) {
    struct MoveCase {
        std::size_t from;
        std::size_t to;
        std::vector<double> expected;
    };
    // Each case is {from, to, factors after the move}; a from or to past the last index (3 or 5
    // here) leaves the order as it was, as does from == to.
    const MoveCase moves[] = {
        {0, 2, {1, 2, 0}}, {2, 0, {2, 0, 1}}, {1, 3, {0, 1, 2}}, {1, 1, {0, 1, 2}},
        {0, 1, {1, 0, 2}}, {5, 0, {0, 1, 2}},
    };
    for (const MoveCase& move : moves) {
        TransformPipeline pipeline = three_steps();
        // The moving step is disabled first (step 0 when from is out of range) so the check below
        // can see the flag travel with it.
        pipeline.set_enabled(move.from < 3 ? move.from : 0, false);
        pipeline.move_step(move.from, move.to);
        EXPECT_EQ(factors(pipeline), move.expected) << move.from << " -> " << move.to;
        if (move.from < 3 && move.to < 3 && move.from != move.to) {
            EXPECT_FALSE(pipeline.is_enabled(move.to)) << "the flag moves with the step";
        }
    }

    TransformPipeline pipeline = three_steps();
    pipeline.remove(2);
    pipeline.set_enabled(1, false);
    // An index past the end appends, and the new step is enabled although the one before it is
    // not.
    pipeline.insert(10, DataTransform(TransformType::Scale, scale_by(7)));
    EXPECT_EQ(factors(pipeline), (std::vector<double>{0, 1, 7}));
    EXPECT_TRUE(pipeline.is_enabled(2));
    pipeline.insert(0, DataTransform(TransformType::Scale, scale_by(8)));
    EXPECT_EQ(factors(pipeline), (std::vector<double>{8, 0, 1, 7}));
    // Out-of-range remove and set_enabled change nothing, and is_enabled on a missing index reads
    // false.
    pipeline.remove(5);
    pipeline.set_enabled(9, false);
    EXPECT_EQ(pipeline.steps.size(), 4u);
    EXPECT_FALSE(pipeline.is_enabled(7));

    pipeline.name = "kept";
    // The copy holds its own steps, so clearing the original leaves it intact; clear also keeps
    // the name.
    TransformPipeline copy = pipeline;
    pipeline.clear();
    EXPECT_TRUE(pipeline.steps.empty());
    EXPECT_EQ(pipeline.name, "kept");
    EXPECT_EQ(copy.steps.size(), 4u);
}

}  // namespace
}  // namespace quorvel
