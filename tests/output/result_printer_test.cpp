// The result printer's exact texts: the C function in the three output types, the optional
// weight line, the range texts as typed, the degenerate polynomials, and the progress line.
#include "printer_test_util.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using zil::polynomial;
using zil::real;

namespace {

// Coefficients exact in double, so that their printed digits are known.
polynomial<real> make(std::initializer_list<double> coefficients)
{
    // A coefficient's index is its power: make({0.5, -1.25, 3}) is 3x^2 - 1.25x + 0.5. Zeros at
    // the end of the list stay in the polynomial here; printed_from is what trims them.
    polynomial<real> p;
    for (double c : coefficients) p.m_coefficients.push(real(c));
    return p;
}

// The coefficients are rounded to the type by printed_from before printing. A null weight gives a
// header without the weight line. func is last here but third in printed_from, hence the reordered
// call.
std::string c_code(polynomial<real> const &p, output_type const &type, const char *weight,
                   const char *xmin = "-1", const char *xmax = "1", const char *func = "exp(x)")
{
    return printed_text(printed_from(p, type, func, weight, xmin, xmax));
}

// Unlike c_code this skips printed_function, so no coefficient is rounded to an output type first;
// digits sets how far each is written out.
std::string progress(polynomial<real> const &p, int digits)
{
    return written([&](FILE *out) { print_progress(out, p, digits); });
}

} // namespace

// The coefficients are exact in float as well, so the three texts differ in type name and literal
// suffix alone. At x = 2 the printed steps give 3, then 3*2 - 1.25 = 4.75, then 4.75*2 + 0.5 = 10.
TEST(print_function_c, degree_two_in_each_type)
{
    polynomial<real> p = make({0.5, -1.25, 3});
    struct
    {
        output_type const &type;
        const char *expected;
    } cases[] = {
        {double_output, "/* Approximation of f(x) = exp(x)\n"
                        " * on interval [ -1, 1 ]\n"
                        " * with a polynomial of degree 2. */\n"
                        "double f(double x)\n"
                        "{\n"
                        "    double u = 3.0;\n"
                        "    u = u * x + -1.25;\n"
                        "    return u * x + 5.0e-1;\n"
                        "}\n"},
        {float_output, "/* Approximation of f(x) = exp(x)\n"
                       " * on interval [ -1, 1 ]\n"
                       " * with a polynomial of degree 2. */\n"
                       "float f(float x)\n"
                       "{\n"
                       "    float u = 3.0f;\n"
                       "    u = u * x + -1.25f;\n"
                       "    return u * x + 5.0e-1f;\n"
                       "}\n"},
        {long_double_output, "/* Approximation of f(x) = exp(x)\n"
                             " * on interval [ -1, 1 ]\n"
                             " * with a polynomial of degree 2. */\n"
                             "long double f(long double x)\n"
                             "{\n"
                             "    long double u = 3.0l;\n"
                             "    u = u * x + -1.25l;\n"
                             "    return u * x + 5.0e-1l;\n"
                             "}\n"},
    };
    for (auto const &c : cases) EXPECT_EQ(c_code(p, c.type, nullptr), c.expected) << c.type.name;
}

TEST(print_function_c, weight_line_and_range_texts_as_typed)
{
    std::string text = c_code(make({1, 2}), double_output, "x*x", "0", "pi/4", "atan(exp(1+x))");
    EXPECT_EQ(text, "/* Approximation of f(x) = atan(exp(1+x))\n"
                    " * with weight function g(x) = x*x\n"
                    " * on interval [ 0, pi/4 ]\n"
                    " * with a polynomial of degree 1. */\n"
                    "double f(double x)\n"
                    "{\n"
                    "    double u = 2.0;\n"
                    "    return u * x + 1.0;\n"
                    "}\n");
    // Percent signs and spaces in the texts are printed, not interpreted.
    std::string odd = c_code(make({1, 2}), double_output, "100%s", " -1e+0 ", "2 % 3", "x%d");
    EXPECT_NE(odd.find("f(x) = x%d\n"), std::string::npos);
    EXPECT_NE(odd.find("g(x) = 100%s\n"), std::string::npos);
    // Of the two spaces after the bracket, one belongs to the layout and one to the typed " -1e+0
    // "; trimming the text would leave one.
    EXPECT_NE(odd.find("[  -1e+0 , 2 % 3 ]\n"), std::string::npos);
}

TEST(print_function_c, middle_lines_in_descending_powers_zeros_left_out)
{
    // The zero coefficient of x still needs its multiplication, or the higher terms would lose a
    // power; just the addition is dropped. At x = 2: 0.25, then 0.25*2 - 2 = -1.5, then -3, and
    // -3*2 + 1 = -5, which is 1 - 2*4 + 0.25*8.
    std::string text = c_code(make({1, 0, -2, 0.25}), float_output, nullptr);
    EXPECT_EQ(text, "/* Approximation of f(x) = exp(x)\n"
                    " * on interval [ -1, 1 ]\n"
                    " * with a polynomial of degree 3. */\n"
                    "float f(float x)\n"
                    "{\n"
                    "    float u = 2.5e-1f;\n"
                    "    u = u * x + -2.0f;\n"
                    "    u = u * x;\n"
                    "    return u * x + 1.0f;\n"
                    "}\n");
}

// With no power of x left there is no u to build: the body is a single return, and (void)x keeps
// the parameter used. A polynomial without coefficients must take the same shape, with a zero
// literal of its type and a header saying degree 0.
TEST(print_function_c, degenerate_polynomials_still_return)
{
    struct
    {
        polynomial<real> p;
        output_type const &type;
        const char *body;
    } cases[] = {
        {make({2.5}), double_output, "    return 2.5;\n"},
        {make({-0.5}), float_output, "    return -5.0e-1f;\n"},
        {polynomial<real>(), double_output, "    return 0.0;\n"},
        {polynomial<real>(), float_output, "    return 0.0f;\n"},
        {polynomial<real>(), long_double_output, "    return 0.0l;\n"},
    };
    for (auto const &c : cases) {
        std::string expected = std::string("/* Approximation of f(x) = exp(x)\n"
                                           " * on interval [ -1, 1 ]\n"
                                           " * with a polynomial of degree 0. */\n") +
                               c.type.name + " f(" + c.type.name + " x)\n{\n    (void)x;\n" +
                               c.body + "}\n";
        EXPECT_EQ(c_code(c.p, c.type, nullptr), expected);
    }
}

// The sign doubles as the separator: a negative coefficient brings its own minus, and the others
// after the first get a plus.
TEST(print_progress, signs_and_powers)
{
    struct
    {
        polynomial<real> p;
        // Significant digits, not decimals: 1/3 with 5 gives 3.3333e-1. Trailing zeros are dropped
        // down to one decimal, so 3 with 17 digits is 3.0.
        int digits;
        const char *expected;
    } cases[] = {
        {make({0.5, -1.25, 3}), 17, "5.0e-1-1.25*x+3.0*x**2\n"},
        // A zero after the first coefficient is non-negative and gets its "+".
        {make({-1, 0, 0, 2}), 8, "-1.0+0.0*x+0.0*x**2+2.0*x**3\n"},
        {make({0, 1}), 20, "0.0+1.0*x\n"},
        {make({1.0 / 3}), 5, "3.3333e-1\n"},
        {make({-2}), 8, "-2.0\n"},
        {polynomial<real>(), 17, "0.0\n"},
    };
    for (auto const &c : cases) EXPECT_EQ(progress(c.p, c.digits), c.expected);
}

TEST(print_progress, ten_powers)
{
    polynomial<real> p;
    for (int i = 0; i <= 10; i++) p.m_coefficients.push(real(i % 2 ? -1 : 1));
    EXPECT_EQ(progress(p, 8), "1.0-1.0*x+1.0*x**2-1.0*x**3+1.0*x**4-1.0*x**5+1.0*x**6-1.0*x**7+"
                              "1.0*x**8-1.0*x**9+1.0*x**10\n");
}

TEST(print_function_languages, glsl_and_rust_texts)
{
    printed_function f = printed_from(make({0.5, 0, 3}), float_output, "x*/2+1\n");
    f.name = "kernel";
    EXPECT_EQ(printed_text(f, {language::glsl, 0}), "/* Approximation of f(x) = x* /2+1\n"
                                                    "\n"
                                                    " * on interval [ -1, 1 ]\n"
                                                    " * with a polynomial of degree 2. */\n"
                                                    "float kernel(float x)\n"
                                                    "{\n"
                                                    "    float u = 3.0;\n"
                                                    "    u = u * x;\n"
                                                    "    return u * x + 5.0e-1;\n"
                                                    "}\n");
    // u is rebound by a new let because a plain let is immutable, and the last expression, having
    // no semicolon, is the return value.
    EXPECT_EQ(printed_text(f, {language::rust, 0}), "// Approximation of f(x) = x*/2+1 \n"
                                                    "// on interval [ -1, 1 ]\n"
                                                    "// with a polynomial of degree 2.\n"
                                                    "pub fn kernel(x: f32) -> f32 {\n"
                                                    "    let u: f32 = 3.0;\n"
                                                    "    let u = u * x;\n"
                                                    "    u * x + 5.0e-1\n"
                                                    "}\n");
    // A constant leaves the parameter unused: Rust's is named _x to avoid the warning, while
    // GLSL's stays x with no (void) line. The capital in the name is what calls for the
    // non_snake_case attribute.
    printed_function d = printed_from(make({-1.25}), double_output);
    d.name = "Constant";
    std::string glsl = printed_text(d, {language::glsl, 450});
    // The 4 skips the marker itself, so the comparison starts at the signature. If the marker were
    // missing, npos + 4 would wrap round to 3 and the texts would simply differ, with no exception
    // from substr.
    EXPECT_EQ(glsl.substr(glsl.find(" */\n") + 4),
              "double Constant(double x)\n{\n    return -1.25lf;\n}\n");
    std::string rust = printed_text(d, {language::rust, 0});
    EXPECT_EQ(rust.substr(rust.find("degree 0.\n") + 10),
              "#[allow(non_snake_case)]\npub fn Constant(_x: f64) -> f64 {\n    -1.25\n}\n");
}
