// The change of variable of a chosen-terms solve and the functions the engine sees through it.
#include "terms/term_variable.h"

#include "zil/math/real_math.h"

using zil::polynomial;
using zil::real;

real term_variable::to_x(real const &v) const
{
    if (!squared && !mirrored) return v;
    real x = zil::fabs(v);
    if (squared) x = v.is_negative() ? real() : zil::sqrt(v);
    return side < 0 ? -x : x;
}

real term_variable::evaluation_x(real const &v) const
{
    real const x = to_x(v);
    if (min_abs_x.is_zero() || zil::fabs(x) >= min_abs_x) return x;
    return x.is_negative() ? -min_abs_x : min_abs_x;
}

real term_variable::factor(real const &x) const
{
    real r = zil::real_one();
    for (int i = 0; i < lowest; i++) r *= x;
    return r;
}

real reduced_function::value(real const &v) const
{
    real const x = m_variable.evaluation_x(v);
    real y = m_source ? m_source->value(x) : zil::real_one();
    if (y.is_marker()) return y;
    if (m_fixed) y -= m_fixed->eval(x);
    if (m_variable.lowest == 0) return y;
    y = y / m_variable.factor(x);
    if (m_capped && !m_variable.weight_cap.is_zero() && zil::fabs(y) > m_variable.weight_cap)
        return zil::copysign(m_variable.weight_cap, y);
    return y;
}

real without_fixed_terms::value(real const &x) const
{
    real y = m_f.value(x);
    if (y.is_marker()) return y;
    return y - m_fixed.eval(x);
}

polynomial<real> fixed_polynomial(term_choice const &terms)
{
    polynomial<real> p;
    if (!terms.fixed.m_count) return p;
    p.m_coefficients.resize(terms.fixed[terms.fixed.m_count - 1].power + 1);
    for (fixed_term const &t : terms.fixed) p.m_coefficients[t.power] = t.value;
    p.reduce_degree();
    return p;
}
