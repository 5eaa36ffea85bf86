// How the engine's failure messages name a point: the output type's significant digits, and a
// zero as 0.0 whichever sign the arithmetic left on it. A point found by a search is known
// only to the search's tolerance; `snap` (zero for an exactly evaluated point) is that
// tolerance, and a point within it of zero is zero.
#pragma once

#include "zil/base/string.h"
#include "zil/math/real.h"

zil::String point_text(zil::real const &x, int digits, zil::real const &snap = zil::real());
