// The certified evaluation error against every float of a binade: Horner's rule run in float
// (typed_horner.cpp, built without contraction) at each float x of [0.5, 1) or [1, 2), the
// exact value screened in long double and the largest errors measured again in MPFR. The
// largest error found must lie below the certified bound, and the bound within four times it.
#include "proof/evaluation_error.h"

#include "parsed_problem.h"
#include "typed_horner.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using zil::real;

struct binade_case
{
    const char *f;
    float xmin, xmax; // every float in [xmin, xmax)
    int degree;
};

// The error of the float Horner at x, exactly, in MPFR.
double exact_error(std::vector<float> const &c, float x, float computed)
{
    mpfr_t u, t;
    mpfr_init2(u, 200);
    mpfr_init2(t, 200);
    mpfr_set_flt(u, c.back(), MPFR_RNDN);
    for (size_t k = c.size() - 1; k-- > 0;) {
        mpfr_mul_d(u, u, double(x), MPFR_RNDN);
        mpfr_add_d(u, u, double(c[k]), MPFR_RNDN);
    }
    mpfr_set_flt(t, computed, MPFR_RNDN);
    mpfr_sub(t, t, u, MPFR_RNDN);
    double const e = std::fabs(mpfr_get_d(t, MPFR_RNDN));
    mpfr_clear(u);
    mpfr_clear(t);
    return e;
}

TEST(evaluation_error, bounds_every_float_of_a_binade_within_four_times_the_worst)
{
    binade_case const cases[] = {
        {"exp(x)", 0.5f, 1.0f, 5},
        {"log(x)", 1.0f, 2.0f, 6},
        {"atan(x)", 0.5f, 1.0f, 7},
    };
    minimax_engine engine;
    for (binade_case const &c : cases) {
        SCOPED_TRACE(c.f);
        parsed_problem solved(c.f, nullptr, real(c.xmin), real(c.xmax), c.degree);
        solved.problem.digits = 8;
        minimax_result const r = engine.solve(solved.problem);
        ASSERT_TRUE(r.ok) << r.message.c_str();
        std::vector<float> coefficients;
        proof::exact_polynomial p;
        for (int64_t k = 0; k < r.p.m_coefficients.count(); k++) {
            coefficients.push_back(static_cast<float>(r.p.m_coefficients[k]));
            p.coefficients.push(real(coefficients.back()));
        }
        // The last float below xmax ends the range: the bound is for the floats in it.
        float const last = std::nextafter(c.xmax, 0.0f);
        proof::evaluation_bound const bound =
            proof::certify_evaluation(p, float_output, real(c.xmin), real(last));
        ASSERT_TRUE(bound.certified) << bound.reason;

        // Screen in long double, whose 64 bits hold the exact value far closer than float's
        // errors, then measure the largest candidates exactly.
        std::vector<std::pair<double, float>> worst;
        for (float x = c.xmin; x < c.xmax; x = std::nextafter(x, c.xmax)) {
            float const computed = float_horner(coefficients.data(), int(coefficients.size()), x);
            long double exact = coefficients.back();
            for (size_t k = coefficients.size() - 1; k-- > 0;) exact = exact * x + coefficients[k];
            double const e = double(std::fabs(computed - exact));
            if (worst.size() < 64 || e > worst.front().first) {
                worst.push_back({e, x});
                std::push_heap(worst.begin(), worst.end(), std::greater<>());
                if (worst.size() > 64) {
                    std::pop_heap(worst.begin(), worst.end(), std::greater<>());
                    worst.pop_back();
                }
            }
        }
        double observed = 0;
        for (auto const &[screened, x] : worst) {
            float const computed = float_horner(coefficients.data(), int(coefficients.size()), x);
            observed = std::max(observed, exact_error(coefficients, x, computed));
        }
        double const certified = double(bound.absolute);
        EXPECT_LE(observed, certified);
        EXPECT_LE(certified, 4 * observed);
        std::printf("%s on [%g, %g): observed %.4e, certified %.4e (%.2f), %.3f ulp\n", c.f,
                    double(c.xmin), double(c.xmax), observed, certified, certified / observed,
                    double(bound.ulps));
    }
}

} // namespace
