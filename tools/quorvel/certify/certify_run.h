// The proofs of the proof layer for a run's printed function: what quorvel-certify sets as the
// run's certifier (run/certify_hook.h).
#pragma once

#include "proof/exact_polynomial.h"
#include "run/certify_hook.h"

// The printed function as the proofs take it: the literals' values in the printed basis, with
// its centre, scale and factors.
proof::exact_polynomial exact_of(printed_polynomial const &printed);

certify_answer certify_run(certify_request const &request);
