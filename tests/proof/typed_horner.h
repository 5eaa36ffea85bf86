// The printed forms run in a machine type, each product and sum rounded on its own: this file's
// object is built without contraction into fused multiply-adds, as the printed code is when
// the compiler does not contract. Coefficients constant term first.
#pragma once

enum class printed_code {
    horner,    // Horner's rule in x
    shifted,   // y = x - m, then Horner's rule in y
    chebyshev, // t = (x - m) * s, then Clenshaw's recurrence as printed (degree 2 or more)
    squares,   // z = x * x, Horner's rule in z over the even or odd terms, then x * u for odd
};

template <class T>
T run_code(printed_code code, T const *coefficients, int count, T m, T s, bool odd, T x);

extern template float run_code(printed_code, float const *, int, float, float, bool, float);
extern template double run_code(printed_code, double const *, int, double, double, bool, double);
extern template long double run_code(printed_code, long double const *, int, long double,
                                     long double, bool, long double);
