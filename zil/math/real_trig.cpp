// Circular functions, their inverses and the hyperbolic functions of real. Each reduces its
// argument with the constants of pi and sums a power series until the next term no longer
// changes the sum; the hyperbolic functions are built on the exponential.
#include "zil/math/real_trig.h"

#include "zil/math/real_constants.h"
#include "zil/math/real_exp_log.h"
#include "zil/math/real_in_place.h"
#include "zil/math/real_series.h"
#include "zil/math/real_special.h"
#include "zil/math/real_trig_reduce.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace zil {

using detail::div_by;
using detail::scaled;

namespace {

real const &one_half()
{
    static real const value = real_one() / 2;
    return value;
}

real with_sign_of(real x, real const &sign_source)
{
    x.m_signexp = (x.m_signexp & real::exponent_mask) | sign_source.sign_bit();
    return x;
}

real const &reciprocal_of_2pi()
{
    static real const value = reciprocal(real_2pi());
    return value;
}

// The reduction by the 512-bit constants loses about the argument's magnitude times 2^-509
// (the quotient times the constant's last bit, the truncated product, the folds by pi) and
// nothing while it subtracts nothing. Its result stands where that loss is at most
// 2^-kept_bits of the reduced argument, which holds for every ordinary argument away from a
// multiple of pi/2; elsewhere (huge arguments, near multiples, where the subtraction cancels
// below the constant's last bit) the exact reduction takes over.
constexpr int64_t constants_error_exponent = -508;
constexpr int64_t kept_bits = 476;

int64_t exponent_of(real const &x)
{
    return int64_t(x.exponent_field()) - int64_t(real::bias);
}

bool reduction_kept_enough(real const &reduced, real const &argument)
{
    if (reduced.is_zero()) return false;
    int64_t const size = exponent_of(argument) > 3 ? exponent_of(argument) : 3;
    return exponent_of(reduced) - kept_bits >= size + constants_error_exponent;
}

// q - q^3/3! + q^5/5! - ..., summed scaled by n! and divided once at the end.
real sine_series(real const &q)
{
    // In place (see real_in_place.h).
    real sum;
    real term = q;
    real const m = (-q) * q;
    real next{real::uninitialized_t{}};
    int n = 1;
    for (;;) {
        detail::add(next, sum, term);
        if (next == sum) break;
        detail::multiply(sum, next, (n + 1) * (n + 2));
        n += 2;
        detail::multiply(term, term, m);
    }
    return detail::div_by_factorial(sum, unsigned(n));
}

// sin r and cos r for |r| <= pi/4: the series on r and on pi/2 - |r| >= pi/4, whose
// subtraction costs less than a unit of the cosine.
real sine_of_reduced(real const &r)
{
    real const s = sine_series(fabs(r));
    return r.is_negative() ? -s : s;
}

real cosine_of_reduced(real const &r)
{
    return sine_series(real_pi_2() - fabs(r));
}

// sin(x + quarter_turns pi/2) through the exact reduction.
real sine_exactly_reduced(real const &x, int quarter_turns)
{
    if (x.is_marker()) return detail::not_a_number();
    real r;
    int const turns = detail::reduce_by_half_pi(x, r);
    if (turns < 0) return detail::not_a_number();
    int const n = (turns + quarter_turns) % 4;
    real const v = n % 2 == 0 ? sine_of_reduced(r) : cosine_of_reduced(r);
    return n >= 2 ? -v : v;
}

// sin of an argument formed by subtracting from a constant (cos x = sin(pi/2 - x)), or of x
// itself when `subtracted` is false, by the 512-bit 2 pi; false where the reduction may
// have lost too much (see reduction_kept_enough).
bool sine_by_constants(real const &x, bool subtracted, real &result)
{
    real const a = fabs(x);
    real const turns = round(a * reciprocal_of_2pi());
    real q = a.is_zero() ? a : a - turns * real_2pi();
    subtracted = subtracted || !turns.is_zero();
    bool negate = x.is_negative();
    if (q > real_pi()) {
        q = q - real_pi();
        negate = !negate;
        subtracted = true;
    }
    if (q > real_pi_2()) {
        q = real_pi() - q;
        subtracted = true;
    }
    if (subtracted && !reduction_kept_enough(q, x)) return false;
    real const s = sine_series(q);
    result = negate ? -s : s;
    return true;
}

} // namespace

real sin(real const &x)
{
    real s;
    if (sine_by_constants(x, false, s)) [[likely]]
        return s;
    return sine_exactly_reduced(x, 0);
}

real cos(real const &x)
{
    real s;
    if (sine_by_constants(real_pi_2() - x, true, s)) [[likely]]
        return s;
    return sine_exactly_reduced(x, 1);
}

namespace {

// tan of the exactly reduced argument: sin r / cos r, or -cos r / sin r an odd number of
// quarter turns away.
real tangent_exactly_reduced(real const &x)
{
    if (x.is_marker()) return detail::not_a_number();
    real r;
    int const n = detail::reduce_by_half_pi(x, r);
    if (n < 0) return detail::not_a_number();
    if (n % 2 == 0) return sine_of_reduced(r) / cosine_of_reduced(r);
    return -(cosine_of_reduced(r) / sine_of_reduced(r));
}

} // namespace

real tan(real const &x)
{
    real const turns = round(x * real_1_pi());
    real q = x.is_zero() ? x : x - turns * real_pi();
    bool subtracted = !turns.is_zero();
    if (q < -real_pi_2()) {
        q = q + real_pi();
        subtracted = true;
    } else if (q > real_pi_2()) {
        q = q - real_pi();
        subtracted = true;
    }
    // Near +-pi/2 the tangent is the cotangent of the distance to it, which keeps the sine
    // in the denominator away from its zero.
    if (fabs(q) > real_pi_4()) {
        real const p = q > real_zero() ? real_pi_2() - q : -real_pi_2() - q;
        if (!reduction_kept_enough(p, x)) return tangent_exactly_reduced(x);
        return cos(p) / sin(p);
    }
    if (subtracted && !reduction_kept_enough(q, x)) return tangent_exactly_reduced(x);
    return sin(q) / cos(q);
}

namespace {

// The coefficients of the arc sine's series depend on the term alone: the j-th term is
// scaled(numerator_g power / (real(j) denominator_g), -(j - 1)), j = 2g + 1, where numerator_g /
// denominator_g is the central binomial coefficient C(2g, g) carried as a quotient of two running
// products. A quotient of real is the product with the divisor's reciprocal, so keeping
// numerator_g and the reciprocal of real(j) denominator_g gives the bits of that division with
// two products a term in place of a reciprocal's ten; their product, kept too, gives a term
// within a few units that the sum mostly cannot tell apart (see term_settles). Entries are made
// on first use, in order (each product continues the previous one's), and never change after.
class arc_sine_coefficients
{
  public:
    struct entry
    {
        real numerator;
        real inverse; // reciprocal(real(j) * denominator)
        real denominator;
        real combined; // numerator * inverse
    };

    // An argument of at most 1/2 ends its series by g = 249 (1/2 itself, the longest); the
    // capacity leaves room, and terms past it are formed directly.
    static constexpr int capacity = 320;

    // Entry g - 1, for g < capacity.
    entry const &operator[](int index)
    {
        if (index >= m_made.load(std::memory_order_acquire)) [[unlikely]]
            make_through(index);
        return m_entries[index];
    }

  private:
    void make_through(int index)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int made = m_made.load(std::memory_order_relaxed);
        // At least a few dozen at once: a short series asks for the next entry soon after.
        int const last = index + 32 < capacity ? index + 32 : capacity - 1;
        for (; made <= last; ++made) {
            entry &e = m_entries[made];
            int const g = made + 1, j = 2 * g + 1;
            if (made == 0) {
                e.numerator = real(2.0);
                e.denominator = real(1.0);
            } else {
                // The running products of the series, steps g - 1 to g.
                entry const &previous = m_entries[made - 1];
                e.numerator = previous.numerator * real(2 * g * (j - 2));
                e.denominator = previous.denominator * real(g * g);
            }
            e.inverse = reciprocal(real(j) * e.denominator);
            e.combined = e.numerator * e.inverse;
        }
        m_made.store(made, std::memory_order_release);
    }

    entry m_entries[capacity];
    std::atomic<int> m_made{0};
    std::mutex m_mutex;
};

arc_sine_coefficients &arc_sine_table()
{
    static arc_sine_coefficients table;
    return table;
}

// Whether adding u to the positive sum gives the bits that adding the term of the series
// would, for a positive u within 8 units of its last place of that term. Each product
// truncates by less than 2^-512 of itself, so power * (numerator * inverse) and
// (numerator * power) * inverse both lie below the exact product of the three by less than
// 2^-511 of it: within 4 units of each other. A sum of magnitudes reads of its smaller
// operand only the multiple of the larger one's last place below it, and drops it whole from
// a gap of 512 exponents on. Every value within 8 units of u gives the same sum when the
// fraction bits 3 up to the gap (or to 512) are neither all zeros nor all ones: none then
// leaves u's binade or crosses a multiple of the sum's last place.
bool term_settles(real const &u, real const &sum)
{
    if (u.is_zero() || sum.is_zero()) return false;
    int64_t const gap = int64_t(sum.exponent_field()) - int64_t(u.exponent_field());
    if (gap < 5) return false;
    int const end = gap < 32 * real::words ? int(gap) : 32 * real::words;
    uint32_t ones = 0, zeros = 0;
    // The fraction's bits from the least significant up, a word at a time.
    for (int bit = 0; bit < end; bit += 32) {
        uint32_t mask = ~uint32_t(0);
        if (bit == 0) mask &= ~uint32_t(7);
        if (end - bit < 32) mask &= (uint32_t(1) << (end - bit)) - 1;
        uint32_t const w = u.m_mantissa[real::words - 1 - bit / 32];
        ones |= w & mask;
        zeros |= ~w & mask;
        if (ones != 0 && zeros != 0) return true;
    }
    return false;
}

// asin(a) for 0 <= a <= 1/2: a + sum C(2g, g) a^j / (j 2^(j-1)), j = 2g + 1.
real arc_sine_series(real const &a)
{
    arc_sine_coefficients &table = arc_sine_table();
    // In place (see real_in_place.h), the sum and its successor trading places.
    real sums[2] = {a, real()};
    real *sum = &sums[0], *next = &sums[1];
    real power = a;
    real a2{real::uninitialized_t{}};
    detail::square(a2, a);
    real u{real::uninitialized_t{}};
    // u / 2^(j - 1), in place.
    auto const halve = [&u](int j) {
        if (!u.is_zero()) u.set_exponent(u.sign_bit(), int64_t(u.exponent_field()) - (j - 1));
    };
    int g = 1;
    for (int j = 3;; j += 2, ++g) {
        detail::multiply(power, power, a2);
        if (g < arc_sine_coefficients::capacity) [[likely]] {
            auto const &c = table[g - 1];
            detail::multiply(u, power, c.combined);
            halve(j);
            if (!term_settles(u, *sum)) {
                detail::multiply(u, c.numerator, power);
                detail::multiply(u, u, c.inverse);
                halve(j);
            }
        } else {
            // Past the table (never for an argument within the domain): the running products
            // continued from its last entry.
            auto const &last = table[arc_sine_coefficients::capacity - 1];
            real numerator = last.numerator, denominator = last.denominator;
            for (int h = arc_sine_coefficients::capacity + 1; h <= g; ++h) {
                numerator = numerator * real(2 * h * (2 * h - 1));
                denominator = denominator * real(h * h);
            }
            u = (numerator * power) / (real(j) * denominator);
            halve(j);
        }
        detail::add(*next, *sum, u);
        if (*next == *sum) break;
        std::swap(sum, next);
    }
    return *sum;
}

// The routine shared by asin and acos. For a >= 1/2 it uses
// asin(a) = pi/2 - 2 asin(sqrt((1 - a) / 2)), which keeps the series argument at most 1/2.
real arc_sine_or_cosine(real const &x, bool arc_sine)
{
    real a = fabs(x);
    if (a > real_one()) return detail::not_a_number();
    bool const negative = x.is_negative();
    bool const small = a < one_half();
    if (!small) a = sqrt((real_one() - a) / 2);
    real s = arc_sine_series(a);
    if (negative) s = -s;
    if (small) return arc_sine ? s : real_pi_2() - s;
    real const &w = negative ? real_pi() : real_zero();
    return arc_sine ? (real_pi_2() - w) - s * 2 : w + s * 2;
}

} // namespace

real asin(real const &x)
{
    return arc_sine_or_cosine(x, true);
}

real acos(real const &x)
{
    return arc_sine_or_cosine(x, false);
}

namespace {

// x - x^3/3 + x^5/5 - ... for |x| < 1/2; also serves 1/a for a >= 2.
real arc_tangent_series(real const &x)
{
    // In place (see real_in_place.h), the sum and its successor trading places.
    real sums[2] = {x, real()};
    real *sum = &sums[0], *next = &sums[1];
    real power = x;
    real const m = (-x) * x;
    real q{real::uninitialized_t{}};
    for (int j = 3;; j += 2) {
        detail::multiply(power, power, m);
        div_by(q, power, j);
        detail::add(*next, *sum, q);
        if (*next == *sum) break;
        std::swap(sum, next);
    }
    return *sum;
}

// pi/4 - atan(1 - t) = t/2 + t^2/4 + t^3/12 - t^5/40 - t^6/48 - t^7/112 + ..., for
// 1/2 <= a < 3/2, in groups of three terms sharing a power of two.
real arc_tangent_near_one(real const &a)
{
    real const t = real_one() - a;
    real power = t;
    real const m = (-t) * t;
    real sum;
    int b = 1;
    int v = -1;
    for (;;) {
        real next = sum + scaled(div_by(power, b), v);
        power = power * t;
        next = next + scaled(div_by(power, b + 1), v);
        power = power * t;
        next = next + scaled(div_by(power, b + 2), v - 1);
        if (next == sum) break;
        sum = next;
        power = power * m;
        b += 4;
        v -= 2;
    }
    return real_pi_4() - sum;
}

// atan(sqrt(3) + 2t) - pi/3 for 3/2 <= a < 2, a series of period six in t = (a - sqrt(3)) / 2.
real arc_tangent_near_sqrt3(real const &a)
{
    real const t = (a - real_sqrt3()) / 2;
    real power = t;
    real const m = (-t) * t;
    real sum;
    static real const h = real_sqrt3() / 2;
    for (int z = 1;; z += 6) {
        real next = sum + div_by(power, z) / 2;
        power = power * t;
        next = next - div_by(h * power, z + 1);
        power = power * t;
        next = next + div_by(power, z + 2);
        power = power * t;
        next = next - div_by(h * power, z + 3);
        power = power * t;
        next = next + div_by(power, z + 4) / 2;
        if (next == sum) break;
        sum = next;
        power = power * m;
    }
    return real_pi_3() + sum;
}

} // namespace

real atan(real const &x)
{
    real const a = fabs(x);
    if (a < one_half()) return arc_tangent_series(x);
    real result;
    if (a < real_three() / 2)
        result = arc_tangent_near_one(a);
    else if (!(a < real_two()))
        result = real_pi_2() - arc_tangent_series(reciprocal(a));
    else
        result = arc_tangent_near_sqrt3(a);
    return with_sign_of(result, x);
}

real atan2(real const &y, real const &x)
{
    if (y.is_zero()) return x.is_negative() ? with_sign_of(real_pi(), y) : y;
    if (x.is_zero()) return with_sign_of(real_pi_2(), y);
    real r = atan(y / x);
    if (x < real_zero()) r = y > real_zero() ? r + real_pi() : r - real_pi();
    return r;
}

real sinh(real const &x)
{
    real a{real::uninitialized_t{}}, b{real::uninitialized_t{}};
    // Near zero e^x - 1 and e^-x - 1 avoid the cancellation of e^x - e^-x.
    if (fabs(x) < one_half()) {
        exp_minus_pair(x, real_one(), a, b);
        return (a - b) / 2;
    }
    exp_pair(x, a, b);
    if (a.is_marker() || b.is_marker()) return real_marker(x.sign_bit());
    return (a - b) / 2;
}

real cosh(real const &x)
{
    real a{real::uninitialized_t{}}, b{real::uninitialized_t{}};
    exp_pair(x, a, b);
    if (a.is_marker() || b.is_marker()) return real_marker(0);
    return (a + b) / 2;
}

real tanh(real const &x)
{
    real a{real::uninitialized_t{}}, b{real::uninitialized_t{}};
    if (fabs(x) < one_half()) {
        exp_minus_pair(x, real_one(), a, b);
        return (a - b) / ((a + b) + real_two());
    }
    // Once e^|x| leaves the range, or only its reciprocal does (ln(max) - ln 2 < |x|), the
    // quotient would lose every bit; tanh is +-1 to every bit long before.
    exp_pair(x, a, b);
    if (a.is_marker() || b.is_marker()) return with_sign_of(real_one(), x);
    real const denominator = reciprocal(a + b);
    if (denominator.is_zero()) return with_sign_of(real_one(), x);
    return (a - b) * denominator;
}

real degrees(real const &x)
{
    static real const factor = real(180.0) * real_1_pi();
    return x * factor;
}

real radians(real const &x)
{
    static real const factor = real_pi() / real(180.0);
    return x * factor;
}

} // namespace zil
