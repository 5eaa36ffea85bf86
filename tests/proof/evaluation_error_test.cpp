// The certified evaluation error against every float of a binade: the printed form run in
// float (typed_horner.cpp, built without contraction) at each float x of [0.5, 1) or [1, 2),
// the exact value screened in long double (the same steps, 64 bits) and the largest errors
// measured again in MPFR. The largest error found must lie below the certified bound, and the
// bound within four times it.
#include "proof/evaluation_error.h"

#include "parsed_problem.h"
#include "printed_polynomials.h"
#include "typed_horner.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using zil::real;
using namespace printed_polynomials;
using B = proof::polynomial_basis;

struct binade_case
{
    const char *f;
    float xmin, xmax; // every float in [xmin, xmax)
    int degree;
    form printed;
};

printed_code code_of(form const &f)
{
    if (f.in_square) return printed_code::squares;
    if (f.basis == B::shifted) return printed_code::shifted;
    if (f.basis == B::chebyshev) return printed_code::chebyshev;
    return printed_code::horner;
}

// The printed polynomial p in exact arithmetic at x, expanded in powers of x at 320 bits.
double exact_error(numbers const &power, float x, float computed)
{
    mpfr_measure::number u, t;
    mpfr_set(u.v, power.back().v, MPFR_RNDN);
    for (size_t k = power.size() - 1; k-- > 0;) {
        mpfr_mul_d(u.v, u.v, double(x), MPFR_RNDN);
        mpfr_add(u.v, u.v, power[k].v, MPFR_RNDN);
    }
    mpfr_set_flt(t.v, computed, MPFR_RNDN);
    mpfr_sub(t.v, t.v, u.v, MPFR_RNDN);
    return std::fabs(mpfr_get_d(t.v, MPFR_RNDN));
}

TEST(evaluation_error, bounds_every_float_of_a_binade_within_four_times_the_worst)
{
    binade_case const cases[] = {
        {"exp(x)", 0.5f, 1.0f, 5, {}},
        {"log(x)", 1.0f, 2.0f, 6, {}},
        {"atan(x)", 0.5f, 1.0f, 7, {}},
        {"log(x)", 1.0f, 2.0f, 6, {B::shifted}},
        {"exp(x)", 1.0f, 2.0f, 7, {B::chebyshev}},
        {"sin(x)", 0.5f, 1.0f, 7, {B::power, true, 1}},
        {"cos(x)", 1.0f, 2.0f, 8, {B::power, true, 0}},
    };
    minimax_engine engine;
    for (binade_case const &c : cases) {
        SCOPED_TRACE(std::string(c.f) + " form " + std::to_string(int(code_of(c.printed))));
        parsed_problem solved(c.f, nullptr, real(c.xmin), real(c.xmax), c.degree);
        solved.problem.digits = 8;
        minimax_result const r = engine.solve(solved.problem);
        ASSERT_TRUE(r.ok) << r.message.c_str();
        proof::exact_polynomial const p = in_form(r.p, c.printed, c.xmin, c.xmax, float_output);
        std::vector<float> coefficients;
        std::vector<long double> wide;
        for (int64_t k = 0; k < p.coefficients.count(); k++) {
            coefficients.push_back(static_cast<float>(p.coefficients[k]));
            wide.push_back(coefficients.back());
        }
        float const m = static_cast<float>(p.centre), s = static_cast<float>(p.scale);
        bool const odd = c.printed.parity == 1;
        printed_code const code = code_of(c.printed);
        auto const computed = [&](float x) {
            return run_code(code, coefficients.data(), int(coefficients.size()), m, s, odd, x);
        };
        // The last float below xmax ends the range: the bound is for the floats in it.
        float const last = std::nextafter(c.xmax, 0.0f);
        proof::evaluation_bound const bound =
            proof::certify_evaluation(p, float_output, real(c.xmin), real(last));
        ASSERT_TRUE(bound.certified) << bound.reason;

        // The 64 largest screened errors, a min-heap on the error.
        std::vector<std::pair<double, float>> worst;
        for (float x = c.xmin; x < c.xmax; x = std::nextafter(x, c.xmax)) {
            long double const exact = run_code(code, wide.data(), int(wide.size()), (long double)m,
                                               (long double)s, odd, (long double)x);
            double const e = double(std::fabs(computed(x) - exact));
            if (worst.size() < 64 || e > worst.front().first) {
                worst.push_back({e, x});
                std::push_heap(worst.begin(), worst.end(), std::greater<>());
                if (worst.size() > 64) {
                    std::pop_heap(worst.begin(), worst.end(), std::greater<>());
                    worst.pop_back();
                }
            }
        }
        numbers const power = power_coefficients(p);
        double observed = 0;
        for (auto const &[screened, x] : worst)
            observed = std::max(observed, exact_error(power, x, computed(x)));
        double const certified = double(bound.absolute);
        EXPECT_LE(observed, certified);
        EXPECT_LE(certified, 4 * observed);
        std::printf("%s on [%g, %g) form %d: observed %.4e, certified %.4e (%.2f), %.3f ulp\n", c.f,
                    double(c.xmin), double(c.xmax), int(code), observed, certified,
                    certified / observed, double(bound.ulps));
    }
}

} // namespace
