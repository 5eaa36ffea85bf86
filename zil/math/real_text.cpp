// Text conversion of real: the reader of decimal and hexadecimal literals, the writer of a
// chosen number of significant decimal digits and the writer of the exact hexadecimal form.
#include "zil/math/real.h"

#include "zil/base/string.h"

#include "zil/math/real_exp_log.h"
#include "zil/math/real_limbs.h"
#include "zil/math/real_series.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zil {

namespace {

// An exponent adjustment of this size already takes every literal of sane length out of the
// range (10^(2^30) and 2^(2^31) both lie beyond it), so larger ones are cut to it; this keeps
// the arithmetic on the adjustment and pow's integer path free of overflow.
constexpr long long decimal_adjustment_bound = 1073741824;
constexpr long long binary_adjustment_bound = 4294967296;

long long clamped(long long a, long long bound)
{
    return a > bound ? bound : a < -bound ? -bound : a;
}

// The value of a digit character, or -1. Decimal mode accepts the letters a..d and f as the
// digits 10..15 too; e is a digit only in hexadecimal mode, where it cannot start an exponent.
int digit_value(char c, bool hexadecimal)
{
    if (c >= '0' && c <= '9') return c - '0';
    char const lower = char(c | 0x20);
    if ((lower >= 'a' && lower <= 'd') || lower == 'f' || (hexadecimal && lower == 'e'))
        return lower - 'a' + 10;
    return -1;
}

// The reader rounds the exact value of the text to the nearest real, ties to an even last
// bit, as MPFR's round-to-nearest does. The digits accumulate as an exact integer B, so the
// value is B * 10^A (or B * 2^A); B * 5^A, or the quotient B / 5^-A to 519 bits with the
// remainder as a sticky bit, is formed exactly in fixed buffers and rounded once.
//
// Decimal digits beyond the first kept_decimal_digits fold into a sticky bit: B becomes
// 2B + 1 at half the unit, a value strictly inside the interval the dropped digits span. The
// rounding stays exact unless a rounding midpoint lies inside that interval, which needs a
// midpoint of more than kept_decimal_digits significant digits: none exists between about
// 10^-638 and 10^2000. Hexadecimal digits are bits, so their sticky bit is always exact.
constexpr int kept_decimal_digits = 2000;
constexpr int kept_hexadecimal_digits = 140;
// The largest |A| read exactly: 5^24000 has 55726 bits. Beyond it (only values far outside
// every range a user writes) the rounded B is multiplied by pow(10, A).
constexpr long long exact_decimal_adjustment = 24000;

// Limbs of the accumulated digits: 2000 digits worth up to 15 each stay below 2^6645.
constexpr int digit_limbs = 108;
// Limbs of the products and quotient operands: 6645 + 55726 + 519 bits and a spare limb.
constexpr int work_limbs = 1000;
// The quotient: 519 bits.
constexpr int quotient_bits = 519;

// An unsigned integer in little-endian 64-bit limbs; n is the count of limbs in use, the top
// one nonzero (n = 0 for zero).
struct limbs
{
    uint64_t *w;
    int n;
};

void trim(limbs &a)
{
    while (a.n > 0 && a.w[a.n - 1] == 0) --a.n;
}

// a = a * m + add.
void multiply_add(limbs &a, uint64_t m, uint64_t add)
{
    unsigned __int128 carry = add;
    for (int k = 0; k < a.n; ++k) {
        carry += (unsigned __int128)a.w[k] * m;
        a.w[k] = uint64_t(carry);
        carry >>= 64;
    }
    if (carry != 0) a.w[a.n++] = uint64_t(carry);
}

// a = a * 5^e.
void multiply_by_power_of_five(limbs &a, long long e)
{
    constexpr uint64_t five_27 = 7450580596923828125ull; // the largest power of 5 in a limb
    for (; e >= 27; e -= 27) multiply_add(a, five_27, 0);
    uint64_t m = 1;
    for (; e > 0; --e) m *= 5;
    if (m != 1) multiply_add(a, m, 0);
}

int64_t bit_length(limbs const &a)
{
    if (a.n == 0) return 0;
    return int64_t(a.n) * 64 - std::countl_zero(a.w[a.n - 1]);
}

// The 64 bits of a from bit position p up; positions below 0 and above the top read as 0.
uint64_t bits_at(limbs const &a, int64_t p)
{
    if (p <= -64 || p >= int64_t(a.n) * 64) return 0;
    if (p < 0) return a.w[0] << -p;
    int64_t const i = p / 64;
    int const s = int(p % 64);
    uint64_t v = a.w[i] >> s;
    if (s != 0 && i + 1 < a.n) v |= a.w[i + 1] << (64 - s);
    return v;
}

// Whether any bit of a below position p is set.
bool any_below(limbs const &a, int64_t p)
{
    if (p <= 0) return false;
    int64_t const whole = p / 64 < a.n ? p / 64 : a.n;
    for (int64_t i = 0; i < whole; ++i)
        if (a.w[i] != 0) return true;
    if (whole == a.n || p % 64 == 0) return false;
    return (a.w[whole] & ((uint64_t(1) << (p % 64)) - 1)) != 0;
}

// a = a * 2^s in place, for s >= 0.
void shift_left(limbs &a, int64_t s)
{
    if (a.n == 0 || s == 0) return;
    int const words = int(s / 64), bits = int(s % 64);
    int const n = a.n + words + 1;
    for (int k = n - 1; k >= 0; --k) {
        int const from = k - words;
        uint64_t const hi = from >= 0 && from < a.n ? a.w[from] : 0;
        uint64_t const lo = from - 1 >= 0 && from - 1 < a.n ? a.w[from - 1] : 0;
        a.w[k] = bits == 0 ? hi : (hi << bits) | (lo >> (64 - bits));
    }
    a.n = n;
    trim(a);
}

bool less(limbs const &a, limbs const &b)
{
    if (a.n != b.n) return a.n < b.n;
    for (int k = a.n - 1; k >= 0; --k)
        if (a.w[k] != b.w[k]) return a.w[k] < b.w[k];
    return false;
}

// a = a - b for a >= b.
void subtract(limbs &a, limbs const &b)
{
    uint64_t borrow = 0;
    for (int k = 0; k < a.n; ++k) a.w[k] = detail::sub_borrow(a.w[k], k < b.n ? b.w[k] : 0, borrow);
    trim(a);
}

// The real nearest to a * 2^e (ties to even), with `sticky` standing for a nonzero amount
// below a's lowest bit; saturates to the marker or zero beyond the exponent range.
real rounded(limbs const &a, int64_t e, bool sticky, bool negative)
{
    uint32_t const sign = negative ? real::sign_mask : 0;
    real r;
    if (a.n == 0) {
        r.set_zero(sign);
        return r;
    }
    // The 513 leading bits, the next one and whether any below it is set.
    int64_t const base = bit_length(a) - 513;
    uint64_t top[9];
    for (int k = 0; k < 9; ++k) top[k] = bits_at(a, base + 64 * k);
    top[8] &= 1;
    bool const half = base >= 1 && (bits_at(a, base - 1) & 1) != 0;
    sticky = sticky || any_below(a, base - 1);
    int64_t exponent = base + e + 512;
    if (half && (sticky || (top[0] & 1) != 0)) {
        for (int k = 0; k < 9 && ++top[k] == 0; ++k) {
        }
        if (top[8] == 2) { // 2^513: the fraction is zero again, one binade up
            top[8] = 1;
            ++exponent;
        }
    }
    detail::store_limbs(r, top);
    r.set_exponent(sign, int64_t(real::bias) + exponent);
    return r;
}

// The real nearest to b * 10^a, b * 2^-extra standing for the digits read.
real decimal_value(limbs const &b, long long a, int extra, bool sticky, bool negative)
{
    uint64_t first[work_limbs];
    if (a > exact_decimal_adjustment || a < -exact_decimal_adjustment) {
        real const digits = rounded(b, -extra, sticky, false);
        real const v = digits * pow(real_ten(), real(double(a)));
        return negative ? -v : v;
    }
    limbs p{first, b.n};
    std::memcpy(first, b.w, sizeof(uint64_t) * size_t(b.n));
    if (a >= 0) {
        multiply_by_power_of_five(p, a);
        return rounded(p, a - extra, sticky, negative);
    }
    // b / 5^k to quotient_bits bits by restoring division: the divisor is shifted so that the
    // quotient of r by it lies in [2^(quotient_bits - 2), 2^quotient_bits).
    long long const k = -a;
    uint64_t second[work_limbs];
    limbs d{second, 1};
    second[0] = 1;
    multiply_by_power_of_five(d, k);
    int64_t const shift = bit_length(d) - bit_length(b) + (quotient_bits - 1);
    if (shift >= 0)
        shift_left(p, shift);
    else
        shift_left(d, -shift);
    shift_left(d, quotient_bits - 1);
    uint64_t q[(quotient_bits + 63) / 64] = {};
    for (int i = quotient_bits - 1; i >= 0; --i) {
        if (!less(p, d)) {
            subtract(p, d);
            q[i / 64] |= uint64_t(1) << (i % 64);
        }
        detail::shift_right_one(d.w, d.n, 0);
        trim(d);
    }
    limbs quotient{q, (quotient_bits + 63) / 64};
    trim(quotient);
    return rounded(quotient, -shift - k - extra, sticky || p.n != 0, negative);
}

} // namespace

template <int N> Real<N>::Real(char const *text) : Real()
{
    static_assert(N == 16, "the reader rounds to the 513 bits of real");
    uint64_t digit_words[digit_limbs];
    limbs b{digit_words, 0};
    bool negative = false;
    bool after_point = false;
    bool hexadecimal = false;
    bool finish_as_hexadecimal = false;
    bool sticky = false;
    int kept = 0;
    // Decimal digits gather in a limb, 19 at a time (19 digits of up to 15 stay below 2^64).
    uint64_t pending = 0;
    uint64_t pending_scale = 1;
    int pending_count = 0;
    long long adjustment = 0;

    auto const flush = [&] {
        if (pending_count == 0) return;
        multiply_add(b, pending_scale, pending);
        pending = 0;
        pending_scale = 1;
        pending_count = 0;
    };

    for (size_t i = 0; text[i] != 0; ++i) {
        char const c = text[i];
        if (c == '+' || c == '-') {
            if (i == 0) negative = c == '-';
            continue;
        }
        if (c == '.') {
            if (after_point) break;
            after_point = true;
            continue;
        }
        int const digit = digit_value(c, hexadecimal);
        if (digit >= 0) {
            int const step = hexadecimal ? 4 : 1;
            if (kept == 0 && digit == 0) {
                // Leading zeros do not scale the value.
                if (after_point) adjustment -= step;
            } else if (kept < (hexadecimal ? kept_hexadecimal_digits : kept_decimal_digits)) {
                ++kept;
                if (hexadecimal) {
                    multiply_add(b, 16, uint64_t(digit));
                } else {
                    pending = pending * 10 + uint64_t(digit);
                    pending_scale *= 10;
                    if (++pending_count == 19) flush();
                }
                if (after_point) adjustment -= step;
            } else {
                sticky = sticky || digit != 0;
                if (!after_point) adjustment += step;
            }
            continue;
        }
        if ((c == 'e' || c == 'E') && !hexadecimal) {
            adjustment += read_integer_clamped(text + i + 1, binary_adjustment_bound);
            break;
        }
        if (c == 'p' || c == 'P') {
            if (hexadecimal)
                adjustment += read_integer_clamped(text + i + 1, binary_adjustment_bound);
            break;
        }
        if ((c == 'x' || c == 'X') && i == 1 && text[0] == '0') {
            hexadecimal = true;
            continue;
        }
        // An x anywhere else ends the number as a hexadecimal one would end.
        finish_as_hexadecimal = c == 'x' || c == 'X';
        break;
    }
    flush();

    // The dropped digits stand as one more bit of one half.
    int extra = 0;
    if (sticky) {
        multiply_add(b, 2, 1);
        extra = 1;
    }
    if (hexadecimal || finish_as_hexadecimal)
        *this = rounded(b, clamped(adjustment, binary_adjustment_bound) - extra, false, negative);
    else
        *this =
            decimal_value(b, clamped(adjustment, decimal_adjustment_bound), extra, false, negative);
}

namespace {

// 10^-323228496 lies below the exponent range: the few magnitudes that need it (or
// 10^-323228497) to be brought near 1 take the power of ten in two halves.
constexpr int split_scaling_above = 323228495;

real scaled_by_power_of_ten(real const &x, int d)
{
    if (d <= split_scaling_above) return x * pow(real_ten(), real(-d));
    int const half = d / 2;
    return (x * pow(real_ten(), real(-half))) * pow(real_ten(), real(half - d));
}

// ceil(log10(x)) for x > 0, the decimal exponent of the first digit. log10 in real costs a
// hundred products; long double finds the same integer unless log10(x) lies within 1e-7 of one
// (a power of ten or its neighbours), where real decides.
int decimal_exponent(real const &x)
{
    if (x.is_marker()) return int(double(ceil(log10(x))));
    int e = 0;
    long double const m = static_cast<long double>(frexp(x, &e));
    long double const estimate = std::log10(m) + e * 0.301029995663981195213738894724493027L;
    long double const below = std::floor(estimate);
    if (estimate - below > 1e-7L && estimate - below < 1 - 1e-7L) return int(below) + 1;
    return int(double(ceil(log10(x))));
}

} // namespace

template <int N> void Real<N>::write_text(char *out, int digits) const
{
    char *p = out;
    Real x(*this);
    if (x.is_negative()) {
        *p++ = '-';
        x = -x;
    }
    if (x.is_zero()) {
        std::sprintf(p, "0.0");
        return;
    }

    int d = decimal_exponent(x);
    x = scaled_by_power_of_ten(x, d);
    int const n = digits < 1 ? 1 : digits;
    // Just under one half unit of the last digit: 4.99f is exactly 4.9899997711181640625.
    x = x + Real(4.99f) * pow(real_ten(), Real(-(double(n) + 1)));
    if (x < real_one()) {
        x = x * 10;
        --d;
    }

    for (int i = 0; i < n; ++i) {
        int const q = int(double(floor(x)));
        *p++ = char('0' + q);
        if (i == 0) *p++ = '.';
        x = (x - Real(q)) * 10;
    }
    // A single 0 after the point survives; with one digit the text ends with the point.
    while (p[-1] == '0' && p[-2] != '.') --p;
    if (d != 0) p += std::sprintf(p, "e%c%i", d < 0 ? '-' : '+', d < 0 ? -d : d);
    *p = 0;
}

template <int N> void Real<N>::print(int digits) const
{
    size_t const size = size_t(digits < 1 ? 1 : digits) + 42;
    std::unique_ptr<char[]> const buffer(new char[size]);
    write_text(buffer.get(), digits);
    std::printf("%s", buffer.get());
}

template <int N> void Real<N>::write_hex_text(char *out) const
{
    char *p = out;
    if (is_negative()) *p++ = '-';
    p += std::sprintf(p, "0x1.");
    for (int i = 0; i < N; ++i) p += std::sprintf(p, "%08x", unsigned(m_mantissa[i]));
    while (p[-1] == '0') --p;
    std::sprintf(p, "p%d", int(int64_t(exponent_field()) - int64_t(bias)));
}

template <int N> void Real<N>::print_hex() const
{
    char buffer[160];
    write_hex_text(buffer);
    std::printf("%s", buffer);
}

String text_of(real const &x, int digits)
{
    // write_text needs max(digits, 1) + 42 characters: on the stack for up to 86 digits.
    size_t const size = size_t(digits < 1 ? 1 : digits) + 42;
    char small[128];
    if (size <= sizeof small) {
        x.write_text(small, digits);
        return String(small);
    }
    std::unique_ptr<char[]> const buffer(new char[size]);
    x.write_text(buffer.get(), digits);
    return String(buffer.get());
}

template Real<16>::Real(char const *text);
template void Real<16>::write_text(char *out, int digits) const;
template void Real<16>::print(int digits) const;
template void Real<16>::write_hex_text(char *out) const;
template void Real<16>::print_hex() const;

} // namespace zil
