// Running an expression's postfix program. The solver's worker threads evaluate the same
// expressions concurrently hundreds of thousands of times, so an evaluation keeps all of its
// state in the call and, for any realistic text, its value stack on the thread's stack.
#include "expression/expression.h"
#include "expression/expression_functions.h"

#include "zil/base/log.h"
#include "zil/math/real_math.h"
#include "zil/math/real_special.h"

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

    real &push(real const &value)
    {
        if (m_count == m_capacity) [[unlikely]]
            move_to_heap(m_capacity * 2);
        real *slot = new (m_data + m_count) real(value);
        m_count++;
        return *slot;
    }

    real &top()
    {
        zil_assert(m_count > 0);
        return m_data[m_count - 1];
    }

    // The value k places below the top (0: the top).
    real const &below_top(int k) const
    {
        zil_assert(m_count > k);
        return m_data[m_count - 1 - k];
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

} // namespace

int expression::operands(op code)
{
    switch (code) {
    case op::x:
    case op::constant:
        return 0;
    case op::minus:
    case op::call1:
        return 1;
    case op::add:
    case op::sub:
    case op::mul:
    case op::div:
    case op::call2:
        return 2;
    }
    zil_assert(false && "not an operation");
    return 0;
}

namespace {

// One step of the program on the stack. Returns the value it leaves on top, or null when its
// operands are outside its domain.
real const *apply(expression::operation const &o, real const &x, value_stack &stack,
                  zil::array<real> const &constants)
{
    real const *b;
    switch (o.m_op) {
    case op::x:
        return &stack.push(x);
    case op::constant:
        return &stack.push(constants[o.m_arg]);
    case op::minus: {
        real &a = stack.top();
        a = -a;
        return &a;
    }
    case op::add: {
        real &a = stack.drop_right(b);
        a = a + *b;
        return &a;
    }
    case op::sub: {
        real &a = stack.drop_right(b);
        a = a - *b;
        return &a;
    }
    case op::mul: {
        real &a = stack.drop_right(b);
        a = a * *b;
        return &a;
    }
    case op::div: {
        real &a = stack.drop_right(b);
        if (b->is_zero()) return nullptr;
        a = a / *b;
        return &a;
    }
    case op::call1: {
        real &a = stack.top();
        a = functions[o.m_arg].m_unary(a);
        return &a;
    }
    case op::call2: {
        real &a = stack.drop_right(b);
        a = functions[o.m_arg].m_binary(a, *b);
        return &a;
    }
    }
    zil_assert(false && "not an operation");
    return nullptr;
}

} // namespace

bool expression::is_constant() const
{
    for (operation const &o : m_ops)
        if (o.m_op == op::x) return false;
    return true;
}

namespace {

// Whether the step can only give a zero from nonzero operands by falling below the range:
// a product, a quotient, and the functions with no zero of their own.
bool zero_is_underflow(expression::operation const &o)
{
    if (o.m_op == op::mul || o.m_op == op::div) return true;
    if (o.m_op != op::call1 && o.m_op != op::call2) return false;
    std::string_view const name = functions[o.m_arg].m_name;
    return name == "exp" || name == "exp2" || name == "erfc" || name == "pow";
}

bool operands_nonzero(expression::operation const &o, value_stack &stack)
{
    int const n = expression::operands(o.m_op);
    for (int k = 0; k < n; ++k)
        if (stack.below_top(k).is_zero()) return false;
    return n > 0;
}

} // namespace

template <bool Watch_underflow> real expression::run(real const &x) const
{
    // Every later step of a value that is not finite would give it the look of a number (the
    // marker counts as about 2^(2^30) in real's arithmetic), so the first such step ends the
    // evaluation. A marker can only come from x, a constant or a result, never from a value
    // already on the stack, so testing the top after each step covers all of them.
    value_stack stack(m_stack_depth);
    for (operation const &o : m_ops) {
        bool const may_underflow =
            Watch_underflow && zero_is_underflow(o) && operands_nonzero(o, stack);
        real const *value = apply(o, x, stack, m_constants);
        if (!value || value->is_marker()) [[unlikely]]
            return zil::real_marker();
        if (may_underflow && value->is_zero()) return zil::real_marker();
    }
    // Written out rather than through zil_assert: this message is part of the tool's fixed
    // output and names the check as the tool has always reported it, at expression.h:116;
    // __FILE__ and __LINE__ would change it with any edit above this line or move of the code.
    if (stack.count() != 1) [[unlikely]] {
        zil::msg::error("assertion at %s:%d: %s\n", "expression.h", 116, "stack.count() == 1");
        zil::debug_abort();
    }
    return stack.top();
}

real expression::eval(real const &x) const
{
    return run<false>(x);
}

real expression::eval_in_range(real const &x) const
{
    return run<true>(x);
}

} // namespace grammar
