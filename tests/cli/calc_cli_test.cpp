// --calc: the value of one constant expression with 40 significant digits, or the reason why
// there is none. Expected digits of pi and 1/3 from mpmath:
//   python3 -c "import mpmath as m; m.mp.dps=60; print(m.nstr(m.pi, 40))"
#include "cli_harness.h"
#include "real_support.h"

#include "zil/math/real_constants.h"

#include <functional>
#include <gtest/gtest.h>
#include <mpfr.h>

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

// v with 40 significant digits rounded to nearest, in the calculator's form.
std::string forty_digits(mpfr_srcptr v)
{
    char digits[48];
    mpfr_exp_t exponent = 0;
    mpfr_get_str(digits, &exponent, 10, 40, v, MPFR_RNDN);
    std::string const d(digits[0] == '-' ? digits + 1 : digits);
    std::string text = std::string(digits[0] == '-' ? "-" : "") + d[0] + "." + d.substr(1);
    while (text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    long const e = long(exponent) - 1;
    if (e != 0) text += (e < 0 ? "e-" : "e+") + std::to_string(e < 0 ? -e : e);
    return text + "\n";
}

} // namespace

// The expected digits come from MPFR on the same reals the tool holds: 2^1000000 and 1e154
// are exact, pi is the tool's stored pi (cos of its half is minus half its distance from the
// true one, not zero). In the next four rows the digits after the 40th are a little above or
// below one half, which a rounding term just under half a unit rounds down.
TEST(calc_cli, huge_arguments_near_multiples_of_pi_and_near_ties_agree_with_mpfr)
{
    struct row
    {
        const char *text;
        std::function<void(mpfr_ptr)> value;
    };
    mpfr_t tool_pi;
    mpfr_init2(tool_pi, 600);
    real_test::to_mpfr(tool_pi, zil::real_pi());
    mpfr_t tiny;
    mpfr_init2(tiny, 600);
    real_test::to_mpfr(tiny, zil::real("1e-300"));
    auto const power_of_two = [](mpfr_ptr v, long e) { mpfr_set_ui_2exp(v, 1, e, MPFR_RNDN); };
    row const rows[] = {
        {"sin(2^1000000)",
         [&](mpfr_ptr v) {
             power_of_two(v, 1000000);
             mpfr_sin(v, v, MPFR_RNDN);
         }},
        {"cos(2^1000000)",
         [&](mpfr_ptr v) {
             power_of_two(v, 1000000);
             mpfr_cos(v, v, MPFR_RNDN);
         }},
        {"tan(-2^5000)",
         [&](mpfr_ptr v) {
             power_of_two(v, 5000);
             mpfr_tan(v, v, MPFR_RNDN);
             mpfr_neg(v, v, MPFR_RNDN);
         }},
        {"sin(2^512)",
         [&](mpfr_ptr v) {
             power_of_two(v, 512);
             mpfr_sin(v, v, MPFR_RNDN);
         }},
        {"sin(1e154)",
         [](mpfr_ptr v) {
             mpfr_set_str(v, "1e154", 10, MPFR_RNDN);
             mpfr_sin(v, v, MPFR_RNDN);
         }},
        {"cos(pi/2)",
         [&](mpfr_ptr v) {
             mpfr_div_2ui(v, tool_pi, 1, MPFR_RNDN);
             mpfr_cos(v, v, MPFR_RNDN);
         }},
        {"tan(pi/2)",
         [&](mpfr_ptr v) {
             mpfr_div_2ui(v, tool_pi, 1, MPFR_RNDN);
             mpfr_tan(v, v, MPFR_RNDN);
         }},
        {"sin(pi)", [&](mpfr_ptr v) { mpfr_sin(v, tool_pi, MPFR_RNDN); }},
        {"-500*log(2)",
         [](mpfr_ptr v) {
             mpfr_const_log2(v, MPFR_RNDN);
             mpfr_mul_si(v, v, -500, MPFR_RNDN);
         }},
        {"log(8)",
         [](mpfr_ptr v) {
             mpfr_set_ui(v, 8, MPFR_RNDN);
             mpfr_log(v, v, MPFR_RNDN);
         }},
        {"sqrt(1847)",
         [](mpfr_ptr v) {
             mpfr_set_ui(v, 1847, MPFR_RNDN);
             mpfr_sqrt(v, v, MPFR_RNDN);
         }},
        {"sqrt(865)",
         [](mpfr_ptr v) {
             mpfr_set_ui(v, 865, MPFR_RNDN);
             mpfr_sqrt(v, v, MPFR_RNDN);
         }},
        // 2^-58 = 3.46...8134765625e-18 is a midpoint of 40 digits, and real holds the sum as
        // 2^-58 itself: only an evaluation beyond 512 bits sees which side the sum is on.
        {"2^-58+1e-300",
         [&](mpfr_ptr v) {
             power_of_two(v, -58);
             mpfr_add(v, v, tiny, MPFR_RNDN);
         }},
        {"2^-58-1e-300",
         [&](mpfr_ptr v) {
             power_of_two(v, -58);
             mpfr_sub(v, v, tiny, MPFR_RNDN);
         }},
        {"2^-58", [&](mpfr_ptr v) { power_of_two(v, -58); }},
    };
    for (row const &r : rows) {
        mpfr_t v;
        mpfr_init2(v, 2000);
        r.value(v);
        cli::expect({{"--calc", r.text}, 0, forty_digits(v), ""});
        mpfr_clear(v);
    }
    mpfr_clear(tool_pi);
    mpfr_clear(tiny);
}

// Below the range as above it: a nonzero value that real cannot hold is no number.
TEST(calc_cli, values_below_the_range_are_not_finite)
{
    const cli::row rows[] = {
        {{"--calc", "exp(-7.5e8)"}, 1, error("value is not finite: exp(-7.5e8)"), cli::same_as_out},
        {{"--calc", "1e-323228497"}, 1, error("value is not finite: 1e-323228497"), cli::same_as_out},
        {{"--calc", "0x1p-1073741830"}, 1, error("value is not finite: 0x1p-1073741830"), cli::same_as_out},
        {{"--calc", "1e-200000000*1e-200000000"},
         1,
         error("value is not finite: 1e-200000000*1e-200000000"),
         cli::same_as_out},
        {{"--calc", "2^-1073741823"}, 1, error("value is not finite: 2^-1073741823"), cli::same_as_out},
        {{"--calc", "0*exp(-7.5e8)"}, 1, error("value is not finite: 0*exp(-7.5e8)"), cli::same_as_out},
        // The smallest decimals inside the range, and exact zeros, stay numbers.
        {{"--calc", "1e-323228496"}, 0, "1.0e-323228496\n", ""},
        {{"--calc", "0e-400000000"}, 0, "0.0\n", ""},
        {{"--calc", "exp(-7.5e8)-exp(-7.5e8)+0*1e-30"},
         1,
         error("value is not finite: exp(-7.5e8)-exp(-7.5e8)+0*1e-30"),
         cli::same_as_out},
        {{"--calc", "1-1"}, 0, "0.0\n", ""},
        {{"--calc", "log(1)*5"}, 0, "0.0\n", ""},
    };
    for (auto const &r : rows) cli::expect(r);
}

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

TEST(calc_cli, decimal_constants_that_are_exact_in_binary_cancel_exactly)
{
    // Each constant reads as the nearest real: 0.5, 1.5, 0.125 and 1e22 are that real itself,
    // and 1.536 is 2^10 times the nearest real to 1.5e-3. The nearest real to 0.1 times 10
    // truncates to exactly 1 (it read as 1 - 2^-512 when the reader scaled by pow(10, -1)).
    const cli::row rows[] = {
        {{"--calc", "0.5-1/2"}, 0, "0.0\n", ""},
        {{"--calc", "1.5-3/2"}, 0, "0.0\n", ""},
        {{"--calc", "0.125*8-1"}, 0, "0.0\n", ""},
        {{"--calc", "1e22-10^22"}, 0, "0.0\n", ""},
        {{"--calc", "1.5e-3*2^10-1.536"}, 0, "0.0\n", ""},
        {{"--calc", "0.1*10-1"}, 0, "0.0\n", ""},
    };
    for (auto const &r : rows) cli::expect(r);
}

TEST(calc_cli, special_functions_keep_their_digits_where_the_plain_forms_cancel)
{
    // mpmath, 60 digits: log1p(1e-30), expm1(-1e-20), erfc(27), erf(-3), log1p(3), expm1(1).
    const cli::row rows[] = {
        {{"--calc", "log1p(1e-30)"}, 0, "9.999999999999999999999999999995e-31\n", ""},
        {{"--calc", "expm1(-1e-20)"}, 0, "-9.99999999999999999995e-21\n", ""},
        {{"--calc", "erfc(27)"}, 0, "5.237048923789255685016067682849547090934e-319\n", ""},
        {{"--calc", "erf(-3)"}, 0, "-9.999779095030014145586272238704176796202e-1\n", ""},
        {{"--calc", "log1p(3)"}, 0, "1.386294361119890618834464242916353136151\n", ""},
        {{"--calc", "expm1(1)"}, 0, "1.718281828459045235360287471352662497757\n", ""},
        {{"--calc", "log1p(-1)"}, 1, error("value is not finite: log1p(-1)"), cli::same_as_out},
        {{"--calc", "log1p(-2)"}, 1, error("value is not finite: log1p(-2)"), cli::same_as_out},
        {{"--calc", "expm1(1e10)"}, 1, error("value is not finite: expm1(1e10)"), cli::same_as_out},
        {{"--calc", "erfc(1e6)"}, 1, error("value is not finite: erfc(1e6)"), cli::same_as_out},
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
    // Standard error: the diagnostic of a text that does not parse, the error lines again
    // (standard output is a pipe), and a line saying that the range was the expression.
    std::string const not_read = "That is the expression of --calc, which cannot be read.\n";
    std::string const uses_x = "That is the expression of --calc, which must not use x.\n";
    const struct
    {
        cli::row row;
        std::string note;
    } cases[] = {
        {{{"--calc", "x"}, 1, error("invalid range: expression must be constant"), cli::any},
         uses_x},
        {{{"--calc", "0*x"}, 1, error("invalid range: expression must be constant"), cli::any},
         uses_x},
        {{{"--calc", "1+"}, 1, parse_failure(1, text_left, "1+"), cli::any}, not_read},
        {{{"--calc", ""}, 1, parse_failure(0, no_expression, ""), cli::any}, not_read},
        {{{"--calc", "2x"}, 1, parse_failure(1, text_left, "2x"), cli::any}, not_read},
        {{{"--calc", "100%"}, 1, parse_failure(3, text_left, "100%"), cli::any}, not_read},
        {{{"--calc", deep},
          1,
          parse_failure(256, "nesting deeper than 256 levels\n", deep),
          cli::any},
         not_read},
    };
    for (auto const &c : cases) {
        cli::expect(c.row);
        cli::result const r = cli::run(c.row.args);
        std::string const tail = *c.row.out + c.note;
        ASSERT_GE(r.err.size(), tail.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
        bool const parsed = c.note == uses_x;
        EXPECT_EQ(r.err.rfind("column ", 0) == 0, !parsed) << r.err;
        if (parsed) {
            EXPECT_EQ(r.err, tail);
        }
    }
}

TEST(calc_cli, values_that_are_not_finite_are_errors)
{
    // Each text has a step whose value is not a finite real: one more operation must not turn
    // it into an ordinary-looking number.
    const char *texts[] = {
        "0/0",
        "0*(1/0)",
        "(1/0)-(1/0)",
        "(1/0)/(1/0)",
        "sin(0)/0",
        "(1/0)*0.5",
        "log(0)/2",
        "1e999999999/10",
        "1/(1/0)",
        "exp(-1/0)",
        "min(1/0, 1)",
        "atan(1/0)",
        "sqrt(1/0)",
        "sqrt(-1)",
        "log(-1)",
        "log2(-0.5)",
        "log10(0)",
        "pow(-8,1/3)",
        "(-1)^0.5",
        "(-8)^(1/3)",
        "pow(0,-1)",
        "0^-2",
        "asin(1.5)",
        "acos(-1.01)",
        "asin(1+1e-100)",
        "exp(1e10)*0",
        "cosh(-1e10)",
        "sinh(1e10)/2",
        "exp2(1e10)",
        "pow(10,1e12)",
        "2^(2^40)",
        "1e300^1e10",
        "1e999999999-1e999999999",
        "exp(-1e10)",
        "1e-999999999*0",
    };
    for (const char *text : texts)
        cli::expect({{"--calc", text},
                     1,
                     error(std::string("value is not finite: ") + text),
                     cli::same_as_out});
}

TEST(calc_cli, finite_values_near_the_not_finite_ones_stay_values)
{
    const cli::row rows[] = {
        {{"--calc", "pow(-8,3)"}, 0, "-5.12e+2\n", ""},
        {{"--calc", "(-2)^2"}, 0, "4.0\n", ""},
        {{"--calc", "(-8)^(-1)"}, 0, "-1.25e-1\n", ""},
        {{"--calc", "0^0"}, 0, "1.0\n", ""},
        {{"--calc", "0^2"}, 0, "0.0\n", ""},
        {{"--calc", "0/1"}, 0, "0.0\n", ""},
        {{"--calc", "asin(1)*2"}, 0, pi_40, ""},
        {{"--calc", "acos(-1)"}, 0, pi_40, ""},
        {{"--calc", "sqrt(0)"}, 0, "0.0\n", ""},
        {{"--calc", "tanh(1e10)"}, 0, "1.0\n", ""},
        {{"--calc", "sin(1e300)*0"}, 0, "0.0\n", ""},
    };
    for (auto const &r : rows) cli::expect(r);
}
