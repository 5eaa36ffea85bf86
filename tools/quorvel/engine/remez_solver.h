// The Remez exchange solver: one minimax problem (f, optional weight g, interval, degree), its
// first approximation, the exchange iterations and the four workers that run the single steps
// of its zero and extremum searches. Everything is computed on t in [-1, 1], with
// x = t * m_half_width + m_center.
#pragma once

#include "expression.h"
#include "minimax.h"

#include "zil/base/array.h"
#include "zil/base/queue.h"
#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

#include "zil/base/stopwatch.h"

#include <cstdint>
#include <thread>

// One search interval: two ends, an inner point and the searched quantity at each of them.
struct search_state
{
    zil::real left;
    zil::real left_value;
    zil::real right;
    zil::real right_value;
    zil::real probe;
    zil::real probe_value;
    // Steps taken on the record in the current search.
    int steps = 0;
};

// A failure of the solve, thrown on the caller's thread only (never while a worker holds a
// job) and caught by the engine, which returns it as a value.
struct solve_failure
{
    zil::String message;
};
[[noreturn]] void engine_failure(const char *format, ...) __attribute__((format(printf, 1, 2)));

class remez_solver
{
  public:
    // The highest degree the tool accepts. The linear solves cost about 2(n+2)^3 products of
    // 512-bit numbers per iteration and the searches grow with n^2, so degree 200 already
    // takes minutes; beyond it the monomial form of the Chebyshev basis, whose coefficients
    // grow like (1 + sqrt 2)^n, also eats into the working precision.
    static constexpr int max_order = 200;
    // Job numbers: zero jobs are their record index, extremum jobs are offset by this much.
    static constexpr int extremum_job_base = 1000;
    // A job number is always in one place: a queue, a worker or the caller. Keeping no more
    // jobs than a queue holds in flight means no push can ever wait for a full queue.
    static constexpr int max_jobs_in_flight = zil::queue::capacity;
    static_assert(max_order + 1 <= extremum_job_base, "zero jobs must not reach extremum jobs");
    // An extremum search with an interior maximum ends within about 600 steps; one that has
    // taken this many is creeping towards a maximum at a bracket end, or a pole, and from then
    // on halves the larger side of its probe, which narrows the bracket geometrically.
    static constexpr int creep_steps = 1500;
    // No search takes this many steps: bisection needs about 500 and a creeping extremum
    // search at most about 2500 after creep_steps.
    static constexpr int max_search_steps = 5000;
    // Converging runs need well under 30 iterations; a run still iterating after this many
    // has no result to give.
    static constexpr int max_iterations = 300;

    // Told of each phase and of the error after each extremum search; may be null.
    solve_observer *m_observer = nullptr;
    real_function const *m_func = nullptr;
    real_function const *m_weight = nullptr;
    // What set_func and set_weight parse into.
    expression_function m_own_func;
    expression_function m_own_weight;
    zil::real m_xmin = -1;
    zil::real m_xmax = 1;
    int m_order = 4;
    int m_digits = 40;
    bool m_has_weight = false;
    zil::polynomial<zil::real> m_estimate;
    zil::array<zil::real> m_zeros;
    zil::array<zil::real> m_control;
    zil::real m_center;
    zil::real m_half_width;
    zil::real m_epsilon;
    zil::real m_error;
    zil::array<search_state> m_zero_search;
    zil::array<search_state> m_extremum_search;
    zil::array<std::thread *> m_workers;
    zil::queue m_questions;
    zil::queue m_answers;

    // The texts behind m_func and m_weight, kept to name them in error messages.
    zil::String m_func_text;
    zil::String m_weight_text;
    // The levelled error of the last linear solve, and how far the new polynomial's weighted
    // error at the control points spreads around it: zero in exact arithmetic, so a measure
    // of the rounding the iteration cannot beat.
    zil::real m_level;
    zil::real m_level_spread;
    // The largest |f / g| at the control points of the last linear solve.
    zil::real m_level_scale;
    // State of the start-fraction generator; every solver starts the same sequence.
    uint32_t m_random_state = 1;
    // The degree the user asked for, when the solver has raised m_order by one: a converged
    // result of that degree had a larger error inside [-1, z_0] or [z_n, 1] than at its
    // reference, which happens when the best polynomial of degree n is also the best of
    // degree n+1 (an even or odd f on a symmetric range). The run then solves for degree
    // n+1, whose reference holds all the alternations, and drops the vanishing top term.
    int m_requested_order = 0;
    // A record whose search ran out of steps, or -1.
    int m_stuck_job = -1;
    // Where the last extremum search found the weight vanishing at its maximum, and whether.
    bool m_weight_vanishes = false;
    zil::real m_vanishing_point;

    remez_solver();
    ~remez_solver();
    remez_solver(remez_solver const &) = delete;
    remez_solver &operator=(remez_solver const &) = delete;

    void set_order(int n);
    void set_digits(int d);
    void set_range(zil::real xmin, zil::real xmax);
    bool set_func(const char *text);
    bool set_weight(const char *text);
    // f and g (null: no weight) given as functions; their texts go in m_func_text and
    // m_weight_text.
    void set_functions(real_function const *f, real_function const *g);

    // Back to the state of a new solver, for the next problem.
    void reset();
    void init();
    // One exchange iteration; false once it has converged.
    bool step();
    // The current polynomial in x.
    zil::polynomial<zil::real> get_estimate() const;

    zil::real eval_func(zil::real const &t) const;
    zil::real eval_weight(zil::real const &t) const;
    zil::real eval_estimate(zil::real const &t) const;
    // |P - f| / |g|; the infinity marker when f or g is not finite there, or when g vanishes
    // where P - f does not.
    zil::real eval_error(zil::real const &t) const;
    // eval_error at an end of an extremum bracket, where a vanishing weight counts as zero.
    zil::real end_error(zil::real const &t) const;
    // The x that t stands for, formed as the evaluation helpers form it.
    zil::real to_x(zil::real const &t) const;

    // Single search steps on one record, as the workers run them. A step that meets a point
    // where the searched quantity is not finite leaves that point as the probe and the marker
    // as its value, and the record takes no further steps.
    void zero_step(search_state &s) const;
    void extremum_step(search_state &s) const;
    // The search to the bracket limit of one record on the caller's thread.
    void zero_search(search_state &s) const;
    void extremum_search(search_state &s) const;
    // Both searches stop once a bracket is this narrow.
    static zil::real const &width_limit();

    // The next number of the start-fraction generator, uniform over 0..32767.
    int next_random();
    // The fraction of the bracket at which an extremum search starts, in [0.4, 0.6].
    float start_fraction();

    // The two search phases of step: zeros of P - f between the control points, and the
    // extrema of the weighted error between the zeros.
    void find_zeros();
    void find_extrema();
    // After a converged step: false when the new polynomial's weighted error has a peak inside
    // one of the two outer intervals that exceeds m_error beyond the tolerance.
    bool outer_intervals_hold();
    // The largest weighted error of the current polynomial between the end point `end` and
    // the zero of P - f between it and the control point `inner`, searched on this thread.
    zil::real outer_peak(zil::real const &end, zil::real const &inner);

  private:
    void remez_init();
    void remez_step();

    // Record preparation and acceptance for the two searches; false from a prepare step means
    // the record could not be started because an end point is not finite.
    bool prepare_zero_job(int i);
    bool accept_zero_job(int i);
    bool prepare_extremum_job(int i);
    bool accept_extremum_job(int i);
    bool weight_vanishes_at(search_state const &s, int i) const;
    void report_vanishing_weight() const;

    // Fills, posts and collects `count` jobs numbered job_base + i until each one is accepted.
    using job_hook = bool (remez_solver::*)(int);
    void run_jobs(int job_base, int count, job_hook prepare, job_hook accept);
    // Marks a record as failed at t, where the searched quantity is the marker `value`.
    static bool mark_failed(search_state &s, zil::real const &t, zil::real const &value);
    // After a search: ends the run with a message naming the first record that failed.
    void report_failed_record(zil::array<search_state> const &records) const;
    [[noreturn]] void report_not_finite(zil::real const &t) const;

    zil::real level_spread(zil::array<zil::real> const &f) const;
    zil::real weighted_size(zil::array<zil::real> const &f) const;
    bool level_is_rounding() const;
    // Restarts the iteration from a first approximation of one degree more.
    void raise_order();
    // Drops the top coefficient of a raised solve; ends the run if it is not negligible.
    void lower_order();

    void worker_thread();
};
