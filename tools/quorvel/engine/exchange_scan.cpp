// The exchange's global scan of a converged iteration's error on the grid and the packed points.
#include "engine/exchange_iteration.h"
#include "engine/function_limits.h"

#include "zil/math/real_math.h"

namespace exchange_iteration {

// e on the scans' grid, from F and W where the first look gave them; false, with the
// failure, where e is not finite at a sample.
bool exchange::sample_grid(error_scan::samples &s, bool &cached)
{
    int count = m_problem.grid_count;
    s.at = chebyshev_grid(count);
    s.error.resize(count + 1);
    constexpr int slices = 16;
    zil::array<failure_point> fails;
    fails.resize(slices);
    zil::array<real> const *gf = m_problem.grid_f, *gw = m_problem.grid_w;
    cached = gf && gf->m_count == count + 1 && (!m_problem.w || (gw && gw->m_count == count + 1));
    m_pool.run(slices, [&](int k) {
        for (int i = k; i <= count; i += slices) {
            if (cached && !(*gf)[i].is_marker() && (!m_problem.w || !(*gw)[i].is_marker())) {
                real d = p_at(s.at[i]) - (*gf)[i];
                s.error[i] = m_problem.w ? d * (*gw)[i] : d;
                continue;
            }
            s.error[i] = error_at(s.at[i]);
            if (s.error[i].is_marker() && !fails[k].failed) {
                fails[k].failed = true;
                fails[k].t = s.at[i];
            }
        }
    });
    return check(fails);
}

// The global scan of e over [-1, 1] (error_scan.h): the largest |e| and where it is, and the
// refined peaks in order.
bool exchange::scan(value_at &peak, zil::array<value_at> &extrema,
                    zil::array<value_at> const &expected)
{
    error_scan::samples s;
    bool cached = false;
    if (!sample_grid(s, cached)) return false;
    int count = m_problem.grid_count;
    zil::array<real> const *gw = m_problem.grid_w;
    real top;
    for (real const &e : s.error) top = zil::max(top, zil::fabs(e));
    // An error that turns at most samples (f smooth but for a fast wave far below its size)
    // has peaks between them that no refinement from these samples finds; an error of
    // rounding turns everywhere and is confirmed as it is.
    real noise = zil::ldexp(noise_scale(), -noise_shift);
    if (top > zil::ldexp(noise, 8) && search::under_resolved(s.error, noise)) {
        problem_names const &names = m_problem.names;
        m_result.message =
            names.g ? zil::String("weighted error varies too fast to resolve on this range")
                    : zil::String::format("function varies too fast to resolve on this range: %s",
                                          names.f_text.c_str());
        return false;
    }
    // The multiplier at the samples, which the hints' reach needs.
    if (m_problem.w) {
        if (cached)
            s.side = *gw;
        else
            s.side.resize(count + 1, not_finite());
    }
    // The points packed around features the grid does not resolve join the samples in order.
    if (m_problem.near_t) {
        zil::array<real> const &nt = *m_problem.near_t;
        zil::array<real> ne;
        ne.resize(nt.m_count);
        for (int64_t k = 0; k < nt.m_count; k++) {
            real d = p_at(nt[k]) - (*m_problem.near_f)[k];
            ne[k] = m_problem.w ? d * (*m_problem.near_w)[k] : d;
            top = zil::max(top, zil::fabs(ne[k]));
        }
        error_scan::merge(s, nt, ne, m_problem.near_w);
        count = static_cast<int>(s.at.m_count) - 1;
    }
    error_scan::request r;
    r.degree = m_n;
    r.rounding = top <= zil::ldexp(noise, 8);
    r.error = [&](real const &t) { return error_at(t); };
    r.tolerance = [&](real const &lo, real const &hi) { return narrowed(m_tolerance, lo, hi); };
    // The extrema the last searches found (those of the polynomial before the last solve)
    // say where the sampled peaks are.
    zil::array<real> hints;
    for (value_at const &v : expected) hints.push(v.t);
    if (!m_problem.w || cached) r.hints = &hints;
    r.reach = [&](int i, real const &lo, real const &hi) {
        real w = m_problem.w ? s.side[i] : zil::real_one();
        if (w.is_marker()) return hi - lo;
        return hint_reach(hi - lo, s.error[i], w, m_searched * 16);
    };
    zil::array<error_scan::refined> found = error_scan::refine(s, r, &m_pool);
    zil::array<value_at> refined;
    // How far from its place a refined peak may lie, the largest over them.
    m_scan_reach = real();
    for (error_scan::refined const &o : found) {
        if (o.found.failed) return fail_at(o.found.x);
        if (o.other_sign) {
            if (!o.found.value.is_negative() && !o.found.value.is_zero())
                refined.push({o.found.x, error_at(o.found.x)});
            continue;
        }
        int i = o.sample;
        value_at v{s.at[i], s.error[i]};
        if (o.found.value > zil::fabs(s.error[i]))
            v = o.from_hint && o.found.x == (*r.hints)[o.hint]
                    ? value_at{o.found.x, o.hint_error}
                    : value_at{o.found.x, error_at(o.found.x)};
        refined.push(v);
        real reach = o.from_hint && o.reach <= o.tolerance ? o.reach : m_tolerance * 16;
        // A peak kept at an end of the range is exactly there.
        if (v.t == real(-1) || v.t == real(1)) reach = real();
        m_scan_reach = zil::max(m_scan_reach, reach);
    }
    peak = {s.at[0], s.error[0]};
    for (int i = 0; i <= count; i++)
        if (zil::fabs(s.error[i]) > zil::fabs(peak.e)) peak = {s.at[i], s.error[i]};
    for (value_at const &v : refined)
        if (zil::fabs(v.e) > zil::fabs(peak.e)) peak = v;
    sort_by_t(refined);
    extrema = refined;
    return true;
}

} // namespace exchange_iteration
