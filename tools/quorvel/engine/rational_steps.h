// The steps of a rational solve, between its files: the exchange at one type
// (rational_exchange.cpp), and around it (rational_types.cpp) the division by the power of x
// a weight vanishing at 0 asks for, the lowest type of an exact fit and the search of lower
// types for a best approximation with a defect.
#pragma once

#include "engine/rational_exchange.h"

// The exchange at the problem's own type. `shift`: the powers of x the caller divided out of p,
// which the messages add back.
rational_result exchange_of_type(rational_problem const &problem, worker_pool &pool,
                                 solve_observer *observer, int shift);
