// The rational exchange as named steps: sample f and g on the grid, start from a linearised
// Lawson fit, then level at the reference (Newton on the bilinear equations), scan the error,
// exchange the reference, until the largest error is the level; the result in powers of x.
#include "engine/rational_steps.h"

#include "engine/error_scan.h"
#include "engine/function_limits.h"
#include "engine/grid.h"
#include "engine/linear_solve.h"
#include "engine/rational_doublets.h"
#include "engine/matrix.h"
#include "engine/thresholds.h"

#include "zil/math/real_math.h"

#include <algorithm>

using zil::real;

namespace {

// Newton steps on the levelled equations: from the last step's solution a few suffice.
constexpr int newton_limit = 60;
// A level solved to 2^-64 of the gap between the last scan's largest error and the level
// moves the next reference by far less than that gap moves it.
constexpr int gap_bits = 64;
// Exchange steps: converged runs need a dozen or two.
constexpr int exchange_limit = 80;
// Reweighted least-squares steps of the start, on every start_stride-th point of the grid (four
// per alternation): the start need only put the reference near the best one, which the
// exchange then reaches in a few steps; more steps or points cost more than they save.
constexpr int lawson_steps = 6;
constexpr int start_stride = 8;
// A fit whose error's peaks lie within this factor of each other is near enough the best.
constexpr int near_equal_peaks = 4;
// Gradings of the grid at each end: each reaches 2^-96 of the gap it starts from.
constexpr int grading_limit = 4;
// Halvings of an exchange step whose levelled solution has a pole.
constexpr int damping_halvings = 4;

// An extremum of the error, with its sign.
struct extremum
{
    real x, e;
};

// The runs of one sign of a sampled error, in order: how many, and the smallest and largest of
// their peaks.
struct peak_runs
{
    int count = 0;
    bool negative = false;
    zil::real peak, smallest, largest;
    void add(zil::real const &e)
    {
        if (e.is_zero()) return;
        if (count == 0 || e.is_negative() != negative) {
            close();
            count++;
            negative = e.is_negative();
            peak = zil::real();
        }
        peak = zil::max(peak, zil::fabs(e));
        largest = zil::max(largest, peak);
    }
    void close()
    {
        if (count == 0) return;
        smallest = count == 1 ? peak : zil::min(smallest, peak);
    }
};

class rational_exchange
{
  public:
    // `shift`: the powers of x the caller divided out of p, for the messages.
    rational_exchange(rational_problem const &problem, worker_pool &pool, int shift = 0)
        : m_problem(problem), m_pool(pool), m_shift(shift)
    {
        m_center = (problem.xmax + problem.xmin) / 2;
        m_half = (problem.xmax - problem.xmin) / 2;
        m_unit = zil::max(zil::fabs(problem.xmin), zil::fabs(problem.xmax));
        m_na = static_cast<int>(problem.numerator.m_count);
        m_nb = static_cast<int>(problem.denominator.m_count);
        m_refs = m_na + m_nb;
        m_chebyshev = contiguous(problem.numerator) && contiguous(problem.denominator) &&
                      problem.fixed_powers.m_count == 0;
        m_epsilon = zil::pow(real(10), real(-2 - problem.digits));
        m_tolerance = zil::sqrt(m_epsilon) / 64;
    }

    rational_result run(solve_observer *observer);
    rational_result attempt(solve_observer *observer, bool early_start);

  private:
    static bool contiguous(zil::array<int> const &powers)
    {
        for (int64_t i = 0; i < powers.m_count; i++)
            if (powers[i] != i) return false;
        return true;
    }

    // The basis functions of one side at x: Chebyshev T_k(t) or (x / unit)^k for k in powers.
    void basis(zil::array<int> const &powers, real const &x, real *out) const;
    real side_value(zil::array<int> const &powers, zil::array<real> const &c, real const &x) const;
    // |g(x)|, or one for the absolute error; the marker where g is not finite or zero. f and g
// are read through the limit rule, as the first look read them (-x/x is -1 at 0).
    real scale_at(real const &x) const;
    // The weighted error of the current p / q at x, the marker where it is not finite.
    real error_at(real const &x) const;
    // The fixed terms of p at x: zero where none are fixed.
    real fixed_at(real const &x) const;

    bool sample_grid(rational_result &out);
    bool grade_end(bool low, rational_result &out);
    bool crowded_end(zil::array<extremum> const &alternation, bool low) const;
    // False where the fit ended early, its error nearly equioscillating already.
    bool start_fit(int steps, bool may_end_early);
    zil::array<real> filled_reference(zil::array<extremum> const &alternation) const;
    bool level_at(zil::array<real> const &x);
    bool level_from_branches(zil::array<real> const &x);
    bool damped_level(zil::array<real> const &from, zil::array<real> &to);
    bool single_exchange(zil::array<real> &reference, zil::array<extremum> const &peaks) const;
    bool scan(zil::array<extremum> &alternation, real &largest, rational_result &out);
    zil::array<extremum> alternating(zil::array<extremum> const &peaks) const;
    bool positive_denominator() const;
    zil::String pole_message(real const &level) const;
    void in_powers_of_x(rational_result &out) const;
    zil::polynomial<real> without_noise(zil::polynomial<real> s) const;
    zil::String type_text() const;

    rational_problem const &m_problem;
    worker_pool &m_pool;
    real m_center, m_half, m_unit, m_epsilon, m_tolerance;
    real m_noise; // the rounding of the weighted errors, 2^-440 of the largest |f / g|
    // How far the last scan's largest error stood above the level: a step far from converged
    // needs its level to a small part of that only, the last one to the rounding.
    real m_gap;
    bool m_q_checked = false; // the current q was found positive on the range
    bool m_full_start = false; // the start ran all its reweighted steps
    int m_na = 0, m_nb = 0, m_refs = 0;
    int m_shift = 0;
    int m_alternations = 0; // of the last scan's peaks within a millionth of its largest
    bool m_chebyshev = true;
    int m_graded[2] = {0, 0}; // how often each end's grid was graded, the low one first
    // The grid, with f, |g| and both bases at each point (point i's row at i * count).
    zil::array<real> m_x, m_f, m_w, m_phi, m_psi;
    zil::array<real> m_fix; // p's fixed terms at each point
    // The current p and q in the bases (b_0 = 1) and the level.
    zil::array<real> m_a, m_b;
    real m_h;
    // The last reference levelled with a positive q, and its solution.
    zil::array<real> levelled, levelled_a, levelled_b;
    real levelled_h;
};

void rational_exchange::basis(zil::array<int> const &powers, real const &x, real *out) const
{
    int64_t const count = powers.m_count;
    if (m_chebyshev) {
        real t = (x - m_center) / m_half;
        real before = zil::real_one(), now = t;
        for (int64_t k = 0; k < count; k++) {
            if (k == 0)
                out[k] = before;
            else if (k == 1)
                out[k] = now;
            else {
                real next = t * now * 2 - before;
                before = now;
                now = next;
                out[k] = now;
            }
        }
        return;
    }
    real u = x / m_unit, power = zil::real_one();
    int at = 0;
    for (int64_t k = 0; k < count; k++) {
        for (; at < powers[k]; at++) power *= u;
        out[k] = power;
    }
}

real rational_exchange::side_value(zil::array<int> const &powers, zil::array<real> const &c,
                                   real const &x) const
{
    real values[rational_max_degree + 1];
    basis(powers, x, values);
    real sum;
    for (int64_t k = 0; k < c.m_count; k++) sum += c[k] * values[k];
    return sum;
}

real rational_exchange::scale_at(real const &x) const
{
    if (!m_problem.g) return zil::real_one();
    real g = finite_value(*m_problem.g, x, m_problem.xmin, m_problem.xmax);
    if (g.is_marker() || g.is_zero()) return not_finite();
    return zil::fabs(g);
}

real rational_exchange::fixed_at(real const &x) const
{
    real sum;
    for (int64_t k = 0; k < m_problem.fixed_powers.m_count; k++)
        sum += m_problem.fixed_values[k] * zil::pow(x, real(m_problem.fixed_powers[k]));
    return sum;
}

real rational_exchange::error_at(real const &x) const
{
    real f = finite_value(*m_problem.f, x, m_problem.xmin, m_problem.xmax);
    real w = scale_at(x);
    if (f.is_marker() || w.is_marker()) return not_finite();
    real q = side_value(m_problem.denominator, m_b, x);
    if (q.is_zero()) return not_finite();
    return ((side_value(m_problem.numerator, m_a, x) + fixed_at(x)) / q - f) / w;
}

zil::String rational_exchange::type_text() const
{
    int top = m_problem.numerator.last();
    if (m_problem.fixed_powers.m_count > 0) top = std::max(top, m_problem.fixed_powers.last());
    return zil::String::format("%d/%d", top + m_shift, m_problem.denominator.last());
}

// f, |g| and the bases on 32 samples per alternation of the Chebyshev grid.
bool rational_exchange::sample_grid(rational_result &out)
{
    zil::array<real> grid = chebyshev_grid(scan_grid_count(m_refs - 2));
    int64_t const count = grid.m_count;
    m_x.resize(count);
    m_f.resize(count);
    m_w.resize(count);
    m_phi.resize(count * m_na);
    m_psi.resize(count * m_nb);
    m_fix.resize(count);
    zil::array<bool> bad;
    bad.resize(count, false);
    in_slices(m_pool, count, [&](int, int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; i++) {
            real const &t = grid[i];
            real x = t == real(-1) ? m_problem.xmin
                                   : (t == real(1) ? m_problem.xmax : m_center + m_half * t);
            m_x[i] = x;
            sampled_values const *known = m_problem.samples;
            if (known && known->x.m_count == count && known->x[i] == x) {
                m_f[i] = known->f[i];
                real const &g = m_problem.g ? known->g[i] : zil::real_one();
                m_w[i] = g.is_marker() || g.is_zero() ? not_finite() : zil::fabs(g);
            } else {
                m_f[i] = finite_value(*m_problem.f, x, m_problem.xmin, m_problem.xmax);
                m_w[i] = scale_at(x);
            }
            bad[i] = m_f[i].is_marker() || m_w[i].is_marker();
            m_fix[i] = fixed_at(x);
            basis(m_problem.numerator, x, &m_phi[i * m_na]);
            basis(m_problem.denominator, x, &m_psi[i * m_nb]);
        }
    });
    for (int64_t i = 0; i < count; i++) {
        if (!bad[i]) continue;
        out.message = not_finite_message(m_problem.names, m_x[i], real());
        return false;
    }
    return true;
}

// Whether a peak of the alternation lies strictly between an end of the range and the grid's
// first point beside it: the peaks crowd there beyond what the grid resolves (sqrt(x) on [0,
// 1], whose peaks near 0 shrink geometrically), and more of them may hide in that interval.
bool rational_exchange::crowded_end(zil::array<extremum> const &alternation, bool low) const
{
    int64_t const count = m_x.m_count;
    real const &end = low ? m_x[0] : m_x[count - 1];
    real const &next = low ? m_x[1] : m_x[count - 2];
    for (extremum const &e : alternation)
        if (e.x != end && (low ? e.x < next : e.x > next)) return true;
    return false;
}

// Points between one end and its neighbour on the grid, in geometric steps towards the end
// (each half the gap before it, to 2^-96 of the first gap), with f, |g| and the bases
// at each, merged into the grid in order.
bool rational_exchange::grade_end(bool low, rational_result &out)
{
    constexpr int graded_points = 96;
    int64_t const count = m_x.m_count;
    real const end = low ? m_x[0] : m_x[count - 1];
    real gap = low ? m_x[1] - end : end - m_x[count - 2];
    zil::array<real> added;
    for (int k = 0; k < graded_points; k++) {
        gap = zil::ldexp(gap, -1);
        real const x = low ? end + gap : end - gap;
        if (x == end) break;
        added.push(x);
    }
    int64_t const more = added.m_count;
    zil::array<real> f, w, phi, psi, fix;
    fix.resize(more);
    f.resize(more);
    w.resize(more);
    phi.resize(more * m_na);
    psi.resize(more * m_nb);
    in_slices(m_pool, more, [&](int, int64_t begin, int64_t end_at) {
        for (int64_t i = begin; i < end_at; i++) {
            f[i] = finite_value(*m_problem.f, added[i], m_problem.xmin, m_problem.xmax);
            w[i] = scale_at(added[i]);
            fix[i] = fixed_at(added[i]);
            basis(m_problem.numerator, added[i], &phi[i * m_na]);
            basis(m_problem.denominator, added[i], &psi[i * m_nb]);
        }
    });
    for (int64_t i = 0; i < more; i++) {
        if (!f[i].is_marker() && !w[i].is_marker()) continue;
        out.message = not_finite_message(m_problem.names, added[i], real());
        return false;
    }
    // The low end's points go in after its first point, nearest it first; the high end's
    // before its last, nearest it last.
    zil::array<real> x, nf, nw, nphi, npsi, nfix;
    auto take = [&](zil::array<real> const &from_x, zil::array<real> const &from_f,
                    zil::array<real> const &from_w, zil::array<real> const &from_fix,
                    zil::array<real> const &from_phi, zil::array<real> const &from_psi,
                    int64_t i) {
        x.push(from_x[i]);
        nf.push(from_f[i]);
        nw.push(from_w[i]);
        nfix.push(from_fix[i]);
        for (int j = 0; j < m_na; j++) nphi.push(from_phi[i * m_na + j]);
        for (int k = 0; k < m_nb; k++) npsi.push(from_psi[i * m_nb + k]);
    };
    auto take_grid = [&](int64_t i) { take(m_x, m_f, m_w, m_fix, m_phi, m_psi, i); };
    auto take_added = [&](int64_t i) { take(added, f, w, fix, phi, psi, i); };
    if (low) {
        take_grid(0);
        for (int64_t i = more - 1; i >= 0; i--) take_added(i);
        for (int64_t i = 1; i < count; i++) take_grid(i);
    } else {
        for (int64_t i = 0; i + 1 < count; i++) take_grid(i);
        for (int64_t i = 0; i < more; i++) take_added(i);
        take_grid(count - 1);
    }
    m_x = x;
    m_f = nf;
    m_w = nw;
    m_phi = nphi;
    m_psi = npsi;
    m_fix = nfix;
    m_graded[low ? 0 : 1]++;
    return true;
}

// The points of an alternation, and where it has fewer than the reference holds, grid points
// in the middle of its widest gaps counted in grid points (the grid is densest where the peaks
// crowd): a first reference that keeps what the start found, which Chebyshev points would
// throw away.
zil::array<real> rational_exchange::filled_reference(zil::array<extremum> const &alternation) const
{
    zil::array<int64_t> at;
    int64_t i = 0;
    for (extremum const &e : alternation) {
        while (i + 1 < m_x.m_count && m_x[i] < e.x) i++;
        // The grid point nearest the peak, once: two peaks in one interval share one point.
        int64_t k = i > 0 && e.x - m_x[i - 1] < m_x[i] - e.x ? i - 1 : i;
        if (at.m_count == 0 || at.last() < k) at.push(k);
    }
    while (at.m_count < m_refs) {
        // The gap before the first point, between two, or after the last.
        int64_t best = -1, width = -1;
        for (int64_t g = 0; g <= at.m_count; g++) {
            int64_t const lo = g == 0 ? -1 : at[g - 1];
            int64_t const hi = g == at.m_count ? m_x.m_count : at[g];
            if (hi - lo > width) width = hi - lo, best = g;
        }
        if (width < 2) break;
        int64_t const lo = best == 0 ? -1 : at[best - 1];
        int64_t const hi = best == at.m_count ? m_x.m_count : at[best];
        at.push(0);
        for (int64_t g = at.m_count - 1; g > best; g--) at[g] = at[g - 1];
        at[best] = best == 0 ? 0 : (best + 1 == at.m_count ? m_x.m_count - 1 : (lo + hi) / 2);
    }
    zil::array<real> reference;
    for (int64_t k : at) reference.push(m_x[k]);
    return reference;
}

// A linearised least-squares fit on some of the grid's points, min sum l_i ((p - f q) / (|g|
// q_last))^2 with q_last the previous step's q (Sanathanan and Koerner) and Lawson's weights
// l_i growing with the error: near the best fit, whose error nearly equioscillates, so that
// its peaks make a reference close to the best one.
bool rational_exchange::start_fit(int steps, bool may_end_early)
{
    int const unknowns = m_na + m_nb - 1;
    int64_t const count = m_x.m_count;
    zil::array<int64_t> rows;
    for (int64_t i = 0; i < count; i += start_stride) rows.push(i);
    if (rows.last() != count - 1) rows.push(count - 1);
    int64_t const used = rows.m_count;
    zil::array<real> lawson, q_last, rows_of;
    lawson.resize(used, zil::real_one() / real(static_cast<int>(used)));
    q_last.resize(used, zil::real_one());
    int const width = unknowns + 1;
    rows_of.resize(used * width); // row r of the scaled system, its right-hand side last
    m_a.resize(m_na);
    m_b.resize(m_nb);
    for (int step = 0; step < steps; step++) {
        for (int64_t r = 0; r < used; r++) {
            int64_t i = rows[r];
            real *row = &rows_of[r * width];
            real scale = zil::sqrt(lawson[r]) / (m_w[i] * q_last[r]);
            for (int j = 0; j < m_na; j++) row[j] = m_phi[i * m_na + j] * scale;
            for (int k = 1; k < m_nb; k++) row[m_na + k - 1] = -m_f[i] * m_psi[i * m_nb + k] * scale;
            row[unknowns] = (m_f[i] * m_psi[i * m_nb] - m_fix[i]) * scale;
        }
        // The normal equations, a column of them to a job: each element is one sum over the
        // rows in their order, whichever worker forms it.
        matrix normal(unknowns);
        zil::array<real> rhs;
        rhs.resize(unknowns);
        m_pool.run(unknowns, [&](int c) {
            for (int64_t r = 0; r < used; r++) {
                real const *row = &rows_of[r * width];
                for (int d = c; d < unknowns; d++) normal(c, d) += row[c] * row[d];
                rhs[c] += row[c] * row[unknowns];
            }
        });
        for (int c = 0; c < unknowns; c++)
            for (int d = 0; d < c; d++) normal(c, d) = normal(d, c);
        if (!solve_in_place(normal, rhs)) return true;
        for (int j = 0; j < m_na; j++) m_a[j] = rhs[j];
        m_b[0] = zil::real_one();
        for (int k = 1; k < m_nb; k++) m_b[k] = rhs[m_na + k - 1];
        real total;
        peak_runs runs;
        for (int64_t r = 0; r < used; r++) {
            int64_t i = rows[r];
            real p = m_fix[i], q;
            for (int j = 0; j < m_na; j++) p += m_a[j] * m_phi[i * m_na + j];
            for (int k = 0; k < m_nb; k++) q += m_b[k] * m_psi[i * m_nb + k];
            if (q.is_zero()) return true;
            q_last[r] = zil::fabs(q);
            real const e = (p / q - m_f[i]) / m_w[i];
            runs.add(e);
            // The first steps settle q; Lawson's weights then move the fit towards the best.
            if (step >= steps / 4) lawson[r] *= zil::fabs(e);
            total += lawson[r];
        }
        if (total.is_zero()) return true;
        runs.close();
        // A fit whose error already alternates at enough points, its peaks within a small
        // factor of each other, puts the reference near the best one: the exchange takes it
        // from there in about as many steps as from the reweighted fits, which cost more.
        if (may_end_early && runs.count >= m_refs && runs.smallest * near_equal_peaks >= runs.largest)
            return false;
        for (real &l : lawson) l /= total;
    }
    return true;
}

// Newton's method on p(x_i) - (f_i + (-1)^i h |g_i|) q(x_i) = 0 from the current p, q and h.
bool rational_exchange::level_at(zil::array<real> const &x)
{
    int const n = m_refs;
    zil::array<real> f, w, phi, psi, fix;
    f.resize(n);
    w.resize(n);
    fix.resize(n);
    phi.resize(n * m_na);
    psi.resize(n * m_nb);
    for (int i = 0; i < n; i++) {
        f[i] = finite_value(*m_problem.f, x[i], m_problem.xmin, m_problem.xmax);
        w[i] = scale_at(x[i]);
        if (f[i].is_marker() || w[i].is_marker()) return false;
        fix[i] = fixed_at(x[i]);
        basis(m_problem.numerator, x[i], &phi[i * m_na]);
        basis(m_problem.denominator, x[i], &psi[i * m_nb]);
    }
    for (int step = 0; step < newton_limit; step++) {
        matrix jacobian(n);
        zil::array<real> rhs;
        rhs.resize(n);
        for (int i = 0; i < n; i++) {
            real sign_w = i % 2 ? -w[i] : w[i];
            real target = f[i] + m_h * sign_w;
            real p = fix[i], q;
            for (int j = 0; j < m_na; j++) {
                p += m_a[j] * phi[i * m_na + j];
                jacobian(i, j) = phi[i * m_na + j];
            }
            for (int k = 0; k < m_nb; k++) q += m_b[k] * psi[i * m_nb + k];
            for (int k = 1; k < m_nb; k++) jacobian(i, m_na + k - 1) = -target * psi[i * m_nb + k];
            jacobian(i, n - 1) = -sign_w * q;
            rhs[i] = target * q - p;
        }
        if (!solve_in_place(jacobian, rhs, &m_pool)) return false;
        for (int j = 0; j < m_na; j++) m_a[j] += rhs[j];
        for (int k = 1; k < m_nb; k++) m_b[k] += rhs[m_na + k - 1];
        m_h += rhs[n - 1];
        // The level is known to the rounding of the equations, which are of the size of f.
        if (zil::fabs(rhs[n - 1]) <=
            zil::max(zil::ldexp(zil::fabs(m_h), -thresholds::rounding_bits),
                     zil::ldexp(m_gap, -gap_bits)) +
                m_noise)
            return true;
    }
    return false;
}

// Newton's method finds the eigenvalue nearest its start, which for a start far from the best
// (the first reference of a poor fit) may be one whose q changes sign. Other starts for h,
// from the same p and q, then look for the one whose q keeps its sign.
bool rational_exchange::level_from_branches(zil::array<real> const &x)
{
    zil::array<real> const a = m_a, b = m_b;
    real const h = m_h;
    const double factors[] = {1, 0.5, 2, 0.25, 4, 0.1, 10, -1, 0};
    for (double factor : factors) {
        m_a = a;
        m_b = b;
        m_h = h * real(factor);
        if (level_at(x) && positive_denominator()) {
            m_q_checked = true;
            return true;
        }
    }
    return false;
}

// Where the whole exchange leaps too far (the peaks of a start that missed a crowd of them at an
// end, each step's reference reaching a few times deeper into it), the levelled solution at the
// new reference may have a pole on the range: the step is then shortened, each reference point
// moved a part of its way from the last levelled reference, solved from that reference's p, q
// and h. Both references are ascending, so every point between them is.
bool rational_exchange::damped_level(zil::array<real> const &from, zil::array<real> &to)
{
    if (from.m_count != to.m_count) return false;
    for (int part = 1; part <= damping_halvings; part++) {
        zil::array<real> x = from;
        for (int64_t i = 0; i < x.m_count; i++) x[i] += zil::ldexp(to[i] - from[i], -part);
        m_a = levelled_a;
        m_b = levelled_b;
        m_h = levelled_h;
        if (level_from_branches(x)) {
            to = x;
            return true;
        }
    }
    return false;
}

// Where the error's peaks alternate fewer times than the reference holds (a step of a poor
// start), the largest peak alone takes the place of a reference point, the one of its sign
// beside it, which keeps the reference alternating: the classic single-point exchange. False
// where the largest peak is a reference point already.
bool rational_exchange::single_exchange(zil::array<real> &reference,
                                        zil::array<extremum> const &peaks) const
{
    if (!peaks.m_count) return false;
    extremum top = peaks[0];
    for (extremum const &p : peaks)
        if (zil::fabs(p.e) > zil::fabs(top.e)) top = p;
    int64_t const n = reference.m_count;
    int64_t at = 0;
    while (at < n && reference[at] < top.x) at++;
    if (at < n && reference[at] == top.x) return false;
    // The error at reference point i has the sign of h times (-1)^i.
    auto sign_at = [&](int64_t i) { return m_h.is_negative() != (i % 2 == 1); };
    bool const negative = top.e.is_negative();
    if (at == 0) {
        if (sign_at(0) != negative) {
            for (int64_t i = n - 1; i > 0; i--) reference[i] = reference[i - 1];
            reference[0] = top.x;
        } else
            reference[0] = top.x;
    } else if (at == n) {
        if (sign_at(n - 1) != negative) {
            reference.remove(0, 1);
            reference.push(top.x);
        } else
            reference[n - 1] = top.x;
    } else
        reference[sign_at(at - 1) == negative ? at - 1 : at] = top.x;
    return true;
}

// The alternating extrema of a list of refined peaks in order: of each run of one sign the
// largest, then, while there are more than the reference holds, the smallest dropped with its
// smaller neighbour (or alone at an end), which keeps the signs alternating.
zil::array<extremum> rational_exchange::alternating(zil::array<extremum> const &peaks) const
{
    zil::array<extremum> runs;
    for (extremum const &p : peaks) {
        if (p.e.is_zero()) continue;
        if (runs.m_count > 0 && runs.last().e.is_negative() == p.e.is_negative()) {
            if (zil::fabs(p.e) > zil::fabs(runs.last().e)) runs.last() = p;
            continue;
        }
        runs.push(p);
    }
    while (runs.m_count > m_refs) {
        int64_t low = 0;
        for (int64_t i = 1; i < runs.m_count; i++)
            if (zil::fabs(runs[i].e) < zil::fabs(runs[low].e)) low = i;
        if (low == 0 || low == runs.m_count - 1) {
            runs.remove(low, 1);
            continue;
        }
        int64_t from = zil::fabs(runs[low - 1].e) < zil::fabs(runs[low + 1].e) ? low - 1 : low;
        runs.remove(from, 2);
    }
    return runs;
}

// The error of the current p / q on the grid, its peaks refined by the one global scan, and the
// alternation they make. False, with the message, where q vanishes on the grid or the error is
// not finite.
bool rational_exchange::scan(zil::array<extremum> &alternation, real &largest,
                             rational_result &out)
{
    int64_t const count = m_x.m_count;
    error_scan::samples s;
    s.at = m_x;
    s.error.resize(count);
    zil::array<bool> pole;
    pole.resize(count, false);
    in_slices(m_pool, count, [&](int, int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; i++) {
            real p = m_fix[i], q;
            for (int j = 0; j < m_na; j++) p += m_a[j] * m_phi[i * m_na + j];
            for (int k = 0; k < m_nb; k++) q += m_b[k] * m_psi[i * m_nb + k];
            pole[i] = q.is_zero();
            s.error[i] = pole[i] ? real() : (p / q - m_f[i]) / m_w[i];
        }
    });
    // The q a levelling has just checked needs no second check.
    bool const positive = m_q_checked || positive_denominator();
    m_q_checked = false;
    if (!positive) {
        real sampled;
        for (int64_t i = 0; i < count; i++)
            if (!pole[i]) sampled = zil::max(sampled, zil::fabs(s.error[i]));
        out.message = pole_message(zil::max(zil::fabs(m_h), sampled));
        return false;
    }
    error_scan::request r;
    r.degree = m_refs - 2;
    r.error = [&](real const &x) { return error_at(x); };
    r.tolerance = [&](real const &lo, real const &hi) {
        return zil::max(m_tolerance * (hi - lo), zil::ldexp(zil::fabs(hi), -thresholds::rounding_bits));
    };
    zil::array<error_scan::refined> found = error_scan::refine(s, r, &m_pool);
    zil::array<extremum> peaks;
    largest = real();
    for (error_scan::refined const &o : found) {
        if (o.found.failed) {
            out.message = not_finite_message(m_problem.names, o.found.x, real());
            return false;
        }
        if (o.other_sign && !(o.found.value > real())) continue;
        bool negative = o.other_sign ? !s.error[o.sample < 0 ? 0 : o.sample].is_negative()
                                     : s.error[o.sample].is_negative();
        if (o.other_sign) {
            real e = error_at(o.found.x);
            negative = e.is_negative();
        }
        extremum x{o.found.x, negative ? -o.found.value : o.found.value};
        largest = zil::max(largest, o.found.value);
        peaks.push(x);
    }
    for (real const &e : s.error) largest = zil::max(largest, zil::fabs(e));
    std::sort(peaks.begin(), peaks.end(),
              [](extremum const &a, extremum const &b) { return a.x < b.x; });
    alternation = alternating(peaks);
    m_alternations = 0;
    bool last_negative = false;
    for (extremum const &p : peaks) {
        if (!(zil::fabs(p.e) >= largest - largest / 1000000)) continue;
        if (m_alternations == 0 || p.e.is_negative() != last_negative) m_alternations++;
        last_negative = p.e.is_negative();
    }
    return true;
}

// Where q changes sign on the range: a pole beside a zero of p with a tiny residue is a
// Froissart doublet, which the message names (a lower type has the function without it);
// otherwise no p / q without a pole was found.
zil::String rational_exchange::pole_message(real const &level) const
{
    rational_result now;
    in_powers_of_x(now);
    if (m_shift > 0) now.p = now.p.times_root(real(), m_shift);
    doublet const d = find_doublet(now.p, now.q, m_problem.xmin, m_problem.xmax, level);
    if (d.found)
        return zil::String::format("the rational function of type %s found has %s",
                                   type_text().c_str(), doublet_text(d).c_str());
    return zil::String::format(
        "no rational function of type %s without a pole on the range was found",
        type_text().c_str());
}

// q keeps one sign on the closed range: at every sample, and at the refined minima of |q|
// between them, where a pair of close zeros would hide.
bool rational_exchange::positive_denominator() const
{
    int64_t const count = m_x.m_count;
    zil::array<real> q;
    q.resize(count);
    for (int64_t i = 0; i < count; i++) {
        for (int k = 0; k < m_nb; k++) q[i] += m_b[k] * m_psi[i * m_nb + k];
        if (q[i].is_zero() || q[i].is_negative() != q[0].is_negative()) return false;
    }
    bool negative = q[0].is_negative();
    search::function low = [&](real const &x) {
        real v = side_value(m_problem.denominator, m_b, x);
        return negative ? v : -v;
    };
    for (int64_t i = 1; i + 1 < count; i++) {
        if (!(zil::fabs(q[i]) < zil::fabs(q[i - 1]) && zil::fabs(q[i]) <= zil::fabs(q[i + 1])))
            continue;
        search::point m = search::maximum(low, m_x[i - 1], m_x[i + 1], m_x[i], negative ? q[i] : -q[i],
                                          m_tolerance * (m_x[i + 1] - m_x[i - 1]));
        if (!m.value.is_negative()) return false;
    }
    return true;
}

// The terms below the working precision of the largest on the range dropped: an exact fit of
// a lower type leaves its unused coefficients at the rounding of the solve.
zil::polynomial<real> rational_exchange::without_noise(zil::polynomial<real> s) const
{
    real largest;
    for (int k = 0; k <= s.degree(); k++)
        largest = zil::max(largest, zil::fabs(s[k]) * zil::pow(m_unit, real(k)));
    real const floor = zil::ldexp(largest, -thresholds::noise_bits);
    for (int k = 0; k <= s.degree(); k++)
        if (zil::fabs(s[k]) * zil::pow(m_unit, real(k)) <= floor) s.m_coefficients[k] = real();
    s.reduce_degree();
    return s;
}

// p and q in powers of x, q's constant coefficient (or, where it has none, its leading one)
// scaled to exactly 1.
void rational_exchange::in_powers_of_x(rational_result &out) const
{
    auto side = [&](zil::array<int> const &powers, zil::array<real> const &c) {
        zil::polynomial<real> s;
        if (m_chebyshev)
            return polynomial_in_x(zil::from_chebyshev(c), m_problem.xmin, m_problem.xmax);
        s.m_coefficients.resize(powers.last() + 1);
        for (int64_t k = 0; k < powers.m_count; k++)
            s.m_coefficients[powers[k]] = c[k] / zil::pow(m_unit, real(powers[k]));
        s.reduce_degree();
        return s;
    };
    zil::polynomial<real> p = side(m_problem.numerator, m_a);
    for (int64_t k = 0; k < m_problem.fixed_powers.m_count; k++) {
        int const power = m_problem.fixed_powers[k];
        if (p.degree() < power) p.m_coefficients.resize(power + 1);
        p.m_coefficients[power] = m_problem.fixed_values[k];
    }
    out.p = without_noise(p);
    out.q = without_noise(side(m_problem.denominator, m_b));
    // A q without a constant term (-10/x on [1, 2]) is scaled by its leading coefficient.
    int const at = out.q[0].is_zero() ? out.q.degree() : 0;
    if (at < 0) return;
    real unit = out.q[at];
    for (real &c : out.p.m_coefficients) c /= unit;
    for (real &c : out.q.m_coefficients) c /= unit;
    out.q.m_coefficients[at] = zil::real_one();
}

// From a start that ended early, and where that fails (a reference whose levelled q has a
// pole, no convergence) from the full reweighted start: the early start is the cheaper one
// where f is smooth, the full one the surer where the best's peaks are far from equal in the
// first fits.
rational_result rational_exchange::run(solve_observer *observer)
{
    rational_result out = attempt(observer, true);
    if (out.ok || m_full_start || (observer && observer->cancelled())) return out;
    m_graded[0] = m_graded[1] = 0;
    m_q_checked = false;
    return attempt(observer, false);
}

rational_result rational_exchange::attempt(solve_observer *observer, bool early_start)
{
    rational_result out;
    m_full_start = true; // nothing to try again where the grid itself fails
    if (!sample_grid(out)) return out;
    m_full_start = start_fit(lawson_steps, early_start);
    zil::array<extremum> alternation;
    real largest;
    real size;
    for (int64_t i = 0; i < m_f.m_count; i++) size = zil::max(size, zil::fabs(m_f[i] / m_w[i]));
    real const noise = zil::ldexp(size, -thresholds::noise_bits);
    m_noise = noise;
    if (!scan(alternation, largest, out)) return out;
    // Peaks crowding at an end beyond the grid (sqrt(x) at 0): that end graded and the start
    // scanned again, so that the first reference reaches into the crowd; fitting the start
    // again on the graded grid costs more steps than it saves.
    for (int again = 0; again < grading_limit; again++) {
        bool graded = false;
        for (bool low : {true, false}) {
            if (!crowded_end(alternation, low)) continue;
            if (!grade_end(low, out)) return out;
            graded = true;
        }
        if (!graded) break;
        if (!scan(alternation, largest, out)) return out;
    }
    m_h = real();
    // f is itself of the type (or lower): the fit is exact to the working precision.
    bool exact = largest <= noise;
    if (!exact && alternation.m_count == m_refs) {
        real sum;
        for (int i = 0; i < m_refs; i++) sum += i % 2 ? -alternation[i].e : alternation[i].e;
        m_h = sum / real(m_refs);
    }
    m_gap = largest - zil::fabs(m_h);
    zil::array<real> reference;
    if (!exact) reference = filled_reference(alternation);
    bool converged = false;
    for (int step = 0; !exact && step < exchange_limit; step++) {
        if (observer && observer->cancelled()) {
            out.message = "cancelled";
            return out;
        }
        if (observer) observer->iteration(step);
        out.iterations = step + 1;
        if (!level_from_branches(reference) && !damped_level(levelled, reference)) {
            out.message = zil::String::format(
                "the rational exchange of type %s found no levelled solution at its reference",
                type_text().c_str());
            return out;
        }
        levelled = reference;
        levelled_a = m_a;
        levelled_b = m_b;
        levelled_h = m_h;
        if (!scan(alternation, largest, out)) return out;
        m_gap = largest - zil::fabs(m_h);
        // A few gradings of each end reach peaks far below the grid's first spacing.
        bool graded = false;
        for (bool low : {true, false}) {
            if (m_graded[low ? 0 : 1] >= grading_limit || !crowded_end(alternation, low)) continue;
            if (!grade_end(low, out)) return out;
            graded = true;
        }
        if (graded && !scan(alternation, largest, out)) return out;
        if (observer) observer->error(largest);
        if (largest - zil::fabs(m_h) <= m_epsilon * zil::fabs(m_h) + noise) {
            converged = true;
            break;
        }
        if (observer) {
            rational_result now;
            in_powers_of_x(now);
            if (m_shift > 0) now.p = now.p.times_root(real(), m_shift);
            observer->rational_estimate(now.p, now.q);
        }
        if (alternation.m_count < m_refs && single_exchange(reference, alternation)) continue;
        if (alternation.m_count < m_refs) {
            out.message = zil::String::format(
                "the error of type %s alternates at only %d points, not %d: the best rational "
                "function of this type has a defect",
                type_text().c_str(), static_cast<int>(alternation.m_count), m_refs);
            return out;
        }
        reference.clear();
        for (extremum const &e : alternation) reference.push(e.x);
    }
    // The last step's single exchange, too, leaves a reference that was never levelled.
    if (!exact && !converged) {
        out.message = zil::String::format("the rational exchange of type %s did not converge",
                                          type_text().c_str());
        return out;
    }
    in_powers_of_x(out);
    out.exact = exact;
    out.alternations = m_alternations;
    out.level = zil::fabs(m_h);
    out.max_error = largest;
    out.reference = reference;
    out.ok = true;
    return out;
}

} // namespace

rational_result exchange_of_type(rational_problem const &problem, worker_pool &pool,
                                 solve_observer *observer, int shift)
{
    rational_exchange exchange(problem, pool, shift);
    return exchange.run(observer);
}
