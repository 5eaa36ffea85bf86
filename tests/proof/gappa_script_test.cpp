// Gappa proves the evaluation bounds the ball analysis claims: a table of printed forms in
// float, double and long double, absolute and relative, each script written and given to
// gappa, which must prove every goal. On the first case a bound cut to a third must fail, so a
// script whose goal Gappa accepts for any bound would show (Gappa takes seconds to a minute to
// give up on a goal, so one such case).
#include "proof/gappa_script.h"

#include "parsed_problem.h"
#include "printed_polynomials.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using zil::real;
using namespace printed_polynomials;

struct gappa_case
{
    const char *f;
    double xmin, xmax;
    int degree;
    form printed;
    output_type type;
};

// The case's printed polynomial: the solver's, in the case's form, coefficients in the type.
proof::exact_polynomial printed(minimax_engine &engine, gappa_case const &c)
{
    parsed_problem solved(c.f, nullptr, real(c.xmin), real(c.xmax), c.degree);
    minimax_result const r = engine.solve(solved.problem);
    EXPECT_TRUE(r.ok) << r.message.c_str();
    return in_form(r.p, c.printed, c.xmin, c.xmax, c.type);
}

bool gappa_proves(std::string const &dir, std::string const &text, std::string &output)
{
    std::string const path = dir + "/bound.g";
    std::ofstream(path) << text;
    std::string const command = std::string(GAPPA_BINARY) + " " + path + " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char buffer[512];
    output.clear();
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    int const status = pclose(pipe);
    unlink(path.c_str());
    return status == 0;
}

TEST(gappa_script, gappa_proves_the_claimed_evaluation_bounds)
{
    using B = proof::polynomial_basis;
    gappa_case const cases[] = {
        {"exp(x)", 0, 0.5, 5, {}, double_output},
        {"exp(x)", 0.5, 1, 5, {}, float_output},
        {"log(x)", 2, 4, 6, {}, long_double_output},
        {"atan(exp(1+x))", 1, 3, 4, {B::shifted}, double_output},
        {"atan(exp(1+x))", -1, 1, 6, {B::chebyshev}, double_output},
        {"sin(x)", 0.25, 1, 7, {B::power, true, 1}, double_output},
        {"cos(x)", 0.25, 1, 8, {B::power, true, 0}, float_output},
        {"exp(x)", 1, 2, 8, {B::shifted}, long_double_output},
    };
    std::string const dir = scratch_dir("gappa");
    ASSERT_FALSE(dir.empty());
    minimax_engine engine;
    for (gappa_case const &c : cases) {
        SCOPED_TRACE(std::string(c.f) + " in " + c.type.name);
        proof::exact_polynomial const p = printed(engine, c);
        proof::evaluation_bound const claim =
            proof::certify_evaluation(p, c.type, real(c.xmin), real(c.xmax));
        ASSERT_TRUE(claim.certified) << claim.reason;
        std::string const script = proof::gappa_script(p, c.type, c.xmin, c.xmax, claim);
        ASSERT_FALSE(script.empty());
        std::string output;
        EXPECT_TRUE(gappa_proves(dir, script, output)) << output << script;
        // The positive ranges keep p away from zero, so each claim is relative too.
        EXPECT_FALSE(claim.relative.is_marker());

        if (&c != &cases[0]) continue;
        proof::evaluation_bound too_small = claim;
        too_small.absolute = claim.absolute / 3;
        too_small.relative.set_marker(0);
        EXPECT_FALSE(gappa_proves(dir, proof::gappa_script(p, c.type, c.xmin, c.xmax, too_small, 8),
                                  output));
    }
    rmdir(dir.c_str());
}

} // namespace
