// The text reader against MPFR's mpfr_set_str at 513 bits, round to nearest with ties to even:
// exact binary values, random literals, rounding midpoints and their near neighbours, inputs
// longer than the digits the reader keeps, and hexadecimal literals beyond 513 bits.
#include "zil/math/real_math.h"

#include "real_support.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using namespace real_test;
using zil::real;

// Whether real(text) is MPFR's nearest 513-bit value of the same text in the given base.
testing::AssertionResult reads_as_nearest(std::string const &text, int base = 10)
{
    mpfr_value expected(real_bits);
    // A hexadecimal text starts with 0x, which MPFR is given without.
    std::string const digits = base == 16 ? text.substr(2) : text;
    if (mpfr_set_str(expected, digits.c_str(), base, MPFR_RNDN) != 0)
        return testing::AssertionFailure() << "MPFR does not read " << digits;
    real const r(text.c_str());
    if (equals(r, expected)) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << '"' << (text.size() > 200 ? text.substr(0, 200) + "..." : text) << "\" read as "
           << hex(r) << ", nearest is " << hex(expected);
}

// The exact decimal form 0.DDDe<E> of x; 1200 digits hold every dyadic value with an exponent
// above -1500.
std::string exact_decimal(mpfr_srcptr x)
{
    mpfr_exp_t e;
    char *s = mpfr_get_str(nullptr, &e, 10, 1200, x, MPFR_RNDN);
    std::string const t = std::string("0.") + s + "e" + std::to_string(long(e));
    mpfr_free_str(s);
    return t;
}

TEST(real_read_nearest, exactly_representable_values_read_exactly)
{
    mpfr_value tiny(real_bits);
    mpfr_set_ui_2exp(tiny, 1, -1074, MPFR_RNDN);
    mpfr_value one_and_bit(real_bits);
    mpfr_set_ui_2exp(one_and_bit, 1, -512, MPFR_RNDN);
    mpfr_add_ui(one_and_bit, one_and_bit, 1, MPFR_RNDN);
    struct
    {
        std::string text;
        real value;
    } const cases[] = {
        {"0.5", real(0.5)},
        {"1.5", real(1.5)},
        {"0.125", real(0.125)},
        {"-0.75e0", real(-0.75)},
        {"1e22", real(1e22)},
        {"1.5e-3", real(3) / real(2000)}, // not exact: the nearest, checked below
        {"0.00000095367431640625", real(0x1p-20)},
        {"95367431640625e-20", real(0x1p-20)},
        {"4503599627370496.5", real(4503599627370496.0) + real(0.5)},
        {exact_decimal(tiny), make(false, -1074)},
        {exact_decimal(one_and_bit), one_plus_bit(512)},
        {"123456789012345678901234567890", real("0x18ee90ff6c373e0ee4e3f0ad2")},
    };
    for (auto const &c : cases) {
        EXPECT_TRUE(reads_as_nearest(c.text));
        if (c.text != "1.5e-3") {
            EXPECT_TRUE(same_bits(real(c.text.c_str()), c.value)) << c.text;
        }
    }
}

TEST(real_read_nearest, random_decimal_literals_bit_for_bit)
{
    std::mt19937_64 random(0x5eed);
    for (int i = 0; i < 3000; ++i) {
        int const length = i % 10 == 0 ? 100 + int(random() % 900) : 1 + int(random() % 60);
        std::string digits(size_t(length), '0');
        for (char &c : digits) c = char('0' + random() % 10);
        size_t const point = size_t(random() % (digits.size() + 1));
        long const exponent =
            i % 7 == 0 ? long(random() % 40001) - 20000 : long(random() % 801) - 400;
        std::string text(random() % 2 ? "-" : "");
        text.append(digits, 0, point).append(1, '.').append(digits, point);
        text.append(1, 'e').append(std::to_string(exponent));
        ASSERT_TRUE(reads_as_nearest(text));
    }
}

TEST(real_read_nearest, midpoints_round_to_even_and_their_neighbours_to_the_near_side)
{
    operand_source source(0x4a1f);
    for (int i = 0; i < 300; ++i) {
        real const x = source.positive(long(source.below(601)) - 300);
        mpfr_value mid(real_bits + 1);
        to_mpfr(mid, x);
        mpfr_value half_unit(real_bits + 1);
        mpfr_set_ui_2exp(half_unit, 1, mpfr_get_exp(mid) - 1 - 513, MPFR_RNDN);
        mpfr_add(mid, mid, half_unit, MPFR_RNDN); // exact at 514 bits

        std::string const tie = exact_decimal(mid);
        size_t const e = tie.find('e');
        std::string const above = tie.substr(0, e) + "0001" + tie.substr(e);
        // One unit of the last written digit below the midpoint.
        std::string below = tie.substr(0, e);
        size_t const j = below.find_last_not_of('0');
        below[j] = char(below[j] - 1);
        for (size_t k = j + 1; k < below.size(); ++k) below[k] = '9';
        below += tie.substr(e);

        ASSERT_TRUE(reads_as_nearest(tie));
        ASSERT_TRUE(reads_as_nearest(above));
        ASSERT_TRUE(reads_as_nearest(below));
        // The tie goes to the neighbour whose last bit is even: x or the one above it.
        real const up(above.c_str()), down(below.c_str());
        ASSERT_TRUE(same_bits(down, x));
        ASSERT_TRUE(up > x);
        bool const x_even = (x.m_mantissa[real::words - 1] & 1) == 0;
        ASSERT_TRUE(same_bits(real(tie.c_str()), x_even ? x : up));
    }
}

TEST(real_read_nearest, digits_beyond_those_kept_still_decide_the_rounding)
{
    mpfr_value mid(real_bits + 1);
    mpfr_set_ui_2exp(mid, 1, -513, MPFR_RNDN);
    mpfr_add_ui(mid, mid, 1, MPFR_RNDN); // 1 + 2^-513, halfway between 1 and its successor
    std::string const tie = exact_decimal(mid);
    std::string const digits = tie.substr(0, tie.find('e'));
    std::string const zeros(2500, '0');
    std::string const cases[] = {
        digits + zeros + "e1",
        digits + zeros + "1e1",
        "0.5" + std::string(3000, '0') + "1",
        "0.4" + std::string(3000, '9'),
        "1" + std::string(2500, '0') + ".5e-2500",
        "3" + std::string(4000, '3') + "e-4000",
    };
    for (auto const &c : cases) EXPECT_TRUE(reads_as_nearest(c));
    EXPECT_TRUE(same_bits(real(cases[0].c_str()), real(1)));
    EXPECT_TRUE(same_bits(real(cases[1].c_str()), one_plus_bit(512)));
    EXPECT_TRUE(same_bits(real(cases[2].c_str()), real(0.5)));

    // Random long literals, 2000 to 6000 digits, at magnitudes from 1e-300 to 1e300.
    std::mt19937_64 random(0x10a9);
    for (int i = 0; i < 60; ++i) {
        std::string text(size_t(2000 + random() % 4000), '0');
        for (char &c : text) c = char('0' + random() % 10);
        text[0] = char('1' + random() % 9);
        long const exponent = long(random() % 601) - 300 - long(text.size());
        ASSERT_TRUE(reads_as_nearest(text + "e" + std::to_string(exponent)));
    }
}

TEST(real_read_nearest, hexadecimal_literals_beyond_513_bits_round_to_nearest)
{
    std::string const zeros(127, '0');
    std::string const cases[] = {
        "0x1." + zeros + "08",  // tie below an even last bit: stays 1
        "0x1." + zeros + "18",  // tie above an odd last bit: goes up
        "0x1." + zeros + "081", // just above the tie
        "0x1." + zeros + "0" + "8" + zeros + "1",
        "0x1." + std::string(129, 'f'), // carries into the next binade
        "0x" + std::string(150, 'f') + ".fp-600",
    };
    for (auto const &c : cases) EXPECT_TRUE(reads_as_nearest(c, 16)) << c;
    EXPECT_TRUE(same_bits(real(cases[0].c_str()), real(1)));
    EXPECT_TRUE(same_bits(real(cases[4].c_str()), real(2)));

    std::mt19937_64 random(0x4e8);
    static constexpr char hexits[] = "0123456789abcdef";
    for (int i = 0; i < 2000; ++i) {
        int const length = 1 + int(random() % 200);
        int const point = int(random() % unsigned(length + 1));
        std::string text = "0x";
        for (int k = 0; k < length; ++k) {
            if (k == point) text += '.';
            text += hexits[random() % 16];
        }
        text.append(1, 'p').append(std::to_string(long(random() % 2001) - 1000));
        ASSERT_TRUE(reads_as_nearest(text, 16));
    }
    // Rounding up out of the largest binade gives the marker.
    EXPECT_TRUE(
        same_bits(real(("0x1." + std::string(129, 'f') + "p1073741823").c_str()), marker()));
}

} // namespace
