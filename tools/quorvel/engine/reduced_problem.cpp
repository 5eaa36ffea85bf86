#include "engine/reduced_problem.h"

#include "engine/function_limits.h"
#include "engine/thresholds.h"

#include "zil/math/real_math.h"

using zil::real;

real reduced_problem::root_product(real const &x) const
{
    real n = zil::real_one();
    for (int64_t i = 0; i < roots.m_count; i++)
        for (int k = 0; k < orders[i]; k++) n *= x - roots[i];
    return n;
}

zil::polynomial<real> reduced_problem::lifted(zil::polynomial<real> const &q) const
{
    zil::polynomial<real> p = q;
    for (int64_t i = 0; i < roots.m_count; i++) p = p.times_root(roots[i], orders[i]);
    // Exact zeros at 0 stay exact: a factor x shifts the coefficients, -0 * c is zero.
    for (real &c : p.m_coefficients)
        if (c.is_zero()) c = real();
    if (offset_set) p += offset;
    return p;
}

bool reduced_problem::weight_vanishes_at(real const &x) const
{
    for (real const &a : vanishing_at)
        if (a == x) return true;
    return false;
}

real exchange_input::divided_function::value(real const &x) const
{
    real v = m_base.value(x);
    if (v.is_marker()) return v;
    v -= m_reduced.offset_at(x);
    real d = m_reduced.root_product(x);
    if (d.is_zero()) {
        // Where the limit rule finds the limit it is the value, as for any other root; where
        // it sees only rounding, the value from f's series.
        for (int64_t i = 0; i < m_reduced.limit_x.m_count; i++) {
            if (!(m_reduced.limit_x[i] == x)) continue;
            real scale;
            real limit = limit_at(*this, x, m_reduced.xmin, m_reduced.xmax, scale);
            return limit.is_marker() ? m_reduced.limit_F[i] : limit;
        }
        return not_finite();
    }
    if (m_reduced.roots.m_count > 0 && zil::fabs(v) <= m_tiny) return not_finite();
    return v / d;
}

real exchange_input::multiplier_function::value(real const &x) const
{
    real n = m_reduced.root_product(x);
    if (!m_g) return zil::fabs(n);
    // |x - a|^k / |g| falls to 0 at a zero of g of a fractional order below k.
    if (n.is_zero() && m_reduced.weight_vanishes_at(x)) return real();
    if (n.is_zero())
        for (int64_t i = 0; i < m_reduced.weight_limit_x.m_count; i++) {
            if (!(m_reduced.weight_limit_x[i] == x)) continue;
            real scale;
            real limit = limit_at(*this, x, m_reduced.xmin, m_reduced.xmax, scale);
            return limit.is_marker() ? m_reduced.weight_limit[i] : limit;
        }
    real g = m_g->value(x);
    if (g.is_marker() || g.is_zero()) return not_finite();
    real const &tiny = m_reduced.weight_tiny;
    // At a zero of g the quotient is 0 / 0 however g rounds there: its limit is the value.
    // At a root of the chosen powers where g does not vanish (x^2 + 1e-100 at 0) it is 0.
    if (n.is_zero())
        return zil::fabs(g) > tiny || m_reduced.weight_vanishes_at(x) ? real() : not_finite();
    // Beside a zero of g, a g of nothing but rounding (1 - cos(x - 0.5) within 2^-256 of
    // 0.5) leaves the quotient to its limit too.
    if (m_reduced.roots.m_count > 0 && zil::fabs(g) <= tiny) return not_finite();
    return zil::fabs(n / g);
}

namespace {

// The size of f - H tells rounding beside a root; without roots it is not looked at.
real rounding_of_f(reduced_problem const &reduced, sampled_values const &grid)
{
    real size;
    if (reduced.roots.m_count > 0)
        for (int64_t i = 0; i < grid.f.m_count; i++)
            if (!grid.f[i].is_marker())
                size = zil::max(size, zil::fabs(grid.f[i] - reduced.offset_at(grid.x[i])));
    // H is f itself (1 + x under x^2) where f - H vanishes on every sample: F is 0, and no
    // value of it is rounding.
    if (reduced.roots.m_count > 0 && reduced.offset_set && size.is_zero()) return -zil::real_one();
    return thresholds::rounding_of(size);
}

} // namespace

exchange_input::exchange_input(minimax_problem const &problem, reduced_problem const &reduced,
                               sampled_values const &grid, worker_pool &pool)
    : m_reduced(reduced), m_f_tiny(rounding_of_f(reduced, grid)),
      m_f(*problem.f, reduced, m_f_tiny), m_w(problem.g, reduced)
{
    exchange_problem &ex = m_exchange;
    ex.f = &m_f;
    ex.w = problem.g || reduced.roots.m_count > 0 ? &m_w : nullptr;
    ex.xmin = reduced.xmin;
    ex.xmax = reduced.xmax;
    ex.powers = reduced.powers;
    int n = reduced.powers[reduced.powers.m_count - 1];
    ex.chebyshev = reduced.powers.m_count == n + 1;
    ex.digits = problem.digits;
    ex.parity = ex.chebyshev ? reduced.parity : 0;
    ex.names = names_of(problem);
    ex.grid_count = static_cast<int>(grid.x.m_count) - 1;
    if (ex.xmin == problem.xmin && ex.xmax == problem.xmax) values_on_grid(problem, grid, pool);
}

// F and W on the grid the first look sampled, for the exchange's scans.
void exchange_input::values_on_grid(minimax_problem const &problem, sampled_values const &grid,
                                    worker_pool &pool)
{
    reduced_problem const &reduced = m_reduced;
    real center = (problem.xmax + problem.xmin) / 2, half = (problem.xmax - problem.xmin) / 2;
    m_grid_f.resize(grid.x.m_count);
    m_grid_w.resize(grid.x.m_count);
    // With no roots to divide by (the multiplier one, H zero), F is f bit for bit:
    // (f - 0) / 1 gives f back, and the quotient is spared.
    bool const plain = reduced.roots.m_count == 0 && !reduced.offset_set;
    // F and W at x from f and g there; false where a factor or g vanishes, and beside a
    // root where the values are nothing but rounding: their limits are taken instead.
    auto exchange_values = [&](real const &x, real const &fx, real const &gx, real &F, real &W) {
        real n = reduced.root_product(x);
        real const h = reduced.offset_at(x);
        bool rounding =
            reduced.roots.m_count > 0 &&
            (zil::fabs(fx - h) <= m_f_tiny || (problem.g && zil::fabs(gx) <= reduced.weight_tiny));
        if (n.is_zero() || (problem.g && gx.is_zero()) || rounding) return false;
        F = plain ? fx : (fx - h) / n;
        W = zil::fabs(problem.g ? n / gx : n);
        return true;
    };
    in_slices(pool, grid.x.m_count, [&](int, int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; i++)
            if (!exchange_values(grid.x[i], grid.f[i], grid.g[i], m_grid_f[i], m_grid_w[i]))
                m_grid_f[i] = m_grid_w[i] = not_finite();
    });
    m_exchange.grid_f = &m_grid_f;
    m_exchange.grid_w = &m_grid_w;
    for (int64_t i = 0; i < grid.near_x.m_count; i++) {
        real F, W;
        if (!exchange_values(grid.near_x[i], grid.near_f[i], grid.near_g[i], F, W)) continue;
        m_near_t.push((grid.near_x[i] - center) / half);
        m_near_f.push(F);
        m_near_w.push(W);
    }
    if (m_near_t.m_count > 0) {
        m_exchange.near_t = &m_near_t;
        m_exchange.near_f = &m_near_f;
        m_exchange.near_w = &m_near_w;
    }
}
