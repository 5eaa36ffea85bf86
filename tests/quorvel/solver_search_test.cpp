// Single search steps on hand-made records, and the two searches on hand-made control points.
// Values are dyadic, so every expected number below is exact.
#include "remez_solver.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>

#include <vector>

using zil::real;

namespace {

// A solver on [-1, 1] (so x = t) whose estimate is the zero polynomial: P - f = -f.
void zero_estimate(remez_solver &s, int order, const char *func)
{
    s.set_order(order);
    ASSERT_TRUE(s.set_func(func));
    s.init();
    s.m_estimate.m_coefficients.remove(0, s.m_estimate.m_coefficients.m_count);
}

search_state record(double l, double lv, double p, double pv, double r, double rv)
{
    return search_state{real(l), real(lv), real(r), real(rv), real(p), real(pv)};
}

zil::polynomial<real> constant(double c)
{
    zil::polynomial<real> p;
    p.m_coefficients.resize(1, real(c));
    return p;
}

void set_control(remez_solver &s, std::vector<double> const &points)
{
    ASSERT_EQ(s.m_control.m_count, static_cast<int64_t>(points.size()));
    for (size_t i = 0; i < points.size(); i++) s.m_control[i] = real(points[i]);
}

TEST(remez_solver_zero_step, probe_replaces_the_end_of_its_sign)
{
    remez_solver s;
    zero_estimate(s, 1, "x-0.25"); // P - f = 0.25 - t
    search_state r = record(-1, 1.25, 0, 0, 1, -0.75);
    s.zero_step(r); // probe 0: +0.25, same sign as the left end
    EXPECT_EQ(static_cast<double>(r.probe), 0.0);
    EXPECT_EQ(static_cast<double>(r.left), 0.0);
    EXPECT_EQ(static_cast<double>(r.left_value), 0.25);
    EXPECT_EQ(static_cast<double>(r.right), 1.0);
    s.zero_step(r); // probe 0.5: -0.25, replaces the right end
    EXPECT_EQ(static_cast<double>(r.right), 0.5);
    EXPECT_EQ(static_cast<double>(r.right_value), -0.25);
    EXPECT_EQ(static_cast<double>(r.left), 0.0);
}

TEST(remez_solver_find_zeros, exact_zero_is_accepted_at_once)
{
    // The first probe of [-1, 1] is 0, where P - f = -t vanishes exactly. Carrying on would
    // converge onto 0 from one side and never give 0 itself.
    remez_solver s;
    zero_estimate(s, 1, "x");
    set_control(s, {-1, 1, 1});
    s.find_zeros();
    EXPECT_TRUE(s.m_zeros[0].is_zero());
    EXPECT_EQ(static_cast<double>(s.m_zeros[1]), 1.0);
}

TEST(remez_solver_find_zeros, same_sign_converges_onto_the_right_end)
{
    remez_solver s;
    zero_estimate(s, 1, "x*x+1"); // P - f < 0 everywhere
    set_control(s, {-1, 0.5, 1});
    s.find_zeros();
    for (int i = 0; i < 2; i++) {
        real end = s.m_control[i + 1];
        EXPECT_TRUE(s.m_zeros[i] < end) << i;
        EXPECT_LE(static_cast<double>(end - s.m_zeros[i]), 1e-150) << i;
    }
}

TEST(remez_solver_find_zeros, zero_at_the_left_end_converges_onto_it)
{
    remez_solver s;
    zero_estimate(s, 1, "x+1"); // P - f = -(t + 1): zero at t = -1, negative inside
    set_control(s, {-1, 0.5, 1});
    s.find_zeros();
    EXPECT_TRUE(s.m_zeros[0] > real(-1));
    EXPECT_LE(static_cast<double>(s.m_zeros[0] + real(1)), 1e-150);
}

TEST(remez_solver_find_zeros, finds_interior_zeros)
{
    // P - f = -(t^2 - 1/4) has its zeros at -1/2 and 1/2, found to the bracket limit.
    remez_solver s;
    zero_estimate(s, 2, "x*x-0.25");
    set_control(s, {-1, -0.1, 0.3, 1});
    s.find_zeros();
    EXPECT_LE(static_cast<double>(zil::fabs(s.m_zeros[0] + real(0.5))), 1e-149);
    EXPECT_LE(static_cast<double>(zil::fabs(s.m_zeros[2] - real(0.5))), 1e-149);
    // No zero in [-0.1, 0.3]: the signs agree and the search lands on the right end.
    EXPECT_LE(static_cast<double>(zil::fabs(s.m_zeros[1] - real(0.3))), 1e-149);
}

TEST(remez_solver_extremum_step, vertex_inside_the_bracket_becomes_the_probe)
{
    // Error |1 - t^2| (P = 1, f = t^2); the parabola through the three points is 1 - t^2
    // itself, with its vertex at 0 (up to the truncation of the quotient).
    remez_solver s;
    zero_estimate(s, 1, "x*x");
    s.m_estimate = constant(1);
    search_state r = record(-1, 0, 0.5, 0.75, 1, 0);
    s.extremum_step(r);
    EXPECT_LT(static_cast<double>(zil::fabs(r.probe)), 1e-150);
    EXPECT_EQ(static_cast<double>(r.probe_value), 1.0);
    EXPECT_EQ(static_cast<double>(r.right), 0.5); // the old probe, on the vertex's right
    EXPECT_EQ(static_cast<double>(r.right_value), 0.75);
    EXPECT_EQ(static_cast<double>(r.left), -1.0);
}

TEST(remez_solver_extremum_step, vertex_outside_falls_back_to_the_midpoint)
{
    // Error |t|; the parabola through (0.25, 0.25), (0.5, 0.75), (1, 1.5) opens downwards
    // with its vertex at 1.875. The midpoint 0.625 scores 0.625 < 0.75 and narrows the right.
    remez_solver s;
    zero_estimate(s, 1, "x");
    search_state r = record(0.25, 0.25, 0.5, 0.75, 1, 1.5);
    s.extremum_step(r);
    EXPECT_EQ(static_cast<double>(r.right), 0.625);
    EXPECT_EQ(static_cast<double>(r.right_value), 0.625);
    EXPECT_EQ(static_cast<double>(r.probe), 0.5);
    EXPECT_EQ(static_cast<double>(r.left), 0.25);
}

TEST(remez_solver_extremum_step, zero_denominator_falls_back_to_the_midpoint)
{
    // Three collinear points with a slope of 256: the denominator vanishes while the
    // numerator is -24. Dividing would multiply by the infinity marker, whose exponent wraps
    // and lands x next to the probe; the midpoint 0.625 is taken instead.
    remez_solver s;
    zero_estimate(s, 1, "x");
    search_state r = record(0.25, 0, 0.5, 64, 1, 192);
    s.extremum_step(r);
    EXPECT_EQ(static_cast<double>(r.right), 0.625);
    EXPECT_EQ(static_cast<double>(r.right_value), 0.625);
    EXPECT_EQ(static_cast<double>(r.probe), 0.5);
    EXPECT_EQ(static_cast<double>(r.left), 0.25);
}

TEST(remez_solver_extremum_step, level_points_keep_the_probe_and_equal_value_replaces_it)
{
    // Constant error 1: numerator and denominator both vanish, so x is the probe itself; its
    // value equals probe_value, which counts as not worse, so x becomes the probe and the old
    // probe (the same point) the right end.
    remez_solver s;
    zero_estimate(s, 1, "1");
    search_state r = record(0, 1, 0.25, 1, 1, 1);
    s.extremum_step(r);
    EXPECT_EQ(static_cast<double>(r.probe), 0.25);
    EXPECT_EQ(static_cast<double>(r.right), 0.25);
    EXPECT_EQ(static_cast<double>(r.left), 0.0);
    // Next: x = probe = right end, outside the open bracket, so the midpoint 0.125 is tried
    // and scores equal: it becomes the probe, 0.25 stays the right end.
    s.extremum_step(r);
    EXPECT_EQ(static_cast<double>(r.probe), 0.125);
    EXPECT_EQ(static_cast<double>(r.right), 0.25);
}

TEST(remez_solver_find_extrema, finds_the_maxima_between_the_zeros)
{
    // Error |t^2 - 1/4| between the zeros -1/2, 1/2 and 1 (taken as given): the maxima are
    // 1/4 at 0 and 3/16 at 3/4 (the larger of the two ends of |t^2 - 1/4| on [1/2, 1] is at
    // 1, but the search stays inside the bracket and climbs towards it).
    remez_solver s;
    zero_estimate(s, 2, "x*x-0.25");
    s.m_zeros[0] = real(-0.5);
    s.m_zeros[1] = real(0.5);
    s.m_zeros[2] = real(1);
    s.find_extrema();
    EXPECT_EQ(static_cast<double>(s.m_control[0]), -1.0);
    EXPECT_EQ(static_cast<double>(s.m_control[3]), 1.0);
    EXPECT_LT(static_cast<double>(zil::fabs(s.m_control[1])), 1e-30);
    EXPECT_GT(static_cast<double>(s.m_error), 0.7499);
    EXPECT_LE(static_cast<double>(s.m_error), 0.75);
}

TEST(remez_solver_zero_step, non_finite_value_marks_the_record)
{
    // log(x) at the probe 0 is the infinity marker: the record keeps its bracket, holds the
    // point as its probe and the marker as its value, for the caller to report.
    remez_solver s;
    zero_estimate(s, 1, "log(x+1)");
    search_state r = record(-1, 0, 0, 0, 1, -1);
    r.left = real(-1.5);
    r.right = real(-0.5);
    s.zero_step(r);
    EXPECT_TRUE(r.probe_value.is_marker());
    EXPECT_EQ(static_cast<double>(r.probe), -1.0);
    EXPECT_EQ(static_cast<double>(r.left), -1.5);
    EXPECT_EQ(static_cast<double>(r.right), -0.5);
}

TEST(remez_solver_eval_error, vanishing_weight)
{
    remez_solver s;
    s.set_order(1);
    ASSERT_TRUE(s.set_func("x"));
    ASSERT_TRUE(s.set_weight("x"));
    s.init();
    // Where g = 0 but P - f does not vanish the weighted error is infinite...
    s.m_estimate = constant(1);
    EXPECT_TRUE(s.eval_error(real(0)).is_marker());
    // ...and where both vanish it is the zero the division gives.
    s.m_estimate = constant(0);
    EXPECT_TRUE(s.eval_error(real(0)).is_zero());
    EXPECT_EQ(static_cast<double>(s.eval_error(real(0.5))), 1.0);
}

} // namespace

TEST(remez_solver_find_zeros, more_jobs_than_the_queues_hold)
{
    // 301 zero jobs and then 300 extremum jobs, beyond what the front end accepts: posted all
    // at once they would fill both queues (128 each) and the four workers, and the caller
    // would wait for ever on a full question queue. P - f = 1/1000 - t has its only zero at
    // t = 1/1000. The arrays are sized by hand: init would invert a 301 x 301 matrix.
    const int order = 300;
    remez_solver s;
    s.set_order(order);
    ASSERT_TRUE(s.set_func("x-0.001"));
    s.m_center = real(0);
    s.m_half_width = real(1);
    s.m_zeros.resize(order + 1);
    s.m_zero_search.resize(order + 1);
    s.m_control.resize(order + 2);
    s.m_extremum_search.resize(order);
    std::vector<double> points;
    for (int i = 0; i <= order + 1; i++) points.push_back(-1.0 + 2.0 * i / (order + 1));
    set_control(s, points);
    s.find_zeros();
    for (int i = 0; i <= order; i++) {
        // Every interval but the one holding the zero has one sign and converges onto its
        // right end.
        bool holds_zero = points[i] < 0.001 && 0.001 < points[i + 1];
        double expected = holds_zero ? 0.001 : points[i + 1];
        EXPECT_NEAR(static_cast<double>(s.m_zeros[i]), expected, 1e-15) << i;
    }
    s.find_extrema();
    for (int i = 1; i <= order; i++) {
        EXPECT_GE(s.m_control[i], s.m_zeros[i - 1]) << i;
        EXPECT_LE(s.m_control[i], s.m_zeros[i]) << i;
    }
}

TEST(remez_solver_extremum_search, maximum_at_a_bracket_end_is_reached)
{
    // Error |t^3| on [1/4, 1] rises towards the right end, whose value is set just below
    // it, as at a zero of P - f. Each parabola's vertex lands just beside the probe, which
    // crept towards 1 by ever smaller steps: the bracket never reached the limit. Past the
    // creep limit the search halves instead.
    remez_solver s;
    zero_estimate(s, 1, "x*x*x");
    search_state r = record(0.25, 0.015625, 0.5, 0.125, 1, 1);
    r.right_value = real(0.999);
    s.extremum_search(r);
    EXPECT_LT(r.steps, remez_solver::max_search_steps);
    EXPECT_LE(static_cast<double>(r.right - r.left), 1e-150);
    EXPECT_LE(static_cast<double>(real(1) - r.probe), 1e-149);
}

TEST(remez_solver_extremum_search, ordinary_maximum_needs_far_fewer_steps_than_the_creep_limit)
{
    // |1 - t^2| on [-1, 1]: an interior maximum, found by the parabola alone.
    remez_solver s;
    zero_estimate(s, 1, "x*x");
    s.m_estimate = constant(1);
    search_state r = record(-1, 0, 0.1, 0.99, 1, 0);
    s.extremum_search(r);
    EXPECT_LE(static_cast<double>(r.right - r.left), 1e-150);
    EXPECT_LT(r.steps, remez_solver::creep_steps / 2);
}
