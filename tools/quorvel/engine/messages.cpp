/*
 * Builds the texts that tell the user where and why a value is not finite. names_of gathers what
 * the messages need from the problem; not_finite_message then evaluates f, and after it g, at the
 * point, and reports the first cause it meets. Points are printed through point_text.
 */
#include "engine/messages.h"

#include "engine/function_limits.h"

#include "zil/math/real_math.h"

using zil::real;

zil::String point_text(real const &x, int digits, real const &snap)
{
    real shown = x;
    // With snap 1e-20, x = -3e-25 becomes plain zero, which also drops the minus sign.
    if (shown.is_zero() || zil::fabs(shown) <= snap) shown = zil::real_zero();
    return zil::text_of(shown, digits);
}

problem_names names_of(minimax_problem const &problem)
{
    problem_names names;
    // Pointers only: the functions must outlive the returned names.
    names.f = problem.f;
    names.g = problem.g;
    names.f_text = problem.f_text;
    names.g_text = problem.g_text;
    names.digits = problem.digits;
    names.xmin = problem.xmin;
    names.xmax = problem.xmax;
    return names;
}

zil::String pole_message(problem_names const &names, bool weight, real const &x, real const &snap)
{
    zil::String at = point_text(x, names.digits, snap);
    return zil::String::format("%s is not finite at x = %s: %s",
                               weight ? "weight function" : "function", at.c_str(),
                               weight ? names.g_text.c_str() : names.f_text.c_str());
}

zil::String not_finite_message(problem_names const &names, real const &x, real const &snap)
{
    // Takes the limit where there is one, so sin(x)/x at 0 is not blamed.
    real f = finite_value(*names.f, x, names.xmin, names.xmax);
    if (f.is_marker()) return pole_message(names, false, x, snap);
    // A null g means no weight.
    if (names.g) {
        real g = finite_value(*names.g, x, names.xmin, names.xmax);
        if (g.is_marker()) return pole_message(names, true, x, snap);
        if (g.is_zero())
            return zil::String::format("weight function is zero at x = %s: %s",
                                       point_text(x, names.digits, snap).c_str(),
                                       names.g_text.c_str());
    }
    return zil::String::format("weighted error is not finite at x = %s",
                               point_text(x, names.digits, snap).c_str());
}
