// The user's expression program over Arb: the same postfix steps as the real evaluator, each on
// a truncated Taylor series of balls, so one pass gives an enclosure of f and of its first
// derivatives at a point or over a whole interval. Every step is one of Arb's rigorous series
// functions; a step whose enclosure is not finite (a pole, an argument outside the domain, a
// kink of abs, min or max inside the ball) makes the whole evaluation fail, and the caller
// narrows its interval.
#pragma once

#include "expression/expression.h"
#include "proof/arb_values.h"

#include <string>
#include <vector>

namespace proof {

class ball_program
{
  public:
    // The constants are read once here. A constant is the real the parser made of its text:
    // pi, e and tau become Arb's own enclosures, an integer or a short binary fraction is taken
    // as exact, and any other decimal as the 513-bit value give or take 2^-500 of its size (some
    // thousands of units of its last place), so that the ball holds the decimal the user wrote.
    explicit ball_program(grammar::expression const &program);

    // The name of a function of the program that has no ball form, or empty.
    std::string const &unsupported() const { return m_unsupported; }

    // The Taylor series of f(x + t) in t to `terms` terms, at each x of the ball `x`. False when
    // a step is not finite over the ball. Not for concurrent use: the value stack is reused.
    bool eval_series(series &out, arb_srcptr x, slong terms, slong prec) const;
    // f over the ball x; false when not finite.
    bool eval(arb_ptr out, arb_srcptr x, slong prec) const;

  private:
    grammar::expression const &m_program;
    std::vector<ball> m_constants;
    std::vector<int> m_kinds; // the ball form of each function of the language, -1 for none
    std::string m_unsupported;
    mutable std::vector<series> m_stack;
};

// True when every coefficient of s is finite.
bool is_finite(series const &s);

} // namespace proof
