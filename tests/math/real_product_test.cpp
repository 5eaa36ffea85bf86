// The significand product kernels against GMP: (2^512 + a)(2^512 + b) / 2^512 over eight
// limbs, for dense, short and near-zero fractions. The row kernel runs only where the
// processor has it; a guarded kernel may decline (guard too close to overflow), never differ.
#include "zil/math/real_product.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <random>

namespace {

constexpr int L = 8;

struct product
{
    uint64_t high[L];
    uint64_t integer;
};

// The cut significand product computed by GMP, an independent oracle.
product reference(uint64_t const *a, uint64_t const *b)
{
    mpz_t x, y;
    mpz_inits(x, y, nullptr);
    mpz_import(x, L, -1, sizeof(uint64_t), 0, 0, a);
    mpz_import(y, L, -1, sizeof(uint64_t), 0, 0, b);
    mpz_setbit(x, 64 * L);
    mpz_setbit(y, 64 * L);
    mpz_mul(x, x, y);
    mpz_tdiv_q_2exp(x, x, 64 * L);
    // Below 4 × 2^(64L); the kernels give the fraction and the integer part beyond the one.
    mpz_tdiv_q_2exp(y, x, 64 * L);
    product p{};
    p.integer = mpz_get_ui(y) - 1;
    mpz_tdiv_r_2exp(x, x, 64 * L);
    size_t count = 0;
    mpz_export(p.high, &count, -1, sizeof(uint64_t), 0, 0, x);
    mpz_clears(x, y, nullptr);
    return p;
}

bool same(product const &p, product const &q)
{
    if (p.integer != q.integer) return false;
    for (int k = 0; k < L; ++k)
        if (p.high[k] != q.high[k]) return false;
    return true;
}

// Fractions of several shapes: dense, all ones, short (zero low limbs), just above zero (zero
// high limbs, as 2 - x y in a Newton step) and with scattered zero limbs.
void fill(uint64_t *x, std::mt19937_64 &random)
{
    int const shape = int(random() % 6);
    for (int k = 0; k < L; ++k) x[k] = random();
    int const n = int(random() % L);
    switch (shape) {
    case 1:
        for (int k = 0; k < L; ++k) x[k] = ~uint64_t(0);
        x[0] -= random() % 4;
        break;
    case 2:
        for (int k = 0; k < n; ++k) x[k] = 0;
        break;
    case 3:
        for (int k = L - 1 - n; k < L; ++k) x[k] = 0;
        break;
    case 4:
        for (int k = 0; k < L; ++k)
            if (random() % 3 == 0) x[k] = 0;
        break;
    default:
        break;
    }
}

} // namespace

TEST(real_product, kernels_match_gmp)
{
    std::mt19937_64 random(7);
#if ZIL_REAL_ROW_KERNEL
    bool const rows = zil::detail::cpu_has_row_kernel();
#endif
    constexpr int rounds = 50000;
    int guarded_taken = 0, rows_taken = 0;
    for (int round = 0; round < rounds; ++round) {
        uint64_t a[L], b[L];
        fill(a, random);
        fill(b, random);
        product const expected = reference(a, b);
        std::string const where = "round " + std::to_string(round);

        product exact;
        exact.integer =
            zil::detail::significand_product_exact<L>(exact.high, a, 0, L - 1, b, 0, L - 1);
        ASSERT_TRUE(same(exact, expected)) << where;

        product guarded;
        if (zil::detail::significand_product_guarded<L>(guarded.high, guarded.integer, a, b)) {
            ++guarded_taken;
            ASSERT_TRUE(same(guarded, expected)) << where;
        }

#if ZIL_REAL_ROW_KERNEL
        if (rows) {
            product r;
            if (zil::detail::significand_product_rows(r.high, r.integer, a, b)) {
                ++rows_taken;
                ASSERT_TRUE(same(r, expected)) << where;
            }
            if (zil::detail::significand_product_rows(r.high, r.integer, b, a)) {
                ASSERT_TRUE(same(r, expected)) << where << " (swapped)";
            }
        }
#endif
    }
    // The guard declines only when column 7 is within a few units of overflowing: about one
    // product in 2^60 of random limbs, more among the all-ones shapes.
    EXPECT_GT(guarded_taken, rounds * 9 / 10);
#if ZIL_REAL_ROW_KERNEL
    if (rows) {
        EXPECT_GT(rows_taken, rounds * 9 / 10);
    }
#endif
}

TEST(real_product, exact_kernel_skips_only_zero_limbs)
{
    // The bounds name the nonzero limbs; products outside them must be zero to be skipped.
    std::mt19937_64 random(8);
    for (int round = 0; round < 20000; ++round) {
        uint64_t a[L] = {}, b[L] = {};
        int const a_low = int(random() % L), b_low = int(random() % L);
        int const a_high = a_low + int(random() % (L - a_low));
        int const b_high = b_low + int(random() % (L - b_low));
        for (int k = a_low; k <= a_high; ++k) a[k] = random();
        for (int k = b_low; k <= b_high; ++k) b[k] = random();
        product p;
        p.integer =
            zil::detail::significand_product_exact<L>(p.high, a, a_low, a_high, b, b_low, b_high);
        ASSERT_TRUE(same(p, reference(a, b))) << "round " << round;
    }
}

#if ZIL_REAL_ROW_KERNEL
TEST(real_product, square_rows_match_gmp)
{
    // The squaring rows must give the bits of the full rows of a × a, for every shape of a,
    // including all ones (the guard's edge) and zero limbs in the rows it skips.
    if (!zil::detail::cpu_has_row_kernel()) GTEST_SKIP() << "no mulx / adx";
    std::mt19937_64 random(9);
    constexpr int rounds = 50000;
    int taken = 0;
    for (int round = 0; round < rounds; ++round) {
        uint64_t a[L];
        fill(a, random);
        product full, square;
        bool const full_holds =
            zil::detail::significand_product_rows(full.high, full.integer, a, a);
        bool const square_holds =
            zil::detail::significand_square_rows(square.high, square.integer, a);
        // Both guards read the same column sum.
        ASSERT_EQ(full_holds, square_holds) << "round " << round;
        if (!square_holds) continue;
        ++taken;
        ASSERT_TRUE(same(square, reference(a, a))) << "round " << round;
    }
    // The all-ones shape, one in six, is the one where the guard declines.
    EXPECT_GT(taken, rounds * 3 / 4);
}
#endif
