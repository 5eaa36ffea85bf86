// The certified enclosure of a printed polynomial's error against an independent measurement:
// the solver's polynomial rounded to the output type as the compiler reads its literals, its
// maximum error measured in MPFR at 320 bits by dense sampling and refinement, which must lie
// inside the proof's [lower, upper], itself at most 2^-20 wide.
#include "proof/certified_error.h"

#include "mpfr_functions.h"
#include "parsed_problem.h"
#include "printed_error.h"
#include "printed_polynomials.h"
#include "real_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

using zil::real;
using namespace printed_polynomials;
using B = proof::polynomial_basis;

struct error_case
{
    const char *f, *g;
    double xmin, xmax;
    int degree;
    form printed;
    output_type type;
    mpfr_measure::function mf, mg;
    double zero = NAN; // a zero of the weight the polynomial is factored by, as printed
};

void atan_exp_(mpfr_t out, mpfr_t const x)
{
    mpfr_functions::atan_exp_1px(out, x);
}
void one_plus_square_(mpfr_t out, mpfr_t const x)
{
    mpfr_functions::one_plus_square(out, x);
}
void runge_(mpfr_t out, mpfr_t const x)
{
    mpfr_functions::runge(out, x);
}
void sqrt_shift_(mpfr_t out, mpfr_t const x)
{
    mpfr_measure::number c("1.001");
    mpfr_add(out, x, c.v, MPFR_RNDN);
    mpfr_sqrt(out, out, MPFR_RNDN);
}

form const odd{B::power, true, 1}, even{B::power, true, 0};

std::vector<error_case> const cases = {
    {"atan(exp(1+x))", nullptr, -1, 1, 4, {}, double_output, atan_exp_, {}},
    {"exp(x)", "exp(x)", 0, 1, 10, {}, double_output, MPFR_OF(mpfr_exp), MPFR_OF(mpfr_exp)},
    {"exp(x)", nullptr, -1, 1, 20, {}, double_output, MPFR_OF(mpfr_exp), {}},
    {"log(1+x)", nullptr, 0, 1, 8, {}, float_output, MPFR_OF(mpfr_log1p), {}},
    {"cos(x)", nullptr, -1, 1, 10, even, long_double_output, MPFR_OF(mpfr_cos), {}},
    {"atan(x)", nullptr, -1, 1, 9, odd, double_output, MPFR_OF(mpfr_atan), {}},
    {"sin(x)", "sin(x)", -1, 1, 7, odd, double_output, MPFR_OF(mpfr_sin), MPFR_OF(mpfr_sin)},
    {"erf(x)", "erf(x)", -2, 2, 11, odd, float_output, MPFR_OF(mpfr_erf), MPFR_OF(mpfr_erf)},
    {"exp(x)", "1+x^2", -1, 1, 6, {}, double_output, MPFR_OF(mpfr_exp), one_plus_square_},
    {"log(x)", "log(x)", 0.5, 2, 6, {}, double_output, MPFR_OF(mpfr_log), MPFR_OF(mpfr_log), 1.0},
    {"sqrt(x+1.001)", nullptr, -1, 1, 15, {}, double_output, sqrt_shift_, {}},
    {"1/(1+25*x*x)", nullptr, -1, 1, 40, {B::chebyshev}, double_output, runge_, {}},
    {"atan(exp(1+x))", nullptr, 1, 3, 8, {B::shifted}, float_output, atan_exp_, {}},
    {"exp(x)", nullptr, -1, 1, 14, {B::chebyshev}, long_double_output, MPFR_OF(mpfr_exp), {}},
    {"exp(x)", nullptr, -1, 1, 2, {}, float_output, MPFR_OF(mpfr_exp), {}},
    // One of each family of the special functions.
    {"gamma(x)", nullptr, 1, 2, 10, {}, double_output, MPFR_OF(mpfr_gamma), {}},
    {"j0(x)", nullptr, 0, 8, 12, {}, double_output, MPFR_OF(mpfr_j0), {}},
    {"asinh(x)", nullptr, -0.5, 0.5, 9, odd, double_output, MPFR_OF(mpfr_asinh), {}},
    {"sinpi(x)", nullptr, -0.25, 0.25, 9, odd, double_output, MPFR_OF(mpfr_sinpi), {}},
    {"zeta(x)", nullptr, 2, 3, 8, {}, double_output, MPFR_OF(mpfr_zeta), {}},
    {"ei(x)", nullptr, 1, 2, 8, {}, double_output, MPFR_OF(mpfr_eint), {}},
    {"li2(x)", nullptr, -0.5, 0.5, 10, {}, double_output, MPFR_OF(mpfr_li2), {}},
    {"ai(x)", nullptr, -2, 2, 12, {}, double_output, MPFR_OF(mpfr_ai), {}},
    // No Taylor model at the kink of abs, nor at the end of sqrt's domain.
    {"abs(x)", nullptr, -1, 1, 6, even, double_output, MPFR_OF(mpfr_abs), {}},
    {"sqrt(x)", nullptr, 0, 1, 5, {}, double_output, MPFR_OF(mpfr_sqrt), {}},
};

// The solver's polynomial in the case's form, divided by (x - zero) first when the case
// prints that factor.
proof::exact_polynomial printed(zil::polynomial<real> p, error_case const &c)
{
    if (std::isnan(c.zero)) return in_form(p, c.printed, c.xmin, c.xmax, c.type);
    // Synthetic division by (x - zero); the remainder is the solver's p(zero), about 0.
    zil::polynomial<real> quotient;
    quotient.m_coefficients.resize(p.m_coefficients.count() - 1);
    real carry;
    for (int64_t k = p.m_coefficients.count() - 1; k >= 1; k--) {
        carry = p.m_coefficients[k] + carry * real(c.zero);
        quotient.m_coefficients[k - 1] = carry;
    }
    proof::exact_polynomial out = in_form(quotient, c.printed, c.xmin, c.xmax, c.type);
    out.roots.push(real(c.zero));
    out.root_orders.push(1);
    return out;
}

// f and g parsed for the proof, and the problem over them.
struct proof_problem
{
    grammar::expression f, g;
    proof::certify_problem problem;

    proof_problem(const char *f_text, const char *g_text, double xmin, double xmax,
                  proof::exact_polynomial const &p)
    {
        EXPECT_TRUE(f.parse(f_text)) << f_text;
        bool const weight_parsed = !g_text || g.parse(g_text);
        EXPECT_TRUE(weight_parsed) << g_text;
        problem.f = &f;
        problem.g = g_text ? &g : nullptr;
        problem.xmin = xmin;
        problem.xmax = xmax;
        problem.p = p;
    }
    // The problem points into this object.
    proof_problem(proof_problem const &) = delete;
    proof_problem &operator=(proof_problem const &) = delete;
};

std::string name_of(error_case const &c)
{
    static const char *const bases[] = {"power", "shifted", "chebyshev"};
    return std::string(c.f) + (c.g ? std::string(" / ") + c.g : "") + " on [" +
           std::to_string(c.xmin) + ", " + std::to_string(c.xmax) + "] degree " +
           std::to_string(c.degree) + " " + bases[int(c.printed.basis)] + " in " + c.type.name;
}

TEST(certified_error, encloses_the_measured_maximum_within_its_width)
{
    minimax_engine engine;
    for (error_case const &c : cases) {
        SCOPED_TRACE(name_of(c));
        parsed_problem solved(c.f, c.g, real(c.xmin), real(c.xmax), c.degree);
        minimax_result const r = engine.solve(solved.problem);
        ASSERT_TRUE(r.ok) << r.message.c_str();

        proof_problem const parsed(c.f, c.g, c.xmin, c.xmax, printed(r.p, c));
        proof::certify_problem const &problem = parsed.problem;
        proof::certified_error const e = proof::certify_error(problem);
        ASSERT_TRUE(e.certified) << e.reason << " at " << double(e.where);

        mpfr_measure::problem const m{c.mf, c.mg, c.xmin, c.xmax};
        mpfr_measure::measure const measured(m, power_coefficients(problem.p));
        mpfr_measure::peak const peak = measured.maximum();
        // The measurement attains its value at a point, so it can never pass the upper bound;
        // the proof's lower bound is attained too, and the refinement comes within far less than
        // the width of the true maximum.
        EXPECT_LE(peak.value, double(e.upper)) << "at " << peak.x;
        EXPECT_GE(peak.value, double(e.lower) * (1 - 1e-9)) << "at " << peak.x;
        double const width = double((e.upper - e.lower) / e.lower);
        EXPECT_LE(width, std::ldexp(1.0, -20));
        std::printf("%-40s %.6e [%.9e, %.9e] %d cells\n", name_of(c).c_str(), peak.value,
                    double(e.lower), double(e.upper), e.cells);
    }
}

} // namespace

namespace {

proof::exact_polynomial power_form(std::vector<double> const &coefficients)
{
    proof::exact_polynomial p;
    for (double c : coefficients) p.coefficients.push(real(c));
    return p;
}

TEST(certified_error, says_why_and_where_it_cannot_prove_a_bound)
{
    struct failing
    {
        const char *f, *g;
        double xmin, xmax;
        proof::exact_polynomial p;
        int cell_budget;
        const char *reason; // a part of the reason
        double where, tolerance;
    } const cases[] = {
        // A pole hidden under a steep trend: sampling sees a line.
        {"(x)*-685+29+110/555/x", nullptr, -1.2, 2, power_form({29, -685}), 20000, "pole", 0, 1e-6},
        // A pole of residue 1e-8 under 100 exp(5x).
        {"100*exp(5*x)+1e-8/(x-0.3)", nullptr, -1, 1, power_form({100, 500, 1250}), 20000, "pole",
         0.3, 1e-6},
        // The weight vanishes at 0 and p - f does not: the relative error is unbounded there.
        {"sin(x)", "sin(x)", -1, 1, power_form({1e-10, 1}), 20000, "unbounded", 0, 0},
        {"atan(exp(1+x))", nullptr, -1, 1,
         power_form({1.2182747450432581, 3.2605883743727515e-1, -1.2331099047579183e-1,
                     -2.2809817318626791e-4, 1.5874492841485822e-2}),
         3, "budget", -1, 2},
    };
    for (failing const &c : cases) {
        SCOPED_TRACE(c.f);
        proof_problem const parsed(c.f, c.g, c.xmin, c.xmax, c.p);
        proof::certify_settings settings;
        settings.cell_budget = c.cell_budget;
        proof::certified_error const e = proof::certify_error(parsed.problem, settings);
        EXPECT_FALSE(e.certified);
        EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.reason;
        EXPECT_LE(std::fabs(double(e.where) - c.where), c.tolerance) << double(e.where);
    }
}

// A spike far narrower than any sampling grid: the proof must find it, and its enclosure hold
// the error MPFR computes at the spike.
TEST(certified_error, finds_a_spike_between_any_samples)
{
    std::vector<double> const coefficients = {1.0000447, 0.99730758, 0.49919675, 0.17734685,
                                              0.043793910};
    grammar::expression f;
    ASSERT_TRUE(f.parse("exp(x)+1e-3*exp(-1e14*(x-0.123456)^2)"));
    proof::certify_problem problem;
    problem.f = &f;
    problem.p = power_form(coefficients);
    proof::certified_error const e = proof::certify_error(problem);
    ASSERT_TRUE(e.certified) << e.reason;

    mpfr_measure::problem const m{[](mpfr_t out, mpfr_t const x) {
                                      mpfr_measure::number t, c(0.123456);
                                      mpfr_sub(t.v, x, c.v, MPFR_RNDN);
                                      mpfr_sqr(t.v, t.v, MPFR_RNDN);
                                      mpfr_mul_d(t.v, t.v, -1e14, MPFR_RNDN);
                                      mpfr_exp(t.v, t.v, MPFR_RNDN);
                                      mpfr_div_ui(t.v, t.v, 1000, MPFR_RNDN);
                                      mpfr_exp(out, x, MPFR_RNDN);
                                      mpfr_add(out, out, t.v, MPFR_RNDN);
                                  },
                                  {},
                                  -1,
                                  1};
    std::vector<mpfr_measure::number> p;
    for (double c : coefficients) p.emplace_back(c);
    mpfr_measure::measure const measured(m, p);
    double const at_spike = measured.at(double(e.lower_at));
    EXPECT_GT(double(e.lower), 9e-4);
    EXPECT_NEAR(double(e.upper_at), 0.123456, 1e-6); // where the solver should look again
    EXPECT_LE(at_spike, double(e.upper));
    EXPECT_GE(at_spike, double(e.lower) * (1 - 1e-9));
    EXPECT_LT(measured.maximum().value, 0.7 * double(e.lower)) << "the sampling sees the spike";
}

} // namespace

namespace {

// An error of 1e-113 beside an f of up to 36: the proof must raise its precision. The solver's
// polynomial x^2 + c levels the spikes of height 1/34e111 at the multiples of pi against the
// flat parts, so the maximum is attained at 0 and at 1 alike; MPFR at 1000 bits measures both.
TEST(certified_error, resolves_an_error_far_below_the_function)
{
    const char *const f_text = "cos(x)^28426/34e111+x*x";
    minimax_engine engine;
    parsed_problem solved(f_text, nullptr, real(-2), real(6), 2);
    minimax_result const r = engine.solve(solved.problem);
    ASSERT_TRUE(r.ok) << r.message.c_str();
    proof::exact_polynomial p;
    for (int64_t k = 0; k < r.p.m_coefficients.count(); k++)
        p.coefficients.push(real(static_cast<double>(r.p.m_coefficients[k])));
    proof_problem const parsed(f_text, nullptr, -2, 6, p);
    proof::certified_error const e = proof::certify_error(parsed.problem);
    ASSERT_TRUE(e.certified) << e.reason << " at " << double(e.where);

    double measured = 0;
    for (double x : {0.0, 1.0}) {
        mpfr_measure::precision const bits{1000};
        mpfr_measure::number v(x, bits), fx(bits), t(bits), px(bits);
        mpfr_cos(fx.v, v.v, MPFR_RNDN);
        mpfr_pow_ui(fx.v, fx.v, 28426, MPFR_RNDN);
        mpfr_set_str(t.v, "34e111", 10, MPFR_RNDN);
        mpfr_div(fx.v, fx.v, t.v, MPFR_RNDN);
        mpfr_sqr(t.v, v.v, MPFR_RNDN);
        mpfr_add(fx.v, fx.v, t.v, MPFR_RNDN);
        for (int64_t k = p.coefficients.count(); k-- > 0;) {
            mpfr_mul(px.v, px.v, v.v, MPFR_RNDN);
            mpfr_add(px.v, px.v, mpfr_measure::from_real(p.coefficients[k], bits).v, MPFR_RNDN);
        }
        mpfr_sub(px.v, px.v, fx.v, MPFR_RNDN);
        measured = std::max(measured, std::fabs(px.d()));
    }
    EXPECT_LE(measured, double(e.upper));
    EXPECT_GE(measured, double(e.lower) * (1 - 1e-9));
    EXPECT_LE(double((e.upper - e.lower) / e.lower), std::ldexp(1.0, -20));
}

} // namespace

// The cells of a round go to the workers when there are many: a comb of bumps needs hundreds.
// Each cell is proven from the round's lower bound alone, so the proof on threads is the
// proof on one, to the bit and the cell.
TEST(certified_error, the_proof_on_threads_is_the_proof_on_one)
{
    proof_problem const parsed("cos(x)^400+x", nullptr, 0, 60, power_form({0.5, 1}));
    proof::certify_settings serial;
    proof::certified_error const alone = proof::certify_error(parsed.problem, serial);
    ASSERT_TRUE(alone.certified) << alone.reason;
    EXPECT_GT(alone.cells, 100) << alone.cells;

    proof::certify_settings threaded;
    int rounds_handed = 0;
    threaded.parallel = [&rounds_handed](int count, std::function<void(int)> const &task) {
        rounds_handed++;
        std::vector<std::thread> threads;
        for (int k = 1; k < count; k++) threads.emplace_back(task, k);
        task(0);
        for (std::thread &t : threads) t.join();
    };
    proof::certified_error const shared = proof::certify_error(parsed.problem, threaded);
    ASSERT_TRUE(shared.certified) << shared.reason;
    EXPECT_GT(rounds_handed, 0);
    EXPECT_TRUE(shared.lower == alone.lower);
    EXPECT_TRUE(shared.upper == alone.upper);
    EXPECT_TRUE(shared.upper_at == alone.upper_at);
    EXPECT_EQ(shared.cells, alone.cells);
    // |cos|^400 reaches 1 at the multiples of pi: the error 0.5 there, as at the bumps' feet.
    EXPECT_LE(alone.lower, real(0.5));
    EXPECT_GE(alone.upper, real(0.5));
}
