// Transcendental constants at full precision.
#pragma once

#include "zil/math/real.h"

namespace zil {

real const &real_pi();
real const &real_2pi();
real const &real_pi_3();
real const &real_pi_2();
real const &real_pi_4();
real const &real_1_pi();
real const &real_2_pi();
real const &real_sqrt2();
real const &real_sqrt1_2();
real const &real_sqrt3();
real const &real_ln2();
real const &real_log2e();
real const &real_2_sqrtpi();
real const &real_ln10();
real const &real_log10e();
real const &real_e();

// The value of the constant that `accessor` returns, computed again from its definition (a
// series, or the elementary functions of the other constants); zero for any other function.
real computed_constant(real const &(*accessor)());

} // namespace zil
