// The engine's multi-precision binary float: a 512-bit fraction after an implicit leading one,
// a sign and a 31-bit biased exponent. Arithmetic truncates; the words live inside the value,
// so a real never allocates.
//
// Exponent range. A biased exponent E in 1..2147483646 is an ordinary number; E = 0 is a zero
// of either sign (its fraction words are not significant) and E = 2147483647 is the marker
// that stands for infinity and not-a-number. Operations never test for the marker: an operand
// that is the marker counts as the number its bits encode, about 2^1073741824 (so
// marker * 0.5 is finite). A result whose exponent would leave 1..2147483646 (a product or
// quotient, ldexp, mul_int and div_int by a power of two, the carry of a sum, the
// normalisation of a difference) saturates instead of wrapping: above the range it becomes the
// marker with the result's sign and all fraction words zero, below it a zero with the result's
// sign and all fraction words zero. Results inside the range are untouched by this rule.
//
// Conversions to int and long long go through double, where the marker and every value beyond
// double's range become an infinity; values outside the integer type saturate to its limits by
// sign, never to an undefined result.
#pragma once

#include "zil/base/string.h"

#include <cstdint>
#include <cstring>

namespace zil {

template <int N> class Real
{
    static_assert(N >= 2 && N % 2 == 0, "the fraction is processed in pairs of 32-bit words");

  public:
    static constexpr int words = N;
    static constexpr uint32_t bias = 1073741823;
    static constexpr uint32_t exponent_mask = 0x7fffffff;
    static constexpr uint32_t sign_mask = 0x80000000;
    // Exponent field of the infinity / not-a-number marker.
    static constexpr uint32_t marker = 0x7fffffff;
    static constexpr uint32_t max_exponent = 0x7ffffffe;

    uint32_t m_mantissa[N]; // word 0 holds the most significant bits
    uint32_t m_signexp;     // bit 31 sign, bits 30..0 biased exponent; 0 means zero

    Real() : m_mantissa{}, m_signexp(0) {}
    // Leaves every member unset, for the arithmetic kernels that write all of them.
    struct uninitialized_t
    {
    };
    explicit Real(uninitialized_t) {}
    Real(double d);
    Real(float f) : Real(static_cast<double>(f)) {}
    Real(int i) : Real(static_cast<double>(i)) {}
    Real(unsigned u) : Real(static_cast<double>(u)) {}
    Real(long i) : Real(static_cast<double>(i)) {}
    Real(unsigned long u) : Real(static_cast<double>(u)) {}
    Real(long long i) : Real(static_cast<double>(i)) {}
    Real(unsigned long long u) : Real(static_cast<double>(u)) {}
    Real(long double ld);
    // Reads decimal or hexadecimal text; stops at the first character it does not accept.
    Real(char const *text);

    // Exact, unlike the integer constructors, which round through double beyond 2^53.
    static Real from_int64(int64_t v);

    explicit operator double() const;
    explicit operator float() const { return static_cast<float>(static_cast<double>(*this)); }
    explicit operator int() const;
    explicit operator long long() const;
    explicit operator long double() const;
    explicit operator bool() const { return !is_zero(); }
    bool operator!() const { return is_zero(); }

    uint32_t exponent_field() const { return m_signexp & exponent_mask; }
    bool is_zero() const { return exponent_field() == 0; }
    bool is_negative() const { return (m_signexp & sign_mask) != 0; }
    bool is_marker() const { return exponent_field() == marker; }
    uint32_t sign_bit() const { return m_signexp & sign_mask; }

    // The zero and the marker of the given sign with all fraction words zero, the two values a
    // result saturates to. Every special value is built on these (see real_special.h).
    void set_zero(uint32_t sign) { set_special(sign); }
    void set_marker(uint32_t sign) { set_special(sign | marker); }

    // Stores sign | e, saturating an e outside 1..max_exponent as described at the top.
    void set_exponent(uint32_t sign, int64_t e)
    {
        if (e >= 1 && e <= int64_t(max_exponent)) [[likely]] {
            m_signexp = sign | uint32_t(e);
            return;
        }
        // One store for either side: two would double the code of every inlined product.
        set_special(e > 0 ? sign | marker : sign);
    }

    Real operator+() const { return *this; }
    Real operator-() const
    {
        Real r(*this);
        r.m_signexp ^= sign_mask;
        return r;
    }

    friend Real operator+(Real const &a, Real const &b) { return add(a, b); }
    friend Real operator-(Real const &a, Real const &b) { return sub(a, b); }
    friend Real operator*(Real const &a, Real const &b) { return mul(a, b); }
    friend Real operator/(Real const &a, Real const &b) { return div(a, b); }
    friend Real operator*(Real const &a, int b) { return mul_int(a, b); }
    friend Real operator/(Real const &a, int b) { return div_int(a, b); }

    // In place, with the bits of the operators: a result built elsewhere and copied here
    // would be read back right after its stores (see real_in_place.h).
    Real &operator+=(Real const &b);
    Real &operator-=(Real const &b);
    Real &operator*=(Real const &b);
    Real &operator/=(Real const &b);

    bool operator==(Real const &b) const;
    bool operator!=(Real const &b) const { return !(*this == b); }
    bool operator<(Real const &b) const;
    bool operator>(Real const &b) const;
    bool operator<=(Real const &b) const { return !(*this > b); }
    bool operator>=(Real const &b) const { return !(*this < b); }

    // Text output: `digits` significant digits in scientific form; `out` holds at least
    // max(digits, 1) + 42 characters.
    void write_text(char *out, int digits) const;
    void print(int digits) const;
    // The exact hexadecimal form; `out` holds at least 146 characters.
    void write_hex_text(char *out) const;
    void print_hex() const;

    static Real add(Real const &a, Real const &b);
    static Real sub(Real const &a, Real const &b);
    static Real mul(Real const &a, Real const &b);
    static Real div(Real const &a, Real const &b);
    static Real mul_int(Real const &a, int b);
    static Real div_int(Real const &a, int b);

  private:
    // A zero or a marker: the given sign-exponent word over a fraction of zeros.
    void set_special(uint32_t signexp)
    {
        std::memset(m_mantissa, 0, sizeof m_mantissa);
        m_signexp = signexp;
    }
};

using real = Real<16>;
extern template class Real<16>;

real reciprocal(real const &x);

real fabs(real const &x);
real abs(real const &x);
real min(real const &a, real const &b);
real max(real const &a, real const &b);
real clamp(real const &x, real const &lo, real const &hi);
real copysign(real const &x, real const &y);
real ldexp(real const &x, int n);
real frexp(real const &x, int *e);
real floor(real const &x);
real ceil(real const &x);
real round(real const &x);
real fract(real const &x);
real modf(real const &x, real *ip);
real remainder(real const &x, real const &y);
real factorial(unsigned n);

// x with `digits` significant digits in write_text's form, as a String.
String text_of(real const &x, int digits);

// e^x - 1, ln(1 + x), the error function and its complement, each within a few units of
// 2^-512 relative over its range, tiny arguments included (real_expm1.cpp, real_log1p.cpp,
// real_erf.cpp). ln(1 + x) for x = -1 is the negative infinity marker, for x < -1 the
// not-a-number marker; erfc underflows to zero beyond about x = 27300.
real expm1(real const &x);
real log1p(real const &x);
real erf(real const &x);
real erfc(real const &x);

// Shared small constants, built on first use with the runtime's guarded initialisation.
real const &real_zero();
real const &real_one();
real const &real_two();
real const &real_three();
real const &real_ten();

} // namespace zil
