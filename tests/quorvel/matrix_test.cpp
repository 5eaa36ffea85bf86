// matrix and the linear solve of the exchange: storage order, exact small systems, pivoting
// past a zero pivot, singular systems, and residuals of random well-conditioned systems.
#include "linear_solve.h"
#include "matrix.h"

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
    for (real const &v : m.elements) EXPECT_TRUE(v.is_zero());
    m(2, 0) = real(5);
    EXPECT_TRUE(m.elements[2] == real(5));
    m(0, 1) = real(7);
    EXPECT_TRUE(m.elements[3] == real(7));
}

TEST(solve_in_place, exact_small_systems_and_pivoting)
{
    struct system
    {
        std::initializer_list<std::initializer_list<double>> rows;
        std::vector<double> rhs, solution;
    };
    const system cases[] = {
        {{{2}}, {6}, {3}},
        {{{1, 1}, {1, -1}}, {3, 1}, {2, 1}},
        // A zero first pivot: only a row exchange gets past it.
        {{{0, 1}, {1, 0}}, {5, 7}, {7, 5}},
        {{{0, 0, 1}, {0, 2, 0}, {4, 0, 0}}, {1, 2, 4}, {1, 1, 1}},
        // The largest entry of the column is taken as the pivot: 1e-30 would be a poor one.
        {{{0x1p-100, 1}, {1, 1}}, {1, 2}, {1.0 / (1 - 0x1p-100), (1 - 0x1p-99) / (1 - 0x1p-100)}},
    };
    for (system const &c : cases) {
        matrix a = from_rows(c.rows);
        zil::array<real> b;
        for (double v : c.rhs) b.push(real(v));
        ASSERT_TRUE(solve_in_place(a, b));
        for (size_t i = 0; i < c.solution.size(); i++)
            EXPECT_LT(static_cast<double>(zil::abs(b[i] - real(c.solution[i]))), 1e-15) << i;
    }
}

TEST(solve_in_place, singular_systems_are_refused)
{
    for (auto rows : {std::initializer_list<std::initializer_list<double>>{{0, 0}, {0, 1}},
                      {{1, 2}, {2, 4}},
                      {{1, 1, 1}, {1, 1, 1}, {0, 1, 2}}}) {
        matrix a = from_rows(rows);
        zil::array<real> b;
        b.resize(a.rows, real(1));
        EXPECT_FALSE(solve_in_place(a, b));
    }
}

TEST(solve_in_place, random_systems_leave_rounding_residuals)
{
    lcg gen{12345};
    for (int n : {3, 10, 40}) {
        matrix a(n);
        for (real &v : a.elements) v = gen.next();
        // Diagonally dominant, so well conditioned.
        for (int i = 0; i < n; i++) a(i, i) += real(n);
        zil::array<real> x;
        for (int i = 0; i < n; i++) x.push(gen.next());
        zil::array<real> b;
        b.resize(n);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) b[i] += a(i, j) * x[j];
        matrix work(a);
        ASSERT_TRUE(solve_in_place(work, b));
        real worst;
        for (int i = 0; i < n; i++) worst = zil::max(worst, zil::abs(b[i] - x[i]));
        EXPECT_LT(worst, zil::ldexp(real(1), -480)) << n;
    }
}
