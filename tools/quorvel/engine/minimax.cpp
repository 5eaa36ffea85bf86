// The engine object and its solve, a sequence of phases, each in its own file:
//   validate        here: a function, a range, powers ascending and within the largest degree
//   first look      first_look.cpp: poles, sign changes, resolution, the weight's zeros and
//                   dips, the powers and symmetry; the reduced problem
//   reduce          reduced_problem.cpp: F, W and their values on the first look's samples
//   exchange        exchange_iteration.cpp: the iteration on the reduced problem, confirmed by its scan
//   lift            reduced_problem.cpp: the user's polynomial, with the zeros it carries
//   verify          error_measure.cpp: the result measured against the user's own f and g
#include "engine/minimax.h"

#include "engine/error_measure.h"
#include "engine/exchange.h"
#include "engine/first_look.h"
#include "engine/grid.h"
#include "engine/messages.h"
#include "engine/reduced_problem.h"
#include "engine/thresholds.h"
#include "engine/workers.h"

#include "zil/math/real_math.h"

#include <algorithm>

using zil::real;

static_assert(minimax_engine::default_workers == worker_pool::worker_count);

struct minimax_engine::state
{
    state() = default;
    explicit state(int workers) : pool(workers) {}
    worker_pool pool;
};

minimax_engine::minimax_engine() : m_state(new state) {}

minimax_engine::minimax_engine(int workers) : m_state(new state(workers)) {}

minimax_engine::~minimax_engine() = default;

void minimax_engine::start()
{
    m_state->pool.start();
}

namespace {

minimax_result failure(zil::String const &message)
{
    minimax_result r;
    r.message = message;
    return r;
}

rational_result rational_failure(zil::String const &message)
{
    rational_result r;
    r.message = message;
    return r;
}

// The powers the problem allows, 0..degree when it lists none; empty with the message where
// they cannot be solved for.
zil::array<int> validated_powers(minimax_problem const &problem, zil::String &message)
{
    zil::array<int> none;
    if (!problem.f) {
        message = "no function specified";
        return none;
    }
    if (problem.xmin.is_marker() || problem.xmax.is_marker() || !(problem.xmin < problem.xmax)) {
        message = "invalid range: xmin >= xmax";
        return none;
    }
    zil::array<int> powers = problem.powers;
    if (powers.m_count == 0)
        for (int k = 0; k <= problem.degree; k++) powers.push(k);
    if (powers.m_count == 0) {
        message = "invalid degree: must be at least 0";
        return none;
    }
    for (int64_t i = 0; i < powers.m_count; i++) {
        if (powers[i] < 0 || (i > 0 && powers[i] <= powers[i - 1])) {
            message = "invalid powers: they must be distinct, ascending and not negative";
            return none;
        }
    }
    int top = powers[powers.m_count - 1];
    if (top < 0 || top > minimax_engine::max_degree) {
        message =
            zil::String::format("invalid degree: must be at most %d", minimax_engine::max_degree);
        return none;
    }
    return powers;
}

// The zeros of the weight the polynomial carries, with its Taylor coefficients there.
zil::array<carried_zero> carried_zeros(zil::polynomial<real> const &p,
                                       reduced_problem const &reduced)
{
    zil::array<carried_zero> out;
    for (int64_t i = 0; i < reduced.weight_zeros.m_count; i++) {
        carried_zero z;
        z.x = reduced.weight_zeros[i];
        z.order = reduced.weight_orders[i];
        z.taylor.resize(z.order);
        z.size.resize(z.order);
        p.taylor_at(z.x, z.order, z.taylor.begin());
        zil::polynomial<real> magnitudes = p;
        for (real &c : magnitudes.m_coefficients) c = zil::fabs(c);
        magnitudes.taylor_at(zil::fabs(z.x), z.order, z.size.begin());
        out.push(z);
    }
    return out;
}

// The exchange's reference, in t, as points of x.
zil::array<real> reference_in_x(zil::array<real> const &reference, exchange_problem const &ex)
{
    zil::array<real> out;
    for (real const &t : reference) {
        real x = t == real(-1)
                     ? ex.xmin
                     : (t == real(1) ? ex.xmax
                                     : t * ((ex.xmax - ex.xmin) / 2) + (ex.xmax + ex.xmin) / 2);
        // 0, a point of the scans, comes back from t with the rounding of the mapping.
        if (zil::fabs(x) <= zil::ldexp(zil::max(zil::fabs(ex.xmin), zil::fabs(ex.xmax)),
                                       -thresholds::zero_point_bits))
            x = real();
        out.push(x);
    }
    return out;
}

// The largest |c_k| X^k of p, X the range's largest |x|, and the sum of them all times 2^-512:
// how far the rounding of the coefficients to real alone moves p's values. The monomial
// coefficients of a high degree on a range away from [-1, 1] cancel by far more than the
// values (sqrt(x) at degree 200 on [0, 1]: terms of 1e148 for values of 1), and what that
// rounding moves, no measurement in real can tell from error.
real largest_term(zil::polynomial<real> const &p, minimax_problem const &problem)
{
    real const reach = zil::max(zil::fabs(problem.xmin), zil::fabs(problem.xmax));
    real largest, power = zil::real_one();
    for (int k = 0; k <= p.degree(); k++, power *= reach)
        largest = zil::max(largest, zil::fabs(p[k]) * power);
    return largest;
}

real monomial_rounding(zil::polynomial<real> const &p, minimax_problem const &problem)
{
    real const reach = zil::max(zil::fabs(problem.xmin), zil::fabs(problem.xmax));
    real sum, power = zil::real_one();
    for (int k = 0; k <= p.degree(); k++, power *= reach) sum += zil::fabs(p[k]) * power;
    return zil::ldexp(sum, -512);
}

} // namespace

minimax_result minimax_engine::solve(minimax_problem const &problem, solve_observer *observer)
{
    zil::String message;
    zil::array<int> powers = validated_powers(problem, message);
    if (powers.m_count == 0) return failure(message);

    first_look_result look = first_look(problem, powers, m_state->pool);
    if (!look.ok) return failure(look.message);

    exchange_input input(problem, look.reduced, look.samples, m_state->pool);
    exchange_problem const &ex = input.problem();
    exchange_result r = run_exchange(ex, m_state->pool, observer);
    if (!r.ok) return failure(r.message);

    minimax_result out;
    out.p = look.reduced.lifted(r.p);
    out.carried = carried_zeros(out.p, look.reduced);
    out.level = r.level;
    out.iterations = r.iterations;
    out.reference = reference_in_x(r.reference, ex);

    // The result as it will be printed, measured against the user's own f and g. The exchange
    // has confirmed its own F and W to the tolerance; this measures the conversion to powers
    // of x, and near a zero the polynomial carries it meets the rounding of f itself (1 - cos x
    // at x = 1e-60 has only about 60 good digits), so it allows a thousandth.
    bool same_range = ex.xmin == problem.xmin && ex.xmax == problem.xmax;
    peak_hints known;
    known.x = r.peaks;
    known.reach = r.peak_reach;
    error_peak peak = measure_error(out.p, problem, &m_state->pool, ex.grid_count, &look.samples,
                                    same_range ? &known : nullptr);
    if (!peak.ok) return failure(peak.message);
    out.max_error = peak.value;
    out.peaks = peak.peaks;
    real const allowed =
        thresholds::verification_allowance(zil::max(out.level, r.max_error), r.scale);
    if (peak.value > allowed && monomial_rounding(out.p, problem) >= peak.value - out.level)
        return failure(zil::String::format(
            "the result could not be verified: in powers of x its terms reach %s on this range, "
            "and their rounding to 512 bits, about %s, is more than its levelled error %s "
            "allows; a lower degree cancels less",
            point_text(largest_term(out.p, problem), 5).c_str(),
            point_text(monomial_rounding(out.p, problem), 5).c_str(),
            point_text(out.level, problem.digits).c_str()));
    if (peak.value > allowed)
        return failure(zil::String::format(
            "the result could not be verified: its largest error %s at x = %s exceeds the "
            "levelled error %s",
            point_text(peak.value, problem.digits).c_str(),
            point_text(peak.x, problem.digits).c_str(),
            point_text(out.level, problem.digits).c_str()));
    out.samples = static_cast<sampled_values &&>(look.samples);
    out.ok = true;
    return out;
}

error_peak minimax_engine::max_weighted_error(zil::polynomial<real> const &p,
                                              minimax_problem const &problem,
                                              sampled_values const *samples, sampled_values *record,
                                              peak_hints const *hints)
{
    int n = std::max(top_power(problem), p.degree());
    return measure_error(p, problem, &m_state->pool, scan_grid_count(n > 0 ? n : 1), samples, hints,
                         record);
}

rational_result minimax_engine::solve_rational(rational_problem const &problem,
                                              solve_observer *observer)
{
    // The first look of the polynomial with as many coefficients: the poles, values that are
    // not finite and features its grid cannot resolve, which no rational type mends either,
    // found as for a polynomial, on the exchange's own grid.
    for (zil::array<int> const *side : {&problem.numerator, &problem.denominator})
        for (int64_t i = 0; i < side->m_count; i++)
            if ((*side)[i] < 0 || (*side)[i] > max_rational_degree ||
                (i > 0 && (*side)[i] <= (*side)[i - 1]))
                return rational_failure(zil::String::format(
                    "invalid powers: each side's must be distinct, ascending and from 0 to %d",
                    max_rational_degree));
    if (!problem.numerator.m_count || !problem.denominator.m_count ||
        problem.denominator[0] != 0)
        return rational_failure("invalid powers: p needs one, and q its constant term");
    minimax_problem polynomial;
    polynomial.f = problem.f;
    polynomial.g = problem.g;
    polynomial.f_text = problem.names.f_text;
    polynomial.g_text = problem.names.g_text;
    polynomial.xmin = problem.xmin;
    polynomial.xmax = problem.xmax;
    polynomial.digits = problem.digits;
    polynomial.degree =
        static_cast<int>(problem.numerator.m_count + problem.denominator.m_count) - 2;
    zil::String message;
    zil::array<int> powers = validated_powers(polynomial, message);
    if (powers.m_count == 0) return rational_failure(message);
    first_look_result look = first_look(polynomial, powers, m_state->pool);
    if (!look.ok) return rational_failure(look.message);
    rational_problem sampled = problem;
    sampled.samples = &look.samples;
    rational_result r = ::solve_rational(sampled, m_state->pool, observer);
    if (!r.ok || r.exact) return r;
    // As a polynomial's result is: a scan of the error of p / q of its own, on a grid twice as
    // fine as the exchange's, must find no error beyond the allowance above the one the
    // exchange found (a weight that dips far below its size, x^20 + 1e-153 at 0, hides lobes
    // the exchange's scan can miss), and its maximum is the one stated.
    rational_peak const peak = ::rational_error(r.p, r.q, sampled, m_state->pool);
    if (!peak.ok) return rational_failure(peak.message);
    if (peak.value > thresholds::verification_allowance(r.max_error, r.max_error))
        return rational_failure(zil::String::format(
            "the result could not be verified: its largest error %s at x = %s exceeds the "
            "levelled error %s",
            point_text(peak.value, problem.digits).c_str(),
            point_text(peak.x, problem.digits).c_str(),
            point_text(r.level, problem.digits).c_str()));
    // Within that allowance the finer scan's maximum is the figure stated.
    if (peak.value > r.max_error) r.max_error = peak.value;
    return r;
}

rational_peak minimax_engine::rational_error(zil::polynomial<real> const &p,
                                            zil::polynomial<real> const &q,
                                            rational_problem const &problem)
{
    return ::rational_error(p, q, problem, m_state->pool);
}

void minimax_engine::run(int count, std::function<void(int)> const &task)
{
    m_state->pool.run(count, task);
}
