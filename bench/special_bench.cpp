// Times one call of each special function (MPFR at 513 bits or 577 and the conversions both
// ways) beside real's own exp and sin, on points spread over a part of each domain where the
// function is ordinary; the ratios to exp and sin are what to read, not the nanoseconds.
#include "special/special_functions.h"

#include "zil/math/real_math.h"

#include <benchmark/benchmark.h>

#include <string>

using zil::real;

namespace {

constexpr int point_count = 64;

struct timed_function
{
    const char *name;
    real (*f)(real const &);
    double lo, hi; // the points spread over [lo, hi]
};

real j3(real const &x)
{
    return special::bessel_jn(real(3), x);
}

real y3(real const &x)
{
    return special::bessel_yn(real(3), x);
}

const timed_function functions[] = {
    {"exp", zil::exp, 0.05, 0.95},
    {"sin", zil::sin, 0.05, 0.95},
    {"gamma", special::gamma, 1.05, 1.95},
    {"lgamma", special::lgamma, 1.05, 1.95},
    {"digamma", special::digamma, 1.05, 1.95},
    {"j0", special::bessel_j0, 0.5, 8},
    {"j1", special::bessel_j1, 0.5, 8},
    {"y0", special::bessel_y0, 0.5, 8},
    {"y1", special::bessel_y1, 0.5, 8},
    {"jn(3, x)", j3, 0.5, 8},
    {"yn(3, x)", y3, 0.5, 8},
    {"asinh", special::asinh, 0.05, 0.95},
    {"acosh", special::acosh, 1.05, 1.95},
    {"atanh", special::atanh, 0.05, 0.95},
    {"sinpi", special::sinpi, 0.05, 0.95},
    {"cospi", special::cospi, 0.05, 0.95},
    {"tanpi", special::tanpi, 0.05, 0.45},
    {"zeta", special::zeta, 1.5, 4},
    {"ei", special::ei, 0.5, 2},
    {"li2", special::li2, 0.05, 0.95},
    {"ai", special::airy_ai, 0.05, 2},
};

void call(benchmark::State &state, timed_function const &f)
{
    real points[point_count];
    for (int i = 0; i < point_count; ++i)
        points[i] = real(f.lo + (f.hi - f.lo) * i / (point_count - 1));
    int i = 0;
    for (auto _ : state) {
        real v = f.f(points[i]);
        benchmark::DoNotOptimize(v);
        i = (i + 1) % point_count;
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (timed_function const &f : functions)
        benchmark::RegisterBenchmark((std::string("call/") + f.name).c_str(),
                                     [&f](benchmark::State &s) { call(s, f); })
            ->MinWarmUpTime(0.1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
