// Reading an expression text into its postfix program. Each action runs as soon as its rule
// has matched, after the actions of its operands, so the program comes out in postfix order.
#include "expression/expression.h"
#include "expression/expression_functions.h"
#include "expression/expression_grammar.h"

#include "zil/math/real_constants.h"
#include "zil/math/real_math.h"
#include "zil/math/real_special.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace grammar {
namespace {

using op = expression::op;

void emit(parse_state &state, op code, int32_t arg = -1)
{
    state.m_program.m_ops.push(expression::operation{code, arg});
}

void emit_constant(parse_state &state, zil::real const &value)
{
    expression &program = state.m_program;
    emit(state, op::constant, static_cast<int32_t>(program.m_constants.count()));
    program.m_constants.push(value);
}

// The index of the first operation of the subexpression whose last operation is ops[end - 1].
int64_t subexpression_start(zil::array<expression::operation> const &ops, int64_t end)
{
    int64_t needed = 1, i = end;
    while (needed > 0) {
        i--;
        needed += expression::operands(ops[i].m_op) - 1;
    }
    return i;
}

// A call of a function of an order, its two arguments the last of the program so far: the
// first must be an integer constant in the function's orders, or the text is refused here,
// where the user is told why, rather than not finite at every x.
// A call the grammar reads but whose meaning is wrong: the parser's result says what, in words.
struct meaning_error : tao::pegtl::parse_error
{
    using tao::pegtl::parse_error::parse_error;
};

void check_order(expression const &program, function const &f, tao::pegtl::position const &at)
{
    zil::array<expression::operation> const &ops = program.m_ops;
    int64_t const second = subexpression_start(ops, ops.count());
    int64_t const first = subexpression_start(ops, second);
    expression order;
    order.m_constants = program.m_constants;
    for (int64_t i = first; i < second; i++) order.m_ops.push(ops[i]);
    order.m_stack_depth = second - first;
    if (order.is_constant()) {
        zil::real const n = order.eval(zil::real_zero());
        if (!n.is_marker() && zil::round(n) == n && zil::fabs(n) <= zil::real(f.m_max_order))
            return;
    }
    std::string const max = std::to_string(f.m_max_order);
    throw meaning_error("the order of " + std::string(f.m_name) +
                            " must be an integer constant from -" + max + " to " + max,
                        at);
}

// The matched call runs from the function's name to its closing parenthesis.
void emit_call(parse_state &state, std::string_view call, int arity, tao::pegtl::position at)
{
    int f = find_function(call, arity);
    zil_assert(f >= 0 && "the grammar matched no known function name");
    if (functions[f].m_order_first) check_order(state.m_program, functions[f], at);
    emit(state, arity == 1 ? op::call1 : op::call2, f);
}

void emit_power(parse_state &state)
{
    emit(state, op::call2, power_function);
}

// Whether a number's digits, before its exponent, are not all zero.
bool has_nonzero_digit(std::string const &text)
{
    bool const hexadecimal = text.size() > 1 && (text[1] == 'x' || text[1] == 'X');
    for (size_t i = hexadecimal ? 2 : 0; i < text.size(); ++i) {
        char const c = text[i];
        if (c == 'p' || c == 'P' || (!hexadecimal && (c == 'e' || c == 'E'))) break;
        unsigned char const u = static_cast<unsigned char>(c);
        if (c != '0' && (hexadecimal ? std::isxdigit(u) : std::isdigit(u))) return true;
    }
    return false;
}

zil::real constant_value(std::string const &text)
{
    if (text == "e") return zil::real_e();
    if (text == "pi" || text == "\xCF\x80") return zil::real_pi();
    if (text == "tau" || text == "\xCF\x84") return zil::real_2pi();
    zil::real const value(text.c_str());
    // A nonzero number below the range is not finite, as one above it is: a zero would pass
    // for a number the text does not say.
    if (value.is_zero() && has_nonzero_digit(text)) return zil::real_marker();
    return value;
}

// The superscripts one to three are U+00B9, U+00B2 and U+00B3 (two bytes, C2 ..); the others
// are U+2070 and U+2074 to U+2079 (three bytes, E2 81 ..), in order of their last byte.
int superscript_value(std::string_view digit)
{
    unsigned char last = static_cast<unsigned char>(digit.back());
    if (digit.size() == 3) return last - 0xB0;
    return last == 0xB9 ? 1 : last - 0xB0;
}

template <class Rule> struct action
{
};

template <op Code> struct emit_op
{
    template <class ActionInput> static void apply(ActionInput const &, parse_state &state)
    {
        emit(state, Code);
    }
};

template <> struct action<expression::r_add> : emit_op<op::add>
{
};
template <> struct action<expression::r_sub> : emit_op<op::sub>
{
};
template <> struct action<expression::r_mul> : emit_op<op::mul>
{
};
template <> struct action<expression::r_div> : emit_op<op::div>
{
};
template <> struct action<expression::r_neg> : emit_op<op::minus>
{
};
template <> struct action<expression::r_exp_neg> : emit_op<op::minus>
{
};
template <> struct action<expression::r_pow>
{
    template <class ActionInput> static void apply(ActionInput const &, parse_state &state)
    {
        emit_power(state);
    }
};
template <> struct action<expression::r_var> : emit_op<op::x>
{
};

template <> struct action<expression::r_call1>
{
    template <class ActionInput> static void apply(ActionInput const &in, parse_state &state)
    {
        emit_call(state, in.string_view(), 1, in.position());
    }
};

template <> struct action<expression::r_call2>
{
    template <class ActionInput> static void apply(ActionInput const &in, parse_state &state)
    {
        emit_call(state, in.string_view(), 2, in.position());
    }
};

template <> struct action<expression::r_constant>
{
    template <class ActionInput> static void apply(ActionInput const &in, parse_state &state)
    {
        emit_constant(state, constant_value(in.string()));
    }
};

// A superscript exponent's digits are read from left to right in real arithmetic.
template <> struct action<expression::r_superscript>
{
    template <class ActionInput> static void apply(ActionInput const &in, parse_state &state)
    {
        std::string_view digits = in.string_view();
        zil::real value;
        for (size_t i = 0; i < digits.size();) {
            size_t length = digits[i] == '\xC2' ? 2 : 3;
            int digit = superscript_value(digits.substr(i, length));
            value = value * zil::real_ten() + zil::real(digit);
            i += length;
        }
        emit_constant(state, value);
        emit_power(state);
    }
};

// Records where each failing rule gave up. A rule fails where it started, after its own
// rules have rewound, so the furthest failure is that of a single character or name: the
// place where the text stops making sense, however far the grammar then backed out.
template <class Rule> struct furthest_failure : tao::pegtl::normal<Rule>
{
    template <class ParseInput> static void failure(ParseInput const &in, parse_state &state)
    {
        state.m_furthest = std::max(state.m_furthest, in.byte());
    }
};

zil::String error_line(tao::pegtl::parse_error const &error)
{
    // PEGTL counts columns from 1; the line counts bytes within the line from 0.
    tao::pegtl::position const &at = error.positions().front();
    std::string_view message = error.message();
    return zil::String::format("parse error: %s:%zu:%zu(%zu): %.*s", at.source.c_str(), at.line,
                               at.column - 1, at.byte, static_cast<int>(message.size()),
                               message.data());
}

} // namespace

parse_result expression::parse(const char *text)
{
    m_ops.clear();
    m_constants.clear();
    m_stack_depth = 0;

    parse_state state{*this};
    tao::pegtl::memory_input<> in(text, strlen(text), "expression");
    parse_result result;
    try {
        tao::pegtl::parse<r_top, action, furthest_failure>(in, state);
    } catch (meaning_error const &error) {
        result.message = error_line(error);
        result.position = error.positions().front().byte;
        result.fault = zil::String(std::string(error.message()).c_str());
        return result;
    } catch (tao::pegtl::parse_error const &error) {
        result.message = error_line(error);
        result.position = std::max(state.m_furthest, error.positions().front().byte);
        return result;
    }
    m_stack_depth = required_stack_depth();
    result.ok = true;
    return result;
}

int64_t expression::required_stack_depth() const
{
    int64_t depth = 0, deepest = 0;
    for (operation const &o : m_ops) {
        depth += 1 - operands(o.m_op);
        if (depth > deepest) deepest = depth;
    }
    return deepest;
}

} // namespace grammar
