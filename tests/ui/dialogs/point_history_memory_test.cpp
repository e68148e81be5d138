// What a series' history holds, read from the allocator: typed values and menu transforms cost
// about what the user did, not a copy of the line each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "data/transform_registry.hpp"
#include "tests/heap_in_use.hpp"
#include "ui/dialogs/typed_values_line.hpp"

namespace quorvel {
namespace {

constexpr std::size_t kPoints = 200'000;
constexpr double kLineBytes = 2.0 * kPoints * sizeof(double);  // x and y

// Beyond its source and shown points, the history holds less than one copy of the line, and
// what it holds does not grow with the number of typed values and registry transforms.
TEST(PointHistoryMemory, TypedValuesAndMenuTransformsHoldNoCopyOfTheLine) {
    TransformRegistry::instance().register_builtins();
    test::TypedValuesLine edited(kPoints);
    const double with_line = test::heap_in_use();
    ASSERT_EQ(edited.type_value(10, 0.5), 1u);
    const double one_value = test::heap_in_use() - with_line;
    // The first edit keeps the source: one copy of the line, and a little more.
    EXPECT_LT(one_value, 1.5 * kLineBytes);

    for (std::size_t k = 2; k <= 30; ++k) ASSERT_EQ(edited.type_value(k * 1000, 0.5), 1u);
    for (const char* name : {"square", "sqrt", "exp"}) ASSERT_EQ(edited.transform(name), 1u) << name;
    const double all = test::heap_in_use() - with_line;
    EXPECT_LT(all - one_value, 0.5 * kLineBytes)
        << "29 more values and three transforms held " << (all - one_value) / kLineBytes
        << " copies of the line";

    // And they are all there: point 2000 took 0.5, then square, sqrt and exp.
    EXPECT_EQ(edited.line->point_edits.size(), 33u);
    EXPECT_DOUBLE_EQ(edited.line->y[2000], std::exp(0.5));
    EXPECT_DOUBLE_EQ(edited.line->y[1], std::exp(1.5 + std::sin(0.01)));
}

}  // namespace
}  // namespace quorvel
