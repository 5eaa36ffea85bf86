// A proven enclosure [lower, upper] of max |(p(x) - f(x)) / g(x)| over [xmin, xmax] for a
// polynomial exactly as printed. On adaptive cells the error is a Taylor model: its series at
// the cell's centre and, for the remainder, its next coefficient enclosed over the whole cell;
// the model's maximum is bounded on pieces small enough for a quadratic to hold it, and lower
// bounds come from the error evaluated at points. Where g vanishes together with p - f (a
// relative error through a zero of f), the cell holding the zero divides the series of p - f
// and of g once their common leading zero terms are removed. A bound that cannot be proven is
// "not certified", with the reason and where; never a figure that is not a bound.
#pragma once

#include "expression/expression.h"
#include "proof/exact_polynomial.h"

#include "zil/base/array.h"
#include "zil/math/real.h"

#include <functional>
#include <string>

namespace proof {

struct certify_problem
{
    grammar::expression const *f = nullptr;
    grammar::expression const *g = nullptr; // nullptr: absolute error
    zil::real xmin = -1, xmax = 1;
    exact_polynomial p;
    // Where the error's peaks are expected (the solver's reference or its peaks): evaluated
    // first, they give the lower bound that lets most cells be accepted at once. Optional.
    zil::array<zil::real> hints;
    // Points where g may vanish with p - f (the zeros the solver carries); 0, the ends of the
    // range and the roots of p's factors are tried in any case.
    zil::array<zil::real> zeros;
};

struct certify_settings
{
    // The relative width (upper - lower) / lower to reach: 2^-width_log2.
    int width_log2 = 20;
    // At most this many cells are modelled before the proof gives up.
    int cell_budget = 200000;
    // Working precision of the balls, in bits.
    long precision = 256;
    // Runs task(0), ..., task(count - 1), on other threads too; empty: one after another on
    // this one. The proof is the same either way.
    std::function<void(int count, std::function<void(int)> const &task)> parallel;
};

struct certified_error
{
    bool certified = false;
    zil::real lower, upper; // when certified: lower <= max <= upper
    zil::real lower_at;     // a point where the error reaches `lower`
    // The centre of the piece whose bound is `upper`: where a solve that missed part of the
    // error should look again.
    zil::real upper_at;
    int cells = 0;      // the cells the range was proven on
    std::string reason; // when not certified: why,
    zil::real where;    // and where,
    // and whether the error may be unbounded there (not finite on the smallest cell, or a
    // weight that vanishes where p - f does not), rather than a budget spent.
    bool unbounded = false;
};

certified_error certify_error(certify_problem const &problem,
                              certify_settings const &settings = {});

} // namespace proof
