// The fraction of a real as 64-bit limbs, least significant first, for the arithmetic kernels.
// Word 0 (most significant) and word 1 form the top limb.
#pragma once

#include "zil/math/real.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace zil::detail {

// Returns v, but the compiler cannot see through it: it keeps the limb loops below (and a few
// in the kernels) from being merged into vector code. Their limbs are written and read one at
// a time by the kernels, and a vector load of two limbs just stored one by one stalls until
// both stores have left the core. Without it division, square root and exp run about 30%
// slower in bench/real_bench; the bits are the same either way.
inline uint64_t vector_barrier(uint64_t v)
{
#if defined(__GNUC__)
    asm("" : "+r"(v));
#endif
    return v;
}

// On a little-endian machine a 64-bit load of words 2k and 2k + 1 has them swapped: one
// rotation puts the more significant word on top.
template <int N> inline uint64_t load_limb(Real<N> const &x, int k)
{
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t v;
        std::memcpy(&v, &x.m_mantissa[N - 2 - 2 * k], sizeof v);
        return std::rotl(vector_barrier(v), 32);
    } else {
        return (uint64_t(x.m_mantissa[N - 2 - 2 * k]) << 32) | x.m_mantissa[N - 1 - 2 * k];
    }
}

template <int N> inline void store_limb(Real<N> &x, int k, uint64_t v)
{
    if constexpr (std::endian::native == std::endian::little) {
        v = vector_barrier(std::rotl(v, 32));
        std::memcpy(&x.m_mantissa[N - 2 - 2 * k], &v, sizeof v);
    } else {
        x.m_mantissa[N - 2 - 2 * k] = uint32_t(v >> 32);
        x.m_mantissa[N - 1 - 2 * k] = uint32_t(v);
    }
}

template <int N> inline void load_limbs(uint64_t *out, Real<N> const &x)
{
    for (int k = 0; k < N / 2; ++k) out[k] = load_limb(x, k);
}

template <int N> inline void store_limbs(Real<N> &x, uint64_t const *in)
{
    for (int k = 0; k < N / 2; ++k) store_limb(x, k, vector_barrier(in[k]));
}

// Stores the fraction of a significand whose integer part is 0, 1 or 2; a nonzero integer
// part shifts the fraction right by one, its low bit entering at the top. Returns that shift.
// Branch-free: the integer part of a product is as likely 0 as 1.
template <int L, class Put>
inline int shift_significand(uint64_t const *in, uint64_t integer, Put put)
{
    uint64_t const shift = integer != 0;
    uint64_t const mask = vector_barrier(0 - shift);
    for (int k = 0; k < L; ++k) {
        uint64_t const here = in[k];
        uint64_t const above = k + 1 < L ? in[k + 1] : integer >> 1;
        // A shift by 0 or 1 and the bit from above under the mask: fewer operations than
        // choosing between the limb and its shifted form.
        put(k, (here >> shift) | ((above << 63) & mask));
    }
    return int(shift);
}

template <int N> inline int store_significand(Real<N> &x, uint64_t const *in, uint64_t integer)
{
    return shift_significand<N / 2>(in, integer, [&](int k, uint64_t v) { store_limb(x, k, v); });
}

// The same into limbs: out may be in (each limb reads only itself and the one above).
template <int L>
inline int normalise_significand(uint64_t *out, uint64_t const *in, uint64_t integer)
{
    return shift_significand<L>(in, integer, [&](int k, uint64_t v) { out[k] = v; });
}

// x + y + carry; carry becomes the carry out (0 or 1). On x86-64 the intrinsic keeps a chain
// of these on the carry flag, one adc each; the 128-bit form costs a handful of instructions
// per limb to move the carry through a register.
inline uint64_t add_carry(uint64_t x, uint64_t y, uint64_t &carry)
{
#if defined(__x86_64__) && defined(__GNUC__)
    unsigned long long out;
    carry = _addcarry_u64((unsigned char)carry, x, y, &out);
    return out;
#else
    unsigned __int128 const t = (unsigned __int128)x + y + carry;
    carry = uint64_t(t >> 64);
    return uint64_t(t);
#endif
}

// x - y - borrow; borrow becomes the borrow out (0 or 1).
inline uint64_t sub_borrow(uint64_t x, uint64_t y, uint64_t &borrow)
{
#if defined(__x86_64__) && defined(__GNUC__)
    unsigned long long out;
    borrow = _subborrow_u64((unsigned char)borrow, x, y, &out);
    return out;
#else
    unsigned __int128 const t = (unsigned __int128)x - y - borrow;
    borrow = uint64_t(t >> 64) & 1;
    return uint64_t(t);
#endif
}

// Shifts n limbs right by one bit; `top` enters at the most significant bit.
inline void shift_right_one(uint64_t *limbs, int n, uint64_t top)
{
    for (int k = 0; k < n - 1; ++k) limbs[k] = (limbs[k] >> 1) | (limbs[k + 1] << 63);
    limbs[n - 1] = (limbs[n - 1] >> 1) | (top << 63);
}

} // namespace zil::detail
