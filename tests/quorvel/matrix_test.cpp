// matrix and inverse: storage order, exact small inverses, the zero-pivot repairs, the
// untouched argument, and residuals of A * inverse(A) for random well-conditioned matrices.
#include "matrix.h"
#include "real_support.h"

#include "zil/math/polynomial.h"
#include "zil/math/real.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using zil::real;

namespace {

// Rows as written on paper; values must be exact in double.
matrix from_rows(std::initializer_list<std::initializer_list<double>> rows)
{
    matrix m(static_cast<int>(rows.size()));
    int64_t i = 0;
    for (auto const &row : rows) {
        int64_t j = 0;
        for (double v : row) m(i, j++) = real(v);
        i++;
    }
    return m;
}

bool same_bits(matrix const &a, matrix const &b)
{
    if (a.cols != b.cols || a.rows != b.rows) return false;
    for (int64_t k = 0; k < a.cols * a.rows; k++) {
        if (!real_test::same_bits(a.elements[k], b.elements[k])) return false;
    }
    return true;
}

matrix product(matrix const &a, matrix const &b)
{
    int64_t n = a.cols;
    matrix p(static_cast<int>(n));
    for (int64_t i = 0; i < n; i++)
        for (int64_t j = 0; j < n; j++)
            for (int64_t k = 0; k < n; k++) p(i, j) += a(i, k) * b(k, j);
    return p;
}

real distance_from_identity(matrix const &m)
{
    real worst;
    for (int64_t i = 0; i < m.rows; i++)
        for (int64_t j = 0; j < m.cols; j++)
            worst = max(worst, abs(m(i, j) - (i == j ? real(1) : real(0))));
    return worst;
}

// A small deterministic generator, so that failures reproduce.
struct lcg
{
    uint64_t state;
    // A value in [-1, 1) with 53 random bits.
    real next()
    {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return real(static_cast<double>(state >> 11) * 0x1p-52 - 1.0);
    }
};

} // namespace

TEST(matrix, zero_filled_and_column_major)
{
    matrix m(3);
    EXPECT_EQ(m.cols, 3);
    EXPECT_EQ(m.rows, 3);
    ASSERT_EQ(m.elements.m_count, 9);
    for (real const &x : m.elements) EXPECT_TRUE(x.is_zero());
    m(2, 0) = real(5);
    m(0, 1) = real(7);
    EXPECT_EQ(m.elements[2], real(5)); // row 2 of column 0
    EXPECT_EQ(m.elements[3], real(7)); // row 0 of column 1
}

TEST(matrix, copies_are_deep)
{
    matrix a = from_rows({{1, 2}, {3, 4}});
    matrix b(a);
    b(0, 0) = real(9);
    EXPECT_EQ(a(0, 0), real(1));
    matrix c(1);
    c = a;
    EXPECT_EQ(c.cols, 2);
    EXPECT_EQ(c.rows, 2);
    c(1, 1) = real(0);
    EXPECT_EQ(a(1, 1), real(4));
}

TEST(matrix_death, size_must_be_positive)
{
    EXPECT_DEATH(matrix(0), "assertion at .*matrix.h:[0-9]+: cols > 0");
    EXPECT_DEATH(matrix(-2), "cols > 0");
}

TEST(matrix_death, index_outside_is_an_assertion)
{
    matrix m(2);
    EXPECT_DEATH(m(2, 1), "cannot access index 4 in array of size 4");
}

TEST(matrix_inverse, exact_small_cases)
{
    struct
    {
        const char *name;
        matrix m, expected;
    } cases[] = {
        {"1x1", from_rows({{2}}), from_rows({{0.5}})},
        {"identity 1", from_rows({{1}}), from_rows({{1}})},
        {"identity 3", from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
         from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})},
        {"no repair", from_rows({{1, 2}, {3, 4}}), from_rows({{-2, 1}, {1.5, -0.5}})},
        {"one repair", from_rows({{0, 1}, {1, 0}}), from_rows({{0, 1}, {1, 0}})},
        {"diagonal", from_rows({{4, 0}, {0, -0.25}}), from_rows({{0.25, 0}, {0, -4}})},
        {"lower triangle", from_rows({{1, 0}, {2, 1}}), from_rows({{1, 0}, {-2, 1}})},
    };
    for (auto const &c : cases) {
        matrix r = inverse(c.m);
        ASSERT_EQ(r.cols, c.m.cols) << c.name;
        for (int64_t i = 0; i < r.rows; i++)
            for (int64_t j = 0; j < r.cols; j++)
                EXPECT_EQ(r(i, j), c.expected(i, j)) << c.name << " (" << i << ", " << j << ")";
    }
}

TEST(matrix_inverse, two_repairs)
{
    // Column 1 is added to column 0 for the first pivot, column 2 to column 1 for the second.
    matrix r = inverse(from_rows({{0, 2, 0}, {0, 0, 3}, {4, 0, 0}}));
    real third = real(1) / real(3);
    real expected[3][3] = {{0, 0, 0.25}, {0.5, 0, 0}, {0, third, 0}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            if (expected[i][j].is_zero())
                EXPECT_LE(abs(r(i, j)), real(0x1p-510)) << i << ", " << j;
            else
                EXPECT_LE(abs(r(i, j) - expected[i][j]), real(0x1p-510)) << i << ", " << j;
        }
}

TEST(matrix_inverse, leaves_its_argument_unchanged)
{
    for (matrix const &m :
         {from_rows({{0, 1}, {1, 0}}), from_rows({{0, 2, 0}, {0, 0, 3}, {4, 0, 0}}),
          from_rows({{3, 1, 2}, {1, 5, 1}, {2, 1, 7}})}) {
        matrix before(m);
        inverse(m);
        EXPECT_TRUE(same_bits(m, before));
    }
}

TEST(matrix_inverse, singular_matrix_still_returns)
{
    // Not detected: the zero pivot's reciprocal follows real's division rules.
    matrix r = inverse(from_rows({{1, 2}, {2, 4}}));
    EXPECT_EQ(r.cols, 2);
    EXPECT_EQ(r.elements.m_count, 4);
}

TEST(matrix_inverse, random_well_conditioned_residuals)
{
    // Diagonally dominant, so the condition number stays small and both residuals must be
    // within a few hundred ulps of 512 bits.
    lcg rng{12345};
    for (int n = 1; n <= 12; n++)
        for (int trial = 0; trial < 3; trial++) {
            matrix a(n);
            for (int64_t i = 0; i < n; i++)
                for (int64_t j = 0; j < n; j++) a(i, j) = rng.next();
            for (int64_t i = 0; i < n; i++) a(i, i) += real(n + 1);
            matrix r = inverse(a);
            EXPECT_LE(distance_from_identity(product(a, r)), real(0x1p-500)) << n;
            EXPECT_LE(distance_from_identity(product(r, a)), real(0x1p-500)) << n;
        }
}

TEST(matrix_inverse, chebyshev_interpolation_system)
{
    // The solver's first system: T_i at n + 1 equally spaced points. Worse conditioned than
    // the random matrices, but still far inside 512 bits.
    for (int n : {1, 4, 10, 20}) {
        matrix a(n + 1);
        for (int j = 0; j <= n; j++) {
            real t = real(2 * j - n) / real(n + 1);
            for (int i = 0; i <= n; i++) a(j, i) = zil::polynomial<real>::chebyshev(i).eval(t);
        }
        matrix r = inverse(a);
        EXPECT_LE(distance_from_identity(product(a, r)), real(0x1p-470)) << n;
    }
}
