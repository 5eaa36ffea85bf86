// The proven figures of --certify held against what they claim, through the tool as a user runs
// it: the evaluation bound against every float of a binade, the printed C compiled and run with
// MPFR as the exact reference; and the enclosure of the error against the maximum the run
// states, on seeded random problems.
#include "cli_harness.h"
#include "printed_code.h"
#include "support/scratch_dir.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using nlohmann::json;

namespace {

// The program around two copies of the printed float function: the code itself, and the same
// text with float as an MPFR number of 200 bits (its literals are floats, exact in it; each
// operation rounds at 2^-200, the exact value for any float code) and fmaf as MPFR's fma. Every
// float of [xmin, xmax] is screened against the function in double, whose rounding (2^-53) is
// far below float's; the eight largest differences are then measured exactly with MPFR, and
// the largest of those is printed.
const char *const program_head = R"(#include <math.h>
#include <mpfr.h>
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <utility>
#include <vector>

struct mp
{
    mpfr_t v;
    mp(double d = 0) { mpfr_init2(v, 200); mpfr_set_d(v, d, MPFR_RNDN); }
    mp(mp const &o) { mpfr_init2(v, 200); mpfr_set(v, o.v, MPFR_RNDN); }
    mp &operator=(mp const &o) { mpfr_set(v, o.v, MPFR_RNDN); return *this; }
    ~mp() { mpfr_clear(v); }
};
mp operator+(mp const &a, mp const &b) { mp r; mpfr_add(r.v, a.v, b.v, MPFR_RNDN); return r; }
mp operator-(mp const &a, mp const &b) { mp r; mpfr_sub(r.v, a.v, b.v, MPFR_RNDN); return r; }
mp operator*(mp const &a, mp const &b) { mp r; mpfr_mul(r.v, a.v, b.v, MPFR_RNDN); return r; }
mp operator/(mp const &a, mp const &b) { mp r; mpfr_div(r.v, a.v, b.v, MPFR_RNDN); return r; }
mp operator-(mp const &a) { mp r; mpfr_neg(r.v, a.v, MPFR_RNDN); return r; }
mp mp_fma(mp const &a, mp const &b, mp const &c) { mp r; mpfr_fma(r.v, a.v, b.v, c.v, MPFR_RNDN); return r; }
)";

const char *const program_tail = R"(
int main(int argc, char **argv)
{
    float const xmin = strtof(argv[1], 0), xmax = strtof(argv[2], 0);
    (void)argc;
    std::vector<std::pair<double, float>> top;
    for (float x = xmin; x <= xmax; x = nextafterf(x, 2 * xmax)) {
        double const d = fabs((double)f(x) - in_double::f(x));
        if (top.size() < 8 || d > top.front().first) {
            top.push_back({d, x});
            std::push_heap(top.begin(), top.end(), std::greater<>());
            if (top.size() > 8) {
                std::pop_heap(top.begin(), top.end(), std::greater<>());
                top.pop_back();
            }
        }
    }
    double largest = 0;
    for (auto const &t : top) {
        mp const e = in_mp::f(mp(t.second)) - mp(f(t.second));
        largest = std::max(largest, fabs(mpfr_get_d(e.v, MPFR_RNDU)));
    }
    printf("%.17g\n", largest);
    return 0;
}
)";

// The printed code once more, with float as T and fmaf as the fma of T.
std::string retyped(std::string code, const char *space, const char *type, const char *fused)
{
    printed_code::replace_all(code, "#include <math.h>", "");
    printed_code::replace_all(code, "float ", std::string(type) + " ");
    printed_code::replace_all(code, "fmaf(", std::string(fused) + "(");
    return printed_code::joined({"namespace ", space, " {\n", code, "}\n"});
}

// The largest observed error of the printed float code over every float of [xmin, xmax].
double largest_observed(std::string const &code, std::string const &xmin, std::string const &xmax)
{
    std::string const dir = scratch_dir("certify_floats");
    if (dir.empty()) return -1;
    std::string const source = dir + "/program.cpp";
    std::ofstream(source) << printed_code::joined(
        {program_head, code, retyped(code, "in_double", "double", "fma"),
         retyped(code, "in_mp", "mp", "mp_fma"), program_tail});
    std::string const build =
        printed_code::joined({"c++ -std=c++17 -O1 -ffp-contract=off -w -o ", dir, "/program ",
                              source, " -lmpfr -lgmp && ", dir, "/program ", xmin, " ", xmax});
    std::string const out = cli::output_of(build);
    std::string const clean = printed_code::joined({"rm -rf ", dir});
    EXPECT_EQ(system(clean.c_str()), 0);
    return out.empty() ? -1 : std::stod(out);
}

std::vector<std::string> with(std::vector<std::string> args, std::vector<std::string> const &more)
{
    args.insert(args.begin(), more.begin(), more.end());
    return args;
}

double figure(json const &j, const char *name)
{
    return std::stod(j[name].get<std::string>());
}

} // namespace

// Horner's rule with and without fma, the shifted and the Chebyshev forms, a relative error
// through log's zero at 1 carried as a factor, and rational functions p / q, over [0.5, 1] and
// [1, 2]: the proven bound holds every float's error, and is no more than four times the
// largest of them.
TEST(certify_properties, evaluation_bound_holds_every_float_and_is_tight)
{
    struct binade
    {
        std::string xmin, xmax;
        std::vector<std::string> args;
    };
    std::vector<binade> const runs = {
        {"0.5", "1", {"-d", "5", "exp(x)"}},
        {"1", "2", {"-d", "6", "--fma", "atan(x)"}},
        {"0.5", "1", {"-d", "4", "--form", "shifted", "sqrt(x)"}},
        {"1", "2", {"-d", "7", "--form", "chebyshev", "exp(-x)*x"}},
        {"1", "2", {"-d", "5", "log(x)", "log(x)"}},
        {"0.5", "1", {"-d", "3/2", "exp(x)"}},
        {"1", "2", {"-d", "2/2", "sqrt(x)", "sqrt(x)"}},
    };
    for (binade const &b : runs) {
        std::vector<std::string> const args =
            with(b.args, {"--float", "-r", b.xmin + ":" + b.xmax});
        SCOPED_TRACE(testing::PrintToString(args));
        std::string const code = printed_code::run(with(args, {"--certify"}));
        json const doc =
            json::parse(printed_code::run(with(args, {"--certify", "--format", "json"})));
        json const &c = doc["error"]["certified"];
        ASSERT_TRUE(c.is_object()) << doc.dump();
        double const bound = figure(c, "evaluation");
        double const observed = largest_observed(code, b.xmin, b.xmax);
        ASSERT_GT(observed, 0);
        EXPECT_LE(observed, bound);
        EXPECT_LE(bound, 4 * observed);
    }
}

// Seeded random problems (a function of the language, a degree, a range, absolute or relative
// error, a type): every run either ends with a clear error, or states a maximum inside its
// proven enclosure, or says plainly that it could not prove one. The stated maximum is a sampled
// peak refined to its printed digits, so it may lie a hair (2^-10 of itself) below the lower end.
TEST(certify_properties, no_stated_maximum_outside_its_proven_enclosure)
{
    std::mt19937 random(20270103);
    std::vector<std::string> const functions = {
        "exp(x)",   "sin(3*x)",  "atan(x)+x^2", "log(2+x)",     "sqrt(3+x)",
        "cos(x)^2", "1/(2+x)",   "erf(x)",      "exp(-x*x)",    "tanh(2*x)",
        "x*exp(x)", "cbrt(5+x)", "sinh(x)",     "atan(exp(x))", "cos(2*x)+x"};
    std::vector<std::string> const types = {"--float", "--double", "--long-double"};
    int proven = 0;
    for (int k = 0; k < 24; k++) {
        std::string const f = functions[random() % functions.size()];
        std::string const degree = std::to_string(2 + random() % 9);
        int const left = int(random() % 3) - 1;
        std::string const range =
            std::to_string(left) + ":" + std::to_string(left + 1 + int(random() % 3));
        std::vector<std::string> args = {"-q", "--certify", "--format", "json", types[random() % 3],
                                         "-d", degree,      "-r",       range,  f};
        if (random() % 3 == 0) args.push_back(f);
        SCOPED_TRACE(testing::PrintToString(args));
        cli::result const r = cli::run(args, 60);
        json const doc = json::parse(r.out);
        if (r.status != 0) {
            EXPECT_EQ(r.status, 1);
            EXPECT_FALSE(doc["message"].get<std::string>().empty()) << r.out;
            continue;
        }
        json const &e = doc["error"];
        if (e["certified"].is_null()) {
            EXPECT_FALSE(e["reason"].get<std::string>().empty()) << r.out;
            continue;
        }
        double const stated = figure(e, "printed");
        EXPECT_LE(stated, figure(e["certified"], "upper"));
        EXPECT_GE(stated * (1 + 0x1p-10), figure(e["certified"], "lower"));
        proven++;
    }
    // The property says nothing if the proofs refused every problem.
    EXPECT_GE(proven, 16);
}

// p / q as printed: the header's line after the error lines, the document's enclosure around
// the stated maximum, 2^-20 wide; and no Gappa script, which states polynomials only.
TEST(certify_properties, rational_functions_are_proven_as_printed)
{
    std::vector<std::vector<std::string>> const runs = {
        {"-d", "3/2", "-r", "0:1", "exp(x)"},
        {"-d", "5/4", "--odd", "atan(x)", "atan(x)"},
        {"--float", "-d", "2/2", "-r", "1:4", "sqrt(x)", "x"},
        {"--long-double", "-d", "4/3", "-r", "-1:1", "exp(x)"},
    };
    for (auto const &args : runs) {
        SCOPED_TRACE(testing::PrintToString(args));
        std::string const code = printed_code::run(with(args, {"--certify"}));
        size_t const line = code.find(" * Certified: error as printed <= ");
        ASSERT_NE(line, std::string::npos) << code;
        EXPECT_LT(code.find(" as printed: "), line);
        EXPECT_LT(line, code.find(" * Made by quorvel"));
        json const doc =
            json::parse(printed_code::run(with(args, {"--certify", "--format", "json"})));
        json const &c = doc["error"]["certified"];
        ASSERT_TRUE(c.is_object()) << doc.dump();
        double const stated = figure(doc["error"], "printed");
        EXPECT_LE(stated, figure(c, "upper"));
        EXPECT_GE(stated * (1 + 0x1p-10), figure(c, "lower"));
        EXPECT_LE(figure(c, "upper") - figure(c, "lower"), figure(c, "upper") * 0x1p-20);
        EXPECT_GT(figure(c, "evaluation"), 0);
    }
    std::string const dir = scratch_dir("certify_rational");
    ASSERT_FALSE(dir.empty());
    cli::expect({{"-q", "--certificate", dir + "/p.g", "-d", "2/2", "exp(x)"},
                 1,
                 "Error: --certificate writes Gappa scripts of polynomials; -d M/N is proven with "
                 "--certify alone\n" +
                     cli::hint,
                 cli::same_as_out});
    rmdir(dir.c_str());
}
