/*
 * Factory functions build each kind of ExprNode, set only the fields that kind uses, and return it
 * owned by a unique_ptr.
 */
#include "data/expression_node.hpp"

#include <utility>

namespace quorvel {

std::unique_ptr<ExprNode> ExprNode::make_number(double value) {
    auto node = std::make_unique<ExprNode>();
    node->kind = Kind::Number;
    node->value = value;
    return node;
}

std::unique_ptr<ExprNode> ExprNode::make_variable(std::string name) {
    auto node = std::make_unique<ExprNode>();
    node->kind = Kind::Variable;
    node->name = std::move(name);
    return node;
}

// Children are moved in, so each node owns its subtree and freeing the root frees the whole tree.
std::unique_ptr<ExprNode> ExprNode::make_unary(char op, std::unique_ptr<ExprNode> operand) {
    auto node = std::make_unique<ExprNode>();
    node->kind = Kind::Unary;
    node->op = op;
    node->left = std::move(operand);
    return node;
}

std::unique_ptr<ExprNode> ExprNode::make_binary(char op, std::unique_ptr<ExprNode> left,
                                                std::unique_ptr<ExprNode> right) {
    auto node = std::make_unique<ExprNode>();
    node->kind = Kind::Binary;
    node->op = op;
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
}

// `second` is null for a one-argument call. The parser also builds its "__pair", "__ternary" and
// "__ternary_pair" nodes here.
std::unique_ptr<ExprNode> ExprNode::make_func(std::string name, std::unique_ptr<ExprNode> first,
                                              std::unique_ptr<ExprNode> second) {
    auto node = std::make_unique<ExprNode>();
    node->kind = Kind::Function;
    node->name = std::move(name);
    node->left = std::move(first);
    node->right = std::move(second);
    return node;
}

}  // namespace quorvel
