#include "data/point_edit_apply.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/point_edit.hpp"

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

}  // namespace
}  // namespace quorvel
