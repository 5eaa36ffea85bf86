// The approximation run: checks the output settings, evaluates the range, checks the
// arguments, hands the problem to the engine and prints what comes back: a counter on
// standard error while it works, then the result on standard output or into the -o file, or
// the engine's failure as the run's error.
#include "cli/approximation_run.h"

#include "rounding/degree_search.h"
#include "expression/expression.h"
#include "cli/fatal_error.h"
#include "output/printed_function.h"
#include "cli/result_file.h"
#include "cli/result_output.h"
#include "output/result_printer.h"
#include "cli/result_report.h"
#include "rounding/rounded_solve.h"
#include "cli/term_run.h"

#include <cstdio>

using zil::real;

namespace {

// One bound of the range: parsed as an expression and evaluated; it must not depend on x.
real read_bound(grammar::expression &bound, zil::String const &text, const char *name)
{
    if (!bound.parse(text.c_str())) fatal_error("invalid range %s syntax: %s", name, text.c_str());
    if (!bound.is_constant()) fatal_error("invalid range: %s must be constant", name);
    real value = bound.eval(zil::real_zero());
    // The infinity / not-a-number marker compares as a huge ordinary number; an interval
    // reaching it has no meaning.
    if (value.is_marker()) fatal_error("invalid range: %s is not finite", name);
    return value;
}

// The language, the type and the name must go together before any work is done.
void check_output(run_settings const &settings)
{
    if (settings.glsl_version_given && settings.target.kind != language::glsl)
        fatal_error("--glsl-version needs --lang glsl");
    zil::String refusal = syntax_of(settings.target)->refuse_type(settings.type);
    if (refusal.count() > 0) fatal_error("%s", refusal.c_str());
    refusal = refuse_name(settings.target, settings.name.c_str());
    if (refusal.count() > 0) fatal_error("%s", refusal.c_str());
    // The rounded coefficients are those of the powers of x; another form would round its own
    // coefficients again.
    if (settings.rounded && settings.form != print_form::horner)
        fatal_error("--rounded chooses the coefficients of the powers of x: it needs --form "
                    "horner");
}

// The counter (unless --quiet), and with --stats and --progress the phase lines and the
// polynomial after each iteration, all on the terminal whatever -o says.
class run_observer : public solve_observer
{
  public:
    explicit run_observer(run_settings const &settings) : m_settings(settings) {}

    void iteration(int n) override
    {
        if (m_settings.quiet) return;
        fprintf(stderr, "Iteration: %d\r", n);
        fflush(stderr);
    }
    void phase(const char *name, double ms) override
    {
        if (m_settings.show_stats) printf(" -:- timing for %s: %f ms\n", name, ms);
    }
    void error(real const &e) override
    {
        if (!m_settings.show_stats) return;
        printf(" -:- error: ");
        e.print(m_settings.type.digits);
        printf("\n");
    }
    void estimate(zil::polynomial<real> const &p) override
    {
        if (m_settings.show_progress) print_progress(stdout, p, m_settings.type.digits);
    }

  private:
    run_settings const &m_settings;
};

// The wider types the target language has, narrowest first.
zil::array<output_type> wider_types(run_settings const &settings)
{
    zil::array<output_type> wider;
    auto syntax = syntax_of(settings.target);
    for (output_type const &t : {double_output, long_double_output})
        if (t.precision > settings.type.precision && syntax->refuse_type(t).count() == 0)
            wider.push(t);
    return wider;
}

const char *option_of(output_type const &type)
{
    return type.precision == double_output.precision ? "--double" : "--long-double";
}

[[noreturn]] void report_unfit(unfit_coefficient const &unfit, run_settings const &settings)
{
    char value[64];
    unfit.value.write_text(value, 5);
    zil::String which = unfit.power == 0
                            ? zil::String("the constant coefficient")
                            : zil::String::format("the coefficient of x^%d", unfit.power);
    zil::String problem =
        unfit.too_large
            ? zil::String::format("%s is %s, beyond the range of %s", which.c_str(), value,
                                  settings.type.name)
            : zil::String::format("%s is %s, below the smallest normal %s, which would lose "
                                  "its accuracy",
                                  which.c_str(), value, settings.type.name);
    for (output_type const &t : wider_types(settings))
        if (fits_normally(unfit.value, t))
            fatal_error("%s; %s holds it", problem.c_str(), option_of(t));
    fatal_error("%s", problem.c_str());
}

// terms: the chosen terms the result is printed in, or null for all powers up to its degree;
// search: what --target tried; note: a line for the header, where --rounded printed the
// minimax coefficients rounded to nearest (empty for none).
void print_result(minimax_engine &engine, minimax_problem const &problem,
                  minimax_result const &result, run_settings const &settings, result_file &file,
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
    unfit_coefficient unfit = round_coefficients(result.p, problem.xmin, problem.xmax,
                                                 settings.type, &f.coefficients, &run);
    if (unfit.power >= 0) report_unfit(unfit, settings);
    f.header = result_header(problem.f_text.c_str(), problem.g ? problem.g_text.c_str() : nullptr,
                             settings.xmin_text.c_str(), settings.xmax_text.c_str(), f.degree());
    // Only the terms whose coefficients print as something other than zero; a result found
    // odd or even that is then a constant alone is printed as the ordinary run prints it.
    term_layout printed;
    if (terms) printed = printed_terms(*terms, f.coefficients);
    bool const constant =
        !printed.powers.m_count || (printed.powers.m_count == 1 && printed.powers[0] == 0);
    bool const in_terms = terms && !(constant && !asked_for_terms(settings));
    if (in_terms) f.header.last() = terms_header_line(printed);
    if (note.count() > 0) f.header.push(note);
    report_result(engine, problem, result, settings, f, file.stream(),
                  in_terms ? &printed : nullptr, search);
    file.commit();
}

real read_target(zil::String const &text)
{
    grammar::expression e;
    if (!e.parse(text.c_str())) fatal_error("invalid target syntax: %s", text.c_str());
    if (!e.is_constant()) fatal_error("invalid target: must be constant");
    real value = e.eval(zil::real_zero());
    if (value.is_marker() || value <= zil::real_zero())
        fatal_error("invalid target: must be positive and finite");
    return value;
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

void print_error_value(real const &e)
{
    char text[64];
    e.write_text(text, 5);
    fprintf(stderr, "%s", text);
}

// Standard error: one line per degree tried, then the choice.
void report_degrees(rounding::degree_choice const &choice, zil::String const &target_text)
{
    for (auto const &t : choice.tried) {
        if (!t.ok) {
            fprintf(stderr, "Degree %d: no result: %s\n", t.degree, t.message.c_str());
            continue;
        }
        fprintf(stderr, "Degree %d: %s ", t.degree, t.as_printed ? "error as printed" : "error");
        print_error_value(t.error);
        fprintf(stderr, "\n");
    }
    if (!choice.ok) return;
    fprintf(stderr, "Degree %d is the smallest whose error reaches the target %s\n", choice.degree,
            target_text.c_str());
}

// One solve at the problem's degree, in chosen terms where the options or the symmetry of f
// ask for them. A failure comes back in the result, for the degree search to pass over.
struct solved
{
    minimax_result result;
    bool in_terms = false;
    term_choice terms;
    term_layout layout;
    zil::String rounding_note; // why --rounded printed the minimax coefficients rounded to nearest
};

solved solve_at_degree(minimax_engine &engine, minimax_problem const &problem,
                       run_settings const &settings, solve_observer &observer)
{
    solved s;
    if (choose_terms(engine, settings, problem, &s.terms)) {
        if (settings.form != print_form::horner && asked_for_terms(settings))
            fatal_error("--form %s prints all powers; chosen terms are printed in their own "
                        "form",
                        form_name(settings.form));
        chosen_result chosen;
        if (solve_in_terms(engine, problem, s.terms, &observer, &chosen)) {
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
    s.result = engine.solve(problem, &observer);
    return s;
}

// The coefficients the rounding may choose: the free ones of the chosen terms, the fixed
// ones held, and on a symmetric range with odd or even terms only half of it sampled.
rounding::rounded_result round_solved(minimax_problem const &problem, solved const &s,
                                      run_settings const &settings)
{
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
    return round_minimax(problem, s.result, settings.type, terms);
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
    out.chosen = choice.degree;
    for (auto const &t : choice.tried)
        out.tried.push({t.degree, t.ok, t.message, t.error, t.as_printed});
    return out;
}

// The degrees --target tries: every one from 1, every other for odd or even terms, and from
// the largest fixed power up.
rounding::degree_steps target_steps(run_settings const &settings)
{
    using option = run_settings::term_option;
    if (settings.terms == option::list)
        fatal_error("--target chooses the degree; --terms fixes the powers");
    rounding::degree_steps steps;
    steps.last = minimax_engine::max_degree;
    if (settings.terms == option::odd) steps.step = 2;
    if (settings.terms == option::even) steps.first = 2, steps.step = 2;
    for (fix_text const &fix : settings.fixes)
        while (steps.first < fix.power) steps.first += steps.step;
    return steps;
}

solved solve_for_target(minimax_engine &engine, minimax_problem problem,
                        run_settings const &settings, solve_observer &observer,
                        degree_search_text &search)
{
    if (settings.degree > 0) fatal_error("--target and --degree cannot be used together");
    real const target = read_target(settings.target_error_text);
    rounding::degree_steps const steps = target_steps(settings);
    solved last;
    rounding::rounded_result rounded;
    auto solve = [&](int n) {
        problem.degree = n;
        last = solve_at_degree(engine, problem, settings, observer);
        return attempt_of(last.result, last.result.max_error);
    };
    std::function<rounding::degree_attempt(int)> round;
    if (settings.rounded)
        round = [&](int) {
            rounded = round_solved(problem, last, settings);
            return attempt_of(rounded, rounded.error);
        };
    rounding::degree_choice const choice = rounding::choose_degree(target, steps, solve, round);
    report_degrees(choice, settings.target_error_text);
    if (!choice.ok) fatal_error("%s", choice.message.c_str());
    search = search_text(choice, settings.target_error_text, target);
    // The search ends at the degree it chose: the last solve, and the last rounding, are its.
    if (settings.rounded) take_rounded(last, rounded);
    return last;
}

solved solve_once(minimax_engine &engine, minimax_problem const &problem,
                  run_settings const &settings, solve_observer &observer)
{
    solved s = solve_at_degree(engine, problem, settings, observer);
    if (!s.result.ok) fatal_error("%s", s.result.message.c_str());
    if (settings.rounded) take_rounded(s, round_solved(problem, s, settings));
    return s;
}

} // namespace

int run_approximation(minimax_engine &engine, run_settings const &settings, int argc, char **argv,
                      int positional)
{
    // The parser's lines, --stats and --progress must not mix with the document.
    if (settings.json) divert_standard_output();
    check_output(settings);
    engine.start();
    minimax_problem problem;
    if (settings.degree > 0) problem.degree = settings.degree;

    grammar::expression bound;
    problem.xmin = read_bound(bound, settings.xmin_text, "xmin");
    problem.xmax = read_bound(bound, settings.xmax_text, "xmax");
    if (problem.xmin >= problem.xmax) fatal_error("invalid range: xmin >= xmax");

    int k = positional;
    if (k >= argc) fatal_error("too few arguments: no function specified");
    if (k + 2 < argc) fatal_error("too many arguments");
    expression_function f, g;
    if (!f.parse(argv[k])) fatal_error("invalid function: %s", argv[k]);
    problem.f = &f;
    problem.f_text = argv[k];
    const char *weight = k + 1 < argc ? argv[k + 1] : nullptr;
    if (weight) {
        if (!g.parse(weight)) fatal_error("invalid weight function: %s", weight);
        // A relative error: the weight is f itself, whose value at each point f's own
        // evaluation has just left behind.
        problem.g = same_text(argv[k], weight) ? &f : &g;
        problem.g_text = weight;
    }
    problem.digits = settings.type.digits;

    // Opened before the work, so that a directory that cannot be written fails at once.
    result_file file(settings.output_path);
    run_observer observer(settings);
    degree_search_text search;
    solved const s = settings.target_error_text.count() > 0
                         ? solve_for_target(engine, problem, settings, observer, search)
                         : solve_once(engine, problem, settings, observer);
    print_result(engine, problem, s.result, settings, file, s.in_terms ? &s.layout : nullptr,
                 search, s.rounding_note);
    return 0;
}
