// The tool's own solve of a problem, run in the test's process: the 512-bit result that the
// CLI tests compare the printed text with.
#pragma once

#include "minimax.h"

#include <gtest/gtest.h>

// weight may be null; the range ends are number texts, read as the tool reads constants.
inline minimax_result solve_in_process(const char *func, const char *weight, const char *xmin,
                                       const char *xmax, int degree, int digits = 17)
{
    expression_function f, g;
    EXPECT_TRUE(f.parse(func));
    minimax_problem problem;
    problem.f = &f;
    problem.f_text = func;
    if (weight) {
        EXPECT_TRUE(g.parse(weight));
        problem.g = &g;
        problem.g_text = weight;
    }
    problem.xmin = zil::real(xmin);
    problem.xmax = zil::real(xmax);
    problem.degree = degree;
    problem.digits = digits;
    minimax_engine engine;
    minimax_result result = engine.solve(problem);
    EXPECT_TRUE(result.ok) << result.message.c_str();
    return result;
}
