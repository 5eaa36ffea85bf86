// The expression grammar as PEGTL rules. Alternatives are tried in order and the first match
// wins; function names come from the table of functions. Only the parser includes this file.
#pragma once

#include "expression/expression.h"
#include "expression/expression_functions.h"

#include <tao/pegtl.hpp>

namespace grammar {

// What the parser's actions and the nesting guard share while one text is read.
struct parse_state
{
    expression &m_program;
    int m_nesting = 0;
    // The furthest byte at which a rule failed: past every prefix the grammar could read.
    size_t m_furthest = 0;
};

namespace rules {

using namespace tao::pegtl;

// Matches Rule one nesting level deeper. Every recursive path of the grammar passes through
// r_unary or r_exponent, so guarding those two bounds the parser's recursion.
template <class Rule> struct nested
{
    using rule_t = nested;
    using subs_t = type_list<Rule>;

    template <apply_mode A, rewind_mode M, template <class...> class Action,
              template <class...> class Control, class ParseInput>
    static bool match(ParseInput &in, parse_state &state)
    {
        if (state.m_nesting >= expression::max_nesting) throw parse_error(too_deep(), in);
        state.m_nesting++;
        bool matched = Control<Rule>::template match<A, M, Action, Control>(in, state);
        state.m_nesting--;
        return matched;
    }

    static std::string too_deep()
    {
        return "nesting deeper than " + std::to_string(expression::max_nesting) + " levels";
    }
};

template <char... Name> using name = string<Name...>;

// The longest name of a function of the given arity in the table of functions. Taking the
// longest makes "exp2" the function exp2, never exp followed by a stray 2.
template <int Arity> struct function_name
{
    using rule_t = function_name;
    using subs_t = empty_list;

    template <typename ParseInput> static bool match(ParseInput &in)
    {
        std::string_view rest(in.current(), in.size(longest_name()));
        int f = find_function(rest, Arity);
        if (f < 0) return false;
        in.bump_in_this_line(functions[f].m_name.size());
        return true;
    }

    static constexpr size_t longest_name()
    {
        size_t longest = 0;
        for (function const &f : functions)
            if (f.m_name.size() > longest) longest = f.m_name.size();
        return longest;
    }
};

// U+2070, U+00B9, U+00B2, U+00B3 and U+2074 to U+2079 in UTF-8.
using superscript_0 = string<'\xE2', '\x81', '\xB0'>;
using superscript_1 = string<'\xC2', '\xB9'>;
using superscript_2 = string<'\xC2', '\xB2'>;
using superscript_3 = string<'\xC2', '\xB3'>;
using superscript_4_to_9 = seq<string<'\xE2', '\x81'>, range<'\xB4', '\xB9'>>;
using greek_pi = string<'\xCF', '\x80'>;
using greek_tau = string<'\xCF', '\x84'>;

} // namespace rules

// clang-format off
struct expression::r_spaces : rules::star<rules::ascii::space> {};

struct expression::r_expr : rules::seq<r_product, rules::star<rules::sor<r_add, r_sub>>> {};
struct expression::r_add : rules::seq<r_spaces, rules::one<'+'>, r_spaces, r_product> {};
struct expression::r_sub : rules::seq<r_spaces, rules::one<'-'>, r_spaces, r_product> {};

struct expression::r_product : rules::seq<r_unary, rules::star<rules::sor<r_mul, r_div>>> {};
struct expression::r_mul : rules::seq<r_spaces, rules::one<'*'>, r_spaces, r_unary> {};
struct expression::r_div : rules::seq<r_spaces, rules::one<'/'>, r_spaces, r_unary> {};

struct expression::r_unary : rules::nested<rules::sor<r_neg, r_pos, r_power>> {};
struct expression::r_neg : rules::seq<rules::one<'-'>, r_spaces, r_unary> {};
struct expression::r_pos : rules::seq<rules::one<'+'>, r_spaces, r_unary> {};

struct expression::r_power : rules::seq<r_terminal, rules::star<r_pow>> {};
struct expression::r_pow
    : rules::seq<r_spaces, rules::sor<rules::one<'^'>, rules::two<'*'>>, r_spaces, r_exponent> {};
struct expression::r_exponent : rules::nested<rules::sor<r_exp_neg, r_exp_pos, r_terminal>> {};
struct expression::r_exp_neg : rules::seq<rules::one<'-'>, r_spaces, r_exponent> {};
struct expression::r_exp_pos : rules::seq<rules::one<'+'>, r_spaces, r_exponent> {};

struct expression::r_terminal
    : rules::seq<rules::sor<r_call2, r_call1, r_var, r_constant, r_parens>, r_spaces,
                 rules::opt<r_superscript>> {};

struct expression::r_name2 : rules::function_name<2> {};
struct expression::r_call2
    : rules::seq<r_name2, r_spaces, rules::one<'('>, r_spaces, r_expr, r_spaces, rules::one<','>,
                 r_spaces, r_expr, r_spaces, rules::one<')'>> {};

struct expression::r_name1 : rules::function_name<1> {};
struct expression::r_call1
    : rules::seq<r_name1, r_spaces, rules::one<'('>, r_spaces, r_expr, r_spaces,
                 rules::one<')'>> {};

struct expression::r_var : rules::one<'x'> {};

struct expression::r_hex_number
    : rules::seq<rules::one<'0'>, rules::one<'x', 'X'>, rules::plus<rules::xdigit>,
                 rules::opt<rules::one<'.'>, rules::star<rules::xdigit>>,
                 rules::opt<rules::one<'p', 'P'>, rules::opt<rules::one<'+', '-'>>,
                            rules::plus<rules::digit>>> {};
struct expression::r_decimal_number
    : rules::seq<rules::plus<rules::digit>, rules::opt<rules::one<'.'>, rules::star<rules::digit>>,
                 rules::opt<rules::one<'e', 'E'>, rules::opt<rules::one<'+', '-'>>,
                            rules::plus<rules::digit>>> {};
struct expression::r_constant
    : rules::sor<r_hex_number, r_decimal_number, rules::one<'e'>, rules::name<'p', 'i'>,
                 rules::greek_pi, rules::name<'t', 'a', 'u'>, rules::greek_tau> {};

struct expression::r_parens
    : rules::seq<rules::one<'('>, r_spaces, r_expr, r_spaces, rules::one<')'>> {};

struct expression::r_superscript_digit
    : rules::sor<rules::superscript_0, rules::superscript_1, rules::superscript_2,
                 rules::superscript_3, rules::superscript_4_to_9> {};
struct expression::r_superscript : rules::plus<r_superscript_digit> {};

struct expression::r_top
    : rules::must<rules::pad<r_expr, rules::ascii::space, rules::ascii::space>, rules::eof> {};
// clang-format on

} // namespace grammar
