// A rational run as named steps: the powers, the solve, the rounding to the type, the figures
// of the function as printed, and its text.
#include "run/rational_run.h"

#include "engine/messages.h"
#include "formats/type_rounding.h"
#include "output/json_result.h"
#include "output/printed_rational.h"
#include "run/certify_hook.h"
#include "run/printed_figures.h"
#include "run/rational_rounding.h"
#include "run/quorvel_version.h"

#include "zil/math/real_math.h"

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
    if (settings.fixes.m_count > 0) return run_failed("--fix is for polynomials, not -d M/N");
    if (settings.form != print_form::horner)
        return run_failed("--form %s is for polynomials; -d M/N prints p / q by Horner's rule",
                          form_name(settings.form));
    if (settings.plot) return run_failed("--plot is for polynomials, not -d M/N");
    if (settings.fma) return run_failed("--fma is for polynomials, not -d M/N");
    if (!settings.formats.empty()) return run_failed("--formats is for polynomials, not -d M/N");
    if (settings.fixed.present()) return run_failed("--fixed is for polynomials, not -d M/N");
    if (settings.target_error_text.count() > 0)
        return run_failed("--target chooses a polynomial's degree, not -d M/N");
    return run_passed();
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
// the error, over the samples: each side loses at most 2 d u times its sum of |c_k| |x|^k, and
// the quotient adds u of itself.
real evaluation_bound_of(polynomial<real> const &p, polynomial<real> const &q,
                         minimax_problem const &problem, output_type const &type)
{
    real const u = zil::ldexp(real(1), -type.precision);
    auto magnitude = [](polynomial<real> const &s, real const &x) {
        real sum;
        for (int k = s.degree(); k >= 0; k--) sum = sum * zil::fabs(x) + zil::fabs(s[k]);
        return sum;
    };
    real worst;
    int const count = 2000;
    for (int i = 0; i <= count; i++) {
        real x = problem.xmin + (problem.xmax - problem.xmin) * real(i) / real(count);
        real w = weight_at(problem, x);
        real qx = q.eval(x);
        if (w.is_zero() || qx.is_zero()) continue;
        real v = p.eval(x) / qx;
        real dp = magnitude(p, x) * u * real(2 * std::max(p.degree(), 1));
        real dq = magnitude(q, x) * u * real(2 * std::max(q.degree(), 1));
        real bound = (dp + zil::fabs(v) * dq) / zil::fabs(qx) + zil::fabs(v) * u;
        worst = zil::max(worst, bound / w);
    }
    return worst;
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

run_result approximate_rational(minimax_engine &engine, minimax_problem const &problem,
                                run_settings const &settings, solve_observer *observer)
{
    run_result checked = refused_options(settings);
    if (!checked.ok) return checked;
    rational_problem r;
    r.f = problem.f;
    r.g = problem.g;
    r.xmin = problem.xmin;
    r.xmax = problem.xmax;
    r.digits = problem.digits;
    r.names = names_of(problem);
    checked = rational_powers(settings, r);
    if (!checked.ok) return checked;
    // An odd or even form on a symmetric range: its error is odd or even too, and the best one
    // on [0, xmax] is the best on the whole range.
    bool const half = (settings.terms == run_settings::term_option::odd ||
                       settings.terms == run_settings::term_option::even) &&
                      problem.xmin == -problem.xmax;
    if (half) r.xmin = real();
    rational_result solved = engine.solve_rational(r, observer);
    if (!solved.ok) return run_failed("%s", solved.message.c_str());

    printed_function f;
    f.name = settings.name;
    f.type = settings.type;
    zil::array<printed_number> numerator, denominator;
    polynomial<real> q;
    if (!rounded_side(solved.p, settings.type, f.coefficients, numerator) ||
        !rounded_side(solved.q, settings.type, q, denominator))
        return run_failed("a coefficient of p or q is beyond the range of %s", settings.type.name);

    error_figures e;
    e.kind = !problem.g ? error_kind::absolute
                        : (same_text(problem.f_text, problem.g_text) ? error_kind::relative
                                                                     : error_kind::weighted);
    e.level = solved.level;
    e.computed = solved.max_error;
    rational_peak printed = engine.rational_error(f.coefficients, q, r);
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
    e.bound.value = evaluation_bound_of(f.coefficients, q, problem, settings.type);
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
    if (settings.json) {
        run_description run;
        run.version = QUORVEL_VERSION;
        run.command = settings.command;
        run.f_text = problem.f_text;
        if (problem.g) run.g_text = problem.g_text;
        run.xmin_text = settings.xmin_text;
        run.xmax_text = settings.xmax_text;
        run.xmin = problem.xmin;
        run.xmax = problem.xmax;
        run.degree = settings.degree;
        run.printed.type = settings.type;
        run.printed.coefficients = numerator;
        run.figures = e;
        run.reference = solved.reference;
        run.iterations = solved.iterations;
        run.rational = true;
        run.rounded = settings.rounded;
        run.denominator_degree = settings.denominator;
        run.denominator = denominator;
        run.certified = proved.figures;
        out.code = json_result(run);
        return out;
    }
    f.header = rational_header(problem, settings, settings.degree, settings.denominator);
    if (solved.note.count() > 0) f.header.push(solved.note);
    if (rounding_note.count() > 0) f.header.push(rounding_note);
    f.report = rational_report(e, settings);
    if (settings.certify) {
        // After the error lines, before the line that says how to make it again.
        zil::String const made = f.report.last();
        f.report.last() = zil::String(proved.line.c_str());
        f.report.push(made);
    }
    out.code = rational_code(f, q, settings.target);
    return out;
}
