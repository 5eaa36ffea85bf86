// The engine's maximum search where it starts from an end of its bracket or from a hint:
// neither shortcut may take it away from the true peak. The differences of sampled values,
// filled by slices on several threads, against the same differences over the whole array.
#include "engine/search.h"

#include "engine/exchange.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using zil::real;

namespace {

// A hint and how far from it the answer may lie.
struct hint_case
{
    const char *hint, *reach;
};

struct end_case
{
    const char *what;
    search::function v;
    double a, b;    // the bracket
    bool from_left; // the search starts at a, otherwise at b
    double peak;    // the true maximum's place
};

TEST(search_maximum, a_start_at_an_end_is_kept_only_where_v_falls_inwards)
{
    real tolerance = zil::ldexp(real(1), -100);
    end_case const cases[] = {
        {"falls from the left end", [](real const &x) { return zil::cos(x * 3); }, 0, 1, true, 0},
        {"falls from the right end", [](real const &x) { return zil::exp(x); }, -1, 0, false, 0},
        // Rises from the end: the search goes inside.
        {"rises from the end", [](real const &x) { return -(x - real("0.3")) * (x - real("0.3")); },
         0, 1, true, 0.3},
        // Dips just next to the end but stands higher in the middle.
        {"dips then rises",
         [](real const &x) {
             return zil::exp(-x * 1000) / 5 - (x - real("0.5")) * (x - real("0.5"));
         },
         0, 1, true, 0.5},
    };
    for (end_case const &c : cases) {
        real a(c.a), b(c.b);
        real start = c.from_left ? a : b;
        search::point m = search::maximum(c.v, a, b, start, c.v(start), tolerance);
        ASSERT_FALSE(m.failed) << c.what;
        EXPECT_LT(zil::fabs(m.x - real(c.peak)), real("1e-12")) << c.what;
        EXPECT_GE(m.value, c.v(start)) << c.what;
    }
}

TEST(search_maximum, a_hint_speeds_the_search_and_a_wrong_one_does_not_mislead_it)
{
    // The peak of cos(5 (x - 0.21)) on [0, 0.5] lies at 0.21.
    search::function v = [](real const &x) { return zil::cos((x - real("0.21")) * 5); };
    real tolerance = zil::ldexp(real(1), -100);
    real a(0), b("0.5");
    hint_case const cases[] = {
        {"0.21000000000001", "1e-12"}, // right, and close
        {"0.2101", "1e-12"},           // the peak beyond the reach, above the hint
        {"0.2099", "1e-12"},           // and below it
        {"0.4", "1e-3"},               // far off
    };
    search::point plain = search::maximum(v, a, b, real("0.25"), v(real("0.25")), tolerance);
    for (hint_case const &c : cases) {
        real hint(c.hint);
        search::point m = search::maximum_near(v, a, b, hint, v(hint), real(c.reach), tolerance);
        ASSERT_FALSE(m.failed) << c.hint;
        EXPECT_LT(zil::fabs(m.x - real("0.21")), zil::ldexp(real(1), -90)) << c.hint;
        EXPECT_LT(real(1) - m.value, zil::ldexp(real(1), -170)) << c.hint;
    }
    search::point near = search::maximum_near(v, a, b, real(cases[0].hint), v(real(cases[0].hint)),
                                              real(cases[0].reach), tolerance);
    EXPECT_LT(near.evaluations, plain.evaluations);
}

TEST(search_zero, a_hint_narrows_the_bracket_and_a_wrong_one_still_finds_the_zero)
{
    // cos(3 x) on [0, 1] has its zero at pi / 6.
    search::function v = [](real const &x) { return zil::cos(x * 3); };
    real a(0), b(1), zero = zil::real_pi() / 6;
    real tolerance = zil::ldexp(real(1), -40);
    hint_case const cases[] = {
        {"0.5235987756", "1e-6"}, // right, and close
        {"0.5236", "1e-9"},       // the zero beyond the reach, below the hint
        {"0.5", "1e-3"},          // and above it
        {"0.9", "0.5"},           // a reach past the end of the bracket
    };
    for (hint_case const &c : cases) {
        search::point z =
            search::zero_near(v, a, v(a), b, v(b), real(c.hint), real(c.reach), tolerance);
        ASSERT_FALSE(z.failed) << c.hint;
        EXPECT_LT(zil::fabs(z.x - zero), tolerance * 2) << c.hint;
    }
    // Within the tolerance the hint is the zero, with no evaluation.
    search::point kept = search::zero_near(v, a, v(a), b, v(b), real("0.52359877559"),
                                           zil::ldexp(real(1), -50), tolerance);
    EXPECT_TRUE(kept.x == real("0.52359877559"));
    EXPECT_EQ(kept.evaluations, 0);
}

TEST(merged_order, interleaves_two_ascending_sequences_the_first_before_equals)
{
    // Entries i >= 0 are a[i], -1 - k are b[k].
    struct merge_case
    {
        std::vector<int> a, b;
        std::vector<int64_t> order;
    };
    merge_case const cases[] = {
        {{1, 3, 5}, {2, 4}, {0, -1, 1, -2, 2}},
        {{1, 3}, {0, 3, 7}, {-1, 0, 1, -2, -3}}, // b before a's first, a first at 3, b after
        {{}, {1, 2}, {-1, -2}},
        {{1, 2}, {}, {0, 1}},
    };
    for (merge_case const &c : cases) {
        zil::array<real> a, b;
        for (int v : c.a) a.push(real(v));
        for (int v : c.b) b.push(real(v));
        zil::array<int64_t> order = search::merged_order(a, b);
        ASSERT_EQ(order.m_count, static_cast<int64_t>(c.order.size()));
        for (size_t i = 0; i < c.order.size(); i++) EXPECT_EQ(order[i], c.order[i]) << i;
    }
}

TEST(scaled_differences, slices_of_any_size_give_the_bits_of_the_whole_array)
{
    struct values_case
    {
        const char *what;
        int count, order;
        real (*f)(real const &);
    };
    values_case const cases[] = {
        {"smooth", 192, 6, [](real const &x) { return zil::exp(x * 3); }},
        {"a pole beside the range, a wide spread of exponents", 576, 6,
         [](real const &x) { return real(1) / (x - real("1.0001")) + x * real("1e30"); }},
        {"a constant with rounding", 128, 6,
         [](real const &x) { return real("1e30") + zil::sin(x) * real("1e-120"); }},
        {"second differences", 130, 2, [](real const &x) { return zil::cos(x * 40); }},
        {"as few samples as the order", 6, 6, [](real const &x) { return x * x; }},
    };
    auto same_bits = [](real const &a, real const &b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    for (values_case const &c : cases) {
        zil::array<real> ts = chebyshev_grid(c.count), values;
        for (real const &t : ts) values.push(c.f(t));
        // The differences of the whole array, each of the one below it, in one pass per order.
        zil::array<real> d = values, whole;
        whole.resize(values.m_count);
        for (int k = 1; k <= c.order; k++)
            for (int j = 0; j + k <= c.count; j++) d[j] = d[j + 1] - d[j];
        int half = c.order / 2;
        for (int i = half; i + half <= c.count; i++) {
            double h = static_cast<double>(ts[i + 1] - ts[i - 1]) / 2;
            whole[i] = d[i - half] * real(1 / std::pow(h, c.order));
        }
        // Cuts at every spacing from single samples to more than the array, and cuts inside
        // the margins at the ends.
        for (int64_t size : {1, 2, 3, 7, 36, 100, 1000}) {
            zil::array<real> sliced;
            sliced.resize(values.m_count);
            for (int64_t begin = 0; begin < values.m_count; begin += size)
                search::scaled_differences(values, ts, c.order, sliced, begin,
                                           std::min(begin + size, values.m_count));
            for (int64_t i = 0; i < values.m_count; i++)
                ASSERT_TRUE(same_bits(sliced[i], whole[i]))
                    << c.what << ": slices of " << size << ", sample " << i;
        }
    }
}

} // namespace
