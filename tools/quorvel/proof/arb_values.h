// Arb's balls and truncated series as values that free themselves, and the exact conversions
// between real and Arb's floats: a real goes over bit for bit, a bound comes back rounded
// outwards, so a figure read from a ball is never inside what the ball proved.
#pragma once

#include "zil/math/real.h"

#include <arb.h>
#include <arb_poly.h>

namespace proof {

class ball
{
  public:
    ball() { arb_init(m_value); }
    ball(ball const &other) : ball() { arb_set(m_value, other.m_value); }
    ball &operator=(ball const &other)
    {
        arb_set(m_value, other.m_value);
        return *this;
    }
    ~ball() { arb_clear(m_value); }
    arb_ptr get() { return m_value; }
    arb_srcptr get() const { return m_value; }
    operator arb_ptr() { return m_value; }
    operator arb_srcptr() const { return m_value; }

  private:
    arb_t m_value;
};

class series
{
  public:
    series() { arb_poly_init(m_value); }
    series(series const &other) : series() { arb_poly_set(m_value, other.m_value); }
    series &operator=(series const &other)
    {
        arb_poly_set(m_value, other.m_value);
        return *this;
    }
    ~series() { arb_poly_clear(m_value); }
    operator arb_poly_struct *() { return m_value; }
    operator arb_poly_struct const *() const { return m_value; }
    slong length() const { return arb_poly_length(m_value); }
    // Coefficient k, a zero ball beyond the length.
    arb_srcptr at(slong k) const;

  private:
    arb_poly_t m_value;
};

class arf_value
{
  public:
    arf_value() { arf_init(m_value); }
    arf_value(arf_value const &other) : arf_value() { arf_set(m_value, other.m_value); }
    arf_value &operator=(arf_value const &other)
    {
        arf_set(m_value, other.m_value);
        return *this;
    }
    ~arf_value() { arf_clear(m_value); }
    operator arf_ptr() { return m_value; }
    operator arf_srcptr() const { return m_value; }

  private:
    arf_t m_value;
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

} // namespace proof
