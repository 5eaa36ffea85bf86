// The approximation run from the command line: its checks in order, the counter, --progress and
// --stats, the refused degrees and the runs that cannot or need not iterate.
#include "cli_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::string error(std::string const &message)
{
    return "Error: " + message + "\n" + cli::hint;
}

// What the expression parser prints for a text that ends too early, such as "x+".
const std::string early_end = "parse error: expression:1:1(1): parse error matching "
                              "tao::pegtl::eof\n";

std::vector<std::string> lines(std::string const &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// "Iteration: 0\n" ... "Iteration: k-1\n"; returns k, or -1 if the text is anything else.
int counter_lines(std::string const &err)
{
    std::string expected;
    for (int k = 0; k < 1000; k++) {
        if (expected == err) return k;
        expected += "Iteration: " + std::to_string(k) + "\n";
    }
    return -1;
}

bool starts_with(std::string const &s, std::string const &prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

TEST(cli_run, checks_in_order)
{
    const cli::row rows[] = {
        {{}, 1, error("too few arguments: no function specified"), cli::same_as_out},
        {{"-r", "1:1", "x"}, 1, error("invalid range: xmin >= xmax"), cli::same_as_out},
        {{"-r", "2:1", "x"}, 1, error("invalid range: xmin >= xmax"), cli::same_as_out},
        {{"-r", "x:1", "x"}, 1, error("invalid range: xmin must be constant"), cli::same_as_out},
        {{"-r", "x:1"}, 1, error("invalid range: xmin must be constant"), cli::same_as_out},
        {{"-r", "2:1"}, 1, error("invalid range: xmin >= xmax"), cli::same_as_out},
        {{"-r", "0:x", "x"}, 1, error("invalid range: xmax must be constant"), cli::same_as_out},
        {{"-r", "1+:x"}, 1, early_end + error("invalid range xmin syntax: 1+"), cli::diagnosed},
        {{"-r", "x:1+"}, 1, error("invalid range: xmin must be constant"), cli::same_as_out},
        {{"-r", "0:1+"}, 1, early_end + error("invalid range xmax syntax: 1+"), cli::diagnosed},
        {{"x", "1", "2"}, 1, error("too many arguments"), cli::same_as_out},
        {{"x+", "1", "2"}, 1, error("too many arguments"), cli::same_as_out},
        {{"x+"}, 1, early_end + error("invalid function: x+"), cli::diagnosed},
        {{"x+", "x+"}, 1, early_end + error("invalid function: x+"), cli::diagnosed},
        {{"x", "x+"}, 1, early_end + error("invalid weight function: x+"), cli::diagnosed},
        // A percent sign in the text is printed as it stands, never read as a format.
        {{"x", "50%d"},
         1,
         "parse error: expression:1:2(2): parse error matching tao::pegtl::eof\n" +
             error("invalid weight function: 50%d"), cli::diagnosed},
    };
    for (auto const &row : rows) cli::expect(row);
}

TEST(cli_run, degree_beyond_the_bound_is_refused_before_any_work)
{
    const cli::row rows[] = {
        {{"-d", "201", "exp(x)"}, 1, error("invalid degree: must be at most 200"), cli::same_as_out},
        {{"-d", "99999", "-r", "2:1"}, 1, error("invalid degree: must be at most 200"), cli::same_as_out},
        {{"-d", "1000", "exp(x)"}, 1, error("invalid degree: must be at most 200"), cli::same_as_out},
    };
    for (auto const &row : rows) cli::expect(row);
}

TEST(cli_run, non_finite_function_or_weight_stops_with_the_point)
{
    // The values on the first grid show these before any iteration; the lowest such point is
    // named. A pole that no grid point hits is found from values growing towards it.
    const cli::row rows[] = {
        {{"-r", "0:1", "log(x)"}, 1, error("function is not finite at x = 0.0: log(x)"), cli::same_as_out},
        {{"-r", "-1:1", "1/x"}, 1, error("function is not finite at x = 0.0: 1/x"), cli::same_as_out},
        {{"-r", "-1:1", "0.5/x"}, 1, error("function is not finite at x = 0.0: 0.5/x"), cli::same_as_out},
        {{"-d", "3", "-r", "0:1", "log(x)", "1"},
         1,
         error("function is not finite at x = 0.0: log(x)"), cli::same_as_out},
        {{"-r", "1:2", "x", "log(x-1)"},
         1,
         error("weight function is not finite at x = 1.0: log(x-1)"), cli::same_as_out},
        {{"-r", "-1:1", "sqrt(x)"}, 1, error("function is not finite at x = -1.0: sqrt(x)"), cli::same_as_out},
        {{"1/(1+25*x)"}, 1, error("function is not finite at x = -4.0e-2: 1/(1+25*x)"), cli::same_as_out},
        {{"-r", "0:2", "exp(x)/(x-1)"},
         1,
         error("function is not finite at x = 1.0: exp(x)/(x-1)"), cli::same_as_out},
        {{"exp(x)", "0"}, 1, error("weight function is zero at x = -1.0: 0"), cli::same_as_out},
        // A pole 2 from the end of a range 2e10 wide: between the grid's last two points, seen
        // from the change of sign next to the end.
        {{"-d", "1", "-r", "-20000000001:2", "cos(x)+2/x"},
         1,
         error("function is not finite at x = 0.0: cos(x)+2/x"), cli::same_as_out},
        // A pole under a steep trend, with a zero of f beside it between the same two samples:
        // their signs agree and their values tell nothing of the pole but a bend.
        {{"-d", "1", "-r", "-1.2:2", "(x)*-685+29+110/555/x"},
         1,
         error("function is not finite at x = 0.0: (x)*-685+29+110/555/x"), cli::same_as_out},
    };
    for (auto const &row : rows) cli::expect(row);
}

TEST(cli_run, exact_fit_converges)
{
    // f is itself a polynomial of the degree: the error is nothing but rounding and the run
    // must end with f, instead of chasing the noise for ever.
    struct fit
    {
        std::vector<std::string> args;
        std::string leading;
    };
    // x*x is even: printed in z.
    for (fit const &c : {fit{{"-d", "2", "x*x"}, "    double z = x * x;\n"},
                         fit{{"-d", "4", "x*x"}, "    return z;\n"},
                         fit{{"-d", "12", "-r", "0:3", "2*x^3-x"}, "    double u = "}}) {
        cli::result r = cli::run(c.args, 60);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_FALSE(r.timed_out);
        EXPECT_NE(r.out.find(c.leading), std::string::npos) << r.out;
        EXPECT_GE(counter_lines(r.err), 1) << r.err;
    }
}

TEST(cli_run, default_example)
{
    cli::result r = cli::run({"-d", "4", "-r", "-1:1", "atan(exp(1+x))"});
    ASSERT_EQ(r.status, 0);
    std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 14u) << r.out;
    EXPECT_EQ(out[0], "/* Approximation of f(x) = atan(exp(1+x))");
    EXPECT_EQ(out[1], " * on interval [ -1, 1 ]");
    EXPECT_EQ(out[2], " * with a polynomial of degree 4. */");
    EXPECT_TRUE(starts_with(out[3], "/* Maximum error of the computed polynomial: "));
    EXPECT_TRUE(starts_with(out[4], " * Maximum error as printed: "));
    EXPECT_EQ(out[5], " * Made by quorvel 0.4: quorvel -d 4 -r -1:1 'atan(exp(1+x))' */");
    EXPECT_EQ(out[6], "double f(double x)");
    EXPECT_TRUE(starts_with(out[8], "    double u = "));
    EXPECT_TRUE(starts_with(out[12], "    return u * x + "));
    EXPECT_EQ(out[13], "}");
    // The counter goes to standard error alone; the run takes a handful of iterations.
    int iterations = counter_lines(r.err);
    EXPECT_GE(iterations, 3) << r.err;
    EXPECT_LE(iterations, 20) << r.err;
    EXPECT_EQ(r.out.find("Iteration"), std::string::npos);
    // Two runs draw the same start fractions and print the same result.
    cli::result again = cli::run({"-d", "4", "-r", "-1:1", "atan(exp(1+x))"});
    EXPECT_EQ(again.out, r.out);
    EXPECT_EQ(again.err, r.err);
}

TEST(cli_run, range_header_echoes_the_texts)
{
    cli::result r = cli::run({"-d", "3", "-r", "0:pi/4", "cos(x)", "cos(x)"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> out = lines(r.out);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[1], " * with weight function g(x) = cos(x)");
    EXPECT_EQ(out[2], " * on interval [ 0, pi/4 ]");
}

TEST(cli_run, progress_prints_one_line_per_iteration_but_the_last)
{
    cli::result r = cli::run({"--progress", "-d", "3", "exp(x)"});
    ASSERT_EQ(r.status, 0);
    int iterations = counter_lines(r.err);
    ASSERT_GE(iterations, 2) << r.err;
    std::vector<std::string> out = lines(r.out);
    size_t header = r.out.find("/* Approximation");
    ASSERT_NE(header, std::string::npos);
    std::vector<std::string> progress = lines(r.out.substr(0, header));
    EXPECT_EQ(progress.size(), static_cast<size_t>(iterations - 1)) << r.out;
    for (std::string const &line : progress) {
        // c0+c1*x+c2*x**2+c3*x**3, coefficients in 17 digits.
        EXPECT_NE(line.find("*x+"), std::string::npos) << line;
        EXPECT_NE(line.find("*x**3"), std::string::npos) << line;
    }
}

TEST(cli_run, stats_print_the_phases_in_order)
{
    cli::result r = cli::run({"--stats", "--float", "-d", "3", "exp(x)"});
    ASSERT_EQ(r.status, 0);
    int iterations = counter_lines(r.err);
    ASSERT_GE(iterations, 2) << r.err;
    std::vector<std::string> out = lines(r.out);
    const char *phases[] = {" -:- timing for extrema: ", " -:- error: ",
                            " -:- timing for inversion: ", " -:- timing for zeros: "};
    size_t at = 0;
    for (int i = 0; i < iterations; i++) {
        bool last = i == iterations - 1;
        for (int p = 0; p < (last ? 3 : 4); p++) {
            ASSERT_LT(at, out.size());
            EXPECT_TRUE(starts_with(out[at], phases[p])) << "iteration " << i << ": " << out[at];
            at++;
        }
    }
    // The converged step has no zeros line: the C function follows at once.
    ASSERT_LT(at, out.size());
    EXPECT_EQ(out[at], "/* Approximation of f(x) = exp(x)");
    // Timings end in " ms"; the error has at most the output type's 8 digits.
    EXPECT_NE(out[0].find(" ms"), std::string::npos) << out[0];
    EXPECT_LE(out[1].size(), std::string(" -:- error: 1.2345678e-3").size()) << out[1];
    EXPECT_GT(std::stod(out[1].substr(std::string(" -:- error: ").size())), 5e-3) << out[1];
}

TEST(cli_run, degree_beyond_the_queue_capacity_works)
{
    // 131 zero jobs in one search: more than a queue holds, which used to deadlock the
    // caller; here the jobs beyond the capacity wait their turn.
    cli::result r = cli::run({"-d", "130", "-r", "0:0.5", "x^2"}, 300);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(r.out.find(" * with a polynomial of degree "), std::string::npos);
}

TEST(cli_run, ordinary_run_prints_what_it_printed_before)
{
    // The result recorded from the first exchange (fixed ends, one point at a time): the
    // engine of free ends and multi-point exchange reaches the same minimax polynomial, to
    // every printed digit, in fewer iterations. The last progress line is that polynomial
    // with its 512-bit coefficients in 17 digits; the literals are the nearest doubles, two
    // of which end in another digit.
    cli::result r = cli::run({"--progress", "-d", "4", "-r", "-1:1", "atan(exp(1+x))"});
    ASSERT_EQ(r.status, 0) << r.out;
    size_t header = r.out.find("/* Approximation");
    ASSERT_NE(header, std::string::npos) << r.out;
    std::vector<std::string> progress = lines(r.out.substr(0, header));
    ASSERT_GE(progress.size(), 1u);
    EXPECT_EQ(progress.back(),
              "1.2182747450432581+3.2605883743727513e-1*x-1.2331099047579183e-1*x**2"
              "-2.2809817318626791e-4*x**3+1.5874492841485821e-2*x**4");
    EXPECT_EQ(r.out.substr(header),
              "/* Approximation of f(x) = atan(exp(1+x))\n"
              " * on interval [ -1, 1 ]\n"
              " * with a polynomial of degree 4. */\n"
              "/* Maximum error of the computed polynomial: 3.9066e-4\n"
              " * Maximum error as printed: 3.9066e-4\n"
              " * Made by quorvel 0.4: quorvel --progress -d 4 -r -1:1 'atan(exp(1+x))' */\n"
              "double f(double x)\n"
              "{\n"
              "    double u = 1.5874492841485822e-2;\n"
              "    u = u * x + -2.280981731862679e-4;\n"
              "    u = u * x + -1.2331099047579183e-1;\n"
              "    u = u * x + 3.2605883743727515e-1;\n"
              "    return u * x + 1.218274745043258;\n"
              "}\n");
    // The recorded run took 7 iterations.
    int iterations = counter_lines(r.err);
    EXPECT_GE(iterations, 2) << r.err;
    EXPECT_LE(iterations, 7) << r.err;
}

TEST(cli_run, symmetric_problem_keeps_the_degree_and_drops_the_odd_terms)
{
    // cos is even and its best polynomial of degree 10 is also the best of degree 11: the
    // result is found even and printed in its even terms only, in z = x * x, exactly as
    // --even prints it; the odd powers are not printed at all.
    cli::result r = cli::run({"-d", "10", "cos(x)"}, 60);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" * with a polynomial of degree 10 in the terms 1, x^2, x^4, x^6, x^8, "
                         "x^10. */"),
              std::string::npos)
        << r.out;
    std::vector<std::string> out = lines(r.out);
    size_t body = 0;
    while (body < out.size() && out[body] != "{") body++;
    ASSERT_EQ(out.size(), body + 9) << r.out;
    EXPECT_EQ(out[body + 1], "    double z = x * x;");
    for (size_t at = body + 3; at < body + 7; at++)
        EXPECT_TRUE(starts_with(out[at], "    u = u * z + ")) << out[at];
    EXPECT_TRUE(starts_with(out[body + 7], "    return u * z + ")) << out[body + 7];
    std::string even = cli::run({"--even", "-d", "10", "cos(x)"}, 60).out;
    EXPECT_EQ(even.substr(even.find("double f")), r.out.substr(r.out.find("double f")));
}

TEST(cli_run, weighted_runs_end)
{
    // A weight that vanishes where f does not is met by p there, to the zero's order (values,
    // then derivatives); what is refused is a degree left with nothing to level after those
    // conditions, and an f with no derivative where the zero needs one.
    const cli::row rows[] = {
        // A double zero that falls between two samples of the first look.
        {{"-d", "1", "-r", "-1:3", "exp(x)", "x*x"},
         1,
         error("degree 1 is too low for the zeros of the weight: x*x"),
         std::nullopt},
        {{"-r", "0:1", "sqrt(x)", "x^2"},
         1,
         error("function has no derivative of order 1 at x = 0.0, where the weight function "
               "vanishes to order 2 and the polynomial must meet f to that order: sqrt(x)"),
         std::nullopt},
    };
    for (auto const &row : rows) cli::expect(row, 60);
    // Relative error through a zero of f, inside or at an end, simple or double: the
    // polynomial carries the zero: p(0) is exactly zero, and the printed steps leave it out.
    // sin and 1-cos are odd and even on [-1, 1]: printed in their terms, in z = x * x.
    struct carried
    {
        std::vector<std::string> args;
        std::string last_line;
    };
    for (carried const &c :
         {carried{{"-d", "4", "sin(x)", "sin(x)"}, "    return x * u;"},
          carried{{"-d", "5", "sin(x)", "sin(x)"}, "    return x * u;"},
          carried{{"-r", "0:1", "sin(x)", "sin(x)"}, "    return u * x;"},
          carried{{"-d", "8", "1-cos(x)", "1-cos(x)"}, "    return z * u;"},
          // Found between samples, and taken exactly at 0.
          carried{{"-d", "3", "-r", "-1:3", "1-cos(x)", "1-cos(x)"}, "    return u * x;"},
          carried{{"-d", "3", "-r", "-2:8", "sin(x)", "abs(x)"}, "    return u * x;"},
          // Where f does not vanish, p(0) = f(0), at an end and inside, and p'(0) = f'(0)
          // under a double zero: both printed exactly.
          carried{{"-r", "0:1", "exp(x)", "x"}, "    return u * x + 1.0;"},
          carried{{"exp(x)", "x"}, "    return u * x + 1.0;"},
          carried{{"-r", "0:1", "exp(x)", "x^2"}, "    return u * x + 1.0;"},
          carried{{"-d", "3", "-r", "-2:8", "exp(x)", "abs(x)"}, "    return u * x + 1.0;"},
          // f vanishing to a lower order than g: p(0) = 0 and p'(0) = 1.
          carried{{"sin(x)", "x^2"}, "    return x + x * z * u;"}}) {
        cli::result r = cli::run(c.args, 60);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_FALSE(r.timed_out);
        std::vector<std::string> out = lines(r.out);
        ASSERT_GE(out.size(), 2u) << r.out;
        EXPECT_EQ(out[out.size() - 2], c.last_line) << r.out;
    }
}

} // namespace

namespace {

// The value of the constant term in the printed C function: its "return u * x + c;" line.
double constant_term(std::string const &out)
{
    size_t at = out.find("return u * x + ");
    if (at == std::string::npos) return NAN;
    return std::stod(out.substr(at + std::string("return u * x + ").size()));
}

TEST(cli_run, removable_singularities_take_the_limit)
{
    // 0/0 at x = 0: the value there is the limit from inside the range, not a made-up zero.
    // Sollya: c0 = 0.999998877... at degree 4.
    for (int degree = 1; degree <= 4; degree++) {
        cli::result r = cli::run({"-d", std::to_string(degree), "-r", "0:1", "sin(x)/x"});
        ASSERT_EQ(r.status, 0) << r.out;
        double c0 = constant_term(r.out);
        EXPECT_LT(std::abs(c0 - 1), degree == 4 ? 1e-5 : 0.1) << r.out;
    }
    // The levelled relative error of log(1+x)/x at degree 6 is 1.2684646e-6.
    cli::result r = cli::run({"--stats", "-d", "6", "-r", "0:1", "log(1+x)/x", "log(1+x)/x"});
    ASSERT_EQ(r.status, 0) << r.out;
    size_t last = r.out.rfind(" -:- error: ");
    ASSERT_NE(last, std::string::npos);
    double level = std::stod(r.out.substr(last + std::string(" -:- error: ").size()));
    EXPECT_NEAR(level, 1.2684646e-6, 1.2684646e-8);
    // No finite limit: log at 0 stays not finite, with the point.
    cli::result pole = cli::run({"-r", "0:1", "log(x)/2"});
    EXPECT_EQ(pole.status, 1) << pole.out;
    EXPECT_EQ(pole.out.find("Error: function is not finite at x = 0.0: log(x)/2"), 0u) << pole.out;
}

} // namespace
