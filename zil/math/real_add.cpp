// Addition and subtraction of real: a sign dispatch onto one magnitude adder and one magnitude
// subtractor. The subtractor's borrow from the bits that fall below the result follows a fixed
// rule (see subtract_magnitudes) that the last bits of every difference depend on.
#include "zil/math/real.h"

namespace zil {

namespace {

// a + b for a >= 0, b > 0 and a's exponent field >= b's.
template <int N> Real<N> add_magnitudes(Real<N> const &a, Real<N> const &b)
{
    uint32_t const d = a.exponent_field() - b.exponent_field();
    int const w = d / 32 > uint32_t(N) ? N + 1 : int(d / 32);
    int const s = int(d % 32);
    if (w > N) return a;
    Real<N> r;
    uint64_t acc = 0;
    for (int k = N - 1; k >= 0; --k) {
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
    for (int k = N - 1; k > 0; --k)
        r.m_mantissa[k] = (r.m_mantissa[k] >> 1) | (r.m_mantissa[k - 1] << 31);
    r.m_mantissa[0] = (r.m_mantissa[0] >> 1) | (uint32_t(acc - 1) << 31);
    r.set_exponent(a.sign_bit(), int64_t(a.exponent_field()) + 1);
    return r;
}

// The borrow taken from the bits of b that fall below the result, for a shift of w words and s
// bits: -1 when a whole dropped word is nonzero and, for s > 0, all s dropped bits of the word
// straddling the edge are ones; 0 otherwise.
template <int N> int64_t initial_borrow(Real<N> const &b, int w, int s)
{
    int64_t t = 0;
    for (int i = N - w; i < N; ++i)
        if (b.m_mantissa[i] != 0) t = -1;
    if (w <= N - 1 && s != 0) t -= b.m_mantissa[N - 1 - w] & ((uint32_t(1) << s) - 1);
    return t / (int64_t(1) << s);
}

// Shifts the fraction left by n (1..N*32) bits, zeros entering at the bottom.
template <int N> void shift_left(Real<N> &r, int n)
{
    int const words = n / 32, bits = n % 32;
    for (int k = 0; k < N; ++k) {
        uint32_t hi = k + words < N ? r.m_mantissa[k + words] : 0;
        uint32_t lo = k + words + 1 < N ? r.m_mantissa[k + words + 1] : 0;
        r.m_mantissa[k] = bits == 0 ? hi : (hi << bits) | (lo >> (32 - bits));
    }
}

// a - b for a >= b > 0.
template <int N> Real<N> subtract_magnitudes(Real<N> const &a, Real<N> const &b)
{
    uint32_t const d = a.exponent_field() - b.exponent_field();
    int const w = d / 32 > uint32_t(N) ? N + 1 : int(d / 32);
    int const s = int(d % 32);
    if (w > N) return a;
    Real<N> r;
    int64_t acc = initial_borrow(b, w, s);
    for (int k = N - 1; k >= 0; --k) {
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
    while (k < N && r.m_mantissa[k] == 0) ++k;
    if (k == N) {
        r.m_signexp = a.sign_bit();
        return r;
    }
    uint32_t word = r.m_mantissa[k];
    z = k * 32;
    while (!(word & 0x80000000u)) {
        word <<= 1;
        ++z;
    }
    if (z + 1 < N * 32)
        shift_left(r, z + 1);
    else
        for (auto &m : r.m_mantissa) m = 0;
    r.set_exponent(a.sign_bit(), int64_t(a.exponent_field()) - (z + 1));
    return r;
}

} // namespace

template <int N> Real<N> Real<N>::add(Real const &a, Real const &b)
{
    if (b.is_zero()) return a;
    if (a.is_negative()) return -add(-a, -b);
    if (b.is_negative()) return sub(a, -b);
    if (b.exponent_field() > a.exponent_field()) return add(b, a);
    return add_magnitudes(a, b);
}

template <int N> Real<N> Real<N>::sub(Real const &a, Real const &b)
{
    if (b.is_zero()) return a;
    if (a.is_negative()) return -add(-a, b);
    if (b.is_negative()) return add(a, -b);
    if (a < b) return -sub(b, a);
    return subtract_magnitudes(a, b);
}

template Real<16> Real<16>::add(Real<16> const &, Real<16> const &);
template Real<16> Real<16>::sub(Real<16> const &, Real<16> const &);

} // namespace zil
