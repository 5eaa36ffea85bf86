// The bridge from a minimax result to the rounding: the free powers and their minimax
// coefficients, the reference as sample points, the engine's global error search as the measure.
#include "rounding/rounded_solve.h"

using zil::real;

namespace {

zil::array<int> problem_powers(minimax_problem const &problem)
{
    if (problem.powers.m_count > 0) return problem.powers;
    zil::array<int> all;
    for (int i = 0; i <= problem.degree; i++) all.push(i);
    return all;
}

} // namespace

rounding::rounded_result round_minimax(minimax_problem const &problem,
                                       minimax_result const &minimax, output_type const &format,
                                       rounding_terms const &terms)
{
    rounding::rounding_problem r;
    real_function const *f = problem.f;
    real_function const *g = problem.g;
    r.f = [f](real const &x) { return f->value(x); };
    if (g) r.g = [g](real const &x) { return g->value(x); };
    r.xmin = problem.xmin;
    r.xmax = problem.xmax;
    zil::array<int> const powers =
        terms.free_powers.m_count > 0 ? terms.free_powers : problem_powers(problem);
    for (int power : powers) {
        r.powers.push_back(power);
        r.minimax.push_back(minimax.p[power]);
    }
    r.fixed = terms.fixed;
    r.even_error = terms.even_error;
    r.minimax_error = minimax.max_error;
    for (real const &x : minimax.reference) r.hints.push_back(x);
    r.format = format;
    auto measure = [&problem](zil::polynomial<real> const &p) {
        error_peak const peak = max_weighted_error(p, problem);
        rounding::measured_error e;
        e.ok = peak.ok;
        e.message = peak.message;
        e.value = peak.value;
        e.x = peak.x;
        return e;
    };
    return rounding::round_coefficients(r, measure);
}
