// Fuzzy matching of palette queries against command labels, ids and categories.

#include <algorithm>

#include "ui/commands/command_order.hpp"
#include "ui/commands/command_registry.hpp"

namespace quorvel {
namespace {

// Worked examples: the query "res" against "Reset View" is a prefix and scores 150. "reset"
// against "reset" is exact and scores 175. "view" against "Reset View" is found at position 6 and
// scores 100.
constexpr int prefix_score = 150;
constexpr int exact_bonus = 25;
constexpr int substring_score = 100;
constexpr int match_score = 10;
constexpr int run_step = 5;
constexpr int word_start_bonus = 15;

// These tests cover ASCII only; any other byte, including each byte of a multibyte UTF-8 letter,
// is left as it is.
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
char fold(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(const std::string& text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), fold);
    return result;
}

// A character that begins a word: after a separator, or a capital after a small letter.
bool starts_word(const std::string& text, std::size_t i) {
    // This needs i ≥ 1. It reads the unfolded text, because folding would hide the capital in
    // camel case.
    const char before = text[i - 1];
    return before == ' ' || before == '.' || before == '_' ||
           (is_lower(before) && is_upper(text[i]));
}

}  // namespace

int CommandRegistry::fuzzy_score(const std::string& query, const std::string& text) {
    if (query.empty()) return 1;
    if (text.empty()) return 0;

    const std::string q = folded(query);
    const std::string t = folded(text);

    if (const auto at = t.find(q); at != std::string::npos) {
        if (at > 0) return substring_score;
        return prefix_score + (q.size() == t.size() ? exact_bonus : 0);
    }

    // Greedy left-to-right subsequence: runs of matches and word starts earn more.
    int score = 0;
    std::size_t matched = 0;
    int run_bonus = 0;
    bool previous_matched = false;
    // The first character is scored apart because starts_word reads the byte before i.
    if (t[0] == q[0]) {
        score = match_score + word_start_bonus;  // the start of the text is a word start
        matched = 1;
        previous_matched = true;
    }
    for (std::size_t i = 1; i < t.size() && matched < q.size(); ++i) {
        if (t[i] != q[matched]) {
            run_bonus = 0;
            previous_matched = false;
            continue;
        }
        // Worked example: "rvi" against "reset.view". The leading r scores 25. The v after the
        // point scores 10 plus 15 as a word start. The i right after it earns a run bonus of 5,
        // for 15. The total is 65.
        run_bonus = previous_matched ? run_bonus + run_step : 0;
        score += match_score + run_bonus;
        if (starts_word(text, i)) score += word_start_bonus;
        ++matched;
        previous_matched = true;
    }
    // If any query letter is left unmatched, the text scores 0.
    return matched == q.size() ? score : 0;
}

std::vector<CommandSearchResult> CommandRegistry::search(const std::string& query,
                                                         std::size_t max_results) const {
    std::lock_guard lock(mutex_);
    std::vector<CommandSearchResult> results;
    for (const auto& [id, command] : commands_) {
        // The category counts at half weight; for example, a prefix match on the category gives
        // 75.
        const int score = std::max({fuzzy_score(query, command->label),
                                    fuzzy_score(query, command->id),
                                    fuzzy_score(query, command->category) / 2});
        // Disabled commands are kept here too. An empty query scores 1 for every command, so all
        // of them are listed, ordered by listing order.
        if (score >= 1) results.push_back({command.get(), score});
    }
    std::sort(results.begin(), results.end(),
              [](const CommandSearchResult& a, const CommandSearchResult& b) {
                  if (a.score != b.score) return a.score > b.score;
                  // Equal scores fall back to listing order, so the results do not depend on the
                  // map's iteration order.
                  return detail::command_before(*a.command, *b.command);
              });
    // A max_results of 0 returns an empty list.
    if (results.size() > max_results) results.resize(max_results);
    return results;
}

}  // namespace quorvel
