// ln(1 + x) without the loss of 1 + x for small x: for x in (-1/2, 1], 2 atanh(z) with
// z = x / (2 + x), where 2 + x carries one truncation however small x is; elsewhere 1 + x is
// exact (x <= -1/2) or its truncation costs at most a unit of a logarithm beyond ln 2.
#include "zil/math/real.h"

#include "zil/math/real_precise.h"
#include "zil/math/real_series.h"
#include "zil/math/real_special.h"

namespace zil {

real log1p(real const &x)
{
    if (x.is_zero() || x.is_marker()) return x;
    real const minus_one = -real_one();
    if (x == minus_one) return real_marker(real::sign_mask);
    if (x < minus_one) return detail::not_a_number();

    if (x > -real(0.5) && x <= real_one()) return detail::two_atanh_series(x / (x + real_two()));
    return detail::log_precise(x + real_one());
}

} // namespace zil
