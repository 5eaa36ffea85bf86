#include "proof/rational_bound.h"

#include "formats/type_rounding.h"

#include <vector>

namespace proof {
namespace {

using zil::real;

// Cells the range starts from: enough that the balls of p / q over them stay close to the
// function's own range, so that the evaluation bound built on them is not loose.
constexpr int first_cells = 256;
// A cell narrower than this share of the range whose ball of q still holds zero: q is taken to
// vanish there.
constexpr int narrowest_log2 = -60;

// Products, sums and quotients of reals truncate; one unit of 2^-500 more keeps an upper bound
// one, far beyond what the truncation can lose.
real outwards(real const &x)
{
    return x + x * zil::ldexp(real(1), -500);
}

real inwards(real const &x)
{
    return x - x * zil::ldexp(real(1), -500);
}

struct cell
{
    real a, b;
};

// p and q over the cell, as balls; false where an evaluation is not finite.
bool eval_on(exact_polynomial const &s, cell const &c, arb_ptr out, slong prec)
{
    arf_value a, b;
    if (!to_arf(a, c.a) || !to_arf(b, c.b)) return false;
    ball x;
    arb_set_interval_arf(x, a, b, prec);
    series value;
    if (!s.eval_series(value, x, 1, prec)) return false;
    arb_set(out, value.at(0));
    return arb_is_finite(out) != 0;
}

} // namespace

quotient_bounds bound_quotient(exact_polynomial const &p, exact_polynomial const &q,
                               real const &xmin, real const &xmax, long precision, int cell_budget)
{
    quotient_bounds out;
    real const width = xmax - xmin;
    real const narrowest = zil::ldexp(width, narrowest_log2);
    std::vector<cell> pending;
    for (int i = first_cells - 1; i >= 0; i--)
        pending.push_back(
            {xmin + width * real(i) / real(first_cells),
             i + 1 == first_cells ? xmax : xmin + width * real(i + 1) / real(first_cells)});
    bool first = true;
    int cells = 0;
    while (!pending.empty()) {
        cell const c = pending.back();
        pending.pop_back();
        if (++cells > cell_budget) {
            out.reason = "the cell budget was spent proving that q has no zero";
            out.where = c.a;
            return out;
        }
        ball pv, qv;
        bool const q_known = eval_on(q, c, qv, precision);
        if (!q_known || arb_contains_zero(qv)) {
            if (c.b - c.a < narrowest) {
                out.reason = q_known ? "q may vanish" : "q is not finite";
                out.where = c.a;
                return out;
            }
            real const m = c.a + (c.b - c.a) / real(2);
            pending.push_back({m, c.b});
            pending.push_back({c.a, m});
            continue;
        }
        if (!eval_on(p, c, pv, precision)) {
            out.reason = "p is not finite";
            out.where = c.a;
            return out;
        }
        ball r;
        arb_div(r, pv, qv, precision);
        real const q_low = abs_lower(qv), r_high = abs_upper(r), r_low = abs_lower(r);
        if (first || q_low < out.q_lower) out.q_lower = q_low;
        if (first || r_high > out.upper) out.upper = r_high;
        if (first || r_low < out.lower) out.lower = r_low;
        first = false;
    }
    out.certified = out.q_lower > real() && !out.upper.is_marker();
    if (!out.certified) out.reason = "q may vanish";
    return out;
}

evaluation_bound certify_quotient_evaluation(exact_polynomial const &p, exact_polynomial const &q,
                                             quotient_bounds const &bounds, output_type const &type,
                                             real const &xmin, real const &xmax)
{
    evaluation_bound out;
    out.relative.set_marker(0);
    out.ulps.set_marker(0);
    if (!bounds.certified) {
        out.reason = bounds.reason;
        return out;
    }
    evaluation_bound const ep = certify_evaluation(p, type, xmin, xmax);
    evaluation_bound const eq = certify_evaluation(q, type, xmin, xmax);
    if (!ep.certified || !eq.certified) {
        out.reason = !ep.certified ? ep.reason : eq.reason;
        return out;
    }
    real const room = inwards(bounds.q_lower - eq.absolute);
    if (!(room > real())) {
        out.reason = "the evaluation of q may reach zero";
        return out;
    }
    real const sides =
        outwards(outwards(ep.absolute + outwards(bounds.upper * eq.absolute)) / room);
    real const u = unit_roundoff(type);
    real const half_subnormal = zil::ldexp(smallest_normal(type), -type.precision);
    out.absolute = outwards(sides + outwards(u * outwards(bounds.upper + sides)) + half_subnormal);
    out.certified = true;
    // In units of the result: an ulp of y is more than |y| 2^-precision.
    if (bounds.lower > real()) {
        out.relative = outwards(out.absolute / bounds.lower);
        out.ulps = outwards(zil::ldexp(out.relative, type.precision));
    }
    return out;
}

certificate certify_rational(certify_problem const &scaled, exact_polynomial const &q,
                             output_type const &type, bool relative,
                             certify_settings const &settings)
{
    certificate c;
    quotient_bounds const bounds =
        bound_quotient(scaled.p, q, scaled.xmin, scaled.xmax, settings.precision);
    if (!bounds.certified) {
        c.error.reason = bounds.reason;
        c.error.where = bounds.where;
        c.error.unbounded = bounds.reason == "q may vanish";
        add_totals(c, type, relative);
        return c;
    }
    c.error = certify_error(scaled, settings);
    c.evaluation = certify_quotient_evaluation(scaled.p, q, bounds, type, scaled.xmin, scaled.xmax);
    add_totals(c, type, relative);
    return c;
}

} // namespace proof
