// Trigonometric and hyperbolic functions of real: signed zeros, exact angles, the four ranges
// of the arc tangent, the guarded domains and agreement with MPFR at 700 bits.
#include "zil/math/real_math.h"

#include "real_oracle.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace {

using namespace real_test;
using zil::real;

bool is_not_a_number(real const &r)
{
    real expected;
    expected.m_signexp = real::marker;
    expected.m_mantissa[0] = 65535;
    return same_bits(r, expected);
}

bool is_signed_zero(real const &r, bool negative)
{
    return r.is_zero() && r.is_negative() == negative;
}

// Sets `out` to k * pi / d.
void pi_multiple(mpfr_ptr out, long k, long d)
{
    mpfr_const_pi(out, MPFR_RNDN);
    mpfr_mul_si(out, out, k, MPFR_RNDN);
    mpfr_div_si(out, out, d, MPFR_RNDN);
}

TEST(real_sin, signed_zeros_and_special_angles)
{
    EXPECT_TRUE(is_signed_zero(zil::sin(real(0.0)), false));
    EXPECT_TRUE(is_signed_zero(zil::sin(real(-0.0)), true));
    EXPECT_TRUE(is_signed_zero(zil::tan(real(0.0)), false));

    mpfr_value one(oracle_bits);
    mpfr_set_ui(one, 1, MPFR_RNDN);
    // About fifty truncated terms leave the sum some 18 units low.
    EXPECT_LE(error_units(zil::sin(zil::real_pi_2()), one), 20.0);
    EXPECT_LE(error_units(zil::cos(real(0.0)), one), 20.0);
    EXPECT_LE(error_units(zil::tan(zil::real_pi_4()), one), 8.0);

    // Just above pi the sine is small and negative: sin(pi + 2^-20) = -sin(2^-20).
    real const x = zil::real_pi() + make(false, -20);
    real const s = zil::sin(x);
    EXPECT_TRUE(s.is_negative());
    mpfr_value arg(oracle_bits), exact(oracle_bits);
    to_mpfr(arg, x);
    mpfr_sin(exact, arg, MPFR_RNDN);
    // The absolute error of the reduction and the series, some twenty units, becomes relative
    // to 2^-20.
    EXPECT_LE(error_units(s, exact), 0x1p25);
}

// Every finite argument has its true angle: the huge ones, whose quotient by pi needs as many
// bits of pi as their exponent, and those near a multiple of pi/2, where the remainder by the
// 512-bit constants cancels to nothing (sin(pi) is minus the distance of the stored pi from
// the true one and cos(pi/2) half of that, not zero). MPFR reduces exactly for any argument.
TEST(real_sin, huge_arguments_and_near_multiples_of_half_pi_agree_with_mpfr)
{
    struct row
    {
        const char *what;
        real x;
    };
    real const pi = zil::real_pi();
    std::vector<row> const rows = {
        {"2^400 (0x12345678)", make(false, 400, {0x12345678})},
        {"-2^600", make(true, 600, {0x12345678, 0x9abcdef0})},
        {"2^512", make(false, 512)},
        {"1e154", real("1e154")},
        {"1e155", real("1e155")},
        {"2^5000", make(false, 5000, {0xdeadbeef})},
        {"-2^100000", make(true, 100000, {1, 2, 3})},
        {"2^1000000", make(false, 1000000)},
        {"pi/2", zil::real_pi_2()},
        {"pi", pi},
        {"-pi", -pi},
        {"2 pi", zil::real_2pi()},
        {"3 pi/2", pi + zil::real_pi_2()},
        {"1000 pi", pi * 1000},
        {"2^30 pi", zil::ldexp(pi, 30)},
    };
    mpfr_value arg(oracle_bits), exact(oracle_bits);
    for (row const &r : rows) {
        to_mpfr(arg, r.x);
        mpfr_sin(exact, arg, MPFR_RNDN);
        EXPECT_LE(error_units(zil::sin(r.x), exact), 64.0) << "sin " << r.what;
        mpfr_cos(exact, arg, MPFR_RNDN);
        EXPECT_LE(error_units(zil::cos(r.x), exact), 64.0) << "cos " << r.what;
        mpfr_tan(exact, arg, MPFR_RNDN);
        EXPECT_LE(error_units(zil::tan(r.x), exact), 128.0) << "tan " << r.what;
    }
    EXPECT_TRUE(is_not_a_number(zil::sin(marker())));
    EXPECT_TRUE(is_not_a_number(zil::cos(marker(true))));
    EXPECT_TRUE(is_not_a_number(zil::tan(marker())));
}

// A program that cannot wait for pi to many bits caps the exponent it reduces; beyond the cap
// the three functions refuse, below it they stay exact.
TEST(real_sin, reduction_limit_refuses_larger_arguments)
{
    zil::set_trig_reduction_limit(5000);
    real const inside = make(false, 5000, {0xdeadbeef});
    real const beyond = make(true, 5001);
    mpfr_value arg(oracle_bits), exact(oracle_bits);
    to_mpfr(arg, inside);
    mpfr_cos(exact, arg, MPFR_RNDN);
    EXPECT_LE(error_units(zil::cos(inside), exact), 64.0);
    EXPECT_TRUE(is_not_a_number(zil::sin(beyond)));
    EXPECT_TRUE(is_not_a_number(zil::cos(beyond)));
    EXPECT_TRUE(is_not_a_number(zil::tan(beyond)));
    zil::set_trig_reduction_limit(INT64_MAX);
    EXPECT_FALSE(zil::sin(beyond).is_marker());
}

TEST(real_asin, exact_endpoints_and_domain)
{
    EXPECT_TRUE(same_bits(zil::asin(real(1)), zil::real_pi_2()));
    EXPECT_TRUE(same_bits(zil::acos(real(-1)), zil::real_pi()));
    EXPECT_TRUE(is_signed_zero(zil::asin(real(-0.0)), true));

    // At 1/2 the series needs some 250 terms, each truncated: the sum ends about 250 units
    // low (acos(1/2) = pi/2 - asin(1/2) halves that relative to its size).
    mpfr_value exact(oracle_bits);
    pi_multiple(exact, -1, 6);
    EXPECT_LE(error_units(zil::asin(real(-0.5)), exact), 260.0);
    pi_multiple(exact, 1, 3);
    EXPECT_LE(error_units(zil::acos(real(0.5)), exact), 130.0);
    pi_multiple(exact, -1, 2);
    EXPECT_LE(error_units(zil::asin(real(-1)), exact), 4.0);

    // Beyond [-1, 1] the series would run on a marker for ever.
    real const just_above = one_plus_bit(512);
    for (real const &x : {just_above, -just_above, real(2), real(-1e300), marker()}) {
        EXPECT_TRUE(is_not_a_number(zil::asin(x))) << hex(x);
        EXPECT_TRUE(is_not_a_number(zil::acos(x))) << hex(x);
    }
}

TEST(real_atan, four_ranges_agree_with_mpfr)
{
    // Range 1 below 1/2, range 2 in [1/2, 3/2), range 4 in [3/2, 2), range 3 from 2 on;
    // each boundary is taken from both sides.
    real const tiny = make(false, -500);
    real const args[] = {real(0.25),  real(-0.4), real(0.5) - tiny, real(0.5),
                         real(-0.75), real(1.25), real(1.5) - tiny, real(1.5),
                         real(-1.7),  real(1.9),  real(2) - tiny,   real(2),
                         real(-10),   real(1e30), real(1e-30)};
    for (real const &x : args) {
        mpfr_value arg(oracle_bits), exact(oracle_bits);
        to_mpfr(arg, x);
        mpfr_atan(exact, arg, MPFR_RNDN);
        EXPECT_LE(error_units(zil::atan(x), exact), 16.0) << hex(arg);
    }
    EXPECT_TRUE(same_bits(zil::atan(real(1)), zil::real_pi_4()));
    EXPECT_TRUE(same_bits(zil::atan(real(-1)), -zil::real_pi_4()));
    EXPECT_TRUE(is_signed_zero(zil::atan(real(-0.0)), true));
    EXPECT_TRUE(same_bits(zil::atan(marker()), zil::real_pi_2()));
    EXPECT_TRUE(same_bits(zil::atan(marker(true)), -zil::real_pi_2()));
}

TEST(real_atan2, quadrants_and_signed_zeros)
{
    struct
    {
        double y, x;
        long k, d; // expected k pi / d
        bool negative_zero;
    } const cases[] = {
        {+0.0, 1, 0, 1, false},    {-0.0, 1, 0, 1, true},     {+0.0, -1, 1, 1, false},
        {-0.0, -1, -1, 1, false},  {+0.0, -0.0, 1, 1, false}, {-0.0, -0.0, -1, 1, false},
        {+0.0, +0.0, 0, 1, false}, {1, 0, 1, 2, false},       {-1, 0, -1, 2, false},
        {1, -1, 3, 4, false},      {-1, -1, -3, 4, false},    {1, 1, 1, 4, false},
        {-1, 1, -1, 4, false},
    };
    for (auto const &c : cases) {
        real const r = zil::atan2(real(c.y), real(c.x));
        if (c.k == 0) {
            EXPECT_TRUE(is_signed_zero(r, c.negative_zero)) << c.y << ", " << c.x;
            continue;
        }
        mpfr_value exact(oracle_bits);
        pi_multiple(exact, c.k, c.d);
        EXPECT_LE(error_units(r, exact), 4.0) << c.y << ", " << c.x;
    }
    EXPECT_TRUE(same_bits(zil::atan2(real(+0.0), real(-1)), zil::real_pi()));
    EXPECT_TRUE(same_bits(zil::atan2(real(-0.0), real(-0.0)), -zil::real_pi()));
}

TEST(real_hyperbolic, small_arguments_keep_full_relative_precision)
{
    mpfr_value arg(oracle_bits), exact(oracle_bits);
    to_mpfr(arg, real(1e-40));
    mpfr_sinh(exact, arg, MPFR_RNDN);
    EXPECT_LE(error_units(zil::sinh(real(1e-40)), exact), 4.0);
    mpfr_tanh(exact, arg, MPFR_RNDN);
    EXPECT_LE(error_units(zil::tanh(real(1e-40)), exact), 4.0);
    EXPECT_TRUE(same_bits(zil::cosh(real(0.0)), real(1)));
}

TEST(real_hyperbolic, saturate_beyond_the_exponent_range)
{
    auto const start = std::chrono::steady_clock::now();
    for (real const &x : {real(744261119.0), real(1e300), marker()}) {
        EXPECT_TRUE(same_bits(zil::sinh(x), marker())) << hex(x);
        EXPECT_TRUE(same_bits(zil::sinh(-x), marker(true))) << hex(x);
        EXPECT_TRUE(same_bits(zil::cosh(x), marker())) << hex(x);
        EXPECT_TRUE(same_bits(zil::cosh(-x), marker())) << hex(x);
        EXPECT_TRUE(same_bits(zil::tanh(x), real(1))) << hex(x);
        EXPECT_TRUE(same_bits(zil::tanh(-x), real(-1))) << hex(x);
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);

    // Between 2^29 and ln(max) the quotient of tanh is still formed as such; from the point
    // where the reciprocal of e^x + e^-x leaves the range, tanh is 1.
    for (double x : {6e8, 744261116.0}) {
        real const a = zil::exp(real(x)), b = zil::exp(-real(x));
        EXPECT_TRUE(same_bits(zil::tanh(real(x)), (a - b) / (a + b))) << x;
    }
    EXPECT_TRUE(same_bits(zil::tanh(real(744261117.0)), real(1)));
    EXPECT_TRUE(same_bits(zil::tanh(real(-744261117.0)), real(-1)));

    // Inside the range the results stay finite and accurate up to the reduction of exp.
    for (double inside : {744261117.0, 1e8, 600.0}) {
        mpfr_value arg(oracle_bits), exact(oracle_bits);
        mpfr_set_d(arg, inside, MPFR_RNDN);
        mpfr_sinh(exact, arg, MPFR_RNDN);
        EXPECT_LE(error_units(zil::sinh(real(inside)), exact), 0x1p36) << inside;
        mpfr_cosh(exact, arg, MPFR_RNDN);
        EXPECT_LE(error_units(zil::cosh(real(inside)), exact), 0x1p36) << inside;
        mpfr_tanh(exact, arg, MPFR_RNDN);
        EXPECT_LE(error_units(zil::tanh(real(inside)), exact), 2.0) << inside;
    }
}

TEST(real_degrees, converts_both_ways)
{
    mpfr_value exact(oracle_bits);
    mpfr_set_ui(exact, 180, MPFR_RNDN);
    EXPECT_LE(error_units(zil::degrees(zil::real_pi()), exact), 4.0);
    pi_multiple(exact, 1, 1);
    EXPECT_LE(error_units(zil::radians(real(180)), exact), 4.0);
}

// ---------------------------------------------------------------------------------------------
// Agreement with MPFR on random arguments

struct trig_case
{
    char const *m_name;
    double m_limit; // arguments uniform in (-limit, limit)
    real (*m_function)(real const &);
    int (*m_oracle)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
    double m_bound; // units of 2^-512, just above the measured worst case
};

real real_sin(real const &x)
{
    return zil::sin(x);
}
real real_cos(real const &x)
{
    return zil::cos(x);
}
real real_tan(real const &x)
{
    return zil::tan(x);
}
real real_asin(real const &x)
{
    return zil::asin(x);
}
real real_acos(real const &x)
{
    return zil::acos(x);
}
real real_atan(real const &x)
{
    return zil::atan(x);
}
real real_sinh(real const &x)
{
    return zil::sinh(x);
}
real real_cosh(real const &x)
{
    return zil::cosh(x);
}
real real_tanh(real const &x)
{
    return zil::tanh(x);
}

TEST(real_trig_functions, agree_with_mpfr)
{
    // The circular functions reduce by a multiple of pi, whose absolute error becomes relative
    // to the result: near a zero of the function the relative error grows as 1 / |f(x)|.
    // The series of asin and acos truncate up to 250 terms; sinh and cosh carry exp's
    // reduction error, proportional to |x|.
    trig_case const cases[] = {
        {"sin", 8, real_sin, mpfr_sin, 8000},     {"cos", 8, real_cos, mpfr_cos, 32000},
        {"tan", 8, real_tan, mpfr_tan, 32000},    {"asin", 1, real_asin, mpfr_asin, 300},
        {"acos", 1, real_acos, mpfr_acos, 160},   {"atan", 8, real_atan, mpfr_atan, 16},
        {"atan", 0.5, real_atan, mpfr_atan, 16},  {"sinh", 40, real_sinh, mpfr_sinh, 2048},
        {"cosh", 40, real_cosh, mpfr_cosh, 2048}, {"tanh", 40, real_tanh, mpfr_tanh, 48},
        {"sinh", 0.5, real_sinh, mpfr_sinh, 64},  {"tanh", 0.5, real_tanh, mpfr_tanh, 48},
    };
    uint64_t seed = 0x7219;
    for (auto const &c : cases) {
        argument_source source(seed++);
        worst_case const worst = measure(
            1500, [&] { return source.uniform(c.m_limit); }, c.m_function,
            [&](mpfr_ptr out, mpfr_srcptr x) { c.m_oracle(out, x, MPFR_RNDN); });
        std::printf("[ measured ] %-5s |x| < %-4g worst %.2f units of 2^-512\n", c.m_name,
                    c.m_limit, worst.m_units);
        EXPECT_LE(worst.m_units, c.m_bound) << c.m_name << " at " << worst.m_arguments;
    }
}

TEST(real_atan2, agrees_with_mpfr)
{
    argument_source source(0xa7a2);
    worst_case const worst = measure(
        2000,
        [&] {
            return std::array{source.draw(-20, 20, true), source.draw(-20, 20, true)};
        },
        [](real const &y, real const &x) { return zil::atan2(y, x); },
        [](mpfr_ptr out, mpfr_srcptr y, mpfr_srcptr x) { mpfr_atan2(out, y, x, MPFR_RNDN); });
    std::printf("[ measured ] atan2 worst %.2f units of 2^-512\n", worst.m_units);
    EXPECT_LE(worst.m_units, 16.0) << "at " << worst.m_arguments;
}

// ---------------------------------------------------------------------------------------------
// The literal algorithms, with every quotient a division and the reduction a remainder; the
// functions replace these by cached reciprocals and must give the same bits.

real literal_sin(real const &x)
{
    real q = zil::remainder(zil::fabs(x), zil::real_pi() * 2);
    bool negate = x.is_negative();
    if (q > zil::real_pi()) {
        q = q - zil::real_pi();
        negate = !x.is_negative();
    }
    if (q > zil::real_pi_2()) q = zil::real_pi() - q;
    real sum, term = q;
    real const m = (-q) * q;
    int n = 1;
    for (;;) {
        real const next = sum + term;
        if (next == sum) break;
        sum = next * ((n + 1) * (n + 2));
        n += 2;
        term = term * m;
    }
    real const s = sum / zil::factorial(unsigned(n));
    return negate ? -s : s;
}

real literal_tan(real const &x)
{
    real q = zil::remainder(x, zil::real_pi());
    if (q < -zil::real_pi_2())
        q = q + zil::real_pi();
    else if (q > zil::real_pi_2())
        q = q - zil::real_pi();
    if (zil::fabs(q) > zil::real_pi_4()) {
        real const p = q > real() ? zil::real_pi_2() - q : -zil::real_pi_2() - q;
        return literal_sin(zil::real_pi_2() - p) / literal_sin(p);
    }
    return literal_sin(q) / literal_sin(zil::real_pi_2() - q);
}

// The first range of the arc tangent, |x| < 1/2.
real literal_atan_small(real const &x)
{
    real sum = x, power = x;
    real const m = (-x) * x;
    for (int j = 3;; j += 2) {
        power = power * m;
        real const next = sum + power / real(j);
        if (next == sum) return sum;
        sum = next;
    }
}

// asin and acos as first written: every coefficient of the series a quotient of the running
// products of its central binomial coefficient, divided afresh at each term.
real literal_arc_sine_series(real const &a)
{
    real sum = a, power = a;
    real const a2 = a * a;
    real numerator(2.0), denominator(1.0);
    int g = 1;
    for (int j = 3;; j += 2) {
        power = power * a2;
        real const u = zil::ldexp((numerator * power) / (real(j) * denominator), -(j - 1));
        real const next = sum + u;
        if (next == sum) return sum;
        sum = next;
        ++g;
        numerator = numerator * real(2 * g * j);
        denominator = denominator * real(g * g);
    }
}

real literal_asin_or_acos(real const &x, bool arc_sine)
{
    real a = zil::fabs(x);
    bool const small = a < real(0.5);
    if (!small) a = zil::sqrt((real(1) - a) / 2);
    real s = literal_arc_sine_series(a);
    if (x.is_negative()) s = -s;
    if (small) return arc_sine ? s : zil::real_pi_2() - s;
    real const w = x.is_negative() ? zil::real_pi() : real();
    return arc_sine ? (zil::real_pi_2() - w) - s * 2 : w + s * 2;
}

// The hyperbolic functions from two separate exponentials, as first written.
real literal_sinh(real const &x)
{
    if (zil::fabs(x) < real(0.5))
        return (zil::exp_minus(x, real(1)) - zil::exp_minus(-x, real(1))) / 2;
    real const a = zil::exp(x), b = zil::exp(-x);
    if (a.is_marker() || b.is_marker()) return x.is_negative() ? marker(true) : marker();
    return (a - b) / 2;
}

real literal_cosh(real const &x)
{
    real const a = zil::exp(x), b = zil::exp(-x);
    if (a.is_marker() || b.is_marker()) return marker();
    return (a + b) / 2;
}

real literal_tanh(real const &x)
{
    real const one = x.is_negative() ? real(-1) : real(1);
    if (zil::fabs(x) < real(0.5)) {
        real const a = zil::exp_minus(x, real(1)), b = zil::exp_minus(-x, real(1));
        return (a - b) / ((a + b) + real(2));
    }
    real const a = zil::exp(x), b = zil::exp(-x);
    if (a.is_marker() || b.is_marker()) return one;
    real const denominator = zil::reciprocal(a + b);
    if (denominator.is_zero()) return one;
    return (a - b) * denominator;
}

// Where the arc sine changes method or its series is longest: tiny arguments, 1/2 and its
// neighbours (the longest series), 1 - 2^-k up to the last bit (the square root's argument
// near zero), ties of a term with the sum's grid, random points of the domain.
std::vector<real> arc_sine_edges()
{
    real const half(0.5);
    real const below_half = half - zil::ldexp(real(1), -513);
    real const above_half = half + zil::ldexp(real(1), -512);
    std::vector<real> xs = {real(0.0),    real(-0.0), half,     below_half,
                            above_half,   real(1),    real(-1), make(false, -1000),
                            real(1e-300), real(0.25)};
    for (int k : {1, 2, 3, 8, 30, 100, 255, 256, 257, 400, 511, 512})
        xs.push_back(real(1) - zil::ldexp(real(1), -k));
    // Arguments whose series meets a term that a product short of one truncation places
    // within a few units of a multiple of the sum's last place, where only the term with
    // every truncation gives the sum's bits.
    for (char const *tie : {
             "0x1."
             "de59dc1c80eeb917e1b8f607b6e0a68ce09c63d6b8771f9a636a41d14ff18317cf6f5ea1c03171618d8d9"
             "fd3480a5a2872b978cf543f3a9f9af9455388cad6f7p-2",
             "0x1."
             "a8991647dca6aa4af61fbfa3e5d50f4d9f5114f75e766faaa26b26445de63bac47db6c121f6cb4c5149f0"
             "0baac004e4d2a153bdcd7d9dbddddc208b2aa1ab037p-2",
             "0x1."
             "b78013d68811b44ede125cddbe71fde70f7dd1cb52102c69acdac245d0b8908b0878a8217b465da644006"
             "2b84e2dc5fba857dc13fe708533bee764a2d5f26a1fp-2",
             "0x1."
             "fecc918267a61c535c912e2e36fa80c941ed5a487bd7220d89cb690ef784dea0b049d15f655e23a68057d"
             "dbed05f3f50615226bf74633aa855bed207b0e03cdcp-2",
             "0x1."
             "90e3114c79f592cb2900b3349075fe4be196ce4e469f5185a1c94d25cc3eaf475dba57871d796ea05f8f6"
             "30a8aa4545f0e01359dc112f6bf2fe3317c8045c4a2p-2",
             "0x1."
             "548835ce0fd758a0a40eac90d483cd5cbf773c45f583f5ee8ca26a4a711d30fcdb0e08f23f28b85dfa544"
             "dacaa73278b1c9d4e107409b6d5fe3f8f277b860767p-2",
         })
        xs.push_back(real(tie));
    argument_source source(0xa51e);
    for (int i = 0; i < 60; ++i) xs.push_back(source.uniform(1));
    for (int i = 0; i < 20; ++i) xs.push_back(source.draw(-60, -1, true));
    return xs;
}

TEST(real_asin, matches_the_literal_series_at_its_edges)
{
    for (real const &x : arc_sine_edges()) {
        for (real const &y : {x, -x}) {
            ASSERT_TRUE(same_bits(zil::asin(y), literal_asin_or_acos(y, true))) << hex(y);
            ASSERT_TRUE(same_bits(zil::acos(y), literal_asin_or_acos(y, false))) << hex(y);
        }
    }
}

TEST(real_asin, stays_close_to_mpfr_at_its_edges)
{
    // The longest series (at 1/2) leaves some 250 truncated units; near 1 the result is
    // pi/2 less twice a small arc sine, which keeps its relative accuracy.
    for (real const &x : arc_sine_edges()) {
        if (x.is_zero()) continue;
        mpfr_value arg(oracle_bits), exact(oracle_bits);
        to_mpfr(arg, x);
        mpfr_asin(exact, arg, MPFR_RNDN);
        EXPECT_LE(error_units(zil::asin(x), exact), 300.0) << hex(x);
        mpfr_acos(exact, arg, MPFR_RNDN);
        // acos near 1 is the small 2 asin(sqrt((1 - x) / 2)) itself.
        EXPECT_LE(error_units(zil::acos(x), exact), 300.0) << hex(x);
    }
}

// Run in a fresh process, where the table of the arc sine's coefficients is still empty:
// eight threads released at once extend it, each from arguments in its own order (short
// series first or the longest first); every result must be the literal series'.
[[noreturn]] void arc_sine_from_threads()
{
    constexpr int thread_count = 8;
    std::vector<real> const xs = arc_sine_edges();
    std::latch start(thread_count);
    std::vector<std::vector<real>> results(thread_count, std::vector<real>(xs.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (size_t k = 0; k < xs.size(); ++k) {
                size_t const i = t % 2 ? xs.size() - 1 - k : (k + size_t(t) * 7) % xs.size();
                results[t][i] = zil::asin(xs[i]);
            }
        });
    }
    for (auto &thread : threads) thread.join();
    for (size_t i = 0; i < xs.size(); ++i) {
        real const expected = literal_asin_or_acos(xs[i], true);
        for (int t = 0; t < thread_count; ++t)
            if (!same_bits(results[t][i], expected)) std::_Exit(1);
    }
    std::_Exit(0);
}

TEST(real_asin, concurrent_first_use_agrees)
{
    // The threadsafe style re-executes the test binary for this test alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(arc_sine_from_threads(), testing::ExitedWithCode(0), "");
}

TEST(real_hyperbolic, match_the_two_exponentials_at_their_edges)
{
    // Tiny arguments, both sides of 1/2 (where sinh and tanh change method), multiples of
    // ln 2 (a reduced argument near zero, of either sign), large ones where e^-|x| is tiny
    // or leaves the range, and random ones of every scale.
    real const half(0.5), step = zil::ldexp(real(1), -513);
    std::vector<real> xs = {real(0.0),   real(-0.0),  real(1e-40),       make(false, -1000),
                            half,        half - step, half + step,       zil::real_ln2(),
                            real(600),   real(1e8),   real(744261116.0), real(744261117.0),
                            real(1e300), marker()};
    for (int k : {1, 2, 7, 100, 1000}) xs.push_back(zil::real_ln2() * k);
    argument_source source(0xc05e);
    for (int i = 0; i < 60; ++i) xs.push_back(source.uniform(i < 30 ? 1 : 800));
    for (int i = 0; i < 20; ++i) xs.push_back(source.draw(-300, 30, true));
    for (real const &x : xs) {
        for (real const &y : {x, -x}) {
            ASSERT_TRUE(same_bits(zil::sinh(y), literal_sinh(y))) << hex(y);
            ASSERT_TRUE(same_bits(zil::cosh(y), literal_cosh(y))) << hex(y);
            ASSERT_TRUE(same_bits(zil::tanh(y), literal_tanh(y))) << hex(y);
        }
    }
}

TEST(real_trig_functions, match_the_literal_algorithms)
{
    argument_source source(0x11e7);
    for (int i = 0; i < 300; ++i) {
        real const x = source.uniform(i < 150 ? 12 : 1e6);
        ASSERT_TRUE(same_bits(zil::sin(x), literal_sin(x))) << hex(x);
        ASSERT_TRUE(same_bits(zil::tan(x), literal_tan(x))) << hex(x);
        ASSERT_TRUE(same_bits(zil::cos(x), literal_sin(zil::real_pi_2() - x))) << hex(x);
        real const small = source.uniform(0.5);
        ASSERT_TRUE(same_bits(zil::atan(small), literal_atan_small(small))) << hex(small);
    }
}

} // namespace
