/*
 * Turns a real into decimal text through a local buffer, after flattening near-zero values.
 */
#include "engine/point_text.h"

#include "zil/base/array.h"
#include "zil/math/real_math.h"

zil::String point_text(zil::real const &x, int digits, zil::real const &snap)
{
    // With snap 1e-20, -3e-21 becomes zero and 2e-20 stays.
    zil::real shown = x;
    if (shown.is_zero() || zil::fabs(shown) <= snap) shown = zil::real_zero();
    zil::array<char> text;
    text.resize(digits + 64);
    shown.write_text(text.begin(), digits);
    return zil::String(text.begin());
}
