// Through MPFR, which rounds its decimal output in the direction asked.
#include "proof/bound_text.h"

#include "proof/arb_values.h"

#include <mpfr.h>

#include <cstdlib>
#include <string>

namespace proof {

std::string bound_text(zil::real const &x, int digits, rounding direction)
{
    if (x.is_marker()) return x.is_negative() ? "-inf" : "inf";
    arf_value v;
    to_arf(v, x);
    mpfr_t m;
    mpfr_init2(m, 520);
    arf_get_mpfr(m, v, MPFR_RNDN); // exact: a real has 513 bits
    char *text = nullptr;
    mpfr_rnd_t const rnd = direction == rounding::up ? MPFR_RNDU : MPFR_RNDD;
    mpfr_asprintf(&text, "%.*R*e", digits - 1, rnd, m);
    std::string out = text;
    mpfr_free_str(text);
    mpfr_clear(m);
    // 3.90656e-04 -> 3.90656e-4, 2.5e+00 -> 2.5, 5.0e+01 -> 5e+1; trailing zeros of the fraction go too.
    size_t const e = out.find('e');
    std::string mantissa = out.substr(0, e);
    int const exponent = std::atoi(out.c_str() + e + 1);
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    // Positive exponents with their sign, as the error lines above the bound print theirs.
    if (exponent == 0) return mantissa;
    return mantissa + (exponent > 0 ? "e+" : "e") + std::to_string(exponent);
}

} // namespace proof
