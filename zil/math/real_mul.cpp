// Products and quotients of real: the truncated product, the power-of-two shortcuts of the
// integer operators, the reciprocal by Newton's iteration and the division built on it.
#include "zil/math/real_limbs.h"

#include <bit>
#include <utility>

namespace zil {

// A three-limb column accumulator for the product's columns.
struct column_sum
{
    uint64_t lo = 0, hi = 0, top = 0;

    void add_wide(unsigned __int128 t)
    {
        unsigned __int128 s = ((unsigned __int128)hi << 64) | lo;
        top += __builtin_add_overflow(s, t, &s);
        lo = uint64_t(s);
        hi = uint64_t(s >> 64);
    }

    void add_product(uint64_t x, uint64_t y) { add_wide((unsigned __int128)x * y); }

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

// The significand product (1 + a)(1 + b) = 1 + a + b + ab of two L-limb fractions (least
// significant limb first), cut to its high L limbs: a + b is added in the columns of the
// result, ab's lower columns only pass their carries up. Returns the integer part above the
// fraction, 0, 1 or 2. Limbs of a below a_low and of b below b_low are zero and skipped.
template <int L>
uint64_t significand_product_exact(uint64_t *high, uint64_t const *a, int a_low, uint64_t const *b,
                                   int b_low)
{
    column_sum c;
    int const start = a_low + b_low < L ? a_low + b_low : L;
    for (int col = start; col <= 2 * L - 1; ++col) {
        int const first = col - (L - 1) > a_low ? col - (L - 1) : a_low;
        int const last = col - b_low < L - 1 ? col - b_low : L - 1;
        for (int i = first; i <= last; ++i) c.add_product(a[i], b[col - i]);
        if (col >= L) {
            c.add_wide(a[col - L]);
            c.add_wide(b[col - L]);
            high[col - L] = c.next();
        } else {
            c.next();
        }
    }
    return c.lo;
}

// Adds column Col of a × b, every product a[i] b[Col - i], unrolled.
template <int L, int Col>
inline void add_column(column_sum &c, uint64_t const *a, uint64_t const *b)
{
    if constexpr (Col <= 2 * L - 2) {
        constexpr int first = Col - (L - 1) > 0 ? Col - (L - 1) : 0;
        constexpr int last = Col < L - 1 ? Col : L - 1;
        [&]<int... I>(std::integer_sequence<int, I...>)
        {
            (c.add_product(a[first + I], b[Col - first - I]), ...);
        }
        (std::make_integer_sequence<int, last - first + 1>{});
    }
}

// The same from the columns L - 2 and up only. The skipped columns add less than (L - 1)
// units of limb L - 1, so the carry they pass up is known to be zero unless the guard limb is
// within L of overflowing; then false is returned and the result is not to be used.
template <int L>
inline bool significand_product_guarded(uint64_t *high, uint64_t &integer, uint64_t const *a,
                                        uint64_t const *b)
{
    column_sum c;
    add_column<L, L - 2>(c, a, b);
    c.next();
    add_column<L, L - 1>(c, a, b);
    uint64_t const guard = c.next();
    [&]<int... I>(std::integer_sequence<int, I...>)
    {
        ((add_column<L, L + I>(c, a, b), c.add_wide(a[I]), c.add_wide(b[I]), high[I] = c.next()),
         ...);
    }
    (std::make_integer_sequence<int, L>{});
    integer = c.lo;
    return guard < ~uint64_t(0) - uint64_t(L);
}

template <int L> inline int lowest_nonzero(uint64_t const *x)
{
    int k = 0;
    while (k < L - 1 && x[k] == 0) ++k;
    return k;
}

// The cut significand product, choosing the cheapest safe way.
template <int L>
inline uint64_t significand_product(uint64_t *high, uint64_t const *a, uint64_t const *b)
{
    int const a_low = lowest_nonzero<L>(a), b_low = lowest_nonzero<L>(b);
    if (a_low == 0 && b_low == 0) {
        uint64_t integer;
        if (significand_product_guarded<L>(high, integer, a, b)) [[likely]]
            return integer;
    }
    return significand_product_exact<L>(high, a, a_low, b, b_low);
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
    uint64_t x[L], y[L], p[L];
    detail::load_limbs(x, a);
    detail::load_limbs(y, b);
    uint64_t const integer = significand_product<L>(p, x, y);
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
