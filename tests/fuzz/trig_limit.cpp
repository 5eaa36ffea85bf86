// The start-up shared by the expression fuzzers. A circular function of an argument beyond
// 2^(2^20) would need pi to more bits than an input's time allows (tan(x^6111²) takes
// seconds); those give the not-a-number marker here, and the unit tests reduce them.
#include "zil/math/real_trig.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zil::set_trig_reduction_limit(1 << 20);
    return 0;
}
