// Brent's two searches in real. The bookkeeping follows the classic formulations (golden
// section with successive parabolic interpolation for the maximum; bisection safeguarding the
// secant and inverse quadratic steps for the zero); only the stopping rules differ, as they
// are tied to the caller's tolerance rather than to a machine epsilon.
#include "engine/search.h"

#include "zil/math/real_math.h"

#include <cmath>

using zil::real;

namespace search {

namespace {

real const &golden()
{
    // (3 - sqrt 5) / 2, the golden section of a unit interval.
    static const real c = (zil::real_three() - zil::sqrt(real(5))) / 2;
    return c;
}

bool opposite(real const &a, real const &b)
{
    return (a.is_negative() && !b.is_negative()) || (!a.is_negative() && b.is_negative());
}

// One evaluation of a search, counted; a value that is not finite ends the search there, with
// the point and the marker as its result.
bool evaluate(function const &v, real const &x, real &value, point &out)
{
    value = v(x);
    out.evaluations++;
    if (!value.is_marker()) return true;
    out.x = x;
    out.value = value;
    out.failed = true;
    return false;
}

} // namespace

point maximum(function const &v, real const &a0, real const &b0, real const &start,
              real const &start_value, real const &tolerance, int max_evaluations)
{
    // Minimises -v.
    point out;
    if ((start == a0 || start == b0) && a0 < b0) {
        // From an end: where v falls from it inwards, both a tolerance inwards and at the
        // middle, the end is the maximum. Golden sections would take a hundred evaluations
        // to shrink the bracket onto it.
        real inner = start == a0 ? a0 + tolerance * 2 : b0 - tolerance * 2;
        real middle = (a0 + b0) / 2;
        real vi, vm;
        if (!evaluate(v, inner, vi, out)) return out;
        if (vi <= start_value) {
            if (!evaluate(v, middle, vm, out)) return out;
            if (vm <= start_value) {
                out.x = start;
                out.value = start_value;
                return out;
            }
        }
    }
    real a = a0, b = b0;
    real x = start, w = start, u = start;
    real fx = -start_value, fw = fx, fv = fx;
    real vv = start;
    real d, e;
    real const &c = golden();
    for (;;) {
        real m = (a + b) / 2;
        real tol1 = tolerance;
        real tol2 = tol1 * 2;
        if (zil::fabs(x - m) <= tol2 - (b - a) / 2) break;
        if (out.evaluations >= max_evaluations) break;
        bool golden_step = true;
        if (zil::fabs(e) > tol1) {
            real r = (x - w) * (fx - fv);
            real q = (x - vv) * (fx - fw);
            real p = (x - vv) * q - (x - w) * r;
            q = (q - r) * 2;
            if (q > zil::real_zero())
                p = -p;
            else
                q = -q;
            real etemp = e;
            e = d;
            if (!(zil::fabs(p) >= zil::fabs(q * etemp / 2) || p <= q * (a - x) ||
                  p >= q * (b - x)) &&
                !q.is_zero()) {
                d = p / q;
                u = x + d;
                if (u - a < tol2 || b - u < tol2) d = m >= x ? tol1 : -tol1;
                golden_step = false;
            }
        }
        if (golden_step) {
            e = x >= m ? a - x : b - x;
            d = c * e;
        }
        u = zil::fabs(d) >= tol1 ? x + d : (d.is_negative() ? x - tol1 : x + tol1);
        real value;
        if (!evaluate(v, u, value, out)) return out;
        real fu = -value;
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            vv = w;
            fv = fw;
            w = x;
            fw = fx;
            x = u;
            fx = fu;
        } else {
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                vv = w;
                fv = fw;
                w = u;
                fw = fu;
            } else if (fu <= fv || vv == x || vv == w) {
                vv = u;
                fv = fu;
            }
        }
    }
    out.x = x;
    out.value = -fx;
    return out;
}

point maximum_near(function const &v, real const &a, real const &b, real const &hint,
                   real const &hint_value, real const &reach, real const &tolerance,
                   int max_evaluations)
{
    if (reach <= tolerance) {
        // The hint is as close as the search would come.
        point here;
        here.x = hint;
        here.value = hint_value;
        return here;
    }
    real lo = zil::max(a, hint - reach), hi = zil::min(b, hint + reach);
    if (!(lo < hint && hint < hi))
        return maximum(v, a, b, hint, hint_value, tolerance, max_evaluations);
    point near = maximum(v, lo, hi, hint, hint_value, tolerance, max_evaluations);
    if (near.failed) return near;
    real edge = tolerance * 4;
    bool at_edge = (a < lo && near.x - lo <= edge) || (hi < b && hi - near.x <= edge);
    if (!at_edge) return near;
    point wide =
        maximum(v, a, b, near.x, near.value, tolerance, max_evaluations - near.evaluations);
    wide.evaluations += near.evaluations;
    return wide;
}

zil::array<int> largest_peaks(zil::array<real> const &values, int limit, real const &floor,
                              bool lone_signs)
{
    int count = static_cast<int>(values.m_count) - 1;
    zil::array<int> peaks;
    for (int i = 0; i <= count; i++) {
        real v = zil::fabs(values[i]);
        // A sample of one sign between two of the other is a lobe the samples do not
        // resolve (an error against a spike of f, sampled on its flank below the error
        // beside it): its top may be anywhere, so it is a peak whatever its size.
        bool lone = lone_signs && i > 0 && i < count && !v.is_zero() &&
                    opposite(values[i - 1], values[i]) && opposite(values[i + 1], values[i]);
        if (lone) {
            peaks.push(i);
            continue;
        }
        if (v < floor) continue;
        if (i > 0 && zil::fabs(values[i - 1]) > v) continue;
        if (i < count && zil::fabs(values[i + 1]) >= v) continue;
        peaks.push(i);
    }
    // Selection of the largest, in place: `limit` is small next to the samples.
    int keep = peaks.m_count < limit ? static_cast<int>(peaks.m_count) : limit;
    for (int k = 0; k < keep; k++) {
        int best = k;
        for (int j = k + 1; j < peaks.m_count; j++)
            if (zil::fabs(values[peaks[j]]) > zil::fabs(values[peaks[best]])) best = j;
        int swap = peaks[k];
        peaks[k] = peaks[best];
        peaks[best] = swap;
    }
    while (peaks.m_count > keep) peaks.pop();
    return peaks;
}

point zero(function const &v, real const &a0, real const &va, real const &b0, real const &vb,
           real const &tolerance, int max_evaluations)
{
    point out;
    real a = a0, b = b0, fa = va, fb = vb;
    if (fa.is_zero()) {
        out.x = a;
        return out;
    }
    if (fb.is_zero()) {
        out.x = b;
        return out;
    }
    real c = a, fc = fa;
    real d = b - a, e = d;
    for (;;) {
        if (opposite(fb, fc) == false) {
            c = a;
            fc = fa;
            d = b - a;
            e = d;
        }
        if (zil::fabs(fc) < zil::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        real tol1 = tolerance;
        real m = (c - b) / 2;
        if (zil::fabs(m) <= tol1 || fb.is_zero() || out.evaluations >= max_evaluations) break;
        if (zil::fabs(e) >= tol1 && zil::fabs(fa) > zil::fabs(fb)) {
            real s = fb / fa;
            real p, q;
            if (a == c) {
                p = m * 2 * s;
                q = zil::real_one() - s;
            } else {
                real qq = fa / fc;
                real r = fb / fc;
                p = s * (m * 2 * qq * (qq - r) - (b - a) * (r - zil::real_one()));
                q = (qq - zil::real_one()) * (r - zil::real_one()) * (s - zil::real_one());
            }
            if (p > zil::real_zero())
                q = -q;
            else
                p = -p;
            if (p * 2 < m * 3 * q - zil::fabs(q * tol1) && p < zil::fabs(e * q / 2)) {
                e = d;
                d = p / q;
            } else {
                d = m;
                e = m;
            }
        } else {
            d = m;
            e = m;
        }
        a = b;
        fa = fb;
        if (zil::fabs(d) > tol1)
            b += d;
        else
            b += m.is_negative() ? -tol1 : tol1;
        if (!evaluate(v, b, fb, out)) return out;
    }
    out.x = b;
    out.value = fb;
    return out;
}

point zero_near(function const &v, real const &a, real const &va, real const &b, real const &vb,
                real const &hint, real const &reach, real const &tolerance, int max_evaluations)
{
    if (!(a < hint && hint < b)) return zero(v, a, va, b, vb, tolerance, max_evaluations);
    point out;
    if (reach <= tolerance) {
        out.x = hint;
        return out;
    }
    // a <= lo < hi <= b, and the first pair of neighbours whose signs differ holds a zero.
    real xs[4] = {a, zil::max(a, hint - reach), zil::min(b, hint + reach), b};
    real vs[4] = {va, va, vb, vb};
    for (int i = 1; i <= 2; i++) {
        if (xs[i] == a || xs[i] == b) continue;
        if (!evaluate(v, xs[i], vs[i], out)) return out;
        if (vs[i].is_zero()) {
            out.x = xs[i];
            out.value = vs[i];
            return out;
        }
    }
    int pair = 0;
    while (pair < 2 && !vs[pair].is_zero() && !opposite(vs[pair], vs[pair + 1])) pair++;
    point z = zero(v, xs[pair], vs[pair], xs[pair + 1], vs[pair + 1], tolerance,
                   max_evaluations - out.evaluations);
    z.evaluations += out.evaluations;
    return z;
}

bool under_resolved(zil::array<zil::real> const &values, zil::real const &noise)
{
    // Where the samples turn, in order; a wave of one period in three or fewer samples turns
    // at two thirds of them, as values in no order do.
    constexpr int64_t window = 32, most = 20;
    zil::array<int64_t> at;
    int direction = 0;
    for (int64_t i = 0; i + 1 < values.m_count; i++) {
        zil::real step = values[i + 1] - values[i];
        if (zil::fabs(step) <= noise) continue;
        int d = step.is_negative() ? -1 : 1;
        if (direction != 0 && d != direction) {
            at.push(i);
            // A grid is sparsest in its middle, where a wave may be lost while the whole
            // turns less than half as often.
            if (at.m_count > most && i - at[at.m_count - 1 - most] < window) return true;
        }
        direction = d;
    }
    return at.m_count * 2 > values.m_count;
}

bool isolated_spike(zil::array<zil::real> const &values, zil::real const &noise)
{
    for (int64_t i = 1; i + 1 < values.m_count; i++) {
        zil::real v = zil::fabs(values[i]);
        zil::real around = zil::max(zil::fabs(values[i - 1]), zil::fabs(values[i + 1]));
        if (v > noise && zil::ldexp(around, 10) < v) return true;
    }
    return false;
}

zil::array<int64_t> merged_order(zil::array<zil::real> const &a, zil::array<zil::real> const &b)
{
    zil::array<int64_t> order;
    order.reserve(a.m_count + b.m_count);
    int64_t k = 0;
    for (int64_t i = 0; i < a.m_count; i++) {
        for (; k < b.m_count && b[k] < a[i]; k++) order.push(-1 - k);
        order.push(i);
    }
    for (; k < b.m_count; k++) order.push(-1 - k);
    return order;
}

void chord_departures(zil::array<zil::real> const &xs, zil::array<zil::real> const &values,
                      zil::array<zil::real> &out, int64_t begin, int64_t end)
{
    // v[i] (x[i+1] - x[i-1]) - v[i-1] (x[i+1] - x[i]) - v[i+1] (x[i] - x[i-1]): the departure
    // times the pair's width, without a division. Each spacing serves two samples.
    int64_t const first = begin > 1 ? begin : 1;
    if (!(first < end && first + 1 < values.m_count)) return;
    zil::real left = xs[first] - xs[first - 1];
    for (int64_t i = first; i < end && i + 1 < values.m_count; i++) {
        zil::real right = xs[i + 1] - xs[i];
        out[i] = values[i] * (xs[i + 1] - xs[i - 1]) - values[i - 1] * right - values[i + 1] * left;
        left = right;
    }
}

void scaled_differences(zil::array<zil::real> const &values, zil::array<zil::real> const &ts,
                        int order, zil::array<zil::real> &out, int64_t begin, int64_t end)
{
    int64_t const count = values.m_count - 1, half = order / 2;
    int64_t const lo = begin > half ? begin : half;
    int64_t const hi = end < count - half + 1 ? end : count - half + 1;
    if (lo >= hi) return;
    // The samples from lo - half to hi - 1 + half, differenced in place: each difference is
    // taken of the two below it, as over the whole array, so that a slice has its bits.
    int64_t const first = lo - half, n = hi - lo + order;
    zil::array<zil::real> d;
    d.resize(n);
    for (int64_t m = 0; m < n; m++) d[m] = values[first + m];
    for (int k = 1; k <= order; k++)
        for (int64_t j = 0; j + k < n; j++) d[j] = d[j + 1] - d[j];
    for (int64_t i = lo; i < hi; i++) {
        double h = static_cast<double>(ts[i + 1] - ts[i - 1]) / 2;
        out[i] = d[i - lo] * zil::real(1 / std::pow(h, order));
    }
}

namespace {

// The departure of v[i] from the lines through the two samples on each side, and how far
// those lines disagree: in value at x[i], and in slope across the spacing.
template <typename number>
void side_lines(number const *x, number const *v, number &departure, number &disagreement,
                number (*absolute)(number const &))
{
    number left = (v[-1] - v[-2]) / (x[-1] - x[-2]);
    number right = (v[2] - v[1]) / (x[2] - x[1]);
    number from_left = v[-1] + left * (x[0] - x[-1]);
    number from_right = v[1] - right * (x[1] - x[0]);
    number a = absolute(v[0] - from_left), b = absolute(v[0] - from_right);
    departure = a < b ? a : b;
    disagreement = absolute(from_left - from_right) + absolute(right - left) * (x[1] - x[-1]);
}

double absolute_double(double const &v)
{
    return std::fabs(v);
}
real absolute_real(real const &v)
{
    return zil::fabs(v);
}

} // namespace

bool spike_over_trend(zil::array<zil::real> const &xs, zil::array<zil::real> const &values,
                      zil::real const &noise)
{
    int64_t n = values.m_count;
    if (n < 5) return false;
    // A first pass in double, over values scaled to at most 1 and abscissas to [0, 1], finds
    // the candidates cheaply (it runs on every problem; real's divisions cost thousands of
    // instructions); each is then confirmed in real. The rounding to double leaves departures
    // of about 2^-52 on a trend, below the 2^-40 a candidate needs.
    real size;
    for (real const &v : values) size = zil::max(size, zil::fabs(v));
    if (size.is_zero()) return false;
    int e = 0;
    zil::frexp(size, &e);
    real to_unit = zil::real_one() / (xs[n - 1] - xs[0]);
    zil::array<double> t, v;
    for (int64_t i = 0; i < n; i++) {
        t.push(static_cast<double>((xs[i] - xs[0]) * to_unit));
        v.push(static_cast<double>(zil::ldexp(values[i], -e)));
    }
    for (int64_t i = 2; i + 2 < n; i++) {
        double departure, disagreement;
        side_lines(&t[i], &v[i], departure, disagreement, absolute_double);
        if (!(departure > 0x1p-40 && departure > disagreement * 0x1p4)) continue;
        real exact_departure, exact_disagreement;
        side_lines(&xs[i], &values[i], exact_departure, exact_disagreement, absolute_real);
        if (exact_departure > noise && zil::ldexp(exact_disagreement, 5) < exact_departure)
            return true;
    }
    return false;
}

} // namespace search
