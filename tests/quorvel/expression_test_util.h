// Helpers shared by the expression tests: a readable listing of a program, and bit-exact
// comparison of reals from the shared test support.
#pragma once

#include "expression.h"
#include "real_support.h"

#include <string>

namespace expression_test {

inline const char *op_name(grammar::expression::op code)
{
    static const char *const names[] = {
        "x",    "c",     "plus", "minus", "abs", "sqrt",  "cbrt", "exp",  "exp2", "log",
        "log2", "log10", "sin",  "cos",   "tan", "asin",  "acos", "atan", "sinh", "cosh",
        "tanh", "add",   "sub",  "mul",   "div", "atan2", "pow",  "min",  "max"};
    static_assert(sizeof names / sizeof *names ==
                      static_cast<size_t>(grammar::expression::op::max) + 1,
                  "one name for each of the 29 operation codes");
    return names[static_cast<int>(code)];
}

// The program as words: "c0 x add exp atan". A constant shows its index, any other operation
// whose argument is not -1 shows it after a '#'.
inline std::string listing(grammar::expression const &e)
{
    std::string text;
    for (auto const &o : e.m_ops) {
        if (!text.empty()) text += ' ';
        text += op_name(o.m_op);
        if (o.m_op == grammar::expression::op::constant) {
            text += std::to_string(o.m_arg);
        } else if (o.m_arg != -1) {
            text += '#';
            text += std::to_string(o.m_arg);
        }
    }
    return text;
}

using real_test::same_bits;

} // namespace expression_test
