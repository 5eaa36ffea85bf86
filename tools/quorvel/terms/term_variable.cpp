// The change of variable of a chosen-terms solve and the functions the engine sees through it.
#include "terms/term_variable.h"

#include "zil/math/real_math.h"

using zil::polynomial;
using zil::real;

// Translates between the engine's variable v and the polynomial's x, and presents functions of x
// to the engine as functions of v. A value goes from v to x, has the fixed terms subtracted and is
// then divided by x^lowest; the Taylor path does the same on coefficients, but only where v and x
// coincide. The function objects keep references and pointers to what they are given, so those
// must outlive them.
real term_variable::to_x(real const &v) const
{
    if (!squared && !mirrored) return v;
    real x = zil::fabs(v);
    // A negative v maps to 0, so sqrt never gets a negative argument. With side = -1, v = 4 gives
    // x = -2.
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
    // A marker is returned before any arithmetic can alter it.
    if (y.is_marker()) return y;
    if (m_fixed) y -= m_fixed->eval(x);
    if (m_variable.lowest == 0) return y;
    y = y / m_variable.factor(x);
    if (m_capped && !m_variable.weight_cap.is_zero() && zil::fabs(y) > m_variable.weight_cap)
        return zil::copysign(m_variable.weight_cap, y);
    return y;
}

namespace {

// f's series at x less that of the fixed terms, in place; the count f gives.
int less_fixed(real_function const &f, polynomial<real> const *fixed, real const &x, int count,
               real *out)
{
    // The source may deliver fewer coefficients than asked for, so only `got` of them are
    // corrected; zero or a negative count passes straight through.
    int got = f.taylor(x, count, out);
    if (got <= 0 || !fixed) return got;
    zil::array<real> t;
    t.resize(got);
    fixed->taylor_at(x, got, t.begin());
    for (int j = 0; j < got; j++) out[j] -= t[j];
    return got;
}

} // namespace

int reduced_function::taylor(real const &v, int count, real *out) const
{
    term_variable const &t = m_variable;
    bool const capped = m_capped && !t.weight_cap.is_zero();
    if (t.squared || t.mirrored || capped || !(t.evaluation_x(v) == v)) return -1;
    if (!m_source) {
        for (int j = 0; j < count; j++) out[j] = real(j == 0 ? 1 : 0);
    }
    int got = m_source ? less_fixed(*m_source, m_fixed, v, count, out) : count;
    if (!m_source && m_fixed) {
        zil::array<real> f;
        f.resize(count);
        m_fixed->taylor_at(v, count, f.begin());
        for (int j = 0; j < count; j++) out[j] -= f[j];
    }
    if (got <= 0 || t.lowest == 0) return got;
    // The divisor's leading coefficient would be 0 here.
    if (v.is_zero()) return -1;
    // Over the series of x^p0 at v, whose value there is not zero.
    polynomial<real> power;
    power.m_coefficients.resize(t.lowest + 1);
    power.m_coefficients[t.lowest] = zil::real_one();
    zil::array<real> d;
    d.resize(got);
    power.taylor_at(v, got, d.begin());
    // Series division in place: out[k - j] already holds quotient coefficients, so k must ascend.
    // For 1 / x at v = 2, d = 2, 1 turns 1, 0 into 1/2, -1/4.
    for (int k = 0; k < got; k++) {
        real s = out[k];
        for (int j = 1; j <= k; j++) s -= d[j] * out[k - j];
        out[k] = s / d[0];
    }
    return got;
}

int without_fixed_terms::taylor(real const &x, int count, real *out) const
{
    return less_fixed(m_f, &m_fixed, x, count, out);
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
    // The last fixed power is the highest, so it sets the size; powers 1 and 4 need five
    // coefficients, and the gaps keep the default value.
    p.m_coefficients.resize(terms.fixed[terms.fixed.m_count - 1].power + 1);
    for (fixed_term const &t : terms.fixed) p.m_coefficients[t.power] = t.value;
    p.reduce_degree();
    return p;
}
