// The exchange iteration. Each iteration takes the extrema of the current weighted error e(t)
// = (p(t) - F(t)) / |G(t)| between the zeros of p - F (the interval ends included as
// candidates, and one more alternation beyond each end where the error changes sign there),
// keeps n + 2 alternating ones of largest error, and solves for the polynomial that levels the
// error on them. It has converged when the extrema are level to the tolerance; a global scan
// then confirms that the largest error is the levelled one, or adds the point it found and
// iterates on.
#include "engine/exchange_iteration.h"
#include "engine/function_limits.h"
#include "engine/linear_solve.h"
#include "engine/matrix.h"

#include "zil/base/stopwatch.h"
#include "zil/math/real_in_place.h"
#include "zil/math/real_math.h"

#include <algorithm>

using zil::real;

namespace exchange_iteration {

real exchange::p_at(real const &t) const
{
    if (m_chebyshev) {
        // Clenshaw's recurrence: stable for any degree, unlike the monomial form of a
        // Chebyshev series whose coefficients grow like (1 + sqrt 2)^n.
        // Each step writes its b_k over b_(k+2), which it no longer needs, and the three
        // values rotate by their pointers: copying a value just computed waits on its stores.
        real two_t = t * 2;
        real values[3];
        real *b1 = &values[0], *b2 = &values[1], *b = &values[2];
        for (int k = m_n; k >= 1; k--) {
            zil::detail::multiply(*b, two_t, *b1);
            *b -= *b2;
            *b += m_coefficients[k];
            std::swap(b2, b1);
            std::swap(b1, b);
        }
        real result = t * *b1;
        result -= *b2;
        result += m_coefficients[0];
        return result;
    }
    real u = to_x(t) / m_unit;
    real acc = m_dense[m_top];
    for (int k = m_top - 1; k >= 0; k--) {
        acc *= u;
        acc += m_dense[k];
    }
    return acc;
}

zil::String exchange::message_at(real const &t) const
{
    real x = to_x(t);
    real snap = thresholds::rounding_of(zil::fabs(m_center) + m_half);
    return not_finite_message(m_problem.names, x, snap);
}

// Row j of the levelled system, times w: sum_i c_i phi_i(t_j) w - (-1)^j E, so that a weight
// of zero (a factor of the polynomial there) needs no division; the row then says nothing but
// -(-1)^j E = 0.
void exchange::fill_row(matrix &a, int j, real const &w) const
{
    real const &t = m_reference[j];
    if (m_chebyshev) {
        real prev = zil::real_one(), cur = t;
        a(j, 0) = w;
        if (m_n >= 1) a(j, 1) = cur * w;
        real two_t = t * 2;
        for (int i = 2; i <= m_n; i++) {
            real next = two_t * cur - prev;
            prev = cur;
            cur = next;
            a(j, i) = cur * w;
        }
    } else {
        real u = to_x(t) / m_unit;
        real power = zil::real_one();
        int at = 0;
        for (int i = 0; i <= m_n; i++) {
            for (; at < m_problem.powers[i]; at++) power *= u;
            a(j, i) = power * w;
        }
    }
    a(j, m_n + 1) = j % 2 ? zil::real_one() : real(-1);
}

// F and |W| at reference point t: a point that stays in the reference, or one whose search
// kept its values, is not evaluated again.
void exchange::reference_values(real const &t, real &f, real &w) const
{
    for (int64_t k = 0; k < m_known_t.m_count; k++)
        if (m_known_t[k] == t) {
            f = m_known_f[k];
            w = m_known_w[k];
            return;
        }
    for (int64_t k = 0; k < m_selected.m_count; k++)
        if (m_selected[k].known && m_selected[k].t == t) {
            f = m_selected[k].f;
            w = m_selected[k].w;
            return;
        }
    f = f_at(t);
    w = g_at(t);
}

// The solution of the levelled system, in the basis and its level, with what the next
// searches need of it: how far the polynomial moved, and its own rounding.
void exchange::take_solution(zil::array<real> const &solution, zil::array<real> const &ws)
{
    m_level = solution[m_n + 1];
    // |T_i| and |u^k| are at most 1 on the range: the coefficients' changes bound the change.
    m_change_known = m_refined && m_coefficients.m_count == m_n + 1;
    m_change = real();
    if (m_change_known)
        for (int i = 0; i <= m_n; i++) m_change += zil::fabs(solution[i] - m_coefficients[i]);
    m_coefficients.resize(m_n + 1);
    real sum;
    for (int i = 0; i <= m_n; i++) {
        m_coefficients[i] = solution[i];
        sum += zil::fabs(solution[i]);
    }
    for (real const &w : ws) m_multiplier_max = zil::max(m_multiplier_max, w);
    // p's rounding, 2^-512 of the sum for each of its n + 1 steps, times the multiplier, with
    // 12 bits to spare: no more, since an error a little above it is one to level (exp(x)
    // under x^2 + 1e-100 at degree 40 has a level of about 1e-50, over a rounding of 1e-54).
    m_own_rounding = zil::ldexp(sum * real(m_n + 1) * m_multiplier_max, -500);
    if (!m_chebyshev) {
        m_dense.clear();
        m_dense.resize(m_top + 1);
        for (int i = 0; i <= m_n; i++) m_dense[m_problem.powers[i]] = m_coefficients[i];
    }
}

// The levelled system on the reference: sum_i c_i phi_i(t_j) - (-1)^j |G_j| E = F_j.
bool exchange::solve_reference()
{
    int size = m_points;
    // From this degree on the Chebyshev basis's system is solved by interpolation, in O(n^2)
    // rather than the elimination's O(n^3); below it the elimination costs less. Where the
    // weight dips (points packed around a near-zero) the error the run ends with may be
    // p's own rounding times a multiplier of 1e100, which follows every rounding on the way
    // there: those runs keep to the elimination throughout, so that what they print does
    // not depend on the method.
    constexpr int levelled_degree = 12;
    bool const levelled = m_chebyshev && m_n >= levelled_degree && !m_problem.near_t;
    matrix a(levelled ? 1 : size);
    zil::array<real> rhs, gs, fs;
    rhs.resize(size);
    gs.resize(size);
    fs.resize(size);
    zil::array<failure_point> fails;
    fails.resize(size);
    m_pool.run(size, [&](int j) {
        real f, g;
        reference_values(m_reference[j], f, g);
        fs[j] = f;
        if (f.is_marker() || g.is_marker()) {
            fails[j].failed = true;
            fails[j].t = m_reference[j];
            return;
        }
        rhs[j] = f * g;
        gs[j] = g;
        if (!levelled) fill_row(a, j, g);
    });
    if (!check(fails)) return false;
    m_known_t = m_reference;
    m_known_f = fs;
    m_known_w = gs;
    m_scale = real();
    for (int j = 0; j < size; j++) {
        real s = zil::fabs(rhs[j]);
        if (s > m_scale) m_scale = s;
    }
    bool solved = false;
    if (levelled) {
        zil::array<real> c;
        real level;
        solved = solve_levelled_chebyshev(m_reference, fs, gs, c, level, &m_pool);
        // A level of rounding alone (f a polynomial of the degree): the error the run ends
        // with is then that rounding, and the elimination's is taken, as for lower degrees.
        if (solved && zil::fabs(level) <= zil::ldexp(m_scale, 8 - noise_shift)) solved = false;
        if (solved) {
            for (int i = 0; i <= m_n; i++) rhs[i] = c[i];
            rhs[m_n + 1] = level;
        } else {
            // Points or weights the interpolation does not take, or a level of rounding: the
            // elimination decides.
            a = matrix(size);
            m_pool.run(size, [&](int j) { fill_row(a, j, gs[j]); });
        }
    }
    if (!solved && !solve_in_place(a, rhs, &m_pool)) {
        m_result.message = "the reference points give a singular system";
        return false;
    }
    take_solution(rhs, gs);
    return true;
}

void sort_by_t(zil::array<value_at> &v)
{
    for (int64_t i = 1; i < v.m_count; i++) {
        value_at item = v[i];
        int64_t j = i;
        for (; j > 0 && v[j - 1].t > item.t; j--) v[j] = v[j - 1];
        v[j] = item;
    }
}

// Keeps n + 2 alternating candidates of largest error: neighbours of one sign merge into the
// larger, then the smallest is dropped (with a neighbour, to keep the signs alternating,
// unless it is at an end) until n + 2 remain. The largest is never dropped.
void exchange::select_reference(zil::array<value_at> &c)
{
    zil::array<value_at> merged;
    for (value_at const &v : c) {
        if (v.e.is_zero()) continue;
        if (merged.m_count > 0 && merged[merged.m_count - 1].e.is_negative() == v.e.is_negative()) {
            if (zil::fabs(v.e) > zil::fabs(merged[merged.m_count - 1].e))
                merged[merged.m_count - 1] = v;
            continue;
        }
        merged.push(v);
    }
    while (merged.m_count > m_points) {
        int64_t last = merged.m_count - 1;
        int64_t low = 0;
        for (int64_t i = 1; i <= last; i++)
            if (zil::fabs(merged[i].e) < zil::fabs(merged[low].e)) low = i;
        if (low == 0 || low == last) {
            merged.remove(low, 1);
            continue;
        }
        if (merged.m_count - m_points == 1) {
            // One too many: drop the smaller end.
            merged.remove(zil::fabs(merged[0].e) < zil::fabs(merged[last].e) ? 0 : last, 1);
            continue;
        }
        int64_t pair = zil::fabs(merged[low - 1].e) < zil::fabs(merged[low + 1].e) ? low - 1 : low;
        merged.remove(pair, 2);
    }
    if (merged.m_count < m_points) return; // keep the old reference; the stall test ends it
    for (int j = 0; j < m_points; j++) m_reference[j] = merged[j].t;
    m_refined = true;
    m_selected = merged;
    c = merged;
}

zil::polynomial<real> exchange::polynomial_of_x() const
{
    if (m_chebyshev)
        return polynomial_in_x(zil::from_chebyshev(m_coefficients), m_problem.xmin, m_problem.xmax);
    zil::polynomial<real> p;
    p.m_coefficients = m_dense;
    real scale = zil::real_one();
    for (int k = 0; k <= m_top; k++) {
        p.m_coefficients[k] /= scale;
        scale *= m_unit;
    }
    p.reduce_degree();
    return p;
}

void exchange::impose_parity()
{
    if (m_problem.parity == 0) return;
    int drop = m_problem.parity > 0 ? 1 : 0;
    if (m_chebyshev) {
        for (int i = drop; i <= m_n; i += 2) m_coefficients[i] = real();
    } else {
        for (int i = 0; i <= m_n; i++)
            if (m_problem.powers[i] % 2 == drop) m_coefficients[i] = real();
        for (int i = 0; i <= m_n; i++) m_dense[m_problem.powers[i]] = m_coefficients[i];
    }
}

// A weight whose size spans far more than the working precision over the range (exp(-300 x)
// on [-1, 1], 2^865) leaves the levelled system on points spread over the whole range with
// nothing to say about the level: its rows differ in scale beyond 512 bits. The best
// polynomial's reference then lies where the weight is largest, and the first reference is
// taken there, on the part of the grid where W is within 2^300 of its largest value, when that
// part is a sizeable interval (a near-zero of g is a narrow spike of W, and keeps the start).
void exchange::steep_weight_start()
{
    zil::array<real> const *gw = m_problem.grid_w;
    if (!m_problem.w || !gw || gw->m_count != m_problem.grid_count + 1) return;
    real top;
    for (real const &w : *gw)
        if (!w.is_marker() && w > top) top = w;
    if (top.is_zero()) return;
    real floor = zil::ldexp(top, -300);
    int64_t lo = -1, hi = -1;
    bool below = false;
    for (int64_t i = 0; i < gw->m_count; i++) {
        if ((*gw)[i].is_marker()) continue;
        if (!((*gw)[i] >= floor)) {
            below = true;
            continue;
        }
        if (lo < 0) lo = i;
        hi = i;
    }
    if (!below || lo < 0) return;
    zil::array<real> ts = chebyshev_grid(m_problem.grid_count);
    real a = ts[lo], b = ts[hi];
    if (!(b - a >= zil::ldexp(zil::real_one(), -3))) return;
    for (real &t : m_reference)
        t = t == real(-1) ? a : (t == real(1) ? b : a + (t + 1) / 2 * (b - a));
}

void exchange::first_reference()
{
    // The n + 2 extrema of the Chebyshev polynomial T_(n+1). For an even or odd problem that
    // symmetric set levels nothing (the level is odd under reflection and vanishes), while its
    // best polynomial alternates at n + 3 points: take n + 2 of the extrema of T_(n+2) instead.
    m_reference = chebyshev_grid(m_problem.parity != 0 ? m_points : m_points - 1);
    if (m_problem.parity != 0) m_reference.pop();
    steep_weight_start();
    // A point where the multiplier vanishes carries no error: move it halfway inwards.
    for (int j = 0; j < m_points; j += m_points - 1) {
        real w = g_at(m_reference[j]);
        if (w.is_zero()) m_reference[j] = (m_reference[j] + m_reference[j == 0 ? 1 : j - 1]) / 2;
    }
}

// The next reference from the candidates, and the system solved on it. An error of nothing but
// p's own rounding is final: the peaks of rounding say nothing of where a reference should lie,
// and under a weight that dips far below its size they crowd about the dip, where a reference
// of them gives a system too ill-conditioned for 512 bits (x^2 + 1e-100 relative to itself
// went from 1e-55 to 4.4). An error only within 2^-440 of |F W| (exp(x) under x^2 + 1e-100 at
// degree 30, where |F W| is 1e100 at the dip) may still gain from another solve. A degenerate
// reference starts again from the extrema of a Chebyshev polynomial one degree higher.
bool exchange::next_reference(zil::array<value_at> &candidates, bool settled, bool degenerate)
{
    if (settled) return true;
    if (degenerate) {
        m_restarts++;
        m_reference = chebyshev_grid(m_points - 1 + m_restarts);
        m_refined = false;
        for (int r = 0; r < m_restarts; r++) m_reference.pop();
    } else {
        select_reference(candidates);
    }
    return solve_reference();
}

// The global scan once the extrema are level: whether it failed, confirms the level (with the
// result in m_result), or found more (its peaks in `scanned` for the next iteration).
exchange::verdict exchange::confirmed(zil::array<value_at> &scanned,
                                      zil::array<value_at> const &candidates)
{
    impose_parity();
    value_at found;
    if (!scan(found, scanned, candidates)) return verdict::failed;
    real top = zil::fabs(found.e);
    real new_level = zil::fabs(m_level);
    if (!(top <= new_level + new_level * m_epsilon * 2 ||
          top <= zil::ldexp(noise_scale(), -noise_shift + 8)))
        return verdict::beyond;
    m_result.ok = true;
    m_result.level = new_level;
    m_result.max_error = top;
    m_result.scale = noise_scale();
    m_result.reference = m_reference;
    for (value_at const &v : scanned) m_result.peaks.push(to_x(v.t));
    m_result.peak_reach = m_scan_reach * m_half;
    m_result.p = polynomial_of_x();
    return verdict::level;
}

// Progress: the level (a lower bound of the best error) must keep rising, or the gap between
// the largest error and the level keep shrinking; false after stall_limit iterations of
// neither.
bool exchange::progress::made(real const &level, real const &largest, real const &epsilon)
{
    real gap = largest - level;
    bool rises = level > best_level + best_level * epsilon;
    bool narrows = !has_gap || gap < best_gap - best_gap * epsilon;
    if (rises) best_level = level;
    if (narrows) {
        best_gap = gap;
        has_gap = true;
    }
    if (rises || narrows) {
        stalled = 0;
        return true;
    }
    return ++stalled < stall_limit;
}

exchange_result exchange::run()
{
    first_reference();
    if (!solve_reference() || !find_zeros()) return m_result;
    m_restarts = m_problem.parity != 0 ? 1 : 0;
    progress made;
    zil::array<value_at> candidates;
    // The peaks of a scan that found the error above the level: they join the next
    // iteration's candidates, so that alternations between the reference points are not lost.
    zil::array<value_at> scanned;
    for (int k = 0;; k++) {
        if (k == max_iterations) {
            m_result.message =
                zil::String::format("no convergence after %d iterations", max_iterations);
            return m_result;
        }
        if (m_observer && m_observer->cancelled()) {
            m_result.message = "cancelled";
            return m_result;
        }
        if (m_observer) m_observer->iteration(k);
        m_result.iterations = k + 1;

        zil::stopwatch extrema_clock;
        real level = zil::fabs(m_level);
        if (!find_extrema(candidates)) return m_result;
        add_near_candidates(candidates);
        if (scanned.m_count > 0) {
            m_searched = zil::max(m_searched, m_tolerance);
            for (value_at const &v : scanned) candidates.push(v);
            sort_by_t(candidates);
            scanned.clear();
        }
        real largest;
        for (value_at const &v : candidates)
            if (zil::fabs(v.e) > largest) largest = zil::fabs(v.e);
        if (m_observer) {
            m_observer->phase("extrema", extrema_clock.elapsed_ms());
            m_observer->error(largest);
        }
        bool exact = largest <= zil::ldexp(noise_scale(), -noise_shift);
        // A level of nothing but rounding under an error that is not: the reference is one
        // on which the error of the best polynomial cannot alternate (symmetric points for a
        // problem that is even up to a polynomial, as max(x, 0) is). Start again from points
        // without that symmetry. A level far below the largest error on other references is
        // a weight's near-zero (x^2 + 1e-100) or its steepness (exp(-300 x)) at work.
        bool symmetric = true;
        for (int j = 0; j < m_points && symmetric; j++)
            symmetric = m_reference[j] == -m_reference[m_points - 1 - j];
        bool degenerate = symmetric && !exact && level <= zil::ldexp(largest, -200) &&
                          level <= zil::ldexp(m_scale, -300);
        bool level_reached = !degenerate && (exact || largest - level <= largest * m_epsilon);
        m_gap_known = !degenerate && !exact && largest > real();
        m_gap = m_gap_known && largest > level ? (largest - level) / largest : real();
        zil::stopwatch inversion_clock;
        bool settled = exact && largest <= m_own_rounding;
        if (!next_reference(candidates, settled, degenerate)) return m_result;
        if (m_observer) m_observer->phase("inversion", inversion_clock.elapsed_ms());
        if (level_reached && confirmed(scanned, candidates) != verdict::beyond) return m_result;
        if (!made.made(level, largest, m_epsilon)) {
            m_result.message = zil::String::format(
                "no convergence after %d iterations: the error stopped decreasing", k + 1);
            return m_result;
        }

        zil::stopwatch zeros_clock;
        if (!find_zeros()) return m_result;
        if (m_observer) {
            m_observer->phase("zeros", zeros_clock.elapsed_ms());
            m_observer->estimate(polynomial_of_x());
        }
    }
}

} // namespace exchange_iteration

exchange_result run_exchange(exchange_problem const &problem, worker_pool &pool,
                             solve_observer *observer)
{
    exchange_iteration::exchange e(problem, pool, observer);
    return e.run();
}
