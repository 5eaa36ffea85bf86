// A parsed expression in x as the engine's real_function, with a one-entry cache per thread.
#pragma once

#include "engine/problem.h"
#include "expression/expression.h"

#include <cstdint>
#include <string>

// The usual case: a parsed expression in x.
class expression_function : public real_function
{
  public:
    expression_function() : m_id(new_id()) {}
    explicit expression_function(grammar::expression e)
        : m_expression(static_cast<grammar::expression &&>(e)), m_id(new_id())
    {
    }
    // Replaces the expression by the one of `text`; on a syntax error the result says where.
    grammar::parse_result parse(const char *text)
    {
        m_id = new_id();
        return m_expression.parse(text);
    }
    // The same point asked again by the same thread (g(x) after f(x) where the weight is f
    // itself, a search that comes back to a point) gives the value computed before.
    zil::real value(zil::real const &x) const override;
    int taylor(zil::real const &x, int count, zil::real *out) const override
    {
        return m_expression.taylor(x, count, out);
    }
    // The parsed program, for evaluators of other arithmetics (the proofs' balls).
    grammar::expression const &expression() const { return m_expression; }

  private:
    // Which expression a thread's last value is of: a number no other expression has had,
    // since a new one may take the place in memory of one gone.
    static uint64_t new_id();

    grammar::expression m_expression;
    uint64_t m_id;
};
