// The approximation run: checks the output settings, evaluates the range, checks the
// arguments, hands the problem to the engine and prints what comes back: a counter on
// standard error while it works, then the result on standard output or into the -o file, or
// the engine's failure as the run's error.
#include "approximation_run.h"

#include "expression.h"
#include "fatal_error.h"
#include "printed_function.h"
#include "result_file.h"
#include "result_output.h"
#include "result_printer.h"
#include "result_report.h"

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

void print_result(minimax_engine &engine, minimax_problem const &problem,
                  minimax_result const &result, run_settings const &settings, result_file &file)
{
    printed_function f;
    f.name = settings.name;
    f.type = settings.type;
    unfit_coefficient unfit =
        round_coefficients(result.p, problem.xmin, problem.xmax, settings.type, &f.coefficients);
    if (unfit.power >= 0) report_unfit(unfit, settings);
    f.header = result_header(problem.f_text.c_str(), problem.g ? problem.g_text.c_str() : nullptr,
                             settings.xmin_text.c_str(), settings.xmax_text.c_str(), f.degree());
    report_result(engine, problem, result, settings, f, file.stream());
    file.commit();
}

} // namespace

int run_approximation(minimax_engine &engine, run_settings const &settings, int argc, char **argv,
                      int positional)
{
    // The parser's lines, --stats and --progress must not mix with the document.
    if (settings.json) divert_standard_output();
    check_output(settings);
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
        problem.g = &g;
        problem.g_text = weight;
    }
    problem.digits = settings.type.digits;

    // Opened before the work, so that a directory that cannot be written fails at once.
    result_file file(settings.output_path);
    run_observer observer(settings);
    minimax_result result = engine.solve(problem, &observer);
    if (!result.ok) fatal_error("%s", result.message.c_str());
    print_result(engine, problem, result, settings, file);
    return 0;
}
