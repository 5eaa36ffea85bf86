// Horner's rule in float and in double, each product and sum rounded on its own: this file's object
// is built without contraction into fused multiply-adds, as the printed code is when the compiler
// does not contract.
#pragma once

float float_horner(float const *coefficients, int count, float x);
double double_horner(double const *coefficients, int count, double x);
