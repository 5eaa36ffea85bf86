// The minimax engine as its callers see it: a problem (f, an optional weight g, a range, the
// powers of x allowed, the tolerance) goes in, a result comes out, and a failure is a value
// with its message, never the end of the process. One engine owns the worker threads and
// serves any number of solves, one after the other.
#pragma once

#include "engine/problem.h"
#include "engine/rational_exchange.h"

#include <functional>
#include <memory>

// Owns the worker threads and the two bounded queues; one engine serves many solves.
class minimax_engine
{
  public:
    // The highest degree a problem may ask for.
    static constexpr int max_degree = 200;
    // The highest degree of either side of a rational type: its levelled systems grow as
    // (M + N + 2)^2 elements.
    static constexpr int max_rational_degree = rational_max_degree;
    // The threads of an engine made without a count.
    static constexpr int default_workers = 4;

    minimax_engine();
    // An engine with `workers` threads of its own (none: every solve runs on its caller's
    // thread), for callers that run several engines side by side.
    explicit minimax_engine(int workers);
    ~minimax_engine();
    minimax_engine(minimax_engine const &) = delete;
    minimax_engine &operator=(minimax_engine const &) = delete;

    minimax_result solve(minimax_problem const &problem, solve_observer *observer = nullptr);

    // The best p / q of the problem on this engine's workers (rational_exchange.h).
    rational_result solve_rational(rational_problem const &problem,
                                   solve_observer *observer = nullptr);

    // The largest weighted error of a p / q on this engine's workers (rational_exchange.h).
    rational_peak rational_error(zil::polynomial<zil::real> const &p,
                                 zil::polynomial<zil::real> const &q,
                                 rational_problem const &problem);

    // Starts the workers ahead of a first solve, so that they start while the caller reads
    // its problem; a solve starts them itself otherwise.
    void start();

    // The free max_weighted_error on this engine's workers, which a caller outside a solve
    // would otherwise start for itself. Where `samples` are a solve's of the
    // same f and g on the same range (a result's samples), their values are used where their
    // points are those of the scan, not evaluated again. Without samples, `record` (when given)
    // receives the scan's own, for a later measurement of the same f and g. `hints`, when
    // given, say where the peaks are expected.
    error_peak max_weighted_error(zil::polynomial<zil::real> const &p,
                                  minimax_problem const &problem,
                                  sampled_values const *samples = nullptr,
                                  sampled_values *record = nullptr,
                                  peak_hints const *hints = nullptr);

    // Runs task(0) ... task(count - 1) on this engine's workers, for a caller's own work between
    // solves (the report of a result); a task must not call the engine.
    void run(int count, std::function<void(int)> const &task);

    struct state;

  private:
    std::unique_ptr<state> m_state;
};

error_peak max_weighted_error(zil::polynomial<zil::real> const &p, real_function const &f,
                              real_function const *g, zil::real const &xmin, zil::real const &xmax,
                              int digits = 17);
// The same for a problem's f, g and range, with messages naming its texts in its digits.
error_peak max_weighted_error(zil::polynomial<zil::real> const &p, minimax_problem const &problem);
