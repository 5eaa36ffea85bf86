// The significand product of two fractions on 64-bit limbs: (1 + a)(1 + b) = 1 + a + b + ab,
// cut to the fraction's length. All kernels form the same exact column sums and give the same
// bits; they differ only in how much work they skip.
//
// - significand_product_exact: every column that can carry into the result; skips limbs known
//   to be zero at the bottom (short fractions) or at the top (fractions just above zero, such
//   as the 2 - x y of a Newton step).
// - significand_product_guarded: only the columns from L - 2 up. The skipped columns carry
//   less than L units into column L - 1, so the result is exact unless that column's limb (the
//   guard) lies within L of overflowing; the caller then falls back to the exact kernel.
// - significand_product_rows (x86-64 with mulx, adcx and adox): the same guarded scheme for
//   eight limbs, row by row, skipping the rows of zero limbs.
// - significand_product_short: for a b whose fraction holds at most 62 bits (small integers,
//   single-precision estimates), one pass of a times a single limb, exact.
#pragma once

#include "zil/math/real_limbs.h"

#include <cstdint>
#include <utility>

namespace zil::detail {

// A three-limb column accumulator.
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

// Limbs of a outside a_low..a_high and of b outside b_low..b_high are zero and skipped; the
// result's high L limbs go to `high`, the integer part (0, 1 or 2) is returned.
template <int L>
uint64_t significand_product_exact(uint64_t *high, uint64_t const *a, int a_low, int a_high,
                                   uint64_t const *b, int b_low, int b_high)
{
    column_sum c;
    int const start = a_low + b_low < L ? a_low + b_low : L;
    for (int col = start; col <= 2 * L - 1; ++col) {
        int const first = col - b_high > a_low ? col - b_high : a_low;
        int const last = col - b_low < a_high ? col - b_low : a_high;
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

// Whether the guard limb leaves room for the carry of the skipped columns.
template <int L> inline bool guard_holds(uint64_t guard)
{
    return guard < ~uint64_t(0) - uint64_t(L);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ZIL_REAL_ROW_KERNEL 1
// The row kernels' length: the eight limbs of real's 512-bit fraction.
constexpr int row_limbs = 8;

#include <cpuid.h>

// Whether the processor has mulx and adcx / adox, which the row kernel is written in.
inline bool cpu_has_row_kernel()
{
    // Leaf 7, subleaf 0: ebx bit 8 is BMI2 (mulx), bit 19 is ADX.
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return (ebx >> 8 & 1) && (ebx >> 19 & 1);
}

// Pieces of the two row kernels below: one product of a limb of a with the row's limb, and
// the accumulator limbs t7 ... t15 as operands.
#define ZIL_FIRST(i) "mulxq 8*" #i "(%[a]), %[lo], %[hi]\n\tadoxq %[hi], %[t7]\n\t"
#define ZIL_MUL(i, tl, th)                                                                         \
    "mulxq 8*" #i "(%[a]), %[lo], %[hi]\n\t"                                                       \
    "adcxq %[lo], %[" #tl "]\n\t"                                                                  \
    "adoxq %[hi], %[" #th "]\n\t"
#define ZIL_T2 [t7] "+r"(t[0]), [t8] "+r"(t[1])
#define ZIL_T3 ZIL_T2, [t9] "+r"(t[2])
#define ZIL_T4 ZIL_T3, [t10] "+r"(t[3])
#define ZIL_T5 ZIL_T4, [t11] "+r"(t[4])
#define ZIL_T6 ZIL_T5, [t12] "+r"(t[5])
#define ZIL_T7 ZIL_T6, [t13] "+r"(t[6])
#define ZIL_T8 ZIL_T7, [t14] "+r"(t[7])
#define ZIL_T9 ZIL_T8, [t15] "+r"(t[8])

// One row of a times the limb row[j], which mulx takes in rdx; a zero limb's row is skipped.
// Clearing lo clears both carry flags; the last carry goes into the row's fresh top limb.
#define ZIL_ROW(row, j, products, top, limbs)                                                      \
    if (uint64_t const limb = row[j])                                                              \
    asm("xorl %k[lo], %k[lo]\n\t" products "adcq $0, %[" #top "]\n\t"                              \
        : limbs, [lo] "=&r"(lo), [hi] "=&r"(hi)                                                    \
        : [a] "r"(a), "d"(limb), "m"(*(uint64_t const(*)[8])a)                                     \
        : "cc")

// The guarded product of eight limbs row by row: row j adds a × b[j] from column 6 up into the
// registers t7 ... t15 that hold columns 7 to 15, its low halves on the carry flag's chain and
// its high halves on the overflow flag's. Of the products in column 6 only the high halves
// are added, so the skipped part carries less than 2L units into column 7, within the guard.
// Rows of a zero limb of b are skipped: for a b that is short, or just above zero, most are.
// Each row ends with t[8 + j] holding no carry out: the rows so far sum to less than
// a × (b mod 2^(64(j + 1))), which fits in t7 ... t[8 + j].
[[gnu::always_inline]] inline bool significand_product_rows(uint64_t *high, uint64_t &integer,
                                                            uint64_t const *a, uint64_t const *b)
{
    uint64_t t[9] = {}, lo, hi;
    // clang-format off
    ZIL_ROW(b, 0, ZIL_FIRST(6) ZIL_MUL(7, t7, t8), t8, ZIL_T2);
    ZIL_ROW(b, 1, ZIL_FIRST(5) ZIL_MUL(6, t7, t8) ZIL_MUL(7, t8, t9), t9, ZIL_T3);
    ZIL_ROW(b, 2, ZIL_FIRST(4) ZIL_MUL(5, t7, t8) ZIL_MUL(6, t8, t9) ZIL_MUL(7, t9, t10), t10,
            ZIL_T4);
    ZIL_ROW(b, 3, ZIL_FIRST(3) ZIL_MUL(4, t7, t8) ZIL_MUL(5, t8, t9) ZIL_MUL(6, t9, t10)
               ZIL_MUL(7, t10, t11), t11, ZIL_T5);
    ZIL_ROW(b, 4, ZIL_FIRST(2) ZIL_MUL(3, t7, t8) ZIL_MUL(4, t8, t9) ZIL_MUL(5, t9, t10)
               ZIL_MUL(6, t10, t11) ZIL_MUL(7, t11, t12), t12, ZIL_T6);
    ZIL_ROW(b, 5, ZIL_FIRST(1) ZIL_MUL(2, t7, t8) ZIL_MUL(3, t8, t9) ZIL_MUL(4, t9, t10)
               ZIL_MUL(5, t10, t11) ZIL_MUL(6, t11, t12) ZIL_MUL(7, t12, t13), t13, ZIL_T7);
    ZIL_ROW(b, 6, ZIL_FIRST(0) ZIL_MUL(1, t7, t8) ZIL_MUL(2, t8, t9) ZIL_MUL(3, t9, t10)
               ZIL_MUL(4, t10, t11) ZIL_MUL(5, t11, t12) ZIL_MUL(6, t12, t13)
               ZIL_MUL(7, t13, t14), t14, ZIL_T8);
    ZIL_ROW(b, 7, ZIL_MUL(0, t7, t8) ZIL_MUL(1, t8, t9) ZIL_MUL(2, t9, t10) ZIL_MUL(3, t10, t11)
               ZIL_MUL(4, t11, t12) ZIL_MUL(5, t12, t13) ZIL_MUL(6, t13, t14)
               ZIL_MUL(7, t14, t15), t15, ZIL_T9);
    // clang-format on
    // 1 + a + b + ab: a and b join the columns of the result, one after the other. Two chains
    // woven limb by limb would share the one carry flag, saving and restoring it at each limb.
    uint64_t carry_a = 0, carry_b = 0;
    for (int k = 0; k < row_limbs; ++k) t[k + 1] = add_carry(t[k + 1], a[k], carry_a);
    for (int k = 0; k < row_limbs; ++k) high[k] = add_carry(t[k + 1], b[k], carry_b);
    integer = carry_a + carry_b;
    return guard_holds<2 * row_limbs>(t[0]);
}

// The guarded kernel of a × a: the same column sums as the rows of a × a, with each product
// of two different limbs computed once and doubled. Row j adds a[i] a[j] for i > j from column
// 6 up (of column 6 only the high halves, as in the rows of a product); the doubled sum then
// takes the squares a[i]^2 that reach column 6 or above. The sum of the rows is exact and at
// most half the full rows' sum, so it fits in t7 ... t15 and its doubling carries nothing out.
[[gnu::always_inline]] inline bool significand_square_rows(uint64_t *high, uint64_t &integer,
                                                           uint64_t const *a)
{
#define ZIL_SQUARE(i, tl, th)                                                                      \
    "movq 8*" #i "(%[a]), %[d]\n\t"                                                                \
    "mulxq %[d], %[lo], %[hi]\n\t"                                                                 \
    "adcq %[lo], %[" #tl "]\n\t"                                                                   \
    "adcq %[hi], %[" #th "]\n\t"

    uint64_t t[9] = {}, lo, hi, d;
    // clang-format off
    ZIL_ROW(a, 0, ZIL_FIRST(6) ZIL_MUL(7, t7, t8), t8, ZIL_T2);
    ZIL_ROW(a, 1, ZIL_FIRST(5) ZIL_MUL(6, t7, t8) ZIL_MUL(7, t8, t9), t9, ZIL_T3);
    ZIL_ROW(a, 2, ZIL_FIRST(4) ZIL_MUL(5, t7, t8) ZIL_MUL(6, t8, t9) ZIL_MUL(7, t9, t10), t10,
            ZIL_T4);
    ZIL_ROW(a, 3, ZIL_MUL(4, t7, t8) ZIL_MUL(5, t8, t9) ZIL_MUL(6, t9, t10) ZIL_MUL(7, t10, t11),
            t11, ZIL_T5);
    ZIL_ROW(a, 4, ZIL_MUL(5, t9, t10) ZIL_MUL(6, t10, t11) ZIL_MUL(7, t11, t12), t12, ZIL_T6);
    ZIL_ROW(a, 5, ZIL_MUL(6, t11, t12) ZIL_MUL(7, t12, t13), t13, ZIL_T7);
    ZIL_ROW(a, 6, ZIL_MUL(7, t13, t14), t14, ZIL_T8);
    // Doubled, then the squares: the high half of a[3]^2 in column 7, a[i]^2 from column 2i.
    asm("addq %[t7], %[t7]\n\t"
        "adcq %[t8], %[t8]\n\t"
        "adcq %[t9], %[t9]\n\t"
        "adcq %[t10], %[t10]\n\t"
        "adcq %[t11], %[t11]\n\t"
        "adcq %[t12], %[t12]\n\t"
        "adcq %[t13], %[t13]\n\t"
        "adcq %[t14], %[t14]\n\t"
        "adcq %[t15], %[t15]\n\t"
        "movq 8*3(%[a]), %[d]\n\t"
        "mulxq %[d], %[lo], %[hi]\n\t"
        "addq %[hi], %[t7]\n\t"
        ZIL_SQUARE(4, t8, t9) ZIL_SQUARE(5, t10, t11) ZIL_SQUARE(6, t12, t13)
        ZIL_SQUARE(7, t14, t15)
        : ZIL_T9, [lo] "=&r"(lo), [hi] "=&r"(hi), [d] "=&d"(d)
        : [a] "r"(a), "m"(*(uint64_t const(*)[8])a)
        : "cc");
    // clang-format on
#undef ZIL_SQUARE
#undef ZIL_FIRST
#undef ZIL_MUL
#undef ZIL_T2
#undef ZIL_T3
#undef ZIL_T4
#undef ZIL_T5
#undef ZIL_T6
#undef ZIL_T7
#undef ZIL_T8
#undef ZIL_T9
#undef ZIL_ROW
    // 1 + 2a + a^2: a joins the columns twice, in two chains as in the rows of a product.
    uint64_t carry_a = 0, carry_b = 0;
    for (int k = 0; k < row_limbs; ++k) t[k + 1] = add_carry(t[k + 1], a[k], carry_a);
    for (int k = 0; k < row_limbs; ++k) high[k] = add_carry(t[k + 1], a[k], carry_b);
    integer = carry_a + carry_b;
    return guard_holds<2 * row_limbs>(t[0]);
}

#endif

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

// The guarded kernel for any length, in portable code.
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
    return guard_holds<L>(guard);
}

// Whether the fraction of b holds at most its top 62 bits, so that 1 + b is m 2^-62 for one
// limb 2^62 <= m < 2^63 (returned through m). Read from the words, before any limb is loaded:
// a dense fraction leaves at its last word.
template <int N> inline bool short_fraction(Real<N> const &b, uint64_t &m)
{
    if (b.m_mantissa[N - 1] != 0) return false;
    uint32_t low = b.m_mantissa[1] & 3;
    for (int k = 2; k < N - 1; ++k) low |= b.m_mantissa[k];
    m = uint64_t(1) << 62 | (uint64_t(b.m_mantissa[0]) << 32 | b.m_mantissa[1]) >> 2;
    return low == 0;
}

// The significand product for 1 + b = m 2^-62: the exact product (2^(64L) + a) m in L + 1
// limbs (m below 2^63 keeps the top limb from overflowing), then 62 bits lower.
template <int L>
inline uint64_t significand_product_short(uint64_t *high, uint64_t const *a, uint64_t m)
{
    uint64_t p[L + 1];
    uint64_t carry = 0;
    for (int k = 0; k < L; ++k) {
        unsigned __int128 const t = (unsigned __int128)a[k] * m + carry;
        p[k] = uint64_t(t);
        carry = uint64_t(t >> 64);
    }
    p[L] = carry + m;
    for (int k = 0; k < L; ++k) high[k] = vector_barrier(p[k]) >> 62 | p[k + 1] << 2;
    return (p[L] >> 62) - 1;
}

} // namespace zil::detail
