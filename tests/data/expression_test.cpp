/*
 * Checks the formula language from text to number: ExpressionParser::parse or parse_expression
 * turns text into an ExprNode tree, and evaluate reads that tree against an ExprContext holding x,
 * y, index, count, extra series and named variables. The helpers value_of, error_of and
 * expect_value wrap that path, so each table-driven test lists only the input text and the value
 * or message it expects. Cases cover parse messages, precedence, NaN for undefined results and
 * gaps, function arity, double precision, conditionals, tree shapes, the nesting bound and locale
 * independence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

#include "comma_locale.hpp"
#include "data/expression_eval.hpp"
#include "data/expression_parser.hpp"

namespace quorvel {
namespace {

// In the tables kNaN means "expect a gap"; expect_value checks it with isnan, because NaN never
// compares equal to itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The value of `text` in `context`; the formula must parse.
double value_of(const std::string& text, const ExprContext& context = {}) {
    // A new parser for each call, so error() can only describe this text.
    ExpressionParser parser;
    const auto root = parser.parse(text);
    EXPECT_TRUE(root) << text << ": " << parser.error();
    // A failed parse has already failed the test above; returning NaN lets the caller go on
    // without dereferencing an empty root.
    return root ? evaluate(*root, context) : kNaN;
}

// The reverse of value_of: the parse must fail, and the message is returned for comparison.
std::string error_of(const std::string& text) {
    ExpressionParser parser;
    const auto root = parser.parse(text);
    EXPECT_FALSE(root) << text;
    return parser.error();
}

// expected is a float so the tables can mix float literals; EXPECT_FLOAT_EQ allows a few float
// ULPs, so exact double results are checked separately in FormulasKeepDoublePrecision.
void expect_value(const std::string& text, float expected, const ExprContext& context = {}) {
    const double actual = value_of(text, context);
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << text << " gave " << actual;
    } else {
        EXPECT_FLOAT_EQ(actual, expected) << text;
    }
}

// Positions count from zero: in "2 3" the '3' stands at index 2, which is the position the message
// gives.
TEST(ExpressionTest, ParseErrorsNameWhatIsWrongAndWhere) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "Empty expression"},
        {"   ", "Unexpected end of expression"},
        {"2 3", "Unexpected character at position 2: '3'"},
        {"1 +", "Expected expression after '+'"},
        {"-", "Expected expression after '-'"},
        {"+", "Unexpected end of expression"},
        {"2 *", "Expected expression after '*'"},
        {"2 ^ ", "Expected expression after '^'"},
        {"7 % )", "Expected expression after '%'"},
        {"(1", "Missing closing ')'"},
        {"sin(1", "Missing closing ')' in function call"},
        {"sin(1,", "Expected second argument after ','"},
        {"clamp(x, 0,", "Expected third argument after ','"},
        {"clamp(x, 0, 1, 2)", "Missing closing ')' in function call"},
        {"x ? 1", "Expected ':' in ternary expression"},
        {"x ?", "Expected expression after '?'"},
        {"x ? 1 :", "Expected expression after ':'"},
        {"x ? 1 : y ? 2 : 3", "Unexpected character at position 10: '?'"},
        {"e(1)", "Unexpected character at position 1: '('"},
        {"1 + $", "Expected expression after '+'"},  // the operator's message wins
        {"$", "Unexpected character at position 0: '$'"},
        {"(1 +)", "Expected expression after '+'"},  // kept inside parentheses
        {"sin()", "Unexpected character at position 4: ')'"},
        // An unfinished bracket, call or condition names what it lacks, whatever operator
        // stands before it.
        {"y * (2", "Missing closing ')'"},
        {"1 + (2", "Missing closing ')'"},
        {"-((x + 1) * 2", "Missing closing ')'"},
        {"2 ^ sin(1", "Missing closing ')' in function call"},
        {"1 + clamp(x, 0,", "Expected third argument after ','"},
        {"2 * (x ? 1", "Expected ':' in ternary expression"},
        {"y * (", "Expected expression after '('"},
        {"y * ( )", "Expected expression after '('"},
        {"(y * 2))", "Missing '(' for the ')' at position 7"},
        {"sin(x) )", "Missing '(' for the ')' at position 7"},
    };
    // Each text is parsed on its own, and the message must match in full.
    for (const auto& [text, message] : cases) EXPECT_EQ(error_of(text), message) << text;
}

// Unary minus binds tighter than ^, so -2^2 is (-2)^2 = 4, while ^ groups to the right, so 2^3^2
// is 2^(3^2) = 2^9 = 512.
TEST(ExpressionTest, PrecedenceAndAssociativity) {
    const std::pair<const char*, float> cases[] = {
        {"-2^2", 4},       {"2^3^2", 512},  {"2^-1", 0.5f},    {"10 - 4 - 3", 3},
        {"2 * 3 % 4", 2},  {"1 + 2 * 3", 7}, {"(1 + 2) * 3", 9}, {"--3", 3},
        {"+ + -3", -3},    {"8 / 2 / 2", 2}, {"-(2)^2", 4},     {"2 * -3", -6},
        {" 1\t+\n2\r", 3},
    };
    for (const auto& [text, expected] : cases) expect_value(text, expected);
}

// Division by zero, logs and roots outside their domain, unknown names and wrong argument counts
// all give NaN rather than a parse error.
TEST(ExpressionTest, UndefinedResultsAreNaN) {
    for (const char* text : {"1/0", "0/0", "1/-0", "5 % 0", "fmod(5, 0)", "mod(5, 0)",
                             "sqrt(-1)", "log(0)", "ln(-1)", "log2(0)", "log10(-2)",
                             "nosuch(1)", "unknown_variable", "clamp(1, 2)", "pow(2, 3, 4)",
                             "nan"}) {
        expect_value(text, kNaN);
    }
    // Unlike sqrt, cbrt has a real root for negative input, and overflow such as exp(1000) gives
    // infinity, not NaN.
    expect_value("cbrt(-8)", -2);
    expect_value("inf", kInf);
    expect_value("exp(1000)", kInf);
}

// round sends halves away from zero (-2.5 to -3); fmod and % keep the dividend's sign (-7 % 3 is
// -1); pow(2), min(5) and max(-5) take a missing argument as 0, so pow(2) is 2^0 = 1.
TEST(ExpressionTest, FunctionsAndTheirArityQuirks) {
    const std::pair<const char*, float> cases[] = {
        {"round(2.5)", 3},        {"round(-2.5)", -3},      {"sign(nan)", kNaN},
        {"sign(-0.5)", -1},       {"sign(7)", 1},           {"pow(2)", 1},
        {"min(5)", 0},            {"max(-5)", 0},           {"min(1, 2, 3)", kNaN},
        {"max(1, 2)", 2},         {"min(nan, 1)", kNaN},    {"max(1, nan)", kNaN},
        {"atan2(1, 0)", 1.5707964f}, {"deg(pi)", 180},      {"rad(180)", 3.1415927f},
        {"clamp(5, 0, 2)", 2},    {"clamp(-1, 0, 2)", 0},   {"clamp(1, 0, 2)", 1},
        {"floor(-1.5)", -2},      {"ceil(1.2)", 2},         {"abs(-3)", 3},
        {"fmod(-7, 3)", -1},      {"-7 % 3", -1},           {"log2(8)", 3},
        {"log10(1000)", 3},       {"ln(e)", 1},             {"exp(0)", 1},
        {"tanh(0)", 0},           {"cosh(0)", 1},           {"sqrt (16)", 4},
    };
    for (const auto& [text, expected] : cases) expect_value(text, expected);
    // atan with two arguments acts as atan2.
    EXPECT_EQ(value_of("atan(1, 1)"), value_of("atan2(1, 1)"));
    EXPECT_FLOAT_EQ(value_of("atan(1)"), 0.7853982f);
}

// A bare "2e" stops before the e and reads as 2, and a lone "." reads as 0.
TEST(ExpressionTest, NumbersAndConstants) {
    const std::pair<const char*, float> cases[] = {
        {"e", 2.7182817f}, {"pi", 3.1415927f}, {"2e3", 2000}, {"2e", 2},   {"2E+2", 200},
        {".5", 0.5f},      {".", 0},           {"1e400", 0},  {"1.5.", 1.5f}, {"007", 7},
    };
    for (const auto& [text, expected] : cases) {
        // "1.5." sits in the value table only as a marker; it does not parse, so the loop checks
        // its message instead.
        if (std::string(text) == "1.5.") {
            // A second point ends the number and then cannot start anything.
            EXPECT_EQ(error_of(text), "Unexpected character at position 3: '.'");
            continue;
        }
        expect_value(text, expected);
    }
}

// Literals, constants and arithmetic are double throughout: an origin taken off an epoch
// time in microseconds, a scale by 0.1 and a phase of 2 pi x at a large x come out as double
// arithmetic gives them, bit for bit.
TEST(ExpressionTest, FormulasKeepDoublePrecision) {
    // Plain doubles here, so results are compared with EXPECT_EQ, bit for bit, rather than within
    // float tolerance.
    struct Case {
        const char* text;
        double x;
        double y;
        double expected;
    };
    // 1700000000000123 - 1700000000000000 = 123 is exact in a double (below 2^53) but not in a
    // float, and 16777217 = 2^24 + 1 is the first integer a float cannot hold.
    const Case cases[] = {
        {"x - 1700000000000000", 1700000000000123.0, 0, 123},
        {"y * 0.1", 0, 1000, 100},
        {"e", 0, 0, 2.718281828459045},
        {"pi", 0, 0, 3.141592653589793},
        {"sin(2*pi*x)", 10000.25, 0, std::sin(2.0 * 3.141592653589793 * 10000.25)},
        {"cos(2*pi*x)", 10000.25, 0, std::cos(2.0 * 3.141592653589793 * 10000.25)},
        {"16777217", 0, 0, 16777217},
        {"y * 57.29577951", 0, 0.5, 0.5 * 57.29577951},
        {"x / 1e7", 473977420, 0, 47.397742},
        {"y - 1.5e-7", 0, 47.39774203994966, 47.39774203994966 - 1.5e-7},
        {"1e39", 0, 0, 1e39},
        {"deg(pi)", 0, 0, 180},
        {"deg(pi / 2)", 0, 0, 90},
        {"rad(180)", 0, 0, 3.141592653589793},
        {"rad(y)", 0, 47.39774203994966, 47.39774203994966 * (3.141592653589793 / 180.0)},
    };
    for (const Case& c : cases) {
        // A fresh context per case, so no x or y carries over from the case before.
        ExprContext context;
        context.x = c.x;
        context.y = c.y;
        const double value = value_of(c.text, context);
        // setprecision(17) prints enough digits to tell any two doubles apart in a failure
        // message.
        EXPECT_EQ(value, c.expected) << c.text << std::setprecision(17) << " gave " << value
                                     << ", not " << c.expected;
    }
    // Off by 1.7e-3 rad when the phase is rounded to a float on the way.
    ExprContext far;
    // 2π · 10000.25 = 20000.5π, an odd multiple of π/2, so the exact cosine is 0.
    far.x = 10000.25;
    EXPECT_NEAR(value_of("cos(2*pi*x)", far), 0.0, 1e-10);
}

// A non-zero condition picks the first branch, zero picks the second, and NaN picks neither and
// gives NaN.
TEST(ExpressionTest, ConditionalsEvaluateOnlyTheChosenBranch) {
    ExprContext context;
    context.x = 3;
    expect_value("x ? 1 : 2", 1, context);
    context.x = 0;
    expect_value("x ? 1 : 2", 2, context);
    context.x = kNaN;
    expect_value("x ? 1 : 2", kNaN, context);
    // Nested conditions need parentheses; the error table shows an unparenthesised second '?' is
    // refused.
    expect_value("(1 ? 0 : 1) ? 5 : 6", 6);
    expect_value("1 ? (0 ? 1 : 2) : 3", 2);
    expect_value("max(0 ? 1 : 4, 2)", 4);
}

// A gap (NaN, as an empty CSV cell reads) in y or in a named series stays a gap through every
// function and operator, in whichever argument it stands; a conditional on a gap decides
// neither way.
TEST(ExpressionTest, GapsStayGaps) {
    const std::vector<double> other_x{0, 1};
    const std::vector<double> other_y{kNaN, 1};
    ExprContext context;
    context.y = kNaN;
    context.series = {{other_x, other_y, "other"}};
    // These include y * 0, y ^ 0 and 1 ^ y, where ordinary IEEE arithmetic or std::pow would turn
    // a NaN into 0 or 1.
    std::vector<std::string> formulas = {
        "y + 1", "1 - y", "y * 0", "0 / y", "y / 2", "y % 2", "2 % y", "y ^ 0", "1 ^ y", "-y",
        "+y", "y ? 1 : 2", "1 ? y : 2", "0 ? 2 : y", "clamp(y, 0, 1)", "clamp(0.5, y, 1)",
        "clamp(0.5, 0, y)", "max(0, s0_y)", "min(s0_y, 0)",
    };
    // Every one-argument function is checked with the gap as its argument.
    for (const char* name : {"sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh",
                             "exp", "log", "ln", "log2", "log10", "sqrt", "cbrt", "abs", "floor",
                             "ceil", "round", "sign", "deg", "rad"}) {
        formulas.push_back(std::string(name) + "(y)");
    }
    // Every two-argument function is checked with the gap first and second, against both 0 and 1.
    for (const char* name : {"atan", "atan2", "min", "max", "pow", "mod", "fmod"}) {
        formulas.push_back(std::string(name) + "(y, 0)");
        formulas.push_back(std::string(name) + "(0, y)");
        formulas.push_back(std::string(name) + "(1, y)");
    }
    for (const std::string& formula : formulas) expect_value(formula, kNaN, context);

    // A gap in the branch not taken leaves the point a number.
    expect_value("1 ? 2 : y", 2, context);
    expect_value("0 ? y : 3", 3, context);
}

TEST(ExpressionTest, VariablesAndExtraSeries) {
    const std::vector<double> first_x{0, 1, 2};
    const std::vector<double> first_y{10, 11};
    const std::vector<double> second_x{5, 6, 7, 8, 9, 10};
    const std::vector<double> second_y{50, 60, 70, 80, 90};
    ExprContext context;
    context.x = 1.5f;
    context.y = -2;
    context.index = 4;
    context.count = 7;
    // The lengths differ on purpose: the table gives s0_n = 2 and s1_n = 5, the y length of each
    // series.
    context.series = {{first_x, first_y, "first"}, {second_x, second_y, "second"}};
    // Variables named x and s1 collide with built-ins: the table shows x still reads context.x
    // (1.5, not 100), while s1 with no suffix reads the variable 8.
    context.variables = {{"gain", 3.0f}, {"x", 100.0f}, {"s1", 8.0f}};
    // With index 4, s1_y is second_y[4] = 90 and s1_x is second_x[4] = 9; s0_y is NaN because
    // first_y has only 2 values; s2_y is NaN because there is no third series; s1_xyz reads like
    // s1_x, while s1_q is NaN.
    const std::pair<const char*, float> cases[] = {
        {"x", 1.5f},      {"t", 1.5f},     {"y", -2},        {"i", 4},        {"n", 7},
        {"gain * y", -6}, {"s1_y", 90},    {"s1_x", 9},      {"s01_x", 9},    {"s1_n", 5},
        {"s0_n", 2},      {"s0_xyz", kNaN}, {"s1_xyz", 9},   {"s0_y", kNaN},  {"s2_y", kNaN},
        {"s99999999999999999999999_y", kNaN},               {"s1_q", kNaN},  {"s1", 8},
        {"s1x", kNaN},    {"s_x", kNaN},   {"missing", kNaN},
    };
    for (const auto& [text, expected] : cases) expect_value(text, expected, context);
}

// Names are listed once, in order of first use; constants like pi and function names such as sin
// and clamp are left out.
TEST(ExpressionTest, ParseExpressionListsVariablesInOrderOfFirstUse) {
    const ExprParseResult result = parse_expression("x + y * x + sin(t) + clamp(a, b, c) + pi");
    ASSERT_TRUE(result.root);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.variables, (std::vector<std::string>{"x", "y", "t", "a", "b", "c"}));

    // A failed parse comes with its message and an empty variable list.
    const ExprParseResult failed = parse_expression("x +");
    EXPECT_FALSE(failed.root);
    EXPECT_EQ(failed.error, "Expected expression after '+'");
    EXPECT_TRUE(failed.variables.empty());
}

// Calls with more than one argument and conditionals are both Function nodes whose right child is
// a synthetic node named __pair or __ternary_pair.
TEST(ExpressionTest, TreeShapes) {
    const ExprParseResult call = parse_expression("clamp(x, 0, 1)");
    ASSERT_TRUE(call.root);
    EXPECT_EQ(call.root->kind, ExprNode::Kind::Function);
    EXPECT_EQ(call.root->name, "clamp");
    ASSERT_TRUE(call.root->right);
    EXPECT_EQ(call.root->right->name, "__pair");

    const ExprParseResult conditional = parse_expression("(x ? 1 : 2)");
    ASSERT_TRUE(conditional.root);
    EXPECT_EQ(conditional.root->name, "__ternary");
    EXPECT_EQ(conditional.root->right->name, "__ternary_pair");

    // Hand-built trees of other shapes evaluate to NaN rather than failing.
    const auto odd = ExprNode::make_func("__ternary", ExprNode::make_number(1),
                                         ExprNode::make_number(2));
    // "__ternary" whose right child is a plain number, not a __ternary_pair, evaluates to NaN.
    EXPECT_TRUE(std::isnan(evaluate(*odd, {})));
    const auto plus = ExprNode::make_unary('+', ExprNode::make_number(3));
    EXPECT_EQ(evaluate(*plus, {}), 3);
    // '&' is no operator of the language, so a binary node with it evaluates to NaN.
    const auto unknown = ExprNode::make_binary('&', ExprNode::make_number(1),
                                               ExprNode::make_number(2));
    EXPECT_TRUE(std::isnan(evaluate(*unknown, {})));
}

// Nesting is bounded: deep input is refused with a message instead of overflowing the stack,
// while nesting below the bound parses and evaluates.
TEST(ExpressionTest, NestingDepthIsBounded) {
    const int limit = ExpressionParser::kMaxNesting;
    const auto repeat = [](const std::string& part, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += part;
        return text;
    };
    const std::string too_deep = "Expression nested too deeply";
    // Each input goes down a different path: parentheses, unary minus, right-grouping ^,
    // left-grouping + and *, calls, unclosed brackets, and one level past the limit after a
    // prefix.
    const std::string deep_inputs[] = {
        repeat("(", 50000) + "1" + repeat(")", 50000),
        repeat("-", 50000) + "1",
        repeat("2^", 50000) + "1",
        repeat("1+", 50000) + "1",
        repeat("x*", 50000) + "x",
        repeat("sin(", 50000) + "1" + repeat(")", 50000),
        repeat("(", 50000),
        "1 + " + repeat("(", limit + 1) + "1" + repeat(")", limit + 1),
    };
    for (const std::string& text : deep_inputs) {
        ExpressionParser parser;
        EXPECT_FALSE(parser.parse(text)) << text.substr(0, 20);
        // rfind(too_deep, 0) == 0 checks only that the message starts with the phrase, so extra
        // detail after it is allowed.
        EXPECT_EQ(parser.error().rfind(too_deep, 0), 0u) << parser.error();
    }

    // Eight levels below the limit leaves room for the evaluator's own nesting.
    expect_value(repeat("(", limit - 8) + "1" + repeat(")", limit - 8), 1);
    // An even count of minus signs cancels out, giving 1.
    expect_value(repeat("-", 100) + "1", 1);
    // limit - 8 copies of "1+" plus a final "1" add up limit - 7 ones.
    expect_value(repeat("1+", limit - 8) + "1", static_cast<float>(limit - 7));
    // A formula filling the dialog's 1023-byte field is always within the bound.
    expect_value(repeat("1+", 511) + "1", 512);
}

// Formulas read "1.5" as one and a half even when the host has a decimal-comma locale.
TEST(ExpressionTest, NumbersIgnoreTheProcessLocale) {
    test::CommaLocale locale;
    // Without a decimal-comma locale the test would prove nothing, so it is skipped rather than
    // passed.
    if (!locale.ready()) GTEST_SKIP() << "cannot build a decimal-comma locale here";
    expect_value("1.5 * 2", 3);
    expect_value("2.5e-1", 0.25f);
    // Under the comma locale a comma is still no decimal point: "1,5" stops at index 1.
    EXPECT_EQ(error_of("1,5"), "Unexpected character at position 1: ','");
}

}  // namespace
}  // namespace quorvel
