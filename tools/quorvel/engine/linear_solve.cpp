#include "linear_solve.h"

#include "zil/math/real_math.h"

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
