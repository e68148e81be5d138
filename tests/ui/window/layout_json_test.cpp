/*
 * Checks the layout_json text helpers: number readers that skip leading spaces, stop at trailing
 * text and report unreadable input as nullopt, the quote and unquote escape pair, and member,
 * which returns the raw text of a top-level value. The assertions pin down edge cases that callers
 * depend on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/window/layout_json.hpp"

namespace quorvel::layout_json {
namespace {

// Overflow is handled differently by each reader: to_u64 gives nullopt one past its maximum,
// to_i64 clamps to the int64 maximum, and to_float gives infinity. A sign with no digits, a
// leading letter and negative unsigned input all give nullopt.
TEST(LayoutJsonText, NumbersNeverThrowAndSayWhenTheyCannotBeRead) {
    EXPECT_EQ(to_u64(" 42x"), 42u);
    EXPECT_EQ(to_u64("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(to_u64("18446744073709551616"), std::nullopt);
    EXPECT_EQ(to_u64("-1"), std::nullopt);
    EXPECT_EQ(to_u64(""), std::nullopt);
    EXPECT_EQ(to_i64("  -17,"), -17);
    EXPECT_EQ(to_i64("99999999999999999999999"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(to_i64("-"), std::nullopt);
    EXPECT_EQ(to_i64("x1"), std::nullopt);
    EXPECT_EQ(to_float("0.25}"), 0.25f);
    EXPECT_EQ(to_float("abc"), std::nullopt);
    EXPECT_TRUE(std::isnan(*to_float("nan")));
    EXPECT_TRUE(std::isinf(*to_float("1e999")));
    EXPECT_TRUE(std::isinf(*to_float("-1e300")));
}

TEST(LayoutJsonText, StringsRoundTripThroughEscapes) {
    // The two-argument constructor keeps the embedded NUL, so the string really holds "\0\x1f".
    // The emoji sample needs a surrogate pair once escaped.
    const std::string samples[] = {"", "plain", "q\"uote", "back\\", "\n\r\t\b\f",
                                   std::string("\0\x1f", 2), "ünï ✓ 😀"};
    for (const std::string& s : samples) EXPECT_EQ(unquote(quote(s)), s);
    EXPECT_EQ(unquote(R"("\u00e9\/\ud83d\ude00")"), "é/😀");
    const char* refused[] = {R"("open)", R"("bad \x")", R"("\u12")", R"("\ud83d")",
                             R"("\ude00")", R"("end\")", "plain"};
    for (const char* text : refused) EXPECT_EQ(unquote(text), std::nullopt) << text;
}

TEST(LayoutJsonText, MemberLooksOnlyAtTheObjectsOwnKeys) {
    // The decoy "key" entries sit inside a nested object, an array and a string; only the
    // top-level "key" with spaces around its colon should match.
    const std::string_view object =
        R"({"inner":{"key":1,"s":"}"},"list":[{"key":2}],"text":"a\"key\":3","key" : 4 })";
    EXPECT_EQ(member(object, "key"), "4");
    EXPECT_EQ(member(object, "inner"), R"({"key":1,"s":"}"})");
    EXPECT_EQ(member(object, "list"), R"([{"key":2}])");
    EXPECT_EQ(member(object, "text"), R"("a\"key\":3")");
    EXPECT_EQ(member(object, "missing"), "");
    // Unterminated strings or objects, or an array instead of an object, yield an empty view
    // rather than partial text.
    EXPECT_EQ(member(R"({"a":"open)", "a"), "");
    EXPECT_EQ(member(R"({"a":{"b":1)", "a"), "");
    EXPECT_EQ(member(R"(["a":1])", "a"), "");
}

}  // namespace
}  // namespace quorvel::layout_json
