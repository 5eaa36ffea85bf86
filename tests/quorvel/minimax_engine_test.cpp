// The engine's interface: failures come back as values and the process goes on, one engine
// serves solve after solve, the observer sees the iterations in order, f and g may be any
// real_function, and max_weighted_error measures any polynomial.
#include "minimax.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zil::real;

namespace {

// Parses the texts and builds a problem that points at this object's own f and g. The object must
// therefore outlive every solve of its problem, and a copy's problem would still point into the
// original.
struct parsed
{
    expression_function f, g;
    minimax_problem problem;

    parsed(const char *f_text, const char *g_text, double xmin, double xmax, int degree)
    {
        EXPECT_TRUE(f.parse(f_text));
        problem.f = &f;
        problem.f_text = f_text;
        if (g_text) {
            EXPECT_TRUE(g.parse(g_text));
            problem.g = &g;
            problem.g_text = g_text;
        }
        problem.xmin = xmin;
        problem.xmax = xmax;
        problem.degree = degree;
    }
};

TEST(minimax_engine, failures_are_values_and_the_engine_goes_on)
{
    minimax_engine engine;
    struct failing
    {
        const char *f, *g;
        double xmin, xmax;
        std::string message;
    };
    // Bad points in the interior, at the left end, and in the weight instead of the function. The
    // whole message is compared, so the point, the "weight" prefix and the quoted text are all
    // pinned.
    const failing cases[] = {
        {"1/x", nullptr, -1, 1, "function is not finite at x = 0.0: 1/x"},
        {"log(x)", nullptr, 0, 1, "function is not finite at x = 0.0: log(x)"},
        {"x", "log(x-1)", 1, 2, "weight function is not finite at x = 1.0: log(x-1)"},
    };
    for (failing const &c : cases) {
        parsed p(c.f, c.g, c.xmin, c.xmax, 4);
        minimax_result r = engine.solve(p.problem);
        EXPECT_FALSE(r.ok) << c.f;
        EXPECT_EQ(std::string(r.message.c_str()), c.message);
    }
    // The same engine still solves.
    parsed p("exp(x)", nullptr, -1, 1, 4);
    minimax_result r = engine.solve(p.problem);
    ASSERT_TRUE(r.ok) << r.message.c_str();
    // The tolerance is 1e-6, so the level must lie between 5.46e-4 and 5.48e-4.
    EXPECT_NEAR(static_cast<double>(r.level), 5.47e-4, 0.01e-4);
}

TEST(minimax_engine, repeated_solves_give_the_same_result)
{
    minimax_engine engine;
    parsed p("atan(exp(1+x))", nullptr, -1, 1, 4);
    minimax_result a = engine.solve(p.problem);
    // Differs from p in function, weight, range and degree, so anything the engine carried over
    // from this solve would show up as a difference between a and b.
    parsed q("cos(x)", "cos(x)", 0, 1, 3);
    minimax_result between = engine.solve(q.problem);
    minimax_result b = engine.solve(p.problem);
    ASSERT_TRUE(a.ok && b.ok && between.ok);
    ASSERT_EQ(a.p.degree(), b.p.degree());
    // Compared with ==, not within a tolerance: a repeated solve must reproduce each coefficient
    // exactly.
    for (int i = 0; i <= a.p.degree(); i++) EXPECT_TRUE(a.p[i] == b.p[i]) << i;
    EXPECT_EQ(a.iterations, b.iterations);
    // Degree 4 has five coefficients, and the levelled error adds one unknown, hence 6 reference
    // points.
    EXPECT_EQ(a.reference.m_count, 6);
}

// Flattens the different callbacks into one list of words, so that a single comparison checks
// their order relative to each other and not just within each kind.
class recorder : public solve_observer
{
  public:
    std::vector<std::string> events;
    void iteration(int n) override { events.push_back("iteration " + std::to_string(n)); }
    void phase(const char *name, double ms) override
    {
        // Times vary from run to run, so only their sign is checked and the name alone is
        // recorded.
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
        // Tied to the degree of the one problem this recorder observes; a solve of another degree
        // needs another number here.
        EXPECT_EQ(p.degree(), 3);
        events.push_back("estimate");
    }
};

TEST(minimax_engine, observer_sees_each_iteration_in_order)
{
    minimax_engine engine;
    parsed p("exp(x)", nullptr, -1, 1, 3);
    recorder rec;
    minimax_result r = engine.solve(p.problem, &rec);
    ASSERT_TRUE(r.ok);
    std::vector<std::string> expected;
    for (int i = 0; i < r.iterations; i++) {
        // The last iteration ends after the inversion, with no new zeros or estimate. Two
        // iterations therefore give 6 + 4 = 10 events.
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
    // The singular point is the left end of the range, so the limit can be approached from only
    // one side within it.
    for (auto [xmin, xmax] : {std::pair{0.0, 1.0}}) {
        minimax_problem problem;
        problem.f = &f;
        problem.f_text = "sinc";
        problem.xmin = xmin;
        problem.xmax = xmax;
        problem.degree = 4;
        minimax_result r = engine.solve(problem);
        ASSERT_TRUE(r.ok) << r.message.c_str();
        // The constant term is the polynomial's value at 0, which shows directly that the limit 1
        // was used there.
        EXPECT_NEAR(static_cast<double>(r.p[0]), 1.0, 1e-5);
        EXPECT_LT(static_cast<double>(r.max_error), 1e-4);
    }
    step_function s;
    minimax_problem problem;
    // No range is set, so the defaults of minimax_problem apply; the failure expected at 0 depends
    // on their containing that point.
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
    // A relative bound: the difference must stay below 2^-400 times e - 2, about 0.718. At the
    // other end, x = -1, the error is only 1/e, about 0.368.
    EXPECT_LT(zil::fabs(peak.value - expected), zil::ldexp(expected, -400));
    EXPECT_TRUE(peak.x == real(1));
    // |sin 3x| against the zero polynomial peaks inside, at pi/6, with value 1.
    expression_function wave;
    ASSERT_TRUE(wave.parse("sin(3*x)"));
    error_peak inside =
        max_weighted_error(zil::polynomial<real>(), wave, nullptr, real(0), real(1));
    ASSERT_TRUE(inside.ok);
    EXPECT_LT(zil::fabs(inside.value - 1), zil::ldexp(real(1), -300));
    // The location gets a far looser bound than the value because the peak is flat: near it |sin
    // 3x| is about 1 - 4.5 d^2, so moving x by d = 1e-20 changes the value by only 4.5e-40.
    EXPECT_LT(zil::fabs(inside.x - zil::real_pi() / 6), real("1e-40"));
    // A pole of f inside the range is a failure with the point.
    expression_function pole;
    ASSERT_TRUE(pole.parse("1/x"));
    // This call is given no text for the function, so the expected message says f(x) where a solve
    // would quote the problem's text.
    error_peak bad = max_weighted_error(p, pole, nullptr, real(-1), real(1));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(std::string(bad.message.c_str()), "function is not finite at x = 0.0: f(x)");
}

} // namespace
