// One chosen-terms solve: the plan, the engine's solve of the plain problem in v, the way
// back to a polynomial in x, and the error measured on the original problem.
#include "terms/chosen_terms.h"

#include "engine/thresholds.h"

using zil::polynomial;
using zil::real;

namespace {

// p(x) = fixed(x) + x^p0 q(v(x)).
polynomial<real> polynomial_in_x(polynomial<real> const &q, term_variable const &v,
                                 polynomial<real> const &fixed)
{
    polynomial<real> p = fixed;
    int const step = v.squared ? 2 : 1;
    int const top = v.lowest + step * q.degree();
    if (p.degree() < top) p.m_coefficients.resize(top + 1);
    for (int j = 0; j <= q.degree(); j++)
        if (!v.mirrored || j % 2 == 0) p.m_coefficients[v.lowest + step * j] += q[j];
    p.reduce_degree();
    return p;
}

// The caller's observer, shown polynomials in x rather than in v.
class observer_in_x : public solve_observer
{
  public:
    observer_in_x(solve_observer *outer, term_variable const &v, polynomial<real> const &fixed)
        : m_outer(outer), m_variable(v), m_fixed(fixed)
    {
    }
    void iteration(int n) override { m_outer->iteration(n); }
    void phase(const char *name, double ms) override { m_outer->phase(name, ms); }
    void error(real const &e) override { m_outer->error(e); }
    void estimate(polynomial<real> const &q) override
    {
        m_outer->estimate(polynomial_in_x(q, m_variable, m_fixed));
    }

  private:
    solve_observer *m_outer;
    term_variable const &m_variable;
    polynomial<real> const &m_fixed;
};

// sum |c_k| X^k, X the range's largest |x|: what the rounding of p's values is relative to.
real size_over_range(polynomial<real> const &p, chosen_problem const &problem)
{
    real const reach = zil::max(zil::fabs(problem.original.xmin), zil::fabs(problem.original.xmax));
    real size, power = zil::real_one();
    for (int k = 0; k <= p.degree(); k++) {
        size += zil::fabs(p[k]) * power;
        power *= reach;
    }
    return size;
}

// The best constant c for max |c - F| / |G|, which the engine (from degree 1 up) does not
// take: c levels the error at two points, and the peak of the error over the range, found by
// max_weighted_error on the engine's workers, replaces the point whose error has its sign, until
// the peak is the level.
minimax_result best_constant(minimax_engine &engine, minimax_problem const &reduced)
{
    minimax_result out;
    auto weight = [&](real const &v) {
        return reduced.g ? zil::fabs(reduced.g->value(v)) : zil::real_one();
    };
    real v1 = reduced.xmin, v2 = reduced.xmax;
    for (int n = 1; n <= 64; n++) {
        real const f1 = reduced.f->value(v1), f2 = reduced.f->value(v2);
        real const w1 = weight(v1), w2 = weight(v2);
        if (f1.is_marker() || f2.is_marker() || w1.is_marker() || w2.is_marker() ||
            (w1 + w2).is_zero()) {
            out.message = "the best constant could not be levelled: the function or the weight "
                          "is not finite at an end of the range";
            return out;
        }
        // c - f1 = E w1 and c - f2 = -E w2.
        real const c = (f1 * w2 + f2 * w1) / (w1 + w2);
        real const level = w1.is_zero() ? zil::fabs(c - f2) / w2 : zil::fabs(c - f1) / w1;
        polynomial<real> q;
        q.m_coefficients.push(c);
        q.reduce_degree();
        error_peak const peak = engine.max_weighted_error(q, reduced);
        if (!peak.ok) {
            out.message = peak.message;
            return out;
        }
        if (!(peak.value > level + zil::ldexp(level, -60))) {
            out.ok = true;
            out.p = q;
            out.level = level;
            out.max_error = peak.value;
            out.reference.push(zil::min(v1, v2));
            out.reference.push(zil::max(v1, v2));
            out.iterations = n;
            return out;
        }
        real const e = c - reduced.f->value(peak.x);
        if (e.is_negative() == (c - f1).is_negative())
            v1 = peak.x;
        else
            v2 = peak.x;
    }
    out.message = "no convergence of the best constant after 64 exchanges";
    return out;
}

// The reference of a solve on a range symmetric about 0 whose weighted error is even or odd:
// either side of 0 holds alternation points of that error on the half range, 0 on both. Those
// of the side with more of them, as distances from 0, ascending.
zil::array<real> half_reference(zil::array<real> const &reference)
{
    real const zero;
    int64_t above = 0, below = 0;
    for (real const &x : reference) {
        above += x >= zero;
        below += x <= zero;
    }
    zil::array<real> half;
    int64_t const count = reference.m_count;
    for (int64_t i = 0; i < count; i++) {
        real const &x = reference[below > above ? count - 1 - i : i];
        if (below > above ? x <= zero : x >= zero) half.push(zil::fabs(x));
    }
    return half;
}

// The caller's observer, shown the estimates with the powers of the other parity left out, as
// the result will be.
class observer_of_parity : public solve_observer
{
  public:
    observer_of_parity(solve_observer *outer, int drop) : m_outer(outer), m_drop(drop) {}
    void iteration(int n) override { m_outer->iteration(n); }
    void phase(const char *name, double ms) override { m_outer->phase(name, ms); }
    void error(real const &e) override { m_outer->error(e); }
    void estimate(polynomial<real> const &p) override
    {
        polynomial<real> kept = p;
        for (int k = m_drop; k <= kept.degree(); k += 2) kept.m_coefficients[k] = real();
        kept.reduce_degree();
        m_outer->estimate(kept);
    }

  private:
    solve_observer *m_outer;
    int m_drop;
};

// Only odd or only even powers from the lowest of their parity up, none of them fixed, for an
// f of that parity on a range symmetric about 0: the best polynomial in all the powers up to
// the degree is that one (the best is unique and its mirror image is as good), and the engine
// solves the plain problem in x, symmetry and all, in fewer iterations than the problem in v.
bool whole_range_case(chosen_problem const &problem, term_plan const &plan)
{
    return plan.variable.mirrored && plan.variable.lowest <= 1 && !problem.terms.fixed.m_count &&
           problem.original.xmin == -problem.original.xmax;
}

// That solve. The coefficients of the other parity come back as exact zeros where the engine
// saw the symmetry; where they are rounding instead they are dropped, and the error measured
// again on the polynomial without them. False where there is no verified result: the solve in
// v then decides, and says why where it fails too.
bool solve_whole_range(minimax_engine &engine, chosen_problem const &problem,
                       solve_observer *observer, chosen_result *out)
{
    minimax_problem plain = problem.original;
    plain.powers = zil::array<int>();
    plain.degree = problem.terms.degree();
    int const drop = problem.terms.powers[0] == 0 ? 1 : 0;
    observer_of_parity kept(observer, drop);
    minimax_result m = engine.solve(plain, observer ? &kept : nullptr);
    if (!m.ok) return false;
    bool noise = false;
    for (int k = drop; k <= m.p.degree(); k += 2) {
        noise = noise || !m.p[k].is_zero();
        m.p.m_coefficients[k] = real();
    }
    m.p.reduce_degree();
    chosen_result r = m;
    if (noise) {
        // The peaks of the solve's own polynomial, which the dropped rounding barely moves.
        peak_hints hints;
        hints.x = m.peaks;
        hints.reach = zil::ldexp(plain.xmax - plain.xmin, -90);
        hints.of = &m.p;
        error_peak const peak = engine.max_weighted_error(r.p, plain, &r.samples, nullptr, &hints);
        if (!peak.ok) return false;
        r.max_error = peak.value;
        r.peaks = peak.peaks;
        real const allowed =
            thresholds::verification_allowance(r.level, size_over_range(r.p, problem));
        if (r.max_error > allowed) return false;
    }
    r.reference = half_reference(m.reference);
    r.ok = true;
    *out = r;
    return true;
}

// Whether f is its fixed terms (x^4 under --fix 4=1): the best free coefficients are then
// zero and the fit exact, while f - fixed, all that the engine would see, is the rounding of
// 512 bits, noise no polynomial levels. A few samples rule out the ordinary case before the
// whole range is measured.
bool f_is_fixed_terms(minimax_engine &engine, chosen_problem const &problem,
                      polynomial<real> const &fixed)
{
    if (fixed.degree() < 0) return false;
    minimax_problem original = problem.original;
    original.powers = zil::array<int>();
    real const floor = thresholds::rounding_of(size_over_range(fixed, problem));
    constexpr int samples = 16;
    for (int i = 0; i <= samples; i++) {
        real const x = original.xmin + (original.xmax - original.xmin) * real(i) / real(samples);
        real const y = original.f->value(x);
        if (y.is_marker() || zil::fabs(y - fixed.eval(x)) > floor) return false;
    }
    error_peak const peak = engine.max_weighted_error(fixed, original);
    return peak.ok && !(peak.value > floor);
}

} // namespace

chosen_result solve_chosen_terms(minimax_engine &engine, chosen_problem const &problem,
                                 solve_observer *observer)
{
    chosen_result r;
    polynomial<real> const fixed = fixed_polynomial(problem.terms);
    // f as its fixed terms needs no plan: whatever the free powers, zero is their one best
    // part, and the checks of the plan would judge the rounding of f - fixed.
    bool const exact = f_is_fixed_terms(engine, problem, fixed);
    term_plan plan;
    if (!exact) {
        plan = plan_terms(engine, problem);
        if (!plan.ok) {
            r.message = plan.message;
            return r;
        }
        if (whole_range_case(problem, plan) && solve_whole_range(engine, problem, observer, &r))
            return r;
    }
    bool const solved = !exact && plan.engine_powers.m_count;
    if (solved) {
        reduced_function const f(problem.original.f, fixed.degree() >= 0 ? &fixed : nullptr,
                                 plan.variable);
        reduced_function const g(problem.original.g, nullptr, plan.variable, true);
        minimax_problem reduced;
        reduced.f = &f;
        // Dividing by x^p0 turns even absolute error into a weighted one.
        if (problem.original.g || plan.variable.lowest > 0) reduced.g = &g;
        reduced.f_text = problem.original.f_text;
        reduced.g_text = problem.original.g_text;
        reduced.xmin = plan.vmin;
        reduced.xmax = plan.vmax;
        if (is_zero_to_n(plan.engine_powers))
            reduced.degree = static_cast<int>(plan.engine_powers.m_count) - 1;
        else
            reduced.powers = plan.engine_powers;
        reduced.digits = problem.original.digits;
        observer_in_x translated(observer, plan.variable, fixed);
        bool const constant = plan.engine_powers.m_count == 1 && plan.engine_powers[0] == 0;
        minimax_result const m = constant ? best_constant(engine, reduced)
                                          : engine.solve(reduced, observer ? &translated : nullptr);
        if (!m.ok) {
            r.message = m.message;
            return r;
        }
        r.p = polynomial_in_x(m.p, plan.variable, fixed);
        r.level = m.level;
        r.iterations = m.iterations;
        // Mirrored, the reference is symmetric about 0 and one half stands for both. Below 0,
        // x falls as |v| rises.
        term_variable const &v = plan.variable;
        zil::array<real> const in_v = v.mirrored ? half_reference(m.reference) : m.reference;
        bool const falling = v.side < 0 && (v.squared || v.mirrored);
        int64_t const count = in_v.m_count;
        for (int64_t i = 0; i < count; i++)
            r.reference.push(v.to_x(in_v[falling ? count - 1 - i : i]));
    } else {
        r.p = fixed;
    }
    minimax_problem original = problem.original;
    original.powers = zil::array<int>();
    error_peak const peak = engine.max_weighted_error(r.p, original, nullptr, &r.samples);
    if (!peak.ok) {
        r.message = peak.message;
        return r;
    }
    r.max_error = peak.value;
    r.peaks = peak.peaks;
    if (!solved) r.level = peak.value;
    // No free coefficient at all (the fixed terms alone) does at least as well as the best;
    // a result above that has lost its way (f's own text cancelling beyond 512 bits near 0).
    if (solved) {
        error_peak const none = engine.max_weighted_error(fixed, original, &r.samples);
        if (none.ok && r.max_error > none.value + none.value / thresholds::verification_share) {
            r.message = zil::String::format(
                "the result in the chosen terms could not be verified: its largest error %s "
                "exceeds %s, that of the fixed terms alone",
                zil::text_of(r.max_error, 5).c_str(), zil::text_of(none.value, 5).c_str());
            return r;
        }
    }
    // The reduced problem's level holds for p only if nothing was lost on the way back to x
    // (the evaluation near 0, the dropped odd coefficients of a mirrored solve).
    // Errors at the rounding of 512 bits (an exact fit's) are not measured that finely.
    real allowed = thresholds::verification_allowance(r.level, size_over_range(r.p, problem));
    if (r.max_error > allowed) {
        r.message = zil::String::format("the result in the chosen terms could not be verified: "
                                        "its largest error %s exceeds the levelled error %s",
                                        zil::text_of(r.max_error, 5).c_str(),
                                        zil::text_of(r.level, 5).c_str());
        return r;
    }
    r.ok = true;
    return r;
}
