#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quorvel {

// One node of a parsed formula, owning its children.
//
// A call with three arguments keeps the first in `left` and, in `right`, a "__pair" Function
// node holding the second and third. A conditional c ? a : b is a "__ternary" Function node
// with c in `left` and a "__ternary_pair" node holding a and b in `right`.
struct ExprNode {
    enum class Kind : std::uint32_t {
        Number = 0,
        Variable = 1,
        Unary = 2,
        Binary = 3,
        Function = 4,
    };

    static std::unique_ptr<ExprNode> make_number(double value);
    static std::unique_ptr<ExprNode> make_variable(std::string name);
    static std::unique_ptr<ExprNode> make_unary(char op, std::unique_ptr<ExprNode> operand);
    static std::unique_ptr<ExprNode> make_binary(char op, std::unique_ptr<ExprNode> left,
                                                 std::unique_ptr<ExprNode> right);
    static std::unique_ptr<ExprNode> make_func(std::string name, std::unique_ptr<ExprNode> first,
                                               std::unique_ptr<ExprNode> second);

    Kind kind = Kind::Number;
    double value = 0.0;                // Number, read as a double
    std::string name;                  // Variable, Function
    char op = 0;                       // Unary '-', Binary '+' '-' '*' '/' '%' '^'
    std::unique_ptr<ExprNode> left;    // operand, left operand or first argument
    std::unique_ptr<ExprNode> right;   // right operand or second argument; may be empty
};

}  // namespace quorvel
