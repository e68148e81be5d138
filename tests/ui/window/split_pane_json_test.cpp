/*
 * Tests the text form of a pane tree: serialize writes one compact object per node, holding its
 * id, its leaf flag, and either its figure or its direction, ratio and two children, and
 * deserialize builds a new tree from such text. Reading tolerates missing or unreadable member
 * values by falling back to defaults, but returns null for text that is not a single object, lacks
 * a child, holds a non-finite ratio, leaves a quote or brace open, or nests 17 objects deep. shape
 * prints a tree without its ids, so a written tree and the tree read back compare by structure
 * alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/window/split_pane.hpp"

namespace quorvel {
namespace {

// The shape of a tree without its ids: h(...)/v(...) with ratios, leaves as figure ids.
std::string shape(const SplitPane& pane) {
    // A leaf shows only its active figure.
    if (pane.is_leaf()) return std::to_string(pane.active_figure);
    char ratio[32];
    // %g drops trailing zeros, so 0.3 prints as "0.3" and 0.25 as "0.25".
    std::snprintf(ratio, sizeof ratio, "%g", pane.ratio);
    return std::string(pane.direction == SplitDirection::Vertical ? "v" : "h") + ratio + "(" +
           shape(*pane.first) + "," + shape(*pane.second) + ")";
}

TEST(SplitPaneJson, WritesCompactObjects) {
    SplitPane root(1);
    root.split(SplitDirection::Horizontal, 2, 0.5f);
    const std::string expected = "{\"id\":" + std::to_string(root.id) +
                                 ",\"leaf\":false,\"dir\":\"h\",\"ratio\":0.5,\"first\":{\"id\":" +
                                 std::to_string(root.first->id) +
                                 ",\"leaf\":true,\"figure\":1},\"second\":{\"id\":" +
                                 std::to_string(root.second->id) + ",\"leaf\":true,\"figure\":2}}";
    // Members are written in a fixed order with no spaces: id, leaf, dir, ratio, first, second for
    // inner nodes, and id, leaf, figure for leaves.
    EXPECT_EQ(root.serialize(), expected);

    root.set_split_ratio(1.0f / 3.0f);
    // Ratios are written to six significant digits, so 1/3 becomes 0.333333.
    EXPECT_NE(root.serialize().find("\"ratio\":0.333333,"), std::string::npos);
    SplitPane empty(3);
    empty.remove_figure(3);
    // A pane with no figures writes its figure as 18446744073709551615, which is 2^64 − 1.
    EXPECT_NE(empty.serialize().find("\"figure\":18446744073709551615}"), std::string::npos);
}

TEST(SplitPaneJson, RoundTripsNestedShapesWithFreshIds) {
    SplitPane root(1);
    root.split(SplitDirection::Horizontal, 2, 0.3f);
    root.first->split(SplitDirection::Vertical, 3, 0.7f);
    root.second->split(SplitDirection::Vertical, 4, 0.25f);
    root.first->first->split(SplitDirection::Horizontal, 5, 0.6f);

    // Ids are not taken from the text; the reader gives every node a new one.
    auto read = SplitPane::deserialize(root.serialize());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(shape(*read), shape(root));
    EXPECT_EQ(shape(*read), "h0.3(v0.7(h0.6(1,5),3),v0.25(2,4))");
    EXPECT_GT(read->id, read->second->id);  // inner ids are drawn after their subtrees
    // Every read id is larger than any id in the original tree, because the read nodes were made
    // later.
    EXPECT_GT(read->first->id, root.first->first->first->id);
    // Parent links are set while reading.
    EXPECT_EQ(read->second->second->parent, read->second.get());
}

TEST(SplitPaneJson, ReadsTolerantly) {
    struct Case { const char* text; const char* shape; };
    // A missing or unreadable figure, a negative figure, or one beyond 64 bits reads as 0; a
    // missing or unknown direction reads as h; a missing or unreadable ratio reads as 0.5; and
    // members may come in any order.
    const Case cases[] = {
        {R"({"id":5,"leaf":true})", "0"},
        {R"({"leaf":true,"figure":12})", "12"},
        {R"({"leaf":true,"figure": 12 })", "12"},
        {R"({"leaf":true,"figure":"x"})", "0"},
        {R"({"leaf":true,"figure":-4})", "0"},
        {R"({"leaf":true,"figure":99999999999999999999999})", "0"},  // beyond 64 bits
        {R"({"first":{"leaf":true,"figure":1},"leaf":false,"second":{"leaf":true,"figure":2}})",
         "h0.5(1,2)"},
        {R"({"leaf":false,"dir":"v","ratio":1.5,"first":{"leaf":true,"figure":1},"second":{"leaf":true,"figure":2}})",
         "v0.9(1,2)"},  // clamped to the split limits
        {R"({"leaf":false,"dir":"x","ratio":"abc","first":{"leaf":true,"figure":1},"second":{"leaf":true,"figure":2}})",
         "h0.5(1,2)"},
        // "second" of the outer node is read from its own members, not from the nested one.
        {R"({"leaf":false,"first":{"leaf":false,"first":{"leaf":true,"figure":1},"second":{"leaf":true,"figure":2}},"second":{"leaf":true,"figure":3}})",
         "h0.5(h0.5(1,2),3)"},
    };
    for (const Case& c : cases) {
        auto read = SplitPane::deserialize(c.text);
        ASSERT_NE(read, nullptr) << c.text;
        EXPECT_EQ(shape(*read), c.shape) << c.text;
    }
}

// Builds text nested `depth` objects deep with `depth` leaves: the innermost leaf is figure 1 and
// each level adds a leaf for figure 2.
std::string nested(int depth) {
    std::string text = R"({"leaf":true,"figure":1})";
    for (int i = 1; i < depth; ++i)
        text = R"({"leaf":false,"first":)" + text + R"(,"second":{"leaf":true,"figure":2}})";
    return text;
}

TEST(SplitPaneJson, RefusesHostileText) {
    // A leading space is refused, as are an array, a missing child, a NaN, infinite or overflowing
    // ratio, an open quote, unbalanced braces, and nesting deeper than 16.
    const std::string cases[] = {
        "",
        " {\"leaf\":true}",
        "[1,2]",
        R"({"leaf":false,"first":{"leaf":true,"figure":1}})",  // no second child
        R"({"leaf":false,"ratio":nan,"first":{"leaf":true},"second":{"leaf":true}})",
        R"({"leaf":false,"ratio":-inf,"first":{"leaf":true},"second":{"leaf":true}})",
        R"({"leaf":false,"ratio":1e999,"first":{"leaf":true},"second":{"leaf":true}})",
        R"({"leaf":false,"dir":"v,"first":{"leaf":true},"second":{"leaf":true}})",  // open quote
        R"({"leaf":false,"first":{"leaf":true,"second":{"leaf":true})",  // unbalanced braces
        nested(17),
        std::string(100000, '{'),
        std::string(50000, '[') + "{" + std::string(50000, '{'),
    };
    for (const std::string& text : cases)
        EXPECT_EQ(SplitPane::deserialize(text), nullptr) << text.substr(0, 80);
}

TEST(SplitPaneJson, NestingUpToTheCapIsRead) {
    auto read = SplitPane::deserialize(nested(16));
    ASSERT_NE(read, nullptr);
    // At the cap of 16 levels the tree has 16 leaves: the innermost figure 1 and fifteen leaves
    // for figure 2.
    EXPECT_EQ(read->count_leaves(), 16u);
}

}  // namespace
}  // namespace quorvel
