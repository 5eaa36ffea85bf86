// The report of a solved run. The error of the printed function comes from the engine's
// global search, given the printed function as a polynomial in its form's variable and f and
// g seen through that variable; the evaluation bound and the picture come from one set of
// points across the range with the reference points among them.
#include "result_report.h"

#include "error_report.h"
#include "fatal_error.h"
#include "help_text.h"
#include "json_result.h"
#include "printed_forms.h"
#include "result_printer.h"
#include "svg_plot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
    bool in_x = printed.form == print_form::horner || printed.form == print_form::terms;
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

// The result in a form. Where the weight vanishes at a point other than 0 that the type holds
// exactly, the polynomial is printed as the factors its zeros give times the quotient, so that
// the printed function vanishes there as f does; --rounded chooses the literals of the powers
// of x themselves and keeps them.
printed_polynomial printed_form(minimax_result const &result, print_form form,
                                output_type const &type, bool carry, minimax_problem const &problem,
                                zil::polynomial<real> const *rounded = nullptr)
{
    zil::array<real> zeros;
    zil::array<int> orders;
    if (carry)
        for (carried_zero const &z : result.carried) {
            zeros.push(z.x);
            orders.push(z.order);
        }
    return make_printed_carrying(result.p, zeros, orders, form, type, problem.xmin, problem.xmax,
                                 rounded);
}

// |g(x)|, 1 without a weight; zero where g is not finite, which leaves the point out of the
// weighted figures.
real weight_at(minimax_problem const &problem, real const &x)
{
    real w = problem.g ? fabs(problem.g->value(x)) : real(1);
    return w.is_marker() ? real() : w;
}

// The points where the evaluation bound is taken and the picture samples the error: enough to
// show every oscillation of a degree-n error, and the reference points, in increasing order.
struct sample_set
{
    zil::array<real> x;
    zil::array<real> weight; // |g(x)|, 1 without a weight; zero where g is zero or not finite
};

// Slices of the samples for the workers: a few per worker, so that uneven slices even out.
constexpr int slices = 16;

bool same_bits(real const &a, real const &b)
{
    return a.m_signexp == b.m_signexp &&
           std::memcmp(a.m_mantissa, b.m_mantissa, sizeof a.m_mantissa) == 0;
}

// The points of `a` and of `b`, each in increasing order already, in one increasing sequence:
// the order a sort of them all gives, which differs from a merge's only among equal points,
// and only where those are not the same bits (0 and -0).
zil::array<real> in_order(zil::array<real> const &a, zil::array<real> const &b)
{
    auto less = [](real const &u, real const &v) { return u < v; };
    zil::array<real> all;
    all.reserve(a.m_count + b.m_count);
    bool merged =
        std::is_sorted(a.begin(), a.end(), less) && std::is_sorted(b.begin(), b.end(), less);
    if (merged) {
        int64_t i = 0, j = 0;
        while (i < a.m_count || j < b.m_count)
            all.push(j == b.m_count || (i < a.m_count && !(b[j] < a[i])) ? a[i++] : b[j++]);
        for (int64_t k = 1; k < all.m_count && merged; k++)
            merged = !(all[k - 1] == all[k]) || same_bits(all[k - 1], all[k]);
    }
    if (merged) return all;
    all = a;
    for (real const &v : b) all.push(v);
    std::sort(all.begin(), all.end(), less);
    return all;
}

sample_set sample(minimax_engine &engine, minimax_problem const &problem,
                  minimax_result const &result)
{
    int intervals = std::max(512, 24 * (result.p.degree() + 2));
    zil::array<real> x;
    real width = problem.xmax - problem.xmin;
    // x / n is x times the reciprocal of n, so one reciprocal serves every point.
    real const step = zil::reciprocal(real(intervals));
    x.resize(intervals + 1);
    engine.run(slices, [&](int k) {
        for (int i = k; i <= intervals; i += slices) x[i] = problem.xmin + width * i * step;
    });
    sample_set s;
    s.x = in_order(x, result.reference);
    s.weight.resize(s.x.m_count, problem.g ? real() : real(1));
    if (!problem.g) return s;
    engine.run(slices, [&](int k) {
        for (int64_t i = k; i < s.x.m_count; i += slices) s.weight[i] = weight_at(problem, s.x[i]);
    });
    return s;
}

// The largest weighted bound over the samples, for each of several printed functions at once
// (their enclosures in one round of the workers, then their bounds in real in another). The
// bound is taken in real only at the samples whose enclosure reaches the largest lower end:
// every other sample's bound lies below that sample's, so the figure is the same as over all
// samples. Where no enclosure holds (the chosen terms' form, values beyond double) every
// sample is a candidate; the largest of the slices' largest is the same figure in any order.
zil::array<evaluation_bound> bounds_of(minimax_engine &engine,
                                       zil::array<printed_polynomial const *> const &printed,
                                       sample_set const &s)
{
    int64_t const count = printed.m_count;
    zil::array<evaluation_bound> b;
    for (printed_polynomial const *p : printed) b.push({p->form, real()});
    zil::array<zil::array<long double>> lo, hi;
    lo.resize(count);
    hi.resize(count);
    for (int64_t f = 0; f < count; f++) {
        lo[f].resize(s.x.m_count);
        hi[f].resize(s.x.m_count);
    }
    zil::array<bool> held;
    held.resize(count * slices, false);
    int64_t size = (s.x.m_count + slices - 1) / slices;
    engine.run(static_cast<int>(count * slices), [&](int job) {
        int64_t f = job / slices, k = job % slices;
        if (!printed[f]->is_finite()) return;
        int64_t begin = std::min(s.x.m_count, k * size), end = std::min(s.x.m_count, begin + size);
        held[job] = printed[f]->bound_enclosures(s.x, s.weight, begin, end, &lo[f], &hi[f]);
    });
    // (form, sample) pairs whose bound is taken in real.
    zil::array<int64_t> candidates;
    for (int64_t f = 0; f < count; f++) {
        if (!printed[f]->is_finite()) {
            b[f].value = ldexp(real(1), 1 << 30);
            continue;
        }
        bool enclosed = true;
        for (int64_t k = 0; k < slices; k++) enclosed = enclosed && held[f * slices + k];
        long double floor = -1;
        if (enclosed)
            for (long double l : lo[f]) floor = std::max(floor, l);
        for (int64_t i = 0; i < s.x.m_count; i++)
            if (s.weight[i] && (!enclosed || hi[f][i] >= floor))
                candidates.push(f * s.x.m_count + i);
    }
    int parts = candidates.m_count > 4 * slices ? slices : 1;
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

evaluation_bound bound_of(minimax_engine &engine, printed_polynomial const &printed,
                          sample_set const &s)
{
    zil::array<printed_polynomial const *> one;
    one.push(&printed);
    return bounds_of(engine, one, s)[0];
}

evaluation_bound best_bound(minimax_engine &engine, minimax_problem const &problem,
                            minimax_result const &result, printed_polynomial const &printed,
                            sample_set const &s, evaluation_bound const &own)
{
    // The other two forms, made and bounded side by side.
    zil::array<print_form> forms;
    for (print_form form : {print_form::horner, print_form::shifted, print_form::chebyshev})
        if (form != own.form) forms.push(form);
    zil::array<printed_polynomial> others;
    others.resize(forms.m_count);
    engine.run(static_cast<int>(forms.m_count), [&](int k) {
        others[k] =
            printed_form(result, forms[k], printed.type, printed.roots.m_count > 0, problem);
    });
    zil::array<printed_polynomial const *> pointers;
    for (printed_polynomial const &other : others) pointers.push(&other);
    evaluation_bound best = own;
    for (evaluation_bound const &b : bounds_of(engine, pointers, s))
        if (!b.value.is_marker() && (best.value.is_marker() || b.value < best.value)) best = b;
    return best;
}

error_figures figures_of(minimax_engine &engine, minimax_problem const &problem,
                         minimax_result const &result, printed_polynomial const &printed,
                         sample_set const &s)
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
    e.bound = bound_of(engine, printed, s);
    e.best_bound = e.bound;
    if (e.warn()) e.best_bound = best_bound(engine, problem, result, printed, s, e.bound);
    return e;
}

// The signed weighted error (value - f) / |g|; the marker where it is not finite.
real signed_error(real const &value, real const &f, real const &weight)
{
    if (f.is_marker() || value.is_marker() || !weight) return ldexp(real(1), 1 << 30);
    return (value - f) / weight;
}

// The weighted errors of both polynomials at x, appended to the plot's curves.
void add_point(error_plot &plot, minimax_problem const &problem, minimax_result const &result,
               printed_polynomial const &printed, real const &x, real const &weight)
{
    real f = problem.f->value(x);
    plot.computed.push({x, signed_error(result.p.eval(x), f, weight)});
    plot.printed.push({x, signed_error(printed.eval(x), f, weight)});
}

error_plot plot_of(minimax_problem const &problem, minimax_result const &result,
                   run_settings const &settings, printed_polynomial const &printed,
                   error_figures const &e, sample_set const &s)
{
    error_plot plot;
    plot.title = zil::String::format("f(x) = %s", problem.f_text.c_str());
    if (problem.g) plot.title = plot.title + ", g(x) = " + problem.g_text;
    plot.title = plot.title +
                 zil::String::format(" on [ %s, %s ], degree %d", settings.xmin_text.c_str(),
                                     settings.xmax_text.c_str(), std::max(result.p.degree(), 0));
    plot.error_label = error_name(e.kind);
    plot.xmin = problem.xmin;
    plot.xmax = problem.xmax;
    plot.level = result.level;
    // The samples, with the printed function's worst point in its place among them.
    bool peak_added = e.printed.is_marker();
    for (int64_t i = 0; i < s.x.m_count; i++) {
        if (!peak_added && e.printed_at <= s.x[i]) {
            if (e.printed_at < s.x[i])
                add_point(plot, problem, result, printed, e.printed_at,
                          weight_at(problem, e.printed_at));
            peak_added = true;
        }
        add_point(plot, problem, result, printed, s.x[i], s.weight[i]);
    }
    for (real const &r : result.reference) {
        real f = problem.f->value(r);
        plot.reference.push({r, signed_error(result.p.eval(r), f, weight_at(problem, r))});
    }
    return plot;
}

void write_plot(zil::String const &path, error_plot const &plot)
{
    FILE *file = fopen(path.c_str(), "w");
    if (!file) fatal_error("cannot write the plot to %s: %s", path.c_str(), strerror(errno));
    std::string svg = svg_plot(plot);
    bool written = fwrite(svg.data(), 1, svg.size(), file) == svg.size();
    if (fclose(file) != 0 || !written)
        fatal_error("cannot write the plot to %s: %s", path.c_str(), strerror(errno));
}

run_description describe(minimax_problem const &problem, minimax_result const &result,
                         run_settings const &settings, printed_polynomial const &printed,
                         error_figures const &e, degree_search_text const &search)
{
    run_description run;
    run.version = tool_version();
    run.command = settings.command;
    run.f_text = problem.f_text;
    if (problem.g) run.g_text = problem.g_text;
    run.xmin_text = settings.xmin_text;
    run.xmax_text = settings.xmax_text;
    run.xmin = problem.xmin;
    run.xmax = problem.xmax;
    run.degree = std::max(result.p.degree(), 0);
    run.printed = printed;
    run.figures = e;
    run.reference = result.reference;
    run.iterations = result.iterations;
    run.rounded = settings.rounded;
    run.degree_search = search;
    return run;
}

} // namespace

void report_result(minimax_engine &engine, minimax_problem const &problem,
                   minimax_result const &result, run_settings const &settings, printed_function &f,
                   FILE *out, term_layout const *terms, degree_search_text const &search)
{
    printed_polynomial printed =
        terms ? make_printed_in_terms(result.p, *terms, settings.type, problem.xmin, problem.xmax)
              : printed_form(result, settings.form, settings.type, !settings.rounded, problem,
                             &f.coefficients);
    if (!printed.is_finite())
        fatal_error("a coefficient of the %s form is beyond the range of %s",
                    form_name(settings.form), settings.type.name);
    sample_set s = sample(engine, problem, result);
    error_figures e = figures_of(engine, problem, result, printed, s);
    if (settings.plot_path.count() > 0)
        write_plot(settings.plot_path, plot_of(problem, result, settings, printed, e, s));
    if (settings.json) {
        fputs(json_result(describe(problem, result, settings, printed, e, search)).c_str(), out);
        return;
    }
    f.report = report_lines(e, settings.type, tool_version(), settings.command);
    f.form = printed;
    print_function(out, f, settings.target);
}
