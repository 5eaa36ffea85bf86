// Addition and subtraction of real on 64-bit limbs. The sign dispatch reduces both to a sum
// or a difference of magnitudes with a known result sign. The addend is shifted into the
// larger operand's grid and its bits below the grid are dropped; a gap of 512 or more drops
// it whole, its leading one included. The difference takes a borrow for the dropped bits only
// under a fixed rule (see rule_borrows) that the last bits of every difference depend on.
#include "zil/math/real_in_place.h"
#include "zil/math/real_limbs.h"

namespace zil {

namespace {

using detail::load_limb;
using detail::load_limbs;
using detail::store_limbs;
using detail::vector_barrier;

// b's significand 2^(64L) + fraction shifted right by d < 64L bits, as L + 1 limbs.
template <int L> inline void shifted_significand(uint64_t *out, uint64_t const *b, uint32_t d)
{
    int const W = int(d / 64), S = int(d % 64);
    if (W == 0) {
        // The common case of close exponents, without a branch on S (a shift by 64 - S would be
        // undefined for S = 0; two shifts give zero instead).
        for (int k = 0; k < L - 1; ++k)
            out[k] = (detail::vector_barrier(b[k]) >> S) | (b[k + 1] << 1 << (63 - S));
        out[L - 1] = (b[L - 1] >> S) | (uint64_t(2) << (63 - S));
        out[L] = uint64_t(1) >> S;
        return;
    }
    // Source limb k + W for out[k]; limb L is the leading one.
    auto source = [&](int k) -> uint64_t { return k < L ? b[k] : k == L ? 1 : 0; };
    if (S == 0) {
        for (int k = 0; k <= L; ++k) out[k] = source(k + W);
    } else {
        for (int k = 0; k <= L; ++k)
            out[k] = (source(k + W) >> S) | (source(k + W + 1) << (64 - S));
    }
}

// a's fraction plus (op = +1) or minus (op = -1) b's significand shifted right by S < 64 bits,
// in one pass: each limb of b is loaded once, shifted into place and combined at once. The
// carry (or borrow) starts at `flag` and is returned.
template <int L, int Op, int N>
inline uint64_t combine_close(uint64_t *out, Real<N> const &a, Real<N> const &b, int S,
                              uint64_t flag)
{
    uint64_t low = detail::load_limb(b, 0);
    for (int k = 0; k < L; ++k) {
        // Above the top limb sits b's leading one. A shift by 64 - S would be undefined for
        // S = 0; two shifts give zero instead.
        uint64_t const high = k + 1 < L ? detail::load_limb(b, k + 1) : 1;
        uint64_t const shifted = low >> S | high << 1 << (63 - S);
        uint64_t const x = detail::load_limb(a, k);
        out[k] =
            Op > 0 ? detail::add_carry(x, shifted, flag) : detail::sub_borrow(x, shifted, flag);
        low = high;
    }
    return flag;
}

// A copy of a's fraction and exponent under the given sign.
template <int N> void copy_magnitude(Real<N> &r, Real<N> const &a, uint32_t sign)
{
    if (&r != &a) std::memcpy(r.m_mantissa, a.m_mantissa, sizeof r.m_mantissa);
    r.m_signexp = sign | a.exponent_field();
}

// r = |a| + |b| with the given sign, for |a|'s exponent >= |b|'s and both nonzero.
template <int N> void add_magnitudes(Real<N> &r, Real<N> const &a, Real<N> const &b, uint32_t sign)
{
    constexpr int L = N / 2;
    uint32_t const d = a.exponent_field() - b.exponent_field();
    if (d < 64) {
        // Close exponents, the common case, in one pass.
        uint64_t x[L];
        uint64_t const carry = combine_close<L, 1>(x, a, b, int(d), 0);
        int const shift = detail::store_significand(r, x, carry + (uint64_t(1) >> d));
        r.set_exponent(sign, int64_t(a.exponent_field()) + shift);
        return;
    }
    if (d >= 32 * N) return copy_magnitude(r, a, sign);
    uint64_t x[L], y[L], shifted[L + 1];
    load_limbs(x, a);
    load_limbs(y, b);
    shifted_significand<L>(shifted, y, d);
    uint64_t carry = 0;
    for (int k = 0; k < L; ++k) x[k] = detail::add_carry(x[k], shifted[k], carry);
    // Beyond a's leading one the sum carries 0, 1, or 2 when equal exponents carry twice
    // (1.5 + 1.5): the same shift as a product's integer part.
    uint64_t const integer = carry + shifted[L];
    int const shift = detail::store_significand(r, x, integer);
    r.set_exponent(sign, int64_t(a.exponent_field()) + shift);
}

// Whether the difference borrows for the bits of b that fall below the result, for a shift of
// w words and s bits: only when a whole dropped word is nonzero and, for s > 0, the s bits cut
// off the straddling word are all ones. (The exact difference would borrow whenever any
// dropped bit is set; the last bit of every difference follows this rule instead.)
template <int N> bool rule_borrows(Real<N> const &b, int w, int s)
{
    if (s != 0) {
        if (w == 0 || w >= N) return false;
        uint32_t const mask = (uint32_t(1) << s) - 1;
        if ((b.m_mantissa[N - 1 - w] & mask) != mask) return false;
    }
    for (int k = N - w; k < N; ++k)
        if (b.m_mantissa[k] != 0) return true;
    return false;
}

// Makes the highest set bit of the L-limb fraction the new implicit one: shifts left by its
// depth plus one. Returns that shift, or 0 when every bit is zero.
template <int L> int normalise(uint64_t *x)
{
    int top = L - 1;
    while (top >= 0 && x[top] == 0) --top;
    if (top < 0) return 0;
    int const zeros = std::countl_zero(x[top]) + 64 * (L - 1 - top);
    int const n = zeros + 1;
    int const W = n / 64, S = n % 64;
    for (int k = L - 1; k >= 0; --k) {
        uint64_t const hi = k - W >= 0 ? x[k - W] : 0;
        uint64_t const lo = k - W - 1 >= 0 ? x[k - W - 1] : 0;
        x[k] = S == 0 ? hi : (hi << S) | (lo >> (64 - S));
    }
    return n;
}

// r = |a| - |b| with the given sign, for |a| >= |b| > 0.
template <int N>
void subtract_magnitudes(Real<N> &r, Real<N> const &a, Real<N> const &b, uint32_t sign)
{
    constexpr int L = N / 2;
    uint32_t const d = a.exponent_field() - b.exponent_field();
    if (d / 32 > uint32_t(N)) return copy_magnitude(r, a, sign);
    int const w = int(d / 32), s = int(d % 32);
    uint64_t x[L], borrow = rule_borrows(b, w, s), top;
    if (d < 64) {
        // Close exponents, the common case, in one pass.
        borrow = combine_close<L, -1>(x, a, b, int(d), borrow);
        top = uint64_t(1) >> d;
    } else {
        uint64_t y[L], shifted[L + 1] = {};
        load_limbs(x, a);
        // From a gap of 512 on, not even b's leading one reaches the grid; only the borrow can.
        if (d < 32 * N) {
            load_limbs(y, b);
            shifted_significand<L>(shifted, y, d);
        }
        for (int k = 0; k < L; ++k) x[k] = detail::sub_borrow(x[k], shifted[k], borrow);
        top = shifted[L];
    }
    if (borrow + top == 0) {
        store_limbs(r, x);
        r.m_signexp = sign | a.exponent_field();
        return;
    }
    // The leading one was consumed: the first set bit becomes the new one.
    int const n = normalise<L>(x);
    if (n == 0) return r.set_zero(sign); // an exact cancellation
    store_limbs(r, x);
    r.set_exponent(sign, int64_t(a.exponent_field()) - n);
}

// |a| < |b|, by exponent field, then the fraction words.
template <int N> bool magnitude_less(Real<N> const &a, Real<N> const &b)
{
    if (a.exponent_field() != b.exponent_field()) return a.exponent_field() < b.exponent_field();
    for (int k = 0; k < N; ++k)
        if (a.m_mantissa[k] != b.m_mantissa[k]) return a.m_mantissa[k] < b.m_mantissa[k];
    return false;
}

// a + b where b carries the sign b_sign instead of its own; b is nonzero. This is the whole
// sign dispatch of + and -: equal signs add the magnitudes under that sign; different signs
// subtract the smaller magnitude from the larger, under a's sign, flipped when |a| < |b|.
// The result is built in place by the routines above (see real_in_place.h).
template <int N>
inline void add_signed(Real<N> &r, Real<N> const &a, Real<N> const &b, uint32_t b_sign)
{
    uint32_t const a_sign = a.sign_bit();
    if (b.is_zero()) return copy_magnitude(r, a, a_sign);
    if (a.is_zero()) return copy_magnitude(r, b, b_sign);
    if (a_sign == b_sign) {
        if (b.exponent_field() > a.exponent_field()) return add_magnitudes(r, b, a, a_sign);
        return add_magnitudes(r, a, b, a_sign);
    }
    if (magnitude_less(a, b)) return subtract_magnitudes(r, b, a, a_sign ^ Real<N>::sign_mask);
    subtract_magnitudes(r, a, b, a_sign);
}

} // namespace

template <int N> Real<N> Real<N>::add(Real const &a, Real const &b)
{
    Real r{uninitialized_t{}};
    add_signed(r, a, b, b.sign_bit());
    return r;
}

template <int N> Real<N> Real<N>::sub(Real const &a, Real const &b)
{
    Real r{uninitialized_t{}};
    add_signed(r, a, b, b.sign_bit() ^ sign_mask);
    return r;
}

// Every path of add_signed reads both operands before it writes the result.
template <int N> Real<N> &Real<N>::operator+=(Real const &b)
{
    add_signed(*this, *this, b, b.sign_bit());
    return *this;
}

template <int N> Real<N> &Real<N>::operator-=(Real const &b)
{
    add_signed(*this, *this, b, b.sign_bit() ^ sign_mask);
    return *this;
}

template Real<16> Real<16>::add(Real<16> const &, Real<16> const &);
template Real<16> Real<16>::sub(Real<16> const &, Real<16> const &);
template Real<16> &Real<16>::operator+=(Real<16> const &);
template Real<16> &Real<16>::operator-=(Real<16> const &);

namespace detail {

// r may be a or b: every path reads both before it writes r.
void add(real &r, real const &a, real const &b)
{
    add_signed(r, a, b, b.sign_bit());
}

namespace {

constexpr int L = real::words / 2;

// The fraction limbs f shifted right by s (1 or 2) bits, the lowest bit cleared when `even`.
inline void cut_fraction(uint64_t *out, uint64_t const *f, int s, bool even)
{
    // Limb by limb (see vector_barrier): f was just stored one limb at a time.
    uint64_t low = vector_barrier(f[0]);
    for (int k = 0; k < L - 1; ++k) {
        uint64_t const high = vector_barrier(f[k + 1]);
        out[k] = low >> s | high << (64 - s);
        low = high;
    }
    out[L - 1] = low >> s;
    if (even) out[0] &= ~uint64_t(1);
}

inline void cut_fraction(uint64_t *out, real const &p, int s, bool even)
{
    uint64_t low = load_limb(p, 0);
    for (int k = 0; k < L - 1; ++k) {
        uint64_t const high = load_limb(p, k + 1);
        out[k] = low >> s | high << (64 - s);
        low = high;
    }
    out[L - 1] = low >> s;
    if (even) out[0] &= ~uint64_t(1);
}

// c 2^(64L - 64) - g, c the constant's top limb.
inline void subtract_from_top(uint64_t *g, uint64_t c)
{
    uint64_t borrow = 0;
    for (int k = 0; k < L - 1; ++k) g[k] = sub_borrow(0, g[k], borrow);
    g[L - 1] = sub_borrow(c, g[L - 1], borrow);
}

} // namespace

uint32_t two_minus_limbs(uint64_t *g, uint64_t const *f, uint32_t field)
{
    if (field == real::bias - 1) {
        // p in [0.5, 1): 2 - p in (1, 1.5], two bits of p below the grid.
        cut_fraction(g, f, 1, true);
        subtract_from_top(g, uint64_t(1) << 63);
        return real::bias;
    }
    // p in [1, 2): 2 - p in (0, 1], one bit of p below the grid; at least the leading one is
    // consumed.
    cut_fraction(g, f, 1, false);
    subtract_from_top(g, uint64_t(1) << 63);
    int const n = normalise<L>(g);
    return real::bias + 1 - uint32_t(n);
}

void two_minus(real &r, real const &p)
{
    if (p.m_signexp == real::bias - 1 || p.m_signexp == real::bias) {
        uint64_t f[L], g[L];
        load_limbs(f, p);
        uint32_t const field = two_minus_limbs(g, f, p.m_signexp);
        store_limbs(r, g);
        r.m_signexp = field;
    } else {
        add_signed(r, real_two(), p, p.sign_bit() ^ real::sign_mask);
    }
}

uint32_t three_minus_limbs(uint64_t *g, uint64_t const *f, uint32_t field)
{
    if (field == real::bias - 1) {
        // p in [0.5, 1): 3 - p in (2, 2.5], no borrow.
        cut_fraction(g, f, 2, false);
        subtract_from_top(g, uint64_t(1) << 62);
        return real::bias + 1;
    }
    // p in [1, 2): 3 - p in (1, 2]; 2 exactly when the fraction less its cut bit is zero, else
    // the leading one is consumed and the top bit of the rest (always set) takes its place.
    uint64_t any = 0;
    for (int k = 0; k < L; ++k) {
        g[k] = vector_barrier(f[k]);
        if (k == 0) g[k] &= ~uint64_t(1);
        any |= g[k];
    }
    uint64_t borrow = 0;
    for (int k = 0; k < L; ++k) g[k] = sub_borrow(0, g[k], borrow);
    return any == 0 ? real::bias + 1 : real::bias;
}

void three_minus(real &r, real const &p)
{
    if (p.m_signexp == real::bias - 1 || p.m_signexp == real::bias) {
        uint64_t f[L], g[L];
        load_limbs(f, p);
        uint32_t const field = three_minus_limbs(g, f, p.m_signexp);
        store_limbs(r, g);
        r.m_signexp = field;
    } else {
        add_signed(r, real_three(), p, p.sign_bit() ^ real::sign_mask);
    }
}

} // namespace detail

} // namespace zil
