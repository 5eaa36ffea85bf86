// The printed forms: the change of basis for each form, exact evaluation and the running error
// bound of evaluation in the type.
#include "output/printed_forms.h"

#include "output/enclosure.h"
#include "output/printed_function.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>

using zil::polynomial;
using zil::real;

namespace {

real const &half()
{
    static real const value = real(1) / real(2);
    return value;
}

// The coefficients of p(x + m), by repeated synthetic division: n (n + 1) / 2 products.
zil::array<real> taylor_shift(zil::array<real> c, real const &m)
{
    int n = static_cast<int>(c.m_count) - 1;
    for (int i = 0; i < n; i++)
        for (int j = n - 1; j >= i; j--) c[j] += m * c[j + 1];
    return c;
}

// The first-order bound of Horner's rule at y over the coefficients c: the step for c_k
// rounds the product y u and the sum y u + c_k once each (once for both as a fused
// multiply-add), and that error reaches the result multiplied by y^k.
template <class T> T horner_bound(zil::array<T> const &c, T const &y, T const &u, bool fma)
{
    int n = static_cast<int>(c.m_count) - 1;
    if (n < 1) return T();
    T ay = fabs(y), acc = c[n], bound;
    for (int k = n - 1; k >= 0; k--) {
        T product = acc * y;
        acc = product + c[k];
        if (fma)
            bound = bound * ay + u * fabs(acc);
        else
            bound = bound * ay + u * (fabs(product) + fabs(acc));
    }
    return bound;
}

// Estrin's scheme as form_statements writes it: level by level, entry i of the next level is
// a_2i + a_2i+1 p, p = x, x^2, x^4 ..., an odd last entry carried up as it is. Each value's
// first-order error is carried beside it: a product a b adds |a| e_b + |b| e_a to the
// operands' errors and each rounding u times the value it rounds. The values and errors live
// in buffers of the thread's own, as Clenshaw's Chebyshev values do.
template <class T> T estrin_bound(zil::array<T> const &c, T const &x, T const &u, bool fma)
{
    int64_t count = c.m_count;
    if (count < 2) return T();
    thread_local zil::array<T> value, error;
    if (value.m_count < count) {
        value.resize(count);
        error.resize(count);
    }
    for (int64_t i = 0; i < count; i++) {
        value[i] = c[i];
        error[i] = T();
    }
    T power = x, power_error;
    for (;;) {
        for (int64_t i = 0; 2 * i + 1 < count; i++) {
            T const &lo = value[2 * i], &hi = value[2 * i + 1];
            T const product = hi * power;
            T const sum = product + lo;
            T e = fabs(hi) * power_error + fabs(power) * error[2 * i + 1] + error[2 * i] +
                  u * fabs(sum);
            if (!fma) e = e + u * fabs(product);
            value[i] = sum;
            error[i] = e;
        }
        if (count % 2) {
            value[count / 2] = value[count - 1];
            error[count / 2] = error[count - 1];
        }
        count = (count + 1) / 2;
        if (count == 1) return error[0];
        T const square = power * power;
        power_error = T(2) * fabs(power) * power_error + u * fabs(square);
        power = square;
    }
}

template <class T> T eval_monomial(zil::array<T> const &c, T const &y)
{
    T acc;
    for (int64_t k = c.m_count - 1; k >= 0; k--) acc = acc * y + c[k];
    return acc;
}

// |d/dy sum c_k y^k| at y, for the error a rounded variable carries into the result.
template <class T> T horner_slope(zil::array<T> const &c, T const &y)
{
    int n = static_cast<int>(c.m_count) - 1;
    if (n < 1) return T();
    T acc = c[n] * n;
    for (int k = n - 1; k >= 1; k--) acc = acc * y + c[k] * k;
    return fabs(acc);
}

// x - m rounds in the type unless Sterbenz's lemma makes it exact (m / 2 <= x <= 2 m).
real difference_error(real const &x, real const &m, real const &u)
{
    if (!m) return real();
    real ratio = x / m;
    if (ratio >= half() && ratio <= real(2)) return real();
    return u * fabs(x - m);
}

// The same over an interval of x: zero where the whole interval is exact, from zero where it
// is in doubt.
template <class F>
basic_enclosure<F> difference_error(basic_enclosure<F> const &x, basic_enclosure<F> const &m,
                                    basic_enclosure<F> const &u)
{
    if (m.lo == 0 && m.hi == 0) return basic_enclosure<F>();
    // m / 2 <= x <= 2 m for m > 0, 2 m <= x <= m / 2 for m < 0, for every x and m within.
    bool inside = false, outside = false;
    if (m.lo > 0) {
        inside = x.lo > m.hi * 0.5 && x.hi < m.lo * 2;
        outside = x.hi < m.lo * 0.5 || x.lo > m.hi * 2;
    } else if (m.hi < 0) {
        inside = x.hi < m.lo * 0.5 && x.lo > m.hi * 2;
        outside = x.lo > m.hi * 0.5 || x.hi < m.lo * 2;
    }
    if (inside) return basic_enclosure<F>();
    basic_enclosure<F> e = u * fabs(x - m);
    if (!outside) e.lo = 0;
    return e;
}

template <class F>
enclosure_lanes<F> difference_error(enclosure_lanes<F> const &x, enclosure_lanes<F> const &m,
                                    enclosure_lanes<F> const &u)
{
    enclosure_lanes<F> e;
    for (int j = 0; j < enclosure_lanes<F>::count; j++)
        e.lane[j] = difference_error(x.lane[j], m.lane[j], u.lane[j]);
    return e;
}

// Clenshaw's recurrence as the printed code runs it, b_n = a_n,
// b_k = (a_k + 2t b_(k+1)) - b_(k+2) for k = n-1 .. 1, result (a_0 + t b_1) - b_2. An error
// made in b_k reaches the result exactly as a change of a_k would, multiplied by T_k(t),
// which is at most 1 in magnitude on [-1, 1] and is used as computed beyond it. With fma the
// product (2t) b_(k+1), which is exact in 2t, and the sum of a_k round once together.
template <class T> T clenshaw_bound(zil::array<T> const &a, T const &t, T const &u, bool fma)
{
    int n = static_cast<int>(a.m_count) - 1;
    if (n < 1) return T();
    // T_k(t) for every k, upwards first, since the recurrence runs downwards. The bound is
    // taken at hundreds of samples on each worker: the values go in a buffer of the thread's
    // own, which only grows, rather than in a new array each time.
    thread_local zil::array<T> chebyshev;
    if (chebyshev.m_count < n + 1) chebyshev.resize(n + 1);
    chebyshev[0] = T(1);
    chebyshev[1] = t;
    for (int k = 2; k <= n; k++) chebyshev[k] = ldexp(t * chebyshev[k - 1], 1) - chebyshev[k - 2];
    T b1 = a[n], b2, bound;
    for (int k = n - 1; k >= 1; k--) {
        T product = ldexp(t * b1, 1);
        T sum = a[k] + product;
        T b0 = sum - b2;
        if (fma)
            bound += u * (fabs(sum) + fabs(b0)) * max(T(1), fabs(chebyshev[k]));
        else
            bound += u * (fabs(product) + fabs(sum) + fabs(b0)) * max(T(1), fabs(chebyshev[k]));
        b2 = b1;
        b1 = b0;
    }
    T product = t * b1, sum = a[0] + product, result = sum - b2;
    if (fma) return bound + u * (fabs(sum) + fabs(result));
    return bound + u * (fabs(product) + fabs(sum) + fabs(result));
}

// |d/dt sum a_k T_k(t)| = |sum k a_k U_(k-1)(t)|.
template <class T> T chebyshev_slope(zil::array<T> const &a, T const &t)
{
    int n = static_cast<int>(a.m_count) - 1;
    T slope, u_prev, u_cur = T(1); // U_(-1) = 0, U_0 = 1
    for (int k = 1; k <= n; k++) {
        slope += a[k] * k * u_cur;
        T u_next = ldexp(t * u_cur, 1) - u_prev;
        u_prev = u_cur;
        u_cur = u_next;
    }
    return fabs(slope);
}

// The running error bound of the form with coefficients c, centre m and scale s at x, in
// real or in enclosures.
template <class T>
T form_bound(print_form form, bool fma, zil::array<T> const &c, T const &m, T const &s, T const &x,
             T const &u)
{
    int n = static_cast<int>(c.m_count) - 1;
    T bound;
    switch (form) {
    case print_form::horner:
        bound = horner_bound(c, x, u, fma);
        break;
    case print_form::estrin:
        bound = estrin_bound(c, x, u, fma);
        break;
    case print_form::shifted: {
        T y = x - m;
        bound = horner_bound(c, y, u, fma) + horner_slope(c, y) * difference_error(x, m, u);
        break;
    }
    case print_form::chebyshev: {
        T t = (x - m) * s;
        T t_error = difference_error(x, m, u) * fabs(s) + u * fabs(t);
        bound = clenshaw_bound(c, t, u, fma) + chebyshev_slope(c, t) * t_error;
        break;
    }
    case print_form::terms: // its powers and variable are the printed polynomial's own
        break;
    }
    // The first-order terms above neglect products of two roundings; 2n + 4 roundings at most
    // reach any one value, so this factor covers them while (2n + 4) u is small.
    return bound * (T(1) + u * (2 * n + 8));
}

// Zeros at the top, from rounding noise or a change of basis, leave fewer coefficients to
// print; one always stays.
void drop_top_zeros(printed_polynomial &p)
{
    zil::array<printed_number> dropped;
    while (p.coefficients.m_count > 1 && p.coefficients.last().value.is_zero()) {
        dropped.push(p.coefficients.last());
        p.coefficients.pop();
    }
    for (int64_t k = dropped.m_count - 1; k >= 0; k--) p.unprinted.push(dropped[k]);
}

} // namespace

const char *form_name(print_form form)
{
    switch (form) {
    case print_form::shifted:
        return "shifted";
    case print_form::chebyshev:
        return "chebyshev";
    case print_form::terms:
        return "terms";
    case print_form::estrin:
        return "estrin";
    default:
        return "horner";
    }
}

bool in_powers_of_x(print_form form)
{
    return form == print_form::horner || form == print_form::estrin;
}

bool read_form_name(const char *text, print_form *form)
{
    for (print_form f :
         {print_form::horner, print_form::shifted, print_form::chebyshev, print_form::estrin})
        if (std::strcmp(text, form_name(f)) == 0) {
            *form = f;
            return true;
        }
    return false;
}

printed_number print_number(real const &exact, output_type const &type)
{
    real value = round_to_type(exact, type);
    zil::String literal = value.is_marker() ? zil::String("inf") : literal_text(value, type);
    return {exact, literal, value};
}

real printed_polynomial::variable(real const &x) const
{
    switch (form) {
    case print_form::shifted:
        return x - centre.value;
    case print_form::chebyshev:
        return (x - centre.value) * scale.value;
    default:
        return x;
    }
}

real printed_polynomial::point(real const &v) const
{
    switch (form) {
    case print_form::shifted:
        return v + centre.value;
    case print_form::chebyshev:
        return v / scale.value + centre.value;
    default:
        return v;
    }
}

zil::array<real> printed_polynomial::values() const
{
    zil::array<real> v;
    v.reserve(coefficients.m_count);
    for (printed_number const &c : coefficients) v.push(c.value);
    return v;
}

real printed_polynomial::eval(real const &x) const
{
    real value = quotient_eval(x);
    for (int64_t i = 0; i < roots.m_count; i++)
        for (int k = 0; k < root_orders[i]; k++) value *= x - roots[i].value;
    return value;
}

real printed_polynomial::quotient_eval(real const &x) const
{
    real v = variable(x);
    int n = degree();
    if (n < 0) return real();
    if (form != print_form::chebyshev) {
        real acc = coefficients[n].value;
        for (int k = n - 1; k >= 0; k--) acc = acc * v + coefficients[k].value;
        return acc;
    }
    if (n == 0) return coefficients[0].value;
    real b1 = coefficients[n].value, b2;
    for (int k = n - 1; k >= 1; k--) {
        real b0 = coefficients[k].value + ldexp(v * b1, 1) - b2;
        b2 = b1;
        b1 = b0;
    }
    return coefficients[0].value + v * b1 - b2;
}

polynomial<real> printed_polynomial::in_variable() const
{
    polynomial<real> p;
    if (form != print_form::chebyshev) {
        p.m_coefficients = values();
    } else {
        zil::array<real> c;
        for (auto const &k : coefficients) c.push(k.value);
        p = zil::from_chebyshev(c);
    }
    p.reduce_degree();
    // Each factor x - r in the variable v: x is point(v) = v + m, or v / s + m.
    for (int64_t i = 0; i < roots.m_count; i++) {
        polynomial<real> factor;
        factor.m_coefficients.push(point(real()) - roots[i].value);
        factor.m_coefficients.push(point(real(1)) - point(real()));
        for (int k = 0; k < root_orders[i]; k++) p = p * factor;
    }
    return p;
}

namespace {

// The terms form's q in x^p0 q(v), from its coefficients by power of x.
template <class T>
zil::array<T> terms_q(zil::array<int> const &powers, bool in_z, zil::array<T> const &by_power)
{
    int const step = in_z ? 2 : 1;
    zil::array<T> q;
    q.resize((powers.last() - powers[0]) / step + 1);
    for (int p : powers) q[(p - powers[0]) / step] = by_power[p];
    return q;
}

// x^p0 q(v), v = x or z = x * x: Horner's rule in v over q's coefficients (a missing power of
// v is a step without a sum, which the bound counts as one with a zero), the rounding of z
// carried by the slope of q, and the products and the sum that bring in x^p0, a few
// roundings of the result. A coefficient 1 left unmultiplied only saves roundings. With the
// margin for the second-order terms of a polynomial of the given degree.
template <class T>
T terms_bound_of(zil::array<T> const &q, int lowest, bool in_z, int degree, T const &x, T const &u,
                 bool fma)
{
    T const v = in_z ? x * x : x;
    T prefix = T(1);
    for (int k = 0; k < lowest; k++) prefix = prefix * x;
    T const value = fabs(prefix * eval_monomial(q, v));
    T bound = fabs(prefix) * horner_bound(q, v, u, fma);
    if (in_z) bound += fabs(prefix) * horner_slope(q, v) * fabs(v) * u;
    return (bound + value * u * (lowest + 2)) * (T(1) + u * (2 * degree + 8));
}

} // namespace

real printed_polynomial::eval_bound(real const &x) const
{
    real u = unit_roundoff(type);
    if (roots.m_count == 0) return quotient_bound(x, u);
    // The quotient's bound times the factors, and each factor's own roundings: x - r exact
    // by Sterbenz's lemma near r, else one rounding; one for each product. With the margin for
    // the second-order terms of that many more roundings.
    real value = fabs(quotient_eval(x)), factors(1), relative;
    int steps = 0;
    for (int64_t i = 0; i < roots.m_count; i++) {
        real d = x - roots[i].value;
        real d_error = difference_error(x, roots[i].value, u);
        for (int k = 0; k < root_orders[i]; k++) {
            factors *= fabs(d);
            if (d) relative += d_error / fabs(d);
            steps++;
        }
    }
    real bound = quotient_bound(x, u) * factors + value * factors * (relative + u * steps);
    return bound * (real(1) + u * (2 * steps + 4));
}

real printed_polynomial::quotient_bound(real const &x, real const &u) const
{
    if (form == print_form::terms) return terms_bound(x, u);
    if (highest_double_double() >= 0) return double_double_bound(x, u);
    if (fixed.present()) return fixed_bound(x);
    return form_bound(form, fma, values(), centre.value, scale.value, x, u);
}

namespace {

// The same value in every lane.
template <class F> zil::array<enclosure_lanes<F>> in_lanes(zil::array<basic_enclosure<F>> const &c)
{
    zil::array<enclosure_lanes<F>> r;
    r.reserve(c.m_count);
    for (basic_enclosure<F> const &v : c) r.push(enclosure_lanes<F>(v));
    return r;
}

// bound_enclosures in intervals of F, for the points of nonzero weight four at a time (the
// last group filled up with its last point again, which raises no flag the point did not).
template <class F>
bool enclosures_in(printed_polynomial const &p, zil::array<real> const &x,
                   zil::array<real> const &weight, int64_t begin, int64_t end,
                   zil::array<long double> *lo, zil::array<long double> *hi)
{
    using interval = basic_enclosure<F>;
    using lanes = enclosure_lanes<F>;
    int constexpr width = lanes::count;
    zil::array<interval> c;
    c.resize(p.coefficients.m_count);
    interval m, s, u;
    bool held = enclose(p.centre.value, &m) && enclose(p.scale.value, &s) &&
                enclose(unit_roundoff(p.type), &u);
    for (int64_t k = 0; k < p.coefficients.m_count; k++)
        held = held && enclose(p.coefficients[k].value, &c[k]);
    if (!held) return false;
    // The terms form without terms is the zero polynomial, whose bound is zero.
    bool const terms = p.form == print_form::terms;
    zil::array<lanes> q;
    if (terms && p.powers.m_count) q = in_lanes(terms_q(p.powers, p.in_z, c));
    zil::array<lanes> const c4 = in_lanes(c);
    lanes const m4(m), s4(s), u4(u);
    std::feclearexcept(FE_ALL_EXCEPT);
    int64_t group[width];
    int filled = 0;
    auto bound_group = [&]() {
        for (int j = filled; j < width; j++) group[j] = group[filled - 1];
        lanes xi, wi;
        for (int j = 0; j < width; j++)
            if (!enclose(x[group[j]], &xi.lane[j]) || !enclose(weight[group[j]], &wi.lane[j]))
                return false;
        lanes b;
        if (!terms)
            b = form_bound(p.form, p.fma, c4, m4, s4, xi, u4);
        else if (p.powers.m_count)
            b = terms_bound_of(q, p.powers[0], p.in_z, p.degree(), xi, u4, p.fma);
        for (int j = 0; j < filled; j++) {
            (*lo)[group[j]] = lower(b.lane[j].lo / wi.lane[j].hi);
            (*hi)[group[j]] = upper(b.lane[j].hi / wi.lane[j].lo);
        }
        filled = 0;
        return true;
    };
    for (int64_t i = begin; i < end; i++) {
        (*lo)[i] = (*hi)[i] = -1;
        if (!weight[i]) continue;
        group[filled++] = i;
        if (filled == width && !bound_group()) return false;
    }
    if (filled > 0 && !bound_group()) return false;
    return !std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
}

// Whether the enclosures in [begin, end) are narrow enough to tell the largest bounds apart:
// within 2^-30 of their size, beside the tiny absolute margins (those of zero weight, -1 for
// both, are no question).
bool narrow(zil::array<long double> const &lo, zil::array<long double> const &hi, int64_t begin,
            int64_t end)
{
    for (int64_t i = begin; i < end; i++)
        if (hi[i] - lo[i] > std::fabs(hi[i]) * 0x1p-30L + 0x1p-900L) return false;
    return true;
}

} // namespace

bool printed_polynomial::bound_enclosures(zil::array<real> const &x, zil::array<real> const &weight,
                                          int64_t begin, int64_t end, zil::array<long double> *lo,
                                          zil::array<long double> *hi) const
{
    // Factors are rare enough to be bounded in real at every sample; double-double steps, whose
    // roundings are 2^-106 of their values, are bounded there too.
    if (roots.m_count > 0 || highest_double_double() >= 0 || fixed.present()) return false;
    bool const held = enclosures_in<double>(*this, x, weight, begin, end, lo, hi);
    if (form != print_form::chebyshev || degree() <= 24) return held;
    // Clenshaw's intervals can widen like (1 + sqrt 2)^n: by 1e9 at degree 24, still narrow in
    // double; beyond, where the coefficients do not fall off fast enough to keep them narrow,
    // long double's finer margins do, at three times the cost.
    if (held && narrow(*lo, *hi, begin, end)) return true;
    return enclosures_in<long double>(*this, x, weight, begin, end, lo, hi);
}

int printed_polynomial::highest_double_double() const
{
    if (form != print_form::horner) return -1;
    for (int k = degree(); k >= 0 && !formats.empty(); k--)
        if (formats.of(k) == coefficient_format::double_double) return k;
    return -1;
}

// Horner's rule with double-double steps from the highest double-double power down, as
// form_statements writes them: u * x by an exact product (fma) and the low part's product, the
// sum with the coefficient by an exact two-sum, the low parts added and the pair renormalised.
// Besides the exact ones, the step rounds the low part's product and three sums of low parts,
// each within u of values at most u |u x|, u |u x + c| and u |c| <= u (|u x| + |u x + c|):
// in all under u^2 (6 |u x| + 3 |u x + c|), taken here as 8 and 4. The steps above are plain
// ones in double, as Horner's bound has them; returned as hi + lo rounded, the result rounds
// once more.
real printed_polynomial::double_double_bound(real const &x, real const &u) const
{
    int const n = degree(), h = highest_double_double();
    zil::array<real> const c = values();
    real const ax = fabs(x), u2 = u * u;
    real acc = c[n], bound;
    for (int k = n - 1; k >= 0; k--) {
        real const product = acc * x;
        acc = product + c[k];
        if (k <= h)
            bound = bound * ax + u2 * (real(8) * fabs(product) + real(4) * fabs(acc));
        else if (fma)
            bound = bound * ax + u * fabs(acc);
        else
            bound = bound * ax + u * (fabs(product) + fabs(acc));
    }
    if (!pair_result) bound += u * fabs(acc);
    return bound * (real(1) + u * (2 * n + 8));
}

// Fixed point: each step's product u x is exact in the wide integer, and the shift back to
// 2^-n rounds it by at most half a step, 2^-(n+1), which the later steps multiply by x; the sums
// are exact. So the error is at most 2^-(n+1) (1 + |x| + ... + |x|^(degree-1)), exactly as
// the integers run.
real printed_polynomial::fixed_bound(real const &x) const
{
    real const half_step = ldexp(fixed.quantum(), -1), ax = fabs(x);
    real bound;
    for (int k = degree() - 1; k >= 0; k--) bound = bound * ax + half_step;
    return bound;
}

real printed_polynomial::terms_bound(real const &x, real const &u) const
{
    if (!powers.m_count) return real();
    // `return x;` does no arithmetic at all: nothing rounds.
    if (powers.m_count == 1 && powers[0] == 1 && coefficients[1].value == real(1)) return real();
    return terms_bound_of(terms_q(powers, in_z, values()), powers[0], in_z, degree(), x, u, fma);
}

bool printed_polynomial::is_finite() const
{
    for (printed_number const &c : coefficients)
        if (c.value.is_marker()) return false;
    return !centre.value.is_marker() && !scale.value.is_marker();
}

printed_polynomial make_bounded(polynomial<real> const &p, print_form form, output_type const &type,
                                real const &xmin, real const &xmax,
                                polynomial<real> const *known_rounding)
{
    auto number = [&](real const &exact) {
        return printed_number{exact, zil::String(), round_to_type(exact, type)};
    };
    printed_polynomial r;
    r.form = form;
    r.type = type;
    r.centre = number(real());
    r.scale = number(real(1));
    // The terms the printer leaves out as rounding noise go before any change of basis: on a
    // tiny range their monomial coefficients are huge and would carry into every other form.
    polynomial<real> rounded;
    if (known_rounding)
        rounded = *known_rounding;
    else
        nearest_coefficients(p, xmin, xmax, type, &rounded);
    // A monomial coefficient may also round to zero by underflow (x^4 of log(x) on [1e100,
    // 2e100] is 6e-402 in a term of 0.1): another form keeps such a term, and says itself
    // whether its own coefficients fit.
    real largest;
    auto underflow = [&](int k) {
        if (form == print_form::horner || p[k].is_zero() || !round_to_type(p[k], type).is_zero())
            return false;
        if (largest.is_zero()) largest = largest_over_range(p, xmin, xmax);
        return !is_noise_term(p, k, xmin, xmax, largest);
    };
    zil::array<real> c;
    for (int k = 0; k <= p.degree(); k++)
        c.push(rounded[k].is_zero() && !underflow(k) ? real() : p[k]);
    if (c.m_count == 0) c.push(real());
    if (in_powers_of_x(form)) {
        // The rounded coefficients are printed as they are: one literal each.
        for (int k = 0; k < c.m_count; k++) r.coefficients.push({c[k], zil::String(), rounded[k]});
        drop_top_zeros(r);
        return r;
    }
    r.centre = number(round_to_type(ldexp(xmin + xmax, -1), type));
    c = taylor_shift(c, r.centre.value);
    if (form == print_form::chebyshev) {
        r.scale = number(real(2) / (xmax - xmin));
        // p(m + t / s): the coefficient of t^k divides by s^k.
        real power = real(1), inverse = real(1) / r.scale.value;
        for (int k = 0; k < c.m_count; k++) {
            c[k] *= power;
            power *= inverse;
        }
        polynomial<real> in_t;
        in_t.m_coefficients = c;
        c = zil::to_chebyshev(in_t);
    }
    for (real const &v : c) r.coefficients.push(number(v));
    drop_top_zeros(r);
    return r;
}

int64_t literal_count(printed_polynomial const &p)
{
    return p.coefficients.m_count + 2 + p.roots.m_count;
}

void write_literal(printed_polynomial *p, int64_t k)
{
    int64_t const count = p->coefficients.m_count;
    printed_number &n = k < count        ? p->coefficients[k]
                        : k == count     ? p->centre
                        : k == count + 1 ? p->scale
                                         : p->roots[k - count - 2];
    // Horner's coefficients (the terms form's too) are the rounded ones as they are; every
    // other number prints as print_number prints it.
    bool const as_rounded =
        (in_powers_of_x(p->form) || p->form == print_form::terms) && k < count;
    n.literal = !as_rounded && n.value.is_marker() ? zil::String("inf")
                                                   : literal_text(n.value, p->type, p->literals);
}

printed_polynomial make_printed(polynomial<real> const &p, print_form form, output_type const &type,
                                real const &xmin, real const &xmax,
                                polynomial<real> const *known_rounding)
{
    printed_polynomial r = make_bounded(p, form, type, xmin, xmax, known_rounding);
    for (int64_t k = 0; k < literal_count(r); k++) write_literal(&r, k);
    return r;
}

printed_polynomial make_bounded_carrying(polynomial<real> const &p, zil::array<real> const &zeros,
                                         zil::array<int> const &orders, print_form form,
                                         output_type const &type, real const &xmin,
                                         real const &xmax, polynomial<real> const *rounded)
{
    // Each factor divides p; what is left over is rounding of the expanded coefficients, which
    // the quotient's own printing drops.
    polynomial<real> q = p;
    zil::array<printed_number> roots;
    zil::array<int> root_orders;
    for (int64_t i = 0; i < zeros.m_count && form != print_form::terms; i++) {
        real const &r = zeros[i];
        if (r.is_zero() || round_to_type(r, type) != r) continue;
        int done = 0;
        for (; done < orders[i] && q.degree() >= 1; done++) q = q.deflated(r);
        if (done == 0) continue;
        // r is a value of the type: print_number's, without the digits.
        roots.push({r, zil::String(), round_to_type(r, type)});
        root_orders.push(done);
    }
    if (roots.m_count == 0) return make_bounded(p, form, type, xmin, xmax, rounded);
    printed_polynomial out = make_bounded(q, form, type, xmin, xmax);
    out.roots = roots;
    out.root_orders = root_orders;
    return out;
}
