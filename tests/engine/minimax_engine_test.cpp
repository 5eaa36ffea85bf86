// The engine's interface: failures come back as values and the process goes on, one engine
// serves solve after solve, the observer sees the iterations in order, f and g may be any
// real_function, and max_weighted_error measures any polynomial.
#include "engine/minimax.h"
#include "support/parsed_problem.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using zil::real;

namespace {

// A problem the engine must refuse, with the message it gives; at the table's degree unless
// the case names its own.
struct failing_case
{
    const char *f, *g;
    double xmin, xmax;
    std::string message;
    int degree = 0;
};

void expect_failure(minimax_engine &engine, failing_case const &c, int degree)
{
    parsed_problem p(c.f, c.g, c.xmin, c.xmax, c.degree > 0 ? c.degree : degree);
    minimax_result r = engine.solve(p.problem);
    EXPECT_FALSE(r.ok) << c.f;
    EXPECT_EQ(std::string(r.message.c_str()), c.message);
}

TEST(minimax_engine, failures_are_values_and_the_engine_goes_on)
{
    minimax_engine engine;
    const failing_case cases[] = {
        {"1/x", nullptr, -1, 1, "function is not finite at x = 0.0: 1/x"},
        {"log(x)", nullptr, 0, 1, "function is not finite at x = 0.0: log(x)"},
        // A pole under a constant far larger than anything the samples near it show.
        {"2e10-10/x", nullptr, -1.2, 2, "function is not finite at x = 0.0: 2e10-10/x"},
        {"1e30-10/x", nullptr, -1.2, 2, "function is not finite at x = 0.0: 1e30-10/x"},
        // Poles under a steep trend, whose zero beside an odd one leaves the samples' signs
        // alike; one in the weight.
        {"29-685*x+0.2/x", nullptr, -1.2, 2, "function is not finite at x = 0.0: 29-685*x+0.2/x"},
        {"685*x+29-1e-5/(x-0.3)", nullptr, -1.2, 2,
         "function is not finite at x = 3.0e-1: 685*x+29-1e-5/(x-0.3)"},
        {"685*x+1e-3/x^2", nullptr, -1.2, 2, "function is not finite at x = 0.0: 685*x+1e-3/x^2"},
        {"exp(x)", "700+685*x+1e-5/(x-0.3)", -1, 2,
         "weight function is not finite at x = 3.0e-1: 700+685*x+1e-5/(x-0.3)"},
        // Poles under a curved trend, whose own bends are as large as the pole's at the samples:
        // odd and even, and one in the weight.
        {"exp(5*x)*100-1e-2/(x-0.3)", nullptr, -1, 1,
         "function is not finite at x = 3.0e-1: exp(5*x)*100-1e-2/(x-0.3)"},
        {"x^2*1000+1e-3/(x-0.3)", nullptr, -1, 1,
         "function is not finite at x = 3.0e-1: x^2*1000+1e-3/(x-0.3)"},
        {"exp(5*x)*100+1e-6/(x-0.3)^2", nullptr, -1, 1,
         "function is not finite at x = 3.0e-1: exp(5*x)*100+1e-6/(x-0.3)^2"},
        {"exp(5*x)*100-1e-6/(x-0.3)", nullptr, -1, 1,
         "function is not finite at x = 3.0e-1: exp(5*x)*100-1e-6/(x-0.3)"},
        {"exp(x)", "exp(5*x)*100-1e-3/(x-0.3)", -1, 1,
         "weight function is not finite at x = 3.0e-1: exp(5*x)*100-1e-3/(x-0.3)"},
        // At 0: a pole below the constant's rounding wherever the grid looks, whose limit
        // agrees with 1e165 to 2^-120 (on no sample, and on one), and a logarithm.
        {"1e165-10/x", nullptr, -1.2, 2, "function is not finite at x = 0.0: 1e165-10/x"},
        {"1e165-100/x", nullptr, -2, 2, "function is not finite at x = 0.0: 1e165-100/x"},
        // Below the constant's rounding down to 1e-110 of 0, where f is 1e265 to the last bit.
        {"1e265-10/x", nullptr, -1.2, 2, "function is not finite at x = 0.0: 1e265-10/x"},
        {"1e265-10/x^3", nullptr, -1.2, 2, "function is not finite at x = 0.0: 1e265-10/x^3"},
        {"log(abs(x))", nullptr, -1, 2, "function is not finite at x = 0.0: log(abs(x))"},
        {"x", "log(x-1)", 1, 2, "weight function is not finite at x = 1.0: log(x-1)"},
    };
    for (failing_case const &c : cases) expect_failure(engine, c, 4);
    // The same engine still solves.
    parsed_problem p("exp(x)", nullptr, -1, 1, 4);
    minimax_result r = engine.solve(p.problem);
    ASSERT_TRUE(r.ok) << r.message.c_str();
    EXPECT_NEAR(static_cast<double>(r.level), 5.47e-4, 0.01e-4);
}

TEST(minimax_engine, repeated_solves_give_the_same_result)
{
    minimax_engine engine;
    parsed_problem p("atan(exp(1+x))", nullptr, -1, 1, 4);
    minimax_result a = engine.solve(p.problem);
    parsed_problem q("cos(x)", "cos(x)", 0, 1, 3);
    minimax_result between = engine.solve(q.problem);
    minimax_result b = engine.solve(p.problem);
    ASSERT_TRUE(a.ok && b.ok && between.ok);
    ASSERT_EQ(a.p.degree(), b.p.degree());
    for (int i = 0; i <= a.p.degree(); i++) EXPECT_TRUE(a.p[i] == b.p[i]) << i;
    EXPECT_EQ(a.iterations, b.iterations);
    EXPECT_EQ(a.reference.m_count, 6);
}

// An engine without workers runs every job on the solving thread, in order; the jobs write
// disjoint parts of their results, so where they run must not change a bit of them.
TEST(minimax_engine, an_engine_without_workers_solves_bit_for_bit_as_one_with_them)
{
    minimax_engine shared, alone(0);
    parsed_problem const problems[] = {{"atan(exp(1+x))", nullptr, -1, 1, 6},
                                       {"cos(x)", "cos(x)", 0, 1, 3},
                                       {"sqrt(x)", nullptr, 0, 1, 5}};
    for (parsed_problem const &p : problems) {
        minimax_result const a = shared.solve(p.problem), b = alone.solve(p.problem);
        ASSERT_TRUE(a.ok && b.ok) << p.problem.f_text.c_str();
        ASSERT_EQ(a.p.degree(), b.p.degree());
        for (int i = 0; i <= a.p.degree(); i++) EXPECT_TRUE(a.p[i] == b.p[i]) << i;
        EXPECT_TRUE(a.max_error == b.max_error);
        ASSERT_EQ(a.reference.m_count, b.reference.m_count);
        for (int64_t i = 0; i < a.reference.m_count; i++)
            EXPECT_TRUE(a.reference[i] == b.reference[i]) << i;
    }
}

class recorder : public solve_observer
{
  public:
    std::vector<std::string> events;
    void iteration(int n) override { events.push_back("iteration " + std::to_string(n)); }
    void phase(const char *name, double ms) override
    {
        EXPECT_GE(ms, 0.0);
        events.push_back(name);
    }
    void error(real const &e) override
    {
        EXPECT_FALSE(e.is_marker());
        events.push_back("error");
    }
    void estimate(zil::polynomial<real> const &p) override
    {
        EXPECT_EQ(p.degree(), 3);
        events.push_back("estimate");
    }
};

TEST(minimax_engine, observer_sees_each_iteration_in_order)
{
    minimax_engine engine;
    parsed_problem p("exp(x)", nullptr, -1, 1, 3);
    recorder rec;
    minimax_result r = engine.solve(p.problem, &rec);
    ASSERT_TRUE(r.ok);
    std::vector<std::string> expected;
    for (int i = 0; i < r.iterations; i++) {
        bool last = i == r.iterations - 1;
        expected.push_back("iteration " + std::to_string(i));
        expected.push_back("extrema");
        expected.push_back("error");
        expected.push_back("inversion");
        if (!last) {
            expected.push_back("zeros");
            expected.push_back("estimate");
        }
    }
    EXPECT_EQ(rec.events, expected);
}

// sin(x)/x whose value at 0 is not finite, as 0/0 is: the engine uses the limit 1.
class sinc : public real_function
{
  public:
    real value(real const &x) const override
    {
        if (x.is_zero()) return zil::reciprocal(zil::real_zero());
        return zil::sin(x) / x;
    }
};

// A jump at 0 with no value there: no limit.
class step_function : public real_function
{
  public:
    real value(real const &x) const override
    {
        if (x.is_zero()) return zil::reciprocal(zil::real_zero());
        return x.is_negative() ? real(-1) : real(1);
    }
};

TEST(minimax_engine, removable_singularity_takes_the_limit_and_a_jump_does_not)
{
    minimax_engine engine;
    sinc f;
    for (auto [xmin, xmax] : {std::pair{0.0, 1.0}}) {
        minimax_problem problem;
        problem.f = &f;
        problem.f_text = "sinc";
        problem.xmin = xmin;
        problem.xmax = xmax;
        problem.degree = 4;
        minimax_result r = engine.solve(problem);
        ASSERT_TRUE(r.ok) << r.message.c_str();
        EXPECT_NEAR(static_cast<double>(r.p[0]), 1.0, 1e-5);
        EXPECT_LT(static_cast<double>(r.max_error), 1e-4);
    }
    // At 0 inside the range, 0 / 0 whose rounding grows as the steps towards 0 shrink, or
    // that cos's rounding near 0 biases, is still a limit, not a pole.
    for (const char *text :
         {"(exp(x)-1)/x", "(1-cos(x))/x^2", "(exp(x)-1-x)/x^2", "x*log(abs(x))"}) {
        parsed_problem p(text, nullptr, -1.2, 2, 2);
        minimax_result r = engine.solve(p.problem);
        EXPECT_TRUE(r.ok) << text << ": " << r.message.c_str();
    }
    step_function s;
    minimax_problem problem;
    problem.f = &s;
    problem.f_text = "step";
    problem.degree = 3;
    minimax_result r = engine.solve(problem);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(std::string(r.message.c_str()), "function is not finite at x = 0.0: step");
}

TEST(max_weighted_error, finds_the_peak_of_a_given_polynomial)
{
    // 1 + x against exp on [-1, 1]: the error e - 2 peaks at x = 1, and the interior
    // extremum of exp(x) - 1 - x lies at x = 0 with value 0.
    expression_function f;
    ASSERT_TRUE(f.parse("exp(x)"));
    zil::polynomial<real> p;
    p.m_coefficients.push(real(1));
    p.m_coefficients.push(real(1));
    error_peak peak = max_weighted_error(p, f, nullptr, real(-1), real(1));
    ASSERT_TRUE(peak.ok);
    real expected = zil::exp(real(1)) - 2;
    EXPECT_LT(zil::fabs(peak.value - expected), zil::ldexp(expected, -400));
    EXPECT_TRUE(peak.x == real(1));
    // |sin 3x| against the zero polynomial peaks inside, at pi/6, with value 1.
    expression_function wave;
    ASSERT_TRUE(wave.parse("sin(3*x)"));
    error_peak inside =
        max_weighted_error(zil::polynomial<real>(), wave, nullptr, real(0), real(1));
    ASSERT_TRUE(inside.ok);
    EXPECT_LT(zil::fabs(inside.value - 1), zil::ldexp(real(1), -180));
    EXPECT_LT(zil::fabs(inside.x - zil::real_pi() / 6), real("1e-25"));
    // A pole of f inside the range is a failure with the point.
    expression_function pole;
    ASSERT_TRUE(pole.parse("1/x"));
    error_peak bad = max_weighted_error(p, pole, nullptr, real(-1), real(1));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(std::string(bad.message.c_str()), "function is not finite at x = 0.0: f(x)");
}

TEST(minimax_engine, a_weight_zero_where_f_is_far_below_its_size_but_not_zero)
{
    // Under the weight x, f(0) = -e is 2^-875 of 1e266 x - e and 1e-200 is 2^-664 of sin(x):
    // at 512 bits both vanish at 0 with the weight, but a polynomial that carries the zero
    // has an error growing like f(0) / x next to 0. The polynomial meets f(0) itself.
    minimax_engine engine;
    for (const char *text : {"x*1e266-e", "sin(x)+1e-200"}) {
        parsed_problem p(text, "x", -1, 1, 5);
        minimax_result r = engine.solve(p.problem);
        ASSERT_TRUE(r.ok) << text << ": " << r.message.c_str();
        EXPECT_TRUE(r.p[0] == p.f.value(real())) << text << ": " << static_cast<double>(r.p[0]);
    }
}

TEST(minimax_engine, a_weight_zero_just_inside_an_end_is_met_there)
{
    // x + 1 - 1e-100 vanishes 1e-100 inside the end -1, not at it: p meets exp there, and the
    // level is that of the end's own zero under x + 1, as far as either is levelled.
    minimax_engine engine;
    parsed_problem inside("exp(x)", "x+1-1e-100", -1, 2, 4);
    parsed_problem end("exp(x)", "x+1", -1, 2, 4);
    minimax_result a = engine.solve(inside.problem), b = engine.solve(end.problem);
    ASSERT_TRUE(a.ok) << a.message.c_str();
    ASSERT_TRUE(b.ok) << b.message.c_str();
    EXPECT_LT(zil::fabs(a.level / b.level - 1), real("1e-12"))
        << static_cast<double>(a.level) << " " << static_cast<double>(b.level);
    real at = real(-1) + real("1e-100");
    EXPECT_LT(zil::fabs(a.p.eval(at) - zil::exp(at)), real("1e-140"));
}

TEST(minimax_engine, an_f_the_conditions_at_the_weights_zeros_fix_is_met_exactly)
{
    // The polynomial through f's values and derivatives at the zeros of g is f itself: F is
    // 0 on every sample, no value of it rounding, and the error is 0.
    struct fit
    {
        const char *f, *g;
        std::vector<double> p; // the coefficients, lowest power first
    };
    const fit cases[] = {
        {"1", "x", {1}},
        {"1+x", "x^2", {1, 1}},
        {"x", "x^1.5", {0, 1}},
        {"1+x", "x*(1-x)", {1, 1}},
    };
    minimax_engine engine;
    for (fit const &c : cases) {
        parsed_problem p(c.f, c.g, 0, 1, 3);
        minimax_result r = engine.solve(p.problem);
        ASSERT_TRUE(r.ok) << c.f << " / " << c.g << ": " << r.message.c_str();
        EXPECT_TRUE(r.max_error.is_zero()) << c.f << ": " << static_cast<double>(r.max_error);
        for (int i = 0; i <= 3; i++)
            EXPECT_TRUE(r.p[i] == real(i < int(c.p.size()) ? c.p[i] : 0.0)) << c.f << ", x^" << i;
    }
}

TEST(max_weighted_error, a_weight_dipping_between_samples_shows_its_peak)
{
    // 2^-200 off the constant 1 under (x - 0.3)^2 + 1e-100: the error 2^-200 / g peaks at 0.3,
    // 1e-50 wide, on no sample of any grid, at 2^-200 1e100.
    expression_function one, dip;
    ASSERT_TRUE(one.parse("1"));
    ASSERT_TRUE(dip.parse("(x-0.3)^2+1e-100"));
    zil::polynomial<real> p;
    p.m_coefficients.push(real(1) + zil::ldexp(real(1), -200));
    error_peak peak = max_weighted_error(p, one, &dip, real(-1), real(1));
    ASSERT_TRUE(peak.ok) << peak.message.c_str();
    real expected = zil::ldexp(real(1), -200) / real("1e-100");
    EXPECT_LT(zil::fabs(peak.value / expected - 1), real("1e-20"))
        << static_cast<double>(peak.value);
    EXPECT_LT(zil::fabs(peak.x - real("0.3")), real("1e-49"));
    // A zero of the weight between samples is no dip: 1 + x relative to itself is exact up to
    // the rounding of the solve's coefficients, 0 / 0 at -1, and a measurement that packed
    // points around the zero found that rounding divided by g there, far above the stated 0.
    minimax_engine engine;
    // The same where g changes sign between samples and curves: 1 + x under 1 + x^3.
    for (const char *weight : {"1+1*x", "1+x*x*x"}) {
        parsed_problem line("1+x", weight, -3, weight[2] == '1' ? 20 : 3, 1);
        minimax_result r = engine.solve(line.problem);
        ASSERT_TRUE(r.ok) << r.message.c_str();
        error_peak again = max_weighted_error(r.p, line.problem);
        ASSERT_TRUE(again.ok) << again.message.c_str();
        EXPECT_LE(again.value, zil::max(r.max_error, zil::ldexp(real(1), -380)))
            << weight << ": " << static_cast<double>(again.value);
    }
}

TEST(max_weighted_error, hints_off_the_peaks_find_the_same_maximum)
{
    // The peaks of a solve's result, moved off and promised to be near: every peak must still
    // be found, as it is without hints.
    minimax_engine engine;
    parsed_problem p("exp(x)", nullptr, -1, 1, 5);
    minimax_result r = engine.solve(p.problem);
    ASSERT_TRUE(r.ok);
    ASSERT_GT(r.peaks.m_count, 0);
    error_peak plain = engine.max_weighted_error(r.p, p.problem, &r.samples);
    ASSERT_TRUE(plain.ok);
    zil::polynomial<real> zero;
    struct hint_case
    {
        const char *what;
        const char *shift, *reach;
        zil::polynomial<real> const *of;
    };
    hint_case const cases[] = {
        {"in place", "0", "1e-30", nullptr},
        {"moved beyond their reach", "1e-4", "1e-30", nullptr},
        {"of a polynomial far from p", "1e-4", "1e-30", &zero},
    };
    for (hint_case const &c : cases) {
        peak_hints hints;
        for (real const &x : r.peaks) hints.x.push(x + real(c.shift));
        hints.reach = real(c.reach);
        hints.of = c.of;
        error_peak hinted = engine.max_weighted_error(r.p, p.problem, &r.samples, nullptr, &hints);
        ASSERT_TRUE(hinted.ok) << c.what;
        EXPECT_LT(zil::fabs(hinted.value - plain.value), zil::ldexp(plain.value, -190)) << c.what;
    }
}

} // namespace

namespace {

minimax_result solve_with_powers(minimax_engine &engine, expression_function const &f,
                                 std::vector<int> const &powers, real xmin, real xmax)
{
    minimax_problem problem;
    problem.f = &f;
    problem.f_text = "f";
    problem.xmin = xmin;
    problem.xmax = xmax;
    for (int k : powers) problem.powers.push(k);
    return engine.solve(problem);
}

TEST(minimax_engine, chosen_powers_on_chebyshev_systems)
{
    minimax_engine engine;
    expression_function sin_f, cos_f, exp_f;
    ASSERT_TRUE(sin_f.parse("sin(x)"));
    ASSERT_TRUE(cos_f.parse("cos(x)"));
    ASSERT_TRUE(exp_f.parse("exp(x)"));
    real quarter = zil::real_pi() / 4;
    // One parity on a symmetric range with f of that parity: the same polynomial as the
    // full list, whose other terms vanish.
    struct same
    {
        expression_function const *f;
        std::vector<int> powers;
        int degree;
        real xmin, xmax;
    };
    for (same const &c : {same{&sin_f, {1, 3, 5}, 5, real(-1), real(1)},
                          same{&cos_f, {0, 2, 4}, 4, -quarter, quarter}}) {
        minimax_result chosen = solve_with_powers(engine, *c.f, c.powers, c.xmin, c.xmax);
        std::vector<int> all;
        for (int k = 0; k <= c.degree; k++) all.push_back(k);
        minimax_result full = solve_with_powers(engine, *c.f, all, c.xmin, c.xmax);
        ASSERT_TRUE(chosen.ok && full.ok) << chosen.message.c_str() << full.message.c_str();
        // Both converged to the tolerance of 17 digits, 1e-19.
        EXPECT_LT(zil::fabs(chosen.level / full.level - 1), real("1e-18"));
        for (int k = 0; k <= c.degree; k++) {
            bool allowed = std::find(c.powers.begin(), c.powers.end(), k) != c.powers.end();
            if (!allowed) {
                EXPECT_TRUE(chosen.p[k].is_zero()) << k;
            }
            EXPECT_LT(zil::fabs(chosen.p[k] - full.p[k]), real("1e-17")) << k;
        }
    }
    // A gap in the powers on a range away from 0 (Descartes' rule of signs makes it a
    // Chebyshev system): the error levels at one point more than there are powers.
    minimax_result gap = solve_with_powers(engine, exp_f, {0, 2, 3}, real(1), real(2));
    ASSERT_TRUE(gap.ok) << gap.message.c_str();
    EXPECT_TRUE(gap.p[1].is_zero());
    EXPECT_EQ(gap.reference.m_count, 4);
    EXPECT_LT(zil::fabs(gap.max_error / gap.level - 1), real("1e-15"));
    // The lowest power a factor: odd powers for sin on [0, 1].
    minimax_result odd = solve_with_powers(engine, sin_f, {1, 3}, real(0), real(1));
    ASSERT_TRUE(odd.ok) << odd.message.c_str();
    EXPECT_TRUE(odd.p[0].is_zero());
    EXPECT_TRUE(odd.p[2].is_zero());
    EXPECT_LT(zil::fabs(odd.max_error / odd.level - 1), real("1e-15"));
    // The factor x under a weight that dips towards 0 without vanishing there: the multiplier
    // |x| / g is 0 at 0 itself, where its limit from values a little way off is not yet
    // reached (x / (x^2 + 1e-100) peaks at 1e-50).
    parsed_problem dipping("sin(x)", "x^2+1e-100", real(0), real(1), 4);
    for (int k : {1, 2, 3, 4}) dipping.problem.powers.push(k);
    minimax_result r = engine.solve(dipping.problem);
    ASSERT_TRUE(r.ok) << r.message.c_str();
    EXPECT_TRUE(r.p[0].is_zero());
    EXPECT_LT(zil::fabs(r.max_error / r.level - 1), real("1e-15"));
}

TEST(minimax_engine, chosen_powers_that_are_no_chebyshev_system_are_refused)
{
    minimax_engine engine;
    expression_function exp_f;
    ASSERT_TRUE(exp_f.parse("exp(x)"));
    struct refused
    {
        std::vector<int> powers;
        real xmin, xmax;
        std::string message;
    };
    const refused cases[] = {
        {{0, 2},
         real(-1),
         real(2),
         "the chosen powers do not form a Chebyshev system on [-1.0, 2.0] (a range with 0 "
         "inside needs all powers 0..n, or one parity on a symmetric range)"},
        {{0, 2, 4},
         real(-1),
         real(1),
         "the chosen powers are all even, but f is not even on "
         "[-1.0, 1.0]"},
        {{1, 2}, real(0), real(1), "the chosen powers all vanish at x = 0.0, where f does not: f"},
        {{2, 1},
         real(0),
         real(1),
         "invalid powers: they must be distinct, ascending and not negative"},
    };
    for (refused const &c : cases) {
        minimax_result r = solve_with_powers(engine, exp_f, c.powers, c.xmin, c.xmax);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(std::string(r.message.c_str()), c.message);
    }
}

} // namespace

TEST(minimax_engine, problems_that_are_not_problems_are_refused)
{
    minimax_engine engine;
    expression_function f;
    ASSERT_TRUE(f.parse("exp(x)"));
    minimax_problem problem;
    EXPECT_EQ(std::string(engine.solve(problem).message.c_str()), "no function specified");
    problem.f = &f;
    problem.degree = -3;
    EXPECT_EQ(std::string(engine.solve(problem).message.c_str()),
              "invalid degree: must be at least 0");
    problem.degree = 201;
    EXPECT_EQ(std::string(engine.solve(problem).message.c_str()),
              "invalid degree: must be at most 200");
    problem.degree = 2;
    problem.xmin = real(1);
    problem.xmax = real(1);
    EXPECT_EQ(std::string(engine.solve(problem).message.c_str()), "invalid range: xmin >= xmax");
    // Degree 0: the best constant, halfway between the extremes of f.
    problem.degree = 0;
    problem.xmin = real(-1);
    minimax_result r = engine.solve(problem);
    ASSERT_TRUE(r.ok) << r.message.c_str();
    real expected = (zil::exp(real(1)) + zil::exp(real(-1))) / 2;
    EXPECT_LT(zil::fabs(r.p[0] - expected), real("1e-30"));
}

// A function that turns at most of the grid's samples cannot be measured on it: the solve
// fails rather than state an error that its peaks between the samples exceed. A wave the grid
// resolves is solved, and its stated error is what any later look finds.
TEST(minimax_engine, waves_faster_than_the_grid_fail_and_resolved_ones_are_measured)
{
    minimax_engine engine;
    const failing_case failing[] = {
        // About 3e9 periods on the range; it once came back with error 1.0, true 1 + 1.2e-5.
        {"cos(x)", nullptr, -2e10 - 1, 2,
         "function varies too fast to resolve on this range: cos(x)"},
        // Seven spikes 0.01 wide, mostly between the samples.
        {"cos(x)**9752", "2**x", -21, 2,
         "function varies too fast to resolve on this range: cos(x)**9752"},
        {"cos(x)**975+22", nullptr, -80, 2,
         "function varies too fast to resolve on this range: cos(x)**975+22"},
        // A spike 1e-33 wide at 0, on no sample: the error was stated as nothing.
        {"cos(x)**(311523**12)+x", nullptr, -3, 1,
         "function varies too fast to resolve on this range: cos(x)**(311523**12)+x"},
        // Spikes 0.008 wide, two to each spacing of the samples that see them, the one at pi
        // on its flank at 0.2 with neighbours of 7e-4 and 9e-17.
        {"cos(x)**14213*3", nullptr, -2, 6,
         "function varies too fast to resolve on this range: cos(x)**14213*3", 5},
        // A spike at 0 seen by one sample beside it, at 0.6 of its height: with f at 0 among
        // the samples it looks wider than it is.
        {"cos(x)**12799", nullptr, -4, 1,
         "function varies too fast to resolve on this range: cos(x)**12799", 3},
        // Under a weight that levels the error to a constant but at the spikes, whose samples
        // lie below that constant: 0.00728 stated, 0.00875 true.
        {"cos(x)**974+1", "75+2*x", -8, 2,
         "function varies too fast to resolve on this range: cos(x)**974+1"},
        // The same on a trend, and under a weight.
        {"cos(x)**733+22*x", nullptr, -80, 2,
         "function varies too fast to resolve on this range: cos(x)**733+22*x"},
        {"cos(x)**975+22*x", "1+x*x", -80, 2,
         "function varies too fast to resolve on this range: cos(x)**975+22*x"},
        // Three samples or fewer to a period in the grid's sparse middle, though less than
        // half the samples turn: the sampled peaks there fall anywhere on the true ones, and
        // a refinement from them may miss the top (1.170300 stated, 1.171568 true).
        {"cos(x)+3/x", nullptr, -305, -3,
         "function varies too fast to resolve on this range: cos(x)+3/x", 5},
        {"x", "2+cos(1e6*x)", -1, 1,
         "weight function varies too fast to resolve on this range: 2+cos(1e6*x)"},
        // f's samples rise steadily; the bends of their chords turn at most of them.
        {"x+1e-30*cos(1e6*x)", nullptr, -1, 1,
         "function varies too fast to resolve on this range: x+1e-30*cos(1e6*x)"},
        {"x+1e-30*cos(1e6*x)", "1", -1, 1,
         "function varies too fast to resolve on this range: x+1e-30*cos(1e6*x)"},
        // A fast wave under a parabola, whose rise between samples hides its turns: it once
        // came back with an error the wave exceeded between the samples.
        {"cos(x^32)+x*x", nullptr, -1, 11,
         "function varies too fast to resolve on this range: cos(x^32)+x*x"},
        // The same wave 1e-8 of the parabola's size: its bends change smoothly too, but not
        // its sixth differences.
        {"cos(x^32)+x*x", nullptr, 0, 11151,
         "function varies too fast to resolve on this range: cos(x^32)+x*x"},
        // A wave below the rounding of f's samples but not of the error p - f: only the error
        // turns.
        {"x+1e-125*cos(1e6*x)", "1", -1, 1,
         "weighted error varies too fast to resolve on this range"},
    };
    for (failing_case const &c : failing) expect_failure(engine, c, 1);
    struct resolved
    {
        const char *f;
        int degree;
        double xmin = -1, xmax = 1;
    };
    const resolved solved[] = {
        {"sin(50*x)", 1},
        {"sin(200*x)", 10},
        {"cos(30*x)+x", 3},
        // 3.4 samples to a period in the middle: many peaks of about one height, of which the
        // largest lay between the samples of one that was not among the largest sampled. It
        // once stated 1.160697 where the error reached 1.164108.
        {"cos(x)+3/x", 5, -270, -3},
        // Spikes about a third of the spacing wide, each seen by samples on its flanks below
        // the error beside them, of the other sign: their tops were not refined (0.4997
        // stated, 0.5625 true).
        {"cos(x)**6399", 3, -4, 1},
        // A spike at pi about as wide as the spacing, whose flank samples make a lobe of one
        // sign beside a larger sample of the other (0.49717 stated, 0.53502 true), and one at
        // 0 wholly between two samples of the error's other sign (0.49851, 0.59648).
        {"cos(x)**973", 5, -2, 6},
        {"cos(x)**1421**3", 5, -4, 6},
        // A spike at 0 narrower than the spacing, on no sample, over a trend that keeps the
        // error of one sign on its flanks (0.49947 stated, 0.51801 true).
        {"cos(x)**4131+x", 5, -7, 1},
        // A spike at -pi a seventh of the spacing wide, over a parabola that has no fourth
        // differences of its own to hide it in (8.0 stated, 8.98 true).
        {"cos(x)**13**411+x*x", 1, -7, 1},
        // And over a cubic, whose own fourth differences on the grid's uneven spacing hid it
        // (48.22 stated, 49.17 true).
        {"cos(x)**22**411+x^3", 1, -6, 1},
    };
    for (resolved const &c : solved) {
        parsed_problem p(c.f, nullptr, c.xmin, c.xmax, c.degree);
        minimax_result r = engine.solve(p.problem);
        ASSERT_TRUE(r.ok) << c.f << ": " << r.message.c_str();
        error_peak again = max_weighted_error(r.p, p.problem);
        ASSERT_TRUE(again.ok);
        // The solve refines its peaks from the exchange's and a later measurement from the
        // grid: the two searches end apart by their tolerance, which leaves the heights
        // within about 2^-200 of each other.
        EXPECT_LE(again.value, r.max_error + zil::ldexp(r.max_error, -190)) << c.f;
        // Evenly spaced probes, none on the engine's grids but the ends.
        real allowed = r.max_error + r.max_error * real("1e-10");
        for (int i = 0; i <= 4096; i++) {
            real x = real(c.xmin) + real(c.xmax - c.xmin) * real(i) / real(4096);
            real e = zil::fabs(r.p.eval(x) - p.f.value(x));
            ASSERT_LE(e, allowed) << c.f << " at " << static_cast<double>(x);
        }
    }
}

// An expression keeps the last value it computed on each thread for a point asked again (g
// after f where the weight is f itself): another expression, another point or the other zero
// must not get it.
TEST(expression_function, a_point_asked_again_gives_its_own_value)
{
    expression_function f, g;
    ASSERT_TRUE(f.parse("x"));
    ASSERT_TRUE(g.parse("2*x+1"));
    real const zero, minus_zero = -real();
    EXPECT_EQ(f.value(real(3)), real(3));
    EXPECT_EQ(g.value(real(3)), real(7));
    EXPECT_EQ(f.value(real(3)), real(3));
    EXPECT_EQ(f.value(real(5)), real(5));
    EXPECT_EQ(f.value(zero).sign_bit(), 0u);
    EXPECT_NE(f.value(minus_zero).sign_bit(), 0u);
    EXPECT_EQ(f.value(zero).sign_bit(), 0u);
    // A new expression at the address of an old one is another function.
    {
        expression_function h;
        ASSERT_TRUE(h.parse("x*x"));
        EXPECT_EQ(h.value(real(4)), real(16));
    }
    expression_function k;
    ASSERT_TRUE(k.parse("x+100"));
    EXPECT_EQ(k.value(real(4)), real(104));
}

// A spike of width 1e-7 between every sample the solve takes: unseen, the solve levels exp
// alone and states far less than the spike's 1e-3. Given a point near its top, as a proof
// of the first result finds it, the solve samples it beside the grid and levels the spike with
// the rest: the error at the spike's top is then the maximum it states.
TEST(minimax_engine, a_feature_point_joins_the_samples)
{
    minimax_engine engine;
    parsed_problem p("exp(x)+1e-3*exp(-1e14*(x-0.3)^2)", nullptr, real(0), real(1), 4);
    minimax_result const blind = engine.solve(p.problem);
    ASSERT_TRUE(blind.ok) << blind.message.c_str();
    EXPECT_LT(blind.max_error, real("1e-4"));

    p.problem.features.push(real("0.30000000149"));
    p.problem.features.push(real(2)); // outside the range: left out
    minimax_result const seen = engine.solve(p.problem);
    ASSERT_TRUE(seen.ok) << seen.message.c_str();
    EXPECT_GT(seen.max_error, real("4.9e-4"));
    EXPECT_LT(seen.max_error, real("5.1e-4"));
    real const at_top = zil::fabs(seen.p.eval(real("0.3")) - p.f.value(real("0.3")));
    EXPECT_LE(at_top, seen.max_error);
    EXPECT_GT(at_top, seen.max_error * real("0.99"));
}
