// The first look at a problem, before any iteration, from values on a dense grid: points where
// f or g is not finite, poles (values that grow without bound as a bracket around them
// shrinks), functions that vary too fast for the grid, zeros of the weight (allowed where f
// vanishes at least as fast: the polynomial then carries the zero, p = (x - a)^k q), the powers
// a list leaves out, and symmetry. Where features lie that the grid cannot resolve (a dip of
// the weight to a small value that is no zero, 0, a spike of f between samples) points are
// packed around them for every scan.
#include "engine/first_look.h"

#include "engine/function_limits.h"
#include "engine/grid.h"
#include "engine/messages.h"
#include "engine/search.h"
#include "engine/thresholds.h"
#include "engine/weight_dips.h"

#include "zil/math/real_math.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using zil::real;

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

class preparation
{
  public:
    preparation(minimax_problem const &problem, worker_pool &pool)
        : m_names(names_of(problem)), m_problem(problem), m_pool(pool)
    {
        m_width = problem.xmax - problem.xmin;
        m_snap =
            thresholds::rounding_of(zil::max(zil::fabs(problem.xmin), zil::fabs(problem.xmax)));
    }

    // False with the message when the problem cannot be solved as posed.
    bool run(zil::array<int> const &powers);
    // What the look found, when it is done.
    first_look_result result(bool ok)
    {
        first_look_result out;
        out.ok = ok;
        out.message = m_message;
        out.reduced = std::move(m_out);
        out.samples = std::move(m_grid);
        return out;
    }

  private:
    zil::String m_message;
    problem_names m_names;
    // The problem for the exchange and what turns its result into the user's polynomial.
    reduced_problem m_out;
    real f_at(real const &x) const
    {
        return finite_value(*m_problem.f, x, m_problem.xmin, m_problem.xmax);
    }
    real g_at(real const &x) const
    {
        if (!m_problem.g) return zil::real_one();
        return finite_value(*m_problem.g, x, m_problem.xmin, m_problem.xmax);
    }
    bool fail(zil::String const &message)
    {
        m_message = message;
        return false;
    }
    bool fail_not_finite(real const &x, real const &snap)
    {
        return fail(not_finite_message(m_names, x, snap));
    }
    bool sample();
    bool check_poles(zil::array<real> const &values, bool weight);
    // The peaks a pole may hide behind, the lines they are measured from (a constant, or the
    // chord of the neighbours from first_bend on), and the sixth differences standing out.
    struct pole_suspects
    {
        zil::array<int> top;
        zil::array<real> at, slope;
        int64_t first_bend = 0;
        zil::array<real> sharp_sixth;
    };
    pole_suspects suspects_of(zil::array<real> const &values, bool weight);
    int pole_near(zil::array<real> const &values, bool weight, pole_suspects const &suspects, int k,
                  real &where) const;
    bool check_hidden_poles(zil::array<real> const &values, bool weight,
                            zil::array<real> const &sharp);
    bool zooms_to_pole(bool weight, real lo, real hi, real &where,
                       zil::array<real> *seen = nullptr) const;
    bool check_sign_changes(bool weight);
    bool check_origin();
    bool check_resolution(bool weight);
    bool find_weight_zeros();
    bool sample_near_dips();
    // False with the message where the zero cannot be levelled; `no_zero`, when given, is set
    // where the values do not fall towards a after all.
    bool add_zero(real const &a, bool *no_zero = nullptr);
    int order_at(bool weight, real const &a) const;
    bool choose_powers(zil::array<int> const &powers);
    int symmetry(real_function const &f) const;

    minimax_problem const &m_problem;
    worker_pool &m_pool;
    real m_width, m_snap;
    sampled_values m_grid;
    // f and g at points towards each end, 2^-10 to 2^-70 of the width from it.
    sampled_values m_ends;
    // f at 0, when 0 is inside the range, on no sample, and f is finite there; the index of
    // the first sample above it.
    int64_t m_origin_index = -1;
    real m_origin_value;
    // f's own value at 0 (no limit), when the range holds 0.
    real m_origin_raw;
    // Dips of |g| to a small value that is not a zero.
    zil::array<weight_dip> m_dips;
    // Where the zooms of the hidden-pole look found a feature of f narrower than the grid that
    // is no pole (a spike between samples under a trend with no fourth differences of its own,
    // cos(x)^5343 + x^2): the points around it of each zoom, for the scans.
    zil::array<real> m_features;
    // The departures of the samples of f and of g from the chords of their neighbours.
    zil::array<real> m_bends_f, m_bends_g;
    // Their sixth differences over the local spacing, and what rounding leaves of those.
    zil::array<real> m_sixth_f, m_sixth_g;
    real m_sixth_noise_f, m_sixth_noise_g;
    // The largest |f| and |g| on the grid.
    real m_size_f, m_size_g;
    // The grid in t, chebyshev_grid of its count.
    zil::array<real> m_ts;
    // Grids of fewer samples have no sixth differences worth a look.
    static constexpr int64_t hidden_pole_samples = 16;
};

bool preparation::sample()
{
    int count = scan_grid_count(top_power(m_problem));
    real center = (m_problem.xmax + m_problem.xmin) / 2;
    real half = m_width / 2;
    m_grid.x.resize(count + 1);
    m_grid.f.resize(count + 1);
    m_grid.g.resize(count + 1);
    // The points close to the ends that the look for sign changes adds are sampled with the
    // grid, rather than in a round of their own after the checks before it.
    for (int k = 10; k <= 70; k += 2) {
        m_ends.x.push(m_problem.xmin + zil::ldexp(m_width, -k));
        m_ends.x.push(m_problem.xmax - zil::ldexp(m_width, -k));
    }
    int64_t const ends = m_ends.x.m_count;
    m_ends.f.resize(ends);
    m_ends.g.resize(ends);
    auto sample_at = [&](int64_t i, real const &x) {
        m_grid.x[i] = x;
        m_grid.f[i] = f_at(x);
        m_grid.g[i] = g_at(x);
    };
    // The grid's points are cosines to 512 bits, one rotation after another, a long serial
    // computation the first time a size is asked for: one job takes it while the others
    // sample what needs no grid, the points near the ends and the ends themselves, and f's
    // own value at 0 for the look at the origin when the range holds 0.
    constexpr int end_slices = 32;
    int64_t const first_points = ends + 2;
    bool const origin_inside = m_problem.xmin < real() && m_problem.xmax > real();
    m_pool.run(1 + end_slices + (origin_inside ? 1 : 0), [&](int job) {
        if (job == 0) {
            m_ts = chebyshev_grid(count);
            return;
        }
        if (job == 1 + end_slices) {
            m_origin_raw = m_problem.f->value(real());
            return;
        }
        for (int64_t i = job - 1; i < first_points; i += end_slices) {
            if (i >= ends) {
                sample_at(i == ends ? 0 : count, i == ends ? m_problem.xmin : m_problem.xmax);
                continue;
            }
            m_ends.f[i] = f_at(m_ends.x[i]);
            if (m_problem.g) m_ends.g[i] = g_at(m_ends.x[i]);
        }
    });
    zil::array<real> const &ts = m_ts;
    constexpr int slices = 16;
    m_pool.run(slices, [&](int s) {
        for (int64_t i = 1 + s; i < count; i += slices) sample_at(i, ts[i] * half + center);
    });
    // The lowest point where f or g is not finite names the failure.
    for (int i = 0; i <= count; i++)
        if (m_grid.f[i].is_marker() || m_grid.g[i].is_marker())
            return fail_not_finite(m_grid.x[i], real());
    if (m_problem.g) {
        bool all_zero = true;
        for (real const &g : m_grid.g) all_zero = all_zero && g.is_zero();
        if (all_zero) return fail_not_finite(m_grid.x[0], real());
    }
    return true;
}

// The peaks of the values that may hide a pole, each with the line it is measured from, and
// the sixth differences that stand out, for check_hidden_poles.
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
        if (!found[k]) continue;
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
        if (!found[k]) continue;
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
        if (!found[k]) continue;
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

// The order of the zero of f (weight false) or g at a, from the ratio of values at two small
// distances inside the range; 0 when the value at a is not small.
int preparation::order_at(bool weight, real const &a) const
{
    real h = zil::ldexp(m_width, -40);
    if (a + h > m_problem.xmax) h = -h;
    real at = zil::fabs(weight ? g_at(a) : f_at(a));
    real v1 = zil::fabs(weight ? g_at(a + h) : f_at(a + h));
    real v2 = zil::fabs(weight ? g_at(a + h / 2) : f_at(a + h / 2));
    if (v2.is_zero()) return at.is_zero() ? 8 : 0; // vanishes beyond any order resolved here
    // Not a zero unless the value at a is far below the values close by.
    if (at > zil::ldexp(v2, -100)) return 0;
    double ratio = static_cast<double>(v1 / v2);
    int k = 0;
    while (k < 8 && ratio > 1.5) {
        ratio /= 2;
        k++;
    }
    return k;
}

bool preparation::add_zero(real const &a0, bool *no_zero)
{
    real a = a0;
    // A zero found by a search is known to its tolerance, and the search of a dip stops at
    // about the square root of the precision: a natural point (0, an end) close by that is a
    // zero too is the zero, exactly.
    if (zil::fabs(a) <= m_snap) a = real();
    for (real const &natural : {real(), m_problem.xmin, m_problem.xmax}) {
        if (natural < m_problem.xmin || natural > m_problem.xmax) continue;
        // ... and only one where g is nothing but rounding: x + 1 - 1e-100 vanishes 1e-100
        // inside the end -1, not at it.
        if (zil::fabs(a - natural) <= zil::ldexp(m_width, -40) && order_at(true, natural) > 0 &&
            zil::fabs(g_at(natural)) <= m_out.weight_tiny) {
            a = natural;
            break;
        }
    }
    // A double zero's place is known only to about the square root of the precision, where
    // |g| falls below its rounding, yet p must carry the zero exactly: 1e-70 off it, a
    // relative error through (x - 0.5)^2 grows like 1e-70 / (x - 0.5) next to it, and the
    // exchange settled on p = 0, an error of 1. Most such zeros have a short exact place,
    // where g vanishes exactly (0.5 for (x - 0.5)^2 and for 1 - cos(x - 0.5)): the shortest
    // within the search's reach is taken.
    if (!a.is_zero() && !g_at(a).is_zero()) {
        real const reach = zil::ldexp(m_width, -240);
        int e = 0;
        zil::frexp(a, &e);
        for (int bits = 1; bits <= 300; bits++) {
            real s = zil::ldexp(zil::round(zil::ldexp(a, bits - e)), e - bits);
            if (zil::fabs(s - a) > reach || s < m_problem.xmin || s > m_problem.xmax) continue;
            if (g_at(s).is_zero()) {
                a = s;
                break;
            }
            // Past the reach's own bits every shorter place was looked at.
            if (zil::fabs(s - a) <= zil::ldexp(reach, -60)) break;
        }
    }
    for (real const &r : m_out.roots)
        if (zil::fabs(r - a) <= m_snap) return true;
    zil::String at = point_text(a, m_problem.digits);
    int kg = order_at(true, a);
    // Values that do not fall towards a are no zero: a weight of a wide range (exp(-300 x) at
    // its small end), or a single point of rounding whose neighbours give the limit.
    if (kg == 0) {
        if (no_zero) *no_zero = true;
        return true;
    }
    int kf = order_at(false, a);
    bool at_end = a == m_problem.xmin || a == m_problem.xmax;
    if (kf == 0 && kg == 1 && at_end && !m_out.offset_set) {
        // A simple zero of g at an end where f does not vanish: the weighted error stays
        // finite only for p(a) = f(a), so p = f(a) + (x - a) q.
        m_out.offset = f_at(a);
        m_out.offset_set = true;
        m_out.roots.push(a);
        m_out.orders.push(1);
        m_out.weight_zeros.push(a);
        m_out.weight_orders.push(1);
        return true;
    }
    if (kf < kg)
        return fail(zil::String::format("weight function vanishes at x = %s, where the "
                                        "weighted error cannot be levelled: %s",
                                        at.c_str(), m_problem.g_text.c_str()));
    m_out.roots.push(a);
    m_out.orders.push(kg);
    m_out.weight_zeros.push(a);
    m_out.weight_orders.push(kg);
    return true;
}

// Zeros of g: sampled exactly, between samples of opposite sign, or at a dip of |g| to
// nothing.
bool preparation::find_weight_zeros()
{
    if (!m_problem.g) return true;
    zil::array<real> const &g = m_grid.g;
    int64_t count = g.m_count - 1;
    real scale;
    for (real const &v : g)
        if (zil::fabs(v) > scale) scale = zil::fabs(v);
    m_out.weight_tiny = thresholds::rounding_of(scale);
    search::function gv = [&](real const &x) { return g_at(x); };
    for (int64_t i = 0; i <= count; i++) {
        if (g[i].is_zero()) {
            if (!add_zero(m_grid.x[i])) return false;
            continue;
        }
        if (i < count && !g[i + 1].is_zero() && g[i].is_negative() != g[i + 1].is_negative()) {
            search::point z = search::zero(gv, m_grid.x[i], g[i], m_grid.x[i + 1], g[i + 1],
                                           zil::ldexp(m_width, -500));
            if (z.failed) return fail_not_finite(z.x, real());
            if (!add_zero(z.x)) return false;
            continue;
        }
        // The dip of |g| beside a change of sign is that zero's, found already from the
        // change: its bottom, found only to about 2^-250, would add the zero twice (p would
        // carry (x - 0.3)^2 for the simple zero of log1p((x - 0.3) / 1.5), an error of 1).
        dip_look look = classify_dip(m_problem, m_grid, i, scale);
        if (look.failed) return fail_not_finite(look.bottom.x, real());
        if (!look.dips) continue;
        if (look.below) {
            // A bottom below 2^-400 of the weight that does not fall towards a point is a
            // dip all the same (x^20 + 1e-153, flat at 1e-153 within 1e-8 of 0), whose lobes
            // the scans must see as closely as any dip's.
            bool no_zero = false;
            if (!add_zero(look.bottom.x, &no_zero)) return false;
            if (!no_zero) continue;
        }
        m_dips.push(look.dip);
        if (look.corner && !add_zero(look.corner_x)) return false;
    }
    return true;
}

// The points packed around the dips of g that are no zeros, features of f, and 0.
bool preparation::sample_near_dips()
{
    zil::array<weight_dip> dips;
    for (weight_dip const &d : m_dips) {
        bool root = false;
        for (real const &r : m_out.roots) root = root || (d.lo <= r && r <= d.hi);
        if (!root) dips.push(d);
    }
    real bad;
    // 0, where functions keep their features, inside the range and on no sample: a spike there
    // narrower than the spacing (cos(x)^4131 + x on [-7, 1]) is otherwise seen by no scan.
    zil::array<real> extra = m_features;
    if (m_origin_index >= 0) extra.push(real());
    if (!pack_close_points(m_problem, &m_pool, dips, extra, m_grid, bad))
        return fail_not_finite(bad, real());
    return true;
}

// +1 when f is even on the symmetric range, -1 when odd, 0 otherwise, from the grid.
int preparation::symmetry(real_function const &) const
{
    if (!(m_problem.xmin == -m_problem.xmax)) return 0;
    int64_t count = m_grid.x.m_count - 1;
    // The largest |f| and |g| on the grid, as the look for poles found them; g is one there
    // without a weight.
    real const &fs = m_size_f;
    real const gs = m_problem.g ? m_size_g : zil::real_one();
    bool even = true, odd = true, weight_even = true;
    real ft = zil::ldexp(fs, -thresholds::noise_bits), gt = zil::ldexp(gs, -thresholds::noise_bits);
    // Each pair of samples once: a difference and a sum have the same magnitude taken from
    // either end.
    for (int64_t i = 0; i <= count / 2; i++) {
        real const &a = m_grid.f[i];
        real const &b = m_grid.f[count - i];
        even = even && zil::fabs(a - b) <= ft;
        odd = odd && zil::fabs(a + b) <= ft;
        weight_even =
            weight_even && zil::fabs(zil::fabs(m_grid.g[i]) - zil::fabs(m_grid.g[count - i])) <= gt;
    }
    if (!weight_even) return 0;
    if (even) return 1;
    if (odd) return -1;
    return 0;
}

bool preparation::choose_powers(zil::array<int> const &powers)
{
    m_out.xmin = m_problem.xmin;
    m_out.xmax = m_problem.xmax;
    int n = powers[powers.m_count - 1];
    bool dense = powers.m_count == n + 1;
    int parity = symmetry(*m_problem.f);
    // Dividing by x^k at 0 changes the parity of f by that of k; any other factor breaks the
    // symmetry.
    int shift = 0;
    for (int64_t i = 0; i < m_out.roots.m_count; i++) {
        if (!m_out.roots[i].is_zero() || m_out.offset_set) parity = 0;
        shift += m_out.orders[i];
    }
    if (shift % 2 == 1) parity = -parity;
    if (dense) {
        m_out.parity = parity;
        for (int k = 0; k <= n; k++) m_out.powers.push(k);
        return true;
    }
    bool same_parity = true;
    for (int k : powers) same_parity = same_parity && (k - powers[0]) % 2 == 0;
    bool symmetric = m_problem.xmin == -m_problem.xmax;
    zil::String range =
        zil::String::format("[%s, %s]", point_text(m_problem.xmin, m_problem.digits).c_str(),
                            point_text(m_problem.xmax, m_problem.digits).c_str());
    if (symmetric && same_parity) {
        int want = powers[0] % 2 == 0 ? 1 : -1;
        if (parity != want)
            return fail(zil::String::format("the chosen powers are all %s, but f is not %s on %s",
                                            want > 0 ? "even" : "odd", want > 0 ? "even" : "odd",
                                            range.c_str()));
        // The error is even: the half range carries the whole problem.
        m_out.xmin = real();
    } else if (m_problem.xmin < real() && m_problem.xmax > real()) {
        return fail(zil::String::format("the chosen powers do not form a Chebyshev system on %s "
                                        "(a range with 0 inside needs all powers 0..n, or one "
                                        "parity on a symmetric range)",
                                        range.c_str()));
    }
    // The lowest power becomes a factor x^k of the polynomial, as a zero of the weight would.
    int k0 = powers[0];
    if (k0 > 0) {
        bool zero_inside = !(m_out.xmin > real()) && !(m_out.xmax < real());
        if (zero_inside) {
            real f0 = f_at(real());
            real scale;
            for (real const &v : m_grid.f)
                if (zil::fabs(v) > scale) scale = zil::fabs(v);
            if (zil::fabs(f0) > thresholds::rounding_of(scale))
                return fail(zil::String::format(
                    "the chosen powers all vanish at x = 0.0, where f does not: %s",
                    m_problem.f_text.c_str()));
        }
        bool merged = false;
        for (int64_t i = 0; i < m_out.roots.m_count; i++)
            if (m_out.roots[i].is_zero()) {
                m_out.orders[i] += k0;
                merged = true;
            }
        if (!merged) {
            m_out.roots.push(real());
            m_out.orders.push(k0);
        }
    }
    for (int k : powers) m_out.powers.push(k - k0);
    return true;
}

bool preparation::run(zil::array<int> const &powers)
{
    if (!sample()) return false;
    if (!check_poles(m_grid.f, false)) return false;
    if (m_problem.g && !check_poles(m_grid.g, true)) return false;
    if (!check_sign_changes(false)) return false;
    if (m_problem.g && !check_sign_changes(true)) return false;
    if (!check_origin()) return false;
    if (!check_resolution(false)) return false;
    if (m_problem.g && !check_resolution(true)) return false;
    if (!find_weight_zeros()) return false;
    // The weight's one zero, exactly there, where f is not zero but only far below its size
    // (f(0) = -e under 1e266 x - e, 2^-875 of it): the polynomial meets f's own value there,
    // p = f(a) + (x - a)^k q, or the error grows like f(a) / (x - a) next to it.
    if (m_out.roots.m_count == 1 && !m_out.offset_set && g_at(m_out.roots[0]).is_zero()) {
        real at = f_at(m_out.roots[0]);
        if (!at.is_zero() && !at.is_marker()) {
            m_out.offset = at;
            m_out.offset_set = true;
        }
    }
    if (!sample_near_dips()) return false;
    int removed = 0;
    for (int k : m_out.orders) removed += k;
    bool dense = powers.m_count == powers[powers.m_count - 1] + 1;
    if (removed > 0 && !dense)
        return fail("a zero of the weight inside the range needs all powers 0..n");
    if (dense && removed > 0) {
        int n = powers[powers.m_count - 1] - removed;
        if (n < 0)
            return fail(zil::String::format("degree %d is too low for the zeros of the weight: %s",
                                            powers[powers.m_count - 1], m_problem.g_text.c_str()));
        zil::array<int> left;
        for (int k = 0; k <= n; k++) left.push(k);
        return choose_powers(left);
    }
    return choose_powers(powers);
}

} // namespace

first_look_result first_look(minimax_problem const &problem, zil::array<int> const &powers,
                             worker_pool &pool)
{
    preparation look(problem, pool);
    bool ok = look.run(powers);
    return look.result(ok);
}
