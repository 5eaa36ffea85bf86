// The tables behind the series' quotients: reciprocals of the small integers and of the
// factorials, each entry made on its first use. A run needs only a few of them (exp and sin
// divide by one factorial near 100!, the logarithm and the arc tangent by the odd j up to a
// few hundred), and building whole tables cost every run over a thousand divisions before its
// first exp, with the other threads waiting. The entries any argument asks for are stored
// words (real_series_table.cpp), copied at their first use; the rest are divisions.
#include "zil/math/real_series.h"

#include "zil/math/real_in_place.h"
#include "zil/math/real_series_table.h"

#include <cstring>

#include <atomic>
#include <mutex>

namespace zil::detail {

namespace {

constexpr int small_reciprocals = 1024;
constexpr unsigned factorial_reciprocals = 256;

// value(i) for i < Size, each computed once by the first thread that asks for it; the others
// that ask meanwhile wait for it.
template <unsigned Size, real (*value)(unsigned)> class lazy_table
{
  public:
    real const &operator[](unsigned i)
    {
        if (!m_ready[i].load(std::memory_order_acquire)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_ready[i].load(std::memory_order_relaxed)) {
                m_value[i] = value(i);
                m_ready[i].store(true, std::memory_order_release);
            }
        }
        return m_value[i];
    }

  private:
    real m_value[Size];
    std::atomic<bool> m_ready[Size] = {};
    std::mutex m_mutex;
};

real stored(stored_words const &words)
{
    real v{real::uninitialized_t{}};
    std::memcpy(v.m_mantissa, words.mantissa, sizeof v.m_mantissa);
    v.m_signexp = words.signexp;
    return v;
}

// reciprocal(real(j)) for 1 <= j < small_reciprocals; the series of the logarithm and of the
// arc tangent divide by every odd j up to a few hundred.

real integer_reciprocal(unsigned j)
{
    if (j < stored_integer_reciprocals) return stored(integer_reciprocal_words[j]);
    return reciprocal(real(int(j)));
}

// reciprocal(factorial(n)) for n < factorial_reciprocals; the scaled sums of the exponential
// and of the sine end with one division by n!, n about 100.
real factorial_reciprocal(unsigned n)
{
    if (n < stored_factorial_reciprocals) return stored(factorial_reciprocal_words[n]);
    return reciprocal(factorial(n));
}

} // namespace

void div_by(real &r, real const &x, int j)
{
    static lazy_table<small_reciprocals, integer_reciprocal> table;
    if (j > 0 && j < small_reciprocals)
        multiply(r, x, table[unsigned(j)]);
    else
        r = x / real(j);
}

real div_by(real const &x, int j)
{
    real r{real::uninitialized_t{}};
    div_by(r, x, j);
    return r;
}

real div_by_factorial(real const &x, unsigned n)
{
    static lazy_table<factorial_reciprocals, factorial_reciprocal> table;
    if (n < factorial_reciprocals) return x * table[n];
    return x / factorial(n);
}

} // namespace zil::detail
