// -d M/N end to end: the printed C of p / q compiled and run against MPFR within the error the
// header states, and the options a rational type refuses, by their exact messages.
#include "cli/cli_harness.h"
#include "support/mpfr_functions.h"

#include <gtest/gtest.h>
#include <mpfr.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The figure of "Maximum <kind> as printed: <value>" in the report.
double printed_figure(std::string const &out)
{
    std::string::size_type at = out.find("as printed: ");
    EXPECT_NE(at, std::string::npos) << out;
    if (at == std::string::npos) return 0;
    return std::strtod(out.c_str() + at + 12, nullptr);
}

struct compiled_case
{
    std::vector<std::string> args;
    double xmin, xmax;
    mpfr_functions::function f;
    bool relative;
    const char *type; // the C type of the printed function
};

// The printed function compiled and run at `samples` evenly spaced x of the range: x, f(x)
// pairs.
std::vector<long double> printed_values(compiled_case const &c, std::string const &code,
                                        int samples)
{
    std::string program =
        "#include <stdio.h>\n" + code + "int main(void)\n{\n    for (int i = 0; i <= " +
        std::to_string(samples - 1) + "; i++) {\n        " + c.type + " x = (" + c.type + ")(" +
        std::to_string(c.xmin) + " + (" + std::to_string(c.xmax - c.xmin) + ") * i / " +
        std::to_string(samples - 1) +
        ".0);\n        printf(\"%.25Le %.25Le\\n\", (long double)x, "
        "(long double)f(x));\n    }\n    return 0;\n}\n";
    std::vector<long double> values = cli::compile_and_run(program);
    EXPECT_EQ(values.size(), static_cast<size_t>(2 * samples)) << program;
    if (values.size() != static_cast<size_t>(2 * samples)) values.clear();
    return values;
}

TEST(rational_cli, printed_c_computes_p_over_q_within_the_stated_error)
{
    const compiled_case cases[] = {
        {{"-d", "4/4", "exp(x)"}, -1, 1, mpfr_functions::exp, false, "double"},
        {{"-d", "5/4", "--odd", "atan(x)", "atan(x)"}, -1, 1, mpfr_functions::atan, true, "double"},
        {{"-d", "3/3", "-r", "0:1", "--terms", "1,2,3", "log1p(x)", "log1p(x)"},
         0,
         1,
         mpfr_functions::log1p,
         true,
         "double"},
        {{"-d", "6/6", "--long-double", "-r", "0:2", "sinh(x)"},
         0,
         2,
         mpfr_functions::sinh,
         false,
         "long double"},
        {{"-d", "3/3", "--float", "-r", "0.5:4", "log(x)"},
         0.5,
         4,
         mpfr_functions::log,
         false,
         "float"},
        // p's coefficient of x fixed at 1 (q(0) = 1): the kernel's slope at 0 exact.
        {{"-d", "5/4", "--odd", "--fix", "1=1", "sin(x)", "sin(x)"},
         -1,
         1,
         mpfr_functions::sin,
         true,
         "double"},
        // p and q in t = x - m, the centre m in the type.
        {{"-d", "4/4", "--form", "shifted", "-r", "1:3", "log(x)"},
         1,
         3,
         mpfr_functions::log,
         false,
         "double"},
        {{"-d", "3/3", "--float", "--form", "shifted", "-r", "100:104", "log(x)"},
         100,
         104,
         mpfr_functions::log,
         false,
         "float"},
    };
    int const samples = 257;
    for (compiled_case const &c : cases) {
        cli::result r = cli::run(c.args);
        ASSERT_EQ(r.status, 0) << c.args[2] << r.err;
        EXPECT_NE(r.out.find("return p / q;"), std::string::npos) << r.out;
        if (std::find(c.args.begin(), c.args.end(), "--fix") != c.args.end()) {
            EXPECT_NE(r.out.find(" * z + 1.0) * x;\n"), std::string::npos) << r.out;
        }
        double const stated = printed_figure(r.out);
        std::vector<long double> values = printed_values(c, r.out, samples);
        ASSERT_FALSE(values.empty());
        int const bits = std::string(c.type) == "float"    ? 24
                         : std::string(c.type) == "double" ? 53
                                                           : 64;
        mpfr_t x, fx;
        mpfr_inits2(256, x, fx, (mpfr_ptr) nullptr);
        for (int i = 0; i < samples; i++) {
            mpfr_set_ld(x, values[2 * i], MPFR_RNDN);
            if (mpfr_zero_p(x) && c.relative) continue;
            c.f(fx, x);
            long double exact = mpfr_get_ld(fx, MPFR_RNDN);
            long double scale = c.relative ? std::fabs(exact) : 1.0L;
            // The stated error of the printed literals, and a few roundings of the evaluation.
            long double allowed = stated * 1.001 + 16 * std::ldexp(1.0L, -bits) *
                                                       std::fmax(1.0L, std::fabs(exact)) / scale;
            EXPECT_LE(std::fabs(values[2 * i + 1] - exact) / scale, allowed)
                << c.args[2] << " at x = " << static_cast<double>(values[2 * i]);
        }
        mpfr_clears(x, fx, (mpfr_ptr) nullptr);
    }
}

// --form estrin: p and q each by Estrin's scheme, the powers of x declared once for both sides
// (q of higher degree than p declares the ones p lacks), the same coefficients as Horner's, so
// the same error as printed; the compiled code stays within that error plus the evaluation
// bound, which now follows Estrin's order on both sides and the division.
TEST(rational_cli, estrin_form_computes_p_over_q_within_the_error_and_its_bound)
{
    const compiled_case cases[] = {
        {{"-d", "4/4", "exp(x)"}, -1, 1, mpfr_functions::exp, false, "double"},
        {{"-d", "5/4", "--odd", "atan(x)", "atan(x)"}, -1, 1, mpfr_functions::atan, true, "double"},
        {{"-d", "6/6", "--float", "-r", "0:2", "exp(x)"}, 0, 2, mpfr_functions::exp, false, "float"},
        {{"-d", "2/5", "--float", "exp(x)"}, -1, 1, mpfr_functions::exp, false, "float"},
        {{"-d", "5/5", "--long-double", "-r", "0.5:4", "log(x)"},
         0.5,
         4,
         mpfr_functions::log,
         false,
         "long double"},
    };
    int const samples = 513;
    for (compiled_case const &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-q", "--form", "estrin"});
        cli::result horner = cli::run(c.args);
        cli::result estrin = cli::run(args);
        ASSERT_EQ(estrin.status, 0) << c.args[2] << estrin.err;
        ASSERT_EQ(horner.status, 0) << c.args[2] << horner.err;
        EXPECT_EQ(printed_figure(estrin.out), printed_figure(horner.out)) << estrin.out;
        std::string const declared = std::string("    ") + c.type + " x2 = x * x;\n";
        std::string::size_type const at = estrin.out.find(declared);
        EXPECT_NE(at, std::string::npos) << estrin.out;
        EXPECT_EQ(estrin.out.find(declared, at + 1), std::string::npos) << estrin.out;
        EXPECT_NE(estrin.out.find("    return p / q;\n"), std::string::npos) << estrin.out;

        args.insert(args.begin(), {"--format", "json"});
        cli::result json = cli::run(args);
        ASSERT_EQ(json.status, 0) << json.err;
        nlohmann::json const doc = nlohmann::json::parse(json.out);
        EXPECT_EQ(doc["form"], "estrin");
        double const bound = std::stod(doc["error"]["evaluation_bound"].get<std::string>());
        EXPECT_GT(bound, 0);

        double const stated = printed_figure(estrin.out);
        std::vector<long double> values = printed_values(c, estrin.out, samples);
        ASSERT_FALSE(values.empty());
        mpfr_t x, fx;
        mpfr_inits2(256, x, fx, (mpfr_ptr) nullptr);
        for (int i = 0; i < samples; i++) {
            mpfr_set_ld(x, values[2 * i], MPFR_RNDN);
            if (mpfr_zero_p(x) && c.relative) continue;
            c.f(fx, x);
            long double const exact = mpfr_get_ld(fx, MPFR_RNDN);
            long double const scale = c.relative ? std::fabs(exact) : 1.0L;
            // Besides the two figures, only the long double rounding of the reference.
            long double const allowed =
                stated * 1.001 + bound + std::ldexp(std::fabs(exact), -63) / scale;
            EXPECT_LE(std::fabs(values[2 * i + 1] - exact) / scale, allowed)
                << c.args[2] << " at x = " << static_cast<double>(values[2 * i]);
        }
        mpfr_clears(x, fx, (mpfr_ptr) nullptr);
    }
}

TEST(rational_cli, refusals_name_the_option_and_the_type)
{
    const std::string e = "Error: ";
    const cli::row rows[] = {
        {{"-d", "2/0", "exp(x)"},
         1,
         e + "invalid degree: the denominator's must be at least 1\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "/2", "exp(x)"},
         1,
         e + "invalid degree: the numerator's must be at least 0\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "2/101", "exp(x)"},
         1,
         e + "invalid degree: each of a rational type's must be at most 100\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "5/3", "--odd", "atan(x)"},
         1,
         e + "invalid degree: --odd needs an even denominator degree, not 3\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "4/4", "--odd", "atan(x)"},
         1,
         e + "invalid degree: --odd needs an odd numerator degree, not 4\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "3/3", "--fix", "5=1", "exp(x)"},
         1,
         e + "invalid fixed coefficient: x^5 is not among the numerator's powers\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "5/4", "--odd", "--fix", "2=1", "atan(x)"},
         1,
         e + "invalid fixed coefficient: x^2 is not among the numerator's powers\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "3/3", "--fix", "0=1", "--fix", "0=2", "exp(x)"},
         1,
         e + "invalid fixed coefficient: x^0 is fixed to two values\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "0/3", "--fix", "0=1", "exp(x)"},
         1,
         e + "invalid fixed coefficient: p needs a power that is not fixed\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "3/3", "--form", "shifted", "--fix", "0=1", "exp(x)"},
         1,
         e + "--fix holds a coefficient of x: with -d M/N it takes no --form shifted\n" +
             cli::hint,
         cli::same_as_out},
        {{"-d", "3/3", "--target", "1e-6", "--fix", "0=1", "exp(x)"},
         1,
         e + "--target chooses the type; --fix holds a power of it\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "3/3", "--rounded", "--fix", "0=1", "exp(x)"},
         1,
         e + "--rounded chooses every coefficient of p: with -d M/N it takes no --fix\n" +
             cli::hint,
         cli::same_as_out},
        // The formats and schemes of polynomials too; --double-double is --formats dd.
        {{"-d", "3/3", "--fma", "exp(x)"},
         1,
         e + "--fma is for polynomials, not -d M/N\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "3/3", "--double-double", "exp(x)"},
         1,
         e + "--formats is for polynomials, not -d M/N\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "3/3", "--fixed", "1.15", "-r", "0:0.5", "exp(x)/4"},
         1,
         e + "--fixed is for polynomials, not -d M/N\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "5/4", "--odd", "--form", "shifted", "atan(x)"},
         1,
         e + "--form shifted with -d M/N takes every power: x - m has none of the parity or the "
             "gaps of --odd\n" +
             cli::hint,
         cli::same_as_out},
        {{"-d", "3/3", "--rounded", "--form", "shifted", "exp(x)"},
         1,
         e + "--rounded chooses the coefficients of the powers of x: it needs --form horner\n" +
             cli::hint,
         cli::same_as_out},
        {{"-d", "3/3", "--form", "chebyshev", "exp(x)"},
         1,
         e + "--form chebyshev is for polynomials; -d M/N prints p / q by Horner's rule\n" +
             cli::hint,
         cli::same_as_out},
        // Estrin's order is printed but not proven, for p / q as for polynomials.
        {{"-d", "3/3", "--form", "estrin", "--certify", "exp(x)"},
         1,
         e + "--certify proves the Horner, shifted and Chebyshev forms in float, double or long "
             "double; it cannot certify --form estrin yet\n" +
             cli::hint,
         cli::same_as_out},
        {{"-d", "2/2", "-r", "-1:1", "1/x"},
         1,
         e + "function is not finite at x = 0.0: 1/x\n" + cli::hint,
         cli::same_as_out},
    };
    for (cli::row const &r : rows) cli::expect(r);
}

// --rounded: p chosen on the type's grid for the printed q is never worse than both rounded to
// nearest, and far better where the plain rounding of p dominates the error (float 4/4).
TEST(rational_cli, rounded_is_never_worse_than_plain_rounding)
{
    struct rounded_case
    {
        std::vector<std::string> args;
        double gain; // plain error over rounded error, at least
    };
    const rounded_case cases[] = {
        {{"-d", "4/4", "--float", "exp(x)"}, 10},
        {{"-d", "6/6", "exp(x)", "exp(x)"}, 1},
        {{"-d", "5/4", "--odd", "--float", "atan(x)", "atan(x)"}, 1},
    };
    for (rounded_case const &c : cases) {
        cli::result plain = cli::run(c.args);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--rounded");
        cli::result rounded = cli::run(args);
        ASSERT_EQ(plain.status, 0) << plain.out;
        ASSERT_EQ(rounded.status, 0) << rounded.out;
        EXPECT_GE(printed_figure(plain.out), printed_figure(rounded.out) * c.gain) << rounded.out;
    }
}

// f itself of a lower type: the exact p / q in lowest terms, not a spin, and no pole beside
// a zero.
TEST(rational_cli, a_rational_f_of_the_type_comes_back_exactly)
{
    cli::result r = cli::run({"-d", "4/4", "1/(1+25*x^2)"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(" * f is itself rational of type 0/2. */\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    double p = 1.0;\n    double q = 2.5e+1 * z + 1.0;\n"),
              std::string::npos)
        << r.out;
    EXPECT_LT(printed_figure(r.out), 1e-100) << r.out;
}

// The lines of a text that start with `prefix`.
std::vector<std::string> lines_starting(std::string const &text, const char *prefix)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// --progress: one (p)/(q) line per exchange step before the last, q's constant coefficient 1,
// each an expression that the calculator reads back and that is near f at a point inside the
// range (the steps before convergence are close to the best already).
TEST(rational_cli, progress_prints_each_step_as_an_expression_of_x)
{
    struct progress_case
    {
        std::vector<std::string> args;
        const char *x, *f; // a point and f there, for the calculator
        double near;
    };
    const progress_case cases[] = {
        {{"-d", "4/4", "exp(x)"}, "0.3", "exp(0.3)", 1e-8},
        {{"-d", "5/4", "--odd", "atan(x)", "atan(x)"}, "0.7", "atan(0.7)", 1e-5},
        {{"-d", "3/3", "-r", "0:1", "--terms", "1,2,3", "log1p(x)", "log1p(x)"},
         "0.5",
         "log1p(0.5)",
         1e-6},
    };
    for (progress_case const &c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-q", "--progress"});
        cli::result r = cli::run(args);
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<std::string> json_args = c.args;
        json_args.insert(json_args.begin(), {"-q", "--format", "json"});
        cli::result json = cli::run(json_args);
        ASSERT_EQ(json.status, 0) << json.out;
        size_t const at = json.out.find("\"iterations\": ");
        ASSERT_NE(at, std::string::npos) << json.out;
        int const iterations = std::atoi(json.out.c_str() + at + 14);
        std::vector<std::string> steps = lines_starting(r.out, "(");
        ASSERT_EQ(steps.size(), size_t(iterations - 1)) << r.out;
        ASSERT_GE(steps.size(), 1u) << r.out;
        for (std::string const &step : steps) {
            EXPECT_NE(step.find(")/(1.0"), std::string::npos) << step;
            std::string at_x;
            for (char ch : step) at_x += ch == 'x' ? std::string("(") + c.x + ")" : std::string(1, ch);
            cli::result value = cli::run({"--calc", at_x + "-" + c.f});
            ASSERT_EQ(value.status, 0) << at_x << value.out;
            EXPECT_LT(std::fabs(std::strtod(value.out.c_str(), nullptr)), c.near) << step;
        }
    }
}

// --target with -d M/N: one type of each cost up to M/N, the first whose computed error
// reaches the target is printed with the types tried in its header; none reaching it is an
// error naming the last error.
TEST(rational_cli, target_chooses_the_cheapest_type_that_reaches_it)
{
    struct target_case
    {
        std::vector<std::string> args;
        const char *chosen;
        std::vector<const char *> tried;
    };
    const target_case cases[] = {
        {{"-d", "6/6", "--target", "1e-9", "exp(x)"},
         "type 4/4",
         {"0/1", "1/1", "2/1", "2/2", "3/2", "3/3", "4/3", "4/4"}},
        {{"-d", "7/8", "--odd", "--target", "1e-9", "tanh(x)", "tanh(x)"},
         "type 5/4",
         {"1/2", "3/2", "5/2", "5/4"}},
    };
    for (target_case const &c : cases) {
        cli::result r = cli::run(c.args);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(std::string("with a rational function p(x) / q(x) of ") + c.chosen + "."),
                  std::string::npos)
            << r.out;
        std::vector<std::string> tried = lines_starting(r.out, " * Type ");
        ASSERT_EQ(tried.size(), c.tried.size() + 1) << r.out;
        for (size_t i = 0; i < c.tried.size(); i++) {
            std::string const line = tried[i];
            EXPECT_EQ(line.rfind(std::string(" * Type ") + c.tried[i] + ": error ", 0), 0u) << line;
            double const error = std::strtod(line.c_str() + line.find("error ") + 6, nullptr);
            EXPECT_EQ(error <= 1e-9, i + 1 == c.tried.size()) << line;
        }
        EXPECT_NE(tried.back().find(" is the cheapest tried whose error reaches the target 1e-9."),
                  std::string::npos)
            << tried.back();
        EXPECT_LE(printed_figure(r.out), 1e-9) << r.out;
        // The JSON document lists the same types, each with its error, and the one chosen.
        std::vector<std::string> json_args = c.args;
        json_args.insert(json_args.begin(), {"--format", "json"});
        cli::result json = cli::run(json_args);
        ASSERT_EQ(json.status, 0) << json.out;
        nlohmann::json const doc = nlohmann::json::parse(json.out);
        nlohmann::json const &t = doc["target"];
        ASSERT_EQ(t["tried"].size(), c.tried.size()) << json.out;
        for (size_t i = 0; i < c.tried.size(); i++) {
            nlohmann::json const &trial = t["tried"][i];
            std::string const type = std::to_string(trial["degree"].get<int>()) + "/" +
                                     std::to_string(trial["denominator_degree"].get<int>());
            EXPECT_EQ(type, c.tried[i]);
            double const error = std::strtod(trial["error"].get<std::string>().c_str(), nullptr);
            EXPECT_EQ(error <= 1e-9, i + 1 == c.tried.size()) << trial;
            // The same figure as the header line's, to its printed digits.
            double const line = std::strtod(tried[i].c_str() + tried[i].find("error ") + 6, nullptr);
            EXPECT_NEAR(error, line, line * 1e-3) << trial;
        }
        std::string const chosen = std::to_string(t["degree"].get<int>()) + "/" +
                                   std::to_string(t["denominator_degree"].get<int>());
        EXPECT_EQ(chosen, c.tried.back());
        EXPECT_EQ(doc["degree"], t["degree"]);
        EXPECT_EQ(doc["denominator_degree"], t["denominator_degree"]);
    }
    const std::string e = "Error: ";
    const cli::row rows[] = {
        {{"-q", "-d", "2/2", "--target", "1e-12", "exp(x)"},
         1,
         e + "no type up to 2/2 reaches the target 1e-12: the error of 2/2 is 8.69e-5\n" +
             cli::hint,
         cli::same_as_out},
        {{"-d", "3/3", "--terms", "1,2,3", "--target", "1e-6", "-r", "0:1", "log1p(x)"},
         1,
         e + "--target chooses the type; --terms fixes the powers\n" + cli::hint,
         cli::same_as_out},
        {{"-d", "3/3", "--target", "-1", "exp(x)"},
         1,
         e + "invalid target: must be positive and finite\n" + cli::hint,
         cli::same_as_out},
    };
    for (cli::row const &r : rows) cli::expect(r);
}

// --form shifted: the function declares t = x - m and evaluates p and q in t, q's constant
// coefficient 1; far from 0 the printed function is closer than Horner's in x, whose
// coefficients of x cancel in the type.
TEST(rational_cli, shifted_form_is_in_x_minus_the_centre_and_closer_far_from_zero)
{
    std::vector<std::string> const args = {"-q", "--float", "-d", "3/3", "-r", "100:104", "log(x)"};
    cli::result horner = cli::run(args);
    std::vector<std::string> shifted_args = args;
    shifted_args.insert(shifted_args.begin(), {"--form", "shifted"});
    cli::result shifted = cli::run(shifted_args);
    ASSERT_EQ(horner.status, 0) << horner.out;
    ASSERT_EQ(shifted.status, 0) << shifted.out;
    EXPECT_NE(shifted.out.find("    float t = x - 1.02e+2f;\n"), std::string::npos) << shifted.out;
    EXPECT_NE(shifted.out.find(") * t + 1.0f;\n    return p / q;\n"), std::string::npos)
        << shifted.out;
    EXPECT_GE(printed_figure(horner.out), 5 * printed_figure(shifted.out)) << shifted.out;
}

} // namespace
