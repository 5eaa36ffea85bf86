// Minimax polynomials in chosen terms: a list of powers, some of them with fixed coefficients.
// The problem is reduced to a plain one the engine solves (term_variable.h), or refused when
// the terms have no unique best polynomial on the range.
#pragma once

#include "engine/minimax.h"
#include "terms/term_choice.h"
#include "terms/term_variable.h"

struct chosen_problem
{
    // f, g (null: absolute error), their texts, the range and the digits; its powers and
    // degree are not used.
    minimax_problem original;
    term_choice terms;
};

// The result of a solve in chosen terms is the engine's kind of result: p in x with the fixed
// terms included (the other powers zero), the level, the global maximum of |p - f| / |g| over
// the whole range, and the reference in x (on a symmetric range, the points in [0, xmax]).
using chosen_result = minimax_result;

// How a chosen problem reaches the engine, or why it cannot.
struct term_plan
{
    bool ok = false;
    zil::String message;
    term_variable variable;
    zil::real vmin, vmax;          // the range in v
    zil::array<int> engine_powers; // the powers of v in q; empty when every term is fixed
};

// The engine's workers take the samples of f that the plan needs.
term_plan plan_terms(minimax_engine &engine, chosen_problem const &problem);

chosen_result solve_chosen_terms(minimax_engine &engine, chosen_problem const &problem,
                                 solve_observer *observer = nullptr);

// On [-half_width, half_width]: odd or even when f is, up to far below any output precision,
// and |g| is even; `mixed` otherwise. Decided at a few dozen sample points, which the
// engine's workers evaluate.
term_parity detect_parity(minimax_engine &engine, real_function const &f, real_function const *g,
                          zil::real const &half_width);
