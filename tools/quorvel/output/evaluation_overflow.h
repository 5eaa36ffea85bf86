// Whether the printed function, run in its type, overflows somewhere on the range: every
// coefficient may fit the type while a product or a sum of the evaluation does not
// (3e38 exp(x) in float: u * x + 3.0e38 passes float's largest value beyond x = 0.13), and the
// compiled function then returns inf with no warning at all.
#pragma once

#include "output/printed_forms.h"

#include "zil/base/string.h"
#include "zil/math/real.h"

struct evaluation_overflow
{
    bool found = false;
    // The operation, as "the step that adds the coefficient of x^0", and where it overflows.
    zil::String step;
    zil::real x;
    zil::real value; // that step's value there, in exact arithmetic on the printed values
};

// The first step of the form's evaluation (in the order the code runs them) whose exact value
// at a point of [xmin, xmax] rounds beyond the type's largest finite number. The steps are
// enclosed in intervals over pieces of the range, which are halved where an enclosure reaches
// that far, until a point shows the overflow or every piece stays below it; a search that
// cannot settle within its budget (enclosures widened by cancellation) reports nothing.
evaluation_overflow find_evaluation_overflow(printed_polynomial const &p, zil::real const &xmin,
                                             zil::real const &xmax);

// The text of the error: "evaluating the printed function in float overflows: ...".
zil::String overflow_message(evaluation_overflow const &o, output_type const &type);
