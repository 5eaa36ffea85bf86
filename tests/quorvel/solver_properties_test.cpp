// The defining property of a converged result: its weighted error equioscillates. Errors are
// evaluated here in MPFR at 1024 bits, with f and g from MPFR's own functions and the
// polynomial from the exact bits of the coefficients, so the check does not trust the
// solver's arithmetic or its error values; only the candidate points come from the solver.
#include "expression.h"
#include "remez_solver.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using zil::real;

namespace {

constexpr mpfr_prec_t bits = 1024;

struct mp
{
    mpfr_t v;
    mp()
    {
        mpfr_init2(v, bits);
        mpfr_set_zero(v, 1);
    }
    explicit mp(double d) : mp() { mpfr_set_d(v, d, MPFR_RNDN); }
    mp(mp const &o) : mp() { mpfr_set(v, o.v, MPFR_RNDN); }
    mp &operator=(mp const &o)
    {
        mpfr_set(v, o.v, MPFR_RNDN);
        return *this;
    }
    ~mp() { mpfr_clear(v); }
    double d() const { return mpfr_get_d(v, MPFR_RNDN); }
};

// Exact: (-1)^s (2^512 + F) 2^(E - bias - 512).
mp from_real(real const &r)
{
    mp out;
    if (r.is_zero()) return out;
    mpz_t m;
    mpz_init_set_ui(m, 1);
    for (int i = 0; i < real::words; i++) {
        mpz_mul_2exp(m, m, 32);
        mpz_add_ui(m, m, r.m_mantissa[i]);
    }
    mpfr_set_z(out.v, m, MPFR_RNDN);
    mpz_clear(m);
    long e = static_cast<long>(r.exponent_field()) - static_cast<long>(real::bias) - 512;
    mpfr_mul_2si(out.v, out.v, e, MPFR_RNDN);
    if (r.is_negative()) mpfr_neg(out.v, out.v, MPFR_RNDN);
    return out;
}

using mp_function = std::function<void(mpfr_t out, mpfr_t const x)>;

struct problem
{
    const char *func;
    const char *weight; // null: absolute error
    const char *xmin;
    const char *xmax;
    int order;
    mp_function f;
    mp_function g;
};

real constant_of(const char *text)
{
    grammar::expression e;
    EXPECT_TRUE(e.parse(text)) << text;
    return e.eval(zil::real_zero());
}

class error_oracle
{
  public:
    error_oracle(problem const &p, zil::polynomial<real> const &estimate) : m_problem(p)
    {
        for (int i = 0; i <= estimate.degree(); i++)
            m_coefficients.push_back(from_real(estimate[i]));
    }

    // (P(x) - f(x)) / |g(x)|, signed.
    mp weighted_error(mp const &x) const
    {
        mp p, fx, gx;
        for (size_t i = m_coefficients.size(); i-- > 0;) {
            mpfr_mul(p.v, p.v, x.v, MPFR_RNDN);
            mpfr_add(p.v, p.v, m_coefficients[i].v, MPFR_RNDN);
        }
        m_problem.f(fx.v, x.v);
        mpfr_sub(p.v, p.v, fx.v, MPFR_RNDN);
        if (m_problem.g) {
            m_problem.g(gx.v, x.v);
            mpfr_abs(gx.v, gx.v, MPFR_RNDN);
            mpfr_div(p.v, p.v, gx.v, MPFR_RNDN);
        }
        return p;
    }

  private:
    problem const &m_problem;
    std::vector<mp> m_coefficients;
};

void check_equioscillation(problem const &p)
{
    SCOPED_TRACE(std::string(p.func) + (p.weight ? std::string(" / ") + p.weight : "") + " on [" +
                 p.xmin + ", " + p.xmax + "], degree " + std::to_string(p.order));
    remez_solver s;
    s.set_order(p.order);
    real xmin = constant_of(p.xmin);
    real xmax = constant_of(p.xmax);
    s.set_range(xmin, xmax);
    ASSERT_TRUE(s.set_func(p.func));
    ASSERT_TRUE(s.set_weight(p.weight));
    s.set_digits(17);
    s.init();
    int iterations = 0;
    while (s.step()) ASSERT_LT(++iterations, 100);

    zil::polynomial<real> estimate = s.get_estimate();
    EXPECT_LE(estimate.degree(), p.order);
    error_oracle oracle(p, estimate);
    mp lo = from_real(xmin), hi = from_real(xmax), center, half;
    mpfr_add(center.v, hi.v, lo.v, MPFR_RNDN);
    mpfr_div_2ui(center.v, center.v, 1, MPFR_RNDN);
    mpfr_sub(half.v, hi.v, lo.v, MPFR_RNDN);
    mpfr_div_2ui(half.v, half.v, 1, MPFR_RNDN);
    auto at_t = [&](mp const &t) {
        mp x;
        mpfr_mul(x.v, t.v, half.v, MPFR_RNDN);
        mpfr_add(x.v, x.v, center.v, MPFR_RNDN);
        return oracle.weighted_error(x);
    };

    // n+2 points with alternating signs and one magnitude; n+3 when the best polynomial of
    // degree n is also the best of degree n+1 and was solved as such. A point where the
    // weight vanishes is a constraint P = f (up to rounding, which MPFR turns into an
    // infinite quotient), not an alternation, and is left out.
    ASSERT_GE(s.m_control.m_count, p.order + 2);
    std::vector<mp> values;
    for (real const &t : s.m_control) {
        mp e = at_t(from_real(t));
        if (mpfr_number_p(e.v)) values.push_back(e);
    }
    ASSERT_GE(values.size(), static_cast<size_t>(p.order + (p.weight ? 1 : 2)));
    mp level;
    mpfr_abs(level.v, values[0].v, MPFR_RNDN);
    ASSERT_GT(level.d(), 0.0);
    for (size_t j = 0; j < values.size(); j++) {
        mp magnitude, gap;
        mpfr_abs(magnitude.v, values[j].v, MPFR_RNDN);
        mpfr_sub(gap.v, magnitude.v, level.v, MPFR_RNDN);
        mpfr_div(gap.v, gap.v, level.v, MPFR_RNDN);
        EXPECT_LT(std::abs(gap.d()), 1e-12) << "point " << j << " error " << values[j].d();
        if (j > 0) {
            EXPECT_NE(mpfr_sgn(values[j].v), mpfr_sgn(values[j - 1].v)) << "point " << j;
        }
    }

    // Nowhere is the error larger than that level, beyond the tolerance.
    double largest = 0;
    const int grid = 3000;
    for (int i = 0; i <= grid; i++) {
        mp t(-1.0 + 2.0 * i / grid);
        mp e = at_t(t);
        if (mpfr_number_p(e.v)) largest = std::max(largest, std::abs(e.d()));
    }
    EXPECT_LE(largest, level.d() * (1 + 1e-6)) << "level " << level.d();
    EXPECT_GE(largest, level.d() * (1 - 1e-3)) << "level " << level.d();
}

void atan_exp_1px(mpfr_t out, mpfr_t const x)
{
    mpfr_add_ui(out, x, 1, MPFR_RNDN);
    mpfr_exp(out, out, MPFR_RNDN);
    mpfr_atan(out, out, MPFR_RNDN);
}
void exp_x(mpfr_t out, mpfr_t const x)
{
    mpfr_exp(out, x, MPFR_RNDN);
}
void sin_x(mpfr_t out, mpfr_t const x)
{
    mpfr_sin(out, x, MPFR_RNDN);
}
void cos_x(mpfr_t out, mpfr_t const x)
{
    mpfr_cos(out, x, MPFR_RNDN);
}
void atan_x(mpfr_t out, mpfr_t const x)
{
    mpfr_atan(out, x, MPFR_RNDN);
}
void cosh_x(mpfr_t out, mpfr_t const x)
{
    mpfr_cosh(out, x, MPFR_RNDN);
}
void sqrt_x(mpfr_t out, mpfr_t const x)
{
    mpfr_sqrt(out, x, MPFR_RNDN);
}
void log_xp2(mpfr_t out, mpfr_t const x)
{
    mpfr_add_ui(out, x, 2, MPFR_RNDN);
    mpfr_log(out, out, MPFR_RNDN);
}
void one_px2(mpfr_t out, mpfr_t const x)
{
    mpfr_sqr(out, x, MPFR_RNDN);
    mpfr_add_ui(out, out, 1, MPFR_RNDN);
}

TEST(remez_solver_result, equioscillates)
{
    const problem table[] = {
        {"atan(exp(1+x))", nullptr, "-1", "1", 4, atan_exp_1px, nullptr},
        {"exp(x)", "exp(x)", "-1", "1", 5, exp_x, exp_x},  // relative error, g = f
        {"sin(x)", nullptr, "-1", "1", 6, sin_x, nullptr}, // odd f, symmetric range
        {"cos(x)", nullptr, "0", "pi/4", 3, cos_x, nullptr},
        {"sqrt(x)", nullptr, "1", "4", 1, sqrt_x, nullptr},
        {"exp(x)", nullptr, "-1", "1", 2, exp_x, nullptr},
        {"exp(x)", "1+x*x", "-2", "0.5", 7, exp_x, one_px2},
        {"log(x+2)", nullptr, "-1", "1", 20, log_xp2, nullptr},
        {"exp(x)", "exp(x)", "-1", "1", 22, exp_x, exp_x},
        // Even or odd f on a symmetric range where the best polynomial of degree n is also
        // the best of degree n+1: the error alternates once more than a reference of n+2
        // points with -1 and 1 fixed holds. The levelled error there used to peak at about
        // 2.1 times the level inside [-1, z_0].
        {"cos(x)", nullptr, "-1", "1", 10, cos_x, nullptr},
        {"atan(x)", nullptr, "-1", "1", 9, atan_x, nullptr},
        {"sin(x)", nullptr, "-1", "1", 5, sin_x, nullptr},
        {"cosh(x)", nullptr, "-3", "3", 12, cosh_x, nullptr},
        // Relative error with f(0) = 0 at the end of the range: the maximum next to 0 was
        // approached by a search that never narrowed.
        {"sin(x)", "sin(x)", "0", "1", 4, sin_x, sin_x},
    };
    for (problem const &p : table) check_equioscillation(p);
}

} // namespace

TEST(remez_solver_step, exact_fit_ends_on_the_first_step_with_f)
{
    // f of degree <= n leaves nothing but rounding to level; the run must end at once and
    // return f itself.
    for (int order : {3, 12, 60}) {
        remez_solver s;
        s.set_order(order);
        s.set_range(real(-1), real(2));
        ASSERT_TRUE(s.set_func("x^3-2*x+0.5"));
        s.set_digits(17);
        s.init();
        EXPECT_FALSE(s.step()) << order;
        zil::polynomial<real> p = s.get_estimate();
        const double expected[] = {0.5, -2, 0, 1};
        for (int i = 0; i <= std::max(3, p.degree()); i++)
            EXPECT_LT(std::abs(static_cast<double>(p[i] - real(i < 4 ? expected[i] : 0))), 1e-60)
                << "order " << order << " coefficient " << i;
    }
}

TEST(remez_solver_step, poor_first_reference_is_not_an_exact_fit)
{
    // Equally spaced first points at degree 200 make the first levelled error tiny next to
    // the rounding of its solve, while the interpolant is wildly off near the ends: the
    // iteration must go on.
    remez_solver s;
    s.set_order(200);
    ASSERT_TRUE(s.set_func("1/(1+25*x*x)"));
    s.set_digits(17);
    s.init();
    EXPECT_TRUE(s.step());
    EXPECT_GT(static_cast<double>(s.m_error), 1.0);
}
