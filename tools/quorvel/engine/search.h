// The engine's one-dimensional searches on real: the largest value of a function on a bracket
// (Brent's method: golden sections with parabolic steps) and a zero inside a bracket whose
// ends have opposite signs (Brent's method: bisection, secant and inverse quadratic steps).
// Both stop when the point stops moving, to an absolute tolerance the caller ties to its
// working precision, or after a number of evaluations that no ordinary search reaches.
#pragma once

#include "zil/base/array.h"
#include "zil/math/real.h"

#include <functional>

namespace search {

// A function evaluation that may fail: the marker means the function is not finite there.
using function = std::function<zil::real(zil::real const &)>;

struct point
{
    zil::real x;
    zil::real value;
    int evaluations = 0;
    // True when the search met a value that is not finite; x is then that point.
    bool failed = false;
};

// The largest value of v on [a, b], starting from `start` (inside or at an end) with value
// `start_value`. The ends themselves are never evaluated; callers compare them as they need.
// A start at an end, above the points a tolerance inwards and at the middle, is the maximum.
point maximum(function const &v, zil::real const &a, zil::real const &b, zil::real const &start,
              zil::real const &start_value, zil::real const &tolerance, int max_evaluations = 400);

// The same from a hint: a point within `reach` of the maximum, so that the search starts on
// [hint - reach, hint + reach] inside [a, b] and stops in a few parabolic steps. A maximum at
// an inner edge of that bracket means the hint was wrong, and the search goes on over all of
// [a, b] from there. A reach within the tolerance is the hint itself.
point maximum_near(function const &v, zil::real const &a, zil::real const &b, zil::real const &hint,
                   zil::real const &hint_value, zil::real const &reach, zil::real const &tolerance,
                   int max_evaluations = 400);

// A zero of v between a and b, where va and vb are v's values with opposite signs (or one is
// zero). The result's bracket is narrower than 2 * tolerance around x.
point zero(function const &v, zil::real const &a, zil::real const &va, zil::real const &b,
           zil::real const &vb, zil::real const &tolerance, int max_evaluations = 400);

// The same from a hint within `reach` of the zero: its sign is looked at on either side of
// the hint first, and the bracket narrows to the side that changes sign. A reach within the
// tolerance is the hint itself, with no evaluation (and a value of zero).
point zero_near(function const &v, zil::real const &a, zil::real const &va, zil::real const &b,
                zil::real const &vb, zil::real const &hint, zil::real const &reach,
                zil::real const &tolerance, int max_evaluations = 400);

// The indices of the local maxima of |values| (sampled in order) that reach `floor`, at most
// `limit` of them, the largest first. With `lone_signs`, a sample whose neighbours both have
// the other sign is one too, whatever its size: a lobe between the samples, whose top they
// do not show.
zil::array<int> largest_peaks(zil::array<zil::real> const &values, int limit,
                              zil::real const &floor, bool lone_signs = true);

// True when sampled values change direction at more than half of the samples, or at more
// than 20 of some 32 in a row (steps no larger than `noise` tell nothing and are skipped):
// what a function does between such samples is unknown, as with a wave of a period near or
// below three spacings, whose samples fall anywhere on it. A function the samples resolve
// turns at most once in a few of them.
bool under_resolved(zil::array<zil::real> const &values, zil::real const &noise);

// True when an inner sample above `noise` stands more than 2^10 times above both its
// neighbours: a spike narrower than the samples' spacing, whose like may lie unseen between
// any two of them (cos(x)^9752 on [-21, 2]). A peak the samples resolve spans several.
bool isolated_spike(zil::array<zil::real> const &values, zil::real const &noise);

// The order in which two ascending sequences interleave, a's entries first among equal ones:
// an entry i >= 0 stands for a[i], an entry -1 - k for b[k].
zil::array<int64_t> merged_order(zil::array<zil::real> const &a, zil::array<zil::real> const &b);

// The departure of each inner sample from the chord of its two neighbours (v[i] less the line
// through samples i - 1 and i + 1, at x[i]), times the width x[i+1] - x[i-1], into out[i] for
// i in [begin, end) (out as long as the values; the ends are left alone, zero in a new
// array). A linear trend leaves nothing of itself here, a smooth function about its curvature
// times the cube of the spacing. Slices of one array may be filled at once.
void chord_departures(zil::array<zil::real> const &xs, zil::array<zil::real> const &values,
                      zil::array<zil::real> &out, int64_t begin, int64_t end);

// The differences of an even order of values sampled on ts = chebyshev_grid(count), over
// order + 1 neighbouring samples, at the middle one, over the order-th power of the spacing
// there: the divided differences up to a factor that changes smoothly along the grid (exact
// where the spacing is even), without real's divisions, which cost many times its products.
// Into out[i] for i in [begin, end); out, as long as the values, is left alone within
// order / 2 samples of the ends (zero in a new array). Slices of one array may be filled at
// once, and agree bit for bit with the whole.
void scaled_differences(zil::array<zil::real> const &values, zil::array<zil::real> const &ts,
                        int order, zil::array<zil::real> &out, int64_t begin, int64_t end);

// True when an inner sample departs by more than `noise` and by more than 2^5 times their
// disagreement from the lines through the two samples on each side of it, which agree with
// each other in value and in slope: a spike narrower than the spacing on a trend, which a
// test against a constant does not see (cos(x)^733 + 22 x on [-80, 2]). A kink or a step lies
// on the line of one side, and a peak the samples resolve bends the slopes of both: a bell of
// width (sigma) half the spacing stands out 1.4 times, one of a third 22 times, one of a
// quarter 740 times; that of cos(x)^14213 (a sixth) is seen at 70 on its flank, that of
// cos(x)^12799 at 0 (a quarter) at 57 from a sample beside it.
bool spike_over_trend(zil::array<zil::real> const &xs, zil::array<zil::real> const &values,
                      zil::real const &noise);

} // namespace search
