#include "typed_horner.h"

float float_horner(float const *coefficients, int count, float x)
{
    float u = coefficients[count - 1];
    for (int k = count - 2; k >= 0; k--) {
        u = u * x;
        u = u + coefficients[k];
    }
    return u;
}

double double_horner(double const *coefficients, int count, double x)
{
    double u = coefficients[count - 1];
    for (int k = count - 2; k >= 0; k--) {
        u = u * x;
        u = u + coefficients[k];
    }
    return u;
}
