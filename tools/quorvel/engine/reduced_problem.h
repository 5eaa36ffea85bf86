// The problem the exchange solves, as the first look reduced the user's: the polynomial is
// p = H + w q, w = prod (x - a_i)^k_i, with the roots a_i the zeros of the weight it carries
// (and a factor x^k of chosen powers), H the polynomial of degree below that of w that meets
// f to order k_i at each root where f does not vanish as fast as g (f's value, then its
// derivatives: the weighted error stays finite only if p meets them), and q in the powers left
// on the exchange's range. The exchange then levels (q - F) W, with F = (f - H) / w and
// W = |w| / |g|: both finite at the roots, where the quotients are limits (W is 0 there for a
// zero of g of fractional order, sqrt(x) at 0). It decides nothing the first look has not: it
// forms F and W and lifts the exchange's q back to p. Costs: the products and H per
// evaluation of F and W, and one pass over the first look's samples for their values there.
#pragma once

#include "engine/exchange.h"
#include "engine/problem.h"
#include "engine/workers.h"

#include "zil/base/array.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

struct reduced_problem
{
    zil::array<zil::real> roots;
    zil::array<int> orders;
    zil::array<int> powers; // of q
    zil::real xmin, xmax;   // the exchange's range (half the user's for a folded problem)
    int parity = 0;         // as exchange_problem's
    zil::polynomial<zil::real> offset; // H, in x
    bool offset_set = false;
    // F's and W's values at roots, from the series of f and g there: where the limit rule's
    // distances see only rounding (a zero of order 4 and more), these are the values.
    zil::array<zil::real> limit_x, limit_F, weight_limit_x, weight_limit;
    // The roots where g vanishes to a fractional order below k_i, and W with it.
    zil::array<zil::real> vanishing_at;
    // The zeros of g among the roots and their orders in g, a fractional order rounded up (the
    // roots may add a factor x^k of chosen powers to the order at 0).
    zil::array<zil::real> weight_zeros;
    zil::array<int> weight_orders;
    // |g| at most this, far below its largest sample, is a zero of g.
    zil::real weight_tiny;

    // prod (x - a_i)^k_i
    zil::real root_product(zil::real const &x) const;
    // H(x), 0 without conditions; a constant H is its coefficient, bit for bit.
    zil::real offset_at(zil::real const &x) const
    {
        if (!offset_set) return zil::real();
        return offset.degree() == 0 ? offset.m_coefficients[0] : offset.eval(x);
    }
    // True where x is one of vanishing_at.
    bool weight_vanishes_at(zil::real const &x) const;
    // The user's polynomial from the exchange's q: H + prod (x - a_i)^k_i q.
    zil::polynomial<zil::real> lifted(zil::polynomial<zil::real> const &q) const;
};

// F, W and the exchange's problem of a reduced problem, with the values of F and W on the first
// look's samples; the problem points into this object.
class exchange_input
{
  public:
    exchange_input(minimax_problem const &problem, reduced_problem const &reduced,
                   sampled_values const &grid, worker_pool &pool);
    exchange_input(exchange_input const &) = delete;
    exchange_input &operator=(exchange_input const &) = delete;

    exchange_problem const &problem() const { return m_exchange; }

  private:
    // (f - H) / prod (x - a_i)^k_i, the marker where a factor vanishes or f is not finite,
    // and where f - c is nothing but rounding beside a root: 1 - cos(x - 0.5) is 0 within
    // 2^-256 of 0.5, where the quotient's limit, 1/2, is the value.
    class divided_function : public real_function
    {
      public:
        divided_function(real_function const &base, reduced_problem const &reduced,
                         zil::real const &tiny)
            : m_base(base), m_reduced(reduced), m_tiny(tiny)
        {
        }
        zil::real value(zil::real const &x) const override;

      private:
        real_function const &m_base;
        reduced_problem const &m_reduced;
        zil::real m_tiny; // 2^-400 of f's size
    };
    // prod |x - a_i|^k_i / |g|, with g one when there is no weight; the marker where g
    // vanishes or is not finite.
    class multiplier_function : public real_function
    {
      public:
        multiplier_function(real_function const *g, reduced_problem const &reduced)
            : m_g(g), m_reduced(reduced)
        {
        }
        zil::real value(zil::real const &x) const override;

      private:
        real_function const *m_g;
        reduced_problem const &m_reduced;
    };

    void values_on_grid(minimax_problem const &problem, sampled_values const &grid,
                        worker_pool &pool);

    reduced_problem const &m_reduced;
    zil::real m_f_tiny;
    divided_function m_f;
    multiplier_function m_w;
    exchange_problem m_exchange;
    zil::array<zil::real> m_grid_f, m_grid_w, m_near_t, m_near_f, m_near_w;
};
