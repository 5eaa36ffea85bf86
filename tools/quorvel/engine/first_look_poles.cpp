// The checks of the first look for values that are not finite or vary too fast for the grid:
// poles between the samples (standing out of the samples, their chords' bends or their sixth
// differences, or changing sign), the origin, where functions keep their features, and waves
// and spikes no grid of the problem's size resolves.
#include "engine/first_look_state.h"
#include "engine/search.h"
#include "engine/thresholds.h"

#include "zil/math/real_math.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace first_look_detail {

namespace {

// |d_i| where it exceeds the noise and 2^4 times both |d_(i - distance)| and |d_(i + distance)|,
// for i at least `margin` from the ends, into out[i] for i in [begin, end); out, as long as
// d, is zero elsewhere.
void standing_out(zil::array<real> const &d, int64_t margin, int64_t distance, real const &noise,
                  zil::array<real> &out, int64_t begin, int64_t end)
{
    for (int64_t i = std::max(begin, margin); i < end && i + margin < d.m_count; i++) {
        real v = zil::fabs(d[i]);
        if (v > noise &&
            v > zil::ldexp(zil::max(zil::fabs(d[i - distance]), zil::fabs(d[i + distance])), 4))
            out[i] = v;
    }
}

} // namespace

// The peaks of the values that may hide a pole, each with the line it is measured from, and
// the sixth differences that stand out, for check_hidden_poles. Its three kinds of suspect
// (peaks, peaks over the chords, sharp bends) read the same per-sample tables, filled on the
// pool in one pass, which is why they stay in one function of about a hundred lines.
preparation::pole_suspects preparation::suspects_of(zil::array<real> const &values, bool weight)
{
    pole_suspects out;
    zil::array<int> &top = out.top;
    zil::array<real> &at = out.at, &slope = out.slope;
    int64_t const count = values.m_count - 1;
    int64_t const samples = values.m_count;
    // The real arithmetic per sample runs on the pool, in two rounds of slices: first each
    // sample's double, the largest |v|, the departures from the chords of neighbours (for a
    // pole under a trend, below) and the sixth differences (for one under a curved trend,
    // check_hidden_poles); then what is measured against the largest or the median.
    zil::array<real> &bends = weight ? m_bends_g : m_bends_f;
    zil::array<real> &sixth = weight ? m_sixth_g : m_sixth_f;
    bool const differences = count >= hidden_pole_samples;
    bends = zil::array<real>();
    bends.resize(samples);
    sixth = zil::array<real>();
    if (differences) sixth.resize(samples);
    std::vector<double> doubles(samples);
    real largest[max_slices];
    int slices = in_slices(m_pool, samples, [&](int s, int64_t begin, int64_t end) {
        real most;
        for (int64_t i = begin; i < end; i++) {
            doubles[i] = static_cast<double>(values[i]);
            most = zil::max(most, zil::fabs(values[i]));
        }
        largest[s] = most;
        search::chord_departures(m_grid.x, values, bends, begin, end);
        if (differences) search::scaled_differences(values, m_ts, 6, sixth, begin, end);
    });
    real &size = weight ? m_size_g : m_size_f;
    size = real();
    for (int s = 0; s < slices; s++) size = zil::max(size, largest[s]);
    // Only a peak far above the typical size can be a pole the grid has not hit: sixteen
    // times the median, which a pole between two samples exceeds by far.
    std::vector<double> sizes(samples);
    for (int64_t i = 0; i < samples; i++) sizes[i] = std::fabs(doubles[i]);
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    real typical(sizes[sizes.size() / 2]);
    top = search::largest_peaks(values, 3, typical * 16, false);
    real middle; // what the searches of these peaks measure from
    // A pole under a large constant (2e10 - 10/x) rises far above the typical departure
    // from the median, not above the values.
    bool const from_median = top.m_count == 0;
    if (from_median) {
        std::vector<double> signed_values = doubles;
        std::nth_element(signed_values.begin(), signed_values.begin() + signed_values.size() / 2,
                         signed_values.end());
        // The median sample itself, not its double: 1e30 - 10/x departs from a rounded 1e30
        // by far more than 10/x.
        double median = signed_values[signed_values.size() / 2];
        for (int64_t i = 0; i < samples; i++)
            if (doubles[i] == median) {
                middle = values[i];
                break;
            }
    }
    real noise = thresholds::rounding_of(size * m_width); // the departures are times a width
    zil::array<real> departures, sharp, &sharp_sixth = out.sharp_sixth;
    if (from_median) departures.resize(samples);
    sharp.resize(samples);
    // The rounding of the values over the sixth power of the smallest spacing, in t.
    real &sixth_noise = weight ? m_sixth_noise_g : m_sixth_noise_f;
    if (differences) {
        sixth_noise = thresholds::rounding_of(size) *
                      real(1 / std::pow(static_cast<double>(m_ts[1] - m_ts[0]), 6));
        sharp_sixth.resize(samples);
    }
    in_slices(m_pool, samples, [&](int, int64_t begin, int64_t end) {
        if (from_median)
            for (int64_t i = begin; i < end; i++) {
                departures[i] = values[i] - middle;
                sizes[i] = std::fabs(static_cast<double>(departures[i]));
            }
        standing_out(bends, 4, 4, noise, sharp, begin, end);
        if (differences) standing_out(sixth, 12, 8, sixth_noise, sharp_sixth, begin, end);
    });
    if (from_median) {
        std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
        real spread(sizes[sizes.size() / 2]);
        if (!spread.is_zero()) top = search::largest_peaks(departures, 3, spread * 16, false);
    }
    // The line each peak is measured from: its value at the peak's sample and its slope.
    for (int64_t k = 0; k < top.m_count; k++) {
        at.push(middle);
        slope.push(real());
    }
    // A pole under a steep trend (29 - 685 x + 0.2 / x on [-1.2, 2]) stands out from neither,
    // and a zero of the trend beside it, between the same two samples, leaves their signs
    // alike. It shows in the departures from the chords of neighbours, which fall like the
    // cube of the distance from a pole: a departure sixteen times those four samples away on
    // both sides is looked at. A pole anywhere between two samples gives more than 70 times,
    // while a smooth function's curvature changes little over eight samples; a kink also
    // passes, and its search finds nothing that grows.
    out.first_bend = top.m_count;
    for (int i : search::largest_peaks(sharp, 3, noise, false)) {
        bool known = false;
        for (int j : top) known = known || j == i;
        if (known) continue;
        top.push(i);
        real pair = m_grid.x[i + 1] - m_grid.x[i - 1];
        at.push(values[i] - bends[i] / pair);
        slope.push((values[i + 1] - values[i - 1]) / pair);
    }
    return out;
}

// Whether the values grow without bound near suspect k (1) or meet a value that is not
// finite (2), with the point; 0 where they do not.
int preparation::pole_near(zil::array<real> const &values, bool weight,
                           pole_suspects const &suspects, int k, real &where) const
{
    int64_t const count = values.m_count - 1;
    zil::array<real> const &at = suspects.at, &slope = suspects.slope;
    int64_t const first_bend = suspects.first_bend;
    int64_t i = suspects.top[k];
    real const &x0 = m_grid.x[i];
    search::function v = [&](real const &x) {
        real y = weight ? g_at(x) : f_at(x);
        if (y.is_marker()) return y;
        return zil::fabs(y - (at[k] + slope[k] * (x - x0)));
    };
    real lo = i > 0 ? m_grid.x[i - 1] : m_grid.x[i];
    real hi = i < count ? m_grid.x[i + 1] : m_grid.x[i];
    search::point narrow;
    narrow.x = x0;
    narrow.value = zil::fabs(values[i] - at[k]);
    // At an end the growth shows in the neighbours below; inside, a search to two widths
    // of bracket follows the growth to the pole.
    if (i > 0 && i < count) {
        search::point wide =
            search::maximum(v, lo, hi, narrow.x, narrow.value, zil::ldexp(m_width, -60));
        if (wide.failed) {
            where = wide.x;
            return 2;
        }
        // A bend towards a pole has grown by far more than 2^10 at the first search's
        // tolerance; one that has not is a kink or a step, and the second search, which
        // would crawl along it by golden sections, is spared.
        if (k >= first_bend && !(wide.value > zil::ldexp(narrow.value, 10))) {
            narrow = wide;
        } else {
            real radius = zil::ldexp(m_width, -50);
            real lo2 = zil::max(lo, wide.x - radius), hi2 = zil::min(hi, wide.x + radius);
            narrow = search::maximum(v, lo2, hi2, wide.x, wide.value, zil::ldexp(m_width, -160));
            if (narrow.failed) {
                where = narrow.x;
                return 2;
            }
            if (narrow.value > wide.value * 2) {
                where = narrow.x;
                return 1;
            }
        }
    }
    // A peak that is a single point far above its neighbours: compare the values at two
    // distances on each side; a pole grows with the inverse of the distance.
    for (int side = -1; side <= 1; side += 2) {
        real far = zil::ldexp(m_width, -40), close = zil::ldexp(m_width, -80);
        if (side < 0) {
            far = -far;
            close = -close;
        }
        real xf = narrow.x + far, xc = narrow.x + close;
        if (xf < m_problem.xmin || xf > m_problem.xmax) continue;
        real vf = v(xf), vc = v(xc);
        if (vf.is_marker() || vc.is_marker() || vc > zil::ldexp(vf, 20)) {
            where = narrow.x;
            return 1;
        }
    }
    return 0;
}

// Whether a pole that a look found near `where` is one: a finite peak narrower than any grid
// (exp(-1e12 (x - 1/3)^2), 1/((x - 1/3)^2 + 1e-30)) also grows at every distance the looks
// measure, down to 2^-160 of the width. The top of |v| within 2^-100 of the width (a zero
// search places a pole to 2^-120 of it) is searched to 2^-450 of it; a pole's values there still
// grow by 2^100 and more from 2^-300 to 2^-420 of the width from it, where a finite peak has
// levelled off to its last few bits.
bool preparation::grows_without_bound(bool weight, real const &where) const
{
    search::function v = [&](real const &x) {
        real y = weight ? g_at(x) : f_at(x);
        return y.is_marker() ? y : zil::fabs(y);
    };
    real base = v(where);
    if (base.is_marker()) return true;
    real lo = zil::max(m_problem.xmin, where - zil::ldexp(m_width, -100));
    real hi = zil::min(m_problem.xmax, where + zil::ldexp(m_width, -100));
    search::point top = search::maximum(v, lo, hi, where, base, zil::ldexp(m_width, -450), 1000);
    if (top.failed || top.value.is_marker()) return true;
    for (int side = -1; side <= 1; side += 2) {
        real far = zil::ldexp(m_width, -300), close = zil::ldexp(m_width, -420);
        if (side < 0) {
            far = -far;
            close = -close;
        }
        if (top.x + far < m_problem.xmin || top.x + far > m_problem.xmax) continue;
        real vf = v(top.x + far), vc = v(top.x + close);
        if (vf.is_marker() || vc.is_marker()) return true;
        if (zil::fabs(vc - vf) > zil::ldexp(zil::max(vc, vf), -20)) return true;
    }
    return false;
}

// A value that grows without bound towards a point of the range is a pole: the largest |v|
// near the biggest sampled peaks is searched to two widths of bracket, and one that is still
// growing at the narrower one is not finite there. Each peak is measured from a line: the
// median sample for a peak above a constant, the chord of its neighbours for one on a trend.
bool preparation::check_poles(zil::array<real> const &values, bool weight)
{
    pole_suspects suspects = suspects_of(values, weight);
    int64_t const count = suspects.top.m_count;
    if (count == 0) return check_hidden_poles(values, weight, suspects.sharp_sixth);
    zil::array<int> found;
    found.resize(count, 0);
    zil::array<real> where;
    where.resize(count);
    m_pool.run(static_cast<int>(count),
               [&](int k) { found[k] = pole_near(values, weight, suspects, k, where[k]); });
    real snap = zil::ldexp(m_width, -150);
    for (int64_t k = 0; k < count; k++) {
        if (!found[k] || !grows_without_bound(weight, where[k])) continue;
        return fail(pole_message(m_names, weight, where[k], snap));
    }
    return check_hidden_poles(values, weight, suspects.sharp_sixth);
}

// A pole whose residue is small beside a curved trend (100 exp(5x) - 0.01 / (x - 0.3) on
// [-1, 1]) bends no chord far beyond the trend's own bends. But the trend's sixth divided
// differences change smoothly from sample to sample (they vanish for a polynomial of degree
// 5), while a pole's fall like the seventh power of the distance: they stand out there, a
// thousand times and more, where a smooth function's change little over sixteen samples.
// The sixth differences and those of them that stand out (`sharp`) come from the rounds of
// check_poles, with their noise.
bool preparation::check_hidden_poles(zil::array<real> const &values, bool weight,
                                     zil::array<real> const &sharp)
{
    int64_t count = values.m_count - 1;
    if (count < hidden_pole_samples) return true;
    real const &noise = weight ? m_sixth_noise_g : m_sixth_noise_f;
    // Only samples that stand out: where nothing does (f = 0), the peaks of nothing are none.
    // Spikes come in rows (a power of cos has one every pi): the largest sixteen are looked at.
    zil::array<int> suspects;
    for (int i : search::largest_peaks(sharp, 16, noise, false))
        if (!sharp[i].is_zero()) suspects.push(i);
    if (suspects.m_count == 0) return true;
    zil::array<bool> found;
    found.resize(suspects.m_count, false);
    zil::array<real> where;
    where.resize(suspects.m_count);
    for (int64_t k = 0; k < suspects.m_count; k++) {
        int64_t i = suspects[k];
        found[k] = zooms_to_pole(weight, m_grid.x[i - 2], m_grid.x[i + 2], where[k],
                                 weight ? nullptr : &m_features);
    }
    for (int64_t k = 0; k < suspects.m_count; k++) {
        if (!found[k] || !grows_without_bound(weight, where[k])) continue;
        return fail(pole_message(m_names, weight, where[k], zil::ldexp(m_width, -150)));
    }
    return true;
}

// Whether the values in [lo, hi] grow without bound towards a point, and where. The bracket
// is sampled at 33 points and narrowed to the two spacings around the sample of the largest
// second difference, six times: the nearest sample of a pole comes closer at each step, so
// that the largest second difference times the spacing stays (or grows), where for a step it
// shrinks with the spacing, for a kink with its square, and for anything smooth faster still.
bool preparation::zooms_to_pole(bool weight, real lo, real hi, real &where,
                                zil::array<real> *seen) const
{
    constexpr int points = 32, rounds = 6;
    real first;
    for (int round = 0; round < rounds; round++) {
        real values[points + 1], xs[points + 1];
        real step = (hi - lo) / points;
        m_pool.run(points + 1, [&](int j) {
            xs[j] = j == points ? hi : lo + step * j;
            values[j] = weight ? g_at(xs[j]) : f_at(xs[j]);
        });
        int top = 1;
        real largest;
        for (int j = 1; j < points; j++) {
            if (values[j - 1].is_marker() || values[j].is_marker() || values[j + 1].is_marker()) {
                where = values[j - 1].is_marker() ? xs[j - 1]
                                                  : (values[j].is_marker() ? xs[j] : xs[j + 1]);
                return true;
            }
            real d = zil::fabs(values[j - 1] - values[j] * 2 + values[j + 1]);
            if (d > largest) {
                largest = d;
                top = j;
            }
        }
        if (seen)
            for (int j = top - 1; j <= top + 1; j++) seen->push(xs[j]);
        real measure = largest * step;
        if (round == 0) first = measure;
        if (!(measure > zil::ldexp(first, -16))) return false;
        lo = xs[top - 1];
        hi = xs[top + 1];
    }
    // The pole itself, to far below any printed digit: the largest |v| in the last bracket.
    real middle = (lo + hi) / 2;
    real base = weight ? g_at(middle) : f_at(middle);
    if (base.is_marker()) {
        where = middle;
        return true;
    }
    search::function v = [&](real const &x) {
        real y = weight ? g_at(x) : f_at(x);
        if (y.is_marker()) return y;
        return zil::fabs(y);
    };
    search::point m =
        search::maximum(v, lo, hi, middle, zil::fabs(base), zil::ldexp(m_width, -160));
    where = m.x;
    return true;
}

// A pole of odd order between two samples shows as a change of sign: where the values change
// sign, a zero search converges either to a zero, where the value is small, or to the pole,
// where it has grown far beyond both samples. Besides the grid, points at geometric distances
// from each end (2^-10 to 2^-70 of the width) are looked at, where the grid of a very wide
// range is too coarse for what lies close to an end (2/x on [-2e10, 2]).
bool preparation::check_sign_changes(bool weight)
{
    zil::array<real> const &sampled_values = weight ? m_grid.g : m_grid.f;
    zil::array<real> const &extra = m_ends.x;
    zil::array<real> const &extra_values = weight ? m_ends.g : m_ends.f;
    for (int64_t k = 0; k < extra.m_count; k++)
        if (extra_values[k].is_marker()) return fail_not_finite(extra[k], real());
    // The grid and the points near the ends in one increasing sequence; a point already there
    // (on the grid, or an earlier one of the ends') is not added again.
    zil::array<int64_t> order;
    for (int64_t k = 0; k < extra.m_count; k++) order.push(k);
    // Equal points keep their first place (a stable order; std::stable_sort's buffer trips
    // AddressSanitizer's allocation check in this library).
    std::sort(order.begin(), order.end(), [&](int64_t a, int64_t b) {
        return extra[a] < extra[b] || (!(extra[b] < extra[a]) && a < b);
    });
    // The sequence refers to the points and values where they are, not copies of them.
    zil::array<real const *> xs, vs;
    int64_t const grid_count = m_grid.x.m_count;
    xs.reserve(grid_count + extra.m_count);
    vs.reserve(grid_count + extra.m_count);
    int64_t next = 0;
    for (int64_t i = 0; i <= grid_count; i++) {
        for (; next < order.m_count && (i == grid_count || extra[order[next]] <= m_grid.x[i]);
             next++) {
            real const &x = extra[order[next]];
            if (i < grid_count && x == m_grid.x[i]) continue;
            if (xs.m_count > 0 && x == *xs[xs.m_count - 1]) continue;
            xs.push(&x);
            vs.push(&extra_values[order[next]]);
        }
        if (i == grid_count) break;
        xs.push(&m_grid.x[i]);
        vs.push(&sampled_values[i]);
    }
    zil::array<int64_t> changes;
    for (int64_t i = 0; i + 1 < xs.m_count; i++)
        if (!vs[i]->is_zero() && !vs[i + 1]->is_zero() &&
            vs[i]->is_negative() != vs[i + 1]->is_negative())
            changes.push(i);
    zil::array<real> poles;
    poles.resize(changes.m_count);
    zil::array<bool> found;
    found.resize(changes.m_count, false);
    search::function v = [&](real const &x) { return weight ? g_at(x) : f_at(x); };
    m_pool.run(static_cast<int>(changes.m_count), [&](int k) {
        int64_t i = changes[k];
        search::point z =
            search::zero(v, *xs[i], *vs[i], *xs[i + 1], *vs[i + 1], zil::ldexp(m_width, -120));
        real bound = zil::max(zil::fabs(*vs[i]), zil::fabs(*vs[i + 1]));
        if (z.failed || zil::fabs(z.value) > zil::ldexp(bound, 20)) {
            found[k] = true;
            poles[k] = z.x;
        }
    });
    real snap = zil::ldexp(m_width, -110);
    for (int64_t k = 0; k < changes.m_count; k++) {
        if (!found[k] || !grows_without_bound(weight, poles[k])) continue;
        return fail(pole_message(m_names, weight, poles[k], snap));
    }
    return true;
}

// A function whose samples turn at most of them (cos(x) on [-2e10, 2] turns about 3e9 times)
// can do anything between them: no scan on this grid could confirm an error.
// 0, where functions keep their features, is looked at once when it is inside the range: a
// pole there under a constant too large for it to show anywhere else
// (1e165 - 10/x: 10/x is below the constant's rounding beyond 1e-10 of 0, and a limit there
// agrees with 1e165 to far more digits than any test of one asks), log(abs(x)), or a spike
// there narrower than anything (cos(x)^(311523^12) + x), which the test of resolution then
// sees when 0 is on no sample.
bool preparation::check_origin()
{
    if (!(m_problem.xmin < real() && m_problem.xmax > real())) return true;
    int64_t at = 0;
    while (m_grid.x[at].is_negative()) at++;
    // On a sample, 0 may still hold a pole whose limit agreed with the constant (1e165 -
    // 100/x on [-2, 2]); only its value is known already.
    bool sampled = m_grid.x[at].is_zero();
    real const &raw = m_origin_raw; // f->value(0), from the sampling
    bool none = raw.is_marker() || beyond_any_value(raw);
    if (none) {
        // No value: where f grows without bound its steps towards 0, at 2^-20, 2^-50 and
        // 2^-80 of the width, do not shrink (they grow for a pole, stay for a logarithm);
        // towards a limit (sin(x)/x) or each side of a jump (atan(1/x)) they shrink by about
        // 2^-30. A pole under a large constant (1e265 - 10/x) shows only where its term rises
        // above the constant's rounding: where the first steps find f constant to the last
        // bit, they go on to 2^-560 of the width, below any point a rounding can put next to
        // 0, and a pole's steps there grow by one factor, 2^30 for each order, step after
        // step. (Where f varies, the growth of its own rounding deep down, the 0 / 0 of
        // (exp(x) - 1) / x, or a bias like that of cos near 0, is not taken for one.)
        constexpr int steps = 19;
        real v[2][steps];
        m_pool.run(2 * steps, [&](int job) {
            int side = job / steps, k = job % steps;
            v[side][k] = f_at(zil::ldexp(m_width, -20 - 30 * k) * real(side ? 1 : -1));
        });
        for (int side = 0; side < 2; side++) {
            real const *w = v[side];
            bool grows = w[0].is_marker() || w[1].is_marker() || w[2].is_marker() ||
                         zil::ldexp(zil::fabs(w[2] - w[1]), 1) > zil::fabs(w[1] - w[0]);
            bool constant = !grows && w[1] == w[0] && w[2] == w[1] && w[3] == w[2];
            for (int k = 3; constant && k < steps && !grows; k++) {
                if (w[k].is_marker()) break; // below the range real resolves
                real d0 = w[k - 2] - w[k - 3], d1 = w[k - 1] - w[k - 2], d2 = w[k] - w[k - 1];
                if (d0.is_zero() || d1.is_zero() || d2.is_zero()) continue;
                real r1 = d1 / d0, r2 = d2 / d1;
                real const least = zil::ldexp(zil::real_one(), 29);
                grows = r1 >= least && r2 >= least &&
                        zil::fabs(r2 / r1 - zil::real_one()) < zil::ldexp(zil::real_one(), -10);
            }
            if (grows) return fail(pole_message(m_names, false, real(), real()));
        }
    }
    if (sampled) return true;
    // The value as a sample has it: f's own, or its limit for 0 / 0 and the like.
    real v = none || raw.is_zero() ? f_at(real()) : raw;
    if (v.is_marker()) return true;
    m_origin_index = at;
    m_origin_value = v;
    return true;
}

bool preparation::check_resolution(bool weight)
{
    zil::array<real> const &values = weight ? m_grid.g : m_grid.f;
    real size = weight ? m_size_g : m_size_f;
    bool origin = !weight && m_origin_index >= 0;
    if (origin) size = zil::max(size, zil::fabs(m_origin_value));
    real noise = thresholds::rounding_of(size);
    // A weight may rise steeply on purpose (a cap near a point where it would grow without
    // bound); a spike of f is a feature the grid cannot see the like of. Spikes are measured
    // from the median sample, so that a constant under them (cos(x)^975 + 22) does not hide
    // them, and from the lines of their neighbours, so that a trend (cos(x)^733 + 22 x) does
    // not either.
    auto from_median = [&](zil::array<real> const &vs) {
        zil::array<real> sorted = vs;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.m_count / 2, sorted.end(),
                         [](real const &a, real const &b) { return a < b; });
        real middle = sorted[sorted.m_count / 2];
        zil::array<real> departures;
        departures.resize(vs.m_count);
        for (int64_t i = 0; i < vs.m_count; i++) departures[i] = vs[i] - middle;
        return search::isolated_spike(departures, noise);
    };
    // Again with f at 0 among the samples, when it was looked at there; the grid alone as
    // well, since a spike at 0 seen by a sample beside it looks wider with 0 among them.
    zil::array<real> xs0, vs0;
    if (origin) {
        xs0.reserve(m_grid.x.m_count + 1);
        vs0.reserve(m_grid.x.m_count + 1);
        for (int64_t i = 0; i < m_grid.x.m_count; i++) {
            if (i == m_origin_index) {
                xs0.push(real());
                vs0.push(m_origin_value);
            }
            xs0.push(m_grid.x[i]);
            vs0.push(values[i]);
        }
    }
    // A fast wave under a trend (cos(x^32) + x^2 on [-1, 11]) leaves the samples in order but
    // makes the bends of their chords turn at most of them, where a trend's bends change
    // smoothly; one far below the trend's size (cos(x^32) + x^2 on [0, 11151], 1e-8 of it)
    // still makes the sixth differences turn, where a trend's vanish or change smoothly.
    zil::array<real> const &bends = weight ? m_bends_g : m_bends_f;
    zil::array<real> const &sixth = weight ? m_sixth_g : m_sixth_f;
    // The looks are independent of each other: each is a job of its own, and the decision is
    // theirs together, as when they ran in turn.
    bool seen[7] = {};
    m_pool.run(7, [&](int job) {
        bool &s = seen[job];
        if (job == 0)
            s = !weight && from_median(values);
        else if (job == 1)
            s = !weight && search::spike_over_trend(m_grid.x, values, noise);
        else if (job == 2)
            s = origin && from_median(vs0);
        else if (job == 3)
            s = origin && search::spike_over_trend(xs0, vs0, noise);
        else if (job == 4)
            s = bends.m_count == values.m_count &&
                search::under_resolved(bends, thresholds::rounding_of(size * m_width));
        else if (job == 5)
            s = sixth.m_count == values.m_count &&
                search::under_resolved(sixth, weight ? m_sixth_noise_g : m_sixth_noise_f);
        else
            s = search::under_resolved(values, noise);
    });
    bool found = seen[0] || seen[1] || seen[2] || seen[3];
    bool wave = seen[4] || seen[5];
    if (!found && !wave && !seen[6]) return true;
    return fail(zil::String::format("%s varies too fast to resolve on this range: %s",
                                    weight ? "weight function" : "function",
                                    weight ? m_problem.g_text.c_str() : m_problem.f_text.c_str()));
}

} // namespace first_look_detail
