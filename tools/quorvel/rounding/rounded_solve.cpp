// The bridge from a minimax result to the rounding: the free powers and their minimax
// coefficients, the reference as sample points, the engine's global error search as the measure.
#include "rounding/rounded_solve.h"

using zil::real;

namespace {

// An empty power list stands for every power up to the degree: degree 3 gives 0, 1, 2, 3.
zil::array<int> problem_powers(minimax_problem const &problem)
{
    if (problem.powers.m_count > 0) return problem.powers;
    zil::array<int> all;
    for (int i = 0; i <= problem.degree; i++) all.push(i);
    return all;
}

} // namespace

carried_factors printed_factors(minimax_result const &result, output_type const &type)
{
    carried_factors out;
    for (carried_zero const &z : result.carried) {
        bool vanishes = true;
        // For a zero of order 2 both the value and the first Taylor coefficient must pass: each
        // may be at most 2^-400 of its size, so rounding residue still counts as vanishing.
        for (int j = 0; j < z.order; j++)
            vanishes = vanishes && fabs(z.taylor[j]) <= ldexp(z.size[j], -400);
        // The zero must survive rounding to the output type unchanged, or the factor x - r could
        // not be written exactly with it.
        if (!vanishes || z.x.is_zero() || round_to_type(z.x, type) != z.x) continue;
        out.zeros.push(z.x);
        out.orders.push(z.order);
    }
    return out;
}

rounding::rounded_result round_minimax(minimax_problem const &problem,
                                       minimax_result const &minimax, output_type const &format,
                                       rounding_terms const &terms)
{
    rounding::rounding_problem r;
    real_function const *f = problem.f;
    real_function const *g = problem.g;
    // The lambdas hold the bare pointers, so both functions must outlive the rounding call. A null
    // g leaves r.g empty, which the grid reads as absolute error.
    r.f = [f](real const &x) { return f->value(x); };
    if (g) r.g = [g](real const &x) { return g->value(x); };
    r.xmin = problem.xmin;
    r.xmax = problem.xmax;
    zil::array<int> powers =
        terms.free_powers.m_count > 0 ? terms.free_powers : problem_powers(problem);
    zil::polynomial<real> free = minimax.p;
    // All powers free: the factors the result prints divide the minimax polynomial, and the
    // quotient's coefficients are the ones to choose, the way they are printed.
    if (terms.free_powers.m_count == 0 && problem.powers.m_count == 0) {
        carried_factors const factors = printed_factors(minimax, format);
        zil::polynomial<real> factor;
        factor.m_coefficients.push(real(1));
        for (int64_t i = 0; i < factors.zeros.m_count; i++) {
            zil::polynomial<real> root;
            root.m_coefficients.push(-factors.zeros[i]);
            root.m_coefficients.push(real(1));
            // Quotient and factor change together, so their product stays the minimax polynomial.
            // A double zero at 1 in degree 5 leaves a cubic and the factor 1 - 2x + x^2; the
            // degree test stops at a constant quotient.
            for (int k = 0; k < factors.orders[i] && free.degree() >= 1; k++) {
                free = free.deflated(factors.zeros[i]);
                factor = factor * root;
            }
        }
        // The powers are renumbered for the shorter quotient, 0 to 3 in that case. Without a
        // factor r.factor stays empty, which counts as 1.
        if (factor.degree() > 0) {
            r.factor = factor;
            powers = {};
            for (int i = 0; i <= free.degree(); i++) powers.push(i);
        }
    }
    // Powers and minimax coefficients grow in step, since round_coefficients refuses lists of
    // different lengths.
    for (int power : powers) {
        r.powers.push_back(power);
        r.minimax.push_back(free[power]);
        bool held = false;
        for (int64_t i = 0; i < terms.continuous_powers.m_count; i++)
            held = held || terms.continuous_powers[i] == power;
        if (terms.continuous_powers.m_count > 0) r.continuous.push_back(held);
    }
    r.fixed = terms.fixed;
    r.even_error = terms.even_error;
    r.minimax_error = minimax.max_error;
    for (real const &x : minimax.reference) r.hints.push_back(x);
    r.format = format;
    // The candidate arrives with its factors multiplied back and the fixed terms added, so it is
    // measured against the undivided problem.
    auto measure = [&problem](zil::polynomial<real> const &p) {
        error_peak const peak = max_weighted_error(p, problem);
        rounding::measured_error e;
        e.ok = peak.ok;
        e.message = peak.message;
        e.value = peak.value;
        e.x = peak.x;
        for (real const &x : peak.peaks) e.peaks.push_back(x);
        return e;
    };
    return rounding::round_coefficients(r, measure);
}
