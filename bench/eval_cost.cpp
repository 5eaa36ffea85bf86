// The cost of one evaluation of an expression on one thread, at points spread over a range as
// the solver's grid spreads them (Chebyshev points, denser at the ends): bench/floor multiplies
// it by the number of evaluations a run makes.
//
// Usage: eval_cost EXPRESSION XMIN:XMAX
// Prints the median over rounds of the nanoseconds per evaluation.
#include "expression/expression.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using zil::real;

namespace {

constexpr int point_count = 512;
constexpr int rounds = 9;

double seconds_now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char **argv)
{
    char const *colon = argc == 3 ? std::strchr(argv[2], ':') : nullptr;
    if (!colon) {
        std::fprintf(stderr, "usage: eval_cost EXPRESSION XMIN:XMAX\n");
        return 2;
    }
    double const lo = std::strtod(argv[2], nullptr), hi = std::strtod(colon + 1, nullptr);
    grammar::expression e;
    if (!e.parse(argv[1])) {
        std::fprintf(stderr, "eval_cost: the expression does not parse\n");
        return 2;
    }
    std::vector<real> points;
    for (int i = 0; i < point_count; i++) {
        double t = std::cos(M_PI * (i + 0.5) / point_count);
        points.push_back(real((lo + hi) / 2 + t * (hi - lo) / 2));
    }
    // Rounds of about 50 ms each; the first, untimed, warms the caches and the constants.
    int passes = 1;
    real sink;
    std::vector<double> per_eval;
    for (int r = 0; r <= rounds; r++) {
        double start = seconds_now();
        for (int p = 0; p < passes; p++)
            for (real const &x : points) sink += e.eval(x);
        double took = seconds_now() - start;
        if (r == 0) {
            passes = std::max(1, static_cast<int>(0.05 / took));
            continue;
        }
        per_eval.push_back(took / (static_cast<double>(passes) * point_count));
    }
    std::sort(per_eval.begin(), per_eval.end());
    std::printf("%.1f\n", per_eval[per_eval.size() / 2] * 1e9);
    // The sum keeps the evaluations from being optimised away.
    return sink.is_marker() ? 1 : 0;
}
