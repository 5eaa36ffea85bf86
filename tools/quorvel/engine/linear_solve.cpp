#include "linear_solve.h"

#include "zil/math/real_math.h"

using zil::real;

bool solve_in_place(matrix &a, zil::array<real> &b)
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
        for (int64_t j = k + 1; j < n; j++) {
            real const &pivot_row = a(order[k], j);
            if (pivot_row.is_zero()) continue;
            for (int64_t i = k + 1; i < n; i++) {
                real const &l = a(order[i], k);
                if (!l.is_zero()) a(order[i], j) -= l * pivot_row;
            }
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
