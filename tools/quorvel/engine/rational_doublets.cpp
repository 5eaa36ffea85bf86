// The zeros of p and q by the Aberth-Ehrlich iteration, and the pole-zero pairs among them
// whose pole p / q does not need.
#include "engine/rational_doublets.h"

#include "zil/math/real_math.h"

#include <cmath>
#include <complex>
#include <vector>

using zil::real;

namespace {

// The iteration's corrections are below 2^-400 of a zero's size (at least 1) once it has
// converged; a multiple zero converges only linearly, which the step limit bounds.
constexpr int aberth_limit = 400;
constexpr int converged_bits = 400;
// A pair is a doublet where its zero lies within 2^-20 of the pole's size and, off the range,
// its pole's effect there is below 2^-20 of the level.
constexpr int doublet_bits = 20;
// A zero within 2^-400 of its size from the real axis is a real zero, to the iteration's
// rounding.
constexpr int on_range_bits = 400;

struct cplx
{
    real re, im;
};

cplx operator+(cplx const &a, cplx const &b)
{
    return {a.re + b.re, a.im + b.im};
}
cplx operator-(cplx const &a, cplx const &b)
{
    return {a.re - b.re, a.im - b.im};
}
cplx operator*(cplx const &a, cplx const &b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
cplx operator/(cplx const &a, cplx const &b)
{
    real const inverse = zil::real_one() / (b.re * b.re + b.im * b.im);
    return {(a.re * b.re + a.im * b.im) * inverse, (a.im * b.re - a.re * b.im) * inverse};
}
real magnitude(cplx const &a)
{
    return zil::sqrt(a.re * a.re + a.im * a.im);
}

// s(z) and s'(z) by Horner's rule.
void value_and_slope(zil::array<real> const &c, cplx const &z, cplx &value, cplx &slope)
{
    int64_t const n = c.m_count - 1;
    value = {c[n], real()};
    slope = {real(), real()};
    for (int64_t k = n - 1; k >= 0; k--) {
        slope = slope * z + value;
        value = value * z + cplx{c[k], real()};
    }
}

// The zeros to double precision first, by the same iteration in double from a circle of the
// given radius, turned off the real axis so that no two start alike: each step in the working
// precision costs as much as hundreds in double, and from there a few reach its precision.
// The circle itself where double cannot hold the coefficients.
std::vector<std::complex<double>> double_zeros(zil::array<real> const &c, double radius)
{
    int const n = static_cast<int>(c.m_count) - 1;
    std::vector<std::complex<double>> z, a;
    for (int k = 0; k < n; k++) {
        double const angle = 6.283185307179586 * k / n + 0.4;
        z.push_back(std::polar(radius, angle));
    }
    for (real const &v : c) a.push_back(static_cast<double>(v / c[n]));
    for (std::complex<double> const &v : a)
        if (!std::isfinite(v.real())) return z;
    std::vector<std::complex<double>> start = z;
    for (int step = 0; step < 500; step++) {
        bool moved = false;
        for (int k = 0; k < n; k++) {
            std::complex<double> value = a[n], slope = 0;
            for (int j = n - 1; j >= 0; j--) {
                slope = slope * z[k] + value;
                value = value * z[k] + a[j];
            }
            if (value == 0.0 || slope == 0.0) continue;
            std::complex<double> const ratio = value / slope;
            std::complex<double> sum = 0;
            for (int j = 0; j < n; j++)
                if (j != k && z[k] != z[j]) sum += 1.0 / (z[k] - z[j]);
            std::complex<double> const w = ratio / (1.0 - ratio * sum);
            z[k] -= w;
            if (std::abs(w) > 1e-15 * std::fmax(1.0, std::abs(z[k]))) moved = true;
        }
        if (!moved) break;
    }
    for (std::complex<double> const &v : z)
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return start;
    return z;
}

// The distance from z to the segment [lo, hi] of the real line.
real distance_to_range(cplx const &z, real const &lo, real const &hi)
{
    real const re = z.re < lo ? lo : (z.re > hi ? hi : z.re);
    return magnitude(cplx{z.re - re, z.im});
}

} // namespace

zil::array<complex_root> polynomial_zeros(zil::polynomial<real> const &s, real const &unit)
{
    zil::array<complex_root> out;
    int const n = s.degree();
    if (n < 1) return out;
    // The coefficients in u = x / unit, made monic-sized by the leading one.
    zil::array<real> c;
    real scale = zil::real_one();
    for (int k = 0; k <= n; k++) {
        c.push(s[k] * scale);
        scale *= unit;
    }
    // Starting points on a circle of the size the coefficients give (Fujiwara's bound halved),
    // turned off the real axis so that no two start alike.
    double radius = 0;
    for (int k = 0; k < n; k++) {
        double const ratio = std::fabs(static_cast<double>(c[k] / c[n]));
        if (ratio > 0) radius = std::fmax(radius, std::pow(ratio, 1.0 / (n - k)));
    }
    if (!(radius > 0) || !std::isfinite(radius)) radius = 1;
    zil::array<cplx> z;
    for (std::complex<double> const &start : double_zeros(c, radius))
        z.push({real(start.real()), real(start.imag())});
    // A zero whose correction fell below the tolerance is left where it is: the others'
    // iteration needs it only as it stands.
    zil::array<bool> settled;
    settled.resize(n, false);
    for (int step = 0; step < aberth_limit; step++) {
        bool moved = false;
        for (int k = 0; k < n; k++) {
            if (settled[k]) continue;
            cplx value, slope;
            value_and_slope(c, z[k], value, slope);
            if (value.re.is_zero() && value.im.is_zero()) continue;
            if (slope.re.is_zero() && slope.im.is_zero()) continue;
            cplx const ratio = value / slope;
            cplx sum{real(), real()};
            for (int j = 0; j < n; j++) {
                if (j == k) continue;
                cplx const d = z[k] - z[j];
                if (d.re.is_zero() && d.im.is_zero()) continue;
                sum = sum + cplx{zil::real_one(), real()} / d;
            }
            cplx const w = ratio / (cplx{zil::real_one(), real()} - ratio * sum);
            z[k] = z[k] - w;
            real const size = zil::max(zil::real_one(), magnitude(z[k]));
            if (magnitude(w) > zil::ldexp(size, -converged_bits))
                moved = true;
            else
                settled[k] = true;
        }
        if (!moved) break;
    }
    for (cplx const &r : z) out.push({r.re * unit, r.im * unit});
    return out;
}

doublet find_doublet(zil::polynomial<real> const &p, zil::polynomial<real> const &q,
                     real const &xmin, real const &xmax, real const &level)
{
    doublet best;
    if (q.degree() < 1 || p.degree() < 1) return best;
    real const unit = zil::max(zil::fabs(xmin), zil::fabs(xmax));
    zil::array<complex_root> const poles = polynomial_zeros(q, unit);
    zil::array<complex_root> const zeros = polynomial_zeros(p, unit);
    zil::array<real> pc = p.m_coefficients, qc = q.m_coefficients;
    real smallest;
    for (complex_root const &pole : poles) {
        cplx const z{pole.re, pole.im};
        cplx pz, slope, qz, dq;
        value_and_slope(pc, z, pz, slope);
        value_and_slope(qc, z, qz, dq);
        if (dq.re.is_zero() && dq.im.is_zero()) continue; // a multiple pole: not a lone pair
        real const residue = magnitude(pz / dq);
        real const size = zil::max(magnitude(z), unit);
        // A pole on the range (to the rounding of its zero) is no part of any approximation:
        // a zero of p beside it makes it a doublet. Off the range the pole moves p / q there
        // by at most residue / away, which for a doublet is far below the level.
        real const away = distance_to_range(z, xmin, xmax);
        bool const on_range = away <= zil::ldexp(size, -on_range_bits);
        real const effect = on_range ? real() : residue / away;
        if (!on_range && !(effect < zil::ldexp(level, -doublet_bits))) continue;
        for (complex_root const &zero : zeros) {
            real const d = magnitude(cplx{zero.re - pole.re, zero.im - pole.im});
            if (!(d <= zil::ldexp(size, -doublet_bits))) continue;
            if (best.found && !(effect < smallest)) continue;
            best.found = true;
            best.pole = pole;
            best.zero = zero;
            best.residue = residue;
            best.distance = d;
            smallest = effect;
        }
    }
    return best;
}

zil::String root_text(complex_root const &z, int digits)
{
    real const tiny = zil::ldexp(zil::max(zil::fabs(z.re), zil::fabs(z.im)), -300);
    if (zil::fabs(z.im) <= tiny) return zil::text_of(z.re, digits);
    zil::String im = zil::text_of(zil::fabs(z.im), digits);
    return zil::text_of(z.re, digits) + (z.im.is_negative() ? " - " : " + ") + im + "i";
}

zil::String doublet_text(doublet const &d)
{
    return zil::String::format("a near-cancelling pole-zero pair, the pole at x = %s and the zero "
                               "at x = %s (residue %s): a Froissart doublet",
                               root_text(d.pole, 6).c_str(), root_text(d.zero, 6).c_str(),
                               zil::text_of(d.residue, 3).c_str());
}
