// The degree search on tables of errors: the minimax error decides which degrees are rounded,
// a degree without a result is passed over, and a search whose error stops falling ends.
#include "rounding/degree_search.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using zil::real;
using namespace rounding;

namespace {

struct table
{
    std::map<int, double> minimax;
    std::map<int, double> rounded;
    std::vector<int> solved, rounded_degrees;

    degree_attempt solve(int n)
    {
        solved.push_back(n);
        degree_attempt a;
        auto it = minimax.find(n);
        a.ok = it != minimax.end();
        if (!a.ok) a.message = "no result for this degree";
        if (a.ok) a.error = real(it->second);
        return a;
    }
    degree_attempt round(int n)
    {
        rounded_degrees.push_back(n);
        degree_attempt a;
        a.ok = true;
        a.error = real(rounded.at(n));
        return a;
    }
};

degree_choice search(table &t, double target, bool rounded, degree_steps steps = {})
{
    auto solve = [&](int n) { return t.solve(n); };
    std::function<degree_attempt(int)> round;
    if (rounded) round = [&](int n) { return t.round(n); };
    return choose_degree(real(target), steps, solve, round);
}

TEST(degree_search, first_degree_within_the_target)
{
    table t{{{1, 1e-1}, {2, 1e-3}, {3, 1e-5}, {4, 1e-7}}, {}, {}, {}};
    degree_choice const c = search(t, 1e-5, false);
    ASSERT_TRUE(c.ok) << c.message.c_str();
    EXPECT_EQ(c.degree, 3);
    EXPECT_EQ(t.solved, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(c.tried.size(), 3u);
    EXPECT_FALSE(c.tried[2].as_printed);
}

TEST(degree_search, rounds_only_where_the_minimax_error_is_within_the_target)
{
    // Degree 3's minimax error is within the target but its rounded one is not.
    table t{{{1, 1e-2}, {2, 1e-4}, {3, 0.9e-6}, {4, 1e-8}}, {{3, 2e-6}, {4, 3e-8}}, {}, {}};
    degree_choice const c = search(t, 1e-6, true);
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(c.degree, 4);
    EXPECT_EQ(t.rounded_degrees, (std::vector<int>{3, 4}));
    EXPECT_TRUE(c.tried[2].as_printed);
    EXPECT_FALSE(c.tried[1].as_printed);
    EXPECT_EQ(double(c.error), 3e-8);
}

TEST(degree_search, passes_over_a_degree_without_result_and_keeps_the_steps)
{
    table t{{{3, 1e-2}, {5, 1e-4}, {9, 1e-9}}, {}, {}, {}};
    degree_steps steps;
    steps.first = 1;
    steps.step = 2;
    degree_choice const c = search(t, 1e-8, false, steps);
    ASSERT_TRUE(c.ok) << c.message.c_str();
    EXPECT_EQ(c.degree, 9);
    EXPECT_EQ(t.solved, (std::vector<int>{1, 3, 5, 7, 9}));
    EXPECT_FALSE(c.tried[0].ok);
    EXPECT_FALSE(c.tried[3].ok);
}

TEST(degree_search, ends_when_the_error_stops_falling)
{
    table t{
        {{1, 1e-3}, {2, 1e-5}, {3, 1e-7}, {4, 1e-7}, {5, 1e-7}, {6, 2e-7}, {7, 1e-7}, {8, 1e-9}},
        {},
        {},
        {}};
    degree_choice const c = search(t, 1e-10, false);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(t.solved.back(), 7);
    EXPECT_STREQ(c.message.c_str(), "no degree reaches the target error 1.0e-10: the smallest "
                                    "error is 1.0e-7, at degree 3");
}

TEST(degree_search, a_failure_at_every_degree_is_the_answer)
{
    table t;
    degree_choice const c = search(t, 1e-3, false);
    EXPECT_FALSE(c.ok);
    EXPECT_STREQ(c.message.c_str(), "no result for this degree");
    EXPECT_EQ(t.solved.size(), 4u);
}

} // namespace
