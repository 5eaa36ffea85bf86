// The printed forms step by step in tracked values (value over the piece, error bound):
//   horner     u = c_n; u = u * x + c_k; ...
//   shifted    y = x - m; Horner's rule in y
//   chebyshev  t = (x - m) * s; Clenshaw's u, v recurrence: v = c_k + 2 t u - v, ...
//   squares    z = x * x; Horner's rule in z; times x for odd terms
// then each factor: (x - r) * (...), one rounded difference per factor's order.
// A product's error: |a' b' - a b| <= Ea (|b| + Eb) + |a| Eb, then its rounding; a sum's: the
// operands' errors added, then its rounding.
#include "proof/evaluation_error.h"

#include <algorithm>
#include <vector>

namespace proof {
namespace {

using zil::real;

struct tracked
{
    ball value; // the exact value over the piece
    ball error; // an upper bound of |computed - exact| (the ball's upper end)
};

class evaluator
{
  public:
    evaluator(output_type const &type, slong prec) : m_prec(prec)
    {
        arb_one(m_unit);
        arb_mul_2exp_si(m_unit, m_unit, -type.precision);
        arb_one(m_underflow);
        arb_mul_2exp_si(m_underflow, m_underflow, type.min_exponent - type.precision);
        arb_one(m_largest);
        arb_mul_2exp_si(m_largest, m_largest, type.max_exponent + 1);
    }

    bool overflowed() const { return m_overflow; }

    tracked exact(arb_srcptr v) const
    {
        tracked t;
        arb_set(t.value, v);
        return t;
    }

    tracked mul(tracked const &a, tracked const &b)
    {
        tracked r;
        arb_mul(r.value, a.value, b.value, m_prec);
        ball sa, sb, e;
        size(sa, a);
        size(sb, b);
        // Ea |b'| + |a| Eb, with |b'| <= |b| + Eb.
        arb_mul(e, a.error, sb, m_prec);
        arb_abs(sa, a.value);
        arb_addmul(e, sa, b.error, m_prec);
        size(sa, a);
        arb_mul(sb, sa, sb, m_prec);
        round(r, e, sb);
        return r;
    }

    tracked add(tracked const &a, tracked const &b, bool subtract = false)
    {
        tracked r;
        if (subtract)
            arb_sub(r.value, a.value, b.value, m_prec);
        else
            arb_add(r.value, a.value, b.value, m_prec);
        ball e, computed;
        arb_add(e, a.error, b.error, m_prec);
        arb_abs(computed, r.value);
        arb_add(computed, computed, e, m_prec);
        round(r, e, computed);
        return r;
    }

    // Times 2: exact in binary, barring overflow.
    tracked twice(tracked const &a)
    {
        tracked r = a;
        arb_mul_2exp_si(r.value, r.value, 1);
        arb_mul_2exp_si(r.error, r.error, 1);
        return r;
    }

  private:
    slong m_prec;
    ball m_unit, m_underflow, m_largest;
    bool m_overflow = false;

    // |a| + Ea, the size of the computed value.
    void size(arb_ptr out, tracked const &a)
    {
        arb_abs(out, a.value);
        arb_add(out, out, a.error, m_prec);
    }

    // The result's error: the propagated one plus the rounding of a value of size `computed`.
    void round(tracked &r, arb_srcptr propagated, arb_srcptr computed)
    {
        arb_set(r.error, propagated);
        arb_addmul(r.error, m_unit, computed, m_prec);
        arb_add(r.error, r.error, m_underflow, m_prec);
        // Keep only the upper end: the bound, not an estimate.
        arf_value u;
        arb_get_ubound_arf(u, r.error, m_prec);
        arb_set_arf(r.error, u);
        arf_value top;
        arb_get_abs_ubound_arf(top, computed, m_prec);
        if (!arf_is_finite(top) || arf_cmp(top, arb_midref(m_largest.get())) >= 0)
            m_overflow = true;
    }
};

bool constant(tracked &out, evaluator &e, real const &c)
{
    ball b;
    if (!to_ball(b, c)) return false;
    out = e.exact(b);
    return true;
}

bool horner(tracked &out, evaluator &e, zil::array<real> const &c, tracked const &v, int first,
            int step)
{
    int64_t top = c.count() - 1;
    while (top > first && (top - first) % step != 0) top--;
    if (!constant(out, e, c[top])) return false;
    tracked k;
    for (int64_t i = top - step; i >= first; i -= step) {
        if (!constant(k, e, c[i])) return false;
        out = e.add(e.mul(out, v), k);
    }
    return true;
}

bool clenshaw(tracked &out, evaluator &e, zil::array<real> const &c, tracked const &t)
{
    int64_t const n = c.count() - 1;
    tracked k, u, v;
    if (!constant(u, e, c[n])) return false;
    if (n == 0) {
        out = u;
        return true;
    }
    tracked const t2 = e.twice(t);
    if (!constant(k, e, c[n - 1])) return false;
    if (n == 1) {
        out = e.add(k, e.mul(t, u));
        return true;
    }
    v = e.add(k, e.mul(t2, u));
    // From here on each step is c_k + 2 t b - b', the roles of u and v alternating.
    for (int64_t i = n - 2; i >= 1; i--) {
        if (!constant(k, e, c[i])) return false;
        tracked next = e.add(e.add(k, e.mul(t2, v)), u, true);
        u = v;
        v = next;
    }
    if (!constant(k, e, c[0])) return false;
    out = e.add(e.add(k, e.mul(t, v)), u, true);
    return true;
}

bool form_value(tracked &out, evaluator &e, exact_polynomial const &p, tracked const &x)
{
    tracked centre, scale;
    switch (p.basis) {
    case polynomial_basis::power:
        if (!p.in_square) return horner(out, e, p.coefficients, x, 0, 1);
        {
            // Odd terms when every even coefficient is zero.
            int odd = 1;
            for (int64_t i = 0; i < p.coefficients.count(); i += 2)
                if (!p.coefficients[i].is_zero()) odd = 0;
            tracked const z = e.mul(x, x);
            if (!horner(out, e, p.coefficients, z, odd, 2)) return false;
            if (odd) out = e.mul(x, out);
            return true;
        }
    case polynomial_basis::shifted:
        if (!constant(centre, e, p.centre)) return false;
        return horner(out, e, p.coefficients, e.add(x, centre, true), 0, 1);
    case polynomial_basis::chebyshev:
        if (!constant(centre, e, p.centre) || !constant(scale, e, p.scale)) return false;
        return clenshaw(out, e, p.coefficients, e.mul(e.add(x, centre, true), scale));
    }
    return false;
}

bool value(tracked &out, evaluator &e, exact_polynomial const &p, tracked const &x)
{
    if (!form_value(out, e, p, x)) return false;
    tracked root;
    for (int64_t i = 0; i < p.roots.count(); i++) {
        if (!constant(root, e, p.roots[i])) return false;
        tracked const factor = e.add(x, root, true);
        for (int k = 0; k < p.root_orders[i]; k++) out = e.mul(factor, out);
    }
    return true;
}

// 2^(floor(log2 |y|) - precision + 1) for the smallest |y| of the ball, or the subnormal step.
void ulp_below(arf_ptr out, arb_srcptr y, output_type const &type, slong prec)
{
    arf_value lower;
    arb_get_abs_lbound_arf(lower, y, prec);
    slong e = type.min_exponent;
    if (!arf_is_zero(lower)) {
        // lower < 2^bits, the smallest such: the binade of |y| >= lower starts at 2^(bits - 1)
        // or above.
        slong const bits = arf_abs_bound_lt_2exp_si(lower);
        e = std::max<slong>(bits - 1, type.min_exponent);
    }
    arf_one(out);
    arf_mul_2exp_si(out, out, e - type.precision + 1);
}

// One piece of the range with its bounds: the absolute error, and the relative one and the
// ulps where p keeps away from zero on it (infinite otherwise).
struct piece
{
    arf_value lo, hi;
    arf_value absolute, relative, ulps;
};

// The pieces are refined where they matter: the piece of the largest bound (by the absolute
// error, or by the ulps) is halved until it is as narrow as the finest pieces allowed, so
// the figure is that of a fine piece while the rest of the range stays coarse.
class piece_search
{
  public:
    piece_search(exact_polynomial const &p, output_type const &type, slong prec)
        : m_p(p), m_type(type), m_prec(prec), m_evaluator(type, prec)
    {
    }

    bool overflowed() const { return m_evaluator.overflowed(); }

    // False for a coefficient that is not a number.
    bool bound(piece &out)
    {
        ball x;
        arb_set_interval_arf(x, out.lo, out.hi, m_prec);
        tracked value_over;
        if (!value(value_over, m_evaluator, m_p, m_evaluator.exact(x))) return false;
        arb_get_abs_ubound_arf(out.absolute, value_over.error, m_prec);
        arf_pos_inf(out.relative);
        arf_pos_inf(out.ulps);
        if (arb_contains_zero(value_over.value)) return true;
        arf_value lower, ulp;
        arb_get_abs_lbound_arf(lower, value_over.value, m_prec);
        arf_div(out.relative, out.absolute, lower, m_prec, ARF_RND_UP);
        ulp_below(ulp, value_over.value, m_type, m_prec);
        arf_div(out.ulps, out.absolute, ulp, m_prec, ARF_RND_UP);
        return true;
    }

    // The pieces after refining by `key`; false for a coefficient that is not a number.
    bool refine(std::vector<piece> &pieces, arf_srcptr narrowest, arf_value piece::*key)
    {
        auto const smaller = [key](piece const &a, piece const &b) {
            return arf_cmp(a.*key, b.*key) < 0;
        };
        std::make_heap(pieces.begin(), pieces.end(), smaller);
        for (int step = 0; step < refine_budget; step++) {
            piece const &top = pieces.front();
            arf_value width;
            arf_sub(width, top.hi, top.lo, m_prec, ARF_RND_DOWN);
            if (arf_cmp(width, narrowest) <= 0) break;
            std::pop_heap(pieces.begin(), pieces.end(), smaller);
            piece right = pieces.back();
            piece &left = pieces.back();
            arf_add(left.hi, left.lo, left.hi, ARF_PREC_EXACT, ARF_RND_DOWN);
            arf_mul_2exp_si(left.hi, left.hi, -1);
            arf_set(right.lo, left.hi);
            if (!bound(left) || !bound(right)) return false;
            std::push_heap(pieces.begin(), pieces.end(), smaller);
            pieces.push_back(right);
            std::push_heap(pieces.begin(), pieces.end(), smaller);
        }
        return true;
    }

  private:
    static constexpr int refine_budget = 4000;
    exact_polynomial const &m_p;
    output_type const &m_type;
    slong m_prec;
    evaluator m_evaluator;
};

} // namespace

evaluation_bound certify_evaluation(exact_polynomial const &p, output_type const &type,
                                    real const &xmin, real const &xmax, int pieces)
{
    evaluation_bound result;
    slong const prec = 128;
    arf_value a, b;
    if (!to_arf(a, xmin) || !to_arf(b, xmax) || arf_cmp(a, b) > 0 || p.coefficients.count() == 0) {
        result.reason = "no polynomial or no range";
        return result;
    }
    piece_search search(p, type, prec);
    // `pieces` equal pieces to start with, none refined below 2^-14 of the range.
    std::vector<piece> parts(size_t(std::max(pieces, 1)));
    arf_value width, narrowest;
    arf_sub(width, b, a, prec, ARF_RND_DOWN);
    arf_mul_2exp_si(narrowest, width, -14);
    for (size_t i = 0; i < parts.size(); i++) {
        arf_value step;
        arf_mul_ui(step, width, ulong(i), prec, ARF_RND_DOWN);
        arf_div_ui(step, step, ulong(parts.size()), prec, ARF_RND_DOWN);
        if (i > 0)
            arf_add(parts[i].lo, a, step, prec, ARF_RND_DOWN);
        else
            arf_set(parts[i].lo, a);
        if (i > 0) arf_set(parts[i - 1].hi, parts[i].lo);
    }
    arf_set(parts.back().hi, b);
    for (piece &part : parts)
        if (!search.bound(part)) {
            result.reason = "a coefficient is not a number";
            return result;
        }
    if (!search.refine(parts, narrowest, &piece::absolute) ||
        !search.refine(parts, narrowest, &piece::ulps)) {
        result.reason = "a coefficient is not a number";
        return result;
    }
    if (search.overflowed()) {
        result.reason = "a step may overflow the type";
        return result;
    }
    arf_value worst, worst_relative, worst_ulps;
    for (piece const &part : parts) {
        arf_max(worst, worst, part.absolute);
        arf_max(worst_relative, worst_relative, part.relative);
        arf_max(worst_ulps, worst_ulps, part.ulps);
    }
    result.certified = true;
    result.absolute = to_real(worst, ARF_RND_CEIL);
    result.relative = to_real(worst_relative, ARF_RND_CEIL); // the marker where p may vanish
    result.ulps = to_real(worst_ulps, ARF_RND_CEIL);
    return result;
}

} // namespace proof
