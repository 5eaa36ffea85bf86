// The line the parser gives back for a text it cannot read, and the refusal of deep nesting. The
// parser only returns its line: nothing reaches standard output or standard error.
#include "expression/expression.h"

#include <gtest/gtest.h>

#include <string>

using grammar::expression;

namespace {

const std::string no_expression =
    "parse error matching tao::pegtl::pad<grammar::expression::r_expr, "
    "tao::pegtl::ascii::space, tao::pegtl::ascii::space>";
const std::string text_left = "parse error matching tao::pegtl::eof";
const std::string too_deep = "nesting deeper than 256 levels";

struct error_case
{
    std::string text;
    std::string line;
};

// What parse returns, and what it wrote meanwhile on either stream.
struct parse_outcome
{
    grammar::parse_result result;
    std::string out, err;
};

parse_outcome parse_quietly(expression &e, std::string const &text)
{
    parse_outcome o;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    o.result = e.parse(text.c_str());
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

void expect_error(error_case const &c)
{
    SCOPED_TRACE("text: " + c.text.substr(0, 40));
    expression e;
    parse_outcome const o = parse_quietly(e, c.text);
    EXPECT_FALSE(o.result.ok);
    EXPECT_EQ(std::string(o.result.message.c_str()), c.line);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
}

std::string repeat(std::string const &piece, int n)
{
    std::string text;
    for (int i = 0; i < n; i++) text += piece;
    return text;
}

} // namespace

TEST(expression_parse, reports_where_no_expression_begins)
{
    const error_case cases[] = {
        {"", "parse error: expression:1:0(0): " + no_expression},
        {"   ", "parse error: expression:1:3(3): " + no_expression},
        {"X", "parse error: expression:1:0(0): " + no_expression},
        {"  X", "parse error: expression:1:2(2): " + no_expression},
        {"PI", "parse error: expression:1:0(0): " + no_expression},
        {".5", "parse error: expression:1:0(0): " + no_expression},
        {"sin x", "parse error: expression:1:0(0): " + no_expression},
        {"atan2(1)", "parse error: expression:1:0(0): " + no_expression},
        {"max(1,2,3)", "parse error: expression:1:0(0): " + no_expression},
        {"Sin(x)", "parse error: expression:1:0(0): " + no_expression},
        {"*2", "parse error: expression:1:0(0): " + no_expression},
        // An unfinished first operand: the position is where the ")" was missing.
        {"(2", "parse error: expression:1:2(2): " + no_expression},
        {"  (", "parse error: expression:1:3(3): " + no_expression},
        {"((x)", "parse error: expression:1:4(4): " + no_expression},
        {"\n\n(x+", "parse error: expression:3:2(4): " + no_expression},
    };
    for (auto const &c : cases) expect_error(c);
}

TEST(expression_parse, reports_text_left_after_the_expression)
{
    const error_case cases[] = {
        {"1+", "parse error: expression:1:1(1): " + text_left},
        {"2 3", "parse error: expression:1:2(2): " + text_left},
        {"0x", "parse error: expression:1:1(1): " + text_left},
        {"1e", "parse error: expression:1:1(1): " + text_left},
        {"0x1p", "parse error: expression:1:3(3): " + text_left},
        {"e2", "parse error: expression:1:1(1): " + text_left},
        {"1+(2", "parse error: expression:1:1(1): " + text_left},
        {"2x", "parse error: expression:1:1(1): " + text_left},
        {"2(x)", "parse error: expression:1:1(1): " + text_left},
        {"x)", "parse error: expression:1:1(1): " + text_left},
        {"2^", "parse error: expression:1:1(1): " + text_left},
        {"2***3", "parse error: expression:1:1(1): " + text_left},
        {"exp2", "parse error: expression:1:1(1): " + text_left},
        {"1,2", "parse error: expression:1:1(1): " + text_left},
        // A line feed starts a new line and resets the byte count within it.
        {"1\n+", "parse error: expression:2:0(2): " + text_left},
        {"x\n\n  y", "parse error: expression:3:2(5): " + text_left},
    };
    for (auto const &c : cases) expect_error(c);
}

// The outermost operand is level 1, and each parenthesis, call, sign and exponent adds a level.
// Level 257 is refused where it begins, before the parser recurses any deeper.
TEST(expression_parse, refuses_nesting_deeper_than_the_limit)
{
    const error_case cases[] = {
        {repeat("(", 256) + "x" + repeat(")", 256),
         "parse error: expression:1:256(256): " + too_deep},
        {repeat("(", 100000), "parse error: expression:1:256(256): " + too_deep},
        {repeat("-", 131072) + "x", "parse error: expression:1:256(256): " + too_deep},
        {"2^" + repeat("-", 100000) + "2", "parse error: expression:1:257(257): " + too_deep},
        {repeat("sin(", 30000), "parse error: expression:1:1024(1024): " + too_deep},
        {repeat("- (", 50000), "parse error: expression:1:384(384): " + too_deep},
        {repeat("x+(", 40000), "parse error: expression:1:768(768): " + too_deep},
    };
    for (auto const &c : cases) expect_error(c);
}

TEST(expression_parse, accepts_nesting_up_to_the_limit)
{
    const std::string texts[] = {
        repeat("(", 255) + "x" + repeat(")", 255),
        repeat("-", 255) + "x",
        repeat("sin(", 255) + "x" + repeat(")", 255),
    };
    for (auto const &text : texts) {
        expression e;
        parse_outcome const o = parse_quietly(e, text);
        EXPECT_TRUE(o.result.ok) << text.substr(0, 40);
        EXPECT_EQ(std::string(o.result.message.c_str()), "");
        EXPECT_EQ(o.out + o.err, "");
    }
}

// jn and yn take an order: an integer constant from -50 to 50, refused where the call begins.
TEST(expression_parse, refuses_an_order_that_is_no_integer_constant)
{
    const std::string jn = "the order of jn must be an integer constant from -50 to 50";
    const std::string yn = "the order of yn must be an integer constant from -50 to 50";
    const error_case cases[] = {
        {"jn(0.5, x)", "parse error: expression:1:0(0): " + jn},
        {"jn(x, 1)", "parse error: expression:1:0(0): " + jn},
        {"jn(2*x, 1)", "parse error: expression:1:0(0): " + jn},
        {"yn(51, x)", "parse error: expression:1:0(0): " + yn},
        {"1 + yn(-51, x)", "parse error: expression:1:4(4): " + yn},
        {"jn(1/0, x)", "parse error: expression:1:0(0): " + jn},
        // The inner call has an order; its value is none.
        {"jn(jn(1, 1), x)", "parse error: expression:1:0(0): " + jn},
        {"sin(yn(3.5, x))", "parse error: expression:1:4(4): " + yn},
    };
    for (auto const &c : cases) expect_error(c);
    for (const char *text : {"jn(50, x)", "yn(-50, x)", "jn(2^3, x)", "jn(-0, x)", "jn(0.5e1, x)",
                             "yn(jn(0, 0), jn(1, x))"}) {
        expression e;
        EXPECT_TRUE(e.parse(text)) << text;
    }
}
