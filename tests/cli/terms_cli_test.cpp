// Chosen terms from the command line: the options' faults and the refused lists with their
// messages, the printed forms in z = x * x, and the printed functions compiled and run against
// the C library's long double functions, within the error of the solve plus the rounding of
// their own type.
#include "cli_harness.h"

#include "engine/expression_function.h"
#include "terms/chosen_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds the whole text expected from a refused command: the prefix, the message, a line break and
// the shared hint. The rows below can then hold the message alone.
std::string error(std::string const &message)
{
    return "Error: " + message + "\n" + cli::hint;
}

// This tail follows a list of free powers, so it starts with a space: "the free powers 0, 2, 3"
// plus this text makes one sentence.
const std::string not_chebyshev =
    " are not a Chebyshev system on a range with 0 inside (a polynomial in them can have more "
    "zeros than terms, so the best one need not be unique); use consecutive powers, a range on "
    "one side of 0, or only odd or only even powers on a range symmetric about 0";
// The variant for a range that has 0 inside but is not symmetric about it. The powers 1, 3 on -1:2
// get this text, since making that range symmetric would be enough to accept them.
const std::string not_symmetric =
    " are not a Chebyshev system on a range with 0 inside that is not symmetric about 0 (a "
    "polynomial in them can have more zeros than terms, so the best one need not be unique); "
    "use a symmetric range or a range on one side of 0";
// Appended directly to the rejected text, hence the leading colon: "invalid terms: 1,x" plus this.
// The duplicate and degree faults have messages of their own and do not use it.
const std::string bad_list = ": each term is a power from 0 to 200, separated by commas";
const std::string bad_fix = ": expected K=VALUE with a power K from 0 to 200";

TEST(cli_terms, faults_and_refusals)
{
    const cli::row rows[] = {
        // Options that contradict or do not read.
        {{"--odd", "--even", "x"},
         1,
         error("choose the terms with one of --odd, --even and "
               "--terms"), cli::same_as_out},
        {{"--terms", "1,3", "--odd", "x"},
         1,
         error("choose the terms with one of --odd, --even "
               "and --terms"), cli::same_as_out},
        {{"--terms", "1,x", "x"}, 1, error("invalid terms: 1,x" + bad_list), cli::same_as_out},
        {{"--terms", "1,,3", "x"}, 1, error("invalid terms: 1,,3" + bad_list), cli::same_as_out},
        {{"--terms", "-1", "x"}, 1, error("invalid terms: -1" + bad_list), cli::same_as_out},
        {{"--terms", "201", "x"}, 1, error("invalid terms: 201" + bad_list), cli::same_as_out},
        {{"--terms", "3,1,3", "x"}, 1, error("invalid terms: 3,1,3: power 3 appears twice"), cli::same_as_out},
        {{"--terms", "1,3", "-d", "5", "x"},
         1,
         error("invalid terms: the largest power is 3 but the degree is 5"), cli::same_as_out},
        {{"--fix", "1", "x"}, 1, error("invalid fixed coefficient: 1" + bad_fix), cli::same_as_out},
        {{"--fix", "=1", "x"}, 1, error("invalid fixed coefficient: =1" + bad_fix), cli::same_as_out},
        {{"--fix", "1=x", "x"}, 1, error("invalid fixed coefficient: x must be constant"), cli::same_as_out},
        {{"--fix", "1=1/0", "x"}, 1, error("invalid fixed coefficient: 1/0 is not finite"), cli::same_as_out},
        {{"--float", "--fix", "1=1e39", "x"},
         1,
         error("invalid fixed coefficient: 1e39 is beyond the range of float"), cli::same_as_out},
        {{"--fix", "5=1", "-d", "4", "x"},
         1,
         error("invalid fixed coefficient: x^5 is not among the terms"), cli::same_as_out},
        {{"--odd", "--fix", "0=1", "sin(x)"},
         1,
         error("invalid fixed coefficient: x^0 is not among the terms"), cli::same_as_out},
        // Terms without a unique best polynomial on the range, refused before any iteration.
        {{"--odd", "-r", "-1:2", "sin(x)"},
         1,
         error("invalid terms: the free powers 1, 3" + not_symmetric), cli::same_as_out},
        {{"--terms", "0,2,3", "exp(x)"},
         1,
         error("invalid terms: the free powers 0, 2, 3" + not_chebyshev), cli::same_as_out},
        {{"--fix", "2=0.5", "exp(x)"},
         1,
         error("invalid terms: the free powers 0, 1, 3, 4" + not_chebyshev), cli::same_as_out},
        {{"--odd", "exp(x)"},
         1,
         error("invalid terms: only odd powers on a range symmetric about 0 need an odd f(x) "
               "and an even or odd weight, and f(x) = exp(x) is not one"), cli::same_as_out},
        {{"--even", "--fix", "0=1", "sin(x)+cos(x)"},
         1,
         error("invalid terms: only even powers on a range symmetric about 0 need an even f(x) "
               "once the fixed terms are taken off and an even or odd weight, and f(x) = "
               "sin(x)+cos(x) is not one"), cli::same_as_out},
        {{"--even", "cos(x)", "x+1"},
         1,
         error("invalid terms: only even powers on a range symmetric about 0 need an even f(x) "
               "and an even or odd weight, and f(x) = cos(x) is not one"), cli::same_as_out},
        {{"--odd", "-r", "0:1", "cos(x)"},
         1,
         error("invalid terms: no free term changes p(0) = 0.0, but f(0) = 1.0: the error at "
               "x = 0 cannot be made smaller; add the power 0, fix it to f(0), or use a weight "
               "that vanishes at 0"), cli::same_as_out},
        {{"--odd", "1/x"}, 1, error("function is not finite at x = 0.0: 1/x"), cli::same_as_out},
    };
    for (auto const &row : rows) cli::expect(row);
}

// The text without the report's line that quotes the command.
std::string without_command(std::string const &out)
{
    size_t at = out.find(" * Made by ");
    if (at == std::string::npos) return out;
    // The + 1 also drops the line break, so no empty line is left where the command stood. The
    // marker's line must therefore end in one.
    return out.substr(0, at) + out.substr(out.find('\n', at) + 1);
}

TEST(cli_terms, sin_kernel_in_z)
{
    cli::result r = cli::run(
        {"--float", "--odd", "--fix", "1=1", "-d", "7", "-r", "0:pi/4", "sin(x)", "sin(x)"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_LT(r.seconds, 5 * cli::time_scale());
    EXPECT_EQ(r.out.substr(0, r.out.find("/* Maximum")),
              "/* Approximation of f(x) = sin(x)\n"
              " * with weight function g(x) = sin(x)\n"
              " * on interval [ 0, pi/4 ]\n"
              " * with a polynomial of degree 7 in the terms x, x^3, x^5, x^7, with x fixed. */\n");
    // Sollya's constrained remez on the same problem: 3.79108380e-9.
    EXPECT_NE(r.out.find("/* Maximum relative error of the computed polynomial: 3.7911e-9\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.substr(r.out.find("float f(")), "float f(float x)\n"
                                                    "{\n"
                                                    "    float z = x * x;\n"
                                                    "    float u = -1.9515282e-4f;\n"
                                                    "    u = u * z + 8.33216e-3f;\n"
                                                    "    u = u * z + -1.6666655e-1f;\n"
                                                    "    return x + x * z * u;\n"
                                                    "}\n");
}

// On a range symmetric about 0 the best polynomial for an odd f has only odd terms, and for an
// even f only even ones. Asking for them must therefore change nothing but the quoted command.
TEST(cli_terms, odd_and_even_f_print_the_same_with_and_without_the_option)
{
    struct pair
    {
        std::vector<std::string> with, without;
        // The number of literals expected in the body: degree 11 in odd powers has 1, 3, 5, 7, 9,
        // 11, so 6, and degree 10 in even powers has 0 to 10 in steps of 2, also 6.
        int coefficients;
    };
    const pair pairs[] = {
        {{"--odd", "-d", "11", "atan(x)"}, {"-d", "11", "atan(x)"}, 6},
        {{"--even", "-d", "10", "cos(x)"}, {"-d", "10", "cos(x)"}, 6},
        {{"--odd", "-d", "5", "sin(x)", "sin(x)"}, {"-d", "5", "sin(x)", "sin(x)"}, 3},
    };
    for (pair const &p : pairs) {
        cli::result with = cli::run(p.with, 60), without = cli::run(p.without, 60);
        ASSERT_EQ(with.status, 0) << with.out;
        EXPECT_EQ(without_command(with.out), without_command(without.out));
        // Every literal is a coefficient: none of the noise terms of about 1e-148.
        int literals = 0;
        // Starts at the brace so that digits in the header are not counted. The search lands on
        // the first digit after any minus sign, so the value read is a magnitude.
        for (size_t at = with.out.find("{");
             (at = with.out.find_first_of("0123456789", at)) != std::string::npos;) {
            // Skipping to the semicolon passes over the digits of the fraction and the exponent,
            // so one literal counts once.
            size_t end = with.out.find_first_of(";", at);
            double value = std::stod(with.out.substr(at, end - at));
            EXPECT_GT(std::fabs(value), 1e-30) << with.out;
            literals++;
            at = end;
        }
        EXPECT_EQ(literals, p.coefficients) << with.out;
    }
}

// 200 is the largest power the options accept, so this covers the upper end of the degree range.
TEST(cli_terms, even_terms_reach_the_highest_degree)
{
    // The best polynomial in the even powers up to the highest degree, with or without asking.
    cli::result with = cli::run({"--even", "-d", "200", "cos(x)"}, 60),
                without = cli::run({"-d", "200", "cos(x)"}, 60);
    ASSERT_EQ(with.status, 0) << with.out;
    EXPECT_EQ(without_command(with.out), without_command(without.out));
    // The text stops at "x^" on purpose: the last power that the header names is left open.
    EXPECT_NE(with.out.find("in the terms 1, x^2, ..., x^"), std::string::npos) << with.out;
    EXPECT_NE(with.out.find("double z = x * x;"), std::string::npos) << with.out;
}

// A body line with its literals written as c, but for a leading fixed 1.0 that is added.
std::string masked(std::string const &line)
{
    std::string out;
    for (size_t k = 0; k < line.size();) {
        // A digit starts a literal only at the start of the line or after a space or a minus sign.
        // This also lets the 0 of a kept "1.0" through, because it follows a point.
        bool number = isdigit(static_cast<unsigned char>(line[k])) &&
                      (k == 0 || line[k - 1] == ' ' || line[k - 1] == '-');
        if (!number || line.compare(k, 5, "1.0 +") == 0) {
            out += line[k++];
            continue;
        }
        // The sign belongs to the coefficient, so it is dropped with it and the expected forms
        // need not know which coefficients are negative.
        if (!out.empty() && out.back() == '-') out.pop_back();
        out += 'c';
        // Jumps over the rest of the literal, including an exponent such as e-1. With no space or
        // semicolon left, k becomes npos and the loop ends.
        k = line.find_first_of(" ;", k);
    }
    return out;
}

TEST(cli_terms, forms_of_the_body)
{
    struct form
    {
        std::vector<std::string> args;
        std::vector<std::string> body; // the lines between the braces, coefficients as c
    };
    // The last form shows the fixed top coefficient: x^4 + c x^2 + c is (z + c) * z + c, so
    // Horner's rule starts from z + c where the others start from a stored literal.
    const form forms[] = {
        // A constant term fixed at 1 is added, never multiplied.
        {{"--even", "--fix", "0=1", "-d", "6", "cos(x)"},
         {"double z = x * x;", "double u = c;", "u = u * z + c;", "u = u * z + c;",
          "return 1.0 + z * u;"}},
        {{"--fix", "0=1", "-d", "3", "exp(x)"},
         {"double u = c;", "u = u * x + c;", "u = u * x + c;", "return 1.0 + x * u;"}},
        // Odd terms without a fixed one: the factor x last.
        {{"--odd", "-d", "5", "sin(x)"},
         {"double z = x * x;", "double u = c;", "u = u * z + c;", "u = u * z + c;",
          "return x * u;"}},
        // A single free term, and a top coefficient fixed at 1 that is never stored.
        {{"--odd", "--fix", "1=1", "-d", "3", "-r", "0:pi/4", "sin(x)", "sin(x)"},
         {"double z = x * x;", "double u = c;", "return x + x * z * u;"}},
        {{"--even", "--fix", "4=1", "-d", "4", "cos(x)+x^4"},
         {"double z = x * x;", "double u = z + c;", "return u * z + c;"}},
    };
    for (form const &f : forms) {
        SCOPED_TRACE(f.args.back());
        cli::result r = cli::run(f.args, 60);
        ASSERT_EQ(r.status, 0) << r.out;
        // The last closing brace is taken, so the body runs to the end of the final function in
        // the output.
        size_t open = r.out.find("{\n"), close = r.out.rfind("}\n");
        ASSERT_NE(open, std::string::npos);
        std::vector<std::string> body;
        for (size_t at = open + 2; at < close;) {
            size_t end = r.out.find('\n', at);
            // The 4 skips the indentation of a body line, which masked() would otherwise copy into
            // the result.
            std::string line = r.out.substr(at + 4, end - at - 4);
            body.push_back(masked(line));
            at = end + 1;
        }
        EXPECT_EQ(body, f.body) << r.out;
    }
}
// The printed function compiled and run.
struct measured_case
{
    std::vector<std::string> args; // the type option first, then the rest of the command
    const char *type;
    double unit; // unit roundoff of the type
    double xmin, xmax;
    const char *reference; // f in C, long double
    const char *weight;    // g in C, long double, or null
    const char *f, *g;     // the same for the in-process solve
    // All powers of the polynomial, the fixed ones included; those are named again in fixed.
    std::vector<int> powers;
    std::vector<std::pair<int, double>> fixed;
};

// Per point: x, |printed f(x) - f(x)| / |g(x)| and |g(x)|, in long double.
std::vector<long double> run_printed(measured_case const &c, std::string const &code)
{
    std::ostringstream program;
    // The report goes into the program whole, as its header is a C comment. x is read back from t
    // after t has been rounded to the type, so the reference is taken at the point f really
    // receives and the rounding of the argument does not count as error. Points with g = 0, such
    // as x = 0 under the weight sin(x), are left out because the quotient has no value there.
    program << "#include <math.h>\n#include <stdio.h>\n"
            << code << "\nint main(void)\n{\n"
            << "    for (int i = 0; i <= 2000; i++) {\n"
            << "        " << c.type << " t = (" << c.type << ")(" << c.xmin << "L + (" << c.xmax
            << "L - " << c.xmin << "L) * i / 2000);\n"
            << "        long double x = t;\n"
            << "        long double g = " << (c.weight ? c.weight : "1") << ";\n"
            << "        if (g == 0) continue;\n"
            << "        printf(\"%.20Le %.10Le %.10Le\\n\", x, fabsl((f(t) - (" << c.reference
            << ")) / g), fabsl(g));\n"
            << "    }\n    return 0;\n}\n";
    return cli::compile_and_run(program.str());
}

TEST(cli_terms, compiled_forms_stay_within_their_error)
{
    // clang-format off
    const measured_case table[] = {
        {{"--float", "--odd", "--fix", "1=1", "-d", "7", "-r", "0:pi/4", "sin(x)", "sin(x)"},
         "float", 0x1p-24, 0, M_PI / 4, "sinl(x)", "sinl(x)", "sin(x)", "sin(x)",
         {1, 3, 5, 7}, {{1, 1.0}}},
        {{"--double", "--odd", "-d", "11", "atan(x)"},
         "double", 0x1p-53, -1, 1, "atanl(x)", nullptr, "atan(x)", nullptr,
         {1, 3, 5, 7, 9, 11}, {}},
        {{"--double", "-d", "10", "-r", "-2:2", "cos(x)"},
         "double", 0x1p-53, -2, 2, "cosl(x)", nullptr, "cos(x)", nullptr,
         {0, 2, 4, 6, 8, 10}, {}},
        {{"--double", "--fix", "0=1", "-d", "6", "exp(x)"},
         "double", 0x1p-53, -1, 1, "expl(x)", nullptr, "exp(x)", nullptr,
         {0, 1, 2, 3, 4, 5, 6}, {{0, 1.0}}},
        {{"--long-double", "--even", "--fix", "0=1", "-d", "12", "cos(x)", "cos(x)"},
         "long double", 0x1p-64, -1, 1, "cosl(x)", "cosl(x)", "cos(x)", "cos(x)",
         {0, 2, 4, 6, 8, 10, 12}, {{0, 1.0}}},
    };
    // clang-format on
    minimax_engine engine;
    for (measured_case const &c : table) {
        SCOPED_TRACE(c.f);
        cli::result r = cli::run(c.args, 60);
        ASSERT_EQ(r.status, 0) << r.out;

        // The problem keeps pointers to f and g, so both must live until the solve is done.
        expression_function f, g;
        ASSERT_TRUE(f.parse(c.f));
        chosen_problem problem;
        problem.original.f = &f;
        if (c.g) {
            ASSERT_TRUE(g.parse(c.g));
            problem.original.g = &g;
        }
        problem.original.xmin = c.xmin;
        problem.original.xmax = c.xmax;
        for (int p : c.powers) problem.terms.powers.push(p);
        for (auto const &[power, value] : c.fixed) problem.terms.fix(power, zil::real(value));
        chosen_result solved = solve_chosen_terms(engine, problem);
        ASSERT_TRUE(solved.ok) << solved.message.c_str();
        // The error the report states for the printed coefficients.
        size_t stated = r.out.find("error as printed: ");
        ASSERT_NE(stated, std::string::npos) << r.out;
        // 18 is the length of "error as printed: ", which puts stod on the first character of the
        // figure.
        double level = std::stod(r.out.substr(stated + 18));
        // Rounding the coefficients cannot beat the best polynomial, so the solver's error may not
        // exceed the stated one. The factor covers the rounding of the stated figure, and 1e-300
        // keeps the comparison from resting on a bare zero.
        EXPECT_LE(static_cast<double>(solved.max_error), level * 1.0001 + 1e-300) << r.out;

        std::vector<long double> values = run_printed(c, r.out);
        // Allows a few points to be dropped for a zero weight, but not a program that stopped
        // early.
        ASSERT_GE(values.size(), 3u * 1990);
        long double largest = 0;
        for (size_t i = 0; i + 2 < values.size(); i += 3) {
            long double x = values[i], e = values[i + 1], gx = values[i + 2];
            // Each coefficient and each operation rounds once in the type: a few units of the
            // largest partial sum, sum |c_k x^k|, relative to |g|.
            long double scale = 0;
            // At x = 0 the power 0 still counts, since pow(0, 0) is 1, so the constant coefficient
            // keeps its rounding allowance there.
            for (int k = 0; k <= solved.p.degree(); k++)
                scale +=
                    std::fabs(static_cast<long double>(solved.p[k])) * std::pow(std::fabs(x), k);
            // For degree 7 in float the factor is 4 * 10 * 2^-24, about 2.4e-6, times scale / gx.
            // The division by gx matches the weighted error that run_printed returns.
            long double rounding = 4 * (solved.p.degree() + 3) * c.unit * scale / gx;
            // The stated figure has five significant digits.
            EXPECT_LE(e, level * (1 + 1e-4) + rounding) << "x = " << static_cast<double>(x);
            largest = std::max(largest, e);
        }
        // The other direction: a stated error well above what the function shows would satisfy the
        // upper bound alone.
        EXPECT_GE(static_cast<double>(largest), level * 0.999) << r.out;
    }
}

} // namespace

namespace {

TEST(cli_terms, json_names_the_form_and_its_powers)
{
    cli::result r = cli::run({"-q", "--format", "json", "--odd", "-d", "5", "sin(x)"}, 60);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\"form\": \"terms\""), std::string::npos) << r.out;
    // The line breaks and the indentation are part of the match, so a change in the JSON layout
    // fails here even when the powers are right.
    EXPECT_NE(r.out.find("\"powers\": [\n    1,\n    3,\n    5\n  ]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"variable\": \"z = x * x\""), std::string::npos) << r.out;
    // Chosen terms have their own form; --form is for all the powers.
    cli::result form = cli::run({"--odd", "--form", "chebyshev", "sin(x)"});
    EXPECT_EQ(form.status, 1);
    EXPECT_EQ(form.out, "Error: --form chebyshev prints all powers; chosen terms are printed in "
                        "their own form\n" +
                            cli::hint);
}

} // namespace

TEST(cli_terms, chosen_terms_meet_f_at_a_weights_zero)
{
    // Under x^2 on [0, 1] the polynomial meets exp(0) and exp'(0) through the chosen-terms
    // functions too (their series less the fixed terms'): all powers listed give the plain
    // run's code, and a fixed top term leaves p(0) = 1, p'(0) = 1, the fixed literal, and a
    // finite printed error above the free run's.
    cli::result all = cli::run({"--terms", "0,1,2,3,4,5,6,7", "-r", "0:1", "exp(x)", "x^2"}, 60);
    cli::result plain = cli::run({"-d", "7", "-r", "0:1", "exp(x)", "x^2"}, 60);
    ASSERT_EQ(all.status, 0) << all.out;
    ASSERT_EQ(plain.status, 0) << plain.out;
    auto coefficients = [](std::string const &out) {
        std::vector<double> c;
        for (size_t at = out.find("{");
             (at = out.find_first_of("0123456789", at)) != std::string::npos;) {
            size_t end = out.find_first_of(";", at);
            size_t stop = out.find_first_of(" ;", at);
            c.push_back(std::stod(out.substr(at, stop - at)));
            at = end;
        }
        return c;
    };
    EXPECT_EQ(coefficients(all.out), coefficients(plain.out)) << all.out << plain.out;
    cli::result fixed =
        cli::run({"--fix", "7=0.0003", "-d", "7", "-r", "0:1", "exp(x)", "x^2"}, 60);
    ASSERT_EQ(fixed.status, 0) << fixed.out;
    EXPECT_NE(fixed.out.find("    double u = 3.0e-4;\n"), std::string::npos)
        << fixed.out;
    EXPECT_NE(fixed.out.find("    u = u * x + 1.0;\n    return 1.0 + x * u;\n"), std::string::npos)
        << fixed.out;
    std::string const printed = " * Maximum weighted error as printed: ";
    size_t at = fixed.out.find(printed), free_at = plain.out.find(printed);
    ASSERT_NE(at, std::string::npos) << fixed.out;
    double with_fixed = std::stod(fixed.out.substr(at + printed.size()));
    double without = std::stod(plain.out.substr(free_at + printed.size()));
    EXPECT_TRUE(std::isfinite(with_fixed)) << fixed.out;
    EXPECT_GT(with_fixed, without);
}
