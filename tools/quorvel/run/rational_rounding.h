// --rounded for a rational result: q rounded to the type (its constant coefficient 1), then p
// chosen on the type's grid for that q by the polynomial rounding, since for a fixed q the
// weighted error (p / q - f) / g is the polynomial problem of f q under the weight g q.
#pragma once

#include "engine/minimax.h"
#include "formats/output_type.h"

#include "zil/base/string.h"
#include "zil/math/polynomial.h"
#include "zil/math/real.h"

struct rational_rounding
{
    bool ok = false;
    zil::String message;
    zil::polynomial<zil::real> p; // on the type's grid
    zil::real error;              // of p / q as printed, measured
};

// `q` is on the type's grid already; `numerator` lists p's powers.
rational_rounding round_numerator(minimax_engine &engine, rational_problem const &problem,
                                  zil::polynomial<zil::real> const &q, output_type const &type);
