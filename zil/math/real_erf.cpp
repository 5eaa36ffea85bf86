// The error function and its complement. Near zero erf is its Taylor series; beyond 1/2 both
// come from erfc(x) = e^(-x^2) G(x), with G(x) = e^(x^2) erfc(x), which is smooth and slowly
// varying, so that neither the tiny values of erfc nor the difference 1 - erf lose bits:
//   - x in [1/2, 16): the Taylor series of G about the nearest of 31 anchors x0 = 3/4, 5/4,
//     ..., |x - x0| <= 1/4. G(x0) comes from the continued fraction below, and G's Taylor
//     coefficients from G' = 2 x G - 2 / sqrt(pi): (n + 1) g(n+1) = 2 x0 g(n) + 2 g(n-1).
//     The anchors are built once, on first use (some 65000 divisions and 120000 products,
//     tens of milliseconds).
//   - x >= 16: G(x) = 1 / (sqrt(pi) f), f = x + (1/2) / (x + 1 / (x + (3/2) / (x + ...))),
//     evaluated from the bottom level up, so that each level's truncation is damped by the
//     levels above it. About 18000 / x^2 + 120 levels reach 2^-530.
// e^(-x^2) is taken with x^2 = s + t split exactly (s the product, t the part of x^2 it cut
// off), e^(-s) through the reduction with ln 2 in two parts, and e^(-t) = 1 - t.
#include "zil/math/real.h"

#include "zil/math/real_in_place.h"
#include "zil/math/real_precise.h"
#include "zil/math/real_series.h"

#include <cmath>
#include <cstring>

namespace zil {
namespace {

constexpr double anchors_from = 0.5;
constexpr double anchor_spacing = 0.5;
constexpr int anchor_count = 31;
constexpr double fraction_from = anchors_from + anchor_count * anchor_spacing;
constexpr int max_terms = 128;
// Beyond this x, e^(-x^2) is below the range (and x^2 beyond the exponent reduction).
constexpr double underflow_from = 46000.0;

// G(x) = e^(x^2) erfc(x) by the continued fraction, for x >= 3/4.
real scaled_erfc_by_fraction(real const &x)
{
    double const d = double(x);
    int const levels = int(18000.0 / (d * d)) + 120;
    real f = x;
    real t{real::uninitialized_t{}};
    for (int k = levels; k >= 1; --k) {
        t = real(k) / f;
        detail::add(f, x, detail::scaled(t, -1));
    }
    return detail::scaled(detail::two_over_sqrt_pi() / f, -1);
}

// Taylor coefficients of G about each anchor, as many as reach 2^-540 of G(x0) at |h| = 1/4.
// The recurrence has a second solution, about (2 x0)^n / n!. Below x0 = 2 G's coefficients
// outgrow it and the recurrence runs forward from g(0) and g(1) = 2 x0 g(0) - 2 / sqrt(pi).
// Beyond, it outgrows G's coefficients over the terms kept (a forward run from x0 = 15 has
// lost 100 bits by the 20th), so the recurrence runs backward instead, from 4000 levels up,
// where the start's error has died out long before the terms kept (measured against MPFR:
// a few units of 2^-512 from x0 = 2.25 up), and g(0) = G(x0) fixes the scale.
struct anchor_table
{
    static constexpr double backward_from = 2.0;
    static constexpr int backward_levels = 4000;

    real m_coefficients[anchor_count][max_terms];
    int m_terms[anchor_count];

    anchor_table()
    {
        for (int i = 0; i < anchor_count; ++i) {
            double const x0 = anchors_from + anchor_spacing * (i + 0.5);
            real *g = m_coefficients[i];
            g[0] = scaled_erfc_by_fraction(real(x0));
            if (x0 < backward_from)
                run_forward(g, real(x0));
            else
                run_backward(g, x0);
            m_terms[i] = terms_kept(g);
        }
    }

    static void run_forward(real *g, real const &x0)
    {
        g[1] = x0 * g[0] * 2 - detail::two_over_sqrt_pi();
        for (int n = 1; n + 1 < max_terms; ++n)
            g[n + 1] = detail::div_by((x0 * g[n] + g[n - 1]) * 2, n + 1);
    }

    static void run_backward(real *g, double x0)
    {
        // y(n - 1) = ((n + 1) y(n + 1) - 2 x0 y(n)) / 2 from y(N) = 1 and the ratio y(N + 1) /
        // y(N) = -2 u / (N + 1) of the integral's peak u, where n / u = 2 x0 + 2 u.
        int const levels = backward_levels;
        double const u = (std::sqrt(x0 * x0 + 2.0 * levels) - x0) / 2;
        real const x(x0);
        real above(-2 * u / (levels + 1)), here = real_one();
        for (int n = levels; n >= 1; --n) {
            if (n < max_terms) g[n] = here;
            real const below = detail::scaled(above * (n + 1) - x * here * 2, -1);
            above = here;
            here = below;
        }
        real const factor = g[0] / here;
        for (int n = 1; n < max_terms; ++n) g[n] = g[n] * factor;
    }

    // A coefficient can be small by cancellation while the next ones are not: the series
    // ends after two in a row below 2^-541 of G(x0) at |h| = 1/4.
    static int terms_kept(real const *g)
    {
        double const limit = detail::log2_bound(g[0]) - 541.0;
        int n = 1, small = 0;
        while (n + 1 < max_terms && small < 2) {
            n++;
            small = detail::log2_bound(g[n]) - 2.0 * n > limit ? 0 : small + 1;
        }
        return n + 1;
    }
};

// G(x) for x in [1/2, 16).
real scaled_erfc_by_anchor(real const &x)
{
    static anchor_table const table;
    int i = int((double(x) - anchors_from) / anchor_spacing);
    if (i >= anchor_count) i = anchor_count - 1;
    real const *g = table.m_coefficients[i];
    real const h = x - real(anchors_from + anchor_spacing * (i + 0.5));
    real p = g[table.m_terms[i] - 1];
    for (int n = table.m_terms[i] - 2; n >= 0; --n) {
        detail::multiply(p, p, h);
        detail::add(p, p, g[n]);
    }
    return p;
}

// e^(-x^2) for 0 < x < underflow_from.
real exp_minus_square(real const &x)
{
    // x = high + low with high the leading 256 bits: high^2 and high low are exact, and with
    // them the part of x^2 below the rounded square s (to about 2^-1020 of x^2).
    real high(x);
    high.m_mantissa[7] &= ~uint32_t(1);
    std::memset(high.m_mantissa + 8, 0, 8 * sizeof(uint32_t));
    real const low = x - high;
    real const s = x * x;
    real const t = ((high * high - s) + (high * low) * 2) + low * low;
    return detail::exp_precise(-s) * (real_one() - t);
}

// erfc(x) for x >= 1/2.
real erfc_beyond_half(real const &x)
{
    if (double(x) >= underflow_from) return real();
    real const g = x < real(fraction_from) ? scaled_erfc_by_anchor(x) : scaled_erfc_by_fraction(x);
    return g * exp_minus_square(x);
}

// erf(x) for |x| < 1/2: (2 / sqrt(pi)) x (1 - w/3 + w^2/(2! 5) - ...), w = x^2, the ratio of
// the n-th term to the one before -w (2n - 1) / (n (2n + 1)).
real erf_series(real const &x)
{
    double const l = 2 * detail::log2_bound(x);
    int n = 0;
    for (double t = 0, factorial = 0; t > -530.0;) {
        n++;
        factorial += std::log2(double(n));
        t = n * l - factorial - std::log2(double(2 * n + 1));
    }
    real const w = x * x;
    real p = real_one();
    for (int j = n; j >= 1; --j) {
        detail::multiply(p, p, w);
        detail::multiply(p, p, 2 * j - 1);
        detail::div_by(p, p, j);
        detail::div_by(p, p, 2 * j + 1);
        p = real_one() - p;
    }
    return (x * p) * detail::two_over_sqrt_pi();
}

bool below_half(real const &x)
{
    return fabs(x) < real(anchors_from);
}

} // namespace

real erf(real const &x)
{
    if (x.is_zero() || x.is_marker()) return x;
    if (below_half(x)) return erf_series(x);
    real const r = real_one() - erfc_beyond_half(fabs(x));
    return x.is_negative() ? -r : r;
}

real erfc(real const &x)
{
    if (x.is_marker()) return x;
    if (x.is_zero()) return real_one();
    if (below_half(x)) return real_one() - erf_series(x);
    if (x.is_negative()) return real_two() - erfc_beyond_half(-x);
    return erfc_beyond_half(x);
}

} // namespace zil
