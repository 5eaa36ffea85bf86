// matrix and the linear solve of the exchange: storage order, exact small systems, pivoting
// past a zero pivot, singular systems, residuals of random well-conditioned systems, and the
// exchange's own kind of system against MPFR, with and without the workers.
#include "engine/linear_solve.h"
#include "engine/matrix.h"
#include "engine/workers.h"

#include "real_support.h"

#include "zil/math/polynomial.h"
#include "zil/math/real.h"
#include "zil/math/real_math.h"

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

constexpr mpfr_prec_t oracle_bits = 2048;

// A dense system in MPFR, row by row, solved by Gaussian elimination with partial pivoting at
// a precision far beyond the real's.
struct mpfr_system
{
    int64_t n;
    std::vector<mpfr_t> m, r;
    explicit mpfr_system(int64_t size) : n(size), m(size * size), r(size)
    {
        for (auto &v : m) mpfr_init2(v, oracle_bits);
        for (auto &v : r) mpfr_init2(v, oracle_bits);
    }
    ~mpfr_system()
    {
        for (auto &v : m) mpfr_clear(v);
        for (auto &v : r) mpfr_clear(v);
    }
    mpfr_ptr at(int64_t i, int64_t j) { return m[i * n + j]; }

    void solve()
    {
        real_test::mpfr_value t(oracle_bits), l(oracle_bits);
        for (int64_t k = 0; k < n; k++) {
            int64_t best = k;
            for (int64_t i = k + 1; i < n; i++)
                if (mpfr_cmpabs(at(i, k), at(best, k)) > 0) best = i;
            for (int64_t j = 0; j < n; j++) mpfr_swap(at(k, j), at(best, j));
            mpfr_swap(r[k], r[best]);
            for (int64_t i = k + 1; i < n; i++) {
                mpfr_div(l, at(i, k), at(k, k), MPFR_RNDN);
                for (int64_t j = k; j < n; j++) {
                    mpfr_mul(t, l, at(k, j), MPFR_RNDN);
                    mpfr_sub(at(i, j), at(i, j), t, MPFR_RNDN);
                }
                mpfr_mul(t, l, r[k], MPFR_RNDN);
                mpfr_sub(r[i], r[i], t, MPFR_RNDN);
            }
        }
        for (int64_t i = n - 1; i >= 0; i--) {
            for (int64_t j = i + 1; j < n; j++) {
                mpfr_mul(t, at(i, j), r[j], MPFR_RNDN);
                mpfr_sub(r[i], r[i], t, MPFR_RNDN);
            }
            mpfr_div(r[i], r[i], at(i, i), MPFR_RNDN);
        }
    }

    // The largest |x_i - r_i| over i in [first, end), divided by `scale`.
    double error(zil::array<real> const &x, int64_t first, int64_t end, mpfr_srcptr scale)
    {
        real_test::mpfr_value t(oracle_bits), worst(oracle_bits);
        mpfr_set_zero(worst, 1);
        for (int64_t i = first; i < end; i++) {
            real_test::to_mpfr(t, x[i]);
            mpfr_sub(t, t, r[i], MPFR_RNDN);
            if (mpfr_cmpabs(t, worst) > 0) mpfr_abs(worst, t, MPFR_RNDN);
        }
        mpfr_div(worst, worst, scale, MPFR_RNDN);
        return mpfr_get_d(worst, MPFR_RNDU);
    }

    // The largest |r_i| over i in [first, end).
    void top(mpfr_ptr out, int64_t first, int64_t end)
    {
        mpfr_set_zero(out, 1);
        for (int64_t i = first; i < end; i++)
            if (mpfr_cmpabs(r[i], out) > 0) mpfr_abs(out, r[i], MPFR_RNDN);
    }
};

// The largest error of x as a solution of a x = b, relative to the largest component of the
// exact solution of the system as the reals state it.
double relative_error_against_mpfr(matrix const &a, zil::array<real> const &b,
                                   zil::array<real> const &x)
{
    int64_t const n = a.rows;
    mpfr_system exact(n);
    for (int64_t i = 0; i < n; i++) {
        for (int64_t j = 0; j < n; j++) real_test::to_mpfr(exact.at(i, j), a(i, j));
        real_test::to_mpfr(exact.r[i], b[i]);
    }
    exact.solve();
    real_test::mpfr_value top(oracle_bits);
    exact.top(top, 0, n);
    return exact.error(x, 0, n, top);
}

// Points near the extrema of T_(n+1), ascending, with the ends exact; weights spread over
// 2^-60 .. 2^60 (or all one); values of f about 3.
struct levelled_data
{
    zil::array<real> t, f, w;
};

levelled_data levelled_points(int n, lcg &gen, bool weighted)
{
    levelled_data d;
    int const size = n + 2;
    for (int j = 0; j < size; j++) {
        double const shift = j == 0 || j == size - 1 ? 0 : 0.3 * static_cast<double>(gen.next());
        d.t.push(real(-std::cos(3.141592653589793 * (j + shift) / (size - 1))));
        int const binades = static_cast<int>(static_cast<double>(gen.next()) * 60);
        d.w.push(weighted ? zil::ldexp(real(1) + gen.next() / 2, binades) : real(1));
        d.f.push(real(3) + gen.next());
    }
    return d;
}

// The levelled system of the exchange: rows w_j T_i(t_j) for i <= n, then the alternating
// sign; the right-hand side w_j f_j.
void exchange_system(levelled_data const &d, matrix &a, zil::array<real> &b)
{
    int64_t const size = d.t.m_count, n = size - 2;
    b.resize(size);
    for (int64_t j = 0; j < size; j++) {
        real const &t = d.t[j], &w = d.w[j];
        real prev = real(1), cur = t;
        a(j, 0) = w;
        a(j, 1) = t * w;
        for (int64_t i = 2; i <= n; i++) {
            real next = t * 2 * cur - prev;
            prev = cur;
            cur = next;
            a(j, i) = cur * w;
        }
        a(j, n + 1) = j % 2 ? real(1) : real(-1);
        b[j] = d.f[j] * w;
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
        exchange_system(levelled_points(n, gen, true), a, b);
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

// The system of the exact points, weights and values, built and solved in MPFR: the
// coefficients to 2^-480 of the largest, the level to 2^-480 of the largest |f| (it is a
// difference of values of that size, and may be far smaller). Sizes on both sides of where
// the workers share the passes, which must not change a bit.
TEST(solve_levelled_chebyshev, matches_the_exact_system_in_mpfr_with_and_without_workers)
{
    worker_pool pool;
    lcg gen{77};
    for (bool weighted : {false, true}) {
        for (int n : {1, 2, 5, 12, 17, 33, 45, 64}) {
            levelled_data const d = levelled_points(n, gen, weighted);
            zil::array<real> c, pooled_c;
            real level, pooled_level;
            ASSERT_TRUE(solve_levelled_chebyshev(d.t, d.f, d.w, c, level)) << n;
            ASSERT_TRUE(solve_levelled_chebyshev(d.t, d.f, d.w, pooled_c, pooled_level, &pool));
            ASSERT_EQ(c.m_count, n + 1);
            ASSERT_EQ(pooled_c.m_count, n + 1);
            for (int i = 0; i <= n; i++)
                ASSERT_TRUE(real_test::same_bits(c[i], pooled_c[i])) << n << " " << i;
            ASSERT_TRUE(real_test::same_bits(level, pooled_level)) << n;
            int64_t const size = n + 2;
            mpfr_system exact(size);
            real_test::mpfr_value t(oracle_bits), w(oracle_bits), prev(oracle_bits),
                cur(oracle_bits), next(oracle_bits), f_top(oracle_bits);
            mpfr_set_zero(f_top, 1);
            for (int64_t j = 0; j < size; j++) {
                real_test::to_mpfr(t, d.t[j]);
                real_test::to_mpfr(w, d.w[j]);
                mpfr_set_ui(prev, 1, MPFR_RNDN);
                mpfr_set(cur, t, MPFR_RNDN);
                mpfr_set(exact.at(j, 0), w, MPFR_RNDN);
                mpfr_mul(exact.at(j, 1), t, w, MPFR_RNDN);
                for (int64_t i = 2; i <= n; i++) {
                    mpfr_mul(next, t, cur, MPFR_RNDN);
                    mpfr_mul_2ui(next, next, 1, MPFR_RNDN);
                    mpfr_sub(next, next, prev, MPFR_RNDN);
                    mpfr_swap(prev, cur);
                    mpfr_swap(cur, next);
                    mpfr_mul(exact.at(j, i), cur, w, MPFR_RNDN);
                }
                mpfr_set_si(exact.at(j, n + 1), j % 2 ? 1 : -1, MPFR_RNDN);
                real_test::to_mpfr(t, d.f[j]);
                if (mpfr_cmpabs(t, f_top) > 0) mpfr_abs(f_top, t, MPFR_RNDN);
                mpfr_mul(exact.r[j], t, w, MPFR_RNDN);
            }
            exact.solve();
            real_test::mpfr_value c_top(oracle_bits);
            exact.top(c_top, 0, n + 1);
            EXPECT_LT(exact.error(c, 0, n + 1, c_top), 0x1p-480) << n << " " << weighted;
            zil::array<real> level_only;
            level_only.resize(n + 2);
            level_only[n + 1] = level;
            EXPECT_LT(exact.error(level_only, n + 1, n + 2, f_top), 0x1p-480)
                << n << " " << weighted;
        }
    }
}

// What the interpolation does not take goes back to the elimination: too few points, points
// out of order or repeated, a weight of zero, points so close that its terms cancel.
TEST(solve_levelled_chebyshev, declines_what_the_elimination_must_decide)
{
    lcg gen{5};
    levelled_data const good = levelled_points(6, gen, true);
    zil::array<real> c;
    real level;
    ASSERT_TRUE(solve_levelled_chebyshev(good.t, good.f, good.w, c, level));
    zil::array<real> two, twos;
    two.push(real(-1));
    two.push(real(1));
    twos.push(real(1));
    twos.push(real(2));
    EXPECT_FALSE(solve_levelled_chebyshev(two, twos, twos, c, level));
    levelled_data swapped = good;
    std::swap(swapped.t[2], swapped.t[3]);
    EXPECT_FALSE(solve_levelled_chebyshev(swapped.t, swapped.f, swapped.w, c, level));
    levelled_data repeated = good;
    repeated.t[3] = repeated.t[2];
    EXPECT_FALSE(solve_levelled_chebyshev(repeated.t, repeated.f, repeated.w, c, level));
    levelled_data zero = good;
    zero.w[4] = real();
    EXPECT_FALSE(solve_levelled_chebyshev(zero.t, zero.f, zero.w, c, level));
    // A smooth f at two points 2e-50 apart around a dip of the weight, as x^2 + 1e-100 leaves
    // them: the interpolation's terms cancel far beyond what the working precision can lose.
    levelled_data dip = levelled_points(12, gen, false);
    dip.t[6] = real(-1e-50);
    dip.t[7] = real(1e-50);
    dip.w[6] = dip.w[7] = real(5e99);
    for (int64_t j = 0; j < dip.t.m_count; j++) dip.f[j] = zil::exp(dip.t[j]);
    EXPECT_FALSE(solve_levelled_chebyshev(dip.t, dip.f, dip.w, c, level));
}
