// What a series' history holds, read from the allocator: typed values and menu transforms cost
// about what the user did, not a copy of the line each.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/axes.hpp"
#include "core/figure.hpp"
#include "core/line_series.hpp"
#include "core/point_edit.hpp"
#include "data/transform_registry.hpp"
#include "ui/chrome/command_bar_menus.hpp"
#include "ui/commands/undo_manager.hpp"
#include "ui/dialogs/point_edit_step.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count; GCC installs no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace quorvel {
namespace {

// The bytes allocated and not yet freed, whichever allocator serves this build.
double heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
#endif
}

constexpr std::size_t kPoints = 200'000;
constexpr double kLineBytes = 2.0 * kPoints * sizeof(double);  // x and y

struct EditedLine {
    Figure figure{{1600, 1000}};
    UndoManager undo;
    LineSeries* line = nullptr;

    EditedLine() {
        std::vector<double> x(kPoints);
        std::vector<double> y(kPoints);
        for (std::size_t i = 0; i < kPoints; ++i) {
            x[i] = static_cast<double>(i) * 0.01;
            y[i] = 1.5 + std::sin(x[i]);
        }
        line = &figure.subplot(1, 1, 1).line(x, y);
    }

    // As the Data Editor sets a value.
    void type_value(std::size_t point, double value) {
        PointEdit edit;
        edit.id = next_point_edit_id();
        edit.kind = PointEdit::Kind::Value;
        edit.description = "Set y of point " + std::to_string(point);
        edit.point_index = point;
        edit.point_value = value;
        ASSERT_EQ(apply_point_edit({line}, edit, figure_alone(figure), &undo).changed, 1u);
    }

    void transform(const char* name) {
        ASSERT_EQ(command_bar::apply_registry_transform(figure, name, &undo, figure_alone(figure)).changed, 1u)
            << name;
    }
};

// Beyond its source and shown points, the history holds less than one copy of the line, and
// what it holds does not grow with the number of typed values and registry transforms.
TEST(PointHistoryMemory, TypedValuesAndMenuTransformsHoldNoCopyOfTheLine) {
    TransformRegistry::instance().register_builtins();
    EditedLine edited;
    const double with_line = heap_in_use();
    edited.type_value(10, 0.5);
    const double one_value = heap_in_use() - with_line;
    // The first edit keeps the source: one copy of the line, and a little more.
    EXPECT_LT(one_value, 1.5 * kLineBytes);

    for (std::size_t k = 2; k <= 30; ++k) edited.type_value(k * 1000, 0.5);
    for (const char* name : {"square", "sqrt", "exp"}) edited.transform(name);
    const double all = heap_in_use() - with_line;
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
