// The correctly rounded decimal digits of a real, from MPFR's conversion of its exact value.
#include "zil/math/real_text_nearest.h"

#include "zil/math/real_mpfr.h"

#include <cstdio>
#include <memory>

namespace zil {

void write_nearest_text(real const &x, char *out, int digits)
{
    char *p = out;
    if (x.is_negative()) *p++ = '-';
    if (x.is_zero()) {
        std::sprintf(p, "0.0");
        return;
    }
    int const n = digits < 1 ? 1 : digits;
    detail::widest_exponent_range const range;
    detail::mpfr_number v(detail::real_bits);
    detail::set_mpfr(v.v, fabs(x));
    mpfr_exp_t exponent = 0;
    std::unique_ptr<char[]> const text(new char[size_t(n) + 2]);
    mpfr_get_str(text.get(), &exponent, 10, size_t(n), v.v, MPFR_RNDN);
    // text holds n digits of 0.d1 d2 ... times 10^exponent.
    *p++ = text[0];
    *p++ = '.';
    for (int i = 1; i < n; ++i) *p++ = text[i];
    while (p[-1] == '0' && p[-2] != '.') --p;
    long const d = long(exponent) - 1;
    if (d != 0) p += std::sprintf(p, "e%c%li", d < 0 ? '-' : '+', d < 0 ? -d : d);
    *p = 0;
}

} // namespace zil
