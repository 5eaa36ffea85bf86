// e^x - 1 without the cancellation of exp(x) - 1 near zero: the series itself for |x| below
// ln 2, and 2^k q + (2^k - 1) beyond, where q = e^r - 1 of the reduced argument keeps its
// own few units and 2^k - 1 is exact for |k| <= 512.
#include "zil/math/real.h"

#include "zil/math/real_precise.h"
#include "zil/math/real_series.h"
#include "zil/math/real_special.h"

#include <cmath>

namespace zil {

real expm1(real const &x)
{
    if (x.is_zero() || x.is_marker()) return x;
    // Beyond about 2^30 ln 2 the exponential leaves the range; -1 is then within a unit.
    double const d = double(x);
    if (std::fabs(d) > 1e9) return d > 0 ? real_marker(0) : -real_one();
    if (std::fabs(d) < 0.69314718055994530) return detail::expm1_series(x);

    int64_t k;
    real const q = detail::exp_parts(x, k);
    return detail::scaled(q, k) + (detail::scaled(real_one(), k) - real_one());
}

} // namespace zil
