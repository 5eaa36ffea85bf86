// Times expression::eval, the solver's inner loop, on the suite's functions and on a chain of
// plain arithmetic, where the work of the program loop itself weighs most against the real
// operations. Compare two builds by running both binaries one after the other on the same
// machine (see README.md).
#include "expression/expression.h"

#include <benchmark/benchmark.h>
#include <cstdio>

using zil::real;

namespace {

constexpr int point_count = 64;

// Points spread over [0.05, 0.95], inside every function's domain.
real point(int i)
{
    return real(0.05 + 0.9 * i / (point_count - 1));
}

void eval_text(benchmark::State &state, char const *text)
{
    grammar::expression e;
    if (!e.parse(text)) {
        state.SkipWithError("the text does not parse");
        return;
    }
    real points[point_count];
    for (int i = 0; i < point_count; ++i) points[i] = point(i);
    int i = 0;
    for (auto _ : state) {
        real v = e.eval(points[i]);
        benchmark::DoNotOptimize(v);
        i = (i + 1) % point_count;
    }
}

constexpr char const *texts[] = {
    "atan(exp(1+x))",
    "exp(x)",
    "log(1+x)",
    "cos(x)",
    "cosh(x)",
    "((((x*0.5+1)*x-3)*x+0.25)*x-1)/(x+2)",
    "min(max(x, 0.5), abs(-x)) + x*x - x/3",
};

} // namespace

int main(int argc, char **argv)
{
    for (char const *text : texts)
        benchmark::RegisterBenchmark((std::string("eval/") + text).c_str(),
                                     [text](benchmark::State &s) { eval_text(s, text); })
            ->MinWarmUpTime(0.1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
