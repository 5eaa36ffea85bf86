// Products and quotients of real: the truncated product, the power-of-two shortcuts of the
// integer operators, the reciprocal by Newton's iteration and the division built on it.
#include "zil/math/real_in_place.h"
#include "zil/math/real_limbs.h"
#include "zil/math/real_product.h"
#include "zil/math/real_special.h"

#include <bit>
#include <utility>

namespace zil {

namespace {

template <int L> inline int lowest_nonzero(uint64_t const *x)
{
    int k = 0;
    while (k < L - 1 && x[k] == 0) ++k;
    return k;
}

// The cut significand product of two dense fractions in portable code: the guarded kernel, or
// the exact one where the guard fails or zero limbs can be skipped.
template <int L>
inline uint64_t significand_product_portable(uint64_t *high, uint64_t const *a, uint64_t const *b)
{
    int const a_low = lowest_nonzero<L>(a), b_low = lowest_nonzero<L>(b);
    if (a_low == 0 && b_low == 0) {
        uint64_t integer;
        if (detail::significand_product_guarded<L>(high, integer, a, b)) [[likely]]
            return integer;
    }
    return detail::significand_product_exact<L>(high, a, a_low, L - 1, b, b_low, L - 1);
}

#if ZIL_REAL_ROW_KERNEL
// Whether the processor runs the row kernel. Constant-initialised to false and set by a
// constructor of the first user priority, which runs before every ordinary initialiser of any
// file (a plain initialiser's turn among other files' is unstated): products computed by those
// initialisers see the answer, and one computed earlier still would take the portable kernels,
// which give the same bits. Every product reads it, so it is a plain load, not a function-local
// static with a guard to test.
bool row_kernel = false;

[[gnu::constructor(101)]] void detect_row_kernel()
{
    row_kernel = detail::cpu_has_row_kernel();
}
#endif

// Zero limbs at the bottom (short fractions) or the top (fractions just above zero).
inline bool sparse(uint64_t const *x, int L)
{
    return x[0] == 0 || x[L - 1] == 0;
}

// The cut significand product of two dense fractions already in limbs: the rows or the
// column kernels.
template <int L>
inline uint64_t significand_product_loaded(uint64_t *high, uint64_t const *x, uint64_t const *y)
{
#if ZIL_REAL_ROW_KERNEL
    if constexpr (L == 8) {
        if (row_kernel) [[likely]] {
            // The rows follow the sparser operand and skip its zero limbs.
            bool const swap = sparse(x, L) && !sparse(y, L);
            uint64_t integer;
            if (detail::significand_product_rows(high, integer, swap ? y : x, swap ? x : y))
                [[likely]]
                return integer;
        }
    }
#endif
    return significand_product_portable<L>(high, x, y);
}

// The cut significand product of two fractions, choosing the cheapest kernel: one pass when
// either fraction is short, else the rows or the column kernels.
template <int N>
uint64_t significand_product_any(uint64_t *high, Real<N> const &a, Real<N> const &b)
{
    constexpr int L = N / 2;
    uint64_t x[L], y[L], m;
    if (detail::short_fraction(b, m)) {
        detail::load_limbs(x, a);
        return detail::significand_product_short<L>(high, x, m);
    }
    if (detail::short_fraction(a, m)) {
        detail::load_limbs(y, b);
        return detail::significand_product_short<L>(high, y, m);
    }
    detail::load_limbs(x, a);
    detail::load_limbs(y, b);
    return significand_product_loaded<L>(high, x, y);
}

// The cut significand product of a fraction with itself: the squaring rows where they apply,
// else the general choice.
template <int N> uint64_t significand_square(uint64_t *high, Real<N> const &a)
{
#if ZIL_REAL_ROW_KERNEL
    constexpr int L = N / 2;
    uint64_t m;
    if constexpr (L == 8) {
        if (row_kernel && !detail::short_fraction(a, m)) [[likely]] {
            uint64_t x[L];
            detail::load_limbs(x, a);
            uint64_t integer;
            if (detail::significand_square_rows(high, integer, x)) [[likely]]
                return integer;
            return significand_product_portable<L>(high, x, x);
        }
    }
#endif
    return significand_product_any(high, a, a);
}

// Stores the significand product under the given sign; `exponent` is the sum of the operands'
// exponent fields less the bias.
template <int N>
inline void store_product(Real<N> &r, uint64_t const *p, uint64_t integer, uint32_t sign,
                          int64_t exponent)
{
    int const carry = detail::store_significand(r, p, integer);
    r.set_exponent(sign, exponent + carry);
}

} // namespace

namespace detail {

// r may be a or b: both are read before r is written.
void multiply(real &r, real const &a, real const &b)
{
    constexpr int L = real::words / 2;
    uint32_t const sign = (a.m_signexp ^ b.m_signexp) & real::sign_mask;
    if (a.is_zero() || b.is_zero()) [[unlikely]]
        return r.set_zero(sign);
    uint64_t p[L];
    uint64_t const integer = significand_product_any(p, a, b);
    store_product(r, p, integer, sign,
                  int64_t(a.exponent_field()) + int64_t(b.exponent_field()) - int64_t(real::bias));
}

void square(real &r, real const &a)
{
    constexpr int L = real::words / 2;
    if (a.is_zero()) [[unlikely]]
        return r.set_zero(0);
    uint64_t p[L];
    uint64_t const integer = significand_square(p, a);
    store_product(r, p, integer, 0, 2 * int64_t(a.exponent_field()) - int64_t(real::bias));
}

} // namespace detail

template <int N> Real<N> Real<N>::mul(Real const &a, Real const &b)
{
    // One named result, built in the caller's place (see real_in_place.h).
    Real r{uninitialized_t{}};
    detail::multiply(r, a, b);
    return r;
}

template <int N> Real<N> Real<N>::div(Real const &a, Real const &b)
{
    return mul(a, reciprocal(b));
}

namespace detail {

// The product with real(b), without building it: |b| = 2^top (1 + fraction) is a short
// fraction, so the one-pass kernel gives the bits of the full product.
void multiply(real &r, real const &a, int b)
{
    if (!a.is_zero() && b > 0 && (b & (b - 1)) == 0) {
        int const k = std::countr_zero(unsigned(b));
        if (&r != &a) r = a;
        if (k > 0) r.set_exponent(a.sign_bit(), int64_t(r.exponent_field()) + k);
        return;
    }
    constexpr int L = real::words / 2;
    uint32_t const sign = (a.m_signexp ^ (b < 0 ? real::sign_mask : 0)) & real::sign_mask;
    if (a.is_zero() || b == 0) [[unlikely]]
        return r.set_zero(sign);
    uint64_t const magnitude = b < 0 ? 0 - uint64_t(int64_t(b)) : uint64_t(b);
    int const top = std::bit_width(magnitude) - 1;
    uint64_t x[L], p[L];
    load_limbs(x, a);
    uint64_t const integer = significand_product_short<L>(p, x, magnitude << (62 - top));
    store_product(r, p, integer, sign, int64_t(a.exponent_field()) + top);
}

} // namespace detail

template <int N> Real<N> Real<N>::mul_int(Real const &a, int b)
{
    Real r{uninitialized_t{}};
    detail::multiply(r, a, b);
    return r;
}

template <int N> Real<N> Real<N>::div_int(Real const &a, int b)
{
    if (!a.is_zero() && b > 0 && (b & (b - 1)) == 0) {
        int const k = std::countr_zero(unsigned(b));
        if (k == 0) return a;
        Real r(a);
        r.set_exponent(a.sign_bit(), int64_t(a.exponent_field()) - k);
        return r;
    }
    return div(a, Real(b));
}

template <int N> Real<N> &Real<N>::operator*=(Real const &b)
{
    detail::multiply(*this, *this, b);
    return *this;
}

template <int N> Real<N> &Real<N>::operator/=(Real const &b)
{
    detail::multiply(*this, *this, reciprocal(b));
    return *this;
}

template Real<16> Real<16>::mul(Real<16> const &, Real<16> const &);
template Real<16> Real<16>::div(Real<16> const &, Real<16> const &);
template Real<16> &Real<16>::operator*=(Real<16> const &);
template Real<16> &Real<16>::operator/=(Real<16> const &);
template Real<16> Real<16>::mul_int(Real<16> const &, int);
template Real<16> Real<16>::div_int(Real<16> const &, int);

namespace {

// The steps y = y (2 - x y) of the reciprocal on the fractions in limbs, from the estimate y of
// one limb: the bits of detail::multiply and detail::two_minus, which pack and unpack their
// operands' words at every call. Exponents are tracked as fields; the caller keeps those of y
// and every product inside 1..max_exponent, where no step saturates, and p = x y stays in
// [0.5, 2), where two_minus_limbs applies.
void reciprocal_steps(real &y, real const &x)
{
    constexpr int L = real::words / 2;
    uint64_t xl[L], yl[L], pl[L], dl[L];
    detail::load_limbs(xl, x);
    detail::load_limbs(yl, y);
    int64_t const x_field = int64_t(x.exponent_field());
    int64_t y_field = int64_t(y.exponent_field());
    int64_t const bias = int64_t(real::bias);
    // The estimate's fraction holds 23 bits, and x may be short too (small integers): the
    // one-limb kernel, exact, as detail::multiply would choose. A kernel writes its result
    // before it may decline and fall back, so the result never shares an operand's limbs.
    uint64_t const m = uint64_t(1) << 62 | yl[L - 1] >> 2;
    uint64_t x_short;
    bool const x_is_short = detail::short_fraction(x, x_short);
    for (int i = 0; i < 5; ++i) {
        uint64_t integer = i == 0       ? detail::significand_product_short<L>(pl, xl, m)
                           : x_is_short ? detail::significand_product_short<L>(pl, yl, x_short)
                                        : significand_product_loaded<L>(pl, xl, yl);
        int64_t const p_field =
            x_field + y_field - bias + detail::normalise_significand<L>(pl, pl, integer);
        uint32_t const d_field = detail::two_minus_limbs(dl, pl, uint32_t(p_field));
        integer = i == 0 ? detail::significand_product_short<L>(pl, dl, m)
                         : significand_product_loaded<L>(pl, yl, dl);
        y_field += int64_t(d_field) - bias + detail::normalise_significand<L>(yl, pl, integer);
    }
    detail::store_limbs(y, yl);
    y.set_exponent(y.sign_bit(), y_field);
}

} // namespace

namespace {

// Whether a fraction in limbs holds at most its top 62 bits (see detail::short_fraction).
inline bool short_limbs(uint64_t const *x, uint64_t &m)
{
    constexpr int L = real::words / 2;
    uint64_t low = x[L - 1] & 3;
    for (int k = 0; k < L - 1; ++k) low |= x[k];
    m = uint64_t(1) << 62 | x[L - 1] >> 2;
    return low == 0;
}

// The kernels' choice of significand_product_any and significand_square for limbs.
inline uint64_t product_limbs(uint64_t *high, uint64_t const *a, uint64_t const *b)
{
    constexpr int L = real::words / 2;
    uint64_t m;
    if (short_limbs(b, m)) return detail::significand_product_short<L>(high, a, m);
    if (short_limbs(a, m)) return detail::significand_product_short<L>(high, b, m);
    return significand_product_loaded<L>(high, a, b);
}

inline uint64_t square_limbs(uint64_t *high, uint64_t const *a)
{
    constexpr int L = real::words / 2;
    uint64_t m;
    if (short_limbs(a, m)) return detail::significand_product_short<L>(high, a, m);
#if ZIL_REAL_ROW_KERNEL
    if constexpr (L == 8) {
        uint64_t integer;
        if (row_kernel && detail::significand_square_rows(high, integer, a)) [[likely]]
            return integer;
    }
#endif
    return significand_product_portable<L>(high, a, a);
}

} // namespace

namespace detail {

void sqrt_steps(real &y, real const &x)
{
    constexpr int L = real::words / 2;
    // A kernel writes its result before it may decline and fall back, so no result shares an
    // operand's limbs.
    uint64_t xl[L], yl[L], sl[L], pl[L], ql[L];
    load_limbs(xl, x);
    load_limbs(yl, y);
    int64_t const bias = int64_t(real::bias);
    int64_t const x_field = int64_t(x.exponent_field());
    int64_t y_field = int64_t(y.exponent_field());
    for (int i = 0; i < 5; ++i) {
        uint64_t integer = square_limbs(sl, yl);
        int64_t const s_field = 2 * y_field - bias + normalise_significand<L>(sl, sl, integer);
        integer = product_limbs(pl, sl, xl);
        int64_t const p_field =
            s_field + x_field - bias + normalise_significand<L>(pl, pl, integer);
        uint32_t const q_field = three_minus_limbs(ql, pl, uint32_t(p_field));
        integer = product_limbs(pl, yl, ql);
        y_field += int64_t(q_field) - bias + normalise_significand<L>(yl, pl, integer) - 1;
    }
    uint64_t const integer = product_limbs(pl, yl, xl);
    y_field += x_field - bias + normalise_significand<L>(pl, pl, integer);
    store_limbs(y, pl);
    y.set_exponent(0, y_field);
}

} // namespace detail

real reciprocal(real const &x)
{
    // One named result, and the steps computed in place (see real_in_place.h).
    real y{real::uninitialized_t{}};
    if (x.is_zero()) {
        detail::store_reciprocal_of_zero(y, x);
        return y;
    }
    // Single-precision estimate of 1 / 1.m from the top 23 fraction bits.
    float const m = std::bit_cast<float>(0x3f800000u | (x.m_mantissa[0] >> 9));
    uint32_t const g = std::bit_cast<uint32_t>(1.0f / m);
    int64_t const g_exponent = int64_t((g >> 23) & 0xff) - 127;
    int64_t const x_exponent = int64_t(x.exponent_field()) - int64_t(real::bias);
    std::memset(y.m_mantissa, 0, sizeof y.m_mantissa);
    y.m_mantissa[0] = (g & 0x7fffff) << 9;
    int64_t const y_field = int64_t(real::bias) + g_exponent - x_exponent;
    y.set_exponent(x.sign_bit(), y_field);
    // y stays within a factor 2 of 1 / x and x y within [0.5, 2): away from the ends of the
    // range no step saturates.
    if (y_field > 2 && y_field < int64_t(real::max_exponent) - 2) [[likely]] {
        reciprocal_steps(y, x);
        return y;
    }
    // Each step y = y (2 - x y) doubles the ~24 correct bits: five steps pass 512.
    real p{real::uninitialized_t{}}, d{real::uninitialized_t{}};
    for (int i = 0; i < 5; ++i) {
        detail::multiply(p, x, y);
        detail::two_minus(d, p);
        detail::multiply(y, y, d);
    }
    return y;
}

} // namespace zil
