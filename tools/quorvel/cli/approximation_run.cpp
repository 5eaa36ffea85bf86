// The approximation run: evaluates the range, checks the arguments, hands the problem to the
// engine and prints what comes back: a counter on standard error while it works, then the
// result on standard output, or the engine's failure as the run's error.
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

// The counter, and with --stats and --progress the phase lines and the polynomial after each
// iteration.
class run_observer : public solve_observer
{
  public:
    explicit run_observer(run_settings const &settings) : m_settings(settings) {}

    void iteration(int n) override
    {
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
        if (m_settings.show_progress) print_progress(p, m_settings.type.digits);
    }

  private:
    run_settings const &m_settings;
};

} // namespace

int run_approximation(minimax_engine &engine, run_settings const &settings, int argc, char **argv,
                      int positional)
{
    minimax_problem problem;
    if (settings.degree > minimax_engine::max_degree)
        fatal_error("invalid degree: must be at most %d", minimax_engine::max_degree);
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

    run_observer observer(settings);
    minimax_result result = engine.solve(problem, &observer);
    if (!result.ok) fatal_error("%s", result.message.c_str());
    print_c_code(result.p, settings.type, argv[k], weight, settings.xmin_text.c_str(),
                 settings.xmax_text.c_str());
    return 0;
}
