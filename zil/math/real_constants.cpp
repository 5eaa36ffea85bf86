// The transcendental constants of real. Each is defined by a series or by the elementary
// functions (pi by Machin's series, the others from pi or through exp, log and sqrt), but a
// process takes the values those computations give from a table of their bits: ln 2 alone
// costs about a thousand products, which every run spent at its first exp while the other
// threads waited for it. computed_constant gives the computation, which the tests compare with
// the table bit for bit.
#include "zil/math/real_constants.h"

#include "zil/math/real_exp_log.h"

#include <cstdint>
#include <cstring>

namespace zil {

namespace {

// pi = 16 atan(1/5) - 4 atan(1/239); a and b carry the alternating odd powers of 5 and 239.
real machin_pi()
{
    // The first pass adds 16/5 - 4/239 = 3.2 - 0.0167364 = 3.1832636. The second, with f = 3, adds
    // 16/(-125 * 3) = -0.0426667 and takes off a term near -1e-7, giving 3.1405970.
    real sum(0.0);
    real a(5.0);
    real b(239.0);
    // Multiplying by ma = -25 takes a through 5, -125, 3125, and mb = -57121 does the same for b.
    // The alternating signs of both series thus sit in the denominators, and the loop needs no
    // sign of its own.
    real const ma = (-a) * a;
    real const mb = (-b) * b;
    real const four(4.0);
    real const sixteen(16.0);
    for (int f = 1;; f += 2) {
        real const rf(f);
        real const t1 = four / (b * rf);
        real const t2 = sixteen / (a * rf);
        real const next = (sum + t2) - t1;
        // Each pair of terms is at least 25 times smaller than the one before, so at a fixed
        // precision the sum must stop changing. The exact comparison is therefore the end of the
        // loop, with no term count to keep in step with the word count.
        if (next == sum) return sum;
        sum = next;
        a = a * ma;
        b = b * mb;
    }
}

// A real as plain words, so that the table can be constexpr and exist before any dynamic
// initialization runs.
struct constant_bits
{
    // Fraction bits below the implied leading one, top word first, in the layout of m_mantissa.
    uint32_t mantissa[real::words];
    // Sign bit and biased exponent in one word. For pi it is 0x40000000, one above the bias
    // 0x3fffffff, and the top fraction word 0x921fb544 is about 0.5708 of 2^32, so the value is
    // 1.5708 * 2.
    uint32_t signexp;
};

// The words of each constant as computed_constant gives them, in the order of the accessors
// below.
constexpr constant_bits table[] = {
    // pi
    {{0x921fb544, 0x42d18469, 0x898cc517, 0x01b839a2, 0x52049c11, 0x14cf98e8, 0x04177d4c,
      0x76273644, 0xa29410f3, 0x1c6809bb, 0xdf2a3367, 0x9a748636, 0x605614db, 0xe4be286e,
      0x9fc26ada, 0xdaa38491},
     0x40000000},
    // 2pi
    {{0x921fb544, 0x42d18469, 0x898cc517, 0x01b839a2, 0x52049c11, 0x14cf98e8, 0x04177d4c,
      0x76273644, 0xa29410f3, 0x1c6809bb, 0xdf2a3367, 0x9a748636, 0x605614db, 0xe4be286e,
      0x9fc26ada, 0xdaa38491},
     0x40000001},
    // pi_3
    {{0x0c152382, 0xd7365846, 0x5bb32e0f, 0x567ad116, 0xe158680b, 0x6335109a, 0xad64fe32,
      0xf96f7983, 0x170d60a2, 0x12f0067d, 0x3f71779a, 0x66f85979, 0x958eb892, 0x987ec59f,
      0x152c473c, 0x91c25860},
     0x3fffffff},
    // pi_2
    {{0x921fb544, 0x42d18469, 0x898cc517, 0x01b839a2, 0x52049c11, 0x14cf98e8, 0x04177d4c,
      0x76273644, 0xa29410f3, 0x1c6809bb, 0xdf2a3367, 0x9a748636, 0x605614db, 0xe4be286e,
      0x9fc26ada, 0xdaa38491},
     0x3fffffff},
    // pi_4
    {{0x921fb544, 0x42d18469, 0x898cc517, 0x01b839a2, 0x52049c11, 0x14cf98e8, 0x04177d4c,
      0x76273644, 0xa29410f3, 0x1c6809bb, 0xdf2a3367, 0x9a748636, 0x605614db, 0xe4be286e,
      0x9fc26ada, 0xdaa38491},
     0x3ffffffe},
    // 1_pi
    {{0x45f306dc, 0x9c882a53, 0xf84eafa3, 0xea69bb81, 0xb6c52b32, 0x78872083, 0xfca2c757,
      0xbd778ac3, 0x6e48dc74, 0x849ba5c0, 0x0c925dd4, 0x13a32439, 0xfc3bd639, 0x62534e7d,
      0xd1046bea, 0x5d768905},
     0x3ffffffd},
    // 2_pi
    {{0x45f306dc, 0x9c882a53, 0xf84eafa3, 0xea69bb81, 0xb6c52b32, 0x78872083, 0xfca2c757,
      0xbd778ac3, 0x6e48dc74, 0x849ba5c0, 0x0c925dd4, 0x13a32439, 0xfc3bd639, 0x62534e7d,
      0xd1046bea, 0x5d768905},
     0x3ffffffe},
    // sqrt2
    {{0x6a09e667, 0xf3bcc908, 0xb2fb1366, 0xea957d3e, 0x3adec175, 0x12775099, 0xda2f590b,
      0x0667322a, 0x95f90608, 0x75714587, 0x5163fcdf, 0xb907b672, 0x1ee950bc, 0x8738f694,
      0xf0090e6c, 0x7bf44ed2},
     0x3fffffff},
    // sqrt1_2
    {{0x6a09e667, 0xf3bcc908, 0xb2fb1366, 0xea957d3e, 0x3adec175, 0x12775099, 0xda2f590b,
      0x0667322a, 0x95f90608, 0x75714587, 0x5163fcdf, 0xb907b672, 0x1ee950bc, 0x8738f694,
      0xf0090e6c, 0x7bf44ed2},
     0x3ffffffe},
    // sqrt3
    {{0xbb67ae85, 0x84caa73b, 0x25742d70, 0x78b83b89, 0x25d834cc, 0x53da4798, 0xc720a648,
      0x6e45a6e2, 0x490bcfd9, 0x5ef15dbd, 0xa9930aae, 0x12228f87, 0xcc4cf24d, 0xa3a1ec68,
      0xd0cd33a0, 0x1ad9a384},
     0x3fffffff},
    // ln2
    {{0x62e42fef, 0xa39ef357, 0x93c76730, 0x07e5ed5e, 0x81e6864c, 0xe5316c5b, 0x141a2eb7,
      0x1755f457, 0xcf70ec40, 0xdbd75930, 0xab2aa5f6, 0x95f43621, 0xda5d5c6b, 0x82704288,
      0x4eae7652, 0x22d37009},
     0x3ffffffe},
    // log2e
    {{0x71547652, 0xb82fe177, 0x7d0ffda0, 0xd23a7d11, 0xd6aef551, 0xbad2b4b1, 0x164a2cd9,
      0xa342648f, 0xbc3887ee, 0xaa2ed9ac, 0x49b25eeb, 0x82d7c167, 0xd52173cc, 0x1895213f,
      0x897f5e06, 0xa7be73ad},
     0x3fffffff},
    // 2_sqrtpi
    {{0x20dd7504, 0x29b6d11a, 0xe3a914fe, 0xd7fd8688, 0x281341d7, 0x587cea2e, 0x7342b061,
      0x99cc4161, 0x80eb39f0, 0xb24e1e22, 0x81806c12, 0xd98f35d7, 0x7a3e9ddc, 0x91c394f0,
      0xe9eedf0e, 0xfffd84a1},
     0x3fffffff},
    // ln10
    {{0x26bb1bbb, 0x5551582d, 0xd4adac57, 0x05a61451, 0xc51fd9f3, 0xb4bbf21d, 0x078c3d04,
      0x03e05ae5, 0x2c5e05af, 0x635020b9, 0x98e19780, 0x58be1ad0, 0x58c44830, 0x8217c5b5,
      0xf71ef108, 0x05ca2d76},
     0x40000000},
    // log10e
    {{0xbcb7b152, 0x6e50e32a, 0x6ab7555f, 0x5a67b864, 0x7dc68c04, 0x8b934404, 0x747e5a89,
      0xef1d4a78, 0xea849df4, 0x2805e7e5, 0x2446ab25, 0x8c8c942a, 0x319c77b3, 0xfa71b978,
      0xdf4571a5, 0x919b4fb9},
     0x3ffffffd},
    // e
    {{0x5bf0a8b1, 0x45769535, 0x5fb8ac40, 0x4e7a79e3, 0xb1738b07, 0x9c5a6d2b, 0x53c26c82,
      0x28c867f7, 0x99273b9c, 0x49367df2, 0xfa5fc6c6, 0xc618ebb1, 0xed036405, 0x5d88c2f5,
      0xa7be3dab, 0xabfacaac},
     0x40000000},
};

// Subscripts into the table, tied to it by position alone: a constant that is added, moved or
// removed has to change at the same place in both lists.
enum index {
    pi,
    two_pi,
    pi_3,
    pi_2,
    pi_4,
    inv_pi,
    two_inv_pi,
    sqrt2,
    sqrt1_2,
    sqrt3,
    ln2,
    log2e,
    two_inv_sqrtpi,
    ln10,
    log10e,
    e
};

// k subscripts the table directly, so it must be one of the enumerators above.
real stored(index k)
{
    // Clearing the value first would be wasted work: the copy fills the whole mantissa and the
    // next assignment sets the sign-exponent word.
    real v{real::uninitialized_t{}};
    std::memcpy(v.m_mantissa, table[k].mantissa, sizeof v.m_mantissa);
    v.m_signexp = table[k].signexp;
    return v;
}

} // namespace

// The pattern of all the accessors: a local static is filled on the first call, which the language
// makes safe between threads, and later calls return a reference to the same object. Filling it is
// just a copy from the table, so a thread that has to wait waits briefly, and initializers in
// other files may call it too.
real const &real_pi()
{
    static real const value = stored(pi);
    return value;
}

// Twice pi, not to be confused with real_2_pi, which is 2 / pi. It has pi's fraction words and an
// exponent one higher.
real const &real_2pi()
{
    static real const value = stored(two_pi);
    return value;
}

real const &real_pi_3()
{
    static real const value = stored(pi_3);
    return value;
}

// Pi divided by 2, as the underscore between the names stands for a division.
real const &real_pi_2()
{
    static real const value = stored(pi_2);
    return value;
}

real const &real_pi_4()
{
    static real const value = stored(pi_4);
    return value;
}

real const &real_1_pi()
{
    static real const value = stored(inv_pi);
    return value;
}

// The quotient 2 / pi, about 0.6366.
real const &real_2_pi()
{
    static real const value = stored(two_inv_pi);
    return value;
}

real const &real_sqrt2()
{
    static real const value = stored(sqrt2);
    return value;
}

real const &real_sqrt1_2()
{
    static real const value = stored(sqrt1_2);
    return value;
}

real const &real_sqrt3()
{
    static real const value = stored(sqrt3);
    return value;
}

// exp, exp2, log and log2 rely on this value or on its reciprocal for their range reduction, so a
// wrong bit here spreads into their results.
real const &real_ln2()
{
    static real const value = stored(ln2);
    return value;
}

real const &real_log2e()
{
    static real const value = stored(log2e);
    return value;
}

// 2 divided by the square root of pi, about 1.12838.
real const &real_2_sqrtpi()
{
    static real const value = stored(two_inv_sqrtpi);
    return value;
}

real const &real_ln10()
{
    static real const value = stored(ln10);
    return value;
}

real const &real_log10e()
{
    static real const value = stored(log10e);
    return value;
}

real const &real_e()
{
    static real const value = stored(e);
    return value;
}

// The accessor's address serves as the key. Operands come from the other accessors, hence from the
// table, so each branch checks one step from stored inputs. The form of an expression matters: a
// mathematically equal one may round differently in the last word and no longer match the table
// bit for bit.
real computed_constant(real const &(*accessor)())
{
    // Pi has to come from the series here; going through real_pi would only compare the table with
    // itself.
    if (accessor == real_pi) return machin_pi();
    if (accessor == real_2pi) return real_pi() + real_pi();
    if (accessor == real_pi_3) return real_pi() / real_three();
    if (accessor == real_pi_2) return real_pi() / 2;
    if (accessor == real_pi_4) return real_pi() / 4;
    if (accessor == real_1_pi) return reciprocal(real_pi());
    if (accessor == real_2_pi) return real_1_pi() * 2;
    if (accessor == real_sqrt2) return sqrt(real_two());
    if (accessor == real_sqrt1_2) return real_sqrt2() / 2;
    if (accessor == real_sqrt3) return sqrt(real_three());
    // The series is applied to 2 itself: log's range reduction needs ln 2.
    if (accessor == real_ln2) return log_near_one(real_two());
    if (accessor == real_log2e) return reciprocal(real_ln2());
    if (accessor == real_2_sqrtpi) return reciprocal(sqrt(real_pi())) * 2;
    // log splits 10 into 1.25 * 2^3 and returns 3 ln 2 + ln 1.25 = 2.0794415 + 0.2231436 =
    // 2.3025851, so this result depends on the stored ln 2.
    if (accessor == real_ln10) return log(real_ten());
    if (accessor == real_log10e) return reciprocal(real_ln10());
    // exp takes k = 1 from the quotient 1.4427, sums the series at r = 1 - ln 2 = 0.30685 to
    // 1.35914 and doubles it, so both log2e and ln 2 enter from the table.
    if (accessor == real_e) return exp(real_one());
    return real();
}

} // namespace zil
