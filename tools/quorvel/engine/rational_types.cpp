// Around the exchange at one type: a weight that vanishes at 0 with f, the lowest type of a
// fit that is exact, lower types where the best of the type asked for has a defect, and the
// measurement of any p / q.
#include "engine/rational_steps.h"

#include "engine/error_scan.h"
#include "engine/function_limits.h"
#include "engine/grid.h"
#include "engine/rational_doublets.h"
#include "engine/thresholds.h"

#include "zil/math/real_math.h"

#include <algorithm>
#include <functional>

using zil::real;

namespace {

// f(x) / x^k, by its limit at 0.
class over_power : public real_function
{
  public:
    over_power(real_function const &f, int k, real const &lo, real const &hi)
        : m_f(f), m_k(k), m_lo(lo), m_hi(hi), m_raw(*this)
    {
    }
    real value(real const &x) const override
    {
        if (x.is_zero()) return finite_value(m_raw, x, m_lo, m_hi);
        return raw(x);
    }

  private:
    real raw(real const &x) const
    {
        real v = m_f.value(x);
        if (v.is_marker()) return v;
        return v / zil::pow(x, real(m_k));
    }
    struct unlimited : real_function
    {
        explicit unlimited(over_power const &o) : m_o(o) {}
        real value(real const &x) const override { return m_o.raw(x); }
        over_power const &m_o;
    };
    real_function const &m_f;
    int m_k;
    real m_lo, m_hi;
    unlimited m_raw;
};


// A weight that vanishes at 0 with f, where p has (or is left with) no terms below x^k: the error is then
// (P / q - f / x^k) / (g / x^k) with p = x^k P, whose levelled equations stay regular at 0
// (relative error of atan or log1p on [0, 1]). The exchange solves that problem, and p is P
// times x^k.
rational_result solve_type(rational_problem const &problem, worker_pool &pool,
                           solve_observer *observer)
{
    bool const zero_weight = problem.g && !(problem.xmin > real()) && !(problem.xmax < real()) &&
                             problem.g->value(real()).is_zero();
    rational_problem reduced = problem;
    // Where f vanishes with the weight (a relative error through 0), a bounded error needs
    // p(0) = 0: the constant term goes.
    if (zero_weight && reduced.numerator.m_count > 1 && reduced.numerator[0] == 0 &&
        finite_value(*problem.f, real(), problem.xmin, problem.xmax).is_zero())
        reduced.numerator.remove(0, 1);
    int k = reduced.numerator.m_count > 0 ? reduced.numerator[0] : 0;
    if (reduced.fixed_powers.m_count > 0) k = std::min(k, reduced.fixed_powers[0]);
    if (!zero_weight || k == 0) return exchange_of_type(problem, pool, observer, 0);
    reduced.samples = nullptr; // of the user's f and g, not of those divided by x^k
    over_power f(*problem.f, k, problem.xmin, problem.xmax);
    over_power g(*problem.g, k, problem.xmin, problem.xmax);
    reduced.f = &f;
    reduced.g = &g;
    for (int &power : reduced.numerator) power -= k;
    for (int &power : reduced.fixed_powers) power -= k;
    rational_result r = exchange_of_type(reduced, pool, observer, k);
    if (!r.ok) return r;
    r.p = r.p.times_root(real(), k);
    return r;
}


// The problem with the first i powers of p and the first j of q.
rational_problem of_lower_type(rational_problem const &problem, int i, int j)
{
    rational_problem lower = problem;
    lower.numerator.resize(i);
    lower.denominator.resize(j);
    return lower;
}

// How many of the reference's points a best approximation with exact degrees deg p and deg q
// needs: all, less the defect, the smaller of the powers each side leaves unused.
int needed_alternations(rational_problem const &problem, rational_result const &r)
{
    auto unused = [](zil::array<int> const &powers, int degree) {
        int count = 0;
        for (int k : powers) count += k > degree;
        return count;
    };
    int const defect = std::min(unused(problem.numerator, r.p.degree()),
                                unused(problem.denominator, r.q.degree()));
    return static_cast<int>(problem.numerator.m_count + problem.denominator.m_count) - defect;
}

zil::String type_of(rational_result const &r)
{
    return zil::String::format("%d/%d", std::max(r.p.degree(), 0), std::max(r.q.degree(), 0));
}

// A result with a Froissart doublet is, to within the pair's effect, of the type one power
// lower on each side: where that type's best alternates at enough points to be the best of
// the type asked for, it is the answer; otherwise the doublet is an error naming the pair and
// the lower type, which the caller can ask for.
rational_result without_doublet(rational_problem const &problem, worker_pool &pool,
                                rational_result const &r)
{
    doublet const d = find_doublet(r.p, r.q, problem.xmin, problem.xmax, r.level);
    if (!d.found) return r;
    int const na = static_cast<int>(problem.numerator.m_count);
    int const nb = static_cast<int>(problem.denominator.m_count);
    zil::String const pair = doublet_text(d);
    rational_result lower;
    if (na > 1 && nb > 1) lower = solve_type(of_lower_type(problem, na - 1, nb - 1), pool, nullptr);
    if (lower.ok && !find_doublet(lower.p, lower.q, problem.xmin, problem.xmax, lower.level).found &&
        lower.alternations >= needed_alternations(problem, lower)) {
        lower.note = zil::String::format("The best of type %d/%d found has %s; it is of type %s "
                                         "(a defect).",
                                         problem.numerator.last(), problem.denominator.last(),
                                         pair.c_str(), type_of(lower).c_str());
        return lower;
    }
    rational_result failed;
    failed.message = zil::String::format("the rational function of type %d/%d found has %s",
                                         problem.numerator.last(), problem.denominator.last(),
                                         pair.c_str());
    if (lower.ok)
        failed.message = failed.message + zil::String::format("; type %s works", type_of(lower).c_str());
    return failed;
}

} // namespace

// The type asked for, then where its fit is exact the lowest type that is exact too (the same
// function without common factors of p and q, which would print a pole beside a zero), and
// where its exchange fails a lower type whose result alternates at enough points to be the best
// of the type asked for (x^2 at 1/1 is the constant 1/2, alternating at three points). At most
// `lower_type_limit` lower types are solved, the largest first.
rational_result solve_rational(rational_problem const &problem, worker_pool &pool,
                               solve_observer *observer)
{
    constexpr int lower_type_limit = 24;
    rational_result r = solve_type(problem, pool, observer);
    if (r.ok && !r.exact) return without_doublet(problem, pool, r);
    if (observer && observer->cancelled()) return r;
    int const na = static_cast<int>(problem.numerator.m_count);
    int const nb = static_cast<int>(problem.denominator.m_count);
    struct prefix
    {
        int i, j;
    };
    zil::array<prefix> lower;
    for (int i = 1; i <= na; i++)
        for (int j = 1; j <= nb; j++)
            if (i + j < na + nb) lower.push({i, j});
    // Exact: the smallest first, the lowest type that is exact too.
    auto lowest_exact = [&](rational_result const &fallback) {
        zil::array<prefix> rising = lower;
        std::stable_sort(rising.begin(), rising.end(),
                         [](prefix const &a, prefix const &b) { return a.i + a.j < b.i + b.j; });
        for (int64_t k = 0; k < rising.m_count && k < lower_type_limit; k++) {
            rational_result s =
                solve_type(of_lower_type(problem, rising[k].i, rising[k].j), pool, nullptr);
            if (!s.ok || !s.exact) continue;
            s.note = zil::String::format("f is itself rational of type %s.", type_of(s).c_str());
            return s;
        }
        return fallback;
    };
    if (r.ok) return lowest_exact(r);
    // A failure: the largest first, nearest the type asked for, for a defect; a lower type
    // that is exact (x^3 at 6/6, whose p / q at 6/6 the exchange may find only with a
    // doublet) makes f rational, and its lowest exact type the answer.
    std::stable_sort(lower.begin(), lower.end(),
                     [](prefix const &a, prefix const &b) { return a.i + a.j > b.i + b.j; });
    zil::String works;
    for (int64_t k = 0; k < lower.m_count && k < lower_type_limit; k++) {
        rational_result s = solve_type(of_lower_type(problem, lower[k].i, lower[k].j), pool, nullptr);
        if (!s.ok) continue;
        if (s.exact) return lowest_exact(s);
        if (s.alternations >= needed_alternations(problem, s) &&
            !find_doublet(s.p, s.q, problem.xmin, problem.xmax, s.level).found) {
            s.note = zil::String::format("The best of type %d/%d is of type %s (a defect).",
                                         problem.numerator.last(), problem.denominator.last(),
                                         type_of(s).c_str());
            return s;
        }
        if (works.count() == 0) works = type_of(s);
    }
    if (works.count() > 0)
        r.message = r.message + zil::String::format("; type %s works", works.c_str());
    return r;
}

rational_peak rational_error(zil::polynomial<real> const &p, zil::polynomial<real> const &q,
                             rational_problem const &problem, worker_pool &pool)
{
    rational_peak out;
    int const n = std::max(p.degree(), 0) + std::max(q.degree(), 0);
    zil::array<real> grid = chebyshev_grid(2 * scan_grid_count(n));
    real const center = (problem.xmax + problem.xmin) / 2, half = (problem.xmax - problem.xmin) / 2;
    real const unit = zil::max(zil::fabs(problem.xmin), zil::fabs(problem.xmax));
    // A weight that vanishes at 0 with f and p: the error there is its limit, which a point
    // this close to 0 gives to far below any output.
    auto point_of = [&](real const &at) {
        if (at.is_zero() && problem.g && problem.g->value(at).is_zero())
            return zil::ldexp(unit, -thresholds::zero_point_bits);
        return at;
    };
    auto error_of = [&](real const &x, real const &f, real const &w) {
        real d = q.eval(x);
        if (f.is_marker() || w.is_marker() || w.is_zero() || d.is_zero()) return not_finite();
        return (p.eval(x) / d - f) / w;
    };
    std::function<real(real const &)> error = [&](real const &at) {
        real const x = point_of(at);
        real f = finite_value(*problem.f, x, problem.xmin, problem.xmax);
        real w = problem.g ? zil::fabs(finite_value(*problem.g, x, problem.xmin, problem.xmax))
                           : zil::real_one();
        return error_of(x, f, w);
    };
    error_scan::samples s;
    int64_t const count = grid.m_count;
    s.at.resize(count);
    s.error.resize(count);
    // f and |g| at the samples: kept from the last measurement on this grid, or every other one
    // from the exchange's grid (half as fine, the same points), or evaluated.
    rational_problem::measured_values *kept = problem.measured;
    bool const reuse = kept && kept->x.m_count == count;
    sampled_values const *coarse = problem.samples;
    bool const halves = coarse && 2 * (coarse->x.m_count - 1) == count - 1;
    if (kept && !reuse) {
        kept->x.resize(count);
        kept->f.resize(count);
        kept->w.resize(count);
    }
    in_slices(pool, count, [&](int, int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; i++) {
            real const &t = grid[i];
            s.at[i] = t == real(-1) ? problem.xmin
                                    : (t == real(1) ? problem.xmax : center + half * t);
            real const x = point_of(s.at[i]);
            real f, w;
            if (reuse && kept->x[i] == x) {
                f = kept->f[i];
                w = kept->w[i];
            } else if (halves && i % 2 == 0 && coarse->x[i / 2] == x) {
                f = coarse->f[i / 2];
                w = problem.g ? zil::fabs(coarse->g[i / 2]) : zil::real_one();
                if (problem.g && coarse->g[i / 2].is_marker()) w = not_finite();
            } else {
                f = finite_value(*problem.f, x, problem.xmin, problem.xmax);
                w = problem.g ? zil::fabs(finite_value(*problem.g, x, problem.xmin, problem.xmax))
                              : zil::real_one();
            }
            if (kept && !reuse) {
                kept->x[i] = x;
                kept->f[i] = f;
                kept->w[i] = w;
            }
            s.error[i] = error_of(x, f, w);
        }
    });
    for (int64_t i = 0; i < count; i++) {
        if (!s.error[i].is_marker()) continue;
        out.message = not_finite_message(problem.names, s.at[i], real());
        return out;
    }
    for (int64_t i = 0; i < count; i++)
        if (zil::fabs(s.error[i]) > out.value) out.value = zil::fabs(s.error[i]), out.x = s.at[i];
    error_scan::request r;
    r.degree = n;
    r.error = error;
    real const tolerance = zil::sqrt(zil::pow(real(10), real(-2 - problem.digits))) / 64;
    r.tolerance = [&](real const &lo, real const &hi) { return tolerance * (hi - lo); };
    for (error_scan::refined const &o : error_scan::refine(s, r, &pool)) {
        if (o.found.failed) {
            out.message = not_finite_message(problem.names, o.found.x, real());
            return out;
        }
        if (o.found.value > out.value) out.value = o.found.value, out.x = o.found.x;
    }
    out.ok = true;
    return out;
}
