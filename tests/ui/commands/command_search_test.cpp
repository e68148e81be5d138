#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/commands/command_registry.hpp"

namespace quorvel {
namespace {

struct ScoreCase {
    const char* query;
    const char* text;
    int score;
};

TEST(FuzzyScore, ScoresOfTheReferenceTable) {
    const ScoreCase cases[] = {
        {"", "anything", 1},                // empty query
        {"", "", 1},
        {"x", "", 0},                       // empty text
        {"view", "view.reset", 150},        // prefix
        {"reset", "view.reset", 100},       // substring
        {"VIEW", "view", 175},              // exact after folding
        {"vr", "view.reset", 50},           // 25 for v at the start, 10 + 15 after the point
        {"vres", "view.reset", 85},         // 25, r 25, e 15 (run), s 20 (run)
        {"tgl", "view.toggle_grid", 45},    // t after the point 25, g 10, l 10
        {"rsv", "Reset View", 60},          // 25, s 10, v after the space 25
        {"ut", "undoTool", 50},             // 25, T after a lower-case letter 25
        {"ab", "a", 0},                     // query not used up
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandRegistry::fuzzy_score(c.query, c.text), c.score)
            << '"' << c.query << "\" in \"" << c.text << '"';
    }
}

TEST(FuzzyScore, SubsequenceDetails) {
    const ScoreCase cases[] = {
        {"rs", "view.reset", 35},          // no start match: r after the point 25, s 10
        {"vwrst", "view.reset", 80},       // 25, w 10, r 25, s 10, t 10: no two matches adjacent
        {"TG", "toggle_grid", 35},         // greedy: the first g, not the one after '_'
        {"eg", "toggle_grid", 35},         // e 10, g after the underscore 25
        {"ta", "x_t_a", 50},               // both after underscores
        {"ut", "UNDOTOOL", 35},            // a capital after a capital starts no word
        {"a1", "a_b1", 35},                // a digit after a letter starts no word
        {"av", "a.view", 50},              // v after the point
        {"vre", "view.reset", 65},         // r word start 25, then e in a run 15
        {"zz", "view.reset", 0},
        {"vv", "view", 0},                    // one v cannot serve twice
        {"xv", "view", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandRegistry::fuzzy_score(c.query, c.text), c.score)
            << '"' << c.query << "\" in \"" << c.text << '"';
    }
}

class CommandSearch : public ::testing::Test {
protected:
    void add(const std::string& id, const std::string& label, const std::string& category) {
        registry.register_command(id, label, [] {}, "", category, 0);
    }
    std::vector<std::pair<std::string, int>> results(const std::string& query,
                                                     std::size_t max = 50) const {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& r : registry.search(query, max)) out.emplace_back(r.command->id, r.score);
        return out;
    }
    CommandRegistry registry;
};

TEST_F(CommandSearch, BestOfLabelIdAndHalfCategory) {
    add("view.reset", "Reset View", "View");
    add("view.autofit", "Auto-Fit Active Axes", "View");
    add("app.grid", "Grid Panel", "View");        // only its category says "View"
    add("file.export_png", "Export PNG", "File");
    using R = std::vector<std::pair<std::string, int>>;
    // The id (150) beats the label (100) of view.reset; a category match alone gives 175 / 2.
    EXPECT_EQ(results("view"),
              (R{{"view.autofit", 150}, {"view.reset", 150}, {"app.grid", 87}}));
    EXPECT_EQ(results("png"), (R{{"file.export_png", 100}}));
    EXPECT_EQ(results("grid panel"), (R{{"app.grid", 175}}));
    EXPECT_TRUE(results("qqq").empty());
}

TEST_F(CommandSearch, TiesGoByCategoryThenLabel) {
    add("z.two", "Reset View", "View");
    add("z.one", "Auto-Fit Active Axes", "View");
    add("z.three", "zeta", "View");
    add("z.four", "Alpha", "Edit");
    // Every id starts with "z": equal scores 150, so category, then byte-wise label decide.
    const auto found = results("z");
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].first, "z.four");
    EXPECT_EQ(found[1].first, "z.one");
    EXPECT_EQ(found[2].first, "z.two");
    EXPECT_EQ(found[3].first, "z.three");  // lower-case sorts after upper-case
}

TEST_F(CommandSearch, EmptyQueryListsEverythingInCategoryOrder) {
    add("b", "Beta", "View");
    add("a", "Alpha", "View");
    add("c", "Gamma", "Edit");
    registry.set_enabled("a", false);  // disabled commands are still found
    using R = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(results(""), (R{{"c", 1}, {"a", 1}, {"b", 1}}));
}

TEST_F(CommandSearch, MaximumCutsAfterSorting) {
    add("x.other", "Other", "Misc");
    add("misc.reset", "Something", "Misc");
    add("reset", "Reset", "Misc");
    using R = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(results("reset", 1), (R{{"reset", 175}}));
    EXPECT_EQ(results("reset", 2), (R{{"reset", 175}, {"misc.reset", 100}}));
    EXPECT_EQ(results("reset", 100).size(), 2u);
    EXPECT_TRUE(results("reset", 0).empty());
}

TEST_F(CommandSearch, DisabledCommandsRankLikeAnyOther) {
    add("view.reset", "Reset View", "View");
    registry.set_enabled("view.reset", false);
    const auto found = registry.search("vr", 50);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].command, registry.find("view.reset"));
    EXPECT_EQ(found[0].score, 50);
}

}  // namespace
}  // namespace quorvel
