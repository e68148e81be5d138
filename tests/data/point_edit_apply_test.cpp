#include "data/point_edit_apply.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/point_edit.hpp"

namespace quorvel {
namespace {

// A formula's series are laid out by slot: an edit whose named series has a slot its formula
// does not read (one that wraps round to 0, one past memory, one only large) is not applied,
// says why and leaves the points as they were; one its text reads but no list can hold, too.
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
        {"y - s18446744073709551615_y", top},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formula << ", slot " << c.slot);
        PointEdit edit;
        edit.kind = PointEdit::Kind::Formula;
        edit.description = edit.formula = c.formula;
        edit.named = {{c.slot, "", 7, "volts"}};
        std::vector<double> x{0.0, 1.0, 2.0};
        std::vector<double> y{1.0, 1.5, 2.0};
        std::string why;
        EXPECT_FALSE(apply_point_edit_to(edit, x, y, lookup, &why));
        EXPECT_EQ(why, "s" + std::to_string(c.slot) +
                           " (volts) is not a series the formula can read");
        EXPECT_EQ(x, (std::vector<double>{0.0, 1.0, 2.0}));
        EXPECT_EQ(y, (std::vector<double>{1.0, 1.5, 2.0}));
    }

    PointEdit edit;
    edit.kind = PointEdit::Kind::Formula;
    edit.description = edit.formula = "y - s0_y";
    edit.named = {{0, "", 7, "volts"}};
    std::vector<double> x{0.0, 1.0, 2.0};
    std::vector<double> y{1.0, 1.5, 2.0};
    ASSERT_TRUE(apply_point_edit_to(edit, x, y, lookup));
    EXPECT_EQ(y, (std::vector<double>{1.0 - 12.0, 1.5 - 11.5, 2.0 - 11.0}));
}

}  // namespace
}  // namespace quorvel
