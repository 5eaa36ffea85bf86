// Bounds printed outwards: the text, read back exactly, lies on the bound's side of the value.
#include "proof/bound_text.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include "real_support.h"

namespace {

using proof::rounding;
using zil::real;

TEST(bound_text, rounds_outwards_and_reads_as_the_tool_prints)
{
    struct text_case
    {
        real x;
        int digits;
        const char *up, *down;
    } const cases[] = {
        {real(1) / real(3), 6, "3.33334e-1", "3.33333e-1"},
        {real("3.9065525258497e-4"), 6, "3.90656e-4", "3.90655e-4"},
        {real(2.5), 6, "2.5", "2.5"},
        {-real(2) / real(3), 3, "-6.66e-1", "-6.67e-1"},
        {real(0.125), 2, "1.3e-1", "1.2e-1"},
        {real(49.5), 2, "5e+1", "4.9e+1"}, // the sign of the exponent as the error lines print
        {zil::ldexp(real(1), -2000), 4, "8.71e-603", "8.709e-603"}, // beyond double's range
    };
    for (text_case const &c : cases) {
        EXPECT_EQ(proof::bound_text(c.x, c.digits, rounding::up), c.up);
        EXPECT_EQ(proof::bound_text(c.x, c.digits, rounding::down), c.down);
        real_test::mpfr_value exact, up, down;
        real_test::to_mpfr(exact, c.x);
        mpfr_set_str(up, proof::bound_text(c.x, c.digits, rounding::up).c_str(), 10, MPFR_RNDU);
        mpfr_set_str(down, proof::bound_text(c.x, c.digits, rounding::down).c_str(), 10, MPFR_RNDD);
        EXPECT_GE(mpfr_cmp(up, exact), 0);
        EXPECT_LE(mpfr_cmp(down, exact), 0);
    }
}

} // namespace
