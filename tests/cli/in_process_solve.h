// The tool's own solve of a problem, run in the test's process: the 512-bit result that the
// CLI tests compare the printed text with.
#pragma once

#include "engine/minimax.h"
#include "support/parsed_problem.h"

#include <gtest/gtest.h>

// weight may be null; the range ends are number texts, read as the tool reads constants.
inline minimax_result solve_in_process(const char *func, const char *weight, const char *xmin,
                                       const char *xmax, int degree, int digits = 17)
{
    parsed_problem p(func, weight, zil::real(xmin), zil::real(xmax), degree);
    p.problem.digits = digits;
    minimax_engine engine;
    minimax_result result = engine.solve(p.problem);
    EXPECT_TRUE(result.ok) << result.message.c_str();
    return result;
}
