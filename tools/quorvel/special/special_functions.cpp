// Each function: its special cases, then one MPFR call inside the thread's workspace.
#include "special/special_functions.h"

#include "zil/base/assert.h"
#include "zil/math/real_math.h"
#include "zil/math/real_mpfr.h"

namespace special {
namespace {

using zil::detail::from_mpfr;
using zil::detail::real_bits;
using zil::detail::real_exponent_range;
using zil::detail::real_limbs;
using zil::detail::view_as_mpfr;

// MPFR rounds correctly for every precision it is asked; where the proof of that rests on
// error bounds less travelled than those of the elementary functions, the result is computed
// this many bits wider and rounded once more to 513, which leaves it within one unit.
constexpr mpfr_prec_t guard_bits = 64;

enum class width { exact, guarded };

// What one thread's calls work in: the argument over its own limbs, the result at 513 bits
// and at the guarded width.
struct workspace
{
    mp_limb_t m_limbs[real_limbs];
    mpfr_t m_argument;
    mpfr_t m_result;
    mpfr_t m_wide;

    workspace()
    {
        // The solver's workers evaluate at once; MPFR's caches and exponent range must be
        // theirs alone.
        zil_assert(mpfr_buildopt_tls_p());
        mpfr_init2(m_result, real_bits);
        mpfr_init2(m_wide, real_bits + guard_bits);
    }
    ~workspace()
    {
        mpfr_clear(m_result);
        mpfr_clear(m_wide);
        mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE);
    }
    workspace(workspace const &) = delete;
    workspace &operator=(workspace const &) = delete;
};

workspace &thread_workspace()
{
    thread_local workspace w;
    return w;
}

real marker()
{
    real r;
    r.set_marker(0);
    return r;
}

// f(x) by `compute(result, argument)`, an MPFR call rounding to nearest.
template <typename Compute> real evaluate(real const &x, width w, Compute compute)
{
    if (x.is_marker()) [[unlikely]]
        return marker();
    workspace &space = thread_workspace();
    real_exponent_range const range;
    view_as_mpfr(space.m_argument, space.m_limbs, x);
    if (w == width::exact) {
        compute(space.m_result, space.m_argument);
    } else {
        compute(space.m_wide, space.m_argument);
        mpfr_set(space.m_result, space.m_wide, MPFR_RNDN);
    }
    return from_mpfr(space.m_result);
}

using mpfr_unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

real evaluate(real const &x, width w, mpfr_unary f)
{
    return evaluate(x, w, [f](mpfr_ptr r, mpfr_srcptr a) { f(r, a, MPFR_RNDN); });
}

int64_t binary_exponent(real const &x)
{
    return int64_t(x.exponent_field()) - int64_t(real::bias);
}

bool beyond_bessel_range(real const &x)
{
    return binary_exponent(x) >= max_bessel_exponent;
}

// A Bessel function of order 0 or 1.
real bessel(real const &x, mpfr_unary f)
{
    if (beyond_bessel_range(x)) return marker();
    return evaluate(x, width::guarded, f);
}

// The order n as a long, or false when n is no integer in the orders allowed.
bool bessel_order(real const &n, long &order)
{
    if (n.is_marker() || zil::round(n) != n || zil::fabs(n) > real(max_bessel_order)) return false;
    order = static_cast<long>(static_cast<int>(n));
    return true;
}

// MPFR 4.2.0 loses its way for a negative order at a large argument (jn(-3, 8e9) fails an
// assertion after taking gigabytes, yn(-1, 1e5) does not return): the order's sign is taken
// off first, by J_-n = (-1)^n J_n and Y_-n = (-1)^n Y_n.
using mpfr_bessel = int (*)(mpfr_ptr, long, mpfr_srcptr, mpfr_rnd_t);

real of_order(real const &order, real const &x, mpfr_bessel bessel)
{
    long n;
    bool const tiny = !x.is_zero() && binary_exponent(x) < -max_bessel_exponent;
    if (!bessel_order(order, n) || beyond_bessel_range(x) || tiny) return marker();
    long const positive = n < 0 ? -n : n;
    real const v = evaluate(x, width::guarded, [positive, bessel](mpfr_ptr r, mpfr_srcptr a) {
        bessel(r, positive, a, MPFR_RNDN);
    });
    return n < 0 && positive % 2 ? -v : v;
}

} // namespace

real gamma(real const &x)
{
    return evaluate(x, width::guarded, mpfr_gamma);
}

real lgamma(real const &x)
{
    return evaluate(x, width::guarded, [](mpfr_ptr r, mpfr_srcptr a) {
        int sign;
        mpfr_lgamma(r, &sign, a, MPFR_RNDN);
    });
}

real digamma(real const &x)
{
    return evaluate(x, width::guarded, mpfr_digamma);
}

real bessel_j0(real const &x)
{
    return bessel(x, mpfr_j0);
}

real bessel_j1(real const &x)
{
    return bessel(x, mpfr_j1);
}

real bessel_y0(real const &x)
{
    return bessel(x, mpfr_y0);
}

real bessel_y1(real const &x)
{
    return bessel(x, mpfr_y1);
}

real bessel_jn(real const &n, real const &x)
{
    return of_order(n, x, mpfr_jn);
}

real bessel_yn(real const &n, real const &x)
{
    return of_order(n, x, mpfr_yn);
}

real asinh(real const &x)
{
    return evaluate(x, width::exact, mpfr_asinh);
}

real acosh(real const &x)
{
    return evaluate(x, width::exact, mpfr_acosh);
}

real atanh(real const &x)
{
    return evaluate(x, width::exact, mpfr_atanh);
}

real sinpi(real const &x)
{
    return evaluate(x, width::exact, mpfr_sinpi);
}

real cospi(real const &x)
{
    return evaluate(x, width::exact, mpfr_cospi);
}

real tanpi(real const &x)
{
    return evaluate(x, width::exact, mpfr_tanpi);
}

real zeta(real const &x)
{
    return evaluate(x, width::guarded, mpfr_zeta);
}

real ei(real const &x)
{
    return evaluate(x, width::guarded, mpfr_eint);
}

real li2(real const &x)
{
    return evaluate(x, width::guarded, mpfr_li2);
}

real airy_ai(real const &x)
{
    if (zil::fabs(x) > real(max_airy_argument)) return marker();
    return evaluate(x, width::guarded, mpfr_ai);
}

} // namespace special
