// The named functions of the expression language, one row each: its name, its number of
// arguments and the real function that computes it. The grammar, the parser's actions, the
// evaluator and the program listings all read this table, so a new function is one new row.
#pragma once

#include "special/special_functions.h"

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
    // The first argument is an order: an integer constant from -max_order to max_order, which
    // the parser checks (the function itself gives the marker for any other).
    bool m_order_first = false;
    int m_max_order = 0;
};

constexpr function unary(std::string_view name, unary_function f)
{
    return {name, 1, f, nullptr};
}

constexpr function binary(std::string_view name, binary_function f)
{
    return {name, 2, nullptr, f};
}

constexpr function of_order(std::string_view name, binary_function f, int max_order)
{
    return {name, 2, nullptr, f, true, max_order};
}

// a^b with the language's domain: no real value for a negative base with an exponent that is
// not an integer, and none for a zero base with a negative exponent (the marker of real).
zil::real power(zil::real const &a, zil::real const &b);
// tan a: finite for every finite a, whose reduction is exact.
zil::real tangent(zil::real const &a);

// In any order: a call matches the longest name its text begins with.
inline constexpr function functions[] = {
    unary("abs", zil::abs),
    unary("sqrt", zil::sqrt),
    unary("cbrt", zil::cbrt),
    unary("exp", zil::exp),
    unary("exp2", zil::exp2),
    unary("log", zil::log),
    unary("log2", zil::log2),
    unary("log10", zil::log10),
    unary("sin", zil::sin),
    unary("cos", zil::cos),
    unary("tan", tangent),
    unary("asin", zil::asin),
    unary("acos", zil::acos),
    unary("atan", zil::atan),
    unary("sinh", zil::sinh),
    unary("cosh", zil::cosh),
    unary("tanh", zil::tanh),
    binary("atan2", zil::atan2),
    binary("pow", power),
    binary("min", zil::min),
    binary("max", zil::max),
    unary("expm1", zil::expm1),
    unary("log1p", zil::log1p),
    unary("erf", zil::erf),
    unary("erfc", zil::erfc),
    // Through MPFR (special/special_functions.h).
    unary("gamma", special::gamma),
    unary("lgamma", special::lgamma),
    unary("digamma", special::digamma),
    unary("j0", special::bessel_j0),
    unary("j1", special::bessel_j1),
    unary("y0", special::bessel_y0),
    unary("y1", special::bessel_y1),
    of_order("jn", special::bessel_jn, special::max_bessel_order),
    of_order("yn", special::bessel_yn, special::max_bessel_order),
    unary("asinh", special::asinh),
    unary("acosh", special::acosh),
    unary("atanh", special::atanh),
    unary("sinpi", special::sinpi),
    unary("cospi", special::cospi),
    unary("tanpi", special::tanpi),
    unary("zeta", special::zeta),
    unary("ei", special::ei),
    unary("li2", special::li2),
    unary("ai", special::airy_ai),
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
