// Rounded coefficients: the exact rounding to the binary formats against MPFR and the
// hardware's nextafter, the lattice step against brute force, the exchange on a grid against
// a known best approximation, and whole problems whose polynomials are measured in MPFR.
#include "binary_format.h"
#include "discrete_minimax.h"
#include "expression.h"
#include "lattice_step.h"
#include "remez_solver.h"
#include "rounded_coefficients.h"

#include "printed_error.h"

#include "zil/math/real_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using zil::real;
using namespace rounding;

namespace {

struct format_case
{
    const char *name;
    binary_format format;
};
const format_case formats[] = {
    {"binary32", binary32}, {"binary64", binary64}, {"x87", x87_extended}};

// real(double) drops subnormals; the significand and exponent apart keep every value.
template <class T> real exact_real(T x)
{
    int e = 0;
    long double const m = std::frexp(static_cast<long double>(x), &e);
    return zil::ldexp(real(m), e);
}

// MPFR's rounding to nearest with the format's exponent range and gradual underflow.
real mpfr_rounded(real const &x, binary_format const &f)
{
    // Converted first: the exact value's intermediate steps need the full exponent range.
    real_test::mpfr_value exact;
    real_test::to_mpfr(exact, x);
    mpfr_exp_t const old_min = mpfr_get_emin(), old_max = mpfr_get_emax();
    mpfr_set_emin(f.emin + 2 - f.precision);
    mpfr_set_emax(f.emax + 1);
    mpfr_t r;
    mpfr_init2(r, f.precision);
    // The exact value lies in the default exponent range; the check brings it into the
    // format's before the subnormal rounding.
    int t = mpfr_set(r, exact, MPFR_RNDN);
    t = mpfr_check_range(r, t, MPFR_RNDN);
    mpfr_subnormalize(r, t, MPFR_RNDN);
    mpfr_set_emin(old_min);
    mpfr_set_emax(old_max);
    real out;
    if (mpfr_inf_p(r))
        out.set_exponent(mpfr_signbit(r) ? real::sign_mask : 0, int64_t(real::marker));
    else
        // Every value of the three formats is a long double.
        out = exact_real(mpfr_get_ld(r, MPFR_RNDN));
    mpfr_clear(r);
    return out;
}

// Values near representable ones: exact ties, a little above and below, near powers of two,
// in the subnormal range and at the top of the range.
std::vector<real> awkward_values(binary_format const &f, std::mt19937_64 &random)
{
    std::vector<real> out;
    std::uniform_int_distribution<int> exponent(f.emin - f.precision - 3, f.emax);
    for (int i = 0; i < 400; i++) {
        int const e = i % 4 == 0 ? (i % 8 == 0 ? f.emin - 1 - i % 20 : f.emax) : exponent(random);
        real m = real(1) + zil::ldexp(real(double(random() >> 11)), -53);
        m = zil::ldexp(zil::round(zil::ldexp(m, f.precision + 1)), -f.precision - 1);
        if (i % 3 == 0) m += zil::ldexp(real(1), -f.precision - 300);
        if (i % 5 == 0) m -= zil::ldexp(real(1), -f.precision - 301);
        if (i % 7 == 0) m = real(1);
        real x = zil::ldexp(m, e);
        out.push_back(i % 2 ? -x : x);
    }
    return out;
}

TEST(binary_format, rounds_to_nearest_even_like_mpfr)
{
    std::mt19937_64 random(7);
    for (auto const &c : formats) {
        for (real const &x : awkward_values(c.format, random)) {
            real const ours = round_to_format(x, c.format);
            real const theirs = mpfr_rounded(x, c.format);
            char text[160];
            x.write_hex_text(text);
            ASSERT_TRUE(ours == theirs || (ours.is_marker() && theirs.is_marker()))
                << c.name << " " << text << " ours " << double(ours) << " mpfr " << double(theirs);
            EXPECT_EQ(is_representable(x, c.format), ours == x)
                << c.name << " " << text << " ours " << double(ours) << " mpfr " << double(theirs);
        }
    }
}

template <class T> void check_neighbours(binary_format const &f, std::vector<T> const &values)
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

TEST(binary_format, neighbours_match_nextafter)
{
    check_neighbours<float>(binary32, {0.0f, 1.0f, 1.5f, 3.0e-39f, 1.17549435e-38f, 1.4e-45f,
                                       3.4028235e38f, 0.1f, 65536.0f});
    check_neighbours<double>(binary64, {0.0, 1.0, 0.1, 2.2250738585072014e-308, 4.9e-324,
                                        1.7976931348623157e308, 1024.0, 1e-310});
    // long double steps near 1 are below double's resolution but real holds them exactly.
    check_neighbours<long double>(x87_extended, {0.0L, 1.0L, 0.1L, 3.0L, 1e-4940L, 1024.0L});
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
            real const x = real(1.5) + real(0.5) * zil::cos(zil::real_pi() * real(2 * i + 1) /
                                                            real(2 * k));
            real const node = zil::ldexp(zil::round(zil::ldexp(x, 10)), -10);
            basis[j].push_back(zil::ldexp(zil::pow(node, real(j)), -52 - 3 * j));
        }
        m.push_back((long(1) << 52) + coordinate(random) * (j + 1));
    }
    expect_recovered(basis, m, zil::ldexp(real(1), -200), zil::ldexp(real(1), -190),
                     "powers of x");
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

struct rounding_case
{
    const char *func;
    const char *weight; // null: absolute error
    double xmin, xmax;
    int degree;
    binary_format format;
    mpfr_measure::function f;
    mpfr_measure::function g;
};

real eval_text(const char *text, real const &x)
{
    grammar::expression e;
    e.parse(text);
    return e.eval(x);
}

// The minimax polynomial from the exchange solver, with its reference and error.
struct minimax
{
    zil::polynomial<real> p;
    real error;
    std::vector<real> reference;
};

minimax solve(rounding_case const &c)
{
    remez_solver s;
    s.set_order(c.degree);
    s.set_range(real(c.xmin), real(c.xmax));
    EXPECT_TRUE(s.set_func(c.func));
    EXPECT_TRUE(s.set_weight(c.weight));
    s.set_digits(c.format.precision > 24 ? 17 : 8);
    s.init();
    while (s.step()) {
    }
    minimax out;
    out.p = s.get_estimate();
    out.error = s.m_error;
    for (real const &t : s.m_control) out.reference.push_back(s.to_x(t));
    return out;
}

std::vector<mpfr_measure::number> exact_coefficients(zil::polynomial<real> const &p)
{
    std::vector<mpfr_measure::number> out;
    for (int i = 0; i <= p.degree(); i++) out.push_back(mpfr_measure::from_real(p[i]));
    return out;
}

TEST(rounded_coefficients, beat_plain_rounding_and_are_representable)
{
    auto exp2_x = [](mpfr_t out, mpfr_t const x) { mpfr_exp2(out, x, MPFR_RNDN); };
    const rounding_case cases[] = {
        {"exp2(x)", "exp2(x)", 0, 1, 10, binary64, exp2_x, exp2_x},
        {"exp2(x)", "exp2(x)", 0, 1, 11, binary64, exp2_x, exp2_x},
        {"exp2(x)", "exp2(x)", 0, 1, 12, binary64, exp2_x, exp2_x},
    };
    for (auto const &c : cases) {
        SCOPED_TRACE(std::string(c.func) + " degree " + std::to_string(c.degree));
        minimax const m = solve(c);
        mpfr_measure::problem const oracle{c.f, c.weight ? c.g : nullptr, c.xmin, c.xmax};
        rounding_problem problem;
        problem.f = [&](real const &x) { return eval_text(c.func, x); };
        if (c.weight) problem.g = [&](real const &x) { return eval_text(c.weight, x); };
        problem.xmin = real(c.xmin);
        problem.xmax = real(c.xmax);
        for (int i = 0; i <= c.degree; i++) {
            problem.powers.push_back(i);
            problem.minimax.push_back(m.p[i]);
        }
        problem.minimax_error = m.error;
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
        printf("minimax %.5g plain %.5g rounded %.5g\n", double(m.error), double(r.plain_error),
               double(r.error));
        for (int i = 0; i <= r.p.degree(); i++)
            EXPECT_TRUE(is_representable(r.p[i], c.format)) << "coefficient " << i;
        EXPECT_LE(double(r.error), double(r.plain_error));
    }
}

} // namespace
