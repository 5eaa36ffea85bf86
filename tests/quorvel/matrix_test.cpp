// matrix and the linear solve of the exchange: storage order, exact small systems, pivoting
// past a zero pivot, singular systems, residuals of random well-conditioned systems, and the
// exchange's own kind of system against MPFR, with and without the workers.
#include "linear_solve.h"
#include "matrix.h"
#include "workers.h"

#include "real_support.h"

#include "zil/math/polynomial.h"
#include "zil/math/real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <mpfr.h>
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

namespace {

// The largest error of x as a solution of a x = b, relative to the largest component of the
// exact solution, found by Gaussian elimination with partial pivoting in MPFR on the exact
// values of a and b at a precision far beyond the real's.
double relative_error_against_mpfr(matrix const &a, zil::array<real> const &b,
                                   zil::array<real> const &x)
{
    constexpr mpfr_prec_t bits = 2048;
    int64_t const n = a.rows;
    std::vector<mpfr_t> m(n * n), r(n);
    for (auto &v : m) mpfr_init2(v, bits);
    for (auto &v : r) mpfr_init2(v, bits);
    for (int64_t i = 0; i < n; i++) {
        for (int64_t j = 0; j < n; j++) real_test::to_mpfr(m[i * n + j], a(i, j));
        real_test::to_mpfr(r[i], b[i]);
    }
    real_test::mpfr_value t(bits), l(bits), top(bits), worst(bits);
    for (int64_t k = 0; k < n; k++) {
        int64_t best = k;
        for (int64_t i = k + 1; i < n; i++)
            if (mpfr_cmpabs(m[i * n + k], m[best * n + k]) > 0) best = i;
        for (int64_t j = 0; j < n; j++) mpfr_swap(m[k * n + j], m[best * n + j]);
        mpfr_swap(r[k], r[best]);
        for (int64_t i = k + 1; i < n; i++) {
            mpfr_div(l, m[i * n + k], m[k * n + k], MPFR_RNDN);
            for (int64_t j = k; j < n; j++) {
                mpfr_mul(t, l, m[k * n + j], MPFR_RNDN);
                mpfr_sub(m[i * n + j], m[i * n + j], t, MPFR_RNDN);
            }
            mpfr_mul(t, l, r[k], MPFR_RNDN);
            mpfr_sub(r[i], r[i], t, MPFR_RNDN);
        }
    }
    for (int64_t i = n - 1; i >= 0; i--) {
        for (int64_t j = i + 1; j < n; j++) {
            mpfr_mul(t, m[i * n + j], r[j], MPFR_RNDN);
            mpfr_sub(r[i], r[i], t, MPFR_RNDN);
        }
        mpfr_div(r[i], r[i], m[i * n + i], MPFR_RNDN);
    }
    mpfr_set_zero(top, 1);
    for (auto &v : r)
        if (mpfr_cmpabs(v, top) > 0) mpfr_abs(top, v, MPFR_RNDN);
    mpfr_set_zero(worst, 1);
    for (int64_t i = 0; i < n; i++) {
        real_test::to_mpfr(t, x[i]);
        mpfr_sub(t, t, r[i], MPFR_RNDN);
        if (mpfr_cmpabs(t, worst) > 0) mpfr_abs(worst, t, MPFR_RNDN);
    }
    mpfr_div(worst, worst, top, MPFR_RNDN);
    for (auto &v : m) mpfr_clear(v);
    for (auto &v : r) mpfr_clear(v);
    return mpfr_get_d(worst, MPFR_RNDU);
}

// The levelled system of the exchange: rows w_j T_i(t_j) for i <= n, then the alternating
// sign, on points near the extrema of T_(n+1) with weights spread over 2^-60 .. 2^60; the
// right-hand side w_j f_j.
void exchange_system(int n, lcg &gen, matrix &a, zil::array<real> &b)
{
    int const size = n + 2;
    b.resize(size);
    for (int j = 0; j < size; j++) {
        double const angle =
            3.141592653589793 * (size - 1 - j + 0.3 * static_cast<double>(gen.next())) / (size - 1);
        real const t = real(std::cos(angle));
        real const w = zil::ldexp(real(1) + gen.next() / 2,
                                  static_cast<int>(static_cast<double>(gen.next()) * 60));
        real prev = real(1), cur = t;
        a(j, 0) = w;
        a(j, 1) = t * w;
        for (int i = 2; i <= n; i++) {
            real next = t * 2 * cur - prev;
            prev = cur;
            cur = next;
            a(j, i) = cur * w;
        }
        a(j, n + 1) = j % 2 ? real(1) : real(-1);
        b[j] = (real(3) + gen.next()) * w;
    }
}

} // namespace

// Sizes on both sides of where the elimination starts sharing its steps with the workers:
// the shared steps must give the serial solve's bits, and both the exact solution's digits.
TEST(solve_in_place, exchange_systems_match_mpfr_with_and_without_workers)
{
    worker_pool pool;
    lcg gen{2024};
    for (int n : {3, 16, 24, 40, 70}) {
        matrix a(n + 2);
        zil::array<real> b;
        exchange_system(n, gen, a, b);
        matrix serial_a(a), pooled_a(a);
        zil::array<real> serial_x(b), pooled_x(b);
        ASSERT_TRUE(solve_in_place(serial_a, serial_x)) << n;
        ASSERT_TRUE(solve_in_place(pooled_a, pooled_x, &pool)) << n;
        for (int i = 0; i < n + 2; i++)
            ASSERT_TRUE(real_test::same_bits(serial_x[i], pooled_x[i])) << n << " " << i;
        double const error = relative_error_against_mpfr(a, b, serial_x);
        EXPECT_LT(error, 0x1p-480) << n;
    }
}
