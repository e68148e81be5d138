/*
 * Turns formula text into an ExprNode tree by recursive descent, with one method per precedence
 * level from ternary down to primary and a cursor pos_ over a copy of the text. Each level calls
 * the next tighter one, so + and - bind looser than * / %, which bind looser than ^. Two counters
 * bound the work: depth_ counts live recursion through NestingLevel, and height_ holds the height
 * of the subtree parsed last. For the error, fail overwrites the message, settle freezes it, and
 * the first too-deep message from set_height beats both.
 */
#include "data/expression_parser.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <numbers>
#include <system_error>
#include <utility>

namespace quorvel {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The named constants, as doubles; false for any other name.
bool constant_value(const std::string& name, double& value) {
    // Constants become Number nodes at parse time, so they are never variables and
    // parse_expression does not list them.
    if (name == "e") {
        value = std::numbers::e;
    } else if (name == "pi") {
        value = std::numbers::pi;
    } else if (name == "inf") {
        value = std::numeric_limits<double>::infinity();
    } else if (name == "nan") {
        value = std::numeric_limits<double>::quiet_NaN();
    } else {
        return false;
    }
    return true;
}

// Depth-first, left before right; only Variable names are listed.
void collect_variables(const ExprNode* node, std::vector<std::string>& names) {
    // Each name is kept once, in order of first appearance: "x*y + x" lists x, then y.
    if (!node) return;
    if (node->kind == ExprNode::Kind::Variable &&
        std::find(names.begin(), names.end(), node->name) == names.end()) {
        names.push_back(node->name);
    }
    collect_variables(node->left.get(), names);
    collect_variables(node->right.get(), names);
}

// Counts one level of parser recursion for as long as it lives.
class NestingLevel {
public:
    // Counts up on construction and down on destruction, so every early return leaves depth_ as it
    // found it.
    explicit NestingLevel(int& depth) : depth_(depth) { ++depth_; }
    ~NestingLevel() { --depth_; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    int& depth_;
};

}  // namespace

// Every call resets all state, so one parser can be reused. On failure it returns null and the
// message is left in error_.
std::unique_ptr<ExprNode> ExpressionParser::parse(const std::string& text) {
    source_ = text;
    pos_ = 0;
    error_.clear();
    depth_ = 0;
    height_ = 0;
    too_deep_ = false;
    settled_ = false;
    // Text made only of whitespace is not empty here; it fails later as an unexpected end.
    if (source_.empty()) {
        error_ = "Empty expression";
        return nullptr;
    }
    NodePtr root = parse_expr();
    if (!root) return nullptr;
    skip_whitespace();
    // A stray ')' is the one leftover character with its own message. Any other leftover, such as
    // the "x" in "2x", is reported as unexpected.
    if (peek(')')) {
        // Every '(' before it was closed: this one has none to close.
        fail("Missing '(' for the ')' at position " + std::to_string(pos_));
        return nullptr;
    }
    if (!at_end()) {
        fail_unexpected_character();
        return nullptr;
    }
    return root;
}

ExpressionParser::NodePtr ExpressionParser::parse_expr() {
    return parse_ternary();
}

ExpressionParser::NodePtr ExpressionParser::parse_ternary() {
    NodePtr condition = parse_additive();
    if (!condition) return nullptr;
    skip_whitespace();
    if (!match('?')) return condition;
    // Every sub-parse overwrites height_, so each operand's height is saved right after that
    // operand is parsed.
    const int condition_height = height_;
    // Branches are parsed at additive level, so a nested conditional needs parentheses. In "a ? b
    // ? c : d : e" the second '?' stands where ':' is expected.
    NodePtr when_true = parse_additive();
    if (!when_true) {
        fail("Expected expression after '?'");
        return nullptr;
    }
    const int true_height = height_;
    skip_whitespace();
    if (!match(':')) {
        settle("Expected ':' in ternary expression");
        return nullptr;
    }
    NodePtr when_false = parse_additive();
    if (!when_false) {
        fail("Expected expression after ':'");
        return nullptr;
    }
    // The condition sits one level under the ternary node and the branches two levels under it,
    // below "__ternary_pair". With three leaves the height is 2 + max(0, 1, 1) = 3.
    if (!set_height(2 + std::max({condition_height - 1, true_height, height_}))) return nullptr;
    return ExprNode::make_func(
        "__ternary", std::move(condition),
        ExprNode::make_func("__ternary_pair", std::move(when_true), std::move(when_false)));
}

ExpressionParser::NodePtr ExpressionParser::parse_additive() {
    NodePtr left = parse_multiplicative();
    if (!left) return nullptr;
    while (true) {
        skip_whitespace();
        // The loop makes + and - left-associative: "a-b-c" builds (a-b)-c.
        if (!peek('+') && !peek('-')) return left;
        const char op = current();
        advance();
        const int left_height = height_;
        NodePtr right = parse_multiplicative();
        if (!right) {
            fail(std::string("Expected expression after '") + op + "'");
            return nullptr;
        }
        // A binary node is one taller than its taller operand, so "a+b" has height 1 + max(1, 1) =
        // 2.
        if (!set_height(1 + std::max(left_height, height_))) return nullptr;
        left = ExprNode::make_binary(op, std::move(left), std::move(right));
    }
}

ExpressionParser::NodePtr ExpressionParser::parse_multiplicative() {
    NodePtr left = parse_power();
    if (!left) return nullptr;
    while (true) {
        skip_whitespace();
        if (!peek('*') && !peek('/') && !peek('%')) return left;
        const char op = current();
        advance();
        const int left_height = height_;
        NodePtr right = parse_power();
        if (!right) {
            fail(std::string("Expected expression after '") + op + "'");
            return nullptr;
        }
        if (!set_height(1 + std::max(left_height, height_))) return nullptr;
        left = ExprNode::make_binary(op, std::move(left), std::move(right));
    }
}

ExpressionParser::NodePtr ExpressionParser::parse_power() {
    NodePtr base = parse_unary();
    if (!base) return nullptr;
    skip_whitespace();
    if (!match('^')) return base;
    const int base_height = height_;
    // The exponent recurses here rather than through parse_unary, so it counts a level too.
    NestingLevel level(depth_);
    if (depth_ > kMaxNesting) {
        set_height(kMaxNesting + 1);
        return nullptr;
    }
    // Recursing here makes ^ right-associative, so 2^3^2 is 2^(3^2). The base comes from
    // parse_unary, so -2^2 is (-2)^2 = 4, while in 2^-1 the sign is read in the exponent.
    NodePtr exponent = parse_power();
    if (!exponent) {
        fail("Expected expression after '^'");
        return nullptr;
    }
    if (!set_height(1 + std::max(base_height, height_))) return nullptr;
    return ExprNode::make_binary('^', std::move(base), std::move(exponent));
}

ExpressionParser::NodePtr ExpressionParser::parse_unary() {
    // Every nested construct passes through here, so this one count bounds the recursion.
    NestingLevel level(depth_);
    if (depth_ > kMaxNesting) {
        // Passing kMaxNesting + 1 records the too-deep message before giving up.
        set_height(kMaxNesting + 1);
        return nullptr;
    }
    skip_whitespace();
    while (match('+')) skip_whitespace();
    if (!match('-')) return parse_primary();
    // Each '-' recurses and adds one Unary node, so "--x" is -(-x).
    NodePtr operand = parse_unary();
    if (!operand) {
        fail("Expected expression after '-'");
        return nullptr;
    }
    if (!set_height(1 + height_)) return nullptr;
    return ExprNode::make_unary('-', std::move(operand));
}

ExpressionParser::NodePtr ExpressionParser::parse_primary() {
    skip_whitespace();
    if (at_end()) {
        fail("Unexpected end of expression");
        return nullptr;
    }
    const char c = current();
    if (is_digit(c) || c == '.') {
        const double value = read_number();
        set_height(1);
        return ExprNode::make_number(value);
    }
    if (is_letter(c) || c == '_') {
        std::string name = read_identifier();
        double value = 0.0;
        set_height(1);
        // Constants are matched before a call is looked for, so in "pi(2)" the pi is read as a
        // number and the '(' then fails as unexpected.
        if (constant_value(name, value)) return ExprNode::make_number(value);
        skip_whitespace();
        // Whitespace may sit between a name and its '(', so "sin (x)" is a call.
        if (match('(')) return parse_call(std::move(name));
        return ExprNode::make_variable(std::move(name));
    }
    if (match('(')) {
        skip_whitespace();
        if (at_end() || peek(')')) {
            // Empty parentheses settle the message, so outer levels cannot replace it.
            settle("Expected expression after '('");
            return nullptr;
        }
        NodePtr inner = parse_ternary();
        if (!inner) return nullptr;  // keeps its own message
        skip_whitespace();
        if (!match(')')) {
            settle("Missing closing ')'");
            return nullptr;
        }
        return inner;
    }
    fail_unexpected_character();
    return nullptr;
}

// After "name(": one to three arguments and the closing ')'.
ExpressionParser::NodePtr ExpressionParser::parse_call(std::string name) {
    // Each argument is a full conditional, so a ternary works as an argument without parentheses.
    // A fourth argument stops at its ',' and fails as a missing ')'.
    NodePtr first = parse_ternary();
    if (!first) return nullptr;  // keeps its own message
    int height = height_;
    NodePtr second;
    NodePtr third;
    skip_whitespace();
    if (match(',')) {
        second = parse_ternary();
        if (!second) {
            settle("Expected second argument after ','");
            return nullptr;
        }
        const int second_height = height_;
        height = std::max(height, second_height);
        skip_whitespace();
        if (match(',')) {
            third = parse_ternary();
            if (!third) {
                settle("Expected third argument after ','");
                return nullptr;
            }
            // The second and third arguments sit under the "__pair" node.
            height = std::max(height, 1 + std::max(second_height, height_));
        }
    }
    skip_whitespace();
    if (!match(')')) {
        settle("Missing closing ')' in function call");
        return nullptr;
    }
    // For f(a, b, c) with leaf arguments, height is max(1, 1, 1 + max(1, 1)) = 2, so the call node
    // has height 3.
    if (!set_height(1 + height)) return nullptr;
    if (third) {
        second = ExprNode::make_func("__pair", std::move(second), std::move(third));
    }
    return ExprNode::make_func(std::move(name), std::move(first), std::move(second));
}

double ExpressionParser::read_number() {
    const std::size_t start = pos_;
    bool seen_point = false;
    bool seen_exponent = false;
    // Reads digits, one '.' before any exponent, then 'e' or 'E' with an optional sign. "1.5e-3"
    // is taken whole; "1.2.3" stops at the second '.', which then fails as unexpected.
    while (!at_end()) {
        const char c = current();
        if (is_digit(c)) {
            advance();
        } else if (c == '.' && !seen_point && !seen_exponent) {
            seen_point = true;
            advance();
        } else if ((c == 'e' || c == 'E') && !seen_exponent && pos_ > start) {
            seen_exponent = true;
            advance();  // the marker stays consumed even when nothing follows it
            if (peek('+') || peek('-') || (!at_end() && is_digit(current()))) {
                advance();
            } else {
                // With nothing after the marker, from_chars converts only the part before it, so
                // "2e" reads as 2 and the 'e' is not taken as the constant e.
                break;
            }
        } else {
            break;
        }
    }
    // The longest convertible prefix, always with '.', read as a double (an epoch time in
    // microseconds has sixteen digits); nothing convertible or out of range gives 0.
    double value = 0.0;
    const char* first = source_.data() + start;
    const auto result = std::from_chars(first, source_.data() + pos_, value,
                                        std::chars_format::general);
    return result.ec == std::errc{} ? value : 0.0;
}

std::string ExpressionParser::read_identifier() {
    const std::size_t start = pos_;
    while (!at_end() && is_ident_char(current())) advance();
    // The caller has checked that the first character is a letter or '_'; after it, letters,
    // digits and '_' are taken.
    return source_.substr(start, pos_ - start);
}

bool ExpressionParser::is_ident_char(char c) {
    return is_letter(c) || is_digit(c) || c == '_';
}

void ExpressionParser::skip_whitespace() {
    while (!at_end()) {
        const char c = current();
        // Only these four characters count as space; any other, such as a form feed, fails as
        // unexpected.
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        advance();
    }
}

bool ExpressionParser::at_end() const {
    return pos_ >= source_.size();
}

char ExpressionParser::current() const {
    // Returning '\0' at the end lets callers test the current character without a bounds check.
    return at_end() ? '\0' : source_[pos_];
}

bool ExpressionParser::peek(char c) const {
    return !at_end() && source_[pos_] == c;
}

bool ExpressionParser::match(char c) {
    if (!peek(c)) return false;
    advance();
    return true;
}

void ExpressionParser::advance() {
    if (!at_end()) ++pos_;
}

void ExpressionParser::fail(std::string message) {
    // An outer failure replaces an inner one. "1 + *" ends with "Expected expression after '+'"
    // rather than the inner unexpected-character message, unless a settle or the too-deep message
    // came first.
    if (!too_deep_ && !settled_) error_ = std::move(message);
}

void ExpressionParser::settle(std::string message) {
    fail(std::move(message));
    // Freezes the message for the rest of this parse; parse() clears the flag.
    settled_ = true;
}

void ExpressionParser::fail_unexpected_character() {
    fail("Unexpected character at position " + std::to_string(pos_) + ": '" + current() + "'");
}

bool ExpressionParser::set_height(int height) {
    height_ = height;
    if (height <= kMaxNesting) return true;
    // Only the first too-deep message is written, and too_deep_ then stops fail and settle from
    // overwriting it.
    if (!too_deep_) {
        error_ = "Expression nested too deeply at position " + std::to_string(pos_) +
                 " (more than " + std::to_string(kMaxNesting) + " levels)";
        too_deep_ = true;
    }
    return false;
}

ExprParseResult parse_expression(const std::string& text) {
    ExpressionParser parser;
    ExprParseResult result;
    result.root = parser.parse(text);
    result.error = parser.error();
    // A null root gives an empty list.
    collect_variables(result.root.get(), result.variables);
    return result;
}

}  // namespace quorvel
