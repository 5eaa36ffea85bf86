// The approximation run: evaluates the range, checks the arguments, configures the solver and
// iterates it to convergence, printing a counter on standard error and the result on standard
// output.
#include "approximation_run.h"

#include "expression.h"
#include "fatal_error.h"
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

void set_up(remez_solver &solver, run_settings const &settings, int argc, char **argv, int k)
{
    if (settings.degree > remez_solver::max_order)
        fatal_error("invalid degree: must be at most %d", remez_solver::max_order);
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
}

} // namespace

int run_approximation(remez_solver &solver, run_settings const &settings, int argc, char **argv,
                      int positional)
{
    set_up(solver, settings, argc, argv, positional);
    for (int n = 0;; n++) {
        if (n == remez_solver::max_iterations)
            fatal_error("no convergence after %d iterations", remez_solver::max_iterations);
        fprintf(stderr, "Iteration: %d\r", n);
        fflush(stderr);
        if (!solver.step()) break;
        if (settings.show_progress) print_progress(solver.get_estimate(), settings.type.digits);
    }
    const char *weight = positional + 1 < argc ? argv[positional + 1] : nullptr;
    print_c_code(solver.get_estimate(), settings.type, argv[positional], weight,
                 settings.xmin_text.c_str(), settings.xmax_text.c_str());
    return 0;
}
