// The two searches over representable coefficients. Both move coefficients by exact steps
// in 512 bits and follow the residuals in double: a step of a few units in the last place of
// one coefficient changes every residual by that step times the basis value, which double
// gives to its full relative precision.
#include "rounding/coefficient_search.h"

#include "rounding/discrete_minimax.h"
#include "rounding/search_pool.h"

#include "zil/math/real_math.h"

#include <algorithm>
#include <cmath>

using zil::real;

namespace rounding {

namespace {

struct move
{
    int a = -1, b = -1; // directions; b is -1 for a move along one
    int ma = 0, mb = 0; // their multiples
};

// The points are visited from the largest residual down: a move that does not lower the
// peak shows it within the first few, and the search stops there.
double peak_after(candidate const &x, std::vector<direction> const &d, move const &m,
                  std::vector<int> const &order, double bound)
{
    double const sa = m.ma, sb = m.mb;
    std::vector<double> const &ea = d[m.a].effect;
    std::vector<double> const *eb = m.b >= 0 ? &d[m.b].effect : nullptr;
    double peak = 0;
    for (int i : order) {
        double v = x.r[i] + sa * ea[i];
        if (eb) v += sb * (*eb)[i];
        peak = std::fmax(peak, std::fabs(v));
        // Already no better than the best move found: the rest of the grid cannot help.
        if (peak >= bound) return peak;
    }
    return peak;
}

// The coefficients after the move, or false when one of them leaves the format.
bool moved(candidate const &x, std::vector<direction> const &d, move const &m,
           output_type const &format, std::vector<real> &c)
{
    c = x.c;
    for (size_t j = 0; j < c.size(); j++) {
        real change = d[m.a].delta[j] * m.ma;
        if (m.b >= 0) change += d[m.b].delta[j] * m.mb;
        if (change.is_zero()) continue;
        c[j] += change;
        if (!is_representable(c[j], format)) return false;
    }
    return true;
}

void apply(std::vector<direction> const &d, move const &m, std::vector<real> const &c, candidate &x)
{
    x.c = c;
    for (size_t i = 0; i < x.r.size(); i++) {
        x.r[i] += m.ma * d[m.a].effect[i];
        if (m.b >= 0) x.r[i] += m.mb * d[m.b].effect[i];
    }
    x.peak = max_abs(x.r);
}

// Every move of the neighbourhood, the best first after sorting by the peak they give.
std::vector<move> neighbourhood(int count)
{
    std::vector<move> moves;
    for (int a = 0; a < count; a++) {
        for (int m : {-2, -1, 1, 2}) moves.push_back({a, -1, m, 0});
        for (int b = a + 1; b < count; b++)
            for (int ma : {-1, 1})
                for (int mb : {-1, 1}) moves.push_back({a, b, ma, mb});
    }
    return moves;
}

// The coefficient c rounded towards the continuous value v, on the given side.
real rounded_side(real const &v, output_type const &format, bool up)
{
    real const nearest = round_to_type(v, format);
    if (nearest.is_marker()) return nearest;
    if (nearest == v) return nearest;
    bool const nearest_is_up = nearest > v;
    return nearest_is_up == up ? nearest : neighbour(nearest, format, up);
}

} // namespace

candidate make_candidate(residual_grid const &grid, std::vector<real> const &c)
{
    candidate x;
    x.c = c;
    grid.residuals(c, x.r);
    x.peak = max_abs(x.r);
    return x;
}

direction make_direction(residual_grid const &grid, std::vector<real> const &delta)
{
    direction d;
    d.delta = delta;
    d.effect.assign(grid.size(), 0.0);
    for (size_t j = 0; j < delta.size(); j++) {
        if (delta[j].is_zero()) continue;
        double const s = double(delta[j]);
        for (int i = 0; i < grid.size(); i++) d.effect[i] += s * grid.basis(i, int(j));
    }
    return d;
}

void neighbour_walk(residual_grid const &grid, output_type const &format,
                    std::vector<direction> const &directions, candidate &x)
{
    std::vector<move> const moves = neighbourhood(int(directions.size()));
    std::vector<real> c;
    // Each accepted move lowers the peak; the bound only guards against a walk that the
    // double residuals could make cycle between two equal peaks.
    std::vector<bool> refused(moves.size());
    for (int steps = 0; steps < 1000; steps++) {
        // The best move; one that takes a coefficient out of the format (rare: only at the
        // top of a binade) is refused and the next best looked for.
        std::fill(refused.begin(), refused.end(), false);
        // Only the order of the first few points matters: a move that fails does so there,
        // and one that passes visits every point whatever their order.
        std::vector<int> order(x.r.size());
        for (size_t i = 0; i < order.size(); i++) order[i] = int(i);
        auto const first = order.begin() + std::min<int64_t>(int64_t(order.size()), 48);
        std::partial_sort(order.begin(), first, order.end(),
                          [&](int a, int b) { return std::fabs(x.r[a]) > std::fabs(x.r[b]); });
        bool taken = false;
        for (;;) {
            // Gains below this are far below what the measure resolves.
            double best = x.peak * (1 - 1e-10);
            int chosen = -1;
            for (int t = 0; t < int(moves.size()); t++) {
                if (refused[t]) continue;
                double const p = peak_after(x, directions, moves[t], order, best);
                if (p < best) best = p, chosen = t;
            }
            if (chosen < 0) break;
            if (moved(x, directions, moves[chosen], format, c)) {
                apply(directions, moves[chosen], c, x);
                taken = true;
                break;
            }
            refused[chosen] = true;
        }
        if (!taken) break;
    }
    // The double residuals drift a little over many moves; the final ones are exact again.
    x = make_candidate(grid, x.c);
}

bool resolve_free(residual_grid const &grid, std::vector<bool> const &free, candidate &x,
                  double tolerance)
{
    std::vector<int> index;
    std::vector<double> units;
    for (int j = 0; j < int(x.c.size()); j++) {
        if (!free[j]) continue;
        // One unit of correction is about one unit in the last place of a double of the
        // coefficient's size, which keeps the columns of similar sizes.
        int e = 0;
        zil::frexp(x.c[j].is_zero() ? zil::real_one() : x.c[j], &e);
        units.push_back(std::ldexp(1.0, e - 53));
        index.push_back(j);
    }
    int const k = int(index.size());
    std::vector<double> effects(size_t(grid.size()) * k);
    for (int i = 0; i < grid.size(); i++)
        for (int t = 0; t < k; t++) effects[size_t(i) * k + t] = units[t] * grid.basis(i, index[t]);
    correction const d = best_correction(x.r, effects, k, tolerance);
    if (!d.ok) return false;
    for (int t = 0; t < k; t++) {
        int const j = index[t];
        double const delta = d.d[t] * units[t];
        x.c[j] += real(delta);
        for (int i = 0; i < grid.size(); i++) x.r[i] += delta * grid.basis(i, j);
    }
    x.peak = max_abs(x.r);
    return true;
}

candidate round_in_order(residual_grid const &grid, output_type const &format,
                         std::vector<int> const &order, std::vector<bool> const &movable,
                         candidate const &start, int width)
{
    std::vector<candidate> beam;
    beam.push_back(start);
    std::vector<bool> free = movable;
    for (int step = 0; step < int(order.size()); step++) {
        int const j = order[step];
        free[j] = false;
        // Both neighbours of every branch, re-solved side by side, kept in this order.
        std::vector<candidate> branches(2 * beam.size());
        // Bytes, not std::vector<bool>'s bits: the branches set theirs from threads of their own.
        std::vector<char> made(branches.size(), 0);
        run_side_by_side(int(branches.size()), [&](int t) {
            candidate const &b = beam[t / 2];
            real const v = rounded_side(b.c[j], format, t % 2 == 1);
            if (v.is_marker()) return;
            candidate &x = branches[t];
            x = b;
            double const delta = double(v - x.c[j]);
            x.c[j] = v;
            for (int i = 0; i < grid.size(); i++) x.r[i] += delta * grid.basis(i, j);
            x.peak = max_abs(x.r);
            // Where the rest cannot be re-solved it keeps its values, and its score is
            // the residual as it stands.
            resolve_free(grid, free, x);
            made[t] = true;
        });
        std::vector<candidate> next;
        for (size_t t = 0; t < branches.size(); t++)
            if (made[t]) next.push_back(branches[t]);
        std::sort(next.begin(), next.end(),
                  [](candidate const &a, candidate const &b) { return a.peak < b.peak; });
        beam = {};
        for (int t = 0; t < int(next.size()) && t < width; t++) beam.push_back(next[t]);
        if (beam.size() == 0) return start;
    }
    return make_candidate(grid, beam[0].c);
}

} // namespace rounding

namespace rounding {

namespace {

// The bounds are compared to one part in 10^12: the re-solves level to finer than that.
constexpr double fine_level = 1e-13;

struct bounded_search
{
    residual_grid const &grid;
    output_type const &format;
    std::vector<int> const &order;
    std::vector<double> const &sensitivity;
    double floor; // no polynomial's peak is below this
    int budget;   // re-solves left
    candidate best;
};

// Coefficient j of the node x set to v and the free ones re-solved; ok false where the
// re-solve fails or its peak does not stay below the bound.
struct trial
{
    candidate y;
    bool ok = false;
};

trial try_value(bounded_search const &s, candidate const &x, int j, real const &v,
                std::vector<bool> const &free, double bound)
{
    trial t;
    t.y = x;
    double const delta = double(v - t.y.c[j]);
    t.y.c[j] = v;
    for (int i = 0; i < s.grid.size(); i++) t.y.r[i] += delta * s.grid.basis(i, j);
    t.y.peak = max_abs(t.y.r);
    t.ok = resolve_free(s.grid, free, t.y, fine_level) && t.y.peak < bound;
    return t;
}

// The values of one side, outward from the optimum, and their trials, worked out a few ahead
// of the side's walk along them.
struct side_values
{
    bool up;
    real next;
    bool ended; // no value after those in `values`
    std::vector<real> values;
    std::vector<trial> trials;
};

// Appends up to `count` values to the side.
void extend(bounded_search const &s, side_values &side, int count)
{
    for (int t = 0; t < count && !side.ended; t++) {
        side.values.push_back(side.next);
        side.next = neighbour(side.next, s.format, side.up);
        side.ended = !is_representable(side.next, s.format);
    }
}

// The trials of the values not yet tried, of both sides at once.
void try_pending(bounded_search const &s, candidate const &x, int j,
                 std::vector<bool> const &free, double bound, std::vector<side_values *> const &sides)
{
    std::vector<std::pair<side_values *, int>> jobs;
    for (side_values *side : sides) {
        side->trials.resize(side->values.size());
        for (size_t t = 0; t < side->values.size(); t++)
            if (!side->trials[t].y.c.size()) jobs.push_back({side, int(t)});
    }
    run_side_by_side(int(jobs.size()), [&](int k) {
        side_values &side = *jobs[k].first;
        int const t = jobs[k].second;
        side.trials[t] = try_value(s, x, j, side.values[t], free, bound);
    });
}

// The values of coefficient j to try in the node x, whose free coefficients hold their
// continuous optimum: outward from it on both sides, each side while its re-solved peak stays
// below the best found. The peak is convex in the value, so a side ends at its first failure.
// A coefficient whose unit in the last place moves the error by far less than what separates
// the best from the floor is as good as continuous: only its nearest values are tried.
// The first values of both sides are tried side by side, and then a few more of a side
// that goes on; each side takes them in order, one re-solve of the budget each, as far as
// one trial after the other would.
std::vector<candidate> children(bounded_search &s, candidate const &x, int j,
                                std::vector<bool> const &free)
{
    std::vector<candidate> out;
    bool const fine = s.sensitivity[j] * 16 < s.best.peak - s.floor;
    double const bound = s.best.peak * (1 - 1e-12);
    side_values down{false, rounded_side(x.c[j], s.format, false), false, {}, {}};
    side_values up{true, rounded_side(x.c[j], s.format, true), false, {}, {}};
    for (side_values *side : {&down, &up}) side->ended = side->next.is_marker();
    // Values ahead of need only where workers would try them at the same time.
    bool const wide = side_by_side_width() > 1;
    int const ahead = wide && !fine ? 2 : 1;
    extend(s, down, std::min(ahead, s.budget));
    if (wide) extend(s, up, std::min(ahead, s.budget));
    try_pending(s, x, j, free, bound, {&down, &up});
    for (side_values *side : {&down, &up}) {
        for (int step = 0; s.budget > 0; step++) {
            if (step == int(side->values.size())) {
                extend(s, *side, std::min(wide ? 4 : 1, s.budget));
                if (step == int(side->values.size())) break;
                try_pending(s, x, j, free, bound, {side});
            }
            s.budget--;
            trial const &t = side->trials[step];
            if (!t.ok) break;
            out.push_back(t.y);
            if (fine) break;
        }
    }
    std::sort(out.begin(), out.end(),
              [](candidate const &a, candidate const &b) { return a.peak < b.peak; });
    if (fine && out.size() > 1) out.resize(1);
    return out;
}

void descend(bounded_search &s, candidate const &x, int depth, std::vector<bool> &free)
{
    if (depth == int(s.order.size())) {
        if (x.peak < s.best.peak) s.best = x;
        return;
    }
    int const j = s.order[depth];
    free[j] = false;
    for (candidate const &y : children(s, x, j, free)) {
        // The best may have improved since the child was made.
        if (!(y.peak < s.best.peak * (1 - 1e-12))) break;
        descend(s, y, depth + 1, free);
        if (s.budget <= 0) break;
    }
    free[j] = true;
}

} // namespace

candidate bounded_rounding(residual_grid const &grid, output_type const &format,
                           std::vector<int> const &order, std::vector<bool> const &movable,
                           std::vector<double> const &sensitivity, candidate const &start,
                           candidate const &best, double floor, int budget)
{
    bounded_search s{grid, format, order, sensitivity, floor, budget, best};
    std::vector<bool> free = movable;
    candidate x = start;
    if (!resolve_free(grid, free, x, fine_level)) return best;
    descend(s, x, 0, free);
    return make_candidate(grid, s.best.c);
}

} // namespace rounding
