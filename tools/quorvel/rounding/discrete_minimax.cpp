// The exchange on a finite point set: a reference of k + 1 points carries an error levelled
// with alternating signs; the new reference takes the extremum of every run of one sign of
// the error, cut down to k + 1 points around the largest, or, where there are too few runs,
// the old reference with its nearest point swapped for the largest error. Long double for the
// small linear systems; the residuals are normalised to about 1 first.
#include "rounding/discrete_minimax.h"

#include <cmath>

namespace rounding {

namespace {

using matrix = std::vector<std::vector<long double>>;

// Solves m y = rhs in place by elimination with partial pivoting; false if singular.
bool solve(matrix &m, std::vector<long double> &rhs)
{
    int const n = int(rhs.size());
    for (int c = 0; c < n; c++) {
        int pivot = c;
        for (int i = c + 1; i < n; i++)
            if (std::fabs(m[i][c]) > std::fabs(m[pivot][c])) pivot = i;
        if (m[pivot][c] == 0 || !std::isfinite(m[pivot][c])) return false;
        std::swap(m[pivot], m[c]);
        std::swap(rhs[pivot], rhs[c]);
        for (int i = c + 1; i < n; i++) {
            long double const factor = m[i][c] / m[c][c];
            for (int j = c; j < n; j++) m[i][j] -= factor * m[c][j];
            rhs[i] -= factor * rhs[c];
        }
    }
    for (int c = n - 1; c >= 0; c--) {
        for (int j = c + 1; j < n; j++) rhs[c] -= m[c][j] * rhs[j];
        rhs[c] /= m[c][c];
    }
    return true;
}

struct problem_view
{
    std::vector<double> const &r;
    std::vector<std::vector<double>> const &a;
    double scale;
    int points() const { return int(r.size()); }
    int unknowns() const { return int(a.size()); }
};

// d and the level h that make the error at the reference points (-1)^l h.
bool level_on(problem_view const &p, std::vector<int> const &ref, std::vector<long double> &y)
{
    int const k = p.unknowns();
    matrix m;
    y = {};
    for (int l = 0; l <= k; l++) {
        std::vector<long double> row;
        for (int j = 0; j < k; j++) row.push_back(p.a[j][ref[l]] / p.scale);
        row.push_back(l % 2 == 0 ? -1.0L : 1.0L);
        m.push_back(row);
        y.push_back(-p.r[ref[l]] / p.scale);
    }
    return solve(m, y);
}

void errors_of(problem_view const &p, std::vector<long double> const &y,
               std::vector<long double> &e)
{
    e.resize(p.points());
    for (int i = 0; i < p.points(); i++) {
        long double v = p.r[i] / p.scale;
        for (int j = 0; j < p.unknowns(); j++) v += y[j] * (p.a[j][i] / p.scale);
        e[i] = v;
    }
}

bool same_sign(long double a, long double b)
{
    return (a < 0) == (b < 0);
}

// The extremum of each run of one sign, trimmed from the ends to `wanted` points, never
// dropping the largest. False when there are fewer runs than wanted.
bool run_extrema(std::vector<long double> const &e, int wanted, int largest, std::vector<int> &ref)
{
    std::vector<int> peaks;
    for (int i = 0; i < int(e.size()); i++) {
        if (peaks.size() > 0 && same_sign(e[peaks.back()], e[i])) {
            if (std::fabs(e[i]) > std::fabs(e[peaks.back()])) peaks.back() = i;
        } else {
            peaks.push_back(i);
        }
    }
    if (int(peaks.size()) < wanted) return false;
    while (int(peaks.size()) > wanted) {
        bool const drop_first =
            peaks[0] != largest &&
            (peaks.back() == largest || std::fabs(e[peaks[0]]) <= std::fabs(e[peaks.back()]));
        if (drop_first)
            peaks.erase(peaks.begin());
        else
            peaks.pop_back();
    }
    ref = peaks;
    return true;
}

// The old reference with the point of the largest error swapped in where the signs still
// alternate.
void single_exchange(std::vector<long double> const &e, int largest, std::vector<int> &ref)
{
    int const n = int(ref.size());
    int at = 0;
    while (at < n && ref[at] < largest) at++;
    if (at < n && ref[at] == largest) return;
    if (at == 0) {
        if (!same_sign(e[ref[0]], e[largest])) {
            ref.pop_back();
            ref.insert(ref.begin(), largest);
        }
        ref[0] = largest;
    } else if (at == n) {
        if (!same_sign(e[ref[n - 1]], e[largest])) {
            ref.erase(ref.begin());
            ref.push_back(largest);
        } else {
            ref[n - 1] = largest;
        }
    } else {
        ref[same_sign(e[ref[at - 1]], e[largest]) ? at - 1 : at] = largest;
    }
}

} // namespace

correction best_correction(std::vector<double> const &r,
                           std::vector<std::vector<double>> const &columns, double tolerance)
{
    correction out;
    int const k = int(columns.size());
    int const n = int(r.size());
    double scale = 0;
    for (double v : r) scale = std::fmax(scale, std::fabs(v));
    if (k == 0 || scale == 0) {
        out.ok = k == 0 || scale == 0;
        out.d.resize(k, 0.0);
        out.level = scale;
        return out;
    }
    if (n < k + 1) return out;
    problem_view const p{r, columns, scale};

    std::vector<int> ref;
    for (int l = 0; l <= k; l++) ref.push_back(int((int64_t(l) * (n - 1)) / k));
    std::vector<long double> y, e;
    // Each exchange raises the level; a few dozen suffice on any grid the searches use.
    for (int iteration = 0; iteration < 60; iteration++) {
        if (!level_on(p, ref, y)) return out;
        errors_of(p, y, e);
        int largest = 0;
        for (int i = 1; i < n; i++)
            if (std::fabs(e[i]) > std::fabs(e[largest])) largest = i;
        long double const h = std::fabs(y[k]);
        if (std::fabs(e[largest]) <= h * (1 + tolerance) || iteration == 59) {
            out.ok = std::isfinite(double(e[largest]));
            out.d = {};
            for (int j = 0; j < k; j++) out.d.push_back(double(y[j]));
            out.level = double(std::fabs(e[largest]) * scale);
            return out;
        }
        if (!run_extrema(e, k + 1, largest, ref)) single_exchange(e, largest, ref);
    }
    return out;
}

} // namespace rounding
