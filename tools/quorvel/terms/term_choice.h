// Which powers of x a polynomial may use and which of their coefficients are fixed: the
// description of a chosen-terms problem, a value that any caller (a single solve, a search
// that fixes coefficients one by one) can build, copy and change.
#pragma once

#include "zil/base/array.h"
#include "zil/base/string.h"
#include "zil/math/real.h"

enum class term_parity {
    mixed, // odd and even powers, or none yet
    even,
    odd,
};

struct fixed_term
{
    int power;
    zil::real value;
};

struct term_choice
{
    // Ascending distinct powers, the fixed ones included.
    zil::array<int> powers;
    // Ascending powers, each of them in `powers`.
    zil::array<fixed_term> fixed;
    // f's own parity on the symmetric range where it has been looked at already (the terms
    // were chosen for it), so that a plan need not sample f again; `mixed` where it has not.
    term_parity known_f_parity = term_parity::mixed;

    int degree() const { return powers.m_count ? powers[powers.m_count - 1] : -1; }
    bool has(int power) const;
    bool is_fixed(int power) const;
    // The powers the solver is free to choose, ascending.
    zil::array<int> free_powers() const;
    // The parity shared by every power, fixed ones included.
    term_parity parity() const;
    // Sets or replaces the fixed value of a power, which must be in `powers`.
    void fix(int power, zil::real const &value);
};

term_choice all_terms(int degree);
term_choice parity_terms(term_parity parity, int degree);

// Whether the powers are exactly 0, 1, ..., n: the only lists that are a Chebyshev system on
// a range with 0 inside.
bool is_zero_to_n(zil::array<int> const &powers);

// The parity that all the given powers share; `mixed` for an empty list.
term_parity parity_of(zil::array<int> const &powers);

// A list such as "1,3,5,7": ascending or not, but distinct, each in 0..max_power.
struct term_list
{
    bool ok = false;
    zil::String message; // on failure: the text after "Error: "
    zil::array<int> powers;
};
term_list read_term_list(const char *text, int max_power);

// "K=VALUE": the power K and the text of VALUE.
struct fix_text
{
    bool ok = false;
    zil::String message;
    int power = 0;
    zil::String value;
};
fix_text read_fix(const char *text, int max_power);
