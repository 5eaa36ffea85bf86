// The transcendental constants of real, each a function-local static computed on its
// accessor's first call (the runtime guards that initialisation against concurrent callers).
// Pi comes from Machin's series; the others from pi or from the elementary functions.
#include "zil/math/real_constants.h"

#include "zil/math/real_exp_log.h"

namespace zil {

namespace {

// pi = 16 atan(1/5) - 4 atan(1/239); a and b carry the alternating odd powers of 5 and 239.
real machin_pi()
{
    real sum(0.0);
    real a(5.0);
    real b(239.0);
    real const ma = (-a) * a;
    real const mb = (-b) * b;
    real const four(4.0);
    real const sixteen(16.0);
    for (int f = 1;; f += 2) {
        real const rf(f);
        real const t1 = four / (b * rf);
        real const t2 = sixteen / (a * rf);
        real const next = (sum + t2) - t1;
        if (next == sum) return sum;
        sum = next;
        a = a * ma;
        b = b * mb;
    }
}

} // namespace

real const &real_pi()
{
    static real const value = machin_pi();
    return value;
}

real const &real_2pi()
{
    static real const value = real_pi() + real_pi();
    return value;
}

real const &real_pi_3()
{
    static real const value = real_pi() / real_three();
    return value;
}

real const &real_pi_2()
{
    static real const value = real_pi() / 2;
    return value;
}

real const &real_pi_4()
{
    static real const value = real_pi() / 4;
    return value;
}

real const &real_1_pi()
{
    static real const value = reciprocal(real_pi());
    return value;
}

real const &real_2_pi()
{
    static real const value = real_1_pi() * 2;
    return value;
}

real const &real_sqrt2()
{
    static real const value = sqrt(real_two());
    return value;
}

real const &real_sqrt1_2()
{
    static real const value = real_sqrt2() / 2;
    return value;
}

real const &real_sqrt3()
{
    static real const value = sqrt(real_three());
    return value;
}

real const &real_ln2()
{
    // The series is applied to 2 itself: log's range reduction needs ln 2.
    static real const value = log_near_one(real_two());
    return value;
}

real const &real_log2e()
{
    static real const value = reciprocal(real_ln2());
    return value;
}

real const &real_2_sqrtpi()
{
    static real const value = reciprocal(sqrt(real_pi())) * 2;
    return value;
}

real const &real_ln10()
{
    static real const value = log(real_ten());
    return value;
}

real const &real_log10e()
{
    static real const value = reciprocal(real_ln10());
    return value;
}

real const &real_e()
{
    static real const value = exp(real_one());
    return value;
}

} // namespace zil
