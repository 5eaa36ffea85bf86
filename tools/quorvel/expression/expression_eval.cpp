// Running an expression's postfix program. The solver's worker threads evaluate the same
// expressions concurrently hundreds of thousands of times, so an evaluation keeps all of its
// state in the call and, for any realistic text, its value stack on the thread's stack.
#include "expression.h"

#include "zil/base/log.h"
#include "zil/math/real_math.h"

#include <new>
#include <type_traits>

namespace grammar {
namespace {

using zil::real;
using op = expression::op;

static_assert(std::is_trivially_copyable_v<real> && std::is_trivially_destructible_v<real>,
              "the value stack keeps reals in raw storage and never destroys them");

// The value stack of one evaluation: a fixed buffer inside the call, with a heap array only
// for programs deeper than the buffer. Growing stays possible, so a program edited after its
// depth was measured cannot overrun the buffer.
class value_stack
{
  public:
    static constexpr int64_t local_capacity = 32;

    explicit value_stack(int64_t depth)
    {
        if (depth > local_capacity) move_to_heap(depth);
    }

    value_stack(value_stack const &) = delete;
    value_stack &operator=(value_stack const &) = delete;

    int64_t count() const { return m_count; }

    void push(real const &value)
    {
        if (m_count == m_capacity) [[unlikely]]
            move_to_heap(m_capacity * 2);
        new (m_data + m_count) real(value);
        m_count++;
    }

    real &top()
    {
        zil_assert(m_count > 0);
        return m_data[m_count - 1];
    }

    // The left operand of a binary operation, below the top; the top is dropped.
    real &drop_right(real const *&right)
    {
        zil_assert(m_count > 1);
        right = &m_data[m_count - 1];
        m_count--;
        return m_data[m_count - 1];
    }

  private:
    alignas(real) unsigned char m_local[local_capacity * sizeof(real)];
    real *m_data = reinterpret_cast<real *>(m_local);
    int64_t m_capacity = local_capacity;
    int64_t m_count = 0;
    zil::array<real> m_heap;

    // Growing the heap array keeps its values; leaving the buffer copies them over.
    void move_to_heap(int64_t capacity)
    {
        bool in_buffer = m_heap.count() == 0;
        m_heap.resize(capacity);
        if (in_buffer)
            for (int64_t i = 0; i < m_count; i++) m_heap[i] = m_data[i];
        m_data = &m_heap[0];
        m_capacity = capacity;
    }
};

real apply_unary(op code, real const &a)
{
    switch (code) {
    case op::plus:
        return a;
    case op::minus:
        return -a;
    case op::abs:
        return zil::abs(a);
    case op::sqrt:
        return zil::sqrt(a);
    case op::cbrt:
        return zil::cbrt(a);
    case op::exp:
        return zil::exp(a);
    case op::exp2:
        return zil::exp2(a);
    case op::log:
        return zil::log(a);
    case op::log2:
        return zil::log2(a);
    case op::log10:
        return zil::log10(a);
    case op::sin:
        return zil::sin(a);
    case op::cos:
        return zil::cos(a);
    case op::tan:
        return zil::tan(a);
    case op::asin:
        return zil::asin(a);
    case op::acos:
        return zil::acos(a);
    case op::atan:
        return zil::atan(a);
    case op::sinh:
        return zil::sinh(a);
    case op::cosh:
        return zil::cosh(a);
    case op::tanh:
        return zil::tanh(a);
    default:
        zil_assert(false && "not a unary operation");
        return a;
    }
}

// a is the left operand as written, b the right one (the top of the stack).
real apply_binary(op code, real const &a, real const &b)
{
    switch (code) {
    case op::add:
        return a + b;
    case op::sub:
        return a - b;
    case op::mul:
        return a * b;
    case op::div:
        return a / b;
    case op::atan2:
        return zil::atan2(a, b);
    case op::pow:
        return zil::pow(a, b);
    case op::min:
        return zil::min(a, b);
    case op::max:
        return zil::max(a, b);
    default:
        zil_assert(false && "not a binary operation");
        return a;
    }
}

} // namespace

bool expression::is_constant() const
{
    for (operation const &o : m_ops)
        if (o.m_op == op::x) return false;
    return true;
}

real expression::eval(real const &x) const
{
    value_stack stack(m_stack_depth);
    for (operation const &o : m_ops) {
        if (o.m_op == op::x) {
            stack.push(x);
        } else if (o.m_op == op::constant) {
            stack.push(m_constants[o.m_arg]);
        } else if (o.m_op < op::add) {
            real &a = stack.top();
            a = apply_unary(o.m_op, a);
        } else {
            real const *b;
            real &a = stack.drop_right(b);
            a = apply_binary(o.m_op, a, *b);
        }
    }
    if (stack.count() != 1) [[unlikely]] {
        zil::msg::error("assertion at %s:%d: %s\n", "expression.h", 116, "stack.count() == 1");
        zil::debug_abort();
    }
    return stack.top();
}

} // namespace grammar
