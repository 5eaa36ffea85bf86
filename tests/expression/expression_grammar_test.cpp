// The programs the parser builds: which operations, in which order, with which constants.
#include "expression_test_util.h"

#include "zil/math/real_constants.h"

#include <gtest/gtest.h>

#include <vector>

using expression_test::listing;
using expression_test::same_bits;
using grammar::expression;

namespace {

struct program_case
{
    const char *text;
    const char *program;
    std::vector<const char *> constants; // as read by real's text constructor
};

void expect_program(program_case const &c)
{
    SCOPED_TRACE(std::string("text: ") + c.text);
    expression e;
    ASSERT_TRUE(e.parse(c.text));
    EXPECT_EQ(listing(e), c.program);
    ASSERT_EQ(e.m_constants.count(), static_cast<int64_t>(c.constants.size()));
    for (size_t i = 0; i < c.constants.size(); i++)
        EXPECT_TRUE(same_bits(e.m_constants[i], zil::real(c.constants[i])))
            << "constant " << i << " should be " << c.constants[i];
}

} // namespace

TEST(expression_grammar, precedence_and_associativity)
{
    const program_case cases[] = {
        {"atan(exp(1+x))", "c0 x add exp atan", {"1"}},
        {"1+2*3", "c0 c1 c2 mul add", {"1", "2", "3"}},
        {"(1+2)*3", "c0 c1 add c2 mul", {"1", "2", "3"}},
        {"1-2-3", "c0 c1 sub c2 sub", {"1", "2", "3"}},
        {"1-(2-3)", "c0 c1 c2 sub sub", {"1", "2", "3"}},
        {"8/4/2", "c0 c1 div c2 div", {"8", "4", "2"}},
        {"8/4*2", "c0 c1 div c2 mul", {"8", "4", "2"}},
        {"1+1", "c0 c1 add", {"1", "1"}},
        // Powers group from the left: 2^3^2 is (2^3)^2.
        {"2^3^2", "c0 c1 pow c2 pow", {"2", "3", "2"}},
        {"2**3**2", "c0 c1 pow c2 pow", {"2", "3", "2"}},
        {"2^3*4", "c0 c1 pow c2 mul", {"2", "3", "4"}},
        // A prefix sign takes the whole power chain, but binds tighter than a product.
        {"-2^2", "c0 c1 pow minus", {"2", "2"}},
        {"-x*2", "x minus c0 mul", {"2"}},
        {"--x", "x minus minus", {}},
        {"+x", "x", {}},
        {"-+-x", "x minus minus", {}},
        {"1--1", "c0 c1 minus sub", {"1", "1"}},
        {"1+-1", "c0 c1 minus add", {"1", "1"}},
        {"2*-3", "c0 c1 minus mul", {"2", "3"}},
        {"2/-x", "c0 x minus div", {"2"}},
        {"pow(2,3)^2", "c0 c1 pow c2 pow", {"2", "3", "2"}},
    };
    for (auto const &c : cases) expect_program(c);
}

TEST(expression_grammar, signs_in_exponents)
{
    const program_case cases[] = {
        {"2^-2", "c0 c1 minus pow", {"2", "2"}},
        {"2^--2", "c0 c1 minus minus pow", {"2", "2"}},
        {"2^+2", "c0 c1 pow", {"2", "2"}},
        {"2^-+-2", "c0 c1 minus minus pow", {"2", "2"}},
        {"2**-x", "c0 x minus pow", {"2"}},
        // The exponent is a single terminal: what follows it belongs to the outer rules.
        {"2^-x*3", "c0 x minus pow c1 mul", {"2", "3"}},
        {"2^-(x+1)", "c0 x c1 add minus pow", {"2", "1"}},
    };
    for (auto const &c : cases) expect_program(c);
}

TEST(expression_grammar, superscripts)
{
    const program_case cases[] = {
        {"x\u00b2", "x c0 pow", {"2"}},
        {"x\u00b2\u00b3", "x c0 pow", {"23"}},
        {"x\u2070\u00b9\u2074\u2079", "x c0 pow", {"149"}},
        {"x\u00b9\u00b2\u00b3\u2074\u2075\u2076\u2077\u2078\u2079\u2070",
         "x c0 pow",
         {"1234567890"}},
        {"x \u00b3", "x c0 pow", {"3"}},
        {"2^3\u00b2", "c0 c1 c2 pow pow", {"2", "3", "2"}},
        {"x\u00b2^3", "x c0 pow c1 pow", {"2", "3"}},
        {"(x+1)\u00b2", "x c0 add c1 pow", {"1", "2"}},
        {"sin(x)\u00b2", "x sin c0 pow", {"2"}},
        {"-x\u00b2", "x c0 pow minus", {"2"}},
    };
    for (auto const &c : cases) expect_program(c);

    expression e;
    ASSERT_TRUE(e.parse("pi\u00b9"));
    EXPECT_EQ(listing(e), "c0 c1 pow");
    ASSERT_EQ(e.m_constants.count(), 2);
    EXPECT_TRUE(same_bits(e.m_constants[0], zil::real_pi()));
    EXPECT_TRUE(same_bits(e.m_constants[1], zil::real(1.0)));
}

// Every row of the table of functions is callable by its name with its number of arguments,
// and by no other number.
TEST(expression_grammar, every_function_of_the_table_is_called_by_its_name)
{
    // A function of an order takes a constant first.
    for (grammar::function const &f : grammar::functions) {
        std::string name(f.m_name);
        std::string first = f.m_order_first ? "2" : "x";
        std::string call = name + (f.m_arity == 1 ? "(x)" : "(" + first + ", x)");
        std::string wrong = name + (f.m_arity == 1 ? "(x, x)" : "(" + first + ")");
        std::string program = f.m_arity == 1 ? "x" : f.m_order_first ? "c0 x" : "x x";
        expression e;
        ASSERT_TRUE(e.parse(call.c_str())) << call;
        EXPECT_EQ(listing(e), program + " " + name);
        EXPECT_FALSE(e.parse(wrong.c_str())) << wrong;
    }
}

TEST(expression_grammar, every_function_name_even_behind_a_shorter_prefix)
{
    const program_case cases[] = {
        {"abs(x)", "x abs", {}},
        {"sqrt(x)", "x sqrt", {}},
        {"cbrt(x)", "x cbrt", {}},
        {"exp2(x)", "x exp2", {}},
        {"exp(x)", "x exp", {}},
        {"log10(x)", "x log10", {}},
        {"log2(x)", "x log2", {}},
        {"log(x)", "x log", {}},
        {"sinh(x)", "x sinh", {}},
        {"cosh(x)", "x cosh", {}},
        {"tanh(x)", "x tanh", {}},
        {"sin(x)", "x sin", {}},
        {"cos(x)", "x cos", {}},
        {"tan(x)", "x tan", {}},
        {"asin(x)", "x asin", {}},
        {"acos(x)", "x acos", {}},
        {"atan(x)", "x atan", {}},
        {"atan2(x,2)", "x c0 atan2", {"2"}},
        {"pow(x,2)", "x c0 pow", {"2"}},
        {"min(x,2)", "x c0 min", {"2"}},
        {"max(2,x)", "c0 x max", {"2"}},
        {"expm1(x)", "x expm1", {}},
        {"log1p(x)", "x log1p", {}},
        {"erf(x)", "x erf", {}},
        {"erfc(x)", "x erfc", {}},
        {"erfc(erf(expm1(log1p(x))))", "x log1p expm1 erf erfc", {}},
        {"exp(exp2(x))", "x exp2 exp", {}},
        {"log(log10(x))", "x log10 log", {}},
        // The argument of a call is a whole expression.
        {"atan2(x+1, 2*x)", "x c0 add c1 x mul atan2", {"1", "2"}},
        {"sin(cos(tan(x)))", "x tan cos sin", {}},
        // Behind asin, acos, atan, sin, cos, tan, and the constant e.
        {"asinh(acosh(atanh(x)))", "x atanh acosh asinh", {}},
        {"sinpi(cospi(tanpi(x)))", "x tanpi cospi sinpi", {}},
        {"ei(x)", "x ei", {}},
        // An order is a constant expression before the argument.
        {"jn(2*3-1, x)", "c0 c1 mul c2 sub x jn", {"2", "3", "1"}},
    };
    for (auto const &c : cases) expect_program(c);
}

TEST(expression_grammar, hexadecimal_and_decimal_numbers)
{
    const program_case cases[] = {
        {"12", "c0", {"12"}},
        {"007", "c0", {"7"}},
        {"1.", "c0", {"1"}},
        {"1.5", "c0", {"15e-1"}},
        {"1.e2", "c0", {"100"}},
        {"2.5E-1", "c0", {"0.25"}},
        {"1e+2", "c0", {"100"}},
        {"0x1p4", "c0", {"16"}},
        {"0X1.8P1", "c0", {"3"}},
        {"0xA.8", "c0", {"0x15p-1"}},
        {"0xff", "c0", {"255"}},
        {"0x1.p-2", "c0", {"0x4p-4"}},
        {"0x1P+3", "c0", {"8"}},
        {"1e2*3", "c0 c1 mul", {"100", "3"}},
        {"0x1p1^2", "c0 c1 pow", {"2", "2"}},
    };
    for (auto const &c : cases) expect_program(c);
}

TEST(expression_grammar, named_constants)
{
    struct named
    {
        const char *text;
        zil::real const &value;
    };
    const named cases[] = {
        {"e", zil::real_e()},     {"pi", zil::real_pi()},      {"\u03c0", zil::real_pi()},
        {"tau", zil::real_2pi()}, {"\u03c4", zil::real_2pi()},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.text);
        expression e;
        ASSERT_TRUE(e.parse(c.text));
        EXPECT_EQ(listing(e), "c0");
        ASSERT_EQ(e.m_constants.count(), 1);
        EXPECT_TRUE(same_bits(e.m_constants[0], c.value));
    }

    // Every occurrence gets its own constant, in the order of the text.
    expression e;
    ASSERT_TRUE(e.parse("2*e+pi/\u03c4"));
    EXPECT_EQ(listing(e), "c0 c1 mul c2 c3 div add");
    ASSERT_EQ(e.m_constants.count(), 4);
    EXPECT_TRUE(same_bits(e.m_constants[0], zil::real(2.0)));
    EXPECT_TRUE(same_bits(e.m_constants[1], zil::real_e()));
    EXPECT_TRUE(same_bits(e.m_constants[2], zil::real_pi()));
    EXPECT_TRUE(same_bits(e.m_constants[3], zil::real_2pi()));
}

TEST(expression_grammar, spaces_and_line_feeds)
{
    const program_case cases[] = {
        {"   x   ", "x", {}},
        {" \t\n1 \n+\r\n x \v\f", "c0 x add", {"1"}},
        {"sin ( x )", "x sin", {}},
        {"sin (x)", "x sin", {}},
        {"atan2 ( 1 ,\n x )", "c0 x atan2", {"1"}},
        {"2 ^ 3", "c0 c1 pow", {"2", "3"}},
        {"2 ** - 3", "c0 c1 minus pow", {"2", "3"}},
        {"- x", "x minus", {}},
        {"( 1 )", "c0", {"1"}},
    };
    for (auto const &c : cases) expect_program(c);
}

TEST(expression_grammar, parse_replaces_the_previous_program)
{
    expression e;
    ASSERT_TRUE(e.parse("x"));
    ASSERT_TRUE(e.parse("1"));
    EXPECT_EQ(listing(e), "c0");
    ASSERT_EQ(e.m_constants.count(), 1);
    EXPECT_TRUE(same_bits(e.m_constants[0], zil::real(1.0)));

    // A failed parse still leaves no trace of the program before it.
    ASSERT_TRUE(e.parse("x+2*x"));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(e.parse("("));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(e.m_constants.count(), 0);
    EXPECT_EQ(e.m_ops.count(), 0);
}

TEST(expression_grammar, long_sums_do_not_recurse)
{
    // 120 KB of x+x+...: the repetition runs in a loop, not one level per operand.
    std::string text = "x";
    while (text.size() < 120000) text += "+x";
    expression e;
    ASSERT_TRUE(e.parse(text.c_str()));
    EXPECT_EQ(e.m_ops.count(), static_cast<int64_t>(text.size()));
    EXPECT_EQ(e.m_stack_depth, 2);
}
