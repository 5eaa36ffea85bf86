// The certified maximum of the weighted error, in three steps:
//   1. a lower bound from the error at the hints and on a grid;
//   2. the range cut into cells, each with a Taylor model of the error (model_cell), or, on a
//      cell holding a zero of g, the quotient of the deflated series of p - f and g
//      (zero_cell), or where the error has no derivatives there, its plain enclosure
//      (plain_cell); a cell whose bound is not finite or whose remainder is too wide is halved;
//   3. each model's maximum bounded on pieces (bound_model), a piece accepted once its bound is
//      within the relative width of the best lower bound found so far.
// Every bound is an upper bound of Arb's balls; a piece is accepted only against a lower
// bound some point attains, so the final upper bound exceeds the final lower one by at most the
// width.
#include "proof/certified_error.h"

#include "proof/ball_program.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace proof {
namespace {

using zil::real;

// A cell narrower than this fraction of the range is not halved again: what fails there fails
// at a point (a pole, a zero of g that p - f does not share).
constexpr slong narrowest_cell_log2 = 60;
// A piece of a model narrower than this fraction of its cell is not split again: the cell is
// halved instead, for a tighter model.
constexpr slong narrowest_piece_log2 = 40;
// At most this many pieces of one cell's model before the cell is halved.
constexpr int piece_budget = 4000;
// The working precision grows up to this many bits for errors far below f.
constexpr slong max_precision = 8192;
// The order of a zero of g that a zero cell deflates, at most.
constexpr slong deepest_zero = 16;
// The cells of a round are modelled by at most this many certifiers at once, and on the
// workers only from this many cells on: a few cells cost less than handing them over.
constexpr int parallel_slots = 8;
constexpr size_t parallel_round = 32;

struct cell
{
    arf_value lo, hi;
};

// The radius of the ball b: exactly r where Arb's radius holds it (arf_get_mag rounds up by a
// unit even then), so that a cell [0, r] stays inside the domain of sqrt.
void set_radius(arb_ptr b, arf_srcptr r)
{
    fmpz_t man, exp;
    fmpz_init(man);
    fmpz_init(exp);
    arf_get_fmpz_2exp(man, exp, r);
    if (!arf_is_zero(r) && fmpz_bits(man) <= MAG_BITS && fmpz_fits_si(exp))
        mag_set_ui_2exp_si(arb_radref(b), fmpz_get_ui(man), fmpz_get_si(exp));
    else
        arf_get_mag(arb_radref(b), r);
    fmpz_clear(man);
    fmpz_clear(exp);
}

// [t0 - rho, t0 + rho] of a model's variable.
struct piece
{
    arf_value t0, rho;
};

// The two halves of p, pushed for the next steps.
void split(std::vector<piece> &pieces, piece const &p)
{
    piece left, right;
    arf_mul_2exp_si(left.rho, p.rho, -1);
    arf_set(right.rho, left.rho);
    arf_sub(left.t0, p.t0, left.rho, ARF_PREC_EXACT, ARF_RND_DOWN);
    arf_add(right.t0, p.t0, right.rho, ARF_PREC_EXACT, ARF_RND_DOWN);
    pieces.push_back(left);
    pieces.push_back(right);
}

class certifier
{
  public:
    certifier(certify_problem const &problem, certify_settings const &settings)
        : m_problem(problem), m_settings(settings), m_prec(settings.precision), m_f(*problem.f)
    {
        if (problem.g) m_g.emplace(*problem.g);
        m_terms = std::min<slong>(std::max<slong>(problem.p.degree() + 8, 10), 64);
        arf_one(m_one_plus_width);
        arf_mul_2exp_si(m_width, m_one_plus_width, -settings.width_log2);
        arf_add(m_one_plus_width, m_one_plus_width, m_width, ARF_PREC_EXACT, ARF_RND_DOWN);
    }

    certified_error run();

  private:
    certify_problem const &m_problem;
    certify_settings const &m_settings;
    slong m_prec;
    ball_program m_f;
    std::optional<ball_program> m_g;
    slong m_terms;
    arf_value m_width, m_one_plus_width;
    arf_value m_lower, m_lower_at, m_upper, m_upper_at;
    // The widest ball of the error at the points tried for the lower bound.
    mag_value m_widest_point;
    int m_cells = 0;
    certified_error m_failure;
    bool m_failed = false;

    bool fail(std::string reason, arf_srcptr where, bool unbounded = false);
    bool parts(series &h, series &g, arb_srcptr x, slong terms);
    bool error_series(series &out, arb_srcptr x, slong terms);
    void try_point(arf_srcptr x);
    void initial_lower();
    void choose_precision();
    bool lower_is_sharp() const;
    bool accepts(arb_srcptr bound) const;
    // A piece's bound, proven; `at` and `offset` add up to the piece's centre.
    void accept(arb_srcptr bound, arf_srcptr at, arf_srcptr offset);
    enum class outcome { accepted, halve, failed };
    outcome model_cell(cell const &c);
    outcome bound_model(series const &model, arf_srcptr centre, arf_srcptr radius);
    void piece_bound(arb_ptr out, series const &shifted, arf_srcptr rho);
    outcome zero_cell(cell const &c, arf_srcptr zero);
    outcome plain_cell(arb_srcptr over_cell, arf_srcptr centre);
    bool find_zero(cell const &c, arf_ptr zero);

    // What modelling one cell proved, for the round that holds it.
    struct cell_outcome
    {
        outcome o = outcome::halve;
        arf_value lower, lower_at, upper, upper_at;
        certified_error failure;
    };
    cell_outcome evaluate(cell const &c, arf_srcptr lower, arf_srcptr lower_at);
    std::vector<cell_outcome> model_round(std::vector<cell> const &round);
    bool take(cell_outcome const &out);
    void fail_narrowest(cell const &c);
    // The certifiers that model the cells of a round, each with its own ball programs.
    std::vector<std::unique_ptr<certifier>> m_slots;
};

bool certifier::fail(std::string reason, arf_srcptr where, bool unbounded)
{
    if (!m_failed) {
        m_failed = true;
        m_failure.unbounded = unbounded;
        m_failure.reason = std::move(reason);
        m_failure.where = to_real(where, ARF_RND_NEAR);
    }
    return false;
}

// p - f and g (one, without a weight) as series at the ball x.
bool certifier::parts(series &h, series &g, arb_srcptr x, slong terms)
{
    series f;
    if (!m_problem.p.eval_series(h, x, terms, m_prec)) return false;
    if (!m_f.eval_series(f, x, terms, m_prec)) return false;
    arb_poly_sub_series(h, h, f, terms, m_prec);
    if (!m_g) {
        arb_poly_one(g);
        return true;
    }
    return m_g->eval_series(g, x, terms, m_prec);
}

bool certifier::error_series(series &out, arb_srcptr x, slong terms)
{
    series h, g;
    if (!parts(h, g, x, terms)) return false;
    if (!m_g) {
        arb_poly_swap(out, h);
        return is_finite(out);
    }
    if (arb_contains_zero(g.at(0))) return false;
    arb_poly_div_series(out, h, g, terms, m_prec);
    return is_finite(out);
}

void certifier::try_point(arf_srcptr x)
{
    ball point, value;
    arb_set_arf(point, x);
    series e;
    if (!error_series(e, point, 1)) return;
    arf_value bound;
    arb_get_abs_lbound_arf(bound, e.at(0), m_prec);
    mag_max(m_widest_point, m_widest_point, arb_radref(e.at(0)));
    if (arf_cmp(bound, m_lower) > 0) {
        arf_set(m_lower, bound);
        arf_set(m_lower_at, x);
    }
}

// Sharp when the balls of every point tried are far narrower than the width to reach: the
// error at one point may be known to the last bit while f is large and cancels elsewhere.
bool certifier::lower_is_sharp() const
{
    return arf_is_finite(m_lower) && !arf_is_zero(m_lower) &&
           mag_cmp_2exp_si(m_widest_point,
                           arf_abs_bound_lt_2exp_si(m_lower) - m_settings.width_log2 - 8) <= 0;
}

// The working precision: doubled from the setting's until the error at the points tried is
// known far within the width. An error of 1e-113 beside an f of 36 cancels some 380 bits.
void certifier::choose_precision()
{
    initial_lower();
    while (!lower_is_sharp() && m_prec < max_precision) {
        m_prec *= 2;
        arf_zero(m_lower);
        mag_zero(m_widest_point);
        initial_lower();
    }
}

void certifier::initial_lower()
{
    arf_value a, b, x;
    to_arf(a, m_problem.xmin);
    to_arf(b, m_problem.xmax);
    try_point(a);
    try_point(b);
    for (int64_t i = 0; i < m_problem.hints.count(); i++) {
        if (m_problem.hints[i] < m_problem.xmin || m_problem.hints[i] > m_problem.xmax) continue;
        if (to_arf(x, m_problem.hints[i])) try_point(x);
    }
    // Chebyshev-spaced, where the peaks of a near-best error crowd towards the ends.
    int const samples = 8 * (m_problem.p.degree() + 2);
    ball span, t;
    arb_set_arf(span, b);
    arb_sub_arf(span, span, a, m_prec);
    for (int i = 1; i < samples; i++) {
        arb_set_d(t, (1 - std::cos(M_PI * i / samples)) / 2);
        arb_mul(t, t, span, m_prec);
        arb_add_arf(t, t, a, m_prec);
        arf_set_round(x, arb_midref(t.get()), 64, ARF_RND_NEAR);
        if (arf_cmp(x, a) > 0 && arf_cmp(x, b) < 0) try_point(x);
    }
}

bool certifier::accepts(arb_srcptr bound) const
{
    arf_value u, limit;
    arb_get_abs_ubound_arf(u, bound, m_prec);
    arf_mul(limit, m_lower, m_one_plus_width, m_prec, ARF_RND_DOWN);
    return arf_is_finite(u) && arf_cmp(u, limit) <= 0;
}

void certifier::accept(arb_srcptr bound, arf_srcptr at, arf_srcptr offset)
{
    arf_value u;
    arb_get_abs_ubound_arf(u, bound, m_prec);
    if (arf_cmp(u, m_upper) > 0) {
        arf_set(m_upper, u);
        arf_add(m_upper_at, at, offset, m_prec, ARF_RND_NEAR);
    }
}

// An upper bound of |sum b_k s^k| over |s| <= rho: the quadratic part exactly (its ends and,
// when its vertex may lie inside, its vertex), the higher terms by their sizes. A coefficient
// may differ from one s to the next inside its ball, which neither part assumes otherwise.
void certifier::piece_bound(arb_ptr out, series const &b, arf_srcptr rho)
{
    ball r, power, term, rest, q, end;
    arb_set_arf(r, rho);
    arb_zero(rest);
    arb_pow_ui(power, r, 3, m_prec);
    for (slong k = 3; k < b.length(); k++) {
        arb_abs(term, b.at(k));
        arb_mul(term, term, power, m_prec);
        arb_add(rest, rest, term, m_prec);
        arb_mul(power, power, r, m_prec);
    }
    arf_value best, candidate;
    for (int side : {-1, 1}) {
        arb_mul(q, b.at(2), r, m_prec);
        if (side < 0)
            arb_sub(q, q, b.at(1), m_prec);
        else
            arb_add(q, q, b.at(1), m_prec);
        arb_mul(q, q, r, m_prec);
        arb_add(end, q, b.at(0), m_prec);
        arb_get_abs_ubound_arf(candidate, end, m_prec);
        arf_max(best, best, candidate);
    }
    if (!arb_contains_zero(b.at(2))) {
        // q(s*) = b0 - b1^2 / (4 b2) at s* = -b1 / (2 b2).
        ball vertex;
        arb_div(vertex, b.at(1), b.at(2), m_prec);
        arb_mul_2exp_si(vertex, vertex, -1);
        arb_neg(vertex, vertex);
        // |s*| <= rho possibly: include the vertex's value.
        ball size;
        arb_abs(size, vertex);
        if (!arb_gt(size, r)) {
            arb_sqr(q, b.at(1), m_prec);
            arb_div(q, q, b.at(2), m_prec);
            arb_mul_2exp_si(q, q, -2);
            arb_sub(q, b.at(0), q, m_prec);
            arb_get_abs_ubound_arf(candidate, q, m_prec);
            arf_max(best, best, candidate);
        }
    } else {
        ball sum;
        arb_abs(sum, b.at(0));
        arb_abs(term, b.at(1));
        arb_addmul(sum, term, r, m_prec);
        arb_abs(term, b.at(2));
        arb_mul(term, term, r, m_prec);
        arb_addmul(sum, term, r, m_prec);
        arb_get_abs_ubound_arf(candidate, sum, m_prec);
        arf_max(best, best, candidate);
    }
    arb_set_arf(out, best);
    arb_add(out, out, rest, m_prec);
}

// The model's maximum over [centre - radius, centre + radius], in t = x - centre.
certifier::outcome certifier::bound_model(series const &model, arf_srcptr centre, arf_srcptr radius)
{
    std::vector<piece> pieces(1);
    arf_set(pieces[0].rho, radius);
    arf_value narrowest;
    arf_mul_2exp_si(narrowest, radius, -narrowest_piece_log2);
    series shifted;
    ball shift, bound, vertex;
    int count = 0;
    while (!pieces.empty()) {
        piece p = pieces.back();
        pieces.pop_back();
        if (++count > piece_budget || arf_cmp(p.rho, narrowest) < 0) return outcome::halve;
        arb_set_arf(shift, p.t0);
        arb_poly_taylor_shift(shifted, model, shift, m_prec);
        piece_bound(bound, shifted, p.rho);
        if (accepts(bound)) {
            accept(bound, centre, p.t0);
            continue;
        }
        // Not yet: the error where the piece's quadratic peaks may raise the lower bound.
        arf_value x;
        arf_set(x, p.t0);
        if (!arb_contains_zero(shifted.at(2))) {
            arb_div(vertex, shifted.at(1), shifted.at(2), m_prec);
            arb_mul_2exp_si(vertex, vertex, -1);
            arb_neg(vertex, vertex);
            if (arf_cmpabs(arb_midref(vertex.get()), p.rho) <= 0)
                arf_add(x, x, arb_midref(vertex.get()), m_prec, ARF_RND_NEAR);
        }
        arf_add(x, x, centre, m_prec, ARF_RND_NEAR);
        arf_set_round(x, x, 80, ARF_RND_NEAR);
        try_point(x);
        if (accepts(bound)) {
            accept(bound, centre, p.t0);
            continue;
        }
        split(pieces, p);
    }
    return outcome::accepted;
}

certifier::outcome certifier::model_cell(cell const &c)
{
    arf_value centre, radius;
    arf_add(centre, c.lo, c.hi, ARF_PREC_EXACT, ARF_RND_DOWN);
    arf_mul_2exp_si(centre, centre, -1);
    arf_sub(radius, c.hi, centre, ARF_PREC_EXACT, ARF_RND_DOWN);
    ball at_centre, over_cell;
    arb_set_arf(at_centre, centre);
    arb_set_arf(over_cell, centre);
    set_radius(over_cell, radius);
    series model, whole;
    if (!error_series(model, at_centre, m_terms) || !error_series(whole, over_cell, m_terms + 1)) {
        arf_value zero;
        if (m_g && find_zero(c, zero)) return zero_cell(c, zero);
        return plain_cell(over_cell, centre);
    }
    // The Lagrange remainder: the next coefficient over the cell, times t^terms.
    arb_poly_set_coeff_arb(model, m_terms, whole.at(m_terms));
    ball remainder, r;
    arb_set_arf(r, radius);
    arb_pow_ui(r, r, ulong(m_terms), m_prec);
    arb_abs(remainder, whole.at(m_terms));
    arb_mul(remainder, remainder, r, m_prec);
    // The remainder may take at most a quarter of the width.
    arf_value limit, u;
    arf_mul(limit, m_lower, m_width, m_prec, ARF_RND_DOWN);
    arf_mul_2exp_si(limit, limit, -2);
    arb_get_abs_ubound_arf(u, remainder, m_prec);
    if (arf_cmp(u, limit) > 0) return outcome::halve;
    return bound_model(model, centre, radius);
}

// Where the error has no Taylor model over the cell (a kink of abs, min or max, the end of a
// domain such as 0 for sqrt), its plain enclosure over the cell may still bound it; narrower
// cells follow the kink down otherwise.
certifier::outcome certifier::plain_cell(arb_srcptr over_cell, arf_srcptr centre)
{
    series plain;
    if (!error_series(plain, over_cell, 1)) return outcome::halve;
    if (!accepts(plain.at(0))) try_point(centre);
    if (!accepts(plain.at(0))) return outcome::halve;
    arf_value none;
    accept(plain.at(0), centre, none);
    return outcome::accepted;
}

// A candidate zero of g inside the cell where g's ball is exactly zero.
bool certifier::find_zero(cell const &c, arf_ptr zero)
{
    zil::array<real> candidates = m_problem.zeros;
    for (int64_t i = 0; i < m_problem.p.roots.count(); i++) candidates.push(m_problem.p.roots[i]);
    candidates.push(real());
    candidates.push(m_problem.xmin);
    candidates.push(m_problem.xmax);
    ball x, value;
    for (int64_t i = 0; i < candidates.count(); i++) {
        if (!to_arf(zero, candidates[i])) continue;
        if (arf_cmp(zero, c.lo) < 0 || arf_cmp(zero, c.hi) > 0) continue;
        arb_set_arf(x, zero);
        if (m_g->eval(value, x, m_prec) && arb_is_zero(value)) return true;
    }
    return false;
}

// On a cell holding a zero z of g of order m: p - f = (x - z)^m H and g = (x - z)^m G with H
// and G Taylor models at z (their remainders over the cell), and the error is H / G, bounded
// by ball evaluation on pieces of the cell.
certifier::outcome certifier::zero_cell(cell const &c, arf_srcptr zero)
{
    slong const n = m_terms + deepest_zero;
    ball z, over_cell, centre_ball;
    arb_set_arf(z, zero);
    series h, g;
    if (!parts(h, g, z, n)) return outcome::halve;
    slong m = 0;
    while (m < deepest_zero && arb_is_zero(g.at(m))) m++;
    if (m == 0) return outcome::halve;
    for (slong k = 0; k < m; k++)
        if (!arb_is_zero(h.at(k))) {
            if (!arb_contains_zero(h.at(k)))
                fail("the error is unbounded: the weight vanishes where p - f does not", zero,
                     true);
            else
                fail("p - f could not be shown to vanish where the weight does", zero);
            return outcome::failed;
        }
    // The cell as a ball around its centre, for the remainders.
    arf_value centre, radius;
    arf_add(centre, c.lo, c.hi, ARF_PREC_EXACT, ARF_RND_DOWN);
    arf_mul_2exp_si(centre, centre, -1);
    arf_sub(radius, c.hi, centre, ARF_PREC_EXACT, ARF_RND_DOWN);
    arb_set_arf(over_cell, centre);
    set_radius(over_cell, radius);
    series hc, gc;
    if (!parts(hc, gc, over_cell, m + m_terms + 1)) return outcome::halve;
    series hd, gd;
    for (slong k = 0; k < m_terms; k++) {
        arb_poly_set_coeff_arb(hd, k, h.at(m + k));
        arb_poly_set_coeff_arb(gd, k, g.at(m + k));
    }
    arb_poly_set_coeff_arb(hd, m_terms, hc.at(m + m_terms));
    arb_poly_set_coeff_arb(gd, m_terms, gc.at(m + m_terms));
    if (!is_finite(hd) || !is_finite(gd)) return outcome::halve;
    // Pieces [t0 - rho, t0 + rho] of t = x - z over the cell.
    std::vector<piece> pieces(1);
    arf_sub(pieces[0].t0, centre, zero, ARF_PREC_EXACT, ARF_RND_DOWN);
    arf_set(pieces[0].rho, radius);
    arf_value narrowest;
    arf_mul_2exp_si(narrowest, radius, -narrowest_piece_log2);
    ball t, hv, gv, q;
    int count = 0;
    while (!pieces.empty()) {
        piece p = pieces.back();
        pieces.pop_back();
        if (++count > 8 * piece_budget || arf_cmp(p.rho, narrowest) < 0) return outcome::halve;
        arb_set_arf(t, p.t0);
        set_radius(t, p.rho);
        arb_poly_evaluate(hv, hd, t, m_prec);
        arb_poly_evaluate(gv, gd, t, m_prec);
        if (!arb_contains_zero(gv)) {
            arb_div(q, hv, gv, m_prec);
            if (accepts(q)) {
                accept(q, zero, p.t0);
                continue;
            }
            // The error at the piece's centre, from the same quotient at a point.
            arb_set_arf(t, p.t0);
            arb_poly_evaluate(hv, hd, t, m_prec);
            arb_poly_evaluate(gv, gd, t, m_prec);
            arb_div(q, hv, gv, m_prec);
            arf_value lower;
            arb_get_abs_lbound_arf(lower, q, m_prec);
            if (arf_is_finite(lower) && arf_cmp(lower, m_lower) > 0) {
                arf_set(m_lower, lower);
                arf_add(m_lower_at, p.t0, zero, ARF_PREC_EXACT, ARF_RND_DOWN);
            }
        }
        split(pieces, p);
    }
    return outcome::accepted;
}

// One cell modelled from the lower bound `lower` (found at `lower_at`), by this certifier as a
// slot of a round: what it proves depends on the cell and that bound alone.
certifier::cell_outcome certifier::evaluate(cell const &c, arf_srcptr lower, arf_srcptr lower_at)
{
    arf_set(m_lower, lower);
    arf_set(m_lower_at, lower_at);
    arf_zero(m_upper);
    arf_zero(m_upper_at);
    m_failed = false;
    cell_outcome out;
    out.o = model_cell(c);
    arf_set(out.lower, m_lower);
    arf_set(out.lower_at, m_lower_at);
    arf_set(out.upper, m_upper);
    arf_set(out.upper_at, m_upper_at);
    if (m_failed) {
        out.o = outcome::failed;
        out.failure = m_failure;
    }
    return out;
}

// Every cell of a round modelled from the lower bound at its start, on the settings' parallel
// runner where there is one: the slots take the cells in turn, so that the outcome of each,
// and thus the whole proof, is the same on any number of threads.
std::vector<certifier::cell_outcome> certifier::model_round(std::vector<cell> const &round)
{
    std::vector<cell_outcome> outcomes(round.size());
    bool const on_workers = m_settings.parallel && round.size() >= parallel_round;
    int const count = on_workers ? parallel_slots : 1;
    while (int(m_slots.size()) < count) {
        m_slots.push_back(std::make_unique<certifier>(m_problem, m_settings));
        m_slots.back()->m_prec = m_prec;
    }
    auto task = [&](int k) {
        for (size_t i = size_t(k); i < round.size(); i += size_t(count))
            outcomes[i] = m_slots[size_t(k)]->evaluate(round[i], m_lower, m_lower_at);
        // Arb's caches of constants live in each thread; a worker frees its own.
        if (on_workers) flint_cleanup();
    };
    if (on_workers)
        m_settings.parallel(count, task);
    else
        task(0);
    return outcomes;
}

// A cell's outcome taken into the proof, in the round's order: its lower and upper bounds, its
// failure. True when the cell is proven.
bool certifier::take(cell_outcome const &out)
{
    if (arf_cmp(out.lower, m_lower) > 0) {
        arf_set(m_lower, out.lower);
        arf_set(m_lower_at, out.lower_at);
    }
    if (out.o == outcome::failed) {
        if (!m_failed) {
            m_failed = true;
            m_failure = out.failure;
        }
        return false;
    }
    if (out.o != outcome::accepted) return false;
    if (arf_cmp(out.upper, m_upper) > 0) {
        arf_set(m_upper, out.upper);
        arf_set(m_upper_at, out.upper_at);
    }
    m_cells++;
    return true;
}

// A cell too narrow to halve again that is still not proven: why, from the error over it.
void certifier::fail_narrowest(cell const &c)
{
    arf_value mid;
    arf_add(mid, c.lo, c.hi, ARF_PREC_EXACT, ARF_RND_DOWN);
    arf_mul_2exp_si(mid, mid, -1);
    ball over_cell;
    arb_set_arf(over_cell, mid);
    arf_value radius;
    arf_sub(radius, c.hi, mid, ARF_PREC_EXACT, ARF_RND_DOWN);
    set_radius(over_cell, radius);
    series plain;
    if (!error_series(plain, over_cell, 1))
        fail("the error is not finite (a pole, or a point outside the domain)", mid, true);
    else if (arf_is_zero(m_lower))
        fail("the error is zero at every point tried: no relative width to reach", mid);
    else
        fail("no bound within the width: a pole, or a feature narrower than 2^-60 of the range",
             mid, true);
}

certified_error certifier::run()
{
    certified_error result;
    arf_value a, b;
    if (!to_arf(a, m_problem.xmin) || !to_arf(b, m_problem.xmax) || arf_cmp(a, b) >= 0) {
        result.reason = "the range is not an interval of finite numbers";
        return result;
    }
    std::string const &missing = !m_f.unsupported().empty() ? m_f.unsupported()
                                 : m_g                      ? m_g->unsupported()
                                                            : m_f.unsupported();
    if (!missing.empty()) {
        result.reason = "the function " + missing + " has no ball evaluation";
        result.where = m_problem.xmin;
        return result;
    }
    choose_precision();
    arf_value narrowest;
    arf_sub(narrowest, b, a, m_prec, ARF_RND_DOWN);
    arf_mul_2exp_si(narrowest, narrowest, -narrowest_cell_log2);
    std::vector<cell> round(1);
    arf_set(round[0].lo, a);
    arf_set(round[0].hi, b);
    int modelled = 0;
    while (!round.empty() && !m_failed) {
        std::vector<cell_outcome> const outcomes = model_round(round);
        std::vector<cell> next;
        for (size_t i = 0; i < round.size() && !m_failed; i++) {
            cell const &c = round[i];
            if (++modelled > m_settings.cell_budget) {
                fail("the cell budget ran out", c.lo);
                break;
            }
            if (take(outcomes[i])) continue;
            if (outcomes[i].o == outcome::failed) break;
            arf_value width;
            arf_sub(width, c.hi, c.lo, m_prec, ARF_RND_DOWN);
            if (arf_cmp(width, narrowest) < 0) {
                fail_narrowest(c);
                break;
            }
            cell left, right;
            arf_add(left.hi, c.lo, c.hi, ARF_PREC_EXACT, ARF_RND_DOWN);
            arf_mul_2exp_si(left.hi, left.hi, -1);
            arf_set(left.lo, c.lo);
            arf_set(right.lo, left.hi);
            arf_set(right.hi, c.hi);
            next.push_back(left);
            next.push_back(right);
        }
        round.swap(next);
    }
    if (m_failed) {
        m_failure.cells = m_cells;
        return m_failure;
    }
    result.certified = true;
    result.lower = to_real(m_lower, ARF_RND_FLOOR);
    result.upper = to_real(m_upper, ARF_RND_CEIL);
    result.lower_at = to_real(m_lower_at, ARF_RND_NEAR);
    result.upper_at = to_real(m_upper_at, ARF_RND_NEAR);
    result.cells = m_cells;
    return result;
}

} // namespace

certified_error certify_error(certify_problem const &problem, certify_settings const &settings)
{
    certifier c(problem, settings);
    return c.run();
}

} // namespace proof
