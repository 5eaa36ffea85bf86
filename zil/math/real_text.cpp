// Text conversion of real: the reader of decimal and hexadecimal literals, the writer of a
// chosen number of significant decimal digits and the writer of the exact hexadecimal form.
#include "zil/math/real.h"

#include "zil/base/string.h"

#include "zil/math/real_exp_log.h"
#include "zil/math/real_series.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// v * 10 as ((v + v) + (v + v)) + v with one more step of the exponent: exact while v stays
// below 2^509.
real times_ten(real const &v)
{
    real const twice = v + v;
    return detail::scaled((twice + twice) + v, 1);
}

// The read digits v times 2^a (binary) or 10^a (decimal).
real adjusted(real const &v, long long a, bool binary)
{
    if (binary) return detail::scaled(v, clamped(a, binary_adjustment_bound));
    if (a == 0) return v;
    return v * pow(real_ten(), real(double(clamped(a, decimal_adjustment_bound))));
}

} // namespace

template <int N> Real<N>::Real(char const *text) : Real()
{
    Real value;
    bool negative = false;
    bool seen_nonzero = false;
    bool after_point = false;
    bool hexadecimal = false;
    bool finish_as_hexadecimal = false;
    long long adjustment = 0;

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
            if (seen_nonzero) value = hexadecimal ? detail::scaled(value, 4) : times_ten(value);
            if (digit != 0) {
                value = value + Real(digit);
                seen_nonzero = true;
            }
            if (after_point) adjustment -= hexadecimal ? 4 : 1;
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

    value = adjusted(value, adjustment, hexadecimal || finish_as_hexadecimal);
    *this = negative ? -value : value;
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

template Real<16>::Real(char const *text);
template void Real<16>::write_text(char *out, int digits) const;
template void Real<16>::print(int digits) const;
template void Real<16>::write_hex_text(char *out) const;
template void Real<16>::print_hex() const;

} // namespace zil
