// The zeros of p and q and the Froissart doublets among them, on polynomials built from known
// zeros: the zeros come back to the working precision, a pole beside a zero with a tiny
// residue is found (off the range and on it), and poles a fit needs are left alone.
#include "engine/rational_doublets.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zil::real;

namespace {

zil::polynomial<real> constant(real const &c)
{
    zil::polynomial<real> s;
    s.m_coefficients.push(c);
    return s;
}

struct zero
{
    double re, im; // a complex zero stands for itself and its conjugate
};

// The monic polynomial with these zeros (each complex one with its conjugate), scaled by c.
zil::polynomial<real> with_zeros(std::vector<zero> const &zeros, real const &c = real(1))
{
    zil::polynomial<real> s = constant(c);
    for (zero const &z : zeros) {
        zil::polynomial<real> factor;
        if (z.im == 0) {
            factor.m_coefficients.push(-real(z.re));
            factor.m_coefficients.push(real(1));
        } else {
            factor.m_coefficients.push(real(z.re) * real(z.re) + real(z.im) * real(z.im));
            factor.m_coefficients.push(-real(2) * real(z.re));
            factor.m_coefficients.push(real(1));
        }
        s = s * factor;
    }
    return s;
}

// Whether some computed zero lies within `tolerance` of (re, im).
bool has_zero(zil::array<complex_root> const &found, real const &re, real const &im,
              real const &tolerance)
{
    for (complex_root const &z : found)
        if (zil::fabs(z.re - re) <= tolerance && zil::fabs(z.im - im) <= tolerance) return true;
    return false;
}

TEST(rational_doublets, zeros_come_back_to_the_working_precision)
{
    struct zeros_case
    {
        std::vector<zero> zeros;
        double unit;
    };
    const zeros_case cases[] = {
        {{{0.5, 0}, {-2, 0}, {3, 0}}, 1},
        {{{1, 2}, {-0.25, 0.5}, {7, 0}}, 1},
        // Zeros far from 1 and from each other, and a cluster: the scaling and the iteration's
        // separation of close zeros.
        {{{1e-6, 0}, {2e-6, 0}, {-3e-6, 1e-6}}, 1e-5},
        {{{2, 0}, {2.000001, 0}, {2, 0.000001}}, 4},
    };
    for (zeros_case const &c : cases) {
        zil::polynomial<real> s = with_zeros(c.zeros, real(3));
        zil::array<complex_root> found = polynomial_zeros(s, real(c.unit));
        ASSERT_EQ(found.m_count, s.degree());
        real const tolerance = zil::ldexp(real(c.unit), -300);
        for (zero const &z : c.zeros) {
            EXPECT_TRUE(has_zero(found, real(z.re), real(z.im), tolerance)) << z.re << " " << z.im;
            if (z.im != 0) {
                EXPECT_TRUE(has_zero(found, real(z.re), -real(z.im), tolerance)) << z.re;
            }
        }
    }
}

// The factor whose zero is at (re + offset, im), with its conjugate where im is not 0, the
// offset added in the working precision.
zil::polynomial<real> factor_at(zero const &at, real const &offset)
{
    zil::polynomial<real> factor;
    real const re = real(at.re) + offset, im(at.im);
    if (at.im != 0) {
        factor.m_coefficients.push(re * re + im * im);
        factor.m_coefficients.push(-real(2) * re);
    } else {
        factor.m_coefficients.push(-re);
    }
    factor.m_coefficients.push(real(1));
    return factor;
}

TEST(rational_doublets, a_pole_beside_a_zero_with_a_tiny_residue_is_found)
{
    // A fit's own zeros and poles, with a pair 1e-40 apart beside them: off the range (at 3),
    // complex (1.5 + 0.5i) and on it (at 0.25).
    std::vector<zero> const zeros = {{-4, 0}, {0.7, 3}}, poles = {{5, 0}, {-2, 2}};
    struct pair_case
    {
        zero at;
        const char *pole_text;
    };
    const pair_case cases[] = {
        {{3, 0}, "3.0"},
        {{1.5, 0.5}, "1.5 + 5.0e-1i"},
        {{0.25, 0}, "2.5e-1"},
    };
    for (pair_case const &c : cases) {
        zil::polynomial<real> const p = with_zeros(zeros) * factor_at(c.at, real());
        zil::polynomial<real> const q = with_zeros(poles) * factor_at(c.at, real(1e-40));
        doublet d = find_doublet(p, q, real(-1), real(1), real(1e-10));
        ASSERT_TRUE(d.found) << c.pole_text;
        EXPECT_EQ(std::string(root_text(d.pole, 6).c_str()), c.pole_text);
        EXPECT_LT(d.distance, real(1e-39)) << c.pole_text;
        EXPECT_LT(d.residue, real(1e-38)) << c.pole_text;
        // The same pair 1e-3 apart is no doublet: a pole that far from its zero moves p / q
        // by more than the level (off the range), or is a plain pole (on it).
        zil::polynomial<real> const apart = with_zeros(poles) * factor_at(c.at, real(1e-3));
        EXPECT_FALSE(find_doublet(p, apart, real(-1), real(1), real(1e-10)).found)
            << c.pole_text;
        // 1e-12 apart, close beside the pole's size: off the range a doublet only where the
        // level is far above what the pole moves (about 1e-12), on it always.
        zil::polynomial<real> const near = with_zeros(poles) * factor_at(c.at, real(1e-12));
        bool const on_range = c.at.im == 0 && c.at.re < 1;
        EXPECT_EQ(find_doublet(p, near, real(-1), real(1), real(1e-10)).found, on_range)
            << c.pole_text;
        EXPECT_TRUE(find_doublet(p, near, real(-1), real(1), real(1e-3)).found) << c.pole_text;
    }
}

TEST(rational_doublets, poles_a_fit_needs_are_no_doublets)
{
    // The (2, 2) Pade approximant of exp: (12 + 6x + x^2) / (12 - 6x + x^2), poles at
    // 3 +- sqrt(3) i, zeros at their mirror images.
    zil::polynomial<real> p, q;
    for (int c : {12, 6, 1}) p.m_coefficients.push(real(c));
    for (int c : {12, -6, 1}) q.m_coefficients.push(real(c));
    EXPECT_FALSE(find_doublet(p, q, real(-1), real(1), real(1e-4)).found);
    // A constant p or q has no pair at all.
    EXPECT_FALSE(find_doublet(constant(real(2)), q, real(-1), real(1),
                              real(1e-4))
                     .found);
}

} // namespace
