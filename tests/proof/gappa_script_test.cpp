// Gappa proves the evaluation bounds the ball analysis claims: a table of printed forms in
// float, double and long double, absolute and relative, each script written and given to
// gappa, which must prove every goal. On the first case a bound cut to a third must fail, so a
// script whose goal Gappa accepts for any bound would show (Gappa takes seconds to a minute to
// give up on a goal, so one such case).
#include "proof/gappa_script.h"

#include "parsed_problem.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using zil::real;

struct gappa_case
{
    const char *f;
    double xmin, xmax;
    int degree;
    proof::polynomial_basis basis;
    bool in_square;
    output_type type;
};

real in_type(real const &c, output_type const &t)
{
    if (t.precision == 24) return real(static_cast<float>(c));
    if (t.precision == 53) return real(static_cast<double>(c));
    return real(static_cast<long double>(c));
}

// The case's printed polynomial: the solver's, in the case's form, coefficients in the type.
proof::exact_polynomial printed(minimax_engine &engine, gappa_case const &c)
{
    parsed_problem solved(c.f, nullptr, real(c.xmin), real(c.xmax), c.degree);
    minimax_result const r = engine.solve(solved.problem);
    EXPECT_TRUE(r.ok) << r.message.c_str();
    proof::exact_polynomial p;
    p.basis = c.basis;
    p.in_square = c.in_square;
    zil::polynomial<real> q = r.p;
    if (c.basis != proof::polynomial_basis::power) {
        p.centre = in_type(real((c.xmin + c.xmax) / 2), c.type);
        p.scale = in_type(real(2 / (c.xmax - c.xmin)), c.type);
        // q(y) = p(y + m): the Taylor shift, by Horner's rule on polynomials.
        zil::polynomial<real> shift;
        shift.m_coefficients.push(p.centre);
        shift.m_coefficients.push(real(1));
        q = r.p.eval(shift);
    }
    if (c.basis == proof::polynomial_basis::chebyshev) {
        // Chebyshev coefficients of q(t / s) by interpolation at the Chebyshev nodes in double:
        // any coefficients make a polynomial whose evaluation Gappa can check.
        int const n = c.degree + 1;
        zil::array<real> a;
        for (int k = 0; k < n; k++) {
            double sum = 0;
            for (int j = 0; j < n; j++) {
                double const t = std::cos(M_PI * (j + 0.5) / n);
                sum += double(q.eval(real(t) / p.scale)) * std::cos(M_PI * k * (j + 0.5) / n);
            }
            a.push(real(sum * (k == 0 ? 1.0 : 2.0) / n));
        }
        q.m_coefficients = a;
    }
    for (int64_t k = 0; k < q.m_coefficients.count(); k++) {
        bool const dropped = c.in_square && k % 2 != c.degree % 2;
        p.coefficients.push(dropped ? real() : in_type(q.m_coefficients[k], c.type));
    }
    return p;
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
        {"exp(x)", 0, 0.5, 5, B::power, false, double_output},
        {"exp(x)", 0.5, 1, 5, B::power, false, float_output},
        {"log(x)", 2, 4, 6, B::power, false, long_double_output},
        {"atan(exp(1+x))", 1, 3, 4, B::shifted, false, double_output},
        {"atan(exp(1+x))", -1, 1, 6, B::chebyshev, false, double_output},
        {"sin(x)", 0.25, 1, 7, B::power, true, double_output},
        {"cos(x)", 0.25, 1, 8, B::power, true, float_output},
        {"exp(x)", 1, 2, 8, B::shifted, false, long_double_output},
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
