// Chosen terms, checked against MPFR: the result uses only its terms, keeps its fixed
// coefficients exactly, and its weighted error equioscillates with one alternation more than
// it has free coefficients (on [0, xmax] for odd and even terms on a symmetric range, where
// the other half mirrors it). f, g and the polynomial are evaluated at 600 bits from the exact
// bits of the coefficients; only the grid of candidate points is in double.
#include "engine/expression_function.h"
#include "terms/chosen_terms.h"

#include "mpfr_functions.h"
#include "real_support.h"
#include "zil/math/real_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using real_test::mpfr_value;
using zil::real;

namespace {

constexpr mpfr_prec_t bits = 600;

using mp_function = mpfr_functions::function;
using namespace mpfr_functions;

void sin_less_x_plus_cube_sixth(mpfr_ptr out, mpfr_srcptr x)
{
    mpfr_prec_t const p = mpfr_get_prec(out);
    mpfr_t c;
    mpfr_init2(c, p);
    mpfr_sin(out, x, MPFR_RNDN);
    mpfr_sub(out, out, x, MPFR_RNDN);
    mpfr_pow_ui(c, x, 3, MPFR_RNDN);
    mpfr_div_ui(c, c, 6, MPFR_RNDN);
    mpfr_add(out, out, c, MPFR_RNDN);
    mpfr_clear(c);
}

struct chosen_case
{
    const char *f, *g; // g null: absolute error
    double xmin, xmax;
    std::vector<int> powers;
    std::vector<std::pair<int, double>> fixed;
    mp_function f_mp, g_mp;
};

class weighted_error
{
  public:
    weighted_error(chosen_case const &c, zil::polynomial<real> const &p) : m_case(c)
    {
        for (int i = 0; i <= p.degree(); i++) {
            m_coefficients.emplace_back(new mpfr_value(bits));
            real_test::to_mpfr(*m_coefficients.back(), p[i]);
        }
    }
    ~weighted_error()
    {
        for (mpfr_value *c : m_coefficients) delete c;
    }
    weighted_error(weighted_error const &) = delete;
    weighted_error &operator=(weighted_error const &) = delete;

    // (p(x) - f(x)) / |g(x)|, as a double: only its sign and its size relative to the level
    // matter here.
    double operator()(double x) const
    {
        mpfr_value xv(bits), p(bits), fx(bits), gx(bits);
        mpfr_set_d(xv, x, MPFR_RNDN);
        mpfr_set_zero(p, 1);
        for (size_t i = m_coefficients.size(); i-- > 0;) {
            mpfr_mul(p, p, xv, MPFR_RNDN);
            mpfr_add(p, p, *m_coefficients[i], MPFR_RNDN);
        }
        m_case.f_mp(fx, xv);
        mpfr_sub(p, p, fx, MPFR_RNDN);
        if (m_case.g_mp) {
            m_case.g_mp(gx, xv);
            mpfr_abs(gx, gx, MPFR_RNDN);
            mpfr_div(p, p, gx, MPFR_RNDN);
        }
        return mpfr_get_d(p, MPFR_RNDN);
    }

  private:
    chosen_case const &m_case;
    std::vector<mpfr_value *> m_coefficients;
};

struct extremum
{
    double x, e;
};

// The local extrema of |e| on [lo, hi]: a grid, then golden-section refinement of each peak.
// x = 0 is left out, where the weighted error may be 0/0.
std::vector<extremum> extrema(weighted_error const &e, double lo, double hi)
{
    const int n = 3000;
    std::vector<double> xs, es;
    for (int i = 0; i <= n; i++) {
        double x = lo + (hi - lo) * (1 - std::cos(M_PI * i / n)) / 2;
        if (x == 0) x = (hi - lo) * 1e-9 * (x == lo ? 1 : -1);
        xs.push_back(x);
        es.push_back(e(x));
    }
    std::vector<extremum> out;
    for (int i = 0; i <= n; i++) {
        double left = i > 0 ? std::fabs(es[i - 1]) : -1;
        double right = i < n ? std::fabs(es[i + 1]) : -1;
        if (std::fabs(es[i]) < left || std::fabs(es[i]) < right) continue;
        double a = xs[std::max(i - 1, 0)], b = xs[std::min(i + 1, n)];
        for (int k = 0; k < 80 && b - a > 1e-15 * (std::fabs(a) + std::fabs(b)); k++) {
            double m1 = b - (b - a) * 0.6180339887498949, m2 = a + (b - a) * 0.6180339887498949;
            if (std::fabs(e(m1)) >= std::fabs(e(m2)))
                b = m2;
            else
                a = m1;
        }
        double x = std::fabs(e(a)) > std::fabs(es[i]) ? a : xs[i];
        out.push_back({x, e(x)});
    }
    return out;
}

void check_case(minimax_engine &engine, chosen_case const &c)
{
    std::ostringstream name;
    name << c.f << " / " << (c.g ? c.g : "1") << " on [" << c.xmin << ", " << c.xmax << "], powers";
    for (int p : c.powers) name << " " << p;
    SCOPED_TRACE(name.str());
    expression_function f, g;
    ASSERT_TRUE(f.parse(c.f));
    chosen_problem problem;
    problem.original.f = &f;
    problem.original.f_text = c.f;
    if (c.g) {
        ASSERT_TRUE(g.parse(c.g));
        problem.original.g = &g;
        problem.original.g_text = c.g;
    }
    problem.original.xmin = c.xmin;
    problem.original.xmax = c.xmax;
    for (int p : c.powers) problem.terms.powers.push(p);
    for (auto const &[power, value] : c.fixed) problem.terms.fix(power, real(value));
    chosen_result r = solve_chosen_terms(engine, problem);
    ASSERT_TRUE(r.ok) << r.message.c_str();

    for (int i = 0; i <= r.p.degree(); i++) {
        bool listed = std::find(c.powers.begin(), c.powers.end(), i) != c.powers.end();
        if (!listed) {
            EXPECT_TRUE(r.p[i].is_zero()) << "power " << i << " is not a term";
        }
    }
    for (auto const &[power, value] : c.fixed)
        EXPECT_TRUE(r.p[power] == real(value)) << "fixed power " << power;

    bool mirrored = problem.terms.parity() != term_parity::mixed && c.xmin == -c.xmax;
    weighted_error e(c, r.p);
    std::vector<extremum> peaks = extrema(e, mirrored ? 0.0 : c.xmin, c.xmax);
    double largest = 0;
    for (extremum const &p : peaks) largest = std::max(largest, std::fabs(p.e));
    double level = static_cast<double>(r.level);
    ASSERT_GT(level, 0.0);
    EXPECT_NEAR(largest / level, 1.0, 1e-6);
    EXPECT_NEAR(static_cast<double>(r.max_error) / largest, 1.0, 1e-6);

    // Peaks at the level, alternating in sign: consecutive ones of one sign count once. The
    // free terms share the factor x^p0, so the alternation that characterises the best
    // polynomial is that of the error divided by the sign of x^p0, which changes at 0 when p0
    // is odd (1 + x q(x) - exp(x) keeps its sign across the zero it must have at 0).
    int lowest = c.powers.back();
    for (int p : c.powers)
        if (!problem.terms.is_fixed(p)) lowest = std::min(lowest, p);
    int alternations = 0;
    double last_sign = 0;
    for (extremum const &p : peaks) {
        if (std::fabs(p.e) < largest * (1 - 1e-6)) continue;
        double sign = (p.e > 0) == (lowest % 2 == 0 || p.x > 0) ? 1 : -1;
        if (sign != last_sign) alternations++;
        last_sign = sign;
    }
    int free = static_cast<int>(c.powers.size() - c.fixed.size());
    EXPECT_GE(alternations, free + 1) << "level " << level;

    // The reference: ascending points of the range (of [0, xmax] when mirrored) where the
    // error is the level, alternating in sign as the peaks do, one more than the free terms.
    EXPECT_GE(r.reference.m_count, free + 1);
    double previous = -INFINITY, previous_sign = 0;
    for (real const &point : r.reference) {
        double const x = static_cast<double>(point);
        EXPECT_GT(x, previous);
        EXPECT_GE(x, mirrored ? 0.0 : c.xmin);
        EXPECT_LE(x, c.xmax);
        previous = x;
        // At x = 0 the weighted error may be 0/0: its value a little way off.
        double const at = x == 0 ? (c.xmax - c.xmin) * 1e-9 : x;
        double const error = e(at);
        EXPECT_NEAR(std::fabs(error) / level, 1.0, 1e-6) << "reference point " << x;
        double const sign = (error > 0) == (lowest % 2 == 0 || at > 0) ? 1 : -1;
        EXPECT_NE(sign, previous_sign) << "reference point " << x;
        previous_sign = sign;
    }
}

} // namespace

TEST(chosen_terms, results_equioscillate_in_their_terms)
{
    const double pi_4 = M_PI / 4;
    const chosen_case table[] = {
        // The float sin kernel: relative error, f(0) = 0, x fixed, a range ending at 0.
        {"sin(x)", "sin(x)", 0, pi_4, {1, 3, 5, 7}, {{1, 1.0}}, sin, sin},
        {"atan(x)", nullptr, -1, 1, {1, 3, 5, 7, 9, 11}, {}, atan, nullptr},
        {"cos(x)", nullptr, -1, 1, {0, 2, 4, 6, 8, 10}, {}, cos, nullptr},
        {"cos(x)", "cos(x)", -1, 1, {0, 2, 4, 6, 8}, {{0, 1.0}}, cos, cos},
        {"atan(x)", "atan(x)", 0, 1, {1, 3, 5, 7, 9}, {}, atan, atan},
        // The odd kernel of atanh (through MPFR), relative, x fixed.
        {"atanh(x)", "atanh(x)", -0.5, 0.5, {1, 3, 5, 7, 9, 11}, {{1, 1.0}}, atanh, atanh},
        {"sinh(x)", nullptr, -2, 2, {1, 3, 5, 7, 9, 11, 13}, {}, sinh, nullptr},
        // Even to far below any output precision, but not to the engine's finer look: its odd
        // coefficients are rounding of that size, not terms.
        {"cos(x)+1e-125*x", nullptr, -1, 1, {0, 2, 4, 6, 8, 10}, {}, cos, nullptr},
        // Through z on a range away from 0, and on the negative side.
        {"cos(x)", nullptr, 1, 2, {0, 2, 4, 6}, {}, cos, nullptr},
        {"sinh(x)", "sinh(x)", -1, 0, {1, 3, 5, 7}, {{1, 1.0}}, sinh, sinh},
        // x^0 fixed on a range with 0 inside: the free terms x .. x^5 after a division by x.
        {"exp(x)", nullptr, -1, 1, {0, 1, 2, 3, 4, 5}, {{0, 1.0}}, exp, nullptr},
        // Two fixed, the second the double nearest -1/6: f less the fixed terms is then
        // (1/6 + c3) x^3 + ..., a term the free powers above it cannot take.
        {"sin(x)", "sin(x)", 0, pi_4, {1, 3, 5, 7}, {{1, 1.0}, {3, -1.0 / 6}}, sin, sin},
        // f's own text cancels near 0 to the order of the lowest power.
        {"sin(x)-x+x^3/6", "sin(x)", 0, pi_4, {5, 7}, {}, sin_less_x_plus_cube_sixth, sin},
        // A single free term: in z, in x across 0 (the best constant of (e^x - 1) / x under
        // the weight |x|), and on one side of 0.
        {"sin(x)", "sin(x)", 0, pi_4, {1, 3}, {{1, 1.0}}, sin, sin},
        {"exp(x)", nullptr, -1, 1, {0, 1}, {{0, 1.0}}, exp, nullptr},
        {"log(x)", nullptr, 1, 2, {3}, {}, log, nullptr},
    };
    minimax_engine engine;
    for (chosen_case const &c : table) check_case(engine, c);
}

TEST(chosen_terms, general_lists_equioscillate_through_the_engines_powers)
{
    // Lists that go to the engine as they are, gaps and all, on ranges without 0 inside.
    const chosen_case table[] = {
        {"log(x)", nullptr, 1, 2, {0, 1, 3}, {}, log, nullptr},
        {"exp(x)", "exp(x)", 0.5, 1.5, {0, 2, 3, 5}, {{2, 0.5}}, exp, exp},
    };
    minimax_engine engine;
    minimax_problem probe;
    expression_function x;
    ASSERT_TRUE(x.parse("exp(x)"));
    probe.f = &x;
    probe.xmin = 1;
    probe.xmax = 2;
    probe.powers.push(0);
    probe.powers.push(2);
    minimax_result r = engine.solve(probe);
    // An engine that takes only 0..n says so; these cases wait for one that takes lists.
    if (!r.ok &&
        std::string(r.message.c_str()) == "a list of powers other than 0..n is not supported")
        GTEST_SKIP() << "this build's engine solves only the powers 0..n";
    for (chosen_case const &c : table) check_case(engine, c);
}

TEST(chosen_terms, a_fixed_constant_under_a_weight_that_dips_towards_0)
{
    // p(0) fixed at f(0) = 1 under x^2 + 1e-10: G = g / x grows only within about 1e-5 of 0,
    // and its cap must keep the engine from taking that growth for a pole. The result must
    // equioscillate, and nowhere exceed its level: probed evenly and at distances 2^-k/2 from
    // 0, where the error's lobes are 1e-5 wide.
    expression_function f, g;
    ASSERT_TRUE(f.parse("exp(x)"));
    ASSERT_TRUE(g.parse("x^2+1e-10"));
    chosen_problem problem;
    problem.original.f = &f;
    problem.original.f_text = "exp(x)";
    problem.original.g = &g;
    problem.original.g_text = "x^2+1e-10";
    problem.original.xmin = -1;
    problem.original.xmax = 1;
    for (int p = 0; p <= 4; p++) problem.terms.powers.push(p);
    problem.terms.fix(0, real(1));
    minimax_engine engine;
    chosen_result r = solve_chosen_terms(engine, problem);
    ASSERT_TRUE(r.ok) << r.message.c_str();
    EXPECT_TRUE(r.p[0] == real(1));
    auto error = [&](real const &x) { return (r.p.eval(x) - f.value(x)) / g.value(x); };
    // The free terms share the factor x: the error alternates once divided by the sign of x.
    auto sign = [&](real const &x) { return error(x).is_negative() != x.is_negative(); };
    ASSERT_GE(r.reference.m_count, 5);
    for (int64_t j = 0; j < r.reference.m_count; j++) {
        real e = error(r.reference[j]);
        EXPECT_LT(zil::fabs(zil::fabs(e) / r.level - 1), real("1e-12")) << j;
        if (j > 0) {
            EXPECT_NE(sign(r.reference[j]), sign(r.reference[j - 1])) << j;
        }
    }
    real largest;
    for (int i = 0; i <= 4000; i++)
        largest = zil::max(largest, zil::fabs(error(real(-1) + real(2) * real(i) / real(4000))));
    for (int k = 1; k <= 400; k++) {
        real d = zil::ldexp(real(1), -k / 2);
        if (k % 2 == 1) d = d * real("0.7");
        largest = zil::max(largest, zil::max(zil::fabs(error(d)), zil::fabs(error(-d))));
    }
    EXPECT_LE(largest, r.level * real("1.0000000001"));
    EXPECT_LT(zil::fabs(r.max_error / r.level - 1), real("1e-12"));
}
