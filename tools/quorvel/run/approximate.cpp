// The approximation run: checks the output settings, evaluates the range, parses f and g, hands
// the problem to the engine (once, or degree after degree for --target), rounds the result with
// --rounded, and has the function as printed measured and written out.
#include "run/approximate.h"

#include "engine/expression_function.h"
#include "expression/expression.h"
#include "rounding/degree_search.h"
#include "rounding/format_rounding.h"
#include "rounding/rounded_solve.h"
#include "run/pieces.h"
#include "run/printed_figures.h"
#include "run/rational_run.h"
#include "run/result_report.h"
#include "run/term_run.h"

#include "zil/base/assert.h"

#include <algorithm>
#include <map>

using zil::real;

namespace {

// One bound of the range: parsed as an expression and evaluated, into *value; it must not
// depend on x.
run_result read_bound(zil::String const &text, const char *name, real *value)
{
    grammar::expression bound;
    grammar::parse_result const parsed = bound.parse(text.c_str());
    if (!parsed)
        return run_parse_failed(parsed, text, "invalid range %s syntax: %s", name, text.c_str());
    if (!bound.is_constant()) return run_failed("invalid range: %s must be constant", name);
    *value = bound.eval(zil::real_zero());
    // The infinity / not-a-number marker compares as a huge ordinary number; an interval
    // reaching it has no meaning.
    if (value->is_marker()) return run_failed("invalid range: %s is not finite", name);
    return run_passed();
}

// The format list must fit the terms, and double-double coefficients Horner's rule in double
// with fma.
run_result check_formats(run_settings const &settings)
{
    format_list const &formats = settings.formats;
    if (settings.result_given && !formats.has_double_double())
        return run_failed("--result chooses how a double-double result returns: it needs dd in "
                          "--formats or --double-double");
    if (formats.empty()) return run_passed();
    int const degree = settings.degree > 0 ? settings.degree : 4;
    if (settings.target_error_text.count() == 0 && formats.formats.m_count > degree + 1)
        return run_failed("--formats lists %d formats for the %d coefficients of degree %d",
                          static_cast<int>(formats.formats.m_count), degree + 1, degree);
    if (settings.rounded) {
        zil::String const refusal = rounding::refuse_formats(formats);
        if (refusal.count() > 0) return run_failed("%s", refusal.c_str());
    }
    if (!formats.has_double_double()) return run_passed();
    if (settings.form != print_form::horner)
        return run_failed("double-double coefficients are printed by Horner's rule: leave out "
                          "--form %s",
                          form_name(settings.form));
    for (coefficient_format f : formats.formats)
        if (f == coefficient_format::extended)
            return run_failed(
                "double-double steps run in double: ld cannot be among the formats with dd");
    zil::String const refusal = syntax_of(settings.target)->refuse_fma(double_output);
    if (refusal.count() > 0) return run_failed("double-double steps need fma: %s", refusal.c_str());
    return run_passed();
}

// Fixed point is Horner's rule in integers, for C and Rust, with none of the floating formats.
run_result check_fixed(run_settings const &settings)
{
    if (!settings.fixed.present()) return run_passed();
    if (settings.target.kind == language::glsl)
        return run_failed("--fixed prints C or Rust: GLSL has no 64-bit integers in its core");
    if (settings.form != print_form::horner)
        return run_failed("--fixed evaluates by Horner's rule: leave out --form %s",
                          form_name(settings.form));
    if (settings.fma || !settings.formats.empty() ||
        settings.type.precision != double_output.precision)
        return run_failed("--fixed is a format of its own: leave out --fma, --formats and the "
                          "type options");
    return run_passed();
}

// The proofs model the evaluation of Horner's rule, the shifted and the Chebyshev forms (with
// or without fused multiply-adds) in float, double and long double, and p / q by Horner's rule
// per side: a figure they state of any other code would be no proof of it, so the other schemes
// and formats are refused rather than certified wrongly.
run_result check_certify(run_settings const &settings)
{
    if (!settings.certify) return run_passed();
    const char *what = nullptr;
    if (settings.denominator >= 0 && settings.certificate)
        return run_failed("--certificate writes Gappa scripts of polynomials; -d M/N is proven "
                          "with --certify alone");
    // The proof of p / q reads its sides as polynomials in x; shifted ones are in x - m.
    if (settings.denominator >= 0 && settings.form == print_form::shifted)
        return run_failed("--certify proves p / q by Horner's rule in x; it cannot certify "
                          "--form shifted for -d M/N yet");
    if (settings.form == print_form::estrin)
        what = "--form estrin";
    else if (settings.fixed.present())
        what = "--fixed";
    else if (!settings.formats.empty())
        what = "--formats or --double-double";
    else if (settings.type.precision == half_output.precision)
        what = "--half";
    if (!what) return run_passed();
    return run_failed("--certify proves the Horner, shifted and Chebyshev forms in float, double "
                      "or long double; it cannot certify %s yet",
                      what);
}

// The language, the type and the name must go together before any work is done.
run_result check_output(run_settings const &settings)
{
    if (settings.glsl_version_given && settings.target.kind != language::glsl)
        return run_failed("--glsl-version needs --lang glsl");
    run_result const fixed = check_fixed(settings);
    if (!fixed.ok) return fixed;
    zil::String refusal = syntax_of(settings.target)->refuse_type(settings.type);
    if (refusal.count() > 0) return run_failed("%s", refusal.c_str());
    if (settings.fma) refusal = syntax_of(settings.target)->refuse_fma(settings.type);
    if (refusal.count() > 0) return run_failed("%s", refusal.c_str());
    if (settings.literals == literal_style::hex && settings.target.kind != language::c)
        return run_failed("--literals hex needs --lang c: GLSL and Rust have no hexadecimal "
                          "floating literals");
    refusal = refuse_name(settings.target, settings.name.c_str());
    if (refusal.count() > 0) return run_failed("%s", refusal.c_str());
    run_result const formats = check_formats(settings);
    if (!formats.ok) return formats;
    // The rounded coefficients are those of the powers of x; another form would round its own
    // coefficients again.
    if (settings.rounded && !in_powers_of_x(settings.form))
        return run_failed("--rounded chooses the coefficients of the powers of x: it needs --form "
                          "horner");
    return check_certify(settings);
}

// The output settings, then the range into *problem.
run_result read_settings(run_settings const &settings, minimax_problem *problem)
{
    run_result r = check_output(settings);
    if (!r.ok) return r;
    r = read_bound(settings.xmin_text, "xmin", &problem->xmin);
    if (!r.ok) return r;
    r = read_bound(settings.xmax_text, "xmax", &problem->xmax);
    if (!r.ok) return r;
    if (problem->xmin >= problem->xmax) return run_failed("invalid range: xmin >= xmax");
    return r;
}

// f and g parsed into the problem, which points to them.
run_result read_functions(run_settings const &settings, expression_function &f,
                          expression_function &g, minimax_problem *problem)
{
    grammar::parse_result const parsed = f.parse(settings.f_text.c_str());
    if (!parsed)
        return run_parse_failed(parsed, settings.f_text, "invalid function: %s",
                                settings.f_text.c_str());
    problem->f = &f;
    problem->f_text = settings.f_text;
    if (settings.weighted) {
        grammar::parse_result const weight = g.parse(settings.g_text.c_str());
        if (!weight)
            return run_parse_failed(weight, settings.g_text, "invalid weight function: %s",
                                    settings.g_text.c_str());
        // A relative error: the weight is f itself, whose value at each point f's own
        // evaluation has just left behind.
        problem->g = same_text(settings.f_text, settings.g_text) ? &f : &g;
        problem->g_text = settings.g_text;
    }
    return run_passed();
}

// A minimax result with its verified error, or a rounded one with its error as printed.
template <class result> rounding::degree_attempt attempt_of(result const &r, real const &error)
{
    rounding::degree_attempt a;
    a.ok = r.ok;
    a.message = r.message;
    a.p = r.p;
    a.error = error;
    return a;
}

// One solve at the problem's degree, in chosen terms where the options or the symmetry of f
// ask for them. A failure of the solve comes back in the result, for the degree search to pass
// over; a fault of the options, which no degree mends, in `fault`.
struct solved
{
    minimax_result result;
    bool in_terms = false;
    term_choice terms;
    term_layout layout;
    run_result fault = run_passed();
    zil::String rounding_note; // why --rounded printed the minimax coefficients rounded to nearest
};

// Terms asked for are printed in their own form, not in another one, and in the type: fixed
// point and the format list give all the powers.
run_result terms_fault(run_settings const &settings)
{
    if (settings.form != print_form::horner && asked_for_terms(settings))
        return run_failed("--form %s prints all powers; chosen terms are printed in their own "
                          "form",
                          form_name(settings.form));
    if (settings.fixed.present())
        return run_failed("--fixed prints all powers; chosen terms (--odd, --even, --terms, "
                          "--fix) are printed in floating point");
    if (!settings.formats.empty())
        return run_failed("--formats gives the formats of all powers; chosen terms (--odd, "
                          "--even, --terms, --fix) are printed in the type");
    return run_passed();
}

solved solve_at_degree(minimax_engine &engine, minimax_problem const &problem,
                       run_settings const &settings, solve_observer *observer)
{
    solved s;
    term_decision const decision = choose_terms(engine, settings, problem);
    if (!decision.fault.ok) {
        s.fault = decision.fault;
        return s;
    }
    if (decision.in_terms) {
        s.terms = decision.terms;
        s.fault = terms_fault(settings);
        if (!s.fault.ok) return s;
        chosen_result chosen;
        if (solve_in_terms(engine, problem, s.terms, observer, &chosen)) {
            s.result = chosen;
            s.in_terms = true;
            s.layout = layout_of(s.terms);
            return s;
        }
        // Terms found rather than asked for: the ordinary run says what is wrong.
        if (asked_for_terms(settings)) {
            s.result.message = chosen.message;
            return s;
        }
    }
    s.result = engine.solve(problem, observer);
    return s;
}

// The coefficients the rounding may choose: the free ones of the chosen terms, the fixed
// ones held, and on a symmetric range with odd or even terms only half of it sampled.
rounding::rounded_result round_solved(minimax_problem const &problem, solved const &s,
                                      run_settings const &settings)
{
    if (!settings.formats.empty())
        return rounding::round_in_formats(problem, s.result, settings.formats);
    rounding_terms terms;
    if (s.in_terms) {
        terms.free_powers = s.terms.free_powers();
        for (fixed_term const &t : s.terms.fixed) {
            terms.fixed.m_coefficients.resize(
                std::max<int64_t>(terms.fixed.m_coefficients.m_count, t.power + 1));
            terms.fixed.m_coefficients[t.power] = t.value;
        }
        terms.fixed.reduce_degree();
        terms.even_error = problem.xmin == -problem.xmax && s.terms.parity() != term_parity::mixed;
    }
    output_type const type =
        settings.fixed.present() ? as_binary_type(settings.fixed) : settings.type;
    return round_minimax(problem, s.result, type, terms);
}

// The rounded polynomial in place of the minimax one: the header and the JSON document then
// state its error, which is the error as printed.
// Where the rounding measured nothing (the weight vanishes where f does not, and no
// coefficients meet f there), the minimax result is printed as it is without --rounded; the
// header says so, and why, wherever those coefficients are what is printed.
void take_rounded(solved &s, rounding::rounded_result const &r)
{
    const char *plain = "The minimax coefficients rounded to nearest: --rounded";
    if (!r.ok) {
        s.rounding_note = zil::String::format("%s measured none (%s).", plain, r.message.c_str());
        return;
    }
    s.result.p = r.p;
    s.result.max_error = r.error;
    if (r.plain) s.rounding_note = zil::String::format("%s found none better.", plain);
}

degree_search_text search_text(rounding::degree_choice const &choice, zil::String const &text,
                               real const &target)
{
    degree_search_text out;
    out.present = true;
    out.target_text = text;
    out.target = target;
    out.chosen = choice.ok ? choice.degree : 0;
    for (auto const &t : choice.tried)
        out.tried.push({t.degree, t.ok, t.message, t.error, t.as_printed});
    return out;
}

// The degrees --target tries: every one from 1, every other for odd or even terms, and from
// the largest fixed power up.
rounding::degree_steps target_steps(run_settings const &settings)
{
    rounding::degree_steps steps;
    steps.last = minimax_engine::max_degree;
    if (settings.terms == run_settings::term_option::odd) steps.step = 2;
    if (settings.terms == run_settings::term_option::even) steps.first = 2, steps.step = 2;
    for (fix_text const &fix : settings.fixes)
        while (steps.first < fix.power) steps.first += steps.step;
    return steps;
}

// The search, its result, and the failures after it, carry what it tried.
run_result with_search(run_result r, degree_search_text const &search)
{
    r.search = search;
    return r;
}

// Keeps what print_again needs of a run that is about to be reported.
void keep(kept_run *kept, minimax_problem const &problem, solved const &s,
          degree_search_text const &search)
{
    if (!kept) return;
    kept->present = true;
    kept->problem = problem;
    kept->result = s.result;
    kept->in_terms = s.in_terms;
    kept->layout = s.layout;
    kept->search = search;
    kept->rounding_note = s.rounding_note;
}

bool cancelled(solve_observer *observer)
{
    return observer && observer->cancelled();
}

run_result solve_for_target(minimax_engine &engine, minimax_problem problem,
                            run_settings const &settings, solve_observer *observer, kept_run *kept)
{
    if (settings.degree > 0) return run_failed("--target and --degree cannot be used together");
    real target;
    run_result const read = read_target(settings.target_error_text, &target);
    if (!read.ok) return read;
    if (settings.terms == run_settings::term_option::list)
        return run_failed("--target chooses the degree; --terms fixes the powers");
    rounding::degree_steps const steps = target_steps(settings);
    // The search may come back to a degree it solved before: to round it, or to report it.
    std::map<int, solved> by_degree;
    solved none;
    solved *last = &none;
    rounding::rounded_result rounded;
    auto solve = [&](int n) {
        problem.degree = n;
        last = &by_degree[n];
        *last = solve_at_degree(engine, problem, settings, observer);
        rounding::degree_attempt a = attempt_of(last->result, last->result.max_error);
        a.ends_search = !last->fault.ok || cancelled(observer);
        return a;
    };
    std::function<rounding::degree_attempt(int)> round;
    if (settings.rounded)
        round = [&](int n) {
            problem.degree = n;
            last = &by_degree[n];
            rounded = round_solved(problem, *last, settings);
            return attempt_of(rounded, rounded.error);
        };
    rounding::degree_choice const choice = rounding::choose_degree(target, steps, solve, round);
    if (!last->fault.ok) return last->fault;
    // The search ends at the degree it chose, which it may have solved before others.
    if (choice.ok) {
        problem.degree = choice.degree;
        last = &by_degree[choice.degree];
    }
    if (cancelled(observer)) return run_failed("cancelled");
    degree_search_text const search = search_text(choice, settings.target_error_text, target);
    if (!choice.ok) return with_search(run_failed("%s", choice.message.c_str()), search);
    // The search ends at the degree it chose: the last solve, and the last rounding, are its.
    if (settings.rounded) take_rounded(*last, rounded);
    keep(kept, problem, *last, search);
    return with_search(report_result(engine, problem, last->result, settings,
                                     last->in_terms ? &last->layout : nullptr, search,
                                     last->rounding_note),
                       search);
}

run_result solve_and_report(minimax_engine &engine, minimax_problem const &problem,
                            run_settings const &settings, solve_observer *observer, kept_run *kept)
{
    solved s = solve_at_degree(engine, problem, settings, observer);
    if (!s.fault.ok) return s.fault;
    if (!s.result.ok) return run_failed("%s", s.result.message.c_str());
    if (settings.rounded) take_rounded(s, round_solved(problem, s, settings));
    keep(kept, problem, s, {});
    return report_result(engine, problem, s.result, settings, s.in_terms ? &s.layout : nullptr, {},
                         s.rounding_note);
}

// Where the proof finds the error above the stated maximum, the point it found joins the
// samples and the solve starts again, a few times at most: a feature each solve misses in turn
// (a comb of spikes) ends with the proof's error rather than an endless run.
constexpr int proof_rounds = 4;

run_result solve_once(minimax_engine &engine, minimax_problem const &given,
                      run_settings const &settings, solve_observer *observer, kept_run *kept)
{
    minimax_problem problem = given;
    run_result r = solve_and_report(engine, problem, settings, observer, kept);
    for (int round = 1; round < proof_rounds && !r.ok && r.missed; round++) {
        problem.features.push(r.missed_at);
        r = solve_and_report(engine, problem, settings, observer, kept);
    }
    return r;
}

} // namespace

run_result read_target(zil::String const &text, real *target)
{
    grammar::expression e;
    grammar::parse_result const parsed = e.parse(text.c_str());
    if (!parsed) return run_parse_failed(parsed, text, "invalid target syntax: %s", text.c_str());
    if (!e.is_constant()) return run_failed("invalid target: must be constant");
    *target = e.eval(zil::real_zero());
    if (target->is_marker() || *target <= zil::real_zero())
        return run_failed("invalid target: must be positive and finite");
    return run_passed();
}

run_result check_settings(run_settings const &settings)
{
    minimax_problem problem;
    return read_settings(settings, &problem);
}

run_result check_functions(run_settings const &settings)
{
    expression_function f, g;
    minimax_problem problem;
    return read_functions(settings, f, g, &problem);
}

run_result approximate(minimax_engine &engine, run_settings const &settings,
                       solve_observer *observer, kept_run *kept)
{
    // The workers start while the texts are read.
    engine.start();
    minimax_problem problem;
    if (settings.degree > 0) problem.degree = settings.degree;
    run_result r = read_settings(settings, &problem);
    if (!r.ok) return r;
    expression_function own_f, own_g;
    expression_function &f = kept ? kept->f : own_f;
    expression_function &g = kept ? kept->g : own_g;
    r = read_functions(settings, f, g, &problem);
    if (!r.ok) return r;
    problem.digits = settings.type.digits;
    if (kept) {
        kept->present = false;
        kept->settings = settings;
    }
    if (settings.continuous && settings.pieces == 0 && !settings.split)
        return run_failed("--continuous joins pieces: it needs --pieces or --split");
    if (settings.pieces > 0 || settings.split)
        return approximate_pieces(engine, settings, problem.xmin, problem.xmax, observer);
    if (settings.denominator >= 0) return approximate_rational(engine, problem, settings, observer);
    return settings.target_error_text.count() > 0
               ? solve_for_target(engine, problem, settings, observer, kept)
               : solve_once(engine, problem, settings, observer, kept);
}

run_result print_again(minimax_engine &engine, kept_run const &kept, run_settings const &settings)
{
    zil_assert(kept.present && "print_again needs a run that succeeded");
    run_result r = check_output(settings);
    if (!r.ok) return r;
    if (kept.in_terms) {
        r = terms_fault(settings);
        if (!r.ok) return r;
    }
    return with_search(report_result(engine, kept.problem, kept.result, settings,
                                     kept.in_terms ? &kept.layout : nullptr, kept.search,
                                     kept.rounding_note),
                       kept.search);
}
