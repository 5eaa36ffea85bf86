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

// "Iteration: 0\r" ... "Iteration: k-1\r"; returns k, or -1 if the text is anything else.
int counter_lines(std::string const &err)
{
    std::string expected;
    for (int k = 0; k < 1000; k++) {
        if (expected == err) return k;
        expected += "Iteration: " + std::to_string(k) + "\r";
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
        {{}, 1, error("too few arguments: no function specified"), ""},
        {{"-r", "1:1", "x"}, 1, error("invalid range: xmin >= xmax"), ""},
        {{"-r", "2:1", "x"}, 1, error("invalid range: xmin >= xmax"), ""},
        {{"-r", "x:1", "x"}, 1, error("invalid range: xmin must be constant"), ""},
        {{"-r", "x:1"}, 1, error("invalid range: xmin must be constant"), ""},
        {{"-r", "2:1"}, 1, error("invalid range: xmin >= xmax"), ""},
        {{"-r", "0:x", "x"}, 1, error("invalid range: xmax must be constant"), ""},
        {{"-r", "1+:x"}, 1, early_end + error("invalid range xmin syntax: 1+"), ""},
        {{"-r", "x:1+"}, 1, error("invalid range: xmin must be constant"), ""},
        {{"-r", "0:1+"}, 1, early_end + error("invalid range xmax syntax: 1+"), ""},
        {{"x", "1", "2"}, 1, error("too many arguments"), ""},
        {{"x+", "1", "2"}, 1, error("too many arguments"), ""},
        {{"x+"}, 1, early_end + error("invalid function: x+"), ""},
        {{"x+", "x+"}, 1, early_end + error("invalid function: x+"), ""},
        {{"x", "x+"}, 1, early_end + error("invalid weight function: x+"), ""},
        // A percent sign in the text is printed as it stands, never read as a format.
        {{"x", "50%d"},
         1,
         "parse error: expression:1:2(2): parse error matching tao::pegtl::eof\n" +
             error("invalid weight function: 50%d"),
         ""},
    };
    for (auto const &row : rows) cli::expect(row);
}

TEST(cli_run, degree_beyond_the_bound_is_refused_before_any_work)
{
    const cli::row rows[] = {
        {{"-d", "201", "exp(x)"}, 1, error("invalid degree: must be at most 200"), ""},
        {{"-d", "99999", "-r", "2:1"}, 1, error("invalid degree: must be at most 200"), ""},
        {{"-d", "1000", "exp(x)"}, 1, error("invalid degree: must be at most 200"), ""},
    };
    for (auto const &row : rows) cli::expect(row);
}

TEST(cli_run, non_finite_function_or_weight_stops_with_the_point)
{
    // log(x) first meets x = 0 at the end point of the first linear solve; 1/x meets it at
    // the middle one of the first points, before any iteration.
    const cli::row rows[] = {
        {{"-r", "0:1", "log(x)"},
         1,
         error("function is not finite at x = 0.0: log(x)"),
         "Iteration: 0\r"},
        {{"-r", "-1:1", "1/x"}, 1, error("function is not finite at x = 0.0: 1/x"), ""},
        {{"-d", "3", "-r", "0:1", "log(x)", "1"},
         1,
         error("function is not finite at x = 0.0: log(x)"),
         "Iteration: 0\r"},
        {{"-r", "1:2", "x", "log(x-1)"},
         1,
         error("weight function is not finite at x = 1.0: log(x-1)"),
         "Iteration: 0\r"},
        {{"-r", "-1:1", "sqrt(x)"}, 1, error("function is not finite at x = -8.0e-1: sqrt(x)"), ""},
    };
    for (auto const &row : rows) cli::expect(row);
    // A weight of zero: the first probe of the first extremum search, wherever it falls.
    cli::result r = cli::run({"exp(x)", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(starts_with(r.out, "Error: weight function is zero at x = ")) << r.out;
    EXPECT_NE(r.out.find(": 0\n" + cli::hint), std::string::npos) << r.out;
    EXPECT_EQ(counter_lines(r.err), 1) << r.err;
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
    for (fit const &c : {fit{{"-d", "2", "x*x"}, "    double u = 1.0;\n"},
                         fit{{"-d", "4", "x*x"}, "    double u = "},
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
    // Timings end in " ms"; the error has the output type's 8 digits.
    EXPECT_NE(out[0].find(" ms"), std::string::npos) << out[0];
    EXPECT_EQ(out[1].size(), std::string(" -:- error: 1.2345678e-3").size()) << out[1];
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

TEST(cli_run, ordinary_run_prints_what_it_printed_before_the_outer_check)
{
    // Recorded before the solver learnt to check the outer intervals of a converged result:
    // a problem the exchange handles is still solved step for step the same way. The progress
    // lines show the 512-bit coefficients with 17 digits; the literals are the nearest
    // doubles, two of which end in another digit.
    cli::result r = cli::run({"--progress", "-d", "4", "-r", "-1:1", "atan(exp(1+x))"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "1.2182830950407831+3.2583023240677062e-1*x-1.233945602053826e-1*x**2"
                     "-8.4512583841864002e-5*x**3+1.5949712573551635e-2*x**4\n"
                     "1.2182756311801579+3.2606268663357845e-1*x-1.2331332985435043e-1*x**2"
                     "-2.3272633646482492e-4*x**3+1.5875946083144622e-2*x**4\n"
                     "1.2182747447473722+3.260588375535985e-1*x-1.2331099038010268e-1*x**2"
                     "-2.2809862881650823e-4*x**3+1.5874493041682521e-2*x**4\n"
                     "1.2182747450432581+3.260588374372751e-1*x-1.2331099047579174e-1*x**2"
                     "-2.2809817318625131e-4*x**3+1.5874492841485742e-2*x**4\n"
                     "1.2182747450432581+3.2605883743727513e-1*x-1.2331099047579183e-1*x**2"
                     "-2.2809817318626791e-4*x**3+1.5874492841485821e-2*x**4\n"
                     "1.2182747450432581+3.2605883743727513e-1*x-1.2331099047579183e-1*x**2"
                     "-2.2809817318626791e-4*x**3+1.5874492841485821e-2*x**4\n"
                     "/* Approximation of f(x) = atan(exp(1+x))\n"
                     " * on interval [ -1, 1 ]\n"
                     " * with a polynomial of degree 4. */\n"
                     "/* Maximum error of the computed polynomial: 3.9066e-4\n"
                     " * Maximum error as printed: 3.9066e-4\n"
                     " * Made by quorvel 0.4: quorvel --progress -d 4 -r -1:1 'atan(exp(1+x))' */\n"
                     "double f(double x)\n"
                     "{\n"
                     "    double u = 1.5874492841485822e-2;\n"
                     "    u = u * x + -2.2809817318626791e-4;\n"
                     "    u = u * x + -1.2331099047579183e-1;\n"
                     "    u = u * x + 3.2605883743727515e-1;\n"
                     "    return u * x + 1.2182747450432581;\n"
                     "}\n");
    EXPECT_EQ(counter_lines(r.err), 7) << r.err;
}

TEST(cli_run, symmetric_problem_keeps_the_degree_and_drops_the_odd_terms)
{
    // cos is even and its best polynomial of degree 10 is also the best of degree 11: the
    // result has degree 10 and its odd coefficients are rounding noise (they were about
    // 1e-11 once, 1e-150 since), which the printed steps leave out.
    cli::result r = cli::run({"-d", "10", "cos(x)"}, 60);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" * with a polynomial of degree 10. */"), std::string::npos) << r.out;
    std::vector<std::string> out = lines(r.out);
    ASSERT_EQ(out.size(), 20u) << r.out;
    // Line 8 holds x^10, line 9 x^9, ...: every second one is an odd power.
    for (size_t at = 9; at < 19; at += 2) EXPECT_EQ(out[at], "    u = u * x;") << at;
}

TEST(cli_run, weighted_runs_end)
{
    // Each of these used to search for ever: a maximum of the weighted error next to a zero
    // of the weight was approached by steps that never narrowed the bracket.
    const std::string vanishes = "weight function vanishes at x = 0.0, where the weighted "
                                 "error cannot be levelled: ";
    const cli::row rows[] = {
        // Relative error with P - f and g both vanishing inside the range: 0/0 the
        // arithmetic cannot resolve.
        {{"-d", "4", "sin(x)", "sin(x)"}, 1, error(vanishes + "sin(x)"), std::nullopt},
        {{"-d", "5", "sin(x)", "sin(x)"}, 1, error(vanishes + "sin(x)"), std::nullopt},
        // A weight that vanishes where the error does not: the weighted error is unbounded.
        {{"exp(x)", "x"}, 1, error(vanishes + "x"), std::nullopt},
    };
    for (auto const &row : rows) cli::expect(row, 60);
    // At the end of the range the zero of sin is a control point, where P = f holds.
    cli::result r = cli::run({"-r", "0:1", "sin(x)", "sin(x)"}, 60);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(r.out.find(" * with a polynomial of degree 4. */"), std::string::npos) << r.out;
}

} // namespace
