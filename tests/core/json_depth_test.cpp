#include "core/json_depth.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

std::string open(std::size_t n) { return std::string(n, '['); }
std::string close(std::size_t n) { return std::string(n, ']'); }

// Only brackets outside strings count; an escaped quote does not end a string, an escaped
// backslash does not escape the quote after it, and closers beyond the opened ones give no
// credit for later levels.
TEST(JsonDepth, CountsBracketsOutsideStringsUpToTheBound) {
    const std::size_t bound = max_json_depth;
    struct Case {
        std::string text;
        bool too_deep;
    };
    const Case cases[] = {
        {"", false},
        {"{\"a\": 1}", false},
        {open(bound) + close(bound), false},
        {open(bound + 1) + close(bound + 1), true},
        {"{\"a\":" + open(bound - 1) + close(bound - 1) + ", \"b\": {}}", false},
        {"{\"a\":" + open(bound) + close(bound) + ", \"b\": 1}", true},
        {open(bound + 1), true},  // cut short: what was opened counts
        {std::string(bound, '{') + "\"" + open(1000) + "\"", false},
        {"[\"\\\"" + open(1000) + "\"]", false},
        {"[\"\\\\\"" + open(bound) + close(bound) + "]", true},
        {close(1000) + open(bound) + close(bound), false},
        {close(1000) + open(bound + 1), true},
        {"[{[{" + open(bound - 4) + "}", false},
        {"[{[{" + open(bound - 3) + "}", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_too_deep(c.text), c.too_deep) << c.text.substr(0, 40);
    }
    EXPECT_EQ(json_too_deep_reason(), "nested deeper than 64 levels");
}

}  // namespace
}  // namespace quorvel
