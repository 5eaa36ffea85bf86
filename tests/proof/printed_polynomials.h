// The proof tests' polynomials as a run would print them: the solver's polynomial in one of the
// printed forms with its coefficients in the output type, and the same polynomial expanded in
// powers of x in MPFR for the measurements.
#pragma once

#include "proof/exact_polynomial.h"

#include "formats/output_type.h"
#include "printed_error.h"

#include "zil/math/polynomial.h"

#include <cmath>
#include <vector>

namespace printed_polynomials {

using zil::real;

// An MPFR function of x for the measurements, from MPFR's own of the same name.
#define MPFR_OF(fn) [](mpfr_t out, mpfr_t const x) { fn(out, x, MPFR_RNDN); }

inline real in_type(real const &c, output_type const &type)
{
    if (type.precision == 24) return real(static_cast<float>(c));
    if (type.precision == 53) return real(static_cast<double>(c));
    return real(static_cast<long double>(c));
}

struct form
{
    proof::polynomial_basis basis = proof::polynomial_basis::power;
    // Only the powers of the solver's odd or even function that are not noise about zero.
    bool in_square = false;
    int parity = 0;
};

// p in the form over [xmin, xmax]: shifted and Chebyshev forms about the centre of the range
// (in the type), Chebyshev coefficients by interpolation at the Chebyshev nodes in double
// (any coefficients give a polynomial the proofs must bound).
inline proof::exact_polynomial in_form(zil::polynomial<real> const &p, form const &f, double xmin,
                                       double xmax, output_type const &type)
{
    proof::exact_polynomial out;
    out.basis = f.basis;
    out.in_square = f.in_square;
    zil::polynomial<real> q = p;
    if (f.basis != proof::polynomial_basis::power) {
        out.centre = in_type(real((xmin + xmax) / 2), type);
        out.scale = in_type(real(2 / (xmax - xmin)), type);
        zil::polynomial<real> shift; // q(y) = p(y + m)
        shift.m_coefficients.push(out.centre);
        shift.m_coefficients.push(real(1));
        q = p.eval(shift);
    }
    if (f.basis == proof::polynomial_basis::chebyshev) {
        int const n = q.degree() + 1;
        zil::array<real> a;
        for (int k = 0; k < n; k++) {
            double sum = 0;
            for (int j = 0; j < n; j++) {
                double const t = std::cos(M_PI * (j + 0.5) / n);
                sum += double(q.eval(real(t) / out.scale)) * std::cos(M_PI * k * (j + 0.5) / n);
            }
            a.push(real(sum * (k == 0 ? 1.0 : 2.0) / n));
        }
        q.m_coefficients = a;
    }
    for (int64_t k = 0; k <= q.degree(); k++) {
        bool const dropped = f.in_square && k % 2 != f.parity;
        out.coefficients.push(dropped ? real() : in_type(q.m_coefficients[k], type));
    }
    return out;
}

using numbers = std::vector<mpfr_measure::number>;

// a * b, both constant term first.
inline numbers times(numbers const &a, numbers const &b)
{
    numbers out(a.size() + b.size() - 1);
    mpfr_measure::number t;
    for (size_t i = 0; i < a.size(); i++)
        for (size_t j = 0; j < b.size(); j++) {
            mpfr_mul(t.v, a[i].v, b[j].v, MPFR_RNDN);
            mpfr_add(out[i + j].v, out[i + j].v, t.v, MPFR_RNDN);
        }
    return out;
}

inline numbers plus(numbers a, numbers const &b, double factor = 1)
{
    if (a.size() < b.size()) a.resize(b.size());
    mpfr_measure::number t;
    for (size_t i = 0; i < b.size(); i++) {
        mpfr_mul_d(t.v, b[i].v, factor, MPFR_RNDN);
        mpfr_add(a[i].v, a[i].v, t.v, MPFR_RNDN);
    }
    return a;
}

// u x + v as a polynomial.
inline numbers line(real const &u, real const &v)
{
    return {mpfr_measure::from_real(v), mpfr_measure::from_real(u)};
}

// The polynomial in powers of x, exact at 320 bits for the degrees of the tests.
inline numbers power_coefficients(proof::exact_polynomial const &p)
{
    using proof::polynomial_basis;
    numbers const variable = p.basis == polynomial_basis::power ? line(1, 0)
                             : p.basis == polynomial_basis::shifted
                                 ? line(1, -p.centre)
                                 : line(p.scale, -p.centre * p.scale);
    numbers out, power = {mpfr_measure::number(1.0)};
    if (p.basis == polynomial_basis::chebyshev) {
        numbers previous = power, current = variable; // T_0 and T_1
        for (int64_t k = 0; k < p.coefficients.count(); k++) {
            numbers const &t = k == 0 ? previous : current;
            out = plus(out, times(t, {mpfr_measure::from_real(p.coefficients[k])}));
            if (k >= 1) {
                numbers next = plus(times(variable, current), previous, -0.5);
                next = plus(next, next);
                previous = current;
                current = next;
            }
        }
    } else
        for (int64_t k = 0; k < p.coefficients.count(); k++) {
            out = plus(out, times(power, {mpfr_measure::from_real(p.coefficients[k])}));
            power = times(power, variable);
        }
    for (int64_t i = 0; i < p.roots.count(); i++)
        for (int k = 0; k < p.root_orders[i]; k++) out = times(out, line(1, -p.roots[i]));
    return out;
}

} // namespace printed_polynomials
