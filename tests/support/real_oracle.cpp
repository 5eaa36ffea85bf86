/*
 * Scores a result against an exact MPFR value, with the difference and quotient taken at
 * oracle_bits, and reads decimal text into MPFR numbers.
 */
#include "real_oracle.h"

#include <limits>

namespace real_test {

double error_units(real const &x, mpfr_srcptr exact)
{
    mpfr_value diff(oracle_bits);
    // Handled apart, as the division below needs a nonzero exact.
    if (mpfr_zero_p(exact)) return x.is_zero() ? 0.0 : std::numeric_limits<double>::infinity();
    to_mpfr(diff, x);
    mpfr_sub(diff, diff, exact, MPFR_RNDN);
    mpfr_div(diff, diff, exact, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    mpfr_mul_2si(diff, diff, 512, MPFR_RNDN);
    return mpfr_get_d(diff, MPFR_RNDN);
}

void from_text(mpfr_ptr out, char const *text)
{
    mpfr_set_str(out, text, 10, MPFR_RNDN);
}

} // namespace real_test
