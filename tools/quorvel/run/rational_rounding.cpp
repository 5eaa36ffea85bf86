// The numerator of a rational result on the type's grid for the printed denominator: one
// polynomial solve of f q under the weight g q, and the polynomial rounding of its result.
#include "run/rational_rounding.h"

#include "rounding/rounded_solve.h"

using zil::real;

namespace {

// f(x) q(x), or q(x) alone for the weight of an absolute error.
class times_q : public real_function
{
  public:
    times_q(real_function const *f, zil::polynomial<real> const &q) : m_f(f), m_q(q) {}
    real value(real const &x) const override
    {
        if (!m_f) return m_q.eval(x);
        real v = m_f->value(x);
        if (v.is_marker()) return v;
        return v * m_q.eval(x);
    }

  private:
    real_function const *m_f;
    zil::polynomial<real> const &m_q;
};

} // namespace

rational_rounding round_numerator(minimax_engine &engine, rational_problem const &problem,
                                  zil::polynomial<real> const &q, output_type const &type)
{
    rational_rounding out;
    times_q f(problem.f, q), g(problem.g, q);
    minimax_problem p;
    p.f = &f;
    p.g = &g;
    p.f_text = problem.names.f_text;
    p.g_text = problem.g ? problem.names.g_text : zil::String("q(x)");
    p.xmin = problem.xmin;
    p.xmax = problem.xmax;
    p.powers = problem.numerator;
    p.digits = problem.digits;
    minimax_result best = engine.solve(p);
    if (!best.ok) {
        out.message = best.message;
        return out;
    }
    rounding::rounded_result r = round_minimax(p, best, type);
    if (!r.ok) {
        out.message = r.message;
        return out;
    }
    out.p = r.p;
    out.error = r.error;
    out.ok = true;
    return out;
}
