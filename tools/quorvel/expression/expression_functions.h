// The named functions of the expression language, one row each: its name, its number of
// arguments and the real function that computes it. The grammar, the parser's actions, the
// evaluator and the program listings all read this table, so a new function is one new row.
#pragma once

#include "zil/math/real_math.h"

#include <cstddef>
#include <string_view>

namespace grammar {

using unary_function = zil::real (*)(zil::real const &);
using binary_function = zil::real (*)(zil::real const &, zil::real const &);

struct function
{
    std::string_view m_name;
    int m_arity; // 1 or 2
    unary_function m_unary;
    binary_function m_binary;
};

constexpr function unary(std::string_view name, unary_function f)
{
    return {name, 1, f, nullptr};
}

constexpr function binary(std::string_view name, binary_function f)
{
    return {name, 2, nullptr, f};
}

// a^b with the language's domain: no real value for a negative base with an exponent that is
// not an integer, and none for a zero base with a negative exponent (the marker of real).
zil::real power(zil::real const &a, zil::real const &b);
// tan a: finite for every finite a, whose reduction is exact.
zil::real tangent(zil::real const &a);

// In any order: a call matches the longest name its text begins with.
inline constexpr function functions[] = {
    unary("abs", zil::abs),     unary("sqrt", zil::sqrt),   unary("cbrt", zil::cbrt),
    unary("exp", zil::exp),     unary("exp2", zil::exp2),   unary("log", zil::log),
    unary("log2", zil::log2),   unary("log10", zil::log10), unary("sin", zil::sin),
    unary("cos", zil::cos),     unary("tan", tangent),      unary("asin", zil::asin),
    unary("acos", zil::acos),   unary("atan", zil::atan),   unary("sinh", zil::sinh),
    unary("cosh", zil::cosh),   unary("tanh", zil::tanh),   binary("atan2", zil::atan2),
    binary("pow", power),       binary("min", zil::min),    binary("max", zil::max),
    unary("expm1", zil::expm1), unary("log1p", zil::log1p), unary("erf", zil::erf),
    unary("erfc", zil::erfc),
};
inline constexpr int function_count = int(std::size(functions));

// The index of the function of the given arity whose name is the longest that `text` begins
// with, or -1.
constexpr int find_function(std::string_view text, int arity)
{
    int found = -1;
    for (int i = 0; i < function_count; i++) {
        function const &f = functions[i];
        if (f.m_arity == arity && text.starts_with(f.m_name) &&
            (found < 0 || f.m_name.size() > functions[found].m_name.size()))
            found = i;
    }
    return found;
}

inline constexpr int power_function = find_function("pow", 2);
static_assert(power_function >= 0, "the power operators call the function pow");

} // namespace grammar
