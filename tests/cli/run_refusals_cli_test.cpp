// Runs that were refused for a reason that was not true, or answered with a silent choice: a
// steep finite function taken for a pole, f equal to its fixed terms, a power fixed twice, a
// form's coefficients judged by the powers of x, a target out of reach searched to the end,
// a range reaching below sqrt's domain, and a printed function whose evaluation overflows.
// What is printed is measured again from the compiled C.
#include "cli_harness.h"
#include "printed_measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string error(std::string const &message)
{
    return "Error: " + message + "\n" + cli::hint;
}

TEST(cli_run_refusals, the_true_reason)
{
    const cli::row rows[] = {
        // Finite, with a peak far narrower than any grid: too fast, not a pole.
        {{"-d", "4", "exp(-1e12*(x-1/3)^2)"},
         1,
         error("function varies too fast to resolve on this range: exp(-1e12*(x-1/3)^2)"),
         cli::any},
        // Poles at the same place still are.
        {{"-d", "4", "1/(x-1/3)"},
         1,
         error("function is not finite at x = 3.3333333333333333e-1: 1/(x-1/3)"),
         cli::any},
        {{"-d", "4", "1/(x-1/3)^2"},
         1,
         error("function is not finite at x = 3.3333333333333333e-1: 1/(x-1/3)^2"),
         cli::any},
        {{"--fix", "0=1", "--fix", "0=2", "-d", "3", "exp(x)"},
         1,
         error("invalid fixed coefficient: x^0 is fixed to both 1 and 2"),
         cli::same_as_out},
        {{"--fix", "0=1", "--fix", "1=1", "--fix", "0=3/3+1", "-d", "3", "exp(x)"},
         1,
         error("invalid fixed coefficient: x^0 is fixed to both 1 and 3/3+1"),
         cli::same_as_out},
        // Horner prints the powers of x, whose x^4 underflows double in a term of 0.1.
        {{"-r", "1e100:2e100", "log(x)"},
         1,
         error("the coefficient of x^4 is -5.6572e-402, below the smallest normal double, which "
               "would lose its accuracy; --long-double holds it"),
         cli::any},
        {{"--form", "shifted", "-r", "1e100:2e100", "log(x)"},
         1,
         error("the coefficient of (x - m)^4 is -5.6572e-402, below the smallest normal double, "
               "which would lose its accuracy; --long-double holds it"),
         cli::any},
        {{"--target", "1e-5", "abs(x)"},
         1,
         error("no degree up to 200 reaches the target error 1.0e-5: the error falls too "
               "slowly, from 1.5535e-2 at degree 18 to 8.2358e-3 at degree 34, like a power of "
               "the degree, which would leave about 1.4036e-3 at degree 200"),
         cli::any},
        {{"-d", "200", "-r", "0:1", "sqrt(x)"},
         1,
         error("the result could not be verified: in powers of x its terms reach 3.0453e+148 on "
               "this range, and their rounding to 512 bits, about 3.3996e-5, is more than its "
               "levelled error 7.0042099963037779e-4 allows; a lower degree cancels less"),
         cli::any},
        {{"-r", "-1e-300:1", "sqrt(x)"},
         1,
         error("function is not finite at x = -1.0e-300: sqrt(x)"),
         cli::any},
        {{"-r", "-1:1e-300", "sqrt(-x)"},
         1,
         error("function is not finite at x = 1.0e-300: sqrt(-x)"),
         cli::any},
        {{"--float", "3e38*exp(x)"},
         1,
         error("evaluating the printed function in float overflows: at x = 1.0 the step of the "
               "coefficient of x^1 reaches 5.1529e+38, beyond the largest float, 3.4028e+38"),
         cli::any},
        {{"1e308*exp(x)"},
         1,
         error("evaluating the printed function in double overflows: at x = 1.0 the step of "
               "the coefficient of x^0 reaches 2.7177e+308, beyond the largest double, "
               "1.7977e+308"),
         cli::any},
        {{"--float", "--form", "shifted", "-r", "0:0.2", "3e38*exp(x)"},
         1,
         error("evaluating the printed function in float overflows: at x = 2.0e-1 the step of "
               "the coefficient of (x - m)^1 reaches 3.487e+38, beyond the largest float, "
               "3.4028e+38"),
         cli::any},
    };
    for (auto const &row : rows) cli::expect(row);
}

// The printed C function in `type`, evaluated at xs (each converted to the type), one value
// per point.
std::vector<long double> compiled_values(std::string const &code, std::string const &type,
                                         std::vector<std::string> const &xs)
{
    std::ostringstream program;
    program << "#include <math.h>\n#include <stdio.h>\n" << code << "\nint main(void)\n{\n";
    for (std::string const &x : xs)
        program << "    printf(\"%.21Le\\n\", (long double)f((" << type << ")(" << x << ")));\n";
    program << "    return 0;\n}\n";
    return cli::compile_and_run(program.str());
}

// 2001 points evenly over [a, b], as C expressions of long double.
std::vector<std::string> even_points(std::string const &a, std::string const &b)
{
    std::vector<std::string> xs;
    for (int i = 0; i <= 2000; i++)
        xs.push_back("(" + a + "L) + ((" + b + "L) - (" + a + "L)) * " + std::to_string(i) +
                     " / 2000.0L");
    return xs;
}

TEST(cli_run_refusals, a_steep_finite_peak_is_solved)
{
    // A peak of 1e30 a 1e-15 wide: the best quartic halves it, and the compiled function is
    // half the peak below it at the double nearest 1/3, and no farther from f anywhere.
    cli::result r = cli::run({"-d", "4", "1/((x-1/3)^2+1e-30)"}, 60);
    ASSERT_EQ(r.status, 0) << r.out;
    double const stated =
        measure::figure_after(r.out, "Maximum error of the computed polynomial: ");
    ASSERT_TRUE(stated > 4e29 && stated < 6e29) << r.out;
    std::vector<std::string> xs = even_points("-1", "1");
    xs.push_back("1.0/3");
    std::vector<long double> p = compiled_values(r.out, "double", xs);
    ASSERT_EQ(p.size(), xs.size());
    long double const third = 1.0 / 3, gap = third - 1.0L / 3;
    long double const peak = 1 / (gap * gap + 1e-30L);
    EXPECT_NEAR(static_cast<double>((peak - p.back()) / stated), 1, 1e-3);
    for (size_t i = 0; i + 1 < p.size(); i++) {
        long double const x = -1 + 2.0L * i / 2000;
        long double const f = 1 / ((x - 1.0L / 3) * (x - 1.0L / 3) + 1e-30L);
        EXPECT_LE(static_cast<double>(std::fabs(p[i] - f)), stated * (1 + 1e-3)) << x;
    }
}

TEST(cli_run_refusals, f_equal_to_its_fixed_terms_is_exact)
{
    struct exact_case
    {
        std::vector<std::string> args;
        std::string body; // the return line printed
        long double (*f)(long double);
    };
    const exact_case cases[] = {
        {{"--fix", "4=1", "-d", "4", "x^4"},
         "return x * x * x * x;",
         [](long double x) { return x * x * x * x; }},
        {{"--fix", "4=1", "-d", "4", "-r", "1:2", "x^4"},
         "return x * x * x * x;",
         [](long double x) { return x * x * x * x; }},
        {{"--fix", "4=1", "--fix", "0=1", "-d", "4", "x^4+1"},
         "return 1.0 + x * x * x * x;",
         [](long double x) { return 1 + x * x * x * x; }},
        // Free powers 0, 1, 3, 4 are no Chebyshev system with 0 inside, and 0, 2 need an
        // even f - fixed: neither question arises where f is the fixed terms.
        {{"--fix", "2=1", "-d", "4", "x^2"}, "return x * x;", [](long double x) { return x * x; }},
        {{"--fix", "3=1", "--fix", "1=0", "-d", "3", "x^3"},
         "return x * x * x;",
         [](long double x) { return x * x * x; }},
        // The same value twice is one request.
        {{"--fix", "4=0.5", "--fix", "4=1/2", "-d", "4", "x^4/2"},
         "return 5.0e-1 * x * x * x * x;",
         [](long double x) { return x * x * x * x / 2; }},
    };
    for (exact_case const &c : cases) {
        SCOPED_TRACE(c.args.back());
        cli::result r = cli::run(c.args);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(c.body), std::string::npos) << r.out;
        // Its error is that of 512-bit arithmetic (the header says the fit is exact where it
        // measures none at all), and the compiled function is f to a few units of double.
        if (r.out.find("The fit is exact: the error as printed is 0") == std::string::npos) {
            EXPECT_LT(measure::figure_after(r.out, "Maximum error of the computed polynomial: "),
                      1e-150)
                << r.out;
        }
        std::vector<std::string> xs = even_points("-1", "2");
        std::vector<long double> p = compiled_values(r.out, "double", xs);
        ASSERT_EQ(p.size(), xs.size());
        for (size_t i = 0; i < p.size(); i++) {
            long double const x = static_cast<double>(-1 + 3.0L * i / 2000);
            EXPECT_LE(std::fabs(p[i] - c.f(x)), 4 * 0x1p-53L * std::fabs(c.f(x)) + 1e-300L) << x;
        }
    }
}

TEST(cli_run_refusals, a_chebyshev_form_far_from_zero_prints)
{
    // Its own coefficients are ordinary where the powers of x underflow: the compiled function
    // reaches the printed error against log, and stays within it.
    cli::result r = cli::run({"--form", "chebyshev", "-r", "1e100:2e100", "log(x)"}, 60);
    ASSERT_EQ(r.status, 0) << r.out;
    double const printed = measure::figure_after(r.out, "Maximum error as printed: ");
    ASSERT_GT(printed, 0) << r.out;
    std::vector<std::string> xs = even_points("1e100", "2e100");
    std::vector<long double> p = compiled_values(r.out, "double", xs);
    ASSERT_EQ(p.size(), xs.size());
    long double largest = 0;
    for (size_t i = 0; i < p.size(); i++) {
        long double const x = static_cast<double>(1e100L + 1e100L * i / 2000);
        largest = std::max(largest, std::fabs(p[i] - std::log(x)));
    }
    // The printed figure has five digits and leaves out the rounding of the evaluation in
    // double, a few units of 230.
    EXPECT_LE(static_cast<double>(largest), printed * (1 + 1e-4) + 16 * 230 * 0x1p-53);
    EXPECT_GE(static_cast<double>(largest), printed * 0.99);
}

TEST(cli_run_refusals, accepted_near_overflow_stays_finite)
{
    // Up to 0.1 the largest step of 3e38 exp(x) in float is 3.3e38: printed, and finite at
    // every point when compiled.
    for (const char *form : {"horner", "shifted", "chebyshev"}) {
        SCOPED_TRACE(form);
        cli::result r = cli::run({"--float", "--form", form, "-r", "0:0.1", "3e38*exp(x)"}, 60);
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<std::string> xs = even_points("0", "0.1");
        std::vector<long double> p = compiled_values(r.out, "float", xs);
        ASSERT_EQ(p.size(), xs.size());
        for (size_t i = 0; i < p.size(); i++) EXPECT_TRUE(std::isfinite(p[i])) << i;
    }
}

} // namespace
