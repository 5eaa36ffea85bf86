// Text conversion of real: the reader's quirks and exponent bounds, the decimal writer's
// rounding, trailing zeros and buffer size, and the exact hexadecimal writer.
#include "zil/math/real_math.h"

#include "real_oracle.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace real_test;
using zil::real;

std::string text(real const &x, int digits)
{
    std::vector<char> out(size_t(digits < 1 ? 1 : digits) + 42);
    x.write_text(out.data(), digits);
    return out.data();
}

std::string hex_text(real const &x)
{
    char out[146];
    x.write_hex_text(out);
    return out;
}

TEST(real_read, exact_values)
{
    struct
    {
        char const *text;
        double value;
    } const cases[] = {
        {"-2.5e3", -2500}, {"+7", 7},    {"1-2", 12},      {"12abc", 13122}, {"0x1.8p3", 12},
        {"0x1.8P3", 12},   {"0x10", 16}, {"0x1p-2", 0.25}, {"0X1e", 30},     {"0xfF", 255},
        {"", 0},           {" 1", 0},    {"1E2", 100},     {"1e+2", 100},    {"2e 3", 2000},
        {"15p9", 15},      {"007", 7},   {".5e1", 5},      {"12x", 12},      {"1.5x", 7.5},
        {"3z", 3},         {"0x0p5", 0},
    };
    for (auto const &c : cases) {
        real const r(c.text);
        EXPECT_TRUE(same_bits(r, real(c.value)) || (c.value == 0 && r.is_zero()))
            << '"' << c.text << "\" read as " << hex(r);
    }
    EXPECT_TRUE(same_bits(real("0x0p5"), real(0.0)));
    EXPECT_TRUE(same_bits(real("-0"), real(-0.0)));
    // The x of a hexadecimal number must be the second character: here it ends the number.
    EXPECT_TRUE(same_bits(real("-0x1.8"), real(-0.0)));
    // A decimal number ends at p without reading its exponent.
    EXPECT_TRUE(same_bits(real("1.5p9"), real(1.5)));
    // A second point ends the scan.
    EXPECT_TRUE(same_bits(real("1.2.3"), real("1.2")));
}

TEST(real_read, decimal_fractions_are_the_nearest_reals)
{
    char const *const cases[] = {"0.001",
                                 "0.1",
                                 "1e-150",
                                 "3.14159265358979323846264338327950288",
                                 "6.02214076e23",
                                 "-1.602176634e-19",
                                 "123456789012345678901234567890",
                                 "1e300",
                                 "9.999999999999999999999999e-300"};
    for (char const *c : cases) {
        mpfr_value nearest(real_bits);
        from_text(nearest, c);
        EXPECT_TRUE(equals(real(c), nearest)) << c << " read as " << hex(real(c));
    }
}

TEST(real_read, huge_exponents_saturate_quickly)
{
    auto const start = std::chrono::steady_clock::now();
    struct
    {
        char const *text;
        real expected;
    } const cases[] = {
        {"1e99999999999", marker()},
        {"-1e99999999999", marker(true)},
        {"1e2147483648", marker()},
        {"1e323228497", marker()},
        {"1e-99999999999", real()},
        {"1e-2147483649", real()},
        {"0x1p99999999999", marker()},

        {"0x1p-99999999999", real()},
        {"0x1p1073741823", make(false, 1073741823)},
        {"0x1p-1073741822", make(false, -1073741822)},
        {"0x1p1073741824", marker()},
        {"0e99999999999", real()},
    };
    for (auto const &c : cases) {
        real const r(c.text);
        EXPECT_TRUE(same_bits(r, c.expected) || (c.expected.is_zero() && r.is_zero()))
            << c.text << " read as " << hex(r);
    }
    // 10^323228496 still lies inside the range; 28 squarings cost about 28 bits.
    mpfr_value exact(oracle_bits);
    from_text(exact, "1e323228496");
    EXPECT_LE(error_units(real("1e323228496"), exact), 0x1p34);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
}

TEST(real_write, decimal_table)
{
    real const third = real(1) / real(3);
    struct
    {
        real value;
        int digits;
        char const *expected;
    } const cases[] = {
        {real(0.0), 5, "0.0"},
        {real(-0.0), 5, "-0.0"},
        {real(1), 5, "1.0"},
        {real(-1), 20, "-1.0"},
        {real(0.5), 5, "5.0e-1"},
        {real(1000000), 5, "1.0e+6"},
        {third, 5, "3.3333e-1"},
        {real(100), 5, "1.0e+2"},
        {real(2) / real(3), 3, "6.67e-1"},
        {real(2.5), 5, "2.5"},
        {real("12345.678"), 3, "1.23e+4"},
        {real(5), 1, "5."},
        {real(5), 0, "5."},
        {real(5), -7, "5."},
        {real(9.9999), 3, "1.0e+1"},
        {real(-0.000125), 10, "-1.25e-4"},
        {real(1e-300), 3, "1.0e-300"},
        {real(0.1), 40, "1.000000000000000055511151231257827021182e-1"},
        {third * real(-1e100), 12, "-3.33333333333e+99"},
        // The power of ten that brings these near 1 is at or beyond the bottom of the range.
        {real("1e323228495"), 20, "1.0e+323228495"},
        {real("-1e323228496"), 20, "-1.0e+323228496"},
        {real("4e323228496"), 20, "4.0e+323228496"},
    };
    for (auto const &c : cases) {
        EXPECT_EQ(text(c.value, c.digits), c.expected) << hex(c.value);
        EXPECT_STREQ(zil::text_of(c.value, c.digits).c_str(), c.expected) << hex(c.value);
    }
}

TEST(real_write, text_of_holds_any_number_of_digits)
{
    // Up to 86 digits the text is formed on the stack, beyond on the heap: both as write_text.
    real const third = real(1) / real(3);
    for (int digits : {1, 17, 40, 86, 87, 120, 160})
        EXPECT_EQ(std::string(zil::text_of(third, digits).c_str()), text(third, digits)) << digits;
    EXPECT_EQ(std::string(zil::text_of(third, 87).c_str()).substr(0, 6), "3.3333");
}

// The decimal exponent is found in long double unless the value lies close to a power of ten:
// values on both sides of powers of ten, near and far, small and large, print their digits
// with the right exponent.
TEST(real_write, exponents_next_to_powers_of_ten)
{
    real const below = real(1) - zil::ldexp(real(1), -400), above = real(1) + real(1e-10);
    struct
    {
        real value;
        int digits;
        char const *expected;
    } const cases[] = {
        {real("1e100"), 5, "1.0e+100"},
        {real("1e100") * above, 12, "1.0000000001e+100"},
        {real("1e-100") * real(1 - 1e-10), 12, "9.999999999e-101"},
        {real("1e-100") * below, 12, "1.0e-100"},
        {real("0.999999999999"), 12, "9.99999999999e-1"},
        {real("1.0000001"), 8, "1.0000001"},
        {real("9.99999e99"), 6, "9.99999e+99"},
        {real("1.00001e-5"), 6, "1.00001e-5"},
        {real("3e123456789"), 5, "3.0e+123456789"},
        {real("9.9999999e-123456789"), 8, "9.9999999e-123456789"},
        {real("1e-123456789") * above, 12, "1.0000000001e-123456789"},
    };
    for (auto const &c : cases) EXPECT_EQ(text(c.value, c.digits), c.expected) << hex(c.value);
}

TEST(real_write, long_digit_strings_match_mpmath)
{
    // Digits from mpmath at 170 significant digits, rounded to 150.
    EXPECT_EQ(text(zil::real_pi(), 150),
              "3.1415926535897932384626433832795028841971693993751058209749445923078164062862089"
              "9862803482534211706798214808651328230664709384460955058223172535940813");
    EXPECT_EQ(text(zil::real_e(), 150),
              "2.7182818284590452353602874713526624977572470936999595749669676277240766303535475"
              "9457138217852516642742746639193200305992181741359662904357290033429526");
    EXPECT_EQ(text(real(2) / real(3), 150), "6." + std::string(148, '6') + "7e-1");
}

TEST(real_write, extremes_fit_the_buffer)
{
    // A canary after the max(digits, 1) + 42 characters the caller provides.
    real const log_marker = zil::log(real(0.0));
    real const largest = [] {
        real r = make(false, 1073741823);
        for (auto &w : r.m_mantissa) w = 0xffffffffu;
        return r;
    }();
    struct
    {
        real value;
        char const *prefix; // the leading digits, from mpmath
    } const cases[] = {
        {marker(), "4.1971574329347753848e+323228496"},
        {marker(true), "-4.1971574329347753848e+323228496"},
        {largest, "4.1971574329347753848e+323228496"},
        {make(false, -1073741822), "9.5302596195518042929e-323228497"},
        {make(true, -1073741822), "-9.5302596195518042929e-323228497"},
        {log_marker, "-8.39"},
    };
    for (auto const &c : cases) {
        for (int digits : {-5, 1, 20, 60}) {
            int const size = (digits < 1 ? 1 : digits) + 42;
            std::vector<char> out(size_t(size) + 64, '#');
            c.value.write_text(out.data(), digits);
            for (size_t k = size_t(size); k < out.size(); ++k) ASSERT_EQ(out[k], '#');
            size_t const length = std::strlen(out.data());
            EXPECT_LE(length, size_t(digits < 1 ? 1 : digits) + 14);
            if (digits == 20) {
                EXPECT_EQ(std::string(out.data()).substr(0, std::strlen(c.prefix)), c.prefix);
            }
        }
    }
}

TEST(real_write, hexadecimal_table)
{
    struct
    {
        real value;
        char const *expected;
    } const cases[] = {
        {real(1), "0x1.p0"},           {real(-0.75), "-0x1.8p-1"},
        {real(3), "0x1.8p1"},          {real(0.0), "0x1.p-1073741823"},
        {marker(), "0x1.p1073741824"}, {real(0.1), "0x1.999999999999ap-4"},
    };
    for (auto const &c : cases) EXPECT_EQ(hex_text(c.value), c.expected);
    EXPECT_EQ(hex_text(one_plus_bit(512)), "0x1." + std::string(127, '0') + "1p0");

    // The longest form fills 145 characters and the terminating zero.
    real longest = make(true, -1073741822);
    for (auto &w : longest.m_mantissa) w = 0x12345671;
    EXPECT_EQ(hex_text(longest).size(), 145u);
}

TEST(real_write, print_writes_the_same_text)
{
    testing::internal::CaptureStdout();
    (real(2) / real(3)).print(3);
    real(-0.75).print_hex();
    real(5).print(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "6.67e-1-0x1.8p-15.");
}

TEST(real_text, round_trip_through_150_digits)
{
    // 150 digits hold about 498 bits: reading back lands within a few thousand units.
    argument_source source(0x7e47);
    for (int i = 0; i < 200; ++i) {
        real const x = source.draw(-1000, 1000, true);
        std::string const t = text(x, 150);
        mpfr_value exact(oracle_bits);
        to_mpfr(exact, x);
        EXPECT_LE(error_units(real(t.c_str()), exact), 0x1p16) << t;
    }
}

TEST(real_text, random_literals_read_and_write_back)
{
    // Random strings over the reader's alphabet: reading ends, writing keeps to its buffer,
    // and 40 written digits read back within 2^-127 of the value.
    static constexpr char alphabet[] = "0123456789012345678901234567890123456789abcdefxXpPeE.+- ";
    std::mt19937_64 random(0x7e48);
    for (int i = 0; i < 20000; ++i) {
        std::string literal(size_t(random() % 24), ' ');
        for (char &c : literal) c = alphabet[random() % (sizeof alphabet - 1)];
        if (random() % 4 == 0) literal = "0x" + literal;
        real const x(literal.c_str());
        std::vector<char> out(40 + 42 + 16, '#');
        x.write_text(out.data(), 40);
        ASSERT_EQ(out[82], '#') << literal;
        ASSERT_LE(std::strlen(out.data()), 54u) << literal;
        if (x.is_zero() || x.is_marker()) continue;
        mpfr_value exact(oracle_bits);
        to_mpfr(exact, x);
        ASSERT_LE(error_units(real(out.data()), exact), 0x1p385) << literal << " -> " << out.data();
    }
}

TEST(real_text, hexadecimal_form_reads_back_exactly)
{
    // The reader takes 0x only at the start, so the sign is read apart; every bit reads back.
    operand_source source(0x4e7);
    for (int i = 0; i < 3000; ++i) {
        long const exponent = i % 3 == 0 ? long(source.bits() % 2147483646) - 1073741822
                                         : long(source.below(2001)) - 1000;
        real x = source.positive(exponent);
        if (source.below(2)) x = -x;
        std::string const t = hex_text(x);
        bool const negative = t[0] == '-';
        real back(t.c_str() + (negative ? 1 : 0));
        if (negative) back = -back;
        ASSERT_TRUE(same_bits(back, x)) << t << " read as " << hex(back);
    }
}

} // namespace
