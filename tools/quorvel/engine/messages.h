// How the engine's failure messages name a function and a point: the texts of f and g, the
// output type's significant digits, and the reason a value there is not finite.
#pragma once

#include "engine/problem.h"

#include "zil/base/string.h"
#include "zil/math/real.h"

// A point as messages show it: the output type's significant digits, and a zero as 0.0
// whichever sign the arithmetic left on it. A point found by a search is known only to the
// search's tolerance; `snap` (zero for an exactly evaluated point) is that tolerance, and a
// point within it of zero is zero.
zil::String point_text(zil::real const &x, int digits, zil::real const &snap = zil::real());

// How messages name a point where the error is not finite: from the user's own f and g.
struct problem_names
{
    real_function const *f = nullptr;
    real_function const *g = nullptr;
    zil::String f_text, g_text;
    int digits = 17;
    zil::real xmin, xmax;
};
problem_names names_of(minimax_problem const &problem);

// Why the weighted error is not finite at x: f, or g not finite there, g zero, or the
// error itself.
zil::String not_finite_message(problem_names const &names, zil::real const &x,
                               zil::real const &snap);

// A pole the first look found at x: "function is not finite at x = ...: f" (weight false), or
// the same of the weight function.
zil::String pole_message(problem_names const &names, bool weight, zil::real const &x,
                         zil::real const &snap);
