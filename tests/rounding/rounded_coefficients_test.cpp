// Rounded coefficients: the steps between a type's values against the hardware's nextafter,
// the lattice step on points of known coordinates, the exchange on a grid against a known
// best approximation, and whole problems whose polynomials are measured in MPFR.
#include "rounding/discrete_minimax.h"
#include "expression/expression.h"
#include "rounding/lattice_step.h"
#include "engine/expression_function.h"
#include "engine/minimax.h"
#include "rounding/rounded_coefficients.h"
#include "rounding/search_pool.h"
#include "formats/type_steps.h"

#include "printed_error.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using zil::real;
using namespace rounding;

namespace {

// real(double) drops subnormals; the significand and exponent apart keep every value.
template <class T> real exact_real(T x)
{
    int e = 0;
    long double const m = std::frexp(static_cast<long double>(x), &e);
    return zil::ldexp(real(m), e);
}

template <class T> void check_neighbours(output_type const &f, std::vector<T> const &values)
{
    for (T v : values) {
        for (T x : {v, -v}) {
            T const inf = std::numeric_limits<T>::infinity();
            for (bool up : {false, true}) {
                T const expected = std::nextafter(x, up ? inf : -inf);
                real const ours = neighbour(exact_real(x), f, up);
                if (std::isinf(expected)) {
                    EXPECT_TRUE(ours.is_marker()) << double(x);
                } else {
                    EXPECT_TRUE(ours == exact_real(expected))
                        << double(x) << (up ? " up" : " down");
                }
            }
        }
    }
}

TEST(type_steps, neighbours_match_nextafter)
{
    check_neighbours<float>(float_output, {0.0f, 1.0f, 1.5f, 3.0e-39f, 1.17549435e-38f, 1.4e-45f,
                                           3.4028235e38f, 0.1f, 65536.0f});
    check_neighbours<double>(double_output, {0.0, 1.0, 0.1, 2.2250738585072014e-308, 4.9e-324,
                                             1.7976931348623157e308, 1024.0, 1e-310});
    // long double steps near 1 are below double's resolution but real holds them exactly.
    check_neighbours<long double>(long_double_output, {0.0L, 1.0L, 0.1L, 3.0L, 1e-4940L, 1024.0L});
}

// A lattice point of known coordinates, moved by far less than half the shortest
// Gram-Schmidt vector, must come back with exactly those coordinates: the scaling into
// integers, the reduction and the return through the reduction's transform all take part.
void expect_recovered(std::vector<std::vector<real>> const &basis, std::vector<long> const &m,
                      real const &noise, real const &resolution, const char *what)
{
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(-1, 1);
    size_t const dim = basis[0].size();
    std::vector<real> target(dim);
    for (size_t i = 0; i < dim; i++) {
        target[i] = noise * real(unit(random));
        for (size_t j = 0; j < basis.size(); j++) target[i] += basis[j][i] * real(m[j]);
    }
    std::vector<real> found;
    ASSERT_TRUE(nearby_lattice_vector(basis, target, resolution, found)) << what;
    ASSERT_EQ(found.size(), m.size()) << what;
    for (size_t j = 0; j < m.size(); j++)
        EXPECT_TRUE(found[j] == real(m[j]))
            << what << " coordinate " << j << ": " << double(found[j]) << " for " << m[j];
}

TEST(lattice_step, recovers_a_lattice_point_near_the_target)
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> entry(-1, 1);
    std::uniform_int_distribution<long> coordinate(-100000, 100000);
    for (int trial = 0; trial < 12; trial++) {
        int const k = 2 + trial % 5, dim = k + trial % 3;
        std::vector<std::vector<real>> basis(k, std::vector<real>(dim));
        for (auto &v : basis)
            for (auto &x : v) x = real(entry(random));
        std::vector<long> m;
        for (int j = 0; j < k; j++) m.push_back(coordinate(random));
        expect_recovered(basis, m, real(1e-9), real(1e-12), "random basis");
    }
    // The kind of lattice the rounding builds: units in the last place of double coefficients
    // of 1, x, ..., x^8 at nodes in [1, 2], nearly parallel vectors of very different
    // lengths. Nodes with ten fraction bits keep every entry a multiple of the resolution,
    // so that coordinates of 2^52 are as exact in integers as in the reals.
    int const k = 9;
    std::vector<std::vector<real>> basis(k);
    std::vector<long> m;
    for (int j = 0; j < k; j++) {
        for (int i = 0; i < k; i++) {
            real const x =
                real(1.5) + real(0.5) * zil::cos(zil::real_pi() * real(2 * i + 1) / real(2 * k));
            real const node = zil::ldexp(zil::round(zil::ldexp(x, 10)), -10);
            basis[j].push_back(zil::ldexp(zil::pow(node, real(j)), -52 - 3 * j));
        }
        m.push_back((long(1) << 52) + coordinate(random) * (j + 1));
    }
    expect_recovered(basis, m, zil::ldexp(real(1), -200), zil::ldexp(real(1), -190), "powers of x");
}

TEST(discrete_minimax, levels_a_cubic_with_the_best_quadratic)
{
    // The best quadratic for x^3 on [-1, 1] is 3x/4, with error T_3(x) / 4.
    std::vector<double> r;
    std::vector<std::vector<double>> columns(3);
    for (int i = 0; i <= 2000; i++) {
        double const x = -1 + i / 1000.0;
        r.push_back(x * x * x);
        columns[0].push_back(1);
        columns[1].push_back(x);
        columns[2].push_back(x * x);
    }
    correction const c = best_correction(r, columns);
    ASSERT_TRUE(c.ok);
    EXPECT_NEAR(c.level, 0.25, 1e-12);
    EXPECT_NEAR(c.d[0], 0, 1e-12);
    EXPECT_NEAR(c.d[1], -0.75, 1e-12);
    EXPECT_NEAR(c.d[2], 0, 1e-12);
}

} // namespace

namespace {

// A problem in x, solved by the engine in z = x^s (s = 1, or 2 for odd powers): the minimax
// polynomial in z of f_z / g_z gives the coefficients of x^(s k + offset).
struct rounding_case
{
    const char *name;
    const char *f_text, *g_text;   // in x, for the rounding
    const char *fz_text, *gz_text; // in z, for the engine
    double xmin, xmax;
    int degree_z;
    int stride, offset; // power of x = stride * k + offset
    output_type format;
    mpfr_measure::function f, g;
};

struct engine_minimax
{
    minimax_result result;
    std::vector<real> reference; // in x
};

engine_minimax solve(rounding_case const &c)
{
    static minimax_engine engine;
    expression_function fz, gz;
    EXPECT_TRUE(fz.parse(c.fz_text));
    EXPECT_TRUE(gz.parse(c.gz_text));
    minimax_problem problem;
    problem.f = &fz;
    problem.g = &gz;
    problem.f_text = c.fz_text;
    problem.g_text = c.gz_text;
    auto z_of = [&](double x) { return c.stride == 2 ? real(x) * real(x) : real(x); };
    problem.xmin = z_of(c.xmin);
    problem.xmax = z_of(c.xmax);
    problem.degree = c.degree_z;
    problem.digits = c.format.digits;
    engine_minimax out;
    out.result = engine.solve(problem);
    for (real const &z : out.result.reference)
        out.reference.push_back(c.stride == 2 ? zil::sqrt(z) : z);
    return out;
}

std::vector<mpfr_measure::number> exact_coefficients(zil::polynomial<real> const &p)
{
    std::vector<mpfr_measure::number> out;
    for (int i = 0; i <= p.degree(); i++) out.push_back(mpfr_measure::from_real(p[i]));
    return out;
}

TEST(rounded_coefficients, representable_and_no_worse_than_plain_rounding)
{
    auto exp2_x = [](mpfr_t out, mpfr_t const x) { mpfr_exp2(out, x, MPFR_RNDN); };
    auto sin_x = [](mpfr_t out, mpfr_t const x) { mpfr_sin(out, x, MPFR_RNDN); };
    auto exp_x = [](mpfr_t out, mpfr_t const x) { mpfr_exp(out, x, MPFR_RNDN); };
    const char *sinc = "sin(sqrt(x))/sqrt(x)";
    const rounding_case cases[] = {
        {"exp2 degree 11", "exp2(x)", "exp2(x)", "exp2(x)", "exp2(x)", 0, 1, 11, 1, 0,
         double_output, exp2_x, exp2_x},
        // One whose kicked walks improve on the walks more than once.
        {"exp2 degree 12", "exp2(x)", "exp2(x)", "exp2(x)", "exp2(x)", 0, 1, 12, 1, 0,
         double_output, exp2_x, exp2_x},
        {"sin, odd 1..7", "sin(x)", "sin(x)", sinc, sinc, 0, M_PI / 4, 3, 2, 1, float_output, sin_x,
         sin_x},
        {"exp degree 7 in x87", "exp(x)", "exp(x)", "exp(x)", "exp(x)", -0.5, 0.5, 7, 1, 0,
         long_double_output, exp_x, exp_x},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(c.name);
        engine_minimax const m = solve(c);
        ASSERT_TRUE(m.result.ok) << m.result.message.c_str();
        mpfr_measure::problem const oracle{c.f, c.g, c.xmin, c.xmax};
        rounding_problem problem;
        expression_function fx, gx;
        ASSERT_TRUE(fx.parse(c.f_text) && gx.parse(c.g_text));
        problem.f = [&](real const &x) { return fx.value(x); };
        problem.g = [&](real const &x) { return gx.value(x); };
        problem.xmin = real(c.xmin);
        problem.xmax = real(c.xmax);
        for (int k = 0; k <= c.degree_z; k++) {
            problem.powers.push_back(c.stride * k + c.offset);
            problem.minimax.push_back(m.result.p[k]);
        }
        problem.minimax_error = m.result.max_error;
        problem.hints = m.reference;
        problem.format = c.format;
        auto measure = [&](zil::polynomial<real> const &p) {
            mpfr_measure::peak const peak =
                mpfr_measure::measure(oracle, exact_coefficients(p)).maximum();
            measured_error e;
            e.ok = true;
            e.value = real(peak.value);
            e.x = real(peak.x);
            return e;
        };
        rounded_result const r = round_coefficients(problem, measure);
        ASSERT_TRUE(r.ok) << r.message.c_str();
        for (int i = 0; i <= r.p.degree(); i++) {
            EXPECT_TRUE(is_representable(r.p[i], c.format)) << "coefficient " << i;
            // Only the chosen powers appear.
            bool const chosen = i % c.stride == c.offset % c.stride;
            if (!chosen) {
                EXPECT_TRUE(r.p[i].is_zero()) << "coefficient " << i;
            }
        }
        // No better than the minimax polynomial, which no polynomial beats, and no worse than
        // the minimax coefficients rounded to nearest, all measured by the same oracle.
        EXPECT_GE(double(r.error), double(m.result.max_error) * (1 - 1e-6));
        EXPECT_LE(double(r.error), double(r.plain_error));
        // The searches work out some steps side by side and ahead of need; within a task of
        // the workers every step runs in order on one thread, and the choice must not change.
        rounded_result in_order;
        run_side_by_side(2, [&](int t) {
            if (t == 0) in_order = round_coefficients(problem, measure);
        });
        ASSERT_TRUE(in_order.ok);
        ASSERT_EQ(in_order.p.degree(), r.p.degree());
        for (int i = 0; i <= r.p.degree(); i++) {
            EXPECT_TRUE(in_order.p[i] == r.p[i]) << "coefficient " << i;
        }
        EXPECT_TRUE(in_order.error == r.error);
    }
}

} // namespace
