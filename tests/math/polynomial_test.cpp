// polynomial<real>: normal form, coefficient reads, Horner evaluation, composition, the ring
// operations, and the Chebyshev polynomials against the literal 64-bit recursion, exact big
// integers (GMP) and cos(n acos x) / cosh(n acosh x) (MPFR).
#include "real_support.h"

#include "zil/math/polynomial.h"
#include "zil/math/real.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

using real_test::mpfr_value;
using real_test::same_bits;
using real_test::to_mpfr;
using zil::polynomial;
using zil::real;

namespace {

using poly = polynomial<real>;

// Dyadic doubles only, so that every coefficient is exact.
poly make(std::initializer_list<double> coefficients)
{
    // Coefficients go in lowest power first and are not trimmed, so make({1, 0, 0}) really holds
    // three coefficients. The reduce_degree cases depend on that: a helper that normalised would
    // leave them nothing to remove.
    poly p;
    for (double c : coefficients) p.m_coefficients.push(real(c));
    return p;
}

// Each coefficient is narrowed to double and printed with six decimals, so two polynomials that
// differ only far down in the significand look identical in a failure message.
std::string describe(poly const &p)
{
    std::string s = "[";
    for (int i = 0; i <= p.degree(); i++) {
        if (i) s += ", ";
        s += std::to_string(static_cast<double>(p[i]));
    }
    return s + "]";
}

// Same length and coefficient by coefficient equal.
::testing::AssertionResult same(poly const &actual, poly const &expected)
{
    // The stored counts are compared first, so a leftover trailing zero counts as a difference,
    // and the loop below never indexes past the shorter array. Coefficients are compared with ==;
    // tests that care about the representation use same_bits instead.
    bool ok = actual.m_coefficients.m_count == expected.m_coefficients.m_count;
    for (int i = 0; ok && i <= expected.degree(); i++)
        ok = actual.m_coefficients[i] == expected.m_coefficients[i];
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << describe(actual) << ", expected " << describe(expected);
}

// Room for the exact products and sums of the closed-form checks.
constexpr mpfr_prec_t wide_bits = 1024;

// The literal definition: signed 64-bit, a type-erased callable that calls itself, created
// afresh for every polynomial and never memoised.
poly literal_chebyshev(int n)
{
    // A negative n gives the empty polynomial, which is also what the tests expect from chebyshev
    // for negative degrees.
    poly p;
    if (n < 0) return p;
    // The lambda captures by reference the very std::function being initialised. That works
    // because c is not called until its construction is complete. The inner n hides the outer one.
    std::function<int64_t(int, int)> c = [&c](int k, int n) -> int64_t {
        // Exponents outside 0..n and those whose parity differs from n have coefficient 0. This
        // test has to come first: it also stops the calls that step to k - 1 = -1 or n - 2 < 0,
        // and it leaves only (0, 0) and (1, 1) for the next line, both 1.
        if (n < k || k < 0 || ((k ^ n) & 1)) return 0;
        if (n < 2) return 1;
        // This is T_n = 2x T_(n-1) - T_(n-2) read coefficient by coefficient. For T_2: c(0, 2) = 2
        // * 0 - 1 = -1 and c(2, 2) = 2 * 1 - 0 = 2, giving 2x^2 - 1.
        return 2 * c(k - 1, n - 1) - c(k, n - 2);
    };
    for (int k = 0; k <= n; k++) p.m_coefficients.push(real::from_int64(c(k, n)));
    return p;
}

// The same rule over a table, with every product and difference checked for overflow: the
// unmemoised recursion needs about 10^11 calls for degree 52.
struct int64_table
{
    std::vector<std::vector<int64_t>> c; // c[n][k]
    // Stays -1 while every entry fits. Rows are filled in increasing n, so the first value
    // recorded is the smallest degree that overflows.
    int first_overflow = -1;

    explicit int64_table(int max_n)
    {
        for (int n = 0; n <= max_n; n++) {
            // The row is appended before its entries are computed, which is fine because entry
            // reads only rows n - 1 and n - 2, both already complete.
            c.emplace_back(n + 1, 0);
            for (int k = 0; k <= n; k++) c[n][k] = entry(k, n);
        }
    }

    int64_t at(int k, int n) const
    {
        // The recurrence reaches outside the triangle, for instance at k - 1 = -1, or at k = n in
        // the shorter row n - 2. Those coefficients are zero, and the check keeps them from
        // indexing past a row.
        if (n < 0 || k < 0 || k > n) return 0;
        return c[n][k];
    }

    int64_t entry(int k, int n)
    {
        if ((k ^ n) & 1) return 0;
        if (n < 2) return 1;
        int64_t twice, result;
        // The builtins store the wrapped result and report the overflow instead of invoking
        // undefined behaviour. Using |= rather than || makes the subtraction run even after an
        // overflowing product, so result is always set. From first_overflow on, the rows may hold
        // wrapped values and cannot serve as a reference.
        bool overflow = __builtin_mul_overflow(int64_t{2}, at(k - 1, n - 1), &twice);
        overflow |= __builtin_sub_overflow(twice, at(k, n - 2), &result);
        if (overflow && first_overflow < 0) first_overflow = n;
        return result;
    }
};

} // namespace

TEST(polynomial_reduce_degree, drops_only_trailing_zeros)
{
    struct
    {
        poly p;
        poly expected;
    } cases[] = {
        {make({1, 0, 0}), make({1})},
        {make({0, -0.0}), poly()},
        {make({1, -0.0, 2}), make({1, -0.0, 2})},
        {make({0, 1}), make({0, 1})},
        {poly(), poly()},
    };
    // The reference is not const because reduce_degree works in place on the case's own
    // polynomial.
    for (auto &c : cases) {
        c.p.reduce_degree();
        EXPECT_TRUE(same(c.p, c.expected));
    }
    // The negative zero is made by negating real's own zero, so this check does not rely on how a
    // double -0.0 is converted. Degree 0 afterwards means the zero went and the 3 stayed.
    poly negative_zero_top;
    negative_zero_top.m_coefficients.push(real(3));
    negative_zero_top.m_coefficients.push(-zil::real_zero());
    negative_zero_top.reduce_degree();
    EXPECT_EQ(negative_zero_top.degree(), 0);
}

TEST(polynomial_coefficient, reads_zero_outside_the_coefficients)
{
    poly p = make({1, 2, 3});
    EXPECT_EQ(p.degree(), 2);
    EXPECT_EQ(p[0], real(1));
    EXPECT_EQ(p[2], real(3));
    // The extreme ints catch a bounds check that does arithmetic on the index. The result must be
    // a positive zero, not merely something equal to zero.
    for (int i : {-1, 3, 4, INT_MIN, INT_MAX}) {
        EXPECT_TRUE(p[i].is_zero()) << i;
        EXPECT_FALSE(p[i].is_negative()) << i;
    }
    EXPECT_TRUE(poly()[0].is_zero());
    EXPECT_EQ(poly().degree(), -1);
}

TEST(polynomial_eval, horner_on_exact_values)
{
    // Every value is dyadic, so the results are exact and can be compared with ==. For {1, 2, 3}
    // at -0.5, Horner gives 3 * -0.5 + 2 = 0.5, then 0.5 * -0.5 + 1 = 0.75.
    struct
    {
        poly p;
        double x, expected;
    } cases[] = {
        {poly(), 3, 0},
        {poly(), -1e300, 0},
        {make({2.5}), 0, 2.5},
        {make({2.5}), 1e300, 2.5},
        {make({1, 2, 3}), 2, 17},
        {make({1, 2, 3}), -0.5, 0.75},
        {make({0, 0, 0, 1}), 3, 27},
        {make({-1, 0, 2}), 0.5, -0.5},
        {make({0.5, -1.25, 3}), 1, 2.25},
    };
    for (auto const &c : cases)
        EXPECT_EQ(c.p.eval(real(c.x)), real(c.expected)) << describe(c.p) << " at " << c.x;
}

TEST(polynomial_eval, constant_is_returned_unchanged)
{
    // No multiplication touches a constant: even a huge point leaves its bits alone.
    real third = real(1) / real(3);
    poly p;
    p.m_coefficients.push(third);
    for (double x : {0.0, 1e-300, -7.0, 1e300}) EXPECT_TRUE(same_bits(p.eval(real(x)), third));
}

TEST(polynomial_sum, cases)
{
    // Sums must come out in normal form: when leading terms cancel the degree drops, down to the
    // empty polynomial if everything cancels. Operands of unequal length appear in both orders,
    // since either side may be the one to run out first.
    struct
    {
        poly p, q, expected;
    } cases[] = {
        {make({1, 2}), make({-1, -2}), poly()},
        {make({1}), make({0, 0, 3}), make({1, 0, 3})},
        {make({0, 0, 3}), make({1}), make({1, 0, 3})},
        {make({1, 2, 3}), make({0, 0, -3}), make({1, 2})},
        {make({1, 2, 3}), make({0, -2, -3}), make({1})},
        {poly(), poly(), poly()},
        {poly(), make({1, 2}), make({1, 2})},
        {make({1, 2}), poly(), make({1, 2})},
        {make({0.5}), make({0.25, 1}), make({0.75, 1})},
    };
    for (auto const &c : cases) {
        // Copies taken before the addition show that operator+ leaves both operands alone; += is
        // then tried on a separate copy.
        poly p_before = c.p, q_before = c.q;
        EXPECT_TRUE(same(c.p + c.q, c.expected)) << describe(c.p) << " + " << describe(c.q);
        EXPECT_TRUE(same(c.p, p_before));
        EXPECT_TRUE(same(c.q, q_before));
        poly in_place = c.p;
        in_place += c.q;
        EXPECT_TRUE(same(in_place, c.expected)) << describe(c.p) << " += " << describe(c.q);
    }
}

TEST(polynomial_sum, adding_itself_doubles)
{
    poly p = make({1, -2, 3});
    // Here the right operand is the object being modified, so an implementation that resizes or
    // overwrites it before reading would give a wrong result.
    p += p;
    EXPECT_TRUE(same(p, make({2, -4, 6})));
}

TEST(polynomial_product, cases)
{
    // An empty factor must give an empty product rather than a row of zeros, while an inner zero,
    // as in (1 - x)(1 + x) = 1 - x^2, has to stay. The longest case works out as 4, 5 + 8 = 13, 10
    // + 12 = 22, 15.
    struct
    {
        poly p, q, expected;
    } cases[] = {
        {make({1, 1}), make({1, 1}), make({1, 2, 1})},
        {make({1, 1}), poly(), poly()},
        {poly(), make({1, 1}), poly()},
        {poly(), poly(), poly()},
        {make({1, -1}), make({1, 1}), make({1, 0, -1})},
        {make({2}), make({0.5, 3}), make({1, 6})},
        {make({1, 2, 3}), make({4, 5}), make({4, 13, 22, 15})},
        {make({0, 0, 1}), make({0, 1}), make({0, 0, 0, 1})},
    };
    for (auto const &c : cases)
        EXPECT_TRUE(same(c.p * c.q, c.expected)) << describe(c.p) << " * " << describe(c.q);
}

TEST(polynomial_scale, cases)
{
    // Scaling by either zero turns every coefficient into zero, and the result must then shrink to
    // the empty polynomial.
    struct
    {
        poly p;
        double s;
        poly expected;
    } cases[] = {
        {make({1, 2}), 0, poly()},
        {make({1, 2}), -0.0, poly()},
        {make({1, -2, 3}), 0.5, make({0.5, -1, 1.5})},
        {make({0, 1}), -4, make({0, -4})},
        {poly(), 3, poly()},
    };
    for (auto const &c : cases)
        EXPECT_TRUE(same(c.p * real(c.s), c.expected)) << describe(c.p) << " * " << c.s;
}

TEST(polynomial_compose, cases)
{
    // An empty inner polynomial acts as the constant 0, leaving only p's constant term. A constant
    // inner one can hit a root: 1 + 2 * -0.5 = 0, which must come back empty. The first case is 1
    // + 3(1 + 2x)^2 = 4 + 12x + 12x^2.
    struct
    {
        poly p, y, expected;
    } cases[] = {
        {make({1, 0, 3}), make({1, 2}), make({4, 12, 12})},
        {poly(), make({1, 2}), poly()},
        {make({5}), make({1, 2}), make({5})},
        {make({1, 0, 3}), poly(), make({1})},
        {make({0, 1}), make({1, 2}), make({1, 2})},
        // (1 - (x + 1))^3 = -x^3: the lower terms cancel exactly.
        {make({1, -3, 3, -1}), make({1, 1}), make({0, 0, 0, -1})},
        {make({1, 2}), make({-0.5, 0.5}), make({0, 1})},
        {make({1, 2}), make({-0.5}), poly()},
        {make({0, 0, 1}), make({0, 0, 1}), make({0, 0, 0, 0, 1})},
    };
    for (auto const &c : cases)
        EXPECT_TRUE(same(c.p.eval(c.y), c.expected)) << describe(c.p) << " o " << describe(c.y);
}

// The Taylor coefficients at a are those of p(x + a): the composition above is the oracle.
TEST(polynomial_taylor, coefficients_are_those_of_the_shifted_polynomial)
{
    struct
    {
        poly p;
        double a;
        int count;
    } cases[] = {
        {make({1, 1, 1}), 1, 3},       // 3, 3, 1
        {make({-8, 12, -6, 1}), 2, 4}, // (x - 2)^3: 0, 0, 0, 1
        {make({0.5, -3, 0, 2.5}), -1.5, 2},
        {make({7}), 3, 3}, // beyond the degree: zeros
        {poly(), 0.25, 2},
    };
    for (auto const &c : cases) {
        poly shifted = c.p.eval(make({c.a, 1}));
        // Four slots match the largest count in the table; a case asking for more coefficients
        // needs a larger array.
        real t[4];
        c.p.taylor_at(real(c.a), c.count, t);
        // Reading shifted past its degree yields zero, so counts beyond the degree are checked as
        // well. Comparing bits is possible because all the inputs are dyadic and neither route has
        // to round.
        for (int j = 0; j < c.count; j++)
            EXPECT_TRUE(same_bits(t[j], shifted[j])) << describe(c.p) << " at " << c.a << ", " << j;
    }
}

// binom(n, k), exactly.
void binomial(mpfr_ptr out, unsigned long n, unsigned long k)
{
    mpz_t b;
    mpz_init(b);
    mpz_bin_uiui(b, n, k);
    mpfr_set_z(out, b, MPFR_RNDN);
    mpz_clear(b);
}

// The coefficients of q as exact MPFR values at wide_bits.
std::vector<mpfr_value *> exact_coefficients(poly const &q)
{
    std::vector<mpfr_value *> out;
    for (int i = 0; i <= q.degree(); i++) {
        out.push_back(new mpfr_value(wide_bits));
        to_mpfr(*out.back(), q[i]);
    }
    return out;
}

// Each coefficient of `got` equals the MPFR value, nonzero ones bit for bit, and there are
// as many (no trailing zero).
::testing::AssertionResult equals_exactly(poly const &got, std::vector<mpfr_value *> const &want)
{
    int top = static_cast<int>(want.size()) - 1;
    while (top >= 0 && mpfr_zero_p(want[top]->v)) top--;
    if (got.degree() != top)
        return ::testing::AssertionFailure() << "degree " << got.degree() << ", expected " << top;
    for (int i = 0; i <= top; i++) {
        mpfr_value g(wide_bits);
        to_mpfr(g, got[i]);
        if (mpfr_cmp(g.v, want[i]->v) != 0)
            return ::testing::AssertionFailure()
                   << "coefficient " << i << ": " << mpfr_get_d(g.v, MPFR_RNDN) << ", expected "
                   << mpfr_get_d(want[i]->v, MPFR_RNDN);
    }
    return ::testing::AssertionSuccess();
}

void release(std::vector<mpfr_value *> &values)
{
    for (mpfr_value *v : values) delete v;
    values.clear();
}

TEST(polynomial_times_root, is_the_binomial_expansion_convolved_with_p)
{
    // Dyadic coefficients and roots: every product and sum is exact in 512 bits, so the result
    // must equal p times sum_j binom(k, j) (-a)^(k-j) x^j formed exactly in MPFR.
    struct
    {
        poly p;
        double a;
        int k;
    } cases[] = {
        {make({1}), 0.5, 1},
        {make({1}), -3, 4},
        {make({0.5, -3, 0, 2.5}), 1.25, 3},
        {make({-8, 12, -6, 1}), 2, 2},
        {make({7, 1}), 0, 5},
        {make({0.75, 0.5}), -0.125, 0},
        {make({1, 2, 3, 4, 5, 6, 7, 8}), 0.375, 9},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(describe(c.p) + " times (x - " + std::to_string(c.a) + ")^" +
                     std::to_string(c.k));
        std::vector<mpfr_value *> factor, want;
        mpfr_value power(wide_bits), term(wide_bits), coefficient(wide_bits);
        for (int j = 0; j <= c.k; j++) {
            // binom(k, j) (-a)^(k - j)
            factor.push_back(new mpfr_value(wide_bits));
            mpfr_set_d(power.v, -c.a, MPFR_RNDN);
            mpfr_pow_ui(power.v, power.v, c.k - j, MPFR_RNDN);
            binomial(coefficient.v, c.k, j);
            mpfr_mul(factor.back()->v, power.v, coefficient.v, MPFR_RNDN);
        }
        for (int i = 0; i <= c.p.degree() + c.k; i++) {
            want.push_back(new mpfr_value(wide_bits));
            mpfr_set_zero(want.back()->v, 1);
        }
        std::vector<mpfr_value *> p = exact_coefficients(c.p);
        for (size_t i = 0; i < p.size(); i++)
            for (int j = 0; j <= c.k; j++) {
                mpfr_mul(term.v, p[i]->v, factor[j]->v, MPFR_RNDN);
                mpfr_add(want[i + j]->v, want[i + j]->v, term.v, MPFR_RNDN);
            }
        EXPECT_TRUE(equals_exactly(c.p.times_root(real(c.a), c.k), want));
        // And bit for bit the product with the polynomial x - a, k times, that it replaces.
        poly literal = c.p;
        for (int m = 0; m < c.k; m++) literal = literal * make({-c.a, 1});
        EXPECT_TRUE(same(c.p.times_root(real(c.a), c.k), literal));
        release(factor);
        release(want);
        release(p);
    }
    EXPECT_EQ(poly().times_root(real(1), 3).degree(), -1);
}

TEST(polynomial_from_chebyshev, sums_the_coefficients_of_the_literal_recursion)
{
    // sum c_k T_k with T_k from the literal signed 64-bit rule and the sums exact in MPFR; the
    // dyadic c_k keep every product and sum exact in 512 bits up to degree 40.
    for (int n : {0, 1, 2, 5, 12, 40}) {
        zil::array<real> c;
        for (int k = 0; k <= n; k++) c.push(real(((k * 37) % 11 - 5) * 0.125));
        std::vector<mpfr_value *> want;
        mpfr_value term(wide_bits);
        for (int j = 0; j <= n; j++) {
            want.push_back(new mpfr_value(wide_bits));
            mpfr_set_zero(want.back()->v, 1);
        }
        for (int k = 0; k <= n; k++) {
            poly t = literal_chebyshev(k);
            for (int j = 0; j <= k; j++) {
                to_mpfr(term, t[j]);
                mpfr_mul_d(term.v, term.v, static_cast<double>(c[k]), MPFR_RNDN);
                mpfr_add(want[j]->v, want[j]->v, term.v, MPFR_RNDN);
            }
        }
        EXPECT_TRUE(equals_exactly(zil::from_chebyshev(c), want)) << "degree " << n;
        release(want);
    }
    EXPECT_EQ(zil::from_chebyshev(zil::array<real>()).degree(), -1);
}

TEST(polynomial_to_chebyshev, powers_of_x_have_the_binomial_series)
{
    // x^n = 2^(1 - n) sum_(k <= n/2) binom(n, k) T_(n - 2k), the term of T_0 halved: exact in
    // dyadics. Then any polynomial: back and forth gives the same coefficients.
    for (int n = 0; n <= 40; n++) {
        poly power;
        power.m_coefficients.resize(n + 1);
        power.m_coefficients[n] = real(1);
        zil::array<real> got = zil::to_chebyshev(power);
        ASSERT_EQ(got.m_count, n + 1);
        mpfr_value want(wide_bits), value(wide_bits);
        for (int m = 0; m <= n; m++) {
            mpfr_set_zero(want.v, 1);
            if ((n - m) % 2 == 0) {
                binomial(want.v, n, (n - m) / 2);
                mpfr_mul_2si(want.v, want.v, (m == 0 ? 0 : 1) - n, MPFR_RNDN);
            }
            to_mpfr(value, got[m]);
            EXPECT_EQ(mpfr_cmp(value.v, want.v), 0) << "x^" << n << ", T_" << m;
        }
    }
    zil::array<real> c;
    for (int k = 0; k <= 30; k++) c.push(real(((k * 53) % 17 - 8) * 0.0625));
    zil::array<real> back = zil::to_chebyshev(zil::from_chebyshev(c));
    ASSERT_EQ(back.m_count, c.m_count);
    for (int k = 0; k <= 30; k++) EXPECT_TRUE(same_bits(back[k], c[k])) << k;
}

TEST(polynomial_compose, first_degree_substitution_keeps_degree_and_values)
{
    // t = 0.3 + 1.7 x, as the solver maps [-1, 1] onto a user interval.
    poly y = make({0.3, 1.7});
    // Composing and then evaluating rounds differently from evaluating twice, so exact equality
    // cannot be asked for. The + real(1) in the check below adds an absolute allowance, for points
    // where the direct value is close to zero.
    real tolerance = real(0x1p-480);
    for (int d = 0; d <= 12; d++) {
        poly p;
        // The numerators cycle through 1, 2, 3 and are never zero, so the leading coefficient
        // survives and the composed degree must be exactly d. Most of the quotients, such as 1/7,
        // are inexact and exercise rounding.
        for (int i = 0; i <= d; i++) p.m_coefficients.push(real(i % 3 + 1) / real(7 + i));
        poly composed = p.eval(y);
        EXPECT_EQ(composed.degree(), d);
        for (double x : {-1.0, -0.25, 0.5, 1.0}) {
            real direct = p.eval(y.eval(real(x)));
            real via = composed.eval(real(x));
            EXPECT_LE(abs(via - direct), tolerance * (abs(direct) + real(1)))
                << "degree " << d << " at " << x;
        }
    }
}

TEST(polynomial_chebyshev, small_cases)
{
    EXPECT_TRUE(same(poly::chebyshev(-1), poly()));
    EXPECT_TRUE(same(poly::chebyshev(-100), poly()));
    EXPECT_TRUE(same(poly::chebyshev(0), make({1})));
    EXPECT_TRUE(same(poly::chebyshev(1), make({0, 1})));
    EXPECT_TRUE(same(poly::chebyshev(2), make({-1, 0, 2})));
    EXPECT_TRUE(same(poly::chebyshev(5), make({0, 5, 0, -20, 0, 16})));
    EXPECT_TRUE(same(poly::chebyshev(6), make({-1, 0, 18, 0, -48, 0, 32})));
}

TEST(polynomial_chebyshev, stores_every_coefficient_with_the_zeros)
{
    for (int n = 0; n <= 60; n++) {
        poly t = poly::chebyshev(n);
        // The raw count is checked, not just the degree: the coefficients of the wrong parity must
        // be stored as zeros, so that index k is always the power x^k.
        ASSERT_EQ(t.m_coefficients.m_count, n + 1);
        for (int k = 0; k <= n; k++)
            EXPECT_EQ(t[k].is_zero(), ((k ^ n) & 1) != 0) << "T_" << n << " x^" << k;
    }
}

TEST(polynomial_chebyshev, matches_literal_recursion_bit_for_bit)
{
    // The unmemoised recursion itself, as far as its cost allows.
    for (int n = -1; n <= 30; n++) {
        poly fast = poly::chebyshev(n), literal = literal_chebyshev(n);
        ASSERT_EQ(fast.m_coefficients.m_count, literal.m_coefficients.m_count) << n;
        for (int k = 0; k <= n; k++)
            EXPECT_TRUE(same_bits(fast[k], literal[k])) << "T_" << n << " x^" << k;
    }
}

TEST(polynomial_chebyshev, matches_int64_rule_up_to_52_where_it_overflows)
{
    // Row 53 is built only to show where 64 bits run out. With the first overflow there, rows 0 to
    // 52 are known to be exact and can be used as the reference.
    int64_table table(53);
    EXPECT_EQ(table.first_overflow, 53);
    for (int n = 0; n <= 52; n++) {
        poly fast = poly::chebyshev(n);
        for (int k = 0; k <= n; k++)
            EXPECT_TRUE(same_bits(fast[k], real::from_int64(table.at(k, n))))
                << "T_" << n << " x^" << k;
    }
}

TEST(polynomial_chebyshev, exact_big_integers_beyond_64_bits)
{
    // T_n = sum over m of (-1)^m n / (n - m) C(n - m, m) 2^(n-2m-1) x^(n-2m); T_407 is the
    // last one whose largest coefficient fits real's 513 significant bits.
    mpz_t expected, actual, t;
    mpz_inits(expected, actual, t, nullptr);
    for (int n : {53, 54, 60, 64, 100, 201, 300, 406, 407}) {
        poly p = poly::chebyshev(n);
        ASSERT_EQ(p.degree(), n);
        // Only powers with the parity of n are visited, from x^n downwards.
        for (int m = 0; 2 * m <= n; m++) {
            int k = n - 2 * m;
            mpz_bin_uiui(t, n - m, m);
            mpz_mul_ui(t, t, n);
            // Multiplying by 2^k here and dividing by 2(n - m) below avoids the power 2^(k-1),
            // which is a fraction at k = 0. For T_4 and m = 1: 3 * 4 * 2^2 / 6 = 8, negated to -8.
            // The division leaves no remainder, as mpz_divexact_ui requires.
            mpz_mul_2exp(t, t, k);
            mpz_divexact_ui(expected, t, 2 * (n - m));
            if (m & 1) mpz_neg(expected, expected);
            mpfr_value value(wide_bits);
            to_mpfr(value, p[k]);
            // Checked before the conversion to an integer, which would otherwise round a stray
            // fraction away unnoticed.
            ASSERT_TRUE(mpfr_integer_p(value.v)) << "T_" << n << " x^" << k;
            mpfr_get_z(actual, value.v, MPFR_RNDN);
            EXPECT_EQ(mpz_cmp(actual, expected), 0) << "T_" << n << " x^" << k;
        }
    }
    mpz_clears(expected, actual, t, nullptr);
}

TEST(polynomial_chebyshev, leading_coefficient_is_power_of_two)
{
    // Starts at 1 because T_0 = 1 does not follow the 2^(n-1) rule.
    for (int n = 1; n <= 407; n++)
        EXPECT_TRUE(same_bits(poly::chebyshev(n)[n], ldexp(real(1), n - 1))) << n;
}

TEST(polynomial_chebyshev, evaluates_to_the_closed_form)
{
    // At dyadic points, exact in both real and MPFR, T_n(x) is cos(n acos x) inside [-1, 1] and
    // sign^n cosh(n acosh |x|) outside. Horner's error is at most about 2n ulps of
    // sum |c_k x^k|, which the cancellation of the large coefficients makes far above |T_n(x)|.
    const double points[] = {-1.5, -1, -0.75, -0.3125, 0, 0.125, 0.5, 0.9375, 1, 1.25};
    mpfr_value exact(wide_bits), got(wide_bits), bound(wide_bits), term(wide_bits),
        angle(wide_bits);
    for (int n = 0; n <= 80; n++) {
        poly t = poly::chebyshev(n);
        for (double x : points) {
            // acos is real only on [-1, 1] and acosh only from 1 up, so the closed form is chosen
            // by |x|. Outside, the sign is restored afterwards for odd n, since T_n(-x) = (-1)^n
            // T_n(x).
            if (std::fabs(x) <= 1) {
                mpfr_set_d(angle.v, x, MPFR_RNDN);
                mpfr_acos(angle.v, angle.v, MPFR_RNDN);
                mpfr_mul_si(angle.v, angle.v, n, MPFR_RNDN);
                mpfr_cos(exact.v, angle.v, MPFR_RNDN);
            } else {
                mpfr_set_d(angle.v, std::fabs(x), MPFR_RNDN);
                mpfr_acosh(angle.v, angle.v, MPFR_RNDN);
                mpfr_mul_si(angle.v, angle.v, n, MPFR_RNDN);
                mpfr_cosh(exact.v, angle.v, MPFR_RNDN);
                if (x < 0 && (n & 1)) mpfr_neg(exact.v, exact.v, MPFR_RNDN);
            }
            // The bound accumulates the sum of |c_k| |x|^k. At x = 0, pow(0, 0) is 1, so the
            // constant term still counts.
            mpfr_set_zero(bound.v, 1);
            for (int k = 0; k <= n; k++) {
                to_mpfr(term, t[k]);
                mpfr_abs(term.v, term.v, MPFR_RNDN);
                mpfr_mul_d(term.v, term.v, std::pow(std::fabs(x), k), MPFR_RNDN);
                mpfr_add(bound.v, bound.v, term.v, MPFR_RNDN);
            }
            mpfr_mul_2si(bound.v, bound.v, -512, MPFR_RNDN);
            mpfr_mul_si(bound.v, bound.v, 4 * (n + 1), MPFR_RNDN);
            // The oracle's own error: acos(0) is pi/2 rounded to 1024 bits.
            mpfr_set_si_2exp(term.v, n + 1, -1000, MPFR_RNDN);
            // Without this term the bound would be 0 at x = 0 for odd n: Horner then gives exactly
            // 0, while the cosine of a rounded multiple of pi/2 need not.
            mpfr_add(bound.v, bound.v, term.v, MPFR_RNDN);
            to_mpfr(got, t.eval(real(x)));
            mpfr_sub(got.v, got.v, exact.v, MPFR_RNDN);
            mpfr_abs(got.v, got.v, MPFR_RNDN);
            EXPECT_LE(mpfr_cmp(got.v, bound.v), 0)
                << "T_" << n << "(" << x << "): error " << mpfr_get_d(got.v, MPFR_RNDN)
                << ", bound " << mpfr_get_d(bound.v, MPFR_RNDN);
        }
    }
}

TEST(polynomial_chebyshev, concurrent_first_calls_agree)
{
    // polynomial<double> has a table of its own, still empty here, so the four threads race
    // to extend it. Its coefficients stay exact in double up to degree 40.
    const int max_n = 40;
    int64_table reference(max_n);
    // One vector per thread, all created before the threads start, so each thread appends only to
    // its own and the results need no lock.
    std::vector<std::vector<polynomial<double>>> results(4);
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; w++)
        threads.emplace_back([w, &results] {
            // Even workers ask for degrees upwards and odd ones downwards, so small extensions of
            // the table compete with a request for the largest degree.
            for (int i = 0; i <= max_n; i++)
                results[w].push_back(polynomial<double>::chebyshev(w % 2 ? max_n - i : i));
        });
    // All checks wait until the threads have finished, so nothing reads results while it is still
    // being filled.
    for (auto &t : threads) t.join();
    for (int w = 0; w < 4; w++)
        for (int i = 0; i <= max_n; i++) {
            int n = w % 2 ? max_n - i : i;
            polynomial<double> const &p = results[w][i];
            ASSERT_EQ(p.degree(), n);
            for (int k = 0; k <= n; k++)
                EXPECT_EQ(p[k], static_cast<double>(reference.at(k, n))) << n << " " << k;
        }
}

TEST(polynomial_chebyshev, results_are_independent_copies)
{
    // The table behind chebyshev must not hand out anything a caller can change.
    poly t = poly::chebyshev(5);
    // Both kinds of change are tried on the returned copy, overwriting a coefficient and growing
    // the array. The scaled product comes next, and the last check shows that none of this reached
    // later calls.
    t.m_coefficients[1] = real(99);
    t.m_coefficients.push(real(1));
    poly scaled = poly::chebyshev(5) * real(3);
    EXPECT_TRUE(same(scaled, make({0, 15, 0, -60, 0, 48})));
    EXPECT_TRUE(same(poly::chebyshev(5), make({0, 5, 0, -20, 0, 16})));
}
