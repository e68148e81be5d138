#include "data/point_edit_apply.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/point_edit.hpp"
#include "data/data_transform.hpp"
#include "data/transform_registry.hpp"

namespace quorvel {
namespace {

PointEdit formula_naming(const char* formula, std::size_t slot) {
    PointEdit edit;
    edit.kind = PointEdit::Kind::Formula;
    edit.description = edit.formula = formula;
    edit.named = {{slot, "", 7, "volts"}};
    return edit;
}

// An edit whose named series has a slot its formula does not read (from a file: one that would
// wrap round to 0, one past memory, one only large) is not applied, says why and leaves the
// points as they were. A slot the text does read applies whatever its size: the formula reads
// the series it names, and nothing is sized by the slot.
TEST(PointEditApply, AFormulaNamingASlotItDoesNotReadIsNotApplied) {
    const std::vector<double> volts_x{0.0, 1.0, 2.0};
    const std::vector<double> volts_y{12.0, 11.5, 11.0};
    const NamedSeriesLookup lookup = [&](const NamedSeries&) -> std::optional<SourcePoints> {
        return SourcePoints{volts_x, volts_y};
    };
    constexpr std::size_t top = std::numeric_limits<std::size_t>::max();
    const struct {
        const char* formula;
        std::size_t slot;
    } cases[] = {
        {"y - s0_y", top},
        {"y - s0_y", std::size_t{1} << 63},
        {"y - s0_y", std::size_t{1} << 32},
        {"y - s0_y", 10'000'000},
        {"y - s0_y", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formula << ", slot " << c.slot);
        const PointEdit edit = formula_naming(c.formula, c.slot);
        std::vector<double> x{0.0, 1.0, 2.0};
        std::vector<double> y{1.0, 1.5, 2.0};
        std::string why;
        EXPECT_FALSE(apply_point_edit_to(edit, x, y, lookup, &why));
        EXPECT_EQ(why, "s" + std::to_string(c.slot) +
                           " (volts) is not a series the formula can read");
        EXPECT_EQ(x, (std::vector<double>{0.0, 1.0, 2.0}));
        EXPECT_EQ(y, (std::vector<double>{1.0, 1.5, 2.0}));
    }

    const struct {
        const char* formula;
        std::size_t slot;
    } read[] = {
        {"y - s0_y", 0},
        {"y - s1099511627776_y", std::size_t{1} << 40},
        {"y - s18446744073709551615_y + s3_y * 0", top},  // s3 names nothing: a gap
    };
    for (const auto& c : read) {
        SCOPED_TRACE(c.formula);
        const PointEdit edit = formula_naming(c.formula, c.slot);
        std::vector<double> x{0.0, 1.0, 2.0};
        std::vector<double> y{1.0, 1.5, 2.0};
        ASSERT_TRUE(apply_point_edit_to(edit, x, y, lookup));
        if (c.slot == top) {
            for (const double value : y) EXPECT_TRUE(std::isnan(value));
        } else {
            EXPECT_EQ(y, (std::vector<double>{1.0 - 12.0, 1.5 - 11.5, 2.0 - 11.0}));
        }
    }
}


// A long history of transforms gives bit for bit what each transform gives on its own into
// fresh outputs, and writes each into the arrays the one before it left: after the first,
// every transform finds outputs that already hold the line, so a history takes two
// line-sized buffers however long it is (each new one is slow to fill the first time).
TEST(PointEditApply, ALongHistoryOfTransformsWritesIntoTheSameTwoBuffers) {
    TransformRegistry& registry = TransformRegistry::instance();
    registry.register_builtins();
    // Halves y, and notes how much room the outputs it is given already have.
    std::vector<bool> had_room;
    registry.register_xy_transform("halve, noting its outputs",
                                   [&](std::span<const double> x, std::span<const double> y, std::vector<double>& out_x,
                                       std::vector<double>& out_y) {
                                       had_room.push_back(out_x.capacity() >= x.size() && out_y.capacity() >= y.size());
                                       out_x.assign(x.begin(), x.end());
                                       for (const double value : y) out_y.push_back(value * 0.5);
                                   },
                                   "y / 2");
    const auto transform = [](TransformType type, TransformParams params = {}) {
        PointEdit edit;
        edit.id = next_point_edit_id();
        edit.kind = PointEdit::Kind::Transform;
        edit.transform_type = type;
        edit.params = params;
        return edit;
    };
    const auto named = [](const char* name) {
        PointEdit edit;
        edit.id = next_point_edit_id();
        edit.kind = PointEdit::Kind::Transform;
        edit.transform_name = name;
        return edit;
    };
    TransformParams scale;
    scale.scale = -3.0;
    TransformParams offset;
    offset.offset = 0.25;
    TransformParams clamp;
    clamp.clamp_min = -2.0;
    clamp.clamp_max = 2.0;
    // Every fixed kind, those that drop points and the spectrum among them, and menu entries.
    const std::vector<PointEdit> round{
        named("halve, noting its outputs"), transform(TransformType::Scale, scale),
        transform(TransformType::Offset, offset), transform(TransformType::Abs),
        transform(TransformType::Negate), named("sin"), transform(TransformType::Clamp, clamp),
        transform(TransformType::CumulativeSum), transform(TransformType::Normalize),
        transform(TransformType::Standardize), named("square"), transform(TransformType::Log10),
        transform(TransformType::Derivative), transform(TransformType::Diff),
        transform(TransformType::Ln), transform(TransformType::Identity)};
    std::vector<PointEdit> history;
    for (int k = 0; k < 3; ++k) history.insert(history.end(), round.begin(), round.end());
    history.push_back(transform(TransformType::FFT));
    history.push_back(named("halve, noting its outputs"));

    std::vector<double> x(5000);
    std::vector<double> y(5000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = 0.01 * static_cast<double>(i);
        y[i] = i % 97 == 5 ? std::nan("") : 1.5 + std::sin(x[i] * 3.0);  // gaps too
    }
    // Each transform alone, into outputs of its own.
    std::vector<double> expected_x = x;
    std::vector<double> expected_y = y;
    for (const PointEdit& edit : history) {
        DataTransform alone(edit.transform_type, edit.params);
        if (!edit.transform_name.empty()) ASSERT_TRUE(registry.get_transform(edit.transform_name, alone));
        std::vector<double> out_x;
        std::vector<double> out_y;
        alone.apply_y(expected_x, expected_y, out_x, out_y);
        expected_x = std::move(out_x);
        expected_y = std::move(out_y);
    }
    ASSERT_FALSE(expected_y.empty());
    const auto bit_for_bit = [](const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    };

    had_room.clear();
    std::vector<FormulaReadings> readings;
    const EditsOutcome outcome = apply_history(history, x, y, {}, readings);
    EXPECT_TRUE(outcome.followed()) << outcome.why();
    EXPECT_TRUE(bit_for_bit(x, expected_x));
    EXPECT_TRUE(bit_for_bit(y, expected_y));
    // The first transform is given the empty spare arrays; each later one finds the line's room.
    ASSERT_EQ(had_room.size(), 4u);
    for (std::size_t k = 1; k < had_room.size(); ++k) EXPECT_TRUE(had_room[k]) << "call " << k;
}

}  // namespace
}  // namespace quorvel
