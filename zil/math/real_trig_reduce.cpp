// The exact argument reduction of the circular functions, in MPFR: the remainder by pi/2 with
// pi computed to as many bits as the quotient demands (MPFR keeps its pi cached and grows it
// when a larger precision is asked for), so that every finite argument has its true angle.
#include "zil/math/real_trig_reduce.h"

#include "zil/math/real_mpfr.h"
#include "zil/math/real_trig.h"

#include <atomic>
#include <cstdint>

namespace zil::detail {

namespace {

// Bits of the remainder beyond a real's that the loop asks for, so that the one rounding to a
// real at the end is the only one that counts.
constexpr mpfr_prec_t guard_bits = 64;

std::atomic<int64_t> largest_reduced_exponent{INT64_MAX};

int64_t exponent_of(real const &x)
{
    return int64_t(x.exponent_field()) - int64_t(real::bias);
}

} // namespace

int reduce_by_half_pi(real const &x, real &r)
{
    if (exponent_of(x) > largest_reduced_exponent.load(std::memory_order_relaxed)) return -1;
    widest_exponent_range const range;
    mpfr_number argument(real_bits);
    set_mpfr(argument.v, x);
    // The remainder of x by the rounded pi/2 is exact; it differs from the true one by the
    // quotient times pi/2's rounding, below 2^(e + 1 - precision). Where the remainder comes
    // out smaller than that allows for (a near multiple of pi/2), the precision grows by the
    // bits it lacked.
    int64_t const e = exponent_of(x) > 0 ? exponent_of(x) : 0;
    mpfr_prec_t extra = real_bits + 2 * guard_bits;
    release_caches_at_thread_exit();
    for (;;) {
        mpfr_prec_t const precision = mpfr_prec_t(e) + extra;
        mpfr_number half_pi(precision), remainder(precision);
        mpfr_const_pi(half_pi.v, MPFR_RNDN);
        mpfr_div_2ui(half_pi.v, half_pi.v, 1, MPFR_RNDN);
        long quotient = 0;
        mpfr_remquo(remainder.v, &quotient, argument.v, half_pi.v, MPFR_RNDN);
        int64_t const error_exponent = e + 2 - int64_t(precision);
        int64_t const known_bits =
            mpfr_zero_p(remainder.v) ? 0 : int64_t(mpfr_get_exp(remainder.v)) - error_exponent;
        if (known_bits >= real_bits + guard_bits) {
            r = nearest_real(remainder.v);
            return int(((quotient % 4) + 4) % 4);
        }
        extra += real_bits + guard_bits - (known_bits > 0 ? known_bits : 0);
    }
}

} // namespace zil::detail

namespace zil {

void set_trig_reduction_limit(int64_t largest_exponent)
{
    detail::largest_reduced_exponent.store(largest_exponent, std::memory_order_relaxed);
}

} // namespace zil
