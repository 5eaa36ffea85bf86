// The time of the certified error bound of a printed polynomial, for bench/certify_vs_sollya:
//   certify_bench F G XMIN XMAX WIDTH_LOG2 C0 C1 ... (G "-" for absolute error; the
//   coefficients as printed, read as doubles the way the compiler reads them)
// prints "lower upper cells seconds evaluation_seconds", the seconds the median of five runs in
// this process; the evaluation bound is that of Horner's rule in double.
#include "proof/certified_error.h"
#include "proof/evaluation_error.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s F G XMIN XMAX WIDTH_LOG2 C0 [C1 ...]\n", argv[0]);
        return 2;
    }
    grammar::expression f, g;
    if (!f.parse(argv[1])) return 1;
    bool const weighted = std::strcmp(argv[2], "-") != 0;
    if (weighted && !g.parse(argv[2])) return 1;
    proof::certify_problem problem;
    problem.f = &f;
    problem.g = weighted ? &g : nullptr;
    problem.xmin = zil::real(argv[3]);
    problem.xmax = zil::real(argv[4]);
    proof::certify_settings settings;
    settings.width_log2 = std::atoi(argv[5]);
    for (int i = 6; i < argc; i++)
        problem.p.coefficients.push(zil::real(std::strtod(argv[i], nullptr)));
    std::vector<double> seconds, evaluation_seconds;
    proof::certified_error e;
    for (int run = 0; run < 5; run++) {
        auto const start = std::chrono::steady_clock::now();
        e = proof::certify_error(problem, settings);
        auto const middle = std::chrono::steady_clock::now();
        proof::certify_evaluation(problem.p, double_output, problem.xmin, problem.xmax);
        auto const end = std::chrono::steady_clock::now();
        seconds.push_back(std::chrono::duration<double>(middle - start).count());
        evaluation_seconds.push_back(std::chrono::duration<double>(end - middle).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(evaluation_seconds.begin(), evaluation_seconds.end());
    if (!e.certified) {
        std::printf("not certified: %s at %.17g\n", e.reason.c_str(), double(e.where));
        return 3;
    }
    std::printf("%.10e %.10e %d %.6f %.6f\n", double(e.lower), double(e.upper), e.cells, seconds[2],
                evaluation_seconds[2]);
    return 0;
}
