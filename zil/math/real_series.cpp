// The tables behind the series' quotients: reciprocals of the small integers and of the
// factorials, each built on first use.
#include "zil/math/real_series.h"

#include "zil/math/real_in_place.h"

namespace zil::detail {

namespace {

constexpr int small_reciprocals = 1024;
constexpr unsigned factorial_reciprocals = 256;

// reciprocal(real(j)) for 1 <= j < small_reciprocals; the series of the logarithm and of the
// arc tangent divide by every odd j up to a few hundred.
struct reciprocal_table
{
    real m_value[small_reciprocals];
    reciprocal_table()
    {
        for (int j = 1; j < small_reciprocals; ++j) m_value[j] = reciprocal(real(j));
    }
};

// reciprocal(factorial(n)) for n < factorial_reciprocals; the scaled sums of the exponential
// and of the sine end with one division by n!, n about 100.
struct factorial_table
{
    real m_value[factorial_reciprocals];
    factorial_table()
    {
        for (unsigned n = 0; n < factorial_reciprocals; ++n) m_value[n] = reciprocal(factorial(n));
    }
};

} // namespace

void div_by(real &r, real const &x, int j)
{
    static reciprocal_table const table;
    if (j > 0 && j < small_reciprocals)
        multiply(r, x, table.m_value[j]);
    else
        r = x / real(j);
}

real div_by(real const &x, int j)
{
    real r{real::uninitialized_t{}};
    div_by(r, x, j);
    return r;
}

real div_by_factorial(real const &x, unsigned n)
{
    static factorial_table const table;
    if (n < factorial_reciprocals) return x * table.m_value[n];
    return x / factorial(n);
}

} // namespace zil::detail
