// The measurement of any polynomial's weighted error |p - f| / |g| against the user's own f
// and g: the verification of a solve's result and the measurement of a printed one. What it
// decides: the global maximum and the refined peaks, or that the error is not finite. It costs
// one evaluation of f and g per sample of the problem's grid (none where a solve's samples are
// given) and a Brent search per sampled peak, on the workers.
#include "engine/error_measure.h"

#include "engine/function_limits.h"
#include "engine/grid.h"
#include "engine/messages.h"
#include "engine/search.h"
#include "engine/thresholds.h"
#include "engine/weight_dips.h"

#include "zil/math/real_in_place.h"
#include "zil/math/real_math.h"

#include <algorithm>
#include <mutex>

using zil::real;

namespace {

// p(x) by Horner's rule, each product and sum written into the accumulator in place: the
// kernels of p.eval(x), and its bits, without a copy of every step's result.
real horner(zil::polynomial<real> const &p, real const &x)
{
    int const degree = p.degree();
    real const *c = p.m_coefficients.begin();
    real acc = p[degree]; // zero for no coefficients
    for (int i = degree - 1; i >= 0; i--) {
        zil::detail::multiply(acc, acc, x);
        zil::detail::add(acc, acc, c[i]);
    }
    return acc;
}

// |p - f| / |g| at x, with f and g at their limits where they are not finite. Where g and
// p - f are both rounding (below 2^-400 of their sizes, and g far below its value close by)
// the quotient is not trusted and the limit from nearby points is taken; where g alone
// vanishes the quotient is not finite.
class weighted_error : public real_function
{
  public:
    // The sizes of f and g, which tell a quotient of rounding, matter only under a weight;
    // their 17 samples are taken on the pool when there is one.
    weighted_error(zil::polynomial<real> const &p, minimax_problem const &problem,
                   worker_pool *pool)
        : m_p(p), m_problem(problem), m_names(names_of(problem))
    {
        if (!problem.g) return;
        constexpr int count = 16;
        real f[count + 1], g[count + 1];
        run_on(pool, count + 1, [&](int i) {
            real x = problem.xmin + (problem.xmax - problem.xmin) * real(i) / real(count);
            f[i] = finite_value(*problem.f, x, problem.xmin, problem.xmax);
            g[i] = finite_value(*problem.g, x, problem.xmin, problem.xmax);
        });
        real fs, gs;
        for (int i = 0; i <= count; i++) {
            if (!f[i].is_marker() && zil::fabs(f[i]) > fs) fs = zil::fabs(f[i]);
            if (!g[i].is_marker() && zil::fabs(g[i]) > gs) gs = zil::fabs(g[i]);
        }
        m_tiny_f = thresholds::rounding_of(fs);
        m_tiny_g = thresholds::rounding_of(gs);
    }

    real value(real const &x) const override
    {
        real f = finite_value(*m_problem.f, x, m_problem.xmin, m_problem.xmax);
        if (f.is_marker()) return f;
        if (!m_problem.g) return zil::fabs(horner(m_p, x) - f);
        return from_values(x, f, finite_value(*m_problem.g, x, m_problem.xmin, m_problem.xmax));
    }

    // The same from the finite values of f and of g (or the marker) at x.
    real from_values(real const &x, real const &f, real const &g) const
    {
        real e = horner(m_p, x) - f;
        if (!m_problem.g) return zil::fabs(e);
        if (g.is_marker()) return g;
        // 0 / 0 of rounding: the limit decides. A small g alone is a large weighted error, and
        // a small g whose neighbours are as small is a weight of a wide range, not a zero.
        if (g.is_zero()) return not_finite();
        if (zil::fabs(g) <= m_tiny_g && zil::fabs(e) <= m_tiny_f && far_below_neighbours(x, g))
            return not_finite();
        return zil::fabs(e / g);
    }

    // The value or its limit; the marker with the reason in `why` when neither is finite.
    real at(real const &x, zil::String *why) const
    {
        real v = value(x);
        if (!v.is_marker()) [[likely]]
            return v;
        v = finite_value(*this, x, m_problem.xmin, m_problem.xmax);
        if (v.is_marker() && why) *why = not_finite_message(m_names, x, real());
        return v;
    }
    real operator()(real const &x, zil::String *why) const { return at(x, why); }

  private:
    bool far_below_neighbours(real const &x, real const &g) const
    {
        real h = zil::ldexp(m_problem.xmax - m_problem.xmin, -100);
        real around;
        for (real const &y : {x - h, x + h}) {
            if (y < m_problem.xmin || y > m_problem.xmax) continue;
            real v = m_problem.g->value(y);
            if (!v.is_marker() && zil::fabs(v) > around) around = zil::fabs(v);
        }
        return zil::fabs(g) < zil::ldexp(around, -64);
    }

    zil::polynomial<real> const &m_p;
    minimax_problem const &m_problem;
    problem_names m_names;
    real m_tiny_f, m_tiny_g;
};

} // namespace

error_peak measure_error(zil::polynomial<real> const &p, minimax_problem const &problem,
                         worker_pool *pool, int count, sampled_values const *grid,
                         peak_hints const *hints, sampled_values *record)
{
    error_peak out;
    weighted_error error(p, problem, pool);
    // Samples at the Chebyshev points of a fine grid: dense near the ends, where the errors of
    // polynomial approximations peak closest together.
    int degree = p.degree() > 0 ? p.degree() : 1;
    // The points packed around features the grid does not resolve count even where the grid
    // is another.
    sampled_values const *close = grid && grid->near_x.m_count > 0 ? grid : nullptr;
    if (grid && (grid->x.m_count != count + 1 || grid->x[0] != problem.xmin ||
                 grid->x[count] != problem.xmax))
        grid = nullptr;
    real center = (problem.xmax + problem.xmin) / 2;
    real half = (problem.xmax - problem.xmin) / 2;
    // A grid's points are the ones the mapping below gives, computed once already.
    zil::array<real> xs = grid ? grid->x : chebyshev_grid(count), vs;
    vs.resize(count + 1);
    if (grid) record = nullptr;
    // Under a weight, samples taken afresh are kept here at least, for the weight's dips.
    sampled_values own;
    if (!grid && !record && problem.g) record = &own;
    if (record) {
        record->x.resize(count + 1);
        record->f.resize(count + 1);
        record->g.resize(count + 1);
    }
    constexpr int slices = 16;
    run_on(pool, slices, [&](int s) {
        for (int i = s; i <= count; i += slices) {
            if (!grid)
                xs[i] = i == 0 ? problem.xmin : (i == count ? problem.xmax : xs[i] * half + center);
            if (record) {
                // The values error() takes, kept: the same figure from them.
                real f = finite_value(*problem.f, xs[i], problem.xmin, problem.xmax);
                real g = problem.g ? finite_value(*problem.g, xs[i], problem.xmin, problem.xmax)
                                   : zil::real_one();
                record->x[i] = xs[i];
                record->f[i] = f;
                record->g[i] = g;
                if (!f.is_marker()) {
                    vs[i] = error.from_values(xs[i], f, g);
                    if (!vs[i].is_marker()) continue;
                }
            } else if (grid && !grid->f[i].is_marker()) {
                vs[i] = error.from_values(xs[i], grid->f[i], grid->g[i]);
                if (!vs[i].is_marker()) continue;
            }
            vs[i] = error(xs[i], nullptr);
        }
    });
    // The points packed around features the grid does not resolve join the samples in order; a
    // bracket narrower than the grid's spacing is searched to a fraction of its own width.
    real narrow = xs[1] - xs[0];
    zil::array<real> const *gs = grid ? &grid->g : (record ? &record->g : nullptr);
    // Samples taken afresh get their points packed around the weight's dips as a solve's do.
    if (record && problem.g) {
        real scale;
        for (real const &v : record->g)
            if (!v.is_marker()) scale = zil::max(scale, zil::fabs(v));
        zil::array<weight_dip> dips;
        for (int64_t i = 0; i <= count; i++) {
            bool finite = true;
            for (int64_t j = i > 0 ? i - 1 : i; j <= i + 1 && j <= count; j++)
                finite = finite && !record->g[j].is_marker();
            if (!finite) continue;
            // A zero of g, not a dip: the error there is a limit, as the solve took it. g changes
            // sign beside the sample, or meets zero at the bottom, or at a corner.
            dip_look look = classify_dip(problem, *record, i, scale);
            if (look.dips && !look.below && !look.corner) dips.push(look.dip);
        }
        real bad;
        if (dips.m_count > 0 &&
            pack_close_points(problem, pool, dips, zil::array<real>(), *record, bad) &&
            record->near_x.m_count > 0) {
            close = record;
        } else {
            record->near_x = zil::array<real>();
            record->near_f = zil::array<real>();
            record->near_g = zil::array<real>();
        }
    }
    zil::array<real> merged_g;
    if (close) {
        zil::array<real> const &nx = close->near_x;
        zil::array<real> near_v;
        near_v.resize(nx.m_count);
        run_on(pool, slices, [&](int s) {
            for (int64_t k = s; k < nx.m_count; k += slices) {
                near_v[k] = error.from_values(nx[k], close->near_f[k], close->near_g[k]);
                if (near_v[k].is_marker()) near_v[k] = error(nx[k], nullptr);
            }
        });
        zil::array<real> merged_x, merged_v;
        for (int64_t at : search::merged_order(xs, nx)) {
            bool grid_point = at >= 0;
            int64_t k = grid_point ? at : -1 - at;
            merged_x.push(grid_point ? xs[k] : nx[k]);
            merged_v.push(grid_point ? vs[k] : near_v[k]);
            if (gs) merged_g.push(grid_point ? (*gs)[k] : close->near_g[k]);
        }
        xs = merged_x;
        vs = merged_v;
        if (gs) gs = &merged_g;
        count = static_cast<int>(xs.m_count) - 1;
    }
    // The lowest point where the error is not finite names the failure.
    real top;
    for (int i = 0; i <= count; i++) {
        if (vs[i].is_marker()) {
            error(xs[i], &out.message);
            out.x = xs[i];
            return out;
        }
        if (vs[i] > top) top = vs[i];
    }
    out.value = top;
    out.x = xs[0];
    for (int i = count; i >= 0; i--)
        if (vs[i] == top) out.x = xs[i];
    // The largest sampled local maxima within a factor of two of the largest are refined: a
    // polynomial near the best has n + 2 of about one height, one of rounding has many.
    // The peak's value is then known to about the square of this, relative: 2^-200.
    real tolerance = zil::ldexp(half, -100);
    search::function v = [&](real const &x) { return error(x, nullptr); };
    // Every sampled peak that a resolved error can have is refined: one whose sample lies
    // lower than others' may still hide the largest between its neighbours (a wave of many
    // peaks of about one height, three or four samples to a period).
    zil::array<int> peaks = search::largest_peaks(vs, peak_limit(count, degree), top / 2);
    // A sampled peak with a hint between its neighbours is refined from the hint, and the
    // hints no sampled peak takes are measured where they are: a feature narrower than the
    // earlier search's tolerance (a kink at 0 on [-2, 1e21], a pole 2 beyond an end of a range
    // 2e10 wide) still shows in the searches of this finer one, and a solve's result states
    // no less than its own exchange found.
    int hint_count = hints ? static_cast<int>(hints->x.m_count) : 0;
    zil::array<bool> taken;
    taken.resize(hint_count, false);
    zil::array<int> hint_of;
    hint_of.resize(peaks.m_count, -1);
    for (int64_t k = 0; k < peaks.m_count; k++) {
        int i = peaks[k];
        if (i == 0 || i == count) continue;
        int best = -1;
        for (int h = 0; h < hint_count; h++) {
            real const &x = hints->x[h];
            if (!(xs[i - 1] < x && x < xs[i + 1]) || taken[h]) continue;
            if (best < 0 || zil::fabs(x - xs[i]) < zil::fabs(hints->x[best] - xs[i])) best = h;
        }
        if (best < 0) continue;
        taken[best] = true;
        hint_of[k] = best;
    }
    zil::array<int> alone;
    // A hint outside the range is not a point of the error at all.
    for (int h = 0; h < hint_count; h++)
        if (!taken[h] && problem.xmin <= hints->x[h] && hints->x[h] <= problem.xmax) alone.push(h);
    // How far the peak by sample i may lie from its hint. The hints of a polynomial q close to
    // p move by the difference d = p - q: where the error has height E over a lobe of width w,
    // d moves its peak by about w d / (pi E) (Bernstein's bound on d'), and the lobe spans
    // some sixteen samples; the reach allows ten times that.
    auto hint_reach = [&](int i, real const &lo, real const &hi) {
        real reach = hints->reach;
        if (!hints->of) return reach;
        if (problem.g && !gs) return hi - lo;
        real d;
        for (int j = i - 1; j <= i + 1; j++) {
            real w = problem.g ? zil::fabs((*gs)[j]) : zil::real_one();
            if (w.is_marker() || w.is_zero()) return hi - lo;
            d = zil::max(d, zil::fabs(p.eval(xs[j]) - hints->of->eval(xs[j])) / w);
        }
        if (!(vs[i] > d * 64)) return hi - lo;
        return zil::max(reach, (hi - lo) * 64 * d / vs[i]);
    };
    zil::array<search::point> refined;
    refined.resize(alone.m_count + peaks.m_count);
    int known = static_cast<int>(alone.m_count);
    // The lone hints' measurements and the refinements go in one round, the longest first:
    // an inner peak's search takes several evaluations in a row, one at an end (where the
    // error falls inwards) two, a lone hint one. Each job writes its own entry.
    zil::array<int> jobs;
    for (int pass = 0; pass < 2; pass++)
        for (int k = 0; k < peaks.m_count; k++)
            if ((peaks[k] == 0 || peaks[k] == count) == (pass == 1)) jobs.push(known + k);
    for (int k = 0; k < known; k++) jobs.push(k);
    run_on(pool, static_cast<int>(jobs.m_count), [&, known](int job) {
        if (jobs[job] < known) {
            search::point &lone = refined[jobs[job]];
            lone.x = hints->x[alone[jobs[job]]];
            lone.value = error(lone.x, nullptr);
            lone.failed = lone.value.is_marker();
            return;
        }
        int k = jobs[job] - known;
        int i = peaks[k];
        real lo = i > 0 ? xs[i - 1] : xs[i];
        real hi = i < count ? xs[i + 1] : xs[i];
        search::point &out = refined[known + k];
        out.x = xs[i];
        out.value = vs[i];
        if (!(lo < hi)) return;
        real reach = hint_of[k] < 0 ? hi - lo : hint_reach(i, lo, hi);
        real within = hi - lo < narrow ? zil::min(tolerance, zil::ldexp(hi - lo, -100)) : tolerance;
        if (reach * 2 >= hi - lo) {
            out = search::maximum(v, lo, hi, xs[i], vs[i], within);
            return;
        }
        real const &x = hints->x[hint_of[k]];
        real value = error(x, nullptr);
        if (value.is_marker()) {
            out.x = x;
            out.failed = true;
            return;
        }
        out = search::maximum_near(v, lo, hi, x, value, reach, within);
    });
    for (search::point const &m : refined) {
        if (m.failed) {
            error(m.x, &out.message);
            out.x = m.x;
            out.value = real();
            return out;
        }
        if (m.value > out.value) {
            out.value = m.value;
            out.x = m.x;
        }
    }
    for (search::point const &m : refined) out.peaks.push(m.x);
    std::sort(out.peaks.begin(), out.peaks.end(),
              [](real const &a, real const &b) { return a < b; });
    out.ok = true;
    return out;
}

error_peak max_weighted_error(zil::polynomial<real> const &p, minimax_problem const &problem)
{
    // Measurements outside a solve get workers of their own, started on first use; callers
    // from several threads take turns.
    static std::mutex turn;
    std::lock_guard<std::mutex> guard(turn);
    static worker_pool pool;
    // The grid of the problem's degree, as the solve measured its result on.
    int n = std::max(top_power(problem), p.degree());
    return measure_error(p, problem, &pool, scan_grid_count(n > 0 ? n : 1), nullptr);
}

error_peak max_weighted_error(zil::polynomial<real> const &p, real_function const &f,
                              real_function const *g, real const &xmin, real const &xmax,
                              int digits)
{
    minimax_problem problem;
    problem.f = &f;
    problem.g = g;
    problem.f_text = "f(x)";
    problem.g_text = "g(x)";
    problem.xmin = xmin;
    problem.xmax = xmax;
    problem.digits = digits;
    problem.degree = 0; // the grid for p's own degree
    return max_weighted_error(p, problem);
}
