// Arb's balls and truncated series as values that free themselves, and the exact conversions
// between real and Arb's floats: a real goes over bit for bit, a bound comes back rounded
// outwards, so a figure read from a ball is never inside what the ball proved.
#pragma once

#include "zil/math/real.h"

#include <arb.h>
#include <arb_poly.h>

namespace proof {

// One of Arb's values (a struct Arb's typedefs wrap in an array of one), set up, copied and
// freed by the functions its traits name.
template <class Traits> class owned
{
    using T = typename Traits::type;

  public:
    owned() { Traits::init(m_value); }
    owned(owned const &other) : owned() { Traits::copy(m_value, other.m_value); }
    owned &operator=(owned const &other)
    {
        Traits::copy(m_value, other.m_value);
        return *this;
    }
    ~owned() { Traits::clear(m_value); }
    T *get() { return m_value; }
    T const *get() const { return m_value; }
    operator T *() { return m_value; }
    operator T const *() const { return m_value; }

  private:
    T m_value[1];
};

#define QUORVEL_ARB_TRAITS(name, prefix)                                                           \
    struct name                                                                                    \
    {                                                                                              \
        using type = prefix##_struct;                                                              \
        static void init(type *v) { prefix##_init(v); }                                            \
        static void clear(type *v) { prefix##_clear(v); }                                          \
        static void copy(type *to, type const *from) { prefix##_set(to, from); }                   \
    };
QUORVEL_ARB_TRAITS(ball_traits, arb)
QUORVEL_ARB_TRAITS(arf_traits, arf)
QUORVEL_ARB_TRAITS(series_traits, arb_poly)
QUORVEL_ARB_TRAITS(mag_traits, mag)
#undef QUORVEL_ARB_TRAITS

using ball = owned<ball_traits>;
using arf_value = owned<arf_traits>;
using mag_value = owned<mag_traits>;

class series : public owned<series_traits>
{
  public:
    slong length() const { return arb_poly_length(get()); }
    // Coefficient k, a zero ball beyond the length.
    arb_srcptr at(slong k) const;
};

// The exact value of x; false for the marker, which stands for no number.
bool to_arf(arf_ptr out, zil::real const &x);
// x as an exact ball (radius zero); false for the marker.
bool to_ball(arb_ptr out, zil::real const &x);
// The real nearest to v on the side of `direction` (ARF_RND_CEIL or ARF_RND_FLOOR): v itself
// when it has at most real's 513 bits. Beyond real's exponents it saturates to the marker or
// to zero, which are outward only on the side of the saturation.
zil::real to_real(arf_srcptr v, arf_rnd_t direction);
// An upper bound of |b| and a lower bound of |b|, as reals rounded outwards.
zil::real abs_upper(arb_srcptr b);
zil::real abs_lower(arb_srcptr b);

// Arb keeps the constants it computes (pi, log 2) in caches of each thread, which a thread's end
// does not free; called on a thread that proves, this frees them when the thread ends (a
// thread of its own for each piece of a table, or the main thread at exit).
void release_caches_at_thread_exit();

} // namespace proof
