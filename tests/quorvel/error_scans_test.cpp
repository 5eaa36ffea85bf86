// The exchange's final scan and the measurement of a polynomial (max_weighted_error) scan the
// same weighted error of the same polynomial: their largest errors, and the peaks they refine,
// are compared on the problems of the solver's property tests that have no zero of the weight
// (where F is f and the multiplier 1 / |g|).
#include "engine/exchange.h"
#include "engine/function_limits.h"
#include "engine/minimax.h"
#include "support/parsed_problem.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using zil::real;

namespace {

// 1 / |g|: the exchange's multiplier where the weight has no zero.
class inverse_weight : public real_function
{
  public:
    explicit inverse_weight(real_function const &g) : m_g(g) {}
    real value(real const &x) const override
    {
        real g = m_g.value(x);
        if (g.is_marker() || g.is_zero()) return not_finite();
        return zil::fabs(zil::real_one() / g);
    }

  private:
    real_function const &m_g;
};

struct scan_case
{
    const char *f, *g, *xmin, *xmax;
    int degree;
    // An error of nothing but rounding: peaks at nearly every other sample, and the two rules
    // of choosing which to refine pick different ones. Recorded, not compared.
    bool rounding = false;
};

real constant_of(const char *text)
{
    grammar::expression e;
    EXPECT_TRUE(e.parse(text)) << text;
    return e.eval(zil::real_zero());
}

// The peaks of `a` that lie farther than `near` from every peak of `b`.
zil::array<real> unmatched(zil::array<real> const &a, zil::array<real> const &b, real const &near)
{
    zil::array<real> out;
    for (real const &x : a) {
        bool matched = false;
        for (real const &y : b) matched = matched || zil::fabs(x - y) <= near;
        if (!matched) out.push(x);
    }
    return out;
}

// |p - f| / |g| at x.
double error_at(zil::polynomial<real> const &p, minimax_problem const &problem, real const &x)
{
    real e = zil::fabs(p.eval(x) - problem.f->value(x));
    if (problem.g) e /= zil::fabs(problem.g->value(x));
    return static_cast<double>(e);
}

TEST(error_scans, the_exchange_and_the_measurement_agree)
{
    const scan_case table[] = {
        {"atan(exp(1+x))", nullptr, "-1", "1", 4},
        {"exp(x)", nullptr, "-1", "1", 2},
        {"log(x+2)", nullptr, "-1", "1", 20},
        {"exp(x)", "1+x*x", "-2", "0.5", 7},
        {"exp(x)", "exp(x)", "-1", "1", 22},
        {"exp(x)", "exp(5*x)", "-1", "1", 4},
        {"exp(x)", "exp(-300*x)", "-1", "1", 4},
        {"cos(x)", nullptr, "0", "pi/4", 3},
        {"abs(x)", nullptr, "-1", "1", 6},
        {"sqrt(x)", nullptr, "0", "1", 5},
        {"sqrt(x)", nullptr, "1", "4", 1},
        {"x*log(x)", nullptr, "0", "1", 4},
        {"1/(1.05-x)", nullptr, "-1", "1", 6},
        {"1/(1+25*x*x)", nullptr, "-1", "1", 16},
        {"exp(x)", "sin(x)+2", "-1", "1", 5},
        // Errors of nothing but rounding: f of the degree.
        {"x^3-2*x+0.5", nullptr, "-1", "2", 3, true},
        {"x^3-2*x+0.5", nullptr, "-1", "2", 12, true},
        {"x^2+1e-30", "x^2+1e-30", "-1", "1", 4, true},
    };
    minimax_engine engine;
    worker_pool pool;
    for (scan_case const &c : table) {
        std::string name = std::string(c.f) + (c.g ? std::string(" / ") + c.g : "") + " on [" +
                           c.xmin + ", " + c.xmax + "], degree " + std::to_string(c.degree);
        SCOPED_TRACE(name);
        parsed_problem parsed(c.f, c.g, constant_of(c.xmin), constant_of(c.xmax), c.degree);
        ASSERT_TRUE(parsed.parsed);
        minimax_problem const &problem = parsed.problem;
        inverse_weight w(parsed.g);
        exchange_problem ex;
        ex.f = problem.f;
        ex.w = c.g ? &w : nullptr;
        ex.xmin = problem.xmin;
        ex.xmax = problem.xmax;
        for (int k = 0; k <= c.degree; k++) ex.powers.push(k);
        ex.names.f = problem.f;
        ex.names.g = problem.g;
        ex.names.xmin = problem.xmin;
        ex.names.xmax = problem.xmax;
        ex.grid_count = scan_grid_count(c.degree);
        // F and W on the scans' grid, as a solve gives them: a steep weight's first reference
        // is chosen from them.
        zil::array<real> ts = chebyshev_grid(ex.grid_count), grid_f, grid_w;
        real center = (ex.xmax + ex.xmin) / 2, half = (ex.xmax - ex.xmin) / 2;
        for (int64_t i = 0; i < ts.m_count; i++) {
            real x = i == 0 ? ex.xmin : (i + 1 == ts.m_count ? ex.xmax : ts[i] * half + center);
            grid_f.push(problem.f->value(x));
            grid_w.push(c.g ? w.value(x) : zil::real_one());
        }
        ex.grid_f = &grid_f;
        ex.grid_w = &grid_w;
        exchange_result r = run_exchange(ex, pool, nullptr);
        ASSERT_TRUE(r.ok) << r.message.c_str();
        error_peak m = engine.max_weighted_error(r.p, problem);
        ASSERT_TRUE(m.ok) << m.message.c_str();
        double relative = static_cast<double>((m.value - r.max_error) / r.max_error);
        real near = zil::ldexp(problem.xmax - problem.xmin, -40);
        zil::array<real> only_exchange = unmatched(r.peaks, m.peaks, near);
        zil::array<real> only_measure = unmatched(m.peaks, r.peaks, near);
        std::printf("%-45s peaks %3d / %3d, only in the exchange's %3d, only in the measure's "
                    "%3d, largest differs by %.3g\n",
                    name.c_str(), static_cast<int>(r.peaks.m_count),
                    static_cast<int>(m.peaks.m_count), static_cast<int>(only_exchange.m_count),
                    static_cast<int>(only_measure.m_count), relative);
        for (real const &x : only_exchange)
            std::printf("    the exchange's alone at %.17g, error %.6g\n", static_cast<double>(x),
                        error_at(r.p, problem, x));
        for (real const &x : only_measure)
            std::printf("    the measure's alone at %.17g, error %.6g\n", static_cast<double>(x),
                        error_at(r.p, problem, x));
        // Both are values of the same error: within the tolerance of a refined peak.
        if (!c.rounding) {
            EXPECT_LT(std::abs(relative), 1e-15);
        }
    }
}

} // namespace
