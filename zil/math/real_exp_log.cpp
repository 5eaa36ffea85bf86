// Roots, powers, exponentials and logarithms of real: Newton iterations with a fixed count of
// five steps from single-precision estimates, and power series summed until the next term no
// longer changes the sum, after a range reduction on the exponent field.
#include "zil/math/real_exp_log.h"

#include "zil/math/real_constants.h"
#include "zil/math/real_in_place.h"
#include "zil/math/real_series.h"
#include "zil/math/real_special.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace zil {

using detail::log_marker;
using detail::scaled;

namespace {

// The single-precision number 2^exponent x 1.m, m the top 23 fraction bits of x.
float leading_bits_as_float(real const &x, int exponent)
{
    return std::bit_cast<float>(uint32_t(127 + exponent) << 23 | x.m_mantissa[0] >> 9);
}

// y = the 23 fraction bits of f at the top of word 0, with the given sign and biased
// exponent field.
void set_estimate(real &y, float f, uint32_t sign, int64_t field)
{
    std::memset(y.m_mantissa, 0, sizeof y.m_mantissa);
    y.m_mantissa[0] = (std::bit_cast<uint32_t>(f) & 0x7fffff) << 9;
    y.set_exponent(sign, field);
}

real estimate_from_float(float f, uint32_t sign, int64_t field)
{
    real y{real::uninitialized_t{}};
    set_estimate(y, f, sign, field);
    return y;
}

int float_exponent(float f)
{
    return int(std::bit_cast<uint32_t>(f) >> 23 & 0xff) - 127;
}

// Beyond this magnitude of the reduced quotient the result lies outside the exponent range
// whatever the series gives, so exp and exp2 saturate without summing (the quotient would not
// even fit an int).
constexpr double exp_reduction_limit = 1073741824.0 + 16.0;

real saturated_exp(double quotient)
{
    return quotient > 0 ? real_marker(0) : real();
}

// x^k by repeated squaring; the core saturates a square that leaves the range, and |k| < 2^31
// bounds the loop to 32 steps.
real pow_int(real const &x, int k)
{
    real r = real_one();
    real f = k > 0 ? x : reciprocal(x);
    while (k != 0) {
        if (k & 1) r = r * f;
        f = f * f;
        k /= 2;
    }
    return r;
}

bool fits_int(double d)
{
    return d > -2147483649.0 && d < 2147483648.0;
}

} // namespace

real sqrt(real const &x)
{
    // One named result on every path, and the steps computed in place (see real_in_place.h).
    real y{real::uninitialized_t{}};
    if (x.is_zero() || x.is_negative()) {
        y = x.is_zero() ? x : detail::not_a_number();
        return y;
    }

    // First estimate of 1/sqrt(x): c covers [1, 2) for an even unbiased exponent u, [2, 4) for
    // an odd one, so x = c 2^(2h) with h = floor(u / 2), and 1/sqrt(x) is about e 2^-h.
    int64_t const u = int64_t(x.exponent_field()) - int64_t(real::bias);
    float const c = leading_bits_as_float(x, int(u & 1));
    float const d = 1.0f / std::sqrt(c);
    float const e = (c * d * d - 3.0f) * (d * -0.5f);
    int64_t const h = u >> 1; // rounds toward minus infinity
    set_estimate(y, e, 0, int64_t(real::bias) + float_exponent(e) - h);

    // Five times y = y (3 - (y y) x) / 2. y y x stays within [0.5, 2) and y within a factor 2 of
    // 1 / sqrt(x): away from the ends of the range no step saturates.
    if (x.exponent_field() > 4 && x.exponent_field() < real::max_exponent - 4) [[likely]] {
        detail::sqrt_steps(y, x);
        return y;
    }
    real p{real::uninitialized_t{}}, q{real::uninitialized_t{}};
    for (int i = 0; i < 5; ++i) {
        detail::square(p, y);
        detail::multiply(p, p, x);
        detail::three_minus(q, p);
        detail::multiply(y, y, q);
        if (!y.is_zero()) y.set_exponent(y.sign_bit(), int64_t(y.exponent_field()) - 1);
    }
    detail::multiply(y, y, x);
    return y;
}

real cbrt(real const &x)
{
    if (x.is_zero()) return x;

    static real const one_third = reciprocal(real_three());

    int64_t const u = int64_t(x.exponent_field()) - real::bias;
    int64_t const q = u >= 0 ? u / 3 : -((-u + 2) / 3);
    int const r = int(u - 3 * q);
    float const c = leading_bits_as_float(x, r);
    float const b = float(std::pow(double(c), double(1.0f / 3.0f)));
    real y = estimate_from_float(b, x.sign_bit(), q + float_exponent(b) + real::bias);

    for (int i = 0; i < 5; ++i) y = (x / (y * y) + y * 2) * one_third;
    return y;
}

real exp_minus(real const &x, real const &y)
{
    // s holds the partial sum scaled by n!, so the whole series costs one division. The terms
    // are computed in place (see real_in_place.h).
    real s = real_one() - y;
    real t = x;
    real next{real::uninitialized_t{}};
    unsigned n = 1;
    for (;;) {
        detail::add(next, s, t);
        if (next == s) break;
        detail::multiply(s, next, int(n + 1));
        detail::multiply(t, t, x);
        ++n;
    }
    return detail::div_by_factorial(s, n);
}

namespace {

// exp's reduction x = k ln 2 + r; false where the result saturates whatever r is, with that
// result in `saturated`.
bool reduce_for_exp(real const &x, int &k, real &r, real &saturated)
{
    // x * log2e is the quotient x / ln 2 itself: a quotient is the product with the reciprocal.
    double const quotient = double(x * real_log2e());
    if (!(std::fabs(quotient) < exp_reduction_limit)) {
        saturated = saturated_exp(quotient);
        return false;
    }
    k = int(quotient);
    r = x - real(k) * real_ln2();
    return true;
}

// Whether b is a with the other sign, bit for bit.
bool negation_of(real const &a, real const &b)
{
    return (a.m_signexp ^ b.m_signexp) == real::sign_mask &&
           std::memcmp(a.m_mantissa, b.m_mantissa, sizeof a.m_mantissa) == 0;
}

} // namespace

real exp(real const &x)
{
    int k;
    real r{real::uninitialized_t{}};
    real saturated{real::uninitialized_t{}};
    if (!reduce_for_exp(x, k, r, saturated)) return saturated;
    return scaled(exp_minus(r, real_zero()), k);
}

void exp_minus_pair(real const &x, real const &y, real &plus, real &minus)
{
    // The powers of -x are those of x with the sign of every odd one flipped (the product's
    // sign is apart from its magnitude), so one chain of powers serves both sums; each sum
    // stops where exp_minus would, at its own term.
    real sums[2] = {real_one() - y, real{real::uninitialized_t{}}};
    sums[1] = sums[0];
    unsigned ends[2] = {0, 0};
    real t = x;
    real next{real::uninitialized_t{}};
    for (unsigned n = 1;; ++n) {
        for (int side = 0; side < 2; ++side) {
            if (ends[side] != 0) continue;
            bool const flip = side == 1 && n % 2 == 1;
            if (flip) t.m_signexp ^= real::sign_mask;
            detail::add(next, sums[side], t);
            if (flip) t.m_signexp ^= real::sign_mask;
            if (next == sums[side])
                ends[side] = n;
            else
                detail::multiply(sums[side], next, int(n + 1));
        }
        if (ends[0] != 0 && ends[1] != 0) break;
        detail::multiply(t, t, x);
    }
    plus = detail::div_by_factorial(sums[0], ends[0]);
    minus = detail::div_by_factorial(sums[1], ends[1]);
}

void exp_pair(real const &x, real &plus, real &minus)
{
    int k, k_minus;
    real r{real::uninitialized_t{}}, r_minus{real::uninitialized_t{}};
    real const negated = -x;
    if (!reduce_for_exp(x, k, r, plus) || !reduce_for_exp(negated, k_minus, r_minus, minus) ||
        !negation_of(r, r_minus)) [[unlikely]] {
        plus = exp(x);
        minus = exp(negated);
        return;
    }
    exp_minus_pair(r, real_zero(), plus, minus);
    plus = scaled(plus, k);
    minus = scaled(minus, k_minus);
}

real exp2(real const &x)
{
    double const whole = double(x);
    if (!(std::fabs(whole) < exp_reduction_limit)) return saturated_exp(whole);
    int const k = int(whole);
    real const r = (x - real(k)) * real_ln2();
    return scaled(exp_minus(r, real_zero()), k);
}

real log_near_one(real const &x)
{
    // ln x = 4 atanh(z), z = (sqrt(x) - 1) / (sqrt(x) + 1); the square root halves |z|.
    real const s = sqrt(x);
    real const z = (s - real_one()) / (s + real_one());
    real const z2 = z * z;
    // In place (see real_in_place.h), the sum and its successor trading places.
    real sums[2] = {real_one(), real()};
    real *sum = &sums[0], *next = &sums[1];
    real t = z2;
    real q{real::uninitialized_t{}};
    for (int h = 3;; h += 2) {
        detail::div_by(q, t, h);
        detail::add(*next, *sum, q);
        if (*next == *sum) break;
        std::swap(sum, next);
        detail::multiply(t, t, z2);
    }
    return (z * *sum) * 4;
}

namespace {

// The mantissa of a positive x as a number in [1, 2).
real unit_mantissa(real const &x)
{
    real m(x);
    m.m_signexp = real::bias;
    return m;
}

int unbiased_exponent(real const &x)
{
    return int(int64_t(x.exponent_field()) - real::bias);
}

bool is_not_positive(real const &x)
{
    return int32_t(x.m_signexp) <= 0;
}

} // namespace

real log(real const &x)
{
    if (is_not_positive(x)) return log_marker(x);
    return real(unbiased_exponent(x)) * real_ln2() + log_near_one(unit_mantissa(x));
}

real log2(real const &x)
{
    if (is_not_positive(x)) return log_marker(x);
    return real(unbiased_exponent(x)) + log_near_one(unit_mantissa(x)) * real_log2e();
}

real log10(real const &x)
{
    // The marker times log10 e would be an ordinary-looking number.
    if (is_not_positive(x)) return log_marker(x);
    return log(x) * real_log10e();
}

real pow(real const &x, real const &y)
{
    if (y.is_zero()) return real_one();
    if (x.is_zero()) return real();

    // An integral y of int size takes the exact path; larger ones, always beyond the range
    // unless |x| is near 1, go through the saturating exponential like fractional ones.
    double const whole = double(y);
    if (fits_int(whole)) {
        int const k = int(whole);
        if (y == real(k)) return pow_int(x, k);
    }
    if (x > real_zero()) return exp(y * log(x));

    // A negative base takes its sign from the parity of the integer nearest to y.
    real const half = round(y) / 2;
    real const r = exp(y * log(-x));
    return round(half) != half ? -r : r;
}

} // namespace zil
