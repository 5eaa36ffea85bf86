// Evaluating parsed programs: values against independent digits, operand order, constancy,
// deep and hand-made programs, and concurrent evaluation of one expression.
#include "expression_test_util.h"

#include "zil/math/real_math.h"
#include "zil/math/real_special.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

// Counts the allocations of each thread, so that a test can tell that evaluation makes none.
// Not inlined: GCC would see free() applied to what operator new returned, or malloc paired
// with operator delete, and warn about a mismatch.
namespace {
thread_local int64_t allocations = 0;
}

[[gnu::noinline]] void *operator new(size_t size)
{
    allocations++;
    if (void *p = malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void *p) noexcept
{
    free(p);
}
[[gnu::noinline]] void operator delete(void *p, size_t) noexcept
{
    free(p);
}

using expression_test::same_bits;
using grammar::expression;
using zil::real;

namespace {

struct value_case
{
    const char *text;
    const char *x;
    const char *expected;
};

// Both are within 1e-50 of each other, relative to the expected value (absolute near zero).
::testing::AssertionResult close(real const &got, real const &expected)
{
    real tolerance = zil::max(zil::abs(expected), real(1.0)) * real("1e-50");
    if (zil::abs(got - expected) <= tolerance) return ::testing::AssertionSuccess();
    char got_text[120], expected_text[120];
    got.write_text(got_text, 60);
    expected.write_text(expected_text, 60);
    return ::testing::AssertionFailure() << "got " << got_text << ", expected " << expected_text;
}

real eval_text(const char *text, real const &x)
{
    expression e;
    EXPECT_TRUE(e.parse(text)) << text;
    return e.eval(x);
}

} // namespace

// Exact results: operand order of the non-commutative operations, signs and powers.
TEST(expression_eval, exact_values)
{
    const value_case cases[] = {
        {"x", "0.5", "0.5"},
        {"x*x", "3", "9"},
        {"2*x+1", "0.5", "2"},
        {"1-2", "0", "-1"},
        {"1/4", "0", "0.25"},
        {"2^3", "0", "8"},
        {"min(2, 1)", "0", "1"},
        {"max(2, 1)", "0", "2"},
        {"min(1, 2)", "0", "1"},
        {"max(1, 2)", "0", "2"},
        {"-x", "2", "-2"},
        {"abs(-3)", "0", "3"},
        {"+x", "7", "7"},
        {"2^3^2", "0", "64"},
        {"2**3**2", "0", "64"},
        {"-2^2", "0", "-4"},
        {"2^-2", "0", "0.25"},
        {"2^--2", "0", "4"},
        {"2*-3", "0", "-6"},
        {"1--1", "0", "2"},
        {"2^3\u00b2", "0", "512"},
        {"x\u00b2^3", "2", "64"},
        {"10-4-3", "0", "3"},
        {"8/4/2", "0", "1"},
        {"pow(2, 10)", "0", "1024"},
        {"exp2(3)", "0", "8"},
        {"log2(8)", "0", "3"},
        {"log10(100)", "0", "2"},
        {"sinh(0)", "0", "0"},
        {"1.e2", "0", "100"},
        {"0x1p4", "0", "16"},
        {"0X1.8P1", "0", "3"},
        {"1.", "0", "1"},
        {"tau - 2*pi", "0", "0"},
        {"\u03c0/\u03c4", "0", "0.5"},
        {"x-x", "5", "0"},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at x = " + c.x);
        EXPECT_TRUE(close(eval_text(c.text, real(c.x)), real(c.expected)));
    }
}

// Expected digits from mpmath at 60 digits, e.g.
//   python3 -c "import mpmath as m; m.mp.dps=60; print(m.nstr(m.atan(m.exp(1.25)), 55))"
TEST(expression_eval, function_values_match_mpmath)
{
    const value_case cases[] = {
        {"atan(exp(1+x))", "0.25", "1.291765970572513451632394596331521487818241546419234458"},
        {"x\u00b2\u00b3", "1.1", "8.95430243255237372246531"},
        {"exp(1)", "0", "2.718281828459045235360287471352662497757247093699959575"},
        {"e", "0", "2.718281828459045235360287471352662497757247093699959575"},
        {"e^2", "0", "7.389056098930650227230427460575007813180315570551847324"},
        {"atan2(1, 1)", "0", "0.7853981633974483096156608458198757210492923498437764552"},
        // atan2(1, 2), not atan2(2, 1): the first argument is the one below the top.
        {"atan2(1, 2)", "0", "0.4636476090008061162142562314612144020285370542861202638"},
        {"sqrt(2)", "0", "1.414213562373095048801688724209698078569671875376948073"},
        {"cbrt(x)", "2", "1.25992104989487316476721060727822835057025146470150798"},
        {"exp2(x)", "0.5", "1.414213562373095048801688724209698078569671875376948073"},
        {"log(x)", "10", "2.302585092994045684017991454684364207601101488628772976"},
        {"log2(3)", "0", "1.58496250072115618145373894394781650875981440769248106"},
        {"log10(2)", "0", "0.3010299956639811952137388947244930267681898814621085413"},
        {"sin(x)", "1", "0.8414709848078965066525023216302989996225630607983710657"},
        {"cos(x)", "1", "0.5403023058681397174009366074429766037323104206179222277"},
        {"tan(x)", "1", "1.557407724654902230506974807458360173087250772381520038"},
        {"asin(x)", "0.5", "0.5235987755982988730771072305465838140328615665625176368"},
        {"acos(x)", "0.5", "1.047197551196597746154214461093167628065723133125035274"},
        {"sinh(1)", "0", "1.17520119364380145688238185059560081515571798133409587"},
        {"cosh(1)", "0", "1.543080634815243778477905620757061682601529112365863705"},
        {"tanh(1)", "0", "0.7615941559557648881194582826047935904127685972579365516"},
        {"pow(x, 1.5)", "2", "2.828427124746190097603377448419396157139343750753896146"},
        {"2*pi", "0", "6.283185307179586476925286766559005768394338798750211642"},
        {"1/3", "0", "0.3333333333333333333333333333333333333333333333333333333"},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at x = " + c.x);
        EXPECT_TRUE(close(eval_text(c.text, real(c.x)), real(c.expected)));
    }
}

// Whether a step is finite depends on x: the same program is a number at one point and not
// finite at another, and a marker given as x is never taken for a number.
TEST(expression_eval, a_step_that_is_not_finite_makes_the_value_not_finite)
{
    struct finiteness_case
    {
        const char *text;
        real x;
        bool finite;
    };
    real const marker = zil::real_marker();
    const finiteness_case cases[] = {
        {"sin(x)/x", real(0.0), false},      {"sin(x)/x", real(0.5), true},
        {"x/x", real(0.0), false},           {"1/x - 1/x", real(0.0), false},
        {"log(x)*0", real(-1.0), false},     {"log(x)*0", real(2.0), true},
        {"pow(x, 0.5)", real(-4.0), false},  {"pow(x, 2)", real(-4.0), true},
        {"x^-1", real(0.0), false},          {"0*x", marker, false},
        {"min(x, 1)", marker, false},        {"exp(1000*x)", real(1e7), false},
        {"exp(1000*x)", real(-1e7), true},   {"asin(x)", real(-1.0), true},
        {"acos(x)", real(1.0000001), false},
    };
    for (auto const &c : cases) {
        real v = eval_text(c.text, c.x);
        EXPECT_EQ(!v.is_marker(), c.finite) << c.text << " at " << double(c.x);
    }
}

TEST(expression_eval, is_constant_counts_any_use_of_x)
{
    struct constancy
    {
        const char *text;
        bool constant;
    };
    const constancy cases[] = {
        {"1+2", true},  {"pi", true},   {"e^2", true},  {"atan2(1, 2)", true},     {"x", false},
        {"0*x", false}, {"x-x", false}, {"2^x", false}, {"max(1, sin(x))", false},
    };
    for (auto const &c : cases) {
        expression e;
        ASSERT_TRUE(e.parse(c.text));
        EXPECT_EQ(e.is_constant(), c.constant) << c.text;
    }
    EXPECT_TRUE(expression().is_constant());
}

TEST(expression_eval, leaves_the_program_unchanged)
{
    expression e;
    ASSERT_TRUE(e.parse("2*pi"));
    real first = e.eval(real(0.0));
    real second = e.eval(real(0.0));
    EXPECT_TRUE(same_bits(first, second));
    EXPECT_EQ(e.m_ops.count(), 3);
    EXPECT_EQ(e.m_constants.count(), 2);
    EXPECT_TRUE(same_bits(e.m_constants[1], zil::real_pi()));

    // Copies evaluate alike.
    expression copy = e;
    EXPECT_TRUE(same_bits(copy.eval(real(0.0)), first));
}

// Programs deeper than the evaluation's own buffer: nested parentheses, and a hand-made
// program whose measured depth is out of date.
TEST(expression_eval, deep_stacks)
{
    std::string text = "1";
    for (int i = 0; i < 200; i++) text = "1+(" + text + ")";
    expression nested;
    ASSERT_TRUE(nested.parse(text.c_str()));
    EXPECT_EQ(nested.m_stack_depth, 201);
    EXPECT_TRUE(close(nested.eval(real(0.0)), real(201.0)));

    expression e;
    ASSERT_TRUE(e.parse("x"));
    for (int i = 0; i < 100; i++) e.m_ops.push({expression::op::x, -1});
    for (int i = 0; i < 100; i++) e.m_ops.push({expression::op::add, -1});
    EXPECT_TRUE(close(e.eval(real(3.0)), real(303.0)));

    std::string sum = "x";
    while (sum.size() < 120000) sum += "+x";
    expression wide;
    ASSERT_TRUE(wide.parse(sum.c_str()));
    EXPECT_TRUE(close(wide.eval(real(1.0)), real(static_cast<int>(sum.size() + 1) / 2)));
}

TEST(expression_eval, allocates_nothing)
{
    const char *texts[] = {"x*x + 2*x - 1/x + min(x, 3)^2", "atan(exp(1+x))",
                           "sin(x)^2 + cos(x)\u00b2 + sqrt(abs(x))"};
    for (const char *text : texts) {
        expression e;
        ASSERT_TRUE(e.parse(text));
        real first = e.eval(real(0.5)); // the shared constants are built on first use
        int64_t before = allocations;
        real again = e.eval(real(0.5));
        EXPECT_EQ(allocations, before) << text;
        EXPECT_TRUE(same_bits(first, again));
    }
}

TEST(expression_eval_death, broken_programs_stop_at_an_assertion)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The whole text, file and line included, and the trap of the assertion mechanism.
    const char *const stack_check =
        "^ERROR: assertion at expression.h:116: stack.count\\(\\) == 1\n$";
    EXPECT_EXIT(expression().eval(real(1.0)), testing::KilledBySignal(SIGTRAP), stack_check);

    expression two_values;
    ASSERT_TRUE(two_values.parse("x"));
    two_values.m_ops.push({expression::op::x, -1});
    EXPECT_EXIT(two_values.eval(real(1.0)), testing::KilledBySignal(SIGTRAP), stack_check);

    expression no_operand;
    no_operand.m_ops.push({expression::op::call1, grammar::find_function("sin", 1)});
    EXPECT_DEATH(no_operand.eval(real(1.0)), "assertion at .*m_count > 0");

    expression bad_index;
    bad_index.m_ops.push({expression::op::constant, 3});
    EXPECT_DEATH(bad_index.eval(real(1.0)), "cannot access index 3 in array of size 0");
}

TEST(expression_eval, threads_share_one_expression)
{
    expression e;
    ASSERT_TRUE(e.parse("atan(exp(1+x)) * sin(x)^2 + max(x, 1/3) - x\u00b3"));
    const int points = 401; // prime, so every stride below visits each point once
    std::vector<real> xs, expected;
    for (int i = 0; i < points; i++) {
        xs.push_back(real(-1.0) + real(2.0) * real(i) / real(points - 1));
        expected.push_back(e.eval(xs.back()));
    }

    std::vector<std::vector<real>> results(4, std::vector<real>(points));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            // Each thread walks the points in its own order so that they overlap differently.
            for (int k = 0; k < points; k++) {
                int i = (k * (2 * t + 1) + t * 97) % points;
                results[t][i] = e.eval(xs[i]);
            }
        });
    }
    for (auto &thread : threads) thread.join();
    for (int t = 0; t < 4; t++)
        for (int i = 0; i < points; i++)
            EXPECT_TRUE(same_bits(results[t][i], expected[i])) << "thread " << t << " point " << i;
}
