// The expression program over balls against MPFR: for every function of the language, the
// value and the first two Taylor coefficients at a point, each ball holding MPFR's value (the
// coefficients from central differences at 400 bits) and narrow; over a whole interval, a ball
// holding the values at its ends; and the steps that must fail (a pole, a kink of abs inside
// the ball, a negative base of a fractional power).
#include "proof/ball_program.h"

#include "expression/expression_functions.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using mpfr_function = std::function<void(mpfr_ptr, mpfr_srcptr)>;

struct function_case
{
    const char *name; // the language's function the case covers
    const char *text; // an expression of x calling it
    double x;
    mpfr_function f;
};

void atan2_of(mpfr_ptr out, mpfr_srcptr x, double y)
{
    mpfr_t a;
    mpfr_init2(a, mpfr_get_prec(out));
    mpfr_set_d(a, y, MPFR_RNDN);
    mpfr_atan2(out, a, x, MPFR_RNDN);
    mpfr_clear(a);
}

void log_gamma(mpfr_ptr out, mpfr_srcptr x, mpfr_rnd_t rnd)
{
    int sign;
    mpfr_lgamma(out, &sign, x, rnd);
}

#define MPFR1(fn) [](mpfr_ptr o, mpfr_srcptr x) { fn(o, x, MPFR_RNDN); }

std::vector<function_case> const cases = {
    {"abs", "abs(x)", -0.75, MPFR1(mpfr_abs)},
    {"sqrt", "sqrt(x)", 0.3, MPFR1(mpfr_sqrt)},
    {"cbrt", "cbrt(x)", -0.6, MPFR1(mpfr_cbrt)},
    {"exp", "exp(x)", 0.7, MPFR1(mpfr_exp)},
    {"exp2", "exp2(x)", -1.3, MPFR1(mpfr_exp2)},
    {"log", "log(x)", 2.5, MPFR1(mpfr_log)},
    {"log2", "log2(x)", 0.4, MPFR1(mpfr_log2)},
    {"log10", "log10(x)", 7.0, MPFR1(mpfr_log10)},
    {"sin", "sin(x)", 2.0, MPFR1(mpfr_sin)},
    {"cos", "cos(x)", -0.9, MPFR1(mpfr_cos)},
    {"tan", "tan(x)", 1.2, MPFR1(mpfr_tan)},
    {"asin", "asin(x)", 0.55, MPFR1(mpfr_asin)},
    {"acos", "acos(x)", -0.35, MPFR1(mpfr_acos)},
    {"atan", "atan(x)", 3.0, MPFR1(mpfr_atan)},
    {"sinh", "sinh(x)", -1.1, MPFR1(mpfr_sinh)},
    {"cosh", "cosh(x)", 0.8, MPFR1(mpfr_cosh)},
    {"tanh", "tanh(x)", 0.45, MPFR1(mpfr_tanh)},
    {"atan2", "atan2(0.5, x)", -0.7, [](mpfr_ptr o, mpfr_srcptr x) { atan2_of(o, x, 0.5); }},
    {"pow", "pow(x, 2.5)", 1.7,
     [](mpfr_ptr o, mpfr_srcptr x) {
         mpfr_t e;
         mpfr_init2(e, mpfr_get_prec(o));
         mpfr_set_d(e, 2.5, MPFR_RNDN);
         mpfr_pow(o, x, e, MPFR_RNDN);
         mpfr_clear(e);
     }},
    {"pow", "x^-3", -1.4, [](mpfr_ptr o, mpfr_srcptr x) { mpfr_pow_si(o, x, -3, MPFR_RNDN); }},
    {"pow", "pow(x, 0.1)", 1.7, // the decimal 0.1 as the user wrote it, not its binary value
     [](mpfr_ptr o, mpfr_srcptr x) {
         mpfr_t e;
         mpfr_init2(e, mpfr_get_prec(o));
         mpfr_set_str(e, "0.1", 10, MPFR_RNDN);
         mpfr_pow(o, x, e, MPFR_RNDN);
         mpfr_clear(e);
     }},
    {"min", "min(x, 1-x)", 0.3, [](mpfr_ptr o, mpfr_srcptr x) { mpfr_set(o, x, MPFR_RNDN); }},
    {"max", "max(x, x*x)", 1.5, MPFR1(mpfr_sqr)},
    {"expm1", "expm1(x)", 1e-9, MPFR1(mpfr_expm1)},
    {"log1p", "log1p(x)", -1e-8, MPFR1(mpfr_log1p)},
    {"erf", "erf(x)", 0.9, MPFR1(mpfr_erf)},
    {"erfc", "erfc(x)", 2.5, MPFR1(mpfr_erfc)},
    {"gamma", "gamma(x)", 1.3, MPFR1(mpfr_gamma)},
    {"gamma", "gamma(x)", -2.7, MPFR1(mpfr_gamma)}, // the reflection between poles
    {"gamma", "gamma(x)", 31.5, MPFR1(mpfr_gamma)},
    {"lgamma", "lgamma(x)", 0.6, MPFR1(log_gamma)},
    {"lgamma", "lgamma(x)", -2.5, MPFR1(log_gamma)}, // gamma < 0 there
    {"lgamma", "lgamma(x)", -3.5, MPFR1(log_gamma)}, // gamma > 0 there
    {"lgamma", "lgamma(x)", 250.0, MPFR1(log_gamma)},
    {"digamma", "digamma(x)", 1.4616321449683622, MPFR1(mpfr_digamma)}, // near its zero
    {"digamma", "digamma(x)", -0.3, MPFR1(mpfr_digamma)},
    {"j0", "j0(x)", 2.4048255576957728, MPFR1(mpfr_j0)}, // near its first zero
    {"j0", "j0(x)", -7.5, MPFR1(mpfr_j0)},
    {"j0", "j0(x)", 0.0, MPFR1(mpfr_j0)},
    {"j1", "j1(x)", 0.0, MPFR1(mpfr_j1)},
    {"j1", "j1(x)", -3.2, MPFR1(mpfr_j1)},
    {"j1", "j1(x)", 120.0, MPFR1(mpfr_j1)},
    {"y0", "y0(x)", 0.02, MPFR1(mpfr_y0)},
    {"y0", "y0(x)", 9.0, MPFR1(mpfr_y0)},
    {"y1", "y1(x)", 1.5, MPFR1(mpfr_y1)},
    {"y1", "y1(x)", 60.0, MPFR1(mpfr_y1)},
    {"jn", "jn(5, x)", 3.7, [](mpfr_ptr o, mpfr_srcptr x) { mpfr_jn(o, 5, x, MPFR_RNDN); }},
    {"jn", "jn(-3, x)", -2.2, [](mpfr_ptr o, mpfr_srcptr x) { mpfr_jn(o, -3, x, MPFR_RNDN); }},
    {"jn", "jn(50, x)", 40.0, [](mpfr_ptr o, mpfr_srcptr x) { mpfr_jn(o, 50, x, MPFR_RNDN); }},
    {"jn", "jn(2, x)", 0.0, [](mpfr_ptr o, mpfr_srcptr x) { mpfr_jn(o, 2, x, MPFR_RNDN); }},
    {"yn", "yn(2, x)", 0.8, [](mpfr_ptr o, mpfr_srcptr x) { mpfr_yn(o, 2, x, MPFR_RNDN); }},
    {"yn", "yn(-7, x)", 11.0, [](mpfr_ptr o, mpfr_srcptr x) { mpfr_yn(o, -7, x, MPFR_RNDN); }},
    {"asinh", "asinh(x)", -0.4, MPFR1(mpfr_asinh)},
    {"asinh", "asinh(x)", 1e-12, MPFR1(mpfr_asinh)},
    {"asinh", "asinh(x)", 3e5, MPFR1(mpfr_asinh)},
    {"acosh", "acosh(x)", 1.0000001, MPFR1(mpfr_acosh)},
    {"acosh", "acosh(x)", 20.0, MPFR1(mpfr_acosh)},
    {"atanh", "atanh(x)", -0.999, MPFR1(mpfr_atanh)},
    {"atanh", "atanh(x)", 1e-10, MPFR1(mpfr_atanh)},
    {"sinpi", "sinpi(x)", 0.25, MPFR1(mpfr_sinpi)},
    {"sinpi", "sinpi(x)", -1e6 - 0.125, MPFR1(mpfr_sinpi)},
    {"cospi", "cospi(x)", 0.5, MPFR1(mpfr_cospi)}, // its zero, where cos(pi*x) has none
    {"cospi", "cospi(x)", 3.3, MPFR1(mpfr_cospi)},
    {"tanpi", "tanpi(x)", 0.49, MPFR1(mpfr_tanpi)},
    {"tanpi", "tanpi(x)", -2.2, MPFR1(mpfr_tanpi)},
    {"zeta", "zeta(x)", 2.0, MPFR1(mpfr_zeta)},
    {"zeta", "zeta(x)", 0.999, MPFR1(mpfr_zeta)},
    {"zeta", "zeta(x)", -3.5, MPFR1(mpfr_zeta)},
    {"zeta", "zeta(x)", 0.5, MPFR1(mpfr_zeta)},
    {"ei", "ei(x)", 0.3725074107813666, MPFR1(mpfr_eint)}, // near its zero
    {"ei", "ei(x)", -2.5, MPFR1(mpfr_eint)},
    {"ei", "ei(x)", 40.0, MPFR1(mpfr_eint)},
    {"li2", "li2(x)", 0.0, MPFR1(mpfr_li2)},
    {"li2", "li2(x)", 0.9, MPFR1(mpfr_li2)},
    {"li2", "li2(x)", -30.0, MPFR1(mpfr_li2)},
    {"ai", "ai(x)", -2.338107410459767, MPFR1(mpfr_ai)}, // near its first zero
    {"ai", "ai(x)", 0.0, MPFR1(mpfr_ai)},
    {"ai", "ai(x)", 12.0, MPFR1(mpfr_ai)},
    {"ai", "ai(x)", -499.0, MPFR1(mpfr_ai)},
    {"pi", "sin(pi*x)+tau-e", 0.3,
     [](mpfr_ptr o, mpfr_srcptr x) {
         mpfr_t c;
         mpfr_init2(c, mpfr_get_prec(o));
         mpfr_const_pi(c, MPFR_RNDN);
         mpfr_mul(o, c, x, MPFR_RNDN);
         mpfr_sin(o, o, MPFR_RNDN);
         mpfr_mul_2ui(c, c, 1, MPFR_RNDN);
         mpfr_add(o, o, c, MPFR_RNDN);
         mpfr_set_ui(c, 1, MPFR_RNDN);
         mpfr_exp(c, c, MPFR_RNDN);
         mpfr_sub(o, o, c, MPFR_RNDN);
         mpfr_clear(c);
     }},
};

constexpr mpfr_prec_t oracle_bits = 400;

// Taylor coefficient k (0, 1 or 2) of f at x from central differences with h = 2^-100.
void taylor(mpfr_ptr out, mpfr_function const &f, double x, int k)
{
    mpfr_t a, b, c, h;
    for (mpfr_ptr v : {a, b, c, h}) mpfr_init2(v, oracle_bits);
    mpfr_set_ui_2exp(h, 1, -100, MPFR_RNDN);
    mpfr_set_d(c, x, MPFR_RNDN);
    mpfr_add(a, c, h, MPFR_RNDN);
    mpfr_sub(b, c, h, MPFR_RNDN);
    f(out, c);
    if (k > 0) {
        mpfr_t fa, fb;
        mpfr_init2(fa, oracle_bits);
        mpfr_init2(fb, oracle_bits);
        f(fa, a);
        f(fb, b);
        if (k == 1) {
            mpfr_sub(out, fa, fb, MPFR_RNDN);
            mpfr_div(out, out, h, MPFR_RNDN);
            mpfr_div_2ui(out, out, 1, MPFR_RNDN);
        } else {
            // (f(x+h) - 2 f(x) + f(x-h)) / h^2 / 2
            mpfr_add(fa, fa, fb, MPFR_RNDN);
            mpfr_mul_2ui(out, out, 1, MPFR_RNDN);
            mpfr_sub(out, fa, out, MPFR_RNDN);
            mpfr_div(out, out, h, MPFR_RNDN);
            mpfr_div(out, out, h, MPFR_RNDN);
            mpfr_div_2ui(out, out, 1, MPFR_RNDN);
        }
        mpfr_clear(fa);
        mpfr_clear(fb);
    }
    for (mpfr_ptr v : {a, b, c, h}) mpfr_clear(v);
}

// The ball holds the MPFR value up to the oracle's own error, and is at most `width` wide
// relative to it.
void expect_holds(arb_srcptr b, mpfr_srcptr expected, double oracle_error, double width)
{
    arb_t e;
    arb_init(e);
    arf_set_mpfr(arb_midref(e), expected);
    double const size = std::max(std::fabs(mpfr_get_d(expected, MPFR_RNDN)), 1e-300);
    mag_set_d(arb_radref(e), oracle_error * size);
    EXPECT_TRUE(arb_overlaps(b, e))
        << arb_get_str(b, 30, 0) << " vs " << mpfr_get_d(expected, MPFR_RNDN);
    EXPECT_LE(mag_get_d(arb_radref(b)), width * size) << arb_get_str(b, 30, 0);
    arb_clear(e);
}

TEST(ball_program, every_function_matches_mpfr_in_value_and_derivatives)
{
    for (int i = 0; i < grammar::function_count; i++) {
        bool covered = false;
        for (function_case const &c : cases)
            covered = covered || grammar::functions[i].m_name == c.name;
        EXPECT_TRUE(covered) << "no ball case for " << grammar::functions[i].m_name;
    }
    for (function_case const &c : cases) {
        SCOPED_TRACE(c.text);
        grammar::expression program;
        ASSERT_TRUE(program.parse(c.text));
        proof::ball_program balls(program);
        ASSERT_TRUE(balls.unsupported().empty());
        proof::ball x;
        arb_set_d(x, c.x);
        proof::series s;
        ASSERT_TRUE(balls.eval_series(s, x, 3, 256));
        mpfr_t expected;
        mpfr_init2(expected, oracle_bits);
        taylor(expected, c.f, c.x, 0);
        expect_holds(s.at(0), expected, 1e-100, 1e-60);
        taylor(expected, c.f, c.x, 1);
        expect_holds(s.at(1), expected, 1e-25, 1e-60);
        taylor(expected, c.f, c.x, 2);
        expect_holds(s.at(2), expected, 1e-25, 1e-60);
        mpfr_clear(expected);
    }
}

TEST(ball_program, an_interval_ball_holds_the_values_at_its_ends)
{
    // The special functions on cells through 0 (where their series have no shortcut) and off
    // it: Arb's gamma series widens fast with the ball, so these cells are narrower.
    struct cell_case
    {
        const char *text;
        double centre, radius;
    } const cells[] = {
        {"atan(exp(1+x))*erfc(x)/(2+cos(3*x))", 0.25, 0.25},
        {"gamma(x+1)+lgamma(x+2)*digamma(x+3)", 0.125, 1.0 / 64},
        {"lgamma(x-2.5)*gamma(x-1.5)", 0.0, 1.0 / 64},
        {"j0(x)-j1(x)*jn(-3, x+1)+y1(x+2)", 0.125, 0.25},
        {"asinh(x)+atanh(x)+acosh(x+2)", 0.125, 0.25},
        {"sinpi(x)+cospi(x)*tanpi(x)", 0.125, 0.25},
        {"zeta(x+2)*ei(x-1)", 0.125, 0.25},
        {"li2(x)+ai(x)", 0.0, 1.0 / 16},
        // Large integer powers: of a base of one sign near its peak, and of bases whose balls
        // hold 0, by exponents beyond a machine word.
        {"cos(x)^28426", 0.001, 0.001},
        {"(x-0.5)^(2^70)+(x-0.4)^(3^41)", 0.5, 0.25},
    };
    for (cell_case const &c : cells) {
        SCOPED_TRACE(c.text);
        grammar::expression program;
        ASSERT_TRUE(program.parse(c.text));
        proof::ball_program balls(program);
        proof::ball cell, end, value;
        arb_set_d(cell, c.centre);
        mag_set_d(arb_radref(cell.get()), c.radius);
        proof::series s;
        ASSERT_TRUE(balls.eval_series(s, cell, 4, 128));
        ASSERT_TRUE(balls.eval(value, cell, 128));
        for (double x :
             {c.centre - c.radius, c.centre, c.centre + c.radius / 3, c.centre + c.radius}) {
            arb_set_d(end, x);
            proof::ball at;
            ASSERT_TRUE(balls.eval(at, end, 128));
            EXPECT_TRUE(arb_contains(value, at)) << x;
            proof::series point;
            ASSERT_TRUE(balls.eval_series(point, end, 4, 128));
            for (slong k = 0; k < 4; k++)
                EXPECT_TRUE(arb_contains(s.at(k), point.at(k))) << x << " term " << k;
        }
    }
}

// A power of integers is the exact integer, so that as an exponent it keeps its parity: a
// negative base of it then has the sign the integer's parity gives (23^411 is odd; the nearest
// 53-bit or 512-bit value of it is even).
TEST(ball_program, powers_of_integers_are_exact)
{
    struct power_case
    {
        const char *text;
        double value; // the value where it fits a double, else 0
        int sign;
        bool odd;
    } const cases[] = {
        {"23^411", 0, 1, true},
        {"(-1)^(23^411)", -1, -1, true},
        {"(-2)^(3^5)", -std::ldexp(1.0, 243), -1, false},
        {"(-3)^(2^12)", 0, 1, true},
    };
    for (power_case const &c : cases) {
        SCOPED_TRACE(c.text);
        grammar::expression program;
        ASSERT_TRUE(program.parse(c.text));
        proof::ball_program balls(program);
        proof::ball x, value;
        ASSERT_TRUE(balls.eval(value, x, 128));
        ASSERT_TRUE(arb_is_exact(value)) << arb_get_str(value, 20, 0);
        ASSERT_TRUE(arf_is_int(arb_midref(value.get())));
        EXPECT_EQ(arf_sgn(arb_midref(value.get())), c.sign);
        if (c.value != 0) {
            EXPECT_EQ(arf_get_d(arb_midref(value.get()), ARF_RND_NEAR), c.value);
        }
        fmpz_t n;
        fmpz_init(n);
        arf_get_fmpz(n, arb_midref(value.get()), ARF_RND_DOWN);
        EXPECT_EQ(fmpz_is_odd(n) != 0, c.odd);
        fmpz_clear(n);
    }
}

TEST(ball_program, steps_outside_their_domain_fail)
{
    struct failing
    {
        const char *text;
        double x, radius;
        int terms;
    } const cases[] = {
        {"1/x", 0, 0.1, 1},        // a pole inside the ball
        {"abs(x)", 0, 0.1, 2},     // a kink: no derivative
        {"x^0.5", -0.5, 0.1, 1},   // a negative base of a fractional power
        {"log(x)", -1, 0, 1},      // outside the domain at a point
        {"sqrt(x)", 0.05, 0.1, 1}, // partly outside
        {"max(x, -x)", 0, 0.1, 3}, // the choice changes inside the ball
        {"tan(x)", 1.5707963, 0.01, 1},
        // The poles and domains of the special functions, and the ranges beyond which the
        // language gives them no value.
        {"gamma(x)", 0, 0, 1},
        {"gamma(x)", -3, 0.01, 2},
        {"lgamma(x)", -2, 0, 1},
        {"lgamma(x)", 0, 0.1, 1},
        {"digamma(x)", -1, 0.001, 1},
        {"tanpi(x)", 0.5, 0, 1},
        {"tanpi(x)", -1.5, 0.01, 2},
        {"zeta(x)", 1, 0, 1},
        {"zeta(x)", 1.05, 0.1, 2},
        {"y0(x)", 0, 0, 1},
        {"y1(x)", -2, 0, 1},
        {"yn(3, x)", 0.05, 0.1, 1},
        {"jn(2, x)", 0, 0.1, 1},         // holds tiny x, where jn has no value
        {"j0(x*2^131072)", 1, 0, 1},     // too large to reduce
        {"jn(1, x*2^-131073)", 1, 0, 1}, // too small for jn's series
        {"acosh(x)", 0.9, 0, 1},
        {"acosh(x)", 1.05, 0.1, 1},
        {"acosh(x)", 1, 0, 2}, // finite, but not its derivative
        {"atanh(x)", 1, 0, 1},
        {"atanh(x)", -0.95, 0.1, 2},
        {"ei(x)", 0, 0, 1},
        {"ei(x)", 0.01, 0.1, 1},
        {"li2(x)", 1, 0, 1},
        {"li2(x)", 1.5, 0, 1},
        {"ai(x)", 501, 0, 1},
        {"ai(x)", -499, 2, 1},
    };
    for (failing const &c : cases) {
        SCOPED_TRACE(c.text);
        grammar::expression program;
        ASSERT_TRUE(program.parse(c.text));
        proof::ball_program balls(program);
        proof::ball x;
        arb_set_d(x, c.x);
        mag_set_d(arb_radref(x.get()), c.radius);
        proof::series s;
        EXPECT_FALSE(balls.eval_series(s, x, c.terms, 128));
    }
}

} // namespace
