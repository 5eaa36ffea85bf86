// The small integer constants shared by all of real's code.
#include "zil/math/real.h"

namespace zil {

real const &real_zero()
{
    static const real value(0.0);
    return value;
}

real const &real_one()
{
    static const real value(1.0);
    return value;
}

real const &real_two()
{
    static const real value(2.0);
    return value;
}

real const &real_three()
{
    static const real value(3.0);
    return value;
}

real const &real_ten()
{
    static const real value(10.0);
    return value;
}

} // namespace zil
