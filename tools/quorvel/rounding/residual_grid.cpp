// Sampling of the weighted error: the grid's rows in 512 bits and their double images.
#include "rounding/residual_grid.h"

#include "zil/math/real_math.h"

#include <cmath>

using zil::real;

namespace rounding {

// Each sample becomes one row, the target and every free power divided by |g|, filed by ascending
// x across four parallel arrays. The two basis arrays are flat, with row i starting at i *
// terms(), so every insertion has to move all four together. Peaks are read from the double copy,
// while residuals are summed from the 512-bit rows.
residual_grid::residual_grid(grid_problem const &problem) : m_problem(problem) {}

bool residual_grid::add_point(real const &x)
{
    real const fx = m_problem.f(x);
    if (fx.is_marker()) return false;
    real weight = zil::real_one();
    if (m_problem.g) {
        weight = zil::fabs(m_problem.g(x));
        if (weight.is_marker() || weight.is_zero()) return false;
    }
    real const factor = m_problem.factor.m_coefficients.m_count > 0 ? m_problem.factor.eval(x)
                                                                     : zil::real_one();
    // The row times the factors' sign, which leaves |residual| as it is: the basis x^p |h| / |g|
    // keeps one sign, and the powers times it stay a Haar system, as the exchange needs.
    if (factor.is_negative()) weight = -weight;
    real const target = (fx - m_problem.fixed.eval(x)) / weight;
    if (target.is_marker()) return false;

    int64_t at = m_x.size();
    while (at > 0 && m_x[at - 1] > x) at--;
    if (at > 0 && m_x[at - 1] == x) return false;

    std::vector<real> row;
    for (int j = 0; j < terms(); j++) {
        real power = factor;
        for (int e = 0; e < m_problem.powers[j]; e++) power *= x;
        row.push_back(power / weight);
    }
    m_x.push_back(x);
    m_target.push_back(target);
    for (int j = 0; j < terms(); j++) {
        m_basis.push_back(real());
        m_basis_double.push_back(0);
    }
    // Shift the later rows up by one and write the new row at its place.
    for (int64_t i = m_x.size() - 1; i > at; i--) {
        m_x[i] = m_x[i - 1];
        m_target[i] = m_target[i - 1];
        for (int j = 0; j < terms(); j++) {
            m_basis[i * terms() + j] = m_basis[(i - 1) * terms() + j];
            m_basis_double[i * terms() + j] = m_basis_double[(i - 1) * terms() + j];
        }
    }
    m_x[at] = x;
    m_target[at] = target;
    for (int j = 0; j < terms(); j++) {
        m_basis[at * terms() + j] = row[j];
        m_basis_double[at * terms() + j] = double(row[j]);
    }
    return true;
}

double residual_grid::basis_peak(int j) const
{
    double peak = 0;
    for (int i = 0; i < size(); i++) peak = std::fmax(peak, std::fabs(basis(i, j)));
    return peak;
}

void residual_grid::residuals(std::vector<real> const &c, std::vector<double> &out) const
{
    out.resize(size());
    for (int i = 0; i < size(); i++) {
        // Target and terms nearly cancel, so the sum is narrowed to double only once it is
        // complete.
        real sum = -m_target[i];
        for (int j = 0; j < terms(); j++) sum += c[j] * exact_basis(i, j);
        out[i] = double(sum);
    }
}

double max_abs(std::vector<double> const &r)
{
    double m = 0;
    for (double v : r) m = std::fmax(m, std::fabs(v));
    return m;
}

} // namespace rounding
