// The error figures of the function as printed. Its error comes from the engine's global
// search, given the printed function as a polynomial in its form's variable and f and g seen
// through that variable; the evaluation bound comes from one set of points across the range
// with the reference points among them, which the picture of the errors samples too.
#include "run/printed_figures.h"

#include "rounding/rounded_solve.h"

#include <algorithm>
#include <atomic>

using zil::polynomial;
using zil::real;

bool same_text(zil::String const &a, zil::String const &b)
{
    int i = 0, j = 0;
    for (;;) {
        while (i < a.count() && (a[i] == ' ' || a[i] == '\t')) i++;
        while (j < b.count() && (b[j] == ' ' || b[j] == '\t')) j++;
        if (i == a.count() || j == b.count()) return i == a.count() && j == b.count();
        if (a[i++] != b[j++]) return false;
    }
}

namespace {

// f or g as a function of the printed form's variable v. The round trip x -> v -> x may leave
// the range by its last bits, where f need not exist (sqrt(x) from 0), so x stays inside.
class in_form_variable : public real_function
{
  public:
    in_form_variable(real_function const &f, printed_polynomial const &p, real const &xmin,
                     real const &xmax)
        : m_f(f), m_p(p), m_xmin(xmin), m_xmax(xmax)
    {
    }
    real value(real const &v) const override
    {
        return m_f.value(clamp(m_p.point(v), m_xmin, m_xmax));
    }

  private:
    real_function const &m_f;
    printed_polynomial const &m_p;
    real m_xmin, m_xmax;
};

error_kind kind_of(minimax_problem const &problem)
{
    if (!problem.g) return error_kind::absolute;
    return same_text(problem.f_text, problem.g_text) ? error_kind::relative : error_kind::weighted;
}

// The largest weighted error of the printed function and where it is. The engine sees the
// printed function as a polynomial in its form's variable, and f and g through that variable;
// its messages keep the user's texts.
error_peak printed_peak(minimax_engine &engine, printed_polynomial const &printed,
                        minimax_problem const &problem, minimax_result const &result)
{
    error_peak peak;
    peak.x = problem.xmin;
    if (!printed.is_finite()) return peak; // a literal overflows the type
    in_form_variable f(*problem.f, printed, problem.xmin, problem.xmax);
    in_form_variable g(problem.g ? *problem.g : *problem.f, printed, problem.xmin, problem.xmax);
    minimax_problem in_variable = problem;
    in_variable.f = &f;
    in_variable.g = problem.g ? &g : nullptr;
    in_variable.xmin = printed.variable(problem.xmin);
    in_variable.xmax = printed.variable(problem.xmax);
    // In the Horner and the terms forms the variable is x itself, so the solve's samples of f
    // and g are the scan's own.
    bool in_x = in_powers_of_x(printed.form) || printed.form == print_form::terms;
    // There the peaks of the printed function lie close to those of the computed one, as
    // near as the rounding of the coefficients moves them.
    peak_hints hints;
    hints.x = result.peaks;
    hints.reach = ldexp(problem.xmax - problem.xmin, -90);
    hints.of = &result.p;
    // Elsewhere the points the solve packed around near-zeros of the weight still count, in
    // the form's variable.
    sampled_values close;
    if (!in_x) {
        sampled_values const &near = result.samples;
        for (int64_t i = 0; i < near.near_x.m_count; i++) {
            close.near_x.push(printed.variable(near.near_x[i]));
            close.near_f.push(near.near_f[i]);
            close.near_g.push(near.near_g[i]);
        }
    }
    peak = engine.max_weighted_error(printed.in_variable(), in_variable,
                                     in_x ? &result.samples : &close, nullptr,
                                     in_x ? &hints : nullptr);
    peak.x = clamp(printed.point(peak.x), problem.xmin, problem.xmax);
    return peak;
}

// Where the weight vanishes the computed polynomial meets f to the zero's order, and the
// weighted error is a limit there; the printed coefficients keep it bounded only if they meet
// the computed polynomial's Taylor coefficients at that point too. A literal rounded or
// dropped there (the constant 1e-200 of sin(x) + 1e-200 under the weight x, 2^-660 of the
// polynomial; any coefficients of a type at the zero pi of sin(x) under itself) leaves an
// error that grows without bound towards the point, however small it is at every sample.
// False, with the point, where a printed coefficient misses one.
bool meets_carried_zeros(printed_polynomial const &printed, minimax_result const &result,
                         real &where)
{
    if (result.carried.m_count == 0) return true;
    zil::polynomial<real> p = printed.in_variable(), magnitudes = p;
    for (real &c : magnitudes.m_coefficients) c = fabs(c);
    // The variable is x - m or (x - m) s: a derivative in it is s times one in x.
    real const slope = printed.variable(real(1)) - printed.variable(real());
    for (carried_zero const &z : result.carried) {
        zil::array<real> t, size;
        t.resize(z.order);
        size.resize(z.order);
        real const u = printed.variable(z.x);
        p.taylor_at(u, z.order, t.begin());
        magnitudes.taylor_at(fabs(u), z.order, size.begin());
        real power(1);
        for (int j = 0; j < z.order; j++) {
            // Both sides are exact but for the rounding of 512-bit steps in their conversions.
            real const allowed = ldexp(size[j] * fabs(power) + z.size[j], -440);
            if (fabs(t[j] * power - z.taylor[j]) > allowed) {
                where = z.x;
                return false;
            }
            power *= slope;
        }
    }
    return true;
}

} // namespace

// The result in a form, without its literals (make_bounded). Where the weight vanishes at a
// point other than 0 that the type holds exactly, the polynomial is printed as the factors its
// zeros give times the quotient, so that the printed function vanishes there as f does;
// --rounded chooses the quotient's literals and keeps the same factors.
printed_polynomial printed_form(minimax_result const &result, print_form form,
                                output_type const &type, bool carry, minimax_problem const &problem,
                                zil::polynomial<real> const *rounded)
{
    carried_factors const factors = carry ? printed_factors(result, type) : carried_factors();
    return make_bounded_carrying(result.p, factors.zeros, factors.orders, form, type, problem.xmin,
                                 problem.xmax, rounded);
}

// |g(x)|, 1 without a weight; zero where g is not finite, which leaves the point out of the
// weighted figures.
real weight_at(minimax_problem const &problem, real const &x)
{
    real w = problem.g ? fabs(problem.g->value(x)) : real(1);
    return w.is_marker() ? real() : w;
}

namespace {

// The points x[0, split) and x[split, count), each in increasing order already, as one
// increasing sequence of their indices: the order a sort of them all gives, which differs from
// a merge's only among equal points, and only where those are not the same bits (0 and -0).
// A sort of the indices compares as a sort of the points would, so it orders them alike.
zil::array<int64_t> in_order(zil::array<real> const &x, int64_t split)
{
    auto less = [](real const &u, real const &v) { return u < v; };
    zil::array<int64_t> order;
    order.reserve(x.m_count);
    bool merged = std::is_sorted(x.begin(), x.begin() + split, less) &&
                  std::is_sorted(x.begin() + split, x.end(), less);
    if (merged) {
        int64_t i = 0, j = split;
        while (i < split || j < x.m_count)
            order.push(j == x.m_count || (i < split && !(x[j] < x[i])) ? i++ : j++);
        for (int64_t k = 1; k < order.m_count && merged; k++)
            merged = !(x[order[k - 1]] == x[order[k]]) || same_bits(x[order[k - 1]], x[order[k]]);
    }
    if (merged) return order;
    // The points' nearest doubles order them as they do themselves wherever they differ (the
    // rounding keeps order), so the sort compares in real only where those are equal: each
    // comparison answers as before, at a fraction of the cost.
    zil::array<int64_t> sorted;
    zil::array<double> near;
    sorted.reserve(x.m_count);
    near.reserve(x.m_count);
    for (int64_t i = 0; i < x.m_count; i++) {
        sorted.push(i);
        near.push(static_cast<double>(x[i]));
    }
    std::sort(sorted.begin(), sorted.end(), [&](int64_t u, int64_t v) {
        return near[u] < near[v] || (near[u] == near[v] && x[u] < x[v]);
    });
    return sorted;
}

// What the enclosures of one printed function's weighted bound give at every sample.
struct enclosed_bound
{
    zil::array<long double> lo, hi;
    bool held = true; // false where some sample's enclosure does not hold
};

// The enclosures at the samples for a slice of them: their own part of `held`.
void enclose_slice(printed_polynomial const &printed, sample_set const &s, int k, enclosed_bound *e,
                   zil::array<bool> *held)
{
    int64_t size = (s.x.m_count + sample_slices - 1) / sample_slices;
    int64_t begin = std::min(s.x.m_count, k * size), end = std::min(s.x.m_count, begin + size);
    (*held)[k] = printed.bound_enclosures(s.x, s.weight, begin, end, &e->lo, &e->hi);
}

enclosed_bound unenclosed(int64_t count)
{
    enclosed_bound e;
    e.lo.resize(count);
    e.hi.resize(count);
    return e;
}

bool all_of(zil::array<bool> const &held)
{
    return std::all_of(held.begin(), held.end(), [](bool h) { return h; });
}

// The enclosures of several printed functions at the samples, in one round of the workers.
zil::array<enclosed_bound> enclosures_of(minimax_engine &engine,
                                         zil::array<printed_polynomial const *> const &printed,
                                         sample_set const &s)
{
    int64_t const count = printed.m_count;
    zil::array<enclosed_bound> e;
    zil::array<zil::array<bool>> held;
    for (int64_t f = 0; f < count; f++) {
        e.push(unenclosed(s.x.m_count));
        held.push(zil::array<bool>());
        held[f].resize(sample_slices, false);
    }
    engine.run(static_cast<int>(count * sample_slices), [&](int job) {
        int64_t f = job / sample_slices;
        if (printed[f]->is_finite())
            enclose_slice(*printed[f], s, job % sample_slices, &e[f], &held[f]);
    });
    for (int64_t f = 0; f < count; f++) e[f].held = all_of(held[f]);
    return e;
}

// The largest weighted bound over the samples, for each of several printed functions at once,
// from their enclosures. The bound is taken in real only at the samples whose enclosure
// reaches the largest lower end: every other sample's bound lies below that sample's, so the
// figure is the same as over all samples. Where no enclosure holds (the chosen terms' form,
// values beyond double) every sample is a candidate; the largest of the slices' largest is the
// same figure in any order.
zil::array<evaluation_bound> bounds_of(minimax_engine &engine,
                                       zil::array<printed_polynomial const *> const &printed,
                                       sample_set const &s,
                                       zil::array<enclosed_bound> const &enclosures)
{
    int64_t const count = printed.m_count;
    zil::array<evaluation_bound> b;
    for (printed_polynomial const *p : printed) b.push({p->form, real()});
    // (form, sample) pairs whose bound is taken in real, the samples in increasing order.
    zil::array<int64_t> candidates;
    for (int64_t f = 0; f < count; f++) {
        if (!printed[f]->is_finite()) {
            b[f].value = ldexp(real(1), 1 << 30);
            continue;
        }
        enclosed_bound const &e = enclosures[f];
        long double floor = -1;
        if (e.held)
            for (long double l : e.lo) floor = std::max(floor, l);
        for (int64_t i : s.order)
            if (s.weight[i] && (!e.held || e.hi[i] >= floor)) candidates.push(f * s.x.m_count + i);
    }
    int parts = candidates.m_count > 4 * sample_slices ? sample_slices : 1;
    zil::array<real> largest;
    largest.resize(count * parts);
    engine.run(parts, [&](int k) {
        for (int64_t j = k; j < candidates.m_count; j += parts) {
            int64_t f = candidates[j] / s.x.m_count, i = candidates[j] % s.x.m_count;
            largest[f * parts + k] =
                max(largest[f * parts + k], printed[f]->eval_bound(s.x[i]) / s.weight[i]);
        }
    });
    for (int64_t f = 0; f < count; f++)
        if (printed[f]->is_finite())
            for (int k = 0; k < parts; k++) b[f].value = max(b[f].value, largest[f * parts + k]);
    return b;
}

// The forms other than `own`, among which a smaller bound is looked for.
zil::array<print_form> other_forms(print_form own)
{
    zil::array<print_form> forms;
    for (print_form form : {print_form::horner, print_form::shifted, print_form::chebyshev})
        if (form != own) forms.push(form);
    return forms;
}

// What the first round of the report's workers gives besides the samples.
struct first_round
{
    zil::array<enclosed_bound> own;        // the printed function's enclosures, one entry
    zil::array<printed_polynomial> others; // the other forms where they were made, else empty
    zil::array<real> others_at_ends;       // their bounds_at_ends
};

// The larger weighted bound of p at the two given samples, leaving out those of zero weight and
// any that is not finite (zero without either): no more than p's bound over all samples.
real bound_at_ends(minimax_problem const &problem, printed_polynomial const &p,
                   real const (&ends)[2])
{
    real largest;
    for (real const &at : ends) {
        real w = weight_at(problem, at);
        if (!w) continue;
        real b = p.eval_bound(at) / w;
        if (!b.is_marker()) largest = max(largest, b);
    }
    return largest;
}

// Other form k for the smallest bound, with its bound_at_ends: with factors where the printed
// function has them.
void make_other(printed_polynomial const &printed, minimax_problem const &problem,
                minimax_result const &result, polynomial<real> const &rounded,
                real const (&ends)[2], int k, zil::array<printed_polynomial> *others,
                zil::array<real> *at_ends)
{
    (*others)[k] = printed_form(result, other_forms(printed.form)[k], printed.type,
                                printed.roots.m_count > 0, problem, &rounded);
    (*others)[k].fma = printed.fma;
    (*at_ends)[k] = bound_at_ends(problem, (*others)[k], ends);
}

// Jobs that write the printed function's literals, beside the other work of a round.
constexpr int literal_jobs = 4;

// The samples with the printed function's enclosures at them, in one round of the workers:
// each slice of the points gets its x, its weight and its enclosure at once. Beside the slices
// each other form is made when the printed function's bound at an end of the grid already
// exceeds the computed error: the bound over all samples is at least that, so it warns, and
// the warning compares the other forms' bounds. `unlettered` is the printed function made
// without its literals, which are written here too.
first_round sample_and_enclose(minimax_engine &engine, minimax_problem const &problem,
                               minimax_result const &result, printed_polynomial const &printed,
                               polynomial<real> const &rounded, printed_polynomial *unlettered,
                               sample_set *s)
{
    int intervals = std::max(512, 24 * (result.p.degree() + 2));
    int64_t const grid = intervals + 1;
    real width = problem.xmax - problem.xmin;
    // x / n is x times the reciprocal of n, so one reciprocal serves every point.
    real const step = zil::reciprocal(real(intervals));
    auto grid_point = [&](int64_t i) { return problem.xmin + width * i * step; };
    int64_t const count = grid + result.reference.m_count;
    s->x.resize(count);
    s->weight.resize(count, problem.g ? real() : real(1));
    first_round r;
    r.own.push(unenclosed(count));
    zil::array<bool> held;
    held.resize(sample_slices, false);
    zil::array<print_form> forms = other_forms(printed.form);
    zil::array<printed_polynomial> others;
    others.resize(forms.m_count);
    zil::array<real> at_ends;
    at_ends.resize(forms.m_count);
    real const ends[2] = {grid_point(0), grid_point(grid - 1)};
    std::atomic<bool> made{true};
    int64_t size = (count + sample_slices - 1) / sample_slices;
    // The longest jobs first: the other forms, the literals, then the slices.
    int const makes = static_cast<int>(forms.m_count), letters = literal_jobs;
    engine.run(makes + letters + sample_slices, [&](int job) {
        if (job < makes) {
            if (bound_at_ends(problem, printed, ends) > result.max_error)
                make_other(printed, problem, result, rounded, ends, job, &others, &at_ends);
            else
                made = false;
            return;
        }
        if (job < makes + letters) {
            for (int64_t k = job - makes; k < literal_count(*unlettered); k += literal_jobs)
                write_literal(unlettered, k);
            return;
        }
        int const slice = job - makes - letters;
        int64_t begin = std::min(count, slice * size), end = std::min(count, begin + size);
        for (int64_t i = begin; i < end; i++) {
            s->x[i] = i < grid ? grid_point(i) : result.reference[i - grid];
            if (problem.g) s->weight[i] = weight_at(problem, s->x[i]);
        }
        enclose_slice(printed, *s, slice, &r.own[0], &held);
    });
    r.own[0].held = all_of(held);
    s->order = in_order(s->x, grid);
    if (made) {
        r.others = std::move(others);
        r.others_at_ends = std::move(at_ends);
    }
    return r;
}

} // namespace

error_figures figures_of(minimax_engine &engine, minimax_problem const &problem,
                         minimax_result const &result, printed_polynomial const &printed,
                         polynomial<real> const &rounded, printed_polynomial *unlettered,
                         bool exact_best, sample_set *s)
{
    error_figures e;
    e.kind = kind_of(problem);
    e.level = result.level;
    e.computed = result.max_error;
    // The computed polynomial has a finite error, so a printed one without is a fact about
    // the printed coefficients (a literal beyond the type, or a weight that vanishes where a
    // rounded coefficient keeps the error from vanishing), reported as such.
    error_peak peak = printed_peak(engine, printed, problem, result);
    if (peak.ok && !meets_carried_zeros(printed, result, peak.x)) peak.ok = false;
    e.printed = peak.ok ? peak.value : ldexp(real(1), 1 << 30);
    e.printed_at = peak.x;
    first_round first =
        sample_and_enclose(engine, problem, result, printed, rounded, unlettered, s);
    zil::array<printed_polynomial const *> own;
    own.push(&printed);
    e.bound = bounds_of(engine, own, *s, first.own)[0];
    e.best_bound = e.bound;
    if (!e.warn()) return e;
    // The other forms, bounded side by side; made here unless the first round did.
    zil::array<printed_polynomial> &others = first.others;
    zil::array<real> &at_ends = first.others_at_ends;
    if (others.m_count == 0) {
        int64_t const count = other_forms(printed.form).m_count;
        others.resize(count);
        at_ends.resize(count);
        real const ends[2] = {s->x[0], s->x[s->x.m_count - result.reference.m_count - 1]};
        engine.run(static_cast<int>(count), [&](int k) {
            make_other(printed, problem, result, rounded, ends, k, &others, &at_ends);
        });
    }
    // The warning names another form only where its bound is below half the printed one's;
    // where each other form's bound at the ends is at least that (or it has none), the text
    // says no form avoids it whatever their figures, which it does not state.
    bool unnamed = !exact_best && !e.bound.value.is_marker();
    for (int64_t k = 0; k < others.m_count && unnamed; k++)
        unnamed = !others[k].is_finite() || !(at_ends[k] * 2 < e.bound.value);
    if (unnamed) return e;
    zil::array<printed_polynomial const *> pointers;
    for (printed_polynomial const &other : others) pointers.push(&other);
    for (evaluation_bound const &b :
         bounds_of(engine, pointers, *s, enclosures_of(engine, pointers, *s)))
        if (!b.value.is_marker() &&
            (e.best_bound.value.is_marker() || b.value < e.best_bound.value))
            e.best_bound = b;
    return e;
}
