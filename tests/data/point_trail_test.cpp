// Following a sample of a series' source through its history: where each edit puts it, and
// back from a shown point to its sample; and finding a sample again once its place moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/line_series.hpp"
#include "data/edited_series.hpp"
#include "data/point_trail.hpp"
#include "data/transform_registry.hpp"

namespace quorvel {
namespace {

PointEdit transform(TransformType type) {
    PointEdit edit;
    edit.id = next_point_edit_id();
    edit.transform_type = type;
    return edit;
}

PointEdit formula(const char* text) {
    PointEdit edit;
    edit.id = next_point_edit_id();
    edit.kind = PointEdit::Kind::Formula;
    edit.formula = text;
    return edit;
}

// Source y -1, 2, -3, 10, 100, 0 at x 0 .. 5. For each history, the point that shows each
// source sample (none: taken away), read forward and back.
TEST(PointTrail, FollowsEachSampleThroughTheHistoryAndBack) {
    const std::vector<double> x{0, 1, 2, 3, 4, 5}, y{-1, 2, -3, 10, 100, 0};
    TransformRegistry::instance().register_xy_transform(
        "every other", [](std::span<const double> in_x, std::span<const double> in_y, std::vector<double>& out_x,
                          std::vector<double>& out_y) {
            for (std::size_t i = 0; i < in_x.size() && i < in_y.size(); i += 2) {
                out_x.push_back(in_x[i]);
                out_y.push_back(in_y[i]);
            }
        },
        "every other point");
    PointEdit custom = transform(TransformType::Custom);
    custom.transform_name = "every other";
    PointEdit value;
    value.id = next_point_edit_id();
    value.kind = PointEdit::Kind::Value;
    value.point_index = 1;
    value.point_value = 7;
    constexpr std::optional<std::size_t> none;
    using Points = std::vector<std::optional<std::size_t>>;
    const struct {
        const char* what;
        std::vector<PointEdit> edits;
        Points points;  // the point of each source sample
    } cases[] = {
        {"no edit", {}, {0, 1, 2, 3, 4, 5}},
        {"Negate", {transform(TransformType::Negate)}, {0, 1, 2, 3, 4, 5}},
        {"Log10", {transform(TransformType::Log10)}, {none, 0, none, 1, 2, none}},
        {"Diff", {transform(TransformType::Diff)}, {none, 0, 1, 2, 3, 4}},
        {"Diff, then Log10", {transform(TransformType::Diff), transform(TransformType::Log10)},
         {none, 0, none, 1, 2, none}},
        {"Log10 after a value typed", {value, transform(TransformType::Log10)}, {none, 0, none, 1, 2, none}},
        {"Abs, then Ln", {transform(TransformType::Abs), transform(TransformType::Ln)}, {0, 1, 2, 3, 4, none}},
        {"a derivative", {transform(TransformType::Derivative)}, {none, none, none, none, none, none}},
        {"a spectrum", {transform(TransformType::FFT)}, {none, none, none, none, none, none}},
        {"a formula", {formula("y * 2")}, {0, 1, 2, 3, 4, 5}},
        {"a formula that does not read", {formula("y *")}, {none, none, none, none, none, none}},
        {"a custom transform that drops points", {custom}, {none, none, none, none, none, none}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineSeries line(x, y);
        line.point_edits = c.edits;
        show_source(line, std::span<const double>(x), std::span<const double>(y), nullptr);
        const PointTrail trail(line);
        ASSERT_TRUE(trail.known());
        Points points;
        for (std::size_t s = 0; s < x.size(); ++s) points.push_back(trail.point_of(s));
        EXPECT_EQ(points, c.points);
        for (std::size_t p = 0; p < line.x.size(); ++p) {
            const std::optional<std::size_t> sample = trail.sample_of(p);
            if (sample) EXPECT_EQ(points[*sample], p);
            else EXPECT_EQ(std::count(points.begin(), points.end(), p), 0) << p;
        }
        EXPECT_FALSE(trail.point_of(x.size()));
        EXPECT_FALSE(trail.sample_of(line.x.size()));
    }
    // Points set some other way than through the history: nothing is said of them.
    LineSeries line(x, y);
    line.point_edits = {transform(TransformType::Log10)};
    show_source(line, std::span<const double>(x), std::span<const double>(y), nullptr);
    line.set_x(x);
    line.set_y(y);
    EXPECT_FALSE(PointTrail(line).known());
    EXPECT_FALSE(PointTrail(line).point_of(1));
}

// A sample is found at its place while x there is its own, else by its x (and y where several
// share it), in a window that slid on or in points out of order.
TEST(PointTrail, FindsASampleAgainByItsValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<double> x, y;
        SourceSample sample;
        std::optional<std::size_t> found;
    } cases[] = {
        {"at its place", {0, 1, 2}, {5, 6, 7}, {1, 1, 6}, 1},
        {"the window slid on", {2, 3, 4, 5}, {7, 8, 9, 10}, {3, 3, 8}, 1},
        {"left the window", {5, 6, 7}, {1, 1, 1}, {1, 3, 8}, std::nullopt},
        {"a stamp shared by two", {1, 2, 2, 3}, {0, 4, 5, 6}, {9, 2, 5}, 2},
        {"its y changed", {1, 2, 3}, {0, 4, 6}, {0, 2, 9}, 1},
        {"out of order", {3, 1, 2, 0}, {0, 0, 0, 0}, {0, 2, 0}, 2},
        {"a gap's x at its place", {0, nan, 2}, {0, 0, 0}, {1, nan, 0}, 1},
        {"past the end", {0, 1}, {0, 0}, {5, 7, 0}, std::nullopt},
        // A gap hides the step back from a plain check of order: the look goes to each point.
        {"back across a gap", {1, 2, 3, 4, 5, 6, nan, 2.5, 3.5}, {0, 0, 0, 0, 0, 0, 0, 0, 9},
         {9, 3.5, 9}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(find_sample(c.x, c.y, c.sample), c.found);
    }
}

}  // namespace
}  // namespace quorvel
