// The degree search on tables of errors: the minimax error decides which degrees are rounded,
// a degree without a result is passed over, and a search whose error stops falling ends.
#include "rounding/degree_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

// The search skips degrees by an estimate of the rate and halves a bracket: on error laws it
// must land on the smallest degree of the table within the target, found here by reading
// the table in order, solving no degree twice and, far from the first degree, not all of
// those below.
TEST(degree_search, the_bracket_lands_on_the_smallest_degree_within_the_target)
{
    struct row
    {
        const char *name;
        std::function<double(int)> error;
        double target;
        degree_steps steps;
        bool skips; // the answer lies far enough out that degrees are skipped
    };
    degree_steps const odd{1, 2, 200};
    const row rows[] = {
        {"geometric", [](int n) { return std::pow(0.5, n); }, 1e-12, {}, true},
        {"faster than geometric", [](int n) { return std::exp(-n * n / 50.0); }, 1e-30, {}, true},
        // An odd f with every power: the error stays put for every other degree.
        {"in pairs", [](int n) { return std::pow(0.1, 2 * ((n + 1) / 2)); }, 1e-13, {}, true},
        {"odd degrees", [](int n) { return std::pow(0.3, n); }, 1e-9, odd, true},
        {"the first degree", [](int n) { return 1e-3 / n; }, 1e-2, {}, false},
        {"slow geometric", [](int n) { return std::pow(0.95, n); }, 1e-4, {}, true},
        {"target between two degrees", [](int n) { return std::pow(0.2, n); }, 3e-11, {}, true},
    };
    for (row const &r : rows) {
        SCOPED_TRACE(r.name);
        table t;
        for (int n = r.steps.first; n <= 200; n += r.steps.step) t.minimax[n] = r.error(n);
        int smallest = 0;
        for (auto const &[n, e] : t.minimax)
            if (!smallest && e <= r.target) smallest = n;
        ASSERT_GT(smallest, 0);
        degree_choice const c = search(t, r.target, false, r.steps);
        ASSERT_TRUE(c.ok) << c.message.c_str();
        EXPECT_EQ(c.degree, smallest);
        std::vector<int> solved = t.solved;
        std::sort(solved.begin(), solved.end());
        EXPECT_EQ(std::adjacent_find(solved.begin(), solved.end()), solved.end());
        if (r.skips) {
            EXPECT_LT(int(solved.size()), (smallest - r.steps.first) / r.steps.step);
        }
        // The report lists the degrees tried in ascending order, the chosen one among them.
        for (size_t i = 1; i < c.tried.size(); i++)
            EXPECT_LT(c.tried[i - 1].degree, c.tried[i].degree);
        bool listed = false;
        for (degree_trial const &d : c.tried) listed = listed || d.degree == smallest;
        EXPECT_TRUE(listed);
    }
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
    EXPECT_EQ(*std::max_element(t.solved.begin(), t.solved.end()), 7);
    EXPECT_STREQ(c.message.c_str(), "no degree reaches the target error 1.0e-10: the smallest "
                                    "error is 1.0e-7, at degree 3");
}

// Errors by degree from a law: a power of n, a geometric fall, one that is a power law
// until degree `turn` and geometric beyond it, and a plateau before the fall.
struct error_law
{
    const char *name;
    std::function<double(int)> error;
    double target;
    int stops_at; // the degree the search ends at; 0: it reaches the target
};

TEST(degree_search, stops_where_a_power_law_cannot_reach_the_target)
{
    auto turning = [](int turn) {
        return [turn](int n) {
            return n <= turn ? 1.0 / n : std::exp(-(n - turn) / double(turn)) / turn;
        };
    };
    const error_law laws[] = {
        {"1/n", [](int n) { return 0.3 / n; }, 1e-5, 34},
        {"1/n^3", [](int n) { return 0.3 / (double(n) * n * n); }, 1e-9, 44},
        // Within reach at degree 200 exactly: never stopped early.
        {"1/n near the target", [](int n) { return 0.3 / n; }, 1.5e-3, 0},
        {"geometric", [](int n) { return std::pow(0.9, n); }, 1e-9, 0},
        {"faster than geometric", [](int n) { return std::exp(-n * n / 400.0); }, 1e-40, 0},
        // Turning geometric at 40 reaches 4.6e-4 at 199, where 1/n alone leaves 1/200.
        {"1/n then geometric", turning(40), 4.6e-4, 0},
        {"a plateau, then a fall",
         [](int n) { return n < 60 ? 2.0 - n / 100.0 : std::pow(0.7, n - 60); }, 1e-10, 0},
    };
    for (error_law const &law : laws) {
        table t;
        for (int n = 1; n <= 200; n++) t.minimax[n] = law.error(n);
        degree_choice const c = search(t, law.target, false);
        if (!law.stops_at) {
            EXPECT_TRUE(c.ok) << law.name << ": " << c.message.c_str();
            continue;
        }
        EXPECT_FALSE(c.ok) << law.name;
        EXPECT_EQ(*std::max_element(t.solved.begin(), t.solved.end()), law.stops_at) << law.name;
        EXPECT_NE(std::string(c.message.c_str()).find("the error falls too slowly"),
                  std::string::npos)
            << law.name << ": " << c.message.c_str();
    }
}

// exp(x) asked for 1e-300: its error falls faster than geometrically to the rounding of the
// 512-bit arithmetic, about 1e-153, then barely falls; that is no power law, and the search
// ends as any search whose error stops falling does.
TEST(degree_search, an_error_at_the_arithmetics_rounding_is_no_power_law)
{
    table t;
    for (int n = 1; n <= 200; n++)
        t.minimax[n] = std::max(std::pow(0.02, n), 1e-153 * (1 - n / 1000.0));
    degree_choice const c = search(t, 1e-300, false);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(std::string(c.message.c_str()).find("the error falls too slowly"), std::string::npos)
        << c.message.c_str();
    EXPECT_NE(std::string(c.message.c_str()).find("no degree reaches the target"),
              std::string::npos)
        << c.message.c_str();
}

TEST(degree_search, the_slow_fall_names_its_degrees)
{
    table t;
    for (int n = 1; n <= 200; n++) t.minimax[n] = 0.3 / n;
    degree_choice const c = search(t, 1e-5, false);
    EXPECT_STREQ(c.message.c_str(),
                 "no degree up to 200 reaches the target error 1.0e-5: the error falls too "
                 "slowly, from 1.6667e-2 at degree 18 to 8.8235e-3 at degree 34, like a power of "
                 "the degree, which would leave about 1.5e-3 at degree 200");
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
