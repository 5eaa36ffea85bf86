#include "linear_solve.h"

#include "zil/math/real_math.h"

#include <algorithm>

using zil::real;

namespace {

// A step of the elimination is shared out when it updates a block of at least this many
// elements (about 50 ns each at 512 bits): below that, the hand-over and the columns moving
// between the cores' caches cost more than the other threads save.
constexpr int64_t shared_step = 400;

// Column j less the multipliers of column k times the pivot row's element in column j, on the
// rows below the pivot. Later exchanges of rows only permute those rows among themselves, so
// the update of a column depends on no other column.
void update_column(matrix &a, zil::array<int64_t> const &order, int64_t k, int64_t j)
{
    int64_t const n = a.rows;
    real const &pivot_row = a(order[k], j);
    if (pivot_row.is_zero()) return;
    for (int64_t i = k + 1; i < n; i++) {
        real const &l = a(order[i], k);
        if (!l.is_zero()) a(order[i], j) -= l * pivot_row;
    }
}

} // namespace

bool solve_in_place(matrix &a, zil::array<real> &b, worker_pool *pool)
{
    int64_t n = a.rows;
    zil::array<int64_t> order;
    for (int64_t i = 0; i < n; i++) order.push(i);
    // Rows are swapped through `order`; columns are contiguous, so elimination runs down them.
    for (int64_t k = 0; k < n; k++) {
        int64_t best = k;
        real size = zil::fabs(a(order[k], k));
        for (int64_t i = k + 1; i < n; i++) {
            real s = zil::fabs(a(order[i], k));
            if (s > size) {
                size = s;
                best = i;
            }
        }
        if (size.is_zero()) return false;
        int64_t swap = order[k];
        order[k] = order[best];
        order[best] = swap;
        real inv = zil::real_one() / a(order[k], k);
        for (int64_t i = k + 1; i < n; i++) {
            real &l = a(order[i], k);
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
                for (int64_t j = first; j < end; j++) update_column(a, order, k, j);
            });
        } else {
            for (int64_t j = k + 1; j < n; j++) update_column(a, order, k, j);
        }
    }
    // Forward: L y = P b; back: U x = y.
    zil::array<real> y;
    y.resize(n);
    for (int64_t i = 0; i < n; i++) {
        real s = b[order[i]];
        for (int64_t j = 0; j < i; j++) s -= a(order[i], j) * y[j];
        y[i] = s;
    }
    for (int64_t i = n - 1; i >= 0; i--) {
        real s = y[i];
        for (int64_t j = i + 1; j < n; j++) s -= a(order[i], j) * b[j];
        b[i] = s / a(order[i], i);
    }
    return true;
}
