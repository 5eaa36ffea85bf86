// The Chebyshev basis of the solver's linear systems.
#include "solver_basis.h"

using zil::polynomial;
using zil::real;

namespace solver_basis {

void fill_chebyshev_columns(matrix &m, zil::array<real> const &points, int n)
{
    for (int i = 0; i <= n; i++) {
        // One copy of T_i serves the whole column.
        polynomial<real> t = polynomial<real>::chebyshev(i);
        for (int64_t j = 0; j < points.m_count; j++) m(j, i) = t.eval(points[j]);
    }
}

zil::array<real> solve(matrix const &inv, zil::array<real> const &rhs, int count)
{
    zil::array<real> x;
    x.reserve(count);
    for (int i = 0; i < count; i++) {
        real sum;
        for (int64_t j = 0; j < rhs.m_count; j++) sum += inv(i, j) * rhs[j];
        x.push(sum);
    }
    return x;
}

polynomial<real> combine_chebyshev(zil::array<real> const &c)
{
    polynomial<real> p;
    for (int i = 0; i < static_cast<int>(c.m_count); i++)
        p += polynomial<real>::chebyshev(i) * c[i];
    return p;
}

} // namespace solver_basis
