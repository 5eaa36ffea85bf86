// A caller of the engine alone: the best approximation of exp on [-1, 1] of degree 4, with f a
// real_function of the caller's own, checked against values the engine had no part in. The
// level and the coefficients come from an exchange written apart in mpmath at 80 digits
// (linear solve on the alternation, extrema by findroot, to a fixed point); the alternation is
// measured in long double with the C library's expl.
#include "engine/minimax.h"

#include "zil/math/real_math.h"

#include <cmath>
#include <cstdio>

namespace {

class exponential : public real_function
{
  public:
    zil::real value(zil::real const &x) const override { return zil::exp(x); }
};

const char *const mpmath_level = "5.4666760051379794745246665489471559922033577695694e-4";
const char *const mpmath_coefficients[] = {
    "1.000090000102127639946253082819502265543",   "0.9973092516744464320538318907902496576589",
    "0.4988351170902359155314941477995868737492",  "0.1773452743688412268810974931504564418976",
    "0.04415551762288022300015839013797254330892",
};

int failures = 0;

void check(bool holds, const char *what)
{
    if (holds) return;
    fprintf(stderr, "engine_consumer: %s\n", what);
    failures++;
}

// |a / b - 1|
zil::real relative_difference(zil::real const &a, zil::real const &b)
{
    return zil::fabs(a / b - zil::real_one());
}

long double long_double_value(zil::polynomial<zil::real> const &p, long double x)
{
    long double sum = 0;
    for (int i = p.degree(); i >= 0; i--) sum = sum * x + static_cast<long double>(p[i]);
    return sum;
}

void check_alternation(minimax_result const &r)
{
    check(r.reference.m_count == 6, "the reference has degree + 2 points");
    long double const level = static_cast<long double>(r.level);
    for (int i = 0; i < r.reference.m_count; i++) {
        long double const x = static_cast<long double>(r.reference[i]);
        long double const e = long_double_value(r.p, x) - expl(x);
        check(fabsl(fabsl(e) / level - 1) < 1e-12L, "the error at a reference point is the level");
        if (i > 0) {
            long double const before = static_cast<long double>(r.reference[i - 1]);
            long double const e_before = long_double_value(r.p, before) - expl(before);
            check((e > 0) != (e_before > 0), "the error alternates in sign at the reference");
        }
    }
}

} // namespace

int main()
{
    exponential f;
    minimax_problem problem;
    problem.f = &f;
    problem.f_text = "exp(x)";
    problem.xmin = -1;
    problem.xmax = 1;
    problem.degree = 4;

    minimax_engine engine;
    minimax_result const r = engine.solve(problem);
    if (!r.ok) {
        fprintf(stderr, "engine_consumer: the solve failed: %s\n", r.message.c_str());
        return 1;
    }
    check(r.p.degree() == 4, "the polynomial has degree 4");
    check_alternation(r);

    zil::real const tolerance = zil::ldexp(zil::real_one(), -100);
    zil::real const level(mpmath_level);
    check(relative_difference(r.level, level) < tolerance, "the level is mpmath's");
    check(relative_difference(r.max_error, level) < tolerance, "the verified maximum is the level");
    for (int i = 0; i <= 4; i++)
        check(relative_difference(r.p[i], zil::real(mpmath_coefficients[i])) < tolerance,
              "a coefficient is mpmath's");
    if (failures == 0) printf("engine_consumer: exp(x) of degree 4 on [-1, 1] agrees\n");
    return failures == 0 ? 0 : 1;
}
