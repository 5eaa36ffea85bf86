#include "engine/expression_function.h"

#include <atomic>
#ifdef QUORVEL_COUNT_EVALUATIONS
#include <cstdio>
#include <cstdlib>
#endif

using zil::real;

namespace {

// The last value each thread computed, of which expression and at which point.
struct last_value
{
    uint64_t owner = 0; // no expression's
    real x, v;
};
thread_local last_value last;

#ifdef QUORVEL_COUNT_EVALUATIONS
// The bench's evaluation count (bench/floor): every evaluation the cache did not answer,
// printed on the standard error when the process ends. Only a build configured for it has
// the counter, so the shipped hot path pays nothing.
std::atomic<uint64_t> evaluations{0};
void print_evaluations()
{
    std::fprintf(stderr, "evaluations: %llu\n",
                 static_cast<unsigned long long>(evaluations.load()));
}
bool const printed_at_exit = std::atexit(print_evaluations) == 0;
#endif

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
#ifdef QUORVEL_COUNT_EVALUATIONS
    evaluations.fetch_add(1, std::memory_order_relaxed);
#endif
    real v = m_expression.eval(x);
    last.owner = m_id;
    last.x = x;
    last.v = v;
    return v;
}
