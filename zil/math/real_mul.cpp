// Products and quotients of real: the truncated product, the power-of-two shortcuts of the
// integer operators, the reciprocal by Newton's iteration and the division built on it.
#include "zil/math/real.h"

#include <bit>

namespace zil {

template <int N> Real<N> Real<N>::mul(Real const &a, Real const &b)
{
    uint32_t const sign = (a.m_signexp ^ b.m_signexp) & sign_mask;
    if (a.is_zero() || b.is_zero()) {
        Real r;
        r.m_signexp = sign;
        return r;
    }
    // (1 + a)(1 + b) = 1 + a + b + ab: the columns of ab below the result only carry.
    Real r;
    unsigned __int128 acc = 0;
    auto add_column = [&](int c) {
        for (int i = c < N ? 0 : c - (N - 1); i < N && i <= c; ++i)
            acc += uint64_t(a.m_mantissa[i]) * b.m_mantissa[c - i];
    };
    for (int c = 2 * N - 2; c >= N - 1; --c) {
        add_column(c);
        acc >>= 32;
    }
    for (int m = N - 1; m >= 0; --m) {
        if (m > 0) add_column(m - 1);
        acc += uint64_t(a.m_mantissa[m]) + b.m_mantissa[m];
        r.m_mantissa[m] = uint32_t(acc);
        acc >>= 32;
    }
    int64_t e = int64_t(a.exponent_field()) + int64_t(b.exponent_field()) - int64_t(bias);
    if (acc != 0) {
        for (int k = N - 1; k > 0; --k)
            r.m_mantissa[k] = (r.m_mantissa[k] >> 1) | (r.m_mantissa[k - 1] << 31);
        r.m_mantissa[0] = (r.m_mantissa[0] >> 1) | (uint32_t(acc - 1) << 31);
        ++e;
    }
    r.set_exponent(sign, e);
    return r;
}

template <int N> Real<N> Real<N>::div(Real const &a, Real const &b)
{
    return mul(a, reciprocal(b));
}

template <int N> Real<N> Real<N>::mul_int(Real const &a, int b)
{
    if (!a.is_zero() && b > 0 && std::has_single_bit(unsigned(b))) {
        int const k = std::countr_zero(unsigned(b));
        if (k == 0) return a;
        Real r(a);
        r.set_exponent(a.sign_bit(), int64_t(a.exponent_field()) + k);
        return r;
    }
    return mul(a, Real(b));
}

template <int N> Real<N> Real<N>::div_int(Real const &a, int b)
{
    if (!a.is_zero() && b > 0 && std::has_single_bit(unsigned(b))) {
        int const k = std::countr_zero(unsigned(b));
        if (k == 0) return a;
        Real r(a);
        r.set_exponent(a.sign_bit(), int64_t(a.exponent_field()) - k);
        return r;
    }
    return div(a, Real(b));
}

template Real<16> Real<16>::mul(Real<16> const &, Real<16> const &);
template Real<16> Real<16>::div(Real<16> const &, Real<16> const &);
template Real<16> Real<16>::mul_int(Real<16> const &, int);
template Real<16> Real<16>::div_int(Real<16> const &, int);

real reciprocal(real const &x)
{
    if (x.is_zero()) {
        real r(x);
        r.m_signexp = x.sign_bit() | real::marker;
        r.m_mantissa[0] = 0;
        return r;
    }
    // Single-precision estimate of 1 / 1.m from the top 23 fraction bits.
    float const m = std::bit_cast<float>(0x3f800000u | (x.m_mantissa[0] >> 9));
    uint32_t const g = std::bit_cast<uint32_t>(1.0f / m);
    int64_t const g_exponent = int64_t((g >> 23) & 0xff) - 127;
    int64_t const x_exponent = int64_t(x.exponent_field()) - int64_t(real::bias);
    real y;
    y.m_mantissa[0] = (g & 0x7fffff) << 9;
    y.set_exponent(x.sign_bit(), int64_t(real::bias) + g_exponent - x_exponent);
    // Each step doubles the ~24 correct bits: five steps pass 512.
    for (int i = 0; i < 5; ++i) y = y * (real_two() - x * y);
    return y;
}

} // namespace zil
