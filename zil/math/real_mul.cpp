// Products and quotients of real: the truncated product, the power-of-two shortcuts of the
// integer operators, the reciprocal by Newton's iteration and the division built on it.
#include "zil/math/real_limbs.h"

#include <bit>

namespace zil {

// A three-limb column accumulator for the product's columns.
struct column_sum
{
    uint64_t lo = 0, hi = 0, top = 0;

    void add_product(uint64_t x, uint64_t y)
    {
        unsigned __int128 const t = (unsigned __int128)x * y;
        unsigned __int128 s = ((unsigned __int128)hi << 64) | lo;
        top += __builtin_add_overflow(s, t, &s);
        lo = uint64_t(s);
        hi = uint64_t(s >> 64);
    }

    // Hands out the finished low limb and moves the carries down.
    uint64_t next()
    {
        uint64_t const out = lo;
        lo = hi;
        hi = top;
        top = 0;
        return out;
    }
};

// The high L limbs of the product of two L-limb fractions (least significant limb first),
// exactly; limbs of a below a_low and of b below b_low are zero and skipped.
template <int L>
void multiply_high_exact(uint64_t *high, uint64_t const *a, int a_low, uint64_t const *b, int b_low)
{
    column_sum c;
    for (int col = a_low + b_low; col <= 2 * L - 2; ++col) {
        int const first = col - (L - 1) > a_low ? col - (L - 1) : a_low;
        int const last = col - b_low < L - 1 ? col - b_low : L - 1;
        for (int i = first; i <= last; ++i) c.add_product(a[i], b[col - i]);
        uint64_t const limb = c.next();
        if (col >= L) high[col - L] = limb;
    }
    high[L - 1] = c.lo;
    // Columns below the first nonzero one were never reached.
    for (int k = 0; k < a_low + b_low - L; ++k) high[k] = 0;
}

// The same from the columns L - 2 and up only. The skipped columns add less than (L - 1)
// units of limb L - 1, so the carry they pass up is known to be zero unless the guard limb is
// within L of overflowing; then the result is not trusted and false is returned.
template <int L> bool multiply_high_guarded(uint64_t *high, uint64_t const *a, uint64_t const *b)
{
    column_sum c;
    uint64_t guard = 0;
    for (int col = L - 2; col <= 2 * L - 2; ++col) {
        int const first = col - (L - 1) > 0 ? col - (L - 1) : 0;
        int const last = col < L - 1 ? col : L - 1;
        for (int i = first; i <= last; ++i) c.add_product(a[i], b[col - i]);
        uint64_t const limb = c.next();
        if (col >= L)
            high[col - L] = limb;
        else if (col == L - 1)
            guard = limb;
    }
    high[L - 1] = c.lo;
    return guard < ~uint64_t(0) - uint64_t(L);
}

template <int L> inline int lowest_nonzero(uint64_t const *x)
{
    int k = 0;
    while (k < L - 1 && x[k] == 0) ++k;
    return k;
}

// The high half of a × b exactly, choosing the cheapest safe way.
template <int L> inline void multiply_high(uint64_t *high, uint64_t const *a, uint64_t const *b)
{
    int const a_low = lowest_nonzero<L>(a), b_low = lowest_nonzero<L>(b);
    if (a_low == 0 && b_low == 0) {
        if (multiply_high_guarded<L>(high, a, b)) [[likely]]
            return;
    }
    multiply_high_exact<L>(high, a, a_low, b, b_low);
}

template <int N> Real<N> Real<N>::mul(Real const &a, Real const &b)
{
    constexpr int L = N / 2;
    uint32_t const sign = (a.m_signexp ^ b.m_signexp) & sign_mask;
    Real r;
    if (a.is_zero() || b.is_zero()) {
        r.m_signexp = sign;
        return r;
    }
    // (1 + a)(1 + b) = 1 + a + b + ab, exact before the one truncation: the low half of ab
    // only carries into the high half.
    uint64_t x[L], y[L], p[L];
    detail::load_limbs(x, a);
    detail::load_limbs(y, b);
    multiply_high<L>(p, x, y);
    uint64_t carry_a = 0, carry_b = 0;
    for (int k = 0; k < L; ++k) {
        uint64_t const t = detail::add_carry(p[k], x[k], carry_a);
        p[k] = detail::add_carry(t, y[k], carry_b);
    }
    uint64_t const integer = carry_a + carry_b;
    int64_t e = int64_t(a.exponent_field()) + int64_t(b.exponent_field()) - int64_t(bias);
    if (integer != 0) {
        detail::shift_right_one(p, L, integer - 1);
        ++e;
    }
    detail::store_limbs(r, p);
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
