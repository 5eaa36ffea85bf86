// The first look at a problem, before any iteration, from values on a dense grid: points where
// f or g is not finite, poles (values that grow without bound as a bracket around them
// shrinks), functions that vary too fast for the grid, zeros of the weight (where f vanishes
// at least as fast the polynomial carries the zero, p = (x - a)^k q; elsewhere it meets f's
// value and derivatives there, p = H + (x - a)^k q), the powers a list leaves out, and
// symmetry. Where features lie that the grid cannot resolve (a dip of the weight to a small
// value that is no zero, 0, a spike of f between samples) points are packed around them for
// every scan.
#include "engine/first_look.h"
#include "engine/first_look_state.h"
#include "engine/grid.h"
#include "engine/search.h"
#include "engine/thresholds.h"

#include "zil/math/real_math.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using zil::real;

namespace first_look_detail {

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
    bool fractional = false;
    int k = conditions_at(a, fractional);
    // Values that do not fall towards a are no zero: a weight of a wide range (exp(-300 x) at
    // its small end), or a single point of rounding whose neighbours give the limit.
    if (k == 0) {
        if (no_zero) *no_zero = true;
        return true;
    }
    int kf = order_at(false, a);
    if (kf < k && !add_conditions(a, k)) return false;
    m_out.roots.push(a);
    m_out.orders.push(k);
    m_out.weight_zeros.push(a);
    m_out.weight_orders.push(k);
    if (fractional) m_out.vanishing_at.push(a);
    return true;
}

int preparation::conditions_at(real const &a, bool &fractional) const
{
    int k = order_at(true, a);
    fractional = false;
    real h = zil::ldexp(m_width, -40);
    if (a + h > m_problem.xmax) h = -h;
    real v1 = zil::fabs(g_at(a + h)), v2 = zil::fabs(g_at(a + h / 2));
    if (v2.is_zero() || zil::fabs(g_at(a)) > zil::ldexp(v2, -100)) return k;
    // |g| ~ |x - a|^s: |p - f| / |g| stays bounded only if p - f vanishes to an order of at
    // least s, the next integer up for a fractional s. An integer order measures within far
    // less than an eighth of itself at 2^-40 of the width.
    double s = std::log2(static_cast<double>(v1 / v2));
    constexpr double slack = 0.125;
    if (!(s > slack)) return k;
    // Orders beyond 8 are not told apart here, as in order_at (x^2680 at 0).
    if (s > 8) return std::max(k, 8);
    int up = static_cast<int>(std::ceil(s - slack));
    fractional = up > s + slack;
    return std::max(k, up);
}

bool preparation::add_conditions(real const &a, int k)
{
    interpolation_condition c;
    c.x = a;
    c.taylor.resize(k);
    c.taylor[0] = f_at(a);
    zil::array<real> t;
    t.resize(k);
    int got = k > 1 ? m_problem.f->taylor(a, k, t.begin()) : k;
    if (got < k) {
        zil::String at = point_text(a, m_problem.digits);
        if (got < 0)
            return fail(zil::String::format(
                "the weight function vanishes to order %d at x = %s, where the polynomial must "
                "meet f and its first %d derivatives, which this function cannot give: %s",
                k, at.c_str(), k - 1, m_problem.f_text.c_str()));
        return fail(zil::String::format(
            "function has no derivative of order %d at x = %s, where the weight function "
            "vanishes to order %d and the polynomial must meet f to that order: %s",
            got, at.c_str(), k, m_problem.f_text.c_str()));
    }
    for (int j = 1; j < k; j++) c.taylor[j] = t[j];
    m_conditions.push(c);
    m_out.offset_set = true;
    return true;
}

// H, the polynomial below the degree of prod (x - a_i)^k_i that meets the conditions at each
// root (zeros where none is set): Newton's form one root at a time, H + w r with w the product
// of the roots before, r of degree below k_i from the Taylor coefficients of (target - H) / w
// at a_i, so the roots already met stay met.
void preparation::build_interpolant()
{
    zil::polynomial<real> h, w;
    w.m_coefficients.push(zil::real_one());
    for (int64_t i = 0; i < m_out.roots.m_count; i++) {
        real const &a = m_out.roots[i];
        int k = m_out.orders[i];
        zil::array<real> target, th, tw, r;
        target.resize(k);
        th.resize(k);
        tw.resize(k);
        r.resize(k);
        for (interpolation_condition const &c : m_conditions)
            if (c.x == a)
                for (int j = 0; j < k && j < c.taylor.m_count; j++) target[j] = c.taylor[j];
        h.taylor_at(a, k, th.begin());
        w.taylor_at(a, k, tw.begin());
        for (int j = 0; j < k; j++) {
            real v = target[j] - th[j];
            for (int l = 1; l <= j; l++) v -= tw[l] * r[j - l];
            r[j] = v / tw[0];
        }
        zil::polynomial<real> rp;
        for (int j = k - 1; j >= 0; j--) {
            rp = rp.times_root(a, 1);
            zil::polynomial<real> c;
            c.m_coefficients.push(r[j]);
            rp += c;
        }
        h += w * rp;
        w = w.times_root(a, k);
    }
    m_out.offset = h;
}

// At a root of order k, F = (f - H) / w is the quotient of the coefficients of (x - a)^k of
// the two, and W = |w| / |g| that of w's and g's where g vanishes to the same order.
void preparation::store_root_limits()
{
    for (int64_t i = 0; i < m_out.roots.m_count; i++) {
        real const &a = m_out.roots[i];
        int const k = m_out.orders[i];
        real others = zil::real_one();
        for (int64_t j = 0; j < m_out.roots.m_count; j++)
            if (j != i)
                for (int l = 0; l < m_out.orders[j]; l++) others *= a - m_out.roots[j];
        zil::array<real> t, th;
        t.resize(k + 1);
        th.resize(k + 1);
        if (m_problem.f->taylor(a, k + 1, t.begin()) == k + 1) {
            m_out.offset.taylor_at(a, k + 1, th.begin());
            m_out.limit_x.push(a);
            m_out.limit_F.push((t[k] - (m_out.offset_set ? th[k] : real())) / others);
        }
        if (!m_problem.g || m_out.weight_vanishes_at(a)) continue;
        for (int64_t z = 0; z < m_out.weight_zeros.m_count; z++) {
            if (!(m_out.weight_zeros[z] == a) || m_out.weight_orders[z] != k) continue;
            if (m_problem.g->taylor(a, k + 1, t.begin()) == k + 1 && !t[k].is_zero()) {
                m_out.weight_limit_x.push(a);
                m_out.weight_limit.push(zil::fabs(others / t[k]));
            }
        }
    }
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
    for (real const &x : m_problem.features)
        if (m_problem.xmin < x && x < m_problem.xmax) extra.push(x);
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
            m_out.offset = zil::polynomial<real>();
            m_out.offset.m_coefficients.push(at);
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
        if (!choose_powers(left)) return false;
    } else if (!choose_powers(powers)) {
        return false;
    }
    if (m_conditions.m_count > 0) build_interpolant();
    store_root_limits();
    return true;
}

} // namespace first_look_detail

first_look_result first_look(minimax_problem const &problem, zil::array<int> const &powers,
                             worker_pool &pool)
{
    first_look_detail::preparation look(problem, pool);
    first_look_result out;
    out.ok = look.run(powers);
    look.take(out.message, out.reduced, out.samples);
    return out;
}
