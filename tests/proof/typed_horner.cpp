/*
 * Evaluates a polynomial in T by one of four schemes: run_code maps x to the scheme's variable,
 * then hands the coefficients to horner or clenshaw.
 */
#include "typed_horner.h"

namespace {

template <class T> T horner(T const *c, int count, T x, int first, int step)
{
    // Drops to the highest index reachable from first in whole steps: count 6, first 0, step 2
    // moves top from 5 to 4.
    int top = count - 1;
    while (top > first && (top - first) % step != 0) top--;
    T u = c[top];
    for (int k = top - step; k >= first; k -= step) {
        u = u * x;
        u = u + c[k];
    }
    return u;
}

template <class T> T clenshaw(T const *c, int count, T t)
{
    int const n = count - 1;
    T u = c[n];
    // This already is the step for index n - 1, so the return needs n of at least 2; n = 2 gives
    // c[0] + c[1]t + c[2](2t^2 - 1).
    T v = c[n - 1] + T(2) * t * u;
    for (int k = n - 2; k >= 1; k--) {
        T const next = c[k] + T(2) * t * v - u;
        u = v;
        v = next;
    }
    return c[0] + t * v - u;
}

} // namespace

template <class T> T run_code(printed_code code, T const *c, int count, T m, T s, bool odd, T x)
{
    switch (code) {
    case printed_code::horner:
        return horner(c, count, x, 0, 1);
    case printed_code::shifted:
        return horner(c, count, T(x - m), 0, 1);
    case printed_code::chebyshev:
        return clenshaw(c, count, T((x - m) * s));
    case printed_code::squares: {
        T const u = horner(c, count, T(x * x), odd ? 1 : 0, 2);
        return odd ? x * u : u;
    }
    }
    return T(0);
}

template float run_code(printed_code, float const *, int, float, float, bool, float);
template double run_code(printed_code, double const *, int, double, double, bool, double);
template long double run_code(printed_code, long double const *, int, long double, long double,
                              bool, long double);
