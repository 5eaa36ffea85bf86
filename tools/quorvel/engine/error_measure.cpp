// The measurement of any polynomial's weighted error |p - f| / |g| against the user's own f
// and g: the verification of a solve's result and the measurement of a printed one. What it
// decides: the global maximum and the refined peaks, or that the error is not finite. It costs
// one evaluation of f and g per sample of the problem's grid (none where a solve's samples are
// given) and a Brent search per sampled peak, on the workers.
#include "engine/error_measure.h"

#include "engine/error_scan.h"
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
        real e = signed_from_values(x, f, g);
        return e.is_marker() ? e : zil::fabs(e);
    }

    // (p - f) / |g| from the values of f and g at x: the error with its sign.
    real signed_from_values(real const &x, real const &f, real const &g) const
    {
        real e = horner(m_p, x) - f;
        if (!m_problem.g) return e;
        if (g.is_marker()) return g;
        // 0 / 0 of rounding: the limit decides. A small g alone is a large weighted error, and
        // a small g whose neighbours are as small is a weight of a wide range, not a zero.
        if (g.is_zero()) return not_finite();
        if (zil::fabs(g) <= m_tiny_g && zil::fabs(e) <= m_tiny_f && far_below_neighbours(x, g))
            return not_finite();
        return e / zil::fabs(g);
    }

    // The error with its sign at x; where only a limit is finite, the limit of its magnitude.
    real signed_at(real const &x) const
    {
        real f = finite_value(*m_problem.f, x, m_problem.xmin, m_problem.xmax);
        if (!f.is_marker()) {
            real e = m_problem.g
                         ? signed_from_values(
                               x, f, finite_value(*m_problem.g, x, m_problem.xmin, m_problem.xmax))
                         : horner(m_p, x) - f;
            if (!e.is_marker()) [[likely]]
                return e;
        }
        real v = finite_value(*this, x, m_problem.xmin, m_problem.xmax);
        return v.is_marker() ? limit_at_zero_of_g(x) : v;
    }

    // The value or its limit; the marker with the reason in `why` when neither is finite.
    real at(real const &x, zil::String *why) const
    {
        real v = value(x);
        if (!v.is_marker()) [[likely]]
            return v;
        v = finite_value(*this, x, m_problem.xmin, m_problem.xmax);
        if (v.is_marker()) v = limit_at_zero_of_g(x);
        if (v.is_marker() && why) *why = not_finite_message(m_names, x, real());
        return v;
    }
    real operator()(real const &x, zil::String *why) const { return at(x, why); }

  private:
    // The limit at a zero of g that p meets to its order, where the limit rule's distances
    // see only rounding: p - f of order 4 under x^4 is 2^-400 of f at 2^-100, as small as
    // f's own rounding. From distances of 2^-40 to 2^-42 of the width instead, where p - f
    // of the orders the first look measures (up to 8) is still far above its rounding: 0
    // where the error falls towards x like a positive power of the distance (a fractional
    // order of g, x^1.5 under p - f of order 2), else the Richardson extrapolation of the
    // three values, within about 2^-120 of the limit, where the two estimates agree to
    // 2^-60. The marker where g is not rounding at x, or the values have no such limit.
    real limit_at_zero_of_g(real const &x) const
    {
        if (!m_problem.g) return not_finite();
        // At the zero itself, or beside it where g is nothing but rounding (|x|^1.5 at
        // 1e-80, 0 / 0 of rounding there too).
        real gx = m_problem.g->value(x);
        if (gx.is_marker() || zil::fabs(gx) > m_tiny_g) return not_finite();
        real const width = m_problem.xmax - m_problem.xmin;
        real limits[2];
        int sides = 0;
        for (int direction : {-1, 1}) {
            real h = zil::ldexp(width, -40);
            if (direction < 0) h = -h;
            if (x + h < m_problem.xmin || x + h > m_problem.xmax) continue;
            real e1 = value(x + h), e2 = value(x + h / 2), e4 = value(x + h / 4);
            if (e1.is_marker() || e2.is_marker() || e4.is_marker()) return not_finite();
            // Halving the distance takes off at least 2^-1/4 of the error.
            real const fall = real(0.8408964152537145);
            if (e2 <= e1 * fall && e4 <= e2 * fall) {
                limits[sides++] = real();
                continue;
            }
            real r1 = e2 * 2 - e1, r2 = e4 * 2 - e2;
            if (zil::fabs(r1 - r2) > zil::ldexp(zil::max(zil::fabs(r2), zil::fabs(e4)), -60))
                return not_finite();
            limits[sides++] = (r2 * 4 - r1) / 3;
        }
        if (sides == 0) return not_finite();
        if (sides == 2 && zil::fabs(limits[0] - limits[1]) >
                              zil::ldexp(zil::max(zil::fabs(limits[0]), zil::fabs(limits[1])), -30))
            return not_finite();
        return sides == 2 ? (limits[0] + limits[1]) / 2 : limits[0];
    }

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

// The samples of the measured error on chebyshev_grid(count) mapped to the range, from the
// values of f and g where `grid` (which then holds those points) or `record` (which then
// receives them) has them.
error_scan::samples sampled(weighted_error const &error, minimax_problem const &problem,
                            worker_pool *pool, int count, sampled_values const *grid,
                            sampled_values *record)
{
    real center = (problem.xmax + problem.xmin) / 2;
    real half = (problem.xmax - problem.xmin) / 2;
    error_scan::samples s;
    // A grid's points are the ones the mapping below gives, computed once already.
    s.at = grid ? grid->x : chebyshev_grid(count);
    s.error.resize(count + 1);
    if (record) {
        record->x.resize(count + 1);
        record->f.resize(count + 1);
        record->g.resize(count + 1);
    }
    constexpr int slices = 16;
    run_on(pool, slices, [&](int k) {
        for (int i = k; i <= count; i += slices) {
            real &x = s.at[i];
            if (!grid) x = i == 0 ? problem.xmin : (i == count ? problem.xmax : x * half + center);
            real &e = s.error[i];
            if (record) {
                // The values error() takes, kept: the same figure from them.
                real f = finite_value(*problem.f, x, problem.xmin, problem.xmax);
                real g = problem.g ? finite_value(*problem.g, x, problem.xmin, problem.xmax)
                                   : zil::real_one();
                record->x[i] = x;
                record->f[i] = f;
                record->g[i] = g;
                if (!f.is_marker()) {
                    e = error.signed_from_values(x, f, g);
                    if (!e.is_marker()) continue;
                }
            } else if (grid && !grid->f[i].is_marker()) {
                e = error.signed_from_values(x, grid->f[i], grid->g[i]);
                if (!e.is_marker()) continue;
            }
            e = error.signed_at(x);
        }
    });
    return s;
}

// Samples taken afresh under a weight get points packed around the weight's dips as a
// solve's do; false where there are none.
bool pack_record(minimax_problem const &problem, worker_pool *pool, sampled_values &record)
{
    int64_t const count = record.g.m_count - 1;
    real scale;
    for (real const &v : record.g)
        if (!v.is_marker()) scale = zil::max(scale, zil::fabs(v));
    zil::array<weight_dip> dips;
    for (int64_t i = 0; i <= count; i++) {
        bool finite = true;
        for (int64_t j = i > 0 ? i - 1 : i; j <= i + 1 && j <= count; j++)
            finite = finite && !record.g[j].is_marker();
        if (!finite) continue;
        // A zero of g, not a dip: the error there is a limit, as the solve took it. g changes
        // sign beside the sample, or meets zero at the bottom, or at a corner.
        dip_look look = classify_dip(problem, record, i, scale);
        if (look.dips && !look.below && !look.corner) dips.push(look.dip);
    }
    real bad;
    if (dips.m_count > 0 &&
        pack_close_points(problem, pool, dips, zil::array<real>(), record, bad) &&
        record.near_x.m_count > 0)
        return true;
    record.near_x = zil::array<real>();
    record.near_f = zil::array<real>();
    record.near_g = zil::array<real>();
    return false;
}

// The error at the packed points of `close`, joined to the samples in order.
void merge_packed(weighted_error const &error, worker_pool *pool, sampled_values const &close,
                  error_scan::samples &s)
{
    zil::array<real> const &nx = close.near_x;
    zil::array<real> near_e;
    near_e.resize(nx.m_count);
    constexpr int slices = 16;
    run_on(pool, slices, [&](int k) {
        for (int64_t i = k; i < nx.m_count; i += slices) {
            near_e[i] = error.signed_from_values(nx[i], close.near_f[i], close.near_g[i]);
            if (near_e[i].is_marker()) near_e[i] = error.signed_at(nx[i]);
        }
    });
    error_scan::merge(s, nx, near_e, &close.near_g);
}

// Whether the sampled error is nothing but rounding: no more than 2^8 times the rounding of
// 512 bits on the polynomial's size (the sum of its terms at the range's largest |x|) over
// the smallest |g| sampled, where p meets f as exactly as 512 bits allow.
bool of_rounding(zil::polynomial<real> const &p, minimax_problem const &problem,
                 error_scan::samples const &s, real const &top)
{
    real r = zil::max(zil::fabs(problem.xmin), zil::fabs(problem.xmax)), power = zil::real_one();
    real size;
    for (real const &c : p.m_coefficients) {
        size += zil::fabs(c) * power;
        power *= r;
    }
    real largest = zil::real_one(); // of 1 / |g|
    if (problem.g)
        for (real const &g : s.side)
            if (!g.is_marker() && !g.is_zero())
                largest = zil::max(largest, zil::real_one() / zil::fabs(g));
    return top <= zil::ldexp(size * largest, 8 - thresholds::noise_bits);
}

} // namespace

error_peak measure_error(zil::polynomial<real> const &p, minimax_problem const &problem,
                         worker_pool *pool, int count, sampled_values const *grid,
                         peak_hints const *hints, sampled_values *record)
{
    error_peak out;
    weighted_error error(p, problem, pool);
    // The points packed around features the grid does not resolve count even where the grid
    // is another.
    sampled_values const *close = grid && grid->near_x.m_count > 0 ? grid : nullptr;
    if (grid && (grid->x.m_count != count + 1 || grid->x[0] != problem.xmin ||
                 grid->x[count] != problem.xmax))
        grid = nullptr;
    if (grid) record = nullptr;
    // Under a weight, samples taken afresh are kept here at least, for the weight's dips.
    sampled_values own;
    if (!grid && !record && problem.g) record = &own;
    // Samples at the Chebyshev points of a fine grid: dense near the ends, where the errors of
    // polynomial approximations peak closest together.
    error_scan::samples s = sampled(error, problem, pool, count, grid, record);
    // A bracket narrower than the grid's spacing is searched to a fraction of its own width.
    real narrow = s.at[1] - s.at[0];
    if (grid || record) s.side = grid ? grid->g : record->g;
    if (record && problem.g && pack_record(problem, pool, *record)) close = record;
    if (close) merge_packed(error, pool, *close, s);
    count = static_cast<int>(s.at.m_count) - 1;
    // The lowest point where the error is not finite names the failure.
    real top;
    for (int i = 0; i <= count; i++) {
        if (s.error[i].is_marker()) {
            error(s.at[i], &out.message);
            out.x = s.at[i];
            return out;
        }
        top = zil::max(top, zil::fabs(s.error[i]));
    }
    out.value = top;
    out.x = s.at[0];
    for (int i = count; i >= 0; i--)
        if (zil::fabs(s.error[i]) == top) out.x = s.at[i];

    error_scan::request r;
    r.degree = p.degree() > 0 ? p.degree() : 1;
    r.rounding = of_rounding(p, problem, s, top);
    r.error = [&](real const &x) { return error.signed_at(x); };
    // The peak's value is then known to about the square of this, relative: 2^-200.
    real tolerance = zil::ldexp((problem.xmax - problem.xmin) / 2, -100);
    r.tolerance = [&](real const &lo, real const &hi) {
        return hi - lo < narrow ? zil::min(tolerance, zil::ldexp(hi - lo, -100)) : tolerance;
    };
    // A sampled peak with a hint between its neighbours is refined from the hint, and the
    // hints no sampled peak takes are measured where they are: a feature narrower than the
    // earlier search's tolerance (a kink at 0 on [-2, 1e21], a pole 2 beyond an end of a range
    // 2e10 wide) still shows in the searches of this finer one, and a solve's result states
    // no less than its own exchange found. A hint outside the range is not a point of the
    // error at all.
    if (hints) {
        r.hints = &hints->x;
        r.lone_hints = true;
        r.lone_lo = problem.xmin;
        r.lone_hi = problem.xmax;
    }
    // How far the peak by sample i may lie from its hint. The hints of a polynomial q close to
    // p move by the difference d = p - q: where the error has height E over a lobe of width w,
    // d moves its peak by about w d / (pi E) (Bernstein's bound on d'), and the lobe spans
    // some sixteen samples; the reach allows ten times that.
    r.reach = [&](int i, real const &lo, real const &hi) {
        real reach = hints->reach;
        if (!hints->of) return reach;
        if (problem.g && s.side.m_count == 0) return hi - lo;
        real d;
        for (int j = i - 1; j <= i + 1; j++) {
            real w = problem.g ? zil::fabs(s.side[j]) : zil::real_one();
            if (w.is_marker() || w.is_zero()) return hi - lo;
            d = zil::max(d, zil::fabs(p.eval(s.at[j]) - hints->of->eval(s.at[j])) / w);
        }
        real height = zil::fabs(s.error[i]);
        if (!(height > d * 64)) return hi - lo;
        return zil::max(reach, (hi - lo) * 64 * d / height);
    };
    // Only the largest error matters here: a lobe sampled below half of it is searched finely
    // only where a first search finds it reaching that.
    r.coarse_below = top / 2;
    zil::array<error_scan::refined> found = error_scan::refine(s, r, pool);
    for (error_scan::refined const &o : found) {
        search::point const &m = o.found;
        if (m.failed) {
            error(m.x, &out.message);
            out.x = m.x;
            out.value = real();
            return out;
        }
        if (o.other_sign && !(m.value > real())) continue;
        if (m.value > out.value) {
            out.value = m.value;
            out.x = m.x;
        }
        out.peaks.push(m.x);
    }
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
