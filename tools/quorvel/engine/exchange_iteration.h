// The state of the exchange iteration, shared by the files of its phases: the iteration and
// the reference (exchange_iteration.cpp), the extremum searches between the zeros of the error
// (exchange_extrema.cpp), and the global scan that confirms a level (exchange_scan.cpp).
// Internal to the engine; its callers see exchange.h.
#pragma once

#include "engine/error_scan.h"
#include "engine/exchange.h"
#include "engine/function_limits.h"
#include "engine/matrix.h"
#include "engine/search.h"
#include "engine/thresholds.h"

#include "zil/math/real_math.h"

namespace exchange_iteration {

using zil::real;

// Converged runs need well under 30 iterations.
constexpr int max_iterations = 300;
// A run whose gap between the largest and the levelled error has not shrunk for this many
// iterations is making no progress.
constexpr int stall_limit = 12;
// A weighted error this far below the size of F / G is rounding: f is matched as exactly as
// 512 bits allow (f is a polynomial of the degree, or the degree is so high that the true
// error is below the working precision).
constexpr int noise_shift = thresholds::noise_bits;

struct value_at
{
    real t;
    real e; // signed weighted error
    // F and |W| at t, where the search that found t kept them.
    real f = real(), w = real();
    bool known = false;
};

// The largest value a search has seen, and F and |W| where it saw it: a point the search
// returns then joins the reference with its values, without a second evaluation.
struct seen_values
{
    bool any = false;
    real v, t, f, w;
};

void sort_by_t(zil::array<value_at> &v);

// Where an evaluation failed, for the message.
struct failure_point
{
    bool failed = false;
    real t;
};

class exchange
{
  public:
    exchange(exchange_problem const &problem, worker_pool &pool, solve_observer *observer)
        : m_problem(problem), m_pool(pool), m_observer(observer)
    {
        m_center = (problem.xmax + problem.xmin) / 2;
        m_half = (problem.xmax - problem.xmin) / 2;
        m_n = static_cast<int>(problem.powers.m_count) - 1;
        m_points = m_n + 2;
        m_epsilon = zil::pow(real(10), real(-2 - problem.digits));
        // An extremum's height is flat to second order: a point within t of it gives the
        // height to about n^2 t^2 of it, and the levelled coefficients move by as little. A
        // sixty-fourth of the square root of the tolerance is therefore ample.
        m_tolerance = zil::sqrt(m_epsilon) / 64;
        // Once the error is nearly level the extrema are searched for far more closely: from
        // their last places that takes a step or two more, and the levelled coefficients are
        // then good to the square of this, well beyond the digits any result shows.
        m_fine = zil::ldexp(m_tolerance, -60);
        m_chebyshev = problem.chebyshev;
        if (!m_chebyshev) m_top = problem.powers[problem.powers.m_count - 1];
        m_unit = zil::max(zil::fabs(problem.xmin), zil::fabs(problem.xmax));
        zil::array<real> grid = chebyshev_grid(problem.grid_count);
        m_narrow = grid[1] - grid[0];
        m_multiplier_max = zil::real_one();
        if (problem.w) {
            m_multiplier_max = real();
            for (zil::array<real> const *ws : {problem.grid_w, problem.near_w})
                if (ws)
                    for (real const &w : *ws)
                        if (!w.is_marker()) m_multiplier_max = zil::max(m_multiplier_max, w);
        }
        if (problem.xmin.is_negative() && !problem.xmax.is_negative())
            m_zero_below = zil::ldexp(m_unit, -thresholds::zero_point_bits).exponent_field();
    }

    exchange_result run();

  private:
    // The best level and gap so far, and how many iterations improved neither.
    struct progress
    {
        real best_gap, best_level;
        bool has_gap = false;
        int stalled = 0;
        bool made(real const &level, real const &largest, real const &epsilon);
    };
    void first_reference();
    bool next_reference(zil::array<value_at> &candidates, bool settled, bool degenerate);
    enum class verdict { failed, level, beyond };
    verdict confirmed(zil::array<value_at> &scanned, zil::array<value_at> const &candidates);

    real to_x(real const &t) const
    {
        if (t == real(-1)) return m_problem.xmin;
        if (t == real(1)) return m_problem.xmax;
        // 0 inside the range, a point of the scans, has no exact t: what comes back from
        // its t is 0, not the rounding of the mapping, where f may have no value.
        real x = t * m_half + m_center;
        if (x.exponent_field() < m_zero_below) return real();
        return x;
    }
    // What the rounding of the errors is relative to: |F / G| at the reference, or p's own
    // rounding times the largest multiplier where that is larger. Under a weight that dips far
    // below its size, p's rounding is multiplied by 1 / |g| at the dip: x^2 + 1e-100 relative
    // to itself is fitted exactly, but the error p leaves at 0 is 1e-55, not 2^-440 of
    // |F / G| = 1.
    real noise_scale() const { return zil::max(m_scale, zil::ldexp(m_own_rounding, noise_shift)); }
    real f_at(real const &t) const
    {
        return finite_value(*m_problem.f, to_x(t), m_problem.xmin, m_problem.xmax);
    }
    // |W|, one without a weight, the marker where not finite.
    real g_at(real const &t) const
    {
        if (!m_problem.w) return zil::real_one();
        real w = finite_value(*m_problem.w, to_x(t), m_problem.xmin, m_problem.xmax);
        return zil::fabs(w);
    }
    real p_at(real const &t) const;
    // F and |W| at reference point j, or at an end while the reference holds it, as the last
    // solve evaluated them: false elsewhere.
    bool known_at(real const &t, int j, real &f, real &w) const
    {
        int last = static_cast<int>(m_known_t.m_count) - 1;
        if (last < 0) return false;
        if (t == real(-1)) j = 0;
        if (t == real(1)) j = last;
        if (j < 0 || j > last || !(m_known_t[j] == t)) return false;
        f = m_known_f[j];
        w = m_known_w[j];
        return true;
    }
    // The signed weighted error, or the marker where it is not finite.
    real error_at(real const &t) const
    {
        real f = f_at(t);
        if (f.is_marker()) return f;
        real w = g_at(t);
        if (w.is_marker()) return w;
        return (p_at(t) - f) * w;
    }
    // sign * e, noted in `seen` when it is the largest so far; the marker where not finite.
    real tracked_error(real const &t, int sign, seen_values &seen) const
    {
        real f = f_at(t);
        if (f.is_marker()) return f;
        real w = g_at(t);
        if (w.is_marker()) return w;
        real e = (p_at(t) - f) * w;
        real v = sign < 0 ? -e : e;
        if (!seen.any || v > seen.v) seen = {true, v, t, f, w};
        return v;
    }
    // The extremum a search found, with F and |W| there when the search saw them.
    static value_at found_at(search::point const &m, int sign, seen_values const &seen)
    {
        value_at found{m.x, sign < 0 ? -m.value : m.value};
        if (seen.any && seen.t == m.x) {
            found.f = seen.f;
            found.w = seen.w;
            found.known = true;
        }
        return found;
    }
    // The same, from the known values at reference point j where there are any.
    real error_near(real const &t, int j) const
    {
        real f, w;
        if (known_at(t, j, f, w)) return (p_at(t) - f) * w;
        return error_at(t);
    }
    // p - F, the same way.
    real difference_near(real const &t, int j) const
    {
        real f, w;
        if (known_at(t, j, f, w)) return p_at(t) - f;
        f = f_at(t);
        if (f.is_marker()) return f;
        return p_at(t) - f;
    }
    zil::String message_at(real const &t) const;
    bool fail_at(real const &t)
    {
        m_result.message = message_at(t);
        return false;
    }
    // The first failed slot, if any, becomes the run's failure.
    bool check(zil::array<failure_point> const &slots)
    {
        for (failure_point const &s : slots)
            if (s.failed) return fail_at(s.t);
        return true;
    }

    bool solve_reference();
    void fill_row(matrix &a, int j, real const &w) const;
    void reference_values(real const &t, real &f, real &w) const;
    void take_solution(zil::array<real> const &solution, zil::array<real> const &ws);
    bool find_zeros();
    bool find_extrema(zil::array<value_at> &candidates);
    value_at segment_extremum(int j, failure_point &fail) const;
    value_at end_extremum(real const &end, real const &inner, real const *start, int start_index,
                          int sign, failure_point &fail) const;
    void select_reference(zil::array<value_at> &candidates);
    bool sample_grid(error_scan::samples &s, bool &cached);
    bool scan(value_at &peak, zil::array<value_at> &extrema, zil::array<value_at> const &expected);
    real extremum_tolerance() const;
    real narrowed(real const &tolerance, real const &lo, real const &hi) const;
    void steep_weight_start();
    void add_near_candidates(zil::array<value_at> &candidates) const;
    real hint_reach(real const &width, real const &e, real const &w, real const &floor) const;
    search::point refine(search::function const &v, real const &lo, real const &hi,
                         real const &start, real const &start_value, int j) const;
    void impose_parity();
    zil::polynomial<real> polynomial_of_x() const;

    exchange_problem const &m_problem;
    worker_pool &m_pool;
    solve_observer *m_observer;
    exchange_result m_result;
    real m_center, m_half, m_epsilon, m_tolerance, m_fine;
    real m_narrow; // the grid's smallest spacing, in t
    // Points of x with a smaller exponent field are 0: below 2^-480 of the range's size.
    uint32_t m_zero_below = 0;
    // The relative gap between the largest error and the level that the last extremum
    // searches found, and the tolerance they used.
    real m_gap, m_searched;
    bool m_gap_known = false;
    // A bound of |p - p'| on the range, p' the polynomial before the last solve, when the
    // reference of that solve is made of the extrema of p' (not after a fresh start).
    real m_change;
    bool m_change_known = false;
    bool m_refined = false; // the reference holds refined extrema
    real m_scan_reach;      // how far from its true place a peak of the last scan may lie
    real m_unit;            // a monomial basis is in u = x / m_unit
    int m_n = 0;            // number of basis functions - 1
    int m_points = 0;       // reference size, m_n + 2
    int m_top = 0;          // highest power of a monomial basis
    bool m_chebyshev = true;
    int m_restarts = 0; // of the reference from a Chebyshev polynomial of higher degree

    zil::array<real> m_coefficients; // in the basis
    zil::array<real> m_dense;        // a monomial basis as a dense polynomial in t
    real m_level;                    // signed: p - F = (-1)^j level |G| at reference j
    real m_scale;                    // largest |F / G| at the reference
    // p's own rounding, (n + 1) 2^-512 of its coefficients' sizes, times the largest multiplier
    // the scans meet, with 2^12 to spare.
    real m_own_rounding;
    real m_multiplier_max; // the largest |W| on the scans' samples and the reference
    zil::array<real> m_reference;
    zil::array<real> m_zeros; // m_points - 1 zeros of p - F between the reference points
    // The reference of the last solve and F and |W| there: the searches start from these
    // points, and a point that stays in the reference keeps its values.
    zil::array<real> m_known_t, m_known_f, m_known_w;
    // The candidates the last selection kept, with F and |W| where their searches kept them.
    zil::array<value_at> m_selected;
};

} // namespace exchange_iteration
