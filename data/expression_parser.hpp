#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "data/expression_node.hpp"

namespace quorvel {

// Parses one-line formulas such as "sin(x)" or "y * s1_y" into an `ExprNode` tree.
//
// Grammar, lowest precedence first: conditional (additive ['?' additive ':' additive]),
// additive (+ -), multiplicative (* / %), power (unary ['^' power], right-associative, so
// -2^2 is 4), unary ('+' runs ignored, '-' unary), primary (number, constant e/pi/inf/nan,
// call with one to three arguments, variable, parenthesised conditional).
//
// Nesting is bounded by `kMaxNesting`, both the parser's own recursion (parentheses, signs,
// calls, exponents) and the height of the tree it builds (long operator chains), so no input
// can overflow the stack here or in the evaluation and destruction of the tree.
class ExpressionParser {
public:
    static constexpr int kMaxNesting = 512;

    // The tree, or null with `error()` saying why.
    std::unique_ptr<ExprNode> parse(const std::string& text);
    const std::string& error() const { return error_; }

private:
    using NodePtr = std::unique_ptr<ExprNode>;

    NodePtr parse_expr();
    NodePtr parse_ternary();
    NodePtr parse_additive();
    NodePtr parse_multiplicative();
    NodePtr parse_power();
    NodePtr parse_unary();
    NodePtr parse_primary();
    NodePtr parse_call(std::string name);
    double read_number();
    std::string read_identifier();
    static bool is_ident_char(char c);
    void skip_whitespace();
    bool at_end() const;
    char current() const;
    bool peek(char c) const;
    bool match(char c);
    void advance();

    // Records a failure; once the nesting bound was hit, that message stays.
    void fail(std::string message);
    // A failure that names what an unfinished bracket, call or condition lacks: it stays,
    // rather than give way to the message of an operator around it ("y * (2" lacks a ')',
    // not the operand of '*').
    void settle(std::string message);
    void fail_unexpected_character();
    // Height bookkeeping: the height of the node just returned is `height_`.
    bool set_height(int height);

    std::string source_;
    std::size_t pos_ = 0;
    std::string error_;
    int depth_ = 0;
    int height_ = 0;
    bool too_deep_ = false;
    bool settled_ = false;
};

struct ExprParseResult {
    std::unique_ptr<ExprNode> root;  // null on failure
    std::string error;               // empty on success
    std::vector<std::string> variables;  // distinct names, in order of first appearance
};

ExprParseResult parse_expression(const std::string& text);

}  // namespace quorvel
