// A rational run as named steps: the powers, the solve, the rounding to the type, the figures
// of the function as printed, and its text.
#include "run/rational_run.h"

#include "engine/function_limits.h"
#include "engine/messages.h"
#include "engine/thresholds.h"
#include "formats/type_rounding.h"
#include "output/json_result.h"
#include "output/printed_rational.h"
#include "output/svg_plot.h"
#include "run/approximate.h"
#include "run/certify_hook.h"
#include "run/printed_figures.h"
#include "run/rational_rounding.h"
#include "run/result_report.h"
#include "run/term_run.h"
#include "run/quorvel_version.h"

#include "zil/math/real_math.h"

#include <algorithm>

using zil::polynomial;
using zil::real;

namespace {

// The powers of p and q: 0..M and 0..N; with --odd x * P(x^2) / Q(x^2), with --even both in
// x^2; with --terms the listed powers in p (a numerator without its constant term).
run_result rational_powers(run_settings const &settings, rational_problem &r)
{
    using option = run_settings::term_option;
    int const m = settings.degree, n = settings.denominator;
    if (settings.terms == option::list) {
        for (int k : settings.term_powers)
            if (k <= m) r.numerator.push(k);
        if (!r.numerator.m_count) return run_failed("invalid terms: no power up to the degree");
        if (settings.term_powers.last() != m)
            return run_failed("invalid terms: the largest power is %d but the degree is %d",
                              settings.term_powers.last(), m);
    } else {
        int const first = settings.terms == option::odd ? 1 : 0;
        int const step = settings.terms == option::none ? 1 : 2;
        for (int k = first; k <= m; k += step) r.numerator.push(k);
        if (!r.numerator.m_count)
            return run_failed("invalid degree: --odd needs a numerator of degree 1 or more");
        if (r.numerator.last() != m)
            return run_failed("invalid degree: --%s needs %s numerator degree, not %d",
                              settings.terms == option::odd ? "odd" : "even",
                              settings.terms == option::odd ? "an odd" : "an even", m);
    }
    // --fix: p's coefficient of x^k at a value of the type, k one of the numerator's powers.
    for (fix_text const &fix : settings.fixes) {
        int64_t at = 0;
        while (at < r.numerator.m_count && r.numerator[at] != fix.power) at++;
        real value;
        run_result const read = fixed_value(fix.value, settings.type, &value);
        if (!read.ok) return read;
        int64_t held = 0;
        while (held < r.fixed_powers.m_count && r.fixed_powers[held] != fix.power) held++;
        if (held < r.fixed_powers.m_count) {
            if (r.fixed_values[held] == value) continue;
            return run_failed("invalid fixed coefficient: x^%d is fixed to two values",
                              fix.power);
        }
        if (at == r.numerator.m_count)
            return run_failed("invalid fixed coefficient: x^%d is not among the numerator's "
                              "powers",
                              fix.power);
        if (r.numerator.m_count == 1)
            return run_failed("invalid fixed coefficient: p needs a power that is not fixed");
        r.numerator.remove(at, 1);
        int64_t k = 0;
        while (k < r.fixed_powers.m_count && r.fixed_powers[k] < fix.power) k++;
        r.fixed_powers.push(0);
        r.fixed_values.push(real());
        for (int64_t j = r.fixed_powers.m_count - 1; j > k; j--) {
            r.fixed_powers[j] = r.fixed_powers[j - 1];
            r.fixed_values[j] = r.fixed_values[j - 1];
        }
        r.fixed_powers[k] = fix.power;
        r.fixed_values[k] = value;
    }
    int const step = settings.terms == option::odd || settings.terms == option::even ? 2 : 1;
    if (step == 2 && n % 2)
        return run_failed("invalid degree: --%s needs an even denominator degree, not %d",
                          settings.terms == option::odd ? "odd" : "even", n);
    for (int k = 0; k <= n; k += step) r.denominator.push(k);
    return run_passed();
}

// Options that have no rational meaning yet, refused by name rather than ignored.
run_result refused_options(run_settings const &settings)
{
    if (settings.fixes.m_count > 0 && settings.form == print_form::shifted)
        return run_failed("--fix holds a coefficient of x: with -d M/N it takes no --form shifted");
    if (settings.fixes.m_count > 0 && settings.target_error_text.count() > 0)
        return run_failed("--target chooses the type; --fix holds a power of it");
    if (settings.fixes.m_count > 0 && settings.rounded)
        return run_failed("--rounded chooses every coefficient of p: with -d M/N it takes no --fix");
    if (settings.form == print_form::chebyshev)
        return run_failed("--form %s is for polynomials; -d M/N prints p / q by Horner's rule",
                          form_name(settings.form));
    if (settings.form == print_form::shifted && settings.terms != run_settings::term_option::none)
        return run_failed("--form shifted with -d M/N takes every power: x - m has none of the "
                          "parity or the gaps of --%s",
                          settings.terms == run_settings::term_option::odd    ? "odd"
                          : settings.terms == run_settings::term_option::even ? "even"
                                                                               : "terms");
    if (settings.fma) return run_failed("--fma is for polynomials, not -d M/N");
    if (!settings.formats.empty()) return run_failed("--formats is for polynomials, not -d M/N");
    if (settings.fixed.present()) return run_failed("--fixed is for polynomials, not -d M/N");
    return run_passed();
}

// The signed weighted error of p / q at x; the marker where it is not finite.
real rational_error_at(minimax_problem const &problem, polynomial<real> const &p,
                       polynomial<real> const &q, real const &at)
{
    real x = at;
    // A weight that vanishes at 0 with f and p: the error there is its limit, which a point
    // this close to 0 gives to far below any figure drawn.
    if (x.is_zero() && weight_at(problem, x).is_zero())
        x = zil::ldexp(zil::max(zil::fabs(problem.xmin), zil::fabs(problem.xmax)),
                       -thresholds::zero_point_bits);
    real const f = problem.f->value(x);
    real const w = weight_at(problem, x);
    real const d = q.eval(x);
    if (f.is_marker() || w.is_zero() || d.is_zero()) return not_finite();
    return (p.eval(x) / d - f) / w;
}

// --plot: the errors of the computed and of the printed p / q at evenly spaced samples, with
// the printed function's worst point among them, and the reference on the computed curve (with
// its mirror image where an odd or even form was solved on half the range).
error_plot rational_plot(minimax_engine &engine, minimax_problem const &problem,
                         run_settings const &settings, rational_result const &solved,
                         polynomial<real> const &p, polynomial<real> const &q,
                         error_figures const &e, bool half)
{
    constexpr int count = 1000;
    zil::array<real> x;
    for (int i = 0; i <= count; i++)
        x.push(problem.xmin + (problem.xmax - problem.xmin) * real(i) / real(count));
    if (!e.printed.is_marker() && e.printed_at > problem.xmin && e.printed_at < problem.xmax) {
        x.push(e.printed_at);
        std::sort(x.begin(), x.end());
    }
    zil::array<real> reference = solved.reference;
    if (half)
        for (real const &r : solved.reference)
            if (r > real()) reference.push(-r);
    std::sort(reference.begin(), reference.end());
    int64_t const samples = x.m_count;
    for (real const &r : reference) x.push(r);
    zil::array<real> computed, printed;
    computed.resize(x.m_count);
    printed.resize(x.m_count);
    engine.run(sample_slices, [&](int k) {
        for (int64_t i = k; i < x.m_count; i += sample_slices) {
            computed[i] = rational_error_at(problem, solved.p, solved.q, x[i]);
            printed[i] = rational_error_at(problem, p, q, x[i]);
        }
    });
    error_plot plot;
    plot.title = zil::String::format("f(x) = %s", problem.f_text.c_str());
    if (problem.g) plot.title = plot.title + ", g(x) = " + problem.g_text;
    plot.title = plot.title + zil::String::format(" on [ %s, %s ], type %d/%d",
                                                  settings.xmin_text.c_str(),
                                                  settings.xmax_text.c_str(), settings.degree,
                                                  settings.denominator);
    plot.error_label = error_name(e.kind);
    plot.xmin = problem.xmin;
    plot.xmax = problem.xmax;
    plot.level = solved.level;
    plot.log_scale = settings.plot_log;
    plot.rational = true;
    for (int64_t i = 0; i < samples; i++) {
        plot.computed.push({x[i], computed[i]});
        plot.printed.push({x[i], printed[i]});
    }
    for (int64_t i = samples; i < x.m_count; i++) plot.reference.push({x[i], computed[i]});
    return plot;
}

// s(x) as a polynomial in t = x - m, or (from_t) a polynomial in t as one in x, exactly to the
// working precision.
polynomial<real> shifted_by(polynomial<real> const &s, real const &m)
{
    polynomial<real> y;
    y.m_coefficients.push(m);
    y.m_coefficients.push(zil::real_one());
    return s.degree() < 0 ? s : s.eval(y);
}

// Each coefficient rounded once to the type; q's constant coefficient is 1, exactly.
bool rounded_side(polynomial<real> const &c, output_type const &type, polynomial<real> &out,
                  zil::array<printed_number> &numbers)
{
    out = polynomial<real>();
    for (int k = 0; k <= c.degree(); k++) {
        printed_number n = print_number(c[k], type);
        if (n.value.is_marker()) return false;
        out.m_coefficients.push(n.value);
        numbers.push(n);
    }
    out.reduce_degree();
    return true;
}

// A running bound of the error of evaluating p / q in the type by Horner's rule, weighted like
// the error, over the samples: each side loses at most 2 d u times its sum of |c_k| |t|^k, t
// the variable p and q are printed in (x - centre, the centre 0 for Horner in x; the rounding
// of x - m moves each side by at most d u of that sum too), and the quotient adds u of itself.
real evaluation_bound_of(minimax_engine &engine, polynomial<real> const &p,
                         polynomial<real> const &q, real const &centre,
                         minimax_problem const &problem, output_type const &type,
                         print_form form)
{
    // Estrin's order is bounded as the polynomial's printed form bounds it, operation by
    // operation; the sides already hold values of the type, so nothing rounds again.
    bool const estrin = form == print_form::estrin;
    printed_polynomial p_estrin, q_estrin;
    if (estrin) {
        p_estrin = make_bounded(p, form, type, problem.xmin, problem.xmax, &p);
        q_estrin = make_bounded(q, form, type, problem.xmin, problem.xmax, &q);
    }
    real const u = zil::ldexp(real(1), -type.precision);
    auto magnitude = [](polynomial<real> const &s, real const &x) {
        real sum;
        for (int k = s.degree(); k >= 0; k--) sum = sum * zil::fabs(x) + zil::fabs(s[k]);
        return sum;
    };
    int const count = 2000;
    // A slice of the samples to each job, the largest of each slice kept apart and compared
    // after, so that the figure is the same however the jobs run.
    real worst[sample_slices];
    engine.run(sample_slices, [&](int k) {
        for (int i = k; i <= count; i += sample_slices) {
            real const at = problem.xmin + (problem.xmax - problem.xmin) * real(i) / real(count);
            real w = weight_at(problem, at);
            real const x = at - centre; // p and q's variable: x, or x - m shifted
            real qx = q.eval(x);
            if (w.is_zero() || qx.is_zero()) continue;
            real v = p.eval(x) / qx;
            real const dp = estrin ? p_estrin.eval_bound(x)
                                   : magnitude(p, x) * u * real(2 * std::max(p.degree(), 1));
            real const dq = estrin ? q_estrin.eval_bound(x)
                                   : magnitude(q, x) * u * real(2 * std::max(q.degree(), 1));
            real bound = (dp + zil::fabs(v) * dq) / zil::fabs(qx) + zil::fabs(v) * u;
            worst[k] = zil::max(worst[k], bound / w);
        }
    });
    real largest;
    for (real const &w : worst) largest = zil::max(largest, w);
    return largest;
}

zil::array<zil::String> rational_header(minimax_problem const &problem,
                                        run_settings const &settings, int m, int n)
{
    zil::array<zil::String> lines;
    lines.push(zil::String("Approximation of f(x) = ") + problem.f_text);
    if (problem.g) lines.push(zil::String("with weight function g(x) = ") + problem.g_text);
    lines.push(zil::String("on interval [ ") + settings.xmin_text + ", " + settings.xmax_text +
               " ]");
    lines.push(zil::String::format("with a rational function p(x) / q(x) of type %d/%d.", m, n));
    return lines;
}

zil::array<zil::String> rational_report(error_figures const &e, run_settings const &settings)
{
    zil::array<zil::String> lines;
    const char *name = error_name(e.kind);
    lines.push(zil::String::format("Maximum %s of the computed rational function: %s", name,
                                   figure_text(e.computed).c_str()));
    zil::String printed = zil::String::format("Maximum %s as printed: %s", name,
                                              figure_text(e.printed).c_str());
    zil::String units = epsilon_units(e.printed, settings.type, e.kind);
    if (units.count() > 0) printed = printed + " (" + units + ")";
    lines.push(printed);
    if (e.warn())
        lines.push(zil::String::format("Warning: evaluating p / q in %s may lose up to %s, more "
                                       "than the approximation error",
                                       settings.type.name, figure_text(e.bound.value).c_str()));
    lines.push(zil::String::format("Made by quorvel %s: %s", QUORVEL_VERSION,
                                   settings.command.c_str()));
    return lines;
}

// p and q as the proofs take them: Horner's rule over the printed values.
printed_polynomial side_of(polynomial<real> const &c, output_type const &type)
{
    printed_polynomial side;
    side.type = type;
    for (int k = 0; k <= std::max(c.degree(), 0); k++)
        side.coefficients.push(print_number(c[k], type));
    side.centre.value = side.centre.exact = real();
    side.scale.value = side.scale.exact = real(1);
    return side;
}

// --certify: the proofs of p / q as printed, with the solve's reference and the printed peak as
// the places to look first.
certify_answer certify_quotient(minimax_problem const &problem, run_settings const &settings,
                                rational_result const &solved, polynomial<real> const &p,
                                polynomial<real> const &q, rational_peak const &peak)
{
    if (!run_certifier) return {};
    printed_polynomial const numerator = side_of(p, settings.type);
    printed_polynomial const denominator = side_of(q, settings.type);
    minimax_result hints;
    hints.peaks = solved.reference;
    hints.peaks.push(peak.x);
    certify_request request;
    request.problem = &problem;
    request.result = &hints;
    request.printed = &numerator;
    request.denominator = &denominator;
    request.type = settings.type;
    request.relative = problem.g && problem.g == problem.f;
    request.stated = peak.value;
    return run_certifier(request);
}

} // namespace

namespace {

// The problem of the settings' type, and whether an odd or even form on a symmetric range is
// solved on [0, xmax]: its error is odd or even too, and the best one there is the best on the
// whole range.
run_result rational_problem_of(minimax_problem const &problem, run_settings const &settings,
                               rational_problem &r, bool &half,
                               rational_problem::measured_values *measured)
{
    r.measured = measured;
    r.f = problem.f;
    r.g = problem.g;
    r.xmin = problem.xmin;
    r.xmax = problem.xmax;
    r.digits = problem.digits;
    r.names = names_of(problem);
    run_result const checked = rational_powers(settings, r);
    if (!checked.ok) return checked;
    half = (settings.terms == run_settings::term_option::odd ||
            settings.terms == run_settings::term_option::even) &&
           problem.xmin == -problem.xmax;
    if (half) r.xmin = real();
    return run_passed();
}

// The types --target tries with -d M/N: one of each cost i + j up to M + N, j the share N / (M +
// N) of it rounded down (at least 1), both within M and N; with --odd i odd and j even (at least
// 2), with --even both even.
zil::array<zil::array<int>> target_types(run_settings const &settings)
{
    using option = run_settings::term_option;
    int const m = settings.degree, n = settings.denominator;
    bool const odd = settings.terms == option::odd, even = settings.terms == option::even;
    int const step = odd || even ? 2 : 1;
    zil::array<zil::array<int>> types;
    for (int cost = 1; cost <= m + n; cost++) {
        int j = cost * n / (m + n);
        j -= j % step;
        j = std::max(j, step);
        int const i = cost - j;
        if (i < 0 || i > m || j > n) continue;
        if ((odd && i % 2 == 0) || (even && i % 2 == 1)) continue;
        zil::array<int> type;
        type.push(i);
        type.push(j);
        types.push(type);
    }
    return types;
}

} // namespace

run_result approximate_rational(minimax_engine &engine, minimax_problem const &problem,
                                run_settings const &asked, solve_observer *observer)
{
    run_result checked = refused_options(asked);
    if (!checked.ok) return checked;
    run_settings settings = asked;
    rational_problem r;
    // f and |g| where the result is measured, kept for the measurements of the printed p / q.
    rational_problem::measured_values measured;
    bool half = false;
    rational_result solved;
    zil::array<zil::String> search_lines;
    degree_search_text search; // the same trials for the JSON document
    if (asked.target_error_text.count() > 0) {
        real target;
        checked = read_target(asked.target_error_text, &target);
        if (!checked.ok) return checked;
        if (asked.terms == run_settings::term_option::list)
            return run_failed("--target chooses the type; --terms fixes the powers");
        bool reached = false;
        for (zil::array<int> const &type : target_types(asked)) {
            settings.degree = type[0];
            settings.denominator = type[1];
            r = rational_problem();
            measured = rational_problem::measured_values();
            checked = rational_problem_of(problem, settings, r, half, &measured);
            if (!checked.ok) return checked;
            solved = engine.solve_rational(r, observer);
            if (observer && observer->cancelled()) return run_failed("cancelled");
            search.tried.push({type[0], solved.ok, solved.message, solved.max_error, false, type[1]});
            if (!solved.ok) {
                search_lines.push(zil::String::format("Type %d/%d: no result: %s", type[0],
                                                      type[1], solved.message.c_str()));
                continue;
            }
            search_lines.push(zil::String::format("Type %d/%d: error %s", type[0], type[1],
                                                  figure_text(solved.max_error).c_str()));
            if (solved.max_error <= target) {
                reached = true;
                break;
            }
        }
        if (!reached && solved.ok)
            return run_failed("no type up to %d/%d reaches the target %s: the error of %d/%d is %s",
                              asked.degree, asked.denominator, asked.target_error_text.c_str(),
                              settings.degree, settings.denominator,
                              figure_text(solved.max_error).c_str());
        if (!reached)
            return run_failed("no type up to %d/%d reaches the target %s: %s", asked.degree,
                              asked.denominator, asked.target_error_text.c_str(),
                              search_lines.m_count ? search_lines.last().c_str() : "none tried");
        search.present = true;
        search.target_text = asked.target_error_text;
        search.target = target;
        search.chosen = settings.degree;
        search.chosen_denominator = settings.denominator;
        search_lines.push(zil::String::format(
            "Type %d/%d is the cheapest tried whose error reaches the target %s.",
            settings.degree, settings.denominator, asked.target_error_text.c_str()));
    } else {
        checked = rational_problem_of(problem, settings, r, half, &measured);
        if (!checked.ok) return checked;
        solved = engine.solve_rational(r, observer);
        if (!solved.ok) return run_failed("%s", solved.message.c_str());
    }

    printed_function f;
    f.name = settings.name;
    f.type = settings.type;
    // --form shifted: p and q in t = x - m, m the centre of the range in the type, q(m) = 1;
    // measured as the polynomials in x those printed coefficients make.
    bool const shifted = settings.form == print_form::shifted;
    printed_number centre = print_number(real(), settings.type);
    polynomial<real> solved_p = solved.p, solved_q = solved.q;
    if (shifted) {
        centre = print_number(round_to_type(zil::ldexp(problem.xmin + problem.xmax, -1),
                                            settings.type),
                              settings.type);
        solved_p = shifted_by(solved.p, centre.value);
        solved_q = shifted_by(solved.q, centre.value);
        real const unit = solved_q[0];
        for (real &c : solved_p.m_coefficients) c /= unit;
        for (real &c : solved_q.m_coefficients) c /= unit;
        solved_q.m_coefficients[0] = zil::real_one();
    }
    zil::array<printed_number> numerator, denominator;
    polynomial<real> q;
    if (!rounded_side(solved_p, settings.type, f.coefficients, numerator) ||
        !rounded_side(solved_q, settings.type, q, denominator))
        return run_failed("a coefficient of p or q is beyond the range of %s", settings.type.name);
    // The printed p and q in x, which the measurements take.
    polynomial<real> p_in_x = f.coefficients, q_in_x = q;
    if (shifted) {
        p_in_x = shifted_by(f.coefficients, -centre.value);
        q_in_x = shifted_by(q, -centre.value);
    }

    error_figures e;
    e.kind = !problem.g ? error_kind::absolute
                        : (same_text(problem.f_text, problem.g_text) ? error_kind::relative
                                                                     : error_kind::weighted);
    e.level = solved.level;
    e.computed = solved.max_error;
    rational_peak printed = engine.rational_error(p_in_x, q_in_x, r);
    if (!printed.ok) return run_failed("p / q as printed: %s", printed.message.c_str());
    zil::String rounding_note;
    if (settings.rounded) {
        rational_rounding chosen = round_numerator(engine, r, q, settings.type);
        rational_peak measured;
        if (chosen.ok) measured = engine.rational_error(chosen.p, q, r);
        if (chosen.ok && measured.ok && measured.value < printed.value) {
            f.coefficients = chosen.p;
            numerator.clear();
            for (int k = 0; k <= chosen.p.degree(); k++)
                numerator.push(print_number(chosen.p[k], settings.type));
            printed = measured;
        } else {
            rounding_note = "--rounded: q rounded to nearest, and p rounded to nearest too: the "
                            "rounding found none better.";
        }
    }
    e.printed = printed.value;
    e.printed_at = printed.x;
    e.bound.value =
        evaluation_bound_of(engine, f.coefficients, q, centre.value, problem, settings.type,
                            settings.form);
    e.bound.form = settings.form;
    e.best_bound = e.bound;

    run_result out = run_passed();
    out.figures = e;
    certify_answer proved;
    if (settings.certify) {
        proved = certify_quotient(problem, settings, solved, f.coefficients, q, printed);
        if (!proved.ran)
            return run_failed("--certify needs the proofs, which this build of quorvel lacks");
        if (proved.verdict != certify_answer::verdict::agrees)
            return run_failed("p / q as printed %s near x = %s: a feature the samples missed (a "
                              "pole or a spike)",
                              proved.verdict == certify_answer::verdict::exceeded
                                  ? "exceeds the measured maximum"
                                  : "is not bounded",
                              zil::text_of(proved.at, 6).c_str());
        out.certified = proved.figures;
    }
    if (settings.plot)
        out.plot = svg_plot(
            rational_plot(engine, problem, settings, solved, p_in_x, q_in_x, e, half));
    if (settings.json) {
        printed_polynomial shown;
        shown.type = settings.type;
        shown.coefficients = numerator;
        if (settings.form == print_form::estrin) shown.form = print_form::estrin;
        if (shifted) {
            shown.form = print_form::shifted;
            shown.centre = centre;
        }
        run_description run = describe_run(problem, settings, shown, e);
        run.degree = settings.degree;
        run.reference = solved.reference;
        run.iterations = solved.iterations;
        run.rational = true;
        run.denominator_degree = settings.denominator;
        run.denominator = denominator;
        run.certified = proved.figures;
        run.degree_search = search;
        out.code = json_result(run);
        return out;
    }
    f.header = rational_header(problem, settings, settings.degree, settings.denominator);
    if (solved.note.count() > 0) f.header.push(solved.note);
    for (zil::String const &line : search_lines) f.header.push(line);
    if (rounding_note.count() > 0) f.header.push(rounding_note);
    f.report = rational_report(e, settings);
    if (settings.certify) {
        // After the error lines, before the line that says how to make it again.
        zil::String const made = f.report.last();
        f.report.last() = zil::String(proved.line.c_str());
        f.report.push(made);
    }
    out.code =
        rational_code(f, q, settings.target, shifted ? &centre.value : nullptr, settings.form);
    return out;
}
