// A problem for the engine from the texts of f and g, with the parsed functions it points to:
// the set-up the engine's tests and the command line's in-process solves share.
#pragma once

#include "engine/expression_function.h"
#include "engine/minimax.h"

#include <gtest/gtest.h>

struct parsed_problem
{
    expression_function f, g;
    minimax_problem problem;
    bool parsed = true; // f, and g if given, parsed

    // g_text may be null (absolute error).
    parsed_problem(const char *f_text, const char *g_text, zil::real const &xmin,
                   zil::real const &xmax, int degree)
    {
        parsed = f.parse(f_text).ok;
        EXPECT_TRUE(parsed) << f_text;
        problem.f = &f;
        problem.f_text = f_text;
        if (g_text) {
            bool const weight = g.parse(g_text).ok;
            EXPECT_TRUE(weight) << g_text;
            parsed = parsed && weight;
            problem.g = &g;
            problem.g_text = g_text;
        }
        problem.xmin = xmin;
        problem.xmax = xmax;
        problem.degree = degree;
    }
    // The problem points into this object.
    parsed_problem(parsed_problem const &) = delete;
    parsed_problem &operator=(parsed_problem const &) = delete;
};
