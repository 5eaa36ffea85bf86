// The word-by-word sum, difference, product and reciprocal of real, literally as the
// arithmetic is defined on 32-bit words. The library computes them on 64-bit limbs; the tests
// compare the two bit for bit.
#pragma once

#include "zil/math/real.h"

#include <bit>

namespace real_test::literal {

using zil::real;

inline real add(real const &a, real const &b);
inline real sub(real const &a, real const &b);

// a + b for a >= 0, b > 0 and a's exponent field >= b's.
inline real add_magnitudes(real const &a, real const &b)
{
    uint32_t const d = a.exponent_field() - b.exponent_field();
    int const w = d / 32 > 16u ? 17 : int(d / 32);
    int const s = int(d % 32);
    if (w > 16) return a;
    real r;
    uint64_t acc = 0;
    for (int k = 15; k >= 0; --k) {
        acc += a.m_mantissa[k];
        int const j = k - w;
        if (j >= 0) acc += b.m_mantissa[j] >> s;
        if (j > 0 && s != 0)
            acc += uint32_t(b.m_mantissa[j - 1] << (32 - s));
        else if (j == 0)
            acc += uint64_t(1) << (32 - s);
        r.m_mantissa[k] = uint32_t(acc);
        acc >>= 32;
    }
    if (acc == 0) {
        r.m_signexp = a.m_signexp;
        return r;
    }
    // The integer part is 1, or 2 when equal exponents carry twice (1.5 + 1.5); its low bit
    // enters the fraction from the top.
    for (int k = 15; k > 0; --k)
        r.m_mantissa[k] = (r.m_mantissa[k] >> 1) | (r.m_mantissa[k - 1] << 31);
    r.m_mantissa[0] = (r.m_mantissa[0] >> 1) | (uint32_t(acc - 1) << 31);
    r.set_exponent(a.sign_bit(), int64_t(a.exponent_field()) + 1);
    return r;
}

// The borrow taken from the bits of b that fall below the result, for a shift of w words and s
// bits: -1 when a whole dropped word is nonzero and, for s > 0, all s dropped bits of the word
// straddling the edge are ones; 0 otherwise.
inline int64_t initial_borrow(real const &b, int w, int s)
{
    int64_t t = 0;
    for (int i = 16 - w; i < 16; ++i)
        if (b.m_mantissa[i] != 0) t = -1;
    if (w <= 15 && s != 0) t -= b.m_mantissa[15 - w] & ((uint32_t(1) << s) - 1);
    return t / (int64_t(1) << s);
}

// Shifts the fraction left by n (1..N*32) bits, zeros entering at the bottom.
inline void shift_left(real &r, int n)
{
    int const words = n / 32, bits = n % 32;
    for (int k = 0; k < 16; ++k) {
        uint32_t hi = k + words < 16 ? r.m_mantissa[k + words] : 0;
        uint32_t lo = k + words + 1 < 16 ? r.m_mantissa[k + words + 1] : 0;
        r.m_mantissa[k] = bits == 0 ? hi : (hi << bits) | (lo >> (32 - bits));
    }
}

// a - b for a >= b > 0.
inline real subtract_magnitudes(real const &a, real const &b)
{
    uint32_t const d = a.exponent_field() - b.exponent_field();
    int const w = d / 32 > 16u ? 17 : int(d / 32);
    int const s = int(d % 32);
    if (w > 16) return a;
    real r;
    int64_t acc = initial_borrow(b, w, s);
    for (int k = 15; k >= 0; --k) {
        acc += a.m_mantissa[k];
        int const j = k - w;
        if (j >= 0) acc -= b.m_mantissa[j] >> s;
        if (j > 0 && s != 0)
            acc -= uint32_t(b.m_mantissa[j - 1] << (32 - s));
        else if (j == 0)
            acc -= int64_t(1) << (32 - s);
        r.m_mantissa[k] = uint32_t(acc);
        acc >>= 32;
    }
    r.m_signexp = a.m_signexp;
    if (acc == 0) return r;
    // The leading one was consumed: the first set bit becomes the new one.
    int z = 0;
    int k = 0;
    while (k < 16 && r.m_mantissa[k] == 0) ++k;
    if (k == 16) {
        r.m_signexp = a.sign_bit();
        return r;
    }
    uint32_t word = r.m_mantissa[k];
    z = k * 32;
    while (!(word & 0x80000000u)) {
        word <<= 1;
        ++z;
    }
    if (z + 1 < 512)
        shift_left(r, z + 1);
    else
        for (auto &m : r.m_mantissa) m = 0;
    r.set_exponent(a.sign_bit(), int64_t(a.exponent_field()) - (z + 1));
    return r;
}

inline real add(real const &a, real const &b)
{
    if (b.is_zero()) return a;
    if (a.is_negative()) return -add(-a, -b);
    if (b.is_negative()) return sub(a, -b);
    if (b.exponent_field() > a.exponent_field()) return add(b, a);
    return add_magnitudes(a, b);
}

inline real sub(real const &a, real const &b)
{
    if (b.is_zero()) return a;
    if (a.is_negative()) return -add(-a, b);
    if (b.is_negative()) return add(a, -b);
    if (a < b) return -sub(b, a);
    return subtract_magnitudes(a, b);
}

inline real mul(real const &a, real const &b)
{
    uint32_t const sign = (a.m_signexp ^ b.m_signexp) & real::sign_mask;
    if (a.is_zero() || b.is_zero()) {
        real r;
        r.m_signexp = sign;
        return r;
    }
    real r;
    unsigned __int128 acc = 0;
    auto add_column = [&](int c) {
        for (int i = c < 16 ? 0 : c - 15; i < 16 && i <= c; ++i)
            acc += uint64_t(a.m_mantissa[i]) * b.m_mantissa[c - i];
    };
    for (int c = 30; c >= 15; --c) {
        add_column(c);
        acc >>= 32;
    }
    for (int m = 15; m >= 0; --m) {
        if (m > 0) add_column(m - 1);
        acc += uint64_t(a.m_mantissa[m]) + b.m_mantissa[m];
        r.m_mantissa[m] = uint32_t(acc);
        acc >>= 32;
    }
    int64_t e = int64_t(a.exponent_field()) + int64_t(b.exponent_field()) - int64_t(real::bias);
    if (acc != 0) {
        for (int k = 15; k > 0; --k)
            r.m_mantissa[k] = (r.m_mantissa[k] >> 1) | (r.m_mantissa[k - 1] << 31);
        r.m_mantissa[0] = (r.m_mantissa[0] >> 1) | (uint32_t(acc - 1) << 31);
        ++e;
    }
    r.set_exponent(sign, e);
    return r;
}

inline real reciprocal(real const &x)
{
    if (x.is_zero()) {
        real r(x);
        r.m_signexp = x.sign_bit() | real::marker;
        r.m_mantissa[0] = 0;
        return r;
    }
    float const m = std::bit_cast<float>(0x3f800000u | (x.m_mantissa[0] >> 9));
    uint32_t const g = std::bit_cast<uint32_t>(1.0f / m);
    int64_t const g_exponent = int64_t((g >> 23) & 0xff) - 127;
    int64_t const x_exponent = int64_t(x.exponent_field()) - int64_t(real::bias);
    real y;
    y.m_mantissa[0] = (g & 0x7fffff) << 9;
    y.set_exponent(x.sign_bit(), int64_t(real::bias) + g_exponent - x_exponent);
    real const two(2.0);
    for (int i = 0; i < 5; ++i) y = mul(y, sub(two, mul(x, y)));
    return y;
}

} // namespace real_test::literal
