#include "engine/expression_function.h"

#include <atomic>

using zil::real;

namespace {

// The last value each thread computed, of which expression and at which point.
struct last_value
{
    uint64_t owner = 0; // no expression's
    real x, v;
};
thread_local last_value last;

} // namespace

uint64_t expression_function::new_id()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

real expression_function::value(real const &x) const
{
    // Equal points of the same sign: a zero's sign can matter to f.
    if (last.owner == m_id && last.x == x && last.x.sign_bit() == x.sign_bit()) return last.v;
    real v = m_expression.eval(x);
    last.owner = m_id;
    last.x = x;
    last.v = v;
    return v;
}
