// Constants of real: agreement with MPFR, the table of their bits against their definitions,
// the exponent-only relations between the multiples of pi, and a single value for threads
// that ask for a constant at its first use.
#include "zil/math/real_math.h"

#include "real_oracle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <latch>
#include <thread>
#include <vector>

namespace {

using namespace real_test;
using zil::real;

using mpfr_setter = void (*)(mpfr_ptr);

void set_pi(mpfr_ptr v)
{
    mpfr_const_pi(v, MPFR_RNDN);
}
void set_2pi(mpfr_ptr v)
{
    set_pi(v), mpfr_mul_2si(v, v, 1, MPFR_RNDN);
}
void set_pi_3(mpfr_ptr v)
{
    set_pi(v), mpfr_div_ui(v, v, 3, MPFR_RNDN);
}
void set_pi_2(mpfr_ptr v)
{
    set_pi(v), mpfr_div_2si(v, v, 1, MPFR_RNDN);
}
void set_pi_4(mpfr_ptr v)
{
    set_pi(v), mpfr_div_2si(v, v, 2, MPFR_RNDN);
}
void set_1_pi(mpfr_ptr v)
{
    set_pi(v), mpfr_ui_div(v, 1, v, MPFR_RNDN);
}
void set_2_pi(mpfr_ptr v)
{
    set_pi(v), mpfr_ui_div(v, 2, v, MPFR_RNDN);
}
void set_sqrt2(mpfr_ptr v)
{
    mpfr_sqrt_ui(v, 2, MPFR_RNDN);
}
void set_sqrt1_2(mpfr_ptr v)
{
    set_sqrt2(v), mpfr_div_2si(v, v, 1, MPFR_RNDN);
}
void set_sqrt3(mpfr_ptr v)
{
    mpfr_sqrt_ui(v, 3, MPFR_RNDN);
}
void set_ln2(mpfr_ptr v)
{
    mpfr_const_log2(v, MPFR_RNDN);
}
void set_log2e(mpfr_ptr v)
{
    set_ln2(v), mpfr_ui_div(v, 1, v, MPFR_RNDN);
}
void set_2_sqrtpi(mpfr_ptr v)
{
    set_pi(v), mpfr_rec_sqrt(v, v, MPFR_RNDN), mpfr_mul_2si(v, v, 1, MPFR_RNDN);
}
void set_ln10(mpfr_ptr v)
{
    mpfr_set_ui(v, 10, MPFR_RNDN), mpfr_log(v, v, MPFR_RNDN);
}
void set_log10e(mpfr_ptr v)
{
    set_ln10(v), mpfr_ui_div(v, 1, v, MPFR_RNDN);
}
void set_e(mpfr_ptr v)
{
    mpfr_set_ui(v, 1, MPFR_RNDN), mpfr_exp(v, v, MPFR_RNDN);
}

struct constant_case
{
    char const *m_name;
    real const &(*m_accessor)();
    mpfr_setter m_exact;
    double m_bound; // units of 2^-512, just above the measured error
};

constant_case const constants[] = {
    {"pi", zil::real_pi, set_pi, 4},
    {"2pi", zil::real_2pi, set_2pi, 4},
    {"pi_3", zil::real_pi_3, set_pi_3, 3},
    {"pi_2", zil::real_pi_2, set_pi_2, 4},
    {"pi_4", zil::real_pi_4, set_pi_4, 4},
    {"1_pi", zil::real_1_pi, set_1_pi, 4},
    {"2_pi", zil::real_2_pi, set_2_pi, 4},
    {"sqrt2", zil::real_sqrt2, set_sqrt2, 1},
    {"sqrt1_2", zil::real_sqrt1_2, set_sqrt1_2, 1},
    {"sqrt3", zil::real_sqrt3, set_sqrt3, 1},
    // The hundred truncated terms of the logarithm series leave ln 2 some 47 units low.
    {"ln2", zil::real_ln2, set_ln2, 48},
    {"log2e", zil::real_log2e, set_log2e, 50},
    {"2_sqrtpi", zil::real_2_sqrtpi, set_2_sqrtpi, 2},
    {"ln10", zil::real_ln10, set_ln10, 48},
    {"log10e", zil::real_log10e, set_log10e, 48},
    {"e", zil::real_e, set_e, 18},
};

TEST(real_constants, agree_with_mpfr)
{
    // Even the largest bound, 50 units of 2^-512, leaves 152 correct digits.
    for (auto const &c : constants) {
        mpfr_value exact(oracle_bits);
        c.m_exact(exact);
        double const units = error_units(c.m_accessor(), exact);
        std::printf("[ measured ] %-8s %.2f units of 2^-512\n", c.m_name, units);
        EXPECT_LE(units, c.m_bound) << c.m_name;
    }
}

// The table of bits holds what the definitions compute: the constants are the same values they
// were when each was computed at its first use.
TEST(real_constants, table_holds_the_computed_values)
{
    for (auto const &c : constants)
        EXPECT_TRUE(same_bits(c.m_accessor(), zil::computed_constant(c.m_accessor))) << c.m_name;
    EXPECT_TRUE(zil::computed_constant(zil::real_one).is_zero());
}

TEST(real_constants, multiples_of_pi_differ_in_the_exponent_only)
{
    real const &pi = zil::real_pi();
    for (auto [value, step] : {std::pair{&zil::real_pi_2(), -1}, std::pair{&zil::real_2pi(), 1},
                               std::pair{&zil::real_pi_4(), -2}}) {
        EXPECT_EQ(value->m_signexp, pi.m_signexp + uint32_t(step));
        EXPECT_EQ(std::memcmp(value->m_mantissa, pi.m_mantissa, sizeof pi.m_mantissa), 0);
    }
    EXPECT_TRUE(same_bits(zil::real_sqrt1_2(), zil::real_sqrt2() / 2));
}

// Run in a fresh process, where no constant exists yet: eight threads released at once ask
// for every constant; all must see one object with one value, and that value must be right.
[[noreturn]] void first_use_from_threads()
{
    constexpr int thread_count = 8;
    constexpr size_t count = std::size(constants);
    std::latch start(thread_count);
    std::vector<std::vector<real const *>> seen(thread_count);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // Each thread walks the table from a different place to mix the first uses.
            seen[t].resize(count);
            for (size_t k = 0; k < count; ++k) {
                size_t const i = (k + size_t(t) * 5) % count;
                seen[t][i] = &constants[i].m_accessor();
            }
        });
    }
    for (auto &thread : threads) thread.join();
    for (size_t i = 0; i < count; ++i) {
        for (int t = 1; t < thread_count; ++t)
            if (seen[t][i] != seen[0][i] || !same_bits(*seen[t][i], *seen[0][i])) std::_Exit(1);
        mpfr_value exact(oracle_bits);
        constants[i].m_exact(exact);
        if (!(error_units(*seen[0][i], exact) <= constants[i].m_bound)) std::_Exit(2);
    }
    std::_Exit(0);
}

TEST(real_constants, concurrent_first_use_gives_one_value)
{
    // The threadsafe style re-executes the test binary for this test alone, so the constants
    // are built there for the first time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(first_use_from_threads(), testing::ExitedWithCode(0), "");
}

} // namespace
