// One chosen-terms solve: the plan, the engine's solve of the plain problem in v, the way
// back to a polynomial in x, and the error measured on the original problem.
#include "chosen_terms.h"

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

} // namespace

chosen_result solve_chosen_terms(minimax_engine &engine, chosen_problem const &problem,
                                 solve_observer *observer)
{
    chosen_result r;
    term_plan const plan = plan_terms(problem);
    if (!plan.ok) {
        r.message = plan.message;
        return r;
    }
    polynomial<real> const fixed = fixed_polynomial(problem.terms);
    if (plan.engine_powers.m_count) {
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
        minimax_result const m = engine.solve(reduced, observer ? &translated : nullptr);
        if (!m.ok) {
            r.message = m.message;
            return r;
        }
        r.p = polynomial_in_x(m.p, plan.variable, fixed);
        r.level = m.level;
        r.iterations = m.iterations;
        // Mirrored, the reference is symmetric about 0 and its half in v >= 0 stands for both.
        for (real const &v : m.reference)
            if (!plan.variable.mirrored || !v.is_negative())
                r.reference.push(plan.variable.to_x(v));
    } else {
        r.p = fixed;
    }
    minimax_problem original = problem.original;
    original.powers = zil::array<int>();
    error_peak const peak = max_weighted_error(r.p, original);
    if (!peak.ok) {
        r.message = peak.message;
        return r;
    }
    r.max_error = peak.value;
    if (!plan.engine_powers.m_count) r.level = peak.value;
    // The reduced problem's level holds for p only if nothing was lost on the way back to x
    // (the evaluation near 0, the dropped odd coefficients of a mirrored solve).
    // Errors at the rounding of 512 bits (an exact fit's) are not measured that finely.
    real allowed = r.level + r.level / 1000 + zil::ldexp(size_over_range(r.p, problem), -400);
    if (r.max_error > allowed) {
        char error[64], level[64];
        r.max_error.write_text(error, 5);
        r.level.write_text(level, 5);
        r.message = zil::String::format("the result in the chosen terms could not be verified: "
                                        "its largest error %s exceeds the levelled error %s",
                                        error, level);
        return r;
    }
    r.ok = true;
    return r;
}
