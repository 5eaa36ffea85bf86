// The change of variable behind a chosen-terms solve. With p0 the lowest free power, the free
// part of the polynomial is x^p0 q(v), where v is x itself or, for only odd or only even
// powers, z = x * x (or x = |v| on [-X, X] where the range reaches 0); the engine then solves the
// plain problem for q in v with
//   F(v) = (f(x) - fixed(x)) / x^p0   and   G(v) = g(x) / x^p0,
// whose weighted error (q - F) / G is exactly the original (p - f) / g.
#pragma once

#include "engine/minimax.h"
#include "terms/term_choice.h"

#include "zil/math/polynomial.h"
#include "zil/math/real.h"

struct term_variable
{
    bool squared = false;  // v = z = x * x
    bool mirrored = false; // v in [-X, X] and x = side * |v|, q even
    int side = 1;          // where x <= 0: x = -sqrt(z), or -|v|
    int lowest = 0;        // p0
    // Where 0 is in the range and x^p0 divides, |x| is kept at least this large: F and G are
    // 0/0 or c/0 at x = 0 and the engine sees the values a little way off instead, their
    // limits to far below any output precision (or, for c/0, an error that vanishes).
    zil::real min_abs_x;
    // Where x^p0 divides and the weight's zero at 0 is of lower order (g = 1, or sin x under
    // x^3), |G| grows without bound towards 0: the error there vanishes. G is capped at this
    // value (zero: no cap), 2^40 times its size away from 0, so that the engine sees a weight,
    // not a pole; where the cap acts the capped error is still far below the level.
    zil::real weight_cap;

    // The x that v stands for; evaluation_x keeps it away from 0 as min_abs_x says.
    zil::real to_x(zil::real const &v) const;
    zil::real evaluation_x(zil::real const &v) const;
    // x^p0 at the x that to_x gives.
    zil::real factor(zil::real const &x) const;
};

// F or G of the header; `source` null stands for the constant 1 (absolute error), `fixed`
// is subtracted only where given, and `capped` applies the variable's weight cap (to G).
class reduced_function : public real_function
{
  public:
    reduced_function(real_function const *source, zil::polynomial<zil::real> const *fixed,
                     term_variable const &variable, bool capped = false)
        : m_source(source), m_fixed(fixed), m_variable(variable), m_capped(capped)
    {
    }
    zil::real value(zil::real const &v) const override;
    // Where v is x itself (no square, no mirror, away from 0 where min_abs_x acts, no cap),
    // the source's series less the fixed terms', over that of x^p0; -1 elsewhere.
    int taylor(zil::real const &v, int count, zil::real *out) const override;

  private:
    real_function const *m_source;
    zil::polynomial<zil::real> const *m_fixed;
    term_variable const &m_variable;
    bool m_capped;
};

// f(x) minus the fixed terms, in x: what the free terms approximate.
class without_fixed_terms : public real_function
{
  public:
    without_fixed_terms(real_function const &f, zil::polynomial<zil::real> const &fixed)
        : m_f(f), m_fixed(fixed)
    {
    }
    zil::real value(zil::real const &x) const override;
    int taylor(zil::real const &x, int count, zil::real *out) const override;

  private:
    real_function const &m_f;
    zil::polynomial<zil::real> const &m_fixed;
};

// The fixed terms as a polynomial in x.
zil::polynomial<zil::real> fixed_polynomial(term_choice const &terms);
