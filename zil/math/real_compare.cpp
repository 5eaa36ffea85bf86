// Ordering and equality of real. The order compares sign, then the sign-exponent word, then the
// fraction words as unsigned numbers, so it needs no arithmetic; equality treats every zero
// alike.
#include "zil/math/real.h"

namespace zil {

namespace {

// Orders two values of the same sign by their bits: -1, 0 or 1.
template <int N> int compare_bits(Real<N> const &a, Real<N> const &b)
{
    if (a.m_signexp != b.m_signexp) return a.m_signexp > b.m_signexp ? 1 : -1;
    for (int k = 0; k < N; ++k)
        if (a.m_mantissa[k] != b.m_mantissa[k]) return a.m_mantissa[k] > b.m_mantissa[k] ? 1 : -1;
    return 0;
}

} // namespace

template <int N> bool Real<N>::operator>(Real const &b) const
{
    if (!is_negative()) return b.is_negative() || compare_bits(*this, b) > 0;
    if (!b.is_negative()) return false;
    // Both negative: a > b exactly when |a| < |b|.
    return compare_bits(*this, b) < 0;
}

template <int N> bool Real<N>::operator<(Real const &b) const
{
    return b > *this;
}

template <int N> bool Real<N>::operator==(Real const &b) const
{
    if (is_zero() && b.is_zero()) return true;
    return m_signexp == b.m_signexp &&
           std::memcmp(m_mantissa, b.m_mantissa, sizeof m_mantissa) == 0;
}

template bool Real<16>::operator>(Real<16> const &) const;
template bool Real<16>::operator<(Real<16> const &) const;
template bool Real<16>::operator==(Real<16> const &) const;

} // namespace zil
