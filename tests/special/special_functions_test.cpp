// The special functions of the language: each within half a unit of 2^-512 of MPFR's
// value at 700 bits on random arguments across its domain, from any thread.
#include "special/special_functions.h"

#include "real_oracle.h"
#include "zil/math/real_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using real_test::highest_exponent;
using real_test::lowest_exponent;
using real_test::same_bits;
using zil::real;

// MPFR keeps its exponent range as global state, so the range is read before a call to gamma and
// compared afterwards: a function that widens it for its own work must put it back. The remaining
// checks pin what happens at the ends of the range of a real, where a result is a marker or must
// stay a nonzero number.
TEST(special_functions, leave_the_callers_exponent_range_and_give_markers_for_markers)
{
    mpfr_exp_t const emin = mpfr_get_emin(), emax = mpfr_get_emax();
    real const v = special::gamma(real(0.5));
    EXPECT_EQ(mpfr_get_emin(), emin);
    EXPECT_EQ(mpfr_get_emax(), emax);
    EXPECT_FALSE(v.is_marker());
    EXPECT_TRUE(special::gamma(real_test::marker()).is_marker());
    EXPECT_TRUE(special::bessel_jn(real(2), real_test::marker()).is_marker());
    // The largest real in and out: gamma of it overflows, 1 / it is finite.
    real const largest = real_test::make(false, highest_exponent, {0xffffffffu});
    EXPECT_TRUE(special::gamma(largest).is_marker());
    EXPECT_TRUE(
        special::bessel_y0(real_test::make(false, special::max_bessel_exponent)).is_marker());
    // atanh(x) is x + x^3/3 + ..., so for the smallest exponent the result is about x itself and
    // must not be flushed to zero.
    EXPECT_FALSE(special::atanh(real_test::make(false, lowest_exponent)).is_zero());
}

namespace {

using oracle_function = std::function<void(mpfr_ptr, mpfr_srcptr)>;

// One row of the accuracy table: a function, its oracle and the arguments to draw for it.
struct accuracy_case
{
    // Used only in the failure message.
    const char *name;
    // A std::function, so that a lambda holding a Bessel order fits as well as a plain function.
    std::function<real(real const &)> f;
    oracle_function exact;
    // Arguments: x = offset + sign * 2^e * (1.f), e in [lo, hi].
    double offset;
    // Both ends are included, so |x - offset| lies in [2^lo, 2^(hi + 1)): hi = -1 keeps the atanh
    // arguments below 1.
    long lo, hi;
    // False where negative draws would leave the domain, as for y0 or acosh.
    bool any_sign;
    int count;
};

// Fixes rounding to nearest and drops the int MPFR returns. The pointer is captured by value, so
// the result outlives this call.
oracle_function rounded(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t))
{
    return [f](mpfr_ptr out, mpfr_srcptr x) { f(out, x, MPFR_RNDN); };
}

} // namespace

TEST(special_functions, within_half_a_unit_of_mpfr)
{
    namespace s = special;
    // bessel_jn takes its order as a real, while mpfr_jn takes a long, hence separate factories
    // for the two sides.
    auto jn = [](int n) { return [n](real const &x) { return s::bessel_jn(real(n), x); }; };
    auto yn = [](int n) { return [n](real const &x) { return s::bessel_yn(real(n), x); }; };
    auto mpfr_jn_of = [](long n) {
        return [n](mpfr_ptr out, mpfr_srcptr x) { mpfr_jn(out, n, x, MPFR_RNDN); };
    };
    auto mpfr_yn_of = [](long n) {
        return [n](mpfr_ptr out, mpfr_srcptr x) { mpfr_yn(out, n, x, MPFR_RNDN); };
    };
    // mpfr_lgamma has an extra output for the sign of gamma, so it does not fit rounded(); the
    // sign is dropped because the value is ln |gamma|.
    auto mpfr_lgamma_value = [](mpfr_ptr out, mpfr_srcptr x) {
        int sign;
        mpfr_lgamma(out, &sign, x, MPFR_RNDN);
    };
    const accuracy_case table[] = {
        {"gamma", s::gamma, rounded(mpfr_gamma), 0, -40, 7, true, 150},
        {"lgamma", s::lgamma, mpfr_lgamma_value, 0, -40, 20, true, 150},
        {"digamma", s::digamma, rounded(mpfr_digamma), 0, -30, 30, true, 100},
        {"j0", s::bessel_j0, rounded(mpfr_j0), 0, -60, 12, true, 150},
        {"j1", s::bessel_j1, rounded(mpfr_j1), 0, -60, 12, true, 150},
        // Up to the largest argument they take, 2^131072.
        {"j1 far out", s::bessel_j1, rounded(mpfr_j1), 0, 130000, 131071, true, 4},
        {"y0", s::bessel_y0, rounded(mpfr_y0), 0, -60, 12, false, 150},
        {"y1", s::bessel_y1, rounded(mpfr_y1), 0, -60, 12, false, 150},
        {"jn(3, x)", jn(3), mpfr_jn_of(3), 0, -20, 10, true, 100},
        {"jn(3, x) tiny", jn(3), mpfr_jn_of(3), 0, -131072, -130000, true, 4},
        {"jn(-50, x)", jn(-50), mpfr_jn_of(-50), 0, 0, 10, true, 40},
        {"yn(4, x)", yn(4), mpfr_yn_of(4), 0, -20, 10, false, 100},
        {"yn(-50, x)", yn(-50), mpfr_yn_of(-50), 0, 0, 9, false, 30},
        {"asinh", s::asinh, rounded(mpfr_asinh), 0, -600, 600, true, 150},
        {"acosh", s::acosh, rounded(mpfr_acosh), 1, -600, 600, false, 150},
        {"atanh", s::atanh, rounded(mpfr_atanh), 0, -600, -1, true, 150},
        {"sinpi", s::sinpi, rounded(mpfr_sinpi), 0, -100, 100, true, 150},
        {"cospi", s::cospi, rounded(mpfr_cospi), 0, -100, 100, true, 150},
        {"tanpi", s::tanpi, rounded(mpfr_tanpi), 0, -100, 100, true, 150},
        {"zeta", s::zeta, rounded(mpfr_zeta), 0, -20, 8, true, 25},
        {"ei", s::ei, rounded(mpfr_eint), 0, -60, 12, true, 100},
        {"li2", s::li2, rounded(mpfr_li2), 0, -60, 30, true, 100},
        {"ai", s::airy_ai, rounded(mpfr_ai), 0, -60, 7, true, 60},
    };
    for (accuracy_case const &c : table) {
        // Seeded afresh for each row, so a row's draws do not depend on the rows before it.
        real_test::argument_source source(11);
        real const offset(c.offset);
        // The offset is added in real arithmetic and the oracle gets the rounded sum, so this
        // rounding costs no accuracy: for acosh, 1 + 2^-600 is just 1, as the last bit of 1 is
        // 2^-512.
        real_test::worst_case worst = real_test::measure(
            c.count, [&] { return offset + source.draw(c.lo, c.hi, c.any_sign); }, c.f,
            [&](mpfr_ptr out, mpfr_srcptr x) { c.exact(out, x); });
        // Correct rounding to the 513 bits of a real is half a unit of its last bit at most.
        EXPECT_LE(worst.m_units, 0.5000001) << c.name << " at " << worst.m_arguments;
    }
}

TEST(special_functions, threads_give_the_bits_of_one)
{
    // Each thread has its own MPFR caches, built on its first call and freed when it ends.
    std::vector<real> points;
    // Runs from -13/7 to 26/7. i = 7 and 14 give -1 and 0, poles of gamma and digamma, and i = 21
    // gives 1, the pole of zeta, so results there are compared too.
    for (int i = 1; i <= 40; i++) points.push_back(real(i) / real(7) - real(2));
    auto values = [&points] {
        std::vector<real> v;
        for (real const &x : points) {
            v.push_back(special::gamma(x));
            v.push_back(special::zeta(x));
            v.push_back(special::digamma(x));
            v.push_back(special::bessel_j0(x));
        }
        return v;
    };
    std::vector<real> const expected = values();
    // Sized before the threads start, so each writes to its own element and no reference moves.
    std::vector<std::vector<real>> got(4);
    std::vector<std::thread> threads;
    for (auto &g : got) threads.emplace_back([&g, &values] { g = values(); });
    // Joining must come before got is read, and before the threads are destroyed.
    for (auto &t : threads) t.join();
    for (auto const &g : got) {
        ASSERT_EQ(g.size(), expected.size());
        // Compares bits, so the sign of a zero counts too.
        for (size_t i = 0; i < g.size(); i++) EXPECT_TRUE(same_bits(g[i], expected[i])) << i;
    }
}
