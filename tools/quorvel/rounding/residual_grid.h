// The weighted error of a polynomial with some coefficients free, sampled on a grid: the
// target F = (f - fixed terms) / |g| and the basis x^p h / |g| of each free power (h the factors
// that multiply the free terms, or 1), in 512 bits, and the residual sum c_j x^p_j h / |g| - F
// of given coefficients. The residual is small where the polynomial is good, so double holds
// it to many digits more than any comparison needs, and a change of a coefficient by a few
// units of its last place moves it by a change that double computes just as well: the
// searches work on residuals in double, and every result they choose is measured again in
// 512 bits.
#pragma once

#include "zil/math/polynomial.h"
#include "zil/math/real.h"
#include <vector>

#include <functional>

namespace rounding {

using real_map = std::function<zil::real(zil::real const &)>;

struct grid_problem
{
    real_map f;
    real_map g; // empty: absolute error
    std::vector<int> powers;
    zil::polynomial<zil::real> fixed;
    // The factors the free terms are multiplied by, (x - r)^k for zeros of the weight that the
    // polynomial keeps; empty for none.
    zil::polynomial<zil::real> factor;
};

class residual_grid
{
  public:
    explicit residual_grid(grid_problem const &problem);

    // Adds a sample point, keeping the points in ascending order; a point where the weight
    // vanishes or f / g is not finite is left out. False when it was left out.
    bool add_point(zil::real const &x);

    int size() const { return int(m_x.size()); }
    int terms() const { return int(m_problem.powers.size()); }
    zil::real const &point(int i) const { return m_x[i]; }
    // The basis value of term j at point i, in double.
    double basis(int i, int j) const { return m_basis_double[i * terms() + j]; }
    zil::real const &exact_basis(int i, int j) const { return m_basis[i * terms() + j]; }
    zil::real const &target(int i) const { return m_target[i]; }
    // The largest |basis| of term j over the grid.
    double basis_peak(int j) const;

    // The residuals of the free coefficients c, computed in 512 bits and stored in double.
    void residuals(std::vector<zil::real> const &c, std::vector<double> &out) const;

  private:
    grid_problem m_problem;
    std::vector<zil::real> m_x;
    std::vector<zil::real> m_target;
    std::vector<zil::real> m_basis;
    std::vector<double> m_basis_double;
};

double max_abs(std::vector<double> const &r);

} // namespace rounding
