// The one error scan (engine/error_scan.h) against an independent measurement: the weighted
// error of the same polynomial in MPFR at 320 bits, f and g from MPFR's own functions and the
// polynomial from the exact bits of its coefficients, sampled densely and refined by golden
// sections (mpfr_measure). Both users of the scan are checked: the exchange's final scan
// (through run_exchange on a problem without zeros of the weight, F = f and W = 1 / |g|) and
// the measurement of a polynomial (max_weighted_error), on minimax polynomials and on
// polynomials whose lobes differ in height.
#include "engine/exchange.h"
#include "engine/expression_function.h"
#include "engine/function_limits.h"
#include "engine/minimax.h"
#include "mpfr_functions.h"
#include "printed_error.h"
#include "support/parsed_problem.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using zil::real;

namespace {

// 1 / |g|: the exchange's multiplier where the weight has no zero.
class inverse_weight : public real_function
{
  public:
    explicit inverse_weight(real_function const &g) : m_g(g) {}
    real value(real const &x) const override
    {
        real g = m_g.value(x);
        if (g.is_marker() || g.is_zero()) return not_finite();
        return zil::fabs(zil::real_one() / g);
    }

  private:
    real_function const &m_g;
};

struct scan_case
{
    const char *f, *g;
    double xmin, xmax;
    int degree;
    mpfr_measure::function mf, mg;
};

// exp(x) + 2, sin(x) + 2: weights that vary without vanishing.
void exp_plus_2(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_exp(out, x, MPFR_RNDN);
    mpfr_add_ui(out, out, 2, MPFR_RNDN);
}
void sin_plus_2(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_sin(out, x, MPFR_RNDN);
    mpfr_add_ui(out, out, 2, MPFR_RNDN);
}

const scan_case cases[] = {
    {"atan(exp(1+x))", nullptr, -1, 1, 4, mpfr_functions::atan_exp_1px, nullptr},
    {"exp(x)", nullptr, -1, 1, 2, mpfr_functions::exp, nullptr},
    {"exp(x)", "1+x*x", -2, 0.5, 7, mpfr_functions::exp, mpfr_functions::one_plus_square},
    {"exp(x)", "exp(x)", -1, 1, 12, mpfr_functions::exp, mpfr_functions::exp},
    {"exp(x)", "sin(x)+2", -1, 1, 5, mpfr_functions::exp, sin_plus_2},
    {"abs(x)", nullptr, -1, 1, 6, mpfr_functions::abs, nullptr},
    {"sqrt(x)", nullptr, 0, 1, 5, mpfr_functions::sqrt, nullptr},
    {"1/(1+25*x*x)", nullptr, -1, 1, 16, mpfr_functions::runge, nullptr},
    {"log(x)", "exp(x)+2", 0.5, 2, 6, mpfr_functions::log, exp_plus_2},
};

std::string name_of(scan_case const &c)
{
    return std::string(c.f) + (c.g ? std::string(" / ") + c.g : "") + " on [" +
           std::to_string(c.xmin) + ", " + std::to_string(c.xmax) + "], degree " +
           std::to_string(c.degree);
}

mpfr_measure::peak independent_maximum(scan_case const &c, zil::polynomial<real> const &p)
{
    std::vector<mpfr_measure::number> coefficients;
    for (int i = 0; i <= p.degree(); i++) coefficients.push_back(mpfr_measure::from_real(p[i]));
    mpfr_measure::problem const problem{c.mf, c.mg, c.xmin, c.xmax};
    return mpfr_measure::measure(problem, coefficients).maximum(6000);
}

double independent_at(scan_case const &c, zil::polynomial<real> const &p, real const &x)
{
    std::vector<mpfr_measure::number> coefficients;
    for (int i = 0; i <= p.degree(); i++) coefficients.push_back(mpfr_measure::from_real(p[i]));
    mpfr_measure::problem const problem{c.mf, c.mg, c.xmin, c.xmax};
    return mpfr_measure::measure(problem, coefficients).at(mpfr_measure::from_real(x));
}

// The scan's largest error is a value of the error (MPFR agrees at its point) and no dense
// sampling finds a larger one.
void expect_global_maximum(scan_case const &c, zil::polynomial<real> const &p, real const &value,
                           real const &x)
{
    double const v = static_cast<double>(value);
    EXPECT_NEAR(independent_at(c, p, x), v, v * 1e-14) << "at " << static_cast<double>(x);
    mpfr_measure::peak const dense = independent_maximum(c, p);
    EXPECT_LE(dense.value, v * (1 + 1e-14)) << "MPFR finds " << dense.value << " at " << dense.x;
    EXPECT_GE(dense.value, v * (1 - 1e-9)) << "MPFR finds " << dense.value << " at " << dense.x;
}

// Runs check on each case's parsed problem.
void for_each_case(std::function<void(scan_case const &, parsed_problem &)> const &check)
{
    for (scan_case const &c : cases) {
        SCOPED_TRACE(name_of(c));
        parsed_problem parsed(c.f, c.g, real(c.xmin), real(c.xmax), c.degree);
        ASSERT_TRUE(parsed.parsed);
        check(c, parsed);
    }
}

TEST(error_scan, the_exchange_finds_the_global_maximum_of_its_result)
{
    worker_pool pool;
    for_each_case([&](scan_case const &c, parsed_problem &parsed) {
        minimax_problem const &problem = parsed.problem;
        inverse_weight w(parsed.g);
        exchange_problem ex;
        ex.f = problem.f;
        ex.w = c.g ? &w : nullptr;
        ex.xmin = problem.xmin;
        ex.xmax = problem.xmax;
        for (int k = 0; k <= c.degree; k++) ex.powers.push(k);
        ex.names.f = problem.f;
        ex.names.g = problem.g;
        ex.names.xmin = problem.xmin;
        ex.names.xmax = problem.xmax;
        ex.grid_count = scan_grid_count(c.degree);
        exchange_result r = run_exchange(ex, pool, nullptr);
        ASSERT_TRUE(r.ok) << r.message.c_str();
        // Every refined peak is a peak of the same height: the error equioscillates.
        ASSERT_GE(r.peaks.m_count, c.degree + 2);
        real largest;
        real at;
        for (real const &x : r.peaks) {
            double e = independent_at(c, r.p, x);
            EXPECT_NEAR(e, static_cast<double>(r.max_error),
                        static_cast<double>(r.max_error) * 1e-9)
                << "peak at " << static_cast<double>(x);
            if (real(e) > largest) {
                largest = real(e);
                at = x;
            }
        }
        expect_global_maximum(c, r.p, r.max_error, at);
    });
}

TEST(error_scan, the_measurement_finds_the_global_maximum_of_any_polynomial)
{
    minimax_engine engine;
    for_each_case([&](scan_case const &c, parsed_problem &parsed) {
        minimax_result r = engine.solve(parsed.problem);
        ASSERT_TRUE(r.ok) << r.message.c_str();
        error_peak own = engine.max_weighted_error(r.p, parsed.problem);
        ASSERT_TRUE(own.ok) << own.message.c_str();
        // Without the exchange's peaks as hints the searches end elsewhere within their
        // tolerance, where the height is flat to its square.
        EXPECT_LT(std::abs(static_cast<double>((own.value - r.max_error) / r.max_error)), 1e-40);
        expect_global_maximum(c, r.p, own.value, own.x);
        // Lobes of different heights: the minimax polynomial with its constant moved by a
        // third of the level, and with its top coefficient scaled.
        zil::polynomial<real> shifted = r.p, tilted = r.p;
        shifted.m_coefficients[0] += r.level / 3;
        tilted.m_coefficients[c.degree] *= real(1.001);
        for (zil::polynomial<real> const *p : {&shifted, &tilted}) {
            error_peak m = engine.max_weighted_error(*p, parsed.problem);
            ASSERT_TRUE(m.ok) << m.message.c_str();
            expect_global_maximum(c, *p, m.value, m.x);
        }
    });
}

TEST(error_scan, a_pole_of_the_error_narrower_than_the_samples_is_found)
{
    // Rounded coefficients of log(x) relative to itself on [0.5, 2] that miss the weight's zero
    // at 1 by 7.5e-9: the error grows like 7.5e-9 / |x - 1| there, above the level of 1.4e-3
    // within 5e-6 of 1, where no sample falls. Its sampled peak beside 1 is far below half the
    // largest; a scan that refined only those above half reported 1.4415e-3.
    const char *coefficients[] = {"-2.2833115620912374",    "4.8957804457471621",
                                  "-4.6036689787766978",    "2.777023241044295",
                                  "-9.0817048686554935e-1", "1.223473334021432e-1"};
    zil::polynomial<real> p;
    for (const char *c : coefficients) p.m_coefficients.push(real(std::strtod(c, nullptr)));
    scan_case const c{"log(x)", "log(x)", 0.5, 2, 5, mpfr_functions::log, mpfr_functions::log};
    parsed_problem parsed(c.f, c.g, real(c.xmin), real(c.xmax), c.degree);
    ASSERT_TRUE(parsed.parsed);
    minimax_engine engine;
    error_peak m = engine.max_weighted_error(p, parsed.problem);
    ASSERT_TRUE(m.ok) << m.message.c_str();
    EXPECT_GT(static_cast<double>(m.value), 1.0);
    double const v = static_cast<double>(m.value);
    EXPECT_NEAR(independent_at(c, p, m.x), v, v * 1e-14);
}

} // namespace
