// The engine object and its solve: the problem is checked, handed to the exchange solver, and
// whatever ends the solve, a result or a failure, comes back as a value.
#include "minimax.h"

#include "function_limits.h"
#include "point_text.h"
#include "remez_solver.h"
#include "search.h"

#include "zil/math/real_math.h"

#include <cstdarg>

using zil::real;

void engine_failure(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    solve_failure failure{zil::String::vformat(format, ap)};
    va_end(ap);
    throw failure;
}

struct minimax_engine::state
{
    remez_solver solver;
};

minimax_engine::minimax_engine() : m_state(new state) {}

minimax_engine::~minimax_engine() = default;

namespace {

minimax_result failure(zil::String const &message)
{
    minimax_result r;
    r.message = message;
    return r;
}

// The degree the powers ask for, or -1 when they are not 0..n.
int dense_degree(minimax_problem const &problem)
{
    if (problem.powers.m_count == 0) return problem.degree;
    for (int64_t i = 0; i < problem.powers.m_count; i++)
        if (problem.powers[i] != i) return -1;
    return static_cast<int>(problem.powers.m_count) - 1;
}

} // namespace

minimax_result minimax_engine::solve(minimax_problem const &problem, solve_observer *observer)
{
    if (!problem.f) return failure("no function specified");
    int n = dense_degree(problem);
    if (n < 0) return failure("a list of powers other than 0..n is not supported");
    if (n < 1 || n > max_degree)
        return failure(zil::String::format("invalid degree: must be between 1 and %d", max_degree));
    if (problem.xmin.is_marker() || problem.xmax.is_marker() || !(problem.xmin < problem.xmax))
        return failure("invalid range: xmin >= xmax");

    remez_solver &s = m_state->solver;
    minimax_result r;
    try {
        s.reset();
        s.set_order(n);
        s.set_range(problem.xmin, problem.xmax);
        s.set_functions(problem.f, problem.g);
        s.m_func_text = problem.f_text;
        s.m_weight_text = problem.g_text;
        s.set_digits(problem.digits);
        s.m_observer = observer;
        s.init();
        for (int k = 0;; k++) {
            if (k == remez_solver::max_iterations)
                engine_failure("no convergence after %d iterations", remez_solver::max_iterations);
            if (observer) observer->iteration(k);
            r.iterations = k + 1;
            if (!s.step()) break;
            if (observer) observer->estimate(s.get_estimate());
        }
    } catch (solve_failure const &f) {
        s.m_observer = nullptr;
        return failure(f.message);
    }
    s.m_observer = nullptr;
    r.p = s.get_estimate();
    r.level = zil::fabs(s.m_level);
    for (real const &t : s.m_control) r.reference.push(s.to_x(t));
    error_peak peak = max_weighted_error(r.p, problem);
    r.max_error = peak.ok ? peak.value : s.m_error;
    r.ok = true;
    return r;
}

namespace {

// |p - f| / |g| at x, with f and g at their limits where they are not finite; `failed` names
// the reason when there is no finite value.
struct weighted_error
{
    zil::polynomial<real> const &p;
    minimax_problem const &problem;

    real operator()(real const &x, zil::String *why) const
    {
        real f = finite_value(*problem.f, x, problem.xmin, problem.xmax);
        if (f.is_marker()) {
            if (why)
                *why = zil::String::format("function is not finite at x = %s: %s",
                                           point_text(x, problem.digits).c_str(),
                                           problem.f_text.c_str());
            return f;
        }
        real e = p.eval(x) - f;
        if (!problem.g) return zil::fabs(e);
        real g = finite_value(*problem.g, x, problem.xmin, problem.xmax);
        if (g.is_marker()) {
            if (why)
                *why = zil::String::format("weight function is not finite at x = %s: %s",
                                           point_text(x, problem.digits).c_str(),
                                           problem.g_text.c_str());
            return g;
        }
        if (g.is_zero()) {
            if (e.is_zero()) return e;
            if (why)
                *why = zil::String::format("weight function is zero at x = %s: %s",
                                           point_text(x, problem.digits).c_str(),
                                           problem.g_text.c_str());
            return not_finite();
        }
        return zil::fabs(e / g);
    }
};

} // namespace

error_peak max_weighted_error(zil::polynomial<real> const &p, minimax_problem const &problem)
{
    error_peak out;
    weighted_error error{p, problem};
    // Samples at the Chebyshev points of a fine grid: dense near the ends, where the errors of
    // polynomial approximations peak closest together.
    int degree = p.degree() > 0 ? p.degree() : 1;
    int count = 32 * (degree + 2);
    if (count < 512) count = 512;
    real center = (problem.xmax + problem.xmin) / 2;
    real half = (problem.xmax - problem.xmin) / 2;
    zil::array<real> xs, vs;
    xs.resize(count + 1);
    vs.resize(count + 1);
    for (int i = 0; i <= count; i++) {
        if (i == 0)
            xs[i] = problem.xmax;
        else if (i == count)
            xs[i] = problem.xmin;
        else
            xs[i] = center + half * zil::cos(zil::real_pi() * real(i) / real(count));
        zil::String why;
        vs[i] = error(xs[i], &why);
        if (vs[i].is_marker()) {
            out.message = why;
            out.x = xs[i];
            return out;
        }
    }
    real top;
    for (int i = 0; i <= count; i++)
        if (vs[i] > top) top = vs[i];
    out.value = top;
    out.x = xs[0];
    for (int i = 0; i <= count; i++)
        if (vs[i] == top) out.x = xs[i];
    // Every sampled local maximum within a factor of two of the largest is refined.
    real tolerance = zil::ldexp(half, -200);
    search::function v = [&](real const &x) { return error(x, nullptr); };
    for (int i = 0; i <= count; i++) {
        if (vs[i] < top / 2) continue;
        if (i > 0 && vs[i - 1] > vs[i]) continue;
        if (i < count && vs[i + 1] > vs[i]) continue;
        // xs descends with i.
        real lo = i < count ? xs[i + 1] : xs[i];
        real hi = i > 0 ? xs[i - 1] : xs[i];
        if (!(lo < hi)) continue;
        search::point m = search::maximum(v, lo, hi, xs[i], vs[i], tolerance);
        if (m.failed) {
            error(m.x, &out.message);
            out.x = m.x;
            out.value = real();
            return out;
        }
        if (m.value > out.value) {
            out.value = m.value;
            out.x = m.x;
        }
    }
    out.ok = true;
    return out;
}

error_peak max_weighted_error(zil::polynomial<real> const &p, real_function const &f,
                              real_function const *g, real const &xmin, real const &xmax,
                              int digits)
{
    minimax_problem problem;
    problem.f = &f;
    problem.g = g;
    problem.f_text = "f(x)";
    problem.g_text = "g(x)";
    problem.xmin = xmin;
    problem.xmax = xmax;
    problem.digits = digits;
    return max_weighted_error(p, problem);
}
