// Ordering and equality of real. The order compares sign, then the sign-exponent word, then the
// fraction words as unsigned numbers, so it needs no arithmetic; equality treats every zero
// alike.
#include "zil/math/real_limbs.h"

namespace zil {

namespace {

// Orders two values of the same sign by their bits: -1, 0 or 1.
template <int N> int compare_bits(Real<N> const &a, Real<N> const &b)
{
    if (a.m_signexp != b.m_signexp) return a.m_signexp > b.m_signexp ? 1 : -1;
    // Two words at a time, from the top limb down.
    for (int k = N / 2 - 1; k >= 0; --k) {
        uint64_t const x = detail::load_limb(a, k), y = detail::load_limb(b, k);
        if (x != y) return x > y ? 1 : -1;
    }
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
    if (m_signexp != b.m_signexp) return false;
    // The series' stop test compares sums that differ, if at all, in their last words: all
    // limbs at once, without a branch per limb.
    uint64_t differ = 0;
    for (int k = 0; k < N; k += 2) {
        uint64_t x, y;
        std::memcpy(&x, &m_mantissa[k], sizeof x);
        std::memcpy(&y, &b.m_mantissa[k], sizeof y);
        differ |= detail::vector_barrier(x) ^ y;
    }
    return differ == 0;
}

template bool Real<16>::operator>(Real<16> const &) const;
template bool Real<16>::operator<(Real<16> const &) const;
template bool Real<16>::operator==(Real<16> const &) const;

} // namespace zil
