// The printed polynomial as a truncated series: Horner's rule or Clenshaw's recurrence on
// series in exact ball arithmetic (the coefficients are exact, so only the working precision
// rounds), then the factors.
#include "proof/exact_polynomial.h"

namespace proof {

int exact_polynomial::degree() const
{
    int d = int(coefficients.count()) - 1;
    for (int64_t i = 0; i < root_orders.count(); i++) d += root_orders[i];
    return d;
}

namespace {

// x - shift as a series in t at the ball x.
void shifted_variable(series &out, arb_srcptr x, arf_srcptr shift, slong terms, slong prec)
{
    ball v;
    arb_sub_arf(v, x, shift, prec);
    arb_poly_zero(out);
    arb_poly_set_coeff_arb(out, 0, v);
    if (terms > 1) arb_poly_set_coeff_si(out, 1, 1);
}

bool horner(series &out, zil::array<zil::real> const &c, series const &v, slong terms, slong prec)
{
    ball coefficient;
    arb_poly_zero(out);
    for (int64_t k = c.count(); k-- > 0;) {
        if (!to_ball(coefficient, c[k])) return false;
        arb_poly_mullow(out, out, v, terms, prec);
        series constant;
        arb_poly_set_arb(constant, coefficient);
        arb_poly_add_series(out, out, constant, terms, prec);
    }
    return true;
}

// sum c_k T_k(v): b_k = c_k + 2 v b_(k+1) - b_(k+2), the value c_0 + v b_1 - b_2.
bool clenshaw(series &out, zil::array<zil::real> const &c, series const &v, slong terms, slong prec)
{
    series b1, b2, step, constant;
    ball coefficient;
    for (int64_t k = c.count() - 1; k >= 1; k--) {
        if (!to_ball(coefficient, c[k])) return false;
        arb_poly_mullow(step, v, b1, terms, prec);
        arb_poly_scalar_mul_2exp_si(step, step, 1);
        arb_poly_sub_series(step, step, b2, terms, prec);
        arb_poly_set_arb(constant, coefficient);
        arb_poly_add_series(step, step, constant, terms, prec);
        arb_poly_swap(b2, b1);
        arb_poly_swap(b1, step);
    }
    if (c.count() == 0) {
        arb_poly_zero(out);
        return true;
    }
    if (!to_ball(coefficient, c[0])) return false;
    arb_poly_mullow(out, v, b1, terms, prec);
    arb_poly_sub_series(out, out, b2, terms, prec);
    arb_poly_set_arb(constant, coefficient);
    arb_poly_add_series(out, out, constant, terms, prec);
    return true;
}

} // namespace

bool exact_polynomial::eval_series(series &out, arb_srcptr x, slong terms, slong prec) const
{
    arf_value shift;
    series v;
    if (!to_arf(shift, basis == polynomial_basis::power ? zil::real() : centre)) return false;
    shifted_variable(v, x, shift, terms, prec);
    bool ok;
    if (basis == polynomial_basis::chebyshev) {
        ball s;
        if (!to_ball(s, scale)) return false;
        arb_poly_scalar_mul(v, v, s, prec);
        ok = clenshaw(out, coefficients, v, terms, prec);
    } else
        ok = horner(out, coefficients, v, terms, prec);
    if (!ok) return false;
    for (int64_t i = 0; i < roots.count(); i++) {
        series factor;
        if (!to_arf(shift, roots[i])) return false;
        shifted_variable(v, x, shift, terms, prec);
        arb_poly_pow_ui_trunc_binexp(factor, v, ulong(root_orders[i]), terms, prec);
        arb_poly_mullow(out, out, factor, terms, prec);
    }
    return true;
}

} // namespace proof
