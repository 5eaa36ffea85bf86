// Chosen terms: the checks that the terms have a unique best polynomial on the range, the
// change of variable that hands the engine a plain problem, and the way back to x.
#include "terms/chosen_terms.h"

#include "engine/messages.h"

#include "engine/thresholds.h"

#include "zil/math/real_math.h"

using zil::polynomial;
using zil::real;
using zil::String;

namespace {

String power_list(zil::array<int> const &powers)
{
    String out;
    for (int64_t i = 0; i < powers.m_count; i++)
        out = out + String::format(i ? ", %d" : "%d", powers[i]);
    return out;
}

const char *parity_name(term_parity p)
{
    return p == term_parity::odd ? "odd" : "even";
}

// Bits of |x| / max|x| at which the evaluation stops nearing 0. F divides f - fixed by x^p0,
// and f - fixed may cancel to that order, by the fixed terms (sin x - x is x^3 / 6 where x is
// tiny) or within f's own text (sin(x)-x+x^3/6): about p0 bits lost per bit of that distance,
// of which 512 must leave a wide margin. Without division the limit is 2^-200.
int closeness_bits(int lowest)
{
    int bits = lowest > 0 ? 212 / lowest : 200;
    return bits < 200 ? bits : 200;
}

// The error at x = 0, where no free term reaches when all of them have a power above 0:
// refused when it is a fixed non-zero amount, (f(0) - p(0)) / g(0) with a finite g(0) != 0.
bool error_at_zero_is_fixed(chosen_problem const &problem, polynomial<real> const &fixed,
                            String *message)
{
    real const zero;
    real const fx = problem.original.f->value(zero);
    real const gx = problem.original.g ? problem.original.g->value(zero) : zil::real_one();
    if (fx.is_marker() || gx.is_marker() || gx.is_zero()) return false;
    // f(0) itself may be off by a rounding of real's functions (cos(0) a unit of 2^-512 from 1).
    real const rest = fx - fixed.eval(zero);
    if (!(zil::fabs(rest) > thresholds::rounding_of(zil::fabs(fx)))) return false;
    *message =
        String::format("invalid terms: no free term changes p(0) = %s, but f(0) = %s: the "
                       "error at x = 0 cannot be made smaller; add the power 0, fix it "
                       "to f(0), or use a weight that vanishes at 0",
                       zil::text_of(fixed.eval(zero), 8).c_str(), zil::text_of(fx, 8).c_str());
    return true;
}

// f at 0, or a limit there: the division by x^p0 and the mirror both rely on f being finite
// near 0. Two points a little way off that agree to 2^-40 stand for the limit (sin(x)/x);
// 1/x gives 2^100 and 2^110 and has none.
bool finite_near_zero(real_function const &f, real const &x_far)
{
    if (!f.value(real()).is_marker()) return true;
    real const a = f.value(zil::ldexp(x_far, -100)), b = f.value(zil::ldexp(x_far, -110));
    if (a.is_marker() || b.is_marker()) return false;
    return !(zil::fabs(a - b) > zil::ldexp(zil::fabs(a), -40));
}

// Whether a reduced function (F or G) grows without bound towards 0, compared at
// |x| = X 2^-30 and X 2^-60: one that behaves like x^-k there differs by 2^(30 k).
bool grows_near_zero(reduced_function const &fn, term_variable const &v, real const &x_far)
{
    auto at = [&](int bits) {
        real const x = zil::ldexp(x_far, -bits) * real(v.side);
        return zil::fabs(fn.value(v.squared ? x * x : x));
    };
    real const near = at(30), nearer = at(60);
    if (near.is_marker() || nearer.is_marker()) return true;
    return nearer > zil::ldexp(near, 15) + thresholds::rounding_of(zil::real_one());
}

real largest_abs(real const &a, real const &b)
{
    return zil::max(zil::fabs(a), zil::fabs(b));
}

// Only odd or only even powers on a range symmetric about 0 stand for f on both sides.
bool check_symmetry(minimax_engine &engine, chosen_problem const &problem,
                    polynomial<real> const &fixed, term_parity parity, String *message)
{
    if (fixed.degree() < 0 && problem.terms.known_f_parity == parity) return true;
    without_fixed_terms const rest(*problem.original.f, fixed);
    if (detect_parity(engine, rest, problem.original.g, problem.original.xmax) == parity)
        return true;
    *message = String::format("invalid terms: only %s powers on a range symmetric about 0 need "
                              "an %s f(x)%s and an even or odd weight, and f(x) = %s is not one",
                              parity_name(parity), parity_name(parity),
                              fixed.degree() >= 0 ? " once the fixed terms are taken off" : "",
                              problem.original.f_text.c_str());
    return false;
}

String not_chebyshev(zil::array<int> const &free, term_parity parity)
{
    return String::format(
        parity == term_parity::mixed
            ? "invalid terms: the free powers %s are not a Chebyshev system on a range with 0 "
              "inside (a polynomial in them can have more zeros than terms, so the best one "
              "need not be unique); use consecutive powers, a range on one side of 0, or only "
              "odd or only even powers on a range symmetric about 0"
            : "invalid terms: the free powers %s are not a Chebyshev system on a range with 0 "
              "inside that is not symmetric about 0 (a polynomial in them can have more zeros "
              "than terms, so the best one need not be unique); use a symmetric range or a "
              "range on one side of 0",
        power_list(free).c_str());
}

} // namespace

term_parity detect_parity(minimax_engine &engine, real_function const &f, real_function const *g,
                          real const &half_width)
{
    // Points spread over (0, half_width] by the golden ratio, never 0 itself, where f and g
    // may have only limits; each with its mirror image. The first tells most functions
    // apart at once; the others go to the engine's workers.
    constexpr int points = 24;
    struct pair_look
    {
        // False where f or g is not finite, or |g| is not even: no symmetry at all.
        bool usable = true, odd = true, even = true, nonzero = false;
    };
    pair_look looks[points];
    real const eps = thresholds::rounding_of(zil::real_one());
    auto look_at = [&](int i) {
        double fraction =
            0.03 + 0.97 * ((i * 0.6180339887498949) - static_cast<int>(i * 0.6180339887498949));
        real const x = half_width * real(fraction);
        pair_look &look = looks[i];
        real const a = f.value(x), b = f.value(-x);
        if (a.is_marker() || b.is_marker()) {
            look.usable = false;
            return;
        }
        real const scale = (zil::fabs(a) + zil::fabs(b)) * eps;
        look.odd = !(zil::fabs(a + b) > scale);
        look.even = !(zil::fabs(a - b) > scale);
        look.nonzero = !a.is_zero();
        if (!g) return;
        real const ga = zil::fabs(g->value(x)), gb = zil::fabs(g->value(-x));
        if (ga.is_marker() || gb.is_marker() || zil::fabs(ga - gb) > (ga + gb) * eps)
            look.usable = false;
    };
    look_at(0);
    if (!looks[0].usable || !(looks[0].odd || looks[0].even)) return term_parity::mixed;
    engine.run(points - 1, [&](int i) { look_at(i + 1); });
    bool odd = true, even = true, any_nonzero = false;
    for (pair_look const &look : looks) {
        if (!look.usable) return term_parity::mixed;
        odd = odd && look.odd;
        even = even && look.even;
        any_nonzero = any_nonzero || look.nonzero;
    }
    if (!any_nonzero) return term_parity::mixed;
    // An odd polynomial vanishes at 0: under a weight that vanishes there too, f must, or the
    // error of every odd p grows without bound next to 0 (sin(x) + 1e-200 under x), however
    // far below f's size f(0) is.
    if (odd && g) {
        real const zero;
        real const g0 = g->value(zero), f0 = f.value(zero);
        if (!g0.is_marker() && g0.is_zero() && !f0.is_marker() && !f0.is_zero()) odd = false;
    }
    if (odd) return term_parity::odd;
    if (even) return term_parity::even;
    return term_parity::mixed;
}

namespace {

// The range's place against 0, which decides the route.
struct range_shape
{
    bool symmetric, zero_inside, touches_zero;
    real x_far; // max |x|
};

range_shape shape_of(minimax_problem const &p)
{
    real const zero;
    return {p.xmin == -p.xmax, p.xmin < zero && p.xmax > zero, p.xmin <= zero && p.xmax >= zero,
            largest_abs(p.xmin, p.xmax)};
}

// Only odd or only even free powers, on a range symmetric about 0 or on one side of it.
void plan_one_parity(chosen_problem const &problem, range_shape const &r,
                     zil::array<int> const &free, term_plan &plan)
{
    term_variable &v = plan.variable;
    zil::array<int> in_z;
    for (int p : free) in_z.push((p - v.lowest) / 2);
    if (r.touches_zero && is_zero_to_n(in_z)) {
        // The exchange keeps both ends of its range among the reference points, and at
        // x = 0 the error of x^p0 q(z) need not peak (it vanishes where the weight does
        // not). In v = x on [-X, X], with F and G even by construction, 0 is an inner
        // point; the best q is even, so its odd coefficients are rounding and are dropped.
        v.mirrored = true;
        plan.vmin = -r.x_far;
        plan.vmax = r.x_far;
        // Degree 2k + 1 rather than 2k: for even F and |G| the best of both is the same even
        // polynomial, and the odd degree has the reference (symmetric, with 0 in it) that
        // the even one lacks, so the exchange needs no second start.
        int const degree = 2 * in_z[in_z.m_count - 1] + 1;
        for (int k = 0; k <= degree; k++) plan.engine_powers.push(k);
        return;
    }
    real const &a = problem.original.xmin, &b = problem.original.xmax;
    v.squared = true;
    plan.vmin = r.touches_zero ? real() : zil::min(a * a, b * b);
    plan.vmax = r.x_far * r.x_far;
    plan.engine_powers = in_z;
}

// Any other list: as it is on a range on one side of 0; with 0 inside only x^p0 (1, ..., x^m).
bool plan_general(chosen_problem const &problem, range_shape const &r, zil::array<int> const &free,
                  term_parity parity, term_plan &plan)
{
    plan.vmin = problem.original.xmin;
    plan.vmax = problem.original.xmax;
    if (!r.zero_inside) {
        // Any distinct powers are a Chebyshev system on a range on one side of 0. A single
        // one is factored out, leaving the best constant.
        if (free.m_count > 1) plan.variable.lowest = 0;
        for (int p : free) plan.engine_powers.push(p - plan.variable.lowest);
        return true;
    }
    for (int p : free) plan.engine_powers.push(p - plan.variable.lowest);
    if (is_zero_to_n(plan.engine_powers)) return true;
    plan.message = not_chebyshev(free, parity);
    return false;
}

// What 0 in the range asks for: f and g finite there (or limits), an error at 0 the free terms
// can change, and the evaluation guard and weight cap of the division by x^p0.
bool plan_near_zero(chosen_problem const &problem, range_shape const &r,
                    polynomial<real> const &fixed, zil::array<int> const &free, term_plan &plan)
{
    minimax_problem const &o = problem.original;
    for (bool weight : {false, true}) {
        real_function const *h = weight ? o.g : o.f;
        if (h && !finite_near_zero(*h, r.x_far)) {
            plan.message = pole_message(names_of(o), weight, real(), real());
            return false;
        }
    }
    if (free[0] > 0 && error_at_zero_is_fixed(problem, fixed, &plan.message)) return false;
    term_variable &v = plan.variable;
    if (v.lowest == 0) return true;
    v.min_abs_x = zil::ldexp(r.x_far, -closeness_bits(v.lowest));
    reduced_function const f(o.f, fixed.degree() >= 0 ? &fixed : nullptr, v);
    reduced_function const g(o.g, nullptr, v);
    if (!grows_near_zero(g, v, r.x_far)) return true;
    // G grows without bound: the weighted error vanishes at 0, and the engine is to see a
    // weight there, not a pole. G is capped at 2^40 times its size away from 0; where F grows
    // too (a fixed coefficient that is not f's own, -1/6 rounded to double under x^5, leaves
    // F ~ 1/x^2), F and G are taken at |x| >= X 2^-20 instead of closer, so that F stays
    // bounded and the capped error with it. Either way the error there stays far below the
    // level, as the measurement of the result on the user's f and g confirms.
    if (grows_near_zero(f, v, r.x_far)) v.min_abs_x = zil::ldexp(r.x_far, -20);
    real const half = v.squared ? r.x_far * r.x_far / 4 : r.x_far / 2;
    real const typical = zil::fabs(g.value(v.side < 0 && !v.mirrored ? -half : half));
    if (!typical.is_marker() && !typical.is_zero()) v.weight_cap = zil::ldexp(typical, 40);
    // A weight that does not vanish at 0 but dips close to it (x^2 + 1e-10 under x) makes G
    // grow only close to 0, and reach the cap far closer than 2^-40 of the range, where the
    // engine would see it still growing: the cap is then G's value at 2^-44 of the range.
    real const close = zil::ldexp(r.x_far, -44) * real(v.side);
    real const there = zil::fabs(g.value(v.squared ? close * close : close));
    if (!v.weight_cap.is_zero() && !there.is_marker() && !there.is_zero() && there < v.weight_cap)
        v.weight_cap = there;
    return true;
}

} // namespace

term_plan plan_terms(minimax_engine &engine, chosen_problem const &problem)
{
    term_plan plan;
    zil::array<int> const free = problem.terms.free_powers();
    if (!free.m_count) {
        plan.ok = true;
        return plan;
    }
    range_shape const r = shape_of(problem.original);
    term_parity const parity = parity_of(free);
    polynomial<real> const fixed = fixed_polynomial(problem.terms);
    plan.variable.lowest = free[0];
    plan.variable.side = problem.original.xmax <= real() ? -1 : 1;
    bool one_parity = parity != term_parity::mixed && (r.symmetric || !r.zero_inside);
    String asymmetric;
    if (one_parity && r.symmetric && !check_symmetry(engine, problem, fixed, parity, &asymmetric)) {
        // f is not of the list's parity: consecutive powers (a single one, x alone after
        // --fix 0=1) still make a problem in x; otherwise the symmetry is what is missing.
        if (!plan_general(problem, r, free, parity, plan)) {
            plan.message = asymmetric;
            return plan;
        }
    } else if (one_parity) {
        plan_one_parity(problem, r, free, plan);
    } else if (!plan_general(problem, r, free, parity, plan)) {
        return plan;
    }
    if (r.touches_zero && !plan_near_zero(problem, r, fixed, free, plan)) return plan;
    plan.ok = true;
    return plan;
}
