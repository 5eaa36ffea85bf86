// --calc: the value of one constant expression with 40 significant digits, or the reason why
// there is none. Expected digits of pi and 1/3 from mpmath:
//   python3 -c "import mpmath as m; m.mp.dps=60; print(m.nstr(m.pi, 40))"
#include "cli_harness.h"

#include <gtest/gtest.h>

namespace {

const std::string pi_40 = "3.141592653589793238462643383279502884197\n";
const std::string no_expression =
    "parse error matching tao::pegtl::pad<grammar::expression::r_expr, "
    "tao::pegtl::ascii::space, tao::pegtl::ascii::space>\n";
const std::string text_left = "parse error matching tao::pegtl::eof\n";

std::string error(std::string const &message)
{
    return "Error: " + message + "\n" + cli::hint;
}

// What --calc prints for a text that does not parse: the parser's position and complaint, then
// the error naming the text.
std::string parse_failure(int column, std::string const &complaint, std::string const &text)
{
    std::string const at = std::to_string(column);
    return "parse error: expression:1:" + at + "(" + at + "): " + complaint +
           error("invalid range syntax: " + text);
}

} // namespace

TEST(calc_cli, prints_the_value_with_40_digits)
{
    const cli::row rows[] = {
        {{"--calc", "1+2"}, 0, "3.0\n", ""},
        {{"--calc", "pi"}, 0, pi_40, ""},
        {{"--calc", "\u03c0"}, 0, pi_40, ""},
        {{"--calc", "atan2(1,1)*4"}, 0, pi_40, ""},
        {{"--calc", "1/3"}, 0, "3.333333333333333333333333333333333333333e-1\n", ""},
        {{"--calc", "2^-2"}, 0, "2.5e-1\n", ""},
        {{"--calc", "-2^2"}, 0, "-4.0\n", ""},
        {{"--calc", "2^3^2"}, 0, "6.4e+1\n", ""},
        {{"--calc", " 2 * ( 3 + 4 ) "}, 0, "1.4e+1\n", ""},
    };
    for (auto const &r : rows) cli::expect(r);
}

TEST(calc_cli, ends_the_option_loop)
{
    const cli::row rows[] = {
        {{"--calc", "2", "-d", "0"}, 0, "2.0\n", ""},
        {{"--calc", "2", "--bogus"}, 0, "2.0\n", ""},
        {{"-d", "3", "--calc", "5"}, 0, "5.0\n", ""},
    };
    for (auto const &r : rows) cli::expect(r);
}

TEST(calc_cli, rejects_texts_without_a_constant_value)
{
    std::string deep(100000, '(');
    const cli::row rows[] = {
        {{"--calc", "x"}, 1, error("invalid range: expression must be constant"), ""},
        {{"--calc", "0*x"}, 1, error("invalid range: expression must be constant"), ""},
        {{"--calc", "1+"}, 1, parse_failure(1, text_left, "1+"), ""},
        {{"--calc", ""}, 1, parse_failure(0, no_expression, ""), ""},
        {{"--calc", "2x"}, 1, parse_failure(1, text_left, "2x"), ""},
        {{"--calc", "100%"}, 1, parse_failure(3, text_left, "100%"), ""},
        {{"--calc", deep}, 1, parse_failure(256, "nesting deeper than 256 levels\n", deep), ""},
    };
    for (auto const &r : rows) cli::expect(r);
}
