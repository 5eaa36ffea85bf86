// A property over seeded random problems: the solver's stated maximum error of its own
// polynomial (its 512-bit coefficients, exact as reals) lies inside the certified enclosure of
// that polynomial's error. A solve that missed a peak states less than the lower bound; a
// stated figure above the upper bound is no maximum of anything.
#include "proof/certified_error.h"

#include "parsed_problem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

using zil::real;

TEST(solver_property, stated_maximum_lies_in_the_certified_enclosure)
{
    const char *const templates[] = {"exp(A*x)",     "sin(A*x+B)",  "atan(A*x+B)",
                                     "log(A+2+x)",   "1/(A+1+x*x)", "cosh(A*x)*x",
                                     "erf(A*x)+x*B", "sqrt(A+2+x)", "exp(-x*x*A)"};
    std::mt19937_64 random(2027);
    std::uniform_real_distribution<double> coefficient(0.25, 2.0);
    minimax_engine engine;
    for (int trial = 0; trial < 150; trial++) {
        std::string f = templates[random() % std::size(templates)];
        char a[32], b[32];
        std::snprintf(a, sizeof a, "%.3f", coefficient(random));
        std::snprintf(b, sizeof b, "%.3f", coefficient(random) - 1);
        for (auto [name, value] : {std::pair{"A", a}, std::pair{"B", b}})
            for (size_t at; (at = f.find(name)) != std::string::npos;) f.replace(at, 1, value);
        bool const weighted = random() % 3 == 0;
        int const degree = 2 + int(random() % 11);
        double const xmin = random() % 2 ? -1 : 0, xmax = xmin + 1 + double(random() % 2);
        SCOPED_TRACE(f + (weighted ? " / 1+x*x" : "") + " degree " + std::to_string(degree) +
                     " on [" + std::to_string(xmin) + ", " + std::to_string(xmax) + "]");

        parsed_problem solved(f.c_str(), weighted ? "1+x*x" : nullptr, real(xmin), real(xmax),
                              degree);
        minimax_result const r = engine.solve(solved.problem);
        ASSERT_TRUE(r.ok) << r.message.c_str();
        grammar::expression pf, pg;
        ASSERT_TRUE(pf.parse(f.c_str()));
        ASSERT_TRUE(pg.parse("1+x*x"));
        proof::certify_problem problem;
        problem.f = &pf;
        problem.g = weighted ? &pg : nullptr;
        problem.xmin = xmin;
        problem.xmax = xmax;
        problem.p.coefficients = r.p.m_coefficients;
        problem.hints = r.peaks;
        proof::certified_error const e = proof::certify_error(problem);
        ASSERT_TRUE(e.certified) << e.reason << " at " << double(e.where);
        EXPECT_LE(r.max_error, e.upper);
        EXPECT_GE(r.max_error, e.lower)
            << "the solve missed part of its error near " << double(e.upper_at);
    }
}

} // namespace
