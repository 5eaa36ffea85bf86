// Helpers shared by the expression tests: a readable listing of a program, and bit-exact
// comparison of reals from the shared test support.
#pragma once

#include "expression/expression.h"
#include "expression/expression_functions.h"
#include "real_support.h"

#include <string>

namespace expression_test {

// The word for an operation: the function's name for a call.
inline std::string op_name(grammar::expression::operation const &o)
{
    using op = grammar::expression::op;
    switch (o.m_op) {
    case op::x:
        return "x";
    case op::constant: {
        std::string word = "c";
        word += std::to_string(o.m_arg);
        return word;
    }
    case op::minus:
        return "minus";
    case op::add:
        return "add";
    case op::sub:
        return "sub";
    case op::mul:
        return "mul";
    case op::div:
        return "div";
    case op::call1:
    case op::call2:
        return std::string(grammar::functions[o.m_arg].m_name);
    }
    return "?";
}

// The program as words: "c0 x add exp atan".
inline std::string listing(grammar::expression const &e)
{
    std::string text;
    for (auto const &o : e.m_ops) {
        if (!text.empty()) text += ' ';
        text += op_name(o);
    }
    return text;
}

using real_test::same_bits;

} // namespace expression_test
