// Gauss-Jordan inversion. Every step is a column operation applied to the working copy and to
// the result alike, so each column stays one contiguous run of storage; when the working copy
// has become the identity the result is the inverse.
#include "matrix.h"

using zil::real;

namespace {

void set_identity(matrix &r)
{
    for (int64_t j = 0; j < r.cols; j++)
        for (int64_t i = 0; i < r.rows; i++) r(i, j) = i == j ? zil::real_one() : zil::real_zero();
}

// A zero pivot is replaced by adding the first later column with a non-zero entry in the pivot
// row; when there is none the pivot stays zero.
void repair_pivot(matrix &a, matrix &r, int64_t c, int64_t n)
{
    if (!a(c, c).is_zero()) return;
    for (int64_t f = c + 1; f < n; f++) {
        if (a(c, f).is_zero()) continue;
        for (int64_t i = 0; i < n; i++) {
            a(i, c) += a(i, f);
            r(i, c) += r(i, f);
        }
        return;
    }
}

// Clears row c in every other column, before column c itself is scaled.
void eliminate(matrix &a, matrix &r, int64_t c, int64_t n, real const &inv)
{
    for (int64_t k = 0; k < n; k++) {
        if (k == c) continue;
        real factor = inv * a(c, k);
        for (int64_t i = 0; i < n; i++) {
            a(i, k) -= factor * a(i, c);
            r(i, k) -= factor * r(i, c);
        }
    }
}

void scale_pivot_column(matrix &a, matrix &r, int64_t c, int64_t n, real const &inv)
{
    for (int64_t i = 0; i < n; i++) {
        a(i, c) *= inv;
        r(i, c) *= inv;
    }
}

} // namespace

matrix inverse(matrix const &m)
{
    int64_t n = m.cols;
    matrix a(m);
    matrix r(static_cast<int>(n));
    set_identity(r);
    for (int64_t c = 0; c < n; c++) {
        repair_pivot(a, r, c, n);
        real inv = zil::real_one() / a(c, c);
        eliminate(a, r, c, n, inv);
        scale_pivot_column(a, r, c, n, inv);
    }
    return r;
}
