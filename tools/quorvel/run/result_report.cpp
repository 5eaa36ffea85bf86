// What a solved run gives: the coefficients in the output type, the function in its printed
// form with its error figures, as code in the target language or as a JSON document, and with
// --plot the picture of the errors.
#include "run/result_report.h"

#include "output/evaluation_overflow.h"
#include "output/fixed_printer.h"
#include "output/json_result.h"
#include "output/printed_function.h"
#include "output/result_printer.h"
#include "output/svg_plot.h"
#include "run/certify_hook.h"
#include "run/printed_figures.h"
#include "run/quorvel_version.h"
#include "run/term_run.h"

#include "zil/base/assert.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using zil::real;

namespace {

// The wider types the target language has, narrowest first.
zil::array<output_type> wider_types(run_settings const &settings)
{
    zil::array<output_type> wider;
    auto syntax = syntax_of(settings.target);
    for (output_type const &t : {float_output, double_output, long_double_output})
        if (t.precision > settings.type.precision && syntax->refuse_type(t).count() == 0)
            wider.push(t);
    return wider;
}

const char *option_of(output_type const &type)
{
    return type.precision == float_output.precision    ? "--float"
           : type.precision == double_output.precision ? "--double"
                                                       : "--long-double";
}

// Which coefficient: of x^k, or in a form of its own, of (x - m)^k or T_k.
zil::String coefficient_name(unfit_coefficient const &unfit, print_form form)
{
    if (form == print_form::chebyshev)
        return zil::String::format("the Chebyshev coefficient of T_%d", unfit.power);
    if (unfit.power == 0) return zil::String("the constant coefficient");
    if (form == print_form::shifted)
        return zil::String::format("the coefficient of (x - m)^%d", unfit.power);
    return zil::String::format("the coefficient of x^%d", unfit.power);
}

run_result unfit_failure(unfit_coefficient const &unfit, run_settings const &settings,
                         print_form form = print_form::horner)
{
    char value[64];
    unfit.value.write_text(value, 5);
    zil::String which = coefficient_name(unfit, form);
    // With --formats, the coefficient's own format.
    bool const listed = !settings.formats.empty();
    output_type const type = listed ? type_of(settings.formats.of(unfit.power)) : settings.type;
    zil::String problem =
        unfit.too_large
            ? zil::String::format("%s is %s, beyond the range of %s", which.c_str(), value,
                                  type.name)
            : zil::String::format("%s is %s, below the smallest normal %s, which would lose "
                                  "its accuracy",
                                  which.c_str(), value, type.name);
    if (listed)
        return run_failed("%s (%s in --formats)", problem.c_str(),
                          format_name(settings.formats.of(unfit.power)));
    for (output_type const &t : wider_types(settings))
        if (fits_normally(unfit.value, t))
            return run_failed("%s; %s holds it", problem.c_str(), option_of(t));
    return run_failed("%s", problem.c_str());
}

// The range and the coefficients in the fixed-point format, rounded to it.
run_result check_fixed_fit(minimax_problem const &problem, run_settings const &settings,
                           zil::polynomial<real> *coefficients)
{
    fixed_format const &q = settings.fixed;
    zil::String const name = fixed_name(q);
    char low[64], high[64], value[64];
    q.lowest().write_text(low, 5);
    q.highest().write_text(high, 5);
    if (problem.xmin < q.lowest() || problem.xmax > q.highest())
        return run_failed("the range [ %s, %s ] lies beyond %s, which holds %s to %s",
                          settings.xmin_text.c_str(), settings.xmax_text.c_str(), name.c_str(), low,
                          high);
    unfit_coefficient const unfit = round_to_fixed_format(coefficients, q);
    if (unfit.power < 0) return run_passed();
    unfit.value.write_text(value, 5);
    zil::String const which = unfit.power == 0
                                  ? zil::String("the constant coefficient")
                                  : zil::String::format("the coefficient of x^%d", unfit.power);
    return run_failed("%s is %s, beyond %s, which holds %s to %s", which.c_str(), value,
                      name.c_str(), low, high);
}

// binary16 overflows at 65504, which x, and the partial sums of Horner's rule, reach easily;
// the evaluation bound does not model an overflow.
run_result check_half_range(printed_polynomial const &printed, minimax_problem const &problem)
{
    real const largest = real(65504);
    if (fabs(problem.xmin) > largest || fabs(problem.xmax) > largest)
        return run_failed("the range reaches beyond 65504, the largest _Float16");
    if (printed.form != print_form::horner || printed.roots.m_count > 0) return run_passed();
    fixed_overflow const overflow =
        horner_beyond(printed, -largest, largest, problem.xmin, problem.xmax);
    if (overflow.power < 0) return run_passed();
    char value[64];
    overflow.value.write_text(value, 5);
    return run_failed("Horner's rule reaches %s at the step of x^%d, beyond 65504, the largest "
                      "_Float16: use --float",
                      value, overflow.power);
}

// The fixed-point form of the printed polynomial; an overflow of Horner's steps fails.
run_result make_fixed_form(printed_polynomial *printed, minimax_problem const &problem,
                           run_settings const &settings)
{
    fixed_overflow const overflow = make_fixed(printed, settings.fixed, problem.xmin, problem.xmax);
    if (overflow.power < 0) return run_passed();
    char value[64];
    overflow.value.write_text(value, 5);
    return run_failed("Horner's rule reaches %s at the step of x^%d, beyond %s: give it more "
                      "integer bits",
                      value, overflow.power, fixed_name(settings.fixed).c_str());
}

// The signed weighted error (value - f) / |g|; the marker where it is not finite.
real signed_error(real const &value, real const &f, real const &weight)
{
    if (f.is_marker() || value.is_marker() || !weight) return ldexp(real(1), 1 << 30);
    return (value - f) / weight;
}

// The weighted errors of both polynomials at a point.
struct plot_errors
{
    real computed, printed;
};

plot_errors errors_at(minimax_problem const &problem, minimax_result const &result,
                      printed_polynomial const &printed, real const &x, real const &weight)
{
    real f = problem.f->value(x);
    return {signed_error(result.p.eval(x), f, weight), signed_error(printed.eval(x), f, weight)};
}

// The curves at the samples, with the printed function's worst point in its place among them,
// and the computed polynomial at the reference points (samples too, the grid's after). f is
// evaluated at every sample on the workers; the curves are put together in order after.
// An odd or even problem on a symmetric range is solved on one half, whose reference points
// alone would leave the other half of the picture unmarked: their mirror images are reference
// points too, where the error alternates just the same.
void mirror_reference(minimax_problem const &problem, minimax_result const &result,
                      printed_polynomial const &printed, error_plot *plot)
{
    if (problem.xmin != -problem.xmax || result.reference.m_count == 0) return;
    for (real const &r : result.reference)
        if (r < real()) return;
    for (real const &r : result.reference) {
        if (!r) continue;
        real const x = -r;
        plot->reference.push(
            {x, errors_at(problem, result, printed, x, weight_at(problem, x)).computed});
    }
}

error_plot plot_of(minimax_engine &engine, minimax_problem const &problem,
                   minimax_result const &result, run_settings const &settings,
                   printed_polynomial const &printed, error_figures const &e, sample_set const &s)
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
    plot.log_scale = settings.plot_log;
    int64_t const count = s.x.m_count;
    zil::array<plot_errors> at;
    at.resize(count);
    plot_errors peak;
    engine.run(sample_slices + 1, [&](int k) {
        if (k == sample_slices) {
            if (!e.printed.is_marker())
                peak = errors_at(problem, result, printed, e.printed_at,
                                 weight_at(problem, e.printed_at));
            return;
        }
        for (int64_t i = k; i < count; i += sample_slices)
            at[i] = errors_at(problem, result, printed, s.x[i], s.weight[i]);
    });
    bool peak_added = e.printed.is_marker();
    for (int64_t i : s.order) {
        if (!peak_added && e.printed_at <= s.x[i]) {
            if (e.printed_at < s.x[i]) {
                plot.computed.push({e.printed_at, peak.computed});
                plot.printed.push({e.printed_at, peak.printed});
            }
            peak_added = true;
        }
        plot.computed.push({s.x[i], at[i].computed});
        plot.printed.push({s.x[i], at[i].printed});
    }
    int64_t const grid = count - result.reference.m_count;
    for (int64_t k = 0; k < result.reference.m_count; k++)
        plot.reference.push({result.reference[k], at[grid + k].computed});
    mirror_reference(problem, result, printed, &plot);
    return plot;
}

run_description describe(minimax_problem const &problem, minimax_result const &result,
                         run_settings const &settings, printed_polynomial const &printed,
                         error_figures const &e, degree_search_text const &search)
{
    run_description run = describe_run(problem, settings, printed, e);
    run.degree = std::max(result.p.degree(), 0);
    run.reference = result.reference;
    run.iterations = result.iterations;
    run.degree_search = search;
    return run;
}

// The function as print_function writes it, in memory.
std::string code_of(printed_function const &f, target_language const &target)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    zil_assert(out && "no memory for the printed function");
    print_function(out, f, target);
    fclose(out);
    std::string code(text, size);
    free(text);
    return code;
}

// A form other than Horner's or Estrin's in x prints coefficients of its own, which are what must
// fit the type: the monomial ones may underflow or overflow where the form's are ordinary (log(x)
// on [1e100, 2e100]).
bool own_coefficients(run_settings const &settings, term_layout const *terms)
{
    return !terms && !in_powers_of_x(settings.form);
}

// The proofs of the function as printed, by the certifier the executable links.
certify_answer certify_figures(minimax_engine &engine, minimax_problem const &problem,
                               minimax_result const &result, run_settings const &settings,
                               printed_polynomial const &printed, error_figures const &figures,
                               printed_polynomial const *other)
{
    if (!run_certifier) return {};
    certify_request request;
    request.problem = &problem;
    request.result = &result;
    request.printed = &printed;
    request.type = settings.type;
    request.relative = problem.g && problem.g == problem.f;
    request.script = settings.certificate;
    request.stated = figures.printed;
    request.other = other;
    request.parallel = [&](int count, std::function<void(int)> const &task) {
        engine.run(count, task);
    };
    return run_certifier(request);
}

// The certified evaluation bounds in place of the sampled ones, where the proofs give them in
// the figures' terms; the advice keeps a sampled figure for a form whose proof gave none.
void take_certified_bounds(certify_answer const &proved, error_figures *figures)
{
    if (proved.evaluation.is_marker()) return;
    bool const names_other = figures->best_bound.form != figures->bound.form;
    figures->bound.value = proved.evaluation;
    if (!names_other)
        figures->best_bound = figures->bound;
    else if (!proved.other_evaluation.is_marker())
        figures->best_bound.value = proved.other_evaluation;
}

// f holds the header, the name, the type and the rounded monomial coefficients; the report
// adds the form, the figures and the error lines.
run_result report_in_form(minimax_engine &engine, minimax_problem const &problem,
                          minimax_result const &result, run_settings const &settings,
                          printed_function &f, term_layout const *terms,
                          degree_search_text const &search, real const &largest)
{
    // Made without its literals, which are written on the workers with the samples.
    printed_polynomial printed =
        terms ? make_bounded_in_terms(result.p, *terms, settings.type, problem.xmin, problem.xmax,
                                      &f.coefficients)
              : printed_form(result, settings.form, settings.type, settings.formats.empty(),
                             problem, &f.coefficients);
    printed.fma = settings.fma;
    printed.formats = settings.formats;
    printed.pair_result = settings.pair_result;
    if (settings.fixed.present()) {
        run_result const fixed = make_fixed_form(&printed, problem, settings);
        if (!fixed.ok) return fixed;
    }
    if (settings.type.precision == half_output.precision) {
        run_result const half = check_half_range(printed, problem);
        if (!half.ok) return half;
    }
    if (!printed.is_finite())
        return run_failed("a coefficient of the %s form is beyond the range of %s",
                          form_name(settings.form), settings.type.name);
    printed.literals = settings.literals;
    // Fixed point saturates, or make_fixed_form refuses it, instead.
    if (!settings.fixed.present()) {
        evaluation_overflow const overflow =
            find_evaluation_overflow(printed, problem.xmin, problem.xmax);
        if (overflow.found)
            return run_failed("%s", overflow_message(overflow, settings.type).c_str());
    }
    if (own_coefficients(settings, terms)) {
        unfit_coefficient const unfit = unfit_in_form(printed, problem.xmin, problem.xmax, largest);
        if (unfit.power >= 0) return unfit_failure(unfit, settings, settings.form);
    }
    run_result r = run_passed();
    r.coefficients = f.coefficients;
    r.computed = result.p;
    r.reference = result.reference;
    r.iterations = result.iterations;
    sample_set s;
    r.figures =
        figures_of(engine, problem, result, printed, f.coefficients, &printed, settings.json, &s);
    // The other forms are printed neither in fixed point nor with double-double steps.
    if (settings.fixed.present() || !settings.formats.empty())
        r.figures.best_bound = r.figures.bound;
    if (settings.plot)
        r.plot = svg_plot(plot_of(engine, problem, result, settings, printed, r.figures, s));
    r.printed = printed;
    certify_answer proved;
    if (settings.certify) {
        // The form the advice names, made as the figures made it, for its own proof.
        printed_polynomial other;
        bool const names_other = r.figures.best_bound.form != r.figures.bound.form;
        if (names_other) {
            other = printed_form(result, r.figures.best_bound.form, settings.type,
                                 printed.roots.m_count > 0, problem, &f.coefficients);
            other.fma = printed.fma;
        }
        proved = certify_figures(engine, problem, result, settings, printed, r.figures,
                                 names_other && other.is_finite() ? &other : nullptr);
        if (!proved.ran)
            return run_failed("--certify needs the proofs, which this build of quorvel lacks");
        if (proved.verdict != certify_answer::verdict::agrees) {
            run_result missed = run_failed(
                "the error as printed %s near x = %s: a feature the samples "
                "missed (a pole or a spike)",
                proved.verdict == certify_answer::verdict::exceeded ? "exceeds the measured maximum"
                                                                    : "is not bounded",
                zil::text_of(proved.at, 6).c_str());
            // A bounded error the solve did not see may still be levelled by one that
            // samples it; an unbounded one cannot.
            missed.missed = proved.verdict == certify_answer::verdict::exceeded;
            missed.missed_at = proved.at;
            return missed;
        }
        r.certificate = proved.script;
        r.certified = proved.figures;
        take_certified_bounds(proved, &r.figures);
    }
    if (settings.json) {
        run_description run = describe(problem, result, settings, printed, r.figures, search);
        run.certified = proved.figures;
        r.code = json_result(run);
        return r;
    }
    // The warning names the fixed-point format rather than the type the solve used.
    output_type shown = settings.type;
    zil::String const fixed = fixed_name(settings.fixed);
    if (settings.fixed.present()) shown.name = fixed.c_str();
    f.report = report_lines(r.figures, shown, QUORVEL_VERSION, settings.command);
    if (settings.certify) {
        // After the error lines, before the line that says how to make it again.
        zil::String const made = f.report.last();
        f.report.last() = zil::String(proved.line.c_str());
        f.report.push(made);
    }
    f.form = printed;
    r.code = code_of(f, settings.target);
    return r;
}

} // namespace

run_result report_result(minimax_engine &engine, minimax_problem const &problem,
                         minimax_result const &result, run_settings const &settings,
                         term_layout const *terms, degree_search_text const &search,
                         zil::String const &note)
{
    printed_function f;
    f.name = settings.name;
    f.type = settings.type;
    // The sampling for the noise terms on the workers, idle between the solve and the report.
    parallel_runner const run = [&](int count, std::function<void(int)> const &task) {
        engine.run(count, task);
    };
    unfit_coefficient unfit =
        nearest_coefficients(result.p, problem.xmin, problem.xmax, settings.type, &f.coefficients,
                             &run, &settings.formats);
    f.header = result_header(problem.f_text.c_str(), problem.g ? problem.g_text.c_str() : nullptr,
                             settings.xmin_text.c_str(), settings.xmax_text.c_str(), f.degree());
    // Only the terms whose coefficients print as something other than zero; a result found
    // odd or even that is then a constant alone is printed as the ordinary run prints it.
    term_layout printed;
    if (terms) printed = printed_terms(*terms, f.coefficients);
    bool const constant =
        !printed.powers.m_count || (printed.powers.m_count == 1 && printed.powers[0] == 0);
    bool const in_terms = terms && !(constant && !asked_for_terms(settings));
    if (unfit.power >= 0 && !own_coefficients(settings, in_terms ? &printed : nullptr))
        return unfit_failure(unfit, settings);
    if (settings.fixed.present()) {
        run_result const fit = check_fixed_fit(problem, settings, &f.coefficients);
        if (!fit.ok) return fit;
    }
    if (in_terms) f.header.last() = terms_header_line(printed);
    if (note.count() > 0) f.header.push(note);
    return report_in_form(engine, problem, result, settings, f, in_terms ? &printed : nullptr,
                          search, unfit.largest);
}

run_description describe_run(minimax_problem const &problem, run_settings const &settings,
                             printed_polynomial const &printed, error_figures const &e)
{
    run_description run;
    run.version = QUORVEL_VERSION;
    run.command = settings.command;
    run.f_text = problem.f_text;
    if (problem.g) run.g_text = problem.g_text;
    run.xmin_text = settings.xmin_text;
    run.xmax_text = settings.xmax_text;
    run.xmin = problem.xmin;
    run.xmax = problem.xmax;
    run.printed = printed;
    run.figures = e;
    run.rounded = settings.rounded;
    return run;
}
