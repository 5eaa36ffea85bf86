// A user's expression compiled into a postfix program over a stack of real: a list of
// operations and a list of constants, every number converted once when the text is parsed.
// The grammar rules are nested types so that error messages name them as
// grammar::expression::r_expr; their definitions live with the parser.
#pragma once

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/real.h"

#include <cstdint>

namespace grammar {

// What parse says of a text: whether it is an expression, and where it is not, the parser's
// line about the place it stops making sense ("parse error: expression:1:2(2): ..."), without
// a newline, for the caller to show or not.
struct parse_result
{
    bool ok = false;
    zil::String message;
    // On failure: the byte offset of the furthest place the grammar reached and could not go
    // on from, where a diagnostic points; the text's length when it ends too early.
    size_t position = 0;
    // Where the text reads but means nothing (the order of jn not an integer constant), what is
    // wrong in words, and `position` the start of the call; empty where the grammar stopped.
    zil::String fault;

    explicit operator bool() const { return ok; }
};

class expression
{
  public:
    // The instruction set. Each operation takes the operands written in its comment from the
    // stack and pushes its result; operands() says how many.
    enum class op : uint8_t {
        x,        // none: pushes the value of x
        constant, // none: pushes m_constants[m_arg]
        minus,    // one: -a
        add,      // two: a + b, b on top of the stack and a below it (a is written first)
        sub,      // two: a - b
        mul,      // two: a * b
        div,      // two: a / b
        call1,    // one: functions[m_arg] of a (expression_functions.h)
        call2,    // two: functions[m_arg] of a and b
    };

    struct operation
    {
        op m_op;
        int32_t m_arg; // the constant or function index of constant, call1, call2; -1 otherwise
    };

    // The number of values an operation takes from the stack.
    static int operands(op code);

    zil::array<operation> m_ops;
    zil::array<zil::real> m_constants;
    // The most values the program holds on its stack at once, found when it is parsed, so
    // that an evaluation can size its stack without allocating.
    int64_t m_stack_depth = 0;

    // Replaces the program by the one of `text`; on a syntax error the result says where.
    parse_result parse(const char *text);
    bool is_constant() const;
    // The value of the program at x, or the not-finite marker when any step of it is not a
    // finite number: a value beyond the range, a division by zero, an argument outside its
    // function's domain. Such a step makes the whole value not finite, whatever follows it.
    zil::real eval(zil::real const &x) const;
    // As eval, and a step whose nonzero value falls below the range (a zero from nonzero
    // operands of a product, a quotient, exp, exp2, erfc or pow) is not finite either. The
    // calculator's value; a function keeps such a step as a zero, the value of a steep
    // exponential far from its peak.
    zil::real eval_in_range(zil::real const &x) const;
    // The first `count` Taylor coefficients of the program at x, f(x + h) = sum out[j] h^j,
    // exact but for the rounding of their own arithmetic; returns how many exist, fewer than
    // `count` where a derivative does not (sqrt at 0 has its value only), 0 where the value
    // is not finite.
    int taylor(zil::real const &x, int count, zil::real *out) const;

    // A text may nest parentheses, calls, signs and exponents this deep; deeper texts are
    // refused before the parser's recursion can exhaust the stack.
    static constexpr int max_nesting = 256;

    // Grammar rules, defined in expression_grammar.h.
    struct r_spaces;
    struct r_expr;
    struct r_add;
    struct r_sub;
    struct r_product;
    struct r_mul;
    struct r_div;
    struct r_unary;
    struct r_neg;
    struct r_pos;
    struct r_power;
    struct r_pow;
    struct r_exponent;
    struct r_exp_neg;
    struct r_exp_pos;
    struct r_terminal;
    struct r_name2;
    struct r_call2;
    struct r_name1;
    struct r_call1;
    struct r_var;
    struct r_hex_number;
    struct r_decimal_number;
    struct r_constant;
    struct r_parens;
    struct r_superscript_digit;
    struct r_superscript;
    struct r_top;

  private:
    int64_t required_stack_depth() const;
    template <bool Watch_underflow> zil::real run(zil::real const &x) const;
};

} // namespace grammar
