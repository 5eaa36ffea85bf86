// The approximation run: checks the output settings, evaluates the range, checks the
// arguments, configures the solver and iterates it to convergence, printing a counter on
// standard error and the result on standard output or into the -o file.
#include "approximation_run.h"

#include "expression.h"
#include "fatal_error.h"
#include "printed_function.h"
#include "result_file.h"
#include "result_printer.h"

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

struct range
{
    real xmin, xmax;
};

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

// Returns the range as evaluated.
range set_up(remez_solver &solver, run_settings const &settings, int argc, char **argv, int k)
{
    check_output(settings);
    if (settings.degree > 0) solver.set_order(settings.degree);

    grammar::expression bound;
    real xmin = read_bound(bound, settings.xmin_text, "xmin");
    real xmax = read_bound(bound, settings.xmax_text, "xmax");
    if (xmin >= xmax) fatal_error("invalid range: xmin >= xmax");
    solver.set_range(xmin, xmax);

    if (k >= argc) fatal_error("too few arguments: no function specified");
    if (k + 2 < argc) fatal_error("too many arguments");
    if (!solver.set_func(argv[k])) fatal_error("invalid function: %s", argv[k]);
    if (k + 1 < argc && !solver.set_weight(argv[k + 1]))
        fatal_error("invalid weight function: %s", argv[k + 1]);

    solver.set_digits(settings.type.digits);
    solver.m_show_stats = settings.show_stats;
    solver.init();
    return {xmin, xmax};
}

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

void print_result(zil::polynomial<real> const &p, range const &r, run_settings const &settings,
                  int argc, char **argv, int k, result_file &file)
{
    printed_function f;
    f.name = settings.name;
    f.type = settings.type;
    unfit_coefficient unfit = round_coefficients(p, r.xmin, r.xmax, settings.type, &f.coefficients);
    if (unfit.power >= 0) report_unfit(unfit, settings);
    const char *weight = k + 1 < argc ? argv[k + 1] : nullptr;
    f.header = result_header(argv[k], weight, settings.xmin_text.c_str(),
                             settings.xmax_text.c_str(), f.degree());
    print_function(file.stream(), f, settings.target);
    file.commit();
}

} // namespace

int run_approximation(remez_solver &solver, run_settings const &settings, int argc, char **argv,
                      int positional)
{
    range const r = set_up(solver, settings, argc, argv, positional);
    // Opened before the work, so that a directory that cannot be written fails at once.
    result_file file(settings.output_path);
    for (int n = 0;; n++) {
        if (n == remez_solver::max_iterations)
            fatal_error("no convergence after %d iterations", remez_solver::max_iterations);
        if (!settings.quiet) {
            fprintf(stderr, "Iteration: %d\r", n);
            fflush(stderr);
        }
        if (!solver.step()) break;
        if (settings.show_progress)
            print_progress(stdout, solver.get_estimate(), settings.type.digits);
    }
    print_result(solver.get_estimate(), r, settings, argc, argv, positional, file);
    return 0;
}
