// The rounded coefficients in six steps: a grid of sample points; starting points (the
// lattice step on the zeros of the minimax error and on Chebyshev nodes, and the rounding of
// one coefficient at a time with the others re-solved); a walk over neighbouring
// representable values from each; the exact measure of the best, whose peaks join the grid
// when the grid missed them, after which the walks go on; kicked walks from the best; a branch
// and bound over the coefficients from there, which finds the minima the walks cannot reach
// by small steps (several coefficients of similar weight rounded the other way at once). The
// minimax coefficients rounded to nearest are measured first and stay the answer unless a
// search beats them.
#include "rounding/rounded_coefficients.h"

#include "rounding/coefficient_search.h"
#include "rounding/lattice_step.h"
#include "rounding/search_pool.h"

#include "formats/coefficient_format.h"

#include "zil/math/real_math.h"

#include <algorithm>
#include <cmath>
#include <random>

using zil::real;

namespace rounding {

namespace {

// The k Chebyshev nodes of the first kind on [xmin, xmax].
std::vector<real> chebyshev_nodes(real const &xmin, real const &xmax, int k)
{
    real const center = (xmin + xmax) / 2;
    real const half = (xmax - xmin) / 2;
    std::vector<real> nodes;
    for (int i = 0; i < k; i++) {
        real const angle = zil::real_pi() * real(2 * (k - 1 - i) + 1) / real(2 * k);
        nodes.push_back(center + half * zil::cos(angle));
    }
    return nodes;
}

grid_problem grid_of(rounding_problem const &problem)
{
    return grid_problem{problem.f, problem.g, problem.powers, problem.fixed, problem.factor};
}

// Where the sampling starts: an error even about 0 is sampled on [0, xmax] alone, where the
// free powers, all odd or all even, are a Haar system as the grid's exchange needs.
real sampled_from(rounding_problem const &problem)
{
    return problem.even_error ? zil::real_zero() : problem.xmin;
}

residual_grid sample_grid(rounding_problem const &problem)
{
    residual_grid grid(grid_of(problem));
    int const k = int(problem.powers.size());
    // Dense enough that the error between two points rarely rises far above them; the
    // peaks the grid misses are added after each exact measure.
    int const n = std::clamp(40 * (k + 2), 240, 1200);
    real const lo = sampled_from(problem);
    for (real const &x : chebyshev_nodes(lo, problem.xmax, n)) grid.add_point(x);
    grid.add_point(lo);
    grid.add_point(problem.xmax);
    for (real const &x : problem.hints)
        if (x >= lo && x <= problem.xmax) grid.add_point(x);
    return grid;
}

bool is_continuous(rounding_problem const &problem, size_t j)
{
    return j < problem.continuous.size() && problem.continuous[j];
}

// A coefficient as printed: in the searched format, or in double-double where it is held
// continuous.
real as_printed(rounding_problem const &problem, size_t j, real const &v)
{
    if (is_continuous(problem, j)) return round_to_format(v, coefficient_format::double_double);
    return round_to_type(v, problem.format);
}

zil::polynomial<real> assemble(rounding_problem const &problem, std::vector<real> const &c)
{
    zil::polynomial<real> q;
    int top = 0;
    for (int power : problem.powers) top = std::max(top, power);
    q.m_coefficients.resize(top + 1);
    for (int j = 0; j < int(c.size()); j++)
        q.m_coefficients[problem.powers[j]] =
            is_continuous(problem, j) ? as_printed(problem, j, c[j]) : c[j];
    q.reduce_degree();
    if (problem.factor.m_coefficients.m_count > 0) q = q * problem.factor;
    return problem.fixed + q;
}

// The scale of a coefficient's grid in the lattice: its quantum, or for a coefficient too
// small to matter, none (it is rounded once and left alone).
struct term_scales
{
    std::vector<int> quantum;
    std::vector<bool> movable;
    std::vector<double> sensitivity; // the weighted error of one unit in the last place
};

term_scales scales_of(rounding_problem const &problem, residual_grid const &grid)
{
    term_scales s;
    // A term is noise when all it can change is far below the minimax error, or far below
    // the type's resolution of the target itself (a polynomial f, solved to its last bits).
    double target_peak = 0;
    // The continuous terms are the format's and leave only the rest for the type to resolve.
    for (int i = 0; i < grid.size(); i++) {
        real t = grid.target(i);
        for (size_t j = 0; j < problem.minimax.size(); j++)
            if (is_continuous(problem, j)) t -= problem.minimax[j] * grid.exact_basis(i, int(j));
        target_peak = std::fmax(target_peak, std::fabs(double(t)));
    }
    double const noise = std::fmax(double(problem.minimax_error) * 0x1p-40,
                                   std::ldexp(target_peak, -problem.format.precision - 30));
    for (int j = 0; j < int(problem.powers.size()); j++) {
        real const &c = problem.minimax[j];
        int const q = quantum_exponent(c, problem.format);
        double const peak = grid.basis_peak(j);
        double const reach = std::fabs(double(c)) * peak;
        s.quantum.push_back(q);
        s.movable.push_back(!c.is_zero() && !(reach < noise) && !is_continuous(problem, j));
        s.sensitivity.push_back(std::ldexp(peak, q));
    }
    return s;
}

// The starting values: the minimax coefficients rounded to nearest, those too small to
// matter set to zero, where they cannot upset a relative error at a zero of f.
std::vector<real> settled(rounding_problem const &problem, term_scales const &s)
{
    std::vector<real> c;
    for (size_t j = 0; j < problem.minimax.size(); j++) {
        bool const kept = s.movable[j] || is_continuous(problem, j);
        c.push_back(kept ? as_printed(problem, j, problem.minimax[j]) : real());
    }
    return c;
}

std::vector<real> rounded_to_nearest(rounding_problem const &problem)
{
    std::vector<real> c;
    for (size_t j = 0; j < problem.minimax.size(); j++)
        c.push_back(as_printed(problem, j, problem.minimax[j]));
    return c;
}

// The lattice step on the given nodes: integers m_j for the movable terms that bring
// sum m_j 2^q_j x^p_j / |g| closest to the target at the nodes.
// With `reduced`, also the reduced basis as changes of the coefficients.
bool lattice_start(rounding_problem const &problem, term_scales const &s,
                   std::vector<real> const &points, std::vector<real> &out,
                   std::vector<std::vector<real>> *reduced = nullptr)
{
    residual_grid nodes(grid_of(problem));
    for (real const &x : points) nodes.add_point(x);
    std::vector<real> const fixed_part = settled(problem, s);
    std::vector<int> index;
    for (int j = 0; j < int(s.movable.size()); j++)
        if (s.movable[j]) index.push_back(j);
    if (index.size() == 0 || nodes.size() < int(index.size())) return false;

    std::vector<std::vector<real>> basis;
    for (int j : index) {
        std::vector<real> v;
        for (int i = 0; i < nodes.size(); i++)
            v.push_back(zil::ldexp(nodes.exact_basis(i, j), s.quantum[j]));
        basis.push_back(v);
    }
    // The target is taken relative to the lattice point of the minimax coefficients rounded
    // to nearest: what is left is a few lattice vectors long, so the enumeration, which works
    // in floating point, sees the distances that matter and not coordinates of 2^53.
    std::vector<real> centre;
    for (int j : index) centre.push_back(zil::ldexp(fixed_part[j], -s.quantum[j]));
    std::vector<real> target;
    for (int i = 0; i < nodes.size(); i++) {
        real t = nodes.target(i);
        for (int j = 0; j < int(s.movable.size()); j++)
            if (!s.movable[j]) t -= fixed_part[j] * nodes.exact_basis(i, j);
        for (size_t u = 0; u < index.size(); u++) t -= centre[u] * basis[u][i];
        target.push_back(t);
    }
    double smallest = 0;
    for (int j : index)
        if (smallest == 0 || s.sensitivity[j] < smallest) smallest = s.sensitivity[j];
    double const level = double(problem.minimax_error);
    real const resolution =
        real(std::ldexp(level > 0 ? std::fmin(level, smallest) : smallest, -24));
    std::vector<real> m;
    std::vector<std::vector<real>> short_vectors;
    if (!nearby_lattice_vector(basis, target, resolution, m, &short_vectors)) return false;
    if (reduced) {
        reduced->clear();
        for (auto const &v : short_vectors) {
            std::vector<real> delta(s.movable.size());
            for (size_t t = 0; t < index.size(); t++)
                delta[index[t]] = zil::ldexp(v[t], s.quantum[index[t]]);
            reduced->push_back(delta);
        }
    }
    out = fixed_part;
    for (int t = 0; t < int(index.size()); t++) {
        int const j = index[t];
        out[j] = round_to_type(zil::ldexp(m[t] + centre[t], s.quantum[j]), problem.format);
        if (out[j].is_marker()) return false;
    }
    return true;
}

// The zeros of the minimax polynomial's weighted error, between the grid points where it
// changes sign, by linear interpolation: the grid is dense enough for interpolation nodes.
std::vector<real> minimax_zeros(rounding_problem const &problem, residual_grid const &grid)
{
    std::vector<double> r;
    grid.residuals(problem.minimax, r);
    std::vector<real> zeros;
    for (int i = 0; i + 1 < grid.size(); i++) {
        if (r[i] == 0) {
            zeros.push_back(grid.point(i));
        } else if ((r[i] < 0) != (r[i + 1] < 0) && r[i + 1] != 0) {
            real const t(r[i] / (r[i] - r[i + 1]));
            zeros.push_back(grid.point(i) + t * (grid.point(i + 1) - grid.point(i)));
        }
    }
    return zeros;
}

// The terms with the largest effect of one unit in the last place go first: once they are
// fixed the others can still make up for them.
std::vector<int> rounding_order(term_scales const &s)
{
    std::vector<int> order;
    for (int j = 0; j < int(s.movable.size()); j++)
        if (s.movable[j]) order.push_back(j);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return s.sensitivity[a] > s.sensitivity[b]; });
    return order;
}

// The coefficients solved again while others are rounded: the movable ones not yet rounded and
// the continuous ones always.
std::vector<bool> re_solved(rounding_problem const &problem, term_scales const &s)
{
    std::vector<bool> out = s.movable;
    for (size_t j = 0; j < out.size(); j++) out[j] = out[j] || is_continuous(problem, j);
    return out;
}

// The minimax coefficients, those too small to matter settled.
candidate continuous_start(rounding_problem const &problem, residual_grid const &grid,
                           term_scales const &s)
{
    std::vector<real> continuous = problem.minimax;
    std::vector<real> const nearest = settled(problem, s);
    for (size_t j = 0; j < continuous.size(); j++)
        if (!s.movable[j]) continuous[j] = nearest[j];
    return make_candidate(grid, continuous);
}

std::vector<candidate> starting_points(rounding_problem const &problem, residual_grid const &grid,
                                       term_scales const &s,
                                       std::vector<std::vector<real>> &short_vectors)
{
    std::vector<candidate> starts;
    int const k = int(problem.powers.size());
    // Where the minimax polynomial interpolates f, the nodes that make the lattice's closest
    // vector the nearest representable interpolant; Chebyshev nodes, more of them too, for
    // a least-squares fit over the whole interval.
    std::vector<std::vector<real>> node_sets = {minimax_zeros(problem, grid)};
    for (int count : {k, 2 * k, 4 * k})
        node_sets.push_back(chebyshev_nodes(sampled_from(problem), problem.xmax, count));
    // The lattice starts side by side, kept in this order; then the rounding in order, whose
    // steps have their own re-solves side by side.
    int const sets = int(node_sets.size());
    std::vector<candidate> found(sets);
    // Bytes, not std::vector<bool>'s bits: the tasks write their flags from threads of their own.
    std::vector<char> made(sets, 0);
    std::vector<std::vector<real>> reduced;
    run_side_by_side(sets, [&](int t) {
        std::vector<real> c;
        // The densest set's reduced basis: the short vectors of the fit over the interval.
        bool const last = t == sets - 1;
        if (lattice_start(problem, s, node_sets[t], c, last ? &reduced : nullptr)) {
            found[t] = make_candidate(grid, c);
            made[t] = true;
        }
    });
    short_vectors = reduced;
    for (int t = 0; t < sets; t++)
        if (made[t]) starts.push_back(found[t]);
    starts.push_back(round_in_order(grid, problem.format, rounding_order(s), re_solved(problem, s),
                                    continuous_start(problem, grid, s), 6));
    return starts;
}

// One unit in the last place of each movable coefficient, and the lattice's short vectors:
// in a basis as ill-conditioned as the powers of x on [1, 2], the changes that keep the error
// small move many coefficients by many units at once.
std::vector<direction> walk_directions(residual_grid const &grid, term_scales const &s,
                                       std::vector<std::vector<real>> const &short_vectors)
{
    std::vector<direction> out;
    for (size_t j = 0; j < s.movable.size(); j++) {
        if (!s.movable[j]) continue;
        std::vector<real> delta(s.movable.size());
        delta[j] = zil::ldexp(zil::real_one(), s.quantum[j]);
        out.push_back(make_direction(grid, delta));
    }
    for (auto const &v : short_vectors) out.push_back(make_direction(grid, v));
    return out;
}

// The starts worth a walk: distinct, and within a factor of the best. A start far behind
// would walk a long way in small steps and rarely end ahead.
std::vector<candidate> promising(std::vector<candidate> starts)
{
    std::sort(starts.begin(), starts.end(),
              [](candidate const &a, candidate const &b) { return a.peak < b.peak; });
    std::vector<candidate> kept;
    for (candidate const &x : starts) {
        if (!kept.empty() && x.peak > 1.2 * kept[0].peak) break;
        bool seen = false;
        for (candidate const &k : kept) seen = seen || k.c == x.c;
        if (!seen) kept.push_back(x);
    }
    return kept;
}

bool contains_point(residual_grid const &grid, real const &x)
{
    for (int i = 0; i < grid.size(); i++)
        if (grid.point(i) == x) return true;
    return false;
}

// A point of the measure joins the grid, on the sampled half where the error is even.
bool add_sample(rounding_problem const &problem, residual_grid &grid, real const &x)
{
    real const at = problem.even_error ? zil::fabs(x) : x;
    for (int i = 0; i < grid.size(); i++)
        if (grid.point(i) == at) return false;
    return grid.add_point(at);
}

// Measures a candidate exactly and keeps it in `out` when it beats what is there; returns its
// error (the marker when the measure failed).
real take_if_better(rounding_problem const &problem, error_measure const &measure,
                    candidate const &x, rounded_result &out, measured_error *seen = nullptr)
{
    zil::polynomial<real> const p = assemble(problem, x.c);
    measured_error const m = measure(p);
    if (seen) *seen = m;
    if (!m.ok) return real(1e300) * real(1e300);
    if (!(m.value > out.plain_error)) out.plain = false;
    if (m.value < out.error) {
        out.p = p;
        out.error = m.value;
    }
    return m.value;
}

// A fixed sequence of kicks: the same problem always gives the same coefficients. Each kick
// starts from the best so far; the walks of the next few kicks run side by side from the best
// as it stands, and the first that improves on it is taken, as one kick after the other would
// take it, the kicks after it then starting again from the new best.
candidate kicked_walks(residual_grid const &grid, output_type const &format,
                       std::vector<direction> const &directions, candidate best)
{
    std::mt19937 random(12345);
    int const n = int(directions.size());
    if (n == 0) return best;
    std::uniform_int_distribution<int> pick(0, n - 1), sign(0, 1);
    int constexpr kicks = 24;
    for (int kick = 0; kick < kicks;) {
        std::vector<candidate> walks;
        std::vector<int> kick_of;
        // The generator as it stands after each kick's draws.
        std::vector<std::mt19937> after;
        std::mt19937 draws = random;
        // Three kicks at a time, one where there are no workers: a kick that improves on
        // the best, as many do, makes the walks of those after it wasted.
        int const batch = std::min(kicks, kick + (side_by_side_width() > 1 ? 3 : 1));
        for (int k = kick; k < batch; k++) {
            candidate x = best;
            bool valid = true;
            for (int t = 0; t < 3 && valid; t++) {
                direction const &d = directions[pick(draws)];
                int const m = sign(draws) ? 1 : -1;
                for (size_t j = 0; j < x.c.size() && valid; j++) {
                    if (d.delta[j].is_zero()) continue;
                    x.c[j] += d.delta[j] * m;
                    valid = is_representable(x.c[j], format);
                }
            }
            after.push_back(draws);
            if (!valid) continue;
            walks.push_back(x);
            kick_of.push_back(k);
        }
        run_side_by_side(int(walks.size()), [&](int t) {
            walks[t] = make_candidate(grid, walks[t].c);
            neighbour_walk(grid, format, directions, walks[t]);
        });
        int improved = -1;
        for (int t = 0; t < int(walks.size()) && improved < 0; t++)
            if (walks[t].peak < best.peak) improved = t;
        if (improved < 0) {
            random = draws;
            kick = batch;
            continue;
        }
        best = walks[improved];
        random = after[kick_of[improved] - kick];
        kick = kick_of[improved] + 1;
    }
    return best;
}

} // namespace

rounded_result round_coefficients(rounding_problem const &problem, error_measure const &measure)
{
    rounded_result out;
    if (problem.minimax.size() != problem.powers.size() || problem.powers.size() == 0) {
        out.message = "no free coefficients to round";
        return out;
    }
    residual_grid grid = sample_grid(problem);
    if (grid.size() < int(problem.powers.size()) + 1) {
        out.message = "the weighted error cannot be sampled on the interval";
        return out;
    }
    term_scales const s = scales_of(problem, grid);

    for (real const &c : rounded_to_nearest(problem)) {
        if (c.is_marker()) {
            out.message = "a coefficient is beyond the range of the output type";
            return out;
        }
    }
    measured_error const plain = measure(assemble(problem, rounded_to_nearest(problem)));
    if (!plain.ok) {
        out.message = plain.message;
        return out;
    }
    out.plain_error = plain.value;
    out.p = assemble(problem, rounded_to_nearest(problem));
    out.error = plain.value;
    // Until a polynomial of the search measures as well.
    out.plain = true;

    std::vector<std::vector<real>> short_vectors;
    std::vector<candidate> walkers = promising(starting_points(problem, grid, s, short_vectors));
    // No polynomial beats the minimax error; a start this close to it needs no walk, as when
    // the type's precision is far finer than the error.
    real const good_enough = problem.minimax_error * real(1 + 1e-13);
    if (walkers.empty() || take_if_better(problem, measure, walkers[0], out) <= good_enough) {
        out.ok = true;
        return out;
    }
    // The other starts too: the grid may rank them wrongly by less than the walks gain, and a
    // walk may leave a start the exact error prefers.
    for (size_t t = 1; t < walkers.size(); t++) take_if_better(problem, measure, walkers[t], out);
    // Each round walks every start on the grid as it stands and measures the best exactly;
    // a peak the grid missed joins it, and the next round walks on from where this one ended.
    for (int round = 0; round < 12; round++) {
        std::vector<direction> const directions = walk_directions(grid, s, short_vectors);
        // The walks are independent of one another.
        run_side_by_side(int(walkers.size()), [&](int t) {
            walkers[t] = make_candidate(grid, walkers[t].c);
            neighbour_walk(grid, problem.format, directions, walkers[t]);
        });
        std::sort(walkers.begin(), walkers.end(),
                  [](candidate const &a, candidate const &b) { return a.peak < b.peak; });
        bool grew = false;
        for (int t = 0; t < int(walkers.size()) && t < 2; t++) {
            measured_error m;
            take_if_better(problem, measure, walkers[t], out, &m);
            if (!m.ok) continue;
            bool const missed = double(m.value) > walkers[t].peak * (1 + 1e-3);
            if (missed && !contains_point(grid, m.x)) grew = grid.add_point(m.x) || grew;
        }
        if (!grew) break;
    }
    // The walk ends in a local minimum; kicks along a few directions at once and a walk from
    // there find the neighbouring minima, of which the best is kept.
    std::vector<direction> directions = walk_directions(grid, s, short_vectors);
    candidate best = kicked_walks(grid, problem.format, directions, walkers[0]);
    measured_error m;
    take_if_better(problem, measure, best, out, &m);
    // The branch and bound from the best of the walks, on a grid that sees the best's error
    // as it is. About a tenth of a second of re-solves at most; the few problems that need it
    // find their gain well within that.
    int const budget = 1000;
    for (int pass = 0; pass < 4 && m.ok; pass++) {
        // The bound is the grid's peak of the best: the grid must see it as it is.
        if (double(m.value) > best.peak * (1 + 1e-12)) {
            for (real const &x : m.peaks) add_sample(problem, grid, x);
            add_sample(problem, grid, m.x);
            best = make_candidate(grid, best.c);
            // The directions' effects are per grid point: the new points need theirs.
            directions = walk_directions(grid, s, short_vectors);
        }
        candidate found = bounded_rounding(
            grid, problem.format, rounding_order(s), re_solved(problem, s), s.sensitivity,
            continuous_start(problem, grid, s), best, double(problem.minimax_error), budget);
        if (!(found.peak < best.peak)) break;
        neighbour_walk(grid, problem.format, directions, found);
        take_if_better(problem, measure, found, out, &m);
        best = found;
    }
    out.ok = true;
    return out;
}

} // namespace rounding
