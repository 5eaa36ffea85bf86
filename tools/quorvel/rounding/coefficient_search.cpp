// The two searches over representable coefficients. Both move coefficients by exact steps
// in 512 bits and follow the residuals in double: a step of a few units in the last place of
// one coefficient changes every residual by that step times the basis value, which double
// gives to its full relative precision.
#include "coefficient_search.h"

#include "discrete_minimax.h"

#include "zil/math/real_math.h"

#include <algorithm>
#include <cmath>

using zil::real;

namespace rounding {

namespace {

// The step from c to its representable neighbour `count` places up or down.
real step_of(real const &c, binary_format const &format, int count)
{
    real v = c;
    for (int s = 0; s < (count < 0 ? -count : count); s++) v = neighbour(v, format, count > 0);
    return v.is_marker() ? real() : v - c;
}

struct move
{
    int j = -1, l = -1;
    double dj = 0, dl = 0;
    real sj, sl;
};

double peak_after(residual_grid const &grid, candidate const &x, move const &m, double bound)
{
    double peak = 0;
    for (int i = 0; i < grid.size(); i++) {
        double v = x.r[i] + m.dj * grid.basis(i, m.j);
        if (m.l >= 0) v += m.dl * grid.basis(i, m.l);
        peak = std::fmax(peak, std::fabs(v));
        // Already no better than the best move found: the rest of the grid cannot help.
        if (peak >= bound) return peak;
    }
    return peak;
}

void apply(residual_grid const &grid, move const &m, candidate &x)
{
    x.c[m.j] += m.sj;
    if (m.l >= 0) x.c[m.l] += m.sl;
    for (int i = 0; i < grid.size(); i++) {
        x.r[i] += m.dj * grid.basis(i, m.j);
        if (m.l >= 0) x.r[i] += m.dl * grid.basis(i, m.l);
    }
    x.peak = max_abs(x.r);
}

// The steps of every movable coefficient: -2, -1, +1, +2 places.
void collect_steps(candidate const &x, binary_format const &format,
                   std::vector<bool> const &movable, std::vector<std::vector<real>> &steps)
{
    static constexpr int counts[] = {-2, -1, 1, 2};
    steps = {};
    for (int j = 0; j < int(x.c.size()); j++) {
        std::vector<real> s;
        if (movable[j])
            for (int count : counts) s.push_back(step_of(x.c[j], format, count));
        steps.push_back(s);
    }
}

move best_move(residual_grid const &grid, candidate const &x,
               std::vector<std::vector<real>> const &steps, double &best)
{
    move chosen;
    int const k = int(x.c.size());
    auto consider = [&](move const &m) {
        double const p = peak_after(grid, x, m, best);
        if (p < best) {
            best = p;
            chosen = m;
        }
    };
    for (int j = 0; j < k; j++) {
        for (real const &s : steps[j]) {
            if (s.is_zero()) continue;
            move m;
            m.j = j;
            m.sj = s;
            m.dj = double(s);
            consider(m);
        }
        // Pairs: one place each (the steps at index 1 and 2), every sign combination.
        for (int l = j + 1; l < k && steps[j].size() > 0; l++) {
            if (steps[l].size() == 0) continue;
            for (int a = 1; a <= 2; a++) {
                for (int b = 1; b <= 2; b++) {
                    move m;
                    m.j = j;
                    m.l = l;
                    m.sj = steps[j][a];
                    m.sl = steps[l][b];
                    if (m.sj.is_zero() || m.sl.is_zero()) continue;
                    m.dj = double(m.sj);
                    m.dl = double(m.sl);
                    consider(m);
                }
            }
        }
    }
    return chosen;
}

// The coefficient c rounded towards the continuous value v, on the given side.
real rounded_side(real const &v, binary_format const &format, bool up)
{
    real const nearest = round_to_format(v, format);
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

void neighbour_walk(residual_grid const &grid, binary_format const &format,
                    std::vector<bool> const &movable, candidate &x)
{
    std::vector<std::vector<real>> steps;
    // Each accepted move lowers the peak; the bound only guards against a walk that the
    // double residuals could make cycle between two equal peaks.
    for (int moves = 0; moves < 2000; moves++) {
        collect_steps(x, format, movable, steps);
        double best = x.peak * (1 - 1e-12);
        move const m = best_move(grid, x, steps, best);
        if (m.j < 0) break;
        apply(grid, m, x);
    }
    // The double residuals drift a little over many moves; the final ones are exact again.
    x = make_candidate(grid, x.c);
}

bool resolve_free(residual_grid const &grid, std::vector<bool> const &free, candidate &x)
{
    std::vector<int> index;
    std::vector<std::vector<double>> columns;
    std::vector<double> units;
    for (int j = 0; j < int(x.c.size()); j++) {
        if (!free[j]) continue;
        // One unit of correction is about one unit in the last place of a double of the
        // coefficient's size, which keeps the columns of similar sizes.
        int e = 0;
        zil::frexp(x.c[j].is_zero() ? zil::real_one() : x.c[j], &e);
        double const unit = std::ldexp(1.0, e - 53);
        std::vector<double> column;
        for (int i = 0; i < grid.size(); i++) column.push_back(unit * grid.basis(i, j));
        columns.push_back(column);
        units.push_back(unit);
        index.push_back(j);
    }
    correction const d = best_correction(x.r, columns);
    if (!d.ok) return false;
    for (int t = 0; t < int(index.size()); t++) {
        int const j = index[t];
        double const delta = d.d[t] * units[t];
        x.c[j] += real(delta);
        for (int i = 0; i < grid.size(); i++) x.r[i] += delta * grid.basis(i, j);
    }
    x.peak = max_abs(x.r);
    return true;
}

candidate round_in_order(residual_grid const &grid, binary_format const &format,
                         std::vector<int> const &order, std::vector<bool> const &movable,
                         candidate const &start, int width)
{
    std::vector<candidate> beam;
    beam.push_back(start);
    std::vector<bool> free = movable;
    for (int step = 0; step < int(order.size()); step++) {
        int const j = order[step];
        free[j] = false;
        std::vector<candidate> next;
        for (candidate const &b : beam) {
            for (bool up : {false, true}) {
                candidate x = b;
                real const v = rounded_side(b.c[j], format, up);
                if (v.is_marker()) continue;
                double const delta = double(v - x.c[j]);
                x.c[j] = v;
                for (int i = 0; i < grid.size(); i++) x.r[i] += delta * grid.basis(i, j);
                x.peak = max_abs(x.r);
                // Where the rest cannot be re-solved it keeps its values, and its score is
                // the residual as it stands.
                resolve_free(grid, free, x);
                next.push_back(x);
            }
        }
        std::sort(next.begin(), next.end(),
                  [](candidate const &a, candidate const &b) { return a.peak < b.peak; });
        beam = {};
        for (int t = 0; t < int(next.size()) && t < width; t++) beam.push_back(next[t]);
        if (beam.size() == 0) return start;
    }
    return make_candidate(grid, beam[0].c);
}

} // namespace rounding
