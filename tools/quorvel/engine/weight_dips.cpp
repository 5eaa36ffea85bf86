#include "engine/weight_dips.h"

#include "engine/function_limits.h"
#include "engine/thresholds.h"

#include "zil/math/real_math.h"

#include <algorithm>

using zil::real;

namespace {

// Whether sample i of |g| is a dip well below the largest, which may touch zero between
// samples (a double zero midway between two samples leaves them equal, hence the non-strict
// test).
bool dips_at(zil::array<real> const &g, int64_t i, real const &scale)
{
    int64_t count = g.m_count - 1;
    real here = zil::fabs(g[i]);
    real before = i > 0 ? zil::fabs(g[i - 1]) : here,
         after = i < count ? zil::fabs(g[i + 1]) : here;
    return here <= before && here <= after && (here < before || here < after) &&
           here <= zil::ldexp(scale, -4);
}

// The lowest |g| between the samples beside dip i.
search::point dip_bottom(minimax_problem const &problem, sampled_values const &grid, int64_t i)
{
    int64_t count = grid.g.m_count - 1;
    search::function minus_g = [&](real const &x) {
        real y = finite_value(*problem.g, x, problem.xmin, problem.xmax);
        if (y.is_marker()) return y;
        return -zil::fabs(y);
    };
    real lo = i > 0 ? grid.x[i - 1] : grid.x[i];
    real hi = i < count ? grid.x[i + 1] : grid.x[i];
    return search::maximum(minus_g, lo, hi, grid.x[i], -zil::fabs(grid.g[i]),
                           zil::ldexp(problem.xmax - problem.xmin, -250));
}

// A zero at a corner of |g| (abs(x) where no sample falls on 0) is closed in on by golden
// sections only to the search's tolerance, where |g| is still about 2^-250 of the width: the
// line through two points on one side of the bottom found, 2^-200 and 2^-199 of the width
// away, meets zero at the corner, and g vanishes there if it is one.
bool corner_zero(minimax_problem const &problem, real const &lo, real const &hi, real const &bottom,
                 real const &tiny, real &corner)
{
    auto g_at = [&](real const &x) {
        return finite_value(*problem.g, x, problem.xmin, problem.xmax);
    };
    real step = zil::ldexp(problem.xmax - problem.xmin, -200);
    if (bottom - step * 2 < lo) step = -step;
    real x1 = bottom - step, x2 = bottom - step * 2;
    real g1 = g_at(x1), g2 = g_at(x2);
    if (g1.is_marker() || g2.is_marker() || g1 == g2) return false;
    corner = x1 - g1 * (x1 - x2) / (g1 - g2);
    if (!(corner > lo && corner < hi)) return false;
    real at = g_at(corner);
    return !at.is_marker() && zil::fabs(at) <= tiny;
}

} // namespace

dip_look classify_dip(minimax_problem const &problem, sampled_values const &grid, int64_t i,
                      real const &scale)
{
    dip_look out;
    zil::array<real> const &g = grid.g;
    int64_t count = g.m_count - 1;
    if (g[i].is_zero() || !dips_at(g, i, scale)) return out;
    for (int64_t j = i > 0 ? i - 1 : i; j < i + 1 && j < count; j++)
        if (!g[j].is_zero() && !g[j + 1].is_zero() && g[j].is_negative() != g[j + 1].is_negative())
            return out;
    out.bottom = dip_bottom(problem, grid, i);
    if (out.bottom.failed) {
        out.failed = true;
        return out;
    }
    out.dips = true;
    real lo = i > 0 ? grid.x[i - 1] : grid.x[i];
    real hi = i < count ? grid.x[i + 1] : grid.x[i];
    out.dip = {out.bottom.x, lo, hi};
    real tiny = thresholds::rounding_of(scale);
    out.below = zil::fabs(out.bottom.value) <= tiny;
    out.corner = corner_zero(problem, lo, hi, out.bottom.x, tiny, out.corner_x);
    return out;
}

// Around each dip, points at distances falling by sqrt 2 from the nearest sample inwards, for
// as long as |g| still falls towards the dip and three steps beyond: a weighted error's lobe
// there spans a factor of a few in distance, so each is seen on several points however narrow
// the dip. A dip the grid resolves gets none. The `extra` points join them (features of f the
// grid does not resolve). The points go to grid.near_x with f and g there; false, with the
// point, where one of them is not finite.
bool pack_close_points(minimax_problem const &problem, worker_pool *pool,
                       zil::array<weight_dip> const &dips, zil::array<real> const &extra,
                       sampled_values &grid, real &bad)
{
    auto g_at = [&](real const &x) {
        return problem.g ? finite_value(*problem.g, x, problem.xmin, problem.xmax)
                         : zil::real_one();
    };
    real width = problem.xmax - problem.xmin;
    zil::array<real> xs;
    for (weight_dip const &d : dips) {
        real bottom = zil::fabs(g_at(d.x));
        if (bottom.is_marker()) {
            bad = d.x;
            return false;
        }
        real h = zil::min(d.x - d.lo, d.hi - d.x);
        if (!(h > real())) h = zil::max(d.x - d.lo, d.hi - d.x);
        zil::array<real> points;
        bool on_grid = false;
        for (int64_t i = 0; i < grid.x.m_count && !on_grid; i++) on_grid = grid.x[i] == d.x;
        if (!on_grid) points.push(d.x);
        real floor = zil::ldexp(width, -thresholds::zero_point_bits);
        int beyond = -1;
        bool resolved = false;
        for (int k = 1; k < 2000 && beyond != 0; k++) {
            real delta = zil::ldexp(h, -k / 2);
            if (k % 2 == 1) delta /= zil::sqrt(real(2));
            if (delta < floor) break;
            real falls;
            for (int side = -1; side <= 1; side += 2) {
                real x = side < 0 ? d.x - delta : d.x + delta;
                if (x <= d.lo || x >= d.hi) continue;
                real g = zil::fabs(g_at(x));
                if (g.is_marker()) {
                    bad = x;
                    return false;
                }
                falls = zil::max(falls, g);
                points.push(x);
            }
            if (beyond < 0 && !(falls > bottom + bottom / 4)) {
                // Flat from the first step on: the grid sees this dip as it is.
                resolved = k == 1;
                beyond = 3;
            }
            if (beyond > 0) beyond--;
        }
        if (!resolved)
            for (real const &x : points) xs.push(x);
    }
    for (real const &x : extra) xs.push(x);
    std::sort(xs.begin(), xs.end(), [](real const &a, real const &b) { return a < b; });
    for (int64_t i = 0; i < xs.m_count; i++) {
        if (i > 0 && xs[i] == xs[i - 1]) continue;
        grid.near_x.push(xs[i]);
    }
    int64_t count = grid.near_x.m_count;
    grid.near_f.resize(count);
    grid.near_g.resize(count);
    // No more slices than points: a single point (0 alone) is not worth a round of the workers.
    int const slices = static_cast<int>(std::min<int64_t>(16, count));
    auto task = [&](int s) {
        for (int64_t i = s; i < count; i += slices) {
            grid.near_f[i] = finite_value(*problem.f, grid.near_x[i], problem.xmin, problem.xmax);
            grid.near_g[i] = g_at(grid.near_x[i]);
        }
    };
    run_on(pool, slices, task);
    for (int64_t i = 0; i < count; i++)
        if (grid.near_f[i].is_marker() || grid.near_g[i].is_marker()) {
            bad = grid.near_x[i];
            return false;
        }
    return true;
}
