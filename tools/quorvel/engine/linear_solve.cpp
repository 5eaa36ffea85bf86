#include "engine/linear_solve.h"

#include "engine/thresholds.h"

#include "zil/math/real_math.h"

#include <functional>
#include <utility>

using zil::real;

namespace {

// A step of the elimination is shared out when it updates a block of at least this many
// elements (about 40 ns each at 512 bits): below that, the hand-over and the columns moving
// between the cores' caches cost more than the other threads save.
constexpr int64_t shared_step = 400;

// Column j of the step at pivot k: rows k and `pivot` exchanged, then the multipliers of
// column k times the pivot row's element subtracted from the rows below it. No column's
// update reads another's, so the columns can be shared out.
void update_column(matrix &a, int64_t k, int64_t pivot, int64_t j)
{
    int64_t const n = a.rows;
    real *column = &a(0, j);
    real const *multipliers = &a(0, k);
    if (pivot != k) std::swap(column[k], column[pivot]);
    real const &pivot_row = column[k];
    if (pivot_row.is_zero()) return;
    for (int64_t i = k + 1; i < n; i++) {
        real const &l = multipliers[i];
        if (!l.is_zero()) column[i] -= l * pivot_row;
    }
}

} // namespace

bool solve_in_place(matrix &a, zil::array<real> &b, worker_pool *pool)
{
    int64_t n = a.rows;
    // Rows are exchanged in place, so that elimination runs down contiguous columns.
    for (int64_t k = 0; k < n; k++) {
        real *column = &a(0, k);
        int64_t best = k;
        real size = zil::fabs(column[k]);
        for (int64_t i = k + 1; i < n; i++) {
            real s = zil::fabs(column[i]);
            if (s > size) {
                size = s;
                best = i;
            }
        }
        if (size.is_zero()) return false;
        // The columns left of the pivot hold the multipliers of the earlier steps.
        if (best != k) {
            for (int64_t j = 0; j <= k; j++) std::swap(a(k, j), a(best, j));
            std::swap(b[k], b[best]);
        }
        real inv = zil::real_one() / column[k];
        for (int64_t i = k + 1; i < n; i++) {
            real &l = column[i];
            if (l.is_zero()) continue;
            l *= inv;
        }
        int64_t const rest = n - k - 1;
        if (pool && rest * rest >= shared_step) {
            // Each job takes a run of neighbouring columns, which lie next to each other.
            int const jobs = worker_pool::worker_count;
            pool->run(jobs, [&](int job) {
                int64_t const first = k + 1 + rest * job / jobs;
                int64_t const end = k + 1 + rest * (job + 1) / jobs;
                for (int64_t j = first; j < end; j++) update_column(a, k, best, j);
            });
        } else {
            for (int64_t j = k + 1; j < n; j++) update_column(a, k, best, j);
        }
    }
    // Forward: L y = P b; back: U x = y.
    zil::array<real> y;
    y.resize(n);
    for (int64_t i = 0; i < n; i++) {
        real s = b[i];
        for (int64_t j = 0; j < i; j++) s -= a(i, j) * y[j];
        y[i] = s;
    }
    for (int64_t i = n - 1; i >= 0; i--) {
        real s = y[i];
        for (int64_t j = i + 1; j < n; j++) s -= a(i, j) * b[j];
        b[i] = s / a(i, i);
    }
    return true;
}

namespace {

// From this many points on, the interpolation's two O(n^2) passes run in blocks of points
// shared among the workers; the sums over the blocks are added in their order, so the result
// depends on the number of points alone, not on whether a pool ran them.
constexpr int64_t shared_points = 20;
constexpr int blocks_when_shared = worker_pool::worker_count;

void run_jobs(worker_pool *pool, int count, std::function<void(int)> const &task)
{
    if (pool && count > 1) {
        pool->run(count, task);
        return;
    }
    for (int i = 0; i < count; i++) task(i);
}

// l(t) = prod_k (t - t_k) in the Chebyshev basis, one factor at a time: t T_0 = T_1 and
// t T_i = (T_(i-1) + T_(i+1)) / 2. The factors come in the bit-reversed order of their
// indices, so that every partial product is over points spread across the range and stays
// about as small as the whole: taken from one end, the partial products grow far beyond it
// and their roundings swamp it (100 bits at 66 points).
zil::array<real> node_polynomial(zil::array<real> const &t)
{
    int64_t const m = t.m_count;
    zil::array<real> ell, next;
    ell.resize(m + 1);
    next.resize(m + 1);
    ell[0] = zil::real_one();
    int64_t span = 1;
    while (span < m) span *= 2;
    zil::array<int64_t> spread;
    for (int64_t i = 0; i < span; i++) {
        int64_t r = 0;
        for (int64_t bit = 1, rest = i; bit < span; bit *= 2, rest /= 2) r = r * 2 + rest % 2;
        if (r < m) spread.push(r);
    }
    for (int64_t k = 0; k < m; k++) {
        real const &root = t[spread[k]];
        for (int64_t i = 0; i <= k + 1; i++) next[i] = real();
        for (int64_t i = 0; i <= k; i++) {
            if (ell[i].is_zero()) continue;
            next[i] -= root * ell[i];
            if (i == 0) {
                next[1] += ell[0];
                continue;
            }
            real half = zil::ldexp(ell[i], -1);
            next[i + 1] += half;
            next[i - 1] += half;
        }
        std::swap(ell, next);
    }
    return ell;
}

} // namespace

bool solve_levelled_chebyshev(zil::array<real> const &t, zil::array<real> const &f,
                              zil::array<real> const &w, zil::array<real> &c, real &level,
                              worker_pool *pool)
{
    int64_t const m = t.m_count;
    if (m < 3 || f.m_count != m || w.m_count != m) return false;
    for (int64_t j = 0; j < m; j++) {
        if (w[j].is_zero() || w[j].is_negative() || w[j].is_marker()) return false;
        if (j > 0 && !(t[j - 1] < t[j])) return false;
    }
    int const blocks = m >= shared_points ? blocks_when_shared : 1;
    auto block_start = [&](int block) { return m * block / blocks; };
    // The barycentric weights lambda_j = 1 / prod_(k != j) (t_j - t_k), of sign (-1)^(m-1-j)
    // for ascending points, from the magnitudes of the differences; and l, in a job of its
    // own.
    zil::array<real> lambda, inv_w, ell;
    lambda.resize(m);
    inv_w.resize(m);
    run_jobs(pool, blocks + 1, [&](int block) {
        if (block == blocks) {
            ell = node_polynomial(t);
            return;
        }
        for (int64_t j = block_start(block); j < block_start(block + 1); j++) {
            real product = zil::real_one();
            for (int64_t k = 0; k < m; k++)
                if (k != j) product *= k < j ? t[j] - t[k] : t[k] - t[j];
            lambda[j] = zil::real_one() / product;
            if ((m - 1 - j) % 2) lambda[j] = -lambda[j];
            inv_w[j] = w[j] == zil::real_one() ? w[j] : zil::real_one() / w[j];
        }
    });
    // sum lambda_j (f_j + (-1)^j level / w_j) = 0. The terms of the denominator share one
    // sign, so it does not cancel.
    real numerator, denominator;
    for (int64_t j = 0; j < m; j++) {
        numerator += lambda[j] * f[j];
        real term = lambda[j] * inv_w[j];
        denominator += j % 2 ? -term : term;
    }
    if (denominator.is_zero()) return false;
    level = -(numerator / denominator);
    // v_j = lambda_j y_j for the values y_j the polynomial takes at the points; their sum is
    // the top coefficient of the interpolant of degree n + 1, zero but for rounding.
    zil::array<real> v;
    v.resize(m);
    real sum, size;
    for (int64_t j = 0; j < m; j++) {
        real shift = level * inv_w[j];
        real y = j % 2 ? f[j] - shift : f[j] + shift;
        v[j] = lambda[j] * y;
        sum += v[j];
        size += zil::fabs(v[j]);
    }
    if (!(zil::fabs(sum) <= thresholds::rounding_of(size))) return false;
    // The interpolant sum_j v_j l(t) / (t - t_j), each quotient from the top down: with
    // q = sum b_i T_i, (t - a) q = l gives b_(m-1) = 2 l_m, b_(k-1) = 2 (l_k + a b_k) -
    // b_(k+1), b_0 = l_1 + a b_1 - b_2 / 2. Its top term, of degree n + 1, is dropped.
    // Alongside, the terms' sizes against the sum's: points much closer together than the
    // rest (a pair around a narrow dip of the weight) give terms far larger than the
    // polynomial, whose cancellation leaves too few bits; the elimination's pivoting copes
    // with those.
    int64_t const n = m - 2;
    zil::array<zil::array<real>> partial;
    partial.resize(blocks);
    zil::array<real> partial_terms;
    partial_terms.resize(blocks);
    run_jobs(pool, blocks, [&](int block) {
        zil::array<real> &sums = partial[block];
        sums.resize(n + 1);
        zil::array<real> b;
        b.resize(m + 1);
        real terms;
        for (int64_t j = block_start(block); j < block_start(block + 1); j++) {
            real const &a = t[j];
            b[m - 1] = zil::ldexp(ell[m], 1);
            for (int64_t k = m - 1; k >= 2; k--)
                b[k - 1] = zil::ldexp(ell[k] + a * b[k], 1) - b[k + 1];
            b[0] = ell[1] + a * b[1] - zil::ldexp(b[2], -1);
            real largest;
            for (int64_t i = 0; i <= n; i++) {
                sums[i] += v[j] * b[i];
                real size = zil::fabs(b[i]);
                if (size > largest) largest = size;
            }
            terms += zil::fabs(v[j]) * largest;
        }
        partial_terms[block] = terms;
    });
    c = partial[0];
    real terms = partial_terms[0];
    for (int block = 1; block < blocks; block++) {
        for (int64_t i = 0; i <= n; i++) c[i] += partial[block][i];
        terms += partial_terms[block];
    }
    real sum_size;
    for (int64_t i = 0; i <= n; i++) {
        real size = zil::fabs(c[i]);
        if (size > sum_size) sum_size = size;
    }
    return terms <= zil::ldexp(sum_size, 32);
}
