/*
 * Evaluates a parsed formula tree for one point by recursing over its nodes, and turns every
 * undefined case into NaN rather than an error. evaluate dispatches on the node kind. A variable
 * resolves first to a fixed name, then to an extra-series name read from ExprContext::series, and
 * last to the context's variables map. A function node goes through a static table of builtins
 * plus the parser's "__ternary" and "__pair" shapes. series_slot uses the same name check to parse
 * K, with an overflow guard.
 */
#include "data/expression_eval.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <unordered_map>

namespace quorvel {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double evaluate_or_nan(const ExprNode* node, const ExprContext& context) {
    // A missing child, such as an empty operand slot, gives NaN instead of being dereferenced.
    return node ? evaluate(*node, context) : kNaN;
}

double value_at(std::span<const double> values, std::uint64_t index) {
    // An index past the end reads as a gap, so a named series shorter than this one gives NaN for
    // the extra points.
    return index < values.size() ? values[index] : kNaN;
}

// "s", one digit or more, "_" and at least one character.
bool is_series_name(std::string_view name) {
    // For example, "s12_x" passes: its digits end at position 3, '_' is there, and one character
    // follows. "s_x" has no digit, and "s1_" has nothing after '_'.
    if (name.size() < 4 || name[0] != 's') return false;
    std::size_t pos = 1;
    while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9') ++pos;
    return pos > 1 && pos + 1 < name.size() && name[pos] == '_';
}

// "s<digits>_<c>…": extra series <digits>; false when the name is not of that form.
bool series_variable(const std::string& name, const ExprContext& context, double& value) {
    // A name of this form never falls through to `variables`. A missing or too-large K still
    // returns true, with NaN as the value.
    if (!is_series_name(name)) return false;
    const std::optional<std::size_t> k = series_slot(name);
    if (!k || *k >= context.series.size()) {
        value = kNaN;
        return true;
    }
    const ExprSeriesRef& series = context.series[*k];
    const std::size_t pos = name.find('_');
    // Only the first character after '_' is read, so "s0_xyz" reads as s0_x and "s0_q" gives NaN.
    switch (name[pos + 1]) {
        case 'x': value = value_at(series.x, context.index); break;
        case 'y': value = value_at(series.y, context.index); break;
        // The count is that of full points: 5 x values and 3 y values give 3.
        case 'n': value = static_cast<double>(std::min(series.x.size(), series.y.size())); break;
        default: value = kNaN; break;
    }
    return true;
}

// Fixed names come before the map, so an entry named "x" or "s0_y" in `variables` is never read.
double variable_value(const std::string& name, const ExprContext& context) {
    if (name == "x" || name == "t") return context.x;
    if (name == "y") return context.y;
    if (name == "i") return static_cast<double>(context.index);
    if (name == "n") return static_cast<double>(context.count);
    double value = kNaN;
    if (series_variable(name, context, value)) return value;
    const auto found = context.variables.find(name);
    return found != context.variables.end() ? found->second : kNaN;
}

bool either_gap(double a, double b) {
    return std::isnan(a) || std::isnan(b);
}

// pow(gap, 0) and pow(1, gap) are 1 by IEEE rules; a gap stays one here.
double power(double a, double b) {
    return either_gap(a, b) ? kNaN : std::pow(a, b);
}

// An unknown operator gives NaN. The zero tests also catch -0.0, which compares equal to 0.0.
double binary_value(char op, double a, double b) {
    switch (op) {
        case '+': return a + b;
        case '-': return a - b;
        case '*': return a * b;
        case '/': return b == 0.0 ? kNaN : a / b;  // never an infinity from a division
        case '%': return b == 0.0 ? kNaN : std::fmod(a, b);
        case '^': return power(a, b);
        default: return kNaN;
    }
}

enum class Builtin {
    Sin, Cos, Tan, Asin, Acos, Atan, Atan2, Sinh, Cosh, Tanh, Exp, Log, Log2, Log10, Sqrt,
    Cbrt, Abs, Floor, Ceil, Round, Sign, Deg, Rad, Min, Max, Pow, Mod, Clamp,
};

const std::unordered_map<std::string_view, Builtin>& builtins() {
    // The table is built once, on first use; static local initialization is thread-safe. Its
    // string_view keys point at string literals, which live for the whole program.
    static const std::unordered_map<std::string_view, Builtin> table = {
        {"sin", Builtin::Sin},     {"cos", Builtin::Cos},     {"tan", Builtin::Tan},
        {"asin", Builtin::Asin},   {"acos", Builtin::Acos},   {"atan", Builtin::Atan},
        {"atan2", Builtin::Atan2}, {"sinh", Builtin::Sinh},   {"cosh", Builtin::Cosh},
        {"tanh", Builtin::Tanh},   {"exp", Builtin::Exp},     {"log", Builtin::Log},
        {"ln", Builtin::Log},      {"log2", Builtin::Log2},   {"log10", Builtin::Log10},
        {"sqrt", Builtin::Sqrt},   {"cbrt", Builtin::Cbrt},   {"abs", Builtin::Abs},
        {"floor", Builtin::Floor}, {"ceil", Builtin::Ceil},   {"round", Builtin::Round},
        {"sign", Builtin::Sign},   {"deg", Builtin::Deg},     {"rad", Builtin::Rad},
        {"min", Builtin::Min},     {"max", Builtin::Max},     {"pow", Builtin::Pow},
        {"mod", Builtin::Mod},     {"fmod", Builtin::Mod},    {"clamp", Builtin::Clamp},
    };
    return table;
}

bool is_function_named(const ExprNode* node, std::string_view name) {
    return node && node->kind == ExprNode::Kind::Function && node->name == name;
}

double function_value(const ExprNode& node, const ExprContext& context) {
    if (node.name == "__ternary") {
        // A malformed conditional gives NaN: one with no condition, or with a right child that is
        // not a "__ternary_pair".
        if (!node.left || !is_function_named(node.right.get(), "__ternary_pair")) return kNaN;
        const double condition = evaluate(*node.left, context);
        // A gap decides neither way, so the point stays a gap.
        if (std::isnan(condition)) return kNaN;
        // Any non-zero condition, infinities included, picks the first branch. Only the chosen
        // branch is evaluated.
        const ExprNode* chosen =
            condition != 0.0 ? node.right->left.get() : node.right->right.get();
        return evaluate_or_nan(chosen, context);
    }
    const auto found = builtins().find(node.name);
    if (found == builtins().end()) return kNaN;
    const double a = evaluate_or_nan(node.left.get(), context);
    // clamp takes three arguments, so its second slot must be a "__pair". For clamp(3, 0, 1): 3 is
    // not below 0 but 1 is below 3, so the result is 1.
    if (found->second == Builtin::Clamp) {
        if (!is_function_named(node.right.get(), "__pair")) return kNaN;
        const double lo = evaluate_or_nan(node.right->left.get(), context);
        const double hi = evaluate_or_nan(node.right->right.get(), context);
        if (std::isnan(a) || std::isnan(lo) || std::isnan(hi)) return kNaN;
        if (a < lo) return lo;
        if (hi < a) return hi;
        return a;
    }
    // A missing second argument reads as 0; a "__pair" (three arguments) reads as NaN.
    const double b = node.right ? evaluate(*node.right, context) : 0.0;
    switch (found->second) {
        case Builtin::Sin: return std::sin(a);
        case Builtin::Cos: return std::cos(a);
        case Builtin::Tan: return std::tan(a);
        case Builtin::Asin: return std::asin(a);
        case Builtin::Acos: return std::acos(a);
        // With two arguments atan acts as atan2: atan(1, -1) is 3π/4, while atan(1) is π/4.
        case Builtin::Atan: return node.right ? std::atan2(a, b) : std::atan(a);
        case Builtin::Atan2: return std::atan2(a, b);
        case Builtin::Sinh: return std::sinh(a);
        case Builtin::Cosh: return std::cosh(a);
        case Builtin::Tanh: return std::tanh(a);
        case Builtin::Exp: return std::exp(a);
        // These guards also turn NaN into NaN, since every comparison with NaN is false.
        case Builtin::Log: return a > 0.0 ? std::log(a) : kNaN;
        case Builtin::Log2: return a > 0.0 ? std::log2(a) : kNaN;
        case Builtin::Log10: return a > 0.0 ? std::log10(a) : kNaN;
        case Builtin::Sqrt: return a >= 0.0 ? std::sqrt(a) : kNaN;
        case Builtin::Cbrt: return std::cbrt(a);
        case Builtin::Abs: return std::fabs(a);
        case Builtin::Floor: return std::floor(a);
        case Builtin::Ceil: return std::ceil(a);
        case Builtin::Round: return std::round(a);
        // A NaN input is returned unchanged. -0.0 is neither above nor below zero, so it gives 0.
        case Builtin::Sign: return a > 0.0 ? 1.0 : (a < 0.0 ? -1.0 : (std::isnan(a) ? a : 0.0));
        case Builtin::Deg: return a * (180.0 / std::numbers::pi);
        case Builtin::Rad: return a * (std::numbers::pi / 180.0);
        // With one argument b is 0, so max(-3) is 0 and min(4) is 0.
        case Builtin::Min: return either_gap(a, b) ? kNaN : (b < a ? b : a);
        case Builtin::Max: return either_gap(a, b) ? kNaN : (a < b ? b : a);
        case Builtin::Pow: return power(a, b);
        case Builtin::Mod: return b == 0.0 ? kNaN : std::fmod(a, b);
        case Builtin::Clamp: break;  // handled above
    }
    return kNaN;
}

}  // namespace

// Recursion follows the tree, one call per level. Trees built by ExpressionParser have their
// height bounded by its kMaxNesting.
double evaluate(const ExprNode& node, const ExprContext& context) {
    switch (node.kind) {
        case ExprNode::Kind::Number: return node.value;
        case ExprNode::Kind::Variable: return variable_value(node.name, context);
        case ExprNode::Kind::Unary: {
            const double operand = evaluate_or_nan(node.left.get(), context);
            // A unary operator other than '-' passes its operand through unchanged.
            return node.op == '-' ? -operand : operand;
        }
        case ExprNode::Kind::Binary: {
            const double a = evaluate_or_nan(node.left.get(), context);
            const double b = evaluate_or_nan(node.right.get(), context);
            return binary_value(node.op, a, b);
        }
        case ExprNode::Kind::Function: return function_value(node, context);
    }
    // Reached only for a kind value outside the enum.
    return kNaN;
}

std::optional<std::size_t> series_slot(std::string_view variable) {
    if (!is_series_name(variable)) return std::nullopt;
    std::size_t k = 0;
    // is_series_name guarantees a '_' after at least one digit, so this loop stops inside the
    // string.
    for (std::size_t pos = 1; variable[pos] != '_'; ++pos) {
        const auto digit = static_cast<std::size_t>(variable[pos] - '0');
        // k ≤ (max − digit) / 10 is the test for k·10 + digit fitting in size_t, written so the
        // test itself cannot overflow. A K with too many digits therefore gives nothing instead of
        // wrapping.
        if (k > (std::numeric_limits<std::size_t>::max() - digit) / 10) return std::nullopt;
        k = k * 10 + digit;
    }
    return k;
}

}  // namespace quorvel
