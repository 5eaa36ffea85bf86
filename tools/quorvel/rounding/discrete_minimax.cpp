// The exchange on a finite point set: a reference of k + 1 points carries an error levelled
// with alternating signs; the new reference takes the extremum of every run of one sign of
// the error, cut down to k + 1 points around the largest, or, where there are too few runs,
// the old reference with its nearest point swapped for the largest error. Long double for the
// small linear systems; the residuals are normalised to about 1 first.
#include "rounding/discrete_minimax.h"

#include <algorithm>
#include <cmath>

namespace rounding {

namespace {

// Solves m y = rhs in place by elimination with partial pivoting; false if singular. m holds
// the n x n system by rows.
bool solve(std::vector<long double> &m, std::vector<long double> &rhs)
{
    int const n = int(rhs.size());
    auto at = [&m, n](int i, int j) -> long double & { return m[size_t(i) * n + j]; };
    for (int c = 0; c < n; c++) {
        int pivot = c;
        for (int i = c + 1; i < n; i++)
            if (std::fabs(at(i, c)) > std::fabs(at(pivot, c))) pivot = i;
        if (at(pivot, c) == 0 || !std::isfinite(at(pivot, c))) return false;
        if (pivot != c)
            std::swap_ranges(&at(pivot, 0), &at(pivot, 0) + n, &at(c, 0));
        std::swap(rhs[pivot], rhs[c]);
        for (int i = c + 1; i < n; i++) {
            long double const factor = at(i, c) / at(c, c);
            for (int j = c; j < n; j++) at(i, j) -= factor * at(c, j);
            rhs[i] -= factor * rhs[c];
        }
    }
    for (int c = n - 1; c >= 0; c--) {
        for (int j = c + 1; j < n; j++) rhs[c] -= at(c, j) * rhs[j];
        rhs[c] /= at(c, c);
    }
    return true;
}

// The residuals and the effects divided by the scale once, in double as the systems and the
// errors take them, the effects of one point side by side: each exchange reads them all.
struct problem_view
{
    std::vector<double> r;
    std::vector<double> a; // a_ij at a[i * k + j]
    int n = 0, k = 0;
    int points() const { return n; }
    int unknowns() const { return k; }
    double effect(int i, int j) const { return a[size_t(i) * k + j]; }
};

// d and the level h that make the error at the reference points (-1)^l h; m is the space for
// the system.
bool level_on(problem_view const &p, std::vector<int> const &ref, std::vector<long double> &m,
              std::vector<long double> &y)
{
    int const k = p.unknowns();
    m.assign(size_t(k + 1) * (k + 1), 0.0L);
    y.assign(k + 1, 0.0L);
    for (int l = 0; l <= k; l++) {
        for (int j = 0; j < k; j++) m[size_t(l) * (k + 1) + j] = p.effect(ref[l], j);
        m[size_t(l) * (k + 1) + k] = l % 2 == 0 ? -1.0L : 1.0L;
        y[l] = -p.r[ref[l]];
    }
    return solve(m, y);
}

// The errors of the correction y at every point; returns the index of the first largest.
int errors_of(problem_view const &p, std::vector<long double> const &y,
              std::vector<long double> &e)
{
    int const n = p.points(), k = p.unknowns();
    e.resize(n);
    int largest = 0;
    long double top = 0;
    for (int i = 0; i < n; i++) {
        long double v = p.r[i];
        double const *a = &p.a[size_t(i) * k];
        for (int j = 0; j < k; j++) v += y[j] * a[j];
        e[i] = v;
        // A first error that is not a number stays the largest, and fails the correction.
        if (i == 0 || std::fabs(v) > top) top = std::fabs(v), largest = i;
    }
    return largest;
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
    int const k = int(columns.size());
    std::vector<double> a(r.size() * size_t(k));
    for (size_t i = 0; i < r.size(); i++)
        for (int j = 0; j < k; j++) a[i * k + j] = columns[j][i];
    return best_correction(r, a, k, tolerance);
}

correction best_correction(std::vector<double> const &r, std::vector<double> const &effects, int k,
                           double tolerance)
{
    correction out;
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
    problem_view p;
    p.n = n;
    p.k = k;
    p.r.resize(n);
    for (int i = 0; i < n; i++) p.r[i] = r[i] / scale;
    p.a.resize(effects.size());
    for (size_t t = 0; t < effects.size(); t++) p.a[t] = effects[t] / scale;

    std::vector<int> ref;
    for (int l = 0; l <= k; l++) ref.push_back(int((int64_t(l) * (n - 1)) / k));
    std::vector<long double> m, y, e;
    // Each exchange raises the level; a few dozen suffice on any grid the searches use.
    for (int iteration = 0; iteration < 60; iteration++) {
        if (!level_on(p, ref, m, y)) return out;
        int const largest = errors_of(p, y, e);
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
