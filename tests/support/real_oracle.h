// MPFR as the oracle for real's functions: the relative error of a result in units of 2^-512,
// exact values computed at 700 bits, the worst case over random arguments of moderate size.
#pragma once

#include "real_support.h"

#include <array>
#include <cstddef>
#include <string>
#include <tuple>

namespace real_test {

// Working precision of the oracle: far beyond the 513 bits of a real.
constexpr mpfr_prec_t oracle_bits = 700;

// |x - exact| / |exact| in units of 2^-512 (0 when both are zero, infinite when only x is).
double error_units(real const &x, mpfr_srcptr exact);

// The exact value of a decimal string.
void from_text(mpfr_ptr out, char const *text);

inline std::array<real, 1> as_arguments(real const &x)
{
    return {x};
}
template <size_t K> std::array<real, K> const &as_arguments(std::array<real, K> const &args)
{
    return args;
}

// The worst error of a function against its oracle, with the arguments that produced it for
// the failure message.
struct worst_case
{
    double m_units = 0;
    std::string m_arguments;
};

// The worst error of f against its oracle over `count` draws. draw() returns the arguments: a
// real, or a std::array of reals for a function of several (a braced list draws its elements
// left to right). f takes them as reals; the oracle takes the exact result to write, then the
// same arguments as MPFR values.
template <typename Draw, typename Real_function, typename Oracle>
worst_case measure(int count, Draw draw, Real_function f, Oracle oracle)
{
    worst_case worst;
    mpfr_value exact(oracle_bits);
    for (int i = 0; i < count; ++i) {
        auto const args = as_arguments(draw());
        std::array<mpfr_value, std::tuple_size_v<decltype(args)>> values;
        for (size_t k = 0; k < args.size(); ++k) to_mpfr(values[k], args[k]);
        std::apply([&](auto &...v) { oracle(exact, static_cast<mpfr_srcptr>(v)...); }, values);
        double const units = error_units(std::apply(f, args), exact);
        if (!(units <= worst.m_units)) {
            worst.m_units = units;
            worst.m_arguments.clear();
            for (auto const &v : values)
                worst.m_arguments += (worst.m_arguments.empty() ? "" : ", ") + hex(v);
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

} // namespace real_test
