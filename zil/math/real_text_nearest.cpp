// The correctly rounded decimal digits of a real, from MPFR's conversion of its exact value.
#include "zil/math/real_text_nearest.h"

#include "zil/math/real_mpfr.h"

#include <cstdio>

namespace zil {

void write_nearest_text(real const &x, char *out, int digits)
{
    if (x.is_zero()) {
        std::sprintf(out, x.is_negative() ? "-0.0" : "0.0");
        return;
    }
    detail::widest_exponent_range const range;
    detail::mpfr_number v(detail::real_bits);
    detail::set_mpfr(v.v, x);
    detail::write_mpfr_text(v.v, out, digits);
}

} // namespace zil
