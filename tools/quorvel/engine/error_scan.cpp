#include "engine/error_scan.h"

#include "engine/grid.h"
#include "engine/thresholds.h"

#include "zil/math/real_math.h"

using zil::real;

namespace error_scan {

void merge(samples &s, zil::array<real> const &at, zil::array<real> const &error,
           zil::array<real> const *side)
{
    bool const sided = s.side.m_count > 0 && side;
    samples merged;
    for (int64_t k : search::merged_order(s.at, at)) {
        bool const sample = k >= 0;
        int64_t const i = sample ? k : -1 - k;
        merged.at.push(sample ? s.at[i] : at[i]);
        merged.error.push(sample ? s.error[i] : error[i]);
        if (sided) merged.side.push(sample ? s.side[i] : (*side)[i]);
    }
    s = static_cast<samples &&>(merged);
}

zil::array<int> chosen_peaks(zil::array<real> const &error, int degree, bool rounding)
{
    int const count = static_cast<int>(error.m_count) - 1;
    int const limit = peak_limit(count, degree);
    if (rounding) {
        real top;
        for (real const &e : error) top = zil::max(top, zil::fabs(e));
        return search::largest_peaks(error, limit, top / 2, false);
    }
    zil::array<int> peaks = search::largest_peaks(error, limit, real());
    for (int a = 0; a <= count && peaks.m_count < 2 * limit;) {
        int b = a;
        while (b < count && !error[b + 1].is_zero() && !error[a].is_zero() &&
               error[b + 1].is_negative() == error[a].is_negative())
            b++;
        int top_at = a;
        for (int i = a; i <= b; i++)
            if (zil::fabs(error[i]) > zil::fabs(error[top_at])) top_at = i;
        bool listed = false;
        for (int k : peaks) listed = listed || k == top_at;
        if (!listed && !error[top_at].is_zero()) peaks.push(top_at);
        a = b + 1;
    }
    return peaks;
}

namespace {

// For each chosen peak, the hint it takes (-1: none): the nearest not yet taken between its
// neighbours. An end has none; it is searched from itself.
zil::array<int> matched_hints(samples const &s, zil::array<int> const &peaks,
                              zil::array<real> const *hints, zil::array<bool> &taken)
{
    int const count = static_cast<int>(s.at.m_count) - 1;
    int const hint_count = hints ? static_cast<int>(hints->m_count) : 0;
    zil::array<int> hint_of;
    hint_of.resize(peaks.m_count, -1);
    taken.resize(hint_count, false);
    for (int64_t k = 0; k < peaks.m_count; k++) {
        int i = peaks[k];
        if (i == 0 || i == count) continue;
        int best = -1;
        for (int h = 0; h < hint_count; h++) {
            real const &x = (*hints)[h];
            if (taken[h] || !(s.at[i - 1] < x && x < s.at[i + 1])) continue;
            if (best < 0 || zil::fabs(x - s.at[i]) < zil::fabs((*hints)[best] - s.at[i])) best = h;
        }
        if (best < 0) continue;
        taken[best] = true;
        hint_of[k] = best;
    }
    return hint_of;
}

// The inner samples where |e| dips between two neighbours of its own sign, by more than the
// rounding of their size: the error of a polynomial far from f (the fixed terms alone, an
// error of one relative to f) is flat but for its rounding, whose dips hide nothing.
zil::array<int> one_sign_dips(zil::array<real> const &e)
{
    zil::array<int> dips;
    int64_t const count = e.m_count - 1;
    for (int64_t i = 1; i < count; i++) {
        if (e[i - 1].is_zero() || e[i].is_zero() || e[i + 1].is_zero()) continue;
        bool negative = e[i].is_negative();
        if (e[i - 1].is_negative() != negative || e[i + 1].is_negative() != negative) continue;
        real const here = zil::fabs(e[i]), before = zil::fabs(e[i - 1]),
                   after = zil::fabs(e[i + 1]);
        if (!(here < before && here <= after)) continue;
        if (!(zil::min(before, after) - here > thresholds::rounding_of(zil::max(before, after))))
            continue;
        dips.push(static_cast<int>(i));
    }
    return dips;
}

} // namespace

// One function of about a hundred lines on purpose: its three kinds of job (lone hints, peaks,
// the other sign's lobes) share the samples, the request and the table of results the workers
// write into, which the lambdas capture; apart, each would take all of them as arguments.
zil::array<refined> refine(samples const &s, request const &r, worker_pool *pool)
{
    int const count = static_cast<int>(s.at.m_count) - 1;
    zil::array<int> peaks = chosen_peaks(s.error, r.degree, r.rounding);
    zil::array<bool> taken;
    zil::array<int> hint_of = matched_hints(s, peaks, r.hints, taken);
    zil::array<int> lone;
    if (r.lone_hints)
        for (int64_t h = 0; h < taken.m_count; h++)
            if (!taken[h] && r.lone_lo <= (*r.hints)[h] && (*r.hints)[h] <= r.lone_hi)
                lone.push(static_cast<int>(h));
    zil::array<int> dips;
    if (!r.rounding) dips = one_sign_dips(s.error);

    int const known = static_cast<int>(lone.m_count);
    int const chosen = static_cast<int>(peaks.m_count);
    zil::array<refined> out;
    out.resize(known + chosen + dips.m_count);
    search::function magnitude = [&](real const &x) {
        real e = r.error(x);
        if (e.is_marker()) return e;
        return zil::fabs(e);
    };
    auto lone_hint = [&](int k) {
        search::point &m = out[k].found;
        m.x = (*r.hints)[lone[k]];
        m.value = magnitude(m.x);
        m.failed = m.value.is_marker();
    };
    // A search of sample i's bracket to the full tolerance, or a first one to 2^-12 of it.
    auto tolerance_of = [&](int i, real const &lo, real const &hi, bool &coarse) {
        real tolerance = r.tolerance(lo, hi);
        coarse = coarse && zil::fabs(s.error[i]) < r.coarse_below;
        if (coarse) tolerance = zil::max(tolerance, zil::ldexp(hi - lo, -12));
        return tolerance;
    };
    auto peak = [&](int k, bool coarse) {
        refined &o = out[known + k];
        o = refined();
        int i = peaks[k];
        o.sample = i;
        o.found.x = s.at[i];
        o.found.value = zil::fabs(s.error[i]);
        real lo = i > 0 ? s.at[i - 1] : s.at[i];
        real hi = i < count ? s.at[i + 1] : s.at[i];
        if (!(lo < hi)) return;
        real tolerance = tolerance_of(i, lo, hi, coarse);
        o.tolerance = tolerance;
        o.coarse = coarse;
        real reach = hint_of[k] < 0 ? hi - lo : r.reach(i, lo, hi);
        if (!(reach * 2 < hi - lo)) {
            o.found = search::maximum(magnitude, lo, hi, s.at[i], zil::fabs(s.error[i]), tolerance);
            return;
        }
        real const &x = (*r.hints)[hint_of[k]];
        real e = r.error(x);
        if (e.is_marker()) {
            o.found.x = x;
            o.found.failed = true;
            return;
        }
        o.from_hint = true;
        o.hint = hint_of[k];
        o.hint_error = e;
        o.reach = reach;
        o.found = search::maximum_near(magnitude, lo, hi, x, zil::fabs(e), reach, tolerance);
    };
    auto lobe = [&](int k, bool coarse) {
        refined &o = out[known + chosen + k];
        o = refined();
        int i = dips[k];
        bool negative = s.error[i].is_negative();
        // The error of the other sign, positive where it has it.
        search::function other = [&](real const &x) {
            real e = r.error(x);
            if (e.is_marker()) return e;
            return negative ? e : -e;
        };
        real start = negative ? s.error[i] : -s.error[i];
        real const &lo = s.at[i - 1], &hi = s.at[i + 1];
        real tolerance = tolerance_of(i, lo, hi, coarse);
        o.other_sign = true;
        o.coarse = coarse;
        o.tolerance = tolerance;
        o.found = search::maximum(other, lo, hi, s.at[i], start, tolerance);
    };
    // One round, the longest first: an inner peak's search takes several evaluations in a
    // row, one at an end (where the error falls inwards) two, a lone hint one. Each job writes
    // its own entry.
    zil::array<int> jobs;
    for (int pass = 0; pass < 2; pass++)
        for (int k = 0; k < chosen; k++)
            if ((peaks[k] == 0 || peaks[k] == count) == (pass == 1)) jobs.push(known + k);
    for (int k = 0; k < dips.m_count; k++) jobs.push(known + chosen + k);
    for (int k = 0; k < known; k++) jobs.push(k);
    bool const coarse = r.coarse_below > real();
    auto run = [&](int j, bool first) {
        if (j < known)
            lone_hint(j);
        else if (j < known + chosen)
            peak(j - known, first && coarse);
        else
            lobe(j - known - chosen, first && coarse);
    };
    run_on(pool, static_cast<int>(jobs.m_count), [&](int job) { run(jobs[job], true); });
    // The first searches that came to reach the bound, again to the full tolerance.
    zil::array<int> again;
    for (int j : jobs)
        if (out[j].coarse && !out[j].found.failed && out[j].found.value >= r.coarse_below)
            again.push(j);
    run_on(pool, static_cast<int>(again.m_count), [&](int job) { run(again[job], false); });
    return out;
}

} // namespace error_scan
