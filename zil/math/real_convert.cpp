// Conversions between real and the machine types: double (exact in, rounding half away from
// zero out), long double as a pair of doubles, the integer types through double, and the exact
// conversion of 64-bit integers.
#include "zil/math/real.h"

#include <bit>
#include <climits>
#include <cmath>

namespace zil {

// Difference between real's exponent bias and double's.
static constexpr int64_t double_bias_shift = int64_t(real::bias) - 1023;

template <int N> Real<N>::Real(double d) : m_mantissa{}
{
    uint64_t const bits = std::bit_cast<uint64_t>(d);
    uint32_t const sign = uint32_t(bits >> 32) & sign_mask;
    uint32_t const field = uint32_t(bits >> 52) & 0x7ff;
    uint64_t const fraction = bits & ((uint64_t(1) << 52) - 1);
    // Subnormals become a zero of their sign; the fraction bits are stored all the same, like
    // the marker's, which keeps the payload of a NaN visible.
    if (field == 0)
        m_signexp = sign;
    else if (field == 0x7ff)
        m_signexp = sign | marker;
    else
        m_signexp = sign | uint32_t(field + double_bias_shift);
    m_mantissa[0] = uint32_t(fraction >> 20);
    m_mantissa[1] = uint32_t(fraction << 12);
}

template <int N> Real<N>::Real(long double ld)
{
    double const hi = static_cast<double>(ld);
    // An infinite or out-of-range argument leaves hi infinite and ld - hi a NaN; adding the two
    // markers would give a meaningless sign, so the marker of hi alone is the value.
    if (!std::isfinite(hi)) {
        *this = Real(hi);
        return;
    }
    double const lo = static_cast<double>(ld - hi);
    *this = Real(hi) + Real(lo);
}

template <int N> Real<N> Real<N>::from_int64(int64_t v)
{
    Real r;
    if (v == 0) return r;
    uint64_t const magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    int const top = 63 - std::countl_zero(magnitude);
    // Drop the leading one; the remaining bits go to the top of the fraction.
    uint64_t const fraction = top == 0 ? 0 : magnitude << (64 - top);
    r.m_mantissa[0] = uint32_t(fraction >> 32);
    r.m_mantissa[1] = uint32_t(fraction);
    r.m_signexp = (v < 0 ? sign_mask : 0) | uint32_t(bias + top);
    return r;
}

template <int N> Real<N>::operator double() const
{
    int64_t const u = int64_t(exponent_field()) - double_bias_shift;
    uint64_t const sign = uint64_t(sign_bit()) << 32;
    if (u < 0) return std::bit_cast<double>(sign);
    if (u > 2046) return std::bit_cast<double>(sign | (uint64_t(0x7ff) << 52));
    uint64_t bits =
        sign | (uint64_t(u) << 52) | (uint64_t(m_mantissa[0]) << 20) | (m_mantissa[1] >> 12);
    // The 53rd fraction bit rounds half away from zero; its carry may reach the exponent.
    bits += (m_mantissa[1] >> 11) & 1;
    return std::bit_cast<double>(bits);
}

template <int N> Real<N>::operator int() const
{
    double const d = static_cast<double>(*this);
    if (d >= 2147483648.0) return INT_MAX;
    if (d <= -2147483649.0) return INT_MIN;
    return static_cast<int>(d);
}

template <int N> Real<N>::operator long long() const
{
    double const d = static_cast<double>(*this);
    if (d >= 9223372036854775808.0) return LLONG_MAX;
    if (d < -9223372036854775808.0) return LLONG_MIN;
    return static_cast<long long>(d);
}

template <int N> Real<N>::operator long double() const
{
    double const hi = static_cast<double>(*this);
    if (!std::isfinite(hi)) return hi;
    double const lo = static_cast<double>(*this - Real(hi));
    return static_cast<long double>(hi) + static_cast<long double>(lo);
}

// The one explicit instantiation of the class; the other files instantiate the members they
// define.
template class Real<16>;

} // namespace zil
