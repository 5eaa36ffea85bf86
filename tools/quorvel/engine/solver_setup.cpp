// Solver set-up: the setters, the first approximation by interpolation, the conversion of the
// result from t back to x, the evaluation helpers and the stopwatch of the statistics lines.
#include "solver_basis.h"

#include "function_limits.h"
#include "point_text.h"

#include "matrix.h"
#include "remez_solver.h"

#include "zil/math/real_math.h"

using zil::polynomial;
using zil::real;

void remez_solver::set_order(int n)
{
    m_order = n;
}

void remez_solver::set_digits(int d)
{
    m_digits = d;
}

void remez_solver::set_range(real xmin, real xmax)
{
    m_xmin = xmin;
    m_xmax = xmax;
}

bool remez_solver::set_func(const char *text)
{
    m_func_text = text;
    m_func = &m_own_func;
    return m_own_func.parse(text);
}

bool remez_solver::set_weight(const char *text)
{
    m_has_weight = text != nullptr;
    m_weight = text ? &m_own_weight : nullptr;
    if (!text) return true;
    m_weight_text = text;
    return m_own_weight.parse(text);
}

void remez_solver::set_functions(real_function const *f, real_function const *g)
{
    m_func = f;
    m_weight = g;
    m_has_weight = g != nullptr;
}

void remez_solver::reset()
{
    m_error = real();
    m_level = real();
    m_level_spread = real();
    m_level_scale = real();
    m_random_state = 1;
    m_requested_order = 0;
    m_stuck_job = -1;
    m_weight_vanishes = false;
}

void remez_solver::init()
{
    m_center = (m_xmax + m_xmin) / 2;
    m_half_width = (m_xmax - m_xmin) / 2;
    m_epsilon = zil::pow(real(10), real(-2 - m_digits));
    remez_init();
}

// Interpolates f at n+1 equally spaced points strictly inside (-1, 1), solving for the
// coefficients in the Chebyshev basis.
void remez_solver::remez_init()
{
    int n = m_order;
    m_zeros.resize(n + 1);
    m_zero_search.resize(n + 1);
    m_control.resize(n + 2);
    m_extremum_search.resize(n);

    zil::array<real> f;
    f.reserve(n + 1);
    for (int j = 0; j <= n; j++) {
        m_zeros[j] = real(2 * j - n) / real(n + 1);
        f.push(eval_func(m_zeros[j]));
        if (f[j].is_marker()) report_not_finite(m_zeros[j]);
    }

    matrix a(n + 1);
    solver_basis::fill_chebyshev_columns(a, m_zeros, n);
    m_estimate = solver_basis::combine_chebyshev(solver_basis::solve(inverse(a), f, n + 1));
}

polynomial<real> remez_solver::get_estimate() const
{
    real k1 = (-m_center) / m_half_width;
    real k2 = zil::real_one() / m_half_width;
    polynomial<real> q;
    q.m_coefficients.push(k1);
    q.m_coefficients.push(k2);
    q.reduce_degree();

    int count = static_cast<int>(m_estimate.m_coefficients.m_count);
    polynomial<real> r;
    if (count > 0) r.m_coefficients.push(m_estimate[count - 1]);
    r.reduce_degree();
    for (int i = count - 2; i >= 0; i--) {
        r = r * q;
        polynomial<real> c;
        c.m_coefficients.push(m_estimate[i]);
        c.reduce_degree();
        r += c;
    }
    return r;
}

real remez_solver::to_x(real const &t) const
{
    return t * m_half_width + m_center;
}

real remez_solver::eval_func(real const &t) const
{
    return finite_value(*m_func, to_x(t), m_xmin, m_xmax);
}

real remez_solver::eval_weight(real const &t) const
{
    if (!m_has_weight) return zil::real_one();
    return finite_value(*m_weight, to_x(t), m_xmin, m_xmax);
}

real remez_solver::eval_estimate(real const &t) const
{
    return m_estimate.eval(t);
}

real remez_solver::eval_error(real const &t) const
{
    real f = eval_func(t);
    if (f.is_marker()) return f;
    real g = eval_weight(t);
    if (g.is_marker()) return g;
    real e = eval_estimate(t) - f;
    // A vanishing weight turns the division into a product with the infinity marker whose
    // exponent wraps instead of saturating; report it as the marker it stands for. Where the
    // error vanishes too the product is zero, as the division would give.
    if (g.is_zero()) return e.is_zero() ? e : zil::reciprocal(g);
    return zil::fabs(e / g);
}

[[noreturn]] void remez_solver::report_not_finite(real const &t) const
{
    zil::String text = point_text(to_x(t), m_digits);
    const char *x_text = text.c_str();
    if (eval_func(t).is_marker())
        engine_failure("function is not finite at x = %s: %s", x_text, m_func_text.c_str());
    real g = eval_weight(t);
    if (g.is_marker())
        engine_failure("weight function is not finite at x = %s: %s", x_text,
                       m_weight_text.c_str());
    if (g.is_zero())
        engine_failure("weight function is zero at x = %s: %s", x_text, m_weight_text.c_str());
    engine_failure("weighted error is not finite at x = %s", x_text);
}

int remez_solver::next_random()
{
    // The linear congruential generator of the C standard's sample rand(): repeatable and
    // already confined to 0..32767.
    m_random_state = m_random_state * 1103515245u + 12345u;
    return static_cast<int>((m_random_state / 65536u) % 32768u);
}

float remez_solver::start_fraction()
{
    float r = static_cast<float>(next_random());
    return r / 32767.0f * 0.20000002f + 0.4f;
}
