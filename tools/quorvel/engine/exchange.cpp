// The exchange iteration. Each iteration takes the extrema of the current weighted error e(t)
// = (p(t) - F(t)) / |G(t)| between the zeros of p - F (the interval ends included as
// candidates, and one more alternation beyond each end where the error changes sign there),
// keeps n + 2 alternating ones of largest error, and solves for the polynomial that levels the
// error on them. It has converged when the extrema are level to the tolerance; a global scan
// then confirms that the largest error is the levelled one, or adds the point it found and
// iterates on.
#include "engine/exchange.h"

#include "engine/function_limits.h"
#include "engine/linear_solve.h"
#include "engine/matrix.h"
#include "engine/point_text.h"
#include "engine/search.h"

#include "zil/base/stopwatch.h"
#include "zil/math/real_math.h"

#include <algorithm>
#include <mutex>

using zil::real;

namespace {

zil::array<real> compute_chebyshev_grid(int n)
{
    zil::array<real> t;
    t.resize(n + 1);
    // cos(i theta) by rotation through theta, one cosine and one sine in all; the rounding of
    // the rotations grows like i 2^-512, far below anything a grid point needs.
    real theta = zil::real_pi() / real(n);
    real c1 = zil::cos(theta), s1 = zil::sin(theta);
    real c = zil::real_one(), s;
    for (int i = 0; i <= n / 2; i++) {
        t[n - i] = c;
        t[i] = -c;
        real next_c = c * c1 - s * s1;
        s = s * c1 + c * s1;
        c = next_c;
    }
    if (n % 2 == 0) t[n / 2] = real();
    return t;
}

} // namespace

zil::array<real> chebyshev_grid(int n)
{
    // A solve asks for the same few grids several times (first look, scans, final check), and
    // the cosine and sine at 512 bits cost more than a scan of a cheap f: the grids are kept.
    static std::mutex lock;
    static zil::array<int> sizes;
    static zil::array<zil::array<real>> grids;
    std::lock_guard<std::mutex> guard(lock);
    for (int64_t i = 0; i < sizes.m_count; i++)
        if (sizes[i] == n) return grids[i];
    if (sizes.m_count >= 16) {
        sizes.remove(0, 1);
        grids.remove(0, 1);
    }
    sizes.push(n);
    grids.push(compute_chebyshev_grid(n));
    return grids[grids.m_count - 1];
}

int scan_grid_count(int n)
{
    // 32 samples per alternation, and no fewer than 128 in all.
    return n < 2 ? 128 : 32 * (n + 2);
}

int peak_limit(int samples, int n)
{
    return std::max(2 * n + 12, samples / 3);
}

zil::polynomial<real> polynomial_in_x(zil::polynomial<real> const &p, real const &xmin,
                                      real const &xmax)
{
    real center = (xmax + xmin) / 2;
    real half = (xmax - xmin) / 2;
    // t = k1 + k2 x, substituted by Horner's rule on polynomials.
    zil::polynomial<real> q;
    q.m_coefficients.push((-center) / half);
    q.m_coefficients.push(zil::real_one() / half);
    q.reduce_degree();
    int count = static_cast<int>(p.m_coefficients.m_count);
    zil::polynomial<real> r;
    if (count > 0) r.m_coefficients.push(p[count - 1]);
    r.reduce_degree();
    for (int i = count - 2; i >= 0; i--) {
        r = r * q;
        zil::polynomial<real> c;
        c.m_coefficients.push(p[i]);
        c.reduce_degree();
        r += c;
    }
    return r;
}

namespace {

// Converged runs need well under 30 iterations.
constexpr int max_iterations = 300;
// A run whose gap between the largest and the levelled error has not shrunk for this many
// iterations is making no progress.
constexpr int stall_limit = 12;
// A weighted error this far below the size of F / G is rounding: f is matched as exactly as
// 512 bits allow (f is a polynomial of the degree, or the degree is so high that the true
// error is below the working precision).
constexpr int noise_shift = 440;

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
            m_zero_below = zil::ldexp(m_unit, -480).exponent_field();
    }

    exchange_result run();

  private:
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
    bool find_zeros();
    bool find_extrema(zil::array<value_at> &candidates);
    value_at segment_extremum(int j, failure_point &fail) const;
    value_at end_extremum(real const &end, real const &inner, real const *start, int start_index,
                          int sign, failure_point &fail) const;
    void select_reference(zil::array<value_at> &candidates);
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

real exchange::p_at(real const &t) const
{
    if (m_chebyshev) {
        // Clenshaw's recurrence: stable for any degree, unlike the monomial form of a
        // Chebyshev series whose coefficients grow like (1 + sqrt 2)^n.
        real two_t = t * 2;
        real b1, b2;
        for (int k = m_n; k >= 1; k--) {
            real b = two_t * b1 - b2 + m_coefficients[k];
            b2 = b1;
            b1 = b;
        }
        return t * b1 - b2 + m_coefficients[0];
    }
    real u = to_x(t) / m_unit;
    real acc = m_dense[m_top];
    for (int k = m_top - 1; k >= 0; k--) {
        acc *= u;
        acc += m_dense[k];
    }
    return acc;
}

zil::String exchange::message_at(real const &t) const
{
    real x = to_x(t);
    real snap = zil::ldexp(zil::fabs(m_center) + m_half, -400);
    return not_finite_message(m_problem.names, x, snap);
}

// The levelled system on the reference: sum_i c_i phi_i(t_j) - (-1)^j |G_j| E = F_j.
bool exchange::solve_reference()
{
    int size = m_points;
    // From this degree on the Chebyshev basis's system is solved by interpolation, in O(n^2)
    // rather than the elimination's O(n^3); below it the elimination costs less. Where the
    // weight dips (points packed around a near-zero) the error the run ends with may be
    // p's own rounding times a multiplier of 1e100, which follows every rounding on the way
    // there: those runs keep to the elimination throughout, so that what they print does
    // not depend on the method.
    constexpr int levelled_degree = 12;
    bool const levelled = m_chebyshev && m_n >= levelled_degree && !m_problem.near_t;
    matrix a(levelled ? 1 : size);
    zil::array<real> rhs;
    rhs.resize(size);
    zil::array<failure_point> fails;
    fails.resize(size);
    zil::array<real> gs;
    gs.resize(size);
    zil::array<real> fs;
    fs.resize(size);
    // Row j times w, so that a weight of zero (a factor of the polynomial there) needs no
    // division; w is then zero and the row says nothing but -(-1)^j E = 0.
    auto fill_row = [&](int j) {
        real const &t = m_reference[j];
        real const &g = gs[j];
        if (m_chebyshev) {
            real prev = zil::real_one(), cur = t;
            a(j, 0) = g;
            if (m_n >= 1) a(j, 1) = cur * g;
            real two_t = t * 2;
            for (int i = 2; i <= m_n; i++) {
                real next = two_t * cur - prev;
                prev = cur;
                cur = next;
                a(j, i) = cur * g;
            }
        } else {
            real u = to_x(t) / m_unit;
            real power = zil::real_one();
            int at = 0;
            for (int i = 0; i <= m_n; i++) {
                for (; at < m_problem.powers[i]; at++) power *= u;
                a(j, i) = power * g;
            }
        }
        a(j, m_n + 1) = j % 2 ? zil::real_one() : real(-1);
    };
    m_pool.run(size, [&](int j) {
        real const &t = m_reference[j];
        real f, g;
        // A point that stays in the reference, or one whose search kept its values, is not
        // evaluated again.
        bool known = false;
        for (int64_t k = 0; k < m_known_t.m_count && !known; k++)
            if (m_known_t[k] == t) {
                f = m_known_f[k];
                g = m_known_w[k];
                known = true;
            }
        for (int64_t k = 0; k < m_selected.m_count && !known; k++)
            if (m_selected[k].known && m_selected[k].t == t) {
                f = m_selected[k].f;
                g = m_selected[k].w;
                known = true;
            }
        if (!known) {
            f = f_at(t);
            g = g_at(t);
        }
        fs[j] = f;
        if (f.is_marker() || g.is_marker()) {
            fails[j].failed = true;
            fails[j].t = t;
            return;
        }
        rhs[j] = f * g;
        gs[j] = g;
        if (!levelled) fill_row(j);
    });
    if (!check(fails)) return false;
    m_known_t = m_reference;
    m_known_f = fs;
    m_known_w = gs;
    m_scale = real();
    for (int j = 0; j < size; j++) {
        real s = zil::fabs(rhs[j]);
        if (s > m_scale) m_scale = s;
    }
    bool solved = false;
    if (levelled) {
        zil::array<real> c;
        real level;
        solved = solve_levelled_chebyshev(m_reference, fs, gs, c, level, &m_pool);
        // A level of rounding alone (f a polynomial of the degree): the error the run ends
        // with is then that rounding, and the elimination's is taken, as for lower degrees.
        if (solved && zil::fabs(level) <= zil::ldexp(m_scale, 8 - noise_shift)) solved = false;
        if (solved) {
            for (int i = 0; i <= m_n; i++) rhs[i] = c[i];
            rhs[m_n + 1] = level;
        } else {
            // Points or weights the interpolation does not take, or a level of rounding: the
            // elimination decides.
            a = matrix(size);
            m_pool.run(size, fill_row);
        }
    }
    if (!solved && !solve_in_place(a, rhs, &m_pool)) {
        m_result.message = "the reference points give a singular system";
        return false;
    }
    m_level = rhs[m_n + 1];
    // |T_i| and |u^k| are at most 1 on the range: the coefficients' changes bound the change.
    m_change_known = m_refined && m_coefficients.m_count == m_n + 1;
    m_change = real();
    if (m_change_known)
        for (int i = 0; i <= m_n; i++) m_change += zil::fabs(rhs[i] - m_coefficients[i]);
    m_coefficients.resize(m_n + 1);
    real sum;
    for (int i = 0; i <= m_n; i++) {
        m_coefficients[i] = rhs[i];
        sum += zil::fabs(rhs[i]);
    }
    for (real const &w : gs) m_multiplier_max = zil::max(m_multiplier_max, w);
    // p's rounding, 2^-512 of the sum for each of its n + 1 steps, times the multiplier, with
    // 12 bits to spare: no more, since an error a little above it is one to level (exp(x)
    // under x^2 + 1e-100 at degree 40 has a level of about 1e-50, over a rounding of 1e-54).
    m_own_rounding = zil::ldexp(sum * real(m_n + 1) * m_multiplier_max, -500);
    if (!m_chebyshev) {
        m_dense.remove(0, m_dense.m_count);
        m_dense.resize(m_top + 1);
        for (int i = 0; i <= m_n; i++) m_dense[m_problem.powers[i]] = m_coefficients[i];
    }
    return true;
}

bool exchange::find_zeros()
{
    int count = m_points - 1;
    // The last zeros, of the polynomial before the last solve, where its reference was made
    // of that polynomial's extrema: each zero has moved about as far as an extremum.
    zil::array<real> last = m_zeros;
    bool hinted = m_refined && m_change_known && m_gap_known && last.m_count == count;
    m_zeros.resize(count);
    zil::array<failure_point> fails;
    fails.resize(count);
    m_pool.run(count, [&](int j) {
        search::function d = [&](real const &t) {
            real f = f_at(t);
            if (f.is_marker()) return f;
            return p_at(t) - f;
        };
        real a = m_reference[j], b = m_reference[j + 1];
        real da = difference_near(a, j), db = difference_near(b, j + 1);
        if (da.is_marker() || db.is_marker()) {
            fails[j].failed = true;
            fails[j].t = da.is_marker() ? a : b;
            return;
        }
        bool change = da.is_zero() || db.is_zero() || da.is_negative() != db.is_negative();
        if (!change) {
            // Only rounding separates the two: any point between will do.
            m_zeros[j] = (a + b) / 2;
            return;
        }
        // A zero only bounds the searches of the two extrema beside it, which lie well
        // inside their lobes, where the error is far from zero: 2^-12 of the bracket is
        // plenty, and each bit beyond costs evaluations. Where the zero cannot have moved
        // that far, the last one stands: it bounds the searches as well as one a few such
        // tolerances closer.
        real tolerance = zil::ldexp(b - a, -12);
        real w = zil::max(m_known_w[j], m_known_w[j + 1]);
        search::point z = hinted
                              ? search::zero_near(d, a, da, b, db, last[j],
                                                  hint_reach(b - a, m_level, w, real()), tolerance)
                              : search::zero(d, a, da, b, db, tolerance);
        if (z.failed) {
            fails[j].failed = true;
            fails[j].t = z.x;
            return;
        }
        m_zeros[j] = z.x;
    });
    return check(fails);
}

real exchange::extremum_tolerance() const
{
    // Quadratic convergence: the next gap is about the square of this one, and extrema
    // within a quarter of that (in t; a height to its square) spoil nothing. While the gap
    // is unknown (the first iteration) a millionth will do: the gap is then far above it,
    // and a level reached too early is caught by the scan, whose tolerance is the result's.
    real loose = zil::ldexp(zil::real_one(), -20);
    if (!m_gap_known) return loose;
    return zil::max(m_fine, zil::min(loose, m_gap * m_gap / 4));
}

// A tolerance for a search between lo and hi. Around a near-zero of the weight the error's
// lobes are as narrow as the dip, far below any absolute tolerance: a bracket narrower than
// the grid's spacing is searched to the same fraction of its own width.
real exchange::narrowed(real const &tolerance, real const &lo, real const &hi) const
{
    if (!m_problem.near_t || !(hi - lo < m_narrow)) return tolerance;
    return zil::min(tolerance, (hi - lo) * tolerance);
}

// The largest error of each run of one sign on the points packed around the features the grid
// does not resolve (near-zeros of the weight, 0, spikes of f): the segments' searches, bounded
// by tolerances and zeros found to fractions of their brackets, do not see lobes as narrow as
// these until one of their points is there.
void exchange::add_near_candidates(zil::array<value_at> &candidates) const
{
    if (!m_problem.near_t) return;
    zil::array<real> const &ts = *m_problem.near_t;
    int64_t count = ts.m_count;
    zil::array<real> es;
    es.resize(count);
    for (int64_t i = 0; i < count; i++) {
        real d = p_at(ts[i]) - (*m_problem.near_f)[i];
        es[i] = m_problem.w ? d * (*m_problem.near_w)[i] : d;
    }
    for (int64_t a = 0; a < count;) {
        int64_t b = a, top = a;
        while (b + 1 < count && es[b + 1].is_negative() == es[a].is_negative()) {
            b++;
            if (zil::fabs(es[b]) > zil::fabs(es[top])) top = b;
        }
        if (!es[top].is_zero()) candidates.push({ts[top], es[top]});
        a = b + 1;
    }
    sort_by_t(candidates);
}

// How far from a refined extremum (or zero) of the polynomial before the last solve that of
// the present one may lie, on a lobe of the given width where the error is e and the weight
// w: `floor`, the earlier search's own uncertainty, and the move by the change of the
// polynomial d, about width d w / (pi |e|) (Bernstein's bound on d'), allowed twenty times.
real exchange::hint_reach(real const &width, real const &e, real const &w, real const &floor) const
{
    if (!m_change_known || !m_gap_known) return width;
    real height = zil::fabs(e);
    real moved = m_change * w * 64;
    if (!(height > moved)) return width;
    return zil::max(floor, width * moved / height);
}

// The extremum of v on [lo, hi] from `start`, reference point j (-1: not one), where v is
// start_value: from there with a small bracket where the reference holds the extrema of the
// polynomial before the last solve.
search::point exchange::refine(search::function const &v, real const &lo, real const &hi,
                               real const &start, real const &start_value, int j) const
{
    real tolerance = narrowed(extremum_tolerance(), lo, hi);
    real f, w;
    if (j >= 0 && m_refined && known_at(start, j, f, w)) {
        real reach = hint_reach(hi - lo, start_value, w, m_searched * 16);
        if (reach * 2 < hi - lo)
            return search::maximum_near(v, lo, hi, start, start_value, reach, tolerance);
    }
    return search::maximum(v, lo, hi, start, start_value, tolerance);
}

// The largest of sign * e between an interval end and a zero `inner` of the error, searched
// from `start` (the reference point there, or the middle when null): the end itself when the
// error falls from it inwards and it is no lower than the start.
value_at exchange::end_extremum(real const &end, real const &inner, real const *start_point,
                                int start_index, int sign, failure_point &fail) const
{
    seen_values seen;
    search::function v = [&](real const &t) { return tracked_error(t, sign, seen); };
    auto v_near = [&](real const &t, int j) {
        real e = error_near(t, j);
        if (e.is_marker()) return e;
        return sign < 0 ? -e : e;
    };
    real ve = v_near(end, -1);
    if (ve.is_marker()) {
        fail.failed = true;
        fail.t = end;
        return {end, ve};
    }
    real width = inner - end;
    real step = end + zil::ldexp(width, -40);
    real vs = v(step);
    if (vs.is_marker()) {
        fail.failed = true;
        fail.t = step;
        return {end, ve};
    }
    real lo = end < inner ? end : inner;
    real hi = end < inner ? inner : end;
    real start = start_point ? *start_point : (lo + hi) / 2;
    int index = start_point ? start_index : -1;
    if (!(lo <= start && start <= hi)) {
        start = (lo + hi) / 2;
        index = -1;
    }
    real vi = v_near(start, index);
    if (vi.is_marker()) {
        fail.failed = true;
        fail.t = start;
        return {end, vi};
    }
    if (ve >= vs && ve >= vi) return {end, sign < 0 ? -ve : ve};
    search::point m = refine(v, lo, hi, start, vi, index);
    if (m.failed) {
        fail.failed = true;
        fail.t = m.x;
        return {m.x, m.value};
    }
    if (ve >= m.value) return {end, sign < 0 ? -ve : ve};
    return found_at(m, sign, seen);
}

// Segment j lies between zero j - 1 and zero j (the interval ends outside) and holds
// reference point j, where e has the sign of (-1)^j level.
value_at exchange::segment_extremum(int j, failure_point &fail) const
{
    int sign = ((j % 2 == 1) == m_level.is_negative()) ? 1 : -1;
    real const &r = m_reference[j];
    if (j == 0) return end_extremum(real(-1), m_zeros[0], &r, j, sign, fail);
    if (j == m_points - 1) return end_extremum(real(1), m_zeros[j - 1], &r, j, sign, fail);
    seen_values seen;
    search::function v = [&](real const &t) { return tracked_error(t, sign, seen); };
    real lo = m_zeros[j - 1], hi = m_zeros[j];
    real start = r;
    int index = j;
    if (!(lo <= start && start <= hi)) {
        start = (lo + hi) / 2;
        index = -1;
    }
    real sv = error_near(start, index);
    if (!sv.is_marker() && sign < 0) sv = -sv;
    search::point m = refine(v, lo, hi, start, sv, index);
    if (m.failed) {
        fail.failed = true;
        fail.t = m.x;
        return {m.x, m.value};
    }
    return found_at(m, sign, seen);
}

bool exchange::find_extrema(zil::array<value_at> &candidates)
{
    // n + 2 segments, and beyond each end one more when the error changes sign between the
    // end and the outermost extremum.
    int count = m_points;
    zil::array<value_at> found;
    found.resize(count + 2);
    zil::array<failure_point> fails;
    fails.resize(count + 2);
    zil::array<bool> extra;
    extra.resize(count + 2, false);
    m_pool.run(count, [&](int j) { found[j + 1] = segment_extremum(j, fails[j + 1]); });
    if (!check(fails)) return false;
    // Beyond the ends: the error at the end with the sign opposite to the outermost extremum.
    auto beyond = [&](int slot, real const &end, value_at const &outer) {
        real e = error_near(end, -1);
        if (e.is_marker()) {
            fails[slot].failed = true;
            fails[slot].t = end;
            return;
        }
        if (e.is_zero() || e.is_negative() == outer.e.is_negative() || end == outer.t) return;
        search::function d = [&](real const &t) {
            real f = f_at(t);
            if (f.is_marker()) return f;
            return p_at(t) - f;
        };
        // Without a weight the error at the outermost extremum is p - F itself.
        real de = difference_near(end, -1), dout = m_problem.w ? d(outer.t) : outer.e;
        if (de.is_marker() || dout.is_marker()) return;
        real lo = end < outer.t ? end : outer.t, hi = end < outer.t ? outer.t : end;
        real dlo = end < outer.t ? de : dout, dhi = end < outer.t ? dout : de;
        search::point z = search::zero(d, lo, dlo, hi, dhi, narrowed(m_tolerance, lo, hi));
        if (z.failed) {
            fails[slot].failed = true;
            fails[slot].t = z.x;
            return;
        }
        int sign = e.is_negative() ? -1 : 1;
        found[slot] = end_extremum(end, z.x, nullptr, -1, sign, fails[slot]);
        if (found[slot].t == z.x || found[slot].e.is_zero()) return;
        extra[slot] = true;
    };
    m_pool.run(2, [&](int side) {
        if (side == 0)
            beyond(0, real(-1), found[1]);
        else
            beyond(count + 1, real(1), found[count]);
    });
    if (!check(fails)) return false;
    m_searched = extremum_tolerance();
    candidates.remove(0, candidates.m_count);
    if (extra[0]) candidates.push(found[0]);
    for (int j = 1; j <= count; j++) candidates.push(found[j]);
    if (extra[count + 1]) candidates.push(found[count + 1]);
    return true;
}

void sort_by_t(zil::array<value_at> &v)
{
    for (int64_t i = 1; i < v.m_count; i++) {
        value_at item = v[i];
        int64_t j = i;
        for (; j > 0 && v[j - 1].t > item.t; j--) v[j] = v[j - 1];
        v[j] = item;
    }
}

// Keeps n + 2 alternating candidates of largest error: neighbours of one sign merge into the
// larger, then the smallest is dropped (with a neighbour, to keep the signs alternating,
// unless it is at an end) until n + 2 remain. The largest is never dropped.
void exchange::select_reference(zil::array<value_at> &c)
{
    zil::array<value_at> merged;
    for (value_at const &v : c) {
        if (v.e.is_zero()) continue;
        if (merged.m_count > 0 && merged[merged.m_count - 1].e.is_negative() == v.e.is_negative()) {
            if (zil::fabs(v.e) > zil::fabs(merged[merged.m_count - 1].e))
                merged[merged.m_count - 1] = v;
            continue;
        }
        merged.push(v);
    }
    while (merged.m_count > m_points) {
        int64_t last = merged.m_count - 1;
        int64_t low = 0;
        for (int64_t i = 1; i <= last; i++)
            if (zil::fabs(merged[i].e) < zil::fabs(merged[low].e)) low = i;
        if (low == 0 || low == last) {
            merged.remove(low, 1);
            continue;
        }
        if (merged.m_count - m_points == 1) {
            // One too many: drop the smaller end.
            merged.remove(zil::fabs(merged[0].e) < zil::fabs(merged[last].e) ? 0 : last, 1);
            continue;
        }
        int64_t pair = zil::fabs(merged[low - 1].e) < zil::fabs(merged[low + 1].e) ? low - 1 : low;
        merged.remove(pair, 2);
    }
    if (merged.m_count < m_points) return; // keep the old reference; the stall test ends it
    for (int j = 0; j < m_points; j++) m_reference[j] = merged[j].t;
    m_refined = true;
    m_selected = merged;
    c = merged;
}

// Dense sampling of e over [-1, 1] and Brent refinement of the sampled peaks within a factor
// of two of the largest: the largest |e| and where it is, and the refined peaks in order.
bool exchange::scan(value_at &peak, zil::array<value_at> &extrema,
                    zil::array<value_at> const &expected)
{
    int count = m_problem.grid_count;
    zil::array<real> ts = chebyshev_grid(count);
    zil::array<real> es;
    es.resize(count + 1);
    constexpr int slices = 16;
    zil::array<failure_point> fails;
    fails.resize(slices);
    zil::array<real> const *gf = m_problem.grid_f, *gw = m_problem.grid_w;
    bool cached =
        gf && gf->m_count == count + 1 && (!m_problem.w || (gw && gw->m_count == count + 1));
    m_pool.run(slices, [&](int s) {
        for (int i = s; i <= count; i += slices) {
            if (cached && !(*gf)[i].is_marker() && (!m_problem.w || !(*gw)[i].is_marker())) {
                real d = p_at(ts[i]) - (*gf)[i];
                es[i] = m_problem.w ? d * (*gw)[i] : d;
                continue;
            }
            es[i] = error_at(ts[i]);
            if (es[i].is_marker() && !fails[s].failed) {
                fails[s].failed = true;
                fails[s].t = ts[i];
            }
        }
    });
    if (!check(fails)) return false;
    real top;
    for (int i = 0; i <= count; i++)
        if (zil::fabs(es[i]) > top) top = zil::fabs(es[i]);
    // An error that turns at most samples (f smooth but for a fast wave far below its size)
    // has peaks between them that no refinement from these samples finds; an error of
    // rounding turns everywhere and is confirmed as it is.
    real noise = zil::ldexp(noise_scale(), -noise_shift);
    if (top > zil::ldexp(noise, 8) && search::under_resolved(es, noise)) {
        problem_names const &names = m_problem.names;
        m_result.message =
            names.g ? zil::String("weighted error varies too fast to resolve on this range")
                    : zil::String::format("function varies too fast to resolve on this range: %s",
                                          names.f_text.c_str());
        return false;
    }
    // The points packed around features the grid does not resolve join the samples in order.
    zil::array<real> ws;
    if (m_problem.near_t) {
        zil::array<real> const &nt = *m_problem.near_t;
        zil::array<real> merged_t, merged_e;
        for (int64_t at : search::merged_order(ts, nt)) {
            if (at >= 0) {
                merged_t.push(ts[at]);
                merged_e.push(es[at]);
                if (m_problem.w) ws.push(cached ? (*gw)[at] : not_finite());
                continue;
            }
            int64_t k = -1 - at;
            real d = p_at(nt[k]) - (*m_problem.near_f)[k];
            merged_t.push(nt[k]);
            merged_e.push(m_problem.w ? d * (*m_problem.near_w)[k] : d);
            if (m_problem.w) ws.push((*m_problem.near_w)[k]);
        }
        ts = merged_t;
        es = merged_e;
        count = static_cast<int>(ts.m_count) - 1;
        for (real const &e : es)
            if (zil::fabs(e) > top) top = zil::fabs(e);
    }
    auto weight_at = [&](int i) {
        if (!m_problem.w) return zil::real_one();
        return ws.m_count > 0 ? ws[i] : (*gw)[i];
    };
    // A converged error has n + 2 peaks of one height, or more for a symmetric problem, and
    // every sampled one is refined: one whose sample lies lower than others' may hide the
    // largest (a wave of many peaks of about one height). An error of rounding has a peak at
    // nearly every other sample, of which only the largest matter.
    bool rounding = top <= zil::ldexp(noise, 8);
    // Any sampled peak of a resolved error is refined, however low its sample: a spike of f
    // about as wide as the spacing shows on its flank samples at a fraction of its height.
    zil::array<int> peaks = rounding ? search::largest_peaks(es, 2 * m_points + 8, top / 2)
                                     : search::largest_peaks(es, peak_limit(count, m_n), real());
    // Each run of samples of one sign is a lobe of the error and has its largest sample
    // refined, even where a sample of the other sign beside it is larger still (the flank of
    // a spike): the lobe's top may lie between the samples.
    for (int a = 0; a <= count && !rounding && peaks.m_count < 2 * peak_limit(count, m_n);) {
        int b = a;
        while (b < count && !es[b + 1].is_zero() && !es[a].is_zero() &&
               es[b + 1].is_negative() == es[a].is_negative())
            b++;
        int top_at = a;
        for (int i = a; i <= b; i++)
            if (zil::fabs(es[i]) > zil::fabs(es[top_at])) top_at = i;
        bool listed = false;
        for (int k : peaks) listed = listed || k == top_at;
        if (!listed && !es[top_at].is_zero()) peaks.push(top_at);
        a = b + 1;
    }
    zil::array<value_at> refined;
    refined.resize(peaks.m_count);
    zil::array<failure_point> peak_fails;
    peak_fails.resize(peaks.m_count);
    // The extrema the last searches found (those of the polynomial before the last solve)
    // say where the sampled peaks are; each is taken by the peak nearest to it.
    zil::array<int> hint_of;
    hint_of.resize(peaks.m_count, -1);
    zil::array<bool> taken;
    taken.resize(expected.m_count, false);
    bool weights = !m_problem.w || cached;
    for (int64_t k = 0; k < peaks.m_count && weights; k++) {
        int i = peaks[k];
        if (i == 0 || i == count) continue;
        int best = -1;
        for (int h = 0; h < expected.m_count; h++) {
            real const &t = expected[h].t;
            if (taken[h] || !(ts[i - 1] < t && t < ts[i + 1])) continue;
            if (best < 0 || zil::fabs(t - ts[i]) < zil::fabs(expected[best].t - ts[i])) best = h;
        }
        if (best < 0) continue;
        taken[best] = true;
        hint_of[k] = best;
    }
    // How far from its place a refined peak may lie, the largest over them.
    zil::array<real> reaches;
    reaches.resize(peaks.m_count);
    m_pool.run(static_cast<int>(peaks.m_count), [&](int k) {
        int i = peaks[k];
        refined[k] = {ts[i], es[i]};
        reaches[k] = m_tolerance * 16;
        real lo = i > 0 ? ts[i - 1] : ts[i];
        real hi = i < count ? ts[i + 1] : ts[i];
        search::function v = [&](real const &t) {
            real e = error_at(t);
            if (e.is_marker()) return e;
            return zil::fabs(e);
        };
        real tolerance = narrowed(m_tolerance, lo, hi);
        search::point m;
        real reach = hi - lo;
        value_at hint;
        if (hint_of[k] >= 0) {
            real w = weight_at(i);
            if (!w.is_marker()) reach = hint_reach(hi - lo, es[i], w, m_searched * 16);
        }
        if (reach * 2 < hi - lo) {
            hint = {expected[hint_of[k]].t, error_at(expected[hint_of[k]].t)};
            if (hint.e.is_marker()) {
                peak_fails[k].failed = true;
                peak_fails[k].t = hint.t;
                return;
            }
            m = search::maximum_near(v, lo, hi, hint.t, zil::fabs(hint.e), reach, tolerance);
            if (reach <= tolerance) reaches[k] = reach;
        } else {
            m = search::maximum(v, lo, hi, ts[i], zil::fabs(es[i]), tolerance);
        }
        if (m.failed) {
            peak_fails[k].failed = true;
            peak_fails[k].t = m.x;
            return;
        }
        if (m.value > zil::fabs(es[i]))
            refined[k] = m.x == hint.t ? hint : value_at{m.x, error_at(m.x)};
        // A peak kept at an end of the range is exactly there.
        if (refined[k].t == real(-1) || refined[k].t == real(1)) reaches[k] = real();
    });
    if (!check(peak_fails)) return false;
    // A dip of |e| between two samples of its sign, with no change of sign, may hold a lobe of
    // the other sign that lies between the samples (a spike of f about as wide as their
    // spacing, seen only on its flank): the other sign's extremum there is searched. A smooth
    // error changes sign between its peaks and has no such dips.
    zil::array<int> dips;
    for (int i = 1; i < count && !rounding; i++) {
        if (es[i - 1].is_zero() || es[i].is_zero() || es[i + 1].is_zero()) continue;
        bool negative = es[i].is_negative();
        if (es[i - 1].is_negative() != negative || es[i + 1].is_negative() != negative) continue;
        if (zil::fabs(es[i]) < zil::fabs(es[i - 1]) && zil::fabs(es[i]) <= zil::fabs(es[i + 1]))
            dips.push(i);
    }
    zil::array<value_at> lobes;
    lobes.resize(dips.m_count);
    zil::array<bool> lobe_found;
    lobe_found.resize(dips.m_count, false);
    zil::array<failure_point> dip_fails;
    dip_fails.resize(dips.m_count);
    m_pool.run(static_cast<int>(dips.m_count), [&](int k) {
        int i = dips[k];
        bool negative = es[i].is_negative();
        // The error of the other sign, positive where it has it.
        search::function v = [&](real const &t) {
            real e = error_at(t);
            if (e.is_marker()) return e;
            return negative ? e : -e;
        };
        real start = negative ? es[i] : -es[i];
        search::point m = search::maximum(v, ts[i - 1], ts[i + 1], ts[i], start,
                                          narrowed(m_tolerance, ts[i - 1], ts[i + 1]));
        if (m.failed) {
            dip_fails[k].failed = true;
            dip_fails[k].t = m.x;
            return;
        }
        if (!m.value.is_negative() && !m.value.is_zero()) {
            lobes[k] = {m.x, error_at(m.x)};
            lobe_found[k] = true;
        }
    });
    if (!check(dip_fails)) return false;
    for (int64_t k = 0; k < dips.m_count; k++)
        if (lobe_found[k]) refined.push(lobes[k]);
    peak = {ts[0], es[0]};
    for (int i = 0; i <= count; i++)
        if (zil::fabs(es[i]) > zil::fabs(peak.e)) peak = {ts[i], es[i]};
    for (value_at const &v : refined)
        if (zil::fabs(v.e) > zil::fabs(peak.e)) peak = v;
    sort_by_t(refined);
    extrema = refined;
    m_scan_reach = real();
    for (real const &r : reaches) m_scan_reach = zil::max(m_scan_reach, r);
    return true;
}

zil::polynomial<real> exchange::polynomial_of_x() const
{
    zil::polynomial<real> p;
    if (m_chebyshev) {
        for (int i = 0; i <= m_n; i++) p += zil::polynomial<real>::chebyshev(i) * m_coefficients[i];
        return polynomial_in_x(p, m_problem.xmin, m_problem.xmax);
    }
    p.m_coefficients = m_dense;
    real scale = zil::real_one();
    for (int k = 0; k <= m_top; k++) {
        p.m_coefficients[k] /= scale;
        scale *= m_unit;
    }
    p.reduce_degree();
    return p;
}

void exchange::impose_parity()
{
    if (m_problem.parity == 0) return;
    int drop = m_problem.parity > 0 ? 1 : 0;
    if (m_chebyshev) {
        for (int i = drop; i <= m_n; i += 2) m_coefficients[i] = real();
    } else {
        for (int i = 0; i <= m_n; i++)
            if (m_problem.powers[i] % 2 == drop) m_coefficients[i] = real();
        for (int i = 0; i <= m_n; i++) m_dense[m_problem.powers[i]] = m_coefficients[i];
    }
}

// A weight whose size spans far more than the working precision over the range (exp(-300 x)
// on [-1, 1], 2^865) leaves the levelled system on points spread over the whole range with
// nothing to say about the level: its rows differ in scale beyond 512 bits. The best
// polynomial's reference then lies where the weight is largest, and the first reference is
// taken there, on the part of the grid where W is within 2^300 of its largest value, when that
// part is a sizeable interval (a near-zero of g is a narrow spike of W, and keeps the start).
void exchange::steep_weight_start()
{
    zil::array<real> const *gw = m_problem.grid_w;
    if (!m_problem.w || !gw || gw->m_count != m_problem.grid_count + 1) return;
    real top;
    for (real const &w : *gw)
        if (!w.is_marker() && w > top) top = w;
    if (top.is_zero()) return;
    real floor = zil::ldexp(top, -300);
    int64_t lo = -1, hi = -1;
    bool below = false;
    for (int64_t i = 0; i < gw->m_count; i++) {
        if ((*gw)[i].is_marker()) continue;
        if (!((*gw)[i] >= floor)) {
            below = true;
            continue;
        }
        if (lo < 0) lo = i;
        hi = i;
    }
    if (!below || lo < 0) return;
    zil::array<real> ts = chebyshev_grid(m_problem.grid_count);
    real a = ts[lo], b = ts[hi];
    if (!(b - a >= zil::ldexp(zil::real_one(), -3))) return;
    for (real &t : m_reference)
        t = t == real(-1) ? a : (t == real(1) ? b : a + (t + 1) / 2 * (b - a));
}

exchange_result exchange::run()
{
    // The first reference: the n + 2 extrema of the Chebyshev polynomial T_(n+1). For an even
    // or odd problem that symmetric set levels nothing (the level is odd under reflection and
    // vanishes), while its best polynomial alternates at n + 3 points: take n + 2 of the
    // extrema of T_(n+2) instead.
    m_reference = chebyshev_grid(m_problem.parity != 0 ? m_points : m_points - 1);
    if (m_problem.parity != 0) m_reference.pop();
    steep_weight_start();
    // A point where the multiplier vanishes carries no error: move it halfway inwards.
    for (int j = 0; j < m_points; j += m_points - 1) {
        real w = g_at(m_reference[j]);
        if (w.is_zero()) m_reference[j] = (m_reference[j] + m_reference[j == 0 ? 1 : j - 1]) / 2;
    }
    if (!solve_reference() || !find_zeros()) return m_result;

    real best_gap, best_level;
    int stalled = 0;
    bool has_gap = false;
    zil::array<value_at> candidates;
    // The peaks of a scan that found the error above the level: they join the next
    // iteration's candidates, so that alternations between the reference points are not lost.
    zil::array<value_at> scanned;
    int restarts = m_problem.parity != 0 ? 1 : 0;
    for (int k = 0;; k++) {
        if (k == max_iterations) {
            m_result.message =
                zil::String::format("no convergence after %d iterations", max_iterations);
            return m_result;
        }
        if (m_observer && m_observer->cancelled()) {
            m_result.message = "cancelled";
            return m_result;
        }
        if (m_observer) m_observer->iteration(k);
        m_result.iterations = k + 1;

        zil::stopwatch extrema_clock;
        real level = zil::fabs(m_level);
        if (!find_extrema(candidates)) return m_result;
        add_near_candidates(candidates);
        if (scanned.m_count > 0) {
            m_searched = zil::max(m_searched, m_tolerance);
            for (value_at const &v : scanned) candidates.push(v);
            sort_by_t(candidates);
            scanned.remove(0, scanned.m_count);
        }
        real largest;
        for (value_at const &v : candidates)
            if (zil::fabs(v.e) > largest) largest = zil::fabs(v.e);
        if (m_observer) {
            m_observer->phase("extrema", extrema_clock.elapsed_ms());
            m_observer->error(largest);
        }
        bool exact = largest <= zil::ldexp(noise_scale(), -noise_shift);
        // A level of nothing but rounding under an error that is not: the reference is one
        // on which the error of the best polynomial cannot alternate (symmetric points for a
        // problem that is even up to a polynomial, as max(x, 0) is). Start again from points
        // without that symmetry. A level far below the largest error on other references is
        // a weight's near-zero (x^2 + 1e-100) or its steepness (exp(-300 x)) at work.
        bool symmetric = true;
        for (int j = 0; j < m_points && symmetric; j++)
            symmetric = m_reference[j] == -m_reference[m_points - 1 - j];
        bool degenerate = symmetric && !exact && level <= zil::ldexp(largest, -200) &&
                          level <= zil::ldexp(m_scale, -300);
        bool level_reached = !degenerate && (exact || largest - level <= largest * m_epsilon);
        m_gap_known = !degenerate && !exact && largest > real();
        m_gap = m_gap_known && largest > level ? (largest - level) / largest : real();
        zil::stopwatch inversion_clock;
        // An error of nothing but p's own rounding is final: the peaks of rounding say nothing
        // of where a reference should lie, and under a weight that dips far below its size
        // they crowd about the dip, where a reference of them gives a system too
        // ill-conditioned for 512 bits (x^2 + 1e-100 relative to itself went from 1e-55 to
        // 4.4). An error only within 2^-440 of |F W| (exp(x) under x^2 + 1e-100 at degree 30,
        // where |F W| is 1e100 at the dip) may still gain from another solve.
        bool settled = exact && largest <= m_own_rounding;
        if (!settled) {
            if (degenerate) {
                restarts++;
                m_reference = chebyshev_grid(m_points - 1 + restarts);
                m_refined = false;
                for (int r = 0; r < restarts; r++) m_reference.pop();
            } else {
                select_reference(candidates);
            }
            if (!solve_reference()) return m_result;
        }
        if (m_observer) m_observer->phase("inversion", inversion_clock.elapsed_ms());

        if (level_reached) {
            impose_parity();
            value_at found;
            if (!scan(found, scanned, candidates)) return m_result;
            real top = zil::fabs(found.e);
            real new_level = zil::fabs(m_level);
            if (top <= new_level + new_level * m_epsilon * 2 ||
                top <= zil::ldexp(noise_scale(), -noise_shift + 8)) {
                m_result.ok = true;
                m_result.level = new_level;
                m_result.max_error = top;
                m_result.scale = noise_scale();
                m_result.reference = m_reference;
                for (value_at const &v : scanned) m_result.peaks.push(to_x(v.t));
                m_result.peak_reach = m_scan_reach * m_half;
                m_result.p = polynomial_of_x();
                return m_result;
            }
        }

        // Progress: the level (a lower bound of the best error) must keep rising, or the gap
        // between the largest error and the level keep shrinking.
        real gap = largest - level;
        bool rises = level > best_level + best_level * m_epsilon;
        bool narrows = !has_gap || gap < best_gap - best_gap * m_epsilon;
        if (rises) best_level = level;
        if (narrows) {
            best_gap = gap;
            has_gap = true;
        }
        if (rises || narrows) {
            stalled = 0;
        } else if (++stalled >= stall_limit) {
            m_result.message = zil::String::format(
                "no convergence after %d iterations: the error stopped decreasing", k + 1);
            return m_result;
        }

        zil::stopwatch zeros_clock;
        if (!find_zeros()) return m_result;
        if (m_observer) {
            m_observer->phase("zeros", zeros_clock.elapsed_ms());
            m_observer->estimate(polynomial_of_x());
        }
    }
}

} // namespace

exchange_result run_exchange(exchange_problem const &problem, worker_pool &pool,
                             solve_observer *observer)
{
    exchange e(problem, pool, observer);
    return e.run();
}
