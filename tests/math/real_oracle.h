// MPFR as the oracle for real's functions: the relative error of a result in units of 2^-512,
// exact values computed at 700 bits, and random arguments of moderate size.
#pragma once

#include "real_support.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace real_test {

// Working precision of the oracle: far beyond the 513 bits of a real.
constexpr mpfr_prec_t oracle_bits = 700;

// |x - exact| / |exact| in units of 2^-512 (0 when both are zero, infinite when only x is).
inline double error_units(real const &x, mpfr_srcptr exact)
{
    mpfr_value diff(oracle_bits);
    if (mpfr_zero_p(exact)) return x.is_zero() ? 0.0 : std::numeric_limits<double>::infinity();
    to_mpfr(diff, x);
    mpfr_sub(diff, diff, exact, MPFR_RNDN);
    mpfr_div(diff, diff, exact, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    mpfr_mul_2si(diff, diff, 512, MPFR_RNDN);
    return mpfr_get_d(diff, MPFR_RNDN);
}

// The exact value of a decimal string.
inline void from_text(mpfr_ptr out, char const *text)
{
    mpfr_set_str(out, text, 10, MPFR_RNDN);
}

// The worst error of f against its oracle over arguments drawn by `draw`, with the argument
// that produced it for the failure message.
struct worst_case
{
    double m_units = 0;
    std::string m_argument;
};

using unary_oracle = std::function<void(mpfr_ptr, mpfr_srcptr)>;

template <typename Real_function, typename Draw>
worst_case measure(int count, Draw draw, Real_function f, unary_oracle oracle)
{
    worst_case worst;
    mpfr_value arg(oracle_bits), exact(oracle_bits);
    for (int i = 0; i < count; ++i) {
        real const x = draw();
        to_mpfr(arg, x);
        oracle(exact, arg);
        double const units = error_units(f(x), exact);
        if (!(units <= worst.m_units)) {
            worst.m_units = units;
            worst.m_argument = hex(arg);
        }
    }
    return worst;
}

// Random arguments: a random fraction, an exponent in [lo, hi], a random sign if asked.
class argument_source
{
  public:
    explicit argument_source(uint64_t seed) : m_operands(seed) {}

    real draw(long lo, long hi, bool any_sign)
    {
        real x = m_operands.positive(lo + m_operands.below(int(hi - lo + 1)));
        if (any_sign && m_operands.below(2)) x = -x;
        return x;
    }

    // A real drawn uniformly-ish in (-limit, limit) from a double plus random low words.
    real uniform(double limit)
    {
        double const unit = double(m_operands.bits() >> 11) / 9007199254740992.0;
        real x((2 * unit - 1) * limit);
        if (x.is_zero()) return x;
        for (int k = 2; k < real::words; ++k) x.m_mantissa[k] = uint32_t(m_operands.bits());
        return x;
    }

  private:
    operand_source m_operands;
};

// The infinity / not-a-number marker with the given sign and a zero fraction.
inline zil::real marker(bool negative = false)
{
    zil::real r;
    r.m_signexp = (negative ? zil::real::sign_mask : 0) | zil::real::marker;
    return r;
}

} // namespace real_test
