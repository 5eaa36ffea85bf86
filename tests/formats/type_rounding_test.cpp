// round_to_type against MPFR's own rounding to float, double and long double (round to
// nearest, ties to even, subnormals, overflow to infinity): exact ties and the edges of each
// format by hand, then random 512-bit values over each format's whole exponent range.
#include "formats/type_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mpfr.h>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

using zil::real;

namespace {

// MPFR's nearest value of the type, as an MPFR number (infinite beyond the range).
void mpfr_nearest(mpfr_t out, real const &x, output_type const &type)
{
    char hex[160];
    x.write_hex_text(hex);
    mpfr_t m;
    mpfr_init2(m, 600);
    mpfr_set_str(m, hex, 0, MPFR_RNDN);
    if (type.precision == 24)
        mpfr_set_flt(out, mpfr_get_flt(m, MPFR_RNDN), MPFR_RNDN);
    else if (type.precision == 53)
        mpfr_set_d(out, mpfr_get_d(m, MPFR_RNDN), MPFR_RNDN);
    else
        mpfr_set_ld(out, mpfr_get_ld(m, MPFR_RNDN), MPFR_RNDN);
    mpfr_clear(m);
}

::testing::AssertionResult rounds_like_mpfr(real const &x, output_type const &type)
{
    mpfr_t expected, got;
    mpfr_init2(expected, 600);
    mpfr_init2(got, 600);
    mpfr_nearest(expected, x, type);
    real const r = round_to_type(x, type);
    bool same;
    if (r.is_marker()) {
        same = mpfr_inf_p(expected) && (mpfr_sgn(expected) < 0) == r.is_negative();
    } else {
        char hex[160];
        r.write_hex_text(hex);
        mpfr_set_str(got, hex, 0, MPFR_RNDN);
        if (r.is_zero()) mpfr_set_zero(got, r.is_negative() ? -1 : 1);
        same = mpfr_equal_p(expected, got) && mpfr_signbit(expected) == mpfr_signbit(got);
    }
    char in[160];
    x.write_hex_text(in);
    mpfr_clear(expected);
    mpfr_clear(got);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << type.name << " of " << in;
}

real power_of_two(int e)
{
    return zil::ldexp(real(1), e);
}

const output_type types[] = {float_output, double_output, long_double_output};

} // namespace

TEST(round_to_type, ties_and_edges)
{
    for (output_type const &t : types) {
        int const p = t.precision;
        real const ulp_of_one = power_of_two(1 - p);
        real const tiny = power_of_two(t.min_exponent - p + 1); // the smallest subnormal
        real const top = (real(2) - ulp_of_one) * power_of_two(t.max_exponent);
        real const edge_cases[] = {
            real(1) + ulp_of_one / 2,                      // tie, to the even 1
            real(1) + ulp_of_one * 3 / 2,                  // tie, to the even 1 + 2 ulp
            real(1) + ulp_of_one / 2 + power_of_two(-400), // just above the tie
            -(real(1) + ulp_of_one / 2),
            tiny / 2, // tie with zero: to zero
            tiny / 2 + power_of_two(t.min_exponent - p - 300),
            tiny * 3 / 2,                            // subnormal tie: to 2 tiny
            power_of_two(t.min_exponent) - tiny / 2, // rounds up to the smallest normal
            power_of_two(t.min_exponent) - tiny / 2 - power_of_two(t.min_exponent - 400),
            top,
            top + top * ulp_of_one / 4,             // still the largest finite
            top + power_of_two(t.max_exponent - p), // tie beyond it: infinity
            power_of_two(t.max_exponent + 5),
            power_of_two(t.min_exponent - p - 5),
            real(),
            -real(),
        };
        for (real const &x : edge_cases) EXPECT_TRUE(rounds_like_mpfr(x, t));
    }
}

TEST(round_to_type, random_values_over_the_whole_range)
{
    std::mt19937_64 random(20261224);
    for (output_type const &t : types) {
        std::uniform_int_distribution<int> exponent(t.min_exponent - t.precision - 3,
                                                    t.max_exponent + 2);
        for (int i = 0; i < 3000; i++) {
            real x = power_of_two(exponent(random));
            for (auto &word : x.m_mantissa) word = uint32_t(random());
            // Sometimes a value with few bits, whose rounding falls on a tie or an exact value.
            if (i % 4 == 0)
                for (int w = 2; w < real::words; w++) x.m_mantissa[w] = 0;
            if (i % 2) x = -x;
            EXPECT_TRUE(rounds_like_mpfr(x, t));
        }
    }
}

TEST(literal_text, shortest_examples)
{
    real const third = real(1) / real(3);
    EXPECT_STREQ(literal_text(round_to_type(third, float_output), float_output).c_str(),
                 "3.3333334e-1");
    EXPECT_STREQ(literal_text(round_to_type(third, double_output), double_output).c_str(),
                 "3.333333333333333e-1");
    EXPECT_STREQ(literal_text(round_to_type(third, long_double_output), long_double_output).c_str(),
                 "3.3333333333333333334e-1");
    EXPECT_STREQ(literal_text(real(0.5), double_output).c_str(), "5.0e-1");
    EXPECT_STREQ(literal_text(real(1), float_output).c_str(), "1.0");
    EXPECT_STREQ(literal_text(round_to_type(real("0.1"), double_output), double_output).c_str(),
                 "1.0e-1");
    EXPECT_STREQ(literal_text(real(1.5), double_output, literal_style::hex).c_str(), "0x1.8p+0");
    EXPECT_STREQ(literal_text(-real(0.1), double_output, literal_style::hex).c_str(),
                 "-0x1.999999999999ap-4");
}

// A value of each type, its C reading (strtof, strtod, strtold) and the C library's text of
// it with a given number of significant digits: the oracle the literals are checked against.
struct c_type
{
    output_type type;
    const char *hex_format; // printf's exact hexadecimal form
    bool (*reads_back)(const char *text, const char *exact_hex);
    std::string (*digits)(const char *exact_hex, int digits);
};

template <class F> F read_c(const char *text);
template <> float read_c<float>(const char *text)
{
    return strtof(text, nullptr);
}
template <> double read_c<double>(const char *text)
{
    return strtod(text, nullptr);
}
template <> long double read_c<long double>(const char *text)
{
    return strtold(text, nullptr);
}

template <class F> bool reads_back(const char *text, const char *exact_hex)
{
    F const a = read_c<F>(text), b = read_c<F>(exact_hex);
    return memcmp(&a, &b, std::is_same_v<F, long double> ? 10 : sizeof(F)) == 0;
}

template <class F> std::string digits_of(const char *exact_hex, int digits)
{
    char text[64];
    snprintf(text, sizeof text, "%.*Le", digits - 1,
             static_cast<long double>(read_c<F>(exact_hex)));
    return text;
}

// Significant digits of a decimal literal: those of its mantissa without leading and
// trailing zeros.
int significant_digits(std::string const &literal)
{
    std::string m;
    for (char c : literal.substr(0, literal.find('e')))
        if (isdigit(static_cast<unsigned char>(c))) m += c;
    m.erase(0, m.find_first_not_of('0'));
    m.erase(m.find_last_not_of('0') + 1);
    return std::max<int>(1, static_cast<int>(m.size()));
}

// Random values of each type over its whole range, subnormals and powers of two (whose
// rounding interval is narrower below) included.
template <class F> std::vector<std::string> sample_values(std::mt19937_64 &random, int count)
{
    std::vector<std::string> hex;
    char text[64];
    for (int i = 0; i < count; i++) {
        F v;
        if constexpr (std::is_same_v<F, long double>) {
            int const e = int(random() % 32760) - 16380;
            v = ldexpl(1.0L + static_cast<long double>(random() >> 1) * 0x1p-63L, e);
        } else {
            using bits = std::conditional_t<std::is_same_v<F, float>, uint32_t, uint64_t>;
            bits b = static_cast<bits>(random());
            memcpy(&v, &b, sizeof v);
            if (!std::isfinite(v)) continue;
        }
        if (i % 8 == 0) v = std::ldexp(F(1), int(random() % 200) - 100);
        snprintf(text, sizeof text, "%La", static_cast<long double>(v));
        hex.push_back(text);
    }
    return hex;
}

template <class F> void check_literal(output_type const &type, std::string const &hex)
{
    // real reads the magnitude; the sign is the expression language's operator.
    bool const negative = hex[0] == '-';
    real const value = negative ? -real(hex.c_str() + 1) : real(hex.c_str());
    ASSERT_TRUE(same_bits(round_to_type(value, type), value)) << hex;
    std::string const literal = literal_text(value, type).c_str();
    ASSERT_TRUE(reads_back<F>(literal.c_str(), hex.c_str())) << hex << " printed " << literal;
    int const n = significant_digits(literal);
    for (int shorter = 1; shorter < n; shorter++)
        ASSERT_FALSE(reads_back<F>(digits_of<F>(hex.c_str(), shorter).c_str(), hex.c_str()))
            << hex << " printed " << literal << ", and " << shorter << " digits read back";
    std::string const in_hex = literal_text(value, type, literal_style::hex).c_str();
    ASSERT_TRUE(reads_back<F>(in_hex.c_str(), hex.c_str())) << hex << " in hex " << in_hex;
}

template <class F> void check_literals(output_type const &type, int count)
{
    std::mt19937_64 random(type.precision);
    for (std::string const &hex : sample_values<F>(random, count)) check_literal<F>(type, hex);
}

TEST(literal_text, reads_back_with_no_shorter_text_that_does)
{
    check_literals<float>(float_output, 4000);
    check_literals<double>(double_output, 4000);
    check_literals<long double>(long_double_output, 1500);
}

// The values of a type next to a decimal text (two steps either way): where the exponent's
// text grows a digit (1e100 against 9.9e99), where short decimals meet the rounding boundary
// (1e23, whose double is not the nearest to 1e23 of 23 digits), the ends of the range.
template <class F> void check_literals_near(output_type const &type, const char *text)
{
    F const centre = read_c<F>(text);
    F below = centre, above = centre;
    std::vector<F> values{centre};
    for (int step = 0; step < 2; step++) {
        below = std::nextafter(below, F(0));
        above = std::nextafter(above, std::numeric_limits<F>::infinity());
        values.push_back(below);
        if (std::isfinite(above)) values.push_back(above);
    }
    char hex[64];
    for (F v : values) {
        if (v == F(0)) continue; // below the smallest subnormal
        snprintf(hex, sizeof hex, "%La", static_cast<long double>(v));
        check_literal<F>(type, hex);
    }
}

TEST(literal_text, shortest_beside_decade_and_range_boundaries)
{
    for (const char *text : {"1e100", "9.9e99", "1e99", "1e-100", "9.9e-101", "1e-99", "1e23",
                             "9.5e22", "1e-10", "5e-324", "2.2250738585072014e-308",
                             "1.7976931348623157e308"})
        check_literals_near<double>(double_output, text);
    for (const char *text :
         {"1e10", "9.9e9", "1e-10", "1e38", "3.4028235e38", "1.4e-45", "1.17549435e-38"})
        check_literals_near<float>(float_output, text);
}
