// Coefficients that are rounding noise are exactly zero: not printed, and left out of the
// Horner steps. Each row is compiled and measured: a constant stays that constant, a tiny
// range keeps its low-order terms, a relative fit with f(0) = 0 keeps its relative accuracy
// down to the smallest x, and an even fit stays exactly even.
#include "cli_harness.h"

#include "in_process_solve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string body_of(std::string const &out)
{
    size_t open = out.find("{\n"), close = out.rfind("}\n");
    return open == std::string::npos ? "" : out.substr(open + 2, close - open - 2);
}

// The printed function at each x (given as C long double literals), computed in its type and
// printed as long double.
std::vector<long double> evaluate(std::string const &code, std::string const &type,
                                  std::vector<std::string> const &xs)
{
    char pattern[] = "/tmp/quorvel_noise_XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::ostringstream c;
    c << "#include <stdio.h>\n"
      << code << "\nint main(void)\n{\n    static const long double xs[] = {";
    for (auto const &x : xs) c << x << "L, ";
    c << "};\n    for (unsigned i = 0; i < sizeof xs / sizeof xs[0]; i++)\n"
      << "        printf(\"%La\\n\", (long double)f((" << type << ")xs[i]));\n    return 0;\n}\n";
    std::ofstream(dir + "/noise.c") << c.str();
    std::string build = "cc -std=c99 -O1 -ffp-contract=off -Wall -Wextra -Werror -o " + dir +
                        "/noise " + dir + "/noise.c 2>&1";
    EXPECT_EQ(std::system(build.c_str()), 0) << code;
    std::vector<long double> values;
    FILE *out = popen((dir + "/noise").c_str(), "r");
    char line[128];
    while (out && fgets(line, sizeof line, out)) values.push_back(strtold(line, nullptr));
    if (out) pclose(out);
    std::system(("rm -rf " + dir).c_str());
    EXPECT_EQ(values.size(), xs.size());
    values.resize(xs.size());
    return values;
}

} // namespace

TEST(noise_terms, a_constant_prints_only_the_constant)
{
    cli::result r = cli::run({"-q", "-d", "4", "3"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" * with a polynomial of degree 0. */\n"), std::string::npos) << r.out;
    EXPECT_EQ(body_of(r.out), "    (void)x;\n    return 3.0;\n");
    for (long double y : evaluate(r.out, "double", {"-1", "-0.3", "0", "0.7", "1"}))
        EXPECT_EQ(y, 3.0L);
}

TEST(noise_terms, tiny_ranges_keep_their_low_order_terms)
{
    const struct
    {
        const char *option, *type, *range, *body;
    } rows[] = {
        {"--double", "double", "0:1e-60",
         "    double u = 5.0e-1;\n    u = u * x + 1.0;\n    return u * x + 1.0;\n"},
        {"--long-double", "long double", "0:1e-60",
         "    long double u = 5.0e-1l;\n    u = u * x + 1.0l;\n    return u * x + 1.0l;\n"},
        // Here even the x term is far below 2^-512 of the value: exp is 1 on the whole range.
        {"--double", "double", "0:1e-300", "    (void)x;\n    return 1.0;\n"},
    };
    for (auto const &row : rows) {
        SCOPED_TRACE(row.range);
        cli::result r = cli::run({"-q", row.option, "-r", row.range, "exp(x)"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(body_of(r.out), row.body);
        std::string top = std::string(row.range).substr(2);
        std::vector<std::string> xs = {"0", top + "/3", top + "/2", top};
        std::vector<long double> ys = evaluate(r.out, row.type, xs);
        for (size_t i = 0; i < xs.size(); i++) EXPECT_EQ(ys[i], 1.0L) << xs[i];
    }
}

TEST(noise_terms, relative_fit_through_zero_keeps_its_accuracy_at_tiny_x)
{
    // f(0) = 0 with relative error: p(0) used to be about 1e-152, a relative error of 1e8 at
    // x = 1e-160. Without the noise term p(x) / sin(x) - 1 stays at the levelled error.
    cli::result r = cli::run({"-q", "-d", "7", "-r", "0:1", "sin(x)", "sin(x)"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("    return u * x;\n"), std::string::npos) << r.out;
    double level = double(solve_in_process("sin(x)", "sin(x)", "0", "1", 7).max_error);
    std::vector<std::string> xs = {"1e-300", "1e-160", "1e-30", "1e-5", "0.25", "0.5", "1"};
    std::vector<long double> ys = evaluate(r.out, "double", xs);
    for (size_t i = 0; i < xs.size(); i++) {
        long double x = strtold(xs[i].c_str(), nullptr);
        long double relative = std::fabs(ys[i] / sinl(x) - 1);
        EXPECT_LE(relative, level + 8 * 0x1p-53) << xs[i];
    }
}

TEST(noise_terms, even_fit_stays_exactly_even)
{
    // The odd coefficients of cos come out of the solve at about 1e-150 of the value.
    cli::result r = cli::run({"-q", "-d", "10", "cos(x)"});
    ASSERT_EQ(r.status, 0) << r.out;
    double level = double(solve_in_process("cos(x)", nullptr, "-1", "1", 10).max_error);
    std::vector<std::string> xs = {"1e-200", "0.125", "0.5", "0.9", "1"};
    std::vector<std::string> negated;
    for (auto const &x : xs) negated.push_back("-" + x);
    std::vector<long double> up = evaluate(r.out, "double", xs);
    std::vector<long double> down = evaluate(r.out, "double", negated);
    for (size_t i = 0; i < xs.size(); i++) {
        EXPECT_EQ(up[i], down[i]) << xs[i];
        long double x = strtold(xs[i].c_str(), nullptr);
        EXPECT_LE(std::fabs(up[i] - cosl(x)), level + 8 * 0x1p-53) << xs[i];
    }
}
