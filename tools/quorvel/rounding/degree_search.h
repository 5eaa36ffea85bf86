// The smallest degree whose error reaches a target. The minimax error never rises with the
// degree, so the smallest degree whose minimax error is within the target is found from an
// estimate of the rate of its fall and a bracket halved down to one step, without every
// degree below. The minimax error of a degree bounds from below the error of any polynomial
// of that degree, its rounded ones included, so only the degrees from there up are rounded,
// in ascending order, when the error counts as printed.
#pragma once

#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

#include <functional>
#include <vector>

namespace rounding {

struct degree_attempt
{
    bool ok = false;
    zil::String message; // on failure: the text after "Error: "
    // A failure that no other degree mends (a fault of the options): the search ends with it.
    bool ends_search = false;
    zil::polynomial<zil::real> p;
    zil::real error;
};

struct degree_trial
{
    int degree;
    bool ok; // false: the degree has no result, for the reason in `message`
    zil::String message;
    zil::real error;
    bool as_printed; // the error of the rounded polynomial, or the minimax error
};

struct degree_choice
{
    bool ok = false;
    zil::String message;
    int degree = 0;
    zil::polynomial<zil::real> p;
    zil::real error;
    std::vector<degree_trial> tried;
};

struct degree_steps
{
    int first = 1;
    int step = 1; // 2 for odd or even powers
    int last = 200;
};

// solve(n) finds the minimax polynomial of degree n, called once for each degree tried;
// round(n) rounds the polynomial solve(n) found (empty when the error counts unrounded). The
// trials are reported by ascending degree. Where the bracket is no guide the degrees are
// tried one after the other from the first. A degree without a result (a weight that
// vanishes leaves too few free coefficients at a low degree) is passed over, unless its failure
// ends the search, which then fails with it at once, that degree not among those tried. Fails
// when no degree up to the last reaches the target, or when for several degrees in a row there
// was no result or no new smallest error.
degree_choice choose_degree(zil::real const &target, degree_steps const &steps,
                            std::function<degree_attempt(int)> const &solve,
                            std::function<degree_attempt(int)> const &round);

} // namespace rounding
