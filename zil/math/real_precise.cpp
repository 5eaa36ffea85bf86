// ln 2 in two parts, the reduction by it, and the Horner-form series of real_precise.h.
#include "zil/math/real_precise.h"

#include "zil/math/real_constants.h"
#include "zil/math/real_in_place.h"
#include "zil/math/real_series.h"

#include <cmath>

namespace zil::detail {

real const &ln2_high()
{
    // ln 2 cut to 480 bits.
    static real const value("0xb.17217f7d1cf79abc9e3b39803f2f6af40f343267298b62d8a0d175b8baafa2be7b"
                            "876206debac98559552fb4afa1b10ed2eae35c138214427573b29p-4");
    return value;
}

real const &ln2_low()
{
    // ln 2 - ln2_high() to 513 bits.
    static real const value(
        "0x1.169b8253e96ca16224ae8c51acbda11317c387eb9ea9bc3b136603b256fa0ec"
        "7657f74b72ce87b19d6548caf5dfa6bd38303248655fa1872f20e3a2da2d97c51p-484");
    return value;
}

real const &two_over_sqrt_pi()
{
    static real const value("0x1.20dd750429b6d11ae3a914fed7fd8688281341d7587cea2e7342b06199cc416"
                            "180eb39f0b24e1e2281806c12d98f35d77a3e9ddc91c394f0e9eedf0efffd84a3p+0");
    return value;
}

double log2_bound(real const &x)
{
    // Through double where it holds |x|; the exponent field alone is up to a bit loose.
    double const d = std::fabs(double(x));
    if (d > 1e-300 && d < 1e300) return std::log2(d) + 1e-9;
    return double(int64_t(x.exponent_field()) - int64_t(real::bias) + 1);
}

real expm1_series(real const &r)
{
    if (r.is_zero()) return r;
    // The n-th term over the first, r^(n-1) / n!, falls below 2^-530.
    double const l = log2_bound(r);
    int n = 1;
    for (double t = 0; t > -530.0;) {
        n++;
        t += l - std::log2(double(n));
    }
    // r (1 + r/2 (1 + r/3 (1 + ... (1 + r/n)))), from the inside out.
    real p = real_one();
    for (int j = n; j >= 2; --j) {
        multiply(p, p, r);
        div_by(p, p, j);
        add(p, p, real_one());
    }
    multiply(p, p, r);
    return p;
}

real reduce_by_ln2(real const &x, int64_t &k)
{
    // k ln 2 is taken no larger than |x|: the difference then keeps x's exponent or less, and
    // k ln2_high(), a multiple of 2^-480, lies on x's grid of bits, so that nothing is cut
    // when the two are aligned. (With k rounded to nearest, x just below a power of two and
    // k ln 2 just above it, the difference would lose x's last bit.)
    k = int64_t(std::trunc(double(x) * 1.4426950408889634));
    real kk = real::from_int64(k);
    real high = kk * ln2_high();
    if (fabs(high) > fabs(x)) {
        k += k > 0 ? -1 : 1;
        kk = real::from_int64(k);
        high = kk * ln2_high();
    }
    return (x - high) - kk * ln2_low();
}

real exp_parts(real const &x, int64_t &k)
{
    return expm1_series(reduce_by_ln2(x, k));
}

real exp_precise(real const &x)
{
    int64_t k;
    real const q = exp_parts(x, k);
    return scaled(q + real_one(), k);
}

real two_atanh_series(real const &z)
{
    if (z.is_zero()) return z;
    // The n-th term over the first, z^(2n) / (2n + 1), falls below 2^-530.
    double const l = 2 * log2_bound(z);
    int n = 0;
    for (double t = 0; t > -530.0;) {
        n++;
        t = n * l - std::log2(double(2 * n + 1));
    }
    // z (1 + w/3 + w^2/5 + ... + w^n/(2n+1)), w = z^2, in Horner form.
    real const w = z * z;
    real p = div_by(real_one(), 2 * n + 1);
    real c{real::uninitialized_t{}};
    for (int j = n - 1; j >= 0; --j) {
        multiply(p, p, w);
        div_by(c, real_one(), 2 * j + 1);
        add(p, p, c);
    }
    multiply(p, p, z);
    return p * 2;
}

real log_precise(real const &x)
{
    // x = 2^k m with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh((m - 1) / (m + 1)), where m - 1
    // is exact and |z| < 0.172.
    int64_t k = int64_t(x.exponent_field()) - int64_t(real::bias);
    real m(x);
    m.m_signexp = real::bias;
    if (m > real_sqrt2()) {
        m.m_signexp = real::bias - 1;
        k++;
    }
    real const z = (m - real_one()) / (m + real_one());
    real const kk = real::from_int64(k);
    return kk * ln2_high() + (kk * ln2_low() + two_atanh_series(z));
}

} // namespace zil::detail
