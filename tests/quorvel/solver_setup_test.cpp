// Solver set-up: the first points and the interpolation through them, the conversion of the
// result back to x, the defaults, and the start-up and shutdown of the workers.
#include "remez_solver.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

using zil::real;

namespace {

real tiny()
{
    return real("1e-140");
}

void configure(remez_solver &s, int order, double xmin, double xmax, const char *func)
{
    s.set_order(order);
    s.set_range(real(xmin), real(xmax));
    ASSERT_TRUE(s.set_func(func));
    ASSERT_TRUE(s.set_weight(nullptr));
    s.init();
}

TEST(remez_solver_init, first_points_are_equally_spaced)
{
    struct row
    {
        int order;
        std::vector<double> points;
    };
    for (row const &r : {row{1, {-0.5, 0.5}}, row{4, {-0.8, -0.4, 0.0, 0.4, 0.8}}}) {
        remez_solver s;
        configure(s, r.order, -1, 1, "exp(x)");
        ASSERT_EQ(s.m_zeros.m_count, static_cast<int64_t>(r.points.size()));
        for (size_t j = 0; j < r.points.size(); j++) {
            // The exact fractions (2j - n) / (n + 1), to far below double precision.
            real expected = real(static_cast<int>(2 * j) - r.order) / real(r.order + 1);
            EXPECT_LT(zil::fabs(s.m_zeros[j] - expected), tiny()) << "order " << r.order;
            EXPECT_EQ(static_cast<double>(s.m_zeros[j]), r.points[j]) << "order " << r.order;
        }
    }
}

TEST(remez_solver_init, interpolates_f_at_the_first_points)
{
    for (int order : {1, 4, 9}) {
        remez_solver s;
        configure(s, order, -1, 3, "atan(exp(1+x))");
        EXPECT_EQ(s.m_estimate.degree(), order);
        for (real const &t : s.m_zeros)
            EXPECT_LT(zil::fabs(s.eval_estimate(t) - s.eval_func(t)), tiny()) << "order " << order;
    }
}

TEST(remez_solver_init, sizes_follow_the_degree)
{
    for (int order : {1, 2, 7}) {
        remez_solver s;
        configure(s, order, -1, 1, "sin(x)");
        EXPECT_EQ(s.m_zeros.m_count, order + 1);
        EXPECT_EQ(s.m_zero_search.m_count, order + 1);
        EXPECT_EQ(s.m_control.m_count, order + 2);
        EXPECT_EQ(s.m_extremum_search.m_count, order);
    }
}

TEST(remez_solver_init, defaults_give_degree_4_and_40_digits)
{
    remez_solver s;
    EXPECT_EQ(s.m_order, 4);
    EXPECT_EQ(s.m_digits, 40);
    EXPECT_EQ(s.m_observer, nullptr);
    ASSERT_TRUE(s.set_func("x"));
    s.init();
    // epsilon = 10^-42: compare relatively, since pow itself rounds.
    real expected("1e-42");
    EXPECT_LT(zil::fabs(s.m_epsilon - expected), expected * real("1e-100"));
    EXPECT_EQ(static_cast<double>(s.m_center), 0.0);
    EXPECT_EQ(static_cast<double>(s.m_half_width), 1.0);
}

TEST(remez_solver_init, digits_fix_the_tolerance)
{
    for (auto [digits, text] : {std::pair{8, "1e-10"}, {17, "1e-19"}, {20, "1e-22"}}) {
        remez_solver s;
        s.set_digits(digits);
        ASSERT_TRUE(s.set_func("x"));
        s.init();
        real expected(text);
        EXPECT_LT(zil::fabs(s.m_epsilon - expected), expected * real("1e-100")) << digits;
    }
}

TEST(remez_solver_weight, null_text_means_weight_one)
{
    remez_solver s;
    ASSERT_TRUE(s.set_weight("exp(x)"));
    EXPECT_TRUE(s.m_has_weight);
    EXPECT_TRUE(s.set_weight(nullptr));
    EXPECT_FALSE(s.m_has_weight);
    ASSERT_TRUE(s.set_func("x"));
    s.init();
    for (double t : {-1.0, 0.0, 0.37}) EXPECT_TRUE(s.eval_weight(real(t)) == zil::real_one());
}

TEST(remez_solver_weight, evaluated_at_x_of_t)
{
    remez_solver s;
    s.set_range(real(2), real(6));
    ASSERT_TRUE(s.set_func("x"));
    ASSERT_TRUE(s.set_weight("x*x"));
    s.init();
    // t = 0.5 stands for x = 5.
    EXPECT_EQ(static_cast<double>(s.eval_func(real(0.5))), 5.0);
    EXPECT_EQ(static_cast<double>(s.eval_weight(real(0.5))), 25.0);
}

TEST(remez_solver_get_estimate, unit_range_keeps_coefficients)
{
    remez_solver s;
    configure(s, 4, -1, 1, "atan(exp(1+x))");
    zil::polynomial<real> p = s.get_estimate();
    ASSERT_EQ(p.degree(), s.m_estimate.degree());
    for (int i = 0; i <= p.degree(); i++) EXPECT_TRUE(p[i] == s.m_estimate[i]) << i;
}

TEST(remez_solver_get_estimate, shifted_range_expands_in_x)
{
    // On [0, 2], t = x - 1: the result at x equals the estimate at t = x - 1.
    remez_solver s;
    configure(s, 4, 0, 2, "exp(x)");
    zil::polynomial<real> p = s.get_estimate();
    ASSERT_EQ(p.degree(), 4);
    for (double x : {0.0, 0.3, 1.0, 1.75, 2.0})
        EXPECT_LT(zil::fabs(p.eval(real(x)) - s.eval_estimate(real(x) - real(1))), tiny()) << x;
}

TEST(remez_solver_get_estimate, recovers_a_cubic_on_any_range)
{
    // Interpolating a cubic with a cubic is exact, so the monomial coefficients in x must be
    // those of the cubic itself, whatever the range.
    for (auto [xmin, xmax] : {std::pair{0.0, 2.0}, {-3.0, 5.0}, {10.0, 10.5}}) {
        remez_solver s;
        configure(s, 3, xmin, xmax, "2*x^3-x+0.5");
        zil::polynomial<real> p = s.get_estimate();
        double expected[] = {0.5, -1, 0, 2};
        for (int i = 0; i < 4; i++) {
            real scale = zil::fabs(real(xmax)) + real(1);
            EXPECT_LT(zil::fabs(p[i] - real(expected[i])), real("1e-120") * scale * scale * scale)
                << "[" << xmin << ", " << xmax << "] coefficient " << i;
        }
    }
}

TEST(remez_solver_random, repeats_from_solver_to_solver_and_stays_in_the_middle_fifth)
{
    remez_solver a;
    remez_solver b;
    for (int i = 0; i < 1000; i++) {
        int r = a.next_random();
        ASSERT_EQ(r, b.next_random());
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
    for (int i = 0; i < 1000; i++) {
        float u = a.start_fraction();
        ASSERT_GE(u, 0.4f);
        ASSERT_LE(u, 0.6f);
    }
}

TEST(remez_solver_random, start_fraction_is_single_precision)
{
    // The first value of the sequence, pushed through the float formula by hand.
    remez_solver a;
    remez_solver b;
    float r = static_cast<float>(a.next_random());
    float factor = 0.20000002f;
    uint32_t bits;
    std::memcpy(&bits, &factor, sizeof bits);
    EXPECT_EQ(bits, 0x3E4CCCCEu);
    EXPECT_EQ(b.start_fraction(), r / 32767.0f * factor + 0.4f);
}

TEST(remez_solver_workers, construct_and_destroy_repeatedly)
{
    // Each destruction must stop and join four idle workers; a lost echo or a worker that
    // keeps running would hang or crash here.
    for (int i = 0; i < 300; i++) {
        remez_solver s;
        EXPECT_EQ(s.m_workers.m_count, 4);
    }
}

TEST(remez_solver_workers, destroy_after_a_run)
{
    for (int i = 0; i < 5; i++) {
        remez_solver s;
        configure(s, 3, -1, 1, "exp(x)");
        while (s.step()) {
        }
    }
}

} // namespace
