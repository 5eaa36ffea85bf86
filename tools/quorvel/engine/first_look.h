// The first look at a problem: what it decides, from f and g on a dense Chebyshev grid of the
// problem's degree (32 samples per alternation), is whether the problem can be solved as
// posed (no pole, no value that is not finite, nothing the grid cannot resolve, powers that
// form a Chebyshev system, zeros of the weight that f has the derivatives for), and what the
// exchange solves instead: the reduced problem. It costs one evaluation of f and g per sample and a few
// hundred more per suspect (a pole's zoom, a dip's bottom), on the workers; it needs the
// problem validated (a range, ascending powers).
#pragma once

#include "engine/problem.h"
#include "engine/reduced_problem.h"
#include "engine/workers.h"

#include "zil/base/array.h"
#include "zil/base/string.h"

struct first_look_result
{
    bool ok = false;
    zil::String message; // on failure
    reduced_problem reduced;
    // f and g on the grid and at the packed points, for the exchange's scans and the result.
    sampled_values samples;
};

first_look_result first_look(minimax_problem const &problem, zil::array<int> const &powers,
                             worker_pool &pool);
