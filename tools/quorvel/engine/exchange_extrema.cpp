// The extremum searches of an iteration: the zeros of p - F between the reference points,
// and in each segment between them (and beyond the ends where the error changes sign there)
// the largest error of the segment's sign, from the last reference point with a bracket as
// small as the change of the polynomial allows.
#include "engine/exchange_iteration.h"
#include "engine/function_limits.h"

#include "zil/math/real_math.h"

namespace exchange_iteration {

bool exchange::find_zeros()
{
    int count = m_points - 1;
    // The last zeros, of the polynomial before the last solve, where its reference was made
    // of that polynomial's extrema: each zero has moved about as far as an extremum.
    zil::array<real> last = m_zeros;
    bool hinted = m_refined && m_change_known && m_gap_known && last.m_count == count;
    m_zeros.resize(count);
    zil::array<failure_point> fails;
    fails.resize(count);
    m_pool.run(count, [&](int j) {
        search::function d = [&](real const &t) {
            real f = f_at(t);
            if (f.is_marker()) return f;
            return p_at(t) - f;
        };
        real a = m_reference[j], b = m_reference[j + 1];
        real da = difference_near(a, j), db = difference_near(b, j + 1);
        if (da.is_marker() || db.is_marker()) {
            fails[j].failed = true;
            fails[j].t = da.is_marker() ? a : b;
            return;
        }
        bool change = da.is_zero() || db.is_zero() || da.is_negative() != db.is_negative();
        if (!change) {
            // Only rounding separates the two: any point between will do.
            m_zeros[j] = (a + b) / 2;
            return;
        }
        // A zero only bounds the searches of the two extrema beside it, which lie well
        // inside their lobes, where the error is far from zero: 2^-12 of the bracket is
        // plenty, and each bit beyond costs evaluations. Where the zero cannot have moved
        // that far, the last one stands: it bounds the searches as well as one a few such
        // tolerances closer.
        real tolerance = zil::ldexp(b - a, -12);
        real w = zil::max(m_known_w[j], m_known_w[j + 1]);
        search::point z = hinted
                              ? search::zero_near(d, a, da, b, db, last[j],
                                                  hint_reach(b - a, m_level, w, real()), tolerance)
                              : search::zero(d, a, da, b, db, tolerance);
        if (z.failed) {
            fails[j].failed = true;
            fails[j].t = z.x;
            return;
        }
        m_zeros[j] = z.x;
    });
    return check(fails);
}

real exchange::extremum_tolerance() const
{
    // Quadratic convergence: the next gap is about the square of this one, and extrema
    // within a quarter of that (in t; a height to its square) spoil nothing. While the gap
    // is unknown (the first iteration) a millionth will do: the gap is then far above it,
    // and a level reached too early is caught by the scan, whose tolerance is the result's.
    real loose = zil::ldexp(zil::real_one(), -20);
    if (!m_gap_known) return loose;
    return zil::max(m_fine, zil::min(loose, m_gap * m_gap / 4));
}

// A tolerance for a search between lo and hi. Around a near-zero of the weight the error's
// lobes are as narrow as the dip, far below any absolute tolerance: a bracket narrower than
// the grid's spacing is searched to the same fraction of its own width.
real exchange::narrowed(real const &tolerance, real const &lo, real const &hi) const
{
    if (!m_problem.near_t || !(hi - lo < m_narrow)) return tolerance;
    return zil::min(tolerance, (hi - lo) * tolerance);
}

// The largest error of each run of one sign on the points packed around the features the grid
// does not resolve (near-zeros of the weight, 0, spikes of f): the segments' searches, bounded
// by tolerances and zeros found to fractions of their brackets, do not see lobes as narrow as
// these until one of their points is there.
void exchange::add_near_candidates(zil::array<value_at> &candidates) const
{
    if (!m_problem.near_t) return;
    zil::array<real> const &ts = *m_problem.near_t;
    int64_t count = ts.m_count;
    zil::array<real> es;
    es.resize(count);
    for (int64_t i = 0; i < count; i++) {
        real d = p_at(ts[i]) - (*m_problem.near_f)[i];
        es[i] = m_problem.w ? d * (*m_problem.near_w)[i] : d;
    }
    for (int64_t a = 0; a < count;) {
        int64_t b = a, top = a;
        while (b + 1 < count && es[b + 1].is_negative() == es[a].is_negative()) {
            b++;
            if (zil::fabs(es[b]) > zil::fabs(es[top])) top = b;
        }
        if (!es[top].is_zero()) candidates.push({ts[top], es[top]});
        a = b + 1;
    }
    sort_by_t(candidates);
}

// How far from a refined extremum (or zero) of the polynomial before the last solve that of
// the present one may lie, on a lobe of the given width where the error is e and the weight
// w: `floor`, the earlier search's own uncertainty, and the move by the change of the
// polynomial d, about width d w / (pi |e|) (Bernstein's bound on d'), allowed twenty times.
real exchange::hint_reach(real const &width, real const &e, real const &w, real const &floor) const
{
    if (!m_change_known || !m_gap_known) return width;
    real height = zil::fabs(e);
    real moved = m_change * w * 64;
    if (!(height > moved)) return width;
    return zil::max(floor, width * moved / height);
}

// The extremum of v on [lo, hi] from `start`, reference point j (-1: not one), where v is
// start_value: from there with a small bracket where the reference holds the extrema of the
// polynomial before the last solve.
search::point exchange::refine(search::function const &v, real const &lo, real const &hi,
                               real const &start, real const &start_value, int j) const
{
    real tolerance = narrowed(extremum_tolerance(), lo, hi);
    real f, w;
    if (j >= 0 && m_refined && known_at(start, j, f, w)) {
        real reach = hint_reach(hi - lo, start_value, w, m_searched * 16);
        if (reach * 2 < hi - lo)
            return search::maximum_near(v, lo, hi, start, start_value, reach, tolerance);
    }
    return search::maximum(v, lo, hi, start, start_value, tolerance);
}

// The largest of sign * e between an interval end and a zero `inner` of the error, searched
// from `start` (the reference point there, or the middle when null): the end itself when the
// error falls from it inwards and it is no lower than the start.
value_at exchange::end_extremum(real const &end, real const &inner, real const *start_point,
                                int start_index, int sign, failure_point &fail) const
{
    seen_values seen;
    search::function v = [&](real const &t) { return tracked_error(t, sign, seen); };
    auto v_near = [&](real const &t, int j) {
        real e = error_near(t, j);
        if (e.is_marker()) return e;
        return sign < 0 ? -e : e;
    };
    real ve = v_near(end, -1);
    if (ve.is_marker()) {
        fail.failed = true;
        fail.t = end;
        return {end, ve};
    }
    real width = inner - end;
    real step = end + zil::ldexp(width, -40);
    real vs = v(step);
    if (vs.is_marker()) {
        fail.failed = true;
        fail.t = step;
        return {end, ve};
    }
    real lo = end < inner ? end : inner;
    real hi = end < inner ? inner : end;
    real start = start_point ? *start_point : (lo + hi) / 2;
    int index = start_point ? start_index : -1;
    if (!(lo <= start && start <= hi)) {
        start = (lo + hi) / 2;
        index = -1;
    }
    real vi = v_near(start, index);
    if (vi.is_marker()) {
        fail.failed = true;
        fail.t = start;
        return {end, vi};
    }
    if (ve >= vs && ve >= vi) return {end, sign < 0 ? -ve : ve};
    search::point m = refine(v, lo, hi, start, vi, index);
    if (m.failed) {
        fail.failed = true;
        fail.t = m.x;
        return {m.x, m.value};
    }
    if (ve >= m.value) return {end, sign < 0 ? -ve : ve};
    return found_at(m, sign, seen);
}

// Segment j lies between zero j - 1 and zero j (the interval ends outside) and holds
// reference point j, where e has the sign of (-1)^j level.
value_at exchange::segment_extremum(int j, failure_point &fail) const
{
    int sign = ((j % 2 == 1) == m_level.is_negative()) ? 1 : -1;
    real const &r = m_reference[j];
    if (j == 0) return end_extremum(real(-1), m_zeros[0], &r, j, sign, fail);
    if (j == m_points - 1) return end_extremum(real(1), m_zeros[j - 1], &r, j, sign, fail);
    seen_values seen;
    search::function v = [&](real const &t) { return tracked_error(t, sign, seen); };
    real lo = m_zeros[j - 1], hi = m_zeros[j];
    real start = r;
    int index = j;
    if (!(lo <= start && start <= hi)) {
        start = (lo + hi) / 2;
        index = -1;
    }
    real sv = error_near(start, index);
    if (!sv.is_marker() && sign < 0) sv = -sv;
    search::point m = refine(v, lo, hi, start, sv, index);
    if (m.failed) {
        fail.failed = true;
        fail.t = m.x;
        return {m.x, m.value};
    }
    return found_at(m, sign, seen);
}

bool exchange::find_extrema(zil::array<value_at> &candidates)
{
    // n + 2 segments, and beyond each end one more when the error changes sign between the
    // end and the outermost extremum.
    int count = m_points;
    zil::array<value_at> found;
    found.resize(count + 2);
    zil::array<failure_point> fails;
    fails.resize(count + 2);
    zil::array<bool> extra;
    extra.resize(count + 2, false);
    m_pool.run(count, [&](int j) { found[j + 1] = segment_extremum(j, fails[j + 1]); });
    if (!check(fails)) return false;
    // Beyond the ends: the error at the end with the sign opposite to the outermost extremum.
    auto beyond = [&](int slot, real const &end, value_at const &outer) {
        real e = error_near(end, -1);
        if (e.is_marker()) {
            fails[slot].failed = true;
            fails[slot].t = end;
            return;
        }
        if (e.is_zero() || e.is_negative() == outer.e.is_negative() || end == outer.t) return;
        search::function d = [&](real const &t) {
            real f = f_at(t);
            if (f.is_marker()) return f;
            return p_at(t) - f;
        };
        // Without a weight the error at the outermost extremum is p - F itself.
        real de = difference_near(end, -1), dout = m_problem.w ? d(outer.t) : outer.e;
        if (de.is_marker() || dout.is_marker()) return;
        real lo = end < outer.t ? end : outer.t, hi = end < outer.t ? outer.t : end;
        real dlo = end < outer.t ? de : dout, dhi = end < outer.t ? dout : de;
        search::point z = search::zero(d, lo, dlo, hi, dhi, narrowed(m_tolerance, lo, hi));
        if (z.failed) {
            fails[slot].failed = true;
            fails[slot].t = z.x;
            return;
        }
        int sign = e.is_negative() ? -1 : 1;
        found[slot] = end_extremum(end, z.x, nullptr, -1, sign, fails[slot]);
        if (found[slot].t == z.x || found[slot].e.is_zero()) return;
        extra[slot] = true;
    };
    m_pool.run(2, [&](int side) {
        if (side == 0)
            beyond(0, real(-1), found[1]);
        else
            beyond(count + 1, real(1), found[count]);
    });
    if (!check(fails)) return false;
    m_searched = extremum_tolerance();
    candidates.clear();
    if (extra[0]) candidates.push(found[0]);
    for (int j = 1; j <= count; j++) candidates.push(found[j]);
    if (extra[count + 1]) candidates.push(found[count + 1]);
    return true;
}

} // namespace exchange_iteration
